// The resize controller's export entries, its saved settings and presets:
// the photo being resized rendered for export, export with presets through
// the export manager, quick export through the plug-in, the current
// settings as a property list, updating a preset and the menus' states.

#include <QMessageBox>

#include "GXModel.h"
#include "GXStackSettings.h"
#include "gxcontroller.h"

#include <QFileInfo>
#include "pcpixelcreator.h"
#include "sxexportmgr.h"
#include "vx/moduleframework/KMFExportItem.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "SXDoc.h"
#include "sxexportphoto.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/framework/VXCorePixelCreator.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/framework/IVXNDServiceQItemModel.h"
#include "vx/framework/IVXPreferences.h"
#include "vx/framework/VXNDUndoCmdSaveSettings.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolNDPresetDialogs.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"
#include "VXCoreDocExporter.h"
#include "vxassetmodelcategory.h"

namespace {

QString growixID() {
    return QString::fromStdString(VXCFStringToStd(kVXKMFPluginIDGrowix));
}

} // namespace

// ---- rendering the photo for export ----

VXResult GXController::renderFullSizePixels(bool wholeImage, KMFDoc* into, VXImageRef* outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!into) into = mDoc;
    VXDocRef native = into ? into->document() : nullptr;
    if (!native) return VX_LOG_EVENT(kVXErrNullObject);
    GXStackCtrlr* stack = mStackCtrlr.get();
    GXModel* model = stack ? stack->model() : nullptr;
    if (!model) return VX_LOG_EVENT(kVXErrNullObject);

    const bool tiling = model->tilingEnabled();
    if (wholeImage) model->setTilingEnabled(false);
    struct TilingBack {
        GXModel* model;
        bool on;
        ~TilingBack() { model->setTilingEnabled(on); }
    } back{model, tiling};

    GXStackCtrlr* copy = nullptr;
    if (VXResult err = stack->cloneFromArchive(&copy, false, false)) return err; // logged there
    GXStackCtrlrOwner clone(copy);
    // The copy renders the document's pixels itself where it can.
    clone.get()->setDocumentOutput(into->colorProfile(), VXDocGetDepth(native));
    VXCorePixelJobOwner job(new VXCorePixelJob(
        clone.get(), VXCoreStackCreateImageParams(1.0f, QStringLiteral("createVXImage100"))));
    VXCorePixelCreator* creator = PCPixelCreator::instance();
    VXResult err = renderJob(creator, job.get(), mHost ? mHost->mainWindow() : nullptr, tr("Rendering"));
    clone.get()->prepareToClose();
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    VXImageOwner rendered(job.get()->copyImage());
    if (!rendered) return VX_LOG_EVENT(kVXErrNullObject);
    const bool converted = clone.get()->isDocumentOutput(rendered.get());
    // The job and the copy let go of the render, so the conversion can
    // reuse its memory instead of making a second full-size image.
    job.reset();
    clone.reset();
    // The stack renders in its working space; the document's own profile
    // takes the pixels back (the stack's own profile is the photo's, so the
    // job converts nothing by itself) unless the render did it already.
    return GXStackCtrlr::createDocumentPixels(std::move(rendered), converted ? nullptr : into->colorProfile(),
                                              converted ? 0 : VXDocGetDepth(native), outImage);
}

