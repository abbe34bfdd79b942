/*
 * Creates versions of photos as an undoable command whose work runs on its own thread. redo and
 * undo choose the direction and hand over to runUnderProgress, which starts the thread, shows the
 * progress and waits for the end. Going forward, run calls createOne for the source photos in
 * turn: it writes the catalog item, copies the settings, duplicates the previews where possible
 * and places the version in its album and folder, undoing its own work on failure. Going back,
 * removeCreated deletes what mCreated lists. mCreated, mResult and mRunSucceeded carry the outcome
 * from the thread to the caller, which reads them after the wait.
 */
#include "sxundocmdcreateversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/IVXNDProgressProvider.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtThreads.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

constexpr const char* kCategory = "SXUndoCmdCreateVersion";
// An item that is not a photo, or a version without its photo's GUID.
constexpr int32_t kVXErrNotAPhoto = 1002;

QString trText(const char* text) {
    // The context is spelled out because these free functions have no tr() of their own.
    return QCoreApplication::translate("SXUndoCmdCreateVersion", text);
}

// Hands the error back unchanged, so a call can be logged and returned in one expression. Success
// and a cancel by the user write nothing to the log.
VXResult logged(VXResult err, const char* what) {
    if (err != kVXNoErr && err != kVXErrCancelled)
        VXLogWithParams(kVXLogError, kCategory, err, "%s failed", what);
    return err;
}

QString source() {
    return QString::fromLatin1(SXUndoCmdCreateVersion::kSourceName);
}

// Whether the item is kept in a container published to the sync service.
bool isPublished(VXExploreBaseItem* item) {
    // A null item counts as not published.
    return item && item->getNimbrel() == 4;
}

} // namespace

VXResult SXUndoCmdCreateVersion::sLastResult = kVXNoErr;

SXUndoCmdCreateVersion::SXUndoCmdCreateVersion(const QList<VXExploreKey>& sourceKeys,
                                               const QList<QByteArray>& settingsData,
                                               const VXExploreKey& album, IVXNDProgressProvider* progress,
                                               Completion completion)
    : mSettings(VXNDService::sharedInstanceAddRef()), mCatalog(VXExploreService::sharedInstanceAddRef()),
      mProgress(progress), mSourceKeys(sourceKeys), mCompletion(std::move(completion)), mAlbum(album),
      mSettingsData(settingsData) {
    // The progress provider is shared with the caller, so the command holds a reference until its
    // destructor. The two services arrive with a reference already added and are released there as
    // well.
    if (mProgress) mProgress->AddRef();
    setObjectName(QString::fromLatin1(kSourceName));
}

SXUndoCmdCreateVersion::~SXUndoCmdCreateVersion() {
    // The thread uses the services and the progress provider, so it must have ended before they
    // are released.
    if (QThread::isRunning()) wait();
    if (mProgress) mProgress->Release();
    if (mSettings) mSettings->Release();
    if (mCatalog) mCatalog->Release();
}

bool SXUndoCmdCreateVersion::checkCanCreate(QWidget* parent) {
    int32_t multiLayer = 0;
    int32_t notReady = 0;
    // The loop walks a copy because keys are removed from mSourceKeys on the way.
    const QList<VXExploreKey> keys = mSourceKeys;
    for (const VXExploreKey& key : keys) {
        VXExplorePhoto* photo = nullptr;
        if (!mCatalog || mCatalog->readPhotoCopy(key, &photo) != kVXNoErr || !photo) {
            // Kept: creating its version reports what is wrong with it.
            VXLogWithParams(kVXLogInfo, kCategory, kVXErrNotFound, "checkCanCreate: %s cannot be read",
                            qPrintable(key.value()));
            continue;
        }
        if (photo->isMultiLayerVarnel()) {
            mSourceKeys.removeAll(key);
            ++multiLayer;
        } else if (photo->isNimbrelObject()) {
            bool ready = false;
            VXNimbrel* sync = VXNimbrel::sharedInstance();
            // A missing sync service, a failed query and a plain "not ready" all drop the photo: a
            // synced photo stays only on a clear yes.
            if (!sync || sync->canCreateVersion(photo->guid(), &ready) != kVXNoErr || !ready) {
                mSourceKeys.removeAll(key);
                ++notReady;
            }
        }
        photo->Release();
    }
    const QString title = trText("Create Version");
    // Shown only when nothing is left to do. If other photos remain, the multi-layer ones are left
    // out without a message.
    if (mSourceKeys.isEmpty() && multiLayer > 0)
        TessolMessageBox::warning(parent, title,
                                  trText("Versions cannot be created from multi-layer VarnelPhoto files."),
                                  QMessageBox::Ok);
    if (notReady > 0) {
        TessolMessageBox::warning(
            parent, title,
            trText("Some photos in %1 are not ready and those versions will not be created.")
                .arg(VXNimbrel::displayName()),
            QMessageBox::Ok);
        return false;
    }
    return !mSourceKeys.isEmpty();
}

