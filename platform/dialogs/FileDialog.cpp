#include "platform/dialogs/FileDialog.h"

#include "platform/dialogs/Dialogs.h"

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

} // namespace filename

bool TFileDialog::Execute() {
    FileDialogRequest request;
    request.save = FKind == Kind::Save;
    request.filter = Filter;
    request.filterIndex = FilterIndex;
    request.fileName = FileName;
    request.owner = FOwner;
    if (!dialogs::Provider().FileDialog(request))
        return false;
    FileName = request.fileName;
    FilterIndex = request.filterIndex;
    if (!DefaultExt.isEmpty() && !filename::HasExtension(FileName) &&
        !FileName.endsWith(QLatin1Char('/')))
        FileName += QLatin1Char('.') + DefaultExt;
    return true;
}
