// Error reporting: the error box's text, the file error texts and codes, and the
// handler wrapper that keeps the program going after an error.

#include "ScriptedDialogs.h"

#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/dialogs/FileDialog.h"
#include "platform/text/Cp932.h"

#include <QTest>
#include <cerrno>
#include <new>
#include <vector>

// Runs the error, file-dialog and file-name helpers through tables of cases. Slots ending in _data
// fill the columns and rows; Qt Test then calls the slot of the matching name once per row, which
// fetches the values by column name. Messages go in as code-page bytes and are compared as
// Unicode. The handler and file-dialog tests put a ScriptedDialogs in place first, make the call
// that would ask the user, and then read back from it what was shown.
class ApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void errorBoxAppendsFullStop_data();
    void errorBoxAppendsFullStop();
    void fileErrorTexts_data();
    void fileErrorTexts();
    void systemErrorsMapOntoCodes_data();
    void systemErrorsMapOntoCodes();
    void handlerErrorShowsBoxAndGoesOn();
    void fileDialogAppendsDefaultExtension_data();
    void fileDialogAppendsDefaultExtension();
    void changeFileExt_data();
    void changeFileExt();
};

// The last character decides: a full stop is added after a letter or kana, but not after a full
// stop, a closing paren or a blank. Both Japanese rows that gain one end in a byte above 0x7F, the
// full-width one in the second byte of a character.
void ApplicationTest::errorBoxAppendsFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("japanese") << QStringLiteral("'abc' は日付または時刻ではありません")
                              << QStringLiteral("'abc' は日付または時刻ではありません.");
    QTest::newRow("letter") << QStringLiteral("abc") << QStringLiteral("abc.");
    QTest::newRow("full stop") << QStringLiteral("done.") << QStringLiteral("done.");
    QTest::newRow("closing paren")
        << QStringLiteral("I/O ｴﾗｰ (9)") << QStringLiteral("I/O ｴﾗｰ (9)");
    QTest::newRow("blank") << QStringLiteral("x ") << QStringLiteral("x ");
    QTest::newRow("half-width katakana") << QStringLiteral("ｴﾗｰ") << QStringLiteral("ｴﾗｰ.");
    // With no last character to look at, an empty message stays empty instead of becoming a lone
    // full stop.
    QTest::newRow("empty") << QString() << QString();
}

void ApplicationTest::errorBoxAppendsFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(application::ErrorBoxText(cp932::Bytes(message)), shown);
}

// The texts carry no closing full stop, since the error box adds it when the message is shown.
void ApplicationTest::fileErrorTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("2") << 2 << QStringLiteral("ﾌｧｲﾙが見つかりません");
    QTest::newRow("3") << 3 << QStringLiteral("不正なﾌｧｲﾙ名です");
    QTest::newRow("4") << 4 << QStringLiteral("ｵｰﾌﾟﾝしたﾌｧｲﾙが多すぎます");
    QTest::newRow("5") << 5 << QStringLiteral("ﾌｧｲﾙへのｱｸｾｽが拒否されました");
    QTest::newRow("100") << 100 << QStringLiteral("ﾌｧｲﾙの末尾以降を読み込みました");
    QTest::newRow("101") << 101 << QStringLiteral("ﾃﾞｨｽｸがいっぱいです");
    QTest::newRow("106") << 106 << QStringLiteral("入力値が数値ではありません");
    // A code without a text of its own falls back to the general one with its number, so it can
    // still be told from others.
    QTest::newRow("other") << 1117 << QStringLiteral("I/O ｴﾗｰ (1117)");
}

void ApplicationTest::fileErrorTexts() {
    QFETCH(int, code);
    QFETCH(QString, text);
    const EInOutError error(code);
    QCOMPARE(error.ErrorCode(), code);
    QCOMPARE(cp932::ToUnicode(error.Message()), text);
}

// Several system errors share one code: ENOTDIR and ENAMETOOLONG both give 3 and so the text for a
// bad file name.
void ApplicationTest::systemErrorsMapOntoCodes_data() {
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("code");
    QTest::newRow("ENOENT") << ENOENT << 2;
    QTest::newRow("ENOTDIR") << ENOTDIR << 3;
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << 3;
    QTest::newRow("EMFILE") << EMFILE << 4;
    QTest::newRow("EACCES") << EACCES << 5;
    QTest::newRow("EISDIR") << EISDIR << 5;
    QTest::newRow("EROFS") << EROFS << 5;
    QTest::newRow("ENOSPC") << ENOSPC << 101;
    // 1117 has no text of its own, so a failing device is shown with its number and not as a
    // refused access.
    QTest::newRow("EIO is no access error") << EIO << 1117;
    // An error outside the mapping keeps its system number, written here as the macro because that
    // number belongs to the platform.
    QTest::newRow("EBADF") << EBADF << EBADF;
}

void ApplicationTest::systemErrorsMapOntoCodes() {
    QFETCH(int, err);
    QFETCH(int, code);
    QCOMPARE(EInOutError::CodeFromErrno(err), code);
}

