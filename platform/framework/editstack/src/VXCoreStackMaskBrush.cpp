/*
 * Reads, paints and writes the 8-bit masks of an edit stack's bundles and of whole layers. A
 * bundle stroke begins by reading the mask as a bitmap at the model's size, paints dabs into a
 * working copy, and flushes that copy into the mask's settings dictionary for display. Ending it
 * records the stroke beside the bitmap and leaves masks from before and after on the bundle, from
 * which an undo step is built; cancelling loads the earlier mask again. Recorded strokes can be
 * laid anew on a stored base. A layer stroke works likewise on the layer's mask image, mapping
 * dabs from document to mask coordinates.
 */
#include "vx/framework/VXCoreStackMaskBrush.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VXCorePixels.h"
#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"
#include "vx/effects/VXEffectsMask.h"

using namespace vxstackcf;

namespace {

VXResult readMaskBitmap(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, VXCoreStackMaskBitmap* out,
                        bool* asStored);

} // namespace

VXResult VXCoreStackReadMaskBitmap(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                   VXCoreStackMaskBitmap* out) {
    // The caller does not learn whether the bytes are the mask's own or a rendering of its
    // sources; only a stroke's begin asks for that.
    return readMaskBitmap(ctrlr, bundle, out, nullptr);
}

namespace {

// What the bundle receives at the model's size, which a mask's luminosity
// and colour-range restrictions read (as its render does); the photo as
// shown without it; null without either.
VXCoreImageOwner restrictionInput(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle) {
    VXCoreImageOwner input;
    VXCoreImage* image = nullptr;
    const VXRect model{0, 0, ctrlr->modelWidth(), ctrlr->modelHeight()};
    // Only an image with exactly the model's bounds will do, because the coverage is computed on
    // that same pixel grid.
    if (ctrlr->createBundleInputImage(bundle, &image) == kVXNoErr && image &&
        VXRectEqual(image->bounds(), model)) {
        input.reset(image);
    } else {
        // Reached after a failure and also with an image of another size, which is still owned
        // here and has to be released.
        VXCoreRelease(image);
        VXImageRef shown = nullptr;
        if (ctrlr->createShownBase100Image(&shown) == kVXNoErr && shown &&
            VXRectEqual(VXImageGetBounds(shown), model))
            input.reset(VXCoreImage::imageAdoptingVXImage(shown));
        else if (shown)
            VXImageRelease(shown);
    }
    return input;
}

// `asStored` (optional): the bitmap is the mask's own, nothing baked in.
VXResult readMaskBitmap(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, VXCoreStackMaskBitmap* out,
                        bool* asStored) {
    // Cleared before the first check so that each early return reports false.
    if (asStored) *asStored = false;
    if (!ctrlr || !bundle || !out) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!bundle->supportsMask()) return VX_LOG_EVENT(kVXErrNotSupported);
    const int32_t w = ctrlr->modelWidth(), h = ctrlr->modelHeight();
    if (w < 1 || h < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    out->width = w;
    out->height = h;
    VXCoreStackMaskGroup* group = bundle->maskGroup();
    // The existing mask is only looked up, not created, so reading a bundle leaves it without one.
    if (!group) {
        // No mask: the bundle covers everything (a local adjustment nothing).
        out->data.assign(size_t(w) * size_t(h), bundle->maskHidesWhenEmpty() ? 0 : 255);
        return kVXNoErr;
    }
    const std::shared_ptr<const VXEffectsMaskSettings> settings = group->maskSettings();
    // The stored bytes can be used directly only if they cover the model pixel for pixel and
    // nothing else shapes the sources. For a 400 by 300 model that means 120000 bytes at position
    // 0, 0 and scale 1, with no gradients or restrictions. An empty bitmap fails the size test, as
    // w and h are at least 1.
    if (settings->bitmapWidth == w && settings->bitmapHeight == h && settings->bitmapX == 0 &&
        settings->bitmapY == 0 && settings->bitmapScale == 1 && settings->gradients.empty() &&
        !settings->luminosity && !settings->colorRange && settings->bitmap.size() == size_t(w) * size_t(h)) {
        out->data.assign(settings->bitmap.data(), settings->bitmap.data() + settings->bitmap.size());
        if (asStored) *asStored = true;
        return kVXNoErr;
    }
    // Bugs alone: nothing painted yet (strokes add to what the bugs cover).
    if (settings->bitmap.empty() && settings->gradients.empty() && !settings->bugs.empty()) {
        out->data.assign(size_t(w) * size_t(h), 0);
        return kVXNoErr;
    }
    // The sources (bitmap and gradients) rasterised at 100 %, with the
    // luminosity and colour-range restrictions baked in: strokes work on
    // what the mask covers before its shaping (feather, levels, invert,
    // density), which stays as it was. The restrictions read what the
    // bundle receives, as its render does.
    VXEffectsMaskSettings sources;
    sources.bitmap = settings->bitmap;
    sources.bitmapWidth = settings->bitmapWidth;
    sources.bitmapHeight = settings->bitmapHeight;
    sources.bitmapX = settings->bitmapX;
    sources.bitmapY = settings->bitmapY;
    sources.bitmapScale = settings->bitmapScale;
    sources.gradients = settings->gradients;
    sources.emptyCoversNothing = settings->emptyCoversNothing;
    // Ties the rendering to the model's size, so the result has one value per model pixel and
    // matches out->width and out->height.
    sources.width100 = w;
    sources.height100 = h;
    VXCoreImageOwner input;
    if (settings->luminosity || settings->colorRange) {
        input = restrictionInput(ctrlr, bundle);
        // The restrictions are copied only when there is an image for them to read. Otherwise they
        // stay off in sources, and the bitmap and gradients are still rendered.
        if (input) {
            sources.luminosity = settings->luminosity;
            sources.colorRange = settings->colorRange;
            std::copy(settings->color, settings->color + 3, sources.color);
            sources.tolerance = settings->tolerance;
        } else {
            VX_LOG_EVENT(kVXErrNotFound); // no image of the model's size: the restrictions cover all
        }
    }
    std::vector<float> coverage;
    if (VXResult err = VXEffectsRenderMaskCoverage(sources, input ? input.get()->vxImage() : nullptr,
                                                   VXRect{0, 0, w, h}, &coverage))
        return VX_LOG_EVENT(err);
    out->data.resize(coverage.size());
    // Coverage from 0 to 1 becomes a rounded byte: 0.5 gives 127.5 and so 128. The clamp catches
    // values slightly outside the range, which the cast would otherwise wrap.
    for (size_t i = 0; i < coverage.size(); ++i)
        out->data[i] = uint8_t(std::clamp(std::lround(coverage[i] * 255.0f), 0L, 255L));
    return kVXNoErr;
}

} // namespace

