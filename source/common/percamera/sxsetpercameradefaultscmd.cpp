#include "sxsetpercameradefaultscmd.h"

#include <QCoreApplication>

#include "vx/framework/VXQtThreads.h"
#include "sxhostconfig.h"
#include "sxpercameradefaultsettings.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// The key the photo's own settings live under: the one this product's
// edit module, browse and export read (the service's default key when the
// product names none).
QString photoSettingsKey() {
    return SXHostConfig::preferredSettingsKey();
}

// Progress is reported every this many photos: enough to show movement,
// few enough to cost nothing on large catalogs.
constexpr int kProgressEvery = 100;

template <typename T> struct Ref {
    T* p = nullptr;
    explicit Ref(T* value) : p(value) {}
    ~Ref() {
        if (p) p->Release();
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace

SXSetPerCameraDefaultsCmd::SXSetPerCameraDefaultsCmd() : QThread(nullptr) {}

VXResult SXSetPerCameraDefaultsCmd::applyToPhoto(VXExploreBaseItem* item, bool* changed,
                                                 VXNDPresetWrapper* givenPreset) {
    if (changed) *changed = false;
    Ref<VXExploreService> catalog(VXExploreService::sharedInstanceAddRef());
    Ref<VXNDService> nd(VXNDService::sharedInstanceAddRef());
    Ref<VXPreviewSvc> previews(VXPreviewSvc::sharedInstanceAddRef());
    if (!catalog || !nd || !previews) return kVXNoErr;
    if (!item || !dynamic_cast<VXExplorePhoto*>(item)) return kVXNoErr;
    const QString guid = item->guid();

    // A photo somebody has edited keeps what it has.
    VXNDSettingsWrapper* current = nullptr;
    if (VXResult err = nd->getSettingForPhotoCopy(guid, &current, photoSettingsKey(), false)) {
        VX_LOG_EVENT(err);
        return kVXNoErr;
    }
    const bool hasSettings = current && !current->archive().isEmpty();
    if (current) current->Release();
    if (hasSettings) return kVXNoErr;

    VXNDPresetOwner chosen;
    if (givenPreset) {
        givenPreset->AddRef();
        chosen.reset(givenPreset);
    } else {
        chosen = SXPerCameraDefaultSettings::sharedInstance()->presetForPhoto(item);
    }
    if (!chosen) return kVXNoErr;

    // The photo's size and orientation as the catalog has them now.
    VXExplorePhoto* photo = nullptr;
    if (VXResult err = catalog->readPhotoCopy(guid, &photo, false)) return VX_LOG_EVENT(err);
    if (!photo) return VX_LOG_EVENT(kVXErrNoMemory);
    int32_t width = 0, height = 0, orientation = 0;
    bool hasMetadata = false;
    VXQtPath path;
    {
        VXExploreItemLocker locker(photo);
        hasMetadata = photo->hasMetadata();
        width = photo->metadata().width;
        height = photo->metadata().height;
        orientation = photo->metadata().orientation;
        path = photo->path();
    }
    photo->Release();
    if (!hasMetadata) return VX_LOG_EVENT(kVXErrNotFound);

    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    if (VXResult err = doc.get()->initializeWithEmptyLayer(VXRect{0, 0, width, height}, orientation))
        return err; // logged by the controller
    const QByteArray presetData = chosen.get()->data();
    CFRef<CFDataRef> presetArchive(CFDataCreate(
        nullptr, reinterpret_cast<const UInt8*>(presetData.constData()), CFIndex(presetData.size())));
    if (VXResult err = doc.get()->mergeArchive(0, presetArchive.get())) return err;
    CFDataRef archive = nullptr;
    if (VXResult err = doc.get()->createArchive(nullptr, archive)) return err;
    CFRef<CFDataRef> archiveHolder(archive);
    if (!archive || CFDataGetLength(archive) == 0) return VX_LOG_EVENT(kVXErrNoMemory);

    // The photo's settings: complete photo settings (usage 1) under the
    // photo-settings key, built from the preset for this photo's size.
    const QByteArray settings(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)),
                              int(CFDataGetLength(archive)));
    // Written in the command's own context: browse makes the photo's
    // previews again with the preset.
    if (VXResult err = nd->setSettingForPhoto(guid, settings, photoSettingsKey(),
                                              QStringLiteral("SXSetPerCameraDefaultsCmd")))
        return VX_LOG_EVENT(err);
    if (changed) *changed = true;

    // The preview service's own preview of the photo goes (browse drops
    // its cached previews on the settings message).
    if (!path.isEmpty()) {
        if (VXResult err = previews->emptyMemoryCache({path.toString()})) return VX_LOG_EVENT(err);
    }
    return kVXNoErr;
}

