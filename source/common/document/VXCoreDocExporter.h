#pragma once
// The layered-document exporter: turns an edit stack into a document of the
// document library and writes it as an image file. PSD and PSB get one
// document layer per stack layer (visibility, blend, opacity, mask) plus the
// text layer; every other type gets the flattened composite as one layer;
// DNG keeps a single untouched layer linear. A PSD that is too large (over
// 30000 pixels a side or 2 GiB uncompressed) and a TIFF of 4 GiB or more
// are written as PSB. The file is written to a temporary file beside the
// target and moved over it only when complete; then the catalog learns it.
//
// The stack is reached through VXCoreDocExportStack, which the edit stack's
// document controller implements; VXCoreDocLayerStack is the plain stack of
// a document's own layers (what a document without settings renders to).

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

// What the exporter needs of an edit stack. Rendered images are in the
// stack's working space (the edit working space 'pp22' unless the stack
// says otherwise) and come with one reference for the caller.
class VXCoreDocExportStack {
public:
    virtual ~VXCoreDocExportStack() = default;
    // The filtered image rectangle at 100 %.
    virtual VXRect imageRect() const = 0;
    virtual int32_t densityUnit() const { return 1; }
    virtual double resolutionX() const { return 300.0; }
    virtual double resolutionY() const { return 300.0; }
    // The profile rendered images are in (one reference for the caller).
    virtual VXColorProfileRef createWorkingProfile() const;
    virtual VXQtPath documentPath() const { return VXQtPath(); }
    virtual VXExploreKey documentKey() const { return VXExploreKey(); }
    // The stack's own metadata (a copy for the caller); null when none.
    virtual VXMetaDataRef createNativeMetaData() const { return nullptr; }
    // The flattened render; null image is success with no composite.
    virtual VXResult renderComposite(VXImageRef* image) = 0;

    struct LayerInfo {
        QString name;
        bool enabled = true;
        int32_t blend = 0;
        double opacity = 1.0; // 0 ... 1
        bool hasMask = false;
        bool maskEnabled = true; // a mask turned off is kept, hiding nothing
        bool target = false;
    };
    virtual int32_t layerCount() const = 0;
    virtual LayerInfo layerInfo(int32_t index) const = 0;
    // One layer alone, without its mask, at full opacity.
    virtual VXResult renderLayer(int32_t index, VXImageRef* image) = 0;
    // The layer's mask as a single-plane image.
    virtual VXResult renderLayerMask(int32_t index, VXImageRef* image) = 0;
    virtual bool hasText() const { return false; }
    virtual VXResult renderText(VXImageRef* image) {
        *image = nullptr;
        return kVXErrNotSupported;
    }
    // Whether lens correction is burned into the pixels.
    virtual bool lensCorrectionActive() const { return false; }
    // DNG: a single untouched layer's linear base image (null when the stack
    // cannot export linear).
    virtual bool canExportLinear() const { return false; }
    virtual VXResult linearImage(VXImageRef* image) {
        *image = nullptr;
        return kVXErrNotSupported;
    }
};

// The stack of a document's own layers (no settings): layers render as
// their images, masks as their library masks, the composite flattened.
class VXCoreDocLayerStack : public VXCoreDocExportStack {
public:
    // Retains the document; its pixels are in its own profile.
    explicit VXCoreDocLayerStack(VXDocRef document);
    ~VXCoreDocLayerStack() override;
    VXRect imageRect() const override;
    int32_t densityUnit() const override;
    double resolutionX() const override;
    double resolutionY() const override;
    VXColorProfileRef createWorkingProfile() const override;
    VXQtPath documentPath() const override;
    VXMetaDataRef createNativeMetaData() const override;
    VXResult renderComposite(VXImageRef* image) override;
    int32_t layerCount() const override;
    LayerInfo layerInfo(int32_t index) const override;
    VXResult renderLayer(int32_t index, VXImageRef* image) override;
    VXResult renderLayerMask(int32_t index, VXImageRef* image) override;
    bool canExportLinear() const override;
    VXResult linearImage(VXImageRef* image) override;
    void setKey(const VXExploreKey& key) { mKey = key; }
    VXExploreKey documentKey() const override { return mKey; }

private:
    VXDocRef mDoc;
    VXExploreKey mKey;
};

