/*
 * Keeps a face's retouch as a bundle of four items (skin, eyes, mouth, face) and renders them
 * together as one filter pass under a feathered ellipse mask. The group searches the shown image
 * for faces and builds a bundle for each new one: mask and bounds first, then features, skin
 * color, default settings and thumbnail. Found faces wait in a counted list, apart from the
 * bundles already in the stack. Saved data and styles that hold a single retouch item are split
 * into the four before use, and a style put on a face takes that face's own places and mask.
 */
#include "vx/framework/VXCoreStackPortrait.h"

#include <QByteArray>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXNDService.h"
#include "vx/effects/VXEffectsFaces.h"

namespace {

constexpr char kSkin[] = "VXCoreFilterSkinEnhancer";
constexpr char kEyes[] = "VXCoreFilterEyeEnhancer";
constexpr char kMouth[] = "VXCoreFilterMouthEnhancer";
constexpr char kFace[] = "VXCoreFilterFaceEnhancer";
// The one item a face's retouch was before it had four.
constexpr char kOneItem[] = "VXCoreFilterPortraitEnhancer";

// Which of the four items (0 skin, 1 eyes, 2 mouth, 3 face) keeps a key.
int32_t sectionOf(const char* key) {
    // Only the prefix counts, so "EyeEnhancerLeftCenter" gives 1. A key that matches none of the
    // three, such as "PortraitEnhancerSmoothing" or an unknown name, falls to the skin item. The
    // result is used directly as an item index and as an array index of four.
    if (std::strncmp(key, "EyeEnhancer", 11) == 0) return 1;
    if (std::strncmp(key, "MouthEnhancer", 13) == 0) return 2;
    if (std::strncmp(key, "FaceEnhancer", 12) == 0) return 3;
    return 0;
}

// The mask's coverage: bytes over the face's ellipse, feathered.
constexpr int32_t kFaceMaskSide = 128;

// Coverage from 0 to 1 at an offset from the ellipse's center. r is 0 at the center and 1 on the
// edge; the feather is the share of the radius over which coverage fades inward. With feather
// 0.35, coverage is full up to r = 0.65, and at r = 0.825 c is 0.5, which the smoothing curve
// keeps at 0.5. Radii that are zero, negative or NaN give 0.
double smoothEllipse(double dx, double dy, double rx, double ry, double feather) {
    if (!(rx > 0 && ry > 0)) return 0;
    const double r = std::sqrt((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry));
    double c = feather > 0 ? std::clamp((1 - r) / feather, 0.0, 1.0) : (r <= 1 ? 1.0 : 0.0);
    return c * c * (3 - 2 * c);
}

} // namespace

// ---- the face

VXCoreStackBundlePortrait::VXCoreStackBundlePortrait() {
    setClassID(QString::fromLatin1(PCModel::kBundlePortrait));
    // The order must match the numbers of sectionOf, because itemForKey looks items up by
    // position.
    for (const char* item : {kSkin, kEyes, kMouth, kFace})
        insertFilterWithClassNameAtIndex(QString::fromLatin1(item), -1);
}

// The items are switched on only after the base reset succeeds. The skin item's switch matters
// most, since renderStackItems passes the input through when it is off.
VXResult VXCoreStackBundlePortrait::reset() {
    if (VXResult err = VXCoreStackBundle::reset()) return err;
    for (VXCoreStackItem* item : mItems)
        item->setEnabled(true);
    return kVXNoErr;
}

// Null for a null key. The lookup is by position, so reordering the items would send settings to
// the wrong one.
VXCoreStackItem* VXCoreStackBundlePortrait::itemForKey(const char* key) const {
    return key ? stackItemAtIndex(sectionOf(key)) : nullptr;
}

