// A log dropped on the main window from a file manager opens as the open command opens
// it.

#include "app/Unmein.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// The log a drop brings: exactly one local file that is not a folder, offered for
// copying (a drop taken as a move would let the file manager delete the file). Empty
// for anything else, and while a dialog of the program is open.
QString DroppedLog(const QDropEvent& event) {
    if (!(event.possibleActions() & Qt::CopyAction) || QApplication::activeModalWidget())
        return QString();
    const QMimeData* data = event.mimeData();
    if (!data || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return QString();
    const QString name = urls.first().toLocalFile();
    if (name.isEmpty() || QFileInfo(name).isDir())
        return QString();
    return name;
}

// Shows the drag's pointer as a copy over the window only when the drop would open.
void AnswerDrag(QDragMoveEvent& event) {
    if (DroppedLog(event).isEmpty())
        return event.ignore();
    event.setDropAction(Qt::CopyAction);
    event.accept();
}

} // namespace

void TFmMein::dragEnterEvent(QDragEnterEvent* event) {
    AnswerDrag(*event);
}

void TFmMein::dragMoveEvent(QDragMoveEvent* event) {
    AnswerDrag(*event);
}

void TFmMein::dropEvent(QDropEvent* event) {
    const QString name = DroppedLog(*event);
    if (name.isEmpty())
        return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Opened once the drop has ended: the save question or an error box must not keep
    // the file manager's drag waiting for its answer.
    QMetaObject::invokeMethod(
        this, [this, name] { OpenGivenLog(name); }, Qt::QueuedConnection);
}
