// The develop filters over the effects layer's develop chain.

#include "vx/framework/VXCoreFilterDevelop.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "VXCoreFilterAssets.h"
#include "VXCoreFilterRegistry.h"
#include "VXCorePixels.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsCurves.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/effects/VXEffectsHDRLook.h"
#include "vx/imaging/VXColorProfile.h"

namespace {

// Each name here is used twice: the filter's constructor passes it to the base class and the
// registration list below pairs it with its factory. The raw name is also compared with
// className() in isNeutral and render to switch on automatic white balance, so the uses have to
// stay equal.
constexpr const char* kRaw = "VXCoreFilterRAWDecodeStage2";
constexpr const char* kColor = "VXCoreFilterColorEnhancer";
constexpr const char* kTone = "VXCoreFilterToneEnhancer";
constexpr const char* kAdjustRaw = "VXCoreFilterAdjustmentRaw";
constexpr const char* kAdjustNew = "VXCoreFilterAdjustmentNew";

// Painting with a colour from a filter's keys: the switch, the mode (inside
// `modes`) and the sRGB colour.
void readPaint(const VXCoreFilter& f, const char* on, const char* mode, const char* colour, int32_t modes,
               VXEffectsDevelopSettings* s) {
    // With the switch off, the paint mode and colour in the settings keep what they held. A mode
    // outside 0 to modes - 1 falls back to 0: a stored 2 is kept for the local adjustments, which
    // pass 3 modes, but becomes 0 for the colour enhancer, which passes 2.
    if (!f.paramBool(on)) return;
    const int32_t m = f.paramInt(mode);
    s->paintMode = m >= 0 && m < modes ? m : 0;
    const VXVec3F c = f.paramVXVec3F(colour);
    s->paintColor[0] = c.x;
    s->paintColor[1] = c.y;
    s->paintColor[2] = c.z;
}

// Mired steps of one relative unit about a reference light: the four units
// each side reach the Kelvin range's ends.
double miredWarm(double reference) {
    // Mired is a million divided by the Kelvin value, so a higher Kelvin is a smaller mired
    // number. The result is zero when the reference already sits at the top of the range, which
    // kelvinToRelative has to test before it divides.
    return (1e6 / reference - 1e6 / VXCoreFilterRAWDecodeStage2::kTempKelvinMax) / 4.0;
}
double miredCool(double reference) {
    return (1e6 / VXCoreFilterRAWDecodeStage2::kTempKelvinMin - 1e6 / reference) / 4.0;
}
// Kelvin tint of one relative unit.
constexpr double kTintPerUnit = 37.5;

// Grey world: gains that make the image's mean colour grey (every fourth
// pixel of every fourth row is enough for a mean).
void greyWorldGains(VXImageRef image, const VXEffectsToneCurve& curve, float gains[3]) {
    // The gains start at 1, so each early return below (too few colour planes, a row that can't be
    // read, a channel that sums to zero) leaves the white balance as it was.
    gains[0] = gains[1] = gains[2] = 1.0f;
    const VXRect b = VXImageGetBounds(image);
    // A transparency plane is not a colour plane and is taken off the count. Fewer than three
    // colour planes give no red, green and blue to balance.
    if (VXImageGetNumPlanes(image) - (VXImageGetTransparency(image) > 0 ? 1 : 0) < 3) return;
    double sum[3] = {0, 0, 0};
    // The image is read one row at a time, so memory stays at a single row however large it is.
    // Samples go through the curve's decode before they are added, so the mean is taken on decoded
    // values and not on the encoded ones.
    for (int32_t y = b.y; y < b.y + b.height; y += 4) {
        VXCorePixels row;
        if (vxReadPixels(image, VXRect{b.x, y, b.width, 1}, &row)) return;
        for (int32_t x = 0; x < row.width; x += 4)
            for (int32_t c = 0; c < 3; ++c)
                sum[c] += curve.decode(row.samples[size_t(x) * size_t(row.planes) + size_t(c)]);
    }
    const float* w = curve.lumaWeights();
    // The sums are not divided by the number of samples, because that number cancels in y / sum.
    // With weights 0.2, 0.7, 0.1 and sums 120, 100, 80, y is 24 + 70 + 8 = 102 and the gains are
    // 0.85, 1.02 and 1.275, which bring each channel to 102.
    const double y = w[0] * sum[0] + w[1] * sum[1] + w[2] * sum[2];
    // Written as a negated test so that a sum that is not a number also returns here, as do zero
    // and negative sums, before the division.
    if (!(sum[0] > 0 && sum[1] > 0 && sum[2] > 0)) return;
    for (int32_t c = 0; c < 3; ++c)
        gains[c] = float(y / sum[c]);
}

} // namespace

VXCoreFilterDevelopBase::VXCoreFilterDevelopBase(const QString& className) : VXCoreFilter(className) {}

// The answer comes from the same readSettings that render uses, so a slider added there counts
// here too. The automatic white balance gains are worked out only in render and don't show in
// these settings, hence the separate test.
bool VXCoreFilterDevelopBase::isNeutral() const {
    VXEffectsDevelopSettings s;
    readSettings(&s);
    // Automatic white balance depends on the image: never neutral.
    if (paramInt("RAWDecodeWhiteBalanceKey", 0) == kVXWBAuto && className() == QLatin1String(kRaw))
        return false;
    return VXEffectsDevelopIsNeutral(s);
}

VXResult VXCoreFilterDevelopBase::outputImage(VXCoreImage** outImage) {
    // Neutral settings give the input itself: not one sample changes.
    return outputImageOrInputWhenNeutral(outImage, isNeutral());
}

