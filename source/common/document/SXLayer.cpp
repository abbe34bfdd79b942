/*
 * Wraps one imaging-library layer as an item of the document tree and keeps the objects around it
 * in step: a data source that serves pixels at reduced levels, one mask slot per mask type, the
 * smart items that form its children, and a cached icon. Initialize comes first, since it takes
 * the library layer that the rest reads and writes. Name, blend, visibility and opacity live in
 * that library layer, not here. Masks and smart items are counted references, released when they
 * are replaced or removed, or when the layer itself goes.
 */
#include "SXLayer.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "SXDoc.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFString.h"
#include "vx/imaging/VXImagingBugModelSelector.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPreset.h"

namespace {

// Layer ids: a process-wide counter of their own, first layer 1, never reused.
std::atomic<int32_t> gNextLayerId{1};

// A failure an operation of the layer finds itself: one line naming the
// operation. Codes that come back from the calls it makes were logged where
// they were found and are passed up as they are.
VXResult logLayerFailure(VXResult err, const char* literal) {
    // A cancel is an outcome, not a failure, so it passes through unlogged. The code comes back
    // unchanged, which lets callers log and return in one statement.
    if (err != kVXNoErr && err != kVXErrCancelled)
        VXLogWithParams(kVXLogInitFailure, nullptr, err, "%s", literal);
    return err;
}

VXResult logTypeFailure(VXResult err, int32_t type) {
    if (err != kVXNoErr && err != kVXErrCancelled)
        VXLogWithParams(kVXLogInitFailure, nullptr, err, "SXLayer::CreateMaskWithType(type: %d)", type);
    return err;
}

// A plain mask made three-state: fully hidden and fully shown stay, every
// value between becomes the undecided middle.
void convertToTrimask(VXImageRef image) {
    // Works in place, so the image has to be writable already; CreateBrushMask makes the library
    // mask mutable first. In 8 bits, 0 and 255 stay and 1 to 254 become 128. Coordinates start at
    // the image's own origin, which need not be 0, 0.
    const VXRect b = VXImageGetBounds(image);
    const bool deep = VXImageGetDepth(image) == 16;
    const uint32_t full = deep ? 0xFFFF : 0xFF, middle = deep ? 0x8000 : 0x80;
    for (int32_t y = b.y; y < b.y + b.height; ++y)
        for (int32_t x = b.x; x < b.x + b.width; ++x) {
            uint8_t* p = VXImageGetSamplePointer(image, x, y, 0);
            const uint32_t v = deep ? *reinterpret_cast<uint16_t*>(p) : *p;
            const uint32_t out = (v == 0 || v == full) ? v : middle;
            if (deep)
                *reinterpret_cast<uint16_t*>(p) = uint16_t(out);
            else
                *p = uint8_t(out);
        }
}

QString qstringFromCF(CFStringRef text) {
    if (!text) return QString();
    // The direct pointer is only a shortcut: CoreFoundation may return null for a perfectly good
    // string, and then the text is copied out through a buffer. The extra byte in its size is for
    // the terminator.
    if (const char* p = CFStringGetCStringPtr(text, kCFStringEncodingUTF8)) return QString::fromUtf8(p);
    const CFIndex size =
        CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
    std::string buffer(size_t(size), '\0');
    if (!CFStringGetCString(text, buffer.data(), size, kCFStringEncodingUTF8)) return QString();
    return QString::fromUtf8(buffer.c_str());
}

SXLayerSmartItem::SettingsReader& settingsReader() {
    // A function-local static is built on first use, so the reader can be set or asked for during
    // start-up whatever the order of static initialisation.
    static SXLayerSmartItem::SettingsReader reader;
    return reader;
}

} // namespace

// --- SXLayerSmartItem ---------------------------------------------------------

void SXLayerSmartItem::setSettingsReader(SettingsReader reader) {
    settingsReader() = std::move(reader);
}

SXLayerSmartItem::SXLayerSmartItem() : SXTreeItem(kItemSmartItem) {}

SXLayerSmartItem::~SXLayerSmartItem() {
    VXLayerSmartItemRelease(mItemHandle);
}

bool SXLayerSmartItem::isVisible() const {
    return mItemHandle && VXLayerSmartItemGetVisible(mItemHandle);
}

void SXLayerSmartItem::setItemHandle(VXLayerSmartItemRef handle) {
    // Retained before the old handle is released, so setting the handle the item already has
    // cannot drop its last reference in between.
    VXLayerSmartItemRetain(handle);
    VXLayerSmartItemRelease(mItemHandle);
    mItemHandle = handle;
    // This is the id the library item itself carries; mPluginId is a separate value that
    // refreshDisplay works out from the settings.
    mItemPluginId = handle ? QString::fromStdString(VXLayerSmartItemGetPluginID(handle)) : QString();
    refreshDisplay();
}

void SXLayerSmartItem::setVisible(bool visible) {
    if (mItemHandle) VXLayerSmartItemSetVisible(mItemHandle, visible);
}

namespace {
std::vector<uint8_t> bytesOf(const QByteArray& data) {
    return std::vector<uint8_t>(data.constBegin(), data.constEnd());
}
QByteArray bytesOf(const std::vector<uint8_t>& data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()), int(data.size()));
}
} // namespace

