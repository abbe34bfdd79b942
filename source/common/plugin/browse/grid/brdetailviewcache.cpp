/*
 * Maps photo keys to counted document and controller references behind one read-write lock.
 * Writers move outgoing references to a local list under the lock and release them after it;
 * readers take the caller's reference while the read lock still keeps the entry in place. insert
 * ends in the budget pass of trim, while reduce is run by the single-shot timer if its pending
 * flag is still set. The capacity starts at zero, so until setCapacity is called an insertion
 * leaves no photo but the inserted one.
 */
#include "brdetailviewcache.h"

#include <QCoreApplication>
#include <QReadLocker>
#include <QThread>
#include <QWriteLocker>
#include <algorithm>
#include <limits>
#include <vector>

#include "vx/core/VXProcess.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"

namespace {

// The weight follows the fullSize flag, whereas lookup and isFullSize answer from the preview
// kind. An entry inserted with kind kFullSize and the flag off is reported as full size but weighs
// 300.
int32_t weightOf(const BRDetailViewCacheEntry& entry) {
    return entry.fullSize ? BRDetailViewCache::kFullSizeWeight : BRDetailViewCache::kOtherWeight;
}

// Entries taken out under the lock are released after it: a document or a
// controller that goes away may take its time, and must never find the lock
// held when something it owns looks at the cache.
using Dropped = std::vector<BRDetailViewCacheEntry>;

void releaseAll(Dropped& dropped) {
    for (BRDetailViewCacheEntry& entry : dropped) {
        VXDocRelease(entry.document);
        if (entry.stackController) entry.stackController->Release();
    }
    dropped.clear();
}

} // namespace

BRDetailViewCache::BRDetailViewCache() {
    mClearTimer = new QTimer(this);
    mClearTimer->setObjectName(QStringLiteral("mClearTimer"));
    mClearTimer->setSingleShot(true);
    // cancelClearTimer may come from another thread, and a QTimer must be stopped on its own; the
    // queued connection carries the stop there.
    connect(this, &BRDetailViewCache::cancelClearTimerSignal, this, &BRDetailViewCache::onCancelClearTimer,
            Qt::QueuedConnection);
    connect(mClearTimer, &QTimer::timeout, this, &BRDetailViewCache::onClearTimeout, Qt::DirectConnection);
}

BRDetailViewCache::~BRDetailViewCache() {
    reduce();
    // Entries marked not releasable hold their references too; nobody can
    // ask for them any more.
    Dropped dropped;
    {
        QWriteLocker locker(&mLock);
        for (auto& [key, entry] : mEntries)
            dropped.push_back(entry);
        // The copies now carry the references. Clearing the map releases nothing by itself, as the
        // entries are plain structs.
        mEntries.clear();
    }
    releaseAll(dropped);
}

BRDetailViewCache* BRDetailViewCache::sharedInstance() {
    // A function-local static: a load thread that gets here first cannot
    // make a second one. The clear timer belongs to the application's thread.
    static BRDetailViewCache* const instance = []() {
        auto* cache = new BRDetailViewCache();
        QCoreApplication* app = QCoreApplication::instance();
        // The timer is a child of the cache and moves along with it. The move has to be made by
        // the object's current thread, which this is, as the cache was just created here.
        if (app && app->thread() != QThread::currentThread()) cache->moveToThread(app->thread());
        return cache;
    }();
    return instance;
}

void BRDetailViewCache::setCapacity(int64_t bytes) {
    // Integer division drops the remainder: 1572864 bytes give a budget of 1.
    const int64_t mib = bytes / 1048576;
    mCapacity.store(int32_t(std::clamp<int64_t>(mib, 0, std::numeric_limits<int32_t>::max())));
}

