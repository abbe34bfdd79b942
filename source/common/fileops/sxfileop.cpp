#include "sxfileop.h"

#include "vx/framework/VXQtThreads.h"
#include "sxexploreitemanddescendants.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPushButton>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>

#include "sxfileopservice.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXQtErrorText.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr const char* kContext = "SXFileOp";

bool exists(const VXQtPath& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path.toString()).constData(), &st) == 0;
}

// A hidden free name beside the path, for a target set aside by Replace.
VXQtPath asideName(const VXQtPath& path) {
    const QString folder = path.pathOnly().toString();
    const QString base =
        VXQtPathUtils::uniqueBaseName(folder, QStringLiteral(".replaced-") + path.filename(), {QString()});
    return VXQtPath(QDir(folder).filePath(base), path.isFolder());
}

} // namespace

SXFileOp::SXFileOp(int32_t type, const SXFileOpItemGroups& groups) : mType(type), mSourceGroups(groups) {}

SXFileOp::~SXFileOp() {
    if (isRunning()) wait();
}

QString SXFileOp::titleForType(int32_t type) {
    switch (type) {
    case kSXFileOpCopy:
        return tr("Copy Items");
    case kSXFileOpMove:
        return tr("Move Items");
    case kSXFileOpRecycle:
    case kSXFileOpDelete:
        return tr("Delete Items");
    case kSXFileOpCreateFolder:
        return tr("Create Folder");
    case kSXFileOpRename:
        return tr("Rename Items");
    default:
        return QString();
    }
}

VXQtPath SXFileOp::targetFor(const SXFileOpItemGroup& group, const SXFileOpItem& item) {
    // The item-group builder gives chosen items the group's folder as their
    // destination: that names the folder, not the item's new path.
    if (!item.destinationPath.isEmpty() && item.destinationPath.toString() != group.destination.toString())
        return item.destinationPath;
    return group.destination.append(item.location.path.filename(), !item.location.isFile);
}

VXResult SXFileOp::makeSettingsUnique(QByteArray* archive) {
    if (!archive) return VX_LOG_EVENT(kVXErrNullObject);
    if (archive->isEmpty()) return kVXNoErr;
    CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive->constData()),
                                       CFIndex(archive->size())));
    CFDataRef uniqueRaw = nullptr;
    // Data that is no edit stack (a module's own settings) has no stack
    // identities to share: answered as such, not logged.
    if (VXResult err = PCStackDocCtrlr::createUniqueArchive(data.get(), uniqueRaw))
        return err == kVXErrUnreadable ? err : VX_LOG_EVENT(err);
    CFRef<CFDataRef> unique(uniqueRaw);
    if (!uniqueRaw) return VX_LOG_EVENT(kVXErrNotFound);
    *archive = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(uniqueRaw)),
                          int(CFDataGetLength(uniqueRaw)));
    return kVXNoErr;
}

QString SXFileOp::uniqueCopyName(const QString& name, const QStringList& lowerNames) {
    if (!lowerNames.contains(name.toLower())) return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    for (int n = 0;; ++n) {
        const QString candidate =
            base + QStringLiteral(" copy") + (n ? QString::number(n) : QString()) + extension;
        if (!lowerNames.contains(candidate.toLower())) return candidate;
    }
}

QStringList SXFileOp::folderEntryNames(const VXExploreKey& folder) {
    QStringList names;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || !folder.isValid()) return names;
    QList<VXExploreKey> children;
    if (catalog->getChildren(folder, &children) != kVXNoErr) return names;
    QList<VXExploreBaseItem*> items;
    if (catalog->readCopy(children, kVXExploreReadWithoutChildren | kVXExploreReadWithoutMetadata, &items) !=
        kVXNoErr)
        return names;
    for (VXExploreBaseItem* item : items) {
        names << item->name().toLower();
        item->Release();
    }
    return names;
}

