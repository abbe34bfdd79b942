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
#include <memory>
#include <vector>

#include <QStringList>

#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackSnapShot.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "MXRecords.h"
#include "vx/imaging/VXColorProfile.h"

class GXModel;
struct VXDoc;
class GXStackBundleCrop;
class GXStackBundleDocumentSize;
class GXStackBundleGalleryWrap;
class GXStackBundleTiling;
class GXStackSettings;
class GXTileTracker;
class KMFDoc;
struct KMFBatchInfo;
class KMFHost;
class MXAction;

// The resize group: a plain group of the resize stack's bundles. Its
// children load in the order the archive lists them, which is the order the
// archive writer walks them: a round trip keeps the processing order.
class GXStackGroupResize : public VXCoreStackGroup {
public:
    GXStackGroupResize() = default;
    VXResult loadChildren(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;

protected:
    ~GXStackGroupResize() override = default;
};

// The render id of the resize view's preview requests: on the interactive
// stack they take the progressive road (quick images that the resize job
// refines in the background). Every other full-size request of that stack
// is a result (a save, a filter host's render) and renders whole.
inline constexpr char kGXPreviewRenderID[] = "GXView::preview";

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
    // Bytes per pixel of the photo the resize gives back: the planes of
    // `pixels` (the working image or the copy the preview reads) at the
    // depth the document is written with. The working image is 16 bits
    // per sample whatever the photo's depth, so its own sample size would
    // make every 8-bit photo read as a 16-bit one in the size read-out.
    int32_t outputBytesPerPixel(VXImageRef pixels) const;
    void setSourceImage(VXImageRef image, bool updateDocumentSize);
    void restoreOriginalImage();

