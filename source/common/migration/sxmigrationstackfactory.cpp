/*
 * Turns Lightroom develop settings, held as key/value maps, into bundles on a PCStackCtrlr.
 * createStack sets the order: develop values, an optional tone match, the look steps, then brush
 * masks, retouch spots, gradients and the crop; the first error ends the run and leaves on the
 * stack what was already added. Values come through tolerant readers that give 0 or an empty text
 * for missing or malformed input, and mapRange scales them; only the retouch spots insist on real
 * numbers. The steps share no state but the stack itself, where colorToneBundle finds or makes the
 * one bundle that several of them write to.
 */
#include "sxmigrationstackfactory.h"

#include <QColor>
#include <QMatrix4x4>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QVector3D>
#include <algorithm>
#include <cmath>
#include <vector>

#include "vx/core/VXBezierCurve.h"
#include "vx/core/VXColor.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackBundlesLocal.h"
#include "vx/framework/VXCoreStackHealing.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/framework/VXPreviewBugModel.h"
#include "vx/rawprocessing/VXLumoraLens.h"
#include "vx/rawprocessing/VXRawFileSupport.h"

// Holds 0, 1 or 2 as readLogLevel clamps it: 0 logs no progress, 1 the progress lines, 2 the
// detail lines too. It is atomic so that a config callback can change it while a migration on
// another thread reads it.
std::atomic<int32_t> SXMigrationStackFactory::sLogLevel{0};

namespace {

using F = SXMigrationStackFactory;

// Passes the error through unchanged, so a return statement can wrap any result in it, success
// included. A cancel is an outcome and not a failure, so it is not logged. An error that climbs
// through several steps is logged by each caller with its own line number, which shows the path it
// took.
VXResult stackLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, line);
    return err;
}

void progressLine(const char* text) {
    if (F::logLevel() >= 1) VXLogUTF8(text);
}

void progressLine2(const char* text) {
    if (F::logLevel() >= 2) VXLogUTF8(text);
}

// Inserts a bundle of the class into the group that belongs to it and hands back the typed
// pointer. The stack holds the bundle; callers do not release it. When the made object is not a T,
// the answer is kVXErrInternal with a null *out, and the inserted bundle stays on the stack.
template <class T> VXResult makeBundle(PCStackCtrlr* stack, const char* classID, T** out) {
    *out = nullptr;
    VXCoreStackBundle* made = nullptr;
    const QString cls = QString::fromLatin1(classID);
    if (VXResult err = stack->insertBundle(PCStackCtrlr::groupClassForBundle(cls), cls, -1, &made))
        return err;
    *out = dynamic_cast<T*>(made);
    return *out ? kVXNoErr : kVXErrInternal;
}

bool isFiniteNumber(double v) {
    return std::isfinite(v);
}

} // namespace

// ---- reading values -------------------------------------------------------------------