VXResult SXFileOp::copyDisplayColor(const VXExploreKey& item, const VXExploreKey& entry) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrNullObject);
    VXExploreFolder* source = nullptr;
    if (VXResult err = catalog->readFolderCopy(item, &source)) return VX_LOG_EVENT(err);
    if (!source) return VX_LOG_EVENT(kVXErrNotFound);
    const QString color = source->displayColor();
    source->Release();
    if (color.isEmpty()) return kVXNoErr;
    VXExploreFolder* target = nullptr;
    if (VXResult err = catalog->readFolderCopy(entry, &target)) return VX_LOG_EVENT(err);
    if (!target) return VX_LOG_EVENT(kVXErrNotFound);
    target->setDisplayColor(color);
    const VXResult err = catalog->update(target, kVXExploreWriteFolder, QString());
    target->Release();
    return err ? VX_LOG_EVENT(err) : kVXNoErr;
}

bool SXFileOp::cancelRequested() const {
    if (mRunInPlace) return false;
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    return progress && progress->cancelled();
}

VXResult SXFileOp::step(int index, const QString& name) {
    if (cancelRequested()) return kVXErrCancelled;
    // One label per group: a photo's sidecars are part of its step. Each
    // label costs the GUI thread a text layout, which for a photo and two
    // small sidecars took longer than renaming the three files.
    if (mRunInPlace || index == mShownGroup) return kVXNoErr;
    if (TessolProgressMgr* progress = TessolProgressMgr::sharedInstance()) {
        progress->beginStage(0, name, std::max(1, mWorkGroups.count()));
        progress->updateStage(index);
    }
    mShownGroup = index;
    return kVXNoErr;
}

VXResult SXFileOp::runWithProgress() {
    SXFileOpMsg message;
    if (!prepare()) return mResult;
    message.isUndo = mIsUndo;
    message.type = mType;
    message.groups = mWorkGroups;
    message.options = mOptions;
    SXFileOpService* service = SXFileOpService::instance();
    service->notifyWillRun(message);

    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    if (mRunInPlace || !progress || progress->progressRunning()) {
        // Already inside a progress (or asked to): the work runs here.
        const bool wasInPlace = mRunInPlace;
        mRunInPlace = true;
        run();
        mRunInPlace = wasInPlace;
    } else {
        progress->beginProgress(TessolApplication::dialogParent(), 0);
        progress->setCancelEnabled(true);
        const QString title = mProgressTitle.isEmpty() ? titleForType(mType) : mProgressTitle;
        progress->setTitle(title);
        if (VXQtThreads::start(this)) {
            progress->runProgressIndeterminate(title);
            progress->endProgress();
            wait();
        } else {
            // No thread to be had: the work runs here, as in place.
            progress->endProgress();
            const bool wasInPlace = mRunInPlace;
            mRunInPlace = true;
            run();
            mRunInPlace = wasInPlace;
        }
    }

    message.groups = mWorkGroups;
    message.result = mResult;
    if (mResult == kVXNoErr) service->notifyDidRun(message);
    service->notifyDidFinish(message);
    return mResult;
}

void SXFileOp::run() {
    mShownGroup = -1;
    mResult = perform();
    if (!mRunInPlace)
        if (TessolProgressMgr* progress = TessolProgressMgr::sharedInstance()) progress->endProgress();
}

VXResult SXFileOp::perform() {
    mErrorCount = 0;
    for (int i = 0; i < mWorkGroups.groups.size(); ++i) {
        const VXResult err = performGroup(mWorkGroups.groups[i], i);
        if (err) return err; // logged where it was detected
    }
    return kVXNoErr;
}

bool SXFileOp::prepare() {
    // An undo puts items back where they were: it asks nothing, and finds
    // anything standing there now refused (80) rather than replaced.
    if (!mIsUndo && (mType == kSXFileOpCopy || mType == kSXFileOpMove)) return resolveConflicts();
    mWorkGroups = mSourceGroups;
    return true;
}

