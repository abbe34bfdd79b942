/*
 * Turns rating, label, like and rotate requests into calls on the grid. The single-key setters
 * widen the clicked key through targetKeys, fill one field of an edit record and hand it to
 * applyMetadata, which validates the record before the grid sees it. Rotation skips that path and
 * goes to rotateKeys. The grid pointer is borrowed and becomes null after detach, so it is tested
 * before use.
 */
#include "britemedithandler.h"

#include "brgridcontrollerbase.h"
#include "brutils.h"
#include "vx/core/VXLog.h"

namespace {
// An empty name passes because it clears the label; other names must equal the first member of a
// menu entry, case included.
bool isKnownLabel(const QString& name) {
    if (name.isEmpty()) return true;
    for (const auto& item : BRUtils::filterMenuItems())
        if (item.first == name) return true;
    return false;
}
} // namespace

BRItemEditHandler::BRItemEditHandler(BRGridControllerBase* grid) : mGrid(grid) {}

BRItemEditHandler::~BRItemEditHandler() = default;

QList<VXExploreKey> BRItemEditHandler::targetKeys(const VXExploreKey& key) const {
    QList<VXExploreKey> keys;
    if (!mGrid || !key.isValid()) return keys;
    mGrid->getMetadataActionSelection(key, keys);
    return keys;
}

VXResult BRItemEditHandler::applyMetadata(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit,
                                          bool option) {
    if (!mGrid || !mGrid->owner()) return VX_LOG_EVENT(kVXErrNotSupported);
    if (keys.isEmpty()) return kVXNoErr;
    BItemMetadataParams checked = edit;
    // "None" clears the label as an empty name does.
    if (!checked.value.isNull() && checked.value.toString() == QLatin1String("None"))
        checked.value = QString(QLatin1String(""));
    // Checked first, so a bad field changes nothing.
    const bool hasLabel = !checked.value.isNull();
    // Here -1 passes for rating and like state, while the setters refuse it themselves. One bad
    // field rejects the record: rating 6 with a valid label changes neither.
    if (checked.rating > 5 || checked.rating < -1 || checked.likeState > 2 || checked.likeState < -1 ||
        (hasLabel && !isKnownLabel(checked.value.toString())))
        return VX_LOG_EVENT(kVXErrBadArgument);
    return mGrid->onItemsEdited(keys, checked, option);
}

VXResult BRItemEditHandler::rotateItems(const QList<VXExploreKey>& keys, bool clockwise) {
    if (!mGrid) return VX_LOG_EVENT(kVXErrNotSupported);
    return mGrid->rotateKeys(keys, clockwise ? kRotateClockwise : kRotateCounterClockwise);
}

bool BRItemEditHandler::setRating(const VXExploreKey& key, int32_t rating) {
    if (rating < 0 || rating > 5) return false;
    BItemMetadataParams edit;
    edit.rating = rating;
    const QList<VXExploreKey> keys = targetKeys(key);
    // The empty test is needed because applyMetadata answers kVXNoErr for no keys, which would
    // read as an applied rating.
    return !keys.isEmpty() && applyMetadata(keys, edit, false) == kVXNoErr;
}

bool BRItemEditHandler::setColorLabel(const VXExploreKey& key, const QString& label) {
    BItemMetadataParams edit;
    // applyMetadata takes a null value as no label edit, so a null label becomes an empty,
    // non-null string that clears it.
    edit.value = label.isNull() ? QString(QLatin1String("")) : label;
    const QList<VXExploreKey> keys = targetKeys(key);
    return !keys.isEmpty() && applyMetadata(keys, edit, false) == kVXNoErr;
}

bool BRItemEditHandler::setLikeState(const VXExploreKey& key, int32_t likeState) {
    if (likeState < 0 || likeState > 2) return false;
    BItemMetadataParams edit;
    edit.likeState = likeState;
    const QList<VXExploreKey> keys = targetKeys(key);
    return !keys.isEmpty() && applyMetadata(keys, edit, false) == kVXNoErr;
}

VXResult BRItemEditHandler::rotate(const VXExploreKey& key, int32_t direction) {
    if (!key.isValid() || (direction != kRotateClockwise && direction != kRotateCounterClockwise))
        return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mGrid) return VX_LOG_EVENT(kVXErrNotSupported);
    return mGrid->rotateKeys(targetKeys(key), direction);
}