void SXUndoCmdCreateVersion::redo() {
    mUndoMode = false;
    runUnderProgress();
    // Set after the run and before the obsolete flag, so a command that stays on the stack has its
    // label.
    setText(trText("Create Version"));
    // A first run that made nothing is not kept by the undo stack.
    if (!mEverRan && mCreated.isEmpty()) setObsolete(true);
    mEverRan = true;
    // The thread has ended by now, so the completion runs on the caller's thread and can read
    // mCreated without a lock.
    if (mRunSucceeded && mCompletion) mCompletion(mCreated);
}

void SXUndoCmdCreateVersion::undo() {
    mUndoMode = true;
    runUnderProgress();
    // removeCreated has emptied mCreated by this point, so after an undo the completion receives
    // an empty list.
    if (mRunSucceeded && mCompletion) mCompletion(mCreated);
}

void SXUndoCmdCreateVersion::runUnderProgress() {
    // Reset first, so that a thread that fails to start cannot pass for the success of an earlier
    // run.
    mRunSucceeded = false;
    const bool shown = mProgress && mProgress->beginProgress(trText("Create versions"), !mUndoMode);
    if (!VXQtThreads::start(this)) {
        if (shown) mProgress->endProgress();
        mResult = VX_LOG_EVENT(kVXErrSystemObject);
        sLastResult = mResult;
        return;
    }
    if (shown) {
        mProgress->runProgress();
        mProgress->endProgress();
    }
    // Needed even after the progress has closed: run ends the progress before it returns, and
    // without a shown progress nothing else waits. mResult is final only after this.
    wait();
    sLastResult = mResult;
}

void SXUndoCmdCreateVersion::run() {
    if (mUndoMode) {
        mResult = removeCreated();
        mRunSucceeded = mResult == kVXNoErr;
    } else {
        // A redo makes new items with new keys; those of an earlier run are not reused.
        mCreated.clear();
        // Settings belong to photos by index, which holds only while both lists have the same
        // length. If checkCanCreate dropped one of three keys, two keys face three archives, so
        // none is used and the versions copy the stored settings.
        const bool withSettings = !mSettingsData.isEmpty() && mSettingsData.size() == mSourceKeys.size();
        VXResult first = kVXNoErr;
        for (int32_t i = 0; i < mSourceKeys.size(); ++i) {
            // The user's cancel stops between photos.
            if (mProgress && mProgress->progressCancelled()) {
                if (!first) first = kVXErrCancelled;
                break;
            }
            VXExploreKey made;
            // An error does not stop the loop. The first one is remembered and the next photo is
            // tried.
            const VXResult err =
                createOne(mSourceKeys.at(i), withSettings ? &mSettingsData.at(i) : nullptr, &made);
            if (err) {
                if (!first) first = err;
            } else if (made.isValid()) {
                mCreated.append(made);
            }
        }
        // A partial success counts as success. With five photos of which two fail, three versions
        // stay and the result is no error; the same goes for a cancel after some were made. The
        // remembered error is reported only when there is no version at all.
        mResult = mCreated.isEmpty() ? first : kVXNoErr;
        if (mResult == kVXNoErr) {
            mRunSucceeded = true;
        } else {
            const VXResult removed = removeCreated();
            if (removed) mResult = removed;
            mRunSucceeded = false;
        }
    }
    // Called on the worker thread in both directions, whether or not a progress was shown.
    // runUnderProgress ends a shown progress once more after runProgress returns, so the provider
    // gets two calls.
    if (mProgress) mProgress->endProgress();
}

