// The browse controller's metadata commands beyond the single-field edit:
// reading metadata back from the files with its report, and the test
// route's hands on the edit commands.

#include "brcontroller.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

#include <memory>

#include "brplugin.h"
#include "brundocmdeditmetadata.h"
#include "brundocmdeditbulkmetadata.h"
#include "brundocmdreadmetadata.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// The usage event of a read of metadata from the photo files.
constexpr const char* kVXAnalyticsBrowseReadMetadataFromPhoto = "BrowseReadMetadataFromPhoto";

} // namespace

// Asks the user, then runs a read command over the supported keys of the selection. An empty
// selection counts as success and shows nothing. Any answer but Yes gives kVXErrCancelled, the
// same code a run stopped midway returns, so a caller cannot tell the two apart.
int BRController::readMetadataOfSelection() {
    const QList<VXExploreKey> keys = supportedSelectionKeys();
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    if (keys.isEmpty()) return kVXNoErr;
    // Never a second modal progress inside a running one: busy.
    if (progress && progress->progressRunning()) return kVXErrSharingViolation;
    const QMessageBox::StandardButton answer =
        TessolMessageBox::question(mHost ? mHost->mainWindow() : nullptr, tr("Read Metadata from Photo"),
                                   tr("Are you sure you want to update metadata from the file? This "
                                      "operation will overwrite some or all "
                                      "of the existing metadata."),
                                   QMessageBox::Yes | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes) return kVXErrCancelled;
    // The command is a local run directly by execute(), not handed to pushMetadataEdit() as the
    // bulk edit further down is; it ends with this call.
    BRUndoCmdReadMetadata command(keys);
    // A failure here returns before the usage event is counted and before anything is executed; it
    // is logged, but the user gets no message.
    if (VXResult err = command.prepare()) return VX_LOG_EVENT(err);
    if (mHost) mHost->trackFeature(QString::fromLatin1(kVXAnalyticsBrowseReadMetadataFromPhoto));
    // Logged where it failed.
    const VXResult err = command.execute();
    if (err == kVXErrCancelled) return err;
    // The user learns of photos left as they were: a run that stopped, or
    // files that could not be read.
    QString problem;
    // The error wins over the count of skipped files. With no error and 3 files skipped, the
    // second message names 3 photos and the method still returns kVXNoErr.
    if (err)
        problem = tr("The metadata could not be read from the selected photos.");
    else if (command.skippedCount() > 0)
        problem = tr("The metadata of %n photos could not be read; they were left as they were.", nullptr,
                     command.skippedCount());
    if (!problem.isEmpty())
        TessolMessageBox::warning(mHost ? mHost->mainWindow() : nullptr, tr("Read Metadata from Photo"),
                                  problem, QMessageBox::Ok);
    // The pane shows what the files gave.
    onUpdateMetaDataInfo(keys);
    return err;
}

// =====================================================================================
// The test route
// =====================================================================================

bool BRController::editPathsMetadataField(const QStringList& paths, int type, const QVariant& value) {
    // Turns paths into catalog keys and passes them on explicitly, so the grid's selection plays
    // no part in choosing them here. A path the catalog cannot resolve is dropped without a
    // report: of three paths with one unknown, two are edited.
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return false;
    QList<VXExploreKey> keys;
    for (const QString& path : paths) {
        VXExploreKey key;
        // The disk decides whether the path counts as a folder; one that no longer exists is
        // looked up as a file.
        const VXQtPath at(path, QFileInfo(path).isDir());
        if (catalog->keyFromPath(at, &key) == kVXNoErr && key.isValid()) keys << key;
    }
    return editMetadataField(type, value, keys, true);
}

// Builds one record from the map and pushes it as a single bulk edit for all target keys.
bool BRController::applyMetadataRecordToTargets(const QVariantMap& fields) {
    const QList<VXExploreKey> keys = targetKeys(false, true);
    BRPlugin* plugin = BRPlugin::existingInstance();
    if (keys.isEmpty() || !plugin) return false;
    VXExploreMetadataProperties record;
    // Set only when the map names it: a missing entry would read as 0 and be recorded as a rating
    // of 0. The three texts below are assigned either way, and a missing one becomes an empty
    // string.
    if (fields.contains(QStringLiteral("rating")))
        record.setRating(fields.value(QStringLiteral("rating")).toInt());
    record.headline = fields.value(QStringLiteral("headline")).toString();
    record.title = fields.value(QStringLiteral("title")).toString();
    record.description = fields.value(QStringLiteral("description")).toString();
    if (fields.contains(QStringLiteral("keywords")))
        record.setHierarchicalKeywords(fields.value(QStringLiteral("keywords")).toStringList(), false);
    // The fallback applies only when the entry is missing; a preset given as an empty string stays
    // empty.
    record.metadataTemplateGUID =
        fields.value(QStringLiteral("preset"), QStringLiteral("test-route")).toString().toStdString();
    return pushMetadataEdit(new BRUndoCmdEditBulkMetaData(this, gridController(), keys, record));
}

// True means a redo was started, not that it succeeded, since redo() is called without looking at
// its outcome.
bool BRController::redoBrowse() {
    BRPlugin* plugin = BRPlugin::existingInstance();
    KMFUndoStack* stack = plugin ? plugin->undoStack() : nullptr;
    if (!stack || !stack->canRedo()) return false;
    stack->redo();
    return true;
}

// Each failure gives an empty map. A folder gives its display colour alone, any other item the
// metadata fields.
QVariantMap BRController::catalogMetadataOfPath(const QString& path) {
    QVariantMap out;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return out;
    VXExploreKey key;
    if (catalog->keyFromPath(VXQtPath(path, QFileInfo(path).isDir()), &key) != kVXNoErr || !key.isValid())
        return out;
    VXExploreBaseItemOwner item;
    if (catalog->readCopy(key, 16, item.out()) != kVXNoErr || !item) return out;
    // Declared after the owner, so it is destroyed first: the item is unlocked before its owner
    // lets go of it.
    VXExploreItemLocker lock(item.get());
    // The type check is what makes the cast to VXExploreFolder valid.
    if (item.get()->type() == kVXExploreItemFolder) {
        out.insert(QStringLiteral("displayColor"), static_cast<VXExploreFolder*>(item.get())->displayColor());
        return out;
    }
    const VXExploreMetadataProperties m = item.get()->metadata();
    out.insert(QStringLiteral("rating"), m.rating);
    out.insert(QStringLiteral("label"), m.label);
    out.insert(QStringLiteral("userFlag"), m.userFlag);
    out.insert(QStringLiteral("title"), m.title);
    out.insert(QStringLiteral("headline"), m.headline);
    out.insert(QStringLiteral("description"), m.description);
    out.insert(QStringLiteral("keywords"), m.keywords);
    out.insert(QStringLiteral("hierarchicalKeywords"), m.hierarchicalKeywords);
    return out;
}

// Stops a running progress the way its Cancel button would.
bool BRController::cancelRunningProgress() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    if (!progress || !progress->progressRunning()) return false;
    bool pressed = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QProgressDialog*>(w)) {
            // QProgressDialog connects this signal to its own cancel() slot, so code polling
            // wasCanceled() sees it too. The loop goes on, reaching each top-level progress
            // dialog.
            emit dialog->canceled();
            pressed = true;
        }
    // Still false when progress is running but no such dialog was found.
    return pressed;
}