bool SXFileOp::resolveConflicts() {
    SXFileOpItemGroups groups = mSourceGroups;
    int conflicts = 0;
    for (SXFileOpItemGroup& group : groups.groups)
        for (const SXFileOpItem& item : group.items) {
            const VXQtPath target = targetFor(group, item);
            // A settings sidecar already at the target is rewritten for its
            // photo, not a conflict.
            if (exists(target) && target.extension().toLower() != QLatin1String("varnel")) {
                group.conflict = true;
                ++conflicts;
            }
        }
    bool applyToAll = false;
    int chosenMode = 0;
    bool chosenSkip = false;
    for (SXFileOpItemGroup& group : groups.groups) {
        if (!group.conflict) continue;
        const SXFileOpItem* first = group.items.isEmpty() ? nullptr : &group.items.first();
        const bool ownFolder =
            first && group.destination.toString() == first->location.path.pathOnly().toString();
        if (ownFolder) {
            group.mode = 1; // into its own folder: always keep both
        } else if (group.mode == 0 && applyToAll) {
            group.mode = chosenMode;
            group.skip = chosenSkip;
        } else if (group.mode == 0) {
            if (!askReplace(conflicts, group, &applyToAll)) return false;
            chosenMode = group.mode;
            chosenSkip = group.skip;
        }
        conflicts -= group.items.size();
    }
    mWorkGroups = SXFileOpItemGroups();
    for (const SXFileOpItemGroup& group : groups.groups)
        if (!group.skip) mWorkGroups.groups.append(group);
    return true;
}

bool SXFileOp::askReplace(int conflicts, SXFileOpItemGroup& group, bool* applyToAll) {
    TessolMessageBox box(TessolApplication::dialogParent());
    box.setWindowTitle(mType == kSXFileOpCopy ? tr("Copy") : tr("Move"));
    box.setText(
        tr("Newer items already exist in this location. Do you want to replace them with the older ones "
           "you're moving?"));
    QCheckBox* all = nullptr;
    if (conflicts > 1) {
        all = new QCheckBox(tr("Apply to all"));
        all->blockSignals(true);
        box.setCheckBox(all);
    }
    QPushButton* keepBoth = nullptr;
    QPushButton* dontReplace = nullptr;
    if (group.allItemsAreFiles())
        keepBoth = box.addButton(tr("Keep Both"), QMessageBox::AcceptRole);
    else if (conflicts > 1)
        dontReplace = box.addButton(tr("Don't Replace"), QMessageBox::AcceptRole);
    QPushButton* stop = box.addButton(tr("Stop"), QMessageBox::RejectRole);
    QPushButton* replace = box.addButton(tr("Replace"), QMessageBox::AcceptRole);
    // Escape or closing the box is Stop: nothing is replaced unasked.
    box.setEscapeButton(stop);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (applyToAll) *applyToAll = all && all->isChecked();
    if (clicked == replace) {
        group.mode = 2;
    } else if (keepBoth && clicked == keepBoth) {
        group.mode = 1;
    } else if (dontReplace && clicked == dontReplace) {
        group.skip = true;
    } else {
        return false;
    }
    return true;
}

QString SXFileOp::errorText(VXResult code) const {
    if (isBusyError(code)) return tr("A folder or file is currently busy.  Try again later.");
    if (code == kVXErrNetworkUnreachable)
        return tr("The source is not available. If you are copying from %1, please make sure you are "
                  "connected "
                  "to the internet.")
            .arg(VXNimbrel::displayName());
    if (code == kVXErrRemoteUnavailable)
        return tr("The original of this photo is not available from %1.").arg(VXNimbrel::displayName());
    return VXQtErrorText::getFileSystemErrorText(code);
}

void SXFileOp::showErrors(VXResult code, const QString& detail) {
    if (code == kVXNoErr || code == kVXErrCancelled || mRunInPlace) return;
    const QString text = errorText(code);
    TessolMessageBox::warning(TessolApplication::dialogParent(), tr("File Operation Error"), text,
                              QMessageBox::Ok);
    const QString title = detail.isEmpty() ? QStringLiteral("File Operation Error")
                                           : QStringLiteral("File Operation Error (%1)").arg(detail);
    VXLogWithParams(kVXLogInitFailure, "SXFileOp", code, "%s: %s", title.toUtf8().constData(),
                    text.toUtf8().constData());
}

