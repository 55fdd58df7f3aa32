#include "platform/GridAccessible.h"

#include "platform/GridEditorAccessible.h"
#include "platform/GridTableAccessible.h"
#include "platform/StringGrid.h"

#include <QAccessible>
#include <QLineEdit>

namespace {

// Qt asks once per object, with the object's class name and then its base classes'.
QAccessibleInterface* GridInterfaces(const QString& className, QObject* object) {
    if (className == QLatin1String("TStringGrid")) {
        if (auto* grid = qobject_cast<TStringGrid*>(object))
            return new GridTableAccessible(grid);
    } else if (className == QLatin1String("QLineEdit")) {
        // The grid's editor is the only line edit on the grid's viewport.
        auto* editor = qobject_cast<QLineEdit*>(object);
        QWidget* viewport = editor ? editor->parentWidget() : nullptr;
        auto* grid = viewport ? qobject_cast<TStringGrid*>(viewport->parentWidget()) : nullptr;
        if (grid && grid->viewport() == viewport)
            return new GridEditorAccessible(editor, grid);
    }
    return nullptr;
}

} // namespace

void InstallGridAccessibility() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(GridInterfaces);
}
