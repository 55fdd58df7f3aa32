// The export settings menu and the export command through the window: which marks
// each click leaves, where the text goes, and the save dialog's state afterwards.

#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "platform/files/SafeFile.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"
#include "storage/LightStr.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

namespace {

// The window's export items by their one-letter names in the tables below.
TMenuItem* Item(TFmMein& w, QChar name) {
    // The letters D and T are the date items, 1 to 4 the line break items, S and B two independent
    // switches. An unknown letter falls out of the switch to qFatal, which does not return, so no
    // value is needed after it.
    switch (name.toLatin1()) {
    case 'D':
        return w.mnNonDate;
    case 'T':
        return w.mnNonTime;
    case '1':
        return w.mnCRDate;
    case '2':
        return w.mnCRMemo;
    case '3':
        return w.mnCROll;
    case '4':
        return w.mnNonCR;
    case 'S':
        return w.mnAddSPC;
    case 'B':
        return w.mnTable;
    }
    qFatal("unknown item");
}

// Asks the items in a fixed order, so the result does not depend on the order of the clicks: T, 3,
// B, S come back as "T3SB". Expected strings must be written in this order.
QString Checked(TFmMein& w) {
    QString out;
    for (QChar c : QStringLiteral("DT1234SB"))
        if (Item(w, c)->Checked())
            out += c;
    return out;
}

// Puts the grid of the worked example into the window: a stamped entry and an unstamped one.
void FillExample(TFmMein& w) {
    // Needs an empty window, since it writes to rows 1 and 2. The stamp set by the click is
    // replaced at once, so the output does not depend on the clock. The two entries leave the
    // change count at 2.
    w.sbNewItem->click();
    SetCellText(*w.SG1, 0, 1, QStringLiteral("01/05/03 9:05:03"));
    SetCellText(*w.SG1, 1, 1, QStringLiteral("会議"));
    SetCellText(*w.SG1, 2, 1, QStringLiteral("room-12"));
    w.sbNewItemND->click();
    SetCellText(*w.SG1, 1, 2, QStringLiteral("Callback"));
}

// Changes only the date order of the default settings, so that a stamp such as 01/05/03 is read
// and written with the year first.
FormatSettings ShortYear() {
    FormatSettings fs = FormatSettings::Default();
    fs.ShortDateFormat = "yy/MM/dd";
    return fs;
}
} // namespace

// Lets the data tables carry a TextEncoding in a QVariant, for addColumn and QFETCH. It has to
// stand outside any namespace.
Q_DECLARE_METATYPE(TextEncoding)

class ExportCommandTest : public QObject {
    Q_OBJECT
private slots:
    // Every case starts from an empty folder.
    void init() { QVERIFY(dir.isValid() && EmptyFolder(dir.path())); }
    void clicksKeepGroups_data();
    void clicksKeepGroups();
    void settingsChangeNothingElse();
    void clipboardGetsRenderedText_data();
    void clipboardGetsRenderedText();
    void clipboardKeepsWhatFollowsALoneLeadByte();
    void fileExportProposesTxtAndRestoresDialog_data();
    void fileExportProposesTxtAndRestoresDialog();
    void fileExportWithoutOpenedLogKeepsName();
    void failedExportKeepsFileAndDialogState();
    void rejectedStampStopsExport_data();
    void rejectedStampStopsExport();
    void utf8LogExportsInItsEncoding_data();
    void utf8LogExportsInItsEncoding();

private:
    // One folder for the whole run, removed with the test object. Because the tests share it,
    // init() empties it before each case.
    QTemporaryDir dir;
};

// The expected marks show three kinds of item. D and T exclude each other and may both be off. Of
// 1 to 4 at most one is on. S and B simply flip.
void ExportCommandTest::clicksKeepGroups_data() {
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("checked");
    // A new window starts with "no line break" checked, which is why a 4 remains in the rows that
    // click none of 1, 2 or 3.
    QTest::newRow("start") << ""
                           << "4";
    QTest::newRow("no date") << "D"
                             << "D4";
    QTest::newRow("no date then date only") << "DT"
                                            << "T4";
    QTest::newRow("date only twice") << "TT"
                                     << "4";
    QTest::newRow("no date twice") << "DD"
                                   << "4";
    // Item 4 stays on when clicked again, unlike its three neighbours.
    QTest::newRow("no line break again") << "444"
                                         << "4";
    // The first click moves the mark from 4 to 3 and the second removes it. Item 4 does not come
    // back by itself, so the group ends with nothing checked.
    QTest::newRow("all breaks twice") << "33"
                                      << "";
    QTest::newRow("none then no line break") << "334"
                                             << "4";
    QTest::newRow("date break then memo") << "12"
                                          << "2";
    QTest::newRow("memo then date break") << "21"
                                          << "1";
    QTest::newRow("memo twice") << "22"
                                << "";
    // The first click checks 1, the second clears it, and the third click checks 3 in a group that
    // was empty.
    QTest::newRow("date break then none then all") << "113"
                                                   << "3";
    QTest::newRow("all then no break") << "34"
                                       << "4";
    // On, off and on again, with the starting 4 untouched by it.
    QTest::newRow("blank lines flip") << "SSS"
                                      << "4S";
    QTest::newRow("table flips") << "BB"
                                 << "4";
    QTest::newRow("mixed") << "T3BS"
                           << "T3SB";
}