// Renders the mask with its complete settings, shaping included, where VXCoreStackReadMaskBitmap
// stops before the shaping. Use this one for what the mask finally covers, and the other for
// pixels that will be edited and written back; writing this result back would apply the shaping
// twice.
VXResult VXCoreStackReadMaskCoverage(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                     VXCoreStackMaskBitmap* out) {
    if (!ctrlr || !bundle || !out) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!bundle->supportsMask()) return VX_LOG_EVENT(kVXErrNotSupported);
    const int32_t w = ctrlr->modelWidth(), h = ctrlr->modelHeight();
    if (w < 1 || h < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    out->width = w;
    out->height = h;
    VXCoreStackMaskGroup* group = bundle->maskGroup();
    if (!group) {
        out->data.assign(size_t(w) * size_t(h), bundle->maskHidesWhenEmpty() ? 0 : 255);
        return kVXNoErr;
    }
    // A copy, because the settings are shared and const; the size, scale and restriction changes
    // below must not reach the mask itself.
    VXEffectsMaskSettings settings = *group->maskSettings();
    settings.width100 = w;
    settings.height100 = h;
    settings.scale = 1;
    VXCoreImageOwner input;
    if (settings.luminosity || settings.colorRange) {
        input = restrictionInput(ctrlr, bundle);
        if (!input) {
            VX_LOG_EVENT(kVXErrNotFound); // no image of the model's size: the restrictions cover all
            // With no image to read, both restrictions are switched off and the rest of the mask
            // still renders.
            settings.luminosity = settings.colorRange = false;
        }
    }
    std::vector<float> coverage;
    if (VXResult err = VXEffectsRenderMaskCoverage(settings, input ? input.get()->vxImage() : nullptr,
                                                   VXRect{0, 0, w, h}, &coverage))
        return VX_LOG_EVENT(err);
    out->data.resize(coverage.size());
    for (size_t i = 0; i < coverage.size(); ++i)
        out->data[i] = uint8_t(std::clamp(std::lround(coverage[i] * 255.0f), 0L, 255L));
    return kVXNoErr;
}

// For callers that keep their bitmap: the bytes are copied and the copy is given to the overload
// that consumes it.
VXResult VXCoreStackWriteMaskBitmap(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                    const VXCoreStackMaskBitmap& bitmap) {
    VXCoreStackMaskBitmap copy;
    copy.width = bitmap.width;
    copy.height = bitmap.height;
    copy.data = bitmap.data;
    // The std::move selects the other overload; without it this call would choose this function
    // again and recurse without end.
    return VXCoreStackWriteMaskBitmap(ctrlr, bundle, std::move(copy));
}

namespace {

// -1 unless every byte is the same level.
int32_t uniformLevel(const std::vector<uint8_t>& bytes) {
    // An empty bitmap has no level, and reading its first byte below would be out of range.
    if (bytes.empty()) return -1;
    // Compares the bytes with themselves shifted by one, so a match means each byte equals its
    // neighbour. For 7 7 9 that is 7 7 against 7 9, which differs and gives -1. A single byte has
    // no neighbour and is uniform.
    if (bytes.size() > 1 && std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) != 0) return -1;
    return bytes[0];
}

// Writes a full-size bitmap at 100 % into the mask's settings; `brush` is
// the brush mask to keep beside it (null: the one there, if any, with all
// its strokes now in the bitmap; `keepBrush`: the entry as it stands).
// `baked`: the bitmap holds the gradients and restrictions, which go.
// `built`: the bitmap is a built mask's, the whole of the mask with its
// record beside it (the mask's earlier sources, shaping and brush strokes
// go).
VXResult writeMask(VXCoreStackMaskGroup* group, VXCoreStackMaskBitmap&& bitmap,
                   const VXCoreStackMaskBundleBrush* brush, bool keepBrush, bool baked,
                   const VXCoreStackMaskBundleColor* built = nullptr) {
    // A built mask starts from an empty dictionary, which is how the earlier sources and shaping
    // go. Otherwise the group's present settings are the start, and entries not touched below
    // survive.
    CFMutableDictionaryRef info = nullptr;
    if (built)
        info = newDict();
    else if (VXResult err = group->createInfo(&info))
        return err;
    // Releases the dictionary on each way out from here on.
    CFRef<CFMutableDictionaryRef> owner(info);
    CFRef<CFMutableDictionaryRef> entry(newDict());
    // Position 0, 0 and scale 1 with the full size are what readMaskBitmap looks for when it
    // returns stored bytes unrendered.
    setInt(entry.get(), "Width", bitmap.width);
    setInt(entry.get(), "Height", bitmap.height);
    setDouble(entry.get(), "X", 0);
    setDouble(entry.get(), "Y", 0);
    setDouble(entry.get(), "Scale", 1);
    // The settings dictionary, the mask's settings and the undo step's
    // masks share these bytes: none of them copies 24 MB.
    CFRef<CFDataRef> data(
        VXCFDataCreateShared(std::make_shared<const std::vector<uint8_t>>(std::move(bitmap.data))));
    // The bytes have been moved out, so the sizes are reset as well and no longer describe an
    // empty buffer.
    bitmap = VXCoreStackMaskBitmap{};
    set(entry.get(), "Data", data.get());
    set(info, "MaskBitmap", entry.get());
    // These sources are already in the pixels; leaving their keys in place would apply them a
    // second time when the mask renders.
    if (baked)
        for (const char* key : {"MaskGradients", "MaskHasLuminosityMask", "MaskColorRangeColorValid"})
            CFDictionaryRemoveValue(info, str(key).get());
    // The first matching case decides: a built record, then the given brush, then with keepBrush
    // nothing is changed. In the last case the mask's own strokes are kept but marked as contained
    // in the new bitmap, so they are not laid over it again.
    if (built) {
        CFRef<CFMutableDictionaryRef> record(built->createInfo());
        set(info, "MaskQuickMask", record.get());
    } else if (brush) {
        CFRef<CFMutableDictionaryRef> b(brush->createInfo());
        set(info, "MaskBrush", b.get());
    } else if (!keepBrush) {
        if (VXCoreStackMaskBundleBrush* held = VXCoreStackMaskBundleBrush::createFromInfo(group->info())) {
            held->holdAll();
            CFRef<CFMutableDictionaryRef> b(held->createInfo());
            set(info, "MaskBrush", b.get());
            held->Release();
        } else {
            // Reached without a brush entry and also with one that could not be read, which is
            // dropped here.
            CFDictionaryRemoveValue(info, str("MaskBrush").get());
        }
    }
    // The group changes only at this point, so a failure to create the dictionary leaves the mask
    // as it was.
    return group->loadInfo(info);
}

} // namespace

VXResult VXCoreStackWriteMaskBitmap(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                    VXCoreStackMaskBitmap&& bitmap) {
    // Checked before makeMask, so a bitmap whose bytes do not match its size does not leave a new
    // mask on the bundle.
    if (!ctrlr || !bundle || bitmap.width < 1 || bitmap.height < 1 ||
        bitmap.data.size() != size_t(bitmap.width) * size_t(bitmap.height))
        return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackMaskGroup* group = nullptr;
    if (VXResult err = ctrlr->makeMask(bundle, group)) return err;
    // The bitmap counts as baked: gradients and restrictions are removed from the settings, and
    // earlier brush strokes are marked as held by it.
    if (VXResult err = writeMask(group, std::move(bitmap), nullptr, false, true)) return err;
    bundle->invalidate(2, 2);
    return kVXNoErr;
}

// ---- The brush mask ------------------------------------------------------------------

VXCoreStackMaskBundleBrush::VXCoreStackMaskBundleBrush(int32_t width, int32_t height)
    : mWidth(width), mHeight(height), mFilter(new VXCoreFilterBrushMask()) {}

VXCoreStackMaskBundleBrush::~VXCoreStackMaskBundleBrush() {
    // mFilter is set from construction on, and setFilter puts an empty filter in place of null,
    // which is why the methods here read its stroke count without a check.
    VXCoreRelease(mFilter);
}

void VXCoreStackMaskBundleBrush::setFilter(VXCoreFilterBrushMask* filter) {
    // The new filter is retained before the old one is released, so passing the filter already
    // held does not destroy it.
    VXCoreFilterBrushMask* next = filter ? VXCoreRetain(filter) : new VXCoreFilterBrushMask();
    VXCoreRelease(mFilter);
    mFilter = next;
    // The base cannot hold more strokes than there are: with 5 held and a new filter of 3 strokes,
    // the count becomes 3.
    mBaseHolds = std::min(mBaseHolds, mFilter->strokeCount());
}

