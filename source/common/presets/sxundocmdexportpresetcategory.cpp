/*
 * Exports a preset category, with its subcategories, presets and the user's own textures, borders
 * and LUTs, as a ZIP file in a new folder. redo starts the worker thread and waits for it; there
 * exportTop makes the folder, exportCategory walks the tree, exportPreset and exportPresetAssets
 * collect content in mPacked, and createZipFile writes it out. Categories and presets go in as
 * copies with new identifiers, and mExported holds the category copies until the destructor. Steps
 * report through recordFailure; a set mResult keeps exportTop from presenting a package, and redo
 * reads it once the thread has ended.
 */
#include "sxundocmdexportpresetcategory.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QQueue>
#include <QUuid>

#include <vector>

#include "vx/archive/VXZipArchive.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXNDPresetFile.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtThreads.h"
#include "vx/moduleframework/KMFAssetTree.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr const char* kContext = "SXUndoCmdExportPresetCategory";
constexpr VXResult kVXErrCreateFailed = 1002;

// Looks texts up under the class's context from code outside the class. The QT_TRANSLATE_NOOP
// entries in exportPresetAssets must name the same context, or their folder names are not found.
QString trExport(const char* text) {
    return QCoreApplication::translate(kContext, text);
}

QString newID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The kinds table in exportPresetAssets keeps a pointer to this list, so it has to be a static
// that outlives the call.
const QStringList& pictureSuffixes() {
    static const QStringList s{QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                               QStringLiteral(".tif"), QStringLiteral(".tiff")};
    return s;
}

// Makes a folder (and its missing parents inside W); false when it is not
// there afterwards.
bool makeFolder(const QString& path) {
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

} // namespace

// One kind of the user's extras that presets use: where its files lie (the
// small and the standard support kinds; 0 for none) and the filter keys
// that name them.
struct SXUndoCmdExportPresetCategory::Kind {
    // Holds the source text; trExport turns it into the folder name when the folder is made, so
    // that name follows the current language.
    const char* folder; // translated
    int32_t smallKind;
    int32_t largeKind;
    const char* categoryKey;
    const char* nameKey;
    // Read as a bool from a stack item; an item where it is false is passed over.
    const char* userKey;
    // Null stands for the LUT suffixes, which exportPresetAssets keeps in tableSuffixes.
    const QStringList* suffixes;
};

SXUndoCmdExportPresetCategory::SXUndoCmdExportPresetCategory(QWidget* parent, const QString& categoryUUID,
                                                             const QString& path)
    : mParent(parent), mCategoryUUID(categoryUUID), mPath(path),
      mService(VXNDService::sharedInstanceAddRef()) {
    setObjectName(QString::fromLatin1(kContext));
}

// The thread must end first, because run uses both mExported and mService. The category copies
// made by exportCategory are released here and nowhere else.
SXUndoCmdExportPresetCategory::~SXUndoCmdExportPresetCategory() {
    if (QThread::isRunning()) wait();
    for (VXNDPresetCategory* c : std::as_const(mExported))
        if (c) c->Release();
    if (mService) mService->Release();
}

// Gives the name used for the package folder, the work folder, the ZIP file and the exported top
// category. cleanPath drops a trailing slash, which would otherwise leave an empty file name. Each
// UTF-16 unit above 0x7f becomes an A, so "/out/Été/" gives "AtA". An empty result makes exportTop
// refuse the path.
QString SXUndoCmdExportPresetCategory::packageName(const QString& path) {
    QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    for (QChar& c : name)
        if (c.unicode() > 0x7f) c = QLatin1Char('A');
    return KMFAssetNames::safeComponent(name, QString());
}

// Hands the code back so that a caller can record and return in one statement. A later failure
// replaces the code, but an empty message keeps the earlier text. Success changes nothing, so a
// failure once recorded stays. A cancel is recorded but not logged.
VXResult SXUndoCmdExportPresetCategory::recordFailure(VXResult code, const QString& message) {
    if (code == kVXNoErr) return code;
    mResult = code;
    if (!message.isEmpty()) mMessage = message;
    if (code != kVXErrCancelled)
        VXLogWithParams(kVXLogError, "sxundocmdexportpresetcategory.qt", code, "%s",
                        message.isEmpty() ? "export step failed" : qPrintable(message));
    return code;
}