void ExportCommandTest::clicksKeepGroups() {
    QFETCH(QString, clicks);
    QFETCH(QString, checked);
    auto w = MakeTestWindow();
    for (QChar c : clicks)
        Item(*w, c)->Click();
    QCOMPARE(Checked(*w), checked);
}

void ExportCommandTest::settingsChangeNothingElse() {
    auto w = MakeTestWindow();
    // Clicks all eight items once. The settings are not part of the log, so nothing is counted and
    // an empty log still cannot be saved.
    for (QChar c : QStringLiteral("DT1234SB"))
        Item(*w, c)->Click();
    QCOMPARE(w->ChangeCount(), 0);
    QCOMPARE(w->UsedRows(), 1);
    QVERIFY(!w->sbFileSave->isEnabled());
}

void ExportCommandTest::clipboardKeepsWhatFollowsALoneLeadByte() {
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->sbNewItemND->click();
    // SetCell takes the raw bytes, so the cell can hold a lead byte with nothing after it, which
    // no text given to SetCellText would produce.
    w->SG1->SetCell(1, 1, "memo\x81"); // a file's cell can end in half a character
    w->mnTable->Click();
    w->mnNonDate->Click();
    w->sbClipBoard->click();
    // The lone byte becomes one replacement character and the closing tag after it stays whole. A
    // decoder that took the next byte as the second half would swallow the start of that tag.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("<TABLE BORDER=2>\r\n"
                            "<TR><TD>memo\uFFFD</TD><TD></TD></TR>\r\n"
                            "</TABLE>\r\n"));
}

void ExportCommandTest::clipboardGetsRenderedText_data() {
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("log"); // the first entry's Log text
    QTest::newRow("Shift-JIS log") << TextEncoding::Cp932 << QStringLiteral("会議");
    // The rendered lines hold the log's UTF-8 bytes; the clipboard gets their text.
    QTest::newRow("UTF-8 log") << TextEncoding::Utf8 << QStringLiteral("会議♥\U0001F600");
}

void ExportCommandTest::clipboardGetsRenderedText() {
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, log);
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->SetFormatSettings(ShortYear());
    w->ShowLogEncoding(encoding);
    FillExample(*w);
    SetCellText(*w->SG1, 1, 1, log);
    // Known content from before the export, so text left over from another case cannot pass for
    // the result.
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    w->mnTable->Click();
    w->mnNonDate->Click();
    w->sbClipBoard->click();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("<TABLE BORDER=2>\r\n"
                            "<TR><TD>") +
                 log +
                 QStringLiteral("</TD><TD>room-12</TD></TR>\r\n"
                                "<TR><TD>Callback</TD><TD></TD></TR>\r\n"
                                "</TABLE>\r\n"));
    // The clipboard export asks nothing, empties its work list when done and adds no change; the 2
    // comes from the example's entries.
    QCOMPARE(dialogs.asked().size(), size_t(0));
    QCOMPARE(w->WorkList().FCount(), 0);
    QCOMPARE(w->ChangeCount(), 2);
}

