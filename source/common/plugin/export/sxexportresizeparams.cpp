/*
 * Works out the pixel size of an exported photo from one resize rule, and also copies, stores and
 * describes the settings of that rule. targetSize picks the rule by mType and either answers
 * itself or passes the photo's rectangle to a sizeFor method. Lengths in physical units become
 * pixels through the resolution, and each computed side passes toSide, so a value that does not
 * fit gives an error and leaves the output unwritten. Nothing here tests mEnabled when sizing: the
 * caller decides whether resizing applies.
 */
#include "sxexportresizeparams.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

#include "sxexportjson.h"
#include "sxexportmgr.h"
#include "vx/core/VXLog.h"

using namespace SXExportJson;

namespace {

// A computed side as a whole pixel count; false when it is not finite or
// does not fit (a stored preset may hold any number).
bool toSide(double value, int32_t* side) {
    // Finiteness and range are tested before the cast, since converting a double that does not fit
    // an int32 is undefined. Zero passes, so the dimensions rule tests for it separately. The cast
    // drops any fraction, which is why callers round first.
    if (!std::isfinite(value) || value < 0 || value > double(std::numeric_limits<int32_t>::max()))
        return false;
    *side = int32_t(value);
    return true;
}

// Halves away from zero, as std::round does.
double roundD(double value) {
    return std::round(value);
}
// Used for the side derived from the aspect ratio. Rounding in double instead could give a
// neighbouring pixel when the value lies very close to a half.
float roundF(float value) {
    return std::round(value);
}

// Six significant digits without trailing zeros: 300 gives "300", 29.7 gives "29.7", but 1234567
// gives "1.23457e+06".
QString number(double value) {
    return QString::number(value, 'g', 6);
}

} // namespace

// Fields are copied one by one, so a field added to the class must be added here as well as in
// fromJson and toJson, or copies silently get its default.
SXExportResizeParams* SXExportResizeParams::copy() const {
    auto* params = new SXExportResizeParams();
    params->mEnabled = mEnabled;
    params->mExpanded = mExpanded;
    params->mType = mType;
    params->mDontEnlarge = mDontEnlarge;
    params->mRotateToMatch = mRotateToMatch;
    params->mResolution = mResolution;
    params->mResUnits = mResUnits;
    params->mLockProportions = mLockProportions;
    params->mLongEdge = mLongEdge;
    params->mLongEdgeUnits = mLongEdgeUnits;
    params->mShortEdge = mShortEdge;
    params->mShortEdgeUnits = mShortEdgeUnits;
    params->mPercentage = mPercentage;
    params->mMegapixels = mMegapixels;
    params->mCrop = mCrop;
    params->mWidth = mWidth;
    params->mHeight = mHeight;
    params->mDimensionUnits = mDimensionUnits;
    return params;
}

// Numbers are taken as stored, without range checks, and no content makes the read fail; the
// sizing methods refuse bad values when they are used.
VXResult SXExportResizeParams::fromJson(const QJsonObject& json) {
    mEnabled = readBool(json, "enabled", false);
    mExpanded = readBool(json, "expanded", false);
    mType = readInt(json, "type", kRuleDimensions);
    mDontEnlarge = readBool(json, "dontEnlarge", false);
    mRotateToMatch = readBool(json, "rotateToMatch", false);
    mDimensionUnits = readInt(json, "dimensionUnits", 1);
    mResolution = readDouble(json, "resolution", 300);
    mResUnits = readInt(json, "resUnits", 1);
    mLockProportions = readBool(json, "lockProportions", true);
    mLongEdge = readDouble(json, "resizeByLongEdge", 0);
    mLongEdgeUnits = readInt(json, "resizeByLongEdgeUnits", 1);
    mShortEdge = readDouble(json, "resizeByShortEdge", 0);
    mShortEdgeUnits = readInt(json, "resizeByShortEdgeUnits", 1);
    mPercentage = readDouble(json, "percentage", 100);
    mMegapixels = readInt(json, "megapixels", 0);
    mCrop = readInt(json, "crop", 0);
    // The exception to missing keys being assigned: without this object, width and height keep
    // what they held, because toJson leaves it out for rules that do not use them. When the object
    // is there, a missing side reads 0.
    if (json.contains(QLatin1String("fixedDimensions"))) {
        const QJsonObject fixed = readObject(json, "fixedDimensions");
        mWidth = readFloat(fixed, "width", 0);
        mHeight = readFloat(fixed, "height", 0);
    }
    return kVXNoErr;
}