// The box is x, y, width, height, as addFaceMask stored it on the skin item. An empty result means
// the face has no usable place; the negated comparisons also turn away a NaN size. Callers can
// index all four values once the result is not empty.
std::vector<float> VXCoreStackBundlePortrait::faceBounds() const {
    VXCoreStackItem* skin = skinEnhancer();
    std::vector<float> box = skin ? skin->paramFloats("PortraitEnhancerFaceBounds") : std::vector<float>();
    if (box.size() < 4 || !(box[2] > 0) || !(box[3] > 0)) return {};
    box.resize(4);
    return box;
}

// Stores the bounds on the skin item, draws the ellipse into a byte bitmap and loads that into the
// face's mask group. The bounds are written before the mask is made, so they stay set if a later
// step fails.
VXResult VXCoreStackBundlePortrait::addFaceMask(const VXRectF& rect) {
    VXCoreStackItem* skin = skinEnhancer();
    if (!skin) return VX_LOG_EVENT(kVXErrInternal);
    if (!(rect.width > 0) || !(rect.height > 0) || !std::isfinite(rect.x) || !std::isfinite(rect.y))
        return VX_LOG_EVENT(kVXErrBadArgument);
    // The face's places: the retouch leaves the eyes and the mouth out and
    // the eye and mouth settings work there.
    skin->setParamFloats("PortraitEnhancerFaceBounds",
                         {float(rect.x), float(rect.y), float(rect.width), float(rect.height)});
    // The ellipse is taller than the box and sits a little below its middle. A box at 0,0 of 100
    // by 100 gives center 50,55 and radii 50 and 62, so the mask runs from 0 to 100 across and
    // from -7 to 117 down.
    const double cx = rect.x + rect.width / 2.0, cy = rect.y + rect.height * 0.55;
    const double rx = rect.width * 0.5, ry = rect.height * 0.62;
    const double left = cx - rx, top = cy - ry;
    // The mask is always 128 pixels wide, whatever the face's size, and its height follows the
    // ellipse's proportions. For the 100 by 100 box the scale is 1.28 and the height 124 * 1.28,
    // rounded to 159. The minimum of 1 keeps a very flat box from giving an empty bitmap.
    const double scale = kFaceMaskSide / (2 * rx); // mask pixels per photo pixel
    const int32_t w = kFaceMaskSide, h = std::max(1, int32_t(std::lround(2 * ry * scale)));
    QByteArray bytes(w * h, '\0');
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) {
            // Sampled at the pixel's center, hence the 0.5, and turned back into photo coordinates
            // so that the ellipse is measured in the same units as its radii.
            const double px = left + (i + 0.5) / scale, py = top + (j + 0.5) / scale;
            const double c = smoothEllipse(px - cx, py - cy, rx, ry, 0.35);
            bytes[j * w + i] = char(uint8_t(std::lround(std::clamp(c, 0.0, 1.0) * 255)));
        }
    VXCoreStackMaskGroup* mask = nullptr;
    // In a stack the controller provides the mask group for this bundle; otherwise the bundle gets
    // one of its own, and an existing one is used again.
    if (VXCoreStackCtrlr* ctrlr = stackCtrlr()) {
        if (VXResult err = ctrlr->makeMask(this, mask)) return err;
    } else {
        // A found face not yet in a stack: the mask is its own.
        if (!maskGroup()) {
            VXCoreStackMaskGroup* made = new VXCoreStackMaskGroup();
            setMaskGroup(made);
            // Gives up the reference from creation. The mask is read back through maskGroup()
            // below, so setMaskGroup has to have kept a reference of its own.
            made->Release();
        }
        mask = maskGroup();
    }
    CFRef<CFMutableDictionaryRef> info(vxstackcf::newDict()), bitmap(vxstackcf::newDict());
    vxstackcf::setDouble(bitmap.get(), "Width", w);
    vxstackcf::setDouble(bitmap.get(), "Height", h);
    // X and Y are the bitmap's corner in photo units and Scale is mask pixels per photo unit; all
    // three must agree with the left, top and scale used to sample the ellipse, or the mask would
    // shift off the face.
    vxstackcf::setDouble(bitmap.get(), "X", left);
    vxstackcf::setDouble(bitmap.get(), "Y", top);
    vxstackcf::setDouble(bitmap.get(), "Scale", scale);
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size())));
    vxstackcf::set(bitmap.get(), "Data", data.get());
    vxstackcf::set(info.get(), "MaskBitmap", bitmap.get());
    if (VXResult err = mask->loadInfo(info.get())) return VX_LOG_EVENT(err);
    invalidate(2, 2);
    return kVXNoErr;
}

