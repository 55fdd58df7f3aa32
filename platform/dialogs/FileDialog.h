#pragma once
// The open and save dialogs as the program uses them: a filter list, a 1-based
// filter index, a default extension and a file name that stay on the object
// between runs. A save dialog asks before its choice replaces an existing file.

#include "platform/text/TextEncoding.h"

#include <QString>
#include <optional>

class QWidget;

class TFileDialog {
public:
    enum class Kind { Open, Save };
    // What a save dialog's file receives, for the question before an existing file is
    // replaced: the log itself (its own file replaced without one) or an export of it.
    enum class Writing { Log, Export };
    TFileDialog(Kind kind, QWidget* owner) : FKind(kind), FOwner(owner) {}

    QString Filter;
    int FilterIndex = 1;
    QString DefaultExt;
    QString FileName;

    // Whether the dialog offers the encoding beside the file types, and the one chosen:
    // proposed when it runs, the user's choice after. An open dialog's nullopt is the
    // guess from the file's bytes; a save dialog always gives one of the two.
    bool OfferEncoding = false;
    std::optional<TextEncoding> Encoding;

    // For a save dialog: the open log's file (empty when the log has none) and what the
    // chosen file receives.
    QString LogFile;
    Writing Writes = Writing::Log;

    // Runs the dialog; true when the user confirmed a name, which is then in FileName
    // (with DefaultExt appended when the name has no extension). A save dialog whose
    // choice is an existing file other than the log's own asks before it replaces it;
    // No brings the dialog back with that name, and cancelling it cancels the whole.
    bool Execute();

private:
    // Whether the confirmed name may be written: asks when it would replace a file.
    bool ReplaceAllowed(const QString& name) const;

    Kind FKind;
    QWidget* FOwner;
};

namespace filename {
// Replaces the extension (the part from the last "." after the last "/") by ext, which
// starts with "."; a name without one gets ext appended.
QString ChangeFileExt(const QString& name, const QString& ext);
// True when the last path component has an extension.
bool HasExtension(const QString& name);
// Whether two names stand for the same file: the same path, or, where both exist, the
// same file reached by either (a link to it, a path through a linked folder).
bool SameFile(const QString& a, const QString& b);
} // namespace filename