QJsonObject SXExportResizeParams::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("enabled"), mEnabled);
    json.insert(QStringLiteral("expanded"), mExpanded);
    json.insert(QStringLiteral("dontEnlarge"), mDontEnlarge);
    json.insert(QStringLiteral("rotateToMatch"), mRotateToMatch);
    json.insert(QStringLiteral("lockProportions"), mLockProportions);
    json.insert(QStringLiteral("type"), mType);
    json.insert(QStringLiteral("dimensionUnits"), mDimensionUnits);
    json.insert(QStringLiteral("resUnits"), mResUnits);
    json.insert(QStringLiteral("resizeByLongEdgeUnits"), mLongEdgeUnits);
    json.insert(QStringLiteral("resizeByShortEdgeUnits"), mShortEdgeUnits);
    json.insert(QStringLiteral("megapixels"), mMegapixels);
    json.insert(QStringLiteral("crop"), mCrop);
    json.insert(QStringLiteral("resolution"), mResolution);
    json.insert(QStringLiteral("resizeByLongEdge"), mLongEdge);
    json.insert(QStringLiteral("resizeByShortEdge"), mShortEdge);
    json.insert(QStringLiteral("percentage"), mPercentage);
    // Only these three rules read the width and height. A preset saved under another rule, such as
    // long edge, therefore does not carry them.
    if (mType == kRuleDimensions || mType == kRuleWidth || mType == kRuleHeight) {
        QJsonObject fixed;
        fixed.insert(QStringLiteral("width"), double(mWidth));
        fixed.insert(QStringLiteral("height"), double(mHeight));
        json.insert(QStringLiteral("fixedDimensions"), fixed);
    }
    return json;
}

// Brings the stored resolution to pixels per inch whatever unit it was entered in: 100 pixels per
// centimetre gives 254.
double SXExportResizeParams::pixelsPerInch() const {
    return SXExportMgr::convertResolution(mResUnits, mResolution, SXExportMgr::kPixelsPerInch);
}

// The value is narrowed to float on the way in. A length of 10 inches at 300 pixels per inch gives
// 3000 pixels.
float SXExportResizeParams::lengthInPixels(double value, int32_t unit) const {
    return SXExportMgr::convertLength(unit, float(value), SXExportMgr::kUnitPixels, pixelsPerInch());
}

// Returns false only for an unknown unit. A side that is not finite or is far too large comes back
// as -1 with true, so callers must check the values too. The range test needs the codes of the
// physical units to lie from kUnitInches to kUnitMillimeters.
bool SXExportResizeParams::fixedDimensions(int64_t* width, int64_t* height) const {
    double w = 0, h = 0;
    if (mDimensionUnits == SXExportMgr::kUnitPixels) {
        w = roundD(double(mWidth));
        h = roundD(double(mHeight));
    } else if (mDimensionUnits >= SXExportMgr::kUnitInches &&
               mDimensionUnits <= SXExportMgr::kUnitMillimeters) {
        // Physical lengths are cut to whole pixels while pixel lengths are rounded: 2.5 inches at
        // 301 pixels per inch is 752.5 and gives 752, but 752.5 entered as pixels gives 753.
        w = std::trunc(double(lengthInPixels(mWidth, mDimensionUnits)));
        h = std::trunc(double(lengthInPixels(mHeight, mDimensionUnits)));
    } else {
        return false;
    }
    // Beyond any image: kept out of the int64 range so the cast is defined.
    constexpr double kLimit = 1e15;
    *width = std::isfinite(w) && std::fabs(w) < kLimit ? int64_t(w) : -1;
    *height = std::isfinite(h) && std::fabs(h) < kLimit ? int64_t(h) : -1;
    return true;
}

