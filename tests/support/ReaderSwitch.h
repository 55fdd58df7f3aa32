#pragma once
// Qt's own switch that the platform flips when a screen reader connects on the
// accessibility bus. The offscreen platform has no bus to hear one on, so tests and
// benchmarks that stand in for a reader flip it themselves.

namespace readerswitch {
void SetConnected(bool connected);
} // namespace readerswitch