// Without features the stored points stay as they were and only the switches for the eyes and the
// mouth go off. With features the points are written before the switches go on.
void VXCoreStackBundlePortrait::setFeatures(const VXCoreStackFacePlace& place) {
    VXCoreStackItem* eyes = eyeEnhancer();
    VXCoreStackItem* mouth = mouthEnhancer();
    if (!eyes || !mouth) return;
    if (place.hasFeatures) {
        eyes->setParamFloats("EyeEnhancerLeftCenter", {place.leftEye[0], place.leftEye[1]});
        eyes->setParamFloats("EyeEnhancerRightCenter", {place.rightEye[0], place.rightEye[1]});
        mouth->setParamFloats("MouthEnhancerLeft", {place.mouthLeft[0], place.mouthLeft[1]});
        mouth->setParamFloats("MouthEnhancerRight", {place.mouthRight[0], place.mouthRight[1]});
    }
    eyes->setParamBool("EyeEnhancerLeftEnabled", place.hasFeatures);
    eyes->setParamBool("EyeEnhancerRightEnabled", place.hasFeatures);
    mouth->setParamBool("MouthEnhancerMouthEnabled", place.hasFeatures);
}

// A null color leaves the stored one unchanged.
void VXCoreStackBundlePortrait::setSkinColor(const float skin[3]) {
    if (VXCoreStackItem* item = skinEnhancer(); item && skin)
        item->setParamVXVec3F("PortraitEnhancerSkinColor", VXVec3F{skin[0], skin[1], skin[2]});
}

// Clears what setFeatures writes, and also MouthEnhancerMouthClosed, which setFeatures does not
// touch.
void VXCoreStackBundlePortrait::resetFeatures() {
    if (VXCoreStackItem* eyes = eyeEnhancer())
        for (const char* key : {"EyeEnhancerLeftCenter", "EyeEnhancerRightCenter", "EyeEnhancerLeftEnabled",
                                "EyeEnhancerRightEnabled"})
            eyes->resetParameter(key);
    if (VXCoreStackItem* mouth = mouthEnhancer())
        for (const char* key : {"MouthEnhancerLeft", "MouthEnhancerRight", "MouthEnhancerMouthEnabled",
                                "MouthEnhancerMouthClosed"})
            mouth->resetParameter(key);
}

// Changes only the section switches and four skin amounts, so the bounds, points and skin color
// set earlier survive. The per-eye and mouth switches of setFeatures are separate keys from the
// section switches turned on here.
void VXCoreStackBundlePortrait::loadAutoDefault() {
    // A retouch that shows on a portrait and keeps the skin's texture.
    if (VXCoreStackItem* skin = skinEnhancer()) {
        skin->setParamBool("PortraitEnhancerEnabled", true);
        skin->setParamFloat("PortraitEnhancerBlemishes", 0.5f);
        skin->setParamFloat("PortraitEnhancerSmoothing", 0.3f);
        skin->setParamFloat("PortraitEnhancerShine", 0.2f);
        skin->setParamFloat("PortraitEnhancerSkinRange", 1.0f);
    }
    if (VXCoreStackItem* eyes = eyeEnhancer()) eyes->setParamBool("EyeEnhancerEnabled", true);
    if (VXCoreStackItem* mouth = mouthEnhancer()) mouth->setParamBool("MouthEnhancerEnabled", true);
    if (VXCoreStackItem* face = faceEnhancer()) face->setParamBool("FaceEnhancerEnabled", true);
    mAutoDefault = true;
}

