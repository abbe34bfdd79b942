#pragma once
// Converts images from their colour profile into a display's profile on a
// worker thread of its own (through the imaging layer's colour profiles) and
// hands each result to a browser cache at a cell size. Used for photo
// overrides, whose edited image arrives in a working space and must be shown
// in each grid's display profile.

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class TessolBrowserCache;
class TessolBrowserRenderContext;

class TessolColorTransformThread {
public:
    // Called on the transform's thread when the job is done (also when it
    // failed): the key, the serial, the render context.
    using Completion = std::function<void(const VXExploreKey&, int32_t, void*)>;

    // Queues one conversion: the image in `colorProfile` (a profile file or
    // name; empty means sRGB) to `displayProfile` (the same), then the cache
    // resizes it for `size` and the render context. The cache is retained
    // until the job is done. A profile that cannot be read keeps the colours
    // as they are (logged).
    static void transformAsync(const VXExploreKey& key, const QImage& image, int32_t serial,
                               const QString& colorProfile, const QString& displayProfile,
                               TessolBrowserCache* cache, const QSize& size,
                               TessolBrowserRenderContext* renderContext, Completion completion);
    // Converts in the calling thread (the worker's step; tests). 0, or the
    // imaging layer's code with the image unchanged.
    static VXResult transformImage(QImage* image, const QString& colorProfile, const QString& displayProfile);
    // Waits until no conversion is queued or running; false on time-out.
    static bool waitForIdle(int32_t msecs);
    static int32_t pendingCount();
};
