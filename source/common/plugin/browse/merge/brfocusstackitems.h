#pragma once
// The photos of one focus stack: which of the selected photos belong (the
// kind most of them share), their order from near to far, their proxies
// for the dialog and their full-size pixels for the result, their alignment
// on the reference photo, and the fusion into one photo sharp throughout,
// flattened or as one layer per photo with its fusion mask.
//
// A photo is active when it is included and lies within the depth range
// (indices into the near-to-far order, both ends included). Alignment
// excludes a photo that does not belong to the scene.
//
// Loading and fusing run on a worker; the set is not shared between threads
// at the same time (the dialog waits for its preview job).

#include <QList>
#include <QString>

#include <vector>

#include "brstackmergeio.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/effects/VXEffectsFocusStack.h"
#include "vx/effects/VXEffectsWarp.h"
#include "vx/imaging/VXImage.h"

class BRFocusStackItem {
public:
    BRStackMergePhoto photo;
    // Position in the user's selection.
    int32_t selectionIndex = 0;
    bool included = true;
    // Alignment on the reference photo: the map from this photo's proxy
    // pixels to the reference's (identity until aligned), and the score
    // (1 - the alignment's correlation; 0 for the reference).
    VXEffectsHomography alignTransform;
    double alignScore = 0.0;
    VXImageOwner proxy;
    VXImageOwner full;
    VXColorProfileOwner profile;

    // The focus distance as the filmstrip shows it ("1.25 m", "∞", "–").
    QString focusDistanceText() const;
};

class BRFocusStackItems {
public:
    static constexpr int32_t kMinPhotos = 2;
    static constexpr int32_t kMaxPhotos = 14;
    // The proxies' long side.
    static constexpr int32_t kProxyLongSide = 1280;

    BRFocusStackItems() = default;
    BRFocusStackItems(const BRFocusStackItems&) = delete;
    BRFocusStackItems& operator=(const BRFocusStackItems&) = delete;

    // The photos of `keys` of the kind most of them share (raw or not, one
    // upright size; a tie goes to the kind of `current`, then to the kind
    // met first), sorted near to far by focus distance (stable); when any
    // lacks a distance the selection order is kept. Photos that cannot be
    // read are left out. 0 even when fewer than two remain (count says).
    VXResult setPhotos(const VXExploreKey& current, const QList<VXExploreKey>& keys);
    int32_t count() const { return int32_t(mItems.size()); }
    BRFocusStackItem& item(int32_t i) { return mItems[size_t(i)]; }
    const BRFocusStackItem& item(int32_t i) const { return mItems[size_t(i)]; }
    bool allHaveFocusDistance() const { return mAllHaveFocusDistance; }
    // The index of the reference photo (the current key's when it belongs,
    // else the first).
    int32_t referenceIndex() const { return mReference; }

    // The depth range (clamped to the photos; lo <= hi).
    void setDepthRange(int32_t nearIndex, int32_t farIndex);
    int32_t nearIndex() const { return mNear; }
    int32_t farIndex() const { return mFar; }
    // Whether photo i takes part: included and within the range.
    bool isActive(int32_t i) const;
    int32_t activeCount() const;
    // Excluding leaves at least one included photo: false (nothing done)
    // for the last one.
    bool setIncluded(int32_t i, bool included);

    VXEffectsFocusParams& params() { return mParams; }
    const VXEffectsFocusParams& params() const { return mParams; }
    void setAlignEnabled(bool on) { mAlignEnabled = on; }
    bool alignEnabled() const { return mAlignEnabled; }

    // The proxies (fullSize false) or the full-size pixels.
    VXResult loadImages(bool fullSize, VXProgress* progress);
    // Aligns the proxies on the reference photo (when alignment is on).
    VXResult alignImages(VXProgress* progress);
    // The fused proxy of the active photos; with `segments`, also the
    // segment image the masks came from.
    VXResult fusePreview(VXImageRef* outImage, VXImageRef* outSegments, VXProgress* progress);
    // The full-size result as a document: layered (one layer per active
    // photo with its mask, the farthest photo at the base) or one blended
    // layer. Needs loadImages(true) first.
    VXResult createMergedDocument(bool layered, VXDocRef* outDoc, VXProgress* progress);
    // Drops the full-size pixels.
    void releaseFullImages();

private:
    // The active photos' images (proxies or full), aligned on the
    // reference; `scale` is the images' size over the proxies'.
    VXResult alignedActive(bool full, std::vector<VXImageOwner>* out, std::vector<int32_t>* indices,
                           VXProgress* progress);
    std::vector<BRFocusStackItem> mItems;
    bool mAllHaveFocusDistance = false;
    int32_t mReference = 0;
    int32_t mNear = 0;
    int32_t mFar = 0;
    bool mAlignEnabled = true;
    VXEffectsFocusParams mParams;
};
