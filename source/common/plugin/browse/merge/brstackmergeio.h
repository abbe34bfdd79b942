#pragma once
// What the focus stack and the panorama read of their photos and how they
// write their result: the facts of a photo (file, upright size, kind, focus
// distance, exposure) from the catalog or, outside it, from the file; the
// photo's pixels upright at a requested size; the result written as a
// layered photo beside the sources under a name no file has, catalogued,
// selected by the caller and, on request, opened in another module.
//
// Reading and loading run on any thread; cataloguing and opening on the GUI
// thread.

#include <QByteArray>
#include <QList>
#include <QString>

#include "vx/core/VXProcess.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

struct BRStackMergePhoto {
    VXExploreKey key;
    QString path;
    QString name;
    // The catalog's identity of the photo, which its edit settings are kept
    // under (empty outside the catalog).
    QString guid;
    // The upright size (sides swapped for orientations 5 ... 8) and the
    // EXIF orientation (1 when the file gives none).
    int32_t width = 0;
    int32_t height = 0;
    int32_t orientation = 1;
    bool raw = false;
    // Metres; below 0 when the file gives none.
    double focusDistance = -1.0;
    // ISO, shutter time in seconds and aperture f-number; 0 when unknown.
    float iso = 0.0f;
    float shutter = 0.0f;
    float aperture = 0.0f;

    bool exposureKnown() const { return iso > 0.0f && shutter > 0.0f && aperture > 0.0f; }
    // The light the photo took in, relative: ISO x time / f-number^2 (0
    // when the exposure is unknown). Two photos of one scene differ in
    // brightness by the ratio of theirs.
    double brightness() const {
        return exposureKnown() ? double(iso) * double(shutter) / (double(aperture) * double(aperture)) : 0.0;
    }
    // "Same kind" for a merge: both raw or both not, one shape and size.
    bool sameKindAs(const BRStackMergePhoto& other) const {
        return raw == other.raw && width == other.width && height == other.height;
    }
};

// Held by a merge job (HDR, focus stack, panorama, their batches): on
// every way out of it the allocator's free pages go back to the system, as
// the job's working set has been freed by then.
class BRStackMergeJobEnd {
public:
    BRStackMergeJobEnd() = default;
    BRStackMergeJobEnd(const BRStackMergeJobEnd&) = delete;
    BRStackMergeJobEnd& operator=(const BRStackMergeJobEnd&) = delete;
    ~BRStackMergeJobEnd() { VXProcessReleaseFreedMemory(); }
};

namespace BRStackMergeIO {

// The catalog's key of a file, or a key of the file itself (client
// origin) when the catalog does not hold it.
VXExploreKey keyForPath(const QString& path);
// The photo's facts. 1016 for a key the catalog does not know or a video,
// 2 for a missing file.
VXResult readPhoto(const VXExploreKey& key, BRStackMergePhoto* photo);
// Parsers of the catalog's exposure texts ("ISO 200", "1/250 s" or "2 s",
// "f/5.6"); 0 for a text they cannot read.
float parseIso(const QString& text);
float parseShutter(const QString& text);
float parseAperture(const QString& text);

// The photo's pixels as the user sees it in browse and Develop: rendered by
// the preview service (a raw photo through the raw stages) with the edit
// settings saved for it, turned upright, RGB, 8 or 16 bits, fitted so the
// long side is `longSide` (0: full size; never enlarged), and the colour
// profile the pixels are in (may be null; one reference). Without a
// preview service in the process (tools, tests) the file is decoded as it
// is. A cancelled progress ends the wait with 1007. `settings` (an edit
// stack archive), when given, render a raw photo instead of its saved ones,
// on either road (nothing is stored).
VXResult loadImage(const BRStackMergePhoto& photo, int32_t longSide, VXImageRef* outImage,
                   VXColorProfileRef* outProfile, VXProgress* progress = nullptr,
                   const QByteArray& settings = QByteArray());

// "<folder>/<base><suffix>.vxphoto", numbered (" 2", " 3", ...) when taken.
QString uniqueResultPath(const QString& folder, const QString& base, const QString& suffix);
// Whether a new file can be written in the folder.
bool folderWritable(const QString& folder);
// Writes the document as a layered photo at `path` (through a temporary
// file beside it: a failure leaves nothing there) and brings it into the
// catalog; *outKey is its catalog key (a client key without a catalog).
VXResult saveLayeredPhoto(const QString& path, VXDocRef doc, VXExploreKey* outKey);
// Opens the photo in the module of `pluginId` (nothing for an empty id).
VXResult openInModule(const QString& pluginId, const VXExploreKey& key);

} // namespace BRStackMergeIO

class TessolProgressMgr;
// A core-library progress that follows the modal progress: the stages and
// steps a merge reports show there (their texts translated in `context`),
// and its Cancel button cancels the merge. Made on the worker, for one run.
class BRStackMergeProgress {
public:
    BRStackMergeProgress(TessolProgressMgr* mgr, const char* context);
    ~BRStackMergeProgress();
    BRStackMergeProgress(const BRStackMergeProgress&) = delete;
    BRStackMergeProgress& operator=(const BRStackMergeProgress&) = delete;
    VXProgress* progress() const { return mProgress; }

private:
    VXProgress* mProgress = nullptr;
};
