#include "platform/FileDialogWindow.h"

#include <QCompleter>

void FileDialogWindow::done(int result) {
    // The name field's completer, having found nothing in a folder not yet read, shows its
    // list by itself once the folder has been read. That can happen after the answer, and
    // its list would then stand alone on the screen until the dialog is gone; cut it off
    // from the field before the dialog closes.
    for (QCompleter* completer : findChildren<QCompleter*>())
        completer->setWidget(nullptr);
    QFileDialog::done(result);
}
