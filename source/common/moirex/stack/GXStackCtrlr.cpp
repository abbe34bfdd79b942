#include "GXStackCtrlr.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <typeinfo>

#include "GXCropState.h"
#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackBundleTiling.h"
#include "GXTileTracker.h"
#include "MXAction.h"
#include "MXCustomDataSource.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFDoc.h"

namespace {

// The resize group's bundles in processing order.
const char* const kResizeBundles[] = {
    PCModel::kBundlePixelDimensions, PCModel::kBundleAlgorithm,   PCModel::kBundleDocumentSize,
    PCModel::kBundleCropResize,      PCModel::kBundleSharpening,  PCModel::kBundleFilmGrain,
    PCModel::kBundleTiling,          PCModel::kBundleGalleryWrap,
};

VXResult registerResizeNodes() {
    struct Entry {
        const char* classID;
        VXCoreStackNode::Factory factory;
    };
    const Entry entries[] = {
        {PCModel::kGroupResize, [] { return static_cast<VXCoreStackNode*>(new GXStackGroupResize()); }},
        {PCModel::kBundlePixelDimensions,
         [] { return static_cast<VXCoreStackNode*>(new VXCoreStackBundle()); }},
        {PCModel::kBundleDocumentSize,
         [] { return static_cast<VXCoreStackNode*>(new GXStackBundleDocumentSize()); }},
        {PCModel::kBundleCropResize, [] { return static_cast<VXCoreStackNode*>(new GXStackBundleCrop()); }},
        {PCModel::kBundleAlgorithm, [] { return static_cast<VXCoreStackNode*>(new VXCoreStackBundle()); }},
        {PCModel::kBundleSharpening,
         [] { return static_cast<VXCoreStackNode*>(new VXCoreStackBundleSharpening()); }},
        {PCModel::kBundleFilmGrain,
         [] { return static_cast<VXCoreStackNode*>(new VXCoreStackBundleFilmGrain()); }},
        {PCModel::kBundleTiling, [] { return static_cast<VXCoreStackNode*>(new GXStackBundleTiling()); }},
        {PCModel::kBundleGalleryWrap,
         [] { return static_cast<VXCoreStackNode*>(new GXStackBundleGalleryWrap()); }},
    };
    for (const Entry& e : entries)
        if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(e.classID), e.factory))
            return err;
    VXCoreStackBundleInfoMgrOwner infos(PCModel::createResizeBundleInfoMgr());
    if (!infos) return VX_LOG_EVENT(kVXErrNoMemory);
    return VXCoreStackCtrlr::registerBundleInfoMgr(QString::fromLatin1(PCModel::kGroupResize), infos.get());
}

} // namespace

// Sharpening and film grain after the document size, run band by band on
// the working rows the engine hands on (the document-size bundle's row
// sink), then each band converted into the document's pixels as a whole
// render's result is (createDocumentPixels' transform, and for an 8-bit
// document the writers' rounding) and handed to the file's sink. A row's
// finished value reads `reach` rows around it: the stage keeps that many
// working rows above the rows it has not finished, finishes the rows that
// have `reach` rows below them, and the rest once the last band is in
// (the picture's own edges are the edges the bundles clamp at, as in the
// whole render). The sink runs on the engine's band writer, one band at a
// time and in order; flush runs once the render is done.
struct GXStackCtrlr::FinishInBands {
    std::vector<VXCoreStackBundle*> bundles; // the stack's, not retained
    int32_t reach = 0;
    VXCoreStackCreateImageParams params;
    VXColorProfileRef docProfile = nullptr; // not retained: the stack's own
    int32_t docDepth = 16;
    bool rounded = false;
    const MXRowSink* out = nullptr;
    VXImageOwner window; // working rows from `kept` on
    int32_t done = 0;    // the first row not yet handed on
    bool started = false;
    VXColorTransformOwner transform;
    bool transformMade = false;
    int32_t depth = 16;

    // The rows finished side by side at a time: parts of at least 32 rows
    // (and four times the reach, so the rows read around them cost little),
    // one a processor, each finished on its own thread (its bundles, its
    // conversion) and the parts handed on in order.
    int32_t threads = int32_t(std::max(1u, std::thread::hardware_concurrency()));

    VXResult take(VXImageRef rows) {
        const VXRect b = VXImageGetBounds(rows);
        if (VXRectEmpty(b)) return kVXNoErr;
        if (!started || !window) {
            // The first band, or the first after rows that need none kept.
            if (started && b.y != done) return VX_LOG_EVENT(kVXErrInternal);
            started = true;
            done = b.y;
            // The engine's band lives in a buffer it takes again: copied.
            if (VXResult err = VXImageCreateCopy(rows, window.out())) return VX_LOG_EVENT(err);
        } else {
            const VXRect w = VXImageGetBounds(window.get());
            if (b.y != w.y + w.height || b.x != w.x || b.width != w.width)
                return VX_LOG_EVENT(kVXErrInternal);
            VXImageOwner grown;
            if (VXResult err = VXImageCreateWithParams2(
                    VXRect{w.x, w.y, w.width, w.height + b.height}, VXImageGetDepth(rows),
                    VXImageGetNumPlanes(rows), VXImageGetColorSpaceType(rows), VXImageGetTransparency(rows),
                    kVXImageInterleaved, grown.out()))
                return VX_LOG_EVENT(err);
            if (VXResult err = VXImageBlit(window.get(), w, grown.get(), w, kVXBlitCopy)) return err;
            if (VXResult err = VXImageBlit(rows, b, grown.get(), b, kVXBlitCopy)) return err;
            window = std::move(grown);
        }
        if (!transformMade) {
            // One transform for every part, made from the working rows'
            // layout (the bundles keep it).
            transformMade = true;
            if (VXResult err = GXStackCtrlr::documentTransform(
                    window.get(), docProfile, rounded ? 16 : docDepth, transform.out(), &depth))
                return err;
        }
        const VXRect w = VXImageGetBounds(window.get());
        return finishUpTo(w.y + w.height - reach);
    }

