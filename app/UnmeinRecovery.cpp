// The main window's part in keeping unsaved work safe: the recovery record kept while
// the log has unsaved changes and offered back at the next start, and the question
// before a save writes over a file another program changed.

#include "app/Unmein.h"

#include "app/SyncNotices.h"
#include "merge/RowMerge.h"

#include "platform/Application.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/grid/StringGrid.h"
#include "platform/widgets/HeaderControl.h"
#include "platform/widgets/ToolBar.h"
#include "recovery/RecoveryJournal.h"
#include "recovery/RecoveryStore.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <unistd.h>
#include <vector>

void TFmMein::StartRecovery(const QString& stateFolder) {
    FLogBase.SetNext(nullptr);
    FStateFolder = stateFolder;
    FRecovery = std::make_unique<recovery::LiveRecord>(stateFolder, *SG1,
                                                       [this] { return RecoveryWindowState(); });
    FRecovery->OnCannotKeep = [this] { SayNoRecoveryRecord(); };
    FLogBase.SetNext(FRecovery.get());
}

void TFmMein::RecoveryClean(bool opened) {
    if (!FRecovery)
        return;
    // A log with rows read from its file, or just written to it, starts its next record
    // from a copy of that file; any other from its rows in memory. Only a save leaves a
    // path here without an open (a close forgets it).
    if (opened)
        FRecovery->MarkClean(FUsedRows > 1 ? recovery::Base::File(FLogPath, FLogIdentity)
                                           : recovery::Base::Memory());
    else if (!FLogPath.isEmpty())
        FRecovery->MarkClean(recovery::Base::Written(FLogPath, FLogIdentity));
    else
        FRecovery->MarkClean(recovery::Base::Memory());
}

recovery::WindowState TFmMein::RecoveryWindowState() const {
    recovery::WindowState w;
    w.usedRows = FUsedRows;
    w.changeCount = FChangeCount;
    w.fileCommands = sbFileSave->isEnabled();
    w.openName = OpenDialog1.FileName;
    w.saveName = SaveDialog1.FileName;
    w.headerText = HC1->SectionText();
    w.logPath = FLogPath;
    w.logIdentity = FLogIdentity;
    w.logForm = FLogForm;
    w.leftOut = FLeftOut;
    return w;
}

void TFmMein::OfferRecoveredLogs() {
    if (!FRecovery)
        return;
    const std::string folder = QFile::encodeName(FStateFolder).toStdString();
    std::string probe = folder + "/probe.XXXXXX";
    const int fd = recovery::MakeStateFolder(folder) ? ::mkstemp(probe.data()) : -1;
    if (fd < 0) {
        SayNoRecoveryRecord();
    } else {
        ::close(fd);
        ::unlink(probe.c_str());
    }
    // Records are deleted by the record's thread, which waits for the disk to keep their
    // removal through a power cut; the window goes on at once.
    const auto discard = [this](recovery::DeadRecord& record) { FRecovery->Discard(record); };
    for (auto& record : recovery::FindDeadRecords(FStateFolder, discard)) {
        const QString when = record->LastChange().toString(QStringLiteral("yyyy/MM/dd H:mm"));
        const int answer = application::MessageBox(
            QStringLiteral("保存されずに終了したログがあります（%1、%2）。復元しますか？")
                .arg(record->LogName(), when),
            QStringLiteral("ログの復元"), mb::ICONEXCLAMATION | mb::YESNO);
        if (answer != mb::IDYES) {
            discard(*record);
            continue;
        }
        if (RestoreRecord(*record))
            return;
        // The user asked for this work back: a record that can't be read now (its base
        // copy unreadable, say) is kept for a later start rather than thrown away.
        application::MessageBox(
            QStringLiteral("このログを復元できませんでした。記録は消さずに残し、次の起動時にもう"
                           "一度たずねます。"),
            QStringLiteral("ログの復元"), mb::ICONEXCLAMATION | mb::OK);
    }
}

bool TFmMein::RestoreRecord(recovery::DeadRecord& record) {
    // The rows of the log's file as it was last opened or saved, where the record keeps a
    // copy of it: the base of the next merge with that file.
    std::optional<std::vector<merge::RowKey>> base;
    {
        const GridUpdate wholeLog(*SG1);
        const GridObserverPause whole(*SG1);
        const auto fileRows = [&](int rows) { base = merge::KeysOf({SG1, 1, rows}); };
        if (!record.Rebuild(*SG1, fileRows)) {
            // Back to the empty log of the start, whatever the rebuild had set.
            SG1->SetRowCount(2);
            for (int c = 0; c < SG1->ColCount(); ++c)
                SG1->SetCell(c, 1, {});
            return false;
        }
    }
    const recovery::WindowState& w = record.Window();
    FUsedRows = w.usedRows;
    // Whatever the count was, the log is not saved: the question comes at the end.
    FChangeCount = std::max(w.changeCount, 1);
    SetFileCommandsEnabled(w.fileCommands);
    OpenDialog1.FileName = w.openName;
    SaveDialog1.FileName = w.saveName;
    HC1->SetSectionText(w.headerText);
    FLogPath = w.logPath;
    FLogIdentity = w.logIdentity;
    FLogForm = w.logForm;
    ShowLogEncoding(FLogForm.encoding);
    FLeftOut = w.leftOut;
    // Nothing the user does from here takes the log back to a saved state by undo.
    FHistory.ClearUnsaved();
    FRecovery->Adopt(record);
    // The log follows its file again; without a copy of the file in the record, what
    // changed there since is merged as a conflict copy is.
    FollowFrom(false);
    FFileHead = {};
    if (base)
        FLogBase.SetKeys(std::move(*base));
    return true;
}

void TFmMein::SayNoRecoveryRecord() {
    if (FSaidNoRecoveryRecord)
        return;
    FSaidNoRecoveryRecord = true;
    application::MessageBox(QStringLiteral("保存されていない変更の記録を残せません。保存せずにプロ"
                                           "グラムが終了すると、変更は失われます。"),
                            QStringLiteral("ログの復元"), mb::ICONEXCLAMATION | mb::OK);
}

bool TFmMein::OverwriteAllowed(const QString& fileName) {
    // A file changed on disk that no event told of (a network folder, a change in the
    // last moment) is offered for merging first; the merge is the default.
    if (FLogPath.isEmpty() ||
        QFileInfo(fileName).absoluteFilePath() != QFileInfo(FLogPath).absoluteFilePath())
        return true;
    // A file deleted meanwhile is simply written; one that can't be looked at fails in
    // the save with its own error.
    const posixfile::FileIdentity now = posixfile::IdentityAt(fileName);
    if (!now.known || now.SameFile(FLogIdentity))
        return true;
    const int answer =
        application::MessageBox(notices::ChangedFileQuestion(), QStringLiteral("保存の確認"),
                                mb::ICONEXCLAMATION | mb::YESNOCANCEL | mb::MERGEOVERWRITE);
    if (answer == mb::IDCANCEL)
        return false;
    if (answer == mb::IDYES) {
        if (!TakeInFileChange(true))
            return false;
        // The lines to write are the merged log's.
        GridToList();
    }
    return true;
}
