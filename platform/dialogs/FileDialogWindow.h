#pragma once
// Qt's own file dialog as the program shows it: the request's file types, name and
// encoding in, the user's choice out.

#include "platform/text/TextEncoding.h"

#include <QFileDialog>
#include <optional>

class QComboBox;
class QLabel;
struct FileDialogRequest;

class FileDialogWindow : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // Sets the dialog up as the request asks (Qt's own dialog, not the desktop's).
    void Load(const FileDialogRequest& request);
    // Writes the confirmed choice into the request: the name, the file type and the
    // encoding.
    void Store(FileDialogRequest& request) const;

    // The encoding choice below the file types, when offered: its items and the one
    // chosen (nullopt: the open dialog's guess).
    QComboBox* EncodingBox() const { return FEncodingBox; }
    std::optional<TextEncoding> ChosenEncoding() const;

    void done(int result) override;

private:
    void OfferEncodings(bool save, std::optional<TextEncoding> proposed);

    QLabel* FEncodingLabel = nullptr;
    QComboBox* FEncodingBox = nullptr;
};
