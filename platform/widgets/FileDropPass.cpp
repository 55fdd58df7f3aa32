/*
 * Makes a field refuse drags that carry URLs, so the widgets around it get them, while other drags
 * reach the field's own handling.
 */
#include "platform/widgets/FileDropPass.h"

#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QWidget>

namespace {

class FileDropFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // Ignored, the drag is offered to the field's parents in turn.
            auto* drop = static_cast<QDropEvent*>(event);
            // Drag-enter and drag-move events derive from QDropEvent, so the one cast holds for
            // all three.
            if (drop->mimeData() && drop->mimeData()->hasUrls()) {
                drop->ignore();
                return true;
            }
            return false;
        }
        default:
            return false;
        }
    }
};

} // namespace

void PassFileDropsOn(QWidget* field) {
    // The field owns its filter, which is deleted with it.
    field->installEventFilter(new FileDropFilter(field));
}
