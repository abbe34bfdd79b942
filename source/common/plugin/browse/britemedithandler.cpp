#include "britemedithandler.h"

#include "brgridcontrollerbase.h"
#include "brutils.h"
#include "vx/core/VXLog.h"

BRItemEditHandler::BRItemEditHandler(BRGridControllerBase* grid) : mGrid(grid) {}

BRItemEditHandler::~BRItemEditHandler() = default;

QList<VXExploreKey> BRItemEditHandler::targetKeys(const VXExploreKey& key) const {
    QList<VXExploreKey> keys;
    if (!mGrid || !key.isValid()) return keys;
    mGrid->getMetadataActionSelection(key, keys);
    return keys;
}

bool BRItemEditHandler::setRating(const VXExploreKey& key, int32_t rating) {
    if (rating < 0 || rating > 5) return false;
    IBRController* owner = mGrid ? mGrid->owner() : nullptr;
    const QList<VXExploreKey> keys = targetKeys(key);
    if (!owner || keys.isEmpty()) return false;
    return owner->setRating(keys, rating);
}

bool BRItemEditHandler::setColorLabel(const VXExploreKey& key, const QString& label) {
    // "None" (and an empty name) clears the label; other names must be
    // labels the grid offers.
    QString name = label;
    if (name == QLatin1String("None")) name.clear();
    if (!name.isEmpty()) {
        bool known = false;
        for (const auto& item : BRUtils::filterMenuItems())
            known = known || item.first == name;
        if (!known) return false;
    }
    IBRController* owner = mGrid ? mGrid->owner() : nullptr;
    const QList<VXExploreKey> keys = targetKeys(key);
    if (!owner || keys.isEmpty()) return false;
    return owner->setColorLabel(keys, name);
}

bool BRItemEditHandler::setLikeState(const VXExploreKey& key, int32_t likeState) {
    if (likeState < 0 || likeState > 2) return false;
    IBRController* owner = mGrid ? mGrid->owner() : nullptr;
    const QList<VXExploreKey> keys = targetKeys(key);
    if (!owner || keys.isEmpty()) return false;
    return owner->setLikeState(keys, BRUtils::likeDislikeStateToUserFlag(likeState));
}

VXResult BRItemEditHandler::rotate(const VXExploreKey& key, int32_t direction) {
    if (!key.isValid() || (direction != kRotateClockwise && direction != kRotateCounterClockwise))
        return VX_LOG_EVENT(kVXErrInternal);
    if (!mGrid) return VX_LOG_EVENT(kVXErrNotSupported);
    return mGrid->rotateKeys(targetKeys(key), direction);
}
