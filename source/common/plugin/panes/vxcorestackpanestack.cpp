/*
 * Serves the panes with what they need of the edit stack: traits of bundle classes, a bundle's
 * blending options, the mask settings of a group and the list of film files. Traits live in one
 * process-wide table behind a mutex, and a lookup falls back to computed defaults when nothing was
 * registered. Blending options and mask values travel as Core Foundation dictionaries that are
 * filled here and handed to the stack objects through loadInfo, so the stack keeps the state and
 * this code holds no copy of it. Film listing takes two calls: one gives the folder, the other
 * reads and sorts its files.
 */
#include "vxcorestackpanestack.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <mutex>

#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "VXShippedStyles.h"
#include "vxpanecf.h"

namespace {

// A function-local static is built on first use, so registration also works from another file's
// static initialiser. Hold this lock for as long as the reference from traitsTable() is in use.
std::mutex& traitsMutex() {
    static std::mutex m;
    return m;
}
// Keyed by group and class together, so one class can carry different traits in two groups.
std::map<std::pair<QString, QString>, VXCoreStackPaneBundleTraits>& traitsTable() {
    static std::map<std::pair<QString, QString>, VXCoreStackPaneBundleTraits> table;
    return table;
}

// The blending options at their defaults.
CFRef<CFMutableDictionaryRef> blendingDefaults() {
    CFRef<CFMutableDictionaryRef> params = vxpanecf::newDict();
    vxpanecf::setFloat(params.get(), "BlendingOptionsOpacity", 1.0f);
    vxpanecf::setInt(params.get(), "BlendingOptionsBlendMode", 0);
    vxpanecf::setInt(params.get(), "BlendingOptionsApplyType", 0);
    vxpanecf::setFloat(params.get(), "BlendingOptionsApplyRange", 0.5f);
    vxpanecf::setInt(params.get(), "BlendingOptionsProtectHighlights", 0);
    vxpanecf::setInt(params.get(), "BlendingOptionsProtectShadows", 0);
    vxpanecf::setFloat(params.get(), "BlendingOptionsProtectSkin", 0.0f);
    const float black[3] = {0, 0, 0};
    const void* values[3];
    // One number object fills all three colour slots. The array retains its elements through
    // kCFTypeArrayCallBacks, so it stays valid after n0 and the local pointer array go out of
    // scope.
    CFRef<CFNumberRef> n0(CFNumberCreate(nullptr, kCFNumberFloat32Type, &black[0]));
    values[0] = values[1] = values[2] = n0.get();
    CFRef<CFArrayRef> color(CFArrayCreate(nullptr, values, 3, &kCFTypeArrayCallBacks));
    vxpanecf::set(params.get(), "BlendingOptionsApplyColor", color.get());
    return params;
}

// Adding and resetting both come through here, so a fresh item and a reset one get the same values
// and are both enabled.
VXResult loadBlendingDefaults(VXCoreStackItem* item) {
    CFRef<CFMutableDictionaryRef> info = vxpanecf::newDict();
    vxpanecf::setBool(info.get(), "Enabled", true);
    CFRef<CFMutableDictionaryRef> params = blendingDefaults();
    vxpanecf::set(info.get(), "Params", params.get());
    return item->loadInfo(info.get());
}

} // namespace

void VXCoreStackPaneRegisterBundleTraits(const QString& groupClassID, const QString& classID,
                                         const VXCoreStackPaneBundleTraits& traits) {
    std::lock_guard<std::mutex> lock(traitsMutex());
    traitsTable()[{groupClassID, classID}] = traits;
}

VXCoreStackPaneBundleTraits VXCoreStackPaneBundleTraitsFor(const QString& groupClassID,
                                                           const QString& classID) {
    {
        // The lock covers only the lookup, and the traits are returned by value, so no reference
        // into the table escapes it. A registered entry is used whole and not merged with the
        // defaults below: registering a resize class means setting its sort order, uniqueness and
        // style category too.
        std::lock_guard<std::mutex> lock(traitsMutex());
        auto it = traitsTable().find({groupClassID, classID});
        if (it != traitsTable().end()) return it->second;
    }
    VXCoreStackPaneBundleTraits traits;
    if (groupClassID == QLatin1String(PCModel::kGroupResize)) {
        // The resize group's panes stand in its processing order.
        static const char* const order[] = {PCModel::kBundlePixelDimensions, PCModel::kBundleAlgorithm,
                                            PCModel::kBundleDocumentSize,    PCModel::kBundleCropResize,
                                            PCModel::kBundleSharpening,      PCModel::kBundleFilmGrain,
                                            PCModel::kBundleTiling,          PCModel::kBundleGalleryWrap};
        // Places are ten apart: pixel dimensions gets 10, sharpening (index 4) gets 50, gallery
        // wrap gets 80. A resize class that is not listed keeps 0.
        for (int i = 0; i < int(std::size(order)); ++i)
            if (classID == QLatin1String(order[i])) traits.sortOrder = (i + 1) * 10;
        traits.unique = true;
    }
    // The Details pane shows the AI noise reduction beside the classic one:
    // its bundle has no pane of its own.
    if (classID == QLatin1String(PCModel::kBundleDenoiseAI)) traits.sortOrder = -1;
    // The panes with styles of their own.
    for (const VXStyleCategoryOfBundle& e : VXStyleCategoriesOfBundles())
        if (classID == QLatin1String(e.bundleClassID)) {
            // The match looks at the class alone, whatever the group, and the first entry found
            // wins.
            traits.categoryType = QString::fromLatin1(e.type);
            traits.categoryName = QString::fromLatin1(e.name);
            break;
        }
    return traits;
}

