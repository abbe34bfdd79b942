#pragma once
// Turns a loaded photo (a document of the document library, its saved edit
// settings and its metadata) into an edit document controller
// (PCStackDocCtrlr): one edit-stack layer per document layer for a layered
// file opened as layers, otherwise one layer over the composite; the saved
// settings go into the target layer's stack.
//
// The framework builder does not read files: whoever loads the photo (the
// application's SXStackDocBuilder, a batch job, a merge) hands it the
// document and settings, sets the options, then asks for a controller
// (createDocCtrlr), fills one it prepared (fillInDocCtrlr), or does all in
// one call (makeDocCtrlr).
//
// A photo without an embedded colour profile is taken as sRGB (its stack
// converts from sRGB, and the controller's document profile is sRGB), as
// browse and the export show it.
//
// Saved settings that cannot be read do not stop the photo from opening:
// the controller gets the default stack, and settingsResult says why.
// Groups and bundles of classes this build cannot make are kept as they
// were (the controller's hasUnknownNodes).
//
// One builder per photo, on the caller's thread; cancellation through the
// cancel progress (1007, not logged).

#include <QByteArray>
#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXProgress.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/PCDocViewInfos.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class IVXHostConfig;
class PCStackCtrlr;
class PCStackDocCtrlr;
class VXCoreStackCtrlr;
class VXCoreStackLayer;

class VXCoreStackDocBuilder : public CBaseCore {
public:
    // `config` (not owned; may be null) is the product's host configuration.
    explicit VXCoreStackDocBuilder(const IVXHostConfig* config = nullptr);

    // ---- options, in member order ----
    // Open a layered image-editor file as its merged composite.
    bool mMergedComposite = false;
    // The product is the noise-reduction product.
    bool mNoiseProduct = false;
    // Correct the lens of raw photos (the "ApplyLensCorrectionToRaw" value).
    bool mLensCorrectionRaw = true;
    bool mLoadOption1 = false;
    int32_t mThreadCount = 1;
    bool mHostKind1 = false;
    int32_t mHostKind = 0;
    bool mLoadOption2 = false;
    bool mLoadOption3 = false;
    // Load pixels (and graphics-card data): off for a settings-only load.
    bool mLoadOption4 = true;

    // Setters for callers that prefer them.
    void setMergedComposite(bool on) { mMergedComposite = on; }
    void setNoiseProduct(bool on) { mNoiseProduct = on; }
    void setLensCorrectionRaw(bool on) { mLensCorrectionRaw = on; }
    void setThreadCount(int32_t threads) { mThreadCount = threads; }
    void setLoad16Bit(bool on) { mLoad16Bit = on; }
    bool load16Bit() const { return mLoad16Bit; }
    void setUseSandbox(bool on) { mUseSandbox = on; }
    bool useSandbox() const { return mUseSandbox; }

    const IVXHostConfig* hostConfig() const { return mConfig; }

    // ---- what the loader hands over (each retained) ----
    void setCancelProgress(VXProgress* progress);
    VXProgress* cancelProgress() const { return mCancelProgress.get(); }
    // A smart photo's document it was made from (its child) is taken in its
    // place, named by the smart photo's path unless a path is set.
    void setDoc(VXDoc* doc);
    VXDoc* doc() const { return mDoc.get(); }
    // The photo's edit settings (an archive); null or empty data: none.
    void setPhotoSettings(CFDataRef settings);
    CFDataRef photoSettings() const { return mPhotoSettings.get(); }
    void setMetaData(VXMetaData* metadata);
    VXMetaData* metaData() const { return mMetaData.get(); }
    void setPath(const VXQtPath& path) { mPath = path; }
    const VXQtPath& path() const { return mPath; }
    void setKey(const VXExploreKey& key) { mKey = key; }
    const VXExploreKey& key() const { return mKey; }
    // The canvas at 100 % (empty: the document's bounds).
    void setCanvasRect100(const VXRectF& rect) { mCanvasRect = rect; }
    const VXRectF& canvasRect100() const { return mCanvasRect; }
    void setViewInfos(PCDocViewInfos* infos);
    PCDocViewInfos* viewInfos() const { return mViewInfos.get(); }
    // The photo's lens as the catalog names it (a lens-correction record of
    // VXExploreLensCorrection.h; empty: none). The develop stage corrects
    // the lens the document's metadata names; a document without one (a
    // preview the preview service decoded stands for the photo) is
    // corrected for this lens instead, as the edit module corrects the
    // photo itself.
    void setLensData(const QByteArray& data) { mLensData = data; }
    const QByteArray& lensData() const { return mLensData; }
    // The picture the photo's camera made (a raw's embedded preview, in
    // `profile`; null: sRGB), which the tone of settings that follow a match
    // reference matches. Given, it stands for the one the builder reads from
    // the document's file: a document made from a preview's pixels has no
    // file to read it from. Null: the file's own, as before. Retained.
    void setMatchReference(VXImageRef picture, VXColorProfileRef profile);

