/*
 * Holds a mask's pixels and keeps up to three holders of them in step: the retained image, a
 * mip-mapped data source over it, and the mask of an attached library layer. One of the init
 * methods has to run first, as it supplies the image and builds the source. After that, code that
 * rewrites pixels in place must drop or update the reduced levels, and code that swaps the image
 * must hand the new one to the source too. Failures come back as result codes.
 */
#include "SXMask.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"
#include "vx/framework/VXPreviewBugModel.h"

namespace {

// Mask ids: their own process-wide counter, first mask 1, never reused.
std::atomic<int32_t> gNextMaskId{1};

// A failure an operation of the mask finds itself: one line naming the
// operation. Codes that come back from the calls it makes were logged where
// they were found and are passed up as they are.
VXResult logFailure(VXResult err, const char* literal) {
    if (err != kVXNoErr && err != kVXErrCancelled)
        VXLogWithParams(kVXLogInitFailure, nullptr, err, "%s", literal);
    return err;
}

} // namespace

// The id is taken at construction, so a copy gets its own id and an object whose initialisation
// fails still uses one up.
SXMask::SXMask() : mId(gNextMaskId.fetch_add(1)) {}

SXMask::~SXMask() {
    if (mDataSource) mDataSource->Release();
    VXImageRelease(mImage);
    VXLayerRelease(mHandleLayer);
}

// Retaining before releasing keeps the image alive when the caller passes the one already held.
// The new source replaces the old one only after it has initialised.
VXResult SXMask::initWithImage(VXImageRef image, int32_t type, bool trimask) {
    if (!image) return logFailure(kVXErrNullObject, "SXMask::initWithImage() ");
    VXImageRetain(image);
    VXImageRelease(mImage);
    mImage = image;
    mType = type;
    auto* source = new VXImageDataSource;
    if (VXResult err = source->initialize(VXImageDataSource::kKindMask, nullptr, image)) {
        source->Release();
        return err;
    }
    if (mDataSource) mDataSource->Release();
    mDataSource = source;
    return kVXNoErr;
}

VXResult SXMask::initWithRect(const VXRect& rect, int32_t depth, int32_t type, bool trimask) {
    VXImageOwner image;
    VXResult err =
        VXImageCreateWithParams2(rect, depth, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, image.out());
    // A full mask reveals everything.
    if (!err) err = VXImageFill(image, 255);
    if (!err) err = initWithImage(image, type, trimask);
    return err;
}

// Fills the whole mask evenly: 1 gives 255, 0 gives 0, and other values are refused before a pixel
// changes.
VXResult SXMask::configureBugMask(int32_t coverage) {
    if (!mImage) return logFailure(kVXErrNullObject, "SXMask::configureBugMask() ");
    if (coverage != 0 && coverage != 1) return logFailure(kVXErrBadArgument, "SXMask::configureBugMask() ");
    if (VXResult err = VXImageFill(mImage, coverage ? 255 : 0)) return err;
    // Reduced levels made from the old pixels would show the old coverage.
    invalidate();
    return kVXNoErr;
}