// The base is either one level or a buffer. A fill of 0 or more marks the first form, so the
// buffer is dropped here and the other overload sets the fill to -1.
void VXCoreStackMaskBundleBrush::setBase(int32_t fill) {
    mBaseFill = std::clamp(fill, 0, 255);
    mBaseBytes.reset();
}

void VXCoreStackMaskBundleBrush::setBase(std::shared_ptr<const std::vector<uint8_t>> bytes) {
    mBaseFill = -1;
    mBaseBytes = std::move(bytes);
}

// Marks the present strokes as part of the mask's bitmap, so none is left to lay and the base can
// go. Until a new setBase, render returns an error.
void VXCoreStackMaskBundleBrush::holdAll() {
    mBaseHolds = mFilter->strokeCount();
    mBaseFill = -1;
    mBaseBytes.reset();
}

// Lays the strokes not yet held by the base over a fresh copy of it. The base itself stays
// unchanged, so rendering can be repeated after the strokes change.
VXResult VXCoreStackMaskBundleBrush::render(VXCoreStackMaskBitmap* out, bool withoutBlurs) const {
    if (!out) return VX_LOG_EVENT(kVXErrBadArgument);
    const size_t n = size_t(mWidth) * size_t(mHeight);
    if (mWidth < 1 || mHeight < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    if (mBaseFill >= 0)
        out->data.assign(n, uint8_t(mBaseFill));
    else if (mBaseBytes && mBaseBytes->size() == n)
        out->data = *mBaseBytes;
    else
        return VX_LOG_EVENT(kVXErrBadArgument);
    out->width = mWidth;
    out->height = mHeight;
    return VXCoreFilterBrushMaskRender(mFilter, mBaseHolds, out->data.data(), mWidth, mHeight, nullptr,
                                       withoutBlurs);
}

CFMutableDictionaryRef VXCoreStackMaskBundleBrush::createInfo() const {
    CFMutableDictionaryRef d = newDict();
    setInt(d, "Width", mWidth);
    setInt(d, "Height", mHeight);
    setInt(d, "BaseHolds", mBaseHolds);
    // The base is stored only while strokes still have to be laid on it. createFromInfo demands it
    // under the same condition, so the two must change together.
    if (hasStrokesToLay()) {
        CFRef<CFMutableDictionaryRef> base(newDict());
        if (mBaseFill >= 0) {
            setInt(base.get(), "Fill", mBaseFill);
        } else if (mBaseBytes) {
            // The entry shares the base's bytes and does not copy them, which is possible because
            // they are const.
            CFRef<CFDataRef> data(VXCFDataCreateShared(mBaseBytes));
            set(base.get(), "Data", data.get());
        }
        set(d, "Base", base.get());
    }
    CFRef<CFMutableArrayRef> strokes(mFilter->createInfo());
    set(d, "Strokes", strokes.get());
    return d;
}

// The reverse of createInfo. A dictionary without the entry gives null quietly, a malformed one
// gives null with a log entry. The caller releases the brush it receives.
VXCoreStackMaskBundleBrush* VXCoreStackMaskBundleBrush::createFromInfo(CFDictionaryRef maskInfo) {
    CFTypeRef v = get(maskInfo, "MaskBrush");
    if (!v) return nullptr;
    // Ends the reading in one place: logs, releases a brush already made and returns null.
    const auto fail = [](VXCoreStackMaskBundleBrush* made) -> VXCoreStackMaskBundleBrush* {
        VX_LOG_EVENT(kVXErrBadArgument);
        VXCoreRelease(made);
        return nullptr;
    };
    if (CFGetTypeID(v) != kCFDictionaryTypeID) return fail(nullptr);
    const auto d = CFDictionaryRef(v);
    const int32_t w = toInt(get(d, "Width"), 0), h = toInt(get(d, "Height"), 0);
    // Bounds both sides before anything is sized from them. The largest product, 100000 by 100000,
    // is ten billion and exceeds 32 bits, hence the size_t arithmetic further down.
    if (w < 1 || h < 1 || w > 100000 || h > 100000) return fail(nullptr);
    auto* brush = new VXCoreStackMaskBundleBrush(w, h);
    CFTypeRef strokes = get(d, "Strokes");
    if (!strokes || CFGetTypeID(strokes) != kCFArrayTypeID ||
        brush->mFilter->loadInfo(CFArrayRef(strokes)) != kVXNoErr)
        return fail(brush);
    // Clamped to the strokes actually loaded. A missing count becomes 0, which means that the
    // whole list still has to be laid and a base must be present.
    brush->mBaseHolds = std::clamp(toInt(get(d, "BaseHolds"), 0), 0, brush->mFilter->strokeCount());
    if (brush->hasStrokesToLay()) {
        CFTypeRef base = get(d, "Base");
        if (!base || CFGetTypeID(base) != kCFDictionaryTypeID) return fail(brush);
        // A fill takes precedence over bytes, and setBase limits it to 0 to 255.
        if (CFTypeRef fill = get(CFDictionaryRef(base), "Fill")) {
            brush->setBase(toInt(fill, 0));
        } else {
            CFTypeRef data = get(CFDictionaryRef(base), "Data");
            // The length has to be exactly one byte per pixel; render would otherwise refuse this
            // base later.
            if (!data || CFGetTypeID(data) != CFDataGetTypeID() ||
                size_t(CFDataGetLength(CFDataRef(data))) != size_t(w) * size_t(h))
                return fail(brush);
            // Data that wraps a shared vector hands that vector over; other data is copied into a
            // new one, so the brush does not depend on the dictionary's lifetime.
            if (auto shared = VXCFDataGetShared(CFDataRef(data))) {
                brush->setBase(std::move(shared));
            } else {
                const UInt8* bytes = CFDataGetBytePtr(CFDataRef(data));
                brush->setBase(std::make_shared<const std::vector<uint8_t>>(
                    bytes, bytes + CFDataGetLength(CFDataRef(data))));
            }
        }
    }
    return brush;
}

// ---- A built mask ---------------------------------------------------------------------

VXCoreStackMaskBundleColor::~VXCoreStackMaskBundleColor() {
    VXCoreRelease(mKeep);
    VXCoreRelease(mDrop);
}

namespace {

// Holds a private copy, so later changes to the caller's strokes do not reach the record. An empty
// list is held as null, which createInfo leaves out. The copy is made before the old one is
// released, so the argument may be the held object itself.
void keepCopy(VXCoreFilterBrushMask*& held, const VXCoreFilterBrushMask* strokes) {
    VXCoreFilterBrushMask* next = strokes && strokes->strokeCount() > 0 ? strokes->createCopy() : nullptr;
    VXCoreRelease(held);
    held = next;
}

} // namespace

void VXCoreStackMaskBundleColor::setKeepBrushMask(const VXCoreFilterBrushMask* strokes) {
    keepCopy(mKeep, strokes);
}

void VXCoreStackMaskBundleColor::setDropBrushMask(const VXCoreFilterBrushMask* strokes) {
    keepCopy(mDrop, strokes);
}

CFMutableDictionaryRef VXCoreStackMaskBundleColor::createInfo() const {
    CFMutableDictionaryRef d = newDict();
    // A list without strokes gets no key, and createFromInfo reads a missing key back as null.
    for (auto [key, strokes] : {std::pair("KeepStrokes", mKeep), std::pair("DropStrokes", mDrop)})
        if (strokes) {
            CFRef<CFMutableArrayRef> array(strokes->createInfo());
            set(d, key, array.get());
        }
    setBool(d, "RefineEdge", mRefineEdge);
    return d;
}

// Gives null both for a mask without a record and for a damaged one, and only the second is
// logged. The caller releases the result.
VXCoreStackMaskBundleColor* VXCoreStackMaskBundleColor::createFromInfo(CFDictionaryRef maskInfo) {
    CFTypeRef v = maskInfo ? get(maskInfo, "MaskQuickMask") : nullptr;
    if (!v) return nullptr;
    if (CFGetTypeID(v) != kCFDictionaryTypeID) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return nullptr;
    }
    const auto d = CFDictionaryRef(v);
    auto* record = new VXCoreStackMaskBundleColor();
    record->mRefineEdge = toBool(get(d, "RefineEdge"), false);
    // The pairs carry the addresses of the two members, so one loop body fills either of them.
    for (auto [key, held] :
         {std::pair("KeepStrokes", &record->mKeep), std::pair("DropStrokes", &record->mDrop)}) {
        CFTypeRef strokes = get(d, key);
        if (!strokes) continue;
        auto* filter = new VXCoreFilterBrushMask();
        // One unreadable list discards the whole record. The filter is released separately because
        // the record does not own it yet.
        if (CFGetTypeID(strokes) != kCFArrayTypeID || filter->loadInfo(CFArrayRef(strokes)) != kVXNoErr) {
            VX_LOG_EVENT(kVXErrBadArgument);
            filter->Release();
            record->Release();
            return nullptr;
        }
        *held = filter;
    }
    return record;
}

