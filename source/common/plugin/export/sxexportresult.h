#pragma once
// The record of one export step (one photo with one preset) and the state
// all the runners of one run share.
//
// SXExportResult is touched by the run's own thread only. The runner cache
// guards its preview map, its mark map and its two document maps with
// three separate locks; the rename counters have none, since only the
// run's thread names files.

#include <QMutex>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImage.h"

class SXRenameRules;

class SXExportResult : public CBaseCore {
public:
    SXExportResult() = default;
    // Copies every field but mRenderedDoc (false in the copy); the copy
    // holds its own reference to the item.
    SXExportResult(const SXExportResult& other);
    SXExportResult& operator=(const SXExportResult& other);
    ~SXExportResult() override;

    // Takes a reference to the item and releases the one held.
    void setItem(VXExploreBaseItem* item);

    bool mSkipped = false;
    // Replace met a photo of this run (or a file an earlier step of the run
    // wrote) under the name: the file went out under a free name instead.
    bool mKeptExisting = false;
    bool mIsCurrentPhoto = false;
    VXQtPath mOutputPath;
    VXResult mResult = kVXNoErr;
    QString mGuid;
    int64_t mFileSize = 0;
    VXExploreBaseItem* mItem = nullptr; // one reference
    bool mRenderedDoc = false;
};

class SXExportRunnerCache : public CBaseCore {
public:
    // Reads the image of a watermark file (one reference for the caller);
    // installed by the watermark step. The default reads the file's
    // composite through the image-format layer.
    using AssetLoader = std::function<VXResult(const VXQtPath& path, VXImageRef* image)>;

    // An empty cache at the given export log level.
    explicit SXExportRunnerCache(int32_t logLevel);

    int32_t logLevel() const { return mLogLevel; }

    // After each photo: releases the documents of both document maps.
    void clear();
    // After a photo of a run whose photos go side by side: releases the
    // documents that photo kept (RenderKey::owner), the others' stay.
    void clearOwner(int64_t owner);

    // The image of a watermark file, read once per run (one reference for
    // the caller).
    VXResult loadAsset(const VXQtPath& path, VXImageRef* image);
    void setAssetLoader(AssetLoader loader) { mAssetLoader = std::move(loader); }

    // Folders known to exist (or made) during the run.
    bool isFolderMarked(const VXQtPath& folder);
    void markFolder(const VXQtPath& folder);

    // What makes two loads or renders of one photo interchangeable: the
    // catalog key alone is not enough, since a layered preset needs the
    // layers a flat one dropped, a 16-bit preset the depth an 8-bit one
    // lost, and lens correction changes the pixels.
    struct RenderKey {
        VXExploreKey key;
        bool layered = false;
        int32_t depth = 16;
        bool lensCorrection = false;
        // The photo's place in the run where photos run side by side, so
        // that each keeps and releases its own documents.
        int64_t owner = 0;
        bool operator<(const RenderKey& o) const {
            if (owner != o.owner) return owner < o.owner;
            if (key != o.key) return key < o.key;
            if (layered != o.layered) return layered < o.layered;
            if (depth != o.depth) return depth < o.depth;
            return lensCorrection < o.lensCorrection;
        }
    };

    // The loaded photo document and the rendered document of a render key
    // (one reference for the caller, or null); the cache keeps its own
    // reference to what it is given.
    VXDocRef document(const RenderKey& key);
    void setDocument(const RenderKey& key, VXDocRef doc);
    VXDocRef companion(const RenderKey& key);
    void setCompanion(const RenderKey& key, VXDocRef doc);

    // The next sequence number of a rule set (the run's thread only): the
    // rules' start on first use, then one more each call.
    int32_t nextSequence(const SXRenameRules* rules, int32_t start);

    // Files no step of the run writes over, by identity (device and inode,
    // so another spelling of a path or a link is the same file): the run's
    // photos (noted once each before the run starts) and what its steps
    // wrote, so two photos that come to one name under Replace both stay.
    // Kept across clear().
    void protectFile(const VXFileMgr::FileIdentity& identity);
    bool isProtected(const VXFileMgr::FileIdentity& identity);

protected:
    ~SXExportRunnerCache() override;

private:
    std::map<const SXRenameRules*, int32_t> mRenameCounters;
    int32_t mLogLevel = 0;
    QMutex mPreviewLock;
    std::map<QString, VXImageRef> mPreviews; // by path text; one reference each
    QMutex mMarkLock;
    std::map<QString, uint8_t> mMarks;
    QMutex mDocumentLock;
    std::map<RenderKey, VXDocRef> mDocuments;  // one reference each
    std::map<RenderKey, VXDocRef> mCompanions; // one reference each
    AssetLoader mAssetLoader;
    QMutex mProtectLock;
    std::set<VXFileMgr::FileIdentity> mProtected;
};