const VXCoreStackBundleInfo* VXCoreStackPaneBundleInfo(VXCoreStackCtrlr* ctrlr, const QString& groupClassID,
                                                       const QString& classID) {
    if (!ctrlr) return nullptr;
    VXCoreStackGroup* group = ctrlr->groupWithClassID(groupClassID);
    return group ? ctrlr->bundleInfoWithClassID(group, classID) : nullptr;
}

VXCoreStackItem* VXCoreStackPaneBlendingItem(const VXCoreStackBundle* bundle) {
    return bundle ? bundle->stackItemWithClassID(QString::fromLatin1(kVXCoreFilterBlendingOptions)) : nullptr;
}

VXResult VXCoreStackPaneAddBlendingOptions(VXCoreStackBundle* bundle) {
    if (!bundle) return VX_LOG_EVENT(kVXErrNullObject);
    // An existing item keeps its current values; going back to the defaults is left to
    // VXCoreStackPaneResetBlendingOptions.
    if (VXCoreStackPaneBlendingItem(bundle)) return kVXNoErr;
    VXCoreStackItem* item = nullptr;
    if (VXResult err = bundle->insertFilterWithClassNameAtIndex(
            QString::fromLatin1(kVXCoreFilterBlendingOptions), -1, &item))
        return err;
    // Success without an item counts as an internal error, since loadBlendingDefaults dereferences
    // the pointer.
    if (!item) return VX_LOG_EVENT(kVXErrInternal);
    return loadBlendingDefaults(item);
}

// Finds out whether anything changed by comparing snapshots taken before and after the load.
// CFEqual compares dictionaries by content, not by address. False means either that the bundle has
// no such item or that it already stood at the defaults.
bool VXCoreStackPaneResetBlendingOptions(VXCoreStackBundle* bundle) {
    VXCoreStackItem* item = VXCoreStackPaneBlendingItem(bundle);
    if (!item) return false;
    CFRef<CFMutableDictionaryRef> before = vxpanecf::newDict();
    item->createInfo(before.get());
    loadBlendingDefaults(item);
    CFRef<CFMutableDictionaryRef> after = vxpanecf::newDict();
    item->createInfo(after.get());
    return !CFEqual(before.get(), after.get());
}

VXCoreStackItem* VXCoreStackPaneStackItem(const VXCoreStackBundle* bundle, const QString& stackItemID) {
    if (!bundle || stackItemID.isEmpty()) return nullptr;
    // The binding tables' name differs from the filter's class name, so it has to be translated
    // before the lookup by class.
    if (stackItemID == QLatin1String(kVXCoreStackItemBlendingOptions))
        return VXCoreStackPaneBlendingItem(bundle);
    return bundle->stackItemWithClassID(stackItemID);
}

// Keys of the mask group's settings that the masking section edits.
namespace {
// read() and write() share these keys; a new setting needs a line in both, or it is lost on the
// round trip.
constexpr const char* kMaskDensity = "MaskDensity";
constexpr const char* kMaskFeather = "MaskFeather";
constexpr const char* kMaskLevelsLow = "MaskLevelsLow";
constexpr const char* kMaskLevelsMiddle = "MaskLevelsMiddle";
constexpr const char* kMaskLevelsHigh = "MaskLevelsHigh";
constexpr const char* kMaskWindowLow = "MaskWindowLow";
constexpr const char* kMaskWindowHigh = "MaskWindowHigh";
constexpr const char* kMaskColorRangeTolerance = "MaskColorRangeTolerance";
constexpr const char* kMaskColorRangeColor = "MaskColorRangeColor";
constexpr const char* kMaskColorRangeColorValid = "MaskColorRangeColorValid";
constexpr const char* kMaskHasColorRange = "MaskHasColorRangeMask";
constexpr const char* kMaskHasLuminosity = "MaskHasLuminosityMask";
constexpr const char* kMaskHasGradients = "MaskHasGradientMasks";
} // namespace