VXResult SXLayerSmartItem::initFromPreset(const QString& pluginId, const KMFPreset* preset) {
    if (!preset || pluginId.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    VXLayerSmartItemOwner item(VXLayerSmartItemCreate(pluginId.toUtf8().constData(),
                                                      bytesOf(preset->settingsData()),
                                                      bytesOf(preset->extendedData()), true));
    if (!item) return kVXErrNoMemory; // the create call logged why
    // The item takes its own reference here, so it keeps the handle after the local owner gives up
    // its one at the end of the function.
    setItemHandle(item);
    return kVXNoErr;
}

VXResult SXLayerSmartItem::setPresetData(const KMFPreset* preset) {
    if (!preset) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mItemHandle) return VX_LOG_EVENT(kVXErrNullObject);
    VXLayerSmartItemSetData(mItemHandle, bytesOf(preset->settingsData()), bytesOf(preset->extendedData()));
    // Name and plug-in id are derived from the settings data, so they have to be worked out again
    // whenever that data is replaced.
    refreshDisplay();
    return kVXNoErr;
}

// Builds a new preset from the item's two data blocks. The caller owns the result, and gets null
// when the item has no handle.
KMFPreset* SXLayerSmartItem::presetFromItem() const {
    if (!mItemHandle) return nullptr;
    auto* preset = new KMFPreset(bytesOf(VXLayerSmartItemGetData(mItemHandle)));
    preset->setExtendedData(bytesOf(VXLayerSmartItemGetExtendedData(mItemHandle)));
    return preset;
}

void SXLayerSmartItem::refreshDisplay() {
    // Both stay false without a handle or a registered reader, and the item then shows as Develop
    // through the test below.
    bool develop = false, effects = false;
    if (mItemHandle && settingsReader())
        settingsReader()(VXLayerSmartItemGetData(mItemHandle), &develop, &effects);
    mName.clear();
    // Develop is also the fallback when neither kind is reported. Develop alone gives "Develop",
    // effects alone "Effects", and both together "Develop / Effects".
    if (develop || !effects) {
        mPluginId = qstringFromCF(kVXKMFPluginIDDevelop);
        mName = QStringLiteral("Develop");
    }
    if (effects) {
        // Runs after the Develop case and overwrites its id, so an item with both kinds keeps the
        // combined name but carries the Chromix id.
        mPluginId = qstringFromCF(kVXKMFPluginIDChromix);
        mName = mName.isEmpty() ? QStringLiteral("Effects")
                                : mName + QStringLiteral(" / ") + QStringLiteral("Effects");
    }
}

// --- SXLayer: tree item ------------------------------------------------------

SXLayer::SXLayer()
    : SXTreeItem(kItemLayer), mId(gNextLayerId.fetch_add(1)), mEmitter(std::make_unique<SXLayerEmitter>()) {}

SXLayer::~SXLayer() {
    if (mDataSource) mDataSource->Release();
    VXLayerRelease(mDocLayer);
    VXImageRelease(mMutableImage);
    clearSmartItems();
    mEmitter.reset();
    // Taken by reference to the pointer, so the slot itself is cleared and not a copy of it.
    for (SXMask*& mask : mMasks) {
        if (mask) mask->Release();
        mask = nullptr;
    }
    mIcon.reset();
}

int32_t SXLayer::childCount() const {
    return smartItemCount();
}
SXTreeItem* SXLayer::childAt(int32_t index) const {
    return smartItemAt(index);
}
QString SXLayer::name() const {
    return QString::fromStdString(layerName());
}

// Compares addresses only. The result is -1 for an item that is not a child, and callers that do
// not need the found flag may pass null.
int32_t SXLayer::indexOfChild(const SXTreeItem* child, bool* found) const {
    for (size_t i = 0; i < mSmartItems.size(); ++i)
        if (mSmartItems[i] == child) {
            if (found) *found = true;
            return int32_t(i);
        }
    if (found) *found = false;
    return -1;
}

bool SXLayer::isVisible() const {
    return VXLayerGetVisible(mDocLayer);
}

// --- Life cycle ---------------------------------------------------------------