// Writes the held pixels as the entire mask, with this record beside them. They are given away in
// doing so: a second call without new pixels fails the size check.
VXResult VXCoreStackMaskBundleColor::savePixels(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle) {
    // The pixels must have the model's size at the time of saving, so a mask built before the
    // model changed size is refused.
    if (!ctrlr || !bundle || mPixels.width != ctrlr->modelWidth() || mPixels.height != ctrlr->modelHeight() ||
        mPixels.width < 1 || mPixels.height < 1 ||
        mPixels.data.size() != size_t(mPixels.width) * size_t(mPixels.height))
        return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackMaskGroup* group = nullptr;
    if (VXResult err = ctrlr->makeMask(bundle, group)) return err;
    if (VXResult err = writeMask(group, std::move(mPixels), nullptr, false, true, this)) return err;
    mPixels = VXCoreStackMaskBitmap{};
    bundle->invalidate(2, 2);
    return kVXNoErr;
}

// Renders the bitmap again from the base and the recorded strokes, for use after the brush entry
// has changed. Where no stroke is left to lay the bitmap stays as it is. The bundle is invalidated
// in either case, and also after an error.
VXResult VXCoreStackBundle::invalidateBrushImage() {
    VXCoreStackMaskGroup* group = maskGroup();
    VXCoreStackMaskBundleBrush* brush =
        group ? VXCoreStackMaskBundleBrush::createFromInfo(group->info()) : nullptr;
    VXResult err = kVXNoErr;
    if (brush && brush->hasStrokesToLay()) {
        VXCoreStackMaskBitmap bitmap;
        // A failed rendering skips the write and leaves the mask's earlier bitmap in place.
        err = brush->render(&bitmap);
        // Gradients placed after the strokes stay on top of them.
        if (!err) err = writeMask(group, std::move(bitmap), brush, false, false);
    }
    VXCoreRelease(brush);
    invalidate(2, 2);
    return err;
}

// Returns strokes that the caller releases, or null when there is no bundle, no mask, no readable
// brush entry or an entry without strokes.
VXCoreFilterBrushMask* VXCoreStackCreateBrushStrokes(const VXCoreStackBundle* bundle) {
    VXCoreStackMaskGroup* group = bundle ? bundle->maskGroup() : nullptr;
    VXCoreStackMaskBundleBrush* brush =
        group ? VXCoreStackMaskBundleBrush::createFromInfo(group->info()) : nullptr;
    VXCoreFilterBrushMask* strokes =
        brush && brush->filter()->strokeCount() > 0 ? brush->createBrushMaskFilter() : nullptr;
    VXCoreRelease(brush);
    return strokes;
}

// Replaces the painted part of a mask with the given strokes laid on an empty base. Gradients and
// other settings stay, since the bitmap is written as not baked.
VXResult VXCoreStackSetBrushStrokes(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                    const VXCoreFilterBrushMask* strokes) {
    if (!ctrlr || !bundle) return VX_LOG_EVENT(kVXErrBadArgument);
    const int32_t w = ctrlr->modelWidth(), h = ctrlr->modelHeight();
    if (w < 1 || h < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!strokes || strokes->strokeCount() == 0) {
        // Without strokes only the bitmap and brush entries go. A bundle that has no mask needs no
        // change and does not get one.
        VXCoreStackMaskGroup* group = bundle->maskGroup();
        if (!group) return kVXNoErr;
        CFMutableDictionaryRef info = nullptr;
        if (VXResult err = group->createInfo(&info)) return err;
        CFRef<CFMutableDictionaryRef> owner(info);
        for (const char* key : {"MaskBitmap", "MaskBrush"})
            CFDictionaryRemoveValue(info, str(key).get());
        if (VXResult err = group->loadInfo(info)) return err;
        bundle->invalidate(2, 2);
        return kVXNoErr;
    }
    VXCoreStackMaskGroup* group = nullptr;
    if (VXResult err = ctrlr->makeMask(bundle, group)) return err;
    // A copy, so the brush and the caller do not share strokes. setFilter takes its own reference,
    // which is why this one is released straight after.
    VXCoreFilterBrushMask* copy = strokes->createCopy();
    auto* brush = new VXCoreStackMaskBundleBrush(w, h);
    brush->setFilter(copy);
    copy->Release();
    // Level 0 everywhere, so the result depends on the strokes alone and not on the bitmap the
    // mask had.
    brush->setBase(0);
    VXCoreStackMaskBitmap bitmap;
    VXResult err = brush->render(&bitmap);
    if (!err) err = writeMask(group, std::move(bitmap), brush, false, false);
    brush->Release();
    bundle->invalidate(2, 2);
    return err;
}

// Turns the two masks that a finished stroke left on the bundle into an undo step, and clears them
// so that a second call records nothing. The caller owns the command; success with a null command
// means the stroke changed nothing.
VXResult VXCoreStackCreateStrokeStep(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, int32_t kind,
                                     VXCoreStackCmd** outCommand) {
    if (!outCommand) return VX_LOG_EVENT(kVXErrBadArgument);
    *outCommand = nullptr;
    if (!ctrlr || !bundle) return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackMaskGroup* after = bundle->strokeAfter();
    if (!after) {
        bundle->setStrokeBefore(nullptr);
        return kVXNoErr; // nothing changed, nothing to record
    }
    auto* command = new VXCoreStackCmdBundleChange(ctrlr, VXCoreStackGroupFromBundle(bundle), bundle);
    // Both sides are first loaded from the bundle as it is now, after the stroke. The two masks
    // set below then make the difference, so the step changes only the mask.
    command->loadOrigInfoFromBundle();
    command->loadInfoFromBundle();
    // The masks the stroke saw: what an undo and a redo load.
    command->setOrigMask(bundle->strokeBefore() ? bundle->strokeBefore()->info() : nullptr);
    command->setMask(after->info());
    command->setValueTextBrushStroke(kind);
    // The stroke is already in the bundle, so the step must count as made.
    command->setApplied(true);
    bundle->setStrokeBefore(nullptr);
    bundle->setStrokeAfter(nullptr);
    *outCommand = command;
    return kVXNoErr;
}

