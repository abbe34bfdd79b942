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
    mCancelled = true;
    wait();
    if (mService) mService->Release();
}

QStringList BRKeywordsStatsTask::photoKeywords(const QStringList& flat, const QStringList& hierarchical) {
    QStringList out;
    QSet<QString> seen;
    auto add = [&](const QString& k) {
        QString key = VXExploreHierarchicalKeywordsModel::condenseHierarchicalKeyword(k);
        if (key.isEmpty()) return;
        key += QChar('|');
        if (seen.contains(key)) return;
        seen.insert(key);
        out << key;
    };
    for (const QString& h : hierarchical)
        add(h);
    for (const QString& f : flat)
        if (!VXExploreHierarchicalKeywordsModel::keywordInHierarchicalList(f, hierarchical)) add(f);
    return out;
}

bool BRKeywordsStatsTask::compute(BRKeywordsStats* stats) {
    stats->clear();
    if (!mService) return false;
    const QSet<VXExploreKey> selection(mSelectionKeys.begin(), mSelectionKeys.end());
    for (const VXExploreKey& key : std::as_const(mViewKeys)) {
        if (mCancelled) return false;
        const bool selected = selection.contains(key);
        VXExploreBaseItem* read = nullptr;
        const VXResult err = mService->readCopy(key, 64, &read);
        if (err && err != kVXErrNotFound) VX_LOG_EVENT(err);
        VXExploreBaseItemOwner item(read);
        if (!item.get() || !item.get()->hasMetadata()) continue;
        const int32_t type = item.get()->type();
        if (type != kVXExploreItemPhoto && type != kVXExploreItemVersion && type != kVXExploreItemVideo)
            continue;
        QStringList flat, hierarchical;
        {
            VXExploreItemLocker lock(item.get());
            flat = item.get()->metadata().keywords;
            hierarchical = item.get()->metadata().hierarchicalKeywords;
        }
        for (const QString& k : photoKeywords(flat, hierarchical)) {
            BRKeywordsStatsEntry& e = (*stats)[k];
            ++e.count;
            if (selected) ++e.selectedCount;
        }
    }
    const int selectionSize = int(selection.size());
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