// The order matters: readSettings fills the struct first, then the scale and the automatic gains
// are laid over it. The requested rectangle is not used, and the develop chain is handed the whole
// output image.
VXResult VXCoreFilterDevelopBase::render(VXImageRef output, const VXRectF&) {
    VXImageRef input = inputVXImage(0);
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    VXEffectsDevelopSettings s;
    readSettings(&s);
    s.scale = scaleFactor();
    const auto curve = VXEffectsToneCurve::forProfile(colorProfile());
    // The measured gains multiply what is already in wbGains. readSettings writes those gains only
    // for the custom preset, so here they still hold the struct's starting values.
    if (className() == QLatin1String(kRaw) && paramInt("RAWDecodeWhiteBalanceKey", 0) == kVXWBAuto) {
        float g[3];
        greyWorldGains(input, *curve, g);
        for (int32_t c = 0; c < 3; ++c)
            s.wbGains[c] *= g[c];
    }
    // Tiles large against the local passes' margin, so little is computed
    // twice (the result does not depend on the tile size).
    VXEffectsRenderOptions options = VXEffectsGetDefaultRenderOptions();
    // A reach of 20 gives a margin of 160, so tiles become at least 960 wide and 480 high. The
    // default size is kept where it is larger.
    const int32_t margin = VXEffectsDevelopReach(s) * 6 + 40;
    options.tileWidth = std::max(options.tileWidth, 6 * margin);
    options.tileHeight = std::max(options.tileHeight, 3 * margin);
    return VXEffectsDevelopRender(input, output, s, *curve, options);
}

// ---- colour and tone (the colour-tone bundle's first item) -----------------

VXCoreFilterRAWDecodeStage2::VXCoreFilterRAWDecodeStage2()
    : VXCoreFilterDevelopBase(QString::fromLatin1(kRaw)) {}

// Zero means the preset has no light of its own. As shot, automatic, custom and unknown values all
// end there, and readSettings tests for a result above zero before it sets a Kelvin value.
float VXCoreFilterRAWDecodeStage2::presetKelvin(int32_t preset) {
    switch (preset) {
    case kVXWBDaylight:
        return 5500;
    case kVXWBCloudy:
        return 6500;
    case kVXWBShade:
        return 7500;
    case kVXWBTungsten:
        return 2850;
    case kVXWBFluorescent:
        return 3800;
    case kVXWBFlash:
        return 5900;
    default:
        return 0;
    }
}

namespace {

// A reference light inside the ranges (the default for one not finite).
void referenceLight(float kelvin, float tint, double* k, double* t) {
    *k = std::isfinite(kelvin) && kelvin > 0
             ? std::clamp(double(kelvin), double(VXCoreFilterRAWDecodeStage2::kTempKelvinMin),
                          double(VXCoreFilterRAWDecodeStage2::kTempKelvinMax))
             : double(VXCoreFilterRAWDecodeStage2::kReferenceKelvin);
    *t = std::isfinite(tint) ? std::clamp(double(tint), -150.0, 150.0) : 0.0;
}

} // namespace

// The temperature slider moves in equal mired steps from the reference light, with a different
// step on the warm and the cool side so that 4 and -4 land on the two ends of the Kelvin range.
// With a reference of 5000 K (200 mired) and a warm step of 45 mired, a temperature of 2 gives 200
// - 90 = 110 mired, about 9091 K.
void VXCoreFilterRAWDecodeStage2::relativeToKelvin(float temperature, float tint, float* kelvin,
                                                   float* kelvinTint, float referenceKelvin,
                                                   float referenceTint) {
    double refK, refT;
    referenceLight(referenceKelvin, referenceTint, &refK, &refT);
    // A value that is not finite counts as an untouched slider. The tint gets the same treatment
    // below, but there the limit is put on the result: 4 units of 37.5 are 150, the end of the
    // tint range for a reference tint of 0.
    const double t = std::isfinite(temperature) ? std::clamp(double(temperature), -4.0, 4.0) : 0.0;
    // Positive steps lower the mired value. The lower bound keeps rounding from passing the hot
    // end of the range, and the clamp after it catches what the change to float may add.
    const double mired =
        std::max(1e6 / kTempKelvinMax, 1e6 / refK - t * (t > 0 ? miredWarm(refK) : miredCool(refK)));
    *kelvin = std::clamp(float(1e6 / mired), kTempKelvinMin, kTempKelvinMax);
    *kelvinTint =
        float(std::clamp(refT + (std::isfinite(tint) ? double(tint) : 0.0) * kTintPerUnit, -150.0, 150.0));
}

// The inverse of relativeToKelvin, and it needs the same reference light to give the same numbers
// back. With a 5000 K reference and a warm step of 45 mired, 9091 K is a shift of 200 - 110 = 90
// mired, so the temperature is 2.
void VXCoreFilterRAWDecodeStage2::kelvinToRelative(float kelvin, float kelvinTint, float* temperature,
                                                   float* tint, float referenceKelvin, float referenceTint) {
    double refK, refT;
    referenceLight(referenceKelvin, referenceTint, &refK, &refT);
    // A Kelvin value that is not finite or not positive is taken as the reference itself, which
    // makes the shift 0 and the relative temperature 0. An unusable tint falls back to the
    // reference tint in the same way.
    const double k = std::isfinite(kelvin) && kelvin > 0 ? std::clamp(double(kelvin), 2000.0, 50000.0) : refK;
    const double shift = 1e6 / refK - 1e6 / k;
    // The sign of the shift picks the warm or the cool step. The step is zero when the reference
    // lies at that end of the range, and the temperature is then set to 0 instead of dividing by
    // it.
    const double step = shift > 0 ? miredWarm(refK) : miredCool(refK);
    *temperature = float(step > 0 ? std::clamp(shift / step, -4.0, 4.0) : 0.0);
    *tint = float(std::clamp(((std::isfinite(kelvinTint) ? double(kelvinTint) : refT) - refT) / kTintPerUnit,
                             -4.0, 4.0));
}

// The stored pair is the point the relative sliders start from, and the default for the Kelvin
// keys in readSettings. It is brought into range here because readSettings later divides by the
// Kelvin value.
void VXCoreFilterRAWDecodeStage2::setReferenceWhite(float kelvin, float tint) {
    double k, t;
    referenceLight(kelvin, tint, &k, &t);
    mReferenceKelvin = float(k);
    mReferenceTint = float(t);
}

// ---- camera profiles -------------------------------------------------------

