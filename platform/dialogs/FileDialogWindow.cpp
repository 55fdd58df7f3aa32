#include "platform/dialogs/FileDialogWindow.h"

#include <QCompleter>

void FileDialogWindow::done(int result) {
    // The name field's completer, having found nothing in a folder not yet read, shows its
    // list by itself once the folder has been read, unless the field has lost the focus
    // by then. On X that loss comes when the server reports it, so on a busy machine the
    // folder can be read first, after the answer: the list then stands alone on the
    // screen until the dialog is destroyed. Cut the completers off before it closes.
    for (QCompleter* completer : findChildren<QCompleter*>())
        completer->setWidget(nullptr);
    QFileDialog::done(result);
}
