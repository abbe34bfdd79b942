#pragma once
// The browser's cache of resized cell images. Models hand it a preview with
// the cell size a render context wants (queuePreviewForResize); the cache
// fits it into that size on its own worker threads (never on the GUI
// thread), keeps the result per key, reference text, render context and
// size with the serial it was made for, and tells its listeners that the
// cell can be redrawn. Lookups (get) never resize: they answer what is there.
//
// Reference counted; callable from any thread. The byte limit drops the
// least recently used images first.

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "vx/core/CBaseCore.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/imaging/VXImage.h"

class TessolBrowserRenderContext;

// Tells, on the thread that made the cache (the GUI thread), that a resized
// image is ready.
class TessolBrowserCacheNotifier : public QObject {
    Q_OBJECT
signals:
    void imageReady(const VXExploreKey& key, const QString& ref, quintptr renderContext);
};

class TessolBrowserCache : public CBaseCore {
public:
    // Told on the worker thread, after an image is stored: key, serial,
    // reference text (label), render context.
    using Callback =
        std::function<void(const VXExploreKey&, int32_t, const QString&, TessolBrowserRenderContext*)>;

    // maxBytes 0: 256 MB.
    explicit TessolBrowserCache(uint64_t maxBytes = 0, int32_t threads = 0);

    // The image for a render context and a cell size (device pixels), null
    // when none; serial is the serial it was made for; stale is set when the
    // cache was told to renew it. `flags` is reserved.
    QImage get(const VXExploreKey& key, const QSize& size, TessolBrowserRenderContext* renderContext,
               int32_t* serial, bool* stale, int32_t flags) const;
    QImage getByRef(const VXExploreKey& key, const QSize& size, const QString& ref,
                    TessolBrowserRenderContext* renderContext, int32_t* serial, bool* stale,
                    int32_t flags) const;
    // The newest image of the key (for any render context and size).
    QImage get(const VXExploreKey& key, int32_t* serial) const;
    QImage getByRef(const VXExploreKey& key, const QString& ref, int32_t* serial) const;
    // Whether the cache holds an image of the key at that size.
    bool contains(const VXExploreKey& key, const QSize& size,
                  TessolBrowserRenderContext* renderContext) const;

    // True when a resize of this request (or of a newer serial) is queued
    // or running.
    bool waiting(const VXExploreKey& key, const QSize& size, int32_t serial,
                 TessolBrowserRenderContext* renderContext, const QString& ref) const;
    // Queues a resize of the image into the size for the render context.
    // False (nothing queued) for a null image, an empty size, or when the
    // same or a newer serial is already waiting.
    bool queuePreviewForResize(const VXExploreKey& key, const QImage& image, const QSize& size,
                               int32_t serial, const QString& ref, TessolBrowserRenderContext* renderContext);
    // The same for a library image (retained until the worker has converted
    // it).
    bool queuePreviewForResize(const VXExploreKey& key, VXImageRef image, const QSize& size, int32_t serial,
                               const QString& ref, TessolBrowserRenderContext* renderContext);
    // Stores an image that is already the right size (the colour-transform
    // thread's results, tests).
    void insert(const VXExploreKey& key, const QImage& image, const QSize& size, int32_t serial,
                const QString& ref, TessolBrowserRenderContext* renderContext);

    // Marks every image of the key for renewal (still shown meanwhile).
    void setStale(const VXExploreKey& key);
    // Purgeable images go first when the byte limit is reached (the keys
    // a grid no longer shows); false makes them ordinary again.
    void setPurgeable(const QList<VXExploreKey>& keys, bool purgeable);
    // The worker-thread callback (none: only the notifier tells).
    void setCallback(Callback callback);
    void remove(const QList<VXExploreKey>& keys);
    // Drops the images of a render context (its controller goes away).
    void removeRenderContext(TessolBrowserRenderContext* renderContext);
    void clear();
    // Drops the queued resizes; wait: also waits for the running ones.
    void clearQueue(bool wait);
    // Waits until no resize is queued or running; false on time-out.
    bool waitForIdle(int32_t msecs);
    void rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey);

    uint64_t maxBytes() const;
    void setMaxBytes(uint64_t bytes);
    uint64_t byteCount() const;
    int32_t imageCount() const;

    // Resizes done so far, and how many of them ran on the GUI thread (0:
    // the debug assertion guards it; release builds count instead).
    int64_t resizeCount() const;
    int64_t resizesOnGuiThread() const;

    TessolBrowserCacheNotifier* notifier() const { return mNotifier.get(); }

    // Fits an image into a cell size, keeping its aspect ratio (smooth).
    // Worker threads only.
    static QImage resizeForCell(const QImage& image, const QSize& size);

    struct State;

protected:
    ~TessolBrowserCache() override;

private:
    std::shared_ptr<State> mState;
    std::unique_ptr<TessolBrowserCacheNotifier> mNotifier;
};

inline void TessolBrowserCacheRelease(TessolBrowserCache* cache) {
    if (cache) cache->Release();
}
