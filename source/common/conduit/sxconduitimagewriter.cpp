#include "sxconduitimagewriter.h"

#include <QDir>
#include <QFileInfo>

#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

bool SXConduitIsUsableOutputPath(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
    for (QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    const QFileInfo info(path);
    if (info.isDir() || info.fileName().isEmpty()) return false;
    const QFileInfo parent(info.absolutePath());
    return parent.exists() && parent.isDir();
}

namespace {

template <typename T, void (*Release)(T)> struct Held {
    T ref = nullptr;
    ~Held() {
        if (ref) Release(ref);
    }
};

bool writable(int32_t type) {
    for (const VXImageFormatDesc& d : VXImageFormatGetImageFormatDescs())
        if (d.type == type) return d.canWrite;
    return false;
}

} // namespace

VXResult SXConduitWriteDoc(VXDocRef document, const VXQtPath& source, const VXQtPath& target,
                           const SXConduitFileOptions& options, bool useOptions, VXQtPath* written) {
    if (written) *written = VXQtPath();
    if (!document) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (!SXConduitIsUsableOutputPath(target.toString()))
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QByteArray sourcePath = source.toString().toUtf8();
    const QByteArray targetPath = target.toString().toUtf8();

    int32_t type = 0;
    if (useOptions) {
        type = options.mFileType;
        if (type == 0) type = VXImageFormatGetTypeFromPath(sourcePath.constData());
    } else {
        SXConduitFileOptions derived(options);
        derived.mFileType = 0;
        derived.setFileTypeFromPath(target);
        type = derived.mFileType;
    }
    if (type == 0 || !writable(type)) return VXLogEvent(kVXErrFormatUnknown, __FILE__, __LINE__);

    Held<VXDocRef, VXDocRelease> src;
    src.ref = VXDocRetain(document);
    Held<VXImageRef, VXImageRelease> flat;
    if (VXResult err = VXDocCreateFlattenedImage(src.ref, &flat.ref))
        return VXLogEvent(err, __FILE__, __LINE__);

    int32_t depth = useOptions ? (options.mBitDepth == 8 ? 8 : 16) : VXImageGetDepth(flat.ref);
    if (type == kVXImageFormatJPEG) depth = 8; // JPEG holds 8 bits only
    Held<VXImageRef, VXImageRelease> image;
    if (depth != VXImageGetDepth(flat.ref)) {
        if (VXResult err = VXImageConvertToDepthWithTransparency(flat.ref, depth, &image.ref))
            return VXLogEvent(err, __FILE__, __LINE__);
    } else {
        image.ref = VXImageRetain(flat.ref);
    }

    const VXRect bounds = VXImageGetBounds(image.ref);
    const int32_t colorSpace = VXImageGetColorSpaceType(image.ref);
    const int32_t unit = useOptions
                             ? (options.mResolutionUnits == 2 ? kVXDensityUnitCentimeter : kVXDensityUnitInch)
                             : VXDocGetDensityUnit(src.ref);
    const double resolution = useOptions ? options.mResolution : VXDocGetDensityX(src.ref);
    const double resolutionY = useOptions ? options.mResolution : VXDocGetDensityY(src.ref);
    Held<VXDocRef, VXDocRelease> out;
    out.ref = VXDocCreateWithParams(bounds, colorSpace, depth, VXImageGetNumPlanes(image.ref), unit,
                                    resolution, resolutionY);
    if (!out.ref) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    Held<VXLayerRef, VXLayerRelease> layer;
    layer.ref = VXLayerCreateWithParams("Background", colorSpace, depth, bounds,
                                        VXImageGetTransparency(image.ref) ? 1 : 0, 0);
    if (!layer.ref) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    if (VXResult err = VXLayerSetImage(layer.ref, image.ref)) return VXLogEvent(err, __FILE__, __LINE__);
    if (VXResult err = VXDocAddLayer(out.ref, layer.ref, -1, 0)) return VXLogEvent(err, __FILE__, __LINE__);
    VXDocSetOriginalDepth(out.ref, depth);
    if (VXMetaDataRef meta = VXDocGetMetaData(src.ref)) VXDocSetMetaData(out.ref, meta);

    VXColorProfileRef sourceProfile = VXDocGetColorProfile(src.ref);
    VXColorProfileRef wanted = useOptions || !sourceProfile ? options.colorProfile() : sourceProfile;
    if (sourceProfile) VXDocSetColorProfile(out.ref, sourceProfile);
    if (wanted && sourceProfile && !VXColorProfileEqual(sourceProfile, wanted)) {
        if (VXResult err = VXDocConvertColorProfile(out.ref, wanted, 0))
            return VXLogEvent(err, __FILE__, __LINE__);
    } else if (wanted) {
        VXDocSetColorProfile(out.ref, wanted);
    }

    if (VXResult err = VXImageFormatSaveDoc(targetPath.constData(), type, nullptr, out.ref, nullptr))
        return VXLogEvent(err, __FILE__, __LINE__);
    if (written) *written = target;
    return kVXNoErr;
}

VXResult SXConduitWriteImage(const VXQtPath& source, const VXQtPath& target,
                             const SXConduitFileOptions& options, bool useOptions, VXQtPath* written) {
    if (written) *written = VXQtPath();
    if (!SXConduitIsUsableOutputPath(target.toString()))
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    Held<VXDocRef, VXDocRelease> doc;
    if (VXResult err = VXImageFormatCreateDocFromFile(source.toString().toUtf8().constData(), nullptr,
                                                      nullptr, &doc.ref))
        return VXLogEvent(err, __FILE__, __LINE__);
    return SXConduitWriteDoc(doc.ref, source, target, options, useOptions, written);
}
