#pragma once
// Fitting a file path into a pixel width for the header bar.

#include <QFontMetrics>
#include <QString>

// Removes leading and trailing characters up to U+0020, then returns the path whole when
// it fits maxWidth. Otherwise leading directories give way to "..." one at a time, the
// root "/" (or a home "~/") staying in front: "/.../logs/diary.csv", "/.../diary.csv";
// then the root goes too, ".../diary.csv"; last the bare file name, even if too wide.
QString ShortenPath(const QString& path, const QFontMetrics& fm, int maxWidth);
