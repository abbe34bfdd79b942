/*
 * Draws a logo into a new top layer of a document, driven by a property-list preset. Both plug-in
 * entries, a batch activation and the framework's apply call, end in SXWatermark::applyToDoc. That
 * parses the preset, checks out the logo's bookmark and loads the logo in the document's profile
 * and depth before it adds a layer. It then fits the logo to the layer's colour planes, asks
 * SXWatermarkPreset2 for the rectangle and draws. A failure after the layer exists deletes that
 * layer, and the earlier target layer is set again either way.
 */
#include "sxwatermark.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <limits>

#include "sxwatermarkpreset2.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXBookmark.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFBatchInfo.h"
#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFSettings.h"

namespace {

// These names must match the ones the accessors in the header pass to intValue: a key left out
// here is not copied into mData and would read as 0.
const char* const kIntKeys[] = {"size", "inset", "opacity", "location"};

// A property-list number as a whole int32; 0 for anything else.
int32_t wholeInt(CFTypeRef value) {
    // The null test has to come first, because CFGetTypeID may not be called on null.
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID()) return 0;
    auto number = static_cast<CFNumberRef>(value);
    double d = 0;
    if (CFNumberIsFloatType(number)) {
        if (!CFNumberGetValue(number, kCFNumberFloat64Type, &d)) return 0;
    } else {
        int64_t i = 0;
        if (!CFNumberGetValue(number, kCFNumberSInt64Type, &i)) return 0;
        // Rounding in this conversion does no harm: a double holds integers exactly up to 2^53,
        // far beyond the int32 range tested next.
        d = double(i);
    }
    // The range is tested before the cast, since converting an out-of-range double to int32_t is
    // undefined. So 50.0 gives 50, while 50.5 and 3000000000 both give 0.
    if (!std::isfinite(d) || d != std::trunc(d) || d < double(std::numeric_limits<int32_t>::min()) ||
        d > double(std::numeric_limits<int32_t>::max()))
        return 0;
    return int32_t(d);
}

