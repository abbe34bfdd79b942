/*
 * Turns a list of file paths, a recent key or a dropped selection into an open photo, a merge or a
 * batch, depending on which module id the controller holds. Paths become catalog keys, keys become
 * reference-counted locations, and openPhotoLocations picks the route; the edit routes end in the
 * virtual editPhotos. Merges and batches run on local manager objects, and the photos they make
 * are looked up in the catalog and handed to addRecentPhoto. Set the disk cache provider before
 * the first controller is made, and the host before setupStandaloneEdit.
 */
#include "blctrlr.h"

#include "blhdrmgr.h"
#include "brhdrbatchmgr.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>

#include <atomic>

#include "brportraitbatch.h"
#include "sxconduitmgr.h"
#include "sxfileopservice.h"
#include "sxfilmstrip.h"
#include "sxfileutils.h"
#include "sxhostconfig.h"
#include "sximageformatlist.h"
#include "sxplugin.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vxstandaloneeditfilmstripleader.h"
#include "vxstandaloneedititemcontroller.h"

namespace {

QString moduleID(CFStringRef id) {
    return VXQtStringFromCF(id);
}

// A cancel is a normal end to a user's request, so it stays out of the log, and so does success.
// The error is only logged here: callers still decide for themselves whether to return it, skip
// the item or go on.
void logUnlessCancelled(VXResult err) {
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

// What this build does not have, said once per kind.
VXResult lightNotBuilt(std::atomic<bool>& logged, const char* what) {
    // exchange returns the earlier value, so the first caller sees false and logs, and later
    // callers with the same flag see true and stay silent. The error is returned either way. Each
    // call site therefore needs a static flag of its own, or one missing piece would silence the
    // message of another.
    if (!logged.exchange(true)) VXLogWithParams(0, "BLCtrlr", kVXErrNotSupported, "%s is not built.\n", what);
    return kVXErrNotSupported;
}

// The provider lives in a function-local static, so it is constructed on first use and can be set
// before any controller exists.
std::function<QString()>& diskCacheProvider() {
    static std::function<QString()> provider;
    return provider;
}

// Three states in one number: below 0 the conduit is asked, 0 forces no, and anything above 0
// forces yes.
std::atomic<int> gLightroomForTesting{-1};

// The supported photos directly in a folder, in name order; links and
// sub-folders are left out.
QStringList supportedFilesIn(const QString& folder) {
    QStringList files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries)
        if (!entry.isSymLink() && SXImageFormatList::isSupportedExtension(entry.suffix()))
            files << entry.absoluteFilePath();
    return files;
}

} // namespace

BLCtrlr* BLCtrlr::sharedInstance() {
    // Making the shared controller also creates its image cache parameters, which reads the disk
    // cache folder at that moment. A provider set afterwards does not move the caches this object
    // already has.
    static BLCtrlr* shared = new BLCtrlr();
    return shared;
}

BLCtrlr::BLCtrlr() : BLCtrlr(SXHostConfig::sharedInstance()->productPluginID()) {}

// What the stand-alone edit leader asks of the controller: its image
// caches and the display's profile.
class BLCtrlr::LeaderOwner : public VXStandaloneEditLeaderOwner {
public:
    explicit LeaderOwner(BLCtrlr* ctrlr) : mCtrlr(ctrlr) {}
    // Hands out the controller's own pointer without adding a reference, and it is null when the
    // cache folder could not be made. The answer is read from the controller on each call, as the
    // display profile is, so a profile set later is seen without telling the leader.
    VXImageCacheParams* imageCacheParams() override { return mCtrlr->imageCacheParams(); }
    QSet<QString> displayTransforms() override { return mCtrlr->displayProfiles(); }

private:
    BLCtrlr* mCtrlr;
};

// The module id steers the product tests and the opening of photos, but not the cache folder: that
// follows the product flags of the host configuration. A controller made for another module id
// therefore still shares the configured product's cache.
BLCtrlr::BLCtrlr(const QString& pluginID) : mPluginID(pluginID), mCacheParams(createImageCacheParams()) {}