// exportCategory asks this before each preset, so a cancel takes effect between presets. The
// progress's own flag counts only while it is running.
bool SXUndoCmdExportPresetCategory::cancelled() const {
    if (mCancelled.load()) return true;
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    return progress && progress->progressRunning() && progress->cancelled();
}

void SXUndoCmdExportPresetCategory::redo() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // The instance is tested first because qApp is null without an application. On another thread
    // the export still runs, just without the progress.
    const bool onGui = QCoreApplication::instance() && QThread::currentThread() == qApp->thread();
    if (progress && onGui) {
        progress->beginProgress(mParent, 0);
        progress->setTitle(text());
        progress->setCancelEnabled(true);
        progress->setCancelButtonVisible(true);
    }
    // When the thread does not start, run never gets to end the progress, so it is ended here. The
    // failure then reaches the user through the same message as one from the export itself.
    if (!VXQtThreads::start(this)) {
        if (progress && onGui) progress->endProgress();
        recordFailure(VX_LOG_EVENT(kVXErrSystemObject));
    } else {
        if (progress && onGui) {
            progress->runProgressIndeterminate(QString());
            progress->endProgress();
        }
        // The progress can end before the thread has, since run ends it as its last step. mResult
        // and mMessage belong to the worker until this wait returns.
        wait();
    }
    if (!mShowsOutcome || mResult == kVXErrCancelled) return;
    if (mResult != kVXNoErr)
        TessolMessageBox::warning(mParent, trExport("Error"),
                                  mMessage.isEmpty() ? trExport("Failed to export the Preset Category")
                                                     : mMessage,
                                  QMessageBox::Ok);
    else
        TessolMessageBox::information(mParent, trExport("Success"),
                                      trExport("The preset category was successfully exported."),
                                      QMessageBox::Ok);
}

// The result of exportTop is not needed here because mResult holds it. Ending the progress after
// the call covers each way out of exportTop.
void SXUndoCmdExportPresetCategory::run() {
    exportTop();
    if (TessolProgressMgr* progress = TessolProgressMgr::sharedInstance()) progress->endProgress();
}

// For a chosen path "/out/Été" the package is "/out/AtA", the work folder "/out/AtA/AtA", and the
// ZIP lies in the package as "AtA" plus kPackageExtension. The inner folder gives the ZIP entries
// their common top folder.
VXResult SXUndoCmdExportPresetCategory::exportTop() {
    const QString name = packageName(mPath);
    if (name.isEmpty()) return recordFailure(VX_LOG_EVENT(kVXErrBadArgument));
    if (!mService) return recordFailure(VX_LOG_EVENT(kVXErrNotFound));
    const QString chosen = QDir::cleanPath(mPath);
    mPackage = QDir(QFileInfo(chosen).path()).filePath(name);
    mWork = QDir(mPackage).filePath(name);
    // R is new: an existing folder of that name is never written into.
    if (QFileInfo::exists(mPackage) || !QDir().mkdir(mPackage))
        return recordFailure(kVXErrCreateFailed, trExport("Could not create folder ") + mPackage);
    QDir().mkdir(mWork);
    const VXResult err = exportCategory(mCategoryUUID, nullptr, true);
    if (err == kVXNoErr && mResult == kVXNoErr) {
        const QString zip = QDir(mPackage).filePath(name + QLatin1String(kPackageExtension));
        // createZipFile goes on after a file that fails and can still return no error, so mResult
        // decides here. mZipPath is set only when nothing failed, and its being empty is what
        // removes the package below.
        createZipFile(mPackage, zip);
        if (mResult == kVXNoErr) mZipPath = zip;
    }
    // The work folder can go only now, because createZipFile lists what lies in it on disk.
    QDir(mWork).removeRecursively();
    // A package that was not made leaves no empty folder behind.
    if (mZipPath.isEmpty()) QDir(mPackage).removeRecursively();
    return mResult;
}

