#pragma once
// Loads the photos next to the one on screen ahead at fit size, in the
// direction the user moves, so that stepping to them shows a picture at
// once. It loads nothing itself: it queues fit-size requests in the detail
// view's loader. GUI thread only.

#include <QList>
#include <QSize>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class BRDetailViewLoader;

// What the preflight asks of the detail view, its cache and the photo order
// (the detail-view controller answers it, over its iterator and cache).
class IBRDetailViewPreflightHost {
public:
    virtual ~IBRDetailViewPreflightHost() = default;
    // The view's largest size.
    virtual QSize maxViewSize() const = 0;
    // The detail view shows embedded previews rather than raw renders.
    virtual bool fastPreviewMode() const = 0;
    // The photo's pixel size from its metadata (0 x 0 when unknown).
    virtual VXResult photoSize(const VXExploreKey& key, QSize* outSize) const = 0;
    virtual bool isRawPhoto(const VXExploreKey& key) const = 0;
    // The cache holds a preview of the photo at least as large as the view.
    virtual bool hasEnoughCachedPreview(const VXExploreKey& key) const = 0;
    // What the cache holds of the photo: 0 nothing, 1 a small preview, 2 and
    // up a view-sized preview or a document.
    virtual int32_t cachedEntryType(const VXExploreKey& key) const = 0;
    // The photo order; an empty key stands for the photo on screen, an
    // empty answer for the end of the order.
    virtual VXExploreKey currentKey() const = 0;
    virtual VXExploreKey nextKeyAfter(const VXExploreKey& key) const = 0;
    virtual VXExploreKey previousKeyBefore(const VXExploreKey& key) const = 0;
};

class BRDetailViewPreflightController {
public:
    enum Direction : int32_t { kDirectionNone = 0, kDirectionBackward = 1, kDirectionForward = 2 };
    static constexpr int32_t kWindow = 10;
    // How far updateDirection looks for the new photo on either side.
    static constexpr int32_t kDirectionReach = 8;

    BRDetailViewPreflightController(IBRDetailViewPreflightHost* host, BRDetailViewLoader* loader);

    int32_t direction() const { return mDirection; }
    void resetDirection() { mDirection = kDirectionNone; }
    void setDirectionForward() { mDirection = kDirectionForward; }
    void setDirectionBackward() { mDirection = kDirectionBackward; }
    // Forward when the new photo is among the 8 after the previous one,
    // backward when among the 8 before it, else none (a jump).
    void updateDirection(const VXExploreKey& previousKey, const VXExploreKey& newKey);

    // Backward when the direction is backward, else forward.
    void preflightInDirection();
    void preflightForward();
    void preflightBackward();
    // The five photos on each side of the current one that the cache lacks.
    void preflightAround();
    // Queues one photo's fit-size load, sized to the view or to half the
    // photo, whichever is larger. `queued` tells whether a non-raw photo was
    // queued (raw photos are always queued and do not say so).
    VXResult preflightKey(const VXExploreKey& key, bool current, bool* outQueued);
    VXResult preflightPhoto(const VXExploreKey& key, bool current, bool* outQueued) {
        return preflightKey(key, current, outQueued);
    }
    // The size a photo is requested at.
    QSize requestSize(const VXExploreKey& key) const;

private:
    void preflightWalk(bool forward);
    QList<VXExploreKey> walk(const VXExploreKey& start, bool forward, int32_t count) const;

    int32_t mWindow = kWindow;
    IBRDetailViewPreflightHost* mHost; // not owned
    BRDetailViewLoader* mLoader;       // not owned
    int32_t mDirection = kDirectionNone;
};
