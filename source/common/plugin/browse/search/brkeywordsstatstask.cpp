/*
 * Tallies how many photos carry a keyword and how many of those are selected, on the task's own
 * thread or on the caller's. The read hands over one photo at a time; its type is checked, its two
 * keyword lists are merged, and the counts go into a map keyed by keyword. Check states are worked
 * out after the read, since they need the final counts. An atomic flag stops the work early and
 * holds back the signal.
 */
#include "brkeywordsstatstask.h"

#include <QSet>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

namespace {
const int kRegistered = [] {
    qRegisterMetaType<BRKeywordsStatsEntry>("BRKeywordsStatsEntry");
    qRegisterMetaType<BRKeywordsStats>("BRKeywordsStats");
    qRegisterMetaType<BRKeywordsStats>("QMap<QString,BRKeywordsStatsEntry>");
    return 0;
}();
} // namespace

BRKeywordsStatsTask::BRKeywordsStatsTask(const QList<VXExploreKey>& viewKeys,
                                         const QList<VXExploreKey>& selectionKeys, VXExploreService* service)
    : mViewKeys(viewKeys), mSelectionKeys(selectionKeys),
      mService(service ? service : VXExploreService::sharedInstance()) {
    (void)kRegistered;
    if (mService) mService->AddRef();
}

BRKeywordsStatsTask::~BRKeywordsStatsTask() {
    // The order matters: the flag lets a running compute stop at its next photo, the wait outlasts
    // it, and the service is released after the thread has stopped using it.
    mCancelled = true;
    wait();
    if (mService) mService->Release();
}

QStringList BRKeywordsStatsTask::photoKeywords(const QStringList& flat, const QStringList& hierarchical) {
    // A flat keyword that is a level of one of the photo's paths is the same
    // keyword as the path (the flat list holds each level).
    QStringList out = VXExploreHierarchicalKeywordsModel::photoKeywords(flat, hierarchical);
    for (QString& key : out)
        key += QChar('|');
    return out;
}

bool BRKeywordsStatsTask::compute(BRKeywordsStats* stats) {
    stats->clear();
    if (!mService) return false;
    // A set makes the lookup per photo cheap and counts a key listed twice in the selection once,
    // which the size compared below relies on.
    const QSet<VXExploreKey> selection(mSelectionKeys.begin(), mSelectionKeys.end());
    // The keyword lists alone, a few hundred photos a statement; a cancel
    // stops the read between two photos.
    const VXResult err =
        mService->readKeywordLists(mViewKeys, [&](const VXExploreKey& key, int32_t type,
                                                  const QStringList& flat, const QStringList& hierarchical) {
            if (mCancelled) return false;
            if (type != kVXExploreItemPhoto && type != kVXExploreItemVersion && type != kVXExploreItemVideo)
                return true;
            const bool selected = selection.contains(key);
            for (const QString& k : photoKeywords(flat, hierarchical)) {
                BRKeywordsStatsEntry& e = (*stats)[k];
                ++e.count;
                if (selected) ++e.selectedCount;
            }
            return true;
        });
    if (err) VX_LOG_EVENT(err);
    if (mCancelled) return false;
    const int selectionSize = int(selection.size());
    // With 3 photos selected, a keyword with selectedCount 3 gets state 2, one with 1 or 2 gets
    // state 3, and one with 0 keeps the default 1. The size test stops 0 == 0 from passing as
    // "all" when nothing is selected.
    for (BRKeywordsStatsEntry& e : *stats) {
        if (selectionSize > 0 && e.selectedCount == selectionSize)
            e.state = 2;
        else if (e.selectedCount > 0)
            e.state = 3;
    }
    return !mCancelled;
}

void BRKeywordsStatsTask::run() {
    BRKeywordsStats stats;
    if (compute(&stats) && !mCancelled) emit keywordStatsReady(stats);
}
