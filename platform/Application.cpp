#include "platform/Application.h"

#include "platform/Errors.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/text/Cp932.h"

#include <QPointer>
#include <QWidget>
#include <csignal>
#include <new>
#include <stdexcept>

namespace application {

namespace {
QPointer<QWidget> g_mainWindow;

QWidget* Owner() {
    return g_mainWindow && g_mainWindow->isVisible() ? g_mainWindow.data() : nullptr;
}
} // namespace

void IgnoreFileSizeLimitSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

QString Title() {
    return QStringLiteral("Quillbook");
}

QString ErrorBoxText(const std::string& message) {
    std::string text = message;
    if (!text.empty()) {
        // Compare the first byte of the last character, so a double-byte character
        // counts by its lead byte.
        size_t last = 0;
        for (size_t i = 0; i < text.size(); i += cp932::CharLength(text, i))
            last = i;
        if (static_cast<unsigned char>(text[last]) > static_cast<unsigned char>('.'))
            text += '.';
    }
    return cp932::ToUnicode(text);
}

void HandleException(const std::exception& error) {
    std::string message;
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        message = own->Message();
    else if (dynamic_cast<const std::bad_alloc*>(&error) ||
             dynamic_cast<const std::length_error*>(&error))
        // The library's own text is the name of its type, and in English.
        message = cp932::Bytes(QStringLiteral("ﾒﾓﾘが不足しています"));
    else
        message = error.what();
    try {
        dialogs::Provider().ErrorBox(Owner(), Title(), ErrorBoxText(message));
    } catch (...) {
        // Reporting must not fail the program.
    }
}

int MessageBox(const QString& text, const QString& caption, int style) {
    return dialogs::Provider().MessageBox(Owner(), text, caption, style);
}

void SetMainWindow(QWidget* window) {
    g_mainWindow = window;
}

} // namespace application