    VXResult flush() {
        if (!started || !window) return kVXNoErr;
        const VXRect w = VXImageGetBounds(window.get());
        return finishUpTo(w.y + w.height);
    }

    // The bundles made ready for the render once, before the first rows.
    VXResult prepare() {
        for (VXCoreStackBundle* bundle : bundles)
            if (VXResult err = bundle->prepareToCreateImage(params)) return err;
        return kVXNoErr;
    }

    // Finishes rows done ... upTo - 1 and hands them on.
    VXResult finishUpTo(int32_t upTo) {
        const VXRect w = VXImageGetBounds(window.get());
        const int32_t partRows = std::max(32, 4 * reach);
        while (done < upTo) {
            const int32_t parts = std::clamp((upTo - done + partRows - 1) / partRows, 1, threads);
            std::vector<VXImageOwner> made(static_cast<size_t>(parts));
            std::vector<VXResult> codes(size_t(parts), kVXNoErr);
            const int32_t from = done;
            VXThreads::runParts(parts, "finishing", [&](int i) {
                const int32_t top = from + i * partRows, end = std::min(upTo, top + partRows);
                if (top >= end) return;
                const int32_t first = std::max(w.y, top - reach),
                              last = std::min(w.y + w.height, end + reach);
                codes[size_t(i)] = finishRows(VXRect{w.x, first, w.width, last - first},
                                              VXRect{w.x, top, w.width, end - top}, made[size_t(i)].out());
            });
            for (int32_t i = 0; i < parts; ++i) {
                if (codes[size_t(i)]) return codes[size_t(i)];
                if (!made[size_t(i)]) continue;
                if (VXResult err = (*out)(made[size_t(i)].get())) return err;
                made[size_t(i)].reset();
            }
            done = std::min(upTo, from + parts * partRows);
        }
        // Only the rows the next rows read are kept.
        const int32_t keep = std::max(w.y, done - reach);
        if (keep >= w.y + w.height) {
            window.reset();
        } else if (keep > w.y) {
            VXImageOwner kept;
            if (VXResult err = VXImageCreateCrop(
                    window.get(), VXRect{w.x, keep, w.width, w.y + w.height - keep}, kept.out()))
                return VX_LOG_EVENT(err);
            window = std::move(kept);
        }
        return kVXNoErr;
    }

    // Rows `own` finished from `around` (own and the rows read around it)
    // into *result, the document's pixels; on a part's own thread.
    VXResult finishRows(const VXRect& around, const VXRect& own, VXImageRef* result) const {
        VXImageOwner part;
        if (VXResult err = VXImageCreateCrop(window.get(), around, part.out())) return VX_LOG_EVENT(err);
        VXCoreImageOwner current(VXCoreImage::imageAdoptingVXImage(part.release()));
        for (VXCoreStackBundle* bundle : bundles) {
            VXCoreImage* next = nullptr;
            const VXResult err = bundle->createFiltersImage(params, current.get(), &next);
            if (next) current.reset(next);
            if (err) return err;
        }
        VXImageRef finished = current.get() ? current.get()->vxImage() : nullptr;
        if (!finished || !VXRectContains(VXImageGetBounds(finished), own))
            return VX_LOG_EVENT(kVXErrInternal);
        // The document's pixels of these rows, as createDocumentPixels makes
        // a whole render's (16 bits for an 8-bit document, then rounded).
        VXImageOwner pixels;
        if (VXResult err =
                VXImageCreateWithParams2(own, depth, VXImageGetNumPlanes(finished), kVXColorSpaceRGB,
                                         VXImageGetTransparency(finished), kVXImageInterleaved, pixels.out()))
            return VX_LOG_EVENT(err);
        if (transform) {
            if (VXResult err = VXColorTransformApply(transform.get(), finished, pixels.get(), own, 1))
                return err; // logged there
        } else if (VXResult err = VXImageBlit(finished, own, pixels.get(), own, kVXBlitCopy)) {
            return err;
        }
        current.reset();
        if (rounded && VXImageGetDepth(pixels.get()) == 16) {
            // The writers' rounding of 16-bit samples to 8.
            VXImageOwner eight;
            if (VXResult err = VXImageCreateWithParams2(
                    own, 8, VXImageGetNumPlanes(pixels.get()), kVXColorSpaceRGB,
                    VXImageGetTransparency(pixels.get()), kVXImageInterleaved, eight.out()))
                return VX_LOG_EVENT(err);
            const size_t count = size_t(own.width) * size_t(VXImageGetNumPlanes(pixels.get()));
            for (int32_t y = own.y; y < own.y + own.height; ++y) {
                const auto* from =
                    reinterpret_cast<const uint16_t*>(VXImageGetSamplePointer(pixels.get(), own.x, y, 0));
                uint8_t* to = VXImageGetSamplePointer(eight.get(), own.x, y, 0);
                for (size_t i = 0; i < count; ++i)
                    to[i] = uint8_t((uint32_t(from[i]) * 255u + 32767u) / 65535u);
            }
            pixels = std::move(eight);
        }
        *result = pixels.release();
        return kVXNoErr;
    }
};

GXStackCtrlr::GXStackCtrlr(KMFDoc* doc, KMFHost* host, const QString& name, QObject* controller)
    : mController(controller), mName(name), mDoc(doc), mHost(host), mModel(new GXModel()),
      mTileTracker(new GXTileTracker()), mAction(new MXAction()) {}

GXStackCtrlr::~GXStackCtrlr() {
    // The preview job uses the tracker and the model: it goes first.
    if (mDocumentSizeBundle) mDocumentSizeBundle->waitForJob();
    VXCoreRelease(mDocumentSizeBundle);
    VXCoreRelease(mGalleryWrapBundle);
    VXCoreRelease(mTilingBundle);
    mDocumentSizeBundle = nullptr;
    mGalleryWrapBundle = nullptr;
    mTilingBundle = nullptr;
    VXImageRelease(mOriginalImageRGBAt100);
    VXImageRelease(mWorkingImageBase);
    VXColorProfileRelease(mWorkingImageProfile);
    setChromaPixels(nullptr);
    // The bundles still in the groups hold the model and the action; the
    // tracker is only reached through this controller.
    mModel->Release();
    mAction->Release();
    mTileTracker->Release();
}

