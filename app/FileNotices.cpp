#include "app/FileNotices.h"

#include <QLocale>
#include <QStringList>

namespace notices {

namespace {

// Counts as Japanese text writes them: 1,234.
QString Count(int64_t n) {
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(static_cast<qlonglong>(n));
}

// The lines named: "2、5、9 行目", with "など" when more lines hold something left out
// than are remembered; empty when none was noted.
QString LineList(const LeftOut& leftOut) {
    QStringList lines;
    for (const int64_t line : leftOut.firstLines)
        lines << Count(line);
    if (lines.isEmpty())
        return {};
    QString list = lines.join(QStringLiteral("、")) + QStringLiteral(" 行目");
    if (leftOut.lineCount > static_cast<int64_t>(leftOut.firstLines.size()))
        list += QStringLiteral("など");
    return list;
}

QString EncodingName(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Shift-JIS");
}

} // namespace

QString LeftOutOnOpen(const LeftOut& leftOut) {
    QString where;
    if (leftOut.lineCount == 1 && !leftOut.firstLines.empty())
        where = QStringLiteral("このファイルの %1 行目に").arg(Count(leftOut.firstLines.front()));
    else if (leftOut.lineCount > 1)
        where = QStringLiteral("このファイルの %1 行（%2）に")
                    .arg(Count(leftOut.lineCount), LineList(leftOut));
    else
        where = QStringLiteral("このファイルには");
    QStringList amount;
    if (leftOut.fields > 0)
        amount << QStringLiteral("フィールド %1 個").arg(Count(leftOut.fields));
    if (leftOut.bytes > 0)
        amount << (leftOut.fields > 0 ? QStringLiteral("計 %1 バイト")
                                      : QStringLiteral("%1 バイト"))
                      .arg(Count(leftOut.bytes));
    QString text = where + QStringLiteral("、ログに読み込めなかった内容があります");
    if (!amount.isEmpty())
        text += QStringLiteral("（") + amount.join(QStringLiteral("、")) + QStringLiteral("）");
    text += QStringLiteral("。");
    if (leftOut.afterEndMark)
        text +=
            QStringLiteral("途中にファイルの終わりを示す文字（Ctrl-Z）があり、その後ろは読み込ん"
                           "でいません。");
    text += QStringLiteral("このファイルに保存すると、読み込めなかった内容は失われます。別の名前で"
                           "保存すれば、このファイルはそのまま残ります。");
    return text;
}

QString LeftOutOnSave(const LeftOut& leftOut) {
    const QString lines = LineList(leftOut);
    return QStringLiteral("このファイルには、開いたときにログに読み込めなかった内容があります") +
           (lines.isEmpty() ? QString() : QStringLiteral("（") + lines + QStringLiteral("）")) +
           QStringLiteral("。上書きすると、その内容は失われます。上書きしますか？");
}

QString ReplacedOnSave(const transcode::Replaced& replaced, TextEncoding to) {
    if (to == TextEncoding::Utf8)
        return QStringLiteral("このログには、Shift-JIS として正しくないバイトが %1 か所あります。"
                              "UTF-8 で保存すると、それらは「\uFFFD」（置換文字）に置き換わります。"
                              "保存しますか？")
            .arg(Count(replaced.count));
    QString named = replaced.characters.join(QStringLiteral("、"));
    if (replaced.more)
        named += QStringLiteral(" など");
    return QStringLiteral("このログには、%1 で表せない文字が %2 か所あります（%3）。%1 で保存する"
                          "と、それらの文字は「〓」に置き換わります。保存しますか？")
        .arg(EncodingName(to), Count(replaced.count), named);
}

} // namespace notices
