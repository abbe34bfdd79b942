#pragma once
// The edit-stack controller of one image: it holds the image the stack
// starts from at 100 % (the base image) and the pixels it renders from (the
// chroma pixels, the base image unless a derived controller hands others),
// the groups of bundles in processing order, the stack model's orientation
// and dimensions, the target bundle (the one the panes edit), and it renders
// the stack: the base image at the request's magnification, then every
// enabled bundle of every enabled group in order.
//
// Changes are announced as change messages to listeners (plain callbacks,
// called on the thread that made the change, which is the GUI thread for
// everything the panes and undo commands do; a listener that must draw
// elsewhere queues the work itself).
//
// A controller is reference counted; whoever creates it holds the first
// reference. Derived controllers (the resize stack) override the virtual
// operations marked so; their defaults are usable as they stand.
//
// Threads: everything but the render runs on the GUI thread; one render
// thread per controller may call createImage, createNamedImage and
// baseImageForMag while the GUI thread changes neither the stack's structure
// nor its settings (the caches of base images and bundle outputs are locked;
// the nodes are not). A derived controller that renders in the background
// serialises its edits with its renders.

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "vx/corefoundation/CFBase.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXLayerTransform.h"

// What a bundle info manager knows of one bundle class of a group: how to
// make it and its state when new.
struct VXCoreStackBundleInfo {
    QString groupClassID;
    QString classID;
    QString displayName;
    bool defaultEnabled = true;
    uint32_t flags = kVXCoreStackFlagResettable;
    // A new bundle of the class in this group gets blending options (opacity,
    // blend mode, apply-to limits and protection) as its last stack item,
    // at their neutral defaults, when its class has none of its own.
    bool blendingOptions = false;
};

// The bundle classes one kind of group offers.
class VXCoreStackBundleInfoMgr : public CBaseCore {
public:
    VXCoreStackBundleInfoMgr() = default;
    void addInfo(const VXCoreStackBundleInfo& info) { mInfos.push_back(info); }
    // Null for a class the group does not offer.
    const VXCoreStackBundleInfo* infoWithClassID(const QString& classID) const;
    const std::vector<VXCoreStackBundleInfo>& infos() const { return mInfos; }

protected:
    ~VXCoreStackBundleInfoMgr() override = default;
    std::vector<VXCoreStackBundleInfo> mInfos;
};
using VXCoreStackBundleInfoMgrOwner =
    VXHandle<VXCoreStackBundleInfoMgr*, VXCoreRelease<VXCoreStackBundleInfoMgr>>;

// A change message: what changed in the stack, sent to the controller's
// listeners. Kinds: 1 the stack as a whole (a re-render), 2 a bundle
// inserted, 3 a bundle's settings changed (with its settings before, when
// given), 4 a bundle removed, 5 a bundle moved, 6 a rotation.
class VXCoreStackChangeMsg {
public:
    enum : int32_t {
        kChangeStack = 1,
        kChangeInserted = 2,
        kChangeSettings = 3,
        kChangeRemoved = 4,
        kChangeMoved = 5,
        kChangeRotated = 6,
    };
    struct Change {
        int32_t kind = 0;
        QString groupClassID;
        QString classID;
        QString uniqueID;
        CFRef<CFDictionaryRef> oldInfo; // the bundle's settings before, or null
    };
    // The changes in the order they were added. Most messages carry one,
    // which is kept without a heap block of its own.
    class Changes {
    public:
        const Change* begin() const { return mMore.empty() ? &mOne : mMore.data(); }
        const Change* end() const { return begin() + size(); }
        size_t size() const { return mMore.empty() ? mCount : mMore.size(); }
        bool empty() const { return size() == 0; }
        const Change& operator[](size_t i) const { return begin()[i]; }
        // A new, empty change at the end.
        Change& add();

    private:
        Change mOne;
        size_t mCount = 0; // of mOne, while mMore is empty
        std::vector<Change> mMore;
    };

    VXCoreStackChangeMsg() = default;
    explicit VXCoreStackChangeMsg(const QString& name) : mName(name) {}