VXResult GXStackCtrlr::configureModel() {
    return registerModel();
}

VXResult GXStackCtrlr::registerModel() {
    // Once per process, under the registry's lock: the first controller may
    // be made on a loading job's thread while the GUI thread makes another.
    return VXCoreStackNode::registerOnce(QStringLiteral("GXStackCtrlr"), registerResizeNodes);
}

VXResult GXStackCtrlr::configureImage(IVXCoreStackProgress* progress) {
    return configureNonRaw(mBase100Image, mProfile, progress);
}

VXResult GXStackCtrlr::configureNonRaw(VXImageRef image, VXColorProfileRef profile, IVXCoreStackProgress*) {
    if (!image) return VX_LOG_EVENT(kVXErrInternal);
    // The same photo in the same profile gives the same working image: one
    // made before (by this stack, or by the stack this one copies) is taken
    // as it is. A 24-megapixel photo takes seconds to convert.
    const bool sameProfile =
        profile == mWorkingImageProfile ||
        (profile && mWorkingImageProfile && VXColorProfileEqual(profile, mWorkingImageProfile));
    const bool kept = mOriginalImageRGBAt100 == image;
    if (mOriginalImageRGBAt100 && image == mWorkingImageBase && sameProfile && kept == mKeepOriginalImage) {
        setChromaPixels(mOriginalImageRGBAt100);
    } else {
        VXImageOwner working;
        if (mKeepOriginalImage) {
            working.reset(VXImageRetain(image));
        } else {
            if (VXResult err = VXCoreImageUtils::createWorkingImage(image, working.out())) return err;
            VXImageSetName(working.get(), "GXStackCtrlr::configureNonRaw_mOriginalImageRGBAt100");
            VXColorProfileOwner prophoto;
            if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileProPhoto22, prophoto.out()))
                return err;
            if (profile && VXImageGetColorSpaceType(working.get()) == kVXColorSpaceRGB &&
                !VXColorProfileEqual(profile, prophoto.get())) {
                if (VXResult err =
                        VXColorProfileConvertProfile2(profile, prophoto.get(), working.get(), working.get(),
                                                      VXImageGetBounds(working.get()), 0, 0))
                    return err;
            }
        }
        setWorkingImage(working.get(), image, profile);
    }
    if (mImageRect.isEmpty()) {
        VXDocRef doc = mDoc ? mDoc->document() : nullptr;
        mImageRect = VXRectFFromVXRect(doc ? VXDocGetBounds(doc) : VXImageGetBounds(mOriginalImageRGBAt100));
    }
    setModelDimensions(VXImageGetWidth(mOriginalImageRGBAt100), VXImageGetHeight(mOriginalImageRGBAt100));
    return kVXNoErr;
}

void GXStackCtrlr::setWorkingImage(VXImageRef working, VXImageRef base, VXColorProfileRef profile) {
    VXImageRetain(working);
    VXImageRelease(mOriginalImageRGBAt100);
    mOriginalImageRGBAt100 = working;
    VXImageRetain(base);
    VXImageRelease(mWorkingImageBase);
    mWorkingImageBase = base;
    VXColorProfileRetain(profile);
    VXColorProfileRelease(mWorkingImageProfile);
    mWorkingImageProfile = profile;
    setChromaPixels(mOriginalImageRGBAt100);
}

VXResult GXStackCtrlr::ensureResizeGroup() {
    return ensureGroup(QString::fromLatin1(PCModel::kGroupResize), nullptr);
}

VXResult GXStackCtrlr::ensureGroup(const QString& classID, VXCoreStackGroup** outGroup) {
    if (outGroup) *outGroup = nullptr;
    if (classID != QLatin1String(PCModel::kGroupResize)) return VX_LOG_EVENT(kVXErrNotFound);
    auto* group = dynamic_cast<GXStackGroupResize*>(groupWithClassID(classID));
    if (!group) {
        if (VXResult err = configureModel()) return err;
        VXCoreStackNode* node = nullptr;
        if (VXResult err = VXCoreStackNode::createNodeOfType(kVXCoreStackNodeGroup, classID, &node))
            return err;
        VXCoreStackNodeOwner held(node);
        group = dynamic_cast<GXStackGroupResize*>(node);
        if (!group) return VX_LOG_EVENT(kVXErrNoMemory);
        group->setClassID(classID);
        group->setUniqueID(newNodeID());
        group->setFlag(kVXCoreStackFlagFixed, true);
        group->setWeight(PCModel::kGroupResizeWeight);
        if (VXResult err = insertGroupAtIndex(group, -1)) return err;
    }
    for (const char* id : kResizeBundles)
        if (VXResult err = ensureBundle(group, id)) return err;
    if (outGroup) *outGroup = group;
    return kVXNoErr;
}

