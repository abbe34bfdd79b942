#pragma once
// The one registry of the places photos can be imported from: portable
// devices, memory cards and other volumes that carry a "DCIM" folder, and
// one folder the user chose. The import dialog, its grid models and the
// import job ask it for the sources, open browsing sessions on them and
// record which photos were already imported.
//
// The manager is reference counted and shared: instanceAddRef gives it with
// a reference for the caller (made on first use, gone with the last
// reference). Used from the GUI thread and the platform half's workers; the
// source maps and sessions are guarded by one plain mutex.

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "brimportcontent.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class VXImportDuplicateDetector;
class VXImportDevice;
class VXImportDevices;
struct VXImportDeviceObject;
class BRImportGetPtpDataThread;
class BRImportGetPtpDataThreadJobData;
class BRPtpEnumThreadLinux;
class BRImportSourcesManagerLinuxDeviceChangeListener;

class BRImportSource : public CBaseCore {
public:
    enum Kind : int32_t { kDevice = 1, kVolume = 2 };
    int32_t kind = kVolume;
    QString sourceId;
    QString displayName;
    VXQtPath path;
    bool isFolderSource = false;
};

// One file a source offers. A card or folder item lies at its path (its
// key); a device item is fetched into the import's working folder.
class BRImportItem : public CBaseCore {
public:
    enum Kind : int32_t { kFolder = 1, kPhoto = 2, kVideo = 3 };
    QString key;
    QString fileName;       // the name at the source
    VXQtPath path;          // where a card or folder item lies
    QDateTime creationDate; // its date for the duplicate record (a card file's modification time)
    int32_t kind = kPhoto;
    bool checked = true;
    bool alreadyImported = false; // the duplicate record knows it
    // The file's path as bytes when its name is not UTF-8 (an older card):
    // such a name does not survive a QString, so the file is read by these
    // bytes and imported under a cleaned name.
    QByteArray rawPath;
    bool isVideo() const { return kind == kVideo; }

protected:
    ~BRImportItem() override = default;
};

// A photo or video: what every item of a source is. Its thumbnail is read
// and written under its lock (a device's data thread stores it).
class BRImportPhotoOrVideo : public BRImportItem {
public:
    bool hasSize = false;
    int64_t size = 0;
    QMutex lock;
    QImage thumbnail;

protected:
    ~BRImportPhotoOrVideo() override = default;
};

// A device's photos and videos, told apart by class as well as by kind.
class BRImportPhoto : public BRImportPhotoOrVideo {
public:
    BRImportPhoto() { kind = kPhoto; }
};
class BRImportVideo : public BRImportPhotoOrVideo {
public:
    BRImportVideo() { kind = kVideo; }
};

// What a source tells the listener of an import. Kind 2 answers a file
// request: the item's source and key, its name, and where the file is (a
// card or folder item where it lies, a device item in the working folder
// the request named), or the failure code (1080: the source went offline;
// sent with an empty key it ends any wait).
struct BRImporterEvent {
    enum Kind : int32_t { kItemData = 2 };
    int32_t kind = 0;
    QString sourceId;
    QString key;
    QString fileName;
    VXQtPath path;
    QByteArray data;
    VXResult result = kVXNoErr;
};

class IBRImporterListener : public CBaseCore {
public:
    virtual void notify(const BRImporterEvent& event) = 0;
};

// Told when sources come or go. Not referenced: it removes itself first.
class IBRImportPtpSourceAddedOrRemovedListener {
public:
    virtual ~IBRImportPtpSourceAddedOrRemovedListener() = default;
    virtual void sourcesChanged() = 0;
};

struct IBRImporterItemSource : public CBaseCore {};

class IBRImportSourceManager : public IBRImporterItemSource {
public:
    using ItemCallback = std::function<void(const QString& sourceId, BRImportItem* item)>;
    using SourceList = std::vector<BRImportSource*>; // one reference each

    // The shared manager with a reference for the caller.
    static IBRImportSourceManager* instanceAddRef();
    int32_t Release() override;

    virtual VXResult addImporterListener(const QString& sourceId, IBRImporterListener* listener);
    virtual VXResult removeImporterListener(const QString& sourceId);
    virtual VXResult openSession(const QString& sourceId);
    virtual VXResult closeSession(const QString& sourceId);
    virtual VXResult sessionCheckedKeys(const QString& sourceId, QStringList* keys);
    virtual VXResult requestItemData(const QString& sourceId, const QString& key) = 0;
    // Asks for an item's file; the answer comes to the source's importer
    // listener (for a card or folder before this returns). A device source
    // writes the file into workingFolder.
    virtual VXResult requestFileData(const QString& sourceId, const QString& key,
                                     const QString& workingFolder) = 0;
    virtual QStringList sessionIds();
    virtual VXResult refreshSources() = 0;
    virtual VXResult sources(SourceList* out);
    virtual VXResult openSource(const QString& sourceId) = 0;
    virtual VXResult closeSource(const QString& sourceId) = 0;
    virtual VXResult updateVolumeSources();
    virtual VXResult enumerateDevices() = 0;
    virtual bool hasPendingRequests() = 0;
    virtual VXResult listItems(const QString& sourceId, std::vector<BRImportItem*>* out, bool flag) = 0;
    virtual void setItemDataCallback(ItemCallback callback);
    virtual void setItemEventCallback(ItemCallback callback);
    virtual VXResult shutdown() = 0;
    virtual bool setEnumerationState(const QString& sourceId, bool finished, VXResult result);
    virtual VXResult addSource(BRImportSource* source) = 0;
    virtual VXResult removeSource(const QString& sourceId) = 0;
    virtual void notifySourcesChanged();

