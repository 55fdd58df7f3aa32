/*
 * Flips the accessibility switch of Qt's platform plugin through private Qt headers, so a
 * QGuiApplication must exist first.
 */
#include "ReaderSwitch.h"

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace readerswitch {

void SetConnected(bool connected) {
    // A platform without accessibility support gives null, and the call does nothing.
    if (QPlatformAccessibility* platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility())
        platform->setActive(connected);
}

} // namespace readerswitch
