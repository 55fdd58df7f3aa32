// The main window's care for a log's file beyond its rows: what an open could not place
// in cells (told once, asked again before a save over that file) and a save in the
// other encoding (what it replaces asked first, the log following it once written).

#include "app/Unmein.h"

#include "app/FileNotices.h"
#include "platform/Application.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/grid/StringGrid.h"
#include "storage/Transcode.h"

#include <string>
#include <string_view>
#include <vector>

void TFmMein::SayLeftOut() {
    application::MessageBox(notices::LeftOutOnOpen(FLeftOut), QStringLiteral("ログの読み込み"),
                            mb::OK | mb::ICONINFORMATION);
}

bool TFmMein::LeftOutAllowed(const QString& fileName) {
    // Another name keeps the file with what it holds; only the file read can lose it.
    if (!FLeftOut.Any() || !filename::SameFile(fileName, FLogPath))
        return true;
    return application::MessageBox(notices::LeftOutOnSave(FLeftOut), QStringLiteral("保存の確認"),
                                   mb::ICONEXCLAMATION | mb::YESNO | mb::DEFBUTTON2) == mb::IDYES;
}

bool TFmMein::TranscodeAllowed(TextEncoding to) {
    transcode::Replaced replaced;
    const int rows = SG1->RowCount();
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < SG1->ColCount(); ++c)
            transcode::NoteReplaced(SG1->Cell(c, r), FLogForm.encoding, to, replaced);
    if (!replaced.Any())
        return true;
    return application::MessageBox(notices::ReplacedOnSave(replaced, to),
                                   QStringLiteral("保存の確認"),
                                   mb::ICONEXCLAMATION | mb::YESNO | mb::DEFBUTTON2) == mb::IDYES;
}

void TFmMein::TranscodeLog(TextEncoding from) {
    const TextEncoding to = FLogForm.encoding;
    const auto convert = [from, to](std::string_view text) {
        return transcode::Convert(text, from, to);
    };
    {
        // One change for a screen reader; the recovery record starts afresh from the file
        // just written, so it needs no account of each cell.
        const GridUpdate wholeLog(*SG1);
        const GridObserverPause whole(*SG1);
        const int rows = SG1->RowCount();
        const int cols = SG1->ColCount();
        std::vector<std::string> texts(static_cast<size_t>(cols));
        std::vector<std::string_view> views(static_cast<size_t>(cols));
        // The header row is the program's own text, not the log's.
        for (int r = 1; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                texts[c] = convert(SG1->Cell(c, r));
                views[c] = texts[c];
            }
            SG1->SetRowCells(r, views.data(), cols);
        }
    }
    // What undo and redo write back, and the cell being edited, are texts of the log too.
    FHistory.ConvertTexts(convert);
    FEditBefore = convert(FEditBefore);
    FCellEditFrom = convert(FCellEditFrom);
    FCellEditText = convert(FCellEditText);
}