namespace {

// Our own looks: a colour saturation and a contrast under the sliders'.
struct CameraLook {
    // lookNamed compares this text exactly, case included, and it is the value expected under the
    // camera profile key. Changing it would stop stored settings from finding their look.
    const char* name;
    float saturation; // 1 keeps the colours
    float contrast;   // added to the contrast slider's
    // When set, the saturation is ignored and kMonoMix fills the colour matrix.
    bool monochrome;
};
// The order here is the order in which genericCameraProfiles lists the looks. The linear profile
// has a saturation of exactly 1, so it changes only the contrast and needs no matrix.
constexpr CameraLook kLooks[] = {
    {"Neutral", 0.85f, -0.2f, false},   {"Vivid", 1.35f, 0.22f, false},
    {"Landscape", 1.18f, 0.12f, false}, {"Portrait", 0.92f, -0.12f, false},
    {"Monochrome", 0.0f, 0.1f, true},   {VXCoreFilterRAWDecodeStage2::kLinearRawProfile, 1.0f, -0.45f, false},
};
// A monochrome look's mix of red, green and blue (a panchromatic film's
// response, a little more red than luminance).
constexpr float kMonoMix[3] = {0.32f, 0.58f, 0.10f};

// The pointer leads into the constant table above, so it stays valid for the whole run and nobody
// frees it. Null means the name is not one of the built-in looks.
const CameraLook* lookNamed(const QString& name) {
    for (const CameraLook& look : kLooks)
        if (name == QLatin1String(look.name)) return &look;
    return nullptr;
}

// Guards both the folder below and the table cache. It can't be locked twice by one thread, so
// customCameraProfilesFolder, which takes it, must not be called while it is held.
std::mutex gProfilesMutex;
QString gProfilesFolder; // empty: the user's

// The name is later joined to the profile folder to make a path. Separators, "." and ".." are
// refused so that it names a file directly in that folder, and a null character because it would
// cut the path short in system calls.
bool plainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The order counts: customCameraProfilePath returns the first file it finds, so an .icc file wins
// over an .icm file with the same base name.
const QStringList& profileSuffixes() {
    static const QStringList suffixes{QStringLiteral(".icc"), QStringLiteral(".icm")};
    return suffixes;
}

// An imported profile's table over the working space's encoded colours,
// cached by file (path, size, time) and working profile.
constexpr int32_t kLookTableSize = 33;
using TableKey = std::tuple<QString, qint64, qint64, QByteArray>;
// The values are shared pointers, so a table already handed to a set of develop settings lives on
// when the cache is cleared. The working profile's bytes are in the key because the same file
// gives other numbers in another working space.
std::map<TableKey, std::shared_ptr<const VXEffectsColorTable>> gTables;

// Looks in the cache, builds the table without holding the lock, then locks again to store it. Two
// threads may therefore build the same table at once; the later one just replaces an equal table.
// Null comes back when the profile can't be read, is not RGB or can't be converted, and nothing is
// cached then, so the next call tries again.
std::shared_ptr<const VXEffectsColorTable> customLookTable(const QString& path, VXColorProfileRef working) {
    const QFileInfo info(path);
    QByteArray workingData;
    if (working) {
        size_t size = 0;
        if (const uint8_t* data = VXColorProfileGetICCData(working, &size))
            workingData = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    // Size and modification time are part of the key, so a file replaced under the same name gets
    // a new table. Without a working profile the last part is empty, and sRGB serves as the
    // working space below.
    const TableKey key{info.absoluteFilePath(), info.size(), info.lastModified().toMSecsSinceEpoch(),
                       workingData};
    {
        const std::lock_guard<std::mutex> lock(gProfilesMutex);
        if (auto it = gTables.find(key); it != gTables.end()) return it->second;
    }
    // The colours as the standard rendering gives them (sRGB) are read as
    // the profile's device colours, then brought back into the working
    // space: the standard profile's own file changes nothing.
    VXColorProfileOwner device;
    VXColorProfileOwner standard;
    if (VXColorProfileCreateStandard(kVXColorProfileSRGB, standard.out()) != kVXNoErr) return nullptr;
    VXColorProfileRef target = working ? working : standard.get();
    // The order of the tests matters: the colour space of the file's profile is asked only once
    // the file has loaded. The working space must be RGB too, as the table has three values in and
    // three out.
    if (VXColorProfileCreateFromDisk(QFile::encodeName(path).constData(), device.out()) != kVXNoErr ||
        VXColorProfileGetColorSpaceType(device.get()) != kVXColorSpaceRGB ||
        VXColorProfileGetColorSpaceType(target) != kVXColorSpaceRGB) {
        vxCoreFilterLogOnce(QStringLiteral("camera profile unreadable or not RGB: ") + path);
        return nullptr;
    }
    constexpr int32_t n = kLookTableSize;
    // 33 steps on each axis with three values each are 107,811 floats.
    std::vector<float> values(size_t(n) * n * n * 3);
    for (int32_t b = 0, i = 0; b < n; ++b)
        for (int32_t g = 0; g < n; ++g)
            for (int32_t r = 0; r < n; ++r, ++i) {
                // Red runs fastest, then green, then blue: the entry for red 1, green 2, blue 0 is
                // number 1 + 2 * 33 = 67 and starts as 1/32, 2/32, 0. Dividing by n - 1 puts the
                // last step at exactly 1.
                values[size_t(i) * 3 + 0] = float(r) / float(n - 1);
                values[size_t(i) * 3 + 1] = float(g) / float(n - 1);
                values[size_t(i) * 3 + 2] = float(b) / float(n - 1);
            }
    // In floating point, so colours outside sRGB pass through unclipped.
    const size_t count = values.size() / 3;
    // Both conversions work in place on the same buffer, so their order can't be swapped: first
    // from the working space to sRGB, then from the profile to the working space. The first is
    // left out when the working space already is sRGB, and the second doesn't run if the first
    // failed.
    if ((!VXColorProfileEqual(target, standard.get()) &&
         VXColorProfileConvertColorsFloat(target, standard.get(), values.data(), values.data(), count) !=
             kVXNoErr) ||
        VXColorProfileConvertColorsFloat(device.get(), target, values.data(), values.data(), count) !=
            kVXNoErr) {
        vxCoreFilterLogOnce(QStringLiteral("camera profile cannot be applied: ") + path);
        return nullptr;
    }
    auto table = std::make_shared<VXEffectsColorTable>();
    table->is3D = true;
    table->size = n;
    // One value that is not a number would spread to the neighbouring colours when the table is
    // interpolated, so such values become 0.
    for (float& v : values)
        if (!std::isfinite(v)) v = 0;
    table->values = std::move(values);
    const std::lock_guard<std::mutex> lock(gProfilesMutex);
    // A simple limit in place of tracking use: the cache grows to 17 tables at most, and the next
    // one to be stored empties it first.
    if (gTables.size() > 16) gTables.clear();
    gTables[key] = table;
    return table;
}

} // namespace

// The linear profile is left out of the list, but lookNamed still finds it, so it works when
// stored under the key and counts as known in isKnownCameraProfile.
QStringList VXCoreFilterRAWDecodeStage2::genericCameraProfiles() {
    QStringList names;
    for (const CameraLook& look : kLooks)
        if (QLatin1String(look.name) != QLatin1String(kLinearRawProfile))
            names << QString::fromLatin1(look.name);
    return names;
}

// A folder that was set wins, then XDG_DATA_HOME, then .local/share in the home folder. The lock
// covers only the read of the shared string. The folder is not created here and may not exist.
QString VXCoreFilterRAWDecodeStage2::customCameraProfilesFolder() {
    {
        const std::lock_guard<std::mutex> lock(gProfilesMutex);
        if (!gProfilesFolder.isEmpty()) return gProfilesFolder;
    }
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/Varnel/Camera Profiles");
}

// Tables already cached need no clearing: their keys hold the absolute file path, so files of the
// old and the new folder don't mix.
void VXCoreFilterRAWDecodeStage2::setCustomCameraProfilesFolder(const QString& folder) {
    const std::lock_guard<std::mutex> lock(gProfilesMutex);
    gProfilesFolder = folder;
}

// The folder is read again on each call, so files added or removed while the program runs show up
// at once. A folder that doesn't exist gives an empty list.
QStringList VXCoreFilterRAWDecodeStage2::customCameraProfiles() {
    QStringList names;
    const QDir dir(customCameraProfilesFolder());
    const QFileInfoList files = dir.entryInfoList(
        {QStringLiteral("*.icc"), QStringLiteral("*.icm"), QStringLiteral("*.ICC"), QStringLiteral("*.ICM")},
        QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& f : files) {
        // Only the last suffix is cut off, so "D5.studio.icc" is listed as "D5.studio".
        const QString name = f.completeBaseName();
        // Our own looks keep their names; one entry per base name.
        if (!plainName(name) || lookNamed(name) || names.contains(name)) continue;
        names << name;
    }
    return names;
}

// Drops the first word of the identifier: "Make D5 II" gives "D5 II". An identifier of one word is
// returned whole, and runs of spaces count as one.
QString VXCoreFilterRAWDecodeStage2::altIdModel(const QString& altId) {
    const QString id = altId.simplified();
    const int space = id.indexOf(QLatin1Char(' '));
    return space < 0 ? id : id.mid(space + 1);
}

// Finds imported profiles whose names contain the camera's model. The make is first removed from
// the model, whatever its case, so "Make D5" looks for "D5". Matches for the model come before
// those for the alternative name, and no profile is listed twice. If nothing is left of the model
// the list is empty, even with an alternative identifier.
QStringList VXCoreFilterRAWDecodeStage2::profileListForCamera(const QString& make, const QString& model,
                                                              const QString& altId) {
    QStringList cameras;
    QString camera = model;
    if (!make.trimmed().isEmpty()) camera.remove(make.trimmed(), Qt::CaseInsensitive);
    camera = camera.simplified();
    if (camera.isEmpty()) return {};
    cameras << camera;
    const QString other = altIdModel(altId);
    if (!other.isEmpty() && other.compare(camera, Qt::CaseInsensitive) != 0) cameras << other;
    QStringList names;
    for (const QString& c : cameras) {
        // Whole words only: the profiles of a "D5" are not those of a "D500".
        const QRegularExpression words(QStringLiteral("(^|[^0-9A-Za-z])") + QRegularExpression::escape(c) +
                                           QStringLiteral("($|[^0-9A-Za-z])"),
                                       QRegularExpression::CaseInsensitiveOption);
        for (const QString& name : customCameraProfiles())
            if (!names.contains(name) && words.match(name.simplified()).hasMatch()) names << name;
    }
    return names;
}

// Copies and opens nothing. The directory part of the file name is dropped, and the base name
// comes back only if the profile folder already lists it; otherwise the result is an empty string.
QString VXCoreFilterRAWDecodeStage2::loadCustomCameraProfiles(const QString& fileName) {
    const QString name = QFileInfo(fileName).completeBaseName();
    return customCameraProfiles().contains(name) ? name : QString();
}

// Tries .icc, .ICC, .icm and .ICM in that order and returns the first readable file. The names of
// built-in looks are refused, as in customCameraProfiles, so a file called "Vivid.icc" can't take
// the place of the look.
QString VXCoreFilterRAWDecodeStage2::customCameraProfilePath(const QString& name) {
    if (!plainName(name) || lookNamed(name)) return {};
    const QDir dir(customCameraProfilesFolder());
    for (const QString& suffix : profileSuffixes())
        for (const QString& s : {suffix, suffix.toUpper()}) {
            const QFileInfo info(dir.filePath(name + s));
            if (info.isFile() && info.isReadable()) return info.absoluteFilePath();
        }
    return {};
}

bool VXCoreFilterRAWDecodeStage2::isKnownCameraProfile(const QString& name) {
    return lookNamed(name) || !customCameraProfilePath(name).isEmpty();
}

void VXCoreFilterRAWDecodeStage2::readSettings(VXEffectsDevelopSettings* s) const {
    s->exposure = paramFloat("ToneEnhancerExposure");
    // Headroom follows a positive exposure up to 4 stops: an exposure of 5 gives 4 and a negative
    // one gives 0. The exposure itself is left alone.
    if (mHDRMerge && std::isfinite(s->exposure)) s->headroom = std::clamp(s->exposure, 0.0f, 4.0f);
    s->contrast = paramFloat("ToneEnhancerContrast");
    s->highlights = paramFloat("ToneEnhancerHilites");
    s->midtones = paramFloat("ToneEnhancerMidtones");
    s->shadows = paramFloat("ToneEnhancerShadows");
    s->whites = paramFloat("ToneEnhancerWhites");
    s->blacks = paramFloat("ToneEnhancerBlacks");
    s->clarity = paramFloat("ToneEnhancerClarity");
    s->dehaze = paramFloat("RAWDecodeDehaze");
    s->saturation = paramFloat("ColorEnhancerSaturation");
    s->sharpness = paramFloat("RAWDecodeSharpnessKey");
    s->masking = paramFloat("RAWDecodeMaskingKey");
    s->denoiseLuma = paramFloat("RAWDecodeDenoiseLuminanceKey");
    s->denoiseLumaRadius = paramFloat("RAWDecodeDenoiseLumaRadiusKey", 0.5f);
    s->denoiseChroma = paramFloat("RAWDecodeDenoiseChromaKey");
    s->denoiseChromaRadius = paramFloat("RAWDecodeDenoiseChromaRadiusKey", 0.5f);
    s->denoiseVersion = paramInt("RAWDecodeDenoiseVersionKey", 0);
    s->highlightRecovery = paramBool("RAWDecodeHighlightRecoveryV2Key");
    s->referenceKelvin = mReferenceKelvin;
    s->referenceTint = mReferenceTint;
    s->detailView = mDetailView;
    // Has to come after the contrast is read above, because a built-in look adds its own contrast
    // to the slider's.
    readCameraProfile(s);
    const int32_t preset = paramInt("RAWDecodeWhiteBalanceKey", kVXWBAsShot);
    if (const float k = presetKelvin(preset); k > 0) {
        s->kelvin = k;
    } else if (preset == kVXWBCustom) {
        // A list with fewer than three gains is ignored, and the balance stays as it was.
        const std::vector<float> gains = paramFloats("RAWDecodeCustomWBGains");
        if (gains.size() >= 3)
            for (int32_t c = 0; c < 3; ++c)
                s->wbGains[c] = gains[size_t(c)];
    }
    // The sliders move the balance on from the preset's.
    if (paramBool("RAWDecodeUseKelvinKey")) {
        // The Kelvin value replaces the light of a preset instead of adding to it. Gains from the
        // custom preset remain in wbGains beside it.
        s->kelvin = paramFloat("RAWDecodeTempKelvinKey", mReferenceKelvin);
        s->kelvinTint = paramFloat("RAWDecodeTintKelvinKey", mReferenceTint);
    } else {
        const float t = paramFloat("ColorEnhancerTemp"), m = paramFloat("ColorEnhancerTint");
        // With both sliders at zero the preset's light, or the lack of one, is left untouched.
        if (t != 0 || m != 0) {
            float k = 0, kt = 0;
            relativeToKelvin(t, m, &k, &kt, mReferenceKelvin, mReferenceTint);
            // On top of a preset's light: the two shifts add in mired (a
            // preset's light has no tint of its own).
            if (s->kelvin > 0) {
                // With a 5000 K reference (200 mired), a 6500 K preset (153.8 mired) and sliders
                // at 9091 K (110 mired), the shift is -90, which leaves 63.8 mired or about 15,660
                // K. The floor of 1 mired keeps two strong shifts from reaching zero or below,
                // where the division would fail.
                k = float(1e6 / std::max(1.0, 1e6 / s->kelvin + (1e6 / k - 1e6 / mReferenceKelvin)));
                // relativeToKelvin started from the reference tint, so taking it off leaves the
                // slider's part alone: a reference tint of 10 and a slider at 1 give 47.5, then
                // 37.5.
                kt -= mReferenceTint;
            }
            s->kelvin = k;
            s->kelvinTint = kt;
        }
    }
}

// Built-in looks are tried first, then files in the profile folder. An empty name or one that is
// not found leaves the settings as the sliders made them.
void VXCoreFilterRAWDecodeStage2::readCameraProfile(VXEffectsDevelopSettings* s) const {
    const QString name = paramString("RAWDecodeCameraProfileKey");
    if (name.isEmpty()) return;
    if (const CameraLook* look = lookNamed(name)) {
        // The sum is held to the slider's own range: 0.9 with the 0.22 of "Vivid" ends at 1.
        if (std::isfinite(s->contrast)) s->contrast = std::clamp(s->contrast + look->contrast, -1.0f, 1.0f);
        if (look->saturation == 1.0f && !look->monochrome) return;
        const float* luma = VXEffectsToneCurve::forProfile(colorProfile())->lumaWeights();
        // Each row mixes the colour's luminance with the channel itself. At a saturation of 1.35
        // and a green weight of 0.7, green keeps 1.35 - 0.245 = 1.105 of itself, and red and blue
        // each lose 0.245 of green. For a monochrome look all three rows are the same mix, which
        // adds up to 1, so greys keep their level and the three channels come out equal.
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 3; ++c)
                s->lookMatrix[r * 3 + c] = look->monochrome ? kMonoMix[c]
                                                            : (1.0f - look->saturation) * luma[c] +
                                                                  (r == c ? look->saturation : 0.0f);
        s->useLookMatrix = true;
        return;
    }
    const QString path = customCameraProfilePath(name);
    if (path.isEmpty()) {
        vxCoreFilterLogOnce(QStringLiteral("camera profile not found, standard rendering: ") + name);
        return;
    }
    s->lookTable = customLookTable(path, colorProfile());
}

