// The export manager's stateless services: file-name extensions, unit
// conversions and the batch folder.

#include "sxexportmgr.h"

#include "vx/core/VXLog.h"

#include "sxhostconfig.h"
#include "vx/framework/VXQtPathUtils.h"

namespace {

// 1/2.54 and 1/25.4 as single-precision values: lengths stored by earlier
// versions were converted with these, so sizes computed now match theirs.
constexpr double kInchesPerCentimeter = double(0.39370078f);
constexpr double kInchesPerMillimeter = double(0.039370079f);
constexpr double kCentimetersPerInch = double(2.54f);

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
    if (!(resolution > 0) && fromUnit != toUnit && (physical(fromUnit) || physical(toUnit))) return value;
    float pixels = value;
    switch (fromUnit) {
    case kUnitInches:
        pixels = float(double(value) * resolution);
        break;
    case kUnitCentimeters:
        pixels = float(double(value) * resolution * kInchesPerCentimeter);
        break;
    case kUnitMillimeters:
        pixels = float(double(value) * resolution * kInchesPerMillimeter);
        break;
    default:
        break;
    }
    switch (toUnit) {
    case kUnitInches:
        return float(double(pixels) / resolution);
    case kUnitCentimeters:
        return float(double(pixels) / (resolution * kInchesPerCentimeter));
    case kUnitMillimeters:
        return float(double(pixels) / (resolution * kInchesPerMillimeter));
    default:
        return pixels;
    }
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
