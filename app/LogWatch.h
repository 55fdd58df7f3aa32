#pragma once
// Watches the open log's file and the folder it lies in. Sync tools seldom write a log in
// place: they write a new file and rename it over the old one, which a watch on the file
// alone loses, so the folder is watched too (which also shows conflict copies appearing
// beside the log). A burst of changes (a file still being written, a rename after a
// write) is told once, when the file has been quiet for a moment.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class LogWatch : public QObject {
    Q_OBJECT
public:
    explicit LogWatch(QObject* parent = nullptr);

    // Watches path from now on; an empty path watches nothing.
    void Watch(const QString& path);
    const QString& Path() const { return FPath; }
    // How long the file must be quiet before OnSettled (tests shorten it).
    void SetQuietMs(int ms) { FQuiet.setInterval(ms); }
    // Asks OnSettled again after the quiet time, as if something had changed (a change
    // that could not be taken in yet).
    void Retry() { FQuiet.start(); }

    // Something in the folder or the file changed and has been quiet since.
    std::function<void()> OnSettled;

private:
    void Changed();
    void Rearm();

    QString FPath;
    QString FFolder;
    QFileSystemWatcher FWatcher;
    QTimer FQuiet;
};
