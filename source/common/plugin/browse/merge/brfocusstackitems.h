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

#include <mutex>
#include <vector>

#include "brstackmergeio.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/effects/VXEffectsFocusStack.h"
#include "vx/effects/VXEffectsWarp.h"
#include "vx/framework/VXCoreStackBundleFocusStack.h"
#include "vx/imaging/VXImage.h"

class BRFocusStackStackCtrlr;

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

class BRFocusStackItems : public IVXCoreStackFocusItems {
public:
    static constexpr int32_t kMinPhotos = 2;
    static constexpr int32_t kMaxPhotos = 14;
    // The proxies' long side.
    static constexpr int32_t kProxyLongSide = 1280;

    BRFocusStackItems();
    ~BRFocusStackItems() override;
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
    // The photo the fusion keeps where none is clearly sharper: the
    // reference photo while it is active, else the first active photo.
    int32_t activeReference() const;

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

    // The fusion settings at the proxies' size. Taking them to change them
    // counts as a change.
    VXEffectsFocusParams& params() {
        ++mChangeCount;
        return mParams;
    }
    const VXEffectsFocusParams& params() const { return mParams; }
    void setAlignEnabled(bool on) {
        mAlignEnabled = on;
        ++mChangeCount;
    }
    bool alignEnabled() const { return mAlignEnabled; }
    // The preview shows the grey segment image instead of the fusion.
    void setShowMasks(bool on) {
        mShowMasks = on;
        ++mChangeCount;
    }
    bool showMasks() const { return mShowMasks; }
    // Raised by every change of the photos, their flags or the settings.
    int64_t changeCount() const { return mChangeCount; }

    // The edit stack that renders the preview and the merge's segment
    // image (made by createStackCtrlr over the reference proxy; the set
    // keeps one reference and detaches itself when it goes).
    VXResult createStackCtrlr();
    BRFocusStackStackCtrlr* stackCtrlr() const { return mStackCtrlr; }

    // What the focus-stack bundle reads: the active photos, their proxies
    // (their full-size pixels while the merge renders) and alignment maps.
    int32_t focusPhotoCount() const override { return count(); }
    bool focusPhotoUsable(int32_t index) const override { return isActive(index); }
    VXImageRef focusPhotoInput(int32_t index) const override;
    VXEffectsHomography focusPhotoAlignTransform(int32_t index) const override;
    int32_t focusReferenceIndex() const override;
    // (The merge hands the bundle its photos laid over the reference
    // already.)
    bool focusAlignEnabled() const override { return mAlignEnabled && !mFullInput; }
    int64_t focusChangeCount() const override { return mChangeCount; }
    VXCoreStackFocusSettings focusSettings() const override;

    // The proxies (fullSize false) or the full-size pixels.
    VXResult loadImages(bool fullSize, VXProgress* progress);
    // Aligns the proxies on the reference photo (when alignment is on).
    VXResult alignImages(VXProgress* progress);
    // The fused proxy of the active photos as the focus-stack bundle
    // renders it (the grey segment image with showMasks); with `segments`,
    // also the segment image the masks come from. GUI thread or the
    // manager's worker, one at a time.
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
    // The full-size pixels over the proxies' (1 while the preview renders).
    double fullScale() const;
    std::vector<BRFocusStackItem> mItems;
    BRFocusStackStackCtrlr* mStackCtrlr = nullptr; // one reference
    int64_t mChangeCount = 0;
    bool mShowMasks = false;
    // The stack renders the full-size pixels (the merge) instead of the
    // proxies.
    bool mFullInput = false;
    // The active photos' full-size pixels laid over the reference, by photo
    // index, while the merge renders.
    std::vector<VXImageOwner> mMergeInputs;
    // One render of the edit stack at a time: a preview asked for while the
    // merge renders is skipped (1007).
    std::mutex mRenderMutex;
    bool mAllHaveFocusDistance = false;
    int32_t mReference = 0;
    int32_t mNear = 0;
    int32_t mFar = 0;
    bool mAlignEnabled = true;
    VXEffectsFocusParams mParams;
};
