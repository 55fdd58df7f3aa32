// The file dialog's name field completes a typed path from a folder read in the
// background; its list must not come up once the dialog has been answered.

#include "platform/dialogs/FileDialogWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

class FocusOutHeld : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::FocusOut; }
};

} // namespace

class FileDialogWindowTest : public QObject {
    Q_OBJECT
private slots:
    void completionListAfterFolderRead_data() {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("listShown");
        QTest::newRow("dialog still open") << false << true;
        QTest::newRow("dialog answered") << true << false;
    }

    void completionListAfterFolderRead() {
        QFETCH(bool, answered);
        QFETCH(bool, listShown);
        // The dialog shows the outer folder; the name typed is in the inner one, which
        // nothing has read yet.
        QTemporaryDir outer;
        QVERIFY(outer.isValid());
        const QString folder = outer.filePath(QStringLiteral("logs"));
        QVERIFY(QDir().mkdir(folder));
        for (const char* name : {"/diary.csv", "/diet.csv"}) {
            QFile file(folder + QString::fromLatin1(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        FileDialogWindow dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDirectory(outer.path());
        auto* model = dialog.findChild<QFileSystemModel*>();
        auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(model && nameField && nameField->completer());
        QSignalSpy folderRead(model, &QFileSystemModel::directoryLoaded);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        nameField->setFocus();

        // Typed before the folder has been read (no events handled in between): nothing
        // matches yet, so the list waits for the folder.
        QTest::keyClicks(nameField, folder + QStringLiteral("/di"));
        QAbstractItemView* list = nameField->completer()->popup();
        QVERIFY(!list->isVisible());
        // The completer stops waiting when the field loses the focus. On X the focus
        // leaves the answered dialog when the server says so, on a busy machine after
        // the folder has been read: the field hears of it too late here as well.
        FocusOutHeld focusOutLate;
        if (answered) {
            nameField->installEventFilter(&focusOutLate);
            dialog.done(QDialog::Accepted);
        }

        QTRY_VERIFY_WITH_TIMEOUT(folderRead.contains(QVariantList{folder}), 10000);
        QCOMPARE(list->isVisible(), listShown);
    }
};

QTEST_MAIN(FileDialogWindowTest)
#include "tst_filedialogwindow.moc"
