#include "brundocmdeditmetadata.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "vx/framework/VXQtThreads.h"
#include "brgridcontroller.h"
#include "ibrcontroller.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// The read flags of an item read for an edit.
constexpr uint32_t kReadForEdit = 16;

bool isKeywordEdit(int32_t type) {
    return type == kVXMetadataEditKeywordsAdd || type == kVXMetadataEditKeywordsRemove ||
           type == kVXMetadataEditKeywordsSet;
}

bool isPhotoOrVideo(const VXExploreBaseItem* item) {
    const int32_t t = item->type();
    return t == kVXExploreItemPhoto || t == kVXExploreItemVersion || t == kVXExploreItemVideo;
}

// A text as a field stores it: control characters (pasted line breaks,
// stray escape codes) become blanks in one-line fields (keywords, the
// label, creators, which files and searches take line by line) and are
// dropped from other fields, which keep their line breaks and tabs.
QString cleanText(QString text, bool oneLine) {
    for (QChar& c : text) {
        if (c.category() != QChar::Other_Control) continue;
        if (!oneLine && (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')))
            continue;
        c = oneLine ? QLatin1Char(' ') : QChar(0xFFFF);
    }
    if (!oneLine) text.remove(QChar(0xFFFF));
    return oneLine ? text.simplified() : text;
}

// The message with its text cleaned (other values as they are).
BREditMetaDataMsg cleanMessage(const BREditMetaDataMsg& message) {
    const int32_t type = message.editType();
    const bool oneLine =
        isKeywordEdit(type) || type == kVXMetadataEditLabel || type == kVXMetadataEditArtists;
    const QVariant value = message.value();
    if (value.type() == QVariant::String)
        return BREditMetaDataMsg(type, cleanText(value.toString(), oneLine));
    if (value.type() == QVariant::StringList) {
        QStringList list = value.toStringList();
        for (QString& entry : list)
            entry = cleanText(entry, oneLine);
        return BREditMetaDataMsg(type, list);
    }
    return message;
}

} // namespace

BRUndoCmdEditMetaData::BRUndoCmdEditMetaData(IBRController* controller, BRGridController* gridController,
                                             const QList<VXExploreKey>& keys,
                                             const BREditMetaDataMsg& message)
    : mController(controller), mGridController(gridController),
      mService(VXExploreService::sharedInstanceAddRef()), mKeys(keys), mMessage(cleanMessage(message)) {
    setText(stepName(mMessage.editType()));
    // The edit's record is built here, on the creator's thread, not by the
    // pass on the command's own thread.
    (void)mMessage.metadata();
}

BRUndoCmdEditMetaData::~BRUndoCmdEditMetaData() {
    wait();
    if (mService) mService->Release();
}

bool BRUndoCmdEditMetaData::prepare() {
    if (mKeys.isEmpty() || !mService || mService->isShutDown() || !hasEdit()) return false;
    // Items deleted since the selection was taken are skipped by the pass;
    // when none is left there is nothing to do.
    bool any = false;
    for (const VXExploreKey& key : mKeys) {
        if (key.isValid() && mService->exists(key) == kVXNoErr) {
            any = true;
            break;
        }
    }
    return any && ensureFolderAccess();
}

void BRUndoCmdEditMetaData::setCallbacks(std::function<void()> afterRedo, std::function<void()> afterUndo) {
    mAfterRedo = std::move(afterRedo);
    mAfterUndo = std::move(afterUndo);
}

bool BRUndoCmdEditMetaData::ensureFolderAccess() {
    if (!VXProcessGetSandboxed()) return true;
    // A sandboxed process writes only where it may: every file and its
    // folder must be writable already.
    for (const VXExploreKey& key : mKeys) {
        VXQtPath path;
        if (!mService || mService->pathFromKey(key, &path) != kVXNoErr) return false;
        const QFileInfo file(path.toString());
        if (!file.exists()) return false;
        if (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable()) return false;
    }
    return true;
}

bool BRUndoCmdEditMetaData::hasEdit() const {
    return mMessage.isEdit();
}

bool BRUndoCmdEditMetaData::hasUndoValue(const VXExploreKey& key) const {
    return mUndoValues.contains(key);
}

bool BRUndoCmdEditMetaData::hasUndoValues() const {
    return !mUndoValues.isEmpty();
}

void BRUndoCmdEditMetaData::runPass(bool redoing, bool threaded, bool cancellable) {
    mRedoing = redoing;
    mRefreshKeys.clear();
    if (!threaded) {
        mProgressToken = 0;
        run();
        return;
    }
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(TessolMainWindow::activeWindow(), 0);
    mProgressToken = 1;
    // The progress says what is being done whatever the field.
    progress->setTitle(tr("Edit Metadata"));
    progress->setCancelEnabled(cancellable);
    progress->setCancelButtonVisible(cancellable);
    const QString stage = tr("Saving Metadata");
    progress->beginStage(0, stage, static_cast<int>(mKeys.size()));
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) progress->endProgress();
    // The pass ends the progress when it is done, which ends this loop.
    progress->runProgressIndeterminate(stage);
    wait();
    mProgressToken = 0;
}

