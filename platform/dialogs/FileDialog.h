#pragma once
// The open and save dialogs as the program uses them: a filter list, a 1-based
// filter index, a default extension and a file name that stay on the object
// between runs.

#include <QString>

class QWidget;

class TFileDialog {
public:
    enum class Kind { Open, Save };
    TFileDialog(Kind kind, QWidget* owner) : FKind(kind), FOwner(owner) {}

    QString Filter;
    int FilterIndex = 1;
    QString DefaultExt;
    QString FileName;

    // Runs the dialog; true when the user confirmed a name, which is then in FileName
    // (with DefaultExt appended when the name has no extension).
    bool Execute();

private:
    Kind FKind;
    QWidget* FOwner;
};

namespace filename {
// Replaces the extension (the part from the last "." after the last "/") by ext, which
// starts with "."; a name without one gets ext appended.
QString ChangeFileExt(const QString& name, const QString& ext);
// True when the last path component has an extension.
bool HasExtension(const QString& name);
} // namespace filename
