#pragma once
// File-type lists written as "description|pattern|description|pattern".

#include <QStringList>

namespace filefilter {
// The dialog's entries, one "description (pattern)" each; a description that already
// names its pattern in parentheses is kept as it is.
QStringList ToNameFilters(const QString& filter);
} // namespace filefilter