BLCtrlr::~BLCtrlr() {
    // The strip lets go of the leader first; the list's model stops with
    // the list.
    if (mStandaloneLeader) {
        // The provider's lambda captures this controller, so it is replaced by an empty one before
        // anything is torn down. The host pointer is used on the next line, so the host must still
        // be alive here or have been set to null.
        SXFilmstrip::setStandaloneEditModelProvider({});
        if (KMFFilmstrip* strip = mHost ? mHost->filmstrip() : nullptr) strip->setLeader(nullptr);
        mStandaloneLeader->setModel(nullptr);
        // The leader is reference-counted and may outlive this Release if someone else holds it.
        // Taking away its model and owner first leaves it no pointer to the list deleted below or
        // to mLeaderOwner, which is destroyed after this body ends.
        mStandaloneLeader->setOwner(nullptr);
        mStandaloneLeader->Release();
    }
    delete mStandaloneItems;
    if (mCacheParams) mCacheParams->Release();
}

void BLCtrlr::setupStandaloneEdit() {
    // The leader doubles as the mark that the set-up has run. If it runs while there is no host or
    // no filmstrip, the list and leader are still made and later calls return here, so the strip
    // would never get its leader; the host has to be set first.
    if (mStandaloneLeader) return;
    // The list's own image caches (the parameters are the model's).
    VXImageCacheParams* params = createImageCacheParams();
    mStandaloneItems = new VXStandaloneEditItemController(params);
    // Drops the reference that createImageCacheParams gave to this function; the item controller
    // was handed the parameters before that. Null parameters are passed on as they are and have
    // nothing to release.
    if (params) params->Release();
    mLeaderOwner = std::make_unique<LeaderOwner>(this);
    mStandaloneLeader = new VXStandaloneEditFilmstripLeader();
    mStandaloneLeader->setOwner(mLeaderOwner.get());
    mStandaloneLeader->setModel(mStandaloneItems->model());
    // The main window strip's context menu asks about its photos here.
    SXFilmstrip::setStandaloneEditModelProvider([this] { return modelAdaptor(); });
    KMFFilmstrip* strip = mHost ? mHost->filmstrip() : nullptr;
    if (!strip) return;
    // The cells of photos being edited: the widget library's default theme
    // in its stand-alone edit style.
    if (TessolBrowserTheme* theme = TessolBrowserTheme::createDefaultTheme()) {
        // The style is chosen before the theme goes to the strip. The creation reference is given
        // up right after, so from there on the theme belongs to the strip.
        theme->setImplementation(7);
        strip->setCellStyle(theme);
        theme->Release();
    }
    strip->setLeader(mStandaloneLeader);
}

BRModelAdaptor* BLCtrlr::modelAdaptor() const {
    return mStandaloneItems ? mStandaloneItems->model() : nullptr;
}

void BLCtrlr::refreshStandaloneEditItem(const VXExploreKey& key) {
    if (!mStandaloneLeader || !key.isValid()) return;
    VXStandaloneEditFilmstripLeader::refreshKey(key);
}

// ---------------------------------------------------------------- products

bool BLCtrlr::isHDRModule() const {
    return mPluginID == moduleID(kVXKMFPluginIDHDR);
}
bool BLCtrlr::isResizeModule() const {
    return mPluginID == moduleID(kVXKMFPluginIDGrowix);
}
bool BLCtrlr::isEffectsModule() const {
    return mPluginID == moduleID(kVXKMFPluginIDChromix) ||
           mPluginID == QLatin1String("com.tessolsoftware.kmf.effectsstandalone1");
}
bool BLCtrlr::isPortraitModule() const {
    return mPluginID == moduleID(kVXKMFPluginIDTovani);
}
bool BLCtrlr::isNoiseModule() const {
    return mPluginID == moduleID(kVXKMFPluginIDHushel) ||
           mPluginID == QLatin1String("com.tessolsoftware.kmf.hushelstandalone");
}

