// The cell editor on its own: what a commit, a paste or a typed character leaves in it
// when some of its characters have no place in a Shift-JIS log, and the notice that
// names them; and that a UTF-8 log keeps every character without a notice.

#include "platform/grid/CellEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the notice says after the characters a Shift-JIS log left out.
const QString kNotInShiftJis =
    u"はこのログ（Shift-JIS）に保存できません。\n"
    u"保存ダイアログの「文字コード」で UTF-8 を選んで保存すると、入力できるようになります"_s;

// Copies by length, so a NUL inside a cell would show up in a comparison instead of cutting the
// text short.
QByteArray Q(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The ways text reaches the editor: an input method's commit, the clipboard with Ctrl+V, and a key
// press that carries text.
enum class How { Commit, Paste, Type };

// The notice shown at the editor, or nothing.
QString Notice(const CellEditor& editor) {
    // Takes the first label found under the editor, so a second QLabel child there would make this
    // ambiguous. No label at all counts as no notice.
    const QLabel* notice = editor.findChild<QLabel*>();
    return notice && notice->isVisible() ? notice->text() : QString();
}

} // namespace

// Lets the enums be used as test columns; the declarations have to come before addColumn and
// QFETCH name the types.
Q_DECLARE_METATYPE(How)
Q_DECLARE_METATYPE(TextEncoding)

class CellEditorTest : public QObject {
    Q_OBJECT
private slots:
    // The cell starts as l1. With replaceAll the input goes over the selected text, otherwise it
    // is added behind it. What cannot be stored is dropped and named in the notice, while a
    // control character such as CR or NUL turns the whole input away without one.
    void leavesOutWhatNoCellHolds_data() {
        QTest::addColumn<How>("how");
        QTest::addColumn<bool>("replaceAll"); // the text as loaded, all selected
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<TextEncoding>("encoding");
        constexpr TextEncoding sjis = TextEncoding::Cp932;
        constexpr TextEncoding utf8 = TextEncoding::Utf8;
        // Also marks the rows in which no edit may be reported.
        const QByteArray unchanged("l1");

        QTest::newRow("commit, heart at the end")
            << How::Commit << true << u"会議の♥"_s << u"会議の"_s
            << QByteArray("\x89\xEF\x8B\x63\x82\xCC") << u"「♥」"_s + kNotInShiftJis << sjis;
        // With nothing left to insert, the selected text must stay; deleting it would lose the
        // cell's content for an input that was dropped.
        QTest::newRow("commit of an emoji alone changes nothing")
            << How::Commit << true << u"\U0001F600"_s << u"l1"_s << unchanged
            << u"「\U0001F600」"_s + kNotInShiftJis << sjis;
        // The heart occurs twice but is named once, and the names follow the order in which the
        // characters first appear.
        QTest::newRow("paste, each character named once")
            << How::Paste << false << u"a♥b♥cß"_s << u"l1abc"_s << QByteArray("l1abc")
            << u"「♥」「ß」"_s + kNotInShiftJis << sjis;
        QTest::newRow("paste of nothing storable changes nothing")
            << How::Paste << false << u"♥ß"_s << u"l1"_s << unchanged
            << u"「♥」「ß」"_s + kNotInShiftJis << sjis;
        QTest::newRow("paste of a replacement mark")
            << How::Paste << false << u"a\uFFFD"_s << u"l1a"_s << QByteArray("l1a")
            << u"「\uFFFD」"_s + kNotInShiftJis << sjis;
        QTest::newRow("typed heart") << How::Type << false << u"♥"_s << u"l1"_s << unchanged
                                     << u"「♥」"_s + kNotInShiftJis << sjis;
        // The editor keeps U+301C as typed, while the cell bytes are the code page's 0x81 0x60.
        // The byte literal is split because the digits 12 would otherwise be read as part of the
        // hex escape.
        QTest::newRow("wave dash from Linux input, no notice")
            << How::Paste << false << u"10時\u301C12時"_s << u"l110時\u301C12時"_s
            << QByteArray("l110\x8E\x9E\x81\x60"
                          "12\x8E\x9E")
            << QString() << sjis;
        // The CR outweighs the heart: nothing is inserted, not even the a before it, and the heart
        // is not named either.
        QTest::newRow("CR refused whole, as before")
            << How::Paste << false << u"a\rb♥"_s << u"l1"_s << unchanged << QString() << sjis;
        QTest::newRow("NUL refused whole") << How::Commit << false << u"a"_s + QChar(0) << u"l1"_s
                                           << unchanged << QString() << sjis;
        QTest::newRow("byte 26 refused whole")
            << How::Commit << false << u"\x1a"_s << u"l1"_s << unchanged << QString() << sjis;

        // A UTF-8 log holds every character: nothing is left out or named.
        QTest::newRow("UTF-8 commit, heart at the end")
            << How::Commit << true << u"会議の♥"_s << u"会議の♥"_s
            << QByteArray("\xE4\xBC\x9A\xE8\xAD\xB0\xE3\x81\xAE\xE2\x99\xA5") << QString() << utf8;
        QTest::newRow("UTF-8 commit of an emoji alone")
            << How::Commit << true << u"\U0001F600"_s << u"\U0001F600"_s
            << QByteArray("\xF0\x9F\x98\x80") << QString() << utf8;
        // The literal is split before b and c, which are hex digits and would run on into the
        // escapes. The emoji and 𠮷 are surrogate pairs in the QString and four bytes each in the
        // cell.
        QTest::newRow("UTF-8 paste of heart, emoji and 𠮷")
            << How::Paste << false << u"a♥b\U0001F600c\U00020BB7"_s
            << u"l1a♥b\U0001F600c\U00020BB7"_s
            << QByteArray("l1a\xE2\x99\xA5"
                          "b\xF0\x9F\x98\x80"
                          "c\xF0\xA0\xAE\xB7")
            << QString() << utf8;
        QTest::newRow("UTF-8 typed heart") << How::Type << false << u"♥"_s << u"l1♥"_s
                                           << QByteArray("l1\xE2\x99\xA5") << QString() << utf8;
        // One key press brings two UTF-16 units here, which must go in together as one character.
        QTest::newRow("UTF-8 typed emoji")
            << How::Type << false << u"\U0001F600"_s << u"l1\U0001F600"_s
            << QByteArray("l1\xF0\x9F\x98\x80") << QString() << utf8;
        QTest::newRow("UTF-8 typed 𠮷")
            << How::Type << false << u"\U00020BB7"_s << u"l1\U00020BB7"_s
            << QByteArray("l1\xF0\xA0\xAE\xB7") << QString() << utf8;
        // The wave dash keeps its own code point in the bytes and is not swapped for the
        // full-width tilde.
        QTest::newRow("UTF-8 wave dash as Linux writes it")
            << How::Paste << false << u"\u301C"_s << u"l1\u301C"_s << QByteArray("l1\xE3\x80\x9C")
            << QString() << utf8;
        // U+FFFD is an ordinary character in UTF-8, so its presence must not be read as a sign of
        // a failed conversion.
        QTest::newRow("UTF-8 replacement mark is a character")
            << How::Paste << false << u"a\uFFFD"_s << u"l1a\uFFFD"_s
            << QByteArray("l1a\xEF\xBF\xBD") << QString() << utf8;
        // Broken text is all a UTF-8 log leaves out, and its notice says no more.
        QTest::newRow("UTF-8 lone surrogate named, no word of another encoding")
            << How::Paste << false << u"a"_s + QChar(0xD800) << u"l1a"_s << QByteArray("l1a")
            << u"「"_s + QChar(0xD800) + u"」はログに保存できません"_s << utf8;
        // Control characters are refused because of what they are, not because of the encoding, so
        // the UTF-8 rows match the Shift-JIS ones.
        QTest::newRow("UTF-8 CR refused whole")
            << How::Paste << false << u"a\rb♥"_s << u"l1"_s << unchanged << QString() << utf8;
        QTest::newRow("UTF-8 NUL refused whole") << How::Commit << false << u"a"_s + QChar(0)
                                                 << u"l1"_s << unchanged << QString() << utf8;
        QTest::newRow("UTF-8 byte 26 refused whole")
            << How::Commit << false << u"\x1a"_s << u"l1"_s << unchanged << QString() << utf8;
    }