void ExportCommandTest::fileExportProposesTxtAndRestoresDialog_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void ExportCommandTest::fileExportProposesTxtAndRestoresDialog() {
    QFETCH(bool, confirm);
    ScriptedDialogs dialogs;
    // Two dots in the name show that only the last extension is replaced: diary.log.csv is
    // proposed as diary.log.txt.
    const QString log = dir.filePath(QStringLiteral("diary.log.csv"));
    WriteFileBytes(log, QByteArray("\"01/05/03 9:05:03\",x,y\r\n"));
    auto w = MakeTestWindow();
    w->SetFormatSettings(ShortYear());
    dialogs.AnswerFile(log);
    w->Open1->Click();
    // Differs from the opened log's path, so the checks can tell that the proposal comes from the
    // log and that this name is put back afterwards.
    w->SaveDialog1.FileName = QStringLiteral("/elsewhere/earlier.csv");
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    if (confirm)
        dialogs.AnswerFile(out);
    else
        dialogs.CancelFile();
    w->sbMakeText->click();
    const auto asked = dialogs.askedOf(ScriptedDialogs::Kind::File);
    // The first dialog is the one that opened the log, so the export's own is at index 1.
    QCOMPARE(asked.size(), size_t(2));
    QVERIFY(asked[1].save);
    QCOMPARE(asked[1].fileName, dir.filePath(QStringLiteral("diary.log.txt")));
    // The dialog is shown with filter 2, and the command sets it back to 1 when it ends, whether
    // the user confirmed or cancelled.
    QCOMPARE(asked[1].filterIndex, 2);
    QCOMPARE(w->SaveDialog1.FilterIndex, 1);
    QCOMPARE(w->SaveDialog1.FileName, QStringLiteral("/elsewhere/earlier.csv"));
    QCOMPARE(w->SaveDialog1.DefaultExt, QStringLiteral("txt"));
    QCOMPARE(QFile::exists(out), confirm);
    // The hour is padded to two places, so 9:05:03 gets an extra blank in front and lines up with
    // later hours. Four blanks part the columns.
    if (confirm)
        QCOMPARE(ReadFileBytes(out), QByteArray("01/05/03  9:05:03    x    y\r\n"));
    QCOMPARE(w->WorkList().FCount(), 0);
}

void ExportCommandTest::fileExportWithoutOpenedLogKeepsName() {
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->SetFormatSettings(ShortYear());
    FillExample(*w);
    // No log was opened, so there is no path to derive a name from, and the dialog's present name
    // is proposed as it is, with its csv extension.
    w->SaveDialog1.FileName = QStringLiteral("/somewhere/saved.csv");
    const QString out = dir.filePath(QStringLiteral("plain"));
    dialogs.AnswerFile(out);
    w->mnMakeText->Click();
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::File).at(0).fileName,
             QStringLiteral("/somewhere/saved.csv"));
    // The default extension is added to a name typed without one.
    QCOMPARE(ReadFileBytes(out + QStringLiteral(".txt")),
             SjisBytes(QStringLiteral("01/05/03  9:05:03    会議        room-12\r\n"
                                      "                     Callback    \r\n")));
}

void ExportCommandTest::failedExportKeepsFileAndDialogState() {
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->SetFormatSettings(ShortYear());
    FillExample(*w);
    const QString out = dir.filePath(QStringLiteral("kept.txt"));
    // The file exists beforehand, which makes the save dialog ask about replacing it and gives the
    // failed write something to spoil.
    WriteFileBytes(out, QByteArray("precious\r\n"));
    w->SaveDialog1.FileName = QStringLiteral("/x/earlier.csv");
    dialogs.AnswerFile(out);
    dialogs.AnswerMessage(mb::IDYES); // replace kept.txt
    safefile::SetWriteFaultForTesting(5, ENOSPC);
    w->sbMakeText->click();
    // The fault is a setting of the program and not of this window, so it must be cleared before
    // anything else is written.
    safefile::SetWriteFaultForTesting(-1, 0);
    // The old content is intact to the last byte: a failed write must not leave the file cut short
    // or half replaced.
    QCOMPARE(ReadFileBytes(out), QByteArray("precious\r\n"));
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Error).at(0).text,
             QStringLiteral("ﾃﾞｨｽｸがいっぱいです."));
    // The steps after the write are skipped, as for any error that ends a command.
    QCOMPARE(w->SaveDialog1.FilterIndex, 2);
    QCOMPARE(w->SaveDialog1.FileName, out);
    // The next command starts by emptying the work list.
    dialogs.CancelFile();
    w->sbMakeText->click();
    QCOMPARE(w->WorkList().FCount(), 0);
}

void ExportCommandTest::rejectedStampStopsExport_data() {
    // Letters of items to click first, by the names Item() knows. An empty string leaves date and
    // time both in the output.
    QTest::addColumn<QString>("dateItem");
    QTest::addColumn<bool>("rejected");
    QTest::newRow("date and time") << "" << true;
    QTest::newRow("date only") << "T" << true;
    QTest::newRow("no date") << "D" << false;
}