void BRDetailViewCache::insert(const VXExploreKey& key, VXDocRef document, bool settingsBurned,
                               int32_t previewKind, int32_t serial, VXCoreStackDocCtrlr* stackController,
                               bool fullSize, bool displayProfileApplied) {
    // An update replaces both objects, so a null controller passed with a document drops the
    // cached controller instead of keeping it.
    if (document || stackController) {
        // Retain the new objects before the old ones go: they may be the same.
        VXDocRetain(document);
        if (stackController) stackController->AddRef();
        Dropped dropped;
        {
            QWriteLocker locker(&mLock);
            auto it = mEntries.find(key);
            if (it == mEntries.end()) {
                it = mEntries.emplace(key, BRDetailViewCacheEntry()).first;
            } else {
                BRDetailViewCacheEntry old;
                // The two references are all that releaseAll reads, so the other facts of the old
                // entry are not copied.
                old.document = it->second.document;
                old.stackController = it->second.stackController;
                dropped.push_back(old);
            }
            BRDetailViewCacheEntry& entry = it->second;
            // Renewed on updates too, which makes a photo stored again the newest. Lookups leave
            // it alone: eviction goes by storing order, not by last use.
            entry.sequence = VXUtilsAtomicIncrement32(&mSequence);
            entry.serial = serial;
            entry.document = document;
            entry.settingsBurned = settingsBurned;
            entry.stackController = stackController;
            entry.previewKind = previewKind;
            entry.fullSize = fullSize;
            entry.displayProfileApplied = displayProfileApplied;
        }
        releaseAll(dropped);
    }
    // trim takes the write lock itself and the lock is not recursive, so the locked block above
    // must have ended.
    trim(key);
}

void BRDetailViewCache::store(const VXExploreKey& key, VXDocRef document, bool settingsBurned, int32_t serial,
                              VXCoreStackDocCtrlr* stackController, bool fullSize) {
    insert(key, document, settingsBurned, fullSize ? kFullSize : kPreviewKindNone, serial, stackController,
           fullSize, false);
}

void BRDetailViewCache::lookup(const VXExploreKey& key, VXDocRef& document, bool& settingsBurned,
                               int32_t& serial, VXCoreStackDocCtrlr*& stackController, bool& fullSize) const {
    QReadLocker locker(&mLock);
    settingsBurned = false;
    fullSize = false;
    const auto it = mEntries.find(key);
    if (it == mEntries.end()) return;
    const BRDetailViewCacheEntry& entry = it->second;
    serial = entry.serial;
    document = VXDocRetain(entry.document);
    settingsBurned = entry.settingsBurned;
    stackController = entry.stackController;
    if (stackController) stackController->AddRef();
    fullSize = entry.previewKind == kFullSize;
}

void BRDetailViewCache::lookupEntry(const VXExploreKey& key, VXDocRef& document, bool& settingsBurned,
                                    int32_t& serial, VXCoreStackDocCtrlr*& stackController,
                                    int32_t& previewKind, bool& displayProfileApplied) const {
    QReadLocker locker(&mLock);
    settingsBurned = false;
    const auto it = mEntries.find(key);
    if (it == mEntries.end()) return;
    const BRDetailViewCacheEntry& entry = it->second;
    document = VXDocRetain(entry.document);
    settingsBurned = entry.settingsBurned;
    serial = entry.serial;
    stackController = entry.stackController;
    if (stackController) stackController->AddRef();
    previewKind = entry.previewKind;
    displayProfileApplied = entry.displayProfileApplied;
}

bool BRDetailViewCache::contains(const VXExploreKey& key) const {
    QReadLocker locker(&mLock);
    return mEntries.count(key) != 0;
}

bool BRDetailViewCache::previewKind(const VXExploreKey& key, int32_t& kind) const {
    QReadLocker locker(&mLock);
    kind = kPreviewKindNone;
    const auto it = mEntries.find(key);
    if (it == mEntries.end()) return false;
    kind = it->second.previewKind;
    return true;
}

bool BRDetailViewCache::isFullSize(const VXExploreKey& key, bool& fullSize) const {
    QReadLocker locker(&mLock);
    fullSize = false;
    const auto it = mEntries.find(key);
    if (it == mEntries.end()) return false;
    fullSize = it->second.previewKind == kFullSize;
    return true;
}