VXResult SXLayer::Initialize(VXLayerRef docLayer, bool keepMaskPlain, int32_t) {
    constexpr const char* kLiteral = "SXLayer::Initialize() ";
    if (!docLayer) return logLayerFailure(kVXErrInternal, kLiteral);
    // Smart items of an earlier Initialize go first; they wrap items of the library layer that is
    // about to be replaced.
    clearSmartItems();
    // Taking the new reference before dropping the old one keeps the layer alive when Initialize
    // is called again with the same one.
    VXLayerRetain(docLayer);
    VXLayerRelease(mDocLayer);
    mDocLayer = docLayer;
    // The mutable image was taken from the former library layer, so it must not outlive the
    // change.
    VXImageRelease(mMutableImage);
    mMutableImage = nullptr;

    // The data source, and the masks made further down, take their size and depth from the image,
    // so a layer without pixels gets one now.
    if (!VXLayerGetImage(docLayer))
        if (VXResult err = VXLayerCreateImage(docLayer)) return err;
    VXImageRef image = VXLayerGetImage(docLayer);

    auto* source = new VXImageDataSource;
    const std::string layerText = VXLayerGetName(docLayer);
    CFStringRef name =
        CFStringCreateWithCString(kCFAllocatorDefault, layerText.c_str(), kCFStringEncodingUTF8);
    source->setName(name);
    // Balances the create call above. The test is needed because CFRelease must not be given null.
    if (name) CFRelease(name);
    if (VXResult err = source->initialize(VXImageDataSource::kKindLayer, nullptr, image)) {
        source->Release();
        return err;
    }
    // The old source is let go only once the new one has initialised, so a failure above never
    // leaves the layer with a half-built source.
    if (mDataSource) mDataSource->Release();
    mDataSource = source;
    // Mips a file carried become reduced levels; the library layer drops them.
    std::vector<VXImageRef> mips = VXLayerGetMips(docLayer);
    if (!mips.empty()) {
        mDataSource->adoptMipLevels(mips);
        VXLayerClearMips(docLayer);
    }
    mBounds = VXLayerGetBounds(docLayer);

    if (VXLayerGetLayerMask(docLayer)) {
        SXDoc* target = SXDoc::targetDocument();
        // The target document's default decides on a three-state mask, but only if there is a
        // target and the caller did not ask to keep the mask plain.
        const bool trimask = !keepMaskPlain && target && target->defaultTrimask();
        SXMask* mask = nullptr;
        if (VXResult err = CreateMaskWithType(SXMask::kTypeBrush, nullptr, &mask, trimask)) return err;
    }

    // A layer saved with the mask-bug tool's model gets its bug mask back,
    // seeded from that model.
    if (CFDictionaryRef model = VXLayerGetMaskBugSelectorDict(docLayer)) {
        SXMask* bug = nullptr;
        if (VXResult err = CreateMaskWithType(SXMask::kTypeBug, nullptr, &bug, false)) return err;
        if (!bug) return kVXNoErr;
        VXImagingBugModelSelectorOwner selector(VXImagingBugModelSelectorCreate());
        if (!selector) return logLayerFailure(kVXErrNoSuchItem, kLiteral);
        // The selector has logged why it could not take the model.
        if (VXResult err = VXImagingBugModelSelectorInitWithDictionary(selector, model)) return err;
        if (VXResult err = bug->setBugModelSelector(selector.get())) return err;
    }

    // The owner releases the copied info when this statement ends; the rebuilt items hold their
    // own references to the handles.
    if (VXLayerSmartInfoOwner info{VXLayerGetSmartInfoCopy(docLayer)}) rebuildSmartItems(info);
    return kVXNoErr;
}

VXResult SXLayer::CreateCopy(SXLayer** out) const {
    VX_SOFT_ASSERT(out, return kVXErrNullObject);
    *out = nullptr;
    VXLayerOwner libraryCopy;
    SXLayer* copy = nullptr;
    // The library layer is copied first and a new wrapper is built on it. The masks come last,
    // because Initialize may already have made some of its own.
    VXResult err = VXLayerCreateCopy(mDocLayer, libraryCopy.out());
    if (!err) {
        copy = new SXLayer;
        err = copy->Initialize(libraryCopy, false);
    }
    // An error from the steps above skips the whole loop, so copy is never used here while it is
    // null.
    for (int32_t type = 0; !err && type < SXMask::kTypeCount; ++type) {
        if (!mMasks[type]) continue;
        // Initialize fills a slot when the library copy carries a layer mask or a mask-bug model.
        // That mask gives way to a copy of this layer's own, which holds its current state.
        if (copy->mMasks[type]) {
            copy->mMasks[type]->Release();
            copy->mMasks[type] = nullptr;
        }
        SXMask* maskCopy = nullptr;
        err = mMasks[type]->createCopy(&maskCopy);
        if (err) break;
        if (type == SXMask::kTypeBrush) {
            // The copy's brush mask goes into its library layer too, so a
            // layered save of the copy writes it like the original's.
            VXMaskRef original = VXLayerGetLayerMask(mDocLayer);
            err = VXLayerCreateLayerMask2(libraryCopy, maskCopy->image());
            if (!err) {
                VXMaskRef made = VXLayerGetLayerMask(libraryCopy);
                // A mask can exist here without a library mask behind it; the new library mask
                // then keeps the settings it was created with.
                if (original) {
                    VXMaskSetEnabled(made, VXMaskGetEnabled(original));
                    VXMaskSetTrimask(made, VXMaskGetTrimask(original));
                    VXMaskSetDefaultColor(made, VXMaskGetDefaultColor(original));
                }
                maskCopy->setMaskHandle(libraryCopy);
            }
            if (err) {
                // Not yet in the copy's slots, so releasing the copy below would miss it. Masks
                // stored in earlier rounds go together with the copy.
                maskCopy->Release();
                break;
            }
        }
        copy->mMasks[type] = maskCopy;
    }
    libraryCopy.reset(); // the copy holds its own reference
    if (err) {
        if (copy) copy->Release();
        if (err != kVXErrCancelled)
            VXLogWithParams(kVXLogInitFailure, nullptr, err,
                            "Failed to Create Layer in SXLayer::CreateCopy()");
        return err;
    }
    *out = copy;
    return kVXNoErr;
}

// --- Properties -----------------------------------------------------------------

void SXLayer::setId(int32_t id) {
    // The id is kept in two places, and changing it only here would leave the library layer with
    // the old one.
    mId = id;
    if (mDocLayer) VXLayerSetID(mDocLayer, id);
}

std::string SXLayer::layerName() const {
    return VXLayerGetName(mDocLayer);
}

void SXLayer::setName(const char* text) {
    if (text && mDocLayer) VXLayerSetName(mDocLayer, text);
}

