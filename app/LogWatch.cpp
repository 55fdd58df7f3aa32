#include "app/LogWatch.h"

#include <QFileInfo>

namespace {
// Long enough for a sync tool's write and rename to land together, short enough that
// the other machine's entry seems to arrive with the file.
constexpr int kQuietMs = 400;
} // namespace

LogWatch::LogWatch(QObject* parent) : QObject(parent) {
    FQuiet.setSingleShot(true);
    FQuiet.setInterval(kQuietMs);
    connect(&FQuiet, &QTimer::timeout, this, [this] {
        Rearm();
        if (OnSettled)
            OnSettled();
    });
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, [this] { Changed(); });
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { Changed(); });
}

void LogWatch::Watch(const QString& path) {
    FQuiet.stop();
    if (!FWatcher.files().isEmpty())
        FWatcher.removePaths(FWatcher.files());
    if (!FWatcher.directories().isEmpty())
        FWatcher.removePaths(FWatcher.directories());
    FPath = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    FFolder = FPath.isEmpty() ? QString() : QFileInfo(FPath).absolutePath();
    Rearm();
}

void LogWatch::Changed() {
    // Every change starts the quiet time again: a file being written is read once, after.
    FQuiet.start();
    Rearm();
}

void LogWatch::Rearm() {
    if (FPath.isEmpty())
        return;
    // A file renamed over the log is another file: its watch is set anew. A folder or
    // file that can't be watched (gone, no inotify left) is simply not: the save still
    // checks the file before writing it.
    if (!FWatcher.directories().contains(FFolder) && QFileInfo(FFolder).isDir())
        FWatcher.addPath(FFolder);
    if (!FWatcher.files().contains(FPath) && QFileInfo::exists(FPath))
        FWatcher.addPath(FPath);
}
