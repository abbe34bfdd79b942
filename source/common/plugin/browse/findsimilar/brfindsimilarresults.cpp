/*
 * Holds the groups a search finds, merges those that overlap, orders them and turns them into
 * browser items. A group keeps its photos twice, as a list for the order and as a set for quick
 * membership tests, and changes both under one lock. Each pointer in the list of groups owns one
 * reference, taken by appendGroup() and given up by consolidateGroups() or the destructor. Merging
 * comes before sorting, because it picks survivors by list order, and buildScene() shows the
 * groups in whatever order they then stand.
 */
#include "brfindsimilarresults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

// --- Groups

void BRFindSimilarResultsGroup::addKey(const VXExploreKey& key) {
    QMutexLocker lock(&mMutex);
    if (mMembers.contains(key)) return;
    mMembers.insert(key);
    mKeys.append(key);
}

void BRFindSimilarResultsGroup::addKeys(const QList<VXExploreKey>& keys) {
    // The insert is spelled out instead of calling addKey(), which would lock the same
    // non-recursive mutex again and hang.
    QMutexLocker lock(&mMutex);
    for (const VXExploreKey& key : keys) {
        if (mMembers.contains(key)) continue;
        mMembers.insert(key);
        mKeys.append(key);
    }
}

void BRFindSimilarResultsGroup::removeKey(const VXExploreKey& key) {
    QMutexLocker lock(&mMutex);
    // The set tells whether the key was there, so a miss skips the linear search of the list. The
    // key's mark and score stay in their maps.
    if (mMembers.remove(key)) mKeys.removeOne(key);
}

bool BRFindSimilarResultsGroup::containsKey(const VXExploreKey& key) const {
    QMutexLocker lock(&mMutex);
    return mMembers.contains(key);
}

int32_t BRFindSimilarResultsGroup::keyCount() const {
    QMutexLocker lock(&mMutex);
    return int32_t(mKeys.size());
}

VXExploreKey BRFindSimilarResultsGroup::firstKey() const {
    QMutexLocker lock(&mMutex);
    return mKeys.isEmpty() ? VXExploreKey() : mKeys.first();
}

QList<VXExploreKey> BRFindSimilarResultsGroup::photoKeys() const {
    QMutexLocker lock(&mMutex);
    return mKeys;
}

void BRFindSimilarResultsGroup::setGroupLabel(const QString& label) {
    QMutexLocker lock(&mMutex);
    mLabel = label;
}

QString BRFindSimilarResultsGroup::groupLabel() const {
    QMutexLocker lock(&mMutex);
    return mLabel;
}

bool BRFindSimilarResultsGroup::isMarked(const VXExploreKey& key) {
    QMutexLocker lock(&mMutex);
    // operator[] inserts a missing key, which is why this method is not const and why buildScene()
    // uses value() instead.
    return mMarks[key];
}

void BRFindSimilarResultsGroup::setMarked(const VXExploreKey& key, bool marked) {
    QMutexLocker lock(&mMutex);
    mMarks[key] = marked;
}

int32_t BRFindSimilarResultsGroup::score(const VXExploreKey& key) {
    QMutexLocker lock(&mMutex);
    return mScores[key];
}

void BRFindSimilarResultsGroup::setScore(const VXExploreKey& key, int32_t score) {
    QMutexLocker lock(&mMutex);
    mScores[key] = score;
}

void BRFindSimilarResultsGroup::sortKeys(const QHash<VXExploreKey, QString>& paths) {
    QMutexLocker lock(&mMutex);
    std::sort(mKeys.begin(), mKeys.end(), [&paths](const VXExploreKey& a, const VXExploreKey& b) {
        // std::sort needs a strict order, so a key compared with itself must give false.
        if (a == b) return false;
        return NaturalStringCaseInsensitiveCompareLessThan(paths.value(a), paths.value(b));
    });
}

// --- Results

BRFindSimilarResults::~BRFindSimilarResults() {
    for (BRFindSimilarResultsGroup* group : mGroups)
        group->Release();
}

