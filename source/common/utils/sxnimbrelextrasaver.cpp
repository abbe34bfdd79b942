/*
 * Stores, deletes and lists the extra files of a sync: asset files, profiles and crop presets. A
 * save or delete first reduces the incoming name to one path component, then finds the folder by
 * asset type and changes the disk. Lists held in memory are refreshed only after that, so they can
 * pick up the finished state. Asset kinds get their folder from a collection copied from the asset
 * manager and released again after use. Folder creation is serialised by mFolderLock; file writes
 * are not.
 */
#include "sxnimbrelextrasaver.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSaveFile>
#include <QThread>

#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreFilterDevelop.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFAssetTree.h"
#include "vx/moduleframework/KMFCropPresets.h"

namespace {

const char* const kSaverLog = "SXNimbrelExtraSaver";

// Hands err back unchanged, so a failing check can log and return in one statement. A cancellation
// passes without a log line.
VXResult saverLog(VXResult err, const char* what, const QString& path = QString()) {
    if (err != kVXNoErr && err != kVXErrCancelled)
        VXLogWithParams(kVXLogError, kSaverLog, err, "%s %s", what, qUtf8Printable(path));
    return err;
}

// A name from the servers as one folder or file name of ours; empty when
// nothing usable is left (".", "..", only separators).
QString safeName(const QString& name) {
    return KMFAssetNames::safeComponent(name, QString());
}

// `path` is `folder` or lies inside it, both taken as written and cleaned
// (neither may exist yet) and, for the part that exists, with links
// followed.
bool liesWithin(const QString& path, const QString& folder) {
    // cleanPath resolves ".." in the text, so /x/Borders/../Skies is compared as /x/Skies and
    // fails against /x/Borders. The added slash keeps /x/Borders2 from passing as a child of
    // /x/Borders. An empty folder is refused, which also stops deleteExtra when cropPresetFolder
    // has no answer.
    const QString p = QDir::cleanPath(path), f = QDir::cleanPath(folder);
    if (f.isEmpty() || !(p == f || p.startsWith(f + QLatin1Char('/')))) return false;
    // The deepest existing part of the path must resolve inside the folder's
    // resolved self (a link inside pointing elsewhere does not count).
    QString existing = p;
    // canonicalFilePath is empty for a missing path, so this climbs to a part that exists: for
    // /r/New/Small with only /r on disk it stops at /r.
    while (!existing.isEmpty() && !QFileInfo::exists(existing) && existing != f)
        existing = QFileInfo(existing).absolutePath();
    const QString realFolder = QFileInfo(f).canonicalFilePath();
    const QString realExisting = QFileInfo(existing).canonicalFilePath();
    // While the folder itself does not exist, the text comparison above decides alone; an existing
    // folder with a path that cannot be resolved counts as outside.
    if (realFolder.isEmpty() || realExisting.isEmpty()) return !QFileInfo::exists(f);
    return realExisting == realFolder || realExisting.startsWith(realFolder + QLatin1Char('/'));
}

// QSaveFile puts the data in place only at commit, so a failed or short write leaves an earlier
// file of that name as it was.
VXResult writeExtraFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return saverLog(kVXErrNoWorker, "Could not write", path);
    return kVXNoErr;
}

// The files of a folder with one of the extensions (lower case compared),
// by name; a missing folder lists nothing.
void listExtraFiles(const QString& folder, const QStringList& extensions, QList<VXQtPath>* list,
                    const std::function<bool(const QString&)>& keep = {}) {
    QDir dir(folder);
    // QDir takes an empty path as the current directory, so an empty folder needs its own test.
    if (folder.isEmpty() || !dir.exists()) return;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name)) {
        // suffix() is the part after the last dot, so My.Printer.ICC is found by "icc". The
        // extensions passed in must already be lower case.
        if (!extensions.contains(info.suffix().toLower())) continue;
        if (keep && !keep(info.fileName())) continue;
        list->append(VXQtPath(info.filePath()));
    }
}

