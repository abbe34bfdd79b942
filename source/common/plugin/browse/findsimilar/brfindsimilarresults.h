#pragma once
// The result of one find-similar search: an ordered list of groups, each
// the photos the search judged alike with a mark and a score per photo.
// The search's jobs fill it at the same time (groupWithKey, appendGroup,
// addKey, each under its own lock, so two jobs may open two groups for
// photos that belong together); consolidateGroups then merges every two
// groups that share a photo, sortGroups orders them, the search names them
// "Group 1", "Group 2", ... and auto-mark scores and marks their photos.
//
// Locks: the list mutex first, then one group mutex; no call holds two
// group mutexes. Marks and scores may be read and written from any thread.
// The names of the other callers (findGroup, addGroup, setName, groupCount,
// photoCount, createScene) are the same operations, listed with them.

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class TessolBrowserControllerScene;

class BRFindSimilarResultsGroup : public CBaseCore {
public:
    BRFindSimilarResultsGroup() = default;

    // Appends the key unless the group holds it.
    void addKey(const VXExploreKey& key);
    // Appends the keys of another group's list that this group lacks.
    void addKeys(const QList<VXExploreKey>& keys);
    // Removes the key (nothing when the group lacks it).
    void removeKey(const VXExploreKey& key);
    bool containsKey(const VXExploreKey& key) const;
    bool containsKeyUnlocked(const VXExploreKey& key) const { return mMembers.contains(key); }
    int32_t keyCount() const;
    int32_t keyCountUnlocked() const { return int32_t(mKeys.size()); }
    VXExploreKey firstKey() const;
    QList<VXExploreKey> photoKeys() const;

    void setGroupLabel(const QString& label);
    void setName(const QString& label) { setGroupLabel(label); }
    QString groupLabel() const;

    // A key never marked reads as false, never scored as 0 (and the default
    // is stored for it).
    bool isMarked(const VXExploreKey& key);
    // Hands the keys marked true, in key order, to a function under the
    // group's lock (the function must not call the group).
    template <typename Function> void forEachMarked(Function&& function) const {
        QMutexLocker lock(&mMutex);
        for (auto it = mMarks.cbegin(); it != mMarks.cend(); ++it)
            if (it.value()) function(it.key());
    }
    void setMarked(const VXExploreKey& key, bool marked);
    int32_t score(const VXExploreKey& key);
    void setScore(const VXExploreKey& key, int32_t score);

    // Orders the keys by the paths given (natural order, ignoring case; a
    // key without a path sorts first).
    void sortKeys(const QHash<VXExploreKey, QString>& paths);

private:
    ~BRFindSimilarResultsGroup() override = default;
    friend class BRFindSimilarResults;

    QString mLabel;
    QList<VXExploreKey> mKeys;
    QMap<VXExploreKey, bool> mMarks;
    QMap<VXExploreKey, int32_t> mScores;
    QSet<VXExploreKey> mMembers;
    mutable QMutex mMutex;
};

class BRFindSimilarResults : public CBaseCore {
public:
    BRFindSimilarResults() = default;

    // Takes a reference to the group and appends it.
    void appendGroup(BRFindSimilarResultsGroup* group);
    void addGroup(BRFindSimilarResultsGroup* group) { appendGroup(group); }
    // The last group in list order that holds the key, with a reference for
    // the caller; null when none does.
    BRFindSimilarResultsGroup* groupWithKey(const VXExploreKey& key) const;
    BRFindSimilarResultsGroup* findGroup(const VXExploreKey& key) const { return groupWithKey(key); }
    uint32_t countGroups() const;
    uint32_t groupCount() const { return countGroups(); }
    // Keys summed over the groups (a photo in two groups counts twice).
    uint32_t countPhotos() const;
    uint32_t photoCount() const { return countPhotos(); }
    // Every key once, groups in order, keys in group order.
    QList<VXExploreKey> allKeys() const;
    // The groups without references (valid while this result holds them).
    QList<BRFindSimilarResultsGroup*> groups() const;

    // Merges every two groups that share a photo, until no photo lies in
    // two groups: the group that comes first keeps its place and takes the
    // other's keys it lacks. Begins the stage "Merging results" and stops
    // when the progress is cancelled (the merges made so far stay). True
    // when it merged anything; `merged` (may be null) counts the groups
    // merged away.
    bool consolidateGroups(VXProgress* progress, int32_t* merged = nullptr);
    // Orders each group's keys by the photos' paths (natural order,
    // ignoring case; each path read once from the shared catalog), then the
    // groups by their first keys. Always true.
    bool sortGroups(VXProgress* progress);
    // The groups as grid items: a scene (one reference for the caller) of
    // one similar-group item per group, labelled with its name, holding one
    // file item with its check box per photo. Always 0. With `marks`, each
    // photo's mark in its group (1 marked), photo after photo in scene
    // order, read in the same pass.
    VXResult buildScene(TessolBrowserControllerScene** outScene, std::vector<uint8_t>* marks = nullptr) const;
    VXResult createScene(TessolBrowserControllerScene** outScene) const { return buildScene(outScene); }

    // The photos a search with a time gap left out because they have no
    // capture date (a pair is compared only when both have one), so the
    // window can say why they are in no group.
    void setUndatedLeftOut(int32_t count) { mUndatedLeftOut.store(count); }
    int32_t undatedLeftOut() const { return mUndatedLeftOut.load(); }

private:
    ~BRFindSimilarResults() override;

    mutable QMutex mMutex;
    QList<BRFindSimilarResultsGroup*> mGroups;
    std::atomic<int32_t> mUndatedLeftOut{0};
};