    // `oldInfo` is retained.
    void addChange(int32_t kind, VXCoreStackNode* node, CFDictionaryRef oldInfo = nullptr);
    const Changes& changes() const { return mChanges; }
    bool isEmpty() const { return mChanges.empty(); }
    const QString& name() const { return mName; }
    bool markAllDirty() const { return mMarkAllDirty; }
    void setMarkAllDirty(bool on) { mMarkAllDirty = on; }
    bool liveUpdate() const { return mLiveUpdate; }
    void setLiveUpdate(bool on) { mLiveUpdate = on; }

    // What a rotation records: whether the crop turned, the crop bundle's
    // orientation before and after, and the image size after.
    void setCropRotation(int32_t previousOrientation, int32_t orientation, int32_t width, int32_t height);
    bool cropChanged() const { return mCropChanged; }
    int32_t previousOrientation() const { return mPreviousOrientation; }
    int32_t orientation() const { return mOrientation; }
    int32_t width() const { return mWidth; }
    int32_t height() const { return mHeight; }

private:
    QString mName;
    Changes mChanges;
    bool mMarkAllDirty = false;
    bool mLiveUpdate = false;
    bool mCropChanged = false;
    int32_t mPreviousOrientation = 1;
    int32_t mOrientation = 1;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

class VXCoreStackCmd;
class VXCoreStackMaskStroke;
struct VXEffectsBrushDab;
struct VXCoreFilterBrushMaskParams;
struct VXCoreFilterStrokeElement;
struct VXPreviewBugModel;
struct VXCoreStackBugEdit;
struct VXCoreStackLineEdit;
class VXCoreStackMaskBundleLine;

class VXCoreStackCtrlr : public CBaseCore {
public:
    using Listener = std::function<void(const VXCoreStackChangeMsg&)>;

    VXCoreStackCtrlr();

    // Configuration: configureModel, then configureImage; each failure is
    // passed up (logged where it arose). configure is configure2 without
    // progress.
    VXResult configure2(IVXCoreStackProgress* progress);
    VXResult configure() { return configure2(nullptr); }
    bool isConfigured() const { return mConfigured; }
    // Node registration and the like; the default does nothing.
    virtual VXResult configureModel();
    // Prepares the pixels the stack renders from; the default takes the base
    // image as chroma pixels when none were given. 1005 without a base image.
    virtual VXResult configureImage(IVXCoreStackProgress* progress);

    // Takes the images, profile and rectangle of `params` (1005 for null
    // parameters or a missing base image). Drops cached renders.
    VXResult loadImage(VXCoreStackImageParams* params);
    // The base image at 100 % (borrowed), or null before loadImage.
    VXImageRef base100Image() const { return mBase100Image; }
    // The pixels as they were before the first retouching stroke (borrowed;
    // null until one), which Erase puts back; setting retains. The count
    // goes up with every retouching change (saves notice it).
    VXImageRef retouchOriginal() const { return mRetouchOriginal; }
    void setRetouchOriginal(VXImageRef image);
    void noteRetouched() { ++mRetouchRevision; }
    int32_t retouchRevision() const { return mRetouchRevision; }
    VXImageRef chromaPixels() const { return mChromaPixels; }
    // The pixels renders start from at 100 % (one reference): the chroma
    // pixels (or base image) with what a derived controller lays on them
    // before every bundle (the edit stack's heal strokes). 1005 before
    // loadImage.
    virtual VXResult createRenderPixels(VXImageRef* outPixels);
    // The pixels a render named `renderID` starts from: createRenderPixels'
    // unless a derived controller lets such renders start from older ones
    // while it works the new ones out.
    virtual VXResult createRenderPixelsFor(const QString& renderID, VXImageRef* outPixels);
    // Retained; null clears (renders then start from the base image).
    void setChromaPixels(VXImageRef image);
    VXColorProfileRef colorProfile() const { return mProfile; }
    void setProfile(VXColorProfileRef profile); // retained
    // The profile the base image's pixels are in: the one loadImage is
    // given with the base image alone (colorProfile() may become the
    // working space the pixels are rendered in). A layered save writes the
    // base image under the document's profile, converted from this one.
    VXColorProfileRef baseProfile() const { return mBaseProfile; }
    void setBaseProfile(VXColorProfileRef profile); // retained
    const VXRectF& imageRect() const { return mImageRect; }
    void setImageRect(const VXRectF& rect) { mImageRect = rect; }
    // The chroma pixels (or base image) at `mag`, made once per
    // magnification and kept until the image changes or turns (one
    // reference for the caller); turned to the stack's orientation when it
    // renders its orientation and has no enabled crop bundle (which turns
    // them otherwise). 1005 without an image or for a magnification not
    // above 0.
    VXResult baseImageForMag(const QString& renderID, float mag, VXCoreImage** outImage);
    // The base image at 100 % as the stack shows it, whatever its crop
    // bundle does: turned to the stack's orientation when it renders its
    // orientation, else the base itself (one reference either way). 1005
    // before loadImage.
    VXResult createShownBase100Image(VXImageRef* outImage) const;
    // Any image laid over the base image as stored (a layer's mask), turned
    // as createShownBase100Image turns the base (one reference). 1005 for
    // null.
    VXResult createShownImage(VXImageRef stored, VXImageRef* outImage) const;