VXResult SXFileOp::moveWithCatalog(SXFileOpItem& item, const VXQtPath& source, const VXQtPath& target) {
    if (source.isEmpty() || target.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    VXQtPathUtils::LeftBehind left;
    const VXResult moved = VXQtPathUtils::moveFile(
        source, target, [this] { return cancelRequested(); }, &left);
    // A folder whose copy stands complete counts as moved, whatever of its
    // source stayed (named in the item for the report and the undo).
    const bool partly = moved == kVXErrMovedLeftFiles;
    if (moved && !partly) return moved; // logged by the file layer where it matters
    item.leftBehind.clear();
    const QString prefix = source.toString() + QLatin1Char('/');
    for (const auto& [path, why] : left) {
        item.leftBehind.append(path.startsWith(prefix) ? path.mid(prefix.size()) : QString());
        mLeftBehind.append(path + QStringLiteral(": ") + why);
    }
    const VXResult done = partly ? kVXErrMovedLeftFiles : kVXNoErr;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return done;
    VXExploreKey key;
    if (catalog->keyFromPath(source, &key) != kVXNoErr || !key.isValid()) return done; // not catalogued
    const VXResult updated = catalog->moveItem(key, target, QString::fromLatin1(kContext));
    if (updated) {
        VX_LOG_EVENT(updated);
        // Disk and catalog must agree: the file goes back where the catalog
        // still has it (a folder that left files behind cannot: it stays
        // where its complete copy is, and the catalog finds it there on its
        // next scan).
        if (partly || VXQtPathUtils::moveFile(target, source) != kVXNoErr)
            VXLogWithParams(kVXLogError, "SXFileOp", updated, "%s stays at %s after a catalog failure",
                            source.toString().toUtf8().constData(), target.toString().toUtf8().constData());
        return partly ? done : updated;
    }
    item.key = key;
    return done;
}

VXQtPath SXFileOp::asideNameFor(const VXQtPath& path) {
    return asideName(path);
}

void SXFileOp::rememberCatalogState(SXFileOpItem& item, const VXQtPath& path) {
    if (!VXExploreService::sharedInstance()) return;
    auto state = std::make_shared<SXExploreItemAndDescendants>();
    // A capture that fails keeps what it read; the operation goes on.
    state->capture(path);
    item.catalogState = state->isEmpty() ? nullptr : state;
}

VXResult SXFileOp::removeFromCatalog(const VXQtPath& path) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return kVXNoErr;
    VXExploreKey key;
    if (catalog->keyFromPath(path, &key) != kVXNoErr || !key.isValid()) return kVXNoErr;
    const VXResult err = catalog->removeItem(key, QString::fromLatin1(kContext));
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

// ---- Move ------------------------------------------------------------------------------------------

VXResult SXFileOpMove::performGroup(SXFileOpItemGroup& group, int index) {
    QString primaryBase; // the new base name of the group's photo, for its sidecars
    for (int i = 0; i < group.items.size(); ++i) {
        SXFileOpItem& item = group.items[i];
        if (const VXResult err = step(index, item.location.path.filename())) return err;
        if (item.location.isVersion) continue; // the catalog carries versions with their photo
        const VXQtPath source = item.location.path;
        VXQtPath target = targetFor(group, item);
        if (target == source) continue; // already in place
        if (VXQtPathUtils::isPathInsideFolder(target.toString(), source.toString()))
            return VX_LOG_EVENT(kVXErrInvalidParameter); // a folder into itself
        if (group.conflict && group.mode == 1) {
            if (item.kind == SXFileOpItem::kCompanion && !primaryBase.isEmpty()) {
                const QString ext = source.filename().mid(source.baseName().size());
                target = target.pathOnly().append(primaryBase + ext);
            } else {
                target = VXQtPathUtils::createPathWithUniqueName(target.pathOnly(), source.filename(),
                                                                 item.location.isFile);
            }
        }
        VXQtPath aside;
        // A settings sidecar left at the target by a photo that is gone is
        // replaced by the one that travels with its photo.
        const bool staleSettings = target.extension().toLower() == QLatin1String("varnel");
        if ((staleSettings || (group.conflict && group.mode == 2)) && exists(target)) {
            if (item.location.isFile && VXQtPathUtils::isFolder(target.toString()))
                return VX_LOG_EVENT(kVXErrFileOverFolder);
            // Set the old target aside: the trash keeps it for undo, a hidden
            // name only until the move succeeded.
            VXQtPath trashed;
            if (VXQtPathUtils::canRecycleItem(target) &&
                VXQtPathUtils::recyleItem(target, &trashed) == kVXNoErr) {
                item.replacedPath = trashed;
                rememberCatalogState(item, target);
                removeFromCatalog(target);
            } else {
                aside = asideName(target);
                if (const VXResult err = VXQtPathUtils::moveFile(target, aside)) return err;
            }
        }
        const auto transfer = [&]() -> VXResult {
            if (item.keepSource)
                return VXQtPathUtils::copyFile(source, target, [this] { return cancelRequested(); });
            if (mIsUndo && !item.leftBehind.isEmpty()) return moveBackWhatMoved(item, source, target);
            return moveWithCatalog(item, source, target);
        };
        VXResult err = transfer();
        // A settings sidecar written at the target while the group was under
        // way (the settings service writes one for the photo's new copy as
        // the catalog learns of it) gives way to the one that travels with
        // the photo, as a stale one does.
        if (err == kVXErrFileExists && staleSettings && aside.isEmpty() && exists(target) &&
            !VXQtPathUtils::isFolder(target.toString())) {
            aside = asideName(target);
            if (VXQtPathUtils::moveFile(target, aside) == kVXNoErr)
                err = transfer();
            else
                aside = VXQtPath();
        }
        // Moved: the copy is whole. The move goes on; the report names what
        // stayed.
        if (err == kVXErrMovedLeftFiles) err = kVXNoErr;
        if (err) {
            // Put back what Replace set aside.
            if (!aside.isEmpty()) VXQtPathUtils::moveFile(aside, target);
            if (!item.replacedPath.isEmpty() &&
                VXQtPathUtils::restoreRecycledItem(target, item.replacedPath) == kVXNoErr)
                item.replacedPath = VXQtPath();
            return err;
        }
        if (!aside.isEmpty()) VXQtPathUtils::deleteItem(aside);
        if (item.kind == SXFileOpItem::kChosen) primaryBase = target.baseName();
        item.destinationPath = target;
        item.done = true;
    }
    return kVXNoErr;
}

VXResult SXFileOpMove::perform() {
    mLeftBehind.clear();
    const VXResult err = SXFileOp::perform();
    return err ? err : mLeftBehind.isEmpty() ? kVXNoErr : kVXErrMovedLeftFiles;
}

VXResult SXFileOpMove::moveBackWhatMoved(SXFileOpItem& item, const VXQtPath& source, const VXQtPath& target) {
    // `source` is where the forward move put the folder, `target` the old
    // folder, which still holds the files that stayed. Those files' copies
    // go (the originals are where they were); every other file moves back.
    const QSet<QString> stayed(item.leftBehind.begin(), item.leftBehind.end());
    const QString from = source.toString();
    const QString to = target.toString();
    QStringList files;
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    for (const QString& path : files) {
        const QString rel = path.mid(from.size() + 1);
        const QString back = to + QLatin1Char('/') + rel;
        if (stayed.contains(rel) && QFileInfo::exists(back)) {
            if (const VXResult err = VXQtPathUtils::deleteItem(VXQtPath(path))) return err;
            continue;
        }
        QDir().mkpath(QFileInfo(back).path());
        if (const VXResult err =
                VXQtPathUtils::moveFile(VXQtPath(path), VXQtPath(back), [this] { return cancelRequested(); }))
            return err;
    }
    // The folders left empty go, deepest first; what still holds something
    // (a file put there meanwhile) stays.
    QStringList folders{from};
    QDirIterator dirs(from, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext())
        folders.append(dirs.next());
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& folder : folders)
        QDir().rmdir(folder);
    if (QFileInfo::exists(from)) return VX_LOG_EVENT(kVXErrFolderNotEmpty);
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
        VXExploreKey key;
        if (catalog->keyFromPath(VXQtPath(from, true), &key) == kVXNoErr && key.isValid()) {
            if (const VXResult err =
                    catalog->moveItem(key, VXQtPath(to, true), QString::fromLatin1(kContext)))
                return VX_LOG_EVENT(err);
            item.key = key;
        }
    }
    item.leftBehind.clear();
    return kVXNoErr;
}

