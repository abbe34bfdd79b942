#pragma once
// The edit-stack controller of the resize module: the stack of one photo
// holds one group, the resize group, whose bundles carry the whole resize
// recipe in processing order (pixel dimensions, algorithm, document size,
// crop, sharpening, film grain, tiling, gallery wrap). The controller owns
// the resize model, the engine action and the tile tracker the bundles
// share, turns the photo into the 16-bit working image in the working
// ProPhoto profile, and answers the image and rectangle queries of the
// framework.
//
// Threads: everything but rendering runs on the GUI thread. The render
// thread calls createImage; the bundles read isClosing while they render.
// prepareToClose stops and joins the running preview job.

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>

#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackCtrlr.h"

class GXModel;
class GXStackBundleCrop;
class GXStackBundleDocumentSize;
class GXStackBundleGalleryWrap;
class GXStackBundleTiling;
class GXTileTracker;
class KMFDoc;
class KMFHost;
class MXAction;

// The resize group: a plain group of the resize stack's bundles.
class GXStackGroupResize : public VXCoreStackGroup {
public:
    GXStackGroupResize() = default;

protected:
    ~GXStackGroupResize() override = default;
};

class GXStackCtrlr : public VXCoreStackCtrlr {
public:
    // `controller` receives the bundles' queued redraw requests
    // (dsImageNeedsUpdateQueued, invalidateDSBundleQueued,
    // requestNewDrawQueued); null for every controller but the interactive one.
    GXStackCtrlr(KMFDoc* doc, KMFHost* host, const QString& name, QObject* controller);

    // Registers the resize stack's node factories and the resize group's
    // bundle infos once per process (under the registry's lock; a failure is
    // tried again by the next call).
    VXResult configureModel() override;
    // The same registration, for the application's start-up (any thread).
    static VXResult registerModel();
    VXResult configureImage(IVXCoreStackProgress* progress) override;
    // Makes the working image: null 1005; kept as handed over for batch
    // controllers (keepOriginalImage); otherwise a 16-bit copy converted
    // from `profile` (when given) to the working ProPhoto profile. The
    // caller's image is never changed.
    VXResult configureNonRaw(VXImageRef image, VXColorProfileRef profile, IVXCoreStackProgress* progress);

    VXResult ensureResizeGroup();
    // 1016 for a group class other than the resize group's.
    VXResult ensureGroup(const QString& classID, VXCoreStackGroup** outGroup);
    // The model for the document's size and density; 1026 without a document.
    VXResult initModelFromDocument(const QString& outputFolder);
    void setSourceImage(VXImageRef image, bool updateDocumentSize);
    void restoreOriginalImage();

    VXResult createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage) override;
    VXRectF origImageRectAt100() override;
    VXRectF filteredImageRectAt100() override;
    VXCoreStackBundleCrop* cropBundle() override;
    VXResult makeCropBundle(VXCoreStackBundleCrop** outBundle);

    // Crop mode: the effect bundles off (their states kept), the crop bundle
    // on and the document-size bundle off; and back.
    void setCropModeBundles(bool on);
    bool cropMode() const { return mCropMode; }
    void setCropMode(bool on) { mCropMode = on; }
    bool cropSwapsSides();

    // Stops rendering: closing is set first, then the running preview job
    // is cancelled and joined.
    void prepareToClose();
    bool isClosing() const { return mClosing.load(std::memory_order_acquire); }
    void setInteractive(bool on);
    bool interactive() const { return mInteractive; }
    // Batch controllers use the photo as handed over.
    void setKeepOriginalImage(bool keep) { mKeepOriginalImage = keep; }

    GXModel* model() const { return mModel; }
    MXAction* action() const { return mAction; }
    GXTileTracker* tileTracker() const { return mTileTracker; }
    KMFDoc* document() const { return mDoc; }
    KMFHost* host() const { return mHost; }
    QObject* controller() const { return mController; }
    const QString& name() const { return mName; }
    VXImageRef originalImageRGBAt100() const { return mOriginalImageRGBAt100; }

    GXStackBundleDocumentSize* documentSizeBundle() const { return mDocumentSizeBundle; }
    GXStackBundleTiling* tilingBundle() const { return mTilingBundle; }
    GXStackBundleGalleryWrap* galleryWrapBundle() const { return mGalleryWrapBundle; }
    VXCoreStackBundleSharpening* sharpeningBundle() const;
    VXCoreStackBundleFilmGrain* filmGrainBundle() const;
    GXStackGroupResize* resizeGroup() const;
    GXStackBundleCrop* resizeCropBundle();

protected:
    ~GXStackCtrlr() override;

private:
    VXResult ensureBundle(GXStackGroupResize* group, const char* classID);

    QObject* mController = nullptr; // not owned
    QString mName;
    KMFDoc* mDoc = nullptr;
    KMFHost* mHost = nullptr;
    GXModel* mModel = nullptr;
    GXTileTracker* mTileTracker = nullptr;
    bool mInteractive = true;
    MXAction* mAction = nullptr;
    bool mCropMode = false;
    GXStackBundleDocumentSize* mDocumentSizeBundle = nullptr; // one reference each
    GXStackBundleTiling* mTilingBundle = nullptr;
    GXStackBundleGalleryWrap* mGalleryWrapBundle = nullptr;
    bool mSavedGalleryWrapEnabled = false;
    bool mSavedTilingEnabled = false;
    bool mSavedSharpeningEnabled = false;
    bool mSavedFilmGrainEnabled = false;
    std::atomic<bool> mClosing{false};
    VXImageRef mOriginalImageRGBAt100 = nullptr;
    bool mKeepOriginalImage = false;
};
using GXStackCtrlrOwner = VXHandle<GXStackCtrlr*, VXCoreRelease<GXStackCtrlr>>;