QString SXMigrationStackFactory::text(const QVariantMap& map, const char* key) {
    const auto it = map.constFind(QString::fromLatin1(key));
    if (it == map.constEnd()) return QString();
    const QVariant& v = it.value();
    // Booleans are spelled out here because readSwitch compares with exactly this "true"; a
    // setting stored as a real boolean and one stored as text therefore read the same.
    if (v.type() == QVariant::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Containers give an empty text, like a missing key. Without this a string list of one entry
    // would convert to that entry and pass for a plain value.
    if (v.type() == QVariant::List || v.type() == QVariant::StringList || v.type() == QVariant::Map)
        return QString();
    return v.toString();
}

// Missing, malformed and non-finite values all become 0; the finite test is needed because Qt
// parses "nan" and "inf" as valid numbers. A caller that must tell a missing setting from a real 0
// has to look at text() first, as the white balance code does.
float SXMigrationStackFactory::readFloat(const QVariantMap& map, const char* key) {
    bool ok = false;
    const float v = text(map, key).trimmed().toFloat(&ok);
    return ok && isFiniteNumber(v) ? v : 0.0f;
}

double SXMigrationStackFactory::readDouble(const QVariantMap& map, const char* key) {
    bool ok = false;
    const double v = text(map, key).trimmed().toDouble(&ok);
    return ok && isFiniteNumber(v) ? v : 0.0;
}

// Takes whole decimal numbers only: "5500" reads as 5500, while "5500.5" does not parse and gives
// 0. Use readFloat for settings that may carry a fraction.
int32_t SXMigrationStackFactory::readInt(const QVariantMap& map, const char* key) {
    bool ok = false;
    const int32_t v = text(map, key).trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// Strict on purpose of the comparison: only the exact lower-case "true" is on, so "True" or "1"
// count as off. readBool is the lenient counterpart.
bool SXMigrationStackFactory::readSwitch(const QVariantMap& map, const char* key) {
    return text(map, key) == QLatin1String("true");
}

// Any text is on except an empty one, "0" and "false" in any case, so "1" and "True" both count as
// on. Swapping this with readSwitch changes which photos get a setting.
bool SXMigrationStackFactory::readBool(const QVariantMap& map, const char* key) {
    const QString t = text(map, key).trimmed();
    return !t.isEmpty() && t != QLatin1String("0") &&
           t.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

// Accepts a real list or a comma-separated text; a missing key or another type gives an empty
// list, so callers can loop over the result without a check.
QVariantList SXMigrationStackFactory::readList(const QVariantMap& map, const char* key) {
    const auto it = map.constFind(QString::fromLatin1(key));
    if (it == map.constEnd()) return {};
    if (it.value().type() == QVariant::List || it.value().type() == QVariant::StringList)
        return it.value().toList();
    // A list written as text ("0, 0, 255, 255").
    if (it.value().type() == QVariant::String) {
        // Empty parts are dropped, so "0,,255" gives two entries and not three. A text without a
        // comma becomes a list of one entry.
        QVariantList out;
        for (const QString& part : it.value().toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
            out.append(part.trimmed());
        return out;
    }
    return {};
}

// Linear mapping in which either range may run backwards. It does not clamp: 150 mapped from 0 ...
// 100 to 0 ... 1 gives 1.5, and negative amounts pass through in the same way. Callers that need a
// bounded result clamp it themselves.
float SXMigrationStackFactory::mapRange(float value, float fromA, float fromB, float toA, float toB) {
    // An empty range answers -1 before anything is divided by its width. The check covers the
    // target range as well.
    if (fromA == fromB || toA == toB) return -1.0f;
    if (!isFiniteNumber(value)) return 0.0f;
    const float loFrom = std::min(fromA, fromB), hiFrom = std::max(fromA, fromB);
    const float loTo = std::min(toA, toB), hiTo = std::max(toA, toB);
    // The distance from the end fromA maps to, in the target's units.
    const float t = fromA <= fromB ? (value - loFrom) * (hiTo - loTo) / (hiFrom - loFrom)
                                   : (hiFrom - value) * (hiTo - loTo) / (hiFrom - loFrom);
    // A reversed target counts down from its upper end. For 50 from -100 ... 100 to 1 ... -1, t is
    // 150 * 2 / 200 = 1.5 and the result 1 - 1.5 = -0.5.
    return toA <= toB ? loTo + t : hiTo - t;
}

// ---- log level ------------------------------------------------------------------------

void SXMigrationStackFactory::registerLogLevelCallback() {
    // Registers the callback once per process, however often this is called; otherwise each call
    // would add another. The first call uses up the flag even when there is no shared config yet,
    // so the config must exist before it. The level is read right after registering and does not
    // wait for a callback.
    static std::once_flag once;
    std::call_once(once, [] {
        VXConfig* config = VXConfig::sharedInstance();
        if (!config) return;
        config->registerCallback(QString::fromLatin1(kLogCategory), [](VXConfig* c) { readLogLevel(c); });
        readLogLevel(config);
    });
}

VXResult SXMigrationStackFactory::readLogLevel(VXConfig* config) {
    if (!config) return kVXErrNullObject;
    // A missing item reads as 0, and a configured number outside 0 ... 2 is pulled to the nearer
    // end, so the level comparisons need no further checks.
    setLogLevel(std::clamp(
        config->value(QString::fromLatin1(kLogCategory), QString::fromLatin1(kLogLevelItem), 0), 0, 2));
    return kVXNoErr;
}

void SXMigrationStackFactory::noteUnmigratedKey(const QString& key) {
    // The lock and the set are shared by all migrations in the process, so a key that thousands of
    // photos carry is logged once. The size test stops new entries after about a thousand keys,
    // which bounds both the set and the log. The lock stays held while the line is written.
    static QMutex lock;
    static QSet<QString> noted;
    QMutexLocker guard(&lock);
    if (noted.contains(key) || noted.size() > 1000) return;
    noted.insert(key);
    VXLogWithParams(kVXLogInfo, kLogCategory, 0, "Lr migration: %s is not migrated",
                    key.toUtf8().constData());
}

// ---- metadata helpers -----------------------------------------------------------------

int32_t SXMigrationStackFactory::orientationFromLetters(const QString& letters) {
    // The results are EXIF orientation codes: 3 is a half turn, 6 and 8 are the quarter turns. Any
    // other pair of letters, an empty text included, counts as upright.
    if (letters == QLatin1String("BC")) return 6;
    if (letters == QLatin1String("CD")) return 3;
    if (letters == QLatin1String("DA")) return 8;
    return 1;
}

int32_t SXMigrationStackFactory::sanitizedOrientation(int32_t code) {
    // Folds the mirrored EXIF codes, 0 and nonsense into 1. Code that switches on the result needs
    // just the cases 3, 6 and 8 and a default.
    return code == 3 || code == 6 || code == 8 ? code : 1;
}

int32_t SXLrMetadata::orientation() const {
    return F::orientationFromLetters(F::text(crs, "orientation"));
}

int32_t SXLrMetadata::temperature() const {
    // Presence of the text decides, not its value: a "Temperature" of "0" is answered as 0 and the
    // incremental value is not consulted.
    if (!F::text(crs, "Temperature").isEmpty()) return F::readInt(crs, "Temperature");
    if (!F::text(crs, "IncrementalTemperature").isEmpty()) return F::readInt(crs, "IncrementalTemperature");
    return 0;
}

int32_t SXLrMetadata::tint() const {
    if (!F::text(crs, "Tint").isEmpty()) {
        // Read as a float and cut toward zero, so "12.7" gives 12. The size test is needed because
        // converting a float outside the range of int32_t is undefined behaviour in C++.
        const float t = F::readFloat(crs, "Tint");
        return std::fabs(t) < 2e9f ? int32_t(t) : 0;
    }
    if (!F::text(crs, "IncrementalTint").isEmpty()) return F::readInt(crs, "IncrementalTint");
    return 0;
}

// ---- the stack ------------------------------------------------------------------------

VXCoreStackBundleColorTone* SXMigrationStackFactory::colorToneBundle(PCStackCtrlr* stack) {
    // Returns the stack's existing color tone bundle or makes one, so the develop values, the tone
    // match, the lens step and the camera profile all land in the same place. Null means a null
    // stack or a failed insertion; callers turn it into kVXErrInternal.
    if (!stack) return nullptr;
    if (auto* b = dynamic_cast<VXCoreStackBundleColorTone*>(
            stack->findBundle(QString::fromLatin1(PCModel::kBundleColorTone))))
        return b;
    VXCoreStackBundleColorTone* made = nullptr;
    if (stackLogged(makeBundle(stack, PCModel::kBundleColorTone, &made), __LINE__)) return nullptr;
    return made;
}

VXResult SXMigrationStackFactory::createStack(PCStackCtrlr* stack, const SXLrMetadata* metadata,
                                              const VXRAWPARAMETERS* match, bool rawTier1,
                                              const QImage& reference, QSize photoSize,
                                              const QString& cameraAltId) {
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    // The metadata and the match are independent and both optional. With a match alone only the
    // tone is set; with metadata alone the tone values that applyToneMatch writes are left as the
    // bundle has them.
    if (metadata) {
        if (VXResult err = applyDevelop(stack, *metadata, rawTier1, reference))
            return stackLogged(err, __LINE__);
    }
    // Runs after applyDevelop, which calls makeDevelopGroup unconditionally, whereas
    // applyToneMatch makes the group only if there is none yet. Both then write to the same color
    // tone bundle.
    if (match) {
        if (VXResult err = applyToneMatch(stack, *match)) return stackLogged(err, __LINE__);
    }
    if (!metadata) return kVXNoErr;
    using Step = VXResult (*)(PCStackCtrlr*, const SXLrMetadata&);
    // These steps need nothing but the stack and the settings, and each returns kVXNoErr when its
    // settings are absent. An error from one of them stops those after it.
    for (Step step : {Step(&applyToneEnhancer), Step(&applyBWAndFilmGrain), Step(&applySplitTone),
                      Step(&applyVignette), Step(&applyLensCorrection)}) {
        if (VXResult err = step(stack, *metadata)) return stackLogged(err, __LINE__);
    }
    if (VXResult err = applyCameraProfile(stack, *metadata, cameraAltId)) return stackLogged(err, __LINE__);
    // Masks are placed on the stack's model size: a stack made for the
    // migration alone takes the photo's.
    const bool masks = metadata->crs.contains(QStringLiteral("GradientBasedCorrections")) ||
                       metadata->crs.contains(QStringLiteral("CircularGradientBasedCorrections")) ||
                       metadata->crs.contains(QStringLiteral("PaintBasedCorrections"));
    // Must come before applyPaintBasedCorrections, which scales its dabs by model size over photo
    // size and falls back to a scale of 1 when the stack has no size. A size the stack already has
    // is left alone.
    if (masks && (stack->modelWidth() < 1 || stack->modelHeight() < 1)) {
        QSize size = photoSize;
        // The size is taken from the first source that has one: the caller's, the EXIF text such
        // as "6000x4000", then the pixel counts of the settings. If none gives sides from 1 to
        // 1000000, the stack stays without a size.
        const QStringList dims = text(metadata->exif, "dimensions").split(QLatin1Char('x'));
        if (size.isEmpty() && dims.size() >= 2)
            size = QSize(dims[0].trimmed().toInt(), dims[1].trimmed().toInt());
        if (size.isEmpty())
            size = QSize(readInt(metadata->crs, "pixelWidth"), readInt(metadata->crs, "pixelHeight"));
        if (size.width() > 0 && size.height() > 0 && size.width() <= 1000000 && size.height() <= 1000000)
            stack->setModelDimensions(size.width(), size.height());
    }
    if (VXResult err = applyPaintBasedCorrections(stack, *metadata)) return stackLogged(err, __LINE__);
    if (VXResult err = applyRetouchCorrections(stack, *metadata, photoSize))
        return stackLogged(err, __LINE__);
    if (VXResult err = applyRadialGradient(stack, *metadata, photoSize)) return stackLogged(err, __LINE__);
    if (VXResult err = applyHorizontalGradient(stack, *metadata)) return stackLogged(err, __LINE__);
    return stackLogged(applyCrop(stack, *metadata, photoSize), __LINE__);
}

VXResult SXMigrationStackFactory::applyDevelop(PCStackCtrlr* stack, const SXLrMetadata& metadata,
                                               bool rawTier1, const QImage& reference) {
    const QVariantMap& crs = metadata.crs;
    const QString temperatureText = text(crs, "Temperature"), tintText = text(crs, "Tint");
    // Tells absolute values (Kelvin) from incremental ones (-100 ... 100) and so picks the white
    // balance branch. Absolute values go in as Kelvin on a tier 1 raw; otherwise they need the
    // reference picture to be made relative, and without one no temperature or tint is written.
    // hasWhiteBalance makes the same test for the local corrections, so keep the two alike.
    const bool absolute =
        text(crs, "isRaw") == QLatin1String("true") || !temperatureText.isEmpty() || !tintText.isEmpty();
    if (VXResult err = stack->makeDevelopGroup()) return stackLogged(err, __LINE__);
    VXCoreStackBundleColorTone* tone = colorToneBundle(stack);
    if (!tone) return VX_LOG_EVENT(kVXErrInternal);

    // White balance.
    if (absolute && rawTier1) {
        tone->setUseKelvin(true);
        if (!temperatureText.isEmpty()) tone->setTemperature(true, readFloat(crs, "Temperature"));
        if (!tintText.isEmpty()) tone->setTint(true, readFloat(crs, "Tint"));
    } else if (absolute && !reference.isNull()) {
        float t = 0, n = 0;
        // The reference picture is what makes a Kelvin value meaningful on a photo that only takes
        // relative changes. The tint is brought to -1 ... 1 first, so 20 goes in as 0.2; the
        // results come back within -1 ... 1 and are then stretched by kRelativeWhiteScale.
        if (VXResult err = relativeTempTint(reference, readFloat(crs, "Temperature"),
                                            mapRange(readFloat(crs, "Tint"), -100, 100, -1, 1), &t, &n))
            return stackLogged(err, __LINE__);
        tone->setUseKelvin(false);
        tone->setTemperature(false, t * kRelativeWhiteScale);
        tone->setTint(false, n * kRelativeWhiteScale);
    } else if (!absolute) {
        tone->setUseKelvin(false);
        // Each value is written only if its text is present, so a missing one keeps what the
        // bundle already has. An incremental temperature of 30 becomes 0.3 times
        // kRelativeWhiteScale.
        if (!text(crs, "IncrementalTemperature").isEmpty())
            tone->setTemperature(false, mapRange(readFloat(crs, "IncrementalTemperature"), -100, 100, -1, 1) *
                                            kRelativeWhiteScale);
        if (!text(crs, "IncrementalTint").isEmpty())
            tone->setTint(false, mapRange(readFloat(crs, "IncrementalTint"), -100, 100, -1, 1) *
                                     kRelativeWhiteScale);
    }
    // Set in every case, even when no branch above wrote a value, so that the white balance mode
    // is custom for any photo migrated with metadata.
    tone->setWhiteBalance(kVXWBCustom);

    // Presence. Our haze control takes haze away when positive, Lightroom's
    // dehaze as well: the haze value (-0.5 for a dehaze of 50) is written
    // with its sign turned back.
    VXCoreStackItem* raw = tone->rawStackItem();
    VXCoreStackItem* color = tone->colorStackItem();
    if (!raw || !color) return VX_LOG_EVENT(kVXErrInternal);
    // Presence values are written even when they are absent from the settings: a missing one reads
    // as 0 and maps to the neutral 0. A saturation of 25 becomes 0.25.
    raw->setParamFloat("ColorEnhancerSaturation", mapRange(readFloat(crs, "Saturation"), -100, 100, -1, 1));
    raw->setParamFloat("ToneEnhancerClarity", mapRange(readFloat(crs, "Clarity2012"), -100, 100, -1, 1));
    color->setParamFloat("ColorEnhancerVibrance", mapRange(readFloat(crs, "Vibrance"), -100, 100, -1, 1));
    const float haze = mapRange(readFloat(crs, "Dehaze"), -100, 100, 1, -1);
    raw->setParamFloat("RAWDecodeDehaze", -haze);

    // Colour adjustments, in colour-index order; the bundle only when a
    // value is not 0.
    if (readSwitch(crs, "EnableColorAdjustments")) {
        static const char* const kColors[] = {"Red",  "Orange", "Yellow", "Green",
                                              "Aqua", "Blue",   "Purple", "Magenta"};
        VXCoreStackBundleColorAdjustment* adjust = nullptr;
        // The keys are put together from prefix and color, for example "HueAdjustmentRed". The
        // position in kColors is also the index handed to the setters, so the order of that table
        // must not change.
        for (int32_t kind = 0; kind < 3; ++kind) {
            static const char* const kPrefix[] = {"HueAdjustment", "SaturationAdjustment",
                                                  "LuminanceAdjustment"};
            for (int32_t i = 0; i < 8; ++i) {
                const QByteArray key = QByteArray(kPrefix[kind]) + kColors[i];
                float v = mapRange(readFloat(crs, key.constData()), -100, 100, -1, 1);
                // Hue moves at half scale: 100 becomes 0.5, while the same 100 in saturation or
                // luminance becomes 1.
                if (kind == 0) v = float(double(v) * 0.5);
                // Zero values are passed over before the bundle is made, so a photo with the
                // switch on but no color changes gets no adjustment bundle.
                if (v == 0) continue;
                if (!adjust) {
                    if (VXResult err = makeBundle(stack, PCModel::kBundleColorAdjustment, &adjust))
                        return stackLogged(err, __LINE__);
                }
                if (kind == 0)
                    adjust->setHue(i, v);
                else if (kind == 1)
                    adjust->setSat(i, v);
                else
                    adjust->setBrightness(i, v);
            }
        }
    }

    // Detail.
    if (readSwitch(crs, "EnableDetail")) {
        // Sharpness runs to 150 and the other detail values to 100, so a sharpness of 75 gives
        // 0.5. When "EnableDetail" is not "true" the whole block is left out and the raw item
        // keeps its own detail values, which is different from writing zeros.
        raw->setParamFloat("RAWDecodeSharpnessKey", mapRange(readFloat(crs, "Sharpness"), 0, 150, 0, 1));
        raw->setParamFloat("RAWDecodeMaskingKey",
                           mapRange(readFloat(crs, "SharpenEdgeMasking"), 0, 100, 0, 1));
        raw->setParamFloat("RAWDecodeDenoiseLuminanceKey",
                           mapRange(readFloat(crs, "LuminanceSmoothing"), 0, 100, 0, 1));
        raw->setParamFloat("RAWDecodeDenoiseLumaRadiusKey",
                           mapRange(readFloat(crs, "LuminanceNoiseReductionDetail"), 0, 100, 0, 1));
        // Our luminance noise reduction has no contrast control.
        if (readFloat(crs, "LuminanceNoiseReductionContrast") != 0)
            noteUnmigratedKey(QStringLiteral("LuminanceNoiseReductionContrast"));
        raw->setParamFloat("RAWDecodeDenoiseChromaKey",
                           mapRange(readFloat(crs, "ColorNoiseReductionSmoothness"), 0, 100, 0, 1));
    }
    return kVXNoErr;
}

// Puts the matched tone on the color tone bundle. applyDevelop does not read exposure, contrast,
// highlights, shadows, whites or blacks from the settings, so in this code they reach the stack
// through this match alone.
VXResult SXMigrationStackFactory::applyToneMatch(PCStackCtrlr* stack, const VXRAWPARAMETERS& match) {
    if (!stack->developGroup()) {
        if (VXResult err = stack->makeDevelopGroup()) return stackLogged(err, __LINE__);
    }
    VXCoreStackBundleColorTone* tone = colorToneBundle(stack);
    if (!tone) return VX_LOG_EVENT(kVXErrInternal);
    // A non-finite result of the match would otherwise be stored in the stack; it is replaced by
    // 0.
    auto clean = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    // Our develop filter takes exposure in EV.
    tone->setExposure(clean(match.exposureCompensation));
    tone->setHilites(clean(match.highlights));
    tone->setMidtones(clean(match.midtones));
    tone->setShadows(clean(match.shadows));
    tone->setContrast(clean(match.contrast));
    tone->setWhites(clean(match.whites));
    tone->setBlacks(clean(match.blacks));
    // The tone is the match's: no automatic tone on top.
    tone->setAutoTone(0);
    return kVXNoErr;
}

// True only for the two points (0, 0) and (255, 255). A longer list that happens to lie on the
// diagonal is not recognised here and is set as an ordinary curve.
bool SXMigrationStackFactory::isDefaultCurve(const QVariantList& list) {
    if (list.size() != 4) return false;
    const float v[4] = {list[0].toString().toFloat(), list[1].toString().toFloat(),
                        list[2].toString().toFloat(), list[3].toString().toFloat()};
    return v[0] == 0 && v[1] == 0 && v[2] == 255 && v[3] == 255;
}

// Builds a curve from a flat list of x, y pairs. The caller owns the returned reference and must
// Release it. Fewer than two points or a single entry that is no finite number gives null: a curve
// is taken whole or not at all, since leaving out one point would change its shape.
VXBezierCurve* SXMigrationStackFactory::makeCurve(int32_t channel, const QVariantList& list) {
    const int32_t n = int32_t(list.size() / 2);
    if (n < 2) return nullptr;
    // The curve's grid units run 0 ... gridSize - 1.
    constexpr float grid = float(VXCoreStackBundleCurvesData::kGridSize - 1);
    std::vector<VXBezierCurve::Point> points;
    points.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        bool okX = false, okY = false;
        const float x = list[2 * i].toString().trimmed().toFloat(&okX);
        const float y = list[2 * i + 1].toString().trimmed().toFloat(&okY);
        if (!okX || !okY || !isFiniteNumber(x) || !isFiniteNumber(y)) return nullptr;
        // The vertical axis is turned over: an output of 255 lands on grid row 0 and an output of
        // 0 on the last row. The clamp is needed because mapRange extrapolates; an x of 300 would
        // come out as about 1.18 and fall outside the grid.
        const float cx = std::clamp(mapRange(x, 0, 255, 0, 1), 0.0f, 1.0f);
        const float cy = std::clamp(mapRange(y, 0, 255, 1, 0), 0.0f, 1.0f);
        points.push_back({cx * grid, cy * grid});
    }
    auto* curve = new VXBezierCurve(channel, VXCoreStackBundleCurvesData::kGridSize,
                                    VXCoreStackBundleCurvesData::kSlotCount);
    curve->setControlPoints(points);
    return curve;
}

VXResult SXMigrationStackFactory::applyToneEnhancer(PCStackCtrlr* stack, const SXLrMetadata& metadata) {
    const QVariantMap& crs = metadata.crs;
    // Without a curve name no curve is read, even if point lists are present. The name "Linear" a
    // few lines below ends the step in the same way, for the color channels too.
    if (!crs.contains(QStringLiteral("ToneCurveName2012"))) return kVXNoErr;
    progressLine("SXMigrationStackFactory::applyToneEnhancer - > ToneCurve");
    if (text(crs, "ToneCurveName2012") == QLatin1String("Linear")) return kVXNoErr;
    struct Row {
        const char* key;
        int32_t channel;
        const char* line;
    };
    // The first two rows both write channel 0. They are handled in this order, so when a photo
    // carries both lists "ToneCurvePV2012" is set after "ToneCurve"; swapping the rows would
    // reverse that.
    static const Row kRows[] = {
        {"ToneCurve", 0, "SXMigrationStackFactory::applyToneEnhancer - > setting Linear curve"},
        {"ToneCurvePV2012", 0, "SXMigrationStackFactory::applyToneEnhancer - > setting ToneCurvePV2012"},
        {"ToneCurvePV2012Red", 1,
         "SXMigrationStackFactory::applyToneEnhancer - > setting ToneCurvePV2012Red"},
        {"ToneCurvePV2012Green", 2,
         "SXMigrationStackFactory::applyToneEnhancer - > setting ToneCurvePV2012Green"},
        {"ToneCurvePV2012Blue", 3,
         "SXMigrationStackFactory::applyToneEnhancer - > setting ToneCurvePV2012Blue"},
    };
    VXCoreStackBundleToneEnhancer* bundle = nullptr;
    for (const Row& row : kRows) {
        if (!crs.contains(QString::fromLatin1(row.key))) continue;
        const QVariantList list = readList(crs, row.key);
        if (isDefaultCurve(list)) continue;
        // A curve needs at least two full pairs. A bad list is logged and passed over, and the
        // remaining channels are still migrated.
        if (list.size() < 4 || list.size() % 2 != 0) {
            VXLogWithParams(kVXLogInfo, kLogCategory, 0, "Lr migration: %s skipped (%d entries)", row.key,
                            int(list.size()));
            continue;
        }
        VXBezierCurve* curve = makeCurve(row.channel, list);
        if (!curve) {
            VXLogWithParams(kVXLogInfo, kLogCategory, 0, "Lr migration: %s skipped (not numbers)", row.key);
            continue;
        }
        if (!bundle) {
            // Made only when the first usable curve turns up, so a photo with default or broken
            // curves gets no tone enhancer. The curve belongs to this function until it is
            // released, hence the Release on the failure path as well.
            if (VXResult err = makeBundle(stack, PCModel::kBundleToneEnhancer, &bundle)) {
                curve->Release();
                return stackLogged(err, __LINE__);
            }
        }
        progressLine(row.line);
        bundle->setCurve(row.channel, curve);
        bundle->updateCurves(row.channel, curve);
        curve->Release();
    }
    return kVXNoErr;
}

VXResult SXMigrationStackFactory::applyBWAndFilmGrain(PCStackCtrlr* stack, const SXLrMetadata& metadata) {
    const QVariantMap& crs = metadata.crs;
    // Worked out before the branch because both outcomes use them. A size of 50 gives 1.25, and a
    // missing size gives the smallest grain, 0.5.
    const float grainSize = mapRange(readFloat(crs, "GrainSize"), 0, 100, 0.5f, 2);
    const float grainAmount = mapRange(readFloat(crs, "GrainAmount"), 0, 100, 0, 1);
    // Grain goes to one place only: into the black and white bundle for a grayscale photo,
    // otherwise into a film grain bundle of its own. The return at the end of this branch keeps it
    // from being added twice.
    if (readSwitch(crs, "ConvertToGrayscale")) {
        progressLine("SXMigrationStackFactory::applyBWAndFilmGrain - > Applying BW");
        VXCoreStackBundleEffectsBlackAndWhite* bw = nullptr;
        if (VXResult err = makeBundle(stack, PCModel::kBundleEffectsBlackAndWhite, &bw))
            return stackLogged(err, __LINE__);
        static const std::pair<const char*, const char*> kMixer[] = {
            {"GrayMixerAqua", "BlackAndWhiteColorResponseAqua"},
            {"GrayMixerBlue", "BlackAndWhiteColorResponseBlue"},
            {"GrayMixerGreen", "BlackAndWhiteColorResponseGreen"},
            {"GrayMixerMagenta", "BlackAndWhiteColorResponseMagenta"},
            {"GrayMixerRed", "BlackAndWhiteColorResponseRed"},
            {"GrayMixerYellow", "BlackAndWhiteColorResponseYellow"},
        };
        if (VXCoreStackItem* response = bw->colorResponseStackItem())
            for (const auto& [key, param] : kMixer)
                response->setParamFloat(param, mapRange(readFloat(crs, key), -100, 100, -1, 1));
        // Size and amount are stored even when the amount is 0; the item then simply stays off.
        if (VXCoreStackItem* grain = bw->filmGrainStackItem()) {
            grain->setParamFloat("FilmGrainSize", grainSize);
            grain->setParamFloat("FilmGrainAmount", grainAmount);
        }
        // The grain item is off in a new bundle.
        if (grainAmount > 0) bw->setFilmGrainEnabled(true);
        return kVXNoErr;
    }
    // A color photo without grain gets no bundle at all. The size alone does not count, because it
    // is never 0 after the mapping.
    if (!(grainAmount > 0)) return kVXNoErr;
    progressLine("SXMigrationStackFactory::applyBWAndFilmGrain - > Applying Color grain");
    VXCoreStackBundleFilmGrain* grain = nullptr;
    if (VXResult err = makeBundle(stack, PCModel::kBundleFilmGrain, &grain))
        return stackLogged(err, __LINE__);
    grain->setGrainName(QString::fromUtf8(kGrainName));
    grain->setGrainSize(grainSize);
    grain->setGrainAmount(grainAmount);
    return kVXNoErr;
}

namespace {

// Hue, saturation, lightness (each 0 ... 1) to red, green, blue (0 ... 1).
void hslToRgb(const float hsl[3], float rgb[3]) {
    // Hue wraps around, so 1.25 and 0.25 are the same color and a full 360 degrees equals 0;
    // saturation and lightness are held at their ends instead.
    const float h = hsl[0] - std::floor(hsl[0]), s = std::clamp(hsl[1], 0.0f, 1.0f),
                l = std::clamp(hsl[2], 0.0f, 1.0f);
    // q and p are the highest and lowest value a channel can reach for this saturation and
    // lightness. The lambda moves between them according to the channel's place on the color
    // wheel, with red a third ahead of green and blue a third behind.
    const float q = l < 0.5f ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    auto channel = [p, q](float t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0f / 6) return p + (q - p) * 6 * t;
        if (t < 0.5f) return q;
        if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
        return p;
    };
    rgb[0] = channel(h + 1.0f / 3);
    rgb[1] = channel(h);
    rgb[2] = channel(h - 1.0f / 3);
}

// Lightness is fixed at one half, so hue and saturation alone give the color. Hue 0 with
// saturation 50 makes q 0.75 and p 0.25, which rounds to (191, 64, 64); saturation 0 gives a
// middle gray of 128, whatever the hue.
VXColor toneColor(float hue, float saturation) {
    const float hsl[3] = {hue / 360.0f, saturation * 0.01f, 0.5f};
    float rgb[3];
    hslToRgb(hsl, rgb);
    return VXColor::fromRGBA8(int32_t(rgb[0] * 255 + 0.5f), int32_t(rgb[1] * 255 + 0.5f),
                              int32_t(rgb[2] * 255 + 0.5f), 255);
}

} // namespace

VXResult SXMigrationStackFactory::applySplitTone(PCStackCtrlr* stack, const SXLrMetadata& metadata) {
    const QVariantMap& crs = metadata.crs;
    const float hiHue = readFloat(crs, "SplitToningHighlightHue"),
                shHue = readFloat(crs, "SplitToningShadowHue");
    const float hiSat = readFloat(crs, "SplitToningHighlightSaturation"),
                shSat = readFloat(crs, "SplitToningShadowSaturation");
    const float balance = readFloat(crs, "SplitToningBalance");
    if (!readBool(crs, "EnableSplitToning")) return kVXNoErr;
    // The switch may be on while nothing is toned; five zeros add no bundle. A balance on its own
    // is enough to get one.
    if (hiHue == 0 && shHue == 0 && hiSat == 0 && shSat == 0 && balance == 0) return kVXNoErr;
    VXCoreStackBundleSplitTone* split = nullptr;
    if (VXResult err = makeBundle(stack, PCModel::kBundleSplitTone, &split))
        return stackLogged(err, __LINE__);
    progressLine("SXMigrationStackFactory::applySplitTone - > Adding SplitTone");
    split->setHiliteColor(toneColor(hiHue, hiSat));
    split->setShadowColor(toneColor(shHue, shSat));
    if (VXCoreStackItem* item = split->stackItemAtIndex(0)) {
        item->setParamFloat("SplitToneHiliteAmount", 0.5f);
        item->setParamFloat("SplitToneShadowAmount", 0.5f);
        // The balance is centered on 0.5: -20 gives 0.3 and 0 gives 0.5. Values beyond 50 in
        // either direction reach the end of the range and are held there.
        item->setParamFloat("SplitToneBalance", std::clamp(balance * 0.01f + 0.5f, 0.0f, 1.0f));
        item->setParamInt("SplitToneBlendStyle", 6);
    }
    return kVXNoErr;
}

VXResult SXMigrationStackFactory::applyVignette(PCStackCtrlr* stack, const SXLrMetadata& metadata) {
    const QVariantMap& crs = metadata.crs;
    // The amount alone decides whether there is a vignette; the feather, midpoint and the rest are
    // not looked at when it is 0.
    const float amount = readFloat(crs, "PostCropVignetteAmount");
    if (amount == 0) return kVXNoErr;
    VXCoreStackBundleVignette* vignette = nullptr;
    if (VXResult err = makeBundle(stack, PCModel::kBundleVignette, &vignette))
        return stackLogged(err, __LINE__);
    progressLine("SXMigrationStackFactory::applyVignette - > Adding Vignette");
    VXCoreStackItem* item = vignette->stackItemAtIndex(0);
    if (!item) return kVXNoErr;
    // The amount can be negative. mapRange does not clamp, so -30 is stored as -0.3 and the sign
    // is kept.
    item->setParamFloat("VignetteBrightness", mapRange(amount, 0, 100, 0, 1));
    item->setParamFloat("VignetteFeather", mapRange(readFloat(crs, "PostCropVignetteFeather"), 0, 100, 0, 1));
    item->setParamFloat("VignetteMidpoint",
                        mapRange(readFloat(crs, "PostCropVignetteMidpoint"), 0, 100, 0, 1));
    item->setParamFloat("VignetteRoundness",
                        mapRange(readFloat(crs, "PostCropVignetteRoundness"), 0, 100, 0, 1));
    item->setParamFloat("VignetteHighlights",
                        mapRange(readFloat(crs, "PostCropVignetteHighlightContrast"), 0, 100, 0, 1));
    const int32_t style = readInt(crs, "PostCropVignetteStyle");
    item->setParamInt("VignetteBlendMode", style == 1 || style == 2 ? 4 : 1);
    return kVXNoErr;
}

namespace {

// The text is already built when the level is tested here. Callers whose text is costly, such as a
// list of all lens models, check logLevel() before they put it together.
void progressText(int32_t level, const QString& text) {
    if (F::logLevel() >= level) VXLogUTF8(text.toUtf8().constData());
}

QStringList toStringList(const std::vector<std::string>& names) {
    QStringList out;
    out.reserve(int(names.size()));
    for (const std::string& n : names)
        out << QString::fromStdString(n);
    return out;
}

} // namespace

// Counts the single-byte edits that turn one name into the other, ignoring case; "Sony" and
// "Sigma" are 4 apart. It works on UTF-8 bytes, so a letter outside ASCII can count as more than
// one edit. If one name is empty, the result is the length of the other.
uint32_t SXMigrationStackFactory::levenshteinDistance(const QString& a, const QString& b) {
    const QByteArray x = a.toUpper().toUtf8(), y = b.toUpper().toUtf8();
    // One row of the table at a time.
    std::vector<uint32_t> row(size_t(y.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = uint32_t(j);
    for (int i = 1; i <= x.size(); ++i) {
        // The row is overwritten in place, so the value up and to the left has to be saved before
        // it is lost. diagonal always holds the previous row's entry for j - 1; "above" takes its
        // place at the end of each turn.
        uint32_t diagonal = row[0];
        row[0] = uint32_t(i);
        for (int j = 1; j <= y.size(); ++j) {
            const uint32_t above = row[size_t(j)];
            row[size_t(j)] =
                std::min({above + 1, row[size_t(j) - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0u : 1u)});
            diagonal = above;
        }
    }
    return row.back();
}

// Jaro similarity over bytes, from 0 for nothing in common to 1 for equal names. "MARTHA" and
// "MARHTA" share 6 letters with one swapped pair, which gives 1/3 + 1/3 + 5/6/3, about 0.944. It
// minds case, so bestProfile upper-cases both sides first.
double SXMigrationStackFactory::jaroSimilarity(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    if (x.isEmpty() || y.isEmpty()) return 0.0;
    // Two equal bytes count as a match only if their positions differ by no more than this. Six
    // letters give 6 / 2 - 1 = 2; the lower limit of 0 keeps very short names from getting a
    // negative window.
    const int window = std::max(0, int(std::max(x.size(), y.size()) / 2) - 1);
    std::vector<bool> xMatched(size_t(x.size())), yMatched(size_t(y.size()));
    int matches = 0;
    for (int i = 0; i < x.size(); ++i) {
        const int from = std::max(0, i - window), to = std::min(int(y.size()) - 1, i + window);
        for (int j = from; j <= to; ++j) {
            // Each byte of y can be used once. Without this mark the double letters of one name
            // would all match the same single letter of the other.
            if (yMatched[size_t(j)] || x[i] != y[j]) continue;
            xMatched[size_t(i)] = yMatched[size_t(j)] = true;
            ++matches;
            break;
        }
    }
    if (matches == 0) return 0.0;
    int transposed = 0;
    for (int i = 0, j = 0; i < x.size(); ++i) {
        if (!xMatched[size_t(i)]) continue;
        // Walks the matched bytes of both names in step. Both sides have the same number of
        // matches, so there is a next one in y for each matched byte of x and the loop cannot run
        // off the end. Each swapped pair is counted twice here, which is why the formula below
        // halves the number.
        while (!yMatched[size_t(j)])
            ++j;
        if (x[i] != y[j]) ++transposed;
        ++j;
    }
    const double m = matches;
    return m / 3.0 / double(y.size()) + m / 3.0 / double(x.size()) +
           (m - double(transposed / 2)) * (1.0 / 3.0) / m;
}

double SXMigrationStackFactory::jaroWinklerSimilarity(const QString& a, const QString& b) {
    const double j = jaroSimilarity(a, b);
    // Only names that are already alike get the bonus for a common start. It counts at most 4
    // bytes and takes a share of the distance left to 1, so the result cannot exceed 1: 0.944 with
    // a common start of 3 becomes about 0.961.
    if (j <= 0.7) return j;
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    const int limit = std::min({int(x.size()), int(y.size()), 4});
    int prefix = 0;
    while (prefix < limit && x[prefix] == y[prefix])
        ++prefix;
    return j + prefix * 0.1 * (1.0 - j);
}

QString SXMigrationStackFactory::nearestName(const QString& word, const QStringList& names, bool withoutZoom,
                                             const QString& fallback, const char* logPrefix) {
    QString chosen = fallback;
    // Starts above any realistic distance, so the nearest name wins however unlike it is; there is
    // no threshold as in bestProfile. The fallback comes back only when the list is empty or each
    // name is 999 or more edits away.
    uint32_t best = 999;
    for (const QString& name : names) {
        QString compared = name;
        // "Zoom-" is taken out for the comparison only. The name returned keeps it, because it
        // must match the lens database's spelling in the later query.
        if (withoutZoom) compared.remove(QStringLiteral("Zoom-"), Qt::CaseSensitive);
        const uint32_t d = levenshteinDistance(word, compared);
        // On a tie the earlier name stays. The log line below is written for each improvement, so
        // the last one logged is the one chosen.
        if (d >= best) continue;
        best = d;
        chosen = name;
        if (logPrefix)
            progressText(1, QString::fromLatin1(logPrefix) + name + QStringLiteral(" with Lumora "));
    }
    return chosen;
}

QString SXMigrationStackFactory::profileLookupName(const QString& lightroomName) {
    // The word is looked for without regard to case but changed only in its exact spelling, so a
    // name in other capitals passes through as it is. "Camera Faithful" becomes " Faithful";
    // bestProfile trims the space that is left.
    QString name = lightroomName;
    if (name.contains(QLatin1String("Adobe"), Qt::CaseInsensitive))
        name.replace(QLatin1String("Adobe"), QLatin1String("Varnel"), Qt::CaseSensitive);
    else if (name.contains(QLatin1String("Camera"), Qt::CaseInsensitive))
        name.remove(QLatin1String("Camera"), Qt::CaseSensitive);
    return name;
}

QString SXMigrationStackFactory::bestProfile(const QString& lookupName, const QStringList& candidates,
                                             const QStringList& compared) {
    QString name = lookupName.trimmed();
    if (name == QLatin1String("Varnel Color")) {
        name = QString::fromLatin1(kStandardProfile);
        progressLine(
            "SXMigrationStackFactory::applyCameraProfile - > no matching profile, using Varnel Standard");
    }
    const QString wanted = name.toUpper();
    QString chosen = QString::fromLatin1(kStandardProfile);
    // The score to beat. A profile has to be more than 0.7 alike, otherwise the photo gets the
    // standard one: a neutral look is preferred to a wrong guess.
    float best = 0.7f;
    for (int i = 0; i < candidates.size(); ++i) {
        const QString& candidate = candidates[i];
        // compared runs parallel to the start of candidates and may be shorter. Entries past its
        // end, the general looks and the standard one, are compared by their own full names.
        const QString& text = i < compared.size() ? compared[i] : candidate;
        const float score = float(jaroWinklerSimilarity(wanted, text.toUpper()));
        // A strict comparison, so on equal scores the earlier candidate stays. applyCameraProfile
        // lists the camera's own profiles first and relies on this to prefer them to the general
        // looks.
        if (!(score > best)) continue;
        best = score;
        chosen = candidate;
        progressText(1, QStringLiteral("SXConduitMgr::LrMigration-applyCameraProfile -> Profile Matched ") +
                            candidate + QStringLiteral(" with Lumora "));
    }
    return chosen;
}

VXResult SXMigrationStackFactory::applyLensCorrection(PCStackCtrlr* stack, const SXLrMetadata& metadata) {
    const QVariantMap& crs = metadata.crs;
    // Either setting is enough to go on. They are written differently, one as "true" and the other
    // as the number 1, hence the two readers.
    if (!readSwitch(crs, "EnableLensCorrections") && readInt(crs, "LensProfileEnable") != 1) return kVXNoErr;
    progressLine("SXMigrationStackFactory::applyLensCorrection - > Lens correction present");
    VXCoreStackBundleColorTone* tone = colorToneBundle(stack);
    if (!tone) return VX_LOG_EVENT(kVXErrInternal);

    // The lens is named between parentheses in the profile's file name.
    static const QRegularExpression kInParentheses(QStringLiteral("(?<=\\()[^)]*(?=\\))"));
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    const QString file = text(crs, "LensProfileFilename");
    // A file name like "Profile (Maker EF 50mm).lcp" gives "Maker EF 50mm"; the first pair of
    // parentheses counts. Without such a pair the step ends before a lens bundle is made.
    const QRegularExpressionMatch inside = kInParentheses.match(file);
    if (!inside.hasMatch()) return kVXNoErr;
    // Splitting and joining again collapses repeated spaces in the lens name. The first word is
    // taken as the maker.
    const QStringList words = inside.captured(0).split(kSpaces, Qt::SkipEmptyParts);
    progressText(1, QStringLiteral("SXConduitMgr::LrMigration-LensCorrection -> LensProfileName = ") + file);

    // The stack's lens bundle, made when missing; without one the photo
    // keeps its lens as shot.
    auto* lens = dynamic_cast<VXCoreStackBundleChildLensCorrection*>(
        stack->findBundle(QString::fromLatin1(PCModel::kBundleLensCorrection)));
    if (!lens) {
        // A failed insertion is logged and answered as success, unlike in the other steps, so that
        // the rest of the look still migrates.
        if (VXResult err = makeBundle(stack, PCModel::kBundleLensCorrection, &lens)) {
            VXLogWithParams(kVXLogInfo, kLogCategory, err, "Lr migration: no lens correction bundle");
            return kVXNoErr;
        }
    }
    lens->setEnabled(true);
    // A single word cannot name both maker and lens. The bundle stays enabled without lens data,
    // and neither the database search nor the manual values below follow.
    if (words.size() < 2) return kVXNoErr;

    const QVariantMap& exif = metadata.exif;
    const QString make = text(exif, "cameramake"), model = text(exif, "cameramodel");
    const float scale = readFloat(exif, "ScaleFactor35efl");
    const QString lensName = words.join(QLatin1Char(' '));
    const QString makerWord = words.first();

    std::vector<std::string> list;
    VXLumoraCreateLensMakersList(&list);
    // Matches in two stages: first the maker, then the lens among that maker's models. The
    // fallback is empty, so an empty maker list leaves the model list empty too, and the query
    // then goes out with the lens name as the settings give it.
    const QString lensMaker = nearestName(makerWord, toStringList(list), false, QString(),
                                          "SXConduitMgr::LrMigration-LensCorrection -> Maker Matched ");
    list.clear();
    if (!lensMaker.isEmpty()) VXLumoraCreateLensModelsList(lensMaker.toStdString(), &list);
    const QStringList models = toStringList(list);
    if (logLevel() >= 1) {
        QString line = QStringLiteral("SXMigrationStackFactory::applyLensCorrection - > LensList:");
        for (const QString& m : models)
            line += m + QLatin1Char(' ');
        progressText(1, line);
    }
    const QString lensModel = nearestName(lensName, models, true, lensName,
                                          "SXConduitMgr::LrMigration-LensCorrection -> Lens Matched ");

    VXLumoraLensQuery query;
    query.cameraMaker = make.toStdString();
    query.cameraModel = model.toStdString();
    query.lensMaker = lensMaker.toStdString();
    query.lensModel = lensModel.toStdString();
    // A scale factor that is missing or negative goes into the query as 0.
    query.data.cropFactor = scale > 0 ? scale : 0;
    std::string answered;
    float crop = 0;
    if (VXLumoraGetLensMatch2(query, &answered, &crop)) {
        // The name the database answered is stored, not the one guessed from the model list, so
        // that the bundle holds a lens the database can find again.
        const QString matched = QString::fromStdString(answered);
        lens->saveAutoSettings(make, model, lensMaker, matched, 0, 0, 0);
        lens->setLensData(make, model, lensMaker, matched);
        lens->setEnabled(true);
        progressText(1,
                     QStringLiteral("SXConduitMgr::LrMigration-LensCorrection -> make %1, model %2, lensMake "
                                    "%3, inModel %4")
                         .arg(make, model, makerWord, matched));
    } else {
        // A lens the database does not know: the bundle corrects the lens
        // the photo's EXIF names, and the rest of the look still migrates.
        VXLogWithParams(kVXLogInfo, kLogCategory, 0, "Lr migration: the lens database has no lens like %s",
                        lensName.toUtf8().constData());
    }

    // Lightroom's manual lens values, on the item the lens bundle renders
    // them from.
    VXCoreStackItem* item = lens->lensStackItem() ? lens->lensStackItem() : tone->rawStackItem();
    if (!item) return VX_LOG_EVENT(kVXErrInternal);
    // The manual values are written whether or not the database knew the lens. They sit on a scale
    // from -1 to 1 with 0 as neutral, and a missing setting maps to that 0.
    item->setParamFloat("RAWDecodeDistortionKey",
                        mapRange(readFloat(crs, "LensManualDistortionAmount"), -100, 100, -1, 1));
    item->setParamFloat("RAWDecodeVignetteKey", mapRange(readFloat(crs, "VignetteAmount"), -100, 100, -1, 1));
    // The midpoint starts as 0 ... 100 but ends as -1 ... 1, so the middle setting 50 becomes 0
    // and a missing one becomes -1.
    item->setParamFloat("RAWDecodeVignetteMidPointKey",
                        mapRange(readFloat(crs, "VignetteMidpoint"), 0, 100, -1, 1));
    // Defringe amounts run only to 20: an amount of 5 gives 0.25.
    item->setParamFloat("RAWDecodeDefringeGreenKey",
                        mapRange(readFloat(crs, "DefringeGreenAmount"), 0, 20, 0, 1));
    item->setParamFloat("RAWDecodeDefringePurpleKey",
                        mapRange(readFloat(crs, "DefringePurpleAmount"), 0, 20, 0, 1));
    return kVXNoErr;
}

VXResult SXMigrationStackFactory::applyCameraProfile(PCStackCtrlr* stack, const SXLrMetadata& metadata,
                                                     const QString& cameraAltId) {
    const QVariantMap& crs = metadata.crs;
    if (!crs.contains(QStringLiteral("CameraProfile"))) return kVXNoErr;
    VXCoreStackBundleColorTone* tone = colorToneBundle(stack);
    if (!tone) return VX_LOG_EVENT(kVXErrInternal);
    QString name = text(crs, "CameraProfile");
    // A named look takes the place of the camera profile. The key has to hold a map with a "Name";
    // in any other form the "CameraProfile" text stays in force.
    const QVariant look = crs.value(QStringLiteral("Look"));
    if (look.type() == QVariant::Map && look.toMap().contains(QStringLiteral("Name")))
        name = text(look.toMap(), "Name");
    name = profileLookupName(name);

    // The candidates: the profiles the user imported for the photo's camera,
    // then the looks every photo has and the standard rendering. A camera's
    // profile is named for the camera ("Canon EOS R5 Faithful") and is
    // compared by what is left without the camera's name ("Faithful").
    const QString make = text(metadata.exif, "cameramake");
    QString model = text(metadata.exif, "cameramodel");
    // Cameras often repeat the make in the model: "Canon" with "Canon EOS R5" leaves "EOS R5", the
    // form used for the profile list and for cutting names below.
    if (!make.isEmpty()) model.remove(make, Qt::CaseInsensitive);
    model = model.trimmed();
    const QStringList cameraList =
        VXCoreFilterRAWDecodeStage2::profileListForCamera(make, model, cameraAltId);
    const QString otherModel = VXCoreFilterRAWDecodeStage2::altIdModel(cameraAltId);
    if (logLevel() >= 2) {
        progressLine("SXMigrationStackFactory::applyCameraProfile - > Camera Profiles:");
        for (const QString& p : cameraList)
            progressText(2, p + QLatin1Char(' '));
    }
    // The camera's names go as whole words, the longer first: a "D5"
    // leaves a "D850 Vivid" alone.
    QStringList cameraNames;
    for (const QString& n : {make, model, otherModel})
        if (!n.trimmed().isEmpty()) cameraNames << n.trimmed();
    // With the shorter name first, "R5" would be cut from "R5 C Faithful" and leave "C Faithful",
    // and the longer "R5 C" could no longer be found. The stable sort keeps names of equal length
    // in their given order.
    std::stable_sort(cameraNames.begin(), cameraNames.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList compared;
    for (QString p : cameraList) {
        // Each name is escaped because models can contain characters that mean something in a
        // pattern. The tests on both sides stand for a word boundary of ASCII letters and digits
        // and take nothing away themselves.
        for (const QString& n : cameraNames)
            p.replace(QRegularExpression(QStringLiteral("(^|(?<=[^0-9A-Za-z]))") +
                                             QRegularExpression::escape(n) +
                                             QStringLiteral("(?=$|[^0-9A-Za-z])"),
                                         QRegularExpression::CaseInsensitiveOption),
                      QString());
        // The make's own word ("Nikon" of "NIKON CORPORATION") as well.
        const QString makeWord = make.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        // Taken off only at the start of the profile name, since a short make word could appear
        // further on as part of the look's own name.
        if (!makeWord.isEmpty())
            p.replace(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(makeWord) +
                                             QStringLiteral("(?=$|[^0-9A-Za-z])"),
                                         QRegularExpression::CaseInsensitiveOption),
                      QString());
        // One entry goes in for each camera profile, in the same order, because bestProfile pairs
        // the two lists by index. If nothing is left of a name, it scores 0 and cannot be chosen.
        compared << p.simplified();
    }
    QStringList candidates = cameraList;
    // Appended without entries in compared, so these are matched by their full names. They come
    // last, which lets a camera's own profile win a tie.
    candidates << VXCoreFilterRAWDecodeStage2::genericCameraProfiles()
               << QString::fromLatin1(kStandardProfile);
    const QString chosen = bestProfile(name, candidates, compared);
    progressText(1,
                 QStringLiteral("SXMigrationStackFactor::applyCameraProfile -> Setting Profile ") + chosen);
    // The standard rendering is stored as the empty name.
    tone->setCameraProfile(chosen == QLatin1String(kStandardProfile) ? QString() : chosen);
    return kVXNoErr;
}

// ---- local corrections ----------------------------------------------------------------

bool SXMigrationStackFactory::hasWhiteBalance(const SXLrMetadata& metadata) {
    return text(metadata.crs, "isRaw") == QLatin1String("true") ||
           !text(metadata.crs, "Temperature").isEmpty() || !text(metadata.crs, "Tint").isEmpty();
}

float SXMigrationStackFactory::localTemperature(float value, bool whiteBalance) {
    // With absolute white balance the local value is used as it is. Otherwise it is weakened, more
    // on the warm side than on the cool: -40 becomes -20 and 40 becomes 8, which the caller
    // divides by 100 to -0.2 and 0.08.
    if (whiteBalance) return value;
    return value < 0 ? 0.5f * value : 0.2f * value;
}

VXResult SXMigrationStackFactory::applyLocalTemperatureTint(VXCoreStackBundleAdjustmentRaw* bundle,
                                                            const QVariantMap& correction,
                                                            bool whiteBalance) {
    if (!bundle) return kVXNoErr;
    // Lightroom counts -100 ... 100; our local temperature and tint -1 ... 1.
    bundle->setAmount("AdjustmentRawTemp",
                      localTemperature(readFloat(correction, "LocalTemperature"), whiteBalance) / 100.0f);
    // The tint is only brought to scale; the weakening of localTemperature does not apply to it.
    bundle->setAmount("AdjustmentRawTint", readFloat(correction, "LocalTint") / 100.0f);
    return kVXNoErr;
}

// Gives one correction its own adjustment bundle with all slider values set; the callers then add
// the masks to it. A setting the correction lacks is written as 0. *out is null when the bundle
// could not be made.
VXResult SXMigrationStackFactory::makeLocalAdjustment(PCStackCtrlr* stack, const QVariantMap& correction,
                                                      bool whiteBalance,
                                                      VXCoreStackBundleAdjustmentRaw** out) {
    *out = nullptr;
    if (VXResult err = stack->makeAdjustmentGroup()) return stackLogged(err, __LINE__);
    if (VXResult err = makeBundle(stack, PCModel::kBundleAdjustmentRaw, out))
        return stackLogged(err, __LINE__);
    VXCoreStackBundleAdjustmentRaw* b = *out;
    // Exposure alone is stretched, by a factor of 5: 0.2 becomes 1.0. The other sliders are
    // already fractions in the settings and are copied without scaling.
    b->setAmount("AdjustmentRawExposure", mapRange(readFloat(correction, "LocalExposure2012"), -1, 1, -5, 5));
    static const struct {
        const char* from;
        const char* to;
    } kValues[] = {
        {"LocalContrast2012", "AdjustmentRawContrast"},  {"LocalShadows2012", "AdjustmentRawShadows"},
        {"LocalHighlights2012", "AdjustmentRawHilites"}, {"LocalWhites2012", "AdjustmentRawWhites"},
        {"LocalBlacks2012", "AdjustmentRawBlacks"},      {"LocalClarity2012", "AdjustmentRawStructure"},
        {"LocalDehaze", "AdjustmentRawDehaze"},          {"LocalSaturation", "AdjustmentRawSaturation"}};
    for (const auto& v : kValues)
        b->setAmount(v.to, readFloat(correction, v.from));
    return applyLocalTemperatureTint(b, correction, whiteBalance);
}

namespace {

// A toning colour of the correction ("LocalToningHue" degrees and
// "LocalToningSaturation" 0 ... 1, both above 0) paints the adjustment.
void applyToningColor(VXCoreStackBundleAdjustmentRaw* bundle, const QVariantMap& correction,
                      const char* logLine) {
    const float hue = F::readFloat(correction, "LocalToningHue");
    const float saturation = F::readFloat(correction, "LocalToningSaturation");
    // Both values have to be above 0. The test is written so that the adjustment is left unpainted
    // in every other case, negative numbers included.
    if (!(hue > 0) || !(saturation > 0)) return;
    // fromHsvF takes only 0 ... 1, hence the wrap of the hue and the cap on the saturation.
    // Brightness is full: hue 120 with saturation 0.5 gives (127, 255, 127).
    const QColor rgb =
        QColor::fromHsvF(std::fmod(double(hue), 360.0) / 360.0, std::min(1.0, double(saturation)), 1.0);
    bundle->setPaintColor(VXColor::fromRGBA8(int32_t(rgb.redF() * 255), int32_t(rgb.greenF() * 255),
                                             int32_t(rgb.blueF() * 255), 255));
    if (VXCoreStackItem* item = bundle->adjustmentStackItem()) {
        item->setParamInt("AdjustmentRawPaintMode", 2);
        item->setParamFloat("AdjustmentRawPaintOpacity", 1.0f);
    }
    progressLine(logLine);
}

// One bug on the bundle's mask (the bundle keeps its own copy).
VXResult addBugTo(PCStackCtrlr* stack, VXCoreStackBundle* bundle, VXPreviewBugModelRef model) {
    VXCoreStackBundle* before = stack->targetBundle();
    stack->setTargetBundle(bundle);
    VXResult err = stack->startBug();
    if (!err) err = stack->addBug(model);
    // Asked of the stack and not inferred from err, so that an edit that was opened is closed even
    // when addBug failed.
    if (stack->bugEditOpen()) stack->endBug(nullptr);
    stack->setTargetBundle(before);
    return err;
}

} // namespace

VXResult SXMigrationStackFactory::applyHorizontalGradient(PCStackCtrlr* stack, const SXLrMetadata& metadata) {
    const bool whiteBalance = hasWhiteBalance(metadata);
    const QVariantMap& crs = metadata.crs;
    if (!crs.contains(QStringLiteral("GradientBasedCorrections"))) return kVXNoErr;
    progressLine("SXMigrationStackFactory::applyHorizontalGradient - > create gradient");
    const double w = readInt(crs, "pixelWidth"), h = readInt(crs, "pixelHeight");
    const int32_t orientation = sanitizedOrientation(readInt(metadata.xmp, "orientation"));
    // Each correction becomes one adjustment bundle, and each of its masks one linear bug on that
    // bundle's mask.
    for (const QVariant& c : readList(crs, "GradientBasedCorrections")) {
        const QVariantMap correction = c.toMap();
        VXCoreStackBundleAdjustmentRaw* bundle = nullptr;
        if (VXResult err = makeLocalAdjustment(stack, correction, whiteBalance, &bundle)) return err;
        for (const QVariant& m : readList(correction, "CorrectionMasks")) {
            const QVariantMap mask = m.toMap();
            if (logLevel() >= 2)
                progressText(
                    2, QStringLiteral("SXMigrationStackFactory::applyHorizontalGradient -> ZeroX %1 ZeroY "
                                      "%2 FullX %3 FullY %4")
                           .arg(text(mask, "ZeroX"), text(mask, "ZeroY"), text(mask, "FullX"),
                                text(mask, "FullY")));
            // Points are fractions of the photo as shot. The angle is taken from them before they
            // are turned, and is scaled by the pixel size so that it holds on photos that are not
            // square. A full point straight below the zero point gives pi/2 - 3pi/2 = -pi.
            QPointF zero(readDouble(mask, "ZeroX"), readDouble(mask, "ZeroY"));
            QPointF full(readDouble(mask, "FullX"), readDouble(mask, "FullY"));
            // The direction from no effect to the full effect, on the photo
            // as shot.
            float theta =
                float(std::atan2((full.y() - zero.y()) * h, (full.x() - zero.x()) * w) - 3 * M_PI / 2);
            // Moves a point from the photo as shot to the photo as shown. With orientation 6 the
            // top left corner (0, 0) goes to (1, 0), the top right. The corrections to theta below
            // describe the same turns and must be changed together with these.
            auto turn = [orientation](QPointF p) {
                switch (orientation) {
                case 3:
                    return QPointF(1 - p.x(), 1 - p.y());
                case 6:
                    return QPointF(1 - p.y(), p.x());
                case 8:
                    return QPointF(p.y(), 1 - p.x());
                default:
                    return p;
                }
            };
            zero = turn(zero);
            full = turn(full);
            if (orientation == 3) theta += float(M_PI);
            if (orientation == 6) theta += float(M_PI / 2);
            if (orientation == 8) theta -= float(M_PI / 2);
            const QPointF centre((zero.x() + full.x()) / 2, (zero.y() + full.y()) / 2);
            const float feather = float(std::hypot(full.x() - zero.x(), full.y() - zero.y()));
            VXPreviewBugModelRef model = nullptr;
            if (VXResult err = VXPreviewBugModelCreate(&model)) return err;
            // From here on errors are collected in err and not returned, so that the Release after
            // the last call is reached on every path and the model does not leak.
            VXResult err = VXPreviewBugModelSetBugCenterRI(model, centre);
            if (!err) err = VXPreviewBugModelSetBugShape(model, kVXBugShapeLinear);
            if (!err) err = VXPreviewBugModelSetFeatherAmountPercent(model, std::min(1.0f, feather));
            // The band fades over the distance between the two points, on
            // the photo as shown (extents are parts of its height).
            const bool turned = orientation == 6 || orientation == 8;
            const double dw = turned ? h : w, dh = turned ? w : h;
            // On an upright 6000 x 4000 photo, points at heights 0.25 and 0.75 are 2000 pixels
            // apart; half of that over 4000 gives 0.25 of the height on either side of the center.
            // Without a pixel size the plain distance of the fractions is halved instead.
            const float extent =
                dw > 0 && dh > 0
                    ? float(std::hypot((full.x() - zero.x()) * dw, (full.y() - zero.y()) * dh) / 2 / dh)
                    : feather / 2;
            if (!err) err = VXPreviewBugModelSetVertTopExtentPercent(model, extent);
            if (!err) err = VXPreviewBugModelSetVertBotExtentPercent(model, extent);
            // Our bugs turn the other way round from Lightroom's (its
            // rotation is pi - theta): theta itself puts the full side of
            // our linear bug at Lightroom's full point.
            if (!err) err = VXPreviewBugModelSetRotationAngle(model, theta);
            progressLine2("SXMigrationStackFactory::applyHorizontalGradient - > add mask");
            if (!err) err = addBugTo(stack, bundle, model);
            VXPreviewBugModelRelease(model);
            if (err) return stackLogged(err, __LINE__);
        }
    }
    return kVXNoErr;
}

VXResult SXMigrationStackFactory::applyRadialGradient(PCStackCtrlr* stack, const SXLrMetadata& metadata,
                                                      QSize photoSize) {
    const bool whiteBalance = hasWhiteBalance(metadata);
    const QVariantMap& crs = metadata.crs;
    if (!crs.contains(QStringLiteral("CircularGradientBasedCorrections"))) return kVXNoErr;
    progressLine("SXMigrationStackFactory::applyRadialGradient - > gradient present");
    // The photo as shot ("dimensions" of its EXIF, else the given size) and
    // as shown.
    QSize size;
    // The EXIF dimensions come first here and the caller's size second, the other way round from
    // createStack and applyCrop.
    const QStringList dims = text(metadata.exif, "dimensions").split(QLatin1Char('x'));
    if (dims.size() >= 2) size = QSize(dims[0].trimmed().toInt(), dims[1].trimmed().toInt());
    if (size.isEmpty()) size = photoSize;
    if (size.isEmpty()) size = QSize(readInt(crs, "pixelWidth"), readInt(crs, "pixelHeight"));
    if (size.width() <= 0 || size.height() <= 0 || size.width() > 1000000 || size.height() > 1000000) {
        // Without the photo's size nothing can be placed; the rest of the
        // look still migrates.
        VXLogWithParams(kVXLogInfo, kLogCategory, 0, "Lr migration: radial filters without the photo's size");
        return kVXNoErr;
    }
    int32_t orientation = readInt(metadata.xmp, "orientation");
    // 0 means that the xmp data has no usable orientation; the letter code of the settings is
    // tried before falling back to upright.
    if (orientation == 0) orientation = metadata.orientation();
    orientation = sanitizedOrientation(orientation);
    const bool turned = orientation == 6 || orientation == 8;
    // The photo's size as shown: a quarter turn swaps the sides. The ellipse's radii and center
    // are expressed as parts of these.
    const double dw = turned ? size.height() : size.width(), dh = turned ? size.width() : size.height();

    for (const QVariant& c : readList(crs, "CircularGradientBasedCorrections")) {
        const QVariantMap correction = c.toMap();
        progressLine("SXMigrationStackFactory::applyRadialGradient - > adding a gradient");
        VXCoreStackBundleAdjustmentRaw* bundle = nullptr;
        if (VXResult err = makeLocalAdjustment(stack, correction, whiteBalance, &bundle)) return err;
        applyToningColor(bundle, correction,
                         "SXMigrationStackFactory::applyRadialGradient - > toningHue set");
        for (const QVariant& m : readList(correction, "CorrectionMasks")) {
            const QVariantMap mask = m.toMap();
            const float top = readFloat(mask, "Top"), left = readFloat(mask, "Left");
            const float bottom = readFloat(mask, "Bottom"), right = readFloat(mask, "Right");
            const float angle = readFloat(mask, "Angle");
            const bool flipped = text(mask, "Flipped") == QLatin1String("true");
            float fe = readFloat(mask, "Feather") / 100.0f;
            // Turns two corners of the ellipse's box by -Angle about the ellipse's own center and
            // brings them into the photo as shown. The box comes out level; the tilt is put back
            // as the bug's rotation further down.
            const QRectF r = cropRectForOrientation(size, orientation, left, top, right, bottom, -angle,
                                                    QPointF((left + right) / 2, (top + bottom) / 2));
            const QPointF centre = r.center();
            const float hr = float(r.width() / dw), vr = float(r.height() / dh);
            // Taken from the full feather. It must stay ahead of the two blocks below, which
            // reduce fe for long shapes.
            const float k = fe / 3.5f;
            float hf = 1, vf = 1;
            const float wr = float(r.width()), hgt = float(r.height());
            // A box more than 1.65 times as tall as wide shrinks further on its narrow side and
            // gets a softer edge value. For 1000 x 2000 with feather 0.5, hf is 0.5 + 1 + 0.5 = 2
            // and fe drops to 0.25, so the horizontal radius keeps about 71% and the vertical 86%.
            // The next block does the same for wide boxes; a box cannot meet both conditions.
            if (double(hgt) > 1.65 * double(wr) && hgt > 0) {
                hf = wr / hgt + 1 + fe;
                fe = fe - (wr / hgt) * fe;
            }
            if (double(wr) > 1.65 * double(hgt) && wr > 0) {
                vf = hgt / wr + 1 + fe;
                fe = fe - (hgt / wr) * fe;
            }
            VXPreviewBugModelRef model = nullptr;
            if (VXResult err = VXPreviewBugModelCreate(&model)) return err;
            // The inner ellipse is the box made smaller by the feather. The limit at 0 covers
            // boxes whose corners changed places, which have a negative width or height.
            VXResult err = VXPreviewBugModelSetVertExtentPercent(model, std::max(0.0f, vr - vr * k * vf));
            if (!err) err = VXPreviewBugModelSetHorzRadiusPercent(model, std::max(0.0f, hr - hr * k * hf));
            if (!err)
                err = VXPreviewBugModelSetBugCenterRI(model, QPointF(std::clamp(centre.x() / dw, 0.0, 1.0),
                                                                     std::clamp(centre.y() / dh, 0.0, 1.0)));
            if (!err) err = VXPreviewBugModelSetBugShape(model, kVXBugShapeRadial);
            if (!err)
                err = VXPreviewBugModelSetFeatherAmountPercent(model, std::clamp(0.25f * fe, 0.0f, 1.0f));
            // Lightroom's radial filter works outside the ellipse unless
            // it is flipped.
            if (!err) err = VXPreviewBugModelSetInverted(model, !flipped);
            progressLine2("SXMigrationStackFactory::applyRadialGradient - > added bug");
            // Degrees become radians with the sign reversed, the same direction that was used for
            // the box: an angle of 30 gives about -0.52.
            if (!err) err = VXPreviewBugModelSetRotationAngle(model, float(-angle * M_PI / 180));
            if (!err) err = addBugTo(stack, bundle, model);
            VXPreviewBugModelRelease(model);
            if (err) return stackLogged(err, __LINE__);
        }
    }
    return kVXNoErr;
}

// Turns a brush's center weight into a feather by looking up a falling table, where entry i stands
// for a feather of i / 10, and interpolating between neighbors. A weight of 0.6 lies between
// 0.700028 and 0.509608 and gives 0.2 - 0.475 * 0.1, about 0.15. Weight 1 gives 0, a hard edge;
// weight 0 and non-finite input give 1.
float SXMigrationStackFactory::centerWeightFeather(double centerWeight) {
    static const float kThreshold[11] = {1.0f,      0.700028f, 0.509608f, 0.344164f, 0.243546f, 0.162438f,
                                         0.106068f, 0.070304f, 0.035858f, 0.014927f, 0.0f};
    const double cw = std::isfinite(centerWeight) ? std::clamp(centerWeight, 0.0, 1.0) : 0.0;
    for (int i = 0; i < 11; ++i) {
        if (cw < double(kThreshold[i])) continue;
        if (i == 0) return 0.0f;
        const double out = i / 10.0, before = (i - 1) / 10.0;
        return float(out + (cw - double(kThreshold[i])) / double(kThreshold[i - 1] - kThreshold[i]) *
                               (before - out));
    }
    return 1.0f;
}

// Turns a fraction of the photo as shot to its place as shown and multiplies it by the width and
// height as given, which are not swapped for a quarter turn. At 6000 x 4000 with orientation 6,
// (0.25, 0.1) lands at (5400, 1000). A caller that wants another frame rescales each axis, as the
// brush step does.
QPointF SXMigrationStackFactory::dabPosition(double x, double y, double width, double height,
                                             int32_t orientation) {
    switch (sanitizedOrientation(orientation)) {
    case 3:
        return QPointF(width * (1 - x), height * (1 - y));
    case 6:
        return QPointF(width * (1 - y), height * x);
    case 8:
        return QPointF(width * y, height * (1 - x));
    default:
        return QPointF(width * x, height * y);
    }
}

VXResult SXMigrationStackFactory::applyPaintBasedCorrections(PCStackCtrlr* stack,
                                                             const SXLrMetadata& metadata) {
    const bool whiteBalance = hasWhiteBalance(metadata);
    const QVariantList corrections = readList(metadata.crs, "PaintBasedCorrections");
    if (corrections.isEmpty()) return kVXNoErr;
    const QStringList dims = text(metadata.exif, "dimensions").split(QLatin1Char('x'));
    // Only the EXIF dimensions are used here. Without them neither position nor radius can be
    // worked out, so the brush corrections are logged and left out while the remaining steps still
    // run.
    const double w = dims.size() >= 2 ? dims[0].trimmed().toInt() : 0;
    const double h = dims.size() >= 2 ? dims[1].trimmed().toInt() : 0;
    if (!(w > 0) || !(h > 0) || w > 1000000 || h > 1000000) {
        VXLogWithParams(kVXLogInfo, kLogCategory, 0,
                        "Lr migration: brush corrections without the photo's size");
        return kVXNoErr;
    }
    const int32_t orientation = readInt(metadata.xmp, "orientation");
    const double longest = std::max(w, h);
    // Dabs land on the mask over the stack's model size.
    const double fx = stack->modelWidth() > 0 ? stack->modelWidth() / w : 1.0;
    const double fy = stack->modelHeight() > 0 ? stack->modelHeight() / h : 1.0;
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    for (const QVariant& c : corrections) {
        const QVariantMap correction = c.toMap();
        progressLine("SXMigrationStackFactory::applyPaintBasedCorrections - > corrections > 0");
        VXCoreStackBundleAdjustmentRaw* bundle = nullptr;
        if (VXResult err = makeLocalAdjustment(stack, correction, whiteBalance, &bundle)) return err;
        VXCoreStackMaskGroup* maskGroup = nullptr;
        // Done once per correction, before any stroke: all brush masks of the correction paint on
        // this bundle.
        if (VXResult err = stack->makeMask(bundle, maskGroup)) return stackLogged(err, __LINE__);
        applyToningColor(bundle, correction,
                         "SXMigrationStackFactory::applyPaintBasedCorrections - > toningHue set");
        for (const QVariant& m : readList(correction, "CorrectionMasks")) {
            const QVariantMap mask = m.toMap();
            if (!mask.contains(QStringLiteral("Dabs"))) continue;
            const double radius = readDouble(mask, "Radius");
            const float value = readFloat(mask, "MaskValue");
            VXEffectsBrushDab dab;
            // The radius is a fraction of the longer side. At 6000 x 4000 on a model 3000 wide,
            // 0.02 gives 6000 * 0.02 * 0.5 = 60.
            dab.radius = longest * radius * fx;
            dab.feather = centerWeightFeather(readDouble(mask, "CenterWeight"));
            // An eraser has a mask value of 0 and would have no effect at that opacity, so it
            // works at full strength. Values above 1 are held at 1.
            dab.opacity = value > 0 ? std::min(1.0f, value) : 1.0f;
            if (!(dab.radius > 0)) continue;
            VXCoreStackMaskStroke stroke;
            for (const QVariant& d : readList(mask, "Dabs")) {
                const QStringList tokens = d.toString().split(kSpaces, Qt::SkipEmptyParts);
                if (tokens.size() != 3) continue;
                bool okX = false, okY = false;
                const double x = tokens[1].toDouble(&okX), y = tokens[2].toDouble(&okY);
                if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y)) continue;
                const QPointF at = dabPosition(x, y, w, h, orientation);
                dab.x = at.x() * fx;
                dab.y = at.y() * fy;
                // The stroke begins with the first readable dab. A mask whose dabs are all
                // malformed therefore leaves no empty stroke behind.
                if (!stroke.active()) {
                    // A mask value of 0 is Lightroom's eraser.
                    if (VXResult err = stroke.begin(stack, bundle, kVXBrushKindPaint,
                                                    value != 0 ? kVXBrushModeIn : kVXBrushModeErase, 0))
                        return stackLogged(err, __LINE__);
                }
                // An open stroke has to be finished one way or the other; on an error it is
                // canceled before returning.
                if (VXResult err = stroke.addDab(dab)) {
                    stroke.cancel();
                    return stackLogged(err, __LINE__);
                }
            }
            if (!stroke.active()) continue;
            // Ending the stroke hands over an undo command that this function then owns and
            // deletes.
            VXCoreStackCmd* step = nullptr;
            if (VXResult err = stroke.end(&step)) return stackLogged(err, __LINE__);
            // The migrated stack has no undo history.
            delete step;
        }
    }
    return kVXNoErr;
}

namespace {

// Reports one spot, dab or mask that cannot be carried over. It is a log line and not an error:
// the caller goes on with the next one.
void retouchSkipped(const char* why) {
    VXLogWithParams(kVXLogInfo, F::kLogCategory, 0, "Lr migration: retouch spot skipped: %s", why);
}

// A number of a spot that must be there and finite.
bool spotNumber(const QVariantMap& map, const char* key, double* out) {
    // The readers turn a text that is no finite number into 0: a spot
    // needs the number itself.
    bool ok = false;
    const double v = F::text(map, key).trimmed().toDouble(&ok);
    // Written only for a good number, so on failure the caller's variable keeps the value it had.
    if (!ok || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool normalised(double v) {
    return v >= 0 && v <= 1;
}

} // namespace

VXResult SXMigrationStackFactory::applyRetouchCorrections(PCStackCtrlr* stack, const SXLrMetadata& metadata,
                                                          QSize photoSize) {
    if (!metadata.crs.contains(QStringLiteral("RetouchAreas"))) return kVXNoErr;
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    progressLine("SXMigrationStackFactory::applyRetouchCorrections - > retouch correction present");
    const QVariantList areas = readList(metadata.crs, "RetouchAreas");
    const QStringList dims = text(metadata.exif, "dimensions").split(QLatin1Char('x'));
    double w = dims.size() >= 2 ? dims[0].trimmed().toInt() : 0;
    double h = dims.size() >= 2 ? dims[1].trimmed().toInt() : 0;
    // Either EXIF number missing or 0 makes both come from the caller's size, so width and height
    // are never mixed from two sources.
    if (!(w > 0 && h > 0) && !photoSize.isEmpty()) {
        w = photoSize.width();
        h = photoSize.height();
    }
    if (!(w > 0) || !(h > 0) || w > 1000000 || h > 1000000) {
        VXLogWithParams(kVXLogInfo, kLogCategory, 0, "Lr migration: retouch spots without the photo's size");
        return kVXNoErr;
    }
    const int32_t orientation = readInt(metadata.xmp, "orientation");
    const double longest = std::max(w, h);
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    int32_t strokes = 0;
    // Each area is checked as a whole before anything is inserted; one that fails is logged and
    // leaves no bundle on the stack.
    for (const QVariant& a : areas) {
        const QVariantMap area = a.toMap();
        QString type = text(area, "SpotType");
        if (type != QLatin1String("heal") && type != QLatin1String("clone")) {
            retouchSkipped("its \"SpotType\" is neither heal nor clone");
            continue;
        }
        if (!area.contains(QStringLiteral("Masks"))) {
            retouchSkipped("it has no \"Masks\"");
            continue;
        }
        double feather = 0, opacityValue = 0;
        if (!spotNumber(area, "Feather", &feather) || !normalised(feather)) {
            retouchSkipped("its \"Feather\" is missing or not a number from 0 to 1");
            continue;
        }
        if (!spotNumber(area, "Opacity", &opacityValue) || !normalised(opacityValue)) {
            retouchSkipped("its \"Opacity\" is missing or not a number from 0 to 1");
            continue;
        }
        // Lightroom clones a heal spot of less than 0.9 opacity (the text
        // read as a float, so "0.9" itself clones too).
        const float opacity = float(opacityValue);
        // Changing the type here, before anything depends on it, sends the spot through the clone
        // checks below too: it then needs a source and goes to the retouch group.
        if (double(opacity) < 0.9 && type == QLatin1String("heal")) type = QStringLiteral("clone");
        const bool clone = type == QLatin1String("clone");
        progressLine2(clone ? "SXMigrationStackFactory::applyRetouchCorrections - > create clone bundle"
                            : "SXMigrationStackFactory::applyRetouchCorrections - > create heal bundle");
        double sx = 0, sy = 0;
        // A source needs both numbers. A source that is there but outside the photo rejects the
        // spot, while a missing one is accepted for heal spots.
        const bool hasSource = spotNumber(area, "SourceX", &sx) && spotNumber(area, "OffsetY", &sy);
        if (hasSource && (!normalised(sx) || !normalised(sy))) {
            retouchSkipped("its source lies outside the photo");
            continue;
        }
        if (clone && !hasSource) {
            retouchSkipped("a clone spot without \"SourceX\" and \"OffsetY\"");
            continue;
        }
        // Goes through the same turn as the dabs, so the difference of the two is right for any
        // orientation. A source at (3000, 1000) and a first dab at (2800, 1200) later give the
        // offset (200, -200).
        const QPointF source = hasSource ? dabPosition(sx, sy, w, h, orientation) : QPointF();
        for (const QVariant& m : readList(area, "Masks")) {
            const QVariantMap mask = m.toMap();
            std::vector<VXEffectsBrushDab> dabs;
            // Dabs are kept in pixels of the photo and not scaled to the stack's model as brush
            // dabs are, because setStrokeFilter receives the photo's size with them.
            const auto addDab = [&](double x, double y, double radiusFraction) {
                const QPointF at = dabPosition(x, y, w, h, orientation);
                VXEffectsBrushDab dab;
                dab.x = at.x();
                dab.y = at.y();
                dab.radius = longest * radiusFraction;
                dab.feather = feather;
                dab.opacity = 1;
                dabs.push_back(dab);
            };
            if (mask.contains(QStringLiteral("Dabs"))) {
                double radius = 0;
                // A missing or impossible radius drops this mask only; the area's other masks are
                // still read.
                if (!spotNumber(mask, "Radius", &radius) || !(radius > 0 && radius <= 1)) {
                    retouchSkipped("its \"Radius\" is missing or not above 0 and at most 1");
                    continue;
                }
                for (const QVariant& d : readList(mask, "Dabs")) {
                    const QStringList tokens = d.toString().split(kSpaces, Qt::SkipEmptyParts);
                    if (tokens.isEmpty() || tokens[0] != QLatin1String("d")) continue;
                    bool okX = false, okY = false;
                    // With fewer than three tokens the numbers are not parsed and both flags stay
                    // false, so the dab is reported by the test below.
                    const double x = tokens.size() >= 3 ? tokens[1].toDouble(&okX) : 0;
                    const double y = tokens.size() >= 3 ? tokens[2].toDouble(&okY) : 0;
                    if (!okX || !okY || !normalised(x) || !normalised(y)) {
                        retouchSkipped("a dab without two numbers from 0 to 1");
                        continue;
                    }
                    // The dabs collected so far still become a stroke; only the rest of this mask
                    // is cut off.
                    if (dabs.size() >= VXCoreStackHealStrokeData::kMaxDabs) {
                        retouchSkipped("too many dabs in one stroke");
                        break;
                    }
                    addDab(x, y, radius);
                    progressLine2(
                        dabs.size() == 1
                            ? (clone ? "SXMigrationStackFactory::applyRetouchCorrections - > init clone "
                                       "stroke"
                                     : "SXMigrationStackFactory::applyRetouchCorrections - > init heal "
                                       "stroke")
                            : (clone ? "SXMigrationStackFactory::applyRetouchCorrections - > add clone "
                                       "stroke"
                                     : "SXMigrationStackFactory::applyRetouchCorrections - > add heal "
                                       "stroke"));
                }
            } else {
                // A spot without dabs is a single round one. "SizeY" is its radius as a fraction
                // of the longer side: 0.01 on 6000 pixels gives 60.
                double x = 0, y = 0, radius = 0;
                if (!spotNumber(mask, "X", &x) || !spotNumber(mask, "Y", &y) ||
                    !spotNumber(mask, "SizeY", &radius) || !normalised(x) || !normalised(y) ||
                    !(radius > 0 && radius <= 1)) {
                    retouchSkipped("a spot without \"X\" and \"Y\" from 0 to 1 and a \"SizeY\" above 0");
                    continue;
                }
                progressLine2(
                    clone ? "SXMigrationStackFactory::applyRetouchCorrections - > create clone stroke"
                          : "SXMigrationStackFactory::applyRetouchCorrections - > create heal stroke");
                addDab(x, y, radius);
            }
            if (dabs.empty()) continue;
            // Counts the strokes of all areas together. Reaching the limit ends the step with
            // success, and the strokes made so far remain.
            if (strokes >= kMaxRetouchStrokes) {
                retouchSkipped("too many spots");
                return kVXNoErr;
            }
            // Heal spots become heal strokes, which blend their source in;
            // clone spots clone strokes of the retouch group, which copy it.
            const int64_t order = stack->nextRetouchOrder();
            VXCoreStackBundle* made = nullptr;
            if (VXResult err = stack->insertBundle(
                    QString::fromLatin1(clone ? PCModel::kGroupRetouch : PCModel::kGroupHealingBrush),
                    QString::fromLatin1(clone ? PCModel::kBundleRetouchClone : PCModel::kBundleHealingStroke),
                    0, &made))
                return stackLogged(err, __LINE__);
            auto* bundle = dynamic_cast<VXCoreStackBundleHealingStroke*>(made);
            if (!bundle) return VX_LOG_EVENT(kVXErrInternal);
            ++strokes;
            bundle->setStrokeFilter(dabs, QSize(int(w), int(h)));
            bundle->setHealMode(VXCoreStackHealStrokeData::kHeal);
            bundle->setFeather(feather);
            bundle->setDestOffset100(QPointF());
            // The offset of the source from the stroke's first dab; a heal
            // spot without one is filled from its edge.
            bundle->setSourceOffset100(hasSource ? source - QPointF(dabs.front().x, dabs.front().y)
                                                 : QPointF());
            // In the order the spots come, across both groups.
            bundle->setOrder(order);
            // The spot's opacity sits on the bundle and the dabs are all painted at 1; setting it
            // in both places would apply it twice.
            bundle->setOpacity(opacity);
            progressLine2(clone ? "SXMigrationStackFactory::applyRetouchCorrections - > end clone stroke"
                                : "SXMigrationStackFactory::applyRetouchCorrections - > end heal stroke");
        }
    }
    return kVXNoErr;
}

// Turns the top left and bottom right corners by the angle about a center given as fractions, then
// brings the result into the photo as shown, in pixels. The width or height can come out as 0 or
// negative when the corners change places, so callers check or limit it.
QRectF SXMigrationStackFactory::cropRectForOrientation(QSize size, int32_t orientation, float left, float top,
                                                       float right, float bottom, float angle,
                                                       QPointF centre) {
    const float w = float(size.width()), h = float(size.height());
    QMatrix4x4 m;
    const QVector3D c(float(centre.x()) * w, float(centre.y()) * h, 0);
    // Qt applies the last call to a point first: the point moves to the origin, turns and moves
    // back. Reversing the three calls would turn about the wrong place.
    m.translate(c);
    m.rotate(angle, 0, 0, 1);
    m.translate(-c);
    const QPointF p1 = m.map(QPointF(w * left, h * top));
    const QPointF p2 = m.map(QPointF(w * right, h * bottom));
    float x = 0, y = 0, r = 0, b = 0;
    // A turn changes which corner is the top left, so each case picks its edges anew. At 6000 x
    // 4000 with orientation 6 and no angle, corners (600, 800) and (3600, 2800) give a box at
    // (1200, 600), 2000 wide and 3000 high.
    switch (sanitizedOrientation(orientation)) {
    case 3:
        x = w - float(p2.x()), y = h - float(p2.y()), r = w - float(p1.x()), b = h - float(p1.y());
        break;
    case 6:
        x = h - float(p2.y()), y = float(p1.x()), r = h - float(p1.y()), b = float(p2.x());
        break;
    case 8:
        x = float(p1.y()), y = w - float(p2.x()), r = float(p2.y()), b = w - float(p1.x());
        break;
    default:
        x = float(p1.x()), y = float(p1.y()), r = float(p2.x()), b = float(p2.y());
        break;
    }
    return QRectF(x, y, r - x, b - y);
}

VXResult SXMigrationStackFactory::applyCrop(PCStackCtrlr* stack, const SXLrMetadata& metadata,
                                            QSize photoSize) {
    const QVariantMap& crs = metadata.crs;
    if (text(crs, "isCropped") != QLatin1String("true")) return kVXNoErr;
    progressLine("SXMigrationStackFactory::applyCrop - > Applying Crop");
    // The size wanted is that of the photo as shot; the turn to the shown photo happens in
    // cropRectForOrientation.
    QSize size = photoSize;
    if (size.isEmpty()) size = QSize(readInt(crs, "pixelWidth"), readInt(crs, "pixelHeight"));
    // A size beyond any photo is not a photo's.
    if (size.width() <= 0 || size.height() <= 0 || size.width() > 1000000 || size.height() > 1000000)
        return kVXNoErr;
    const int32_t orientation = sanitizedOrientation(readInt(metadata.xmp, "orientation"));
    // The sign is reversed once here, and the same value turns the box and is stored in the crop
    // state. Changing one without the other would move the crop off its picture.
    const float angle = -float(readDouble(crs, "CropAngle"));
    const QRectF rect = cropRectForOrientation(
        size, orientation, float(readDouble(crs, "CropLeft")), float(readDouble(crs, "CropTop")),
        float(readDouble(crs, "CropRight")), float(readDouble(crs, "CropBottom")), angle, QPointF(0.5, 0.5));
    // Missing crop edges all read as 0 and give an empty box. The photo then stays uncropped, and
    // no crop bundle is made.
    if (!(rect.width() > 0) || !(rect.height() > 0)) return kVXNoErr;
    VXCoreStackBundleCrop* crop = nullptr;
    if (VXResult err = stack->makeCropBundle(&crop)) return stackLogged(err, __LINE__);
    // The box below is in the coordinates of the photo as shown, so the bundle has to know the
    // orientation it was worked out for.
    crop->setOrientation(orientation);
    // Starts from the bundle's own state and changes three fields, so that everything else in it
    // keeps its value.
    VXCoreStackCropState state = crop->cropState();
    state.enabled = true;
    state.angle = angle;
    state.cropRect = VXRectF{float(rect.x()), float(rect.y()), float(rect.width()), float(rect.height())};
    crop->setCropState(state);
    return kVXNoErr;
}

VXResult SXMigrationStackFactory::relativeTempTint(const QImage& image, float kelvin, float tint,
                                                   float* temperature, float* outTint) {
    if (!temperature || !outTint) return VX_LOG_EVENT(kVXErrInternal);
    // The raw layer measures the light of the reference (the catalog
    // application's rendering) and takes it to the settings' light: the
    // image's pixels packed as red, green, blue.
    VXRawProxyBuilder builder;
    // Conversion to a fixed 32-bit format makes the byte order below hold for any input image. A
    // null image leaves the builder without a source, and the calculation still runs.
    const QImage rgb = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    if (!rgb.isNull()) {
        const int32_t w = rgb.width(), h = rgb.height();
        // The rows are packed without gaps, which is the w * 3 stride given below; a QImage may
        // pad its rows, so each one is fetched by constScanLine. The sizes are multiplied as
        // size_t to keep large images from overflowing an int.
        std::vector<uint8_t> packed(size_t(w) * size_t(h) * 3);
        const int32_t depth = rgb.depth() / 8;
        for (int32_t y = 0; y < h; ++y) {
            const uchar* src = rgb.constScanLine(y);
            uint8_t* dst = &packed[size_t(y) * size_t(w) * 3];
            for (int32_t x = 0; x < w; ++x, src += depth, dst += 3) {
                // Stored blue, green, red, alpha.
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        }
        if (builder.setAuxRAWData(packed.data(), w, h, w * 3)) builder.setupSource(nullptr);
    }
    float t = 0, n = 0;
    builder.relativeTempTintFromKelvinTempTint(kelvin, tint, &t, &n);
    auto cut = [](float v) {
        // Non-finite results become 0, the rest is held to -1 ... 1 and cut, not rounded, to three
        // decimals: 0.1239 gives 0.123 and -0.4567 gives -0.456.
        const double clamped = std::isfinite(v) ? std::clamp(double(v), -1.0, 1.0) : 0.0;
        return float(std::trunc(clamped * 1000.0) / 1000.0);
    };
    *temperature = cut(t);
    *outTint = cut(n);
    return kVXNoErr;
}