bool isICCProfile(const QByteArray& data) {
    VXColorProfileOwner profile;
    // A success code without a profile still counts as no profile.
    return !data.isEmpty() &&
           VXColorProfileCreateWithICCData(data.constData(), size_t(data.size()), profile.out()) ==
               kVXNoErr &&
           profile.get();
}

// The crop presets' list belongs to the GUI thread.
void onAppThread(std::function<void()> work) {
    // On the GUI thread, or without an application object, the work is done before this returns.
    // From another thread it is only queued: the caller may report success before the list
    // changes, so the work must own copies of what it uses.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// categoryFolder takes a plain user flag, so an unknown origin would pass for factory; callers
// test it here before making that flag.
bool originOk(int32_t origin) {
    return origin == kVXNimbrelOriginFactory || origin == kVXNimbrelOriginUser;
}

} // namespace

SXNimbrelExtraSaver::SXNimbrelExtraSaver(KMFAssetMgr* assets) : mAssets(assets) {}

QString SXNimbrelExtraSaver::colorProfileFolder() {
    return SXUtils::userColorProfileFolder();
}

QString SXNimbrelExtraSaver::cameraProfileFolder() {
    return VXCoreFilterRAWDecodeStage2::customCameraProfilesFolder();
}

QString SXNimbrelExtraSaver::cropPresetFolder() {
    const VXQtPath common = VXQtPathUtils::getCommonFolderPath(true);
    return common.isEmpty() ? QString() : QDir(common.toString()).filePath(QStringLiteral("CropTool/Custom"));
}

// Profiles, crop presets and export presets have no kind: they give false with *kind untouched, so
// callers must handle them before they ask for an asset folder. kind may be null when only the
// answer counts.
bool SXNimbrelExtraSaver::assetKind(VXNimbrelAssetType type, KMFAssetKind* kind) {
    KMFAssetKind k;
    switch (type) {
    case kVXNimbrelAssetBorders:
        k = KMFAssetKind::kBorders;
        break;
    case kVXNimbrelAssetTextures:
        k = KMFAssetKind::kTextures;
        break;
    case kVXNimbrelAssetBackgrounds:
        k = KMFAssetKind::kBackgrounds;
        break;
    case kVXNimbrelAssetBrushes:
        k = KMFAssetKind::kBrushShapes;
        break;
    case kVXNimbrelAssetLuts:
        k = KMFAssetKind::kLuts;
        break;
    case kVXNimbrelAssetSunFlares:
        k = KMFAssetKind::kSunFlares;
        break;
    case kVXNimbrelAssetWatermarks:
        k = KMFAssetKind::kWatermarks;
        break;
    case kVXNimbrelAssetSkies:
        k = KMFAssetKind::kSkies;
        break;
    default:
        return false;
    }
    if (kind) *kind = k;
    return true;
}

VXResult SXNimbrelExtraSaver::makeFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) return kVXNoErr;
    QMutexLocker lock(&mFolderLock);
    // Tested again under the lock: two saves into one new folder make it once.
    if (QFileInfo(folder).isDir()) return kVXNoErr;
    // mkpath makes missing parents too, and succeeds if the folder has appeared in the meantime.
    if (!QDir().mkpath(folder)) {
        VXLogWithParams(kVXLogError, kSaverLog, kVXErrNoWorker, "Varnel Sync: Could not create folder %s.\n",
                        qUtf8Printable(folder));
        return kVXErrNoWorker;
    }
    return kVXNoErr;
}