void BRUndoCmdEditMetaData::run() {
    TessolProgressMgr* progress = mProgressToken ? TessolProgressMgr::sharedInstance() : nullptr;
    mResult = mRedoing ? redoItems(mService, progress) : undoItems(mService, progress);
    if (progress) progress->endProgress();
}

void BRUndoCmdEditMetaData::redo() {
    runPass(true, mKeys.size() >= 2, true);
    // The cells of what changed show it, whatever the outcome (a cancelled
    // pass shows the restored values).
    if (mGridController)
        for (const VXExploreKey& key : mRefreshKeys)
            mGridController->scheduleBrowserItemMetaDataUpdate(key);
    if (mResult != kVXNoErr) {
        // Nothing is left to undo: the stack drops the command, so no undo
        // step stands for an edit that was not made.
        if (mResult == kVXErrCancelled || !hasUndoValues()) setObsolete(true);
        if (mResult != kVXErrCancelled) tellFailure(true);
        return;
    }
    collectRefreshNeeds();
    if (mAfterRedo) mAfterRedo();
    refreshGrid(true);
    if (mController) mController->onCurrentKeyChanged();
}

void BRUndoCmdEditMetaData::undo() {
    runPass(false, mKeys.size() >= 2, false);
    if (mResult != kVXNoErr && mResult != kVXErrCancelled) tellFailure(false);
    if (mGridController)
        for (const VXExploreKey& key : mRefreshKeys)
            mGridController->scheduleBrowserItemMetaDataUpdate(key);
    collectRefreshNeeds();
    refreshGrid(false);
    if (mAfterUndo) mAfterUndo();
    if (mController) mController->onCurrentKeyChanged();
}

QString BRUndoCmdEditMetaData::stepName(int32_t editType) {
    switch (editType) {
    case kVXMetadataEditKeywordsAdd:
        return tr("Add Keyword");
    case kVXMetadataEditKeywordsRemove:
        return tr("Remove Keyword");
    case kVXMetadataEditKeywordsSet:
        return tr("Keywords");
    case kVXMetadataEditArtists:
        return tr("Creator");
    case kVXMetadataEditRating:
        return tr("Rating");
    case kVXMetadataEditLabel:
        return tr("Color Label");
    case kVXMetadataEditUserFlag:
        return tr("Like");
    case kVXMetadataEditCaptureDate:
    case kVXMetadataEditCaptureDate2:
        return tr("Capture Date");
    case kVXMetadataEditTemplate:
        return tr("Metadata Template");
    default:
        return tr("Edit Metadata");
    }
}

QString BRUndoCmdEditMetaData::failureText(VXResult code, bool redoing) {
    QString why;
    switch (code) {
    case kVXErrDiskFull:
        why = tr("the disk that holds the catalog is full");
        break;
    case kVXErrFileWrite:
        why = tr("the catalog file cannot be written (it may be read-only)");
        break;
    case kVXErrCatalogUnavailable:
        why = tr("the catalog is not open");
        break;
    case kVXErrDatabaseCorrupt:
        why = tr("the catalog is damaged");
        break;
    default:
        why = tr("error %1").arg(code);
        break;
    }
    return redoing ? tr("The change could not be saved: %1. Nothing was changed.").arg(why)
                   : tr("The change could not be undone: %1.").arg(why);
}

void BRUndoCmdEditMetaData::tellFailure(bool redoing) {
    // One message for the whole command, however many photos it holds.
    const QString message = failureText(mResult, redoing);
    VXLogWithParams(kVXLogError, "BRUndoCmdEditMetaData", mResult, "%s", message.toUtf8().constData());
    if (mFailureCallback) mFailureCallback(mResult);
    TessolMessageBox::warning(TessolMainWindow::activeWindow(), tr("Edit Metadata"), message);
}

