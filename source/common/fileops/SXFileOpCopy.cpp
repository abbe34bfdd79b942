#include "SXFileOpCopy.h"

#include <cstdio>

#include "sxexploreitemanddescendants.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPathUtils.h"

namespace {

// The part of a file name after the photo's base name: "jpg", or "jpg.xmp"
// for a sidecar named after the whole file name.
QString suffixAfter(const QString& fileName, const QString& baseName) {
    return fileName.startsWith(baseName + '.') ? fileName.mid(baseName.size() + 1)
                                               : QFileInfo(fileName).suffix();
}

SXFileOpCopy::CloudCopy& cloudCopy() {
    static SXFileOpCopy::CloudCopy copy;
    return copy;
}

// Whether the chosen item is a photo the catalog keeps only in the
// cloud-sync service (a cloud-sync object: no file of its own here).
bool isCloudOnly(const SXFileOpItem& item) {
    if (item.kind != SXFileOpItem::kChosen || !item.location.isFile || !item.location.key.isValid())
        return false;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreBaseItem* raw = nullptr;
    if (!catalog || catalog->readCopy(item.location.key, 64, &raw) || !raw) return false;
    VXExploreBaseItemOwner entry(raw);
    return entry->isNimbrelObject();
}

} // namespace

void SXFileOpCopy::setCloudCopy(CloudCopy copy) {
    cloudCopy() = std::move(copy);
}

SXFileOpCopy::SXFileOpCopy(const SXFileOpItemGroups& groups, int32_t type) : SXFileOp(type, groups) {}

SXFileOpDuplicate::SXFileOpDuplicate(const SXFileOpItemGroups& groups)
    : SXFileOpCopy(groups, kSXFileOpDuplicate) {
    // Beside the photo it copies, under a free name.
    for (SXFileOpItemGroup& group : mSourceGroups.groups)
        if (const SXFileOpItem* first = group.firstPrimaryItem())
            group.destination = first->location.path.pathOnly();
}

QString SXFileOpCopy::uniqueBaseName(const QString& folder, const QString& baseName,
                                     const QStringList& suffixes, const QStringList& taken) {
    return VXQtPathUtils::uniqueBaseName(folder, baseName, suffixes, taken);
}

bool SXFileOpCopy::prepare() {
    mPrepared = true;
    if (mAsk && mType == kSXFileOpCopy && !mIsUndo) return resolveConflicts();
    mWorkGroups = mSourceGroups;
    for (SXFileOpItemGroup& group : mWorkGroups.groups) {
        group.conflict = true;
        group.mode = 1;
    }
    return true;
}

VXResult SXFileOpCopy::perform() {
    if (!mPrepared) prepare(); // called directly, not through runWithProgress
    mErrorCount = 0;
    mTaken.clear();
    VXResult first = kVXNoErr;
    for (int i = 0; i < mWorkGroups.groups.size(); ++i) {
        const VXResult err = performGroup(mWorkGroups.groups[i], i);
        if (err == kVXErrCancelled) return err;
        if (err && !first) first = err;
    }
    return first;
}

void SXFileOpCopy::contentStamp(const QString& path, qint64* size, qint64* time) {
    const QFileInfo info(path);
    *size = info.isSymLink() || info.isFile() ? info.size() : 0;
    *time = info.lastModified().toMSecsSinceEpoch();
    if (info.isSymLink() || !info.isDir()) return;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        *size += 1 + (entry.isFile() && !entry.isSymLink() ? entry.size() : 0);
        *time = std::max(*time, entry.lastModified().toMSecsSinceEpoch());
    }
}

SXFileOpItemGroups SXFileOpCopy::resultItemGroups() const {
    SXFileOpItemGroups out;
    for (const SXFileOpItemGroup& group : mWorkGroups.groups) {
        bool whole = !group.items.isEmpty();
        for (const SXFileOpItem& item : group.items)
            whole = whole && item.done;
        if (whole) out.groups.append(group);
    }
    return out;
}

