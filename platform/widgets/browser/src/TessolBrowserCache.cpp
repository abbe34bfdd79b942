/*
 * Keeps resized cell images within a byte limit and makes missing ones on worker threads. A queued
 * request is noted in pending and becomes a ResizeJob, which scales the image, stores it under the
 * lock and then notifies the callback and the notifier. Entries sit in a map ordered by slot, with
 * a second list in order of use that decides what is evicted. Serials keep an older result from
 * replacing a newer one, and a generation counter makes jobs from before clearQueue or the
 * destructor come to nothing. The state is shared with the jobs, so it lives as long as the last
 * of them.
 */
#include "vx/widgets/browser/TessolBrowserCache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QRunnable>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <climits>
#include <list>
#include <map>
#include <tuple>

#include "vx/framework/VXQtImageUtils.h"
#include "vx/framework/VXQtThreads.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

namespace {

// One image slot: key, reference text, render context and cell size. Slots
// are ordered by the key's hash first, so a look-up compares integers and
// only a hash collision compares texts; a key's slots stay together.
struct Slot {
    VXExploreKey key;
    size_t hash = 0;
    QString ref;
    quintptr context = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Sets key and hash together. Setting the key alone would put the slot in the wrong place in
    // the map.
    void setKey(const VXExploreKey& k) {
        key = k;
        hash = TessolExploreKeyHash()(k);
    }
    bool operator<(const Slot& o) const {
        if (hash != o.hash) return hash < o.hash;
        if (key != o.key) return key < o.key;
        if (ref != o.ref) return ref < o.ref;
        return std::tie(context, width, height) < std::tie(o.context, o.width, o.height);
    }
    bool sameKey(const VXExploreKey& k) const { return key == k; }
};

// The image with its bookkeeping. The tick tells newest which image was used last, and the list
// iterator lets an entry be moved or removed without a search.
struct Entry {
    QImage image;
    int32_t serial = 0;
    bool stale = false;
    bool purgeable = false;
    uint64_t tick = 0;
    std::list<Slot>::iterator lru; // its place in the use order
};

uint64_t bytesOf(const QImage& image) {
    return uint64_t(image.sizeInBytes());
}

bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The lowest slot a key can have: empty reference, context 0 and the smallest sizes. lower_bound
// with it lands on the key's first entry, and walking on while sameKey holds visits the rest.
Slot firstSlotOf(const VXExploreKey& key) {
    Slot s;
    s.setKey(key);
    s.width = INT_MIN;
    s.height = INT_MIN;
    return s;
}

} // namespace

// The main lock guards the entries, the use list, pending and the byte count. The notifier and
// callback have a lock of their own, so they can be called without holding up look-ups.
struct TessolBrowserCache::State {
    mutable QMutex lock;
    std::map<Slot, Entry> entries;
    std::list<Slot> lru;             // least recently used first
    std::map<Slot, int32_t> pending; // queued or running resizes, by serial
    uint64_t tick = 0;
    uint64_t bytes = 0;
    uint64_t maxBytes = 0;
    std::atomic<uint64_t> generation{0};
    // Newer requests run first: while the user scrolls, the cells on screen
    // now are resized before those scrolled past.
    std::atomic<int32_t> order{0};
    // The mask keeps the priority from 0 to 1073741823, after which it starts again at 0, so it
    // never turns negative.
    int32_t nextPriority() { return order.fetch_add(1) & 0x3fffffff; }
    std::atomic<int64_t> resizes{0};
    std::atomic<int64_t> guiResizes{0};
    QWaitCondition idle;

    QMutex notifierLock;
    TessolBrowserCacheNotifier* notifier = nullptr;
    TessolBrowserCache::Callback callback;
    VXQtThreads::Pool pool{"the browse cache's resizes"};