// ---- colour enhancer --------------------------------------------------------

VXCoreFilterColorEnhancer::VXCoreFilterColorEnhancer()
    : VXCoreFilterDevelopBase(QString::fromLatin1(kColor)) {}

// Unlike the raw filter, which turns the temperature and tint sliders into Kelvin values, this one
// passes them on as relative values.
void VXCoreFilterColorEnhancer::readSettings(VXEffectsDevelopSettings* s) const {
    s->vibrance = paramFloat("ColorEnhancerVibrance");
    s->saturation = paramFloat("ColorEnhancerSaturation");
    s->temperature = paramFloat("ColorEnhancerTemp");
    s->tint = paramFloat("ColorEnhancerTint");
    s->protectSkin = paramBool("ColorEnhancerProtectSkin");
    s->purityHighlights = paramFloat("ColorEnhancerHilites");
    s->purityShadows = paramFloat("ColorEnhancerShadows");
    // The colour ranges, each kept once per range.
    const std::pair<const char*, float*> perRange[] = {
        {"ColorEnhancerRangeByIndex", s->rangeWidth},
        {"ColorEnhancerHueByIndex", s->rangeHue},
        {"ColorEnhancerSatByIndex", s->rangeSat},
        {"ColorEnhancerBrightnessByIndex", s->rangeBrightness}};
    for (const auto& [key, values] : perRange) {
        // The stored list may be shorter or longer than the number of ranges: missing entries keep
        // the value already in the settings, and extra ones are ignored.
        const std::vector<float> stored = paramFloats(key);
        for (size_t i = 0; i < stored.size() && i < size_t(VXEffectsDevelopSettings::kColorRanges); ++i)
            values[i] = std::isfinite(stored[i]) ? stored[i] : 0.0f;
    }
    readPaint(*this, "ColorEnhancerPaintOpacity", "ColorEnhancerPaintMode", "ColorEnhancerPaintColor", 2, s);
}