    // Images. createImage answers "full_stack" (or an empty type: the whole
    // stack) and "original_image" (the base image at the magnification);
    // other types 1016. createNamedImage answers "original_image" (at 100 %,
    // scaled when the request's scale is not 1) and "chroma_image"; other
    // names 1016. Both log their failures.
    virtual VXResult createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage);
    virtual VXResult createNamedImage(const QString& name, const VXCoreStackCreateImageParams& params,
                                      VXCoreImage** outImage);
    // An image laid over the whole photo (a mask of any size, stretched over
    // the stack's model rectangle at 100 %) in the geometry of a render of
    // `params`: over that rectangle at the render's complete scale (smooth
    // scaling; the image itself, retained, when it already fits). One
    // reference in `outImage`; 1005 for a null image, a scale not above 0 or
    // a stack without dimensions.
    VXResult createImageWithTransform(const VXCoreStackCreateImageParams& params, VXCoreImage* image,
                                      VXCoreImage** outImage);
    // What `bundle` receives at 100 %: the base through the enabled bundles
    // before it (the whole stack when it is not in the stack). One
    // reference in `outImage`; failures logged.
    VXResult createBundleInputImage(VXCoreStackBundle* bundle, VXCoreImage** outImage);
    // The image in the output profile. The stack works in its working
    // profile and shows it unchanged, so the default retains the image.
    virtual VXResult createColorProfileForImage(VXCoreImage* image, VXCoreImage** outImage);
    // The image rectangle at 100 % (imageRect, turned to the stack model's
    // orientation); filteredImageRectAt100 the same after the crop bundle.
    virtual VXRectF origImageRectAt100();
    virtual VXRectF filteredImageRectAt100();