// The new image is retained before the old one is let go, so setting the image already held is
// harmless. Null clears the thumbnail.
void VXCoreStackBundlePortrait::setThumbImage(VXImageRef image) {
    mThumb.reset(image ? VXImageRetain(image) : nullptr);
}

// Returns null when there is nothing to convert: no info, no item array, or no single retouch item
// in it. Otherwise the result is a new dictionary that the caller must release; info itself is not
// changed.
CFDictionaryRef VXCoreStackBundlePortrait::copyInFourItemForm(CFDictionaryRef info) {
    using namespace vxstackcf;
    CFTypeRef items = info ? get(info, "Items") : nullptr;
    if (!items || CFGetTypeID(items) != CFArrayGetTypeID()) return nullptr;
    const CFIndex n = CFArrayGetCount(CFArrayRef(items));
    CFIndex old = -1;
    // Stops at the first single retouch item; a second one would be copied through as it is.
    for (CFIndex i = 0; i < n && old < 0; ++i) {
        auto item = CFDictionaryRef(CFArrayGetValueAtIndex(CFArrayRef(items), i));
        if (item && CFGetTypeID(item) == CFDictionaryGetTypeID() &&
            toQString(get(item, "ClassID")) == QLatin1String(kOneItem))
            old = i;
    }
    if (old < 0) return nullptr;
    auto item = CFDictionaryRef(CFArrayGetValueAtIndex(CFArrayRef(items), old));
    CFRef<CFMutableDictionaryRef> parts[4] = {
        CFRef<CFMutableDictionaryRef>(newDict()), CFRef<CFMutableDictionaryRef>(newDict()),
        CFRef<CFMutableDictionaryRef>(newDict()), CFRef<CFMutableDictionaryRef>(newDict())};
    // Shares the old parameters out by key prefix. With PortraitEnhancerSmoothing and
    // EyeEnhancerEnabled, the first goes to part 0 and the second to part 1. Without a parameter
    // dictionary the four parts stay empty.
    CFTypeRef params = get(item, "Params");
    if (params && CFGetTypeID(params) == CFDictionaryGetTypeID()) {
        const CFIndex count = CFDictionaryGetCount(CFDictionaryRef(params));
        const size_t size = size_t(count);
        std::vector<const void*> keys(size), values(size);
        CFDictionaryGetKeysAndValues(CFDictionaryRef(params), keys.data(), values.data());
        for (CFIndex k = 0; k < count; ++k) {
            const QByteArray name = toQString(CFTypeRef(keys[size_t(k)])).toUtf8();
            CFDictionarySetValue(parts[sectionOf(name.constData())].get(), keys[size_t(k)],
                                 values[size_t(k)]);
        }
    }
    const char* classes[4] = {kSkin, kEyes, kMouth, kFace};
    CFRef<CFMutableArrayRef> four(newArray());
    // The four new items take the old one's position and the rest keep their order: A, old, B
    // becomes A, skin, eyes, mouth, face, B.
    for (CFIndex i = 0; i < n; ++i) {
        if (i != old) {
            CFArrayAppendValue(four.get(), CFArrayGetValueAtIndex(CFArrayRef(items), i));
            continue;
        }
        for (int32_t s = 0; s < 4; ++s) {
            CFRef<CFMutableDictionaryRef> made(newDict());
            setString(made.get(), "ClassID", QString::fromLatin1(classes[s]));
            // The one item's switch is the skin's, which renders the rest.
            setBool(made.get(), "Enabled", s == 0 ? toBool(get(item, "Enabled"), true) : true);
            set(made.get(), "Params", parts[s].get());
            CFArrayAppendValue(four.get(), made.get());
        }
    }
    // A shallow copy, so the other entries of info are shared with it and only Items is replaced.
    CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(nullptr, 0, info);
    set(copy, "Items", four.get());
    return copy;
}

