/*
 * Words the notices and questions about outside changes to an open log. Counts and Marked supply
 * the phrases that several messages share, and the public functions place them in fixed sentences.
 * All of it is built from the arguments, with no state and no window involved.
 */
#include "app/SyncNotices.h"

namespace notices {

namespace {

QString Counts(const MergeCounts& c) {
    return QStringLiteral("追加 %1 件、変更 %2 件、削除 %3 件")
        .arg(c.added)
        .arg(c.changed)
        .arg(c.deleted);
}

// Where the marked rows are, so the user can look at them: their count, the first row
// numbers, and the key that steps through them.
QString Marked(const MergeCounts& c) {
    // No marked rows means no sentence at all, so callers can append the result without checking.
    if (c.marked == 0)
        return QString();
    QStringList rows;
    for (int row : c.firstMarked)
        rows << QString::number(row);
    // The ellipsis shows that more rows are marked than are listed: 5 marked with 2, 4 and 9
    // remembered gives "2、4、9… 行目".
    const QString more =
        c.marked > static_cast<int>(c.firstMarked.size()) ? QStringLiteral("…") : QString();
    return QStringLiteral("印の付いた行 %1 件（%2%3 行目）。F8 で次の印へ移動します。")
        .arg(c.marked)
        .arg(rows.join(QStringLiteral("、")), more);
}

} // namespace

QString ChangesReadIn(const MergeCounts& c) {
    return QStringLiteral("他のプログラムによる変更を読み込みました（%1）").arg(Counts(c));
}

QString ChangesMerged(const MergeCounts& c) {
    QString text = QStringLiteral("他のプログラムによる変更を統合しました（%1").arg(Counts(c));
    // The parenthesis opened above is still open here, so the conflict count joins the other
    // counts before it is closed.
    if (c.conflicts > 0)
        text += QStringLiteral("、競合する行 %1 件").arg(c.conflicts);
    text += QStringLiteral("）。ログはまだ保存されていません。");
    return text + Marked(c);
}

QString CopiesMerged(int copies, const MergeCounts& c, const QStringList& skipped) {
    QString text;
    // When no copy could be merged, only the list of skipped files is told; with no skipped files
    // either, the text is empty.
    if (copies > 0) {
        text = QStringLiteral("競合コピー %1 件を統合しました（コピーにだけあった行 %2 件、競合する"
                              "行 %3 件）。保存すると、統合したコピーはごみ箱へ移します。")
                   .arg(copies)
                   .arg(c.cameBack)
                   .arg(c.conflicts);
        text += Marked(c);
    }
    if (!skipped.isEmpty())
        text += QStringLiteral("ログとして読めないため統合しなかったファイル: %1")
                    .arg(skipped.join(QStringLiteral("、")));
    return text;
}

QString FileReadAgain() {
    return QStringLiteral("他のプログラムによる変更を読み込みました（ファイルを開き直しました）");
}

QString FileStillChanging() {
    return QStringLiteral("ログのファイルが他のプログラムによって書き込まれている最中です。少し"
                          "待ってから、もう一度保存してください。");
}

QString LogFileGone() {
    return QStringLiteral(
        "ログのファイルが移動または削除されました。ログはこのまま残り、次の保存でファイルを"
        "書き直します。");
}

QString CopiesQuestion(const QStringList& names) {
    // The count is filled in before the names. In the reverse order, a file name containing
    // something like "%1" would be taken for a place marker by the following arg.
    return QStringLiteral(
               "同期ツールが残した競合コピーが %1 件あります（%2）。ログに統合しますか？")
        .arg(names.size())
        .arg(names.join(QStringLiteral("、")));
}

QString ChangedFileQuestion() {
    return QStringLiteral(
        "このログは開いた後で他のプログラムによって変更されています。\n"
        "「統合」はその変更とこのログの変更を合わせて保存し、「上書き」はその変更を消して保存"
        "します。");
}

QString NoMarkedRows() {
    return QStringLiteral("印の付いた行はありません。");
}

QString CopiesNotTrashed(const QStringList& names) {
    return QStringLiteral("次の競合コピーは残しました（ログにない行があるか、ごみ箱へ移せませんでし"
                          "た）: %1")
        .arg(names.join(QStringLiteral("、")));
}

} // namespace notices