// ---- local adjustments ---------------------------------------------------------

VXCoreFilterAdjustmentRaw::VXCoreFilterAdjustmentRaw()
    : VXCoreFilterAdjustmentRaw(QString::fromLatin1(kAdjustRaw)) {}

// Lets the newer adjustment filter pass its own class name and share this class's reading of the
// settings. Both are registered with the same parameter list, so they use the same keys.
VXCoreFilterAdjustmentRaw::VXCoreFilterAdjustmentRaw(const QString& className)
    : VXCoreFilterDevelopBase(className) {}

VXCoreFilterAdjustmentNew::VXCoreFilterAdjustmentNew()
    : VXCoreFilterAdjustmentRaw(QString::fromLatin1(kAdjustNew)) {}

void VXCoreFilterAdjustmentRaw::readSettings(VXEffectsDevelopSettings* s) const {
    s->exposure = paramFloat("AdjustmentRawExposure");
    s->contrast = paramFloat("AdjustmentRawContrast");
    s->highlights = paramFloat("AdjustmentRawHilites");
    s->midtones = paramFloat("AdjustmentRawMidtones");
    s->shadows = paramFloat("AdjustmentRawShadows");
    s->whites = paramFloat("AdjustmentRawWhites");
    s->blacks = paramFloat("AdjustmentRawBlacks");
    s->clarity = paramFloat("AdjustmentRawStructure");
    s->dehaze = paramFloat("AdjustmentRawDehaze");
    s->saturation = paramFloat("AdjustmentRawSaturation");
    s->vibrance = paramFloat("AdjustmentRawVibrance");
    // The local sliders' -1 ... 1 span half the colour enhancer's range.
    s->temperature = 2.0f * paramFloat("AdjustmentRawTemp");
    s->tint = 2.0f * paramFloat("AdjustmentRawTint");
    // One slider drives two opposite effects: -0.4 gives a noise reduction of 0.4 and no grain,
    // 0.4 gives grain of 0.4 and no noise reduction. They are never on together.
    const float noise = paramFloat("AdjustmentRawNoise");
    if (std::isfinite(noise)) {
        s->denoiseLuma = std::clamp(-noise, 0.0f, 1.0f);
        s->grain = std::clamp(noise, 0.0f, 1.0f);
    }
    readPaint(*this, "AdjustmentRawPaintOpacity", "AdjustmentRawPaintMode", "AdjustmentRawPaintColor", 3, s);
}