// ---- A stroke ------------------------------------------------------------------------

VXCoreStackMaskStroke::VXCoreStackMaskStroke() = default;

VXCoreStackMaskStroke::~VXCoreStackMaskStroke() {
    // A stroke still open when its owner goes: its change is kept only
    // with a step, so it is taken back.
    if (active()) cancel();
}

// Lets go of what the stroke holds but touches neither the mask nor the copies on the bundle; end
// and cancel deal with those first. The guide goes together with its pixels, as it points into
// them.
void VXCoreStackMaskStroke::clear() {
    VXCoreRelease(mBrush);
    VXCoreRelease(mRecorded);
    VXCoreRelease(mBundle);
    VXCoreRelease(mCtrlr);
    mBrush = nullptr;
    mRecorded = nullptr;
    mBundle = nullptr;
    mCtrlr = nullptr;
    mWorking = VXCoreStackMaskBitmap{};
    mPainted.reset();
    mOriginal.reset();
    mOriginalFill = -1;
    mHadMask = false;
    mWritten = false;
    mTouched = VXRect{};
    mDabs = 0;
    mDirty = false;
    mGuidePixels.clear();
    mGuide = VXEffectsBrushGuide{};
}

// Gives the dabs an image to follow. Called after begin, it also writes the settings into the
// recorded stroke, which before begin does not exist yet; clear removes the guide again.
void VXCoreStackMaskStroke::setGuide(std::vector<uint8_t> rgb, int32_t width, int32_t height,
                                     double threshold, double transition) {
    mGuide = VXEffectsBrushGuide{};
    mGuidePixels.clear();
    // Three bytes per pixel: 200 by 100 needs 60000. A shorter buffer or an empty size leaves the
    // stroke without a guide.
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * size_t(height) * 3) return;
    mGuidePixels = std::move(rgb);
    // Taken after the move, so it points into the member's storage, which lasts as long as the
    // guide.
    mGuide.rgb = mGuidePixels.data();
    mGuide.width = width;
    mGuide.height = height;
    mGuide.stride = width * 3;
    // A NaN or infinite setting falls back to a fixed value and does not reach the dab arithmetic.
    mGuide.threshold = std::isfinite(threshold) ? threshold : 4.0;
    mGuide.transition = std::isfinite(transition) ? transition : 10.0;
    if (mRecorded) {
        VXCoreFilterBrushMaskParams p = mRecorded->params();
        p.smartBrush = true;
        p.smartThreshold = mGuide.threshold;
        p.smartTransition = mGuide.transition;
        mRecorded->setParams(p);
    }
}

// Covers callers that have only a kind, a mode code and an amount; the remaining parameters keep
// their defaults.
VXResult VXCoreStackMaskStroke::begin(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, int32_t kind,
                                      uint32_t mode, double amount) {
    VXCoreFilterBrushMaskParams params;
    params.strokeKind = kind;
    params.paintMode = VXCoreFilterBrushMaskParams::paintModeOfCode(mode);
    params.amount = amount;
    return begin(ctrlr, bundle, params);
}

VXResult VXCoreStackMaskStroke::begin(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                      const VXCoreFilterBrushMaskParams& params) {
    // One object carries one stroke, so one still open is taken back before the next begins.
    if (active()) cancel();
    if (!ctrlr || !bundle) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!std::isfinite(params.amount) || params.amount < 0 || !std::isfinite(params.flow) ||
        params.strokeKind < kVXBrushKindPaint || params.strokeKind > kVXBrushKindBlur)
        return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackMaskBitmap start;
    bool asStored = false;
    // Read before anything is retained, so a bundle without mask support leaves the stroke closed.
    // Nothing is written in begin, and a stroke without a changing dab therefore creates no mask.
    if (VXResult err = readMaskBitmap(ctrlr, bundle, &start, &asStored)) return err;
    mCtrlr = VXCoreRetain(ctrlr);
    mBundle = VXCoreRetain(bundle);
    VXCoreStackMaskGroup* group = bundle->maskGroup();
    mHadMask = group != nullptr;
    // The mask before the stroke, for its undo step and for taking it back.
    VXCoreStackMaskGroup* before = nullptr;
    if (group && group->createCopy(&before) != kVXNoErr) {
        VXCoreRelease(before);
        clear();
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    // The bundle holds the copy from here on; the stroke's own reference is released below.
    bundle->setStrokeBefore(before);
    bundle->setStrokeAfter(nullptr);
    VXCoreRelease(before);
    // The strokes go on those the mask keeps while its bitmap is theirs;
    // a bitmap made anew from other sources holds them all.
    mBrush = group ? VXCoreStackMaskBundleBrush::createFromInfo(group->info()) : nullptr;
    // The recorded strokes can be replayed only if the stored bitmap was returned unchanged and at
    // the same size. Otherwise a new brush takes the list over with its strokes marked as held.
    if (mBrush && (!asStored || mBrush->width() != start.width || mBrush->height() != start.height)) {
        VXCoreStackMaskBundleBrush* fresh = new VXCoreStackMaskBundleBrush(start.width, start.height);
        fresh->setFilter(mBrush->filter());
        fresh->holdAll();
        VXCoreRelease(mBrush);
        mBrush = fresh;
    }
    if (!mBrush) mBrush = new VXCoreStackMaskBundleBrush(start.width, start.height);
    // A single level can stand for the whole starting bitmap, so no copy of it is needed as a
    // base. While strokes remain to be laid, the brush already has its base and this stays -1.
    mOriginalFill = mBrush->hasStrokesToLay() ? -1 : uniformLevel(start.data);
    // A first stroke's base is the bitmap before it, unless it is all one
    // level. A blur's erase takes the earlier blur strokes back: it mixes
    // toward the bitmap the kept strokes give without them.
    const bool takesBlurBack = params.strokeKind == kVXBrushKindBlur && params.paintMode == 2;
    // Here the strokes can be replayed with blurs left out, which gives the pixels the erase mixes
    // toward.
    if (takesBlurBack && mBrush->hasStrokesToLay()) {
        VXCoreStackMaskBitmap unblurred;
        if (VXResult err = mBrush->render(&unblurred, true)) {
            // Takes the snapshot off the bundle before closing, so that no later step finds it.
            bundle->setStrokeBefore(nullptr);
            clear();
            return err;
        }
        mOriginal = std::make_shared<const std::vector<uint8_t>>(std::move(unblurred.data));
    } else if (takesBlurBack || (!mBrush->hasStrokesToLay() && mOriginalFill < 0)) {
        mOriginal = std::make_shared<const std::vector<uint8_t>>(start.data);
    }
    mRecorded = new VXCoreFilterRadialGradientStroke(params);
    // Moved only now, because the cases above still read the starting bytes.
    mWorking = std::move(start);
    mPainted.reset();
    mKind = params.strokeKind;
    mMode = params.modeCode();
    mAmount = params.amount;
    return kVXNoErr;
}

