/*
 * Gives a NoteBar the alert role and its current text as accessible name; Qt reaches this through
 * the factory registered at install, which makes the interface when asked for a bar.
 */
#include "platform/accessibility/NoteAccessible.h"

#include "platform/widgets/NoteBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace {

class NoteAccessible : public QAccessibleWidget {
public:
    explicit NoteAccessible(NoteBar* bar) : QAccessibleWidget(bar, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override {
        const auto* bar = static_cast<const NoteBar*>(widget());
        if (t == QAccessible::Name)
            return bar->Text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* NoteInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("NoteBar"))
        if (auto* bar = qobject_cast<NoteBar*>(object))
            return new NoteAccessible(bar);
    // Null leaves the object to Qt's other factories, so other widgets keep their usual interface.
    return nullptr;
}

} // namespace

void InstallNoteAccessibility() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(NoteInterface);
}
