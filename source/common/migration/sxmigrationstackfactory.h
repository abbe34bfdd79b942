#pragma once
// Builds the edit stack of one photo from the develop settings the catalog
// application (Lightroom) stored for it: each apply step reads one group of
// its keys and makes or fills one bundle of the stack of layer 0, in a fixed
// order (the order of the filters in the stack):
//   develop (white balance, presence, detail; colour adjustments), the tone
//   match's tone values, tone curves, black and white or film grain, split
//   tone, vignette, lens correction, camera profile, brushed, radial and
//   graduated local corrections, crop.
//
// The settings are outside input: every value is read through its text (a
// missing key, an empty text, a text that is not a number, NaN or an
// infinity read as 0), lists are checked for length before they are read,
// and a key this build does not migrate is named once per process in the
// log at the low level.
//
// No instances: the operations are static and keep no state apart from the
// migration log level (an atomic: the diagnostics configuration changes it
// from any thread). Any thread, on a stack only that thread touches.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <atomic>
#include <cstdint>

#include "sxlrmigrationcachemgr.h"
#include "vx/core/VXResult.h"
#include "vx/rawprocessing/VXRawParameters.h"

class PCStackCtrlr;
class VXBezierCurve;
class VXConfig;
class VXCoreStackBundleAdjustmentRaw;
class VXCoreStackBundleColorTone;

class SXMigrationStackFactory {
public:
    static constexpr const char* kLogCategory = "LrMigration";
    static constexpr const char* kLogLevelItem = "LrMigration_LogLevel";
    // Relative white balance: Lightroom's -100 ... 100 becomes -1 ... 1,
    // which spans our colour-tone bundle's -4 ... 4 (a unit of ours is an
    // eighth of a stop between red and blue).
    static constexpr float kRelativeWhiteScale = 4.0f;
    static constexpr const char* kGrainName = "Kodak\u00AE T-Max 3200.tif";

    // ---- reading values -------------------------------------------------------------
    // The value's text (a stored boolean true reads "true"; lists and maps
    // read empty).
    static QString text(const QVariantMap& map, const char* key);
    // Numbers through the text; 0 for anything that is not a finite number.
    static float readFloat(const QVariantMap& map, const char* key);
    static double readDouble(const QVariantMap& map, const char* key);
    // Base 10; a text with a fraction reads 0.
    static int32_t readInt(const QVariantMap& map, const char* key);
    // On only for the text "true".
    static bool readSwitch(const QVariantMap& map, const char* key);
    // On unless the text is empty, "0" or "false" in any letter case.
    static bool readBool(const QVariantMap& map, const char* key);
    static QVariantList readList(const QVariantMap& map, const char* key);

    // The linear map sending fromA to toA and fromB to toB (either range may
    // run downwards; values outside are extrapolated); -1 when either range
    // is empty.
    static float mapRange(float value, float fromA, float fromB, float toA, float toB);

    // ---- log level ------------------------------------------------------------------
    // 0 off, 1 low (progress lines), 2 high (also the candidates matched).
    static int32_t logLevel() { return sLogLevel.load(std::memory_order_relaxed); }
    static void setLogLevel(int32_t level) { sLogLevel.store(level, std::memory_order_relaxed); }
    // Registers readLogLevel with the configuration under
    // "SXMigrationStackFactory" (once; the main window's start-up calls it).
    static void registerLogLevelCallback();
    // The level from "LrMigration_LogLevel" of "LrMigration" (default 0).
    static VXResult readLogLevel(VXConfig* config);

    // ---- the stack ------------------------------------------------------------------
    // Fills `stack` (layer 0's, made by the caller) from the settings and
    // the tone-match result (either may be null). `photoSize` is the photo's
    // size as shot (the crop's pixels; empty: the settings' "pixelWidth" and
    // "pixelHeight"). `rawTier1`: the photo is a raw whose own light the
    // Kelvin white balance adapts from; `reference` the catalog
    // application's rendering (may be null). `cameraAltId` the camera's
    // other name for its own profiles (VXRawProxyBuilder::altId). The first
    // failing step ends it with its code; bundles made before stay.
    static VXResult createStack(PCStackCtrlr* stack, const SXLrMetadata* metadata,
                                const VXRAWPARAMETERS* match, bool rawTier1, const QImage& reference,
                                QSize photoSize, const QString& cameraAltId = QString());

    static VXResult applyDevelop(PCStackCtrlr* stack, const SXLrMetadata& metadata, bool rawTier1,
                                 const QImage& reference);
    static VXResult applyToneMatch(PCStackCtrlr* stack, const VXRAWPARAMETERS& match);
    static VXResult applyToneEnhancer(PCStackCtrlr* stack, const SXLrMetadata& metadata);
    static VXResult applyBWAndFilmGrain(PCStackCtrlr* stack, const SXLrMetadata& metadata);
    static VXResult applySplitTone(PCStackCtrlr* stack, const SXLrMetadata& metadata);
    static VXResult applyVignette(PCStackCtrlr* stack, const SXLrMetadata& metadata);
    static VXResult applyLensCorrection(PCStackCtrlr* stack, const SXLrMetadata& metadata);
    static VXResult applyCameraProfile(PCStackCtrlr* stack, const SXLrMetadata& metadata,
                                       const QString& cameraAltId = QString());

