// The real message box, live on screen: which gestures end it without an answer. A
// question without Cancel is answered by its buttons only.

#include "TestWindow.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/widgets/ToolBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

// What the live box showed, and whether it was still up after each gesture.
struct Seen {
    bool shown = false;
    QString text;
    QList<bool> stillShown;
};

// Once the next modal box is up, makes the gestures on it ("escape", "close", "ended")
// one by one and, if the box is still there afterwards, clicks its button `then`. The
// box always ends, so a failure cannot leave the test waiting in its loop.
void OnNextBox(const QStringList& gestures, QMessageBox::StandardButton then, Seen& seen) {
    QTimer::singleShot(0, [gestures, then, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.shown = QTest::qWaitForWindowExposed(box);
        seen.text = box->text();
        for (const QString& gesture : gestures) {
            if (gesture == QLatin1String("escape")) {
                // Where a real key lands: the focused button, which passes it to the box.
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
            } else if (gesture == QLatin1String("close")) {
                QCloseEvent close;
                QCoreApplication::sendEvent(box, &close);
            } else {
                box->done(-1); // ended by the program, not by the user
            }
            QCoreApplication::processEvents();
            seen.stillShown << box->isVisible();
            if (!box->isVisible())
                return;
        }
        box->button(then)->click();
    });
}

const QString kQuestion = QStringLiteral("ログデータが変更されています。変更を保存しますか？");

} // namespace

class QuestionBoxTest : public QObject {
    Q_OBJECT
private slots:
    void gestures_data();
    void gestures();
    void exitQuestionEndsOnlyByItsButtons();
    void returnAnswersTheDefault_data();
    void returnAnswersTheDefault();
};

void QuestionBoxTest::gestures_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("stillShown");
    QTest::addColumn<int>("answer"); // Yes is clicked where the box stayed up

    QTest::newRow("yes/no, escape") << 0x34 << "escape" << true << int(mb::IDYES);
    QTest::newRow("yes/no, close button") << 0x34 << "close" << true << int(mb::IDYES);
    QTest::newRow("yes/no/cancel, escape") << 0x33 << "escape" << false << int(mb::IDCANCEL);
    QTest::newRow("yes/no/cancel, close button") << 0x33 << "close" << false << int(mb::IDCANCEL);
    QTest::newRow("yes/no, ended unanswered") << 0x34 << "ended" << false << int(mb::IDNO);
    QTest::newRow("error box, escape") << 0x10 << "escape" << false << int(mb::IDOK);
}

void QuestionBoxTest::gestures() {
    QFETCH(int, style);
    QFETCH(QString, gesture);
    QFETCH(bool, stillShown);
    QFETCH(int, answer);
    Seen seen;
    OnNextBox({gesture}, QMessageBox::Yes, seen);
    const int got =
        dialogs::Provider().MessageBox(nullptr, kQuestion, QStringLiteral("保存の確認"), style);
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, kQuestion);
    QCOMPARE(seen.stillShown, QList<bool>({stillShown}));
    QCOMPARE(got, answer);
}

// The exit question through the real box: Escape and the close button leave it up, and No
// ends the program with the changes unsaved.
void QuestionBoxTest::exitQuestionEndsOnlyByItsButtons() {
    auto w = MakeTestWindow();
    w->sbNewItem->click();
    Seen seen;
    OnNextBox({QStringLiteral("escape"), QStringLiteral("close")}, QMessageBox::No, seen);
    w->sbPRGEND->click();
    w->DestroyForm();
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, kQuestion);
    QCOMPARE(seen.stillShown, QList<bool>({true, true}));
    QCOMPARE(w->ChangeCount(), 1);
}

void QuestionBoxTest::returnAnswersTheDefault_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("icon"); // QMessageBox::Icon
    QTest::addColumn<int>("answer");
    QTest::newRow("yes/no") << 0x34 << int(QMessageBox::Warning) << int(mb::IDYES);
    // A question whose Yes destroys something: a reflex Return answers No.
    QTest::newRow("yes/no, No the default") << 0x134 << int(QMessageBox::Warning) << int(mb::IDNO);
    QTest::newRow("yes/no/cancel, No the default")
        << 0x133 << int(QMessageBox::Warning) << int(mb::IDNO);
    QTest::newRow("information") << 0x40 << int(QMessageBox::Information) << int(mb::IDOK);
}

void QuestionBoxTest::returnAnswersTheDefault() {
    QFETCH(int, style);
    QFETCH(int, icon);
    QFETCH(int, answer);
    int shownIcon = -1;
    bool stillShown = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        (void)QTest::qWaitForWindowExposed(box);
        shownIcon = box->icon();
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        // Should Return have left it up, the box still ends, so the test never waits.
        stillShown = box->isVisible();
        if (stillShown)
            box->done(-1);
    });
    const int got =
        dialogs::Provider().MessageBox(nullptr, kQuestion, QStringLiteral("保存の確認"), style);
    QCOMPARE(shownIcon, icon);
    QVERIFY(!stillShown);
    QCOMPARE(got, answer);
}

QTEST_MAIN(QuestionBoxTest)
#include "tst_questionbox.moc"
