#include "ReaderStandIn.h"

#include "ReaderSwitch.h"

#include <QAccessible>
#include <QWidget>
#include <algorithm>

namespace benchreader {

namespace {

QAccessible::UpdateHandler gPrevious = nullptr;

// What the bus bridge reads of an object to send an event or answer a question.
void Read(QAccessibleInterface* iface) {
    if (!iface || !iface->isValid())
        return;
    (void)iface->text(QAccessible::Name);
    (void)iface->role();
    (void)iface->state();
    (void)QAccessible::uniqueId(iface);
}

void TakeUp(QAccessibleEvent* event) {
    Read(event->accessibleInterface());
}

// The window's objects down to the table; a table's cells are asked for through the
// table, the rows on the screen only, as a reader does.
void Walk(QAccessibleInterface* iface) {
    Read(iface);
    if (QAccessibleTableInterface* table = iface->tableInterface()) {
        for (int row = 0; row < table->rowCount() && row < 8; ++row) {
            for (int col = 0; col < table->columnCount(); ++col)
                Read(table->cellAt(row, col));
        }
        return;
    }
    for (int i = 0; i < iface->childCount(); ++i) {
        if (QAccessibleInterface* child = iface->child(i))
            Walk(child);
    }
}

} // namespace

void Connect(QWidget* window) {
    gPrevious = QAccessible::installUpdateHandler(TakeUp);
    readerswitch::SetConnected(true);
    Walk(QAccessible::queryAccessibleInterface(window));
}

void ReadText(QAccessibleInterface* iface) {
    Read(iface);
    QAccessibleTextInterface* text = iface->textInterface();
    const int count = text->characterCount();
    (void)text->text(0, std::min(count, 80));
    int start = 0;
    int end = 0;
    (void)text->attributes(0, &start, &end);
    (void)text->characterRect(0);
}

void Disconnect() {
    readerswitch::SetConnected(false);
    QAccessible::installUpdateHandler(gPrevious);
}

} // namespace benchreader