// A null group or one without settings gives the struct's defaults, such as density 100 and levels
// 0, 50, 100. A missing number falls back on its own, without affecting the others.
VXCoreStackPaneMaskValues VXCoreStackPaneMaskValues::read(const VXCoreStackMaskGroup* group) {
    VXCoreStackPaneMaskValues v;
    CFDictionaryRef info = group ? group->info() : nullptr;
    if (!info) return v;
    auto readInt = [info](const char* key, int32_t fallback) {
        return int32_t(vxpanecf::toDouble(vxpanecf::get(info, key), fallback));
    };
    v.density = readInt(kMaskDensity, v.density);
    v.feather = readInt(kMaskFeather, v.feather);
    v.levelsLow = readInt(kMaskLevelsLow, v.levelsLow);
    v.levelsMiddle = readInt(kMaskLevelsMiddle, v.levelsMiddle);
    v.levelsHigh = readInt(kMaskLevelsHigh, v.levelsHigh);
    v.windowLow = readInt(kMaskWindowLow, v.windowLow);
    v.windowHigh = readInt(kMaskWindowHigh, v.windowHigh);
    v.colorRangeTolerance = readInt(kMaskColorRangeTolerance, v.colorRangeTolerance);
    // The colour is stored as 0xRRGGBB without alpha, and full alpha is put back here: 0x336699
    // becomes 0xff336699. A missing key reads as black, so colorRangeColorValid has to tell a
    // chosen black from no colour.
    const uint32_t rgb = uint32_t(vxpanecf::toDouble(vxpanecf::get(info, kMaskColorRangeColor), 0));
    v.colorRangeColor = QColor::fromRgb(QRgb(0xff000000u | rgb));
    v.colorRangeColorValid = vxpanecf::toBool(vxpanecf::get(info, kMaskColorRangeColorValid), false);
    v.hasColorRangeMask = vxpanecf::toBool(vxpanecf::get(info, kMaskHasColorRange), false);
    v.hasLuminosityMask = vxpanecf::toBool(vxpanecf::get(info, kMaskHasLuminosity), false);
    v.hasGradientMasks = vxpanecf::toBool(vxpanecf::get(info, kMaskHasGradients), false);
    return v;
}

void VXCoreStackPaneMaskValues::write(VXCoreStackMaskGroup* group) const {
    if (!group) return;
    CFMutableDictionaryRef made = nullptr;
    // Starting from the group's own dictionary carries along the settings that are not edited
    // here.
    if (group->createInfo(&made) != kVXNoErr || !made) return;
    CFRef<CFMutableDictionaryRef> info(made);
    vxpanecf::setInt(made, kMaskDensity, density);
    vxpanecf::setInt(made, kMaskFeather, feather);
    vxpanecf::setInt(made, kMaskLevelsLow, levelsLow);
    vxpanecf::setInt(made, kMaskLevelsMiddle, levelsMiddle);
    vxpanecf::setInt(made, kMaskLevelsHigh, levelsHigh);
    vxpanecf::setInt(made, kMaskWindowLow, windowLow);
    vxpanecf::setInt(made, kMaskWindowHigh, windowHigh);
    vxpanecf::setInt(made, kMaskColorRangeTolerance, colorRangeTolerance);
    // Dropping the alpha byte keeps the number within 0 to 16777215. With it, an opaque colour
    // would turn negative as a signed 32-bit value, and read() converts the number to unsigned.
    vxpanecf::setInt(made, kMaskColorRangeColor, int32_t(colorRangeColor.rgb() & 0xffffffu));
    vxpanecf::setBool(made, kMaskColorRangeColorValid, colorRangeColorValid);
    vxpanecf::setBool(made, kMaskHasColorRange, hasColorRangeMask);
    vxpanecf::setBool(made, kMaskHasLuminosity, hasLuminosityMask);
    vxpanecf::setBool(made, kMaskHasGradients, hasGradientMasks);
    group->loadInfo(made);
}

// The shipped films are resources of this static library: they must be
// registered explicitly, or the linker drops them.
static void initFilmResources() {
    // The static's initialiser runs once, even with several callers. Q_INIT_RESOURCE must not be
    // used inside a namespace, so this function stays at global scope instead of joining the
    // unnamed ones above.
    static const bool done = [] {
        Q_INIT_RESOURCE(panefilms);
        return true;
    }();
    (void)done;
}

QString VXCoreStackPaneFilmGrainPath() {
    initFilmResources();
    const QByteArray env = qgetenv("SCALORA_FILMGRAIN_PATH");
    // A variable that is set but empty counts as unset. The folder is not checked here; if it does
    // not exist, VXCoreStackPaneLoadFilmFiles returns an empty list.
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QStringLiteral(":/scalora/FilmGrain");
}

std::vector<std::pair<QString, QString>> VXCoreStackPaneLoadFilmFiles(const QString& folder) {
    std::vector<std::pair<QString, QString>> films;
    const QDir dir(folder);
    if (!dir.exists()) return films;
    QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::NoSort);
    QCollator collator;
    // Digit runs compare as numbers, so "Film 2" comes before "Film 10".
    collator.setNumericMode(true);
    std::sort(files.begin(), files.end(), [&](const QFileInfo& a, const QFileInfo& b) {
        return collator.compare(a.fileName(), b.fileName()) < 0;
    });
    for (const QFileInfo& file : files) {
        // Only the last dot splits the name: "grain.fine.png" gives "grain.fine" and ".png". A
        // file without a suffix gets an empty string, not a lone dot.
        const QString suffix = file.suffix().isEmpty() ? QString() : QStringLiteral(".") + file.suffix();
        films.emplace_back(file.completeBaseName(), suffix);
    }
    return films;
}
