/*
 * Keeps the outcome of an export step and what the steps of a run share: documents, watermark
 * images, folder marks, name counters and the identities of files to keep. The maps of
 * reference-counted objects hold one reference per entry, a lookup hands out a further one, and
 * removing an entry gives back the map's own. Documents go with clear() or clearOwner(), while
 * images stay until the cache is destroyed. The counters have no lock, so nextSequence() needs a
 * caller that lets one step in at a time.
 */
#include "sxexportresult.h"

#include "vx/core/VXLog.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

// A flat file's one layer, or the composite of a layered one.
VXResult readImageFile(const VXQtPath& path, VXImageRef* image) {
    *image = nullptr;
    VXDocOwner doc;
    const QByteArray native = path.toString().toUtf8();
    if (VXResult err = VXImageFormatCreateDocFromFile(native.constData(), nullptr, nullptr, doc.out()))
        return VXLogEvent(err, __FILE__, __LINE__);
    // Both images are borrowed from the document, which ends with this function, so the caller's
    // reference is taken before the return.
    VXImageRef found = VXDocGetCompositeImage(doc.get());
    if (!found && VXDocGetLayerCount(doc.get()) > 0)
        found = VXLayerGetImage(VXDocGetLayerAtIndex(doc.get(), 0));
    if (!found) return VX_LOG_EVENT(kVXErrUnreadable);
    *image = VXImageRetain(found);
    return kVXNoErr;
}

void releaseDocs(std::map<SXExportRunnerCache::RenderKey, VXDocRef>* docs) {
    for (auto& entry : *docs)
        VXDocRelease(entry.second);
    docs->clear();
}

} // namespace

// ---------------------------------------------------------------- result

SXExportResult::SXExportResult(const SXExportResult& other) : CBaseCore() {
    *this = other;
}

SXExportResult& SXExportResult::operator=(const SXExportResult& other) {
    if (this == &other) return *this;
    mSkipped = other.mSkipped;
    mKeptExisting = other.mKeptExisting;
    mIsCurrentPhoto = other.mIsCurrentPhoto;
    mOutputPath = other.mOutputPath;
    mResult = other.mResult;
    mGuid = other.mGuid;
    mFileSize = other.mFileSize;
    setItem(other.mItem);
    // The runner's mark of its own step, never carried over.
    mRenderedDoc = false;
    return *this;
}

SXExportResult::~SXExportResult() {
    if (mItem) mItem->Release();
}

void SXExportResult::setItem(VXExploreBaseItem* item) {
    // AddRef comes before Release because the new item may be the one already held: with a single
    // reference left, releasing first would destroy it.
    if (item) item->AddRef();
    if (mItem) mItem->Release();
    mItem = item;
}

// ---------------------------------------------------------------- runner cache

SXExportRunnerCache::SXExportRunnerCache(int32_t logLevel)
    : mLogLevel(logLevel), mAssetLoader(readImageFile) {}

SXExportRunnerCache::~SXExportRunnerCache() {
    clear();
    QMutexLocker lock(&mPreviewLock);
    for (auto& entry : mPreviews)
        VXImageRelease(entry.second);
    mPreviews.clear();
}

void SXExportRunnerCache::protectFile(const VXFileMgr::FileIdentity& identity) {
    if (!identity.valid()) return;
    QMutexLocker lock(&mProtectLock);
    mProtected.insert(identity);
}

bool SXExportRunnerCache::isProtected(const VXFileMgr::FileIdentity& identity) {
    if (!identity.valid()) return false;
    QMutexLocker lock(&mProtectLock);
    return mProtected.count(identity) != 0;
}

void SXExportRunnerCache::clear() {
    QMutexLocker lock(&mDocumentLock);
    releaseDocs(&mDocuments);
    releaseDocs(&mCompanions);
}

void SXExportRunnerCache::clearOwner(int64_t owner) {
    QMutexLocker lock(&mDocumentLock);
    // Both maps are swept under one lock, so no other step sees the loaded photo gone and its
    // rendering still there. erase() gives the following entry, so the iterator is advanced by
    // hand only where an entry stays.
    for (auto* docs : {&mDocuments, &mCompanions}) {
        for (auto it = docs->begin(); it != docs->end();) {
            if (it->first.owner != owner) {
                ++it;
                continue;
            }
            VXDocRelease(it->second);
            it = docs->erase(it);
        }
    }
}

VXResult SXExportRunnerCache::loadAsset(const VXQtPath& path, VXImageRef* image) {
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    *image = nullptr;
    if (path.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    // The lock stays held while the file is read, so two steps that ask for one logo at the same
    // moment read it once. A failed read stores nothing, and the next call tries again.
    QMutexLocker lock(&mPreviewLock);
    auto found = mPreviews.find(path.toString());
    if (found == mPreviews.end()) {
        VXImageRef read = nullptr;
        if (VXResult err = mAssetLoader ? mAssetLoader(path, &read) : VXResult(kVXErrNotSupported))
            return err;
        if (!read) return VX_LOG_EVENT(kVXErrUnreadable);
        found = mPreviews.emplace(path.toString(), read).first;
    }
    *image = VXImageRetain(found->second);
    return kVXNoErr;
}

bool SXExportRunnerCache::isFolderMarked(const VXQtPath& folder) {
    QMutexLocker lock(&mMarkLock);
    return mMarks.count(folder.toString()) != 0;
}

void SXExportRunnerCache::markFolder(const VXQtPath& folder) {
    QMutexLocker lock(&mMarkLock);
    mMarks[folder.toString()] = 1;
}

namespace {
VXDocRef lookup(const std::map<SXExportRunnerCache::RenderKey, VXDocRef>& docs,
                const SXExportRunnerCache::RenderKey& key) {
    auto found = docs.find(key);
    return found == docs.end() ? nullptr : VXDocRetain(found->second);
}
void store(std::map<SXExportRunnerCache::RenderKey, VXDocRef>* docs,
           const SXExportRunnerCache::RenderKey& key, VXDocRef doc) {
    // Retained before the old entry is released, since both may be the same document. A null
    // document only removes the entry.
    if (doc) VXDocRetain(doc);
    auto found = docs->find(key);
    if (found != docs->end()) {
        VXDocRelease(found->second);
        docs->erase(found);
    }
    if (doc) docs->emplace(key, doc);
}
} // namespace

VXDocRef SXExportRunnerCache::document(const RenderKey& key) {
    QMutexLocker lock(&mDocumentLock);
    return lookup(mDocuments, key);
}

void SXExportRunnerCache::setDocument(const RenderKey& key, VXDocRef doc) {
    QMutexLocker lock(&mDocumentLock);
    store(&mDocuments, key, doc);
}

VXDocRef SXExportRunnerCache::companion(const RenderKey& key) {
    QMutexLocker lock(&mDocumentLock);
    return lookup(mCompanions, key);
}

void SXExportRunnerCache::setCompanion(const RenderKey& key, VXDocRef doc) {
    QMutexLocker lock(&mDocumentLock);
    store(&mCompanions, key, doc);
}

int32_t SXExportRunnerCache::nextSequence(const SXRenameRules* rules, int32_t start) {
    auto found = mRenameCounters.find(rules);
    // With a start of 5 the first call stores 5, answers 5 and leaves 6 for the next; later calls
    // ignore the start. The key is the address of the rule set, so the rules for folders and for
    // names count separately.
    if (found == mRenameCounters.end()) found = mRenameCounters.emplace(rules, start).first;
    return found->second++;
}