// Data already in the four-item form gives a null copy and goes to the base class as it came.
VXResult VXCoreStackBundlePortrait::loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) {
    CFRef<CFDictionaryRef> four(copyInFourItemForm(info));
    return VXCoreStackBundle::loadInfo(delegate, four ? four.get() : info);
}

VXResult VXCoreStackBundlePortrait::reloadInfo(CFDictionaryRef info) {
    CFRef<CFDictionaryRef> four(copyInFourItemForm(info));
    return VXCoreStackBundle::reloadInfo(four ? four.get() : info);
}

// Uses one filter made from the skin item, which then receives the other items' parameters. The
// face's opacity is applied last, between the untouched input and the rendered image.
VXResult VXCoreStackBundlePortrait::renderStackItems(const VXCoreStackCreateImageParams& params,
                                                     VXCoreImage* input, VXCoreImage** outImage) {
    VXCoreStackItem* skin = skinEnhancer();
    // The skin item's switch stands for the whole retouch. When it is off, input is blended with
    // itself and no filter is made.
    if (!skin || !skin->enabled()) return applyOpacity(input, input, outImage);
    VXCoreFilter* made = nullptr;
    if (VXResult err = skin->createFilter(&made)) return err;
    VXCoreFilterOwner filter(made);
    // The eyes', the mouth's and the face's settings and places join the
    // skin's: the retouch is one pass over the face.
    for (int32_t i = 1; i < stackItemCount(); ++i)
        if (VXCoreStackItem* item = stackItemAtIndex(i)) filter.get()->setParameters(item->parameters());
    // Set on this render's filter only, so the display mode never gets into the skin item's stored
    // parameters.
    if (mShowSkin) filter.get()->setParamBool("PortraitEnhancerShowSkin", true);
    filter.get()->setScaleFactor(params.completeScaleFactor());
    if (const VXCoreStackCtrlr* ctrlr = stackCtrlr()) filter.get()->setColorProfile(ctrlr->colorProfile());
    filter.get()->setInputImageAtIndex(input, 0);
    VXCoreImage* next = nullptr;
    if (VXResult err = filter.get()->outputImage(&next)) return err;
    // Holds the filter's output until applyOpacity has finished with it.
    VXCoreImageOwner rendered(next);
    return applyOpacity(input, rendered.get(), outImage);
}

namespace {
// The style store's category type of the faces' styles.
constexpr const char* kPortraitStyles = "portrait";

// One map shared by all faces, made at first use and filled by loadDefaultStyleMap.
QMap<QString, QString>& defaultStyles() {
    static QMap<QString, QString> map; // plug-in: its default portrait style
    return map;
}
} // namespace

QString VXCoreStackBundlePortrait::defaultStyleName() {
    return QStringLiteral("Natural");
}

// The loaded map comes first. A plug-in missing from it, or a map not yet loaded, falls back to
// asking the service for the style with the default name.
QString VXCoreStackBundlePortrait::defaultStyleUUID(const QString& pluginID) {
    const auto found = defaultStyles().constFind(pluginID);
    if (found != defaultStyles().constEnd()) return *found;
    return VXNDService::defaultStyleID(QString::fromLatin1(kPortraitStyles), pluginID, defaultStyleName());
}

// Builds a fresh map and swaps it in only at the end, so an error leaves the earlier one in place,
// while a success also drops plug-ins that are no longer listed. If two portrait categories name
// the same plug-in, the later one wins.
VXResult VXCoreStackBundlePortrait::loadDefaultStyleMap() {
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return VX_LOG_EVENT(kVXErrNullObject);
    std::vector<VXNDCategoryOwner> categories;
    if (VXResult err = service->categoriesCopy(&categories)) return err;
    QMap<QString, QString> map;
    for (const VXNDCategoryOwner& category : categories) {
        const VXNDPresetCategory* c = category.get();
        if (!c || c->type() != QLatin1String(kPortraitStyles) || c->defaultPreset().isEmpty()) continue;
        for (const QString& plugin : c->pluginIDs())
            map.insert(plugin, c->defaultPreset());
    }
    defaultStyles() = map;
    return kVXNoErr;
}

