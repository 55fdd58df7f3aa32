#include "platform/dialogs/Dialogs.h"

#include "platform/dialogs/FileDialogWindow.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A message box that, when told, can be ended by its buttons only. Qt takes Escape and the
// window's close button as the No of a Yes/No box; a question without Cancel must never
// be answered by a reflex.
class MessageBoxWindow : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool ButtonsOnly = false;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (ButtonsOnly && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (ButtonsOnly) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

class RealDialogs : public DialogProvider {
public:
    int MessageBox(QWidget* owner, const QString& text, const QString& caption,
                   int style) override {
        MessageBoxWindow box(owner);
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowTitle(caption);
        box.setText(text);
        switch (style & 0xF0) {
        case mb::ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case mb::ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case mb::ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
        }
        switch (style & 0x0F) {
        case mb::YESNOCANCEL:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton((style & mb::DEFBUTTON2) ? QMessageBox::No : QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::Cancel);
            if (style & mb::MERGEOVERWRITE) {
                box.button(QMessageBox::Yes)->setText(QStringLiteral("統合"));
                box.button(QMessageBox::No)->setText(QStringLiteral("上書き"));
                box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
            }
            break;
        case mb::YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton((style & mb::DEFBUTTON2) ? QMessageBox::No : QMessageBox::Yes);
            box.ButtonsOnly = true;
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        }
        switch (box.exec()) {
        case QMessageBox::Yes:
            return mb::IDYES;
        case QMessageBox::No:
            return mb::IDNO;
        case QMessageBox::Ok:
            return mb::IDOK;
        default:
            // Ended without an answer. A box without Cancel is ended so only by the program
            // itself (its event loops told to stop); No lets it go on, where Cancel would
            // have it ask again and again.
            return box.ButtonsOnly ? mb::IDNO : mb::IDCANCEL;
        }
    }

    void ErrorBox(QWidget* owner, const QString& caption, const QString& message) override {
        MessageBox(owner, message, caption, mb::OK | mb::ICONERROR);
    }

    bool FileDialog(FileDialogRequest& request) override {
        FileDialogWindow dialog(request.owner);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.Load(request);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        dialog.Store(request);
        return true;
    }

    int ShowModal(QDialog* form) override { return form->exec(); }
};

DialogProvider* g_installed = nullptr;

} // namespace

namespace dialogs {

DialogProvider& Provider() {
    static RealDialogs real;
    return g_installed ? *g_installed : real;
}

void SetProvider(DialogProvider* provider) {
    g_installed = provider;
}

} // namespace dialogs
