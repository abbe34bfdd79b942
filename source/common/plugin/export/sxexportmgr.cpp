// The export manager's stateless services: file-name extensions, unit
// conversions and the batch folder.

#include "sxexportmgr.h"

#include "vx/core/VXLength.h"
#include "vx/core/VXLog.h"

#include "sxhostconfig.h"
#include "vx/framework/VXQtPathUtils.h"

namespace {

// 2.54 as a single-precision value, as resolutions stored by earlier
// versions were converted.
constexpr double kCentimetersPerInch = double(2.54f);

// The core library's length unit of an export unit code; another code
// counts as pixels.
VXLengthUnit lengthUnit(int32_t unit) {
    switch (unit) {
    case SXExportMgr::kUnitInches:
        return VXLengthUnit::kInches;
    case SXExportMgr::kUnitCentimeters:
        return VXLengthUnit::kCentimeters;
    case SXExportMgr::kUnitMillimeters:
        return VXLengthUnit::kMillimeters;
    default:
        return VXLengthUnit::kPixels;
    }
}

} // namespace

SXExportMgr* SXExportMgr::instance() {
    static SXExportMgr manager;
    return &manager;
}

QString SXExportMgr::extensionForFileType(int32_t fileType) {
    switch (fileType) {
    case kFileTypeJPEG:
        return QStringLiteral("jpg");
    case kFileTypeTIFF:
        return QStringLiteral("tif");
    case kFileTypePSD:
        return QStringLiteral("psd");
    case kFileTypePSB:
        return QStringLiteral("psb");
    case kFileTypePNG:
        return QStringLiteral("png");
    case kFileTypeDNG:
        return QStringLiteral("dng");
    case kFileTypeVXPhoto:
        return QStringLiteral("VXPhoto");
    case kFileTypeHEIC:
        return QStringLiteral("heic");
    default:
        return QString();
    }
}

float SXExportMgr::convertLength(int32_t fromUnit, float value, int32_t toUnit, double resolution) {
    // Physical units need a resolution: without one (0, negative, not a
    // number) nothing is converted rather than divided by it.
    const auto physical = [](int32_t unit) { return unit >= kUnitInches && unit <= kUnitMillimeters; };
    if (!(resolution > 0) && (physical(fromUnit) || physical(toUnit))) return value;
    // By way of single-precision pixels with the single-precision factors,
    // as lengths stored by earlier versions were converted, so sizes
    // computed now match theirs.
    const VXLengthRules rules{resolution, VXLengthResolutionUnit::kPerInch,
                              VXLengthArithmetic::kMultiplySingle};
    const float pixels = float(VXLengthConvert(value, lengthUnit(fromUnit), VXLengthUnit::kPixels, rules));
    return float(VXLengthConvert(pixels, VXLengthUnit::kPixels, lengthUnit(toUnit), rules));
}

double SXExportMgr::convertResolution(int32_t fromUnit, double value, int32_t toUnit) {
    float ppi = float(value);
    if (fromUnit == kPixelsPerCentimeter) ppi = float(double(ppi) * kCentimetersPerInch);
    if (toUnit == kPixelsPerCentimeter) return double(ppi / 2.54f);
    return double(ppi);
}

void SXExportMgr::batchFolderPath(VXQtPath* path) {
    if (!path) return;
    const QString product = VXQtStringFromCF(SXHostConfig::sharedInstance()->productName());
    *path = VXQtPathUtils::getUserAppDataPathForProduct(product, QString(), true)
                .append(QStringLiteral("Batch"), true);
}