    // Under lock.
    void touch(std::map<Slot, Entry>::iterator it) const {
        auto* self = const_cast<State*>(this);
        it->second.tick = ++self->tick;
        // A purgeable entry keeps its place near the front even when it is read, but its tick
        // still rises, so newest can find it.
        if (!it->second.purgeable) self->lru.splice(self->lru.end(), self->lru, it->second.lru);
    }
    void erase(std::map<Slot, Entry>::iterator it) {
        // The image's size and the list iterator are read before the map entry that holds them
        // goes.
        bytes -= bytesOf(it->second.image);
        lru.erase(it->second.lru);
        entries.erase(it);
    }
    // Drops from the least recently used end until the total fits. With a limit of 100, storing 50
    // beside 60 makes 110, so the 60 goes and 50 remains. An image larger than the whole limit
    // does not stay.
    void evict() {
        while (bytes > maxBytes && !lru.empty()) {
            auto it = entries.find(lru.front());
            if (it == entries.end()) {
                lru.pop_front();
                continue;
            }
            erase(it);
        }
    }
    // The caller holds the lock. An equal serial replaces the image held, and the new entry starts
    // neither stale nor purgeable.
    void store(const Slot& slot, const QImage& image, int32_t serial) {
        auto it = entries.find(slot);
        if (it != entries.end()) {
            // A resize of an older serial that finishes late does not replace a newer image.
            if (it->second.serial > serial) return;
            // Erased rather than overwritten, so that the byte count and the use list stay in step
            // with the map.
            erase(it);
        }
        Entry e;
        e.image = image;
        e.serial = serial;
        e.tick = ++tick;
        lru.push_back(slot);
        e.lru = std::prev(lru.end());
        entries.emplace(slot, e);
        bytes += bytesOf(image);
        evict();
    }
    // A hit counts as a use and moves the entry back in the eviction order. A miss gives serial 0
    // and not stale.
    QImage lookup(const Slot& slot, int32_t* serial, bool* stale) const {
        auto it = const_cast<State*>(this)->entries.find(slot);
        if (it == entries.end()) {
            if (serial) *serial = 0;
            if (stale) *stale = false;
            return {};
        }
        touch(it);
        if (serial) *serial = it->second.serial;
        if (stale) *stale = it->second.stale;
        return it->second.image;
    }
    // The most recently used image of a key (with the reference when given).
    QImage newest(const VXExploreKey& key, const QString* ref, int32_t* serial) const {
        const Entry* best = nullptr;
        for (auto it = entries.lower_bound(firstSlotOf(key)); it != entries.end() && it->first.sameKey(key);
             ++it) {
            if (ref && it->first.ref != *ref) continue;
            if (!best || it->second.tick > best->tick) best = &it->second;
        }
        if (serial) *serial = best ? best->serial : 0;
        return best ? best->image : QImage();
    }
    // Called after the main lock is released, so a callback may read the cache. The notifier lock
    // is held throughout, which lets setCallback and the destructor wait for a running call. A
    // callback must therefore not call setCallback, as the mutex is not recursive.
    void notify(const Slot& slot, int32_t serial) {
        QMutexLocker l(&notifierLock);
        if (callback)
            callback(slot.key, serial, slot.ref, reinterpret_cast<TessolBrowserRenderContext*>(slot.context));
        if (notifier) emit notifier->imageReady(slot.key, slot.ref, slot.context);
    }
};

namespace {

// One resize, from either a QImage or a VXImage. The job owns one reference to the VXImage and
// gives it back when it is destroyed, whether or not it ran.
class ResizeJob : public QRunnable {
public:
    ResizeJob(std::shared_ptr<TessolBrowserCache::State> state, Slot slot, QImage image, VXImageRef vximage,
              int32_t serial, uint64_t generation)
        : mState(std::move(state)), mSlot(std::move(slot)), mImage(std::move(image)), mVXImage(vximage),
          mSerial(serial), mGeneration(generation) {}
    ~ResizeJob() override { VXImageRelease(mVXImage); }