VXResult GXStackCtrlr::ensureBundle(GXStackGroupResize* group, const char* classID) {
    const QString id = QString::fromLatin1(classID);
    if (id == QLatin1String(PCModel::kBundleCropResize)) {
        VXCoreStackBundleCrop* crop = nullptr;
        if (VXResult err = makeCropBundle(&crop)) return err;
        // A bundle loaded from an archive as well (see makeCropBundle).
        if (auto* resizeCrop = dynamic_cast<GXStackBundleCrop*>(crop)) resizeCrop->setCropEnabled(mCropMode);
        return kVXNoErr;
    }
    VXCoreStackBundle* bundle = group->nodeWithClassID(id);
    if (!bundle) {
        VXCoreStackBundle* made = nullptr;
        if (VXResult err = createBundleInstance(bundleInfoWithClassID(group, id), made)) return err;
        VXCoreStackBundleOwner held(made);
        made->setUniqueID(newNodeID());
        if (auto* ds = dynamic_cast<GXStackBundleDocumentSize*>(made)) {
            ds->setProgressive(mInteractive);
            ds->setKeepOriginalImage(mKeepOriginalImage);
        } else if (auto* effect = dynamic_cast<GXStackBundleResizeEffect*>(made)) {
            effect->setPreview(mInteractive);
        }
        if (VXResult err = group->insertNodeAtIndex(made, -1)) return err;
        if (auto* ds = dynamic_cast<GXStackBundleDocumentSize*>(made))
            ds->setup(this, mModel, mAction, mName, mController);
        else if (auto* effect = dynamic_cast<GXStackBundleResizeEffect*>(made))
            effect->setup(this, mModel, mAction, mName, mController);
        bundle = made;
    }
    if (auto* ds = dynamic_cast<GXStackBundleDocumentSize*>(bundle)) VXCoreReplace(mDocumentSizeBundle, ds);
    if (auto* tiling = dynamic_cast<GXStackBundleTiling*>(bundle)) VXCoreReplace(mTilingBundle, tiling);
    if (auto* wrap = dynamic_cast<GXStackBundleGalleryWrap*>(bundle)) VXCoreReplace(mGalleryWrapBundle, wrap);
    return kVXNoErr;
}

VXCoreStackBundleCrop* GXStackCtrlr::cropBundle() {
    GXStackGroupResize* group = resizeGroup();
    return group ? dynamic_cast<VXCoreStackBundleCrop*>(
                       group->nodeWithClassID(QString::fromLatin1(PCModel::kBundleCropResize)))
                 : nullptr;
}

VXResult GXStackCtrlr::makeCropBundle(VXCoreStackBundleCrop** outBundle) {
    if (outBundle) *outBundle = nullptr;
    if (VXCoreStackBundleCrop* crop = cropBundle()) {
        if (outBundle) *outBundle = crop;
        return kVXNoErr;
    }
    GXStackGroupResize* group = resizeGroup();
    if (!group) return VX_LOG_EVENT(kVXErrNullObject);
    VXCoreStackBundle* made = nullptr;
    if (VXResult err = createBundleInstance(
            bundleInfoWithClassID(group, QString::fromLatin1(PCModel::kBundleCropResize)), made))
        return err;
    VXCoreStackBundleOwner held(made);
    auto* crop = dynamic_cast<GXStackBundleCrop*>(made);
    if (!crop) return VX_LOG_EVENT(kVXErrNoMemory);
    crop->setUniqueID(newNodeID());
    if (VXResult err = group->insertNodeAtIndex(crop, -1)) return err;
    crop->setup(this, mModel);
    // The crop acts only in crop mode, on the photo at its own size; an
    // applied crop becomes the photo itself. Out of crop mode the resized
    // result passes through: the crop tool's rectangle is in the photo's
    // pixels, and over an enlargement it would cut the result back to the
    // photo's size.
    crop->setCropEnabled(mCropMode);
    if (outBundle) *outBundle = crop;
    return kVXNoErr;
}

GXStackGroupResize* GXStackCtrlr::resizeGroup() const {
    return dynamic_cast<GXStackGroupResize*>(groupWithClassID(QString::fromLatin1(PCModel::kGroupResize)));
}

int32_t GXStackCtrlr::outputBytesPerPixel(VXImageRef pixels) const {
    VXDocRef doc = mDoc ? mDoc->document() : nullptr;
    const int32_t planes = VXImageGetNumPlanes(pixels);
    if (!doc) return planes * VXImageGetPlaneBytes(pixels);
    // An 8-bit photo edited at 16 bits is written back with 8.
    const int32_t depth = VXDocGetOptions(doc) == kVXDocOptionSave8Bit ? 8 : VXDocGetDepth(doc);
    return planes * (depth > 8 ? 2 : 1);
}

GXStackBundleCrop* GXStackCtrlr::resizeCropBundle() {
    auto* crop = dynamic_cast<GXStackBundleCrop*>(cropBundle());
    if (!crop) VX_LOG_EVENT(kVXErrNullObject);
    return crop;
}

VXCoreStackBundleSharpening* GXStackCtrlr::sharpeningBundle() const {
    GXStackGroupResize* group = resizeGroup();
    return group ? dynamic_cast<VXCoreStackBundleSharpening*>(
                       group->nodeWithClassID(QString::fromLatin1(PCModel::kBundleSharpening)))
                 : nullptr;
}

VXCoreStackBundleFilmGrain* GXStackCtrlr::filmGrainBundle() const {
    GXStackGroupResize* group = resizeGroup();
    return group ? dynamic_cast<VXCoreStackBundleFilmGrain*>(
                       group->nodeWithClassID(QString::fromLatin1(PCModel::kBundleFilmGrain)))
                 : nullptr;
}

bool GXStackCtrlr::cropSwapsSides() {
    GXStackBundleCrop* crop = resizeCropBundle();
    return crop && (crop->newOrientation == 6 || crop->newOrientation == 8);
}

VXResult GXStackCtrlr::initModelFromDocument(const QString& outputFolder) {
    VXDocRef doc = mDoc ? mDoc->document() : nullptr;
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    if (!mDocumentSizeBundle) return VX_LOG_EVENT(kVXErrNullObject);
    const VXRect bounds = VXDocGetBounds(doc);
    float density = float(std::min(VXDocGetDensityX(doc), VXDocGetDensityY(doc)));
    if (VXDocGetDensityUnit(doc) == kVXDensityUnitCentimeter) density *= 2.54f;
    MXCustomDataSource* ds = mDocumentSizeBundle->dataSource();
    VXImageRef pixels = ds && ds->access().source ? ds->access().source : mOriginalImageRGBAt100;
    const VXResult err = mModel->initialize(ds, bounds.width, bounds.height, density,
                                            outputBytesPerPixel(pixels), kGXMaxDimension, outputFolder);
    if (err) return VX_LOG_EVENT(err);
    // The tiling and gallery-wrap filters were made when their bundles were
    // set up, before the model had its data source: without it their
    // full-size passes fail.
    if (mTilingBundle)
        if (VXResult e = mTilingBundle->setupFilter()) return e;
    if (mGalleryWrapBundle)
        if (VXResult e = mGalleryWrapBundle->setupFilter()) return e;
    return kVXNoErr;
}