namespace {
// The item of the four that keeps a key, by the key's section.
QString portraitItemClassOf(const char* key) {
    // The same split as sectionOf, given as class names; a new prefix has to be added to both.
    const QByteArray k(key);
    if (k.startsWith("EyeEnhancer")) return QStringLiteral("VXCoreFilterEyeEnhancer");
    if (k.startsWith("MouthEnhancer")) return QStringLiteral("VXCoreFilterMouthEnhancer");
    if (k.startsWith("FaceEnhancer")) return QStringLiteral("VXCoreFilterFaceEnhancer");
    return QStringLiteral("VXCoreFilterSkinEnhancer");
}
// What belongs to the face, not to a look.
constexpr const char* kFaceKeys[] = {"PortraitEnhancerFaceBounds", "PortraitEnhancerSkinColor",
                                     "EyeEnhancerLeftCenter",      "EyeEnhancerRightCenter",
                                     "EyeEnhancerLeftEnabled",     "EyeEnhancerRightEnabled",
                                     "MouthEnhancerLeft",          "MouthEnhancerRight",
                                     "MouthEnhancerMouthEnabled",  "MouthEnhancerMouthClosed"};
} // namespace

// Edits the style in place so that it can be put on this face: the look's settings stay, while
// bounds, points, feature switches, skin color and mask come from the face. A null style or face
// does nothing.
void VXCoreStackBundlePortrait::fixUpStyle(CFMutableDictionaryRef style, const VXCoreStackBundle* face) {
    if (!style || !face) return;
    // A style of the one-item form takes the four items the face has.
    if (CFRef<CFDictionaryRef> four(copyInFourItemForm(style)); four)
        CFDictionarySetValue(style, CFSTR("Items"), vxstackcf::get(four.get(), "Items"));
    CFTypeRef items = vxstackcf::get(style, "Items");
    if (items && CFGetTypeID(items) == CFArrayGetTypeID()) {
        for (CFIndex i = 0, n = CFArrayGetCount(CFArrayRef(items)); i < n; ++i) {
            auto item = CFDictionaryRef(CFArrayGetValueAtIndex(CFArrayRef(items), i));
            if (!item || CFGetTypeID(item) != CFDictionaryGetTypeID()) continue;
            // Items are paired by class and not by position, so a style may list them in another
            // order. One without a counterpart on the face, or without parameters, is left alone.
            const VXCoreStackItem* mine =
                face->stackItemWithClassID(vxstackcf::toQString(vxstackcf::get(item, "ClassID")));
            CFTypeRef params = vxstackcf::get(item, "Params");
            if (!mine || !params || CFGetTypeID(params) != CFDictionaryGetTypeID()) continue;
            CFRef<CFMutableDictionaryRef> own(vxstackcf::newDict());
            mine->createInfo(own.get());
            auto ownParams = CFDictionaryRef(vxstackcf::get(own.get(), "Params"));
            // The style's parameter dictionaries are written to directly and must therefore be
            // mutable, as those made by copyInFourItemForm are.
            auto writable = CFMutableDictionaryRef(const_cast<void*>(params));
            for (const char* key : kFaceKeys) {
                // Each face key is handled only in the item that keeps it, so eye points are never
                // written into the skin item.
                if (portraitItemClassOf(key) != mine->classID()) continue;
                CFTypeRef value = ownParams ? vxstackcf::get(ownParams, key) : nullptr;
                CFRef<CFStringRef> name = vxstackcf::str(key);
                // A key the face does not have is removed, not kept. Otherwise an
                // EyeEnhancerLeftCenter saved with the style would place the eye where it was on
                // another face.
                if (value)
                    CFDictionarySetValue(writable, name.get(), value);
                else
                    CFDictionaryRemoveValue(writable, name.get());
            }
        }
    }
    // The face's mask is where the face is.
    CFDictionaryRemoveValue(style, CFSTR("Mask"));
    // A face without a mask leaves the style without one. The info made here is owned by this
    // code, so it is released once the style's dictionary holds it.
    if (VXCoreStackMaskGroup* mask = face->maskGroup()) {
        CFMutableDictionaryRef info = nullptr;
        if (mask->createInfo(&info) == kVXNoErr && info) {
            CFDictionarySetValue(style, CFSTR("Mask"), info);
            CFRelease(info);
        }
    }
}

