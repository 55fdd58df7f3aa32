/*
 * Builds the real main window with a fixed clock and drives it as a user would, with key presses,
 * clicks and drags sent through QTest. MakeTestWindow is the base, and FocusedWindow adds
 * activation and focus for tests that type. Modal forms are answered through ScriptedDialogs,
 * whose queue must be filled before the action that opens the form. The rest reads and writes
 * files as raw bytes, so encodings can be compared exactly.
 */
#include "TestWindow.h"

#include "ScriptedDialogs.h"
#include "editing/UnDateEdit.h"
#include "platform/widgets/MaskEdit.h"

#include "platform/Application.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

std::unique_ptr<TFmMein> MakeTestWindow(const TDateTime& now) {
    auto window = std::make_unique<TFmMein>();
    // Every reading of the clock gives this same time, so stamps made in a test are predictable.
    window->SetClock([now] { return now; });
    // Only a plain pointer is handed over; the returned unique_ptr owns the window.
    application::SetMainWindow(window.get());
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    return window;
}

bool FileCommandsEnabled(const TFmMein& w) {
    const bool all = w.sbLogClose->isEnabled() && w.mnLogClose->Enabled() &&
                     w.sbFileSave->isEnabled() && w.mnFileSave->Enabled() &&
                     w.sbMakeText->isEnabled() && w.mnMakeText->Enabled() &&
                     w.sbClipBoard->isEnabled();
    // Not simply the opposite of all: with six controls on and one off both are false, and the
    // test program aborts instead of returning a misleading answer.
    const bool none = !w.sbLogClose->isEnabled() && !w.mnLogClose->Enabled() &&
                      !w.sbFileSave->isEnabled() && !w.mnFileSave->Enabled() &&
                      !w.sbMakeText->isEnabled() && !w.mnMakeText->Enabled() &&
                      !w.sbClipBoard->isEnabled();
    if (!all && !none)
        qFatal("file commands switched apart");
    return all;
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    // A text of its own, so a failed open does not pass for an empty file in a comparison.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray SjisBytes(const QString& text) {
    const std::string bytes = cp932::Bytes(text);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool EmptyFolder(const QString& path) {
    // removeRecursively also succeeds where no folder exists, so this makes a missing one, parents
    // included.
    return QDir(path).removeRecursively() && QDir().mkpath(path);
}

void TypeKeys(TStringGrid& grid, const QString& keys) {
    for (QChar k : keys) {
        // Chosen anew for each character, since the key before may have opened or closed the
        // editor. "!^a." sends F2, Home, the letter a and Return; the signs handled below
        // therefore cannot be typed as text.
        QWidget* target =
            grid.EditorOpen() ? static_cast<QWidget*>(grid.Editor()) : static_cast<QWidget*>(&grid);
        switch (k.unicode()) {
        case '!':
            QTest::keyClick(target, Qt::Key_F2);
            break;
        case '^':
            QTest::keyClick(target, Qt::Key_Home);
            break;
        case '>':
            QTest::keyClick(target, Qt::Key_End);
            break;
        case '<':
            QTest::keyClick(target, Qt::Key_Backspace);
            break;
        case '~':
            QTest::keyClick(target, Qt::Key_Delete);
            break;
        case '.':
            QTest::keyClick(target, Qt::Key_Return);
            break;
        default:
            QTest::keyClicks(target, QString(k));
            break;
        }
    }
}

std::unique_ptr<TFmMein> FocusedWindow() {
    auto w = MakeTestWindow();
    w->activateWindow();
    (void)QTest::qWaitForWindowActive(w.get());
    w->SG1->setFocus();
    return w;
}

void AnswerDateEdit(ScriptedDialogs& dialogs, const QString& date, const QString& time) {
    // The texts are captured by value because the callback runs later, when the form opens, and
    // the caller's strings may be gone by then.
    dialogs.AnswerModal([date, time](QDialog* d) {
        // Nothing checks the type: the form this answer meets must be a TFmDateEdit, so answers
        // have to be queued in the order the forms open.
        auto* form = static_cast<TFmDateEdit*>(d);
        form->MaskEdit1->SetText(date);
        form->MaskEdit2->SetText(time);
        form->Button1->click();
        // Makes ShowModal return the result the click left in the form.
        return -1;
    });
}

void DragRow(TStringGrid& grid, int from, int to) {
    // Both points are taken before the press, so nothing the drag changes can shift the target.
    // They are in viewport coordinates, as are the events below.
    const QPoint a = grid.CellRect(0, from).center();
    const QPoint b = grid.CellRect(0, to).center();
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, a);
    // The move with the button held makes this a drag rather than a click.
    QTest::mouseMove(grid.viewport(), b);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, b);
}
