#pragma once
// A test class whose functions each work in a new, empty folder of their own, removed
// when the next one starts or the test ends.

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class ScratchFolderTest : public QObject {
    Q_OBJECT

protected:
    // Makes a new folder under parent (the system's temporary folder when empty) in
    // place of the last one; false when it could not be made.
    bool MakeScratchFolder(const QString& parent = QString());

    QString Folder() const { return FDir->path(); }
    QString Path(const QString& name) const { return FDir->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> FDir;
};
