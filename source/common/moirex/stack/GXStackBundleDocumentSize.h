#pragma once
// The document-size bundle: the resized photo on screen. Every image request
// is answered at once with a quick image from a cache of scaled copies (one
// per magnification, made from a half-size copy of the photo); the visible
// 512-pixel tiles that are not yet rendered at the request's magnification
// go to one background resize job, which refines them tile by tile through
// the engine and asks for one redraw per finished tile and once at the end.
// Renders that are not an interactive preview (progressive off) resize the
// whole image at once through the document-size filter.
//
// Locks: mMutex (previewMutex) guards the cache of scaled copies, the tile
// tracker and the job state; the resize job takes it only to put a
// finished tile in place. A reader of a preview image that may still be
// refined (the view, a test) reads its pixels under previewMutex. The job
// manager's lock is taken inside mMutex, never the other way round.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <mutex>

#include "GXFilterGeometry.h"
#include "GXMipMap.h"
#include "GXResizeJob.h"
#include "vx/framework/VXCoreStackNode.h"

class GXModel;
class GXStackCtrlr;
class KMFDoc;
class KMFHost;
class MXAction;
class MXCustomDataSource;

class GXStackBundleDocumentSize : public VXCoreStackBundle, private GXResizeJobClient {
public:
    GXStackBundleDocumentSize();

    // Wires the bundle to its controller, model and action, starts the job
    // manager and takes the controller's base image as the photo.
    void setup(GXStackCtrlr* stackCtrlr, GXModel* model, MXAction* action, const QString& renderID,
               QObject* controller);

    VXResult createFiltersImage(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                VXCoreImage** outImage) override;
    VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info) override;
    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;
    bool operator==(const VXCoreStackBundle& other) const override;
    bool canDisable() const override { return true; }
    bool supportsMask() const override { return false; }

    // A new full-size photo: 1005 for none. Waits for a running job first,
    // so no tile of the old photo is marked clean for the new one.
    VXResult updateImage100(VXImageRef image);
    void restoreModel();
    void refreshImage100();
    void resetEngineOptions();
    // After the model's size changed: the data source takes the model's
    // scale, the target rectangle the scene's, and everything is redrawn.
    void updateFromModel();

    // Cancels and joins the running job, then drops every cached copy and
    // clean mark.
    void invalidateAll();
    // Cancels and joins the running job.
    void waitForJob();
    // The queued redraw's work on the GUI thread: drops the cached output
    // of this bundle and of the bundles after it (their input is this
    // bundle's image, refined in place).
    void imageNeedsUpdate();
    void requestInvalidateQueued();
    void requestImageUpdateQueued();
    void invalidateAndRequestDraw();

    bool progressive() const { return mProgressive; }
    void setProgressive(bool on) { mProgressive = on; }
    bool keepOriginalImage() const { return mKeepOriginalImage; }
    void setKeepOriginalImage(bool keep) { mKeepOriginalImage = keep; }
    const VXRectF& targetRect() const { return mTargetRect; }
    // The bounds of the full-size result a render that is no interactive
    // preview makes (from the model's scene; empty without a model).
    VXRect fullSizeRect() const;
    void setTargetRect(const VXRectF& rect) { mTargetRect = rect; }
    MXCustomDataSource* dataSource() const { return mDataSource; }
    // The full-size photo last handed to updateImage100 (borrowed).
    VXImageRef sourceImage() const { return mSourceImage.get(); }
    GXResizeMgr* resizeMgr() const { return mResizeMgr.get(); }
    // The lock over the cached copies and the tracker (see above).
    std::mutex& previewMutex() override { return mMutex; }
    bool jobRunning() const;
    // The image the job refines at a magnification (one reference), for
    // readers that hold previewMutex.
    VXImageRef copyLevel(float magnification) const;

protected:
    ~GXStackBundleDocumentSize() override;

private:
    // GXResizeJobClient
    void requestRedraw() override { requestImageUpdateQueued(); }
    void jobDidFinish() override;

    void invalidateFromHere();
    VXResult progressiveImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage);
    VXResult oneShotImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage);
    // The half-size copy the progressive preview's quick images are scaled
    // from; once per photo.
    VXResult makePreviewLevels();
    void invoke(const char* method);

    KMFHost* mHost = nullptr;
    KMFDoc* mDocument = nullptr;
    QPointer<QObject> mController;
    mutable std::mutex mMutex;
    GXStackCtrlr* mStackCtrlr = nullptr;
    MXCustomDataSource* mDataSource = nullptr;
    GXModel* mModel = nullptr;
    MXAction* mAction = nullptr;
    bool mProgressive = true;
    std::unique_ptr<GXResizeMgr> mResizeMgr;
    VXImageOwner mHalfImage;
    bool mPreviewLevelsMade = false;
    VXImageOwner mPhotoSizedTarget; // the data source's idle destination
    MXRectF mJobRect;
    VXRectF mTargetRect;
    QString mRenderID;
    GXMipMap mMipMap;
    VXImageOwner mBaseImage;
    VXImageOwner mSourceImage;
    VXImageOwner mImage100;
    bool mKeepOriginalImage = false;
};
