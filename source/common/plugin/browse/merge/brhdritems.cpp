/*
 * Loads the photos of an exposure bracket, decodes them to preview or full size and hands them to
 * the HDR merger. Loading keeps the mergeable photos that match the first one, sorted by exposure
 * value, and puts base and reference on the middle photo. A merge first has each included photo
 * prepare its pixels, which stay cached on the photo, then passes them with their exposure values
 * to the merger. A preview merge also yields the ghost map. The record that describes the merged
 * light is built from the last merge's level and the base photo's decode, so it belongs after a
 * merge.
 */
#include "brhdritems.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SXPhotoBuilder.h"
#include "brutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/rawprocessing/VXLumoraRawData.h"
#include "vx/rawprocessing/VXRawFileSupport.h"
#include "vx/rawprocessing/VXRawMergeHDR.h"

namespace {

// Orientation 0 or below, meaning no information, becomes 1 (as stored). The aperture number stays
// 0 when the text holds none, and then no exposure value is computed.
void fillFrom(BRHDRItem* item, const VXExploreMetadata& m) {
    item->cameraModel = m.model.trimmed();
    item->lensModel = m.lensModel.trimmed();
    item->width = m.width;
    item->height = m.height;
    item->focalLength = m.focalLengthString.trimmed();
    item->aperture = m.apertureString.trimmed();
    item->orientation = m.orientation > 0 ? m.orientation : 1;
    // Starts from a fresh calculator so that nothing of an earlier load survives when the new
    // metadata is incomplete.
    item->exposure = BRExposureValueCalculator();
    item->exposure.shutterSpeedText = m.shutterSpeed.trimmed();
    double f = 0;
    BRUtils::parseFirstNumber(m.apertureString, &f);
    item->exposure.aperture = float(f);
    item->exposure.isoText = m.iso.trimmed();
    // A photo without exposure metadata stays in the set with value 0:
    // the merge then reads the exposures from the pictures.
    if (!item->exposure.shutterSpeedText.isEmpty() && !item->exposure.isoText.isEmpty() && f > 0 &&
        item->exposure.calculate() == kVXNoErr)
        item->exposure.computeExposureValue();
}

// A raw decode lies upright by the file's own orientation; browse shows
// the photo by the catalog's, which differs once the photo was turned
// there. The pixels are taken back to as stored, then turned as shown.
VXResult turnAsShown(VXImageRef* image, int32_t stored, int32_t shown) {
    // Values outside 1 to 8 count as 1, so a file without an orientation is taken as upright.
    stored = stored >= 1 && stored <= 8 ? stored : 1;
    shown = shown >= 1 && shown <= 8 ? shown : 1;
    if (stored == shown) return 0;
    // Every orientation undoes itself but the quarter turns, which undo
    // each other.
    const int32_t undo = stored == 6 ? 8 : stored == 8 ? 6 : stored;
    // With stored 6 and shown 3 the image is turned by 8, back to the stored layout, and then by
    // 3. With stored 1 and shown 6 the first turn is skipped. The undo has to come first, since
    // the catalog's orientation is relative to the stored pixels.
    for (const int32_t turn : {undo, shown}) {
        if (turn == 1) continue;
        VXImageRef turned = nullptr;
        // On failure the image still holds the last good pixels, and the caller has to release
        // them.
        const VXResult err = VXImageFormatOrientImage(*image, turn, &turned);
        if (err) return VX_LOG_EVENT(err);
        VXImageRelease(*image);
        *image = turned;
    }
    return 0;
}

} // namespace

// Sets the values matchesShot() compares, apart from isRaw, without reading a file.
void BRHDRItem::setShot(const QString& model, int32_t w, int32_t h, const QString& focal, const QString& f) {
    cameraModel = model;
    width = w;
    height = h;
    focalLength = focal;
    aperture = f;
}

