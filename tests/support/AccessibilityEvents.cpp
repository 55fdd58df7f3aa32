/*
 * Constructing the recorder installs Record as Qt's accessibility update handler and then switches
 * accessibility on; destroying it undoes both in reverse order. Qt takes a plain function there,
 * so Record reaches the live recorder through gRecorder and copies each event's facts into
 * FEvents. Only one recorder may live at a time, since they would share that pointer.
 */
#include "AccessibilityEvents.h"

#include "ReaderSwitch.h"

namespace {
AccessibilityEvents* gRecorder = nullptr;
} // namespace

AccessibilityEvents::AccessibilityEvents() {
    gRecorder = this;
    // Record does not pass events on, so the handler kept here hears nothing until the destructor
    // puts it back.
    FPrevious = QAccessible::installUpdateHandler(Record);
    readerswitch::SetConnected(true);
}

AccessibilityEvents::~AccessibilityEvents() {
    readerswitch::SetConnected(false);
    QAccessible::installUpdateHandler(FPrevious);
    gRecorder = nullptr;
}

std::vector<AccessibilityEvents::Event> AccessibilityEvents::of(QAccessible::Event type) const {
    std::vector<Event> found;
    for (const Event& event : FEvents) {
        if (event.type == type)
            found.push_back(event);
    }
    return found;
}

void AccessibilityEvents::Record(QAccessibleEvent* event) {
    if (!gRecorder)
        return;
    Event record{event->type(), QAccessible::NoRole};
    if (QAccessibleInterface* iface = event->accessibleInterface()) {
        record.role = iface->role();
        record.name = iface->text(QAccessible::Name);
        if (QAccessibleTableCellInterface* cell = iface->tableCellInterface()) {
            record.row = cell->rowIndex();
            record.col = cell->columnIndex();
        }
    }
    // The event's type tells which subclass it is; the casts below rely on that.
    if (event->type() == QAccessible::TableModelChanged) {
        auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
        record.modelChange = change->modelChangeType();
        record.firstRow = change->firstRow();
        record.lastRow = change->lastRow();
    } else if (event->type() == QAccessible::TextUpdated) {
        auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
        record.removed = update->textRemoved();
        record.inserted = update->textInserted();
    }
    gRecorder->FEvents.push_back(record);
}
