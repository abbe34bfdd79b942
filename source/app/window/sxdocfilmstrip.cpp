/*
 * Answers filmstrip queries straight from the host's document list, read again at each call. A
 * step finds the target's index in that list and passes the neighbouring index to the switcher
 * callback. The key set and the refresh count are only recorded; they change no other answer.
 */
#include "sxdocfilmstrip.h"

#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFHost.h"

bool SXDocFilmstrip::isAvailable() const {
    return mHost && mHost->documentCount() > 0;
}

QList<VXExploreKey> SXDocFilmstrip::sortedSelectionKeys() const {
    QList<VXExploreKey> keys;
    if (!mHost) return keys;
    const int count = mHost->documentCount();
    for (int i = 0; i < count; ++i) {
        KMFDoc* doc = mHost->documentAt(i);
        // A document not from the catalog (a new, untitled one) has no key
        // to select.
        if (doc && doc->exploreKey().isValid()) keys.append(doc->exploreKey());
    }
    return keys;
}

VXExploreKey SXDocFilmstrip::currentKey(QList<VXExploreKey>* keys) const {
    if (keys) *keys = sortedSelectionKeys();
    KMFDoc* target = mHost ? mHost->targetDocument() : nullptr;
    return target ? target->exploreKey() : VXExploreKey();
}

void SXDocFilmstrip::setKey(const VXExploreKey& key) {
    mSetKey = key;
}

void SXDocFilmstrip::refreshThumbnailAndPreview(const VXExploreKey& key) {
    // Nothing is drawn here: there are no thumbnails to read again.
    if (key.isValid()) ++mRefreshes;
}

void SXDocFilmstrip::step(int delta) {
    if (!mHost || !mSwitcher) return;
    const int count = mHost->documentCount();
    KMFDoc* target = mHost->targetDocument();
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (mHost->documentAt(i) == target) index = i;
    // No wrap-around: with three documents and the target at 2, a step of 1 gives 3 and is
    // dropped. A target missing from the list leaves index at -1, which needs its own test because
    // -1 + 1 = 0 would pass as a document.
    const int next = index + delta;
    if (index < 0 || next < 0 || next >= count) return;
    mSwitcher(next);
}