void BRFindSimilarResults::appendGroup(BRFindSimilarResultsGroup* group) {
    if (!group) return;
    group->AddRef();
    QMutexLocker lock(&mMutex);
    mGroups.append(group);
}

BRFindSimilarResultsGroup* BRFindSimilarResults::groupWithKey(const VXExploreKey& key) const {
    QMutexLocker lock(&mMutex);
    for (auto it = mGroups.crbegin(); it != mGroups.crend(); ++it) {
        // The reference is taken while the list is still locked, so a merge cannot release the
        // group before the caller owns it.
        if ((*it)->containsKey(key)) {
            (*it)->AddRef();
            return *it;
        }
    }
    return nullptr;
}

uint32_t BRFindSimilarResults::countGroups() const {
    QMutexLocker lock(&mMutex);
    return uint32_t(mGroups.size());
}

uint32_t BRFindSimilarResults::countPhotos() const {
    // Groups {A,B} and {B,C} count 4 here, while allKeys() returns 3 keys.
    QList<BRFindSimilarResultsGroup*> list = groups();
    uint32_t n = 0;
    for (BRFindSimilarResultsGroup* group : list)
        n += uint32_t(group->keyCount());
    return n;
}

QList<VXExploreKey> BRFindSimilarResults::allKeys() const {
    QMutexLocker lock(&mMutex);
    QList<VXExploreKey> keys;
    QSet<VXExploreKey> seen;
    for (BRFindSimilarResultsGroup* group : mGroups) {
        for (const VXExploreKey& key : group->photoKeys()) {
            if (seen.contains(key)) continue;
            seen.insert(key);
            keys.append(key);
        }
    }
    return keys;
}

QList<BRFindSimilarResultsGroup*> BRFindSimilarResults::groups() const {
    QMutexLocker lock(&mMutex);
    return mGroups;
}

namespace {

int32_t findRoot(std::vector<int32_t>& parent, int32_t i) {
    // Each step points a node at its grandparent, which shortens later walks. With parents 0,0,1,2
    // a search from 3 goes to 1, then 0, and leaves 0,0,1,1.
    while (parent[size_t(i)] != i) {
        parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        i = parent[size_t(i)];
    }
    return i;
}

} // namespace