int32_t SXLayer::blend() const {
    return VXLayerGetBlend(mDocLayer);
}

void SXLayer::setBlend(int32_t blend, bool live) {
    // A live change is not written to the library layer; only the call with live false stores the
    // value. setVisible and setOpacity follow the same rule.
    if (!live && mDocLayer) VXLayerSetBlend(mDocLayer, blend);
}

void SXLayer::setVisible(bool visible, int32_t source, bool live) {
    // Only the sources 25 and -1 reach the library layer. A call with source 3, for example,
    // changes nothing, even when it is not live.
    if (!live && (source == 25 || source == -1) && mDocLayer) VXLayerSetVisible(mDocLayer, visible);
}

int32_t SXLayer::opacity() const {
    return VXLayerGetOpacity(mDocLayer);
}

int32_t SXLayer::percentFromOpacity(int32_t opacity) {
    // Cuts the fraction off: 128 gives 50.19 and so 50, but 127 gives 49.8 and so 49.
    // opacityPercentRounded returns 50 for both.
    return int32_t(double(opacity) / 255.0 * 100.0);
}

int32_t SXLayer::opacityFromPercent(float percent) {
    // Single precision on purpose: 50 % is stored as 128 and read back as 50.
    const float stored = percent * 2.55f + 0.5f;
    // The clamp also settles the top end: 100 % gives 255.5 before it and 255 after. 120 % ends at
    // 255 too, and a negative percentage at 0.
    return int32_t(std::clamp(stored, 0.0f, 255.0f));
}

int32_t SXLayer::opacityPercent() const {
    return percentFromOpacity(opacity());
}

int32_t SXLayer::opacityPercentRounded() const {
    return int32_t(float(opacity()) / 2.55f + 0.5f);
}

void SXLayer::setOpacity(float percent, bool, bool live) {
    if (!live && mDocLayer) VXLayerSetOpacity(mDocLayer, opacityFromPercent(percent));
}

VXRect SXLayer::imageBounds() const {
    VXImageRef image = VXLayerGetImage(mDocLayer);
    // Without an image the rectangle is empty, not an error, so callers that size a mask by it
    // should expect that.
    return image ? VXImageGetBounds(image) : VXRect{};
}

// --- Pixels ---------------------------------------------------------------------

VXResult SXLayer::imageAtLevel(int32_t level, int32_t flags, VXImageRef* image) const {
    // Cleared before the check, so the caller never sees an old pointer after a failure.
    if (image) *image = nullptr;
    VX_SOFT_ASSERT(mDataSource, return kVXErrNullObject);
    return mDataSource->GetImageAtLevel(level, flags, image);
}

QPoint SXLayer::origin() const {
    if (!mDocLayer) return QPoint();
    const VXRect b = VXLayerGetBounds(mDocLayer);
    return QPoint(b.x, b.y);
}

VXResult SXLayer::setOrigin(int32_t x, int32_t y) {
    // Reads the whole rectangle first, so that only the position changes and the size stays.
    VXRect b = VXLayerGetBounds(mDocLayer);
    b.x = x;
    b.y = y;
    return VXLayerSetBounds(mDocLayer, b);
}

VXResult SXLayer::setImage(VXImageRef image, const VXRect& bounds) {
    if (!mDocLayer) return kVXErrNullObject;
    // The library layer is changed before anything here, so a refused image leaves the data
    // source, the bounds and the icon as they were.
    if (VXResult err = VXLayerSetImage(mDocLayer, image)) return err;
    if (VXResult err = VXLayerSetBounds(mDocLayer, bounds)) return err;
    // The image is read back from the library layer, so the data source serves what the layer
    // really holds and not merely what was passed in.
    if (mDataSource) mDataSource->setImage(VXLayerGetImage(mDocLayer));
    mBounds = VXLayerGetBounds(mDocLayer);
    dropIcon();
    return kVXNoErr;
}

VXResult SXLayer::makePixelsMutable() {
    if (!mDocLayer) return kVXNoErr;
    if (VXResult err = VXLayerMakeMutable(mDocLayer)) return err;
    // Fetched after the call, because the layer may hold a different image object once it has been
    // made mutable. An earlier pointer must not be used for writing.
    VXImageRef image = VXLayerGetImage(mDocLayer);
    // The retain comes first, since the image may be the very one that mMutableImage already
    // holds.
    VXImageRetain(image);
    VXImageRelease(mMutableImage);
    mMutableImage = image;
    if (mDataSource) mDataSource->replaceLevelZeroImage(image);
    return kVXNoErr;
}

void SXLayer::invalidatePixels() {
    // Reduced levels were computed from the old pixels. Code that writes into the image directly
    // has to call this, or the smaller levels keep showing the former content.
    if (mDataSource) mDataSource->clearMipLevels();
    dropIcon();
}