    // The stack model's orientation (EXIF code) and dimensions.
    int32_t orientation() const { return mOrientation; }
    void setOrientation(int32_t orientation) { mOrientation = orientation; }
    // Whether the base pixels lie as the file stores them, so that the
    // stack's orientation turns them when they are rendered (the edit
    // module's stacks; stacks built over pixels already upright, as
    // browse's previews, leave it off). Copies keep it.
    bool rendersOrientation() const { return mRendersOrientation; }
    void setRendersOrientation(bool on) {
        if (on == mRendersOrientation) return;
        mRendersOrientation = on;
        invalidateAll();
    }
    // The document's canvas at 100 % in this stack's own pixels (a layer
    // placed off the canvas's corner or smaller than it sees the canvas
    // elsewhere); empty while the stack's image is the canvas. The document
    // sets it before each render; a change re-renders the bundles that
    // follow the canvas (followsCanvas).
    const VXRectF& canvasRect() const { return mCanvasRect; }
    void setCanvasRect(const VXRectF& rect);
    // Where the document lays this stack's render on what it shows: its
    // layer's flip, turn, scale and move and, where the document renders a
    // canvas, the layer's origin (identity and (0, 0) for a stack of no
    // document). The document sets it before each render; a change
    // re-renders the bundles that lay items out on the photo as it shows
    // (followsPlacement).
    const VXLayerTransform& layerPlacement() const { return mLayerPlacement; }
    const QPoint& layerPlacementOrigin() const { return mLayerPlacementOrigin; }
    void setLayerPlacement(const VXLayerTransform& transform, const QPoint& origin);
    int32_t modelWidth() const { return mModelWidth; }
    int32_t modelHeight() const { return mModelHeight; }
    void setModelDimensions(int32_t width, int32_t height);
    // The pixels loaded against the size the loaded settings were made on
    // (1 unless settings of the whole photo were loaded over a reduced
    // image); every render hands it to the filters' lengths.
    float settingsScale() const { return mSettingsScale; }
    // The rotation from the current orientation to `orientation` (1005 for
    // a code outside 1 ... 8).
    VXResult fillRotateParams(int32_t orientation, VXCoreStackRotateParams* params) const;
    // Turns the stack: the crop bundle turns (unless keepCrop), the model
    // takes the new orientation and dimensions, everything is invalidated,
    // and `msg` (optional) records the crop's turn.
    virtual VXResult rotate(int32_t orientation, bool keepCrop, bool flag, VXCoreStackChangeMsg* msg);
    // The same by a rotate direction applied to the current orientation.
    virtual VXResult rotateDirection(int32_t direction, bool keepCrop, bool flag, VXCoreStackChangeMsg* msg);
    // The first crop bundle of the stack (borrowed), or null.
    virtual VXCoreStackBundleCrop* cropBundle();
    // The crop bundle, made when there is none. The framework does not know
    // which group a crop belongs in: the default answers the existing one and
    // 1025 (logged) otherwise; a derived controller makes it in its group.
    virtual VXResult makeCropBundle(VXCoreStackBundleCrop** outBundle);
    // A brush stroke on a bundle's mask (kind and mode as VXEffectsBrushKind
    // and the mode codes; `amount` the chisel's pixels or the blur's sigma),
    // recorded in the tool's stroke session: started, one dab at a time, and
    // ended with its undo step (applied; null when no pixel changed, or
    // when `outCommand` is null: the stroke is then taken back).
    VXResult beginStroke(VXCoreStackMaskStroke& stroke, VXCoreStackBundle* bundle, int32_t kind,
                         uint32_t mode, double amount);
    VXResult addToStroke(VXCoreStackMaskStroke& stroke, const VXEffectsBrushDab& dab);
    VXResult endStroke(VXCoreStackMaskStroke& stroke, VXCoreStackCmd** outCommand);
    // The same with a brush tool's parameters and its first element; the
    // end leaves the mask before and after the stroke on the bundle
    // (strokeBefore, strokeAfter) for the tool's undo step
    // (VXCoreStackCreateStrokeStep).
    VXResult beginStroke(VXCoreStackMaskStroke& stroke, VXCoreStackBundle* bundle,
                         const VXCoreFilterBrushMaskParams& params, const VXCoreFilterStrokeElement& element);
    // Without its first element (a tool that sets the stroke's smart
    // brush up before the first dab).
    VXResult beginStroke(VXCoreStackMaskStroke& stroke, VXCoreStackBundle* bundle,
                         const VXCoreFilterBrushMaskParams& params);
    VXResult addToStroke(VXCoreStackMaskStroke& stroke, const VXCoreFilterStrokeElement& element);
    VXResult endStroke(VXCoreStackMaskStroke& stroke);
    // Makes the base image at 100 % ahead of the first render.
    virtual VXResult primeBaseImages();
    // Makes `image` the stack's base image and chroma pixels (a filter
    // applied for good); 1005 for null.
    virtual VXResult applyImageToBaseImage(VXImageRef image);
    // Drops every bundle's cached output and the base images at every
    // magnification.
    void invalidateAll();
    // Forgets the view's mapping of points (after a turn).
    void resetMapPoint() { mMapPointGeneration++; }
    int64_t mapPointGeneration() const { return mMapPointGeneration; }