// The returned owner is usually a temporary, which lives until the end of the full expression;
// key(name).get() is therefore valid for the call it is passed to, but must not be stored.
CFRef<CFStringRef> key(const char* text) {
    return CFRef<CFStringRef>(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
}

// The logo in the layer's colour planes: the same image when they match,
// a grey logo spread over the colour planes of an RGB layer; 1020 for
// other pairs. Transparency is kept (an opaque logo gets none: the copy
// into the layer makes it opaque).
VXResult matchColorPlanes(VXImageRef logo, int32_t colors, int32_t colorSpace, VXImageRef* out) {
    // Transparency is not counted as a colour: four planes with transparency give 3, and two give
    // 1.
    const int32_t logoColors = VXImageGetNumPlanes(logo) - VXImageGetTransparency(logo);
    if (logoColors == colors) {
        *out = VXImageRetain(logo);
        return kVXNoErr;
    }
    if (logoColors != 1) return VX_LOG_EVENT(kVXErrImageMode);
    const int32_t alpha = VXImageGetTransparency(logo) ? 1 : 0;
    const VXRect b = VXImageGetBounds(logo);
    VXImageOwner made;
    if (VXResult err = VXImageCreateWithParams2(b, VXImageGetDepth(logo), colors + alpha, colorSpace, alpha,
                                                kVXImageInterleaved, made.out()))
        return err; // logged by the create call
    // The size of one sample, so the copy below works at different depths. With 2-byte samples and
    // three colours, the colours go to offsets 0, 2 and 4 of a pixel and the transparency to 6.
    const int32_t bytes = VXImageGetPlaneBytes(logo);
    const size_t inStep = VXImageGetColBytes(logo);
    const size_t outStep = VXImageGetColBytes(made);
    // Rows run from b.y because bounds need not start at zero; x counts from 0 because the
    // pointers are already taken at b.x. Fetching them anew for each row avoids assumptions about
    // row padding.
    for (int32_t y = b.y; y < b.y + b.height; ++y) {
        const uint8_t* grey = VXImageGetSamplePointer(logo, b.x, y, 0);
        const uint8_t* a = alpha ? VXImageGetSamplePointer(logo, b.x, y, 1) : nullptr;
        uint8_t* o = VXImageGetSamplePointer(made, b.x, y, 0);
        for (int32_t x = 0; x < b.width; ++x) {
            for (int32_t c = 0; c < colors; ++c)
                std::copy_n(grey + size_t(x) * inStep, bytes, o + size_t(x) * outStep + size_t(c * bytes));
            if (a)
                std::copy_n(a + size_t(x) * inStep, bytes, o + size_t(x) * outStep + size_t(colors * bytes));
        }
    }
    *out = made.release();
    return kVXNoErr;
}

// The logo file as an image ready for a layer of `depth` and the document's
// colour profile: what the document would hold had the file been opened
// as one of its layers.
VXResult loadLogo(const QString& path, VXColorProfileRef docProfile, int32_t depth, VXProgress* progress,
                  VXImageRef* out) {
    *out = nullptr;
    if (!QFileInfo(path).isFile()) return VX_LOG_EVENT(kVXErrFileOpen);
    VXImageFormatOptionsOwner options;
    if (VXResult err = VXImageFormatOptionsCreate(options.out())) return VX_LOG_EVENT(err);
    VXDocOwner file;
    if (VXResult err = VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), options, progress,
                                                      file.out()))
        return err; // the reader logged why
    VXDocOwner normalized;
    if (VXResult err = VXDocCreateNormalizedDoc(file, 0, normalized.out())) return err;
    // A logo without a profile is taken as sRGB.
    if (!VXDocGetColorProfile(normalized) && VXDocGetColorSpaceType(normalized) == kVXColorSpaceRGB) {
        // Failure to make the sRGB profile is not an error here: the logo then goes on without a
        // profile.
        VXColorProfileOwner srgb;
        if (VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()) == kVXNoErr)
            VXDocSetColorProfile(normalized, srgb);
    }
    if (docProfile) {
        if (VXResult err = VXDocConvertColorProfile(normalized, docProfile, VXProcessGetNumProcessors()))
            return err;
    }
    VXLayerRef first = VXDocGetLayerCount(normalized) > 0 ? VXDocGetLayerAtIndex(normalized, 0) : nullptr;
    VXImageRef image = first && VXLayerGetImage(first) ? VXLayerGetImage(first)
                                                       : VXDocGetCompositeOrFirstLayerImage(normalized);
    if (!image) return VX_LOG_EVENT(kVXErrUnreadable);
    // A logo of another depth than the document's (an 8-bit PNG on a
    // 16-bit photo) is converted rather than refused.
    if (VXImageGetDepth(image) == depth) {
        *out = VXImageRetain(image);
        // The image belongs to the normalized document, which is released on return, so the caller
        // needs a reference of its own.
        return kVXNoErr;
    }
    return VXImageConvertToDepth(image, depth, out); // logged by the conversion
}

} // namespace

// --- SXWatermarkPreset -------------------------------------------------------------------

SXWatermarkPreset::SXWatermarkPreset()
    : mData(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                      &kCFTypeDictionaryValueCallBacks)) {}

SXWatermarkPreset::~SXWatermarkPreset() {
    if (mBookmark) mBookmark->Release();
    if (mData) CFRelease(mData);
}

// The dictionary is the only store of the integers, so they are looked up at each call and read 0
// before initWithPresetData has run.
int32_t SXWatermarkPreset::intValue(const char* name) const {
    return mData ? wholeInt(CFDictionaryGetValue(mData, key(name).get())) : 0;
}