// Paints one dab into the working bitmap and records it. The mask itself changes only at the next
// flush, so several dabs can share one write.
VXResult VXCoreStackMaskStroke::addElement(const VXCoreFilterStrokeElement& element) {
    if (!active()) return VX_LOG_EVENT(kVXErrInternal);
    VXRect touched{};
    // The dab is derived from the recorded parameters, including settings setGuide put there, so
    // what is painted agrees with what is recorded.
    const VXResult err = mPainted.addDab(
        mWorking.data.data(), mWorking.width, mWorking.height, mKind, mMode, mAmount,
        VXCoreFilterRadialGradientStroke::dabOf(mRecorded->params(), element),
        mOriginal ? mOriginal->data() : nullptr, &touched, mGuide.valid() ? &mGuide : nullptr);
    if (err) return VX_LOG_EVENT(err);
    // Recorded only after it was painted, so a failed dab does not turn up in a later replay.
    mRecorded->addElement(element);
    ++mDabs;
    // A dab that changed no pixel is still recorded but causes no write, and end uses the empty
    // bounds to recognise a stroke without effect.
    if (touched.width > 0) {
        mTouched = VXCoreFilterBrushMaskUniteBounds(mTouched, touched);
        mDirty = true;
    }
    return kVXNoErr;
}

VXResult VXCoreStackMaskStroke::addDab(const VXEffectsBrushDab& dab) {
    VXCoreFilterStrokeElement e;
    e.x = dab.x;
    e.y = dab.y;
    e.outerRadius = dab.radius;
    // The hard core is what the feather leaves of the radius: 20 with a feather of 0.25 gives 15.
    // The clamp keeps it between 0 and the radius.
    e.innerRadius = dab.radius * (1.0 - std::clamp(dab.feather, 0.0, 1.0));
    e.feather = dab.feather;
    e.opacity = dab.opacity;
    return addElement(e);
}

VXResult VXCoreStackMaskStroke::flush() {
    // More dabs may follow, so the working bitmap has to stay.
    return flush(false);
}

VXResult VXCoreStackMaskStroke::flush(bool last) {
    if (!active()) return VX_LOG_EVENT(kVXErrInternal);
    if (!mDirty) return kVXNoErr;
    mDirty = false;
    // During the stroke the brush entry is left as it stands; the new stroke is entered there only
    // by end.
    return write(last, BrushEntry::Keep);
}

VXResult VXCoreStackMaskStroke::write(bool last, BrushEntry entry) {
    VXCoreStackMaskGroup* group = nullptr;
    // The mask is created here if the bundle had none, which cancel undoes with the help of
    // mHadMask.
    if (VXResult err = mCtrlr->makeMask(mBundle, group)) return err;
    // The last write hands the working bitmap over; earlier ones copy it
    // (the dabs still to come change it).
    VXCoreStackMaskBitmap bitmap;
    if (last) {
        bitmap = std::move(mWorking);
    } else {
        bitmap.width = mWorking.width;
        bitmap.height = mWorking.height;
        bitmap.data = mWorking.data;
    }
    // Set before the write, so that cancel restores the mask even when the write fails after
    // makeMask has created one.
    mWritten = true;
    // Written as baked, because begin read the gradients and restrictions into the working bitmap.
    if (VXResult err = writeMask(group, std::move(bitmap), entry == BrushEntry::Set ? mBrush : nullptr,
                                 entry == BrushEntry::Keep, true))
        return err;
    mBundle->invalidate(2, 2);
    // The module renders the stack again on its messages (a stroke's own
    // step is pushed as already made and says nothing).
    mCtrlr->stackChanged(false);
    return kVXNoErr;
}

// Finishes the stroke and leaves the masks from before and after on the bundle, where
// VXCoreStackCreateStrokeStep picks them up. The object can then begin another stroke.
VXResult VXCoreStackMaskStroke::end() {
    if (!active()) return VX_LOG_EVENT(kVXErrInternal);
    if (mTouched.width <= 0) {
        // No pixel changed: nothing was written, nothing to record.
        mBundle->setStrokeBefore(nullptr);
        mBundle->setStrokeAfter(nullptr);
        clear();
        return kVXNoErr;
    }
    // The first stroke to lay keeps what it was painted on.
    if (!mBrush->hasStrokesToLay()) {
        if (mOriginalFill >= 0)
            mBrush->setBase(mOriginalFill);
        else
            mBrush->setBase(mOriginal);
    }
    mBrush->filter()->appendStroke(mRecorded);
    // A stroke that cannot be laid again from its record must not be left to a later rendering, so
    // the strokes so far are declared part of the bitmap.
    if (!mRecorded->replayable()) mBrush->holdAll();
    // Runs even if the last dab was already flushed, since the brush entry still lacks the new
    // stroke. The working bitmap is given away here.
    VXResult err = write(true, BrushEntry::Set);
    VXCoreStackMaskGroup* after = nullptr;
    if (!err)
        err = mBundle->maskGroup() ? mBundle->maskGroup()->createCopy(&after) : VXResult(kVXErrInternal);
    if (err) {
        // The dabs changed the mask but no step can carry it: back to the
        // mask from before the stroke.
        VXCoreRelease(after);
        VX_LOG_EVENT(err);
        // Works because the stroke is still open: its snapshot is on the bundle and clear has not
        // run.
        cancel();
        return err;
    }
    mBundle->setStrokeAfter(after);
    VXCoreRelease(after);
    clear();
    return kVXNoErr;
}

// Ends the stroke and builds its undo step in one call. Without a place for the step the change is
// taken back, and an error is returned if there was one.
VXResult VXCoreStackMaskStroke::end(VXCoreStackCmd** outCommand) {
    if (outCommand) *outCommand = nullptr;
    if (!active()) return VX_LOG_EVENT(kVXErrInternal);
    if (!outCommand) {
        // No step could record it: back to the mask from before.
        const bool changed = mTouched.width > 0;
        // cancel resets mTouched, so whether anything changed is read first.
        cancel();
        return changed ? VX_LOG_EVENT(kVXErrInternal) : kVXNoErr;
    }
    // end lets go of the stroke's references, while the step still needs both objects; these keep
    // them until it is built.
    VXCoreStackCtrlr* ctrlr = VXCoreRetain(mCtrlr);
    VXCoreStackBundle* bundle = VXCoreRetain(mBundle);
    const int32_t kind = mKind;
    VXResult err = end();
    if (!err) err = VXCoreStackCreateStrokeStep(ctrlr, bundle, kind, outCommand);
    VXCoreRelease(bundle);
    VXCoreRelease(ctrlr);
    return err;
}

void VXCoreStackMaskStroke::cancel() {
    if (!active()) return;
    // Dabs that were not flushed exist only in the working bitmap, so in that case the mask has
    // nothing to restore.
    if (mWritten) {
        // This pointer belongs to the bundle, so it has to be used before strokeBefore is cleared
        // below.
        VXCoreStackMaskGroup* before = mBundle->strokeBefore();
        if (before && mBundle->maskGroup()) {
            if (VXResult err = mBundle->maskGroup()->loadInfo(before->info())) VX_LOG_EVENT(err);
        } else if (!mHadMask) {
            mBundle->setMaskGroup(nullptr);
        }
        mBundle->invalidate(2, 2);
        mCtrlr->stackChanged(false);
    }
    mBundle->setStrokeBefore(nullptr);
    mBundle->setStrokeAfter(nullptr);
    clear();
}