    // Change handling. stackChanged asks for a re-render: it sends a message
    // of kind 1 (markAllDirty also drops every cache first). Inside a live
    // update (a drag) messages are marked live; endLiveUpdate sends one final
    // message.
    void stackChanged(bool markAllDirty);
    void markAllDirty();
    void beginLiveUpdate();
    void endLiveUpdate();
    bool inLiveUpdate() const { return mLiveUpdateDepth > 0; }
    // Listeners; the identifier removes one.
    int32_t addListener(Listener listener);
    void removeListener(int32_t id);
    bool hasListeners() const { return !mListeners.empty(); }
    void sendChangeMsg(VXCoreStackChangeMsg& msg);

    // Groups, in processing order.
    int32_t groupCount() const { return int32_t(mGroups.size()); }
    VXCoreStackGroup* groupAtIndex(int32_t index) const;
    VXCoreStackGroup* groupWithClassID(const QString& classID) const;
    int32_t indexOfGroup(const VXCoreStackGroup* group) const;
    // Inserts and retains the group (index -1 appends); 1005 for null or a
    // group already held.
    VXResult insertGroupAtIndex(VXCoreStackGroup* group, int32_t index);
    VXResult removeGroup(VXCoreStackGroup* group);
    // The bundle with that unique identifier anywhere in the stack, or null.
    VXCoreStackBundle* bundleWithUniqueID(const QString& uniqueID) const;
    // A fresh unique identifier for a node of this stack (model identifier
    // prefix).
    QString newNodeID();

    // The bundle the panes edit (borrowed; null when none).
    VXCoreStackBundle* targetBundle() const { return mTargetBundle; }
    void setTargetBundle(VXCoreStackBundle* bundle) { mTargetBundle = bundle; }

    // Bundle infos. A manager is registered per group class (locked,
    // retained; a later one replaces it).
    static VXResult registerBundleInfoMgr(const QString& groupClassID, VXCoreStackBundleInfoMgr* mgr);
    // The info of a bundle class of the group's kind, or null for a class
    // the group does not offer or one made unsupported (PCModel).
    const VXCoreStackBundleInfo* bundleInfoWithClassID(VXCoreStackGroup* group, const QString& classID) const;
    // The same by the group's class id, without a stack (registered infos
    // only).
    static const VXCoreStackBundleInfo* bundleInfoWithClassIDStatic(const QString& groupClassID,
                                                                    const QString& classID);
    // A new bundle from an info (registered node factory; class, display
    // name, flags, enabled state and blending options from the info).
    // `bundle` receives one reference. 1005 for a null info; registry
    // failures pass up.
    static VXResult createBundleInstance(const VXCoreStackBundleInfo* info, VXCoreStackBundle*& bundle);

    // Archives (format: VXCoreStackArchive.h). `data` receives new data the
    // caller releases. loadArchive (overridable) runs configureArchive
    // without a delegate.
    VXResult createArchive(IVXCoreStackCreateArchiveDelegate* delegate, CFDataRef& data);
    virtual VXResult loadArchive(CFDataRef archive);
    // Replaces the stack's groups by those of the archive. 1005 for null
    // data; 1003 for data that is not an archive or of an unknown version
    // (the stack is then unchanged). Groups and bundles whose class this
    // build cannot make are kept as read and written back by createArchive
    // in their places (see hasUnknownNodes).
    VXResult configureArchive(IVXCoreStackLoadArchiveDelete* delegate, CFDataRef archive);
    // Whether the stack holds groups or bundles kept as read because this
    // build cannot make them. A view shows the rest; an output render
    // (export, print, share, batch, a flattened save) must not drop them
    // silently: checkOutputRenderable answers 1025 (logged) then.
    bool hasUnknownNodes() const;
    // The class identifiers of those groups and bundles.
    QStringList unknownNodeClassIDs() const;
    VXResult checkOutputRenderable() const;

