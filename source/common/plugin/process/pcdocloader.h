#pragma once
// Opens photos (locations) or handed-over documents into stack document
// controllers while the user waits under the shared modal progress
// "Loading Images", then explains, one photo at a time, those that did not
// open: a failure names its code, a photo in a colour mode or depth the
// edit stack does not take is warned about and dropped, and a photo with
// elements the load left out is offered as its merged composite (a second
// run of the loader then makes those controllers). A cancel gives nothing.
//
// The loads run on the loader's own thread; runWithProgress and all the
// messages are on the GUI thread (the dialog seam answers them in tests).

#include <QList>
#include <QThread>

#include <atomic>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXDoc.h"

class PCStackDocCtrlr;
class QWidget;
class VXCoreStackDocBuilder;
class VXPhotoLocation;
struct VXProgress;

// One photo or document of a load and what became of it. Copies share the
// objects (each copy holds its own references).
class PCDocLoadInfo {
public:
    PCDocLoadInfo() = default;
    PCDocLoadInfo(const PCDocLoadInfo& other);
    PCDocLoadInfo& operator=(const PCDocLoadInfo& other);
    ~PCDocLoadInfo();

    VXResult loadResult() const { return mLoadResult; }
    VXResult ctrlrResult() const { return mCtrlrResult; }
    VXCoreStackDocBuilder* builder() const { return mBuilder; }
    PCStackDocCtrlr* docCtrlr() const { return mDocCtrlr; }
    VXDocRef doc() const { return mDoc; }
    VXPhotoLocation* location() const { return mLocation; }
    bool unsupportedColor() const { return mUnsupportedColor; }
    bool partiallyLoaded() const { return mPartiallyLoaded; }

    void setBuilder(VXCoreStackDocBuilder* builder);
    void setDocCtrlr(PCStackDocCtrlr* ctrlr);
    void setDoc(VXDocRef doc);
    void setLocation(VXPhotoLocation* location);

    VXResult mLoadResult = kVXNoErr;
    VXResult mCtrlrResult = kVXNoErr;
    bool mUnsupportedColor = false;
    bool mPartiallyLoaded = false;

private:
    void release();
    VXCoreStackDocBuilder* mBuilder = nullptr; // one reference each
    PCStackDocCtrlr* mDocCtrlr = nullptr;
    VXDocRef mDoc = nullptr;
    VXPhotoLocation* mLocation = nullptr;
};

class PCDocLoader : public QThread {
    Q_OBJECT
public:
    PCDocLoader();
    ~PCDocLoader() override;

    // A document handed over (by a host run): its builder takes the
    // document, the settings (may be null), the host kind, the two loading
    // options and whether the product is the noise-reduction one. 0.
    VXResult addDoc(VXDocRef doc, CFDataRef settings, int32_t hostKind, bool flagA, bool flagB,
                    bool noiseProduct);
    // A photo file to open. 0.
    VXResult addLocation(VXPhotoLocation* location);

    // Runs the load under the modal progress over `parent` and hands the
    // entries that opened to `entries` (empty after a cancel). 0.
    VXResult runWithProgress(QWidget* parent, bool applyLensCorrection, QList<PCDocLoadInfo>& entries);

    // Whether the last run was cancelled.
    bool wasCancelled() const { return mCancelled.load(); }

protected:
    void run() override;

private:
    void runLocations();
    void runBuilders();
    void runOnce(QWidget* parent, bool titled);
    bool askMergedComposite(QWidget* parent, const QString& path);
    void showError(QWidget* parent, VXResult code, const QString& path);

    QList<PCDocLoadInfo> mEntries;
    VXProgress* mProgress = nullptr; // the current run's, one reference
    bool mLocationMode = true;
    std::atomic<bool> mCancelled{false};
    bool mApplyLensCorrection = true;
    int mDocCount = 0;
};