    VXResult createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage) override;
    // A full-size render of a resize stack as the pixels of its document:
    // RGB renders are in the working ProPhoto profile and go back into the
    // document's own profile (none: the working one is kept), at the
    // document's depth (0: the render's), with the origin at (0, 0). One
    // pass over the render, which itself is never changed; `outImage` may
    // receive the render itself (one reference either way). Every road that
    // writes the result (Done, export, quick export, batch) goes through it.
    static VXResult createDocumentPixels(VXImageRef rendered, VXColorProfileRef docProfile, int32_t docDepth,
                                         VXImageRef* outImage);
    // The same for a render handed over: when nobody else holds it and the
    // document takes 8-bit samples, it is converted in place (no second
    // full-size image, and the half of its memory the 8-bit samples do not
    // need is given back).
    static VXResult createDocumentPixels(VXImageOwner rendered, VXColorProfileRef docProfile,
                                         int32_t docDepth, VXImageRef* outImage);
    // What createDocumentPixels does to a render of `rendered`'s layout:
    // the colour transform into the document's profile at the document's
    // depth (null when the colours stay as they are) and that depth.
    static VXResult documentTransform(VXImageRef rendered, VXColorProfileRef docProfile, int32_t docDepth,
                                      VXColorTransformRef* outTransform, int32_t* outDepth);
    // Full-size renders of this controller come out as the pixels of a
    // document in `docProfile` at `docDepth` (the arguments of
    // createDocumentPixels) where they can: when the engine enlarges and no
    // bundle after the document size changes the pixels, each band the
    // engine writes is converted at once, into an image of the document's
    // depth (no second pass over the result, and no full-size 16-bit image
    // for an 8-bit document). Null: the working pixels (the default).
    // `roundedFrom16`: an 8-bit document takes each band converted in 16
    // bits and rounded to 8 as the file writers round, the very samples a
    // file written from the 16-bit document pixels gets (the colour
    // library's own 8-bit output rounds a few samples otherwise).
    void setDocumentOutput(VXColorProfileRef docProfile, int32_t docDepth, bool roundedFrom16 = false);
    // Whether `image`, a render of this controller, already holds the
    // document's pixels of setDocumentOutput (then only its origin is left
    // to createDocumentPixels).
    bool isDocumentOutput(VXImageRef image) const;
    // For the document-size bundle while it renders: the conversion of
    // setDocumentOutput for its output (null when this render keeps the
    // working pixels), and the image it wrote with it.
    VXResult bandConversion(VXImageRef renderLike, VXColorTransformRef* outTransform, int32_t* outDepth,
                            bool* outRounded = nullptr) const;
    void noteDocumentOutput(VXImageRef image, bool rowsHandedOn = false);
    // With setDocumentOutput's 8-bit document pixels rounded from 16 bits:
    // an enlargement hands each band of whole rows of the document's pixels
    // to `sink` as the engine finishes it (a file written in bands) and
    // keeps none of them; the render's image is then one row of the result
    // and rowsHandedOn() is true. Null: the whole result (the default). Not
    // owned; used on the render thread during createImage.
    void setDocumentRowSink(const MXRowSink* sink) { mDocumentRowSink = sink; }
    // The sink the document size hands its bands to in the render in
    // progress: the file's, or, when sharpening or film grain follow it, the
    // stage that finishes the working rows band by band before they go to
    // the file's (then the bands are the working pixels, unconverted).
    const MXRowSink* documentRowSink() const;
    // Whether the last full-size render handed its rows to the sink.
    bool rowsHandedOn() const { return mRowsHandedOn; }
    // Writes the output size and the model's resolution into a document's
    // metadata and densities (the document that receives those pixels).
    static VXResult updateDocumentForOutput(VXDoc* doc, const VXRect& bounds, GXModel* model);
    VXRectF origImageRectAt100() override;
    VXRectF filteredImageRectAt100() override;
    VXCoreStackBundleCrop* cropBundle() override;
    VXResult makeCropBundle(VXCoreStackBundleCrop** outBundle) override;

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

    // ---- copies, archives, snapshots and resets ----
    // A copy through this stack's archive (interactive off, model copied);
    // `outCtrlr` receives one reference. unique: new identifiers and own
    // copies of the images; otherwise the images are shared.
    VXResult createCopy(VXCoreStackCtrlr** outCtrlr, bool unique) override;
    VXResult cloneFromArchive(GXStackCtrlr** outCtrlr, bool interactive, bool unique);
    // A new controller over this one's document and images configured from
    // `archive`: 1005 for a null archive, 1026 without the document-size or
    // resize crop bundle. `outCtrlr` receives one reference.
    VXResult createStackCtrlrWithArchive(CFDataRef archive, GXStackCtrlr** outCtrlr, bool interactive,
                                         bool unique, bool copyModel);
    // Loads the resize group from an archive and wires the loaded bundles to
    // this controller: 1005 for null, the framework's code (1003) for data
    // it cannot read (the stack is then unchanged).
    VXResult loadArchive(CFDataRef archive) override;
    // New identifiers for the stack and every node; 1007 passes up unlogged.
    VXResult makeUnique() override;
    // A snapshot of the groups (made when missing); `outShot` receives one
    // reference.
    VXResult createSnapShot(const QStringList& groupIDs, PCStackSnapShot** outShot);
    // Puts the groups back as the snapshot recorded them (1005 for null,
    // 1016 when a recorded bundle is gone).
    VXResult restoreSnapShot(PCStackSnapShot* shot);
    // Resets one kind of settings of the resize group: 1 and 2 everything
    // resettable, 3 the crop, 4 the document size (and crop), 5 the engine
    // options, 6 sharpening, 7 film grain, 8 tiling, 9 gallery wrap; other
    // kinds do nothing.
    VXResult resetSettings(int32_t kind);
    VXResult resetGroup(VXCoreStackGroup* group, int32_t kind, VXCoreStackChangeMsg* msg);
    // What a preset archive of this stack keeps (resize group, crop,
    // filtered rectangle).
    VXResult fillStackSettings(GXStackSettings* settings);

    // ---- batch, settings dictionary and preset keys ----
    // A controller for one batch photo, fully set up from the batch's
    // resize settings dictionary (one reference for the caller). Null when
    // it cannot be made or the settings cannot be applied; `outResult`
    // (optional) then says why.
    static GXStackCtrlr* createStackCtrlrForBatch(const KMFBatchInfo& batch, KMFHost* host, bool interactive,
                                                  VXResult* outResult = nullptr);
    // Applies a resize settings dictionary (XML property list). The whole
    // dictionary is checked before anything changes: -1 when the data is
    // not a property list, 1003 for values out of range ("Dynamic" 0, a
    // sharpening method other than 0-2, a size that is not a finite positive
    // number, an unknown unit or file type), 1026 for tiling without any
    // output folder.
    VXResult applyResizeSettings(CFDataRef data, KMFDoc* doc);
    // A resize preset's preference dictionary: the model's keys plus the
    // sharpening and film-grain keys. -1 for data that is not a property
    // list.
    VXResult loadPresetPrefs(CFDataRef data);
    VXResult savePresetPrefs(CFMutableDictionaryRef dict);
    // The default filter parameters of fresh sharpening and film-grain
    // bundles.
    VXResult setDefaultSharpeningAndGrain();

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
    friend class GXStackCtrlrLoadArchiveDelegate;
    VXResult ensureBundle(GXStackGroupResize* group, const char* classID);
    // The steps every copy shares once the new controller and its image
    // parameters exist.
    VXResult configureCopyFromArchive(GXStackCtrlr* copy, VXCoreStackImageParams* params, CFDataRef archive,
                                      bool interactive, bool copyModel, VXImageRef sourceImage);
    // Records `working` as the working image made from `base` in `profile`.
    void setWorkingImage(VXImageRef working, VXImageRef base, VXColorProfileRef profile);
    // Whether every enabled bundle after the document size passes its
    // input through as it is (a render can then convert in the bands).
    bool laterBundlesKeepPixels();
    // Whether every enabled bundle after the document size passes its input
    // through or finishes it row by row (sharpening, film grain: each row's
    // result reads a known number of rows around it, at full strength, no
    // mask): those, in order, and the rows their chain reads around a row.
    bool laterBundlesFinishInBands(std::vector<VXCoreStackBundle*>* bundles, int32_t* reach);
    // The render in progress's finishing stage (see documentRowSink).
    struct FinishInBands;
    std::unique_ptr<FinishInBands> mFinish;
    MXRowSink mFinishSink;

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
    // What the working image was made from (one reference each): a copy of
    // the stack over the same base image and profile takes this stack's
    // working image instead of converting the photo again. Working images
    // are never changed in place, so sharing one is safe.
    VXImageRef mWorkingImageBase = nullptr;
    VXColorProfileRef mWorkingImageProfile = nullptr;
    bool mKeepOriginalImage = false;
    // setDocumentOutput's arguments; the render in progress converts in
    // its bands; the identifiers of the image the bundle converted and of
    // the last render that is the document's pixels (-1: none). Used on
    // the render thread.
    VXColorProfileOwner mDocumentProfile;
    int32_t mDocumentDepth = 0;
    bool mDocumentRounded = false;
    bool mConvertInBands = false;
    int64_t mBandOutputID = -1;
    int64_t mDocumentOutputID = -1;
    const MXRowSink* mDocumentRowSink = nullptr;
    bool mRowsHandedOn = false;
};
using GXStackCtrlrOwner = VXHandle<GXStackCtrlr*, VXCoreRelease<GXStackCtrlr>>;