void GXStackCtrlr::setSourceImage(VXImageRef image, bool updateDocumentSize) {
    if (!image) {
        VX_LOG_EVENT(kVXErrInternal);
        return;
    }
    setChromaPixels(image);
    if (VXDocRef doc = mDoc ? mDoc->document() : nullptr) mImageRect = VXRectFFromVXRect(VXDocGetBounds(doc));
    setModelDimensions(VXImageGetWidth(image), VXImageGetHeight(image));
    if (updateDocumentSize) {
        if (mDocumentSizeBundle)
            mDocumentSizeBundle->updateImage100(image);
        else
            VX_LOG_EVENT(kVXErrNullObject);
    }
}

void GXStackCtrlr::restoreOriginalImage() {
    if (!mOriginalImageRGBAt100) {
        VX_LOG_EVENT(kVXErrInternal);
        return;
    }
    setSourceImage(mOriginalImageRGBAt100, false);
    if (mDocumentSizeBundle)
        mDocumentSizeBundle->restoreModel();
    else
        VX_LOG_EVENT(kVXErrNullObject);
}

VXResult GXStackCtrlr::createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    const QString& type = params.imageType();
    const bool full = type.isEmpty() || type == QLatin1String(kVXCoreStackImageFullStack);
    if (!full && type != QLatin1String(kVXCoreStackImageOriginal))
        return VXCoreStackCtrlr::createImage(params, outImage);
    if (!full && !mDocumentSizeBundle) return VX_LOG_EVENT(kVXErrNullObject);
    const float factor = params.completeScaleFactor();
    // A full-size request of the interactive stack that is not the view's
    // (the module's document saved by Done in single-edit mode, quick
    // export, the filter host): the progressive bundle would answer with a
    // quick image, its half-size level scaled up by nearest neighbour while
    // its job refines only the tiles on screen. A copy that is no
    // interactive preview renders the whole result, as Done and export do.
    if (mInteractive && VXFloatsEqual(factor, 1.0) &&
        params.renderID() != QLatin1String(kGXPreviewRenderID) && params.renderID() != mName) {
        GXStackCtrlr* copy = nullptr;
        if (VXResult err = cloneFromArchive(&copy, false, false)) return err; // logged there
        GXStackCtrlrOwner clone(copy);
        // The copy renders the document's pixels in bands when this stack
        // was asked to (setDocumentOutput), and says so through this one.
        clone.get()->setDocumentOutput(mDocumentProfile.get(), mDocumentDepth, mDocumentRounded);
        clone.get()->setDocumentRowSink(mDocumentRowSink);
        const VXResult err = clone.get()->createImage(params, outImage);
        mDocumentOutputID = err ? -1 : clone.get()->mDocumentOutputID;
        mRowsHandedOn = !err && clone.get()->mRowsHandedOn;
        clone.get()->prepareToClose();
        return err;
    }
    // At 100 % the pixels themselves: a scaled copy of a 100-megapixel photo
    // at scale 1 would be a second photo in memory for nothing.
    VXImageRef pixels = mChromaPixels ? mChromaPixels : mBase100Image;
    VXCoreImage* base = nullptr;
    if (VXFloatsEqual(factor, 1.0) && pixels) {
        base = VXCoreImage::imageFromVXImage(pixels);
    } else if (VXResult err = baseImageForMag(params.renderID(), factor, &base)) {
        return err;
    }
    VXCoreImageOwner current(base);
    std::unique_lock<std::mutex> previewPixels;
    auto step = [&](VXCoreStackBundle* bundle) -> VXResult {
        // Bundles the finishing stage runs band by band are left to it.
        if (mFinish &&
            std::find(mFinish->bundles.begin(), mFinish->bundles.end(), bundle) != mFinish->bundles.end())
            return kVXNoErr;
        if (VXResult err = bundle->prepareToCreateImage(params)) return err;
        VXCoreImage* next = nullptr;
        const VXResult err = bundle->createFiltersImage(params, current.get(), &next);
        if (next) current.reset(next);
        // The bundles after the progressive preview read a level that the
        // resize job refines in place: they read it under its lock.
        if (bundle == mDocumentSizeBundle && mDocumentSizeBundle->progressive() && !previewPixels.owns_lock())
            previewPixels = std::unique_lock<std::mutex>(mDocumentSizeBundle->previewMutex());
        return err;
    };
    auto render = [&]() -> VXResult {
        if (!full) return step(mDocumentSizeBundle);
        for (VXCoreStackGroup* group : mGroups) {
            if (!group->enabled()) continue;
            for (int32_t i = 0; i < group->bundleCount(); ++i) {
                VXCoreStackBundle* bundle = group->bundleAtIndex(i);
                if (!bundle->enabled()) continue;
                if (VXResult err = step(bundle)) return err;
            }
        }
        return kVXNoErr;
    };
    // The document's pixels straight from the engine's bands, when this
    // full-size render can give them (see setDocumentOutput).
    mDocumentOutputID = mBandOutputID = -1;
    mRowsHandedOn = false;
    const bool bandsPossible = mDocumentProfile && VXFloatsEqual(factor, 1.0) && mDocumentSizeBundle &&
                               !mDocumentSizeBundle->progressive();
    mConvertInBands = bandsPossible && (!full || laterBundlesKeepPixels());
    // Sharpening or film grain after the size, for a file written in bands:
    // the working rows go to the finishing stage, which hands the finished
    // rows, converted, to the file (see FinishInBands).
    std::vector<VXCoreStackBundle*> finishing;
    int32_t reach = 0;
    if (bandsPossible && full && !mConvertInBands && mDocumentRowSink && mDocumentDepth > 0 &&
        laterBundlesFinishInBands(&finishing, &reach)) {
        mFinish = std::make_unique<FinishInBands>();
        mFinish->bundles = finishing;
        mFinish->reach = reach;
        mFinish->params = params;
        mFinish->docProfile = mDocumentProfile.get();
        mFinish->docDepth = mDocumentDepth;
        mFinish->rounded = mDocumentRounded;
        mFinish->out = mDocumentRowSink;
        FinishInBands* stage = mFinish.get();
        mFinishSink = [stage](VXImageRef rows) { return stage->take(rows); };
        if (VXResult err = stage->prepare()) {
            mFinish.reset();
            mFinishSink = nullptr;
            return err;
        }
        mConvertInBands = true;
    }
    struct FinishOff {
        GXStackCtrlr* stack;
        ~FinishOff() {
            stack->mFinish.reset();
            stack->mFinishSink = nullptr;
        }
    } finishOff{this};
    VXCoreImageOwner start(mConvertInBands && !mFinish ? VXCoreRetain(current.get()) : nullptr);
    VXResult err = render();
    mConvertInBands = false;
    if (!err && mFinish) {
        if (mRowsHandedOn) {
            err = mFinish->flush();
        } else {
            // A render that handed no rows on (a reduction: the blit's
            // road) kept the whole result; the finishing bundles, passed
            // over, take it now (the bundles between pass it through).
            const std::vector<VXCoreStackBundle*> rest = mFinish->bundles;
            mFinish.reset();
            for (VXCoreStackBundle* bundle : rest)
                if ((err = step(bundle))) break;
        }
    }
    if (err) return err;
    if (mBandOutputID >= 0) {
        if (current && VXImageGetID(current.get()->vxImage()) == mBandOutputID) {
            mDocumentOutputID = mBandOutputID;
        } else {
            // A bundle after the document size made new pixels from the
            // converted ones: rendered again in the working pixels.
            VX_LOG_EVENT(kVXErrInternal);
            mBandOutputID = -1;
            // Rows already handed on cannot be taken back: the render fails.
            if (mRowsHandedOn) return kVXErrInternal;
            current.reset(start.release());
            if ((err = render())) return err;
        }
    }
    return createColorProfileForImage(current.get(), outImage);
}