// Works out an asset file's folder without creating it: a small-type file of category Film under
// root R belongs in R/Film/Small. Both pointers must be valid. *folder is set only on success,
// while *kind may be set although a later test fails.
VXResult SXNimbrelExtraSaver::extraFolder(const VXNimbrelExtraInfo& info, QString* folder,
                                          KMFAssetKind* kind) {
    if (!assetKind(info.assetType, kind)) return saverLog(kVXErrNotSupported, "Not an asset kind");
    if (!originOk(info.origin)) return saverLog(kVXErrNullObject, "No category of the origin");
    KMFAssetCollection* collection = nullptr;
    if (VXResult err = KMFAssetMgrCopyCollection(mAssets, *kind, &collection)) return err;
    const QString root = collection->categoryFolder(info.origin == kVXNimbrelOriginUser).toString();
    mAssets->releaseCollection(*kind, collection);
    if (root.isEmpty()) return saverLog(kVXErrNullObject, "No folder of the origin");
    int standard = 0, small = 0;
    KMFAssetSupportTypes(*kind, &standard, &small);
    // small is 0 for a kind without small copies, so a supportType of 0 must not match it.
    const bool isSmall = small != 0 && info.supportType == small;
    if (info.supportType != standard && !isSmall)
        return saverLog(kVXErrNotSupported, "Not a support type of the kind");
    const QString category = safeName(info.categoryName);
    if (category.isEmpty()) return saverLog(kVXErrBadArgument, "Not a category name:", info.categoryName);
    QString path = QDir(root).filePath(category);
    if (isSmall) path += QStringLiteral("/Small");
    if (!liesWithin(path, root)) return saverLog(kVXErrBadArgument, "Outside the extras:", path);
    *folder = path;
    return kVXNoErr;
}

// Profiles must parse as ICC and crop presets must load before the disk is touched; asset files
// are written without a look at their bytes. An existing file of the same name is replaced.
VXResult SXNimbrelExtraSaver::saveExtra(const VXNimbrelExtraInfo& info, const QByteArray& data) {
    const QString fileName = safeName(info.fileName);
    if (fileName.isEmpty()) return saverLog(kVXErrBadArgument, "Not a file name:", info.fileName);
    switch (info.assetType) {
    case kVXNimbrelAssetColorProfiles:
    case kVXNimbrelAssetCameraProfiles: {
        if (!isICCProfile(data)) return saverLog(kVXErrBadMessage, "Not a colour profile:", fileName);
        const bool camera = info.assetType == kVXNimbrelAssetCameraProfiles;
        const QString folder = camera ? cameraProfileFolder() : colorProfileFolder();
        if (folder.isEmpty()) return saverLog(kVXErrNullObject, "No profile folder");
        if (VXResult err = makeFolder(folder)) return err;
        if (VXResult err = writeExtraFile(QDir(folder).filePath(fileName), data)) return err;
        // Comes after the write, so the new file can be picked up.
        if (camera) VXCoreFilterRAWDecodeStage2::loadCustomCameraProfiles(QString());
        return kVXNoErr;
    }
    case kVXNimbrelAssetExportPresets:
        return saverLog(kVXErrNotSupported, "Export presets travel with the presets:", fileName);
    case kVXNimbrelAssetCropPresets: {
        // Checked before anything is written: a file the crop presets
        // cannot read never lands in their folder.
        KMFCropToolData preset;
        if (VXResult err = preset.initWithPresetRawData(data))
            return saverLog(err, "Not a crop preset:", fileName);
        const QString folder = cropPresetFolder();
        if (folder.isEmpty()) return saverLog(kVXErrNullObject, "No crop preset folder");
        if (VXResult err = makeFolder(folder)) return err;
        if (VXResult err = writeExtraFile(QDir(folder).filePath(fileName), data)) return err;
        // preset is captured by value because the lambda may run after this method has returned.
        onAppThread([preset] { KMFCropPresets::getInstance()->AddToCustomList(preset); });
        return kVXNoErr;
    }
    default:
        break;
    }
    // What is left is an asset kind or an unknown type, and extraFolder refuses the latter.
    QString folder;
    KMFAssetKind kind;
    if (VXResult err = extraFolder(info, &folder, &kind)) return err;
    // The category folder first, then its "Small" folder.
    if (folder.endsWith(QStringLiteral("/Small")))
        if (VXResult err = makeFolder(QFileInfo(folder).absolutePath())) return err;
    if (VXResult err = makeFolder(folder)) return err;
    if (VXResult err = writeExtraFile(QDir(folder).filePath(fileName), data)) return err;
    mAssets->reloadCollection(kind);
    return kVXNoErr;
}

