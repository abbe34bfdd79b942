#pragma once
// A filmstrip does not know the catalog: it asks its leader for the set it
// shows, the cells' images and labels, and what opening a cell does. The
// leader tells the filmstrip what changed through the listener the
// filmstrip registers with it (setFilmstrip).
//
// Leaders are reference counted; all calls are made on the GUI thread.

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/browser/BItemMetadataParams.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"

class TessolBrowserItemEditHandler;
class TessolBrowserRenderContext;
class VXExploreResultView;

// What a leader tells the filmstrip that follows it.
class IFilmstripLeaderListener {
public:
    virtual ~IFilmstripLeaderListener() = default;
    // The set changed as a whole (new result view, sort, search, active).
    virtual void filmstripRefresh() = 0;
    // A new image of the key is ready.
    virtual void filmstripImageReady(const VXExploreKey& key) = 0;
    // The key's item changed (its cell is drawn again).
    virtual void filmstripItemChanged(const VXExploreKey& key) = 0;
    // The key's metadata changed (its badges are read again).
    virtual void filmstripMetadataChanged(const VXExploreKey& key) = 0;
    // A key was replaced (rename, move): the cell keeps its place.
    virtual void filmstripKeyChanged(const VXExploreKey& oldKey, const VXExploreKey& newKey) = 0;
};

// Reads the badges a filmstrip cell shows (rating, like state, label).
class TessolBrowserMetadataDelegate : public CBaseCore {
public:
    // The item's metadata; 1025 (the base has none).
    virtual VXResult metadataForItem(const VXExploreKey& key, BItemMetadataParams* params);

protected:
    ~TessolBrowserMetadataDelegate() override = default;
};

class IFilmstripLeader : public CBaseCore {
public:
    // The key of the place the set comes from (empty when none).
    virtual VXExploreKey currentKey() = 0;
    // The set shown (no reference added; may be null).
    virtual VXExploreResultView* resultView() = 0;
    // The cell image for a size and render context; valid tells whether it
    // is a real image (false: a placeholder, a fetch may be queued), serial
    // its version.
    virtual QImage imageForItem(const VXExploreKey& key, const QSize& size,
                                TessolBrowserRenderContext* renderContext, bool queueAlways, bool& valid,
                                int32_t& serial) = 0;
    virtual QString labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) = 0;
    virtual VXExploreKey parent(const VXExploreKey& key) = 0;
    virtual bool isContainer(const VXExploreKey& key) = 0;
    virtual bool isVideo(const VXExploreKey& key) = 0;
    virtual VXQtPath getObjectPathByID(const VXExploreKey& key) = 0;
    virtual VXExploreKey getObjectIDByPath(const VXQtPath& path) = 0;
    virtual int32_t serialForKey(const VXExploreKey& key) = 0;
    // Registers the filmstrip's listener (replaces an earlier one; null
    // unregisters). Not owned.
    virtual void setFilmstrip(IFilmstripLeaderListener* filmstrip) = 0;
    // The user picked the key in the filmstrip (a click).
    virtual void openKey(const VXExploreKey& key) = 0;
    // The user activated the key (a double click, Return).
    virtual void activateKey(const VXExploreKey& key) = 0;
    // The handler of in-place edits on the filmstrip's cells (not
    // retained for the caller; may be null).
    virtual TessolBrowserItemEditHandler* editHandler() = 0;
    // A new metadata delegate (one reference for the caller), or null.
    virtual TessolBrowserMetadataDelegate* createMetadataDelegate() = 0;
    // The keys' resized images may be dropped (pinned false) or are kept
    // (pinned true).
    virtual void setPurgeable(const QList<VXExploreKey>& keys, bool pinned) = 0;
    // Whether the leading view is active.
    virtual bool isActive() = 0;

protected:
    ~IFilmstripLeader() override = default;
};