    void leavesOutWhatNoCellHolds() {
        QFETCH(How, how);
        QFETCH(bool, replaceAll);
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, notice);
        QFETCH(TextEncoding, encoding);
        // Owns the editor as its parent and has to be shown, since the notice counts only when it
        // is visible.
        QWidget host;
        host.resize(300, 100);
        auto* editor = new CellEditor(&host);
        editor->SetEncoding(encoding);
        QByteArrayList reported;
        editor->OnEdited = [&reported](const std::string& value) { reported << Q(value); };
        // Plain ASCII reads the same in both encodings, so one starting text serves all rows.
        editor->Load("l1");
        editor->Open(QRect(0, 0, 200, 24));
        host.show();
        // Opening leaves the text selected; End drops the selection and puts the cursor behind l1,
        // so that input is added.
        if (!replaceAll)
            QTest::keyClick(editor, Qt::Key_End);

        switch (how) {
        case How::Commit: {
            QInputMethodEvent commit;
            commit.setCommitString(input);
            // sendEvent returns once the event has been handled, so the event may live on the
            // stack and the checks can follow at once.
            QCoreApplication::sendEvent(editor, &commit);
            break;
        }
        case How::Paste:
            QGuiApplication::clipboard()->setText(input);
            // Makes sure the clipboard hands back the text unaltered, lone surrogates and CR
            // included; otherwise the row would test some other input.
            QCOMPARE(QGuiApplication::clipboard()->text(), input);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
            break;
        case How::Type: {
            // The character travels in the event's text; the key code says nothing about it, as
            // with characters that have no key of their own.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, input);
            QCoreApplication::sendEvent(editor, &press);
            break;
        }
        }

        QCOMPARE(editor->text(), text);
        QCOMPARE(Q(editor->Bytes()), bytes);
        // An accepted input is reported once with the whole new cell, not once per character:
        // pasting a♥b♥cß gives the single value l1abc. An input that changes nothing is not
        // reported.
        QCOMPARE(reported, bytes == "l1" ? QByteArrayList() : QByteArrayList{bytes});
        QCOMPARE(Notice(*editor), notice);
        // The cursor stands after what was kept.
        if (!replaceAll)
            QCOMPARE(editor->cursorPosition(), text.size());
    }
};

QTEST_MAIN(CellEditorTest)
#include "tst_celleditor.moc"
