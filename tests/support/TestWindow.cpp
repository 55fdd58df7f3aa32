#include "TestWindow.h"

#include "platform/Application.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"

#include <QDir>
#include <QFile>
#include <QTest>

std::unique_ptr<TFmMein> MakeTestWindow(const TDateTime& now) {
    auto window = std::make_unique<TFmMein>();
    window->SetClock([now] { return now; });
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
    return QDir(path).removeRecursively() && QDir().mkpath(path);
}