namespace {

// Computes a blurred or chiselled copy of the mask and leaves the bundle unchanged. The output is
// emptied first and filled only on success. A blur ignores the mode, and for a chisel the one
// distinction is kVXBrushModeIn against the rest.
VXResult makeRefinedMask(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, int32_t kind, uint32_t mode,
                         double amount, VXCoreStackMaskBitmap* outBitmap) {
    if (!outBitmap) return VX_LOG_EVENT(kVXErrInternal);
    *outBitmap = VXCoreStackMaskBitmap{};
    if (!ctrlr || !bundle) return -1;
    if (!std::isfinite(amount) || amount < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackMaskBitmap bitmap;
    if (VXResult err = VXCoreStackReadMaskBitmap(ctrlr, bundle, &bitmap)) return err;
    const VXResult err =
        kind == kVXBrushKindBlur
            ? VXEffectsBlurMaskBitmap(bitmap.data.data(), bitmap.width, bitmap.height, amount)
            : VXEffectsChiselMaskBitmap(bitmap.data.data(), bitmap.width, bitmap.height, amount,
                                        mode != kVXBrushModeIn);
    if (err) return VX_LOG_EVENT(err);
    *outBitmap = std::move(bitmap);
    return kVXNoErr;
}

// Refines the mask in place and describes the change as an undo step. Unlike a stroke's end, a
// call without outCommand keeps the change and simply records nothing.
VXResult refineEntireMask(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, int32_t kind, uint32_t mode,
                          double amount, VXCoreStackCmd** outCommand) {
    if (outCommand) *outCommand = nullptr;
    if (!ctrlr || !bundle) return -1;
    if (kind != kVXBrushKindBlur && kind != kVXBrushKindChisel) return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackMaskBitmap bitmap;
    // Computed before the command exists, so a failure here leaves nothing to undo.
    if (VXResult err = makeRefinedMask(ctrlr, bundle, kind, mode, amount, &bitmap)) return err;
    auto* command = new VXCoreStackCmdBundleChange(ctrlr, bundle->group(), bundle);
    // The state before has to be loaded ahead of the write and the state after behind it; in
    // another order the step would hold the same mask twice.
    command->loadOrigInfoFromBundle();
    if (VXResult werr = VXCoreStackWriteMaskBitmap(ctrlr, bundle, bitmap)) {
        // The write may already have created a mask on the bundle, so the loaded state is put back
        // before the error is returned.
        command->undo();
        delete command;
        return werr;
    }
    command->loadInfoFromBundle();
    // The bundle already has the new mask, so making the step must not write it again.
    command->setApplied(true);
    if (kind == kVXBrushKindChisel)
        command->setValueTextChiselEntireMask();
    else
        command->setValueTextBlurEntireMask();
    if (outCommand)
        *outCommand = command;
    else
        delete command;
    return kVXNoErr;
}

} // namespace

VXResult VXCoreStackMaskBundleBlur::blurEntireImage(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                                    double amount, VXCoreStackCmd** outCommand) {
    // The mode only fills the parameter; the blur does not read it.
    return refineEntireMask(ctrlr, bundle, kVXBrushKindBlur, kVXBrushModeOut, amount, outCommand);
}

VXResult VXCoreStackMaskBundleBlur::makeBlurMask(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                                 double amount, VXCoreStackMaskBitmap* outBitmap) {
    return makeRefinedMask(ctrlr, bundle, kVXBrushKindBlur, kVXBrushModeOut, amount, outBitmap);
}

VXResult VXCoreStackMaskBundleChisel::makeChiselMask(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                                     double amount, uint32_t mode,
                                                     VXCoreStackMaskBitmap* outBitmap) {
    // The amount comes before the mode in this signature and after it in makeRefinedMask.
    return makeRefinedMask(ctrlr, bundle, kVXBrushKindChisel, mode, amount, outBitmap);
}

VXResult VXCoreStackMaskBundleChisel::chiselEntireImage(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                                        double amount, uint32_t mode,
                                                        VXCoreStackCmd** outCommand) {
    return refineEntireMask(ctrlr, bundle, kVXBrushKindChisel, mode, amount, outCommand);
}

VXResult VXCoreStackCtrlr::beginStroke(VXCoreStackMaskStroke& stroke, VXCoreStackBundle* bundle, int32_t kind,
                                       uint32_t mode, double amount) {
    return stroke.begin(this, bundle, kind, mode, amount);
}

VXResult VXCoreStackCtrlr::addToStroke(VXCoreStackMaskStroke& stroke, const VXEffectsBrushDab& dab) {
    // Refuses a stroke begun by another controller, and also a closed one, since clear sets its
    // controller to null.
    if (stroke.ctrlr() != this) return VX_LOG_EVENT(kVXErrBadArgument);
    return stroke.addDab(dab);
}

VXResult VXCoreStackCtrlr::endStroke(VXCoreStackMaskStroke& stroke, VXCoreStackCmd** outCommand) {
    // Emptied before the check, so a refused call does not leave an old pointer with the caller.
    if (outCommand) *outCommand = nullptr;
    if (stroke.ctrlr() != this) return VX_LOG_EVENT(kVXErrBadArgument);
    return stroke.end(outCommand);
}

VXResult VXCoreStackCtrlr::beginStroke(VXCoreStackMaskStroke& stroke, VXCoreStackBundle* bundle,
                                       const VXCoreFilterBrushMaskParams& params,
                                       const VXCoreFilterStrokeElement& element) {
    if (VXResult err = stroke.begin(this, bundle, params)) return err;
    // If the first element fails, the stroke stays open and the caller still has to end or cancel
    // it.
    return stroke.addElement(element);
}

VXResult VXCoreStackCtrlr::beginStroke(VXCoreStackMaskStroke& stroke, VXCoreStackBundle* bundle,
                                       const VXCoreFilterBrushMaskParams& params) {
    return stroke.begin(this, bundle, params);
}

VXResult VXCoreStackCtrlr::addToStroke(VXCoreStackMaskStroke& stroke,
                                       const VXCoreFilterStrokeElement& element) {
    if (stroke.ctrlr() != this) return VX_LOG_EVENT(kVXErrBadArgument);
    return stroke.addElement(element);
}

VXResult VXCoreStackCtrlr::endStroke(VXCoreStackMaskStroke& stroke) {
    if (stroke.ctrlr() != this) return VX_LOG_EVENT(kVXErrBadArgument);
    // No step is returned here; the two masks remain on the bundle for
    // VXCoreStackCreateStrokeStep.
    return stroke.end();
}

// ---- a layer's own mask ----------------------------------------------------------------

VXCoreStackLayerMaskStroke::~VXCoreStackLayerMaskStroke() {
    // Dabs already flushed are on the layer without an undo step, so a stroke still open is taken
    // back.
    if (active()) cancel();
}

// Closes the stroke without touching the layer; cancel and end set the mask they want before
// coming here.
void VXCoreStackLayerMaskStroke::clear() {
    VXImageRelease(mBefore);
    mBefore = nullptr;
    if (mLayer) mLayer->Release();
    mLayer = nullptr;
    if (mDoc) mDoc->Release();
    mDoc = nullptr;
    mWorking.clear();
    mPainted.reset();
    mOriginal.clear();
    mOriginal16.clear();
    mDirty = mChanged = false;
}

// Opens a stroke on a mask the layer already has; unlike a bundle stroke it does not create one.
// Elements arrive in the document's output coordinates, so the mapping back to the mask is
// prepared here.
VXResult VXCoreStackLayerMaskStroke::begin(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer,
                                           const VXCoreFilterBrushMaskParams& params) {
    if (active()) cancel();
    if (!doc || !layer || doc->indexOfLayer(layer) < 0 || !layer->layerMask()) return kVXErrNullObject;
    VXCoreStackCtrlr* stack = layer->imageStackCtrlr();
    if (!stack) return kVXErrNullObject;
    // The mask as the layer shows it: turned as the layer's base.
    VXImageOwner shown;
    if (VXResult err = stack->createShownImage(layer->layerMask(), shown.out())) return err;
    const VXRect b = VXImageGetBounds(shown.get());
    VXCorePixels px;
    if (VXResult err = vxReadPixels(shown.get(), b, &px)) return err;
    // Where the document lays the layer's render: on a canvas at its
    // origin through its transform, cut by the document's crop; a layer
    // that is its own canvas through its transform alone.
    const bool canvas = doc->rendersCanvas();
    const VXLayerTransform& t = layer->layerTransform();
    VXEffectsHomography toShown =
        t.layerToCanvas(b.width, b.height, canvas ? layer->originX() : 0, canvas ? layer->originY() : 0, 1.0);
    // The crop is multiplied on the left, so it applies after the layer's own transform.
    if (canvas) toShown = doc->canvasToCroppedOutput(1.0) * toShown;
    // The dabs need the opposite direction, from the output to the mask. A transform that flattens
    // the layer has no inverse and cannot be painted through.
    if (!toShown.inverse(&mToMask)) return kVXErrNotSupported;
    // The square root of the area factor serves as the scale for radii. A layer shown at half size
    // has the inverse terms 2, 0, 0, 2, a determinant of 4 and a scale of 2, so a radius of 10
    // becomes 20 mask pixels. fabs allows for a mirrored layer, whose determinant is negative.
    const double det = mToMask.m[0] * mToMask.m[4] - mToMask.m[1] * mToMask.m[3];
    mRadiusScale = std::sqrt(std::fabs(det));
    if (!std::isfinite(mRadiusScale) || mRadiusScale <= 0) return kVXErrNotSupported;
    // The checks that can fail lie above, so an error return leaves no reference held and the
    // stroke closed.
    mDoc = VXCoreRetain(doc);
    mLayer = VXCoreRetain(layer);
    mBefore = VXImageRetain(layer->layerMask());
    mParams = params;
    mWidth = b.width;
    mHeight = b.height;
    const int32_t direction =
        stack->rendersOrientation() ? VXMetaDataCalcRotateDirection(stack->orientation(), 1) : kVXRotateNone;
    // The turn from the shown orientation back to the stored one, which flush applies before
    // handing the mask to the layer.
    mToStored =
        direction == kVXRotateNone ? kVXRotateNone : VXMetaDataCalcRotateDirection(1, stack->orientation());
    const size_t n = size_t(mWidth) * size_t(mHeight);
    mOriginal16.resize(n);
    mOriginal.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // The first plane of each pixel carries the level; further planes are stepped over.
        const uint16_t v = px.samples[i * size_t(px.planes)];
        mOriginal16[i] = v;
        // Scales 16 bits to 8 with rounding: 65535 gives 255 and 32768 gives 128. The 16-bit value
        // is kept beside it for pixels the stroke leaves alone.
        mOriginal[i] = uint8_t((uint32_t(v) * 255 + 32767) / 65535);
    }
    mWorking = mOriginal;
    mPainted.reset();
    return kVXNoErr;
}