VXResult SXUndoCmdCreateVersion::createOne(const VXExploreKey& sourceKey, const QByteArray* settings,
                                           VXExploreKey* made) {
    *made = VXExploreKey();
    if (!sourceKey.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    VXExploreKey version;
    // From here each step runs only if those before it succeeded, and the first error reaches the
    // clean-up below. createItem also rejects a null catalog, so the later steps can use mCatalog
    // unchecked.
    VXResult err = createItem(sourceKey, &version);
    QString sourceGuid, versionGuid;
    if (!err) err = mCatalog->guidForKey(sourceKey, &sourceGuid);
    if (!err) err = mCatalog->guidForKey(version, &versionGuid);
    if (!err) err = copySettings(sourceGuid, versionGuid, settings);
    if (!err && !settings && mDuplicator) {
        // Without settings of its own the version renders as its photo does
        // (a copy of its settings, or none when the photo has none), so the
        // photo's previews are the version's. They are a convenience: a
        // failure is logged and the version's previews are made when shown.
        if (VXResult dup = mDuplicator(sourceKey, version)) logged(dup, "duplicating the previews");
    }
    if (!err) err = placeInContainers(sourceKey, version);
    if (err) {
        logged(err, "creating a version");
        // The key is valid only once the item was written, so a failure inside createItem leaves
        // nothing to remove. The settings are removed by GUID and the item by key; the error
        // returned is the original one, not one from the clean-up.
        if (version.isValid()) {
            if (mSettings && !versionGuid.isEmpty()) mSettings->removeSettingsForPhoto(versionGuid, source());
            mCatalog->remove(version, source());
        }
        return err;
    }
    *made = version;
    return kVXNoErr;
}

VXResult SXUndoCmdCreateVersion::createItem(const VXExploreKey& sourceKey, VXExploreKey* made) {
    *made = VXExploreKey();
    if (!sourceKey.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mCatalog) return VX_LOG_EVENT(kVXErrNotFound);
    VXExploreBaseItem* raw = nullptr;
    if (VXResult err = mCatalog->readCopy(sourceKey, 0, &raw)) return err;
    VXExploreBaseItemOwner item(raw);
    if (!raw || !mCatalog->isPhotoAnalog(raw->key())) return VX_LOG_EVENT(kVXErrNotFound);
    // The casts below rest on this check, which lets only photos and versions through.
    if (raw->type() != kVXExploreItemPhoto && raw->type() != kVXExploreItemVersion)
        return VX_LOG_EVENT(kVXErrNotAPhoto);
    auto* photo = static_cast<VXExplorePhoto*>(raw);
    // A version of a version is linked to the first photo, not to the version it was made from.
    // All versions of a photo are thus siblings under one original, which is what versionNames
    // lists.
    const QString originalGuid =
        raw->type() == kVXExploreItemVersion ? static_cast<VXExploreVersion*>(raw)->original() : raw->guid();
    if (originalGuid.isEmpty()) return VX_LOG_EVENT(kVXErrNotAPhoto);

    // Whether the version lands in a published container.
    bool synced = false;
    if (mAlbum.isValid()) {
        VXExploreBaseItem* album = nullptr;
        if (mCatalog->readCopy(mAlbum, 0, &album) == kVXNoErr && album) {
            synced = isPublished(album);
            album->Release();
        }
    }
    // The folder is read only if the album has not settled the question. A folder that cannot be
    // read is logged and counts as not published, so the version is still made.
    if (!synced && !raw->parentGuid().isEmpty()) {
        VXExploreBaseItem* folder = nullptr;
        if (VXResult err = mCatalog->readCopy(raw->parentGuid(), 0, &folder))
            logged(err, "reading the folder");
        if (folder) {
            synced = isPublished(folder);
            folder->Release();
        }
    }

    // The name: one past the highest number of the original's versions.
    QStringList existing;
    if (VXResult err = versionNames(originalGuid, &existing)) return err;
    QString folderPath;
    VXQtPath path;
    // Without a path folderPath stays empty and the disk check below answers no, so the name is
    // compared with the catalog's names alone.
    if (VXResult err = mCatalog->pathForKey(sourceKey, &path))
        logged(err, "finding the photo's folder");
    else
        folderPath = QFileInfo(path.toString()).absolutePath();
    const QString name = makeVersionName(raw->name(), existing, [&folderPath](const QString& file) {
        return !folderPath.isEmpty() && QFileInfo::exists(QDir(folderPath).filePath(file));
    });
    if (name.isEmpty()) {
        VXLogWithParams(kVXLogError, kCategory, kVXErrFileExists,
                        "No free version name for %s after %d tries", qPrintable(raw->name()), kMaxNameTries);
        return kVXErrFileExists;
    }

    auto* v = static_cast<VXExploreVersion*>(VXExploreBaseItem::create(kVXExploreItemVersion));
    VXExploreBaseItemOwner owner(v);
    VXNimbrel* sync = VXNimbrel::sharedInstance();
    // The sync fields are filled only while the service is available; otherwise the version starts
    // as a plain local item even in a published container.
    if (synced && sync && sync->isServiceAvailable()) {
        v->setNimbrelState(4);
        v->setNimbrelClientGUID(raw->nimbrelClientGUID());
        if (raw->isNimbrelObject()) v->setNimbrel(true);
        v->setBlurhash(raw->blurhash());
    }
    v->setPhotoKind(photo->photoKind());
    v->setRawTier(photo->rawTier());
    v->setLayerCount(photo->layerCount());
    v->setOriginal(originalGuid);
    v->setName(name);
    v->setParentGuid(raw->parentGuid());
    v->setDates(raw->dateCreated(), raw->fileModified(), raw->fileModified());
    // The metadata travels with the new item: one write.
    if (raw->hasMetadata()) v->setMetadata(raw->metadata());
    // The key is handed out after the write has succeeded, so createOne never tries to remove an
    // item that was not stored.
    if (VXResult err = mCatalog->update(v, kVXExploreWriteAll, source())) return err;
    *made = v->key();
    return kVXNoErr;
}

VXResult SXUndoCmdCreateVersion::versionNames(const QString& originalGuid, QStringList* names) {
    names->clear();
    VXExploreKey original;
    // A read error here or below ends the naming: a sibling left out could hide the highest
    // number. An item that comes back null without an error is merely skipped.
    if (VXResult err = mCatalog->keyForGuid(originalGuid, &original)) return err;
    // A version whose original is gone has no siblings to count.
    if (!original.isValid()) return kVXNoErr;
    QList<VXExploreKey> versions;
    if (VXResult err = mCatalog->versionsOfPhoto(original, &versions)) return err;
    for (const VXExploreKey& key : versions) {
        VXExploreBaseItem* item = nullptr;
        if (VXResult err = mCatalog->readCopy(key, 0, &item)) return err;
        if (!item) continue;
        names->append(item->name());
        item->Release();
    }
    return kVXNoErr;
}

VXResult SXUndoCmdCreateVersion::copySettings(const QString& sourceGuid, const QString& versionGuid,
                                              const QByteArray* settings) {
    if (versionGuid.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mSettings) return VX_LOG_EVENT(kVXErrNullObject);
    // Given settings are the open edits of the photo, which the edit module
    // keeps under the product's key; otherwise the version takes every
    // module's settings of its photo, so no module's edits stay behind.
    QMap<QString, QByteArray> byKey;
    if (settings) {
        // The map then has this single entry, so stored settings of other modules are not copied.
        // Without product parameters the key is an empty string.
        byKey.insert(mSettings->params() ? mSettings->params()->editSettingsKey() : QString(), *settings);
    } else if (VXResult err = mSettings->getAllSettingsForPhoto(sourceGuid, &byKey)) {
        // An error stops the version, but a photo with no settings gives an empty map: the loop
        // does nothing and the version has none either.
        return err;
    }
    for (auto it = byKey.constBegin(); it != byKey.constEnd(); ++it) {
        const QByteArray& archive = it.value();
        if (archive.isEmpty()) continue;
        // The version's stack must not share identifiers with its photo's.
        CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()),
                                           CFIndex(archive.size())));
        CFDataRef uniqueRaw = nullptr;
        if (VXResult err = PCStackDocCtrlr::createUniqueArchive(data.get(), uniqueRaw)) return err;
        CFRef<CFDataRef> unique(uniqueRaw);
        // No archive and no error: this module's settings are skipped after a log entry and the
        // other modules are still copied.
        if (!uniqueRaw) {
            VX_LOG_EVENT(kVXErrNotFound);
            continue;
        }
        // QByteArray copies the bytes, so the data object may be released at the end of this pass.
        const QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(uniqueRaw)),
                               int(CFDataGetLength(uniqueRaw)));
        // Stored under the same module key as the photo's settings, so each module finds its own.
        if (VXResult err = mSettings->setSettingForPhoto(versionGuid, bytes, it.key(), source())) return err;
    }
    return kVXNoErr;
}

