#pragma once
// The task the document manager puts on its "SXDocMgr" queue for every load
// and every save. A load decodes the photos of a request one after another,
// merges layered Photoshop files without a composite when asked, converts
// RGB documents to a requested colour profile and leaves one record per
// photo. A save writes one document to a path. Both run on the queue's
// worker thread while the GUI thread waits in the shared modal progress,
// whose title the task keeps up to date; the queue's Finished ends it.

#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "SXDocSaveOptions.h"
#include "vx/core/VXResult.h"
#include "vx/core/VXTaskQueue.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imageformats/VXImageFormat.h"

#include <QThread>

#include "vx/corefoundation/CFArray.h"
#include "vx/document/VXLayer.h"

class QWidget;
class SXDoc;
class VXPhotoLocation;

// One decoded photo. Copying takes its own references on document and location.
class SXDocLoadInfo {
public:
    SXDocLoadInfo() = default;
    SXDocLoadInfo(const SXDocLoadInfo& other);
    SXDocLoadInfo& operator=(const SXDocLoadInfo& other);
    ~SXDocLoadInfo();
    void setDocument(VXDocRef doc);
    void setLocation(VXPhotoLocation* location);

    VXDocRef document = nullptr; // null when decoding failed
    VXQtPath path;
    VXPhotoLocation* location = nullptr;
    VXResult result = kVXNoErr;
    bool profileConverted = false;
    // The document is a render of the photo's saved edit settings (applySettings):
    // upright as the catalog shows the photo, never to be turned again.
    bool renderedAsShown = false;
};

class SXDocFileOp : public CBaseTask {
public:
    enum Kind : int32_t { kLoad = 1, kSave = 2 };

    SXDocFileOp();

    void setLoadLocations(const QList<VXPhotoLocation*>& locations, bool compositeOnly);
    void setSaveDoc(SXDoc* doc, const VXQtPath& path, const SXDocSaveOptions& options);
    void addLocation(VXPhotoLocation* location);
    void addLocationForPath(const VXQtPath& path);
    void setDoc(SXDoc* doc);

    VXResult Run() override;
    // Ends the shared progress so that the GUI thread's modal loop returns,
    // then reports the task done (setCompletion).
    void Finished(VXResult result) override;
    // Called on the worker thread once the task has finished; the document
    // manager's GUI thread waits for it instead of polling the task.
    void setCompletion(std::function<void()> done) { mCompletion = std::move(done); }

    void load();
    void save();
    // "Loading - name" / "Loading - name (2 of 3)"; "Saving - name" for saves.
    void setProgressTitle(const VXPhotoLocation* location, int32_t position, int32_t count);
    static QString progressTitle(int32_t kind, const QString& name, int32_t position, int32_t count);
    // Converts an RGB document to targetProfile (by display name).
    VXResult convertToProfile(VXDocRef doc, bool* converted);
    // The orientation and colour-profile code the catalog records for the
    // photo at `path` (both 0 unless read). 1001 without a catalog service,
    // else the first failing code (the catalog's 1016 for a photo it does
    // not know).
    static VXResult readOrientationAndProfile(const VXQtPath& path, int32_t* orientation, uint32_t* profile);

    int32_t kind() const { return mKind; }
    bool isRunning() const { return mRunning.load(); }
    VXResult saveResult() const { return mSaveResult; }
    const std::vector<SXDocLoadInfo>& records() const { return mRecords; }
    QList<QString> titles() const { return mTitles; } // every title set, in order

    bool load16Bit = true;
    bool loadGPUData = false;
    bool applySettings = false;
    bool loadComposite = false;
    bool removeLayers = true;
    QString targetProfile;

protected:
    ~SXDocFileOp() override;

private:
    int32_t mKind = 0;
    std::vector<VXPhotoLocation*> mLocations; // one reference each
    VXImageFormatOptionsRef mFormatOptions = nullptr;
    SXDocSaveOptions mSaveOptions;
    SXDoc* mDocument = nullptr; // one reference
    VXQtPath mSavePath;
    VXResult mSaveResult = kVXNoErr;
    std::vector<SXDocLoadInfo> mRecords;
    std::atomic<bool> mRunning{false};
    QList<QString> mTitles;
    std::function<void()> mCompletion;
};

// A thread run under the shared progress, with cancelling disabled and the
// progress titled by the first of its values (a text). Its run does no work
// of its own and ends the progress at once, so runWithProgress returns as
// soon as the thread has started; it is kept for callers that need to pass
// a modal progress around work they hand to it.
class SXDocMergeThread : public QThread {
public:
    // Both values are retained; `values` may be null.
    SXDocMergeThread(CFArrayRef values, CFTypeRef extra, bool flag);
    ~SXDocMergeThread() override;
    // Begins the progress on `parent`, starts the thread with the caller's
    // priority, runs the progress, ends it and waits for the thread; the
    // thread's result code.
    VXResult runWithProgress(QWidget* parent);
    QString title() const;
    bool flag() const { return mFlag; }
    VXLayerRef resultLayer() const { return mResultLayer; }
    VXResult result() const { return mResult; }

protected:
    void run() override;

private:
    CFArrayRef mValues = nullptr;
    CFTypeRef mExtra = nullptr;
    bool mFlag = false;
    VXLayerRef mResultLayer = nullptr;
    VXResult mResult = kVXNoErr;
};
