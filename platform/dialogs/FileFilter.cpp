#include "platform/dialogs/FileFilter.h"

namespace filefilter {

QStringList ToNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the last parentheses, so they must be there.
        if (description.endsWith(QLatin1Char(')')) &&
            description.section(QLatin1Char('('), -1).chopped(1) == patterns)
            result << description;
        else
            result << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return result;
}

} // namespace filefilter
