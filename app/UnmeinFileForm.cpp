// The main window's care for a log's file beyond its rows: what an open could not place
// in cells (told once, asked again before a save over that file) and a save in the
// other encoding (what it replaces asked first, the log following it once written).

#include "app/Unmein.h"

#include "app/FileNotices.h"
#include "platform/Application.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/grid/StringGrid.h"
#include "storage/Transcode.h"

#include <QFileInfo>
#include <string_view>

void TFmMein::SayLeftOut() {
    application::MessageBox(notices::LeftOutOnOpen(FLeftOut), QStringLiteral("ログの読み込み"),
                            mb::OK | mb::ICONINFORMATION);
}

bool TFmMein::LeftOutAllowed(const QString& fileName) {
    // Another name keeps the file with what it holds; only the file read can lose it,
    // and only while it is there.
    if (!FLeftOut.AnyToTell() || !filename::SameFile(fileName, FLogPath) ||
        !QFileInfo::exists(fileName))
        return true;
    return application::MessageBox(notices::LeftOutOnSave(FLeftOut), QStringLiteral("保存の確認"),
                                   mb::ICONEXCLAMATION | mb::YESNO | mb::DEFBUTTON2) == mb::IDYES;
}

bool TFmMein::TranscodeAllowed(const transcode::Replaced& replaced, TextEncoding to) {
    if (!replaced.Any())
        return true;
    return application::MessageBox(notices::ReplacedOnSave(replaced, to),
                                   QStringLiteral("保存の確認"),
                                   mb::ICONEXCLAMATION | mb::YESNO | mb::DEFBUTTON2) == mb::IDYES;
}

void TFmMein::TranscodeLog(TextEncoding from) {
    const TextEncoding to = FLogForm.encoding;
    // What undo and redo write back, and the texts of the cell being edited, are texts of
    // the log too. They go first: rewriting the cell under an open editor reloads it,
    // which may record the edit so far as a step and takes the cell's new bytes.
    const auto convert = [from, to](std::string_view text) {
        return transcode::Convert(text, from, to);
    };
    FHistory.ConvertTexts(convert);
    FEditBefore = convert(FEditBefore);
    FCellEditFrom = convert(FCellEditFrom);
    FCellEditText = convert(FCellEditText);
    // One change for a screen reader; the recovery record starts afresh from the file
    // just written, so it needs no account of each cell.
    const GridUpdate wholeLog(*SG1);
    const GridObserverPause whole(*SG1);
    // The header row is the program's own text, not the log's.
    transcode::ConvertRows(*SG1, 1, SG1->RowCount() - 1, from, to, *SG1, 1);
    ShowLogEncoding(to);
}