// Returns whether the state changed; setting the same value again causes no invalidation.
bool VXCoreStackBundlePortrait::setShowSkin(bool on) {
    if (on == mShowSkin) return false;
    mShowSkin = on;
    invalidate(0, 0);
    return true;
}

// ---- the group

VXCoreStackGroupPortrait::~VXCoreStackGroupPortrait() {
    // Each entry of mFound holds one reference, taken in insertFoundFace.
    for (VXCoreStackBundlePortrait* face : mFound)
        face->Release();
}

// Null outside the list. No reference is added, so a caller that keeps the face past its removal
// needs its own.
VXCoreStackBundlePortrait* VXCoreStackGroupPortrait::faceAtIndex(int32_t index) const {
    return index >= 0 && size_t(index) < mFound.size() ? mFound[size_t(index)] : nullptr;
}

// A face can be listed only once, since removeFace takes out one entry and drops one reference. An
// index that is negative or at or past the end appends.
VXResult VXCoreStackGroupPortrait::insertFoundFace(VXCoreStackBundlePortrait* face, int32_t index) {
    if (!face || std::find(mFound.begin(), mFound.end(), face) != mFound.end())
        return VX_LOG_EVENT(kVXErrBadArgument);
    face->AddRef();
    if (index < 0 || size_t(index) >= mFound.size())
        mFound.push_back(face);
    else
        mFound.insert(mFound.begin() + index, face);
    return kVXNoErr;
}

// An unlisted face is an ordinary result here and is not logged. The entry is erased before the
// release, so the list never holds a pointer to a face that has just been destroyed.
VXResult VXCoreStackGroupPortrait::removeFace(VXCoreStackBundlePortrait* face) {
    const auto it = std::find(mFound.begin(), mFound.end(), face);
    if (it == mFound.end()) return kVXErrNotFound;
    mFound.erase(it);
    face->Release();
    return kVXNoErr;
}

// The faces already in the stack as bundles, which are not those in mFound. Other kinds of bundle
// are passed over, and the pointers carry no added reference.
std::vector<VXCoreStackBundlePortrait*> VXCoreStackGroupPortrait::faceBundles() const {
    std::vector<VXCoreStackBundlePortrait*> faces;
    for (VXCoreStackBundle* bundle : mBundles)
        if (auto* face = dynamic_cast<VXCoreStackBundlePortrait*>(bundle)) faces.push_back(face);
    return faces;
}

