#pragma once
// A dialog provider for tests: answers from a queue, records every question.
// Installed for its lifetime.

#include "platform/dialogs/Dialogs.h"

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class ScriptedDialogs : public DialogProvider {
public:
    enum class Kind { Message, Error, File, Modal };
    struct Asked {
        Kind kind;
        QString text;    // message or error text
        QString caption; // box caption
        int style = 0;   // message-box style
        bool save = false;
        QString filter;
        int filterIndex = 0;                  // as the dialog was opened
        QString fileName;                     // proposed name as the dialog was opened
        bool ownerShown = false;              // whether the box had a visible owner window
        bool offerEncoding = false;           // the dialog offered the encoding choice
        std::optional<TextEncoding> encoding; // the encoding it proposed (nullopt: guess)
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Queue answers, consumed in order per kind.
    void AnswerMessage(int code);
    void AnswerFile(const QString& fileName, int filterIndex = 0); // 0 keeps the index
    // Confirms the name with the encoding chosen beside the file types (nullopt: the
    // open dialog's guess).
    void AnswerFileIn(const QString& fileName, std::optional<TextEncoding> encoding,
                      int filterIndex = 0);
    void CancelFile();
    // The callback drives the real form (shown, active) and returns its modal result, or
    // -1 to take the form's own result.
    void AnswerModal(std::function<int(QDialog*)> drive);

    const std::vector<Asked>& asked() const { return FAsked; }
    std::vector<Asked> askedOf(Kind kind) const;
    void clear() { FAsked.clear(); }
    // Questions that found no queued answer (answered Cancel, No where the box has no
    // Cancel, or not confirmed).
    int unanswered() const { return FUnanswered; }
    int pendingAnswers() const;

    int MessageBox(QWidget* owner, const QString& text, const QString& caption, int style) override;
    void ErrorBox(QWidget* owner, const QString& caption, const QString& message) override;
    bool FileDialog(FileDialogRequest& request) override;
    int ShowModal(QDialog* form) override;

private:
    struct FileAnswer {
        bool confirm;
        QString fileName;
        int filterIndex;
        bool choosesEncoding = false; // otherwise the proposed encoding stays
        std::optional<TextEncoding> encoding;
    };
    std::deque<int> FMessages;
    std::deque<FileAnswer> FFiles;
    std::deque<std::function<int(QDialog*)>> FModals;
    std::vector<Asked> FAsked;
    int FUnanswered = 0;
};