VXResult SXUndoCmdCreateVersion::placeInContainers(const VXExploreKey& sourceKey,
                                                   const VXExploreKey& version) {
    VXExploreBaseItem* raw = nullptr;
    if (VXResult err = mCatalog->readCopy(version, 0, &raw)) return err;
    if (!raw) return VX_LOG_EVENT(kVXErrNotFound);
    VXExploreBaseItemOwner item(raw);
    // Placed after its original: the photo it was made from, or that
    // version's own original.
    VXExploreKey original = sourceKey;
    // Counts the published containers that receive the version: a published album and a published
    // folder give 2, a local album and a published folder give 1.
    int32_t refs = 0;
    if (mAlbum.isValid()) {
        VXExploreAlbum* album = nullptr;
        if (VXResult err = mCatalog->readAlbumCopy(mAlbum, &album)) return err;
        if (album) {
            refs += isPublished(album) ? 1 : 0;
            QList<QPair<VXExploreKey, int32_t>> memberships;
            // Used when the original is not in the album or its memberships cannot be read. If the
            // original is at position 3, the version goes in at 4.
            int32_t position = INT32_MAX;
            if (mCatalog->albumMembership(original, &memberships) == kVXNoErr)
                for (const auto& [a, p] : memberships)
                    if (a.value() == mAlbum.value()) position = p + 1;
            album->Release();
            if (VXResult err = mCatalog->insertIntoAlbum(mAlbum, version, position)) return err;
        }
    }
    VXExploreKey folderKey;
    if (!raw->parentGuid().isEmpty()) {
        // An error fails the version, whereas an item without a parent, or one whose parent has no
        // valid key, skips the folder step.
        if (VXResult err = mCatalog->keyForGuid(raw->parentGuid(), &folderKey)) return logged(err, "folder");
    }
    if (folderKey.isValid()) {
        if (VXResult err = placeAfterOriginal(folderKey, original, version)) return err;
        VXExploreBaseItem* folder = nullptr;
        if (mCatalog->readCopy(folderKey, 0, &folder) == kVXNoErr && folder) {
            refs += isPublished(folder) ? 1 : 0;
            folder->Release();
        }
    }
    if (refs > 0) {
        raw->setNimbrelRefCount(refs);
        // By now the version is in its containers, so a failed write of the count is logged and
        // does not undo it.
        logged(mCatalog->update(raw, kVXExploreWriteCloud, source()), "counting the sync references");
    }
    return kVXNoErr;
}

