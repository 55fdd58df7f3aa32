#pragma once
// Qt's own file dialog as the program shows it.

#include <QFileDialog>

class FileDialogWindow : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void done(int result) override;
};
