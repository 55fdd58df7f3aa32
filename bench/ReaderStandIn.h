#pragma once
// A screen reader's part in the benchmarks, without the accessibility bus: Qt's
// accessibility is switched on as when a client connects, and every event is taken up
// as the bridge to the bus takes it up (the object it names resolved, its name, role
// and state read). The window's objects are walked once, as a reader does on start.

class QAccessibleInterface;
class QWidget;

namespace benchreader {
// Connects the stand-in and walks the window's accessible objects.
void Connect(QWidget* window);
void Disconnect();
// What a reader asks of an object's text when it lands on it: its name, length, first
// words, their attributes and the first character's box.
void ReadText(QAccessibleInterface* iface);
} // namespace benchreader
