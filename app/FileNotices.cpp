/*
 * Composes, from the facts gathered when a log was read or converted, the Japanese text shown
 * after an open or asked before a save. Small helpers turn counts, line numbers and encodings into
 * phrases, and the three public functions join these into whole sentences. Content left out of the
 * cells and invalid bytes are separate facts: either may be missing, and each adds its own part.
 * Nothing is kept between calls, so the text depends on the arguments alone.
 */
#include "app/FileNotices.h"

#include <QLocale>
#include <QStringList>

namespace notices {

namespace {

// Counts as Japanese text writes them: 1,234.
QString Count(int64_t n) {
    // The locale is fixed, so the digit grouping does not follow the user's system settings.
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(static_cast<qlonglong>(n));
}

// The lines named: "2、5、9 行目", with "など" when more lines hold something than are
// remembered; empty when none was noted.
QString LineList(const NotedLines& noted) {
    QStringList lines;
    for (const int64_t line : noted.firstLines)
        lines << Count(line);
    if (lines.isEmpty())
        return {};
    QString list = lines.join(QStringLiteral("、")) + QStringLiteral(" 行目");
    if (noted.lineCount > static_cast<int64_t>(noted.firstLines.size()))
        list += QStringLiteral("など");
    return list;
}

// The same in parentheses, or nothing.
QString InParentheses(const QString& lines) {
    return lines.isEmpty() ? QString() : QStringLiteral("（") + lines + QStringLiteral("）");
}

// Where a sentence's finding stands: "このファイルの 7 行目に", "このファイルの 3 行（2、5、
// 9 行目）に", or "このファイルには" when no line was noted.
QString Where(const NotedLines& noted) {
    // front() needs a remembered line, so a count of one without its number falls through to the
    // wording that names no line.
    if (noted.lineCount == 1 && !noted.firstLines.empty())
        return QStringLiteral("このファイルの %1 行目に").arg(Count(noted.firstLines.front()));
    if (noted.lineCount > 1)
        return QStringLiteral("このファイルの %1 行（%2）に")
            .arg(Count(noted.lineCount), LineList(noted));
    return QStringLiteral("このファイルには");
}

QString EncodingName(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Shift-JIS");
}

// Gives the encoding to suggest when the one used for reading does not fit the file.
TextEncoding Other(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? TextEncoding::Cp932 : TextEncoding::Utf8;
}

// The invalid places, and what the file is where the encoding read is wrong for it.
QString InvalidOnOpen(const InvalidBytes& invalid) {
    const QString read = EncodingName(invalid.readAs);
    QString text =
        Where(invalid) + QStringLiteral("、%1 として正しくないバイトが %2 か所あります。")
                             .arg(read, Count(invalid.places));
    // A file wholly valid in the other encoding can be cured by opening it again, so that advice
    // comes before the note on where UTF-8 stops, and the two are never told together. One arg
    // call fills every %1 in the advice.
    if (invalid.validInOther)
        text +=
            QStringLiteral("ファイル全体は %1 として正しいので、%1 のファイルかもしれません。開く"
                           "ときに「文字コード」で %1 を選ぶと、正しく読み込めます。")
                .arg(EncodingName(Other(invalid.readAs)));
    else if (invalid.utf8Until > 0)
        text += QStringLiteral("このファイルは先頭から UTF-8 で書かれていますが、%1 行目から先は "
                               "UTF-8 ではありません。")
                    .arg(Count(invalid.utf8Until));
    return text +
           QStringLiteral("正しくないバイトはセルにそのまま残り、保存すると元のとおりに書き戻"
                          "されます。ただし、そのセルを編集すると元のバイトは失われます。");
}

// What was left out of the cells, and where.
QString LeftOutPart(const LeftOut& leftOut) {
    QStringList amount;
    if (leftOut.fields > 0)
        amount << QStringLiteral("フィールド %1 個").arg(Count(leftOut.fields));
    // The byte count reads as a total only when a field count stands before it: 2 fields and 300
    // bytes give "フィールド 2 個、計 300 バイト", 300 bytes alone give "300 バイト".
    if (leftOut.bytes > 0)
        amount << (leftOut.fields > 0 ? QStringLiteral("計 %1 バイト")
                                      : QStringLiteral("%1 バイト"))
                      .arg(Count(leftOut.bytes));
    QString text = Where(leftOut) + QStringLiteral("、ログに読み込めなかった内容があります");
    if (!amount.isEmpty())
        text += QStringLiteral("（") + amount.join(QStringLiteral("、")) + QStringLiteral("）");
    text += QStringLiteral("。");
    if (leftOut.afterEndMark)
        text +=
            QStringLiteral("途中にファイルの終わりを示す文字（Ctrl-Z）があり、その後ろは読み込ん"
                           "でいません。");
    return text;
}

} // namespace

QString LeftOutOnOpen(const LeftOut& leftOut) {
    QString text;
    // Both parts can appear for one file, with opposite advice: invalid bytes stay in their cells
    // and are written back, while left-out content is lost by saving over the file. With neither,
    // the text is empty.
    if (leftOut.invalid.Any())
        text += InvalidOnOpen(leftOut.invalid);
    if (leftOut.Any())
        text += LeftOutPart(leftOut) +
                QStringLiteral("このファイルに保存すると、読み込めなかった内容は失われます。別の"
                               "名前で保存すれば、このファイルはそのまま残ります。");
    return text;
}

QString LeftOutOnSave(const LeftOut& leftOut) {
    QString text;
    if (leftOut.Any())
        text +=
            QStringLiteral("このファイルには、開いたときにログに読み込めなかった内容があります") +
            InParentheses(LineList(leftOut)) +
            QStringLiteral("。上書きすると、その内容は失われます。");
    // The second sentence opens with "また、" only if the first was written; otherwise it must name
    // the file itself.
    if (const InvalidBytes& invalid = leftOut.invalid; invalid.Any())
        text += (text.isEmpty() ? QStringLiteral("このファイルには、") : QStringLiteral("また、")) +
                QStringLiteral("開いたときに %1 として正しくないバイトが %2 か所ありました")
                    .arg(EncodingName(invalid.readAs), Count(invalid.places)) +
                InParentheses(LineList(invalid)) +
                QStringLiteral("。編集したセルにあったものは、上書きすると失われます。");
    // The question is added in every case, so unlike the notice on open this text is never empty.
    return text + QStringLiteral("上書きしますか？");
}

QString ReplacedOnSave(const transcode::Replaced& replaced, TextEncoding to) {
    // In this direction the text speaks of invalid bytes, which have no character to show, so only
    // their number is given. The other direction can list the characters that would be lost.
    if (to == TextEncoding::Utf8)
        return QStringLiteral("このログには、Shift-JIS として正しくないバイトが %1 か所あります。"
                              "UTF-8 で保存すると、それらは「\uFFFD」（置換文字）に置き換わります。"
                              "保存しますか？")
            .arg(Count(replaced.count));
    QString named = replaced.characters.join(QStringLiteral("、"));
    if (replaced.more)
        named += QStringLiteral(" など");
    // The three values go in with one call, so a percent sign among the listed characters is not
    // taken for a place marker.
    return QStringLiteral("このログには、%1 で表せない文字が %2 か所あります（%3）。%1 で保存する"
                          "と、それらの文字は「〓」に置き換わります。保存しますか？")
        .arg(EncodingName(to), Count(replaced.count), named);
}

} // namespace notices