    void run() override {
        TessolBrowserCache::State& s = *mState;
        QImage result;
        // An outdated job skips the costly work but still goes on to the pending check below.
        if (s.generation.load() == mGeneration) {
            if (mVXImage) mImage = VXQtImageUtils::createQImageFromVXImage(mVXImage);
            result = TessolBrowserCache::resizeForCell(mImage, QSize(mSlot.width, mSlot.height));
            s.resizes.fetch_add(1);
            if (onGuiThread()) s.guiResizes.fetch_add(1);
        }
        bool stored = false;
        {
            QMutexLocker lock(&s.lock);
            auto it = s.pending.find(mSlot);
            // Removes only its own request. If serial 5 was queued while serial 3 ran, the job for
            // 3 leaves the entry, and waiting still answers true for 5.
            if (it != s.pending.end() && it->second == mSerial) s.pending.erase(it);
            // Checked again under the lock, because the queue may have been cleared while the
            // image was being scaled.
            if (!result.isNull() && s.generation.load() == mGeneration) {
                s.store(mSlot, result, mSerial);
                stored = true;
            }
            if (s.pending.empty()) s.idle.wakeAll();
        }
        if (stored) s.notify(mSlot, mSerial);
    }

private:
    std::shared_ptr<TessolBrowserCache::State> mState;
    Slot mSlot;
    QImage mImage;
    VXImageRef mVXImage;
    int32_t mSerial;
    uint64_t mGeneration;
};

Slot slotOf(const VXExploreKey& key, const QString& ref, TessolBrowserRenderContext* rc, const QSize& size) {
    Slot s;
    s.setKey(key);
    s.ref = ref;
    // The context serves as a number for comparing and is not dereferenced here; notify turns it
    // back into a pointer for the callback.
    s.context = quintptr(rc);
    s.width = size.width();
    s.height = size.height();
    return s;
}

} // namespace

TessolBrowserCache::TessolBrowserCache(uint64_t maxBytes, int32_t threads)
    : mState(std::make_shared<State>()), mNotifier(std::make_unique<TessolBrowserCacheNotifier>()) {
    // The notifier's arguments cross threads.
    qRegisterMetaType<VXExploreKey>("VXExploreKey");
    qRegisterMetaType<quintptr>("quintptr");
    // A limit of 0 means the default of 256 MiB.
    mState->maxBytes = maxBytes ? maxBytes : (uint64_t(256) << 20);
    mState->notifier = mNotifier.get();
    // Leaves one core free and stays between 1 and 4: eight cores give 4 threads, two give 1.
    if (threads <= 0) threads = std::clamp(QThread::idealThreadCount() - 1, 1, 4);
    mState->pool.setMaxThreadCount(threads);
}

TessolBrowserCache::~TessolBrowserCache() {
    {
        // The receivers are taken away first, so a job that finishes during the shutdown has
        // nobody to notify.
        QMutexLocker l(&mState->notifierLock);
        mState->notifier = nullptr;
        mState->callback = nullptr;
    }
    // Running jobs see the new generation, queued ones are dropped, and the wait ensures that no
    // worker is left when the members go.
    mState->generation.fetch_add(1);
    mState->pool.clear();
    mState->pool.waitForDone();
}