    // Unique identifiers: the model identifier prefixes every node's.
    const QString& modelID() const { return mModelID; }
    void setModelID(const QString& id) { mModelID = id; }
    // Gives the stack and every node a new model identifier.
    virtual VXResult makeUnique();

    // The bundle's mask, made when it has none (`group` borrows it). 1005
    // for a null bundle; 1025 for a bundle without mask support.
    VXResult makeMask(VXCoreStackBundle* bundle, VXCoreStackMaskGroup*& group);
    // The mask commands' changes of a bundle's mask (the caller records the
    // undo step around them). 1005 for a null bundle, 1025 for a bundle
    // without mask support.
    // Turns the mask over (made first when missing: an inverted mask
    // without sources covers nothing).
    VXResult invertMask(VXCoreStackBundle* bundle);
    // The mask becomes one that follows the input's luminance (light areas
    // fully covered, dark ones not), whatever it held before.
    VXResult makeLuminosityMask(VXCoreStackBundle* bundle);
    // Takes the mask away: the bundle covers everything again. Nothing to
    // do without a mask.
    VXResult resetMask(VXCoreStackBundle* bundle);
    // A copy of the mask's settings (its sources are in the photo's 100 %
    // coordinates, so they fit any bundle of the same photo); 1016 without
    // a mask.
    VXResult copyMask(VXCoreStackBundle* bundle, CFDictionaryRef* outMask);
    // The copied settings become the bundle's mask.
    VXResult pasteMask(VXCoreStackBundle* bundle, CFDictionaryRef mask);

    // Mask bugs (VXPreviewBugModel.h) of the target bundle's mask, at most
    // kMaximumBugs. The models answered are the controller's own (borrowed:
    // valid until the mask is loaded again, as by an undo); a tool edits one
    // and calls invalidateBug to render the change. An edit runs from
    // startBug to endBug, which hands the undo step of everything between
    // (null when nothing changed). 1005 without a target bundle or for a
    // model that is not one of the mask's; 1025 for a bundle without masks;
    // addBug answers 1005 when the mask holds kMaximumBugs already.
    static constexpr int32_t kMaximumBugs = 6;
    VXResult startBug();
    VXResult endBug(VXCoreStackCmd** outCommand);
    bool bugEditOpen() const;
    // The bundle keeps a copy of `model`, which becomes the selected bug.
    VXResult addBug(VXPreviewBugModel* model);
    VXResult deleteBug(VXPreviewBugModel* model);
    int32_t bugCount();
    VXPreviewBugModel* bugModelAtIndex(int32_t index);
    VXPreviewBugModel* selectedBug();
    void setSelectedBug(VXPreviewBugModel* model);
    // Writes the bugs into the mask and asks for a render (`final`: the
    // last of a drag).
    VXResult invalidateBug(VXPreviewBugModel* model, bool final);
    // The photo's size the bugs' relative places refer to (the model's
    // dimensions, else the base image's; empty before an image).
    QSize maskImageSize() const;
    // The mask's colour range: the colour (an RGB integer), whether it is
    // used and the tolerance (1 ... 100); -1 leaves a value as it is. The
    // mask is made when missing. maskColorRange answers false without one.
    VXResult setMaskColorRange(VXCoreStackBundle* bundle, int32_t valid, int32_t rgb, int32_t tolerance);
    bool maskColorRange(VXCoreStackBundle* bundle, bool* valid, int32_t* rgb, int32_t* tolerance) const;
    // An edit of the target bundle's mask of any kind (bugs, line masks)
    // as one undo step: the same as startBug and endBug.
    VXResult startMaskEdit() { return startBug(); }
    VXResult endMaskEdit(VXCoreStackCmd** outCommand) { return endBug(outCommand); }
    bool maskEditOpen() const { return bugEditOpen(); }

