#pragma once
// What a scratch folder and its files hold, in forms a test can compare.

#include <QString>
#include <QStringList>

// Every name in folder, hidden ones included, sorted. The six random letters that end
// a hidden temporary's name show as ######.
QStringList FolderEntries(const QString& folder);
// The permission bits of the file at path, or -1 when there is none.
int FileMode(const QString& path);