// Removes one file; for an asset kind info.supportType chooses the standard or the small one, and
// the other needs its own call. A file already gone counts as deleted, so a repeated delete
// succeeds.
VXResult SXNimbrelExtraSaver::deleteExtra(const VXNimbrelExtraInfo& info) {
    const QString fileName = safeName(info.fileName);
    if (fileName.isEmpty()) return saverLog(kVXErrBadArgument, "Not a file name:", info.fileName);
    QString folder;
    // kCount means no collection: crop presets keep it to the end, where it prevents a reload.
    KMFAssetKind kind = KMFAssetKind::kCount;
    switch (info.assetType) {
    case kVXNimbrelAssetColorProfiles:
    case kVXNimbrelAssetCameraProfiles:
        // Profiles are deleted by the user only.
        return saverLog(kVXErrNotSupported, "Profiles are not deleted by the sync:", fileName);
    case kVXNimbrelAssetExportPresets:
        return saverLog(kVXErrNotSupported, "Export presets travel with the presets:", fileName);
    case kVXNimbrelAssetCropPresets:
        folder = cropPresetFolder();
        break;
    default:
        if (VXResult err = extraFolder(info, &folder, &kind)) return err;
        break;
    }
    const QString path = QDir(folder).filePath(fileName);
    if (!liesWithin(path, folder)) return saverLog(kVXErrBadArgument, "Outside the extras:", path);
    // A folder of that name is refused, not removed; whole categories go through
    // deleteExtraCategory.
    if (QFileInfo(path).isDir() || (QFileInfo::exists(path) && !QFile::remove(path)))
        return saverLog(kVXErrNoWorker, "Could not delete", path);
    if (info.assetType == kVXNimbrelAssetCropPresets) {
        // completeBaseName cuts at the last dot only: Wide.16x9.vxcroptool is removed from the
        // list as Wide.16x9.
        const QString name = QFileInfo(fileName).completeBaseName();
        onAppThread([name] { KMFCropPresets::getInstance()->RemoveFromCustomList(name); });
    } else if (kind != KMFAssetKind::kCount) {
        mAssets->reloadCollection(kind);
    }
    return kVXNoErr;
}

VXResult SXNimbrelExtraSaver::deleteExtraCategory(VXNimbrelAssetType type, int32_t origin,
                                                  const QString& name) {
    KMFAssetKind kind;
    if (!assetKind(type, &kind)) return saverLog(kVXErrNullObject, "Not an asset kind");
    if (!originOk(origin)) return saverLog(kVXErrNullObject, "No category of the origin");
    const QString category = safeName(name);
    // An empty component would make the folder below the root itself.
    if (category.isEmpty()) return saverLog(kVXErrBadArgument, "Not a category name:", name);
    KMFAssetCollection* collection = nullptr;
    if (VXResult err = KMFAssetMgrCopyCollection(mAssets, kind, &collection)) return err;
    const QString root = collection->categoryFolder(origin == kVXNimbrelOriginUser).toString();
    mAssets->releaseCollection(kind, collection);
    if (root.isEmpty()) return saverLog(kVXErrNullObject, "No folder of the origin");
    const QString folder = QDir(root).filePath(category);
    // A missing category counts as deleted. isDir is also true for a link to a directory, so such
    // a link gets past this line and is refused by the next test.
    if (!QFileInfo(folder).isDir()) return kVXNoErr;
    // Never the root itself, nothing outside it, never through a link.
    if (QFileInfo(folder).isSymLink() || !KMFAssetNames::liesInside(folder, root))
        return saverLog(kVXErrBadArgument, "Outside the extras:", folder);
    if (!QDir(folder).removeRecursively()) return saverLog(kVXErrNoWorker, "Could not delete", folder);
    mAssets->reloadCollection(kind);
    return kVXNoErr;
}