VXResult GXController::renderCurrentForExport(VXDoc** outDoc) {
    if (!outDoc) return VX_LOG_EVENT(kVXErrInternal);
    *outDoc = nullptr;
    VXDocRef native = mDoc ? mDoc->document() : nullptr;
    if (!native) return VX_LOG_EVENT(kVXErrNullObject);
    GXModel* model = mStackCtrlr ? mStackCtrlr.get()->model() : nullptr;
    if (!model) return VX_LOG_EVENT(kVXErrNullObject);

    VXImageOwner pixels;
    if (VXResult err = renderFullSizePixels(true, nullptr, pixels.out())) return err;
    // A document without a profile of its own keeps the working profile the
    // render left the pixels in.
    VXColorProfileRef profile = mDoc->colorProfile();
    VXColorProfileOwner working;
    if (!profile && VXColorProfileCreateStandard(kVXColorProfileProPhoto22, working.out()) == kVXNoErr)
        profile = working.get();
    // The photo's metadata goes with it (the export's metadata step keeps
    // or drops its parts as the preset says).
    VXMetaDataOwner metadata;
    if (VXMetaDataRef own = VXDocGetMetaData(native))
        if (VXResult err = VXMetaDataCreateCopy(own, metadata.out())) return VX_LOG_EVENT(err);
    VXDocOwner doc;
    if (VXResult err =
            VXCoreDocExporter::createDocFromImage(pixels.get(), profile, metadata.get(), doc.out()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (!doc) return VX_LOG_EVENT(kVXErrNoMemory);
    // One flat layer: its pixels are the composite too, which the export
    // shares as they are instead of rendering the layer again.
    VXDocSetCompositeImage(doc.get(), pixels.get());
    if (VXResult err =
            GXStackCtrlr::updateDocumentForOutput(doc.get(), VXImageGetBounds(pixels.get()), model))
        return err;
    // The name the export shows and names files after: the photo's own,
    // else its file's.
    std::string name = VXDocGetName(native);
    if (name.empty()) name = mDoc->path().filename().toStdString();
    VXDocSetName(doc.get(), name.c_str());
    *outDoc = doc.release();
    return kVXNoErr;
}

// ---- export ----

namespace {

// The file of the photo being resized: the one it was opened from (in
// single-edit mode the module edits an unsaved copy that has no file of
// its own), else the document's own; empty when neither is known.
VXQtPath sourceFileOf(KMFDoc* doc) {
    if (!doc) return VXQtPath();
    const VXQtPath source = doc->sourcePath();
    return source.isEmpty() ? doc->path() : source;
}

// The current photo as the last of the export photos, with its document
// and the module's settings.
VXResult exportPhotosForCurrent(IGXControllerPlugin* plugin, KMFDoc* doc,
                                std::vector<SXExportOwner<SXExportPhoto>>* photos) {
    // Without the host's filmstrip there is no selection: the current photo
    // alone.
    SXExportOwner<SXExportPhoto> current(new SXExportPhoto());
    if (plugin) {
        // The photo's key names it in the log and the file names.
        current.get()->mKey = VXExploreKey(plugin->currentPhotoKey());
    }
    // The rendered document has no file: the photo's own location is what
    // destinations beside the original and the file names go by.
    if (const VXQtPath source = sourceFileOf(doc); !source.isEmpty()) {
        VXPhotoLocation* location = VXPhotoLocation::createWithKey(current.get()->mKey, source);
        current.get()->setLocation(location);
        if (location) location->Release();
    }
    if (plugin) {
        VXDoc* doc = nullptr;
        VXResult err = plugin->createNativeDoc(&doc);
        if (err == kVXErrCancelled) return err;
        if (err && err != kVXErrNotSupported) return VX_LOG_EVENT(err);
        if (doc) {
            current.get()->setDoc(doc);
            VXDocRelease(doc);
        }
        CFDataRef data = nullptr;
        err = plugin->makeCurrentNonDestructiveSettings(&data);
        if (err == kVXErrCancelled) return err;
        if (err && err != kVXErrNotSupported) return VX_LOG_EVENT(err);
        if (data) {
            current.get()->setPluginSettings(growixID(), data);
            CFRelease(data);
        }
    }
    photos->push_back(std::move(current));
    return kVXNoErr;
}

// The photos selected in the host's filmstrip other than the current one,
// in the filmstrip's order; none when it cannot act. A copy being edited
// stands for the photo it was made of, which the filmstrip still selects.
QList<VXExploreKey> otherSelectedKeys(KMFHost* host, KMFDoc* doc, const VXExploreKey& current) {
    QList<VXExploreKey> keys;
    KMFFilmstrip* strip = host ? host->filmstrip() : nullptr;
    if (!strip || !strip->isAvailable()) return keys;
    const auto* edited = dynamic_cast<const SXDoc*>(doc);
    const VXExploreKey madeFrom = edited ? edited->sourceKey() : VXExploreKey();
    for (const VXExploreKey& key : strip->sortedSelectionKeys())
        if (key.isValid() && key != current && key != madeFrom && !keys.contains(key)) keys.append(key);
    return keys;
}

// Those photos after the current one, as the export takes catalog photos:
// their own files and settings.
VXResult addFilmstripSelection(KMFHost* host, KMFDoc* doc, const VXExploreKey& current,
                               std::vector<SXExportOwner<SXExportPhoto>>* photos) {
    const QList<VXExploreKey> keys = otherSelectedKeys(host, doc, current);
    if (keys.isEmpty()) return kVXNoErr;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrNullObject); // selected photos would go unexported
    // The photo being edited goes out once, as its rendering: an edit copy
    // has a key of its own while the filmstrip still selects the photo the
    // copy was made of.
    VXQtPath currentFile;
    if (!photos->empty() && photos->front().get()->path(&currentFile) != kVXNoErr) currentFile = VXQtPath();
    const QString currentPath =
        currentFile.isEmpty() ? QString() : QFileInfo(currentFile.toString()).absoluteFilePath();
    for (const VXExploreKey& key : keys) {
        VXQtPath path;
        if (VXResult err = catalog->pathForKey(key, &path)) {
            if (err == kVXErrCancelled) return err;
            VX_LOG_EVENT(err); // the others are still exported
            continue;
        }
        if (!currentPath.isEmpty() && QFileInfo(path.toString()).absoluteFilePath() == currentPath) continue;
        VXPhotoLocation* location = VXPhotoLocation::createWithKey(key, path);
        SXExportPhoto* photo = nullptr;
        const VXResult err = SXExportMgr::instance()->createExportPhoto(location, &photo);
        if (location) location->Release();
        if (err == kVXErrCancelled) {
            if (photo) photo->Release();
            return err;
        }
        if (photo) photos->push_back(SXExportOwner<SXExportPhoto>(photo));
    }
    return kVXNoErr;
}

std::vector<SXExportPhoto*> borrowed(const std::vector<SXExportOwner<SXExportPhoto>>& photos) {
    std::vector<SXExportPhoto*> out;
    for (const auto& p : photos)
        out.push_back(p.get());
    return out;
}

} // namespace

void GXController::onExport() {
    // The current photo rendered with the module's settings first (a failed
    // render still hands the photo over, by its key), then the other photos
    // selected in the host's filmstrip.
    const VXExploreKey current = mPlugin ? VXExploreKey(mPlugin->currentPhotoKey()) : VXExploreKey();
    std::vector<SXExportOwner<SXExportPhoto>> rendered;
    const VXResult err = exportPhotosForCurrent(mPlugin, mDoc, &rendered);
    if (err == kVXErrCancelled) return;
    SXExportPhoto* photo = rendered.empty() ? nullptr : rendered.front().get();
    QList<KMFExportItem> items;
    // The photo's file goes with its rendering (the dialog's destinations
    // beside the original and its file names need it).
    items.append(KMFExportItem{current, nullptr, photo ? photo->mDoc : nullptr, nullptr,
                               sourceFileOf(mDoc).toString()});
    for (const VXExploreKey& key : otherSelectedKeys(mHost, mDoc, current))
        items.append(KMFExportItem{key, nullptr, nullptr, nullptr, QString()});
    QList<KMFExportItem*> pointers;
    for (KMFExportItem& item : items)
        pointers.append(&item);
    if (mHost) mHost->exportPhotos(pointers, true, true); // the host tells the user of a failure
}

void GXController::onExportWithPreset(const QString& presetId) {
    SXSettings* settings = SXSettings::sharedInstance();
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    const bool background = settings && config && config->isNotEffectsHDRPortraitOrNoise()
                                ? settings->exportInBackground()
                                : false;
    std::vector<SXExportOwner<SXExportPhoto>> photos;
    if (exportPhotosForCurrent(mPlugin, mDoc, &photos)) return;
    if (addFilmstripSelection(mHost, mDoc, photos.front().get()->mKey, &photos)) return;
    // The module's screen does not show the new files (a preset may write
    // into a subfolder of its own): the export says what it wrote where.
    const VXResult err = SXExportMgr::instance()->exportWithPresets(
        borrowed(photos), QStringList{presetId}, background, mHost ? mHost->mainWindow() : nullptr, true);
    (void)err; // logged where it failed
}

void GXController::onExportWithPreviousSlot() {
    QStringList presets;
    bool background = false;
    if (!SXExportMgr::instance()->getEnabledPresets(&presets, &background)) return;
    std::vector<SXExportOwner<SXExportPhoto>> photos;
    if (exportPhotosForCurrent(mPlugin, mDoc, &photos)) return;
    if (addFilmstripSelection(mHost, mDoc, photos.front().get()->mKey, &photos)) return;
    SXExportMgr::instance()->exportWithPresets(borrowed(photos), presets, background,
                                               mHost ? mHost->mainWindow() : nullptr, true);
}

VXResult GXController::onQuickExport() {
    const VXResult err = mPlugin ? mPlugin->quickExport() : VX_LOG_EVENT(kVXErrNullObject);
    if (err && err != kVXErrCancelled)
        TessolMessageBox::critical(dialogParent(), tr("Quick Export"),
                                   tr("Quick Export failed with error %1.").arg(err), QMessageBox::Ok);
    return err;
}

// ---- saved settings and presets ----

VXResult GXController::settingsData(CFDataRef* outData) {
    if (!outData) return VX_LOG_EVENT(kVXErrInternal);
    *outData = nullptr;
    GXStackCtrlr* stack = mStackCtrlr.get();
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    GXStackSettingsOwner delegate(new GXStackSettings({QString::fromLatin1(PCModel::kGroupResize)}));
    if (VXResult err = stack->fillStackSettings(delegate.get())) return err; // logged there
    CFDataRef archive = nullptr;
    if (VXResult err = stack->createArchive(delegate.get(), archive))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    CFRef<CFDataRef> held(archive);
    CFRef<CFPropertyListRef> dict(
        CFPropertyListCreateWithData(nullptr, held.get(), kCFPropertyListImmutable, nullptr, nullptr));
    if (!dict || CFGetTypeID(dict.get()) != CFDictionaryGetTypeID()) return VX_LOG_EVENT(kVXErrBadArgument);
    *outData = CFPropertyListCreateData(nullptr, dict.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    if (!*outData) return VX_LOG_EVENT(kVXErrBadArgument);
    return kVXNoErr;
}

QStringList GXController::presetPluginIDs() const {
    IVXPresetBrowser* browser = mPlugin ? mPlugin->presetBrowser() : nullptr;
    const QStringList filter = browser ? browser->getPluginFilter() : QStringList();
    return filter.isEmpty() ? QStringList{growixID()} : filter;
}

VXResult GXController::savePreset() {
    // The categories the browser lists for the module; the dialog makes a
    // new one among them (it gets the same plug-in ids).
    // The panes' saved styles (Film Grain, Sharpening) are categories of the
    // module too, of the style usage: they hold no resize presets and are
    // left out.
    VXAssetModelCategory categories;
    const QStringList ids = presetPluginIDs();
    categories.addPluginIDs(ids);
    categories.reloadWithFilter([ids](VXNDPresetCategory* category) {
        if (!category || category->usage() == kVXNDUsageStyle) return false;
        for (const QString& id : category->pluginIDs())
            if (ids.contains(id)) return true;
        return false;
    });
    TessolNDSavePresetDialog dialog;
    SXSettings::rememberSavePresetDialog(&dialog);
    dialog.setCategoryModel(&categories);
    IVXPreferences* preferences = mHost ? mHost->settingsWrapper() : nullptr;
    if (!preferences) return kVXErrNullObject;
    GXStackCtrlr* stack = mStackCtrlr.get();
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    GXStackSettingsOwner described(new GXStackSettings());
    if (VXResult err = stack->fillStackSettings(described.get())) return err; // logged there
    const QString saveCategory = QLatin1String(VXPreferenceKeys::kResizeSettingsSaveCategory);
    VXExploreKey last;
    if (preferences->keyValue(saveCategory, &last) == kVXNoErr && last.isValid())
        dialog.setSelectedCategory(last.value());
    if (dialog.exec() != QDialog::Accepted) return kVXErrCancelled;
    if (VXResult err =
            preferences->setKeyValue(saveCategory, IVXNDServiceQItemModel::keyForUUID(dialog.categoryUUID())))
        VX_LOG_EVENT(err); // the preset is still saved
    CFDataRef data = nullptr;
    if (VXResult err = settingsArchive(&data)) return err;
    CFRef<CFDataRef> archive(data);
    if (!data) return VX_LOG_EVENT(kVXErrNullObject);
    if (!mUndoStack) return VX_LOG_EVENT(kVXErrNullObject);
    auto* command = new VXNDUndoCmdSaveSettings(
        dialog.presetName(), {growixID()}, dialog.categoryUUID(),
        QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data))),
        dialog.presetUUID());
    mUndoStack->push(command);
    // A save that failed (logged there) marks the command obsolete and the
    // stack drops it: the step is on the stack exactly when it saved.
    const int top = mUndoStack->index() - 1;
    if (top < 0 || mUndoStack->command(top) != command) return kVXErrInternal;
    return command->result();
}