void BRUndoCmdEditMetaData::refreshGrid(bool afterRedo) {
    if (!mGridController) return;
    if (mFilterAffected) {
        if (afterRedo)
            mGridController->scheduleRefreshGrid(100);
        else
            mGridController->performSearch();
    } else if (mSortAffected) {
        mGridController->reinitGridAndFilmstrip();
    }
}

VXResult BRUndoCmdEditMetaData::redoItems(VXExploreService* service, TessolProgressMgr* progress) {
    mFilterAffected = false;
    mSortAffected = false;
    mUndoValues.clear();
    mUndoFlatKeywords.clear();
    if (!service || service->isShutDown()) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXResult err = kVXNoErr;
    bool cancelled = false;
    for (int i = 0; i < mKeys.size(); ++i) {
        if (progress && progress->cancelled()) {
            cancelled = true;
            break;
        }
        const VXExploreKey& key = mKeys[i];
        VXExploreBaseItem* read = nullptr;
        err = VX_LOG_EVENT(service->readCopy(key, kReadForEdit, &read));
        if (!err && read && isPhotoOrVideo(read) && !read->hasMetadata()) {
            // A photo whose file was never read gets the file's record
            // first, so the edit lands on it rather than on an empty one.
            read->Release();
            read = nullptr;
            // A file that cannot be read still takes the edit (logged there).
            service->fillMissingMetadata(key);
            err = VX_LOG_EVENT(service->readCopy(key, kReadForEdit, &read));
        }
        VXExploreBaseItemOwner item(read);
        if (err) break;
        // An item gone from the catalog meanwhile is skipped; folders carry
        // no metadata of their own (the catalog keeps no display colour).
        if (item.get() && isPhotoOrVideo(item.get())) {
            VXExploreMetadataProperties metadata;
            {
                VXExploreItemLocker lock(item.get());
                metadata = item.get()->metadata();
            }
            if ((err = VX_LOG_EVENT(applyEdit(key, metadata)))) break;
            {
                VXExploreItemLocker lock(item.get());
                item.get()->setMetadata(metadata);
            }
            bool stored = false;
            err = VX_LOG_EVENT(
                service->update(item.get(), kVXExploreWriteSidecar, "BRUndoCmdEditMetaDataRedo", &stored));
            // The catalog keeps the edit when only the sidecar failed; a
            // photo the catalog did not take has nothing to undo.
            if (!stored) {
                mUndoValues.remove(key);
                mUndoFlatKeywords.remove(key);
            }
            mRefreshKeys << key;
            if (err) break;
        } else if (item.get() && item.get()->type() == kVXExploreItemFolder) {
            if ((err = editFolderColor(key, item.get(), mMessage, false))) break;
            mRefreshKeys << key;
        }
        if (progress) progress->updateStage(i + 1);
    }
    if (cancelled) {
        // Put back what this pass changed.
        undoItems(service, nullptr);
        return kVXErrCancelled;
    }
    // Keywords the user gives join the keyword list whichever folder holds
    // the photos: the catalog takes those a photo brings with it only from
    // cataloged folders, but these are the user's own.
    const int32_t type = mMessage.editType();
    if (!err && (type == kVXMetadataEditKeywordsAdd || type == kVXMetadataEditKeywordsSet))
        for (const QString& keyword :
             service->normalizeKeywordsToMKL(mMessage.metadata().hierarchicalKeywords))
            if (VXResult e = service->addKeyword(keyword, true); e && e != kVXErrBadArgument) VX_LOG_EVENT(e);
    return err;
}

VXResult BRUndoCmdEditMetaData::undoItems(VXExploreService* service, TessolProgressMgr* progress) {
    (void)progress; // the undo pass cannot be cancelled
    mFilterAffected = false;
    mSortAffected = false;
    VXResult err = kVXNoErr;
    if (!service || service->isShutDown()) {
        err = VX_LOG_EVENT(kVXErrCatalogUnavailable);
    } else {
        for (const VXExploreKey& key : mKeys) {
            // Only items the redo changed are written back.
            if (!hasUndoValue(key)) continue;
            VXExploreBaseItem* read = nullptr;
            err = VX_LOG_EVENT(service->readCopy(key, 0, &read));
            VXExploreBaseItemOwner item(read);
            if (err) break;
            if (item.get() && item.get()->type() == kVXExploreItemFolder) {
                // The colour the folder had before the redo.
                if ((err = editFolderColor(key, item.get(), mUndoValues.value(key), true))) break;
                mRefreshKeys << key;
                continue;
            }
            if (!item.get() || !isPhotoOrVideo(item.get())) continue;
            VXExploreMetadataProperties metadata;
            {
                VXExploreItemLocker lock(item.get());
                metadata = item.get()->metadata();
            }
            if ((err = VX_LOG_EVENT(restoreEdit(key, metadata)))) break;
            {
                VXExploreItemLocker lock(item.get());
                item.get()->setMetadata(metadata);
            }
            err = VX_LOG_EVENT(
                service->update(item.get(), kVXExploreWriteSidecar, "BRUndoCmdEditMetaDataUndo"));
            mRefreshKeys << key;
            if (err) break;
        }
    }
    mUndoValues.clear();
    mUndoFlatKeywords.clear();
    return err;
}