// ---- tone enhancer ----------------------------------------------------------

VXCoreFilterToneEnhancer::VXCoreFilterToneEnhancer() : VXCoreFilterDevelopBase(QString::fromLatin1(kTone)) {}

void VXCoreFilterToneEnhancer::readSettings(VXEffectsDevelopSettings* s) const {
    // The values below go into sums and clamps, and std::clamp lets a value that is not a number
    // through, so such values are made 0 first.
    auto finite = [this](const char* key) {
        const float v = paramFloat(key);
        return std::isfinite(v) ? v : 0.0f;
    };
    s->exposure = paramFloat("ToneEnhancerExposure");
    s->contrast = paramFloat("ToneEnhancerContrast");
    s->highlights = paramFloat("ToneEnhancerHilites");
    s->shadows = paramFloat("ToneEnhancerShadows");
    s->whites = paramFloat("ToneEnhancerWhites");
    s->blacks = paramFloat("ToneEnhancerBlacks");
    s->clarity = paramFloat("ToneEnhancerClarity");
    // Detail: luminance sharpening up, edge-aware smoothing down; noise:
    // luminance noise reduction; compression: highlights brought down and
    // shadows lifted together (the tone curve's own sliders add to it).
    const float detail = std::clamp(finite("ToneEnhancerDetail"), -1.0f, 1.0f);
    s->sharpness = std::max(0.0f, detail);
    // Smoothing from a negative detail counts half and adds to the noise slider: a detail of -1
    // with noise at 0.7 makes 1.2, held to 1. A negative noise value has no effect.
    s->denoiseLuma =
        std::clamp(std::max(0.0f, -detail) * 0.5f + std::max(0.0f, finite("ToneEnhancerNoise")), 0.0f, 1.0f);
    const float compression = std::clamp(finite("ToneEnhancerCompression"), 0.0f, 1.0f);
    // With both sliders at 0, a compression of 0.5 gives highlights of -0.35 and shadows of 0.35.
    // At zero compression the slider values read above stand unchanged.
    if (compression > 0) {
        s->highlights = std::clamp(finite("ToneEnhancerHilites") - 0.7f * compression, -1.0f, 1.0f);
        s->shadows = std::clamp(finite("ToneEnhancerShadows") + 0.7f * compression, -1.0f, 1.0f);
    }
}

