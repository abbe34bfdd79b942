#pragma once
// The main window's filmstrip as modules see it: whether it may act, the
// photos it has selected, the photo it shows as current, and the few
// actions a module asks of it (arrow-key steps, refreshing a photo's
// thumbnail after a save, deleting photos). Every operation has a neutral
// default so a host without a filmstrip widget can still answer the keys of
// the photos it has open.
//
// GUI thread only.

#include <QList>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class KMFUndoStack;
class TessolBrowserTheme;

class KMFFilmstrip {
public:
    virtual ~KMFFilmstrip() = default;

    // False while the filmstrip cannot act (no photos, being rebuilt).
    virtual bool isAvailable() const = 0;
    // The selected photos in the filmstrip's order.
    virtual QList<VXExploreKey> sortedSelectionKeys() const = 0;
    // The current photo (empty key when none) and the keys around it, in
    // the filmstrip's order.
    virtual VXExploreKey currentKey(QList<VXExploreKey>* keys) const = 0;
    // Makes `key` the selection; an empty key clears it.
    virtual void setKey(const VXExploreKey& key) { (void)key; }
    // A photo's file changed: its thumbnail and preview are read again.
    virtual void refreshThumbnailAndPreview(const VXExploreKey& key) { (void)key; }
    // The arrow keys step the selection.
    virtual void handleRightArrowKeyDown() {}
    virtual void handleLeftArrowKeyDown() {}
    // The look of the filmstrip's cells (the theme is retained by a
    // filmstrip that keeps it); a filmstrip without cells ignores it.
    virtual void setCellStyle(TessolBrowserTheme* theme) { (void)theme; }
    // Deletes the selected photos (1025 where the filmstrip cannot).
    virtual VXResult deletePhotos(KMFUndoStack* undoStack, bool flag) {
        (void)undoStack, (void)flag;
        return kVXErrNotSupported;
    }
};
