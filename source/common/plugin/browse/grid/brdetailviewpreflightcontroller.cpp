/*
 * Turns a step through the photo order into fit-size requests. updateDirection keeps the direction
 * that preflightInDirection later reads, so it has to run first for a step to count. The walks
 * then ask the host for neighbours and skip those its cache already covers; preflightKey sizes
 * each remaining photo and queues it in the loader. Host and loader are borrowed and must outlive
 * this object.
 */
#include "brdetailviewpreflightcontroller.h"

#include "brdetailviewloader.h"
#include "vx/core/VXLog.h"

BRDetailViewPreflightController::BRDetailViewPreflightController(IBRDetailViewPreflightHost* host,
                                                                 BRDetailViewLoader* loader)
    : mHost(host), mLoader(loader) {}

QList<VXExploreKey> BRDetailViewPreflightController::walk(const VXExploreKey& start, bool forward,
                                                          int32_t count) const {
    QList<VXExploreKey> keys;
    VXExploreKey key = start;
    // The validity test must come before the next host call: the host reads an empty key as the
    // photo on screen, so walking past the end would start over from there.
    for (int32_t i = 0; i < count && key.isValid(); ++i) {
        keys.append(key);
        key = forward ? mHost->nextKeyAfter(key) : mHost->previousKeyBefore(key);
    }
    return keys;
}

void BRDetailViewPreflightController::updateDirection(const VXExploreKey& previousKey,
                                                      const VXExploreKey& newKey) {
    // Showing the same photo again keeps the direction already found.
    if (previousKey == newKey || !mHost) return;
    if (walk(mHost->nextKeyAfter(previousKey), true, kDirectionReach).contains(newKey))
        mDirection = kDirectionForward;
    else if (walk(mHost->previousKeyBefore(previousKey), false, kDirectionReach).contains(newKey))
        mDirection = kDirectionBackward;
    else
        mDirection = kDirectionNone;
}

void BRDetailViewPreflightController::preflightInDirection() {
    if (mDirection == kDirectionBackward)
        preflightBackward();
    else
        preflightForward();
}

void BRDetailViewPreflightController::preflightForward() {
    preflightWalk(true);
}

void BRDetailViewPreflightController::preflightBackward() {
    preflightWalk(false);
}

void BRDetailViewPreflightController::preflightWalk(bool forward) {
    if (!mHost || !mLoader) return;
    const VXExploreKey first =
        forward ? mHost->nextKeyAfter(VXExploreKey()) : mHost->previousKeyBefore(VXExploreKey());
    QList<VXExploreKey> collected;
    // The window counts positions, not requests: with 4 of the 10 photos cached at view size, 6
    // are collected. A small preview (type 1) still counts as lacking here, unlike in
    // preflightAround.
    for (const VXExploreKey& key : walk(first, forward, mWindow))
        if (mHost->cachedEntryType(key) < 2) collected.append(key);
    // Returning before the cancel leaves the loader's waiting requests as they are.
    if (collected.isEmpty()) return;
    // Only what the user moves towards keeps its place in the loader, and
    // the photo on screen: its own fit request is not a preflight's to drop.
    QList<VXExploreKey> keep = collected;
    if (const VXExploreKey current = mHost->currentKey(); current.isValid()) keep.append(current);
    mLoader->cancelQueuedJobsExcept(keep);
    // Queued from the farthest photo back, so the nearest one goes in last.
    for (int i = collected.size() - 1; i >= 0; --i) {
        bool queued = false;
        preflightKey(collected.at(i), false, &queued);
    }
}

void BRDetailViewPreflightController::preflightAround() {
    if (!mHost || !mLoader) return;
    const VXExploreKey current = mHost->currentKey();
    if (!current.isValid()) return;
    QList<VXExploreKey> collected;
    const int32_t half = mWindow / 2;
    for (const VXExploreKey& key : walk(mHost->nextKeyAfter(current), true, half))
        if (mHost->cachedEntryType(key) == 0) collected.append(key);
    for (const VXExploreKey& key : walk(mHost->previousKeyBefore(current), false, half))
        if (mHost->cachedEntryType(key) == 0 && !collected.contains(key)) collected.append(key);
    for (const VXExploreKey& key : collected) {
        bool queued = false;
        preflightKey(key, key == current, &queued);
    }
}

QSize BRDetailViewPreflightController::requestSize(const VXExploreKey& key) const {
    QSize size = mHost->maxViewSize();
    QSize photo;
    VXResult err = mHost->photoSize(key, &photo);
    if (err && err != kVXErrCancelled) VXLogEvent(err, "brdetailviewpreflightcontroller", __LINE__);
    // Unknown dimensions (0 x 0 metadata) keep the view size.
    if (!err && photo.width() > 0 && photo.height() > 0 &&
        (size.width() < photo.width() / 2 || size.height() < photo.height() / 2))
        size = QSize(photo.width() / 2, photo.height() / 2);
    return size;
}

VXResult BRDetailViewPreflightController::preflightKey(const VXExploreKey& key, bool current,
                                                       bool* outQueued) {
    if (outQueued) *outQueued = false;
    if (!mHost || !mLoader) return kVXErrNullObject;
    if (!key.isValid()) return kVXErrBadArgument;
    const QSize size = requestSize(key);
    const bool render = !mHost->fastPreviewMode();
    // A raw photo is queued before the cache is asked, and never as current, so it doesn't make
    // the loader drop its waiting requests.
    if (mHost->isRawPhoto(key)) return mLoader->queueFit(key, size, render, false);
    if (mHost->hasEnoughCachedPreview(key)) return kVXNoErr;
    VXResult err = mLoader->queueFit(key, size, render, current);
    if (!err && outQueued) *outQueued = true;
    return err;
}
