/*
 * Finds the white balance of a reference photo and rewrites another raw photo's edit settings so
 * that it renders under that light. Both jobs fetch the saved archive, parse it as a property list
 * and look up the raw-decode parameters by class string. The light must be set on the builder
 * first, since makeSettings returns empty settings without a positive temperature. Lookups return
 * pointers borrowed from the parsed tree, so the reference holding the root has to outlive them. A
 * photo that cannot be adapted counts as success with empty settings; error codes come from
 * reading saved settings or building a new stack.
 */
#include "sxpanoramaphotobuilder.h"

#include <QFile>

#include <cmath>

#include "SXStackDocBuilder.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilterDevelop.h"
#include "vx/imageformats/VXImageFormat.h"

namespace panoramawb {

constexpr const char* kClassKey = "ClassID";
constexpr const char* kRawDecodeClass = "VXCoreFilterRAWDecodeStage2";

// The caller's temporary owns the new string, so a pointer taken with get() is good only until the
// end of the full expression that made it.
CFRef<CFStringRef> cfText(const char* text) {
    return CFRef<CFStringRef>(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
}

// The result is borrowed from the dictionary and must not be released. A null dictionary gives
// null, which lets callers chain lookups without testing each step.
CFTypeRef valueOf(CFDictionaryRef dict, const char* key) {
    return dict ? CFTypeRef(CFDictionaryGetValue(dict, cfText(key).get())) : nullptr;
}

// Writes to `out` only on success. Callers rely on this to keep an earlier value when the key is
// absent, is not a number, or is NaN or infinite.
bool numberOf(CFDictionaryRef dict, const char* key, float* out) {
    CFTypeRef v = valueOf(dict, key);
    if (!v || CFGetTypeID(v) != kCFNumberTypeID) return false;
    double d = 0;
    if (!CFNumberGetValue(CFNumberRef(v), kCFNumberFloat64Type, &d) || !std::isfinite(d)) return false;
    *out = float(d);
    return true;
}

// A flag may be stored as a boolean or as a number: true, 1 and 0.5 all count as set, while false,
// 0, a string or an absent key do not.
bool nonZero(CFDictionaryRef dict, const char* key) {
    CFTypeRef v = valueOf(dict, key);
    if (!v) return false;
    if (CFGetTypeID(v) == kCFBooleanTypeID) return CFBooleanGetValue(CFBooleanRef(v));
    float f = 0;
    return numberOf(dict, key, &f) && f != 0;
}

void setFloat(CFMutableDictionaryRef dict, const char* key, float value) {
    CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberFloat32Type, &value));
    CFDictionarySetValue(dict, cfText(key).get(), n.get());
}

void setInt(CFMutableDictionaryRef dict, const char* key, int32_t value) {
    CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
    CFDictionarySetValue(dict, cfText(key).get(), n.get());
}

// A dictionary is tested before its values, so an outer match wins over one nested inside it.
// Arrays and dictionaries both use up a level: the root is depth 0, nodes at depth 64 are still
// examined, and those at 65 are not.
CFDictionaryRef search(CFTypeRef node, CFStringRef key, CFStringRef text, int32_t depth) {
    if (!node || depth > SXPanoramaPhotoBuilder::kMaxSearchDepth) return nullptr;
    const CFTypeID type = CFGetTypeID(node);
    if (type == kCFArrayTypeID) {
        const CFIndex n = CFArrayGetCount(CFArrayRef(node));
        for (CFIndex i = 0; i < n; ++i)
            if (CFDictionaryRef found =
                    search(CFArrayGetValueAtIndex(CFArrayRef(node), i), key, text, depth + 1))
                return found;
        return nullptr;
    }
    if (type != kCFDictionaryTypeID) return nullptr;
    CFDictionaryRef dict = CFDictionaryRef(node);
    CFTypeRef own = CFDictionaryGetValue(dict, key);
    // The type is checked before the comparison, so a dictionary that holds a number or a
    // container under this key is passed over and its values are searched instead.
    if (own && CFGetTypeID(own) == kCFStringTypeID && CFEqual(own, text)) return dict;
    const CFIndex n = CFDictionaryGetCount(dict);
    std::vector<const void*> values(size_t(n > 0 ? n : 0));
    if (n > 0) CFDictionaryGetKeysAndValues(dict, nullptr, values.data());
    for (const void* v : values)
        if (CFDictionaryRef found = search(CFTypeRef(v), key, text, depth + 1)) return found;
    return nullptr;
}

