/*
 * Keeps the controller, pane and album key it is given, and releases its album reference on
 * destruction if it holds one.
 */
#include "brundocmdrenamealbum.h"

BRUndoCmdRenameAlbum::BRUndoCmdRenameAlbum(IBRController* controller, QObject* pane,
                                           const VXExploreKey& albumKey)
    : mController(controller), mPane(pane), mAlbumKey(albumKey) {}
BRUndoCmdRenameAlbum::~BRUndoCmdRenameAlbum() {
    if (mAlbum) mAlbum->Release();
}
void BRUndoCmdRenameAlbum::redo() {}
void BRUndoCmdRenameAlbum::undo() {}
VXResult BRUndoCmdRenameAlbum::writeName(const QString&, const QString&) {
    return kVXErrNotSupported;
}