    // Import queues: the session an import runs over. A source whose import
    // runs is busy (32) until endImport.
    VXResult createImportQueue(const QString& sourceId);
    VXResult importQueueCheckedKeys(const QString& sourceId, QStringList* keys) {
        return sessionCheckedKeys(sourceId, keys);
    }
    QStringList importQueueIds() { return sessionIds(); }
    VXResult endImport(const QString& sourceId);
    bool isImporting(const QString& sourceId);
    VXResult addImportListener(const QString& sourceId, IBRImporterListener* listener) {
        return addImporterListener(sourceId, listener);
    }
    VXResult removeImportListener(const QString& sourceId) { return removeImporterListener(sourceId); }
    // The item of a key in the source's content (one reference), or null.
    BRImportItem* itemForKey(const QString& sourceId, const QString& key);
    // The open source's content (one reference), or null.
    BRImportContent* contentForSource(const QString& sourceId);
    // Fills an open card or folder source's content from its folder: every
    // photo and video (with the folders inside when includeSubfolders),
    // checked unless skipDuplicates finds it in the duplicate record.
    VXResult fillVolumeContent(const QString& sourceId, bool includeSubfolders, bool skipDuplicates);
    // Hands an event to the source's importer listener.
    void deliverImporterEvent(const BRImporterEvent& event);
    // The names the import-source Parts use for the same operations.
    static IBRImportSourceManager* sharedInstance() { return instanceAddRef(); }
    VXResult addFolderSource(const VXQtPath& folder) { return setFolderSource(folder); }
    int sourceType(const QString& sourceId) { return sourceKind(sourceId); }
    VXResult setDuplicateDatabasePath(const QString& path) { return createDuplicateDetector(path); }

    void addSourcesListener(IBRImportPtpSourceAddedOrRemovedListener* listener);
    void removeSourcesListener(IBRImportPtpSourceAddedOrRemovedListener* listener);
    // 1005 for an empty path, 1057 when the folder already is a live source.
    VXResult setFolderSource(const VXQtPath& folder);
    QString folderSourceId();
    int sourceKind(const QString& sourceId);
    void volumeSources(SourceList* out);
    void deviceSources(SourceList* out);
    // The volume's "DCIM" folder when it has one, else an empty path.
    static VXQtPath cardFolder(const VXQtPath& volume);
    VXResult createDuplicateDetector(const QString& databasePath);
    bool alreadyImported(const QString& fileName, const QDateTime& captured);
    VXResult setAlreadyImported(const QString& fileName, const QDateTime& captured);
    // Several photos (name, date) recorded together, in one transaction.
    VXResult setAlreadyImported(const QList<QPair<QString, QDateTime>>& photos);
    void setDestroyCallback(std::function<void()> callback) { mDestroyCallback = std::move(callback); }
    void setDeviceRefreshSuspended(bool on) { mDeviceRefreshSuspended = on; }
    // Set by the import dialog while it exists: it refreshes its own list,
    // so a device change leaves running imports to it.
    void setImportDialogOpen(bool open) { mImportDialogOpen = open; }
    bool deviceRefreshSuspended() const { return mDeviceRefreshSuspended; }

protected:
    IBRImportSourceManager() = default;
    ~IBRImportSourceManager() override;

    struct DeviceRecord {
        BRImportSource* source = nullptr;
        bool finished = false;
        VXResult result = kVXNoErr;
        bool gone = false;
    };
    struct VolumeRecord {
        BRImportSource* source = nullptr;
        bool gone = false;
    };

    QMutex mSourcesMutex;
    QMutex mListenersMutex;
    QMap<QString, DeviceRecord> mDeviceRecords;
    QMap<QString, VolumeRecord> mVolumeRecords;
    QString mCurrentSourceId;
    QString mFolderSourceId;
    QList<IBRImportPtpSourceAddedOrRemovedListener*> mSourcesListeners;
    ItemCallback mItemDataCallback;
    ItemCallback mItemEventCallback;
    QMap<QString, BRImportQueue*> mSessions;         // owned
    QMap<QString, BRImportContent*> mSourceContexts; // one reference each
    QMutex mImporterListenersMutex;
    QMap<QString, IBRImporterListener*> mImporterListeners; // one reference each
    std::function<void()> mDestroyCallback;
    bool mDeviceRefreshSuspended = false;
    std::atomic<bool> mImportDialogOpen{false};
    VXImportDuplicateDetector* mDuplicateDetector = nullptr;
    // An import from the source ended (its queue is gone).
    virtual void endSession(const QString&) {}
    QSet<QString> mImporting; // sources whose import runs
};