void BRUndoCmdEditMetaData::collectRefreshNeeds() {
    mSortAffected = mController && mController->sortDependsOnEdit(mMessage.editType());
    mFilterAffected = mController && mController->filterDependsOnEdit(mMessage.editType());
}

VXResult BRUndoCmdEditMetaData::applyEdit(const VXExploreKey& key, VXExploreMetadataProperties& metadata) {
    const int32_t type = mMessage.editType();
    mUndoValues.insert(key, BREditMetaDataMsg(type, metadata));
    if (isKeywordEdit(type)) mUndoFlatKeywords.insert(key, metadata.keywords);
    const VXExploreMetadataProperties& payload = mMessage.metadata();
    switch (type) {
    case kVXMetadataEditKeywordsAdd: {
        // Added keywords take the spelling the catalog already knows.
        const QStringList added = mService ? mService->normalizeKeywordsToMKL(payload.hierarchicalKeywords)
                                           : payload.hierarchicalKeywords;
        VXExploreMetadataApplyEdit(type, added, &metadata);
        break;
    }
    case kVXMetadataEditKeywordsRemove:
        VXExploreMetadataApplyEdit(type, payload.keywords, &metadata);
        break;
    case kVXMetadataEditKeywordsSet:
        VXExploreMetadataApplyEdit(type, payload.hierarchicalKeywords, &metadata);
        break;
    case kVXMetadataEditArtists:
        if (payload.artists.isEmpty())
            metadata.clearArtists();
        else
            metadata.setArtists(payload.artists, false);
        break;
    default:
        if (!VXExploreMetadataApplyEdit(type, VXExploreMetadataEditValue(type, payload), &metadata))
            return VX_LOG_EVENT(kVXErrBadArgument);
        break;
    }
    return kVXNoErr;
}

VXResult BRUndoCmdEditMetaData::restoreEdit(const VXExploreKey& key, VXExploreMetadataProperties& metadata) {
    const auto found = mUndoValues.constFind(key);
    if (found == mUndoValues.constEnd()) return kVXNoErr;
    const int32_t type = found->editType();
    const QVariant before = found->value();
    if (isKeywordEdit(type)) {
        // Both keyword lists as they were, not only the hierarchical one.
        metadata.setHierarchicalKeywords(before.toStringList(), false);
        metadata.setKeywords(mUndoFlatKeywords.value(key), false);
    } else if (type == kVXMetadataEditArtists) {
        metadata.setArtists(before.toStringList(), false);
    } else if (!VXExploreMetadataApplyEdit(type, before, &metadata)) {
        return VX_LOG_EVENT(kVXErrBadArgument);
    }
    return kVXNoErr;
}

VXResult BRUndoCmdEditMetaData::editFolderColor(const VXExploreKey& key, VXExploreBaseItem* item,
                                                const BREditMetaDataMsg& message, bool undoing) {
    // Only a colour-label edit gives a folder a colour: a rating or a
    // keyword edit of a selection that holds a folder leaves the folder as
    // it is (its value is no colour).
    if (!item || item->type() != kVXExploreItemFolder || message.editType() != kVXMetadataEditLabel)
        return kVXNoErr;
    auto* folder = static_cast<VXExploreFolder*>(item);
    QString color = message.value().toString();
    {
        VXExploreItemLocker lock(item);
        if (!undoing)
            mUndoValues.insert(key, BREditMetaDataMsg(kVXMetadataEditLabel, folder->displayColor()));
        // The colour is a label text: no line breaks or other controls.
        color.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
        folder->setDisplayColor(color.trimmed());
    }
    if (!item->isChanged()) return kVXNoErr;
    return VX_LOG_EVENT(mService->update(item, kVXExploreWriteFolder, QString()));
}

#include "moc_brundocmdeditmetadata.cpp"