int32_t BRDetailViewCache::count() const {
    QReadLocker locker(&mLock);
    return int32_t(mEntries.size());
}

void BRDetailViewCache::remove(const VXExploreKey& key) {
    Dropped dropped;
    {
        QWriteLocker locker(&mLock);
        const auto it = mEntries.find(key);
        if (it == mEntries.end()) return;
        dropped.push_back(it->second);
        mEntries.erase(it);
    }
    releaseAll(dropped);
}

void BRDetailViewCache::releaseDocController(const VXExploreKey& key) {
    VXCoreStackDocCtrlr* controller = nullptr;
    {
        QWriteLocker locker(&mLock);
        const auto it = mEntries.find(key);
        if (it == mEntries.end()) return;
        controller = it->second.stackController;
        // The entry stays even if it now holds nothing: contains still finds it and its weight
        // still counts against the budget.
        it->second.stackController = nullptr;
    }
    if (controller) controller->Release();
}

void BRDetailViewCache::setReleasable(const VXExploreKey& key, bool releasable) {
    QWriteLocker locker(&mLock);
    // An entry created here weighs 300 like any other that is not full size, although it holds no
    // document.
    mEntries[key].releasable = releasable;
}

void BRDetailViewCache::reduce() {
    Dropped dropped;
    {
        QWriteLocker locker(&mLock);
        for (auto it = mEntries.begin(); it != mEntries.end();) {
            if (it->second.releasable) {
                dropped.push_back(it->second);
                it = mEntries.erase(it);
            } else {
                ++it;
            }
        }
    }
    releaseAll(dropped);
}

// The releasable mark is not looked at here: it protects an entry from the timed clearing, not
// from the budget.
void BRDetailViewCache::trim(const VXExploreKey& keep) {
    Dropped dropped;
    {
        QWriteLocker locker(&mLock);
        if (mEntries.empty()) return;
        struct Candidate {
            VXExploreKey key;
            int32_t sequence;
            int32_t weight;
        };
        // The order is worked out on a copy of the keys, so entries can be erased from the map
        // while the list is walked.
        std::vector<Candidate> order;
        order.reserve(mEntries.size());
        int64_t total = 0;
        for (const auto& [key, entry] : mEntries) {
            order.push_back({key, entry.sequence, weightOf(entry)});
            total += weightOf(entry);
        }
        // Most recently stored first; the back is the next to go.
        std::stable_sort(order.begin(), order.end(),
                         [](const Candidate& a, const Candidate& b) { return a.sequence > b.sequence; });
        const int64_t capacity = mCapacity.load();
        // With capacity 1000 and A (500, oldest), B (300) and C (500) the total is 1300: A goes,
        // 800 remain and the loop ends. If A is the photo to keep, it is passed over and B goes,
        // which leaves exactly 1000. A kept photo heavier than the whole budget empties the cache
        // of the others and stays.
        while (total > capacity && !order.empty()) {
            const Candidate last = order.back();
            order.pop_back();
            if (last.key == keep) continue; // stays, and so does its weight
            const auto it = mEntries.find(last.key);
            dropped.push_back(it->second);
            mEntries.erase(it);
            total -= last.weight;
        }
    }
    releaseAll(dropped);
}

void BRDetailViewCache::startClearTimer() {
    mPendingClear.store(true);
    mClearTimer->start(mClearInterval);
}

void BRDetailViewCache::cancelClearTimer() {
    // The flag changes at once on the calling thread, while the timer's stop has to wait for the
    // other thread's event loop.
    mPendingClear.store(false);
    emit cancelClearTimerSignal();
}

void BRDetailViewCache::onCancelClearTimer() {
    mClearTimer->stop();
}

void BRDetailViewCache::onClearTimeout() {
    // A timeout can fire between a cancel and its queued stop; the cleared flag then keeps the
    // entries.
    if (mPendingClear.load()) reduce();
}

#include "moc_brdetailviewcache.cpp"
