/*
 * Answers dialogs from three queues, one each for message boxes, file dialogs and modal forms, and
 * records each question in FAsked before looking for its answer. A test queues its answers, runs
 * the action, then checks what was asked. A question that meets an empty queue is counted in
 * FUnanswered and gets a declining answer, so the test runs on. Error boxes are only recorded, as
 * they return nothing.
 */
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>

ScriptedDialogs::ScriptedDialogs() {
    dialogs::SetProvider(this);
}
ScriptedDialogs::~ScriptedDialogs() {
    // This leaves no provider at all rather than an earlier one, so two of these must not overlap.
    dialogs::SetProvider(nullptr);
}

void ScriptedDialogs::AnswerMessage(int code) {
    FMessages.push_back(code);
}
void ScriptedDialogs::AnswerFile(const QString& fileName, int filterIndex) {
    FFiles.push_back({true, fileName, filterIndex});
}
void ScriptedDialogs::AnswerFileIn(const QString& fileName, std::optional<TextEncoding> encoding,
                                   int filterIndex) {
    // The second true sets choosesEncoding, which tells a chosen nullopt (the guess) from an
    // encoding left as proposed.
    FFiles.push_back({true, fileName, filterIndex, true, encoding});
}
void ScriptedDialogs::CancelFile() {
    FFiles.push_back({false, QString(), 0});
}
void ScriptedDialogs::AnswerModal(std::function<int(QDialog*)> drive) {
    FModals.push_back(std::move(drive));
}

std::vector<ScriptedDialogs::Asked> ScriptedDialogs::askedOf(Kind kind) const {
    std::vector<Asked> out;
    for (const Asked& a : FAsked)
        if (a.kind == kind)
            out.push_back(a);
    return out;
}

int ScriptedDialogs::pendingAnswers() const {
    // Above zero at a test's end, this means a dialog it expected never opened.
    return static_cast<int>(FMessages.size() + FFiles.size() + FModals.size());
}

int ScriptedDialogs::MessageBox(QWidget* owner, const QString& text, const QString& caption,
                                int style) {
    Asked a{Kind::Message, text, caption, style};
    a.ownerShown = owner && owner->isVisible();
    FAsked.push_back(a);
    if (FMessages.empty()) {
        ++FUnanswered;
        // A Yes/No box cannot be dismissed; No is the answer that ends it without a save.
        return (style & 0x0F) == mb::YESNO ? mb::IDNO : mb::IDCANCEL;
    }
    const int code = FMessages.front();
    FMessages.pop_front();
    return code;
}

void ScriptedDialogs::ErrorBox(QWidget* owner, const QString& caption, const QString& message) {
    Asked a{Kind::Error, message, caption};
    a.ownerShown = owner && owner->isVisible();
    FAsked.push_back(a);
}

bool ScriptedDialogs::FileDialog(FileDialogRequest& request) {
    // Copied before the answer is written into request, so the record shows what the dialog
    // proposed.
    Asked a{Kind::File};
    a.save = request.save;
    a.filter = request.filter;
    a.filterIndex = request.filterIndex;
    a.fileName = request.fileName;
    a.offerEncoding = request.offerEncoding;
    a.encoding = request.encoding;
    FAsked.push_back(a);
    if (FFiles.empty()) {
        ++FUnanswered;
        return false;
    }
    const FileAnswer answer = FFiles.front();
    FFiles.pop_front();
    // A queued cancel leaves request untouched and, unlike an empty queue, does not count as
    // unanswered.
    if (!answer.confirm)
        return false;
    request.fileName = answer.fileName;
    if (answer.filterIndex > 0)
        request.filterIndex = answer.filterIndex;
    if (answer.choosesEncoding) {
        // Only a dialog that offers the choice can give one; a test asking otherwise is wrong.
        if (!request.offerEncoding)
            qFatal("an encoding chosen in a dialog that offers none");
        if (request.save && !answer.encoding)
            qFatal("a save dialog has no guess to choose");
        request.encoding = answer.encoding;
    }
    return true;
}

int ScriptedDialogs::ShowModal(QDialog* form) {
    FAsked.push_back(Asked{Kind::Modal, form->windowTitle()});
    if (FModals.empty()) {
        ++FUnanswered;
        return QDialog::Rejected;
    }
    // Taken off the queue before it runs: drive may open another modal form, which comes back here
    // and must find the next answer in front.
    auto drive = std::move(FModals.front());
    FModals.pop_front();
    // Clears any earlier result, so a form that drive never finishes reports 0, which is
    // QDialog::Rejected.
    form->setResult(0);
    form->show();
    form->activateWindow();
    QApplication::setActiveWindow(form);
    (void)QTest::qWaitForWindowActive(form);
    // No exec() runs here: the form counts as finished when drive returns. With -1, the result the
    // form set itself is used, such as 1 after accept().
    const int result = drive(form);
    form->hide();
    return result >= 0 ? result : form->result();
}
