#include "brsetitemgridorderundocmd.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

#include "brgridcontrollerbase.h"
#include "ibrcontroller.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"

namespace {} // namespace

BRSetItemGridOrderUndoCmd::BRSetItemGridOrderUndoCmd(IBRController* browseController,
                                                     BRGridControllerBase* gridController,
                                                     const VXExploreKey& containerKey,
                                                     const VXExploreKey& targetKey, bool insertAfter,
                                                     const QList<VXExploreKey>& movedKeys,
                                                     bool switchToUserOrder, bool descending)
    : mTargetKey(targetKey), mInsertAfter(insertAfter), mMovedKeys(movedKeys), mContainerKey(containerKey),
      mSwitchToUserOrder(switchToUserOrder), mDescending(descending), mBrowseController(browseController),
      mGridController(gridController), mService(VXExploreService::sharedInstanceAddRef()) {
    setObjectName(QStringLiteral("BRSetItemGridOrderUndoCmd"));
    setText(QObject::tr("Change Photo Order"));
}

BRSetItemGridOrderUndoCmd::~BRSetItemGridOrderUndoCmd() {
    if (mContainer) mContainer->Release();
    if (mService) mService->Release();
}

VXResult BRSetItemGridOrderUndoCmd::prepare() {
    if (!mContainerKey.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mService) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    if (mContainer) {
        mContainer->Release();
        mContainer = nullptr;
    }
    if (VXResult err = mService->readCopy(mContainerKey, 0, &mContainer)) return VX_LOG_EVENT(err);
    if (!mContainer) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    VXExploreItemLocker lock(mContainer);
    return VX_LOG_EVENT(mContainer->getChildrenOrder(mSavedOrder));
}

void BRSetItemGridOrderUndoCmd::redo() {
    mUndoing = false;
    run();
    if (mGridController) mGridController->reinitGrid();
}

void BRSetItemGridOrderUndoCmd::undo() {
    mUndoing = true;
    run();
    if (mGridController) mGridController->reinitGrid();
}

void BRSetItemGridOrderUndoCmd::run() {
    if (mUndoing) {
        mResult = restore();
    } else {
        mResult = apply();
        // A failed apply leaves the catalog in the saved order.
        if (mResult != kVXNoErr) mResult = restore();
    }
    if (mBrowseController) mBrowseController->resort(1);
}

QList<VXExploreKey> BRSetItemGridOrderUndoCmd::reorderedKeys(const QMap<VXExploreKey, int32_t>& order,
                                                             const QList<VXExploreKey>& movedKeys,
                                                             const VXExploreKey& target, bool insertAfter,
                                                             bool descending, bool* targetMissing) {
    if (targetMissing) *targetMissing = false;
    // By position, then by key: children that share a position all stay
    // (each gets a position of its own below).
    QList<QPair<int32_t, VXExploreKey>> byPosition;
    byPosition.reserve(order.size());
    for (auto it = order.constBegin(); it != order.constEnd(); ++it)
        byPosition.append({it.value(), it.key()});
    std::stable_sort(byPosition.begin(), byPosition.end(),
                     [](const QPair<int32_t, VXExploreKey>& a, const QPair<int32_t, VXExploreKey>& b) {
                         if (a.first != b.first) return a.first < b.first;
                         return a.second < b.second;
                     });
    // The moved keys, each once, in their own order.
    QSet<QString> movedSet;
    QList<VXExploreKey> moved;
    for (const VXExploreKey& key : movedKeys) {
        const QString id = key.value();
        if (movedSet.contains(id)) continue;
        movedSet.insert(id);
        moved.append(key);
    }
    QList<VXExploreKey> list;
    list.reserve(byPosition.size() + moved.size());
    for (const auto& entry : byPosition)
        if (!movedSet.contains(entry.second.value())) list.append(entry.second);
    if (descending) std::reverse(list.begin(), list.end());
    int insertAt = 0;
    if (target.isValid()) {
        const int index = list.indexOf(target);
        if (index < 0) {
            if (targetMissing) *targetMissing = true;
            return {};
        }
        insertAt = index + (insertAfter ? 1 : 0);
    }
    for (int i = 0; i < moved.size(); ++i)
        list.insert(insertAt++, moved[i]);
    if (descending) std::reverse(list.begin(), list.end());
    return list;
}

VXResult BRSetItemGridOrderUndoCmd::seedOrder(VXExploreResultView* view) {
    // The rows in the order shown, each with its grouped JPEG (read at once:
    // asking the view key by key costs a scan of the set per key).
    std::vector<VXExploreResultRow> shown = view->rows();
    // Positions run in ascending order; in a descending grid the photo shown
    // first takes the last one, so the grid keeps what the user saw.
    if (mDescending) std::reverse(shown.begin(), shown.end());
    if (VXResult err = mContainer->clearChildrenOrder()) return VX_LOG_EVENT(err);
    int32_t position = 0;
    for (const VXExploreResultRow& row : shown) {
        // The JPEG follows its raw photo, in either direction.
        if (VXResult err = mContainer->setChildOrder(row.key, position++)) return VX_LOG_EVENT(err);
        if (row.partner.isValid())
            if (VXResult err = mContainer->setChildOrder(row.partner, position++)) return VX_LOG_EVENT(err);
    }
    return VX_LOG_EVENT(mContainer->getChildrenOrder(mSavedOrder));
}

VXResult BRSetItemGridOrderUndoCmd::apply() {
    if (!mContainer || !mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    VXExploreResultView* view = mGridController ? mGridController->resultView() : nullptr;
    if (!view) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    view->AddRef();
    VXExploreResultViewOwner heldView(view);
    {
        VXExploreItemLocker lock(mContainer);
        if (mSwitchToUserOrder || mSavedOrder.isEmpty())
            if (VXResult err = seedOrder(view)) return err;
        // A drop beside a raw photo with a grouped JPEG lands beside the pair
        // as the grid shows it: after the JPEG (ascending) or before it
        // (descending), never between the two.
        VXExploreKey target = mTargetKey;
        if (target.isValid() && mInsertAfter != mDescending) {
            const VXExploreKey jpeg = view->groupedJpgKeyForRawKey(target);
            if (jpeg.isValid()) target = jpeg;
        }
        bool missing = false;
        const QList<VXExploreKey> list =
            reorderedKeys(mSavedOrder, mMovedKeys, target, mInsertAfter, mDescending, &missing);
        // Dropped onto one of the dragged photos: nothing moves.
        if (missing) return kVXNoErr;
        if (VXResult err = mContainer->clearChildrenOrder()) return VX_LOG_EVENT(err);
        for (int i = 0; i < list.size(); ++i)
            if (VXResult err = mContainer->setChildOrder(list[i], i)) return VX_LOG_EVENT(err);
    }
    return VX_LOG_EVENT(mService->update(mContainer, 0, QString()));
}

VXResult BRSetItemGridOrderUndoCmd::restore() {
    if (!mContainer || !mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    {
        VXExploreItemLocker lock(mContainer);
        if (VXResult err = mContainer->clearChildrenOrder()) return VX_LOG_EVENT(err);
        for (auto it = mSavedOrder.constBegin(); it != mSavedOrder.constEnd(); ++it)
            if (VXResult err = mContainer->setChildOrder(it.key(), it.value())) return VX_LOG_EVENT(err);
    }
    return VX_LOG_EVENT(mService->update(mContainer, 0, QString()));
}

#include "moc_brsetitemgridorderundocmd.cpp"