QImage TessolBrowserCache::resizeForCell(const QImage& image, const QSize& size) {
    if (onGuiThread()) {
        Q_ASSERT_X(false, "TessolBrowserCache::resizeForCell", "a cell image is resized on the GUI thread");
    }
    if (image.isNull() || size.isEmpty()) return {};
    // Images are not enlarged: one of 200 by 100 for a 300 by 300 cell comes back as it is, while
    // 3000 by 2000 becomes 300 by 200.
    if (image.width() <= size.width() && image.height() <= size.height()) return image;
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage TessolBrowserCache::get(const VXExploreKey& key, const QSize& size,
                               TessolBrowserRenderContext* renderContext, int32_t* serial, bool* stale,
                               int32_t flags) const {
    return getByRef(key, size, QString(), renderContext, serial, stale, flags);
}

QImage TessolBrowserCache::getByRef(const VXExploreKey& key, const QSize& size, const QString& ref,
                                    TessolBrowserRenderContext* renderContext, int32_t* serial, bool* stale,
                                    int32_t flags) const {
    Q_UNUSED(flags);
    QMutexLocker lock(&mState->lock);
    return mState->lookup(slotOf(key, ref, renderContext, size), serial, stale);
}

// Answers the key's last used image of whatever size, reference or context, which can stand in
// while the right size is made. Unlike the look-up by size, this does not count as a use.
QImage TessolBrowserCache::get(const VXExploreKey& key, int32_t* serial) const {
    QMutexLocker lock(&mState->lock);
    return mState->newest(key, nullptr, serial);
}

QImage TessolBrowserCache::getByRef(const VXExploreKey& key, const QString& ref, int32_t* serial) const {
    QMutexLocker lock(&mState->lock);
    return mState->newest(key, &ref, serial);
}

bool TessolBrowserCache::contains(const VXExploreKey& key, const QSize& size,
                                  TessolBrowserRenderContext* renderContext) const {
    QMutexLocker lock(&mState->lock);
    return mState->entries.count(slotOf(key, QString(), renderContext, size)) != 0;
}

// True when a request at least as new as the serial is pending, so asking again would add nothing.
bool TessolBrowserCache::waiting(const VXExploreKey& key, const QSize& size, int32_t serial,
                                 TessolBrowserRenderContext* renderContext, const QString& ref) const {
    QMutexLocker lock(&mState->lock);
    auto it = mState->pending.find(slotOf(key, ref, renderContext, size));
    return it != mState->pending.end() && it->second >= serial;
}

// False when the input is unusable or an equal or newer request for the slot is pending. An older
// request is not withdrawn: both jobs run, and store keeps the newer result.
bool TessolBrowserCache::queuePreviewForResize(const VXExploreKey& key, const QImage& image,
                                               const QSize& size, int32_t serial, const QString& ref,
                                               TessolBrowserRenderContext* renderContext) {
    if (image.isNull() || size.isEmpty() || !key.isValid()) return false;
    const Slot slot = slotOf(key, ref, renderContext, size);
    {
        QMutexLocker lock(&mState->lock);
        auto it = mState->pending.find(slot);
        if (it != mState->pending.end() && it->second >= serial) return false;
        // Noted before the job starts. A quick job could otherwise finish first, and the entry
        // added after it would stay pending.
        mState->pending[slot] = serial;
    }
    mState->pool.start(new ResizeJob(mState, slot, image, nullptr, serial, mState->generation.load()),
                       mState->nextPriority());
    return true;
}

// As above for a VXImage, which is retained for the job and converted to a QImage on the worker,
// not by the caller.
bool TessolBrowserCache::queuePreviewForResize(const VXExploreKey& key, VXImageRef image, const QSize& size,
                                               int32_t serial, const QString& ref,
                                               TessolBrowserRenderContext* renderContext) {
    if (!image || VXImageGetWidth(image) <= 0 || size.isEmpty() || !key.isValid()) return false;
    const Slot slot = slotOf(key, ref, renderContext, size);
    {
        QMutexLocker lock(&mState->lock);
        auto it = mState->pending.find(slot);
        if (it != mState->pending.end() && it->second >= serial) return false;
        mState->pending[slot] = serial;
    }
    mState->pool.start(
        new ResizeJob(mState, slot, QImage(), VXImageRetain(image), serial, mState->generation.load()),
        mState->nextPriority());
    return true;
}

// Takes an image that is ready, without scaling it: the size only names the slot. The notification
// goes out on the caller's thread.
void TessolBrowserCache::insert(const VXExploreKey& key, const QImage& image, const QSize& size,
                                int32_t serial, const QString& ref,
                                TessolBrowserRenderContext* renderContext) {
    if (image.isNull() || !key.isValid()) return;
    const Slot slot = slotOf(key, ref, renderContext, size);
    {
        QMutexLocker lock(&mState->lock);
        mState->store(slot, image, serial);
    }
    mState->notify(slot, serial);
}

// Stale images stay and are still handed out, with the flag set, until a new image is stored in
// their slot.
void TessolBrowserCache::setStale(const VXExploreKey& key) {
    QMutexLocker lock(&mState->lock);
    for (auto it = mState->entries.lower_bound(firstSlotOf(key));
         it != mState->entries.end() && it->first.sameKey(key); ++it)
        it->second.stale = true;
}

void TessolBrowserCache::setPurgeable(const QList<VXExploreKey>& keys, bool purgeable) {
    QMutexLocker lock(&mState->lock);
    for (const VXExploreKey& key : keys) {
        for (auto it = mState->entries.lower_bound(firstSlotOf(key));
             it != mState->entries.end() && it->first.sameKey(key); ++it) {
            it->second.purgeable = purgeable;
            auto& lru = mState->lru;
            // Purgeable entries go to the front, to be evicted first. Taking the mark back moves
            // them to the end, as if just used.
            lru.splice(purgeable ? lru.begin() : lru.end(), lru, it->second.lru);
        }
    }
}

// Waits for a notification in progress, so the old callback is not running any more when this
// returns.
void TessolBrowserCache::setCallback(Callback callback) {
    QMutexLocker l(&mState->notifierLock);
    mState->callback = std::move(callback);
}

// Removes stored images only; resizes already queued for the keys still run and store theirs.
void TessolBrowserCache::remove(const QList<VXExploreKey>& keys) {
    QMutexLocker lock(&mState->lock);
    for (const VXExploreKey& key : keys) {
        auto it = mState->entries.lower_bound(firstSlotOf(key));
        while (it != mState->entries.end() && it->first.sameKey(key)) {
            // The next position is taken first, because erasing makes the current iterator
            // invalid.
            auto next = std::next(it);
            mState->erase(it);
            it = next;
        }
    }
}

void TessolBrowserCache::removeRenderContext(TessolBrowserRenderContext* renderContext) {
    QMutexLocker lock(&mState->lock);
    // Walks the whole map, since the context comes late in the slot order and its entries are
    // scattered.
    for (auto it = mState->entries.begin(); it != mState->entries.end();) {
        auto next = std::next(it);
        if (it->first.context == quintptr(renderContext)) mState->erase(it);
        it = next;
    }
}

// The map, the list and the byte count are emptied together, as each entry is counted in all
// three. Queued resizes are left alone.
void TessolBrowserCache::clear() {
    QMutexLocker lock(&mState->lock);
    mState->entries.clear();
    mState->lru.clear();
    mState->bytes = 0;
}

void TessolBrowserCache::clearQueue(bool wait) {
    // Jobs of an older generation resize nothing and store nothing.
    mState->generation.fetch_add(1);
    mState->pool.clear();
    {
        QMutexLocker lock(&mState->lock);
        // Forgotten so that the same slots can be queued again at once, even with the same serial.
        mState->pending.clear();
        mState->idle.wakeAll();
    }
    if (wait) mState->pool.waitForDone();
}

// Waits in two steps within one time limit: first for pending to empty, then for the pool. The
// second is needed because a job leaves pending before it has sent its notification.
bool TessolBrowserCache::waitForIdle(int32_t msecs) {
    QElapsedTimer timer;
    timer.start();
    {
        QMutexLocker lock(&mState->lock);
        // Tested again after each wake-up, with the time left worked out anew. False means
        // requests were still pending when the time ran out.
        while (!mState->pending.empty()) {
            const int64_t left = msecs - timer.elapsed();
            if (left <= 0) return false;
            mState->idle.wait(&mState->lock, ulong(left));
        }
    }
    const int64_t left = msecs - timer.elapsed();
    // At least 1 ms is given to the pool, even if the first step used up the time.
    return mState->pool.waitForDone(int(std::max<int64_t>(left, 1)));
}

// Moves a key's images to another key, for every size, reference and context. Serials are kept, so
// a newer image already under the new key stays; stale and purgeable marks are not carried over.
void TessolBrowserCache::rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    if (oldKey == newKey) return;
    QMutexLocker lock(&mState->lock);
    // Collected first and stored afterwards, so that the walk does not meet entries it has just
    // added. The images share their pixels, so the copies are cheap.
    std::vector<std::pair<Slot, Entry>> moved;
    auto it = mState->entries.lower_bound(firstSlotOf(oldKey));
    while (it != mState->entries.end() && it->first.sameKey(oldKey)) {
        auto next = std::next(it);
        moved.emplace_back(it->first, it->second);
        mState->erase(it);
        it = next;
    }
    for (auto& [slot, entry] : moved) {
        Slot s = slot;
        s.setKey(newKey);
        mState->store(s, entry.image, entry.serial);
    }
}

uint64_t TessolBrowserCache::maxBytes() const {
    QMutexLocker lock(&mState->lock);
    return mState->maxBytes;
}

void TessolBrowserCache::setMaxBytes(uint64_t bytes) {
    QMutexLocker lock(&mState->lock);
    mState->maxBytes = bytes ? bytes : (uint64_t(256) << 20);
    // A lower limit takes effect at once instead of at the next store.
    mState->evict();
}

uint64_t TessolBrowserCache::byteCount() const {
    QMutexLocker lock(&mState->lock);
    return mState->bytes;
}

int32_t TessolBrowserCache::imageCount() const {
    QMutexLocker lock(&mState->lock);
    return int32_t(mState->entries.size());
}

// Counts resizes carried out, including those whose result was dropped because the queue was
// cleared meanwhile.
int64_t TessolBrowserCache::resizeCount() const {
    return mState->resizes.load();
}

int64_t TessolBrowserCache::resizesOnGuiThread() const {
    return mState->guiResizes.load();
}

#include "vx/widgets/browser/moc_TessolBrowserCache.cpp"
