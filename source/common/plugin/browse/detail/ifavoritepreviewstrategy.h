#pragma once
// The catalog preview generator's decision maker: for each photo the catalog
// wants a preview of, a favourite-preview strategy decides whether a job is
// needed and what it makes. The bridge (BRPreviewGeneratorBridge) hands it
// the context of every request. Called on the catalog's threads.

#include <QSize>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class VXConfig;
class VXExplorePreviewRequest;
class VXImageCache;
class VXImageCacheParams;

// What the bridge knows that a strategy needs, borrowed for one call.
struct BRFavoritePreviewContext {
    QSize magicSize;                           // the large preview's box
    QSize modelSize;                           // the grid's thumbnail box
    VXImageCacheParams* cacheParams = nullptr; // the browse disk cache's parameters
    VXImageCache* imageCache = nullptr;        // the cache of those parameters (may be null)
    int32_t clientID = 0;                      // the bridge's preview-service client
};

class IFavoritePreviewStrategy : public CBaseCore {
public:
    virtual VXResult configure(VXConfig* config) = 0;
    // cached: the preview is there already; again: the catalog may ask for
    // the photo again (false ends its retries).
    virtual VXResult generatePreview(const BRFavoritePreviewContext& context,
                                     const VXExplorePreviewRequest* request, bool* cached, bool* again) = 0;

protected:
    ~IFavoritePreviewStrategy() override = default;
};