bool GXStackCtrlr::laterBundlesKeepPixels() {
    bool after = false;
    VXCoreStackBundleCrop* crop = cropBundle();
    for (VXCoreStackGroup* group : mGroups) {
        if (!group->enabled()) continue;
        for (int32_t i = 0; i < group->bundleCount(); ++i) {
            VXCoreStackBundle* bundle = group->bundleAtIndex(i);
            if (!bundle->enabled()) continue;
            if (bundle == mDocumentSizeBundle) {
                after = true;
                continue;
            }
            if (!after) continue;
            if (bundle == mTilingBundle) {
                if (mTilingBundle->writesTiles()) return false;
            } else if (bundle == mGalleryWrapBundle) {
                if (mGalleryWrapBundle->wraps()) return false;
            } else if (bundle == crop) {
                auto* resizeCrop = dynamic_cast<GXStackBundleCrop*>(crop);
                const VXRect whole = mDocumentSizeBundle->fullSizeRect();
                const VXRectF extent{float(whole.x), float(whole.y), float(whole.width), float(whole.height)};
                if (!resizeCrop || !resizeCrop->keepsImage(extent, 1.0f)) return false;
            } else {
                // The framework's own bundles render their enabled items
                // (sharpening's colour protection only after another item):
                // with none, the input passes through. Any other kind of
                // bundle may change the pixels.
                const std::type_info& kind = typeid(*bundle);
                if (kind != typeid(VXCoreStackBundle) && kind != typeid(VXCoreStackBundleSharpening) &&
                    kind != typeid(VXCoreStackBundleFilmGrain))
                    return false;
                auto* sharpening = dynamic_cast<VXCoreStackBundleSharpening*>(bundle);
                VXCoreStackItem* protect = sharpening ? sharpening->protectColorsStackItem() : nullptr;
                for (int32_t k = 0; k < bundle->stackItemCount(); ++k) {
                    VXCoreStackItem* item = bundle->stackItemAtIndex(k);
                    if (item->enabled() && item != protect) return false;
                }
            }
        }
    }
    return after;
}

bool GXStackCtrlr::laterBundlesFinishInBands(std::vector<VXCoreStackBundle*>* bundles, int32_t* reach) {
    bundles->clear();
    *reach = 0;
    bool after = false;
    VXCoreStackBundleCrop* crop = cropBundle();
    for (VXCoreStackGroup* group : mGroups) {
        if (!group->enabled()) continue;
        for (int32_t i = 0; i < group->bundleCount(); ++i) {
            VXCoreStackBundle* bundle = group->bundleAtIndex(i);
            if (!bundle->enabled()) continue;
            if (bundle == mDocumentSizeBundle) {
                after = true;
                continue;
            }
            if (!after) continue;
            if (bundle == mTilingBundle) {
                if (mTilingBundle->writesTiles()) return false;
                continue;
            }
            if (bundle == mGalleryWrapBundle) {
                if (mGalleryWrapBundle->wraps()) return false;
                continue;
            }
            if (bundle == crop) {
                auto* resizeCrop = dynamic_cast<GXStackBundleCrop*>(crop);
                const VXRect whole = mDocumentSizeBundle->fullSizeRect();
                const VXRectF extent{float(whole.x), float(whole.y), float(whole.width), float(whole.height)};
                if (!resizeCrop || !resizeCrop->keepsImage(extent, 1.0f)) return false;
                continue;
            }
            const std::type_info& kind = typeid(*bundle);
            if (kind != typeid(VXCoreStackBundle) && kind != typeid(VXCoreStackBundleSharpening) &&
                kind != typeid(VXCoreStackBundleFilmGrain))
                return false;
            auto* sharpening = dynamic_cast<VXCoreStackBundleSharpening*>(bundle);
            VXCoreStackItem* protect = sharpening ? sharpening->protectColorsStackItem() : nullptr;
            bool renders = false;
            for (int32_t k = 0; k < bundle->stackItemCount(); ++k) {
                VXCoreStackItem* item = bundle->stackItemAtIndex(k);
                if (item->enabled() && item != protect) renders = true;
            }
            if (!renders) continue; // passes its input through
            // Only the framework's finishing bundles, at full strength and
            // without a mask (a blend with the input row by row is exact,
            // but a mask is laid over the whole picture).
            const int32_t mode = bundle->blendMode();
            if (kind == typeid(VXCoreStackBundle) || bundle->opacity() < 1.0f || (mode != 0 && mode != 25) ||
                bundle->maskSettings())
                return false;
            // The sharpening's methods run one after the other: their reach
            // adds up; protect colours and the grain read one pixel.
            for (int32_t k = 0; k < bundle->stackItemCount(); ++k) {
                VXCoreStackItem* item = bundle->stackItemAtIndex(k);
                if (!item->enabled()) continue;
                VXCoreFilter* made = nullptr;
                if (item->createFilter(&made) || !made) return false;
                VXCoreFilterOwner filter(made);
                filter.get()->setScaleFactor(1.0f);
                const int32_t r = filter.get()->rowReach();
                if (r < 0) return false;
                *reach += r;
            }
            bundles->push_back(bundle);
        }
    }
    return after && !bundles->empty();
}