VXResult SXUndoCmdCreateVersion::placeAfterOriginal(const VXExploreKey& container,
                                                    const VXExploreKey& original,
                                                    const VXExploreKey& version) {
    VXExploreBaseItem* raw = nullptr;
    if (VXResult err = mCatalog->readCopy(container, 0, &raw)) return err;
    // A container that is gone or has no order of its own is no error: there is simply nothing to
    // arrange.
    if (!raw) return kVXNoErr;
    VXExploreBaseItemOwner owner(raw);
    VXExploreItemLocker lock(raw);
    QMap<VXExploreKey, int32_t> order;
    if (raw->getChildrenOrder(order) != kVXNoErr) return kVXNoErr;
    // Only a container with the user's own order of its children cares.
    int32_t p = -1;
    for (auto it = order.constBegin(); it != order.constEnd(); ++it)
        if (it.key().value() == original.value()) p = it.value();
    if (p < 0) return kVXNoErr;
    // Makes room behind the original. With A at 0, B at 1 and C at 2 and A as the original, p is
    // 0: B moves to 2, C to 3, and the version takes 1. The loop reads the local map, so changing
    // the item's order does not disturb it.
    for (auto it = order.constBegin(); it != order.constEnd(); ++it)
        if (it.value() > p)
            if (VXResult err = raw->setChildOrder(it.key(), it.value() + 1)) return err;
    if (VXResult err = raw->setChildOrder(version, p + 1)) return err;
    // The new positions go to the catalog in this one update. An error while shifting returns
    // before it, so a half-shifted order is not written.
    return mCatalog->update(raw, kVXExploreWriteLocation, source());
}