VXResult SXLayer::fillWithColor(const QColor& color) {
    VXImageRef image = VXLayerGetImage(mDocLayer);
    if (!image) return kVXErrNullObject;
    VXResult err = kVXNoErr;
    if (color == QColor(Qt::white)) {
        err = VXImageFill(image, 255);
    } else {
        // The colour's fractions, one per plane: grey takes the luminance,
        // CMYK the inverted channels, transparency the alpha.
        const int32_t planes = VXImageGetNumPlanes(image), transparency = VXImageGetTransparency(image);
        const int32_t colourPlanes = planes - transparency;
        // Every plane starts with the alpha value and the colour planes are then overwritten,
        // which leaves alpha in the transparency plane without a separate step.
        std::vector<double> fractions(size_t(planes), color.alphaF());
        switch (VXImageGetColorSpaceType(image)) {
        case kVXColorSpaceGray:
            // Weighted by how bright each primary looks. Pure red gives 0.299, stored as 76 in 8
            // bits.
            fractions[0] = 0.299 * color.redF() + 0.587 * color.greenF() + 0.114 * color.blueF();
            break;
        case kVXColorSpaceCMYK: {
            const double k = 1.0 - std::max({color.redF(), color.greenF(), color.blueF()});
            // Black has k = 1, which would make the divisor zero, so 1 is used and the other inks
            // come out as 0. Half-bright red (0.5, 0, 0) has k = 0.5 and d = 0.5, giving 0, 1, 1
            // and 0.5.
            const double d = k < 1.0 ? 1.0 - k : 1.0;
            const double cmyk[4] = {(1.0 - color.redF() - k) / d, (1.0 - color.greenF() - k) / d,
                                    (1.0 - color.blueF() - k) / d, k};
            // The limit protects images with fewer colour planes than the four values computed
            // here.
            for (int32_t p = 0; p < std::min(colourPlanes, 4); ++p)
                fractions[size_t(p)] = cmyk[p];
            break;
        }
        default: {
            const double rgb[3] = {color.redF(), color.greenF(), color.blueF()};
            for (int32_t p = 0; p < std::min(colourPlanes, 3); ++p)
                fractions[size_t(p)] = rgb[p];
            break;
        }
        }
        const VXRect b = VXImageGetBounds(image);
        const bool deep = VXImageGetDepth(image) == 16;
        const double full = deep ? 65535.0 : 255.0;
        // All lines of a flat fill are alike, so one interleaved row is built and written again
        // for each line. Only the buffer that fits the image's depth is used.
        std::vector<uint16_t> wide(size_t(b.width) * size_t(planes));
        std::vector<uint8_t> narrow(size_t(b.width) * size_t(planes));
        for (int32_t x = 0; x < b.width; ++x)
            for (int32_t p = 0; p < planes; ++p) {
                const double v = std::clamp(fractions[size_t(p)], 0.0, 1.0) * full + 0.5;
                wide[size_t(x) * size_t(planes) + size_t(p)] = uint16_t(v);
                narrow[size_t(x) * size_t(planes) + size_t(p)] = uint8_t(v);
            }
        for (int32_t y = 0; !err && y < b.height; ++y)
            err = VXImageWrite2(image, VXRect{b.x, b.y + y, b.width, 1}, 0, -1,
                                deep ? static_cast<const void*>(wide.data()) : narrow.data(), 0, 0);
    }
    // Done even after an error, because some of the rows may already have been written when a
    // later one failed.
    dropIcon();
    if (mDataSource) mDataSource->clearMipLevels();
    return err;
}

void SXLayer::setCachedIcon(const QIcon& icon) {
    mIcon = std::make_unique<QIcon>(icon);
}

void SXLayer::dropIcon() {
    mIcon.reset();
}

// --- Masks ------------------------------------------------------------------------

SXMask* SXLayer::maskOfType(int32_t type) const {
    // Out-of-range types give null, so callers need no check of their own.
    return (type >= 0 && type < SXMask::kTypeCount) ? mMasks[type] : nullptr;
}

SXMask* SXLayer::maskForId(int32_t id) const {
    // Searches by the mask's own id, which is not its type or slot number. An id that no slot
    // holds gives null, and the callers treat that as nothing to do.
    for (SXMask* mask : mMasks)
        if (mask && mask->id() == id) return mask;
    return nullptr;
}

int32_t SXLayer::maskCount() const {
    return int32_t(
        std::count_if(std::begin(mMasks), std::end(mMasks), [](SXMask* m) { return m != nullptr; }));
}

QList<int> SXLayer::maskIds() const {
    // Ids come in slot order, that is by mask type, not in the order in which the masks were made.
    // maskIdQueue returns the same sequence.
    QList<int> ids;
    for (SXMask* mask : mMasks)
        if (mask) ids.append(mask->id());
    return ids;
}

std::deque<int32_t> SXLayer::maskIdQueue() const {
    std::deque<int32_t> ids;
    for (SXMask* mask : mMasks)
        if (mask) ids.push_back(mask->id());
    return ids;
}

