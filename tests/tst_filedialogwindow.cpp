// The file dialog as the program shows it: the request's choices in and the user's out,
// the encoding box below the file types as a screen reader meets it, and the name
// field's completion list, which must not come up once the dialog has been answered.

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FileDialogWindow.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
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

using Encoding = std::optional<TextEncoding>;

class FileDialogWindowTest : public QObject {
    Q_OBJECT
private slots:
    void encodingBox_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<Encoding>("proposed");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("shown");   // the item current when the dialog opens
        QTest::addColumn<int>("choose");      // the item the user picks
        QTest::addColumn<Encoding>("chosen"); // what the request gives back
        const QStringList open{"自動判別", "Shift-JIS", "UTF-8"};
        const QStringList save{"Shift-JIS", "UTF-8"};
        QTest::newRow("open: the guess, UTF-8 chosen")
            << false << Encoding() << open << "自動判別" << 2 << Encoding(TextEncoding::Utf8);
        QTest::newRow("open: Shift-JIS chosen")
            << false << Encoding() << open << "自動判別" << 1 << Encoding(TextEncoding::Cp932);
        QTest::newRow("open: the guess kept")
            << false << Encoding() << open << "自動判別" << 0 << Encoding();
        QTest::newRow("save: a Shift-JIS log, UTF-8 chosen")
            << true << Encoding(TextEncoding::Cp932) << save << "Shift-JIS" << 1
            << Encoding(TextEncoding::Utf8);
        QTest::newRow("save: a UTF-8 log, kept") << true << Encoding(TextEncoding::Utf8) << save
                                                 << "UTF-8" << 1 << Encoding(TextEncoding::Utf8);
        QTest::newRow("save: no proposal is Shift-JIS")
            << true << Encoding() << save << "Shift-JIS" << 0 << Encoding(TextEncoding::Cp932);
    }

    void encodingBox() {
        QFETCH(bool, save);
        QFETCH(Encoding, proposed);
        QFETCH(QStringList, items);
        QFETCH(QString, shown);
        QFETCH(int, choose);
        QFETCH(Encoding, chosen);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        FileDialogRequest request;
        request.save = save;
        request.filter = QStringLiteral("ログファイル(*.csv)|*.csv|テキスト(*.txt)|*.txt");
        request.filterIndex = 2;
        request.fileName = folder.filePath(QStringLiteral("diary.txt"));
        request.offerEncoding = true;
        request.encoding = proposed;
        FileDialogWindow dialog;
        dialog.Load(request);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QComboBox* box = dialog.EncodingBox();
        QVERIFY(box && box->isVisible());
        QStringList offered;
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        QCOMPARE(offered, items);
        QCOMPARE(box->currentText(), shown);
        // Labelled below the file types, and named so for a screen reader.
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QVERIFY(box->geometry().top() > types->geometry().top());
        QCOMPARE(box->geometry().left(), types->geometry().left());
        QLabel* label = nullptr;
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->buddy() == box)
                label = l;
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("文字コード:"));
        // A screen reader finds the label through the box's relations.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(box);
        QVERIFY(reader);
        QStringList labels;
        for (const auto& relation : reader->relations(QAccessible::Label))
            labels << relation.first->text(QAccessible::Name);
        QCOMPARE(labels, QStringList{QStringLiteral("文字コード:")});
        QCOMPARE(reader->text(QAccessible::Value), shown);

        box->setCurrentIndex(choose);
        request.encoding = proposed;
        dialog.Store(request);
        QCOMPARE(request.encoding, chosen);
        QCOMPARE(request.filterIndex, 2);
        QCOMPARE(request.fileName, folder.filePath(QStringLiteral("diary.txt")));
    }

    void noEncodingUnlessOffered() {
        FileDialogRequest request;
        request.save = true;
        request.filter = QStringLiteral("テキスト(*.txt)|*.txt");
        FileDialogWindow dialog;
        dialog.Load(request);
        QVERIFY(!dialog.EncodingBox());
        QVERIFY(!dialog.findChild<QComboBox*>(QStringLiteral("encodingCombo")));
        dialog.Store(request);
        QCOMPARE(request.encoding, Encoding());
    }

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