bool BRFindSimilarResults::consolidateGroups(VXProgress* progress, int32_t* mergedOut) {
    QMutexLocker lock(&mMutex);
    QElapsedTimer timer;
    timer.start();
    VXProgressDoProgressBeginStage(
        progress, QCoreApplication::translate("BRFindSimilarResults", "Merging results").toUtf8().constData(),
        0);
    // Groups that share a photo form one set (union by photo); each set
    // becomes the first of its groups in list order, which takes the keys
    // of the others in their list order. One pass over the keys, where
    // merging pair by pair and starting over after each merge grew with
    // the square of the groups: the same groups, the same merged count.
    const int32_t n = int32_t(mGroups.size());
    std::vector<int32_t> parent(static_cast<size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    // Maps each key to the first group seen with it; a later group holding the key is joined to
    // that one.
    QHash<VXExploreKey, int32_t> owner;
    bool cancelled = false;
    for (int32_t g = 0; g < n && !cancelled; ++g) {
        // The cancel is tested at groups 0, 300, 600 and so on, and only in this pass, which
        // changes no group. A cancel seen here therefore leaves the list as it was, with a merged
        // count of 0.
        if (g % 300 == 0 && VXProgressGetCancel(progress)) {
            cancelled = true;
            break;
        }
        BRFindSimilarResultsGroup* group = mGroups[g];
        QMutexLocker groupLock(&group->mMutex);
        for (const VXExploreKey& key : group->mKeys) {
            auto it = owner.find(key);
            if (it == owner.end()) {
                owner.insert(key, g);
                continue;
            }
            // Take {A,B}, {C}, {B,C}: at group 2, B joins it to root 0, then C joins root 1 to
            // root 0, so all three end in group 0 and two are merged away.
            const int32_t a = findRoot(parent, it.value());
            const int32_t b = findRoot(parent, g);
            // The earlier group is the root, so each set keeps its first.
            if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
        }
    }
    int32_t merged = 0;
    if (!cancelled) {
        QList<BRFindSimilarResultsGroup*> kept;
        for (int32_t g = 0; g < n; ++g) {
            // A root is never later than its members, so it is already in the kept list when they
            // reach it.
            const int32_t root = findRoot(parent, g);
            BRFindSimilarResultsGroup* group = mGroups[g];
            if (root == g) {
                kept.append(group);
                continue;
            }
            // photoKeys() returns a copy and unlocks before addKeys() locks the root, so two group
            // mutexes are never held together. Only keys are carried over, not marks, scores or
            // label, so marking belongs after the merge.
            mGroups[root]->addKeys(group->photoKeys());
            group->Release();
            ++merged;
        }
        mGroups = kept;
    }
    VXLog("BRFindSimilarResults::consolidateGroups() consolidated %d in time %d.\n", merged,
          int(timer.elapsed()));
    if (mergedOut) *mergedOut = merged;
    return merged > 0;
}

bool BRFindSimilarResults::sortGroups(VXProgress*) {
    QElapsedTimer timer;
    timer.start();
    // Each photo's path is read once, in one catalog read of them all,
    // rather than two item reads for every comparison of the sort.
    const QList<VXExploreKey> keys = allKeys();
    QHash<VXExploreKey, QString> paths;
    // Without a catalog, or when the read fails, the paths stay empty and the sorts below still
    // run.
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
        QHash<QString, VXExploreKey> byGuid;
        for (const VXExploreKey& key : keys)
            byGuid.insert(key.value(), key);
        QList<VXExploreBaseItem*> items;
        if (catalog->readCopy(keys, 64 | kVXExploreReadWithoutMetadata, &items) == kVXNoErr) {
            for (VXExploreBaseItem* item : items) {
                {
                    // The inner braces end this lock before the item is released; the locker must
                    // not outlive the reference.
                    VXExploreItemLocker locker(item);
                    auto it = byGuid.constFind(item->guid());
                    if (it != byGuid.cend()) paths.insert(it.value(), item->path().platformSpecificPath());
                }
                item->Release();
            }
        }
    }
    // The keys are sorted before the groups, because the order of the groups depends on each one's
    // first key.
    QList<BRFindSimilarResultsGroup*> list = groups();
    for (BRFindSimilarResultsGroup* group : list)
        group->sortKeys(paths);
    {
        QMutexLocker lock(&mMutex);
        std::sort(mGroups.begin(), mGroups.end(),
                  [](BRFindSimilarResultsGroup* a, BRFindSimilarResultsGroup* b) {
                      // Groups are ordered by the key's own operator<, not by path; an empty group
                      // compares with a default key.
                      return a->firstKey() < b->firstKey();
                  });
    }
    VXLog("BRFindSimilarResults::sortGroups() time %d.\n", int(timer.elapsed()));
    return true;
}

VXResult BRFindSimilarResults::buildScene(TessolBrowserControllerScene** outScene,
                                          std::vector<uint8_t>* marks) const {
    // With no place for the scene nothing is built, and the marks are not even cleared.
    if (!outScene) return kVXNoErr;
    QMutexLocker lock(&mMutex);
    auto* scene = new TessolBrowserControllerScene();
    if (marks) marks->clear();
    for (BRFindSimilarResultsGroup* group : mGroups) {
        auto* header = new TessolBrowserModelItemSimilarGroup();
        QMutexLocker groupLock(&group->mMutex);
        header->setLabel(group->mLabel);
        scene->push_back(header);
        // Read in place: a copy of the list would copy every key.
        for (const VXExploreKey& key : std::as_const(group->mKeys)) {
            auto* file = new TessolBrowserModelItemFile();
            file->setKey(key);
            file->setCheckboxEnabled(true);
            header->addChild(file);
            file->Release();
            // One byte per file item, in the same order: with groups of 2 and 3 photos, marks[2]
            // belongs to the first photo of the second group.
            if (marks) marks->push_back(group->mMarks.value(key, false) ? 1 : 0);
        }
        header->Release();
    }
    *outScene = scene;
    return kVXNoErr;
}