void ApplicationTest::handlerErrorShowsBoxAndGoesOn() {
    // Has to stand before the first Run, because the boxes are read back from it at the end.
    ScriptedDialogs dialogs;
    bool after = false;
    application::Run([] { throw EInOutError(2); });
    application::Run([] {
        throw EConvertError(cp932::Bytes(QStringLiteral("'x' は日付または時刻ではありません")));
    });
    application::Run([] { throw std::bad_alloc(); });
    // A size beyond max_size makes reserve throw std::length_error and not std::bad_alloc, so this
    // covers a second exception type that must end in the same text.
    application::Run([] { std::vector<char>().reserve(~size_t{0}); });
    // Nothing is thrown here, so five runs leave four boxes, and the flag shows that a handler
    // still works after the failures.
    application::Run([&] { after = true; });
    QVERIFY(after);
    const auto errors = dialogs.askedOf(ScriptedDialogs::Kind::Error);
    // QCOMPARE leaves the test on a mismatch, so the indexing below is not reached with too few
    // entries.
    QCOMPARE(errors.size(), size_t(4));
    QCOMPARE(errors[0].text, QStringLiteral("ﾌｧｲﾙが見つかりません."));
    QCOMPARE(errors[0].caption, application::Title());
    QCOMPARE(errors[1].text, QStringLiteral("'x' は日付または時刻ではありません."));
    // Out of memory, and a size beyond what a container can hold.
    QCOMPARE(errors[2].text, QStringLiteral("ﾒﾓﾘが不足しています."));
    QCOMPARE(errors[3].text, QStringLiteral("ﾒﾓﾘが不足しています."));
}

void ApplicationTest::fileDialogAppendsDefaultExtension_data() {
    QTest::addColumn<QString>("defaultExt");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("appended") << "csv"
                              << "/tmp/diary"
                              << "/tmp/diary.csv";
    QTest::newRow("own extension kept") << "csv"
                                        << "/tmp/diary.txt"
                                        << "/tmp/diary.txt";
    // Just a dot after the last slash makes an extension; the one in a.b must not keep .txt from
    // being added.
    QTest::newRow("dot in folder only") << "txt"
                                        << "/tmp/a.b/diary"
                                        << "/tmp/a.b/diary.txt";
    // An empty default adds nothing, not even a dot.
    QTest::newRow("no default") << ""
                                << "/tmp/diary"
                                << "/tmp/diary";
}

void ApplicationTest::fileDialogAppendsDefaultExtension() {
    QFETCH(QString, defaultExt);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    ScriptedDialogs dialogs;
    // The answer is queued before Execute asks for it: the path typed and filter 3 picked.
    dialogs.AnswerFile(typed, 3);
    TFileDialog dialog(TFileDialog::Kind::Save, nullptr);
    // Filters are pairs of label and pattern, counted from 1, so 3 is the *.qbk pair. The expected
    // names end in .csv or .txt all the same: the extension added comes from DefaultExt, not from
    // the filter picked.
    dialog.Filter = QStringLiteral("a(*.csv)|*.csv|b(*.txt)|*.txt|c(*.qbk)|*.qbk");
    dialog.FilterIndex = 2;
    dialog.DefaultExt = defaultExt;
    dialog.FileName = QStringLiteral("/tmp/proposed.csv");
    QVERIFY(dialog.Execute());
    // FileName and FilterIndex serve both ways: they hold the proposal before Execute and the
    // user's choice after it. The proposal, filter 2 and proposed.csv, is therefore checked in the
    // record of what was asked.
    QCOMPARE(dialog.FileName, result);
    QCOMPARE(dialog.FilterIndex, 3);
    const auto asked = dialogs.askedOf(ScriptedDialogs::Kind::File);
    QCOMPARE(asked.size(), size_t(1));
    QCOMPARE(asked[0].filterIndex, 2);
    QCOMPARE(asked[0].fileName, QStringLiteral("/tmp/proposed.csv"));
    QVERIFY(asked[0].save);
}

// Here the new extension is passed with its dot, unlike DefaultExt above. A name without an
// extension gains it, and a.b.qbk loses just the part from its last dot.
void ApplicationTest::changeFileExt_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("result");
    QTest::newRow("replaced") << "/home/u/diary.txt"
                              << "/home/u/diary.csv";
    QTest::newRow("appended") << "/home/u/diary"
                              << "/home/u/diary.csv";
    QTest::newRow("last dot only") << "/home/u/a.b.qbk"
                                   << "/home/u/a.b.csv";
    QTest::newRow("dot in a folder") << "/home/u.v/diary"
                                     << "/home/u.v/diary.csv";
    QTest::newRow("japanese") << "/home/日記/表.txt"
                              << "/home/日記/表.csv";
    // The emoji has no place in the code page and takes two UTF-16 units, so this name survives
    // only if it is handled as Unicode throughout.
    QTest::newRow("emoji folder") << "/home/日記🗒/x"
                                  << "/home/日記🗒/x.csv";
}

void ApplicationTest::changeFileExt() {
    QFETCH(QString, name);
    QFETCH(QString, result);
    QCOMPARE(filename::ChangeFileExt(name, QStringLiteral(".csv")), result);
}

QTEST_MAIN(ApplicationTest)
#include "tst_application.moc"
