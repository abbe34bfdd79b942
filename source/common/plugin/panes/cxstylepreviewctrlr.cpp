/*
 * Answers a filter browser's request for a style card: it looks the named filter up among infos
 * read from the effects group, completes the request's options in place and shows the card. The
 * constructor connects the signals and picks the class ids but reads no infos. loadStyleInfos()
 * has to run before the first request, since an empty map gives each filter the "Undefined" card.
 * Browser and card are held through QPointer, so either may be deleted first.
 */
#include "cxstylepreviewctrlr.h"

#include "vx/framework/IVXHostConfig.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/widgets/browser/TessolPresetBrowser.h"
#include "vxcorestackpanestack.h"

namespace {

// The HDR list is a subset of the full one: 8 of its 32 classes.
QStringList supportedFilterIDs(bool hdr) {
    static const char* const hdrIDs[] = {
        PCModel::kBundleEffectsBlackAndWhite,
        PCModel::kBundleCurves,
        PCModel::kBundleDynamicContrast,
        PCModel::kBundleGlow,
        PCModel::kBundleHDRLook,
        PCModel::kBundleColorTable,
        PCModel::kBundleSharpening,
        PCModel::kBundleVignette,
    };
    static const char* const allIDs[] = {
        PCModel::kBundleAntique,         PCModel::kBundleEffectsBlackAndWhite,
        PCModel::kBundleBleachBypass,    PCModel::kBundleBlur,
        PCModel::kBundleBorders,         PCModel::kBundleChannelMixer,
        PCModel::kBundleColorBalance,    PCModel::kBundleColorEnhancer,
        PCModel::kBundleCrossProcess,    PCModel::kBundleCurves,
        PCModel::kBundleColorAdjustment, PCModel::kBundleDynamicContrast,
        PCModel::kBundleFilmGrain,       PCModel::kBundleGlow,
        PCModel::kBundleGrunge,          PCModel::kBundleHDRLook,
        PCModel::kBundleLensBlur,        PCModel::kBundleLensFlare,
        PCModel::kBundleColorTable,      PCModel::kBundleNoiseReduction,
        PCModel::kBundlePhotoFilter,     PCModel::kBundleReplaceColor,
        PCModel::kBundleSharpening,      PCModel::kBundleSkinRetouching,
        PCModel::kBundleSplitTone,       PCModel::kBundleSunFlare,
        PCModel::kBundleSunshine,        PCModel::kBundleTextures,
        PCModel::kBundleWeather,         PCModel::kBundleToneEnhancer,
        PCModel::kBundleVignette,        PCModel::kBundleVintage,
    };
    QStringList ids;
    if (hdr)
        for (const char* id : hdrIDs)
            ids << QString::fromLatin1(id);
    else
        for (const char* id : allIDs)
            ids << QString::fromLatin1(id);
    return ids;
}

} // namespace

CXStylePreviewCtrlr::CXStylePreviewCtrlr(QObject* browser, int height, const IVXHostConfig* config)
    : QObject(nullptr), mBrowser(qobject_cast<TessolFilterBrowser*>(browser)) {
    // The browser is the card's Qt parent and deletes it with itself; if `browser` is no widget,
    // the card has no parent.
    mPreview = new TessolFilterStylePreview(qobject_cast<QWidget*>(browser), height);
    if (mBrowser) {
        connect(mBrowser.data(), &TessolFilterBrowser::closeStylePreview, mPreview.data(),
                &TessolFilterStylePreview::closeAndReset);
        // The slot completes the sender's options through a non-const reference, which needs a
        // direct call on the same thread, not a queued one.
        connect(mBrowser.data(), &TessolFilterBrowser::showStylePreview, this,
                &CXStylePreviewCtrlr::getOptionsFromBundle);
    }
    mSupportedIDs = supportedFilterIDs(config && config->isHDRProduct());
}

CXStylePreviewCtrlr::~CXStylePreviewCtrlr() {
    if (mBrowser) {
        disconnect(mBrowser.data(), nullptr, this, nullptr);
        if (mPreview) disconnect(mBrowser.data(), nullptr, mPreview.data(), nullptr);
    }
    // The card stays alive until control is back in the event loop, so it may be handling an event
    // now. The browser can no longer signal it.
    if (mPreview) mPreview->deleteLater();
    mPreview = nullptr;
    mBrowser = nullptr;
    mStyleInfos.clear();
    mSupportedIDs.clear();
}

void CXStylePreviewCtrlr::loadStyleInfos() {
    // The edit stack's bundle information (registered once per process).
    PCStackCtrlr::registerModel();
    const QString effects = QString::fromLatin1(PCModel::kGroupEffects);
    for (const QString& classID : mSupportedIDs) {
        const VXCoreStackBundleInfo* info = VXCoreStackCtrlr::bundleInfoWithClassIDStatic(effects, classID);
        // Known classes are skipped before their traits are looked up, so a second call adds only
        // what the first did not find.
        if (!info || mStyleInfos.count(classID)) continue;
        // What the filter picker tells of the class too.
        const VXCoreStackPaneBundleTraits traits = VXCoreStackPaneBundleTraitsFor(effects, classID);
        mStyleInfos.emplace(classID, CXStylePreviewInfo{classID, info->displayName, info->displayName,
                                                        traits.description, traits.thumbnailCopyright,
                                                        traits.keywords});
    }
}

void CXStylePreviewCtrlr::getOptionsFromBundle(TessolFilterStylePreview::Options& options) {
    const CXStylePreviewInfo* found = nullptr;
    // The map is keyed by class id, so a name needs a linear search. The match is exact, case
    // included; of two equal names the lower class id wins.
    for (const auto& [classID, info] : mStyleInfos)
        if (info.nameEN == options.filterName) {
            found = &info;
            break;
        }
    if (found) {
        options.filterName = found->name;
        options.description = found->description;
        options.thumbnailCopyright = found->thumbnailCopyright;
        options.keywords = found->keywords;
        options.classID = found->classID;
    } else {
        // An unknown filter keeps the name the browser sent, and keywords already in the options
        // are dropped.
        options.description = tr("Undefined");
        options.thumbnailCopyright = tr("Undefined");
        options.keywords.clear();
        options.classID = QStringLiteral("undefined");
    }
    if (mPreview) mPreview->showAndPosition(options);
}
