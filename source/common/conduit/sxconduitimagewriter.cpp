/*
 * Writes a document, or an image file read into one, to a target path as a flat, single-layer
 * document. SXConduitWriteImage loads the source and hands it to SXConduitWriteDoc, which settles
 * the format, flattens, adjusts the depth, builds a fresh document, settles the colour profile and
 * saves. Format, depth, resolution and profile follow the options when useOptions is set, else the
 * target's extension and the source document. The written path is filled in only after a
 * successful save.
 */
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
    // An existing file passes, since only directories are refused. The parent folder must be there
    // already because none is created here: "/out/a.psd" passes when /out is a folder, "/out/"
    // doesn't.
    const QFileInfo info(path);
    if (info.isDir() || info.fileName().isEmpty()) return false;
    const QFileInfo parent(info.absolutePath());
    return parent.exists() && parent.isDir();
}

namespace {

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
        // Type 0 keeps the source's format, so the type is looked up from the source path; the
        // target's extension has no say in this branch.
        if (type == 0) type = VXImageFormatGetTypeFromPath(sourcePath.constData());
    } else {
        // Works on a copy because options is const and its profile may be needed below. Zeroing
        // the type first makes an unlisted extension such as "a.xyz" end as 0 and be refused,
        // rather than pass with the caller's type.
        SXConduitFileOptions derived(options);
        derived.mFileType = 0;
        derived.setFileTypeFromPath(target);
        type = derived.mFileType;
    }
    if (type == 0 || !writable(type)) return VXLogEvent(kVXErrFormatUnknown, __FILE__, __LINE__);
    // The document handed back holds pixels, not the edit that made them, so
    // no smart photo can be made of it here (the preferences say so where
    // it is chosen): the photo goes back as a PSD without its edits.
    if (useOptions && options.mSmartPhoto)
        VXLogWithParams(kVXLogInfo, "SXConduitWriteDoc", kVXErrNotSupported,
                        "%s: a Smart Photo PSD was asked for; a photo edited in the editor window "
                        "goes back as a PSD without its edits",
                        targetPath.constData());

    // The calls below log their own failures; the code is passed up as it is.
    VXDocOwner src(VXDocRetain(document));
    VXImageOwner flat;
    if (VXResult err = VXDocCreateFlattenedImage(src, flat.out())) return err;

    // An option of 8 gives 8 and any other number gives 16. The JPEG rule must come after this to
    // override it, and before the conversion, because the pixels, the new document and its layer
    // all use this depth.
    int32_t depth = useOptions ? (options.mBitDepth == 8 ? 8 : 16) : VXImageGetDepth(flat);
    if (type == kVXImageFormatJPEG) depth = 8; // JPEG holds 8 bits only
    VXImageOwner image;
    if (depth != VXImageGetDepth(flat)) {
        if (VXResult err = VXImageConvertToDepthWithTransparency(flat, depth, image.out())) return err;
    } else {
        // With no conversion, image and flat are the same object; the extra reference lets both
        // owners release it.
        image.reset(VXImageRetain(flat));
    }

    const VXRect bounds = VXImageGetBounds(image);
    const int32_t colorSpace = VXImageGetColorSpaceType(image);
    const int32_t unit = useOptions
                             ? (options.mResolutionUnits == 2 ? kVXDensityUnitCentimeter : kVXDensityUnitInch)
                             : VXDocGetDensityUnit(src);
    const double resolution = useOptions ? options.mResolution : VXDocGetDensityX(src);
    const double resolutionY = useOptions ? options.mResolution : VXDocGetDensityY(src);
    VXDocOwner out(VXDocCreateWithParams(bounds, colorSpace, depth, VXImageGetNumPlanes(image), unit,
                                         resolution, resolutionY));
    if (!out) return kVXErrInternal; // the create call logged why
    VXLayerOwner layer(VXLayerCreateWithParams("Background", colorSpace, depth, bounds,
                                               VXImageGetTransparency(image) ? 1 : 0, 0));
    if (!layer) return kVXErrInternal; // the create call logged why
    if (VXResult err = VXLayerSetImage(layer, image)) return err;
    if (VXResult err = VXDocAddLayer(out, layer, -1, 0)) return err;
    VXDocSetOriginalDepth(out, depth);
    if (VXMetaDataRef meta = VXDocGetMetaData(src)) VXDocSetMetaData(out, meta);

    VXColorProfileRef sourceProfile = VXDocGetColorProfile(src);
    // Without useOptions the options' profile is only the fallback for a source that has none.
    // With useOptions but no profile in the options, wanted is null and the source's profile
    // stays.
    VXColorProfileRef wanted = useOptions || !sourceProfile ? options.colorProfile() : sourceProfile;
    // The pixels are still in the source's colours, so its profile is attached before converting
    // to wanted. When the two are equal, or the source has none, wanted is attached without a
    // conversion.
    if (sourceProfile) VXDocSetColorProfile(out, sourceProfile);
    if (wanted && sourceProfile && !VXColorProfileEqual(sourceProfile, wanted)) {
        if (VXResult err = VXDocConvertColorProfile(out, wanted, 0)) return err;
    } else if (wanted) {
        VXDocSetColorProfile(out, wanted);
    }

    if (VXResult err = VXImageFormatSaveDoc(targetPath.constData(), type, nullptr, out, nullptr)) return err;
    if (written) *written = target;
    return kVXNoErr;
}

VXResult SXConduitWriteImage(const VXQtPath& source, const VXQtPath& target,
                             const SXConduitFileOptions& options, bool useOptions, VXQtPath* written) {
    if (written) *written = VXQtPath();
    // Checked here as well as in SXConduitWriteDoc, so an unusable target is refused before the
    // source is decoded.
    if (!SXConduitIsUsableOutputPath(target.toString()))
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXDocOwner doc;
    if (VXResult err = VXImageFormatCreateDocFromFile(source.toString().toUtf8().constData(), nullptr,
                                                      nullptr, doc.out()))
        return err; // logged, with the file, where it was found
    return SXConduitWriteDoc(doc, source, target, options, useOptions, written);
}