QString SXFileOpMove::errorText(VXResult code) const {
    if (code != kVXErrMovedLeftFiles) return SXFileOp::errorText(code);
    // Every file that stayed is in the log with its reason; the box names
    // the first of them.
    constexpr int kShown = 20;
    QStringList lines = mLeftBehind.mid(0, kShown);
    if (mLeftBehind.size() > kShown)
        lines << tr("... and %1 more (see the log)").arg(mLeftBehind.size() - kShown);
    return tr("The folder was moved and is complete at its new place, but these files could not be removed "
              "from its old place:\n\n%1")
        .arg(lines.join(QLatin1Char('\n')));
}

// ---- Recycle ---------------------------------------------------------------------------------------

SXFileOpRecycle::~SXFileOpRecycle() = default;

VXResult SXFileOpRecycle::perform() {
    mErrorCount = 0;
    QList<SXFileOpItemGroup>& groups = mWorkGroups.groups;
    for (int first = 0; first < groups.size();) {
        // The next batch: whole groups, so a photo and its sidecars share one.
        QList<VXQtPath> paths;
        int end = first;
        while (end < groups.size() && (end == first || paths.size() < kBatchItems)) {
            for (const SXFileOpItem& item : groups[end].items)
                if (!item.location.isVersion && !item.keepSource) paths.append(item.location.path);
            ++end;
        }
        mBatch = std::make_unique<VXQtPathUtils::RecycleBatch>(paths);
        for (int i = first; i < end; ++i)
            if (const VXResult err = performGroup(groups[i], i)) {
                mBatch.reset(); // what was not moved in is released
                return err;     // logged where it was detected
            }
        mBatch.reset();
        first = end;
    }
    return kVXNoErr;
}