VXResult SXSetPerCameraDefaultsCmd::applyToPhotoKey(const VXExploreKey& key, bool* changed,
                                                    VXNDPresetWrapper* preset) {
    if (changed) *changed = false;
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrInternal);
    Ref<VXExploreService> catalog(VXExploreService::sharedInstanceAddRef());
    if (!catalog) return kVXErrCatalogUnavailable;
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = catalog->readCopy(key, 0, &item)) return VX_LOG_EVENT(err);
    if (!item) return VX_LOG_EVENT(kVXErrNotFound);
    Ref<VXExploreBaseItem> held(item);
    return applyToPhoto(item, changed, preset);
}

VXResult SXSetPerCameraDefaultsCmd::applyToPhotoGuid(const QString& guid, bool* changed,
                                                     VXNDPresetWrapper* preset) {
    if (changed) *changed = false;
    Ref<VXExploreService> catalog(VXExploreService::sharedInstanceAddRef());
    if (!catalog) return kVXErrCatalogUnavailable;
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = catalog->readCopy(guid, 0, &item)) return VX_LOG_EVENT(err);
    if (!item) return VX_LOG_EVENT(kVXErrNotFound);
    Ref<VXExploreBaseItem> held(item);
    return applyToPhoto(item, changed, preset);
}

void SXSetPerCameraDefaultsCmd::run() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    {
        Ref<VXExploreService> catalog(VXExploreService::sharedInstanceAddRef());
        Ref<VXNDService> nd(VXNDService::sharedInstanceAddRef());
        Ref<VXPreviewSvc> previews(VXPreviewSvc::sharedInstanceAddRef());
        if (catalog && nd && previews) {
            progress->beginStage(1, QCoreApplication::translate("QThread", "Finding Photos"), 2);
            QList<VXExploreKey> keys;
            if (VXResult err = catalog->itemsOfType(kVXExploreItemPhoto, &keys)) {
                VX_LOG_EVENT(err);
            } else {
                progress->beginStage(2, QCoreApplication::translate("QThread", "Applying Camera Presets"),
                                     int(keys.size()));
                // The pass never stops on one photo's failure: each was
                // logged where it arose and the photo keeps what it had.
                for (int i = 0; i < keys.size(); ++i) {
                    VXExploreBaseItem* item = nullptr;
                    if (VXResult err = catalog->readCopy(keys[i], 0, &item)) {
                        VX_LOG_EVENT(err);
                        continue;
                    }
                    if (!item) continue; // removed since the search
                    Ref<VXExploreBaseItem> held(item);
                    bool changed = false;
                    applyToPhoto(item, &changed, nullptr);
                    if (i % kProgressEvery == 0) {
                        progress->updateStage(i);
                        if (mStepObserver) mStepObserver(i);
                    }
                }
            }
        }
    }
    progress->endProgress();
}

VXResult SXSetPerCameraDefaultsCmd::execute() {
    if (!SXPerCameraDefaultSettings::sharedInstance()->isFeatureEnabled()) return kVXNoErr;
    mResult = kVXNoErr;
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // beginProgress starts a fresh dialog (and clears the title): the title
    // follows it.
    progress->beginProgress(TessolMainWindow::activeWindow(), 0);
    progress->setTitle(QCoreApplication::translate("QThread", "Updating Per Camera Presets"));
    progress->setCancelButtonVisible(false);
    progress->setCancelEnabled(false);
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) progress->endProgress();
    progress->runProgressIndeterminate(QCoreApplication::translate("QThread", "Finding Photos"));
    progress->endProgress();
    wait();
    // Browse makes each changed photo's previews again from its settings
    // message (the command's context).
    return mResult;
}
