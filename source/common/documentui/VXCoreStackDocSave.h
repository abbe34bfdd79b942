#pragma once
// Writes an edit-stack document as an image file: the stack is rendered at
// 100 % (PSD and PSB keep one layer per stack layer, every other type gets
// the flattened image) and written with the document library through a
// temporary file beside the target, so a failed save leaves the old file as
// it was. File type, JPEG quality, density, depth and colour profile are the
// caller's choice; the metadata is the document's own.
//
// An edit document (PCStackDocCtrlr) saved in the layered photo format (10)
// is written as its layers with the settings-free pixels and the rendered
// composite; its settings go to the settings service (saveSettings), which
// also keeps the photo's rendering for the export cache. An edit document
// whose settings hold filters this build lacks is not written flattened
// (1025): the file would silently lack them.
//
// GUI thread (the stack's controllers are GUI-thread objects); a save with
// a progress may run on a worker for a copy of the controller.

#include <QSize>
#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class QWidget;
class VXCoreStackDocCtrlr;
class PCStackDocCtrlr;

class VXCoreStackDocSave : public CBaseCore {
public:
    VXCoreStackDocSave() = default;

    // ---- options (public, as callers set them) ----
    // The document library's file format (10: the layered photo format).
    int32_t mFormat = 10;
    int32_t mJpegQuality = 90;
    // A smart photo: a flattened Photoshop file (PSD, or PSB when a side is
    // above what PSD takes) that also carries the edit settings and the
    // layers they apply to, so it opens here for editing again while other
    // programs show the edited picture. Written at `path` with the PSD
    // extension when it has another, beside the photo being edited (a
    // numbered name) when that is the photo's own file.
    bool mSmartPhoto = false;
    bool mMergeRawXMP = false;
    double mResolution = 300.0;
    int32_t mDepth = 16;
    int32_t mDensityUnit = 1;
    int32_t mProxyQuality = 90;
    int32_t mProxyCompression = 202;

    // The older names of three options.
    void setFileType(int32_t type) { mFormat = type; }
    int32_t fileType() const { return mFormat; }
    // 1 ... 100; anything else is refused by save (a dismissed quality
    // dialog answers -1 and must not turn into a written file).
    void setQuality(int32_t quality) { mJpegQuality = quality; }
    void setJpegQuality(int32_t quality) { mJpegQuality = quality; }
    int32_t quality() const { return mJpegQuality; }
    void setProxyQuality(int32_t quality) { mProxyQuality = quality; }
    void setProxyCompression(int32_t type) { mProxyCompression = type; }
    // The document library's density unit (1 per inch, 2 per centimetre)
    // and the horizontal resolution in that unit; the vertical one is the
    // same.
    void setDensityUnit(int32_t unit) { mDensityUnit = unit; }
    int32_t densityUnit() const { return mDensityUnit; }
    void setResolution(double resolution) { mResolution = resolution; }
    double resolution() const { return mResolution; }
    // 8 or 16 bits per sample in the file (8 for JPEG whatever is set).
    void setBitDepth(int32_t depth) { mDepth = depth; }
    int32_t bitDepth() const { return mDepth; }
    // The profile the pixels are converted to and embedded (retained); null
    // keeps the stack's own.
    void setColorProfile(VXColorProfileRef profile);
    VXColorProfileRef colorProfile() const { return mProfile.get(); }

    // Renders `doc` and writes it at `path`. `parent` is the widget messages
    // show over (only a smart photo's, above). 1005 for a null document
    // or an empty path, 1007 for a quality outside 1 ... 100 on JPEG (nothing
    // written), the renderer's or writer's failure otherwise (logged there).
    VXResult save(QWidget* parent, const QString& path, VXCoreStackDocCtrlr* doc, VXProgress* progress);

    // Stores the edit settings of `doc` (an edit document of a catalog
    // photo) in the settings service under the edit-settings identifier,
    // writes its orientation and canvas size into the catalog photo,
    // remembers them as the last photo setting, and keeps a rendering at
    // `cacheSize` (fitted; empty: 2048 pixels a side) in the export cache.
    // Works on a copy. 1026 without a controller, 1016 for a photo without
    // a GUID (neither the controller's nor the catalog's); the services'
    // failures otherwise (logged).
    VXResult saveSettings(VXCoreStackDocCtrlr* doc, const QSize& cacheSize = QSize());
    // The layered photo of a photo being edited, written to `path` (format
    // 10) through a temporary beside it. 1026 without a controller.
    VXResult saveBackup(VXCoreStackDocCtrlr* doc, const QString& path, VXProgress* progress = nullptr);
    // A reduced layered document of `doc` (format 10 bytes in `outData`, one
    // reference): the native document scaled by `scale`. 1026 without a
    // controller, 1005 for a scale not in (0, 1], 1007 once `progress` is
    // cancelled (nothing made).
    VXResult createProxyData(VXCoreStackDocCtrlr* doc, double scale, int32_t threads, VXProgress* progress,
                             CFDataRef* outData);

    // What the export cache keeps of a document: its rendering fitted in a
    // box, the working profile and the rectangle at 100 % it covers.
    struct CachedRendering {
        VXImageOwner image;
        VXColorProfileOwner profile;
        VXRect rect{};
        // The profile the photo goes out in (its own; sRGB without one).
        VXColorProfileOwner outputProfile;
    };
    // Renders `doc` (an edit document) fitted in `box` (empty: 2048 pixels a
    // side, never enlarged) for the export cache; renders the document
    // itself (callers that go on editing pass a copy). 1025 for a
    // stack holding filters this build lacks, 1026 without pixels; the
    // render's failures otherwise.
    static VXResult renderForCache(VXCoreStackDocCtrlr* doc, const QSize& box, CachedRendering* out);

    // Results of the last operation.
    const QString& resultPath() const { return mResultPath; }
    // The settings' UUID the last saveSettings stored (its wrapper's).
    const QString& savedKey() const { return mSavedKey; }
    const QString& key() const { return mSavedKey; }

protected:
    ~VXCoreStackDocSave() override = default;

private:
    // Writes the edit's orientation and canvas size into the catalog photo
    // when they differ; 1016 without a catalog photo.
    VXResult storeOrientationAndSize(PCStackDocCtrlr* doc);
    // The layered photo of an edit document.
    VXResult saveLayered(const QString& path, VXCoreStackDocCtrlr* doc, VXProgress* progress);
    // The smart photo of an edit document; sets mResultPath.
    VXResult saveSmartPhoto(const QString& path, PCStackDocCtrlr* doc, VXProgress* progress);
    VXColorProfileOwner mProfile;
    QString mResultPath;
    QString mSavedKey;
};
using VXCoreStackDocSaveOwner = VXHandle<VXCoreStackDocSave*, VXCoreRelease<VXCoreStackDocSave>>;