// The settings read as a property list whose root is a dictionary (mutable
// containers when asked); null when they are not.
CFRef<CFTypeRef> settingsPlist(const QByteArray& settings, bool mutableContainers) {
    // Empty data is what a photo without saved settings yields; it gives a null reference here
    // without reaching the parser.
    if (settings.isEmpty()) return CFRef<CFTypeRef>();
    CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(settings.constData()),
                                       CFIndex(settings.size())));
    // Immutable containers are enough for reading. Writing needs the mutable form, because the
    // values are changed in place inside this tree and the whole tree is then serialized again.
    CFRef<CFTypeRef> plist(CFPropertyListCreateFromXMLData(
        nullptr, data.get(), mutableContainers ? kCFPropertyListMutableContainers : kCFPropertyListImmutable,
        nullptr));
    if (!plist || CFGetTypeID(plist.get()) != kCFDictionaryTypeID) return CFRef<CFTypeRef>();
    return plist;
}

// The raw-decode item's parameters beneath `root`.
CFDictionaryRef rawDecodeParams(CFTypeRef root) {
    // The search starts at whatever node is passed: the whole archive when reading, only the
    // colour-tone bundle when writing. A null root falls through as a null item and then null
    // parameters.
    CFDictionaryRef item = SXPanoramaPhotoBuilder::findDictionary(root, kClassKey, kRawDecodeClass);
    CFTypeRef params = valueOf(item, "Params");
    return params && CFGetTypeID(params) == kCFDictionaryTypeID ? CFDictionaryRef(params) : nullptr;
}

} // namespace panoramawb

CFDictionaryRef SXPanoramaPhotoBuilder::findDictionary(CFTypeRef root, const char* key, const char* text) {
    using namespace panoramawb;
    // Only a dictionary is searched from; a deeper nesting than any archive
    // has ends the search there (hostile settings cannot exhaust the stack).
    if (!root || CFGetTypeID(root) != kCFDictionaryTypeID || !key || !text) return nullptr;
    // Both temporary strings live until the return expression is finished, so they stay valid
    // through the whole recursion.
    return search(root, cfText(key).get(), cfText(text).get(), 0);
}

bool SXPanoramaPhotoBuilder::readKelvinWhiteBalance(const QByteArray& settings, float* temperature,
                                                    float* tint) {
    using namespace panoramawb;
    const CFRef<CFTypeRef> root = settingsPlist(settings, false);
    CFDictionaryRef params = rawDecodeParams(root.get());
    if (!params) return false;
    // Local variables take the values first, so a Kelvin pair with only one readable half never
    // reaches the caller's outputs.
    float t = 0, m = 0;
    // All three conditions must hold. With the flag set and a temperature of 5200 but no tint, the
    // pair is ignored and the relative values below are tried instead.
    if (nonZero(params, "RAWDecodeUseKelvinKey") && numberOf(params, "RAWDecodeTempKelvinKey", &t) &&
        numberOf(params, "RAWDecodeTintKelvinKey", &m)) {
        *temperature = t;
        *tint = m;
        return true;
    }
    // The two relative values are independent: either may be present alone, and the missing one
    // leaves the caller's variable as it was.
    if (numberOf(params, "ColorEnhancerTemp", &t)) *temperature = t;
    if (numberOf(params, "ColorEnhancerTint", &m)) *tint = m;
    return false;
}

