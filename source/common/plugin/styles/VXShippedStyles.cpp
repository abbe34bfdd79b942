#include "VXShippedStyles.h"

#include <functional>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"

VXResult VXStyleSettingsDataFromBundle(VXCoreStackBundle* bundle, QByteArray* data) {
    if (!bundle || !data) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    CFMutableDictionaryRef made = nullptr;
    if (VXResult err = bundle->createInfoUndo(&made)) return err;
    CFRef<CFMutableDictionaryRef> info(made);
    // A style is applied to other bundles: the identity of the bundle it was
    // made from does not travel with it.
    CFDictionaryRemoveValue(info.get(), CFSTR("UniqueID"));
    const int32_t version = kVXStyleSettingsVersion;
    CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &version));
    CFDictionarySetValue(info.get(), CFSTR("Version"), number.get());
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, info.get()));
    if (!xml) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    *data = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())),
                       int(CFDataGetLength(xml.get())));
    return kVXNoErr;
}

namespace {

struct Shipped {
    const char* type;
    const char* categoryName;
    const char* name;
    bool isDefault;
    std::function<VXCoreStackBundle*()> make;
};

VXCoreStackBundle* filmGrain(float amount, float size) {
    auto* b = new VXCoreStackBundleFilmGrain();
    b->setGrainAmount(amount);
    b->setGrainSize(size);
    return b;
}

// method: 0 high pass, 1 progressive, 2 unsharp mask; params set on that
// method's item.
VXCoreStackBundle* sharpening(int method, std::initializer_list<std::pair<const char*, float>> params) {
    auto* b = new VXCoreStackBundleSharpening();
    b->setHighPassFilterEnabled(method == 0);
    b->setProgressiveFilterEnabled(method == 1);
    b->setUnsharpMaskFilterEnabled(method == 2);
    VXCoreStackItem* item = method == 0   ? b->highPassStackItem()
                            : method == 1 ? b->progressiveStackItem()
                                          : b->unsharpMaskStackItem();
    for (const auto& [key, value] : params)
        if (item) item->setParamFloat(key, value);
    return b;
}

// compression, detail, clarity, highlights, shadows, vibrance, glow, grunge.
VXCoreStackBundle* hdrLook(std::initializer_list<float> values) {
    auto* b = new VXCoreStackBundleHDRLook();
    static const char* const keys[] = {"HDRLookCompression", "HDRLookDetail",  "HDRLookClarity",
                                       "HDRLookHilights",    "HDRLookShadows", "HDRLookVibrance",
                                       "HDRLookGlow",        "HDRLookGrunge"};
    int i = 0;
    for (float v : values)
        if (VXCoreStackItem* item = b->hdrLookStackItem(); item && i < 8) item->setParamFloat(keys[i++], v);
    return b;
}

const QList<Shipped>& shipped() {
    static const QList<Shipped> list = {
        {kVXStyleCategoryFilmGrain, "Film Grain", "Subtle", false, [] { return filmGrain(0.12f, 0.8f); }},
        {kVXStyleCategoryFilmGrain, "Film Grain", "Moderate", true, [] { return filmGrain(0.25f, 1.0f); }},
        {kVXStyleCategoryFilmGrain, "Film Grain", "Strong", false, [] { return filmGrain(0.5f, 1.4f); }},
        {kVXStyleCategorySharpening, "Sharpening", "Fix Focus", false,
         [] {
             return sharpening(1, {{"SharpenProgressiveAmount", 0.5f},
                                   {"SharpenProgressiveDetail", 1.5f},
                                   {"SharpenProgressiveSmoothing", 8.0f}});
         }},
        {kVXStyleCategorySharpening, "Sharpening", "Screen", true,
         [] {
             return sharpening(1, {{"SharpenProgressiveAmount", 0.25f},
                                   {"SharpenProgressiveDetail", 1.0f},
                                   {"SharpenProgressiveSmoothing", 0.0f}});
         }},
        {kVXStyleCategorySharpening, "Sharpening", "Print", false,
         [] {
             return sharpening(2, {{"UnsharpMaskStrength", 150.0f},
                                   {"UnsharpMaskRadius", 1.5f},
                                   {"UnsharpMaskThreshold", 2.0f}});
         }},
        {kVXStyleCategoryHDRLook, "HDR Look", "Natural", true,
         [] {
             return hdrLook({0.2f, 0.1f, 0.3f, 0.3f, 0.2f, 0.0f, 0.3f, 0.2f});
         }},
        {kVXStyleCategoryHDRLook, "HDR Look", "Surreal", false,
         [] {
             return hdrLook({0.7f, 0.6f, 0.5f, 0.6f, 0.5f, 0.4f, 0.0f, 0.5f});
         }},
        {kVXStyleCategoryHDRLook, "HDR Look", "Glow", false,
         [] {
             return hdrLook({0.3f, 0.0f, 0.1f, 0.3f, 0.3f, 0.2f, 0.8f, 0.0f});
         }},
        // The photo's own lens profile, no manual corrections.
        {kVXStyleCategoryLensCorrection, "Lens Correction", "Default", true,
         [] { return static_cast<VXCoreStackBundle*>(new VXCoreStackBundleChildLensCorrection()); }},
    };
    return list;
}

} // namespace

VXResult VXShippedStyles(const QString& pluginID, QList<VXNDDefaultStyle>* styles) {
    if (!styles) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    QList<VXNDDefaultStyle> out;
    for (const Shipped& s : shipped()) {
        VXCoreStackBundleOwner bundle(s.make());
        VXCoreStackBundle* b = bundle.get();
        // Applying the style makes it the bundle's style.
        b->setPresetStyleID(VXNDService::defaultStyleID(s.type, pluginID, s.name));
        VXNDDefaultStyle style;
        style.categoryType = s.type;
        style.categoryName = s.categoryName;
        style.pluginID = pluginID;
        style.name = s.name;
        style.isDefault = s.isDefault;
        if (VXResult err = VXStyleSettingsDataFromBundle(b, &style.data)) return err;
        out.append(style);
    }
    *styles = out;
    return kVXNoErr;
}

VXResult VXInstallShippedStyles(VXNDService* service, const QString& pluginID) {
    if (!service) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    QList<VXNDDefaultStyle> styles;
    if (VXResult err = VXShippedStyles(pluginID, &styles)) return err;
    return service->installDefaultStyles(styles);
}
