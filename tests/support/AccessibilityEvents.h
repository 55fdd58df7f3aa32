#pragma once
// Stands in for a connected screen reader in tests: switches Qt's accessibility on, as a
// client on the accessibility bus does, and records what every event it is told of is
// about, read at the moment it comes (the objects themselves may be gone later).

#include <QAccessible>
#include <QString>
#include <vector>

class AccessibilityEvents {
public:
    struct Event {
        QAccessible::Event type;
        QAccessible::Role role;
        // A table cell's place in its table (rows from the first entry), or -1.
        int row = -1;
        int col = -1;
        QString name;
        // For a table model change: its kind and rows (table rows), else -1.
        int modelChange = -1;
        int firstRow = -1;
        int lastRow = -1;
        // For a text update: what went and what came.
        QString removed;
        QString inserted;
    };

    AccessibilityEvents();
    ~AccessibilityEvents();
    AccessibilityEvents(const AccessibilityEvents&) = delete;
    AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

    const std::vector<Event>& all() const { return FEvents; }
    std::vector<Event> of(QAccessible::Event type) const;
    void clear() { FEvents.clear(); }

private:
    static void Record(QAccessibleEvent* event);
    std::vector<Event> FEvents;
    QAccessible::UpdateHandler FPrevious;
};