VXResult VXCoreStackLayerMaskStroke::addElement(const VXCoreFilterStrokeElement& element) {
    if (!active()) return VX_LOG_EVENT(kVXErrInternal);
    VXEffectsBrushDab dab = VXCoreFilterRadialGradientStroke::dabOf(mParams, element);
    // A point with no image under the mapping is skipped, and the stroke goes on without an error.
    if (!mToMask.map(element.x, element.y, &dab.x, &dab.y)) return kVXNoErr;
    dab.radius *= mRadiusScale;
    VXRect touched{};
    // A layer mask is painted with the plain paint kind at full amount, whatever kind and amount
    // the parameters name; the mode does come from them.
    if (VXResult err = mPainted.addDab(mWorking.data(), mWidth, mHeight, kVXBrushKindPaint,
                                       mParams.modeCode(), 1.0, dab, mOriginal.data(), &touched))
        return VX_LOG_EVENT(err);
    if (touched.width > 0 && touched.height > 0) mDirty = true;
    return kVXNoErr;
}

VXResult VXCoreStackLayerMaskStroke::flush() {
    if (!active()) return VX_LOG_EVENT(kVXErrInternal);
    if (!mDirty) return kVXNoErr;
    mDirty = false;
    // A pixel the stroke left as it was keeps its exact value; a painted
    // one its 8-bit level.
    VXCorePixels px;
    px.width = mWidth;
    px.height = mHeight;
    px.planes = 1;
    px.samples.resize(mWorking.size());
    bool changed = false;
    for (size_t i = 0; i < mWorking.size(); ++i) {
        const bool same = mWorking[i] == mOriginal[i];
        // Multiplying by 257 spreads a byte over the full 16-bit range: 255 becomes 65535 and 128
        // becomes 32896.
        px.samples[i] = same ? mOriginal16[i] : uint16_t(mWorking[i] * 257);
        // Worked out anew over the whole mask at each flush, so a stroke that has painted its
        // pixels back to their old levels counts as no change.
        changed = changed || !same;
    }
    const VXRect shownRect{0, 0, mWidth, mHeight};
    VXImageOwner shown;
    // The new image keeps the depth of the stored mask and has one gray plane, whatever the old
    // one had.
    if (VXResult err = VXImageCreateWithParams2(shownRect, VXImageGetDepth(mBefore), 1, kVXColorSpaceGray, 0,
                                                kVXImageInterleaved, shown.out()))
        return VX_LOG_EVENT(err);
    if (VXResult err = vxWritePixels(shown.get(), shownRect, px)) return err;
    VXImageOwner stored;
    if (mToStored == kVXRotateNone) {
        stored = std::move(shown);
    } else if (VXResult err = VXImageCreateRotatedImage(shown.get(), mToStored, stored.out())) {
        return VX_LOG_EVENT(err);
    }
    // The mask lies where the stored one did.
    const VXRect at = VXImageGetBounds(mBefore);
    // The new image was made at position 0, 0 and may have been turned since, so it is moved only
    // if the stored mask lay elsewhere.
    if (VXImageGetBounds(stored.get()).x != at.x || VXImageGetBounds(stored.get()).y != at.y)
        if (VXResult err = VXImageAdjustBounds(stored.get(), at)) return VX_LOG_EVENT(err);
    if (VXResult err = mLayer->setLayerMask(stored.get())) return err;
    // Recorded once the layer has taken the mask, so the flag describes what the layer holds.
    mChanged = changed;
    return kVXNoErr;
}

// Writes the remaining dabs and, if levels differ from the start, returns a command that the
// caller owns. Without outCommand a change stays on the layer unrecorded.
VXResult VXCoreStackLayerMaskStroke::end(VXCoreStackLayerCmd::Changed changed,
                                         VXCoreStackUndoCmdLayerMask** outCommand) {
    if (outCommand) *outCommand = nullptr;
    if (!active()) return VX_LOG_EVENT(kVXErrInternal);
    if (VXResult err = flush()) {
        cancel();
        return err;
    }
    // Built before clear, which releases the document, layer and earlier mask that the command
    // retains for itself.
    if (mChanged && outCommand)
        *outCommand =
            new VXCoreStackUndoCmdLayerMask(mDoc, mLayer, mBefore, mLayer->layerMask(), std::move(changed));
    else if (!mChanged)
        (void)mLayer->setLayerMask(mBefore);
    clear();
    return kVXNoErr;
}

void VXCoreStackLayerMaskStroke::cancel() {
    if (!active()) return;
    // Set back even if nothing was flushed, in which case the layer receives the mask it already
    // has.
    if (VXResult err = mLayer->setLayerMask(mBefore)) VX_LOG_EVENT(err);
    clear();
}
