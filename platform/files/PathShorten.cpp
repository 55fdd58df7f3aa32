/*
 * Shortens a path in steps, measuring candidates in the given font and returning the first that
 * fits. The trimmed path is split into root, directories and name; directories go from the front,
 * then the root. The bare name is the last resort and is not measured.
 */
#include "platform/files/PathShorten.h"

#include <QStringList>

namespace {

QString TrimControls(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

const QString kEllipsis = QStringLiteral("...");

} // namespace

QString ShortenPath(const QString& path, const QFontMetrics& fm, int maxWidth) {
    const QString trimmed = TrimControls(path);
    auto fits = [&](const QString& text) { return fm.horizontalAdvance(text) <= maxWidth; };
    if (fits(trimmed))
        return trimmed;

    // The part kept in front while directories give way, like a drive and its root
    // backslash on systems with drives.
    QString root;
    if (trimmed.startsWith(QLatin1Char('/')))
        root = QStringLiteral("/");
    else if (trimmed.startsWith(QLatin1String("~/")))
        root = QStringLiteral("~/");

    // Without a slash lastSlash is -1, so the name is the whole text; "/diary.csv" has lastSlash
    // 0, below the root's size 1, and so no directories.
    const qsizetype lastSlash = trimmed.lastIndexOf(QLatin1Char('/'));
    const QString name = trimmed.mid(lastSlash + 1);
    // Empty pieces from doubled slashes are no directories worth a step of their own.
    const QStringList dirs = lastSlash < root.size()
                                 ? QStringList()
                                 : trimmed.mid(root.size(), lastSlash - root.size())
                                       .split(QLatin1Char('/'), Qt::SkipEmptyParts);

    // For "/a/b/c.csv", dropped = 1 gives "/.../b/c.csv" and dropped = 2 gives "/.../c.csv".
    for (qsizetype dropped = 1; dropped <= dirs.size(); ++dropped) {
        QString candidate = root + kEllipsis + QLatin1Char('/');
        for (qsizetype i = dropped; i < dirs.size(); ++i)
            candidate += dirs.at(i) + QLatin1Char('/');
        candidate += name;
        if (fits(candidate))
            return candidate;
    }
    // With an empty root the loop's last candidate was already this one, so only a rooted path
    // tries it.
    if (!dirs.isEmpty() && !root.isEmpty()) {
        const QString candidate = kEllipsis + QLatin1Char('/') + name;
        if (fits(candidate))
            return candidate;
    }
    return name;
}
