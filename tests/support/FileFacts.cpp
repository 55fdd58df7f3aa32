/*
 * Lists folders and reads permission bits in forms that compare equal from run to run.
 */
#include "FileFacts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>

QStringList FolderEntries(const QString& folder) {
    // ".log.txt.aB3dE9" becomes ".log.txt.######"; a name without the leading dot stays as it is.
    static const QRegularExpression random(QStringLiteral("^(\\..*\\.)[A-Za-z0-9]{6}$"));
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (QString& name : names)
        name.replace(random, QStringLiteral("\\1######"));
    return names;
}

int FileMode(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file type bits that st_mode also carries.
    return static_cast<int>(st.st_mode & 07777);
}