// ---------------------------------------------------------------- image cache

QString BLCtrlr::productCacheFolderName(bool effects, bool hdr, bool portrait, bool noise) {
    // The first true flag wins, so effects and hdr set together give "EffectsSaImageCache". The
    // names are folders on the user's disk: changing one leaves the existing cache behind and
    // starts an empty one. With no flag set the empty name makes imageCacheFolder use the root
    // itself.
    if (effects) return QStringLiteral("EffectsSaImageCache");
    if (hdr) return QStringLiteral("HdrSaImageCache");
    if (portrait) return QStringLiteral("PortraitSaImageCache");
    if (noise) return QStringLiteral("HushelSaImageCache");
    return QString();
}

VXQtPath BLCtrlr::imageCacheFolder(const VXQtPath& root) {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    const QString folder = productCacheFolderName(config->isEffectsProduct(), config->isHDRProduct(),
                                                  config->isPortraitProduct(), config->isNoiseProduct());
    return folder.isEmpty() ? root : root.append(folder, true);
}

void BLCtrlr::setDiskCacheFolderProvider(std::function<QString()> provider) {
    diskCacheProvider() = std::move(provider);
}

QString BLCtrlr::diskCacheFolder() {
    // A provider that is set has the last word: even an empty answer is returned as it is and does
    // not fall back to the standard location.
    if (const auto& provider = diskCacheProvider()) return provider();
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

VXImageCacheParams* BLCtrlr::createImageCacheParams() {
    // For the effects product with a cache folder C, root is C/EffectsSaImageCache, the images go
    // to C/EffectsSaImageCache/FastBrowse and the database is FastBrowse.db beside that folder,
    // not inside it. An empty root gives null without a log entry.
    const VXQtPath root = imageCacheFolder(VXQtPath(diskCacheFolder(), true));
    if (root.isEmpty()) return nullptr;
    const VXQtPath images = root.append(QStringLiteral("FastBrowse"), true);
    if (!QFileInfo(images.toString()).isDir()) {
        // mkpath makes the root with any missing parents, so that createFolder has only the last
        // level left to make. Its own result is not looked at, because a root that could not be
        // made shows up as the error of createFolder.
        QDir().mkpath(root.toString());
        if (const VXResult err = VXQtPathUtils::createFolder(images)) {
            logUnlessCancelled(err);
            return nullptr;
        }
    }
    auto* params = new VXImageCacheParams();
    params->setLocation(images);
    params->setDatabaseLocation(root.append(QStringLiteral("FastBrowse.db")));
    QSize magic, fit;
    SXUtils::getMagicAndFitSizes(&magic, &fit);
    params->setSizeMap({{8, VXSize{160, 120}}, {4, VXSize{fit.width(), fit.height()}}});
    return params;
}

QSet<QString> BLCtrlr::displayProfiles() const {
    return mDisplayProfile.isEmpty() ? QSet<QString>() : QSet<QString>{mDisplayProfile};
}

// ---------------------------------------------------------------- opening

void BLCtrlr::openPhotos() {
    openPhotosForHdr(chooseFilesToOpen());
}

QStringList BLCtrlr::chooseFilesToOpen() {
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    const QString start = SXSettings::sharedInstance()->lastOpenFolder().toString();
    const QString filter = SXImageFormatList::openFileFilter();
    // Only the HDR and noise products can do something with several photos, so only they get the
    // multi-file chooser. The others get a list of one, or an empty list when the chooser is
    // cancelled, which openPhotosForHdr takes as nothing to do.
    if (isHDRModule() || isNoiseModule())
        return TessolDialogSeam::getOpenFileNames(parent, tr("Open Photos"), start, filter);
    const QString one = TessolDialogSeam::getOpenFileName(parent, tr("Open Photo"), start, filter);
    return one.isEmpty() ? QStringList() : QStringList{one};
}

VXResult BLCtrlr::openPhotosForHdr(const QStringList& paths) {
    if (paths.isEmpty()) return kVXNoErr;
    VXRefOwner<VXExploreService> catalog(VXExploreService::sharedInstanceAddRef());
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QStringList taken;
    for (const QString& path : paths) {
        // Folders are replaced by their supported photos before anything is counted, so the route
        // depends on the photos found and not on the paths given. A folder with one supported
        // photo opens like that single file. Files named directly are not filtered by extension
        // here.
        if (VXQtPathUtils::isFolder(path))
            taken << supportedFilesIn(path);
        else
            taken << path;
    }
    QList<VXPhotoLocation*> locations;
    for (const QString& path : taken) {
        bool found = false;
        // The catalog is told about the file before it is asked for the key, so a photo it has not
        // met yet can get one. A path that fails at any of these steps is logged and skipped, and
        // the others still open.
        VXResult err = catalog->discoverPhoto(VXQtPath(path), &found);
        VXExploreKey key;
        if (!err) err = catalog->keyFromPath(VXQtPath(path), &key);
        if (err != kVXNoErr || !key.isValid()) {
            logUnlessCancelled(err);
            continue;
        }
        VXPhotoLocation* location = nullptr;
        err = VXPhotoLocationFactory::initialize(key, &location);
        if (err == kVXNoErr && location)
            locations.append(location);
        else
            logUnlessCancelled(err);
    }
    VXResult result = kVXNoErr;
    if (!locations.isEmpty()) result = openPhotoLocations(locations);
    // Each location carries one reference from the factory, and it is given back only after the
    // dispatch has returned. The routes below borrow the locations; code that keeps one longer
    // must take its own reference.
    for (VXPhotoLocation* location : locations)
        location->Release();
    return result;
}

VXResult BLCtrlr::openPhotoLocations(const QList<VXPhotoLocation*>& locations) {
    // The count decides the route. In the HDR product one photo is opened for editing while three
    // go to createHdr as one merge. In the resize, effects and portrait products three photos open
    // nothing and still return kVXNoErr. The merge and noise routes return early, so they skip the
    // recent-photo step at the end; a merge adds its result instead of its sources.
    VXPhotoLocation* single = locations.size() == 1 ? locations.first() : nullptr;
    VXResult result = kVXNoErr;
    if (isHDRModule()) {
        if (!single) return createHdr(locations);
        result = openSingleForHdr(single);
    } else if (isResizeModule()) {
        if (!single) return kVXNoErr;
        result = openSingleForResize(single);
    } else if (isEffectsModule()) {
        if (!single) return kVXNoErr;
        result = openSingleForEffects(single);
    } else if (isPortraitModule()) {
        if (!single) return kVXNoErr;
        result = openSingleForPortrait(single);
    } else if (isNoiseModule()) {
        return openInStandaloneEdit(locations);
    } else {
        return kVXNoErr;
    }
    if (single) addRecentPhoto(single->key());
    return result;
}

VXResult BLCtrlr::openRecentPhoto(const VXExploreKey& key) {
    VXPhotoLocation* location = nullptr;
    const VXResult err = VXPhotoLocationFactory::initialize(key, &location);
    if (err != kVXNoErr || !location) {
        logUnlessCancelled(err);
        return err;
    }
    const VXResult result = openPhotoLocations({location});
    location->Release();
    return result;
}

VXResult BLCtrlr::openSamplePhoto() {
    const QString sample = SXHostConfig::sharedInstance()->samplesFolderPath();
    if (sample.isEmpty()) {
        static std::atomic<bool> logged{false};
        return lightNotBuilt(logged, "The sample photo of this product (no extras installed)");
    }
    // The sample path is a folder, so it is expanded like a dropped one. The number of supported
    // photos in it then decides the route, just as it does for the user's own photos.
    return openPhotosForHdr({sample});
}

VXResult BLCtrlr::openSingleForHdr(VXPhotoLocation* location) {
    if (!location) return kVXNoErr;
    // HDR passes an empty personality, where effects and portrait name their module. The
    // intermediate is saved only when the catalog application is not hosting.
    return editPhoto(location, QString(), !hostIsLightroom());
}

VXResult BLCtrlr::openSingleForEffects(VXPhotoLocation* location) {
    if (!location) return kVXNoErr;
    return editPhoto(location, moduleID(kVXKMFPluginIDChromix), false);
}

VXResult BLCtrlr::openSingleForPortrait(VXPhotoLocation* location) {
    if (!location) return kVXNoErr;
    return editPhoto(location, moduleID(kVXKMFPluginIDTovani), false);
}

VXResult BLCtrlr::openSingleForResize(VXPhotoLocation* location) {
    if (!location) return kVXNoErr;
    SXPluginSwitchInfo info(mPluginID);
    info.addPhotoLocation(location, false, false);
    return switchToPlugin(info);
}

VXResult BLCtrlr::openInStandaloneEdit(const QList<VXPhotoLocation*>& locations) {
    // Without setupStandaloneEdit nothing opens, not even a single photo. A single photo then goes
    // straight to the edit module and leaves the strip's list as it was; only two or more replace
    // the list.
    if (!mStandaloneItems || !mStandaloneLeader || locations.isEmpty()) return kVXNoErr;
    const QString personality = moduleID(kVXKMFPluginIDHushel);
    if (locations.size() == 1) return editPhoto(locations.first(), personality, false);
    // The main window's strip shows the photos being edited (those whose
    // files are there), one picked at a time.
    QList<VXExploreKey> keys;
    for (VXPhotoLocation* location : locations)
        if (location) keys << location->key();
    // Clearing first makes the new selection replace the previous one instead of joining it. The
    // result view is handed to the leader after the load, so that it is taken from the new
    // contents. A load error is logged but does not stop the edit run below.
    mStandaloneItems->clear();
    if (VXResult err = mStandaloneItems->load(keys)) logUnlessCancelled(err);
    mStandaloneLeader->setResultView(mStandaloneItems->resultView());
    if (mHost) mHost->setFilmstripVisible(true);
    // The photos open the way a single one does: an edit run of the edit
    // module under the product's personality (the first shown), which Done
    // and Cancel end on the start page. The product's own module id names
    // no module of this program (a switch to it left every photo unopened);
    // a pick in the strip then changes the photo inside the edit module.
    QList<VXPhotoLocation*> photos = locations;
    photos.removeAll(nullptr);
    return photos.isEmpty() ? kVXNoErr : editPhotos(photos, personality, false);
}

VXResult BLCtrlr::editPhoto(VXPhotoLocation* location, const QString& personality, bool saveIntermediate) {
    // Single opens also pass through the virtual editPhotos, so one override there catches every
    // edit request of this class.
    return editPhotos({location}, personality, saveIntermediate);
}

VXResult BLCtrlr::editPhotos(const QList<VXPhotoLocation*>& locations, const QString& personality,
                             bool saveIntermediate) {
    // The edit module answers for itself (not built in this build: 1025).
    return SXPluginMgr::instance()->editPhotos(locations, personality, saveIntermediate);
}

VXResult BLCtrlr::switchToPlugin(SXPluginSwitchInfo& info) {
    if (SXPluginMgr::instance()->switchToPlugin(info)) return kVXNoErr;
    static std::atomic<bool> logged{false};
    return lightNotBuilt(logged, "The module of this product");
}

// ---------------------------------------------------------------- HDR and batches

VXResult BLCtrlr::createHdr(const QList<VXPhotoLocation*>& locations) {
    QList<VXExploreKey> keys;
    for (VXPhotoLocation* location : locations)
        if (location) keys << location->key();
    BLHDRMgr manager;
    manager.setHost(mHost);
    manager.setPhotoKeys(keys);
    // The new photo joins the recent photos.
    connect(&manager, &BLHDRMgr::successSelectKey, this,
            [this](const VXExploreKey& key) { addRecentPhoto(key); });
    const VXResult result = manager.createHdr(mHost ? mHost->mainWindow() : nullptr);
    // Leaving the merge dialog is no failure for callers that open photos. createHdrFromPaths does
    // pass kVXErrCancelled on, so its caller can tell a cancel from a finished merge.
    return result == kVXErrCancelled ? kVXNoErr : result;
}

VXResult
BLCtrlr::createHdrFromPaths(const QStringList& paths,
                            const std::function<void(const QString&, const VXExploreKey&)>& completion) {
    BLHDRMgr manager;
    manager.setHost(mHost);
    // Paths that are refused end the call before the merge starts, and the completion is not
    // called from here. Nothing is connected to the recent list on this route; what happens to the
    // result is left to the completion.
    if (VXResult err = manager.setPhotoPaths(paths)) return err;
    return manager.createHdr(mHost ? mHost->mainWindow() : nullptr, completion);
}

VXResult BLCtrlr::runHdrBatch() {
    BRHDRBatchMgr batch;
    batch.setHost(mHost);
    const VXResult result = batch.runBatch();
    // The run ends in words, as the portrait and noise batches do: how many
    // series were found and made, and the new photos' names. A failure has
    // had its own box; a chooser left without a folder made nothing to tell.
    if (result == kVXNoErr && batch.hadFolders() && !batch.logLines().isEmpty()) {
        QStringList names;
        for (const VXQtPath& path : batch.mCreatedPaths)
            names << QDir::toNativeSeparators(path.toString());
        TessolMessageBox box(QMessageBox::Information, tr("HDR Batch"), batch.logLines().last(),
                             QMessageBox::Ok, mHost ? mHost->mainWindow() : nullptr);
        if (!names.isEmpty()) box.setInformativeText(names.join(QLatin1Char('\n')));
        box.exec();
    }
    // The new photos join the recent photos.
    VXRefOwner<VXExploreService> catalog(VXExploreService::sharedInstanceAddRef());
    // This runs whatever the result was, so photos finished before a batch failed are still
    // recorded. They are added in creation order, which leaves the last one as the newest entry.
    // Without a catalog no key can be found and the loop ends at once.
    for (const VXQtPath& path : batch.mCreatedPaths) {
        if (!catalog) break;
        bool found = false;
        VXResult err = catalog->discoverPhoto(path, &found);
        VXExploreKey key;
        if (!err) err = catalog->keyFromPath(path, &key);
        if (err == kVXNoErr && key.isValid())
            addRecentPhoto(key);
        else
            logUnlessCancelled(err);
    }
    return result;
}

VXResult BLCtrlr::runPortraitBatch() {
    return runPhotoBatch(false);
}

VXResult BLCtrlr::runNoiseBatch() {
    return runPhotoBatch(true);
}

// The flag picks the kind of batch, while addRecentPhoto looks at the controller's module id. In
// the noise product it turns every key away, so the recent list stays unchanged there.
VXResult BLCtrlr::runPhotoBatch(bool noise) {
    BRPortraitBatchMgr batch(noise ? BRBatchKind::kNoise : BRBatchKind::kPortrait);
    const VXResult result = batch.run(mHost ? mHost->mainWindow() : nullptr);
    // The new photos join the recent photos (the last one first).
    const QStringList made = batch.succeededOutputs();
    if (!made.isEmpty()) {
        VXRefOwner<VXExploreService> catalog(VXExploreService::sharedInstanceAddRef());
        for (const QString& path : made) {
            if (!catalog) break;
            bool found = false;
            VXResult err = catalog->discoverPhoto(VXQtPath(path), &found);
            VXExploreKey key;
            if (!err) err = catalog->keyFromPath(VXQtPath(path), &key);
            if (err == kVXNoErr && key.isValid())
                addRecentPhoto(key);
            else
                logUnlessCancelled(err);
        }
    }
    return result;
}

// ---------------------------------------------------------------- recent photos

void BLCtrlr::setHostIsLightroomForTesting(int state) {
    gLightroomForTesting.store(state);
}

bool BLCtrlr::hostIsLightroom() {
    const int forced = gLightroomForTesting.load();
    if (forced >= 0) return forced != 0;
    SXConduitMgr* conduit = SXConduitMgr::instance();
    return conduit && conduit->isHostLightroom();
}

void BLCtrlr::addRecentPhoto(const VXExploreKey& key) {
    // This one test guards the recent list for all callers, so they can pass any key without
    // asking first. A key turned away here also sends no signal and leaves the export folder
    // alone.
    if (isNoiseModule() || hostIsLightroom() || !key.isValid()) return;
    SXSettings* settings = SXSettings::sharedInstance();
    settings->addRecentItem(key);
    // Sent after the settings hold the new key, so a receiver that reads the list in response
    // finds it there.
    emit updateRecentFileSignal(key);
    VXPhotoLocation* location = nullptr;
    const VXResult err = VXPhotoLocationFactory::initialize(key, &location);
    if (err != kVXNoErr || !location) {
        logUnlessCancelled(err);
        return;
    }
    // The export folder follows the photo opened last: after /photos/trip/a.jpg it is
    // /photos/trip.
    settings->setLastQuickExportDir(QFileInfo(location->path().toString()).absolutePath());
    location->Release();
}

QList<VXExploreKey> BLCtrlr::existingRecentKeys() {
    SXSettings* settings = SXSettings::sharedInstance();
    QList<VXExploreKey> kept;
    for (const VXExploreKey& key : settings->recentList()) {
        VXPhotoLocation* location = nullptr;
        const VXResult err = VXPhotoLocationFactory::initialize(key, &location);
        if (err != kVXNoErr || !location) {
            logUnlessCancelled(err);
            continue;
        }
        if (QFileInfo::exists(location->path().toString())) kept.append(key);
        location->Release();
    }
    // The list is compared first so that settings are written only when an entry was dropped. An
    // entry whose location cannot be made is dropped like one whose file is gone; the order of the
    // rest is kept.
    if (kept != settings->recentList()) settings->setRecentList(kept);
    return kept;
}

bool BLCtrlr::removeRecentPhoto(const VXExploreKey& key) {
    VXPhotoLocation* location = nullptr;
    const VXResult err = VXPhotoLocationFactory::initialize(key, &location);
    if (err != kVXNoErr || !location) {
        logUnlessCancelled(err);
        return false;
    }
    // The path is copied out because the location may be gone after Release, and it is still
    // needed for the checks before and after the delete.
    const VXQtPath path = location->path();
    location->Release();
    if (QFileInfo::exists(path.toString())) {
        SXFileOpLocation file = SXFileOpLocation::forPath(path);
        // The location is built from the path alone, so the catalog key is added by hand to tie
        // the file operation to the catalog's entry.
        file.key = key;
        const VXResult deleted = SXFileOpService::instance()->deleteGroups(
            SXFileUtils::createFileOpItemGroups({file}, VXQtPath(), nullptr));
        // Declined or failed: the photo stays, and so does its entry.
        if (deleted != kVXNoErr || QFileInfo::exists(path.toString())) {
            logUnlessCancelled(deleted);
            return false;
        }
    }
    QList<VXExploreKey> list = SXSettings::sharedInstance()->recentList();
    list.removeAll(key);
    SXSettings::sharedInstance()->setRecentList(list);
    return true;
}

void BLCtrlr::photoCacheUpdated(const VXExploreKey& key) {
    if (!key.isValid()) return;
    // The same signal serves for new entries and for changed images, so receivers must expect keys
    // they already show. It is sent in the noise product too, although that product keeps no
    // recent list.
    emit updateRecentFileSignal(key);
    if (mStandaloneLeader) VXStandaloneEditFilmstripLeader::refreshKey(key);
}

VXResult BLCtrlr::showPhotoLocation(const VXExploreKey& key) {
    VXPhotoLocation* location = nullptr;
    const VXResult err = VXPhotoLocationFactory::initialize(key, &location);
    if (err != kVXNoErr || !location) {
        logUnlessCancelled(err);
        return err;
    }
    const QString path = location->path().toString();
    location->Release();
    return path.isEmpty() ? kVXNoErr : SXUtils::showInExplorer(path);
}

// ---------------------------------------------------------------- drops and the rest

bool BLCtrlr::canOpenDroppedUrls(const QList<QUrl>& urls) const {
    if (urls.isEmpty()) return false;
    const bool many = isHDRModule() || isNoiseModule();
    auto local = [](const QUrl& url, QFileInfo* info) {
        if (!url.isLocalFile()) return false;
        *info = QFileInfo(url.toLocalFile());
        return true;
    };
    if (urls.size() == 1) {
        QFileInfo info;
        // Addresses that are not local files are refused before the disk is looked at, since the
        // opening code works on paths.
        if (!local(urls.first(), &info)) return false;
        // A link is not followed: a dropped link to a folder is no folder.
        if (info.isDir() && !info.isSymLink()) return many;
        // A link to a folder skips the test above and fails here, because it is not a file.
        return info.isFile() && SXImageFormatList::isSupportedExtension(info.suffix());
    }
    if (!many) return false;
    // A drop of several is all or nothing: one folder, remote address or unsupported extension
    // refuses the whole drop. So two folders are refused even in the HDR product, which takes one
    // folder by itself.
    for (const QUrl& url : urls) {
        QFileInfo info;
        if (!local(url, &info) || !info.isFile() || !SXImageFormatList::isSupportedExtension(info.suffix()))
            return false;
    }
    return true;
}

void BLCtrlr::closeMainWindow() {
    if (QWidget* window = mHost ? mHost->mainWindow() : nullptr) window->close();
}

void BLCtrlr::deleteTemporaryLightroomFile() {
    if (!mLightroomKey.isValid()) return;
    VXPhotoLocation* location = nullptr;
    const VXResult err = VXPhotoLocationFactory::initialize(mLightroomKey, &location);
    // The hand-off is over whatever happens below: a later call must never
    // delete whatever photo has that key by then.
    mLightroomKey = VXExploreKey();
    if (err != kVXNoErr || !location) {
        logUnlessCancelled(err);
        return;
    }
    const VXQtPath photo = location->path();
    location->Release();
    const QFileInfo info(photo.toString());
    // completeBaseName cuts only the last extension: for /tmp/a.b.tif the sidecar is
    // /tmp/a.b.varnel.
    const QString sidecar = info.dir().filePath(info.completeBaseName() + QStringLiteral(".varnel"));
    const struct {
        QString path;
        const char* kind;
    } files[] = {{photo.toString(), "vxphoto"}, {sidecar, "sidecar"}};
    // The two files are handled separately, so a missing or locked photo does not keep the sidecar
    // from being deleted. Failures are only logged, because the key is already cleared and no
    // later call will try again.
    for (const auto& file : files) {
        if (!QFileInfo::exists(file.path)) {
            VXLogWithParams(1, "BLCtrlr", 1059, "deleteTemporaryLightroomFile - Could not find %s file: %s",
                            file.kind, QFile::encodeName(file.path).constData());
            continue;
        }
        if (const VXResult removed = VXQtPathUtils::deleteItem(VXQtPath(file.path))) {
            VXLogWithParams(1, "BLCtrlr", removed,
                            "deleteTemporaryLightroomFile - Could not delete %s file: %s", file.kind,
                            QFile::encodeName(file.path).constData());
            logUnlessCancelled(removed);
        }
    }
}

#include "moc_blctrlr.cpp"