void ExportCommandTest::rejectedStampStopsExport() {
    QFETCH(QString, dateItem);
    QFETCH(bool, rejected);
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->sbNewItemND->click();
    // The stamp column is free text to the grid, so a word can stand there; it is noticed only
    // when the export has to format it.
    SetCellText(*w->SG1, 0, 1, QStringLiteral("会議中"));
    for (QChar c : dateItem)
        Item(*w, c)->Click();
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    w->sbClipBoard->click();
    const auto errors = dialogs.askedOf(ScriptedDialogs::Kind::Error);
    if (rejected) {
        QCOMPARE(errors.size(), size_t(1));
        QCOMPARE(errors[0].text, QStringLiteral("'会議中' は日付または時刻ではありません."));
        // The clipboard is set only after the whole text has been rendered, so an error on the way
        // leaves the earlier content.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("earlier"));
    } else {
        QCOMPARE(errors.size(), size_t(0));
        // With the date left out the stamp is not read at all, so the word does no harm. What
        // remains is the gap of four blanks between two empty cells.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("    \r\n"));
    }
}

void ExportCommandTest::utf8LogExportsInItsEncoding_data() {
    QTest::addColumn<bool>("table");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("clipboard");
    // 会議 takes four columns, ｶﾞｽ代😀 seven: three half-width katakana, a kanji, an emoji.
    QTest::newRow("plain") << false
                           << QByteArray("01/05/03  9:05:03    \xE4\xBC\x9A\xE8\xAD\xB0"
                                         "       room-12\r\n"
                                         "01/05/03 18:00:00    \xEF\xBD\xB6\xEF\xBE\x9E"
                                         "\xEF\xBD\xBD\xE4\xBB\xA3\xF0\x9F\x98\x80"
                                         "    \xE6\xB8\x88\r\n")
                           << QStringLiteral("01/05/03  9:05:03    会議       room-12\r\n"
                                             "01/05/03 18:00:00    ｶﾞｽ代😀    済\r\n");
    // In a table the cells are not padded to a common width, but the stamp keeps the blank in
    // front of its one-digit hour.
    QTest::newRow("table") << true
                           << QByteArray("<TABLE BORDER=2>\r\n"
                                         "<TR><TD>01/05/03  9:05:03</TD><TD>\xE4\xBC\x9A"
                                         "\xE8\xAD\xB0</TD><TD>room-12</TD></TR>\r\n"
                                         "<TR><TD>01/05/03 18:00:00</TD><TD>\xEF\xBD\xB6"
                                         "\xEF\xBE\x9E\xEF\xBD\xBD\xE4\xBB\xA3\xF0\x9F"
                                         "\x98\x80</TD><TD>\xE6\xB8\x88</TD></TR>\r\n"
                                         "</TABLE>\r\n")
                           << QStringLiteral("<TABLE BORDER=2>\r\n"
                                             "<TR><TD>01/05/03  9:05:03</TD><TD>会議</TD>"
                                             "<TD>room-12</TD></TR>\r\n"
                                             "<TR><TD>01/05/03 18:00:00</TD><TD>ｶﾞｽ代😀</TD>"
                                             "<TD>済</TD></TR>\r\n"
                                             "</TABLE>\r\n");
}

// A UTF-8 log written by another program: the text file gets UTF-8, the clipboard the
// same text decoded from it.
void ExportCommandTest::utf8LogExportsInItsEncoding() {
    QFETCH(bool, table);
    QFETCH(QByteArray, file);
    QFETCH(QString, clipboard);
    ScriptedDialogs dialogs;
    const QString log = dir.filePath(QStringLiteral("utf8.csv"));
    // toUtf8() writes no byte-order mark, so the encoding has to be recognised from the text's own
    // bytes.
    WriteFileBytes(log, QStringLiteral("\"01/05/03 9:05:03\",会議,room-12\r\n"
                                       "\"01/05/03 18:00:00\",ｶﾞｽ代😀,済\r\n")
                            .toUtf8());
    auto w = MakeTestWindow();
    w->SetFormatSettings(ShortYear());
    dialogs.AnswerFile(log);
    w->Open1->Click();
    // Checked before exporting, because a log taken for Shift-JIS would make the later comparisons
    // fail for another reason.
    QCOMPARE(w->LogEncoding(), TextEncoding::Utf8);
    if (table)
        w->mnTable->Click();
    const QString out = dir.filePath(QStringLiteral("utf8.txt"));
    dialogs.AnswerFile(out);
    w->sbMakeText->click();
    QCOMPARE(ReadFileBytes(out), file);
    // The second export runs in the same window with the same settings, so it also shows that the
    // file export left nothing behind that would end up in the clipboard text.
    w->sbClipBoard->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
}

QTEST_MAIN(ExportCommandTest)
#include "tst_exportcommand.moc"