VXResult SXFileOpRecycle::performGroup(SXFileOpItemGroup& group, int index) {
    for (SXFileOpItem& item : group.items) {
        if (const VXResult err = step(index, item.location.path.filename())) return err;
        if (item.location.isVersion) {
            // A version has no file: only its catalog entry goes.
            rememberCatalogState(item, item.location.path);
            if (const VXResult err = removeFromCatalog(item.location.path)) return err;
            item.done = true;
            continue;
        }
        // A sidecar that another photo still uses stays where it is.
        if (item.keepSource) continue;
        const VXQtPath source = item.location.path;
        if (!exists(source)) {
            if (item.kind == SXFileOpItem::kCompanion) continue; // a sidecar that was never written
            return kVXErrFileNotFound;
        }
        VXQtPath trashed;
        if (const VXResult err =
                mBatch ? mBatch->recycle(source, &trashed) : VXQtPathUtils::recyleItem(source, &trashed))
            return err; // logged by the trash
        item.destinationPath = trashed;
        item.done = true;
        if (item.kind == SXFileOpItem::kChosen) {
            rememberCatalogState(item, source);
            if (const VXResult err = removeFromCatalog(source)) return err;
        }
    }
    return kVXNoErr;
}

// ---- Restore ---------------------------------------------------------------------------------------

bool SXFileOpRestoreRecycle::prepare() {
    mWorkGroups = mSourceGroups;
    return true;
}

