#include "ReaderStandIn.h"

#include <QAccessible>
#include <QWidget>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace benchreader {

namespace {

QAccessible::UpdateHandler gPrevious = nullptr;

void SetActive(bool active) {
    if (QPlatformAccessibility* platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility())
        platform->setActive(active);
}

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
    SetActive(true);
    Walk(QAccessible::queryAccessibleInterface(window));
}

void Disconnect() {
    SetActive(false);
    QAccessible::installUpdateHandler(gPrevious);
}

} // namespace benchreader