// Old values and the old bookmark go before the input is checked, so a failed call never leaves
// settings of an earlier preset behind. The integers may already be filled in when the bookmark
// fails.
VXResult SXWatermarkPreset::initWithPresetData(CFDictionaryRef data) {
    if (!mData) return VX_LOG_EVENT(kVXErrNoMemory);
    CFDictionaryRemoveAllValues(mData);
    if (mBookmark) {
        mBookmark->Release();
        mBookmark = nullptr;
    }
    if (!data || CFGetTypeID(data) != CFDictionaryGetTypeID()) return VX_LOG_EVENT(kVXErrBadArgument);
    for (const char* name : kIntKeys) {
        const int32_t value = wholeInt(CFDictionaryGetValue(data, key(name).get()));
        CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
        CFDictionarySetValue(mData, key(name).get(), number.get());
    }
    const CFRef<CFStringRef> bookmarkKey = key("file_bookmark");
    CFTypeRef info = CFDictionaryGetValue(data, bookmarkKey.get());
    // A preset without a logo is valid at this level; applyToDoc is what refuses it.
    if (!info) return kVXNoErr;
    if (CFGetTypeID(info) != CFDictionaryGetTypeID()) return VX_LOG_EVENT(kVXErrBadArgument);
    auto* bookmark = new VXBookmark;
    if (VXResult err = bookmark->load(static_cast<CFDictionaryRef>(info))) {
        bookmark->Release();
        return err; // logged by the bookmark
    }
    // The reference from new passes to the member and is released by the destructor or the next
    // call.
    mBookmark = bookmark;
    // What is stored is the dictionary the loaded bookmark reports, not the one passed in.
    CFRef<CFDictionaryRef> copy(mBookmark->getInfoCopy());
    if (copy) CFDictionarySetValue(mData, bookmarkKey.get(), copy.get());
    return kVXNoErr;
}

SXWatermarkPreset* SXWatermarkPresetFactory::createPreset() const {
    return new SXWatermarkPreset;
}

// --- SXWatermark --------------------------------------------------------------------------------

VXResult SXWatermark::applyToDoc(KMFDoc* doc, KMFPreset* preset, VXProgress* progress) {
    if (!doc || !preset) return VX_LOG_EVENT(kVXErrNullObject);
    const QByteArray bytes = preset->settingsData();
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size()));
    CFRef<CFPropertyListRef> plist(
        data ? CFPropertyListCreateWithData(nullptr, data, kCFPropertyListMutableContainersAndLeaves, nullptr,
                                            nullptr)
             : nullptr);
    if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) return VX_LOG_EVENT(kVXErrBadArgument);
    auto* settings = new SXWatermarkPreset;
    // Releases the settings on each return path. The bookmark is only borrowed from them, so they
    // must outlive its use below.
    struct Drop {
        SXWatermarkPreset* p;
        ~Drop() { p->Release(); }
    } drop{settings};
    if (VXResult err = settings->initWithPresetData(static_cast<CFDictionaryRef>(plist.get()))) return err;

    VXBookmark* bookmark = settings->bookmark();
    if (!bookmark) return VX_LOG_EVENT(kVXErrNotFound);
    if (VXResult err = bookmark->checkout()) return VX_LOG_EVENT(err);

    // Remembered before the new layer is made, so that it can be set again at the end.
    const int32_t target = doc->targetLayerId();
    const VXRect docBounds = doc->bounds();
    const int32_t depth = doc->document() ? VXDocGetDepth(doc->document()) : 8;
    // The logo is read in full before the document changes, so a logo that
    // cannot be read leaves the document as it was.
    VXImageOwner logo;
    if (VXResult err = loadLogo(bookmark->path(), doc->colorProfile(), depth, progress, logo.out()))
        return err;

    // On top of the photo, where a watermark is seen.
    int32_t layerId = 0;
    if (VXResult err = doc->createNewLayer(QString::fromLatin1(layerName()), doc->layerCount(),
                                           kKMFNewLayerTransparent, nullptr, nullptr, &layerId))
        return VX_LOG_EVENT(err);
    // From here on errors are collected instead of returned, so that the clean-up after the block
    // always runs.
    VXResult err = kVXNoErr;
    {
        // The inner scope gives up the layer's pixels before the layer is deleted or its opacity
        // is set.
        VXImageOwner pixels;
        err = doc->layerPixels(layerId, 0, kKMFPixelsWrite, pixels.out());
        if (!err && !pixels) err = kVXErrNullObject;
        VXImageOwner matched;
        if (!err) {
            err = matchColorPlanes(logo, VXImageGetNumPlanes(pixels) - VXImageGetTransparency(pixels),
                                   VXImageGetColorSpaceType(pixels), matched.out());
        }
        if (!err) {
            // Serves only to compute the place; its own opacity and file are not used.
            SXWatermarkPreset2* place = new SXWatermarkPreset2;
            place->setSize(settings->size());
            place->setInset(settings->inset());
            place->setLocation(settings->location());
            const VXRect b = VXImageGetBounds(pixels);
            const VXRect l = VXImageGetBounds(matched);
            // Example: layer 1000 x 800, logo 200 x 100, size 50, inset 10, location 8. The scale
            // is min(2.5, 4) = 2.5, so the logo becomes 500 x 250; the insets are 100 and 80,
            // which puts it at x = 1000 - 500 - 100 = 400 and y = 800 - 250 - 80 = 470. The result
            // counts from zero, hence b.x and b.y are added below.
            const QRect r =
                place->computeRect(QRect(0, 0, b.width, b.height), false, QRect(0, 0, l.width, l.height));
            place->Release();
            err = SXWatermarkPreset2::drawLogo(
                matched, VXRect{b.x + r.x(), b.y + r.y(), r.width(), r.height()}, pixels, kVXBlitSmooth);
        }
        if (!err) err = doc->layerChanged(layerId, docBounds, kKMFChangeAll);
        if (err) VX_LOG_EVENT(err);
    }
    if (err) {
        // No half-made watermark stays behind.
        doc->deleteLayer(layerId);
    } else {
        // Clamped because presets can hold any int32: 250 becomes 100 and -5 becomes 0. A missing
        // opacity also counts as 0.
        doc->setLayerOpacity(layerId, float(std::clamp(settings->opacity(), 0, 100)), false);
    }
    doc->setTargetLayer(target);
    return err;
}