VXResult SXLayer::CreateBrushMask(VXImageRef image, bool trimask) {
    constexpr const char* kLiteral = "SXLayer::CreateBrushMask() ";
    if (!mDocLayer) return logLayerFailure(kVXErrNullObject, kLiteral);
    // A library mask that is already there wins; the image passed in is used only when one has to
    // be created.
    if (!VXLayerGetLayerMask(mDocLayer)) {
        VXResult err = image ? VXLayerCreateLayerMask2(mDocLayer, image) : VXLayerCreateLayerMask(mDocLayer);
        if (err) return err;
        if (image) VXMaskSetTrimask(VXLayerGetLayerMask(mDocLayer), trimask);
    }
    VXMaskRef libraryMask = VXLayerGetLayerMask(mDocLayer);
    VXImageRef maskImage = VXMaskGetImage(libraryMask);
    if (!maskImage) {
        // A library mask without pixels yet: a full mask of the layer.
        VXImageOwner full;
        VXResult err = VXImageCreateWithParams2(imageBounds(), VXLayerGetDepth(mDocLayer), 1,
                                                kVXColorSpaceGray, 0, kVXImageInterleaved, full.out());
        if (!err) err = VXImageFill(full, 255);
        if (!err) err = VXMaskSetImage(libraryMask, full);
        if (err) return err;
        maskImage = VXMaskGetImage(libraryMask);
    }
    if (trimask && !VXMaskGetTrimask(libraryMask)) {
        // The conversion writes straight into the samples, so the mask is made mutable first and
        // its image fetched again. The flag set afterwards keeps a later call from converting a
        // second time.
        if (VXResult err = VXMaskMakeMutable(libraryMask)) return err;
        maskImage = VXMaskGetImage(libraryMask);
        convertToTrimask(maskImage);
        VXMaskSetTrimask(libraryMask, true);
    }
    // The wrapper is fully set up before the slot changes, so a failure leaves the previous brush
    // mask in place.
    auto* mask = new SXMask;
    if (VXResult err = mask->initWithImage(maskImage, SXMask::kTypeBrush, trimask)) {
        mask->Release();
        return err;
    }
    mask->setMaskHandle(mDocLayer);
    if (mMasks[SXMask::kTypeBrush]) mMasks[SXMask::kTypeBrush]->Release();
    mMasks[SXMask::kTypeBrush] = mask;
    return kVXNoErr;
}

VXResult SXLayer::CreateBugMask(const VXRect& rect, int32_t depth) {
    auto* mask = new SXMask;
    VXResult err = mask->initWithRect(rect, depth, SXMask::kTypeBug, false);
    // Two steps can fail here, and both come before the swap, so the old bug mask survives either
    // failure.
    if (!err) err = mask->configureBugMask(1);
    if (err) {
        mask->Release();
        return err;
    }
    if (mMasks[SXMask::kTypeBug]) mMasks[SXMask::kTypeBug]->Release();
    mMasks[SXMask::kTypeBug] = mask;
    return kVXNoErr;
}

VXResult SXLayer::CreateHiddenMask(const VXRect& rect, int32_t depth) {
    auto* mask = new SXMask;
    if (VXResult err = mask->initWithRect(rect, depth, SXMask::kTypeHidden, false)) {
        mask->Release();
        return err;
    }
    // Unlike the brush mask, this one has no counterpart in the library layer; it exists only in
    // its slot.
    if (mMasks[SXMask::kTypeHidden]) mMasks[SXMask::kTypeHidden]->Release();
    mMasks[SXMask::kTypeHidden] = mask;
    return kVXNoErr;
}

VXResult SXLayer::CreateMaskWithType(int32_t type, VXImageRef image, SXMask** mask, bool trimask) {
    if (mask) *mask = nullptr;
    if (type < 0 || type >= SXMask::kTypeCount) return logTypeFailure(kVXErrNoSuchItem, type);
    // An existing mask is returned as it is, with image and trimask ignored. To get a fresh one,
    // remove the old mask first. The pointer handed out is borrowed: no reference is added for the
    // caller.
    if (mMasks[type]) {
        if (mask) *mask = mMasks[type];
        return kVXNoErr;
    }
    // Bug and hidden masks take the rectangle and depth of the layer's image, so their samples
    // match its pixels one to one.
    const VXRect rect = imageBounds();
    const int32_t depth = VXImageGetDepth(VXLayerGetImage(mDocLayer));
    VXResult err = kVXNoErr;
    switch (type) {
    case SXMask::kTypeBrush:
        err = CreateBrushMask(image, trimask);
        break;
    case SXMask::kTypeBug:
        err = CreateBugMask(rect, depth);
        break;
    // The range check above has already turned away invalid types, so whatever is neither brush
    // nor bug is made as a hidden mask.
    default:
        err = CreateHiddenMask(rect, depth);
        break;
    }
    if (err) return err;
    // Read from the slot after creation, since the create functions store the new mask there and
    // return only a result code.
    if (mask) *mask = mMasks[type];
    return kVXNoErr;
}

VXResult SXLayer::attachBrushMask(SXMask* mask) {
    if (!mask || !mDocLayer) return kVXErrNullObject;
    if (!VXLayerGetLayerMask(mDocLayer)) {
        if (VXResult err = VXLayerCreateLayerMask2(mDocLayer, mask->image())) return err;
        if (mask->image()) VXMaskSetTrimask(VXLayerGetLayerMask(mDocLayer), mask->isTrimask());
    }
    mask->setMaskHandle(mDocLayer);
    // The layer shares the mask with the caller. The reference is added before the old one is
    // released, so attaching the mask that is already in the slot does not destroy it.
    mask->AddRef();
    if (mMasks[SXMask::kTypeBrush]) mMasks[SXMask::kTypeBrush]->Release();
    mMasks[SXMask::kTypeBrush] = mask;
    return kVXNoErr;
}

bool SXLayer::matchesLayerImage(const SXMask* mask) const {
    VXImageRef layerImage = VXLayerGetImage(mDocLayer);
    if (!mask || !mask->image() || !layerImage) return false;
    // Both depth and bounds have to agree: an 8-bit mask on a 16-bit layer fails, and so does one
    // of equal size at another position.
    return VXImageGetDepth(mask->image()) == VXImageGetDepth(layerImage) &&
           VXRectEqual(VXImageGetBounds(mask->image()), VXImageGetBounds(layerImage));
}