// The curves are applied after the develop chain, as a second pass into a new image. Without
// curves, or when they change nothing, the base class's result is returned directly.
VXResult VXCoreFilterToneEnhancer::outputImage(VXCoreImage** outImage) {
    if (!mCurves || mCurves->identity()) return VXCoreFilterDevelopBase::outputImage(outImage);
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    VXCoreImage* tonedImage = nullptr;
    if (VXResult err = VXCoreFilterDevelopBase::outputImage(&tonedImage)) return err;
    // The owner takes over the reference from the call above, so each later return releases the
    // developed image.
    VXCoreImageOwner toned(tonedImage);
    VXImageRef from = toned.get()->vxImage();
    VXImageOwner curved;
    // The curves need an image of their own: with neutral settings the developed image can be the
    // filter's input itself, which must not be written to.
    if (VXResult err = vxCreateImageLike(from, VXImageGetBounds(from), curved.out()))
        return VX_LOG_EVENT(err);
    // An empty table is passed as a null pointer, since data() of an empty vector may give a
    // pointer that must not be read. The pointers lead into mCurves, which therefore has to stay
    // unchanged until the render call returns.
    auto table = [this](size_t t) {
        return mCurves->tables[t].empty() ? nullptr : mCurves->tables[t].data();
    };
    const VXEffectsCurveTables tables{table(0), table(1), table(2), table(3)};
    if (VXResult err = VXEffectsCurvesRender(from, curved.get(), tables)) return err;
    *outImage = VXCoreImage::imageAdoptingVXImage(curved.release());
    return kVXNoErr;
}

// ---- AI noise reduction -------------------------------------------------------

VXCoreFilterDenoiseAI::VXCoreFilterDenoiseAI() : VXCoreFilter(QStringLiteral("VXCoreFilterDenoiseAI")) {}

// Hands back the input with a reference added, so the caller releases the result as it would a
// newly made image. No samples are touched here.
VXResult VXCoreFilterDenoiseAI::outputImage(VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = VXCoreRetain(inputImageAtIndex(0));
    return *outImage ? kVXNoErr : VX_LOG_EVENT(kVXErrInternal);
}

// ---- HDR look ----------------------------------------------------------------

namespace {
// Used by both outputImage and render, so the neutral test and the rendering see the same values.
// The defaults repeat those in the registration list below and have to change together with them;
// most are not zero.
VXEffectsHDRLookSettings hdrSettings(const VXCoreFilter& f) {
    VXEffectsHDRLookSettings s;
    s.compression = f.paramFloat("HDRLookCompression", 0.2f);
    s.detail = f.paramFloat("HDRLookDetail", 0.1f);
    s.clarity = f.paramFloat("HDRLookClarity", 0.3f);
    s.hilights = f.paramFloat("HDRLookHilights", 0.3f);
    s.shadows = f.paramFloat("HDRLookShadows", 0.2f);
    s.vibrance = f.paramFloat("HDRLookVibrance", 0.0f);
    s.glow = f.paramFloat("HDRLookGlow", 0.3f);
    s.grunge = f.paramFloat("HDRLookGrunge", 0.2f);
    s.scale = f.scaleFactor();
    return s;
}
} // namespace

VXCoreFilterHDRLook::VXCoreFilterHDRLook() : VXCoreFilter(QStringLiteral("VXCoreFilterHDRLook")) {}

VXResult VXCoreFilterHDRLook::outputImage(VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    VXCoreImage* input = inputImageAtIndex(0);
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    // Neutral settings return the input with a reference added, with no new image and no
    // rendering.
    if (VXEffectsHDRLookIsNeutral(hdrSettings(*this))) {
        *outImage = VXCoreRetain(input);
        return kVXNoErr;
    }
    return VXCoreFilter::outputImage(outImage);
}

VXResult VXCoreFilterHDRLook::render(VXImageRef output, const VXRectF&) {
    VXImageRef input = inputVXImage(0);
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    const VXEffectsHDRLookSettings s = hdrSettings(*this);
    const auto curve = VXEffectsToneCurve::forProfile(colorProfile());
    VXEffectsRenderOptions options = VXEffectsGetDefaultRenderOptions();
    // Wide tiles keep the overlapping borders a small part of the work: a reach of 50 asks for
    // tiles of at least 300 by 150.
    const int32_t margin = VXEffectsHDRLookReach(s);
    options.tileWidth = std::max(options.tileWidth, 6 * margin);
    options.tileHeight = std::max(options.tileHeight, 3 * margin);
    return VXEffectsHDRLookRender(input, output, s, *curve, options);
}

// ---- registration -------------------------------------------------------------