VXResult SXExportResizeParams::targetSize(const VXRect& photo, VXRect* out) const {
    if (!out) return VX_LOG_EVENT(kVXErrNullObject);
    switch (mType) {
    case kRuleNone:
        // Not logged, unlike the failures below: having no rule is an ordinary setting, and the
        // caller learns from the code that there is no target size.
        return kVXErrNotSupported;
    case kRuleDimensions: {
        int64_t w = 0, h = 0;
        if (!fixedDimensions(&w, &h)) return VX_LOG_EVENT(kVXErrNotSupported);
        // The crop mode is only validated. Fill and fit give the same box, so a 6000 x 4000 photo
        // with 1000 x 1000 set yields 1000 x 1000 either way, and placing the photo in that box is
        // left to the caller.
        if (mCrop != kCropFill && mCrop != kCropFit) return VX_LOG_EVENT(kVXErrNotSupported);
        int32_t width = 0, height = 0;
        // The sign test catches zero as well as the -1 that fixedDimensions gives for an unusable
        // side.
        if (w <= 0 || h <= 0 || !toSide(double(w), &width) || !toSide(double(h), &height))
            return VX_LOG_EVENT(kVXErrBadArgument);
        // The photo keeps its size only when it is smaller on both sides. For a 1000 x 1000 box,
        // 800 x 600 stays 800 x 600, but 800 x 1200 gets the box. The other rules do not look at
        // mDontEnlarge.
        if (mDontEnlarge && photo.width < width && photo.height < height) {
            *out = VXRect{0, 0, photo.width, photo.height};
            return kVXNoErr;
        }
        *out = VXRect{0, 0, width, height};
        return kVXNoErr;
    }
    case kRuleLongEdge:
    case kRuleShortEdge:
        return sizeForEdge(photo, mType == kRuleLongEdge, out);
    case kRuleWidth:
    case kRuleHeight:
        return sizeForWidthOrHeight(photo, mType == kRuleWidth, out);
    case kRuleMegapixels:
        return sizeForMegapixels(photo, out);
    case kRulePercentage:
        return sizeForPercentage(photo, out);
    default:
        // A stored type outside the known rules counts as success and leaves the output as the
        // caller set it.
        return kVXNoErr;
    }
}

// Sets one side to the edge length and derives the other from the photo's proportions. For a 4000
// x 6000 photo and a long edge of 2000 pixels, the height becomes 2000 and the width 2000 / 6000 *
// 4000 = 1333.33, rounded to 1333.
VXResult SXExportResizeParams::sizeForEdge(const VXRect& photo, bool longEdge, VXRect* out) const {
    if (!out) return VX_LOG_EVENT(kVXErrNullObject);
    // Written as a negated comparison so that a NaN resolution is refused too. The empty-photo
    // test also keeps the divisions below from dividing by zero.
    if (!(mResolution > 0) || VXRectEmpty(photo)) return VX_LOG_EVENT(kVXErrBadArgument);
    const double edge = double(longEdge ? lengthInPixels(mLongEdge, mLongEdgeUnits)
                                        : lengthInPixels(mShortEdge, mShortEdgeUnits));
    const double pw = photo.width, ph = photo.height;
    // The long edge of a portrait photo, or the short edge of a landscape
    // one, is its height; a square photo takes the edge on its width.
    const bool onHeight = longEdge ? photo.width < photo.height : photo.width > photo.height;
    int32_t width = 0, height = 0;
    bool ok = false;
    if (onHeight)
        ok = toSide(roundD(edge), &height) && toSide(double(roundF(float(edge / ph * pw))), &width);
    else
        ok = toSide(roundD(edge), &width) && toSide(double(roundF(float(edge / pw * ph))), &height);
    if (!ok) return VX_LOG_EVENT(kVXErrBadArgument);
    *out = VXRect{0, 0, width, height};
    return kVXNoErr;
}

// Takes the side named by the rule from the fixed dimensions and derives the other: width 1500 on
// a 6000 x 4000 photo gives 1500 / 6000 * 4000 = 1000 for the height.
VXResult SXExportResizeParams::sizeForWidthOrHeight(const VXRect& photo, bool widthRule, VXRect* out) const {
    if (!out) return VX_LOG_EVENT(kVXErrNullObject);
    if (!(mResolution > 0) || VXRectEmpty(photo)) return VX_LOG_EVENT(kVXErrBadArgument);
    int64_t w = 0, h = 0;
    if (!fixedDimensions(&w, &h)) w = h = 0;
    int32_t width = 0, height = 0;
    bool ok = false;
    // The stored value of the side not named by the rule is ignored, even when it is unusable. A
    // -1 on the named side is refused by toSide.
    if (widthRule)
        ok = toSide(double(w), &width) &&
             toSide(double(roundF(float(w) / float(photo.width) * float(photo.height))), &height);
    else
        ok = toSide(double(h), &height) &&
             toSide(double(roundF(float(h) / float(photo.height) * float(photo.width))), &width);
    if (!ok) return VX_LOG_EVENT(kVXErrBadArgument);
    *out = VXRect{0, 0, width, height};
    return kVXNoErr;
}