VXResult SXLayer::setMaskImage(int32_t type, VXImageRef image) {
    // With no mask of that type the call does nothing and still reports success; it never creates
    // one.
    if (SXMask* mask = maskOfType(type)) {
        if (VXResult err = mask->setImage(image, VXImageGetBounds(image))) return err;
        dropIcon();
    }
    return kVXNoErr;
}

void SXLayer::maskRegionChanged(const VXRect& rect, int32_t maskId, int32_t level) {
    SXMask* mask = maskForId(maskId);
    if (!mask) return;
    const VXOrientation o = VXOrientationIdentity;
    // Only the mask with the given id is updated, for the given rectangle and level.
    // invalidateMask is the counterpart for a whole mask.
    mask->updateRegion(rect, level, float(o.x), float(o.y));
    dropIcon();
}

void SXLayer::invalidateMask(int32_t maskId) {
    SXMask* mask = maskForId(maskId);
    if (!mask) return;
    mask->invalidate();
    dropIcon();
}

VXResult SXLayer::removeMask(int32_t type) {
    if (type < 0 || type >= SXMask::kTypeCount) return kVXNoErr;
    if (mMasks[type]) {
        mMasks[type]->Release();
        mMasks[type] = nullptr;
    }
    // Done even when the slot was empty. A library mask left behind would be picked up again by
    // the next CreateBrushMask.
    if (type == SXMask::kTypeBrush && mDocLayer) VXLayerRemoveLayerMask(mDocLayer);
    dropIcon();
    return kVXNoErr;
}

VXResult SXLayer::RemoveAllMasks(bool removeLibraryMask) {
    // Tried before any slot is touched, so when the library refuses, every mask is still in place.
    if (removeLibraryMask && mDocLayer)
        if (VXResult err = VXLayerRemoveLayerMask(mDocLayer)) return err;
    for (int32_t type = 0; type < SXMask::kTypeCount; ++type) {
        if (!mMasks[type]) continue;
        mMasks[type]->Release();
        mMasks[type] = nullptr;
        // A held brush mask takes the library mask with it even when removeLibraryMask is false.
        // The argument therefore matters for a library mask that has no SXMask here.
        if (type == SXMask::kTypeBrush && mDocLayer) VXLayerRemoveLayerMask(mDocLayer);
    }
    dropIcon();
    return kVXNoErr;
}

VXResult SXLayer::maskPreviewImage(int32_t level, VXImageRef* image) const {
    VX_SOFT_ASSERT(image, return kVXErrNullObject);
    *image = nullptr;
    // Only the bounds of the level are wanted, so the image lives in its own block and is released
    // before the mask work starts.
    VXRect rect;
    {
        VXImageOwner layerImage;
        if (VXResult err = imageAtLevel(level, 0, layerImage.out())) return err;
        rect = VXImageGetBounds(layerImage);
    }
    // The layer's own document combines its masks; a layer outside any
    // document asks the target document.
    auto* doc = dynamic_cast<SXDoc*>(parentItem());
    if (!doc) doc = SXDoc::targetDocument();
    // No document, or no combined mask further down, counts as success with a null image. Callers
    // have to test the image as well as the result.
    if (!doc) return kVXNoErr;
    VXImageOwner mask;
    if (VXResult err = doc->combinedMaskPixels(mId, level, rect, mask.out())) return err;
    if (!mask) return kVXNoErr;

    // From here on the mask's own bounds and depth are used, not the rectangle that was asked for.
    const VXRect bounds = VXImageGetBounds(mask);
    const int32_t depth = VXImageGetDepth(mask);
    VXTileOwner tile;
    VXImageOwner picture;
    VXResult err = VXTileCreateWithParams(bounds, 1, depth, tile.out());
    // The mask is read into a one-plane tile in one go, which gives the loop below plain memory to
    // read from.
    if (!err) err = VXImageGetImageTile2(mask, tile, 0, 0, 0);
    if (!err)
        err = VXImageCreateWithParams2(bounds, depth, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved,
                                       picture.out());
    if (!err) {
        // Bytes per sample. A 16-bit mask 100 pixels wide needs a row of 100 * 4 * 2 = 800 bytes.
        const size_t sample = depth == 16 ? 2 : 1;
        const auto* src = static_cast<const uint8_t*>(VXTileGetData(tile));
        const size_t srcRow = VXTileGetRowBytes(tile);
        std::vector<uint8_t> row(size_t(bounds.width) * 4 * sample);
        for (int32_t y = 0; !err && y < bounds.height; ++y) {
            // Steps by the tile's own row length, which may be larger than the width times the
            // sample size.
            const uint8_t* s = src + size_t(y) * srcRow;
            for (int32_t x = 0; x < bounds.width; ++x) {
                uint8_t* d = row.data() + size_t(x) * 4 * sample;
                // The grey sample is repeated in all three colour planes: 0x40 becomes 40 40 40
                // FF, an opaque grey pixel. Copying bytes serves both depths without a separate
                // branch.
                for (int32_t p = 0; p < 3; ++p)
                    std::memcpy(d + size_t(p) * sample, s + size_t(x) * sample, sample);
                std::memset(d + 3 * sample, 0xFF, sample);
            }
            err = VXImageWrite2(picture, VXRect{bounds.x, bounds.y + y, bounds.width, 1}, 0, -1, row.data(),
                                0, 0);
        }
    }
    // The owner still holds the picture here and frees it on this path; only on success is it
    // released to the caller.
    if (err) return err;
    *image = picture.release();
    return kVXNoErr;
}