bool SXPanoramaPhotoBuilder::applyKelvinWhiteBalance(QByteArray* settings, float temperature, float tint,
                                                     float asShotKelvin, float asShotTint) {
    using namespace panoramawb;
    if (!settings) return false;
    const CFRef<CFTypeRef> root = settingsPlist(*settings, true);
    // The bundle is looked up separately because the as-shot light is written to it, while the
    // Kelvin pair goes into the parameters of the item nested inside it.
    CFDictionaryRef bundle = findDictionary(root.get(), kClassKey, PCModel::kBundleColorTone);
    CFDictionaryRef params = rawDecodeParams(bundle);
    if (!bundle || !params || !VXCFDictionaryIsMutable(params) || !VXCFDictionaryIsMutable(bundle))
        return false;
    // The parameters belong to the tree held by `root`, so edits made through this pointer are
    // part of what gets serialized below.
    auto* p = CFMutableDictionaryRef(params);
    setInt(p, "RAWDecodeUseKelvinKey", 1);
    setFloat(p, "RAWDecodeTempKelvinKey", temperature);
    setFloat(p, "RAWDecodeTintKelvinKey", tint);
    // The Kelvin pair is the whole balance: no preset's light and no picked
    // grey's gains on top of it.
    setInt(p, "RAWDecodeWhiteBalanceKey", kVXWBCustom);
    CFDictionaryRemoveValue(p, cfText("RAWDecodeCustomWBGains").get());
    // Only the temperature decides whether the as-shot pair is written. The tint may rightly be 0
    // or negative, so it is not tested.
    if (asShotKelvin > 0) {
        auto* b = CFMutableDictionaryRef(bundle);
        setFloat(b, "AsShotKelvin", asShotKelvin);
        setFloat(b, "AsShotTint", asShotTint);
    }
    // The caller's bytes are replaced only after serialization has succeeded; until then the edits
    // exist only in the parsed copy.
    CFRef<CFDataRef> written(CFPropertyListCreateXMLData(nullptr, root.get()));
    if (!written) return false;
    *settings = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(written.get())),
                           int(CFDataGetLength(written.get())));
    return true;
}

bool SXPanoramaPhotoBuilder::asShotWhiteBalance(const QString& path, float* kelvin, float* tint) {
    using namespace panoramawb;
    float multipliers[3];
    double white[3], k = 0, t = 0;
    // The header's white is converted to Kelvin and tint, and the multipliers are not used. The
    // outputs are written only when both calls succeed.
    if (VXImageFormatGetAsShotWhiteBalance(QFile::encodeName(path).constData(), multipliers, white) !=
            kVXNoErr ||
        !VXEffectsKelvinAndTintOfWhite(white, &k, &t))
        return false;
    *kelvin = float(k);
    *tint = float(t);
    return true;
}

VXResult SXPanoramaPhotoBuilder::defaultSettings(QByteArray* outSettings) {
    using namespace panoramawb;
    outSettings->clear();
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    // The bundle is inserted only when the new stack lacks one, so the archive does not end up
    // with a second.
    if (!stack.get()->findBundle(QString::fromLatin1(PCModel::kBundleColorTone)))
        if (VXResult err = stack.get()->insertBundle(QString::fromLatin1(PCModel::kGroupDevelop),
                                                     QString::fromLatin1(PCModel::kBundleColorTone), 0))
            return VX_LOG_EVENT(err);
    CFDataRef made = nullptr;
    if (VXResult err = stack.get()->createArchive(nullptr, made)) return VX_LOG_EVENT(err);
    // Takes over the reference handed out by createArchive, so it is released on return, after the
    // bytes have been copied.
    CFRef<CFDataRef> data(made);
    *outSettings =
        QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(made)), int(CFDataGetLength(made)));
    return kVXNoErr;
}