class VXCoreStackDocCtrlr;
class PCStackDocCtrlr;

// The stack of an edit document (a document controller with its layers'
// edit stacks and settings): renders in the stacks' working profile at
// 100 %, the composite through the document controller (every layer mixed),
// each layer through its own stack. Refuses (1025) a document whose
// settings hold filters this build lacks, before rendering anything.
class VXCoreStackDocExportStack : public VXCoreDocExportStack {
public:
    // Retains the controller.
    explicit VXCoreStackDocExportStack(VXCoreStackDocCtrlr* docCtrlr);
    ~VXCoreStackDocExportStack() override;
    VXRect imageRect() const override;
    int32_t densityUnit() const override;
    double resolutionX() const override;
    double resolutionY() const override;
    VXColorProfileRef createWorkingProfile() const override;
    VXQtPath documentPath() const override;
    VXExploreKey documentKey() const override;
    VXMetaDataRef createNativeMetaData() const override;
    VXResult renderComposite(VXImageRef* image) override;
    int32_t layerCount() const override;
    LayerInfo layerInfo(int32_t index) const override;
    VXResult renderLayer(int32_t index, VXImageRef* image) override;
    VXResult renderLayerMask(int32_t index, VXImageRef* image) override;

private:
    VXCoreStackDocCtrlr* mDocCtrlr;
};

class VXCoreDocExportParams : public CBaseCore {
public:
    VXCoreDocExportParams();
    ~VXCoreDocExportParams() override;
    void setColorProfile(VXColorProfileRef profile);
    void setMetaData(VXMetaDataRef metaData);
    void setRawXMP(const std::string& xmp) { rawXMP = xmp; }
    // The camera's picture of the photo (in `profile`), which a render of
    // settings whose tone follows a match reference matches (retained;
    // null: the one the source document's file embeds, if any).
    void setMatchReference(VXImageRef picture, VXColorProfileRef profile);

    int32_t fileType = 0;
    int32_t jpegQuality = 80;
    VXQtPath path;
    int32_t threads;
    VXColorProfileRef colorProfile = nullptr; // owned; default 'srgb'; null keeps the working space
    VXMetaDataRef metaData = nullptr;         // owned
    bool useGPU = false;
    bool saveAs8Bit = false;
    bool mergeXMP = false;
    std::string rawXMP;
    bool forceAlpha = false;
    // Correct the lenses of raw photos from the lens database (the
    // "ApplyLensCorrectionToRaw" setting, as the edit module does).
    bool lensCorrection = true;
    // Whether a render of saved settings turns the pixels (as the file
    // stores them) the way the edit module shows the photo. Off only for
    // pixels that are upright already.
    bool orientAsShown = true;
    VXImageRef matchReference = nullptr;               // owned
    VXColorProfileRef matchReferenceProfile = nullptr; // owned
};

class VXCoreDocExporter : public CBaseCore {
public:
    VXCoreDocExporter() = default;
    // Builds, writes (temporary file, then replace) and registers.
    VXResult exportDocument(VXCoreDocExportStack* stack, VXCoreDocExportParams* params, VXProgress* progress);
    VXDocRef document() const { return mDoc; }