// Copies one category, then its presets, then its subcategories by calling itself. This order
// means that mExported already holds the category and all its exported parents when a preset is
// packed. The parameter id keeps naming the category in the store, while raw carries the new
// identifier.
VXResult SXUndoCmdExportPresetCategory::exportCategory(const QString& id, VXNDPresetCategory* parentCopy,
                                                       bool top) {
    VXNDPresetCategory* raw = nullptr;
    if (VXResult err = mService->getCategoryByUUIDCopy(id, &raw)) return recordFailure(err);
    if (!raw) return recordFailure(VX_LOG_EVENT(kVXErrNotFound));
    // The copy goes into the package under a new identifier; the store's
    // own category is not touched.
    raw->setUUID(newID());
    if (top) {
        raw->setName(packageName(mPath));
        raw->setParentUUID(QString());
    } else {
        // The parent link must use the parent copy's new identifier; the stored one names a
        // category that is not in the package.
        raw->setParentUUID(parentCopy ? parentCopy->getUUID() : QString());
    }
    // From here mExported owns raw. The new identifier has to be set before this, since it is the
    // key.
    mExported.insert(raw->getUUID(), raw);

    const QString presetsFolder = QDir(mWork).filePath(QLatin1String(kRawPresetsFolder));
    QByteArray preview;
    // The preview is looked up by the store's identifier and written under the copy's, so that
    // picture and category still match in the package. It is a real file in the work folder, which
    // createZipFile finds on disk. A category without a preview, or a picture that cannot be
    // opened for writing, does not stop the export.
    if (VXResult err = VXNDPresetFile::readCategoryPreview(mService, id, &preview)) return recordFailure(err);
    if (!preview.isEmpty() && makeFolder(presetsFolder)) {
        QFile png(QDir(presetsFolder).filePath(raw->getUUID() + QStringLiteral(".png")));
        if (png.open(QIODevice::WriteOnly)) png.write(preview);
    }

    std::vector<VXNDPresetOwner> presets;
    if (VXResult err = mService->presetsByCategoryCopy(id, &presets)) return recordFailure(err);
    for (VXNDPresetOwner& preset : presets) {
        if (cancelled()) return recordFailure(kVXErrCancelled);
        if (!preset.get()) continue;
        if (VXResult err = exportPreset(preset.get(), raw)) return err;
    }
    std::vector<VXNDCategoryOwner> children;
    if (VXResult err = mService->subCategoriesCopy(id, true, true, &children)) return recordFailure(err);
    for (VXNDCategoryOwner& child : children) {
        if (!child.get()) continue;
        if (VXResult err = exportCategory(child.get()->getUUID(), raw, false)) return err;
    }
    return kVXNoErr;
}

// Works on a deep copy, so the new identifier and category below do not reach the stored preset.
VXResult SXUndoCmdExportPresetCategory::exportPreset(VXNDPresetWrapper* stored,
                                                     VXNDPresetCategory* categoryCopy) {
    const QString presetsFolder = QDir(mWork).filePath(QLatin1String(kRawPresetsFolder));
    if (!makeFolder(presetsFolder)) {
        recordFailure(kVXErrCreateFailed, trExport("Could not create folder ") + presetsFolder);
        // The walk goes on to the next preset, but the failure stays in mResult and exportTop then
        // makes no ZIP.
        return kVXNoErr; // this preset is left out
    }
    VXNDPresetWrapper* copy = stored->deepCopy();
    if (!copy) return recordFailure(VX_LOG_EVENT(kVXErrNoMemory));
    VXNDPresetOwner owner(copy);
    // One safe file name per preset: presets of one name do not replace
    // each other inside the package.
    const QString base = KMFAssetNames::safeComponent(copy->name(), trExport("Preset"));
    const QString ext = QLatin1String(VXNDPresetFile::kStorePresetExtension);
    QString file = base + ext;
    // The presets of all exported categories share one folder, so the names are kept for the whole
    // export. Comparing in lower case also keeps names apart that differ only in case: after
    // "Sunset", a preset "sunset" becomes "sunset 2" and the next one "sunset 3".
    for (int n = 2; mUsedPresetFiles.contains(file.toLower()); ++n)
        file = QStringLiteral("%1 %2%3").arg(base).arg(n).arg(ext);
    mUsedPresetFiles.insert(file.toLower());
    const QString path = QDir(presetsFolder).filePath(file);
    if (!KMFAssetNames::liesInside(QFileInfo(path).absolutePath(), mPackage))
        return recordFailure(VX_LOG_EVENT(kVXErrBadArgument));
    copy->setUUID(newID());
    // The copy belongs to the exported category alone, even if the stored preset is in several.
    copy->setCategoryIDs({categoryCopy->getUUID()});
    // Packed from memory: W holds the folders only.
    PackedFile packed;
    if (VXResult err = VXNDPresetFile::presetFileData(copy, categoryCopy, mExported, &packed.bytes))
        return recordFailure(err);
    // The key is the path the file would have on disk; createZipFile derives the entry name from
    // it and looks the content up by it.
    mPacked.insert(QDir::cleanPath(path), packed);
    if (VXResult err = exportPresetAssets(copy)) return recordFailure(err);
    return kVXNoErr;
}

