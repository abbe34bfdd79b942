#pragma once
// What a filmstrip asks of the object that leads it. A filmstrip does not
// know the catalog: its leader lends it a result set and answers its
// questions about keys (images, labels, parents, paths, serials), opens the
// photo the user picks, and tells it the news of the grid it follows
// through the callbacks of the filmstrip model the strip registers.
//
// The leader is reference counted; the grid that makes it holds one
// reference and every filmstrip that keeps it holds another. GUI thread.

#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

class TessolBrowserItemEditHandler;
class TessolBrowserMetadataDelegate;
class TessolBrowserRenderContext;
class VXExploreResultView;

// The callbacks a filmstrip's model offers its leader, in this order.
class IFilmstripModel {
public:
    virtual ~IFilmstripModel() = default;
    // The set or the leader's state changed: show everything again.
    virtual void refresh() = 0;
    // A new image of the key is ready.
    virtual void imageReady(const VXExploreKey& key) = 0;
    // The key's item changed (an update, a preview that failed).
    virtual void itemChanged(const VXExploreKey& key) = 0;
    // The key's metadata changed.
    virtual void metadataChanged(const VXExploreKey& key) = 0;
    // An item now has another key.
    virtual void keyChanged(const VXExploreKey& oldKey, const VXExploreKey& newKey) = 0;
};

class IFilmstripLeader : public CBaseCore {
public:
    // The key of the place the leader shows (empty when none).
    virtual VXExploreKey currentKey() = 0;
    // The set the filmstrip shows (no reference added; may be null).
    virtual VXExploreResultView* resultView() = 0;
    // The newest image of the key at the size (the caller releases it);
    // valid is false for a photo that cannot be shown, serial tells which
    // version of the photo the image shows.
    virtual VXImageRef imageForItem(const VXExploreKey& key, const QSize& size,
                                    TessolBrowserRenderContext* renderContext, bool queueAlways, bool& valid,
                                    int32_t& serial) = 0;
    virtual QString labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) = 0;
    virtual VXExploreKey parent(const VXExploreKey& key) = 0;
    virtual bool isContainer(const VXExploreKey& key) = 0;
    virtual bool isVideo(const VXExploreKey& key) = 0;
    virtual VXQtPath getObjectPathByID(const VXExploreKey& key) = 0;
    virtual VXExploreKey getObjectIDByPath(const VXQtPath& path) = 0;
    virtual int32_t serialForKey(const VXExploreKey& key) = 0;
    // Registers the filmstrip's model (replacing an earlier one; null
    // unregisters). Not retained: unregister before it goes away.
    virtual void setFilmstrip(IFilmstripModel* filmstrip) = 0;
    // The user picked the key in the strip (click) or opened it (double
    // click, Return).
    virtual void openKey(const VXExploreKey& key) = 0;
    virtual void activateKey(const VXExploreKey& key) = 0;
    virtual TessolBrowserItemEditHandler* editHandler() = 0;
    // A new metadata delegate for the strip's cells (the caller releases
    // it), or null when the leader has none.
    virtual TessolBrowserMetadataDelegate* createMetadataDelegate() = 0;
    // Keys the strip shows are pinned (not purgeable) in the grid's cache.
    virtual void setPurgeable(const QList<VXExploreKey>& keys, bool pinned) = 0;
    // Whether the grid that leads is active.
    virtual bool isActive() = 0;

protected:
    ~IFilmstripLeader() override = default;
};
