#pragma once
// The copies of a log that sync tools leave beside it when both machines saved it while
// apart: the tools keep one file under the log's name and rename the other next to it.
//   Syncthing          diary.sync-conflict-20261218-093000-ABCDEFG.csv
//   Nextcloud          diary (conflicted copy 2026-12-18 093000).csv
//   ownCloud (older)   diary_conflict-20261218-093000.csv
//   Dropbox            diary (Taro's conflicted copy 2026-12-18).csv
//   rclone             diary.csv.conflict1, diary.csv.conflict2

#include <QString>
#include <QStringList>

namespace conflictcopies {

// Whether name (a file name, no folder) is a sync tool's conflict copy of the log named
// logName.
bool IsCopyOf(const QString& name, const QString& logName);

// The conflict copies of the log at logPath in its folder, as full paths, the oldest
// modification first. Anything of such a name is listed, whatever it is: the reading
// names and skips what is no log.
QStringList Find(const QString& logPath);

} // namespace conflictcopies