    // Line masks (VXCoreStackMaskLine.h) of the target bundle's mask, in
    // order. The objects answered are the controller's (borrowed: retain one
    // to keep it); a mask loaded again (an undo) keeps the object of a line
    // mask whose unique id it still holds. addLineMask retains the line mask
    // and renders it; updateMaskBundle renders a change made to one;
    // removeMaskBundle takes one out. 1005 without a target bundle or for a
    // line mask that is not the mask's (added twice); 1025 for a bundle
    // without masks.
    VXResult addLineMask(VXCoreStackMaskBundleLine* line);
    VXResult removeMaskBundle(VXCoreStackMaskBundleLine* line);
    VXResult updateMaskBundle(VXCoreStackMaskBundleLine* line, bool final);
    int32_t lineMaskCount();
    VXCoreStackMaskBundleLine* lineMaskAtIndex(int32_t index);
    VXCoreStackMaskBundleLine* maskBundleWithUniqueID(const QString& id);

    // Processing settings of renders (workers for filters that split work,
    // and the processing mode: 0 interactive, 1 final).
    int32_t workerCount() const { return mWorkerCount; }
    void setWorkerCount(int32_t count) { mWorkerCount = count; }
    int32_t processingMode() const { return mProcessingMode; }
    void setProcessingMode(int32_t mode) { mProcessingMode = mode; }

    // A copy: a new controller of the same kind (makeNewInstance) with the
    // same images, loaded from this stack's archive; unique gives it new
    // identifiers. `outCtrlr` receives one reference.
    virtual VXResult createCopy(VXCoreStackCtrlr** outCtrlr, bool unique);

protected:
    ~VXCoreStackCtrlr() override;
    virtual VXCoreStackCtrlr* makeNewInstance() const;
    // Runs the enabled bundles of the enabled groups over `input`.
    // With `stopAt`, only the bundles before it.
    VXResult renderStack(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                         VXCoreImage** outImage, const VXCoreStackBundle* stopAt = nullptr);
    void dropBaseImages();

    VXImageRef mBase100Image = nullptr;
    VXImageRef mChromaPixels = nullptr;
    VXImageRef mRetouchOriginal = nullptr;
    int32_t mRetouchRevision = 0;
    VXColorProfileRef mProfile = nullptr;
    VXColorProfileRef mBaseProfile = nullptr;
    VXRectF mImageRect;
    int32_t mOrientation = 1;
    bool mRendersOrientation = false;
    int32_t mModelWidth = 0;
    VXRectF mCanvasRect{};
    VXLayerTransform mLayerPlacement;
    QPoint mLayerPlacementOrigin;
    int32_t mModelHeight = 0;
    float mSettingsScale = 1.0f;
    bool mConfigured = false;

    std::vector<VXCoreStackGroup*> mGroups;
    // Groups kept as read: each goes back before the group that had
    // `first` groups before it.
    std::vector<std::pair<int32_t, CFRef<CFDictionaryRef>>> mKeptGroups;
    VXCoreStackBundle* mTargetBundle = nullptr;
    QString mModelID;
    int64_t mNextNodeNumber = 1;
    int32_t mWorkerCount = 1;
    int32_t mProcessingMode = 0;
    int64_t mMapPointGeneration = 0;
    int32_t mLiveUpdateDepth = 0;

    std::map<int32_t, Listener> mListeners;
    int32_t mNextListenerID = 1;
    std::shared_ptr<VXCoreStackBugEdit> mBugEdit;
    std::shared_ptr<VXCoreStackLineEdit> mLineEdit;

    // Base images per magnification, filled by the render thread.
    std::mutex mBaseMutex;
    std::map<std::pair<float, float>, VXCoreImage*> mBaseImages; // by magnification and turn
    int64_t mBaseImagesFrom = -1;                                // the render pixels they were made from
};
using VXCoreStackCtrlrOwner = VXHandle<VXCoreStackCtrlr*, VXCoreRelease<VXCoreStackCtrlr>>;
