/*
 * Keeps one QTemporaryDir, whose destructor removes the folder.
 */
#include "ScratchFolderTest.h"

bool ScratchFolderTest::MakeScratchFolder(const QString& parent) {
    // The new folder is made before the assignment destroys the old one.
    FDir = parent.isEmpty()
               ? std::make_unique<QTemporaryDir>()
               : std::make_unique<QTemporaryDir>(parent + QStringLiteral("/scratch-XXXXXX"));
    return FDir->isValid();
}
