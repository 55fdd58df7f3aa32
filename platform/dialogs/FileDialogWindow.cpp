#include "platform/dialogs/FileDialogWindow.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FileFilter.h"

#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>

namespace {
// The item's data: -1 for the guess, else the encoding.
constexpr int kGuess = -1;
} // namespace

void FileDialogWindow::Load(const FileDialogRequest& request) {
    // Qt's own dialog, not the desktop's: it speaks the program's language (the
    // translations loaded at start), accepts a name that does not exist in the open
    // dialog, and gives back all its memory when it goes, where the desktop's (GTK's)
    // keeps some of every one ever shown. It is also the one that takes a widget of ours.
    setOption(QFileDialog::DontUseNativeDialog);
    const QStringList filters = filefilter::ToNameFilters(request.filter);
    setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        selectNameFilter(filters[request.filterIndex - 1]);
    if (request.save) {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        // The program asks itself before it replaces a file, and not about the log's own.
        setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        setAcceptMode(QFileDialog::AcceptOpen);
        // A name that does not exist is accepted; opening it reports the error.
        setFileMode(QFileDialog::AnyFile);
    }
    if (!request.fileName.isEmpty()) {
        const QFileInfo info(request.fileName);
        if (!info.path().isEmpty() && info.path() != QLatin1String("."))
            setDirectory(info.path());
        selectFile(info.fileName());
    }
    if (request.offerEncoding)
        OfferEncodings(request.save, request.encoding);
}

void FileDialogWindow::OfferEncodings(bool save, std::optional<TextEncoding> proposed) {
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid || FEncodingBox)
        return;
    FEncodingLabel = new QLabel(QStringLiteral("文字コード:"), this);
    FEncodingBox = new QComboBox(this);
    FEncodingBox->setObjectName(QStringLiteral("encodingCombo"));
    // A screen reader names the box by its label: Qt publishes the buddy as the box's
    // "labelled by" relation, as for the file types' box.
    FEncodingLabel->setBuddy(FEncodingBox);
    if (!save)
        FEncodingBox->addItem(QStringLiteral("自動判別"), kGuess);
    FEncodingBox->addItem(QStringLiteral("Shift-JIS"), static_cast<int>(TextEncoding::Cp932));
    FEncodingBox->addItem(QStringLiteral("UTF-8"), static_cast<int>(TextEncoding::Utf8));
    // A save always writes one of the two; without a proposal it is the program's own.
    if (save && !proposed)
        proposed = TextEncoding::Cp932;
    const int index = FEncodingBox->findData(proposed ? static_cast<int>(*proposed) : kGuess);
    FEncodingBox->setCurrentIndex(std::max(index, 0));
    // Below the file types, in their columns: Qt's dialog lays out its label and box there.
    const int row = grid->rowCount();
    grid->addWidget(FEncodingLabel, row, 0);
    grid->addWidget(FEncodingBox, row, 1);
    // Tab goes from the file types to the encoding, then on to the buttons.
    if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        setTabOrder(types, FEncodingBox);
}

std::optional<TextEncoding> FileDialogWindow::ChosenEncoding() const {
    if (!FEncodingBox)
        return std::nullopt;
    const int data = FEncodingBox->currentData().toInt();
    if (data == kGuess)
        return std::nullopt;
    return static_cast<TextEncoding>(data);
}

void FileDialogWindow::Store(FileDialogRequest& request) const {
    if (!selectedFiles().isEmpty())
        request.fileName = selectedFiles().constFirst();
    const qsizetype chosen = nameFilters().indexOf(selectedNameFilter());
    if (chosen >= 0)
        request.filterIndex = static_cast<int>(chosen) + 1;
    if (request.offerEncoding && FEncodingBox)
        request.encoding = ChosenEncoding();
}

void FileDialogWindow::done(int result) {
    // The name field's completer, having found nothing in a folder not yet read, shows its
    // list by itself once the folder has been read, unless the field has lost the focus
    // by then. On X that loss comes when the server reports it, so on a busy machine the
    // folder can be read first, after the answer: the list then stands alone on the
    // screen until the dialog is destroyed. Cut the completers off before it closes.
    for (QCompleter* completer : findChildren<QCompleter*>())
        completer->setWidget(nullptr);
    QFileDialog::done(result);
}