const std::vector<VXCoreFilterBuiltin>& vxCoreFilterDevelopBuiltins() {
    using P = VXCoreFilterParamSpec;
    // Shorthand for the common slider: a float with default 0 and a range of -1 to 1.
    auto unit = [](const char* key) { return P{key, "float", {0}, true, -1, 1}; };
    // Has to stand before the list of filters, which copies it for both adjustment filters while
    // it is being built. The paint mode's range of 0 to 2 matches the 3 modes that readSettings
    // passes to readPaint.
    static const std::vector<P> adjustmentParams = {P{"AdjustmentRawExposure", "float", {0}, true, -5, 5},
                                                    unit("AdjustmentRawContrast"),
                                                    unit("AdjustmentRawHilites"),
                                                    unit("AdjustmentRawMidtones"),
                                                    unit("AdjustmentRawShadows"),
                                                    unit("AdjustmentRawWhites"),
                                                    unit("AdjustmentRawBlacks"),
                                                    unit("AdjustmentRawStructure"),
                                                    unit("AdjustmentRawDehaze"),
                                                    unit("AdjustmentRawTemp"),
                                                    unit("AdjustmentRawTint"),
                                                    unit("AdjustmentRawSaturation"),
                                                    unit("AdjustmentRawVibrance"),
                                                    unit("AdjustmentRawNoise"),
                                                    P{"AdjustmentRawPaintOpacity", "bool", {0}},
                                                    P{"AdjustmentRawPaintMode", "int", {0}, true, 0, 2},
                                                    P{"AdjustmentRawPaintColor", "vec3", {1, 1, 1}}};
    // Built once, on the first call. Each factory returns an object made with new that its caller
    // has to take over. The keys must match the strings in the readSettings methods letter for
    // letter, and the ranges should follow the limits there: the raw temperature's -4 to 4 is what
    // relativeToKelvin accepts.
    static const std::vector<VXCoreFilterBuiltin> builtins = {
        {QString::fromLatin1(kRaw),
         [] { return new VXCoreFilterRAWDecodeStage2(); },
         {P{"ToneEnhancerExposure", "float", {0}, true, -5, 5},
          unit("ToneEnhancerContrast"),
          unit("ToneEnhancerHilites"),
          unit("ToneEnhancerMidtones"),
          unit("ToneEnhancerShadows"),
          unit("ToneEnhancerWhites"),
          unit("ToneEnhancerBlacks"),
          unit("ToneEnhancerClarity"),
          unit("RAWDecodeDehaze"),
          unit("ColorEnhancerSaturation"),
          P{"RAWDecodeHighlightRecoveryV2Key", "bool", {0}},
          P{"ColorEnhancerTemp", "float", {0}, true, -4, 4},
          P{"ColorEnhancerTint", "float", {0}, true, -4, 4},
          P{"RAWDecodeWhiteBalanceKey", "int", {0}, true, 0, 8},
          P{"RAWDecodeUseKelvinKey", "bool", {0}},
          P{"RAWDecodeTempKelvinKey",
            "float",
            {VXCoreFilterRAWDecodeStage2::kReferenceKelvin},
            true,
            VXCoreFilterRAWDecodeStage2::kTempKelvinMin,
            VXCoreFilterRAWDecodeStage2::kTempKelvinMax},
          P{"RAWDecodeTintKelvinKey", "float", {0}, true, -150, 150},
          P{"RAWDecodeCustomWBGains", "vec3", {1, 1, 1}},
          P{"RAWDecodeSharpnessKey", "float", {0}, true, 0, 1},
          P{"RAWDecodeMaskingKey", "float", {0}, true, 0, 1},
          P{"RAWDecodeDenoiseLuminanceKey", "float", {0}, true, 0, 1},
          P{"RAWDecodeDenoiseLumaRadiusKey", "float", {0.5}, true, 0, 1},
          P{"RAWDecodeDenoiseChromaKey", "float", {0}, true, 0, 1},
          P{"RAWDecodeDenoiseChromaRadiusKey", "float", {0.5}, true, 0, 1},
          P{"RAWDecodeDenoiseVersionKey", "int", {0}, true, 0, 1},
          P{"RAWDecodeRemoveHotPixelsKey", "bool", {0}},
          unit("RAWDecodeDistortionKey"),
          unit("RAWDecodeVignetteKey"),
          unit("RAWDecodeVignetteMidPointKey"),
          P{"RAWDecodeDefringePurpleKey", "float", {0}, true, 0, 1},
          P{"RAWDecodeDefringeGreenKey", "float", {0}, true, 0, 1},
          P{"RAWDecodeCameraProfileKey", "string", {}, false, 0, 0, ""}}},
        {QString::fromLatin1(kColor),
         [] { return new VXCoreFilterColorEnhancer(); },
         {unit("ColorEnhancerVibrance"), unit("ColorEnhancerSaturation"),
          P{"ColorEnhancerTemp", "float", {0}, true, -4, 4},
          P{"ColorEnhancerTint", "float", {0}, true, -4, 4},
          P{"ColorEnhancerHilites", "float", {0}, true, 0, 1},
          P{"ColorEnhancerShadows", "float", {0}, true, 0, 1}, P{"ColorEnhancerProtectSkin", "bool", {0}},
          P{"ColorEnhancerPaintOpacity", "bool", {0}}, P{"ColorEnhancerPaintMode", "int", {0}, true, 0, 1},
          P{"ColorEnhancerPaintColor", "vec3", {1, 1, 1}},
          P{"ColorEnhancerColorIndex", "int", {0}, true, 0, 8},
          P{"ColorEnhancerRange", "float", {0}, true, -1, 1, nullptr, "ColorEnhancerColorIndex", 9},
          P{"ColorEnhancerHue", "float", {0}, true, -1, 1, nullptr, "ColorEnhancerColorIndex", 9},
          P{"ColorEnhancerSat", "float", {0}, true, -1, 1, nullptr, "ColorEnhancerColorIndex", 9},
          P{"ColorEnhancerBrightness", "float", {0}, true, -1, 1, nullptr, "ColorEnhancerColorIndex", 9}}},
        {QString::fromLatin1(kTone),
         [] { return new VXCoreFilterToneEnhancer(); },
         {P{"ToneEnhancerExposure", "float", {0}, true, -5, 5}, unit("ToneEnhancerContrast"),
          unit("ToneEnhancerHilites"), unit("ToneEnhancerShadows"), unit("ToneEnhancerWhites"),
          unit("ToneEnhancerBlacks"), unit("ToneEnhancerDetail"), unit("ToneEnhancerNoise"),
          unit("ToneEnhancerClarity"), P{"ToneEnhancerCompression", "float", {0}, true, 0, 1}}},
        {QString::fromLatin1(kAdjustRaw), [] { return new VXCoreFilterAdjustmentRaw(); }, adjustmentParams},
        {QString::fromLatin1(kAdjustNew), [] { return new VXCoreFilterAdjustmentNew(); }, adjustmentParams},
        {QStringLiteral("VXCoreFilterDenoiseAI"),
         [] { return new VXCoreFilterDenoiseAI(); },
         {P{"LumaAmount", "float", {0.5}, true, 0, 1}, P{"ColorAmount", "float", {1}, true, 0, 1},
          P{"DetailAmount", "float", {0.25}, true, 0, 1}, P{"SharpenAmount", "float", {0.2}, true, 0, 1},
          P{"SharpenDetail", "float", {0.5}, true, 0, 1},
          P{"SharpenThreshold", "float", {10}, true, 0, 100}}},
        {QStringLiteral("VXCoreFilterHDRLook"),
         [] { return new VXCoreFilterHDRLook(); },
         {P{"HDRLookCompression", "float", {0.2}, true, 0, 1},
          P{"HDRLookDetail", "float", {0.1}, true, -1, 1}, P{"HDRLookClarity", "float", {0.3}, true, -1, 1},
          P{"HDRLookHilights", "float", {0.3}, true, -1, 1}, P{"HDRLookShadows", "float", {0.2}, true, -1, 1},
          unit("HDRLookVibrance"), P{"HDRLookGlow", "float", {0.3}, true, -1, 1},
          P{"HDRLookGrunge", "float", {0.2}, true, -1, 1}}},
    };
    // The list is static, so the reference stays valid after the call.
    return builtins;
}
