#pragma once
// The handler of edits a user makes in place on a browser grid's cells: a
// click on a cell's rating stars, like or dislike buttons, colour label or
// rotate arrows. The grid's owner supplies it (the browser only draws the
// controls and reports the clicks); every operation answers 1025 (not
// supported, logged once per operation) unless a subclass overrides it, and
// 0 when handled.
//
// Reference counted; called on the GUI thread.

#include <QList>
#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/browser/BItemMetadataParams.h"

class TessolBrowserItemEditHandler : public CBaseCore {
public:
    TessolBrowserItemEditHandler() = default;

    // A metadata edit of the keys: the fields of the record that are set
    // (rating, like state, colour label) change; option is the caller's
    // (false from a cell's controls).
    virtual VXResult applyMetadata(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit,
                                   bool option);
    // Rotates the keys' photos a quarter turn: clockwise true (the right
    // arrow), false counter-clockwise (the left arrow).
    virtual VXResult rotateItems(const QList<VXExploreKey>& keys, bool clockwise);
    // An in-place edit starts (before the first change of a click).
    virtual VXResult beginItemEdit();
    // Sets or clears the check mark of the keys (pickers with check marks).
    virtual VXResult setItemsChecked(const QList<VXExploreKey>& keys, bool checked);
    // The in-place edit ended.
    virtual VXResult endItemEdit();
    // Requests a handler may take on; none is issued by the grid's own
    // controls.
    virtual VXResult renameItem(const VXExploreKey& key, const QString& name);
    virtual VXResult deleteItems(const QList<VXExploreKey>& keys);
    virtual VXResult openItem(const VXExploreKey& key);
    virtual VXResult copyItems(const QList<VXExploreKey>& keys);
    virtual VXResult pasteItems(const VXExploreKey& target);

protected:
    ~TessolBrowserItemEditHandler() override = default;
};