VXResult SXFileOpCopy::performGroup(SXFileOpItemGroup& group, int index) {
    const SXFileOpItem* primary = group.firstPrimaryItem();
    if (!primary) return kVXNoErr;
    const QString folder = group.destination.toString();
    const QString base = primary->location.path.baseName();
    QStringList suffixes;
    for (const SXFileOpItem& item : group.items)
        suffixes << suffixAfter(item.location.path.filename(), base);
    const bool keepBoth = group.conflict && group.mode == 1;
    const QString newBase = keepBoth ? VXQtPathUtils::uniqueBaseName(folder, base, suffixes, mTaken) : base;

    QList<int> written;
    auto rollBack = [&](VXResult err) {
        for (int i : written) {
            SXFileOpItem& item = group.items[i];
            VXQtPathUtils::deleteItem(item.destinationPath);
            if (!item.replacedPath.isEmpty() &&
                VXQtPathUtils::restoreRecycledItem(item.destinationPath, item.replacedPath) == kVXNoErr) {
                item.replacedPath = VXQtPath();
                if (item.catalogState) item.catalogState->restore();
            }
            item.done = false;
            item.destinationPath = VXQtPath();
        }
        ++mErrorCount;
        return err;
    };
    for (int i = 0; i < group.items.size(); ++i) {
        SXFileOpItem& item = group.items[i];
        if (const VXResult err = step(index, item.location.path.filename())) return rollBack(err);
        if (isCloudOnly(item)) {
            // Its original is downloaded into the folder instead.
            if (!cloudCopy()) return rollBack(VX_LOG_EVENT(kVXErrNotSupported));
            VXQtPath downloaded;
            VXExploreKey key;
            if (const VXResult err =
                    cloudCopy()(item.location.key, VXQtPath(folder, true), &downloaded, &key))
                return rollBack(VX_LOG_EVENT(err));
            written.append(i);
            mTaken << downloaded.toString();
            item.destinationPath = downloaded;
            item.key = key;
            item.done = true;
            contentStamp(downloaded.toString(), &item.copiedSize, &item.copiedTime);
            continue;
        }
        if (item.location.isVersion) continue;
        const VXQtPath source = item.location.path;
        const VXQtPath target =
            VXQtPath(QDir(folder).filePath(suffixes[i].isEmpty() ? newBase : newBase + '.' + suffixes[i]),
                     !item.location.isFile);
        if (VXQtPathUtils::isPathInsideFolder(target.toString(), source.toString()))
            return rollBack(VX_LOG_EVENT(kVXErrInvalidParameter)); // a folder into itself
        if (group.conflict && group.mode == 2 && QFileInfo::exists(target.toString())) {
            // Replace: the old file waits in the trash until undo or for good.
            VXQtPath trashed;
            if (!VXQtPathUtils::canRecycleItem(target)) return rollBack(VX_LOG_EVENT(kVXErrCannotRecycle));
            if (const VXResult err = VXQtPathUtils::recyleItem(target, &trashed)) return rollBack(err);
            item.replacedPath = trashed;
            rememberCatalogState(item, target);
            removeFromCatalog(target);
        }
        VXResult err = kVXNoErr;
        if (target.extension().toLower() == QLatin1String("varnel") && item.location.isFile) {
            // A settings sidecar at the target (left by a photo that is gone,
            // or written for the new copy by the settings service as the
            // catalog learns of it, perhaps while this one is copied) gives
            // way to the one that travels with the photo: copied aside, then
            // put in its place in one rename.
            const VXQtPath aside = asideNameFor(target);
            err = VXQtPathUtils::copyFile(source, aside, [this] { return cancelRequested(); });
            if (!err && ::rename(QFile::encodeName(aside.toString()).constData(),
                                 QFile::encodeName(target.toString()).constData()) != 0) {
                err = VX_LOG_EVENT(kVXErrFileWrite);
                VXQtPathUtils::deleteItem(aside);
            }
        } else {
            err = VXQtPathUtils::copyFile(source, target, [this] { return cancelRequested(); });
        }
        if (err) {
            if (!item.replacedPath.isEmpty() &&
                VXQtPathUtils::restoreRecycledItem(target, item.replacedPath) == kVXNoErr) {
                item.replacedPath = VXQtPath();
                if (item.catalogState) item.catalogState->restore();
            }
            return rollBack(err);
        }
        written.append(i);
        mTaken << target.toString();
        item.destinationPath = target;
        item.done = true;
        contentStamp(target.toString(), &item.copiedSize, &item.copiedTime);
        if (item.kind == SXFileOpItem::kChosen && !item.location.isFile) {
            // The photos inside take their labels, settings, versions and
            // albums along, as a single photo's copy does.
            // A duplicate keeps the label but not the user's order.
            SXExploreItemAndDescendants::carryFolder(source, target, mType != kSXFileOpDuplicate);
            if (VXExploreService* catalog = VXExploreService::sharedInstance())
                catalog->keyFromPath(VXQtPath(target.toString(), true), &item.key);
        }
        if (item.kind == SXFileOpItem::kChosen && item.location.isFile)
            if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
                bool found = false;
                if (catalog->discoverPhoto(target, &found) == kVXNoErr && found) {
                    catalog->keyFromPath(target, &item.key);
                    // The copy takes the photo's label, settings, versions and albums.
                    SXExploreItemAndDescendants::carry(source, target);
                }
            }
    }
    return kVXNoErr;
}

#include "moc_SXFileOpCopy.cpp"
