#include "vx/framework/VXExploreLensCorrection.h"

#include <QDataStream>
#include <QIODevice>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"

namespace {

constexpr quint32 kMagic = 0x56584c43; // "VXLC"
constexpr quint16 kVersion = 1;

} // namespace

VXResult VXExploreMetadataCreateLensCorrectionData(const VXExploreMetadata& metadata, QByteArray* data) {
    if (!data) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    data->clear();
    const bool hasCamera = !metadata.make.isEmpty() || !metadata.model.isEmpty();
    if (!hasCamera || metadata.lensModel.isEmpty()) return kVXNoErr;
    QDataStream out(data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << kMagic << kVersion << metadata.make << metadata.model << metadata.lensMake << metadata.lensModel;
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
        in >> read.cameraMake >> read.cameraModel >> read.lensMake >> read.lensModel;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || !in.atEnd())
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    *out = read;
    return kVXNoErr;
}