VXResult SXExportResizeParams::sizeForMegapixels(const VXRect& photo, VXRect* out) const {
    if (!out) return VX_LOG_EVENT(kVXErrNullObject);
    // The megapixels themselves are checked (not the percentage field), and
    // the pixel count is formed in 64 bits: a 50 000 x 50 000 photo has more
    // pixels than an int32 holds.
    if (mMegapixels <= 0 || VXRectEmpty(photo)) return VX_LOG_EVENT(kVXErrBadArgument);
    const int64_t pixels = int64_t(photo.width) * int64_t(photo.height);
    // The area ratio is spread over two sides, hence the square root. A 6000 x 4000 photo has 24
    // megapixels; for a target of 6 the factor is sqrt(6 / 24) = 0.5, giving 3000 x 2000. A factor
    // above 1 enlarges the photo.
    const double factor = std::sqrt(double(mMegapixels) / (double(pixels) / 1000000.0));
    int32_t width = 0, height = 0;
    if (!toSide(roundD(photo.width * factor), &width) || !toSide(roundD(photo.height * factor), &height))
        return VX_LOG_EVENT(kVXErrBadArgument);
    *out = VXRect{0, 0, width, height};
    return kVXNoErr;
}

VXResult SXExportResizeParams::sizeForPercentage(const VXRect& photo, VXRect* out) const {
    if (!out) return VX_LOG_EVENT(kVXErrNullObject);
    // Accepts percentages above 0 up to and including 400; NaN fails both comparisons and is
    // refused as well.
    if (!(mPercentage > 0 && mPercentage <= 400) || VXRectEmpty(photo))
        return VX_LOG_EVENT(kVXErrBadArgument);
    int32_t width = 0, height = 0;
    // Each side is scaled and rounded on its own, so the proportions can shift by a fraction of a
    // pixel: 150 percent of 1001 x 1000 is 1501.5 x 1500 and gives 1502 x 1500.
    if (!toSide(roundD(photo.width * mPercentage / 100.0), &width) ||
        !toSide(roundD(photo.height * mPercentage / 100.0), &height))
        return VX_LOG_EVENT(kVXErrBadArgument);
    *out = VXRect{0, 0, width, height};
    return kVXNoErr;
}

// Builds a one-line summary from the stored values, not from a computed size, so it needs no
// photo: a long edge of 2000 pixels reads "2000px Long Side @ 300 ppi". Only the unit names are
// translated; the other words are fixed.
QString SXExportResizeParams::description() const {
    const QString res = number(mResolution);
    const QString resUnit = resolutionUnitText(mResUnits);
    switch (mType) {
    case kRuleDimensions:
        return QStringLiteral("%1%2 x %3%4 @ %5 %6")
            .arg(number(mWidth), unitText(mDimensionUnits), number(mHeight), unitText(mDimensionUnits), res,
                 resUnit);
    case kRuleLongEdge:
        return QStringLiteral("%1%2 Long Side @ %3 %4")
            .arg(number(mLongEdge), unitText(mLongEdgeUnits), res, resUnit);
    case kRuleShortEdge:
        return QStringLiteral("%1%2 Short Side @ %3 %4")
            .arg(number(mShortEdge), unitText(mShortEdgeUnits), res, resUnit);
    case kRuleWidth:
        return QStringLiteral("%1%2 Width @ %3 %4")
            .arg(number(mWidth), unitText(mDimensionUnits), res, resUnit);
    case kRuleHeight:
        return QStringLiteral("%1%2 Height @ %3 %4")
            .arg(number(mHeight), unitText(mDimensionUnits), res, resUnit);
    case kRuleMegapixels:
        return QStringLiteral("%1 Megapixels @ %2 %3").arg(QString::number(mMegapixels), res, resUnit);
    case kRulePercentage:
        // The percent sign after %1 is not followed by a digit, so Qt keeps it as text: 50 gives
        // "50% @ 300 ppi".
        return QStringLiteral("%1% @ %2 %3").arg(number(mPercentage), res, resUnit);
    default:
        return QString();
    }
}

// The text is looked up on each call, so it follows the translator installed at that moment. The
// context name must match the one in the translation files, or the English text is shown. An
// unknown unit gives an empty string, and description then shows the bare number.
QString SXExportResizeParams::unitText(int32_t unit) {
    switch (unit) {
    case SXExportMgr::kUnitPixels:
        return QCoreApplication::translate("SXExportResizeParams", "px");
    case SXExportMgr::kUnitInches:
        return QCoreApplication::translate("SXExportResizeParams", "in");
    case SXExportMgr::kUnitCentimeters:
        return QCoreApplication::translate("SXExportResizeParams", "cm");
    case SXExportMgr::kUnitMillimeters:
        return QCoreApplication::translate("SXExportResizeParams", "mm");
    default:
        return QString();
    }
}

QString SXExportResizeParams::resolutionUnitText(int32_t unit) {
    switch (unit) {
    case SXExportMgr::kPixelsPerInch:
        return QCoreApplication::translate("SXExportResizeParams", "ppi");
    case SXExportMgr::kPixelsPerCentimeter:
        return QCoreApplication::translate("SXExportResizeParams", "ppcm");
    default:
        return QString();
    }
}