VXResult GXController::updatePreset(const QString& presetIdIn) {
    QString presetId = presetIdIn;
    if (presetId.isEmpty()) {
        if (mPlugin && mPlugin->presetBrowser()) {
            presetId = mPlugin->presetBrowser()->selectedPresetId();
            if (presetId.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound); // nothing selected
        } else {
            presetId = choosePreset(tr("Update Preset"));
            if (presetId.isEmpty()) return kVXErrCancelled; // none chosen
        }
    }
    if (!mStackCtrlr) return VX_LOG_EVENT(kVXErrNullObject);
    GXStackSettingsOwner described(new GXStackSettings());
    VXResult err = mStackCtrlr.get()->fillStackSettings(described.get());
    if (err) return err; // logged there
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return VX_LOG_EVENT(kVXErrNullObject);
    VXNDPresetOwner preset;
    err = service->getPresetCopy(presetId, preset.out());
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (!preset.get()) return VX_LOG_EVENT(kVXErrNotFound);
    TessolNDUpdatePresetDialog dialog(dialogParent());
    SXSettings::rememberUpdatePresetDialog(&dialog);
    dialog.setPresetName(preset.get()->name());
    if (dialog.exec() != QDialog::Accepted) return kVXErrCancelled;
    CFDataRef data = nullptr;
    if ((err = settingsArchive(&data))) return err;
    CFRef<CFDataRef> archive(data);
    if (!data) return VX_LOG_EVENT(kVXErrNullObject);
    preset.get()->setData(
        QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data))));
    err = service->savePreset(preset.get(), true, QString());
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