const MXRowSink* GXStackCtrlr::documentRowSink() const {
    if (mFinish) return &mFinishSink;
    return mConvertInBands ? mDocumentRowSink : nullptr;
}

void GXStackCtrlr::setDocumentOutput(VXColorProfileRef docProfile, int32_t docDepth, bool roundedFrom16) {
    mDocumentProfile.reset(VXColorProfileRetain(docProfile));
    mDocumentDepth = docDepth;
    mDocumentRounded = roundedFrom16 && docDepth == 8;
}

bool GXStackCtrlr::isDocumentOutput(VXImageRef image) const {
    return image && mDocumentOutputID >= 0 && VXImageGetID(image) == mDocumentOutputID;
}

VXResult GXStackCtrlr::bandConversion(VXImageRef renderLike, VXColorTransformRef* outTransform,
                                      int32_t* outDepth, bool* outRounded) const {
    if (!outTransform || !outDepth) return VX_LOG_EVENT(kVXErrInternal);
    *outTransform = nullptr;
    *outDepth = 0;
    if (outRounded) *outRounded = false;
    // The finishing stage takes the working rows and converts them itself.
    if (!mConvertInBands || !renderLike || mFinish) return kVXNoErr;
    if (mDocumentRounded && outRounded) {
        // Converted in 16 bits, rounded to the document's 8 as the bands
        // are written.
        if (VXResult err = documentTransform(renderLike, mDocumentProfile.get(), 16, outTransform, outDepth))
            return err;
        *outDepth = 8;
        *outRounded = *outTransform != nullptr;
        return kVXNoErr;
    }
    return documentTransform(renderLike, mDocumentProfile.get(), mDocumentDepth, outTransform, outDepth);
}

void GXStackCtrlr::noteDocumentOutput(VXImageRef image, bool rowsHandedOn) {
    mBandOutputID = image ? VXImageGetID(image) : -1;
    mRowsHandedOn = image && rowsHandedOn;
}

namespace {

// The document's pixels of a render; `handedOver`: the caller gives its
// reference up, so a render nobody else holds may be converted in place.
VXResult documentPixels(VXImageRef rendered, bool handedOver, VXColorProfileRef docProfile, int32_t docDepth,
                        VXImageRef* outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!rendered) return VX_LOG_EVENT(kVXErrNullObject);
    VXImageOwner result;
    int32_t depth = 0;
    VXColorTransformOwner transform;
    if (VXResult err =
            GXStackCtrlr::documentTransform(rendered, docProfile, docDepth, transform.out(), &depth))
        return err;    // logged there
    bool ours = false; // `result` is the render, and nobody else holds it
    if (transform) {
        // Converted and brought to the document's depth together, by a
        // transform made once for these two profiles and layouts.
        const VXRect bounds = VXImageGetBounds(rendered);
        const int32_t planes = VXImageGetNumPlanes(rendered), transparency = VXImageGetTransparency(rendered);
        if (handedOver && VXColorTransformCanApplyInPlace(transform.get(), rendered)) {
            if (VXResult err = VXColorTransformApplyInPlace(transform.get(), rendered, 0)) return err;
            result.reset(VXImageRetain(rendered));
            ours = true;
        } else {
            if (VXResult err = VXImageCreateWithParams2(bounds, depth, planes, kVXColorSpaceRGB, transparency,
                                                        kVXImageInterleaved, result.out()))
                return VX_LOG_EVENT(err);
            if (VXResult err = VXColorTransformApply(transform.get(), rendered, result.get(), bounds, 0))
                return err; // logged there
        }
    } else if (depth != VXImageGetDepth(rendered)) {
        if (VXResult err = VXImageConvertToDepthWithTransparency(rendered, depth, result.out())) return err;
    } else {
        result.reset(VXImageRetain(rendered));
    }
    const VXRect b = VXImageGetBounds(result.get());
    if (b.x != 0 || b.y != 0) {
        // Never moved in place when it is the caller's render.
        if (result.get() == rendered && !ours) {
            VXImageOwner moved;
            if (VXResult err = VXImageCreateCopy(rendered, moved.out())) return VX_LOG_EVENT(err);
            result = std::move(moved);
        }
        if (VXResult err = VXImageAdjustBounds(result.get(), VXRect{0, 0, b.width, b.height})) return err;
    }
    *outImage = result.release();
    return kVXNoErr;
}

} // namespace

