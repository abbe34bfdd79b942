#pragma once
// The one-photo migration of what the catalog application (Lightroom) handed
// over: when a photo the migration cache holds is first built or previewed,
// its develop settings become its edit stack and are stored, once, as the
// photo's settings (context "LRImport"); the cache entry goes only after
// they are stored, so a failure keeps Lightroom's data for the next try.
//
// Tone: our own rendering of the photo is matched against the image
// Lightroom rendered (ImageMatch, with the colour-tone bundle's tone
// operator), so exposure, highlights, midtones, shadows, contrast, whites
// and blacks reproduce Lightroom's tone; Lightroom's own tone sliders are
// not copied.
//
// One object per migration, on the caller's stack and thread (the photo
// builder's: a loading job or a preview's). Two threads migrating the same
// photo: the second waits for the first and then finds the entry gone.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>

#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"
#include "vx/rawprocessing/ImageMatch.h"

class SXLrMigrationCacheMgr;
class VXPreviewSvcParams;
struct SXLrMetadata;

class SXLrMigration {
public:
    // The context the stored settings carry.
    static constexpr const char* kSettingsContext = "LRImport";

    SXLrMigration();
    // Tests hand their own cache; null: the shared one.
    explicit SXLrMigration(SXLrMigrationCacheMgr* cache);

    // Migrates the photo at `path` (catalog GUID `photoGuid`; a version's
    // entry is keyed by its GUID) when the cache holds it. 0 also when it
    // holds nothing for the photo (then no preset). 1003 for a recorded
    // rendered image that does not load (the entry stays); 1007 when
    // cancelled (the entry stays); the failing step's code otherwise.
    VXResult migratePhoto(const VXQtPath& path, int32_t threads, bool log, VXProgress* progress,
                          const QString& photoGuid);

    // After a migration: the stack's archive (empty when nothing migrated),
    // the tone match's score (0 without a match) and its generations.
    const QByteArray& presetData() const { return mPreset; }
    double matchScore() const { return mMatchScore; }
    int32_t matchGenerations() const { return mGenerations; }

    // Whether the photo (path or GUID) waits in the shared cache.
    static bool isPending(const VXQtPath& path, const QString& guid);

    // Hooks the migration into the photo builder (a photo it loads or
    // previews is migrated first when it waits in the cache) and into the
    // preview service's job preparation (prepareForPreview). Once, at
    // start-up (the main window's initialise).
    static void install();

    // The compute step of a preview job: migrates the job's photo (its
    // "url", "photoGuid" and thread count) and, on 0, gives the job the
    // migrated settings (the stored settings it shows then are these) and
    // turns its use of the embedded match reference off. Any code but 1007
    // is logged; the code is returned to the preview service.
    static VXResult applyToPreviewParams(VXPreviewSvcParams* params, bool log, VXProgress* progress);
    // A job for a photo that waits in the cache converts it first: its
    // Lightroom conversion is switched on and applyToPreviewParams added
    // as its compute step. Nothing for any other photo.
    static void prepareForPreview(VXPreviewSvcParams* params);
    // As prepareForPreview against the cache given (tests).
    static void prepareForPreview(VXPreviewSvcParams* params, SXLrMigrationCacheMgr* cache);

    // The reference scaled as it is matched: to 15 % of the photo's width
    // when it is wider than that (less 15 pixels); unchanged without a width.
    static QImage scaledReference(const QImage& reference, int32_t photoWidth);

    // The tone operator the colour-tone bundle renders with, as the tone
    // matcher takes it.
    static double toneOperator(const ImageMatch::ToneValues& values, double y);

private:
    VXResult run(const QString& key, const VXQtPath& path, int32_t threads, bool log, VXProgress* progress,
                 const QString& photoGuid);
    VXResult matchTone(const VXQtPath& path, const QImage& reference, const SXLrMetadata& metadata,
                       int32_t threads, bool log, VXProgress* progress, struct VXRAWPARAMETERS* match,
                       QSize* photoSize);

    SXLrMigrationCacheMgr* mCache = nullptr;
    QByteArray mPreset;
    double mMatchScore = 0;
    int32_t mGenerations = 0;
    std::atomic<bool> mCancelled{false};
};