VXResult SXFileOpRestoreRecycle::performGroup(SXFileOpItemGroup& group, int index) {
    for (SXFileOpItem& item : group.items) {
        if (!item.done || item.keepSource) continue;
        if (const VXResult err = step(index, item.location.path.filename())) return err;
        if (!item.location.isVersion) {
            if (const VXResult err =
                    VXQtPathUtils::restoreRecycledItem(item.sourcePath, item.destinationPath))
                return err; // logged by the trash
        }
        item.destinationPath = item.sourcePath;
        item.done = false;
        if (item.kind != SXFileOpItem::kChosen && !item.location.isVersion) continue;
        if (item.catalogState && !item.catalogState->isEmpty()) {
            // The records, settings, albums and covers the recycle took.
            if (const VXResult err = item.catalogState->restore()) return err;
            if (VXExploreService* catalog = VXExploreService::sharedInstance())
                catalog->keyFromPath(item.sourcePath, &item.key);
            continue;
        }
        if (item.location.isVersion) continue;
        if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
            bool found = false;
            VXResult err = item.location.isFile ? catalog->discoverPhoto(item.sourcePath, &found)
                                                : catalog->discoverFolder(item.sourcePath, &item.key);
            if (err)
                VX_LOG_EVENT(err); // the file is back; the catalog finds it on its next scan
            else if (item.location.isFile)
                catalog->keyFromPath(item.sourcePath, &item.key);
        }
    }
    return kVXNoErr;
}

// ---- Delete ----------------------------------------------------------------------------------------