// --- Smart layers -------------------------------------------------------------------

bool SXLayer::isSmartLayer() const {
    return mDocLayer && VXLayerGetSmart(mDocLayer) == 1;
}

VXResult SXLayer::convertToSmart() {
    if (isSmartLayer()) return kVXNoErr;
    VXImageOwner copy;
    // The smart info gets its own copy of the pixels, so later changes to the layer's image do not
    // reach it.
    if (VXResult err = VXImageCreateCopy(VXLayerGetImage(mDocLayer), copy.out())) return err;
    VXLayerSmartInfoOwner info(VXLayerSmartInfoCreateWithParams(1, copy));
    VXResult err = info ? VXLayerSetSmartInfo(mDocLayer, info) : kVXErrNoMemory;
    if (!err) err = rebuildSmartItems(info);
    return err;
}

void SXLayer::clearSmartItems() {
    for (SXLayerSmartItem* item : mSmartItems) {
        // Someone else may still hold the item after the release below, and its parent pointer
        // must not lead to a layer that has let go of it.
        item->setParentItem(nullptr);
        item->Release();
    }
    mSmartItems.clear();
}

VXResult SXLayer::rebuildSmartItems(VXLayerSmartInfoRef info) {
    // All wrappers are replaced, even for handles that stay the same, so an item pointer fetched
    // earlier without a reference of its own is no longer valid.
    clearSmartItems();
    for (VXLayerSmartItemRef handle : VXLayerSmartInfoGetItems(info)) {
        auto* item = new SXLayerSmartItem;
        item->setItemHandle(handle);
        item->setParentItem(this);
        // The reference from new passes to the list. The order follows the library's, so an index
        // means the same item on both sides; removeSmartItemAt relies on this.
        mSmartItems.push_back(item);
    }
    return kVXNoErr;
}

SXLayerSmartItem* SXLayer::smartItemAt(int32_t index) const {
    return (index >= 0 && size_t(index) < mSmartItems.size()) ? mSmartItems[size_t(index)] : nullptr;
}

// Changes only the list of wrappers and leaves the library layer alone; insertSmartItemAt does
// both. The layer adds its own reference and the caller keeps its one.
void SXLayer::insertSmartItem(SXLayerSmartItem* item, int32_t index) {
    if (!item) return;
    item->AddRef();
    item->setParentItem(this);
    // With three items, index 3 inserts at the end, and -1 or 7 appends as well.
    if (index != -1 && index >= 0 && size_t(index) <= mSmartItems.size())
        mSmartItems.insert(mSmartItems.begin() + index, item);
    else
        mSmartItems.push_back(item);
}

VXResult SXLayer::insertSmartItemAt(SXLayerSmartItem* item, int32_t index) {
    if (!item) return kVXErrNullObject;
    // Settled before the library call, so that the library and the list get the same position.
    // With three items, -1 and 7 both become 3.
    if (index < 0 || size_t(index) > mSmartItems.size()) index = int32_t(mSmartItems.size());
    // The library goes first: if it refuses, the list has not changed and the two still match.
    if (VXResult err = VXLayerInsertSmartItem(mDocLayer, item->itemHandle(), index)) return err;
    item->AddRef();
    item->setParentItem(this);
    mSmartItems.insert(mSmartItems.begin() + index, item);
    return kVXNoErr;
}

VXResult SXLayer::removeSmartItemAt(int32_t index) {
    SXLayerSmartItem* item = smartItemAt(index);
    if (!item) return kVXErrBadLayerID;
    if (VXResult err = VXLayerRemoveSmartItemAtIndex(mDocLayer, index)) return err;
    // Once the library has agreed, nothing below can fail. The release comes last because it may
    // destroy the item.
    item->setParentItem(nullptr);
    mSmartItems.erase(mSmartItems.begin() + index);
    item->Release();
    return kVXNoErr;
}

void SXLayer::setSmartItemVisibleAt(int32_t index, bool visible) {
    if (SXLayerSmartItem* item = smartItemAt(index)) item->setVisible(visible);
}

VXLayerSmartInfoRef SXLayer::smartInfoCopy() const {
    // The result is a copy with a reference for the caller to release; Initialize does that
    // through an owner.
    return VXLayerGetSmartInfoCopy(mDocLayer);
}

VXResult SXLayer::setSmartInfo(VXLayerSmartInfoRef info) {
    // The wrappers are rebuilt only after the library has taken the info, so a failure leaves the
    // current children in place.
    if (VXResult err = VXLayerSetSmartInfo(mDocLayer, info)) return err;
    return rebuildSmartItems(info);
}

VXImageRef SXLayer::smartImage() const {
    return VXLayerGetSmartImage(mDocLayer);
}

VXResult SXLayer::resetWithSmartImage() {
    if (VXResult err = VXLayerResetWithSmartImage(mDocLayer)) return err;
    // The library layer now holds other pixels, so the data source is pointed at them; the
    // wrappers of the former smart items and the icon go as well.
    if (mDataSource) mDataSource->setImage(VXLayerGetImage(mDocLayer));
    clearSmartItems();
    dropIcon();
    return kVXNoErr;
}

#include "moc_SXLayer.cpp"