    static VXResult createDocFromStack(VXCoreDocExportStack* stack, VXCoreDocExportParams* params,
                                       bool layered, VXProgress* progress, VXDocRef* outDoc);
    // What createDocFromStack makes before it renders: the document of the
    // stack's size with its metadata (the output's size, upright), the
    // parameters' profile and the stack's path, without pixels or thumbnail.
    static VXResult createDocShell(VXCoreDocExportStack* stack, VXCoreDocExportParams* params,
                                   VXDocRef* outDoc);
    // Writes `doc` (a shell: its metadata, profile and densities) as the
    // flat file of `params` whose rows `render` hands to the writer
    // it is given, band by band, top to bottom (VXImageFormatRowWriter), as
    // saveDocument writes: through a temporary file in the target's folder
    // that replaces the target only once the last row and the metadata are
    // written. kVXErrNotSupported (nothing written, nothing logged) when
    // the type and size are not written in bands.
    // `depth` bits a sample, `transparency` of the planes a transparency.
    static VXResult saveDocumentInRows(VXCoreDocExportParams* params, VXDocRef doc, int32_t width,
                                       int32_t height, int32_t planes, int32_t colorSpace, int32_t depth,
                                       int32_t transparency,
                                       const std::function<VXResult(VXImageFormatRowWriterRef)>& render);
    // A photo's document rendered with its edit settings: the photo's edit
    // stack over `source` with `settings` for `key` (and `preset`, when
    // given, applied over them by its `presetUsage` as a click in a preset
    // browser applies it: PCStackDocCtrlr::applyArchive), refused with
    // nothing made when the settings cannot be read (their code, 1003 for bytes that are no archive) or
    // hold filters this build lacks (1025), rendered flat or as layers with
    // `params`' threads, GPU use and file type, and brought back into the
    // photo's own profile (sRGB for one without), as a photo without
    // settings comes. `params`' colour profile is not used (it is cleared).
    // `outDoc` receives one reference. The one render of saved settings:
    // export, batch, share, print and the settings service's processor.
    // With `params`' orientAsShown the photo is turned as the edit module
    // shows it (shownOrientation), so the output stands as it showed there
    // and the settings made on the turned photo land where they were made.
    static VXResult createDocWithSettings(VXDocRef source, CFDataRef settings, const VXExploreKey& key,
                                          VXCoreDocExportParams* params, bool layered, VXProgress* progress,
                                          VXDocRef* outDoc, CFDataRef preset = nullptr,
                                          int32_t presetUsage = 0);
    // Its first half: the photo's edit document over `source` with
    // `settings` (and `preset`) loaded and turned as the edit module shows
    // the photo, refused as above, not yet rendered. A caller that saves
    // through the edit document's own save (the edit module's road, which
    // renders it with createDocFromStack) builds it here, so that a photo
    // exported from browse is the same document as the one the module
    // exports. `outDocCtrlr` receives one reference.
    static VXResult createDocCtrlrWithSettings(VXDocRef source, CFDataRef settings, const VXExploreKey& key,
                                               VXCoreDocExportParams* params, bool layered,
                                               VXProgress* progress, PCStackDocCtrlr** outDocCtrlr,
                                               CFDataRef preset = nullptr, int32_t presetUsage = 0);
    // The same from an edit document already built over `source` (its
    // settings loaded, changed by the caller): refused (1025) when it holds
    // filters this build lacks, rendered as createDocWithSettings renders
    // and brought back into `source`'s profile.
    static VXResult createDocFromDocCtrlr(PCStackDocCtrlr* docCtrlr, VXDocRef source,
                                          VXCoreDocExportParams* params, bool layered, VXProgress* progress,
                                          VXDocRef* outDoc);
    static VXResult createCompositeImage(VXCoreDocExportStack* stack, VXCoreDocExportParams* params,
                                         VXImageRef* outImage, VXColorProfileRef* outProfile,
                                         VXProgress* progress);
    static VXResult createLayer(VXCoreDocExportStack* stack, VXCoreDocExportParams* params, int32_t index,
                                VXProgress* progress, VXLayerRef* outLayer);
    static VXResult createDocFromImage(VXImageRef image, VXColorProfileRef profile, VXMetaDataRef metaData,
                                       VXDocRef* outDoc);
    // How the edit module shows a photo (EXIF code 1 ... 8): as the catalog
    // shows the photo of `key`, else as `fileMetadata` says, else upright.
    static int32_t shownOrientation(const VXExploreKey& key, VXMetaDataRef fileMetadata);
    // The PSB rule without writing: PSD over 30000 px a side or over 2^31
    // uncompressed bytes; TIFF of 2^32 composite bytes or more.
    static bool needsLargeDocumentFormat(int32_t fileType, VXDocRef doc);
    // Writes through a temporary file in the target's folder; applies the
    // PSB rule (fileType 7 and ".psb" stay in the parameters).
    static VXResult saveDocument(VXCoreDocExportParams* params, VXDocRef doc, VXProgress* progress);
    static VXResult updateCatalog(VXCoreDocExportParams* params, VXDocRef doc);

protected:
    ~VXCoreDocExporter() override;

private:
    VXDocRef mDoc = nullptr;
};