    // ---- local corrections ----------------------------------------------------------
    // Each graduated or radial correction becomes one local adjustment of
    // the adjustment group with its tone values, shaped by one mask bug per
    // mask. `photoSize` is the photo as shot (empty: the settings'
    // "pixelWidth" and "pixelHeight"); radial corrections are left out
    // without a size.
    static VXResult applyHorizontalGradient(PCStackCtrlr* stack, const SXLrMetadata& metadata);
    // Adjustment-brush corrections: one local adjustment each, its mask
    // painted with the correction's strokes (dabs placed on the photo as
    // shot of EXIF "dimensions"; corrections are left out without them).
    static VXResult applyPaintBasedCorrections(PCStackCtrlr* stack, const SXLrMetadata& metadata);
    // The share of a dab's radius that fades for Lightroom's centre weight
    // (0 ... 1; 1 a hard dab).
    static float centerWeightFeather(double centerWeight);
    // A dab's centre in pixels of a W x H photo for normalised (x, y) and an
    // EXIF orientation code (3 flips both axes; unknown codes as 1).
    static QPointF dabPosition(double x, double y, double width, double height, int32_t orientation);
    static VXResult applyRadialGradient(PCStackCtrlr* stack, const SXLrMetadata& metadata, QSize photoSize);
    // Heal and clone spots ("RetouchAreas"): each spot's mask becomes one
    // healing stroke of the healing group, its dabs placed on the photo as
    // shot of EXIF "dimensions" (else `photoSize`), its source offset from
    // "SourceX"/"OffsetY", its feather and opacity; clone spots (and heal
    // spots below 0.9 opacity, which Lightroom clones) are stamped. Spots
    // with missing, non-finite or out-of-range values are skipped and
    // logged.
    static VXResult applyRetouchCorrections(PCStackCtrlr* stack, const SXLrMetadata& metadata,
                                            QSize photoSize = QSize());
    // Most strokes one hand-over converts; the rest are skipped, logged.
    static constexpr int32_t kMaxRetouchStrokes = 2000;
    // A new local adjustment with the correction's tone values (`out`
    // borrows it).
    static VXResult makeLocalAdjustment(PCStackCtrlr* stack, const QVariantMap& correction, bool whiteBalance,
                                        VXCoreStackBundleAdjustmentRaw** out);
    static VXResult applyLocalTemperatureTint(VXCoreStackBundleAdjustmentRaw* bundle,
                                              const QVariantMap& correction, bool whiteBalance);
    // Lightroom's local temperature (-100 ... 100) as it is carried over:
    // unchanged with white-balance data, else halved below 0 and a fifth
    // above.
    static float localTemperature(float value, bool whiteBalance);
    // Whether the settings carry white-balance data ("isRaw" "true", a
    // "Temperature" or a "Tint").
    static bool hasWhiteBalance(const SXLrMetadata& metadata);
    static VXResult applyCrop(PCStackCtrlr* stack, const SXLrMetadata& metadata, QSize photoSize);

    // ---- helpers --------------------------------------------------------------------
    // A tone curve from a flat list x0, y0, x1, y1 ... (0 ... 255, y up) on
    // the curve set's grid; null for a list without two whole points.
    static VXBezierCurve* makeCurve(int32_t channel, const QVariantList& list);
    // The straight curve (exactly 0, 0, 255, 255): nothing to migrate.
    static bool isDefaultCurve(const QVariantList& list);
    // A rectangle of normalised edges turned by `angle` degrees about
    // `centre` (fractions of the size), in the photo's displayed orientation
    // (EXIF codes 1, 3, 6, 8; any other code as 1).
    static QRectF cropRectForOrientation(QSize size, int32_t orientation, float left, float top, float right,
                                         float bottom, float angle, QPointF centre);
    // Relative temperature and tint (-1 ... 1, three decimals) that turn the
    // reference's light into the Kelvin light and tint (-1 ... 1) given.
    static VXResult relativeTempTint(const QImage& image, float kelvin, float tint, float* temperature,
                                     float* outTint);
    // An EXIF orientation code from Lightroom's letters ("BC" 6, "CD" 3,
    // "DA" 8, anything else 1); codes other than 1, 3, 6, 8 become 1.
    static int32_t orientationFromLetters(const QString& letters);
    static int32_t sanitizedOrientation(int32_t code);

    // ---- names of the lens database and the camera profiles -----------------------
    // Edit distance of the two texts in upper case, over their UTF-8 bytes.
    static uint32_t levenshteinDistance(const QString& a, const QString& b);
    // Jaro and Jaro-Winkler similarity (0 ... 1) over the texts' UTF-8 bytes.
    static double jaroSimilarity(const QString& a, const QString& b);
    static double jaroWinklerSimilarity(const QString& a, const QString& b);
    // The entry of `names` nearest to `word` by edit distance (the first of
    // equal ones), compared without "Zoom-" when `withoutZoom`; `fallback`
    // when the list is empty. Each new best is logged after `logPrefix`.
    static QString nearestName(const QString& word, const QStringList& names, bool withoutZoom,
                               const QString& fallback, const char* logPrefix);
    // The name a Lightroom profile or look is looked up under ("Adobe"
    // becomes "Varnel"; otherwise "Camera" goes), and the candidate most
    // like it above 0.7 (the first of equal scores), else "Varnel Standard".
    // A candidate is scored by its text in `compared` where that list has
    // one (a camera's own profile without the camera's name) and chosen as
    // listed.
    static QString profileLookupName(const QString& lightroomName);
    static QString bestProfile(const QString& lookupName, const QStringList& candidates,
                               const QStringList& compared = {});
    static constexpr const char* kStandardProfile = "Varnel Standard";

    // The colour-tone bundle of the develop group (made with its group
    // when missing); null when it cannot be made.
    static VXCoreStackBundleColorTone* colorToneBundle(PCStackCtrlr* stack);

    // Names a key once per process in the log (keys this build reads but
    // does not migrate).
    static void noteUnmigratedKey(const QString& key);

private:
    static std::atomic<int32_t> sLogLevel;
};