// --- SXWatermarkPlugin ----------------------------------------------------------------------------

SXWatermarkPlugin::SXWatermarkPlugin() = default;
// Defined here rather than in the header, because destroying the unique_ptr needs the complete
// KMFSettings type, which the header only declares.
SXWatermarkPlugin::~SXWatermarkPlugin() = default;

KMFPluginInterface* SXWatermarkPlugin::builtInModule() {
    static SXWatermarkPlugin* module = new SXWatermarkPlugin;
    return module;
}

int SXWatermarkPlugin::pluginInfo(KMFPluginInfo& info) {
    info.setDisplayName(VXQtStringFromCF(kVXProductMarkelle));
    info.setPluginID(VXQtStringFromCF(kVXKMFPluginIDMarkelle));
    info.setSupportApply(true);
    return kVXNoErr;
}

// Takes ownership of the settings, freeing those of an earlier startup; the host is merely kept as
// a pointer.
int SXWatermarkPlugin::startup(KMFHost* host, KMFSettings* settings) {
    mHost = host;
    mSettings.reset(settings);
    return kVXNoErr;
}

// Without a host the document is null, so applyToDoc fails at its first check and there is no edit
// session to end.
int SXWatermarkPlugin::activate(KMFRunInfo& runInfo) {
    if (!runInfo.batch()) return kVXNoErr;
    KMFDoc* doc = mHost ? mHost->targetDocument() : nullptr;
    // A failure was logged where it arose; the batch goes on either way.
    const VXResult result = SXWatermark::applyToDoc(doc, runInfo.preset(), nullptr);
    if (mHost) mHost->endEditSession(result == kVXNoErr ? kKMFEditSessionApply : kKMFEditSessionCancel);
    return kVXNoErr;
}

// Unlike activate, this hands the failing code back to the caller and passes the batch's progress
// on to the logo reader.
int SXWatermarkPlugin::apply(KMFBatchInfo& batch) {
    return SXWatermark::applyToDoc(batch.document, batch.preset, batch.progress);
}

// The output is set even though the call is refused, so a caller that ignores the code still reads
// a defined value; the next two methods do the same.
int SXWatermarkPlugin::canSwitchPersonality(bool& allowed) {
    allowed = false;
    return kVXErrNotSupported;
}

int SXWatermarkPlugin::makeCurrentNonDestructiveSettings(CFDataRef& data) {
    data = nullptr;
    return kVXErrNotSupported;
}

int SXWatermarkPlugin::createNativeDoc(VXDoc*& doc) {
    doc = nullptr;
    return kVXErrNotSupported;
}

#include "moc_sxwatermark.cpp"
