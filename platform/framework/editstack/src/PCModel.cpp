/*
 * Describes the bundles of the resize group and keeps the process-wide list of bundle class IDs
 * the host does not offer. setUnsupportedBundles builds that list from the host's configuration
 * and stores it; isBundleSupported and unsupportedBundles answer from it. Each access takes the
 * same lock, so a reader gets a whole list, never one half replaced. Until a list is set it is
 * empty, and every class ID counts as supported.
 */
#include "vx/framework/PCModel.h"

#include <QtGlobal>

#include <mutex>

#include "vx/core/VXLog.h"

namespace {
// A function-local static is built on first use, so the lock exists even for a call made while
// other globals are still being set up.
std::mutex& unsupportedMutex() {
    static std::mutex m;
    return m;
}
QStringList& unsupportedList() {
    static QStringList l;
    return l;
}
} // namespace

// The caller takes over the new manager. The first four bundles start enabled, the last four
// switched off.
VXCoreStackBundleInfoMgr* PCModel::createResizeBundleInfoMgr() {
    auto* mgr = new VXCoreStackBundleInfoMgr();
    const uint32_t flags = kVXCoreStackFlagFixed | kVXCoreStackFlagResettable;
    // The names stay English here (they are the bundles' names); the pane
    // headers show them translated in the context "PCModel".
    const struct {
        const char* classID;
        const char* name;
        bool enabled;
    } rows[] = {
        {kBundlePixelDimensions, QT_TRANSLATE_NOOP("PCModel", "Pixel Dimensions"), true},
        {kBundleAlgorithm, QT_TRANSLATE_NOOP("PCModel", "Algorithm"), true},
        {kBundleDocumentSize, QT_TRANSLATE_NOOP("PCModel", "Document Size"), true},
        {kBundleCropResize, QT_TRANSLATE_NOOP("PCModel", "Crop"), true},
        {kBundleSharpening, QT_TRANSLATE_NOOP("PCModel", "Sharpening"), false},
        {kBundleFilmGrain, QT_TRANSLATE_NOOP("PCModel", "Film Grain"), false},
        {kBundleTiling, QT_TRANSLATE_NOOP("PCModel", "Tiling"), false},
        {kBundleGalleryWrap, QT_TRANSLATE_NOOP("PCModel", "Gallery Wrap"), false},
    };
    for (const auto& row : rows)
        mgr->addInfo(VXCoreStackBundleInfo{QString::fromUtf8(kGroupResize), QString::fromUtf8(row.classID),
                                           QString::fromUtf8(row.name), row.enabled, flags});
    return mgr;
}

void PCModel::setUnsupportedBundleIDs(const QStringList& classIDs) {
    std::lock_guard<std::mutex> lock(unsupportedMutex());
    unsupportedList() = classIDs;
}

QStringList PCModel::unsupportedBundles() {
    std::lock_guard<std::mutex> lock(unsupportedMutex());
    return unsupportedList();
}

bool PCModel::isBundleSupported(const QString& classID) {
    std::lock_guard<std::mutex> lock(unsupportedMutex());
    return !unsupportedList().contains(classID);
}

VXResult PCModel::setUnsupportedBundles(const IVXHostConfig* config) {
    // A null configuration leaves the list of the last call in place.
    if (!config) return VX_LOG_EVENT(kVXErrInternal);
    QStringList list;
    if (!config->hasResizeModule()) {
        for (const char* id :
             {kBundlePixelDimensions, kBundleAlgorithm, kBundleDocumentSize, kBundleCropResize,
              kBundleSharpening, kBundleFilmGrain, kBundleTiling, kBundleGalleryWrap})
            list << QString::fromUtf8(id);
    }
    if (!config->hasLocalAdjustments())
        for (const char* id : {kBundleAdjustment, kBundleAdjustmentRaw, kBundleAdjustmentNew})
            list << QString::fromUtf8(id);
    // The new list replaces the old one whole: a host with neither module gives 8 + 3 = 11 IDs,
    // one with both gives an empty list.
    setUnsupportedBundleIDs(list);
    return kVXNoErr;
}