VXResult GXController::settingsArchive(CFDataRef* outData) {
    *outData = nullptr;
    GXStackCtrlr* stack = mStackCtrlr.get();
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    GXStackSettingsOwner delegate(new GXStackSettings({QString::fromLatin1(PCModel::kGroupResize)}));
    if (VXResult err = stack->fillStackSettings(delegate.get())) return err;
    if (VXResult err = stack->createArchive(delegate.get(), *outData))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

void GXController::menuItemStates(std::map<int32_t, bool>* states) {
    if (!states) return;
    bool includeResize = false, hasCrop = false, hasSettings = false;
    if (GXStackCtrlr* stack = mStackCtrlr.get()) {
        GXStackSettingsOwner delegate(new GXStackSettings());
        if (stack->fillStackSettings(delegate.get()) == kVXNoErr) {
            includeResize = delegate.get()->mIncludeResizeGroup;
            hasCrop = delegate.get()->mCropped;
            hasSettings = delegate.get()->hasSettings();
        }
    } else {
        // Without a photo in the module none of its commands can act.
        for (auto& [id, state] : *states)
            if (id == 1 || id == 5 || id == 10 || id == 23 || id == 24 || id == 25 || id == 30) state = false;
        return;
    }
    // A preset command acts on the browser's selection, else on one the
    // user picks among the module's presets.
    bool selected = false;
    for (const auto& [id, state] : *states)
        if (id == 24 || id == 25 || id == 30) selected = canChoosePreset();
    for (auto& [id, state] : *states) {
        if (!mDocumentEnabled) {
            state = false;
            continue;
        }
        switch (id) {
        case 1:
        case 23:
            state = hasSettings;
            break;
        case 5:
            state = includeResize;
            break;
        case 10:
            state = hasCrop;
            break;
        case 24:
            state = selected && hasSettings;
            break;
        case 25:
        case 30:
            state = selected;
            break;
        default:
            break;
        }
    }
}
