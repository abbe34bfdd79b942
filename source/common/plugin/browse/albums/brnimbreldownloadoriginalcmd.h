#pragma once
// Downloads the originals of photos the catalog knows only through the
// cloud-sync service into a folder on this computer: each file is written
// whole beside its final name and put in place under a name that takes
// nothing of the user's ("IMG_1 original1.CR2" when "IMG_1.CR2" is taken),
// then catalogued with the cloud photo's metadata and every stored settings
// type (and the settings sidecar while sidecars are written). A version
// downloads its master's original.
//
// download() only checks (and, with a parent, warns when nothing can be
// downloaded); downloadWithProgress() runs the loop on a worker under the
// shared modal progress; downloadNow() runs it on the calling thread.
// Codes: 0; 1005 no keys or no folder; 1079 the disk is full (the partial
// file removed, the run stops); 1080 the network is not reachable (the run
// stops; what was done stays); 1059 per photo without an original (counted
// failed); 1007 cancelled; others from the services, logged.

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class QWidget;
class TessolProgressMgr;
class VXExploreBaseItem;

class BRNimbrelDownloadOriginalCmd {
public:
    BRNimbrelDownloadOriginalCmd();
    ~BRNimbrelDownloadOriginalCmd();
    BRNimbrelDownloadOriginalCmd(const BRNimbrelDownloadOriginalCmd&) = delete;
    BRNimbrelDownloadOriginalCmd& operator=(const BRNimbrelDownloadOriginalCmd&) = delete;

    // Whether any of the photos' originals can be fetched; with a parent,
    // the user is told when none can. Nothing is fetched or written.
    VXResult download(const QList<VXExploreKey>& keys, QWidget* parent, bool* available);
    VXResult downloadWithProgress(const QList<VXExploreKey>& keys, const VXQtPath& folder,
                                  int32_t* downloaded, int32_t* failed);
    VXResult downloadNow(const QList<VXExploreKey>& keys, const VXQtPath& folder, int32_t* downloaded,
                         int32_t* failed);
    // The file operations' name for downloadNow.
    VXResult downloadToFolder(const QList<VXExploreKey>& keys, const VXQtPath& folder, int32_t* downloaded,
                              int32_t* failed) {
        return downloadNow(keys, folder, downloaded, failed);
    }
    // The catalog item of a downloaded photo's new file (not retained);
    // null when the key was not downloaded.
    VXExploreBaseItem* itemForKey(const VXExploreKey& key) const;
    VXExploreBaseItem* downloadedItem(const VXExploreKey& key) const { return itemForKey(key); }
    // The path written for a downloaded photo (empty when none).
    VXQtPath pathForKey(const VXExploreKey& key) const { return mPaths.value(key); }

    // The file operations' copy of a photo kept only in the cloud-sync
    // service: its original downloaded into `folder` and catalogued; the
    // path written and the new file's catalog key. 1080 when the network is
    // not reachable, 1101 when the service holds no original to download
    // (nothing is written either way).
    static VXResult copyIntoFolder(const VXExploreKey& key, const VXQtPath& folder, VXQtPath* written,
                                   VXExploreKey* newKey);

    // The file name a cloud photo's name gives: its last component, or
    // empty when that is no name a file may take ("", ".", "..", NUL).
    static QString safeFileName(const QString& cloudName);
    // Tests: writes go through this (the bytes, the open file descriptor);
    // it answers the bytes written, so a short count stands for a full disk.
    using WriteHook = std::function<int64_t(int fd, const char* data, int64_t size)>;
    static void setWriteHookForTesting(WriteHook hook);

private:
    VXResult run(TessolProgressMgr* progress);
    VXResult writeOriginal(const QString& name, const QByteArray& bytes, VXQtPath* written);
    void copySettingsAndMetadata(VXExploreBaseItem* cloudItem, const QString& cloudGuid,
                                 VXExploreBaseItem* newItem, const VXQtPath& path);

    VXResult mResult = kVXNoErr;
    int32_t mDownloaded = 0;
    int32_t mFailed = 0;
    QList<VXExploreKey> mKeys;
    QMap<VXExploreKey, VXExploreBaseItem*> mOriginals; // one reference each
    QMap<VXExploreKey, VXQtPath> mPaths;
    VXQtPath mFolder;
    bool mCopyMetadata = true;
    bool mWriteSidecars = false;
};
