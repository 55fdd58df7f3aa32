#include "storage/ConflictCopies.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <utility>
#include <vector>

namespace conflictcopies {

namespace {

// The log's name split where the tools split it: before the last dot, and from it (a
// name without one, or only a leading one, has no extension).
std::pair<QString, QString> StemAndExtension(const QString& logName) {
    const qsizetype dot = logName.lastIndexOf(u'.');
    if (dot <= 0)
        return {logName, QString()};
    return {logName.left(dot), logName.mid(dot)};
}

QRegularExpression CopyPattern(const QString& logName) {
    const auto [stem, extension] = StemAndExtension(logName);
    const QString s = QRegularExpression::escape(stem);
    const QString e = QRegularExpression::escape(extension);
    const QString n = QRegularExpression::escape(logName);
    const QString forms[] = {
        // Syncthing: a date, a time and the first characters of the other device's ID.
        s + QStringLiteral(R"(\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7})") + e,
        // Nextcloud, and Dropbox with the other machine's user or host named.
        s +
            QStringLiteral(
                R"( \((?:[^()/]+ )?conflicted copy \d{4}-\d{2}-\d{2}[^()/]*(?: \(\d+\))?\))") +
            e,
        s + QStringLiteral(R"(_conflict-\d{8}-\d{6})") + e,
        n + QStringLiteral(R"(\.conflict\d+)"),
    };
    QStringList alternatives;
    for (const QString& form : forms)
        alternatives << QStringLiteral("(?:%1)").arg(form);
    return QRegularExpression(QRegularExpression::anchoredPattern(alternatives.join(u'|')));
}

} // namespace

bool IsCopyOf(const QString& name, const QString& logName) {
    return !logName.isEmpty() && name != logName && CopyPattern(logName).match(name).hasMatch();
}

QStringList Find(const QString& logPath) {
    const QFileInfo log(logPath);
    const QString logName = log.fileName();
    if (logName.isEmpty())
        return {};
    const QRegularExpression pattern = CopyPattern(logName);
    const QString stem = StemAndExtension(logName).first;
    const QFileInfoList candidates = log.absoluteDir().entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::vector<std::pair<long long, QString>> found;
    for (const QFileInfo& entry : candidates) {
        const QString name = entry.fileName();
        // Every form starts with the stem: the folder's other files are passed over cheaply.
        if (!name.startsWith(stem) || name == logName || !pattern.match(name).hasMatch())
            continue;
        found.emplace_back(entry.lastModified().toMSecsSinceEpoch(), entry.absoluteFilePath());
    }
    std::stable_sort(found.begin(), found.end());
    QStringList paths;
    for (auto& [when, path] : found)
        paths << path;
    return paths;
}

} // namespace conflictcopies
