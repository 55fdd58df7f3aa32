#include "platform/dialogs/FileDialog.h"

#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace filename {

namespace {
qsizetype ExtensionStart(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    return dot > slash ? dot : -1;
}
} // namespace

QString ChangeFileExt(const QString& name, const QString& ext) {
    const qsizetype start = ExtensionStart(name);
    return (start >= 0 ? name.left(start) : name) + ext;
}

bool HasExtension(const QString& name) {
    return ExtensionStart(name) >= 0;
}

bool SameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.absoluteFilePath() == second.absoluteFilePath())
        return true;
    // A hard link is not the same: a save replaces the name it is given, and the other
    // name keeps the old file.
    const QString canonical = first.canonicalFilePath();
    return !canonical.isEmpty() && canonical == second.canonicalFilePath();
}

} // namespace filename

bool TFileDialog::Execute() {
    FileDialogRequest request;
    request.save = FKind == Kind::Save;
    request.filter = Filter;
    request.filterIndex = FilterIndex;
    request.fileName = FileName;
    request.owner = FOwner;
    request.offerEncoding = OfferEncoding;
    request.encoding = Encoding;
    for (;;) {
        if (!dialogs::Provider().FileDialog(request))
            return false;
        QString name = request.fileName;
        if (!DefaultExt.isEmpty() && !filename::HasExtension(name) &&
            !name.endsWith(QLatin1Char('/')))
            name += QLatin1Char('.') + DefaultExt;
        if (request.save && !ReplaceAllowed(name)) {
            // Back to the dialog with what the user chose there, as a second look.
            request.fileName = name;
            continue;
        }
        FileName = name;
        FilterIndex = request.filterIndex;
        if (OfferEncoding)
            Encoding = request.encoding;
        return true;
    }
}

bool TFileDialog::ReplaceAllowed(const QString& name) const {
    const QFileInfo target(name);
    // Nothing is replaced where there is no file; a folder fails in the write with its
    // own error.
    if (!target.exists() || target.isDir())
        return true;
    const bool own = filename::SameFile(name, LogFile);
    QString text;
    if (own && Writes == Writing::Log) {
        // Saving the log over its own file is what the save command is for.
        return true;
    } else if (own) {
        text = QStringLiteral("「%1」は開いているログのファイルです。書き出したテキストで置き換え"
                              "ると、このファイルのログは失われます。置き換えますか？")
                   .arg(target.fileName());
    } else {
        text = QStringLiteral("「%1」は既にあります（フォルダ %2）。置き換えると、今の内容は失わ"
                              "れます。置き換えますか？")
                   .arg(target.fileName(), QDir::toNativeSeparators(target.absolutePath()));
    }
    // The question stands over the window the dialog belonged to, while it shows.
    QWidget* owner = FOwner && FOwner->isVisible() ? FOwner : nullptr;
    return dialogs::Provider().MessageBox(owner, text, QStringLiteral("保存の確認"),
                                          mb::ICONEXCLAMATION | mb::YESNO | mb::DEFBUTTON2) ==
           mb::IDYES;
}