// Lists each face found in the shown image that is not yet known. The count is written to added
// only after the last face, so it reads 0 after any early return.
VXResult VXCoreStackGroupPortrait::findFaces(PCStackCtrlr* stack, const std::function<bool(float)>& progress,
                                             int32_t* added) {
    if (added) *added = 0;
    if (!stack) return VX_LOG_EVENT(kVXErrInternal);
    VXImageOwner shown;
    if (VXResult err = stack->createShownBase100Image(shown.out())) return err; // logged there
    const VXRect bounds = VXImageGetBounds(shown.get());
    std::vector<VXEffectsFace> faces;
    if (VXResult err = VXEffectsFindFaces(shown.get(), &faces, VXEffectsFaceOptions(), progress)) return err;
    // The faces already known: those retouched and those listed.
    std::vector<std::vector<float>> known;
    for (VXCoreStackBundlePortrait* face : faceBundles())
        if (std::vector<float> box = face->faceBounds(); !box.empty()) known.push_back(std::move(box));
    for (VXCoreStackBundlePortrait* face : mFound)
        if (std::vector<float> box = face->faceBounds(); !box.empty()) known.push_back(std::move(box));
    int32_t count = 0;
    for (const VXEffectsFace& found : faces) {
        // Found positions are in the image's own coordinates, whose origin may not be 0. Taking
        // off the bounds' corner makes them relative to the image, as the stored boxes are.
        const float x = found.x - float(bounds.x), y = found.y - float(bounds.y);
        const float cx = x + found.width / 2, cy = y + found.height / 2;
        // A face counts as known when its center lies in a known box, edges included. Against a
        // box at 100,100 of 200 by 200, a center at 240,240 is skipped and one at 310,240 is new.
        if (std::any_of(known.begin(), known.end(), [&](const std::vector<float>& b) {
                return cx >= b[0] && cx <= b[0] + b[2] && cy >= b[1] && cy <= b[1] + b[3];
            }))
            continue;
        // The owner drops the creation reference at the end of each turn; the one taken by
        // insertFoundFace keeps the face alive. On an early return the unfinished face goes away
        // with its owner.
        VXCoreStackBundlePortraitOwner face(new VXCoreStackBundlePortrait());
        face.get()->setUniqueID(stack->newNodeID());
        if (VXResult err = face.get()->addFaceMask(VXRectF{x, y, found.width, found.height})) return err;
        VXCoreStackFacePlace place;
        // The two arrays run in parallel, so each found point lands in the matching place, shifted
        // like the box.
        const VXEffectsFacePoint* points[] = {&found.leftEye, &found.rightEye, &found.mouthLeft,
                                              &found.mouthRight};
        float* targets[] = {place.leftEye, place.rightEye, place.mouthLeft, place.mouthRight};
        for (int k = 0; k < 4; ++k) {
            targets[k][0] = points[k]->x - float(bounds.x);
            targets[k][1] = points[k]->y - float(bounds.y);
        }
        place.hasFeatures = true;
        face.get()->setFeatures(place);
        face.get()->setSkinColor(found.skinColor);
        face.get()->loadAutoDefault();
        VXImageRef part = nullptr;
        // The crop uses the unshifted position because bounds and the shown image share those
        // coordinates. Sides are at least 1 after rounding, and the intersection keeps a face at
        // the border within the image. A failed crop only leaves the face without a thumbnail.
        const VXRect rect{int32_t(std::lround(found.x)), int32_t(std::lround(found.y)),
                          std::max(1, int32_t(std::lround(found.width))),
                          std::max(1, int32_t(std::lround(found.height)))};
        VXRect inside{};
        if (VXRectIntersect(rect, bounds, &inside) &&
            VXImageCreateCrop(shown.get(), inside, &part) == kVXNoErr && part) {
            face.get()->setThumbImage(part);
            // setThumbImage has retained the crop, so the reference from its creation can go.
            VXImageRelease(part);
        }
        if (VXResult err = insertFoundFace(face.get())) return err;
        // Named after the insertion, when the list already includes this face; the number covers
        // faces in the stack as well as listed ones.
        face.get()->setDisplayName(
            QStringLiteral("Face %1").arg(int32_t(faceBundles().size()) + foundFaceCount()));
        // Makes this face known for the rest of the loop, so a second detection centered in its
        // box is not listed again.
        known.push_back(face.get()->faceBounds());
        ++count;
    }
    if (added) *added = count;
    return kVXNoErr;
}