// Draws the stored bug models into the existing mask image. Every entry is converted before the
// first row is written, so a refused entry leaves the pixels as they were. An empty "Bugs" array
// still passes and writes 0 everywhere.
VXResult SXMask::setBugModelSelector(VXImagingBugModelSelectorRef selector) {
    CFDictionaryRef stored = VXImagingBugModelSelectorGetDictionary(selector);
    if (!stored || !mImage) return kVXNoErr;
    std::vector<CFDictionaryRef> entries;
    CFRef<CFStringRef> bugsKey(CFStringCreateWithCString(nullptr, "Bugs", kCFStringEncodingUTF8));
    CFRef<CFStringRef> shapeKey(CFStringCreateWithCString(nullptr, "Shape", kCFStringEncodingUTF8));
    CFTypeRef list = CFDictionaryGetValue(stored, bugsKey.get());
    if (list && CFGetTypeID(list) == CFArrayGetTypeID()) {
        for (CFIndex i = 0, n = CFArrayGetCount(CFArrayRef(list)); i < n; ++i) {
            CFTypeRef entry = CFArrayGetValueAtIndex(CFArrayRef(list), i);
            if (!entry || CFGetTypeID(entry) != CFDictionaryGetTypeID())
                return logFailure(kVXErrBadArgument, "SXMask::setBugModelSelector() ");
            entries.push_back(CFDictionaryRef(entry));
        }
    } else if (CFDictionaryGetValue(stored, shapeKey.get())) {
        // A dictionary without a "Bugs" array but with a "Shape" is itself the single model.
        entries.push_back(stored);
    } else {
        return kVXNoErr; // not a model this build reads: the mask stays open
    }
    const VXRect b = VXImageGetBounds(mImage);
    if (b.width < 1 || b.height < 1) return kVXNoErr;
    std::vector<VXEffectsMaskBug> bugs;
    for (CFDictionaryRef entry : entries) {
        VXPreviewBugModelRef model = nullptr;
        if (VXResult err = VXPreviewBugModelCreate(&model)) return err;
        const VXResult err = VXPreviewBugModelInitWithDictionary(model, entry);
        // The model is sized to the mask's width and height, so its coordinates start at the
        // mask's own corner, not the document's.
        if (!err) bugs.push_back(VXPreviewBugModelGetMaskBug(model, b.width, b.height));
        VXPreviewBugModelRelease(model);
        // The refusal was logged; the mask keeps what it had.
        if (err) return kVXNoErr;
    }
    const int32_t depth = VXImageGetDepth(mImage);
    const double top = depth == 8 ? 255.0 : depth == 16 ? 65535.0 : 32768.0;
    std::vector<uint8_t> row8(depth == 8 ? size_t(b.width) : 0);
    std::vector<uint16_t> row16(depth == 8 ? 0 : size_t(b.width));
    for (int32_t y = 0; y < b.height; ++y) {
        for (int32_t x = 0; x < b.width; ++x) {
            double c = 0;
            // Overlapping bugs combine by the largest coverage, not the sum, sampled at the pixel
            // centre.
            for (const VXEffectsMaskBug& bug : bugs)
                c = std::max(c, VXEffectsMaskBugCoverage(bug, x + 0.5, y + 0.5));
            // Adding 0.5 makes the integer cast round to nearest: at depth 8, coverage 0.5 gives
            // 127.5 + 0.5 = 128, and full coverage gives 255.5, stored as 255.
            const double v = std::clamp(c, 0.0, 1.0) * top + 0.5;
            if (depth == 8)
                row8[size_t(x)] = uint8_t(v);
            else
                row16[size_t(x)] = uint16_t(v);
        }
        // Writing needs the image's own offset back: with b.x = 100, the sample at x = 0 lands in
        // column 100.
        const VXRect line{b.x, b.y + y, b.width, 1};
        const void* data = depth == 8 ? static_cast<const void*>(row8.data()) : row16.data();
        if (VXResult err = VXImageWrite2(mImage, line, 0, -1, data, 0, 0)) return err;
    }
    invalidate();
    return kVXNoErr;
}

// The copy gets its own pixels and the same type, but no library layer: the caller attaches one
// with setMaskHandle(). On success *out carries one reference for the caller.
VXResult SXMask::createCopy(SXMask** out) const {
    if (!out) return logFailure(kVXErrNullObject, "SXMask::createCopy() ");
    *out = nullptr;
    auto* copy = new SXMask;
    VXImageOwner image;
    VXResult err = VXImageCreateCopy(mImage, image.out());
    if (!err) err = VXImageSetColorSpaceType(image, kVXColorSpaceGray);
    if (!err) err = copy->initWithImage(image, mType, false);
    image.reset();
    if (err) {
        copy->Release();
        return err;
    }
    *out = copy;
    return kVXNoErr;
}

VXResult SXMask::setImage(VXImageRef image, const VXRect& bounds) {
    VXImageRetain(image);
    VXImageRelease(mImage);
    mImage = image;
    if (VXMaskRef handle = maskHandle()) {
        if (VXResult err = VXMaskSetImage(handle, image)) return err;
        if (VXResult err = VXMaskSetBounds(handle, bounds)) return err;
    }
    if (mDataSource) mDataSource->setImage(image);
    return kVXNoErr;
}

// Swaps only the mask's own reference; the library mask and the data source are left to the
// caller.
void SXMask::replaceImage(VXImageRef image) {
    VXImageRetain(image);
    VXImageRelease(mImage);
    mImage = image;
}

void SXMask::setMaskHandle(VXLayerRef libraryLayer) {
    VXLayerRetain(libraryLayer);
    VXLayerRelease(mHandleLayer);
    mHandleLayer = libraryLayer;
}

// Looked up on each call, because only the layer is retained; the result is therefore the mask the
// layer has now, or null without a layer.
VXMaskRef SXMask::maskHandle() const {
    return mHandleLayer ? VXLayerGetLayerMask(mHandleLayer) : nullptr;
}

VXResult SXMask::makeMutable() {
    VXMaskRef handle = maskHandle();
    if (!handle) return kVXNoErr;
    if (VXResult err = VXMaskMakeMutable(handle)) return err;
    // The library mask may hold a different image once unshared, so it is fetched again and given
    // to both the mask and level 0; otherwise painting and display could use different pixels.
    VXImageRef image = VXMaskGetImage(handle);
    replaceImage(image);
    if (mDataSource) mDataSource->replaceLevelZeroImage(image);
    return kVXNoErr;
}

void SXMask::invalidate() {
    if (mDataSource) mDataSource->clearMipLevels();
}

// Updates the levels for one rectangle, where invalidate() drops them all. Without a data source
// this is an error, while invalidate() does nothing.
VXResult SXMask::updateRegion(const VXRect& rect, int32_t level, float offsetX, float offsetY) {
    if (!mDataSource) return kVXErrNullObject;
    return mDataSource->updateLevels(rect, level, offsetX, offsetY);
}
