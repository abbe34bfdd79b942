/*
 * Packs the camera and lens facts of a photo's metadata into a small versioned binary record and
 * reads such a record back. Writer and reader share the magic number, the version and the field
 * order, so the three change together. Empty data is a valid record in both directions and means
 * that the camera or the lens is not known.
 */
#include "vx/framework/VXExploreLensCorrection.h"

#include <QDataStream>
#include <QIODevice>

#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"

namespace {

constexpr quint32 kMagic = 0x56584c43; // "VXLC"
// 2: the focal length and f-number follow the names.
constexpr quint16 kVersion = 2;

// The number a metadata text starts with after `prefix` ("10 mm", "f/5.6"):
// 0 when it has none, or one that is not a positive finite number.
double leadingNumber(const QString& text, const QString& prefix) {
    QString t = text.trimmed();
    if (!prefix.isEmpty() && t.startsWith(prefix, Qt::CaseInsensitive)) t = t.mid(prefix.size());
    // Only the leading digits and points are converted: "18-55 mm" gives 18, while "1.2.3" fails
    // the conversion and gives 0.
    int end = 0;
    while (end < t.size() && (t.at(end).isDigit() || t.at(end) == QLatin1Char('.')))
        ++end;
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    return ok && std::isfinite(v) && v > 0 ? v : 0;
}

} // namespace

VXResult VXExploreMetadataCreateLensCorrectionData(const VXExploreMetadata& metadata, QByteArray* data) {
    if (!data) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    data->clear();
    const bool hasCamera = !metadata.make.isEmpty() || !metadata.model.isEmpty();
    if (!hasCamera || metadata.lensModel.isEmpty()) return kVXNoErr;
    QDataStream out(data, QIODevice::WriteOnly);
    // Pinned on both sides, so the bytes do not depend on the Qt release that runs.
    out.setVersion(QDataStream::Qt_5_15);
    out << kMagic << kVersion << metadata.make << metadata.model << metadata.lensMake << metadata.lensModel
        << leadingNumber(metadata.focalLengthString, QString())
        << leadingNumber(metadata.apertureString, QStringLiteral("f/"));
    return kVXNoErr;
}

VXResult VXExploreLensCorrectionDataRead(const QByteArray& data, VXExploreLensCorrectionData* out) {
    if (!out) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *out = VXExploreLensCorrectionData();
    if (data.isEmpty()) return kVXNoErr;
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0;
    quint16 version = 0;
    VXExploreLensCorrectionData read;
    in >> magic >> version;
    if (in.status() == QDataStream::Ok && magic == kMagic && version == kVersion)
        in >> read.cameraMake >> read.cameraModel >> read.lensMake >> read.lensModel >> read.focalLength >>
            read.fNumber;
    // Zero passes, since the writer stores it for a number it could not read; NaN, infinity and
    // negatives are refused.
    const auto number = [](double v) { return std::isfinite(v) && v >= 0; };
    // Bytes left over after the last field are refused as well. The caller's record then stays at
    // its defaults, because the fields were read into a local one.
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || !in.atEnd() ||
        !number(read.focalLength) || !number(read.fNumber))
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    *out = read;
    return kVXNoErr;
}
