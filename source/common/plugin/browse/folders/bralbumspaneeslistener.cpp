/*
 * Serialises change delivery with detaching the pane.
 */
#include "bralbumspaneeslistener.h"

#include "bralbumspane.h"

void BRAlbumsPaneESListener::clearPane() {
    QMutexLocker lock(&mLock);
    mPane = nullptr;
}

void BRAlbumsPaneESListener::messagesReceived(const QList<VXExploreServiceChange>& messages) {
    QMutexLocker lock(&mLock);
    // The non-recursive lock is held here, so handleChanges must not call clearPane().
    if (mPane) mPane->handleChanges(messages);
}