// The Linux half: volumes and the chosen folder, whose files are answered
// where they lie, and cameras and phones (VXImportDevices: libgphoto2 or the
// simulation). A device source is walked on the walk thread when it opens
// (its photos and videos reach the content through takeFoundItems);
// thumbnails and files come through the data thread, a file streamed into
// the import's working folder. A device keeps its record, and the keys of
// its objects, when it is unplugged and plugged in again.
class BRImportSourceManagerLinux : public IBRImportSourceManager {
public:
    // The devices the environment names (VXImportDevices::create).
    BRImportSourceManagerLinux();
    // These devices (tests); null: none at all.
    explicit BRImportSourceManagerLinux(std::unique_ptr<VXImportDevices> devices);
    VXResult requestItemData(const QString& sourceId, const QString& key) override;
    VXResult requestFileData(const QString& sourceId, const QString& key,
                             const QString& workingFolder) override;
    VXResult refreshSources() override;
    VXResult openSource(const QString& sourceId) override;
    VXResult closeSource(const QString& sourceId) override;
    VXResult enumerateDevices() override;
    bool hasPendingRequests() override;
    VXResult listItems(const QString& sourceId, std::vector<BRImportItem*>* out, bool flag) override;
    VXResult shutdown() override;
    VXResult addSource(BRImportSource* source) override;
    VXResult removeSource(const QString& sourceId) override;

    // --- devices
    // Lists the devices plugged in: new ones get a record, missing ones are
    // marked removed (their connection closed) and come back with their keys.
    void refreshDevices();
    bool deviceRemoved(const QString& sourceId);
    // The walk of the open device: whether it ended, and its result (1080
    // the device refused its root; 1003 it could not be opened).
    bool readStopped(const QString& sourceId, VXResult* result);
    bool hasFoundItems();
    // Hands the walk's items to the source's content (already imported ones
    // unchecked with excludeDuplicates); their keys in addedKeys. 1005
    // without an open source (the items stay).
    VXResult takeFoundItems(const QString& sourceId, QStringList* addedKeys, bool excludeDuplicates);
    // Asks the item's thumbnail (once it has none); the item-data callback
    // is told on the data thread when it arrived.
    VXResult requestThumbnail(BRImportItem* item);
    // The application's device signal: a device of a running import that is
    // gone ends that import (1080 to its listener).
    void onDeviceChanged();
    // The data thread's work for one job.
    void processDataJob(BRImportGetPtpDataThreadJobData* job);
    // Stops the walk (waits up to 500 ms); false when it still runs.
    bool stopWalk();
    // The shown device closes: its walk stops and the thumbnails still
    // waiting are dropped (file requests of an import stay).
    void closeDeviceSession();

protected:
    ~BRImportSourceManagerLinux() override;
    void endSession(const QString& sourceId) override;

private:
    struct DevicePlatform {
        std::shared_ptr<VXImportDevice> connection;
        QMap<QString, QString> objectToKey;
        QMap<QString, QString> keyToObject;
    };
    void construct();
    void teardown();
    VXResult openDeviceSource(const QString& sourceId);
    VXResult walkCurrentDevice();
    VXResult walkObjects(const std::shared_ptr<VXImportDevice>& device, const QString& sourceId,
                         const std::string& folder, int depth);
    BRImportItem* createItem(const QString& sourceId, const VXImportDeviceObject& object);
    QString keyForObject(const QString& sourceId, const QString& objectId);
    std::shared_ptr<VXImportDevice> deviceForSource(const QString& sourceId);
    void enqueueDataJob(const QString& sourceId, const QString& key, int32_t kind,
                        const QString& workingFolder);
    VXResult readThumbnail(const QString& sourceId, const QString& key, const QString& objectId);
    VXResult readVolumeThumbnail(const QString& sourceId, const QString& key);
    void readFileData(const QString& sourceId, const QString& key, const QString& objectId,
                      const QString& workingFolder);
    // A file event: the answer to a file request, or with an empty key the
    // source gone.
    void sendFileEvent(const QString& sourceId, const QString& key, const QString& fileName, VXResult result,
                       const VXQtPath& path = VXQtPath());

    std::unique_ptr<VXImportDevices> mDevices;
    QMap<QString, DevicePlatform> mDevicePlatforms; // under the sources mutex
    QMutex mFoundLock;                              // before the sources mutex
    QList<BRImportItem*> mFound;                    // one reference each
    BRPtpEnumThreadLinux* mWalkThread = nullptr;
    BRImportGetPtpDataThread* mDataThread = nullptr;
    BRImportSourcesManagerLinuxDeviceChangeListener* mDeviceChangeListener = nullptr;
    std::atomic<bool> mStopWalk{false};
    std::atomic<bool> mShuttingDown{false};
    QString mWalkSourceId;
    std::atomic<qint64> mKeyCounter{0};
};