VXResult SXUndoCmdCreateVersion::removeCreated() {
    VXResult first = kVXNoErr;
    for (const VXExploreKey& key : std::as_const(mCreated)) {
        // The GUID is looked up while the item still exists, because the settings are filed under
        // it. mCatalog needs no null test: mCreated has entries only when the catalog made them.
        QString guid;
        if (mCatalog->guidForKey(key, &guid) == kVXNoErr && !guid.isEmpty() && mSettings)
            mSettings->removeSettingsForPhoto(guid, source());
        const VXResult err = mCatalog->remove(key, source());
        // One failure does not keep the remaining versions from being removed; the first error is
        // what the caller gets.
        if (err) {
            logged(err, "removing a version");
            if (!first) first = err;
        }
    }
    mCreated.clear();
    return first;
}

VXResult SXUndoCmdCreateVersion::parseVersionNumber(const QString& photoName, const QString& otherName,
                                                    int32_t* number) {
    *number = -1;
    if (photoName.isEmpty() || otherName.isEmpty()) return kVXErrBadArgument;
    const QString base = VXQtPath(photoName).baseName();
    const QString other = VXQtPath(otherName).baseName();
    // number tells how far the parsing came: -1 when the names are unrelated, 0 when the prefix
    // fits but no number follows, else the number.
    if (!other.startsWith(base)) return kVXErrVersionName;
    *number = 0;
    static const QRegularExpression pattern(QStringLiteral("(v\\d+)"));
    // Only the part after the photo's base name is searched, so a "v2" inside the photo's own name
    // is not taken for a version number. For "IMG.jpg" and "IMGv3.jpg" the rest is "v3" and the
    // result 3; "IMG1.jpg" leaves "1" and is refused.
    const QRegularExpressionMatch m = pattern.match(other.mid(base.size()));
    if (!m.hasMatch()) return kVXErrVersionName;
    bool ok = false;
    const int32_t n = m.captured(1).mid(1).toInt(&ok);
    // toInt fails for digits beyond the int range, so such a name is refused and does not count
    // towards the highest number.
    if (!ok) return kVXErrVersionName;
    *number = n;
    return kVXNoErr;
}

QString SXUndoCmdCreateVersion::makeVersionName(const QString& photoName, const QStringList& existingNames,
                                                const std::function<bool(const QString&)>& fileExists) {
    int32_t highest = 0;
    for (const QString& other : existingNames) {
        int32_t n = -1;
        // Names that do not parse are ignored. With "IMGv1.jpg" and "IMGv3.jpg" the highest is 3
        // and the search starts at "IMGv4.jpg"; the gap at 2 is not filled.
        if (parseVersionNumber(photoName, other, &n) == kVXNoErr) highest = std::max(highest, n);
    }
    const VXQtPath path(photoName);
    const QString base = path.baseName();
    const QString suffix = path.extension();
    int32_t number = highest + 1;
    for (int32_t tries = 0; tries < kMaxNameTries; ++tries, ++number) {
        const QString name = suffix.isEmpty() ? QStringLiteral("%1v%2").arg(base).arg(number)
                                              : QStringLiteral("%1v%2.%3").arg(base).arg(number).arg(suffix);
        // A taken name costs one try and moves on to the next number. fileExists may be empty, and
        // then only the given names are compared.
        if (existingNames.contains(name) || (fileExists && fileExists(name))) continue;
        return name;
    }
    // An empty name means the tries ran out; createItem turns it into kVXErrFileExists.
    return QString();
}