VXResult SXFileOpDelete::performGroup(SXFileOpItemGroup& group, int index) {
    for (SXFileOpItem& item : group.items) {
        if (const VXResult err = step(index, item.location.path.filename())) return err;
        if (item.keepSource) continue;
        const VXQtPath path = item.location.path;
        if (!item.location.isVersion) {
            if (mOnlyEmpty &&
                !QDir(path.toString())
                     .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
                return VX_LOG_EVENT(kVXErrFolderNotEmpty);
            const VXResult err = VXQtPathUtils::deleteItem(path);
            // Only a delete and "already gone" count as deleted.
            if (err && err != kVXErrFileNotFound) return err;
        }
        item.done = true;
        if (const VXResult err = removeFromCatalog(path)) return err;
    }
    return kVXNoErr;
}

// ---- Create folder ---------------------------------------------------------------------------------

VXResult SXFileOpCreateFolder::performGroup(SXFileOpItemGroup& group, int index) {
    if (group.items.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    SXFileOpItem& item = group.items.first();
    const VXQtPath path = item.location.path;
    item.destinationPath = path;
    if (const VXResult err = VXQtPathUtils::checkNewName(path.filename())) return VX_LOG_EVENT(err);
    if (exists(path)) return kVXErrFileExists;
    if (const VXResult err = VXQtPathUtils::createFolder(path)) return err;
    item.done = true;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
        const VXResult err = catalog->discoverFolder(VXQtPath(path.toString(), true), &item.key);
        if (err) VX_LOG_EVENT(err); // the folder stands; the catalog finds it when it scans
    }
    return kVXNoErr;
}

// ---- Rename ----------------------------------------------------------------------------------------

SXFileOpRename::SXFileOpRename(const SXFileOpItemGroups& groups, const QList<VXQtPath>& newPaths, bool undo)
    : SXFileOp(kSXFileOpRename, groups), mNewPaths(newPaths) {
    mIsUndo = undo;
}

VXQtPath SXFileOpRename::renameTarget(const SXFileOpItem& item, const VXQtPath& newPath) {
    // Each file stays in its own folder: only the name changes.
    const VXQtPath folder = item.location.path.pathOnly();
    if (!item.location.isFile) return folder.append(newPath.filename(), true);
    const QString name = item.location.path.filename();
    const QString primaryBase = item.location.path.baseName();
    QString ext = name.mid(primaryBase.size()); // ".CR2", ".xmp"
    return folder.append(newPath.baseName() + ext);
}

VXResult SXFileOpRename::perform() {
    mErrorCount = 0;
    VXResult first = kVXNoErr;
    for (int i = 0; i < mWorkGroups.groups.size(); ++i) {
        const VXResult err = performGroup(mWorkGroups.groups[i], i);
        if (err == kVXErrCancelled) return err;
        if (err && !first) first = err;
    }
    return first;
}

VXResult SXFileOpRename::performGroup(SXFileOpItemGroup& group, int index) {
    // An undo takes its targets from the items; a forward rename from the
    // new path of the group's index (paired by index, never by order).
    VXQtPath newPath;
    if (!mIsUndo) {
        if (index >= mNewPaths.size()) return VX_LOG_EVENT(kVXErrInternal);
        newPath = mNewPaths[index];
        if (const VXResult err = VXQtPathUtils::checkNewName(newPath.filename())) {
            ++mErrorCount;
            return VX_LOG_EVENT(err);
        }
    }
    // The primary goes first; every file of the group is checked before
    // anything is renamed, so a refused sidecar leaves the group as it was.
    QList<int> order;
    for (int i = 0; i < group.items.size(); ++i)
        if (group.items[i].kind == SXFileOpItem::kChosen) order.append(i);
    const int primaries = order.size();
    for (int i = 0; i < group.items.size(); ++i)
        if (group.items[i].kind != SXFileOpItem::kChosen) order.append(i);
    if (primaries == 0) return kVXNoErr; // only sidecars: nothing is renamed
    for (int i : order) {
        const SXFileOpItem& item = group.items[i];
        const VXQtPath target = mIsUndo ? item.destinationPath : renameTarget(item, newPath);
        if (item.location.isVersion || target == item.location.path) continue;
        if (const VXResult err = VXQtPathUtils::checkNewName(target.filename())) {
            ++mErrorCount;
            return VX_LOG_EVENT(err);
        }
        if (exists(target)) {
            ++mErrorCount;
            VXLogWithParams(kVXLogError, "SXFileOp", kVXErrFileExists, "(Batch Rename) Could not rename %s.",
                            item.location.path.toString().toUtf8().constData());
            return kVXErrFileExists;
        }
    }
    for (int i : order) {
        SXFileOpItem& item = group.items[i];
        if (const VXResult err = step(index, item.location.path.filename())) return err;
        const VXQtPath target = mIsUndo ? item.destinationPath : renameTarget(item, newPath);
        if (item.location.isVersion || target == item.location.path) continue;
        VXResult err = kVXNoErr;
        if (item.keepSource)
            err = VXQtPathUtils::copyFile(item.location.path, target);
        else
            err = moveWithCatalog(item, item.location.path, target);
        if (err) {
            ++mErrorCount;
            VXLogWithParams(kVXLogError, "SXFileOp", err, "(Batch Rename) Could not rename %s.",
                            item.location.path.toString().toUtf8().constData());
            // A primary that failed keeps its sidecars' names too.
            return err;
        }
        item.destinationPath = target;
        item.done = true;
    }
    return kVXNoErr;
}

QString SXFileOpRename::errorText(VXResult code) const {
    const QString first =
        isBusyError(code) ? tr("A folder or file is currently busy.  Try again later.")
                          : tr("%n files could not be renamed because of errors.", nullptr, int(mErrorCount));
    return first + tr("\n\nPress the Show Log button to see the errors.");
}

void SXFileOpRename::showErrors(VXResult code, const QString& detail) {
    if (code == kVXNoErr || code == kVXErrCancelled) return;
    TessolMessageBox box(TessolApplication::dialogParent());
    box.setWindowTitle(tr("Error Renaming Files"));
    box.setText(errorText(code));
    box.setIcon(QMessageBox::Warning);
    box.addButton(tr("Close"), QMessageBox::AcceptRole);
    QPushButton* showLog = box.addButton(tr("Show Log"), QMessageBox::RejectRole);
    box.exec();
    // The log holds one line per file that failed, with its reason.
    if (box.clickedButton() == showLog)
        if (const VXResult err = SXUtils::showLogFile()) VX_LOG_EVENT(err);
}

#include "moc_sxfileop.cpp"
