#pragma once
// The brackets of one HDR merge and the merge over them.
//
//   BRHDRItem   one bracket: what the catalog (or, for a photo outside it,
//               the file) says of the shot (camera, size, focal length,
//               aperture, exposure value), whether it takes part and is
//               the reference, and its pixels: a working image at preview
//               size, the full image for the save;
//   BRHDRItems  the set: photos shot alike only, sorted by exposure value,
//               the median one as base and reference; the merge at preview
//               or full size through the raw-processing layer's merger,
//               keeping the merged image and, for previews, the ghost map.
//
// The set is changed on the GUI thread between merges; a merge runs on a
// worker and touches only the photos' pixels. Result codes: 0, 1007
// cancelled (never logged), others logged where they arise.

#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

#include "brexposurevaluecalculator.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/imaging/VXImage.h"
#include "vx/rawprocessing/VXRawLinearImageInfo.h"

struct VXLinearImageInfo;

class BRHDRItem : public CBaseCore {
public:
    // The longer side of a working image: previews merge in a fraction of
    // a second at this size.
    static constexpr int32_t kPreviewSide = 1400;

    // Reads the shot from the catalog (a client key: from its file).
    VXResult loadFromCatalog(const VXExploreKey& key);
    // A still photo with a file and a size.
    bool isMergeable() const;
    // Shot alike: same camera, pixel size (either way round), focal length
    // and aperture, as far as both photos say.
    bool matchesShot(const BRHDRItem& other) const;
    // Decodes the photo: the working image (fullSize false, kept until
    // dropped) or the full image. 1007 when `cancel` turns true.
    VXResult prepareForMerge(bool fullSize, const std::atomic<bool>* cancel);
    void releaseWorkingImage() { mWorking.reset(); }
    void releaseFullImage() { mFull.reset(); }

    VXExploreKey key;
    QString path, name, guid, cameraModel, lensModel, focalLength, aperture;
    int32_t width = 0, height = 0, orientation = 1;
    BRExposureValueCalculator exposure;
    bool isRaw = false;
    // The decoded pixels are proportional to light (a raw file through the
    // raw stages); otherwise display-referred.
    bool linear = false;
    // Stops the decoded pixels' white lies above the white of the photo's
    // own exposure: a merged photo taken again from its linear layer (its
    // merge level); 0 for every other photo.
    float linearStops = 0;
    bool included = true;
    bool isReference = false;

    VXImageRef workingImage() const { return mWorking.get(); }
    VXImageRef fullImage() const { return mFull.get(); }
    // The metadata of the decoded file (for the merged photo's), or null.
    VXMetaDataRef metaData() const { return mMeta.get(); }
    // What the last decode's pixels are: a raw file's calibration through
    // our stages; "not raw" for a photo that took the general road.
    const VXRawLinearImageInfo& decodedInfo() const { return mDecodedInfo; }
    // Catalog metadata read into the item (tests of the set use it).
    void setShot(const QString& model, int32_t w, int32_t h, const QString& focal, const QString& f);

protected:
    ~BRHDRItem() override = default;

private:
    // `preview`: a raw file may decode at half size.
    VXResult decode(bool preview, const std::atomic<bool>* cancel, VXImageRef* outImage);
    VXResult decodeRaw(bool preview, const std::atomic<bool>* cancel, VXImageRef* outImage);
    // A layered photo whose one layer keeps its linear data (a saved
    // merge): that layer as light. False, and nothing changed, for any
    // other document.
    bool takeLinearLayer(VXDocRef doc, VXImageRef* outImage);
    VXImageOwner mWorking, mFull;
    VXMetaDataOwner mMeta;
    VXRawLinearImageInfo mDecodedInfo;
};

// What a bracket's filmstrip cell shows: its exposure value minus the
// reference's, in the user's locale with one decimal ("-2.0"; "0.0" when
// there is no reference or the key is not in the set; empty for an invalid
// key), and whether it is the merge's reference.
struct BRHDRItemMetaData {
    QString text;
    bool reference = false;
};

class BRHDRItems : public CBaseCore {
public:
    // Builds the set from the keys: each photo read, kept when mergeable
    // and shot like the set's first; sorted by exposure value; the median
    // photo base and reference. A read failure ends the loop (logged).
    VXResult load(const QList<VXExploreKey>& keys);
    // Adds a read photo in exposure order (retained): before the first one
    // whose exposure value is not smaller (so the newest of equals first).
    void insert(BRHDRItem* item);

    int32_t size() const { return int32_t(mItems.size()); }
    int32_t includedCount() const;
    QList<VXExploreKey> keys() const;
    BRHDRItem* item(const VXExploreKey& key) const;
    BRHDRItem* itemAt(int32_t i) const { return mItems[size_t(i)]; }
    BRHDRItem* baseItem() const { return item(mKey); }
    VXExploreKey baseKey() const { return mKey; }
    BRHDRItem* reference() const;
    // The median photo (the darker of the two middle ones for an even count).
    VXExploreKey medianKey() const;
    // The photo's exposure value minus the reference's (0 without one).
    float evOffset(const VXExploreKey& key) const;
    BRHDRItemMetaData itemMetaData(const VXExploreKey& key) const;
    // The included brackets' highest minus lowest exposure value.
    float evRange() const;

    void setAlign(bool on) { mAlign = on; }
    bool align() const { return mAlign; }
    void setGhostLevel(int32_t level) { mGhostLevel = level; }
    int32_t ghostLevel() const { return mGhostLevel; }
    // Marks the photo reference (and included); clears the others.
    void setReference(const VXExploreKey& key);
    // Makes the photo the base (and includes it).
    void setBaseKey(const VXExploreKey& key);
    void resetBase();
    // Includes or excludes photos; the last included photo stays in.
    void setIncluded(const QList<VXExploreKey>& keys, bool on);

    // Merges the included photos (decoding what is missing; at full size
    // every included photo in parallel). The result replaces mergedImage
    // (and, for previews, ghostMap); a failure keeps the previous ones.
    VXResult merge(bool fullSize, const std::atomic<bool>* cancel);
    VXImageRef mergedImage() const { return mMerged.get(); }
    VXImageRef ghostMap() const { return mGhost.get(); }
    // Stops from the base frame's white to the merged white (last merge).
    float mergeLevel() const { return mLevel; }
    // The merged image's linear image info (a new one for the caller):
    // the raw-processing layer's record of the last merge (samples through
    // the sRGB curve, its merge level) with the base photo's raw flag, DNG
    // flag, camera, lens, focal length and f-number and, for a raw base,
    // its decode's calibration. 1016 without a base photo, 1002 when
    // memory runs out.
    VXResult createLinearImageInfo(VXLinearImageInfo** outInfo) const;
    VXRawLinearImageInfo linearInfoRecord() const;
    void releaseWorkingImages();
    void releaseFullImages();

protected:
    ~BRHDRItems() override;

private:
    std::vector<BRHDRItem*> mItems; // retained, sorted by exposure value
    VXExploreKey mKey;              // the base photo
    VXImageOwner mMerged, mGhost;
    int32_t mGhostLevel = 2;
    bool mAlign = true;
    float mLevel = 0;
};