// Loads the preset's settings into a stack and searches its items for the user's own extras. A
// texture "Paper" in category "Mine" goes to Textures/Mine/Small and Textures/Mine/Large, as far
// as files of those sizes exist; a LUT has one size and goes straight into its category folder.
// Errors returned from here are recorded by exportPreset.
VXResult SXUndoCmdExportPresetCategory::exportPresetAssets(VXNDPresetWrapper* preset) {
    // Skies have no filter of their own in this build: no preset uses one.
    static const Kind kinds[] = {
        {QT_TRANSLATE_NOOP("SXUndoCmdExportPresetCategory", "Textures"), 7, 8, "TexturizerCategoryName",
         "TexturizerTextureName", "TexturizerUserTexture", &pictureSuffixes()},
        {QT_TRANSLATE_NOOP("SXUndoCmdExportPresetCategory", "Borders"), 5, 6, "BordersCategory",
         "BordersName", "BordersUser", &pictureSuffixes()},
        {QT_TRANSLATE_NOOP("SXUndoCmdExportPresetCategory", "LUTs"), 0, 20, "ColorTableCategory",
         "ColorTableName", "ColorTableUser", nullptr},
    };
    static const QStringList tableSuffixes{QStringLiteral(".cube"), QStringLiteral(".3dl")};
    const QByteArray data = preset->data();
    if (data.isEmpty()) return kVXNoErr;
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    CFRef<CFDataRef> archive(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(data.constData()), CFIndex(data.size())));
    // Settings this build cannot read carry no extras it could find.
    if (doc.get()->loadArchive(archive.get()) != kVXNoErr) return kVXNoErr;
    PCStackCtrlr* stack = doc.get()->targetPCStackCtrlr();
    if (!stack) return kVXNoErr;
    for (const Kind& kind : kinds) {
        for (int32_t g = 0; g < stack->groupCount(); ++g) {
            VXCoreStackGroup* group = stack->groupAtIndex(g);
            for (int32_t b = 0; group && b < group->bundleCount(); ++b) {
                VXCoreStackBundle* bundle = group->bundleAtIndex(b);
                for (int32_t i = 0; bundle && i < bundle->stackItemCount(); ++i) {
                    VXCoreStackItem* item = bundle->stackItemAtIndex(i);
                    if (!item || !item->paramBool(kind.userKey)) continue; // stock extras stay home
                    const QString name = item->paramString(kind.nameKey);
                    if (name.isEmpty()) continue;
                    const QString category = item->paramString(kind.categoryKey);
                    // Only the folder uses the safe name; assetPath below needs the category as
                    // the preset stores it.
                    const QString safeCategory = KMFAssetNames::safeComponent(category, trExport("User"));
                    QString folder = QDir(mWork).filePath(trExport(kind.folder));
                    folder = QDir(folder).filePath(safeCategory);
                    if (!makeFolder(folder)) {
                        recordFailure(kVXErrCreateFailed, trExport("Could not create folder ") + folder);
                        // This ends the search for the current preset only; the recorded failure
                        // still prevents the ZIP.
                        return kVXNoErr;
                    }
                    for (int32_t type : {kind.smallKind, kind.largeKind}) {
                        if (type == 0) continue;
                        const QString source = VXCoreFilterCreative::assetPath(
                            type, true, category, name, kind.suffixes ? *kind.suffixes : tableSuffixes);
                        if (source.isEmpty()) continue; // no file of that size
                        QString target = folder;
                        if (kind.smallKind != 0)
                            target = QDir(target).filePath(type == kind.smallKind ? trExport("Small")
                                                                                  : trExport("Large"));
                        if (!makeFolder(target)) {
                            recordFailure(kVXErrCreateFailed, trExport("Could not create folder ") + target);
                            return kVXNoErr;
                        }
                        target = QDir(target).filePath(QFileInfo(source).fileName());
                        if (!KMFAssetNames::liesInside(QFileInfo(target).absolutePath(), mPackage))
                            return VX_LOG_EVENT(kVXErrBadArgument);
                        // An asset several presets use is stored once; it
                        // is packed from its own file, never copied first.
                        target = QDir::cleanPath(target);
                        if (mPacked.contains(target)) continue;
                        if (!QFileInfo(source).isReadable()) return VX_LOG_EVENT(kVXErrFileWrite);
                        // Empty bytes with a source path tell createZipFile to read the file
                        // itself, so large assets are not held in memory during the walk.
                        mPacked.insert(target, PackedFile{QByteArray(), source});
                    }
                }
            }
        }
    }
    return kVXNoErr;
}