    // ---- what the loader reports ----
    // The loader moved migrated settings straight into the given controller.
    void setSettingsMigrated(bool on) { mSettingsMigrated = on; }
    bool settingsMigrated() const { return mSettingsMigrated; }
    // The plug-in then resets all settings of the stack.
    bool resetAll() const { return mResetAll; }
    void setResetAll(bool on) { mResetAll = on; }
    // The builder flag handed on to the module controller.
    bool builderFlag() const { return mBuilderFlag; }
    void setBuilderFlag(bool on) { mBuilderFlag = on; }
    // The loaded document is 8 or 16 bits RGB (false without a document).
    bool isValidDepthAndColor() const;
    // The loaded document had elements the loader left out.
    bool isPartiallyLoaded() const { return mPartiallyLoaded; }
    void setPartiallyLoaded(bool on) { mPartiallyLoaded = on; }
    // The saved settings could not be applied (0 when they were, or there
    // were none).
    VXResult settingsResult() const { return mSettingsResult; }
    // The load line of the log: "Opened file NAME with PARSER error: N".
    static void logLoadInfo(const char* parserName, const QString& fileName, VXResult result);

    // ---- building ----
    // A new controller filled from what was handed over; `outCtrlr`
    // receives it (one reference) only on success. 1026 without a document,
    // 1007 when cancelled.
    VXResult createDocCtrlr(PCStackDocCtrlr** outCtrlr);
    // Fills `docCtrlr` (a controller made by the caller, possibly already
    // holding settings: its stacks keep them and take the pixels). 1026
    // without a document or controller, 1007 when cancelled.
    VXResult fillInDocCtrlr(PCStackDocCtrlr* docCtrlr);
    // The one-call road: a controller over `doc` with `settings` (null: none)
    // for `key`; `multiLayer` opens a layered document as layers (else its
    // composite); `mergeLayers` is the callers' remove-layers switch (a
    // layered document becomes its composite whatever multiLayer says);
    // `lensData` as setLensData.
    static VXResult makeDocCtrlr(VXDoc* doc, CFDataRef settings, const VXExploreKey& key, int32_t threads,
                                 bool multiLayer, bool applyLens, bool mergeLayers, VXProgress* progress,
                                 PCStackDocCtrlr** outCtrlr, const QByteArray& lensData = QByteArray());
    // The one-call road over a quick-look picture of the photo: `pixels` (a
    // preview standing for the whole photo; null: the document's own image)
    // as the composite of a document that shares everything else of `doc`
    // (which is not changed), with `settings` (null: none); `canvas` is the
    // canvas at 100 % (empty: the pixels' bounds). A layered document comes
    // as its composite. `applyLens` is the "ApplyLensCorrectionToRaw"
    // setting and `lensData` the photo's lens as the catalog names it (see
    // setLensData). The views that show a photo small build through it, so
    // they render as the edit module does. 1026 without pixels.
    static VXResult makePreviewDocCtrlr(VXDoc* doc, VXImageRef pixels, CFDataRef settings,
                                        const VXExploreKey& key, int32_t threads, const VXRectF& canvas,
                                        PCStackDocCtrlr** outCtrlr, bool applyLens = true,
                                        const QByteArray& lensData = QByteArray());
    // A layer whose edit stack starts from `image` in `profile` (sRGB when
    // null), named `name`. `outLayer`
    // receives one reference. 1026 for a null image.
    static VXResult createLayer(VXImageRef image, VXColorProfileRef profile, const QString& name,
                                VXCoreStackLayer** outLayer);
    // The profile a photo's pixels are in: `own`, or sRGB for a photo
    // without one. `outProfile` receives one reference.
    static VXResult createSourceProfile(VXColorProfileRef own, VXColorProfileRef* outProfile);
    // A colour-fill layer named `name` over `bounds` (its place on the
    // canvas): pixels of one colour, `argb` as 0xAARRGGBB in sRGB (the
    // alpha its transparency), in an edit stack of their own. `outLayer`
    // receives one reference. 1005 for empty bounds.
    static VXResult createColorFillLayer(const QString& name, uint32_t argb, const VXRect& bounds,
                                         VXCoreStackLayer** outLayer);
    // The stack of a colour-fill layer in another colour: a copy of the
    // layer's stack (its settings kept) over pixels of `argb`. `outStack`
    // receives one reference. 1005 for a layer without pixels.
    static VXResult createColorFillStack(const VXCoreStackLayer* layer, uint32_t argb,
                                         VXCoreStackCtrlr** outStack);

    // 1007 once the cancel progress is cancelled, else 0.
    VXResult checkCancel() const;

protected:
    ~VXCoreStackDocBuilder() override;

private:
    VXResult addDocLayer(PCStackDocCtrlr* docCtrlr, int32_t index);
    VXResult addComposite(PCStackDocCtrlr* docCtrlr);
    // A layered file without layers or composite (a new canvas): one
    // transparent layer over the whole canvas.
    VXResult addEmptyCanvas(PCStackDocCtrlr* docCtrlr);
    VXResult loadStack(PCStackCtrlr* ctrlr, VXImageRef image, const VXRectF& rect) const;

    const IVXHostConfig* mConfig = nullptr;
    bool mLoad16Bit = true;
    bool mUseSandbox = false;
    VXProgressOwner mCancelProgress;
    VXDocOwner mDoc;
    CFRef<CFDataRef> mPhotoSettings;
    VXMetaDataOwner mMetaData;
    QByteArray mLensData;
    VXImageOwner mMatchReference;
    VXColorProfileOwner mMatchReferenceProfile;
    VXQtPath mPath;
    VXExploreKey mKey;
    VXRectF mCanvasRect;
    PCDocViewInfosOwner mViewInfos;
    bool mSettingsMigrated = false;
    bool mResetAll = false;
    bool mBuilderFlag = false;
    bool mPartiallyLoaded = false;
    VXResult mSettingsResult = kVXNoErr;
};
using VXCoreStackDocBuilderOwner = VXHandle<VXCoreStackDocBuilder*, VXCoreRelease<VXCoreStackDocBuilder>>;
