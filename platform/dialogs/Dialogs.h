#pragma once
// Every message box, error box, file dialog and modal form of the program goes
// through one replaceable provider. The program installs the real dialogs; tests
// install a scripted provider that answers and records what was asked.

#include "platform/text/TextEncoding.h"

#include <QString>
#include <memory>
#include <optional>

class QDialog;
class QWidget;

// Message-box styles and answer codes, as the system defines them.
namespace mb {
constexpr int OK = 0x00;
constexpr int YESNOCANCEL = 0x03;
constexpr int YESNO = 0x04;
constexpr int ICONERROR = 0x10;
constexpr int ICONEXCLAMATION = 0x30;
constexpr int ICONINFORMATION = 0x40;
// The second button (No) is the default: for questions whose Yes destroys something,
// so that a reflex Return does not.
constexpr int DEFBUTTON2 = 0x100;
// With YESNOCANCEL: the question about a file another program changed, whose buttons
// are 「統合」 (Yes, the default), 「上書き」 (No) and 「キャンセル」 (Cancel).
constexpr int MERGEOVERWRITE = 0x1000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
} // namespace mb

// What a file dialog is asked with, and what it gives back.
struct FileDialogRequest {
    bool save = false;
    QString filter;      // "desc|pattern|desc|pattern..."
    int filterIndex = 1; // 1-based, in and out
    QString fileName;    // proposed, and the chosen name on confirmation
    QWidget* owner = nullptr;
    // The encoding of the file, chosen beside the file types when offered: an open dialog
    // offers the guess (nullopt) and the two encodings, a save dialog the two. In and out.
    bool offerEncoding = false;
    std::optional<TextEncoding> encoding;
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    // Returns one of the mb::ID* codes. A Yes/No box has no Cancel: only its buttons end it.
    virtual int MessageBox(QWidget* owner, const QString& text, const QString& caption,
                           int style) = 0;
    // The box that reports an error that ended a command.
    virtual void ErrorBox(QWidget* owner, const QString& caption, const QString& message) = 0;
    // True when the user confirmed a file name.
    virtual bool FileDialog(FileDialogRequest& request) = 0;
    // Runs a form modally and returns its modal result.
    virtual int ShowModal(QDialog* form) = 0;
};

namespace dialogs {
DialogProvider& Provider();
// Installs a provider (tests); nullptr restores the real dialogs.
void SetProvider(DialogProvider* provider);
} // namespace dialogs
