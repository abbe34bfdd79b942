// A key whose rendering changed outside the grid's own preview requests (a
// photo edited in another module): the cells that show it are renewed.

#include "brgridcontroller.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/browser/TessolBrowserCache.h"

VXResult BRGridController::updateThumbnail(const VXExploreKey& key, int32_t serial) {
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (logging())
        VXLogWithParams(3, "browse", 0, "BRGridController::updateThumbnail() %s sn: %d\n",
                        qPrintable(key.show()), serial);
    // The resized images stay on screen until the new rendering replaces
    // them; marked stale, they are renewed rather than trusted.
    if (TessolBrowserCache* cache = gridCache()) cache->setStale(key);
    if (gridKeysContains(key)) scheduleBrowserItemUpdate(key);
    for (TessolBrowserController* linked : linkedControllers())
        if (linked->gridKeysContains(key)) linked->scheduleBrowserItemUpdate(key);
    if (mFilmstrip && gridKeysContains(key)) mFilmstrip->filmstripImageReady(key);
    return kVXNoErr;
}