// Appends one entry for each path the collection gives and keeps what the list already holds. The
// collection is released only after the loops, as they keep asking it for paths.
VXResult SXNimbrelExtraSaver::listExtras(VXNimbrelAssetType type, int32_t origin,
                                         QList<VXNimbrelExtraParams>* list) {
    if (!list) return saverLog(kVXErrBadArgument, "No list");
    KMFAssetKind kind;
    if (!assetKind(type, &kind)) return saverLog(kVXErrNullObject, "Not an asset kind");
    if (!originOk(origin)) return saverLog(kVXErrNullObject, "No category of the origin");
    KMFAssetCollection* collection = nullptr;
    if (VXResult err = KMFAssetMgrCopyCollection(mAssets, kind, &collection)) return err;
    const bool user = origin == kVXNimbrelOriginUser;
    int standard = 0, small = 0;
    KMFAssetSupportTypes(kind, &standard, &small);
    for (const QString& category : collection->categories(user)) {
        for (const VXQtPath& path : collection->assetPaths(category, user)) {
            VXNimbrelExtraParams params;
            params.path = path;
            params.supportType = standard;
            // The small copy of Film/a.png is looked for at Film/Small/a.png; without one,
            // smallPath and smallSupportType keep their initial values.
            if (small) {
                const QFileInfo file(path.toString());
                const QString copy =
                    QDir(file.absolutePath()).filePath(QStringLiteral("Small/") + file.fileName());
                if (QFileInfo(copy).isFile()) {
                    params.smallPath = VXQtPath(copy);
                    params.smallSupportType = small;
                }
            }
            params.origin = origin;
            params.category = category;
            params.assetType = type;
            list->append(params);
        }
    }
    mAssets->releaseCollection(kind, collection);
    return kVXNoErr;
}

// A null list gets the same error as a wrong origin. A missing folder is success with nothing
// added.
VXResult SXNimbrelExtraSaver::listColorProfiles(int32_t origin, QList<VXQtPath>* list) {
    if (origin != kVXNimbrelOriginUser || !list)
        return saverLog(kVXErrNotSupported, "Only the user's profiles");
    listExtraFiles(colorProfileFolder(), {QStringLiteral("icc"), QStringLiteral("icm")}, list);
    return kVXNoErr;
}

// Reads the folder saveExtra writes camera profiles to. The extension alone decides here; the
// bytes are not parsed again.
VXResult SXNimbrelExtraSaver::listCameraProfiles(int32_t origin, QList<VXQtPath>* list) {
    if (origin != kVXNimbrelOriginUser || !list)
        return saverLog(kVXErrNotSupported, "Only the user's profiles");
    listExtraFiles(cameraProfileFolder(), {QStringLiteral("icc"), QStringLiteral("icm")}, list);
    return kVXNoErr;
}

VXResult SXNimbrelExtraSaver::listExportPresets(int32_t origin, QList<VXQtPath>* list) {
    (void)origin;
    (void)list;
    // Refused for either origin with the list untouched, as saveExtra and deleteExtra refuse this
    // type.
    return saverLog(kVXErrNotSupported, "Export presets travel with the presets");
}

VXResult SXNimbrelExtraSaver::listCropPresets(int32_t origin, QList<VXQtPath>* list) {
    if (origin != kVXNimbrelOriginUser || !list)
        return saverLog(kVXErrNotSupported, "Only the user's crop presets");
    // The free form and the hand-typed entry are the tool's own.
    listExtraFiles(cropPresetFolder(), {QStringLiteral("vxcroptool")}, list, [](const QString& name) {
        // Compares the start of the name, with case: "Custom 5x7.vxcroptool" is left out, "My
        // Custom.vxcroptool" is listed.
        return !name.startsWith(QLatin1String("Freeform")) && !name.startsWith(QLatin1String("Custom"));
    });
    return kVXNoErr;
}
