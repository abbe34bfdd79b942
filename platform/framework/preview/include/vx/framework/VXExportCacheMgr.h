#pragma once
// The export cache: renderings of photos with their edit settings, kept by
// the photo's catalog GUID, so an export at that size takes them instead of
// rendering the photo again. The edit module stores one whenever it stores
// a photo's settings; a change of the photo (its settings, its file) drops
// it (invalidate). Each entry is one image in the colour profile it was
// stored with (the edit stack's working profile) and the rectangle at 100 %
// it covers.
//
// Kept in memory up to a byte limit (initialize), the entries used longest
// ago going first. Any thread (one lock).
//
// An entry may also name the profile the photo's renderings go out in (its
// own profile; sRGB for a photo without one): a document copied out of the
// cache comes in that profile, as a rendering of the photo would.

#include <QSize>
#include <QString>

#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class VXExportCacheMgr {
public:
    // The process's cache (made on first use, never freed).
    static VXExportCacheMgr* sharedInstance();

    VXExportCacheMgr();
    ~VXExportCacheMgr();
    VXExportCacheMgr(const VXExportCacheMgr&) = delete;
    VXExportCacheMgr& operator=(const VXExportCacheMgr&) = delete;

    // Sets the product and the byte limit (0 or less: nothing is kept).
    // Entries over the new limit go. 0.
    VXResult initialize(const QString& productName, int64_t limitBytes);
    bool isInitialized() const;
    int64_t limitBytes() const;
    int64_t bytesUsed() const;

    // Keeps `image` (retained, never changed afterwards by the cache) with
    // its profile (retained) and rectangle for `guid`, replacing what the
    // GUID had. 1005 for an empty GUID or a null image; 1025 before
    // initialize (nothing kept); an image over the whole limit is not kept
    // (0, logged once).
    VXResult saveCachedImage(const QString& guid, VXImageRef image, VXColorProfileRef profile,
                             const VXRect& rect, VXColorProfileRef outputProfile = nullptr);
    // Whether the GUID has an image of exactly that pixel size.
    bool cachedSizeExists(const QString& guid, const QSize& size) const;
    // A copy of the GUID's image of that size (one reference) and its
    // profile (one reference; may be null); nothing (0, null) when there is
    // none. 1007 when the progress is cancelled.
    VXResult copyCachedImage(const QString& guid, const QSize& size, VXProgress* progress,
                             VXImageRef* outImage, VXColorProfileRef* outProfile = nullptr,
                             VXRect* outRect = nullptr) const;
    // The pixel size of the GUID's image (0 x 0 when there is none) and,
    // when asked, when it was kept (milliseconds since the epoch) and the
    // rectangle at 100 % it covers (the photo's size after its crop and
    // turns). 1005 without a place for the size.
    VXResult getCachedSize(const QString& guid, QSize* size, qint64* savedAtMs = nullptr,
                           VXRect* rect = nullptr) const;
    // A new document of the GUID's image (one reference; null, 0 when there
    // is none): one flat layer and the composite, in the entry's output
    // profile (converted from the working profile; the working profile
    // itself when the entry names none), the densities 72; with the photo's
    // file, that file's metadata tagged upright (the rendering is turned as
    // the photo shows) and its path, and nothing when the file was written
    // after the rendering was kept (another program changed the photo).
    // 1007 when the progress is cancelled.
    VXResult copyCachedDoc(const QString& guid, VXProgress* progress, VXDocRef* outDoc,
                           const QString& photoPath = QString()) const;
    // Drops the GUID's entry (a photo whose settings or file changed).
    void invalidate(const QString& guid);
    void clear();

private:
    struct Impl;
    Impl* d;
};