// Joins the files on disk with those in mPacked and writes each under its path relative to the
// package folder. A file that fails is recorded and the rest still go in.
VXResult SXUndoCmdExportPresetCategory::createZipFile(const QString& packageFolder, const QString& zipPath) {
    // Every file below R, breadth first, listed before the ZIP exists.
    QStringList files;
    QQueue<QString> folders;
    folders.enqueue(packageFolder);
    while (!folders.isEmpty()) {
        const QString folder = folders.dequeue();
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo& e : entries) {
            // Links are not followed, which keeps the listing to what really lies in the package
            // and rules out endless loops.
            if (e.isSymLink()) continue;
            if (e.isDir())
                folders.enqueue(e.absoluteFilePath());
            else
                files.append(e.absoluteFilePath());
        }
    }
    // Most packed files have no file on disk at their path, so they are added here; the test keeps
    // a path from being listed twice.
    for (auto it = mPacked.constBegin(); it != mPacked.constEnd(); ++it)
        if (!files.contains(it.key())) files.append(it.key());
    VXZipArchive zip;
    if (!zip.openArchive(QFile::encodeName(zipPath).toStdString(), true))
        return recordFailure(kVXErrCreateFailed, trExport("Could not create ZIP file"));
    // The closing slash makes the match end at a folder: "/out/AtA2/x" does not count as lying in
    // "/out/AtA".
    const QString prefix = QDir::cleanPath(packageFolder) + QLatin1Char('/');
    QSet<QString> folderEntries;
    for (const QString& file : std::as_const(files)) {
        if (!file.startsWith(prefix)) {
            recordFailure(VX_LOG_EVENT(kVXErrBadArgument), trExport("Failed to zip file : ") + file);
            continue;
        }
        const QString entry = file.mid(prefix.size());
        // Each folder entry once: a ZIP file does not hold one name twice.
        const QStringList parts = entry.split(QLatin1Char('/'));
        QString sofar;
        VXResult err = kVXNoErr;
        // For "AtA/Textures/Mine/a.png" this adds "AtA/", "AtA/Textures/" and
        // "AtA/Textures/Mine/", leaving out those already written. The last part is the file and
        // is not reached. Folders with no file below them get no entry.
        for (int i = 0; i + 1 < parts.size() && !err; ++i) {
            sofar += parts.at(i) + QLatin1Char('/');
            if (folderEntries.contains(sofar)) continue;
            folderEntries.insert(sofar);
            err = zip.addToArchive(sofar.toStdString(), "", 0);
        }
        if (!err) {
            // The content comes from one of three places: the file on disk when mPacked does not
            // know the path, the bytes in memory for a preset, or the asset's own file.
            const auto packed = mPacked.constFind(file);
            if (packed == mPacked.constEnd())
                err = zip.addFileToArchive(entry.toStdString(), QFile::encodeName(file).toStdString());
            else if (packed->source.isEmpty())
                err = zip.addToArchive(entry.toStdString(), packed->bytes.constData(),
                                       size_t(packed->bytes.size()));
            else
                err = zip.addFileToArchive(entry.toStdString(),
                                           QFile::encodeName(packed->source).toStdString());
        }
        if (err) recordFailure(err, trExport("Failed to zip file : ") + file);
    }
    // Closing can fail even when each entry went in, and such a ZIP must not count as exported.
    if (VXResult err = zip.closeArchive()) return recordFailure(err, trExport("Could not create ZIP file"));
    return kVXNoErr;
}