// Fills the item from the catalog's copy of the photo or, for a client key or when there is no
// catalog, from the file the key's value names. No pixels are decoded here.
VXResult BRHDRItem::loadFromCatalog(const VXExploreKey& k) {
    if (!k.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    key = k;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (k.origin() != VXExploreKey::kOriginClient && catalog) {
        VXExplorePhoto* photo = nullptr;
        if (VXResult err = catalog->readPhotoCopy(k, &photo)) return VX_LOG_EVENT(err);
        if (!photo) return VX_LOG_EVENT(kVXErrNotFound);
        {
            // The lock covers every read of the photo, and its block ends before the Release
            // below, so the locker is gone before the reference is given up.
            VXExploreItemLocker lock(photo);
            path = photo->path().toString();
            name = photo->name();
            guid = photo->guid();
            isRaw = photo->path().isRawPhoto();
            // An item that is neither a photo nor a version loads without error but with an empty
            // path, which makes isMergeable() turn it down.
            if (photo->type() != kVXExploreItemPhoto && photo->type() != kVXExploreItemVersion) path.clear();
            fillFrom(this, photo->metadata());
        }
        photo->Release();
        return 0;
    }
    // A photo outside the catalog: its file's header and metadata tell
    // (its pixels wait until the merge has checked the sizes).
    path = k.value();
    name = QFileInfo(path).fileName();
    isRaw = VXQtPath(path).isRawPhoto();
    VXExploreMetadata m;
    const QByteArray file = QFile::encodeName(path);
    VXImageFormatImageInfo info;
    const VXResult infoErr = VXImageFormatGetImageInfo(file.constData(), &info);
    // A format the header reader does not support is no failure: the size then comes from the
    // metadata. Other errors end the load.
    if (infoErr && infoErr != kVXErrNotSupported) return infoErr;
    VXMetaDataOwner meta;
    if (VXMetaDataCreateFromFile(file.toStdString(), meta.out()) == kVXNoErr && meta)
        VXExploreMetadataFromVXMetaData(meta.get(), &m);
    // The size in the file's header wins over the one in the metadata.
    if (infoErr == kVXNoErr && info.width > 0) {
        m.width = info.width;
        m.height = info.height;
    }
    fillFrom(this, m);
    return 0;
}

bool BRHDRItem::isMergeable() const {
    return !path.isEmpty() && !VXQtPath(path).isVideo();
}

// A value missing on either side counts as a match, so sparse metadata does not split a bracket;
// only isRaw must agree strictly. A 6000 x 4000 photo matches a 4000 x 6000 one, since a turned
// photo may have its sides swapped.
bool BRHDRItem::matchesShot(const BRHDRItem& o) const {
    auto same = [](const QString& a, const QString& b) { return a.isEmpty() || b.isEmpty() || a == b; };
    const bool sizes = width <= 0 || o.width <= 0 || (width == o.width && height == o.height) ||
                       (width == o.height && height == o.width);
    return isRaw == o.isRaw && same(cameraModel, o.cameraModel) && sizes &&
           same(focalLength, o.focalLength) && same(aperture, o.aperture);
}

VXResult BRHDRItem::decodeRaw(bool preview, const std::atomic<bool>* cancel, VXImageRef* outImage) {
    *outImage = nullptr;
    // Half size when that still covers the working image.
    const bool half = preview && std::max(width, height) >= 2 * kPreviewSide;
    if (VXResult err = VXLumoraDecodeForHDR(path.toStdString(), half, 0, cancel, outImage, &mDecodedInfo))
        return err;
    // Metadata is optional here: a file whose metadata cannot be read still counts as decoded.
    VXMetaDataRef meta = nullptr;
    if (VXMetaDataCreateFromFile(path.toStdString(), &meta) == kVXNoErr && meta) mMeta.reset(meta);
    return 0;
}

// Tries to get linear light out of a document with exactly one layer. False means the caller
// should merge the layers as display values instead; the linear fields are set on success alone.
bool BRHDRItem::takeLinearLayer(VXDocRef doc, VXImageRef* outImage) {
    if (!doc || VXDocGetLayerCount(doc) != 1) return false;
    VXLayerRef layer = VXDocGetLayerAtIndex(doc, 0);
    VXLinearImageInfoRef stored = VXLayerGetLinearImageInfo(layer);
    VXImageRef pixels = VXLayerGetImage(layer);
    VXRawLinearImageInfo info;
    if (!stored || !pixels || !info.readInfo(VXLinearImageInfoGetProxyData(stored))) return false;
    VXLumoraRawData* data = nullptr;
    // Pixels the record cannot take are merged as display values.
    if (VXLumoraDecodeForGPULinearRGB(pixels, 0, &info, &data)) return false;
    *outImage = std::exchange(data->image, nullptr);
    // The image pointer was taken out of the data above and left null there, so the pixels are the
    // caller's when the data is released below.
    mDecodedInfo = data->info;
    linear = true;
    linearStops = data->info.mergeLevel();
    VXLumoraRelease(data);
    return true;
}

// On success the caller owns the image, turned as browse shows it. The linear flag and its stops
// tell merge() whether the pixels are light or display values.
VXResult BRHDRItem::decode(bool preview, const std::atomic<bool>* cancel, VXImageRef* outImage) {
    *outImage = nullptr;
    // Raw files through the raw stages, linear; a file they cannot read
    // takes the general road.
    linear = false;
    // Cleared along with the flag, so that a photo decoded again by another road does not keep the
    // values of its previous decode.
    linearStops = 0;
    mDecodedInfo = VXRawLinearImageInfo();
    if (isRaw) {
        const VXResult err = decodeRaw(preview, cancel, outImage);
        if (err == kVXNoErr) {
            linear = true;
            // The file's own orientation, not the catalog's: the raw decode has already applied
            // it. Without metadata it is 0, which turnAsShown() reads as 1.
            const int32_t stored = mMeta.get() ? VXMetaDataGetOrientation(mMeta.get()) : 0;
            if (VXResult turnErr = turnAsShown(outImage, stored, orientation)) {
                VXImageRelease(*outImage);
                *outImage = nullptr;
                return turnErr;
            }
            return 0;
        }
        // A cancel must end here; other raw errors fall through to the general loader, which would
        // otherwise start a second decode after the user's cancel.
        if (err == kVXErrCancelled) return err;
    }
    // A layered photo with its layer: a saved merge comes back as light.
    const bool layered =
        VXQtPath(path).extension().compare(QLatin1String("vxphoto"), Qt::CaseInsensitive) == 0;
    SXPhotoBuilder builder;
    builder.setLoadComposite(!layered);
    builder.setLoad16Bit(false);
    builder.setRenderNonDestructiveSettings(false);
    const VXExploreKey fileKey = key.origin() == VXExploreKey::kOriginClient ? key : VXExploreKey();
    if (VXResult err = builder.load(VXQtPath(path), fileKey))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    VXImageRef image = nullptr;
    if (!(layered && takeLinearLayer(builder.doc(), &image)))
        if (VXResult err = SXPhotoBuilder::mergeLayers(builder.doc(), &image)) return VX_LOG_EVENT(err);
    // The builder goes away when this method returns, so the item keeps a copy of its own.
    if (VXMetaDataRef meta = builder.metadata()) {
        VXMetaDataRef copy = nullptr;
        if (VXMetaDataCreateCopy(meta, &copy) == kVXNoErr) mMeta.reset(copy);
    }
    // The file's pixels lie as stored; the merge works on them as browse
    // shows the photo.
    if (orientation > 1 && orientation <= 8) {
        VXImageRef upright = nullptr;
        const VXResult err = VXImageFormatOrientImage(image, orientation, &upright);
        // Released before the error is looked at, so both outcomes let go of the unturned image.
        VXImageRelease(image);
        if (err) return VX_LOG_EVENT(err);
        image = upright;
    }
    // The merge takes colour planes only.
    if (VXImageGetTransparency(image) > 0) {
        VXImageRef opaque = nullptr;
        const VXResult err = VXImageCreateCopyRemoveTransparency(image, &opaque);
        VXImageRelease(image);
        if (err) return VX_LOG_EVENT(err);
        image = opaque;
    }
    *outImage = image;
    return 0;
}

// Fills one of two caches, the full image or the working image, and returns at once when that one
// is already there. This is why changing the deghosting or alignment can merge again without
// decoding.
VXResult BRHDRItem::prepareForMerge(bool fullSize, const std::atomic<bool>* cancel) {
    if (cancel && cancel->load()) return kVXErrCancelled;
    if (fullSize ? mFull.get() != nullptr : mWorking.get() != nullptr) return 0;
    VXImageRef image = nullptr;
    if (VXResult err = decode(!fullSize, cancel, &image)) return err;
    // The owner frees the pixels on each early return below, until they are moved into a cache.
    VXImageOwner decoded(image);
    if (cancel && cancel->load()) return kVXErrCancelled;
    // For example, a 6000 x 4000 raw decoded to 3000 x 2000 for the preview keeps 6000 x 4000 as
    // its size, while a photo of unknown size (0 x 0) takes the decoded one.
    const int32_t w = VXImageGetWidth(image), h = VXImageGetHeight(image);
    // A half-size raw decode leaves the photo's own size as it was.
    if (fullSize || !linear || std::max(w, h) >= std::max(width, height)) {
        width = w;
        height = h;
    }
    if (fullSize) {
        mFull = std::move(decoded);
        return 0;
    }
    const int32_t longer = std::max(w, h);
    if (longer <= kPreviewSide) {
        mWorking = std::move(decoded);
        return 0;
    }
    // Both sides shrink by the same factor, so the longer one ends at kPreviewSide. The floor of 1
    // matters for extreme strips: a height of 1 at a factor of 0.4 would round to 0.
    const double k = double(kPreviewSide) / longer;
    VXImageRef scaled = nullptr;
    if (VXResult err = VXImageCreateScaledImage2(image, std::max(1, int32_t(std::lround(w * k))),
                                                 std::max(1, int32_t(std::lround(h * k))), &scaled))
        return VX_LOG_EVENT(err);
    mWorking.reset(scaled);
    return 0;
}

// ---- the set

BRHDRItems::~BRHDRItems() {
    // Gives back the reference insert() took for each photo.
    for (BRHDRItem* item : mItems)
        item->Release();
}

// Keeps the list in ascending exposure value; the front and median lookups depend on it. A photo
// goes before the first one that is not lower, so with equal values the newcomer comes first.
void BRHDRItems::insert(BRHDRItem* item) {
    item->AddRef();
    auto at = std::find_if(mItems.begin(), mItems.end(), [&](BRHDRItem* other) {
        return !(other->exposure.exposureValue < item->exposure.exposureValue);
    });
    mItems.insert(at, item);
}

// A photo that cannot be merged or does not match is left out without an error. A failed load
// stops the loop, but the photos taken so far stay and still get a base and a reference.
VXResult BRHDRItems::load(const QList<VXExploreKey>& keys) {
    VXResult result = 0;
    for (const VXExploreKey& key : keys) {
        auto* item = new BRHDRItem();
        const VXResult err = item->loadFromCatalog(key);
        if (err) {
            item->Release();
            result = err;
            break;
        }
        // Matched against the first photo kept (the darkest so far).
        if (item->isMergeable() && (mItems.empty() || mItems.front()->matchesShot(*item))) insert(item);
        // Drops the reference from creation. A kept photo lives on through the one insert() added;
        // a rejected one is deleted here.
        item->Release();
    }
    resetBase();
    return result;
}

int32_t BRHDRItems::includedCount() const {
    return int32_t(std::count_if(mItems.begin(), mItems.end(), [](BRHDRItem* i) { return i->included; }));
}

QList<VXExploreKey> BRHDRItems::keys() const {
    QList<VXExploreKey> out;
    for (BRHDRItem* i : mItems)
        out << i->key;
    return out;
}

BRHDRItem* BRHDRItems::item(const VXExploreKey& key) const {
    if (!key.isValid()) return nullptr;
    for (BRHDRItem* i : mItems)
        if (i->key == key) return i;
    return nullptr;
}

BRHDRItem* BRHDRItems::reference() const {
    for (BRHDRItem* i : mItems)
        if (i->isReference) return i;
    return nullptr;
}

// Works by position in the sorted list, excluded photos counted too. Five photos give index 2;
// four give index 1, the darker of the middle two.
VXExploreKey BRHDRItems::medianKey() const {
    const size_t n = mItems.size();
    if (n == 0) return {};
    if (n == 1) return mItems[0]->key;
    return mItems[n % 2 ? n / 2 : n / 2 - 1]->key;
}

// Positive for a photo with a higher exposure value than the reference: 2 against -1 gives 3. An
// unknown key or a set without a reference gives 0.
float BRHDRItems::evOffset(const VXExploreKey& key) const {
    const BRHDRItem* i = item(key);
    const BRHDRItem* ref = reference();
    if (!i || !ref) return 0;
    return i->exposure.exposureValue - ref->exposure.exposureValue;
}

BRHDRItemMetaData BRHDRItems::itemMetaData(const VXExploreKey& key) const {
    BRHDRItemMetaData data;
    if (!key.isValid()) return data;
    data.text = QLocale().toString(double(evOffset(key)), 'f', 1);
    const BRHDRItem* i = item(key);
    data.reference = i && i->isReference;
    return data;
}

float BRHDRItems::evRange() const {
    float lo = 0, hi = 0;
    bool any = false;
    for (BRHDRItem* i : mItems) {
        if (!i->included) continue;
        const float v = i->exposure.exposureValue;
        // The first included photo sets both ends, so values of 3 and 5 give a range of 2 rather
        // than 5. With nothing included the range is 0.
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
    return hi - lo;
}

// Moves the mark, so at most one photo carries it, and brings the target back into the merge. An
// unknown key changes nothing.
void BRHDRItems::setReference(const VXExploreKey& key) {
    BRHDRItem* target = item(key);
    if (!target) return;
    for (BRHDRItem* i : mItems)
        i->isReference = false;
    target->isReference = true;
    target->included = true;
}

// Leaves the reference mark alone: the base and the reference may be different photos.
void BRHDRItems::setBaseKey(const VXExploreKey& key) {
    if (BRHDRItem* i = item(key)) i->included = true;
    mKey = key;
}

void BRHDRItems::resetBase() {
    mKey = medianKey();
    for (BRHDRItem* i : mItems)
        i->isReference = false;
    if (BRHDRItem* i = item(mKey)) i->isReference = true;
}

void BRHDRItems::setIncluded(const QList<VXExploreKey>& keys, bool on) {
    for (const VXExploreKey& key : keys) {
        BRHDRItem* i = item(key);
        if (!i || i->included == on) continue;
        // Counted anew for each key, so excluding all of three photos in one call leaves the last
        // one named. merge() needs two and refuses such a set.
        if (!on && includedCount() <= 1) continue; // the last photo stays in
        i->included = on;
    }
}

void BRHDRItems::releaseWorkingImages() {
    for (BRHDRItem* i : mItems)
        i->releaseWorkingImage();
}

void BRHDRItems::releaseFullImages() {
    for (BRHDRItem* i : mItems)
        i->releaseFullImage();
}

// The stored result is replaced only once the merger has succeeded, so a failed or cancelled call
// leaves the previous merged image and level in place.
VXResult BRHDRItems::merge(bool fullSize, const std::atomic<bool>* cancel) {
    // Pixels first: at full size every included photo decodes at once.
    std::vector<BRHDRItem*> included;
    for (BRHDRItem* i : mItems)
        if (i->included) included.push_back(i);
    if (included.size() < 2) return VX_LOG_EVENT(kVXErrBadArgument);
    if (fullSize) {
        // One photo a thread; a photo whose thread cannot be made decodes
        // on this one.
        std::vector<VXResult> results(included.size(), 0);
        // Each part writes its own slot of the results, so no lock is needed. When several fail,
        // the first in bracket order is reported.
        VXThreads::runParts(int(included.size()), "decoding the HDR brackets", [&](int n) {
            results[size_t(n)] = included[size_t(n)]->prepareForMerge(true, cancel);
        });
        for (const VXResult err : results)
            if (err) return err;
    } else {
        for (BRHDRItem* i : included)
            if (VXResult err = i->prepareForMerge(false, cancel)) return err;
    }
    if (cancel && cancel->load()) return kVXErrCancelled;

    VXRawFileSet set;
    set.setCancelPtr(cancel);
    int32_t baseIndex = -1;
    for (size_t n = 0; n < included.size(); ++n) {
        BRHDRItem* i = included[n];
        // A merged photo of value 1 whose light reaches 2 stops above white goes in as -1.
        // Display-valued pixels have 0 stops and keep their value.
        VXImageRef pixels = fullSize ? i->fullImage() : i->workingImage();
        // A merged photo's light reaches `linearStops` above its own white:
        // it counts as that much less light gathered.
        if (!set.add(pixels, i->exposure.exposureValue - i->linearStops, i->linear))
            return VX_LOG_EVENT(kVXErrBadArgument);
        // Indices count the included photos, not the whole list: with the first of five left out,
        // the third photo has index 1.
        if (i->isReference) set.mReferenceIndex = int32_t(n);
        if (i->key == mKey) baseIndex = int32_t(n);
    }
    if (!baseItem()) return VX_LOG_EVENT(kVXErrNotFound);
    VXRawMergeHDR merger;
    merger.setCancelPtr(cancel);
    merger.setGhostLevel(mGhostLevel);
    merger.mAlign = mAlign;
    // The light through the sRGB curve (finer steps in the shadows), as
    // the look's stack and the saved photo are told.
    merger.mOutput = kVXRawHDROutputSRGB;
    // An excluded base leaves the merger to take the middle bracket.
    merger.mBaseIndex = baseIndex;
    // Movement judged near the preview's scale, as Show Ghosting showed it.
    if (fullSize) merger.mGhostSide = 2 * BRHDRItem::kPreviewSide;
    VXImageRef merged = nullptr;
    const VXResult err = merger.mergeSet(set, !fullSize, &merged);
    // Checked before the error code, so a cancel is reported as such whatever the merger returned,
    // and an image finished in the meantime is released.
    if (cancel && cancel->load()) {
        if (merged) VXImageRelease(merged);
        return kVXErrCancelled;
    }
    if (err) return err;
    if (!merged) return VX_LOG_EVENT(kVXErrNoMemory);
    mMerged.reset(merged);
    // Kept for linearInfoRecord(), which writes it into the record for the merged image.
    mLevel = merger.mLevel;
    // The ghost map, one 8-bit gray plane, is taken from preview merges; a full-size merge leaves
    // the preview's map as it was. Failing to create its image does not fail the merge.
    if (!fullSize) {
        VXImageRef ghost = nullptr;
        if (VXImageCreateWithParams2(VXRect{0, 0, merger.mGhostWidth, merger.mGhostHeight}, 8, 1,
                                     kVXColorSpaceGray, 0, kVXImageInterleaved, &ghost) == kVXNoErr) {
            VXImageWrite2(ghost, VXRect{0, 0, merger.mGhostWidth, merger.mGhostHeight}, 0, 0,
                          merger.mGhostMap.data(), 0, 0);
            mGhost.reset(ghost);
        }
    }
    return 0;
}

// Starts from what the base's decode reported, or the reference's when there is no base. A raw
// file that went through the general loader is not marked as raw, because its pixels were not
// linear.
VXRawLinearImageInfo BRHDRItems::linearInfoRecord() const {
    VXRawLinearImageInfo info;
    BRHDRItem* base = baseItem() ? baseItem() : reference();
    if (base) {
        info = base->decodedInfo();
        info.setRawFile(base->isRaw && base->linear);
        info.setDNG(base->isRaw && VXQtPath(base->path).isDNG());
        double focal = 0, f = 0;
        BRUtils::parseFirstNumber(base->focalLength, &focal);
        BRUtils::parseFirstNumber(base->aperture, &f);
        info.setLensInfo(base->cameraModel.toStdString(), base->lensModel.toStdString(), float(focal),
                         float(f), 0);
    }
    // Set after the base's record was copied, so the merge's own encoding and level replace those
    // of the single photo.
    info.setEncoding(VXRawLinearImageInfo::kEncodingSRGB);
    info.setMergeLevel(mLevel);
    return info;
}

// The caller owns the returned info. The output stays null on every failure once the pointer
// itself has been checked.
VXResult BRHDRItems::createLinearImageInfo(VXLinearImageInfo** outInfo) const {
    if (!outInfo) return VX_LOG_EVENT(kVXErrBadArgument);
    *outInfo = nullptr;
    if (!baseItem() && !reference()) return VX_LOG_EVENT(kVXErrNotFound);
    VXLinearImageInfoOwner info(VXLinearImageInfoCreate(kVXLinearImageInfoVersion));
    if (!info || !VXLinearImageInfoSetProxyData(info.get(), linearInfoRecord().createInfo()))
        return VX_LOG_EVENT(kVXErrNoMemory);
    *outInfo = info.release();
    return 0;
}
