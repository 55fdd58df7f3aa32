#pragma once
// The application object's services: the box that reports an error that ended a
// command, the message box, and the wrapper every handler runs through so that
// no C++ exception ever leaves a Qt slot.

#include <QString>
#include <exception>
#include <string>
#include <utility>

class QWidget;

namespace application {

// A file size limit (ulimit -f) then makes a write fail with EFBIG, which a save
// reports as a full disk, where the signal it sends would end the program.
void IgnoreFileSizeLimitSignal();

// The title shown on error boxes.
QString Title();

// The text the error box shows for an error message (code-page bytes): a full stop is
// appended when the last character sorts after the full stop.
QString ErrorBoxText(const std::string& message);

// Shows the error box for an error that escaped a handler.
void HandleException(const std::exception& error);

// The application-modal message box; returns the answer code.
int MessageBox(const QString& text, const QString& caption, int style);

// The window message boxes belong to while it is shown; none when it is hidden.
void SetMainWindow(QWidget* window);

// Runs a handler; an escaping error is shown and the program goes on.
template <class Handler> void Run(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        HandleException(error);
    } catch (...) {
        HandleException(std::exception());
    }
}

} // namespace application