VXResult GXStackCtrlr::documentTransform(VXImageRef rendered, VXColorProfileRef docProfile, int32_t docDepth,
                                         VXColorTransformRef* outTransform, int32_t* outDepth) {
    if (!outTransform || !outDepth) return VX_LOG_EVENT(kVXErrInternal);
    *outTransform = nullptr;
    if (!rendered) return VX_LOG_EVENT(kVXErrNullObject);
    const int32_t depth = docDepth == 8 || docDepth == 16 ? docDepth : VXImageGetDepth(rendered);
    *outDepth = depth;
    if (!docProfile || VXImageGetColorSpaceType(rendered) != kVXColorSpaceRGB ||
        VXColorProfileGetColorSpaceType(docProfile) != kVXColorSpaceRGB)
        return kVXNoErr;
    VXColorProfileOwner working;
    if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileProPhoto22, working.out())) return err;
    if (VXColorProfileEqual(working.get(), docProfile)) return kVXNoErr;
    VXImageOwner layout;
    if (VXResult err = VXImageCreateWithParams2(VXRect{0, 0, 1, 1}, depth, VXImageGetNumPlanes(rendered),
                                                kVXColorSpaceRGB, VXImageGetTransparency(rendered),
                                                kVXImageInterleaved, layout.out()))
        return VX_LOG_EVENT(err);
    return VXColorTransformCreate(working.get(), docProfile, rendered, layout.get(),
                                  kVXColorProfileIntentRelativeColorimetric, outTransform); // logged there
}

VXResult GXStackCtrlr::createDocumentPixels(VXImageRef rendered, VXColorProfileRef docProfile,
                                            int32_t docDepth, VXImageRef* outImage) {
    return documentPixels(rendered, false, docProfile, docDepth, outImage);
}

VXResult GXStackCtrlr::createDocumentPixels(VXImageOwner rendered, VXColorProfileRef docProfile,
                                            int32_t docDepth, VXImageRef* outImage) {
    return documentPixels(rendered.get(), true, docProfile, docDepth, outImage);
}

VXResult GXStackCtrlr::updateDocumentForOutput(VXDocRef doc, const VXRect& bounds, GXModel* model) {
    if (!model) return VX_LOG_EVENT(kVXErrNullObject);
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    const int32_t unit = model->docResUnits();
    const double resolution = model->resolution(unit);
    const bool perCentimetre = unit == kMXResPerCentimeter;
    if (VXMetaDataRef metadata = VXDocGetMetaData(doc)) {
        int32_t w = 0, h = 0;
        VXMetaDataGetDimensions(metadata, &w, &h);
        if (w != bounds.width || h != bounds.height)
            VXMetaDataSetDimensions(metadata, bounds.width, bounds.height);
        VXMetaDataSetResolution(metadata, resolution, resolution);
        VXMetaDataSetResolutionUnits(metadata,
                                     perCentimetre ? kVXResolutionUnitCentimeter : kVXResolutionUnitInch);
    }
    VXDocSetDensityX(doc, resolution);
    VXDocSetDensityY(doc, resolution);
    VXDocSetDensityUnit(doc, perCentimetre ? kVXDensityUnitCentimeter : kVXDensityUnitInch);
    return kVXNoErr;
}

VXRectF GXStackCtrlr::origImageRectAt100() {
    VXRectF rect = mImageRect;
    if (mDocumentSizeBundle && !mCropMode) {
        rect = mDocumentSizeBundle->targetRect();
    } else if (mCropMode) {
        if (auto* crop = dynamic_cast<GXStackBundleCrop*>(cropBundle())) {
            rect = VXRectFRotatedBounds(rect, VXCoreStackUtils::calcRotateAngle(
                                                  VXMetaDataCalcRotateDirection(1, crop->newOrientation)));
        } else {
            VX_LOG_EVENT(kVXErrNullObject);
            rect = VXRectF{};
        }
    }
    if (rect.isEmpty()) VX_LOG_EVENT(kVXErrNoWorker);
    return rect;
}

VXRectF GXStackCtrlr::filteredImageRectAt100() {
    VXRectF rect = origImageRectAt100();
    if (mCropMode) return rect;
    const MXCustomDataSource* ds = mModel->dataSource();
    if (ds && ds->galleryWrapPreview() && !mModel->tilingEnabled()) {
        const float t = float(mModel->galleryWrapThickness(kGXTileUnitPixels));
        rect = VXRectF{rect.x - t, rect.y - t, rect.width + 2 * t, rect.height + 2 * t};
        if (!mInteractive) rect.x = rect.y = 0;
    }
    return rect;
}

void GXStackCtrlr::setCropModeBundles(bool on) {
    GXStackBundleCrop* crop = resizeCropBundle();
    VXCoreStackBundle* sharpening = sharpeningBundle();
    VXCoreStackBundle* grain = filmGrainBundle();
    if (!crop || !mDocumentSizeBundle || !sharpening || !grain || !mGalleryWrapBundle || !mTilingBundle) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    if (on) {
        mSavedGalleryWrapEnabled = mGalleryWrapBundle->enabled();
        mSavedTilingEnabled = mTilingBundle->enabled();
        mSavedSharpeningEnabled = sharpening->enabled();
        mSavedFilmGrainEnabled = grain->enabled();
        mGalleryWrapBundle->setEnabled(false);
        mTilingBundle->setEnabled(false);
        sharpening->setEnabled(false);
        grain->setEnabled(false);
    } else {
        mGalleryWrapBundle->setEnabled(mSavedGalleryWrapEnabled);
        mTilingBundle->setEnabled(mSavedTilingEnabled);
        sharpening->setEnabled(mSavedSharpeningEnabled);
        grain->setEnabled(mSavedFilmGrainEnabled);
    }
    mDocumentSizeBundle->setEnabled(!on);
    crop->setCropEnabled(on);
}

void GXStackCtrlr::prepareToClose() {
    mClosing.store(true, std::memory_order_release);
    if (mDocumentSizeBundle) mDocumentSizeBundle->waitForJob();
}

void GXStackCtrlr::setInteractive(bool on) {
    if (mDocumentSizeBundle) mDocumentSizeBundle->setProgressive(on);
    if (mTilingBundle) mTilingBundle->setPreview(on);
    if (mGalleryWrapBundle) mGalleryWrapBundle->setPreview(on);
    mInteractive = on;
}