namespace panoramawb {

// The photo's saved edit settings (empty when it has none).
VXResult savedSettings(const BRStackMergePhoto& photo, QByteArray* out) {
    out->clear();
    CFDataRef found = nullptr;
    VXResult err = kVXNoErr;
    // The guid takes precedence over the key. A photo with no guid whose key has the client origin
    // is not looked up at all and yields empty settings with no error.
    if (!photo.guid.isEmpty())
        err = SXStackDocBuilder::editSettingsForGuid(photo.guid, &found);
    else if (photo.key.origin() != VXExploreKey::kOriginClient)
        err = SXStackDocBuilder::editSettingsForKey(photo.key, &found);
    // Ownership is taken before the error test, so anything handed out along with an error code is
    // released too.
    CFRef<CFDataRef> held(found);
    if (err) return err;
    if (found)
        *out =
            QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(found)), int(CFDataGetLength(found)));
    return kVXNoErr;
}

} // namespace panoramawb

VXResult SXPanoramaPhotoBuilder::referenceWhiteBalance(const BRStackMergePhoto& photo, float* temperature,
                                                       float* tint) {
    using namespace panoramawb;
    *temperature = 0;
    *tint = 0;
    // The outputs are already 0 at this point, so every early return below reports no light.
    if (!photo.raw) return kVXNoErr;
    QByteArray settings;
    if (VXResult err = savedSettings(photo, &settings)) return err;
    float relTemp = 0, relTint = 0;
    // On false the two variables hold the relative values, or stay 0 when the settings have none;
    // the code below depends on both meanings.
    if (readKelvinWhiteBalance(settings, &relTemp, &relTint)) {
        // The user's own Kelvin light.
        *temperature = relTemp;
        *tint = relTint;
        return kVXNoErr;
    }
    float kelvin = 0, kelvinTint = 0;
    if (!asShotWhiteBalance(photo.path, &kelvin, &kelvinTint)) return kVXNoErr;
    // With both relative values at 0 the as-shot light is already the answer. With 20 and 0 over
    // an as-shot 4800, the conversion moves the light away from 4800 first.
    if (relTemp != 0 || relTint != 0)
        VXCoreFilterRAWDecodeStage2::relativeToKelvin(relTemp, relTint, &kelvin, &kelvinTint, kelvin,
                                                      kelvinTint);
    *temperature = kelvin;
    *tint = kelvinTint;
    return kVXNoErr;
}

VXResult SXPanoramaPhotoBuilder::makeSettings(const BRStackMergePhoto& photo, QByteArray* outSettings) const {
    using namespace panoramawb;
    outSettings->clear();
    // Written as a negated comparison so that NaN is turned away along with 0 and negative
    // temperatures.
    if (!(mTemperature > 0) || !photo.raw) return kVXNoErr;
    float asShotKelvin = 0, asShotTint = 0;
    // Checked before the settings are fetched: without an as-shot light there is nothing to adapt
    // from, and the lookup would be wasted.
    if (!asShotWhiteBalance(photo.path, &asShotKelvin, &asShotTint)) return kVXNoErr;
    QByteArray settings;
    if (VXResult err = savedSettings(photo, &settings)) return err;
    if (settings.isEmpty())
        if (VXResult err = defaultSettings(&settings)) return err;
    // Works on a local copy, so outSettings stays empty unless the whole rewrite succeeds.
    if (!applyKelvinWhiteBalance(&settings, mTemperature, mTint, asShotKelvin, asShotTint)) {
        // Settings without a colour-tone bundle (none this build writes):
        // the photo keeps its own balance.
        VXLogWithParams(kVXLogInfo, "Panorama", kVXErrNotFound,
                        "Panorama: the settings of %s hold no white balance; it keeps its own",
                        photo.path.toUtf8().constData());
        return kVXNoErr;
    }
    *outSettings = settings;
    return kVXNoErr;
}
