#include "VXCoreStackDocSave.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "GXStackCtrlr.h"
#include "SXQuickExport.h"
#include "VXCoreDocExporter.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXExportCacheMgr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXNDService.h"
#include "sxhostconfig.h"
#include "sxsettings.h"

namespace {

// The render id of full-size saves: the stacks keep no preview levels for it.
const char* const kSaveRenderID = "VXCoreStackDocSave";

// A full-size render as the document's pixels: the stacks render in their
// working space, which the document's own profile takes back exactly as
// the module's other outputs do (a document without a profile keeps the
// working pixels). 16 bits: the writer brings them to the file's depth.
// `eightBit`: the file takes 8-bit samples in the document's profile and no
// transparency (a JPEG in the document's own profile); a resize stack then
// converts its engine's bands straight into 8-bit pixels, the samples the
// writer would have made of the 16-bit ones (the 16-bit conversion rounded
// to 8 bits), without a 16-bit picture and its converted copy in memory at
// once. A render that cannot be converted in bands comes back in 16 bits.
VXResult renderAt100(VXCoreStackDocCtrlr* doc, VXCoreStackCtrlr* layerStack, bool eightBit,
                     VXImageRef* image) {
    *image = nullptr;
    VXCoreStackCreateImageParams params(1.0f, QString::fromLatin1(kSaveRenderID));
    VXCoreStackCtrlr* target = layerStack ? layerStack : doc->targetStackCtrlr();
    auto* bands = eightBit && doc->docColorProfile() ? dynamic_cast<GXStackCtrlr*>(target) : nullptr;
    struct BandsOff {
        GXStackCtrlr* stack;
        ~BandsOff() {
            if (stack) stack->setDocumentOutput(nullptr, 0);
        }
    } bandsOff{bands};
    if (bands) bands->setDocumentOutput(doc->docColorProfile(), 8, true);
    VXCoreImage* out = nullptr;
    const VXResult err = layerStack ? layerStack->createImage(params, &out) : doc->createImage(params, &out);
    VXCoreImageOwner held(out);
    if (err) return err; // the stack logged it
    if (!out || !out->vxImage()) return VX_LOG_EVENT(kVXErrNullObject);
    const bool converted = bands && bands->isDocumentOutput(out->vxImage());
    VXImageOwner rendered(out->copyVXImage());
    if (!rendered) return VX_LOG_EVENT(kVXErrNoMemory);
    // The stack's image lets go of the render, so the conversion may reuse
    // its memory instead of holding a second full-size picture.
    held.reset();
    if (converted) return GXStackCtrlr::createDocumentPixels(std::move(rendered), nullptr, 0, image);
    return GXStackCtrlr::createDocumentPixels(std::move(rendered), doc->docColorProfile(), 16, image);
}

// The stack document as the document exporter reads it.
class StackDocExportStack : public VXCoreDocExportStack {
public:
    StackDocExportStack(VXCoreStackDocCtrlr* doc, const VXCoreStackDocSave& save) : mDoc(doc), mSave(save) {}

    VXRect imageRect() const override {
        const VXRectF r = mDoc->filteredImageRectAt100();
        return VXRect{0, 0, int32_t(std::lround(r.width)), int32_t(std::lround(r.height))};
    }
    int32_t densityUnit() const override { return mSave.densityUnit(); }
    double resolutionX() const override { return mSave.resolution(); }
    double resolutionY() const override { return mSave.resolution(); }
    // The profile the renders above are in.
    VXColorProfileRef createWorkingProfile() const override {
        if (VXColorProfileRef own = mDoc->docColorProfile()) return VXColorProfileRetain(own);
        return VXCoreDocExportStack::createWorkingProfile();
    }
    VXQtPath documentPath() const override { return mDoc->docPath(); }
    VXExploreKey documentKey() const override { return mDoc->docKey(); }
    VXMetaDataRef createNativeMetaData() const override {
        VXMetaDataRef copy = nullptr;
        if (mDoc->docMetaData()) VXMetaDataCreateCopy(mDoc->docMetaData(), &copy);
        return copy;
    }
    VXResult renderComposite(VXImageRef* image) override {
        return renderAt100(mDoc, nullptr, eightBitFile(), image);
    }
    int32_t layerCount() const override { return mDoc->layerCount(); }
    LayerInfo layerInfo(int32_t index) const override {
        LayerInfo info;
        if (VXCoreStackLayer* layer = mDoc->layerAtIndex(index)) {
            info.name = layer->name();
            info.target = layer == mDoc->targetLayer();
        }
        return info;
    }
    VXResult renderLayer(int32_t index, VXImageRef* image) override {
        VXCoreStackLayer* layer = mDoc->layerAtIndex(index);
        if (!layer || !layer->imageStackCtrlr()) {
            *image = nullptr;
            return VX_LOG_EVENT(kVXErrNullObject);
        }
        return renderAt100(mDoc, layer->imageStackCtrlr(), false, image);
    }
    VXResult renderLayerMask(int32_t, VXImageRef* image) override {
        *image = nullptr;
        return kVXErrNotSupported;
    }

private:
    // A JPEG in the document's own profile: the exporter converts nothing
    // after the render and the writer keeps 8 bits and no transparency.
    bool eightBitFile() const {
        VXColorProfileRef own = mDoc->docColorProfile();
        VXColorProfileRef file = mSave.colorProfile() ? mSave.colorProfile() : own;
        return mSave.fileType() == kVXImageFormatJPEG && own && file && VXColorProfileEqual(own, file);
    }

    VXCoreStackDocCtrlr* mDoc;
    const VXCoreStackDocSave& mSave;
};

} // namespace

void VXCoreStackDocSave::setColorProfile(VXColorProfileRef profile) {
    mProfile.reset(profile ? VXColorProfileRetain(profile) : nullptr);
}

namespace {

// A JPEG, TIFF or PNG of an enlargement written band by band as the engine
// makes it: the resize stack converts each band of the render into the
// document's pixels (as renderAt100's 8-bit road does for a JPEG; in the
// file's depth for the others) and hands each band of whole rows to the
// file's writer, so the result is never in memory whole (the 24000 x 16000
// result of a 24 MP photo at 400 % is 1.15 GB of 8-bit pixels). The file is
// the whole road's: a TIFF or PNG keeps the opaque transparency the
// exporter gives the whole picture (createCompositeImage) and the depth the
// save asks for. *taken is false (and nothing written) where this road does
// not apply: other types, a file profile other than the document's,
// several layers, sizes the writer does not take in bands (a TIFF the
// exporter sends to PSB among them), a render that could not hand its rows
// on (the document's profile is the working one); the caller then writes
// the whole picture.
VXResult saveInBands(VXCoreDocExportStack& stack, VXCoreStackDocCtrlr* doc, VXCoreDocExportParams* p,
                     bool* taken) {
    *taken = false;
    VXColorProfileRef own = doc->docColorProfile();
    const bool jpeg = p->fileType == kVXImageFormatJPEG;
    if ((!jpeg && p->fileType != kVXImageFormatTIFF && p->fileType != kVXImageFormatPNG) || !own ||
        !p->colorProfile || !VXColorProfileEqual(own, p->colorProfile) || doc->layerCount() > 1 ||
        VXColorProfileGetColorSpaceType(own) != kVXColorSpaceRGB)
        return kVXNoErr;
    auto* bands = dynamic_cast<GXStackCtrlr*>(doc->targetStackCtrlr());
    const VXRect size = stack.imageRect();
    const int32_t depth = jpeg || p->saveAs8Bit ? 8 : 16;
    const int32_t alpha = jpeg ? 0 : 1;
    // The whole road's TIFF of a 16-bit composite with its transparency from
    // 4 GiB on is a PSB (VXCoreDocExporter::needsLargeDocumentFormat).
    const bool psb = p->fileType == kVXImageFormatTIFF &&
                     uint64_t(size.width) * uint64_t(size.height) * 2u * 4u >= (uint64_t(1) << 32);
    if (!bands || psb ||
        !VXImageFormatWritesRowsInBands(p->fileType, size.width, size.height, 3 + alpha, kVXColorSpaceRGB,
                                        depth, alpha))
        return kVXNoErr;
    VXDocOwner shell;
    if (VXResult err = VXCoreDocExporter::createDocShell(&stack, p, shell.out())) return err;
    bool handedOn = false;
    const VXResult err = VXCoreDocExporter::saveDocumentInRows(
        p, shell.get(), size.width, size.height, 3 + alpha, kVXColorSpaceRGB, depth, alpha,
        [&](VXImageFormatRowWriterRef writer) -> VXResult {
            // The bands come in the render's coordinates; the file's rows
            // start at its first.
            int32_t top = INT32_MIN;
            const MXRowSink sink = [&](VXImageRef rows) -> VXResult {
                const VXRect b = VXImageGetBounds(rows);
                if (top == INT32_MIN) top = b.y;
                VXImageOwner placed;
                if (VXResult e = VXImageCreateMemory(
                        VXRect{0, b.y - top, b.width, b.height}, VXImageGetDepth(rows),
                        VXImageGetNumPlanes(rows), VXImageGetColorSpaceType(rows),
                        VXImageGetTransparency(rows), VXImageGetSamplePointer(rows, b.x, b.y, 0),
                        VXImageGetRowBytes(rows), placed.out()))
                    return e;
                return VXImageFormatRowWriterWrite(writer, placed.get());
            };
            struct Off {
                GXStackCtrlr* stack;
                ~Off() {
                    stack->setDocumentRowSink(nullptr);
                    stack->setDocumentOutput(nullptr, 0);
                }
            } off{bands};
            bands->setDocumentOutput(own, depth, depth == 8);
            bands->setDocumentRowSink(&sink);
            VXCoreStackCreateImageParams params(1.0f, QString::fromLatin1(kSaveRenderID));
            VXCoreImage* out = nullptr;
            const VXResult rendered = doc->createImage(params, &out);
            VXCoreImageOwner held(out);    // one row of the result: let go unread
            if (rendered) return rendered; // the stack logged it
            handedOn = bands->rowsHandedOn();
            return handedOn ? kVXNoErr : kVXErrNotSupported;
        });
    if (err == kVXErrNotSupported && !handedOn) {
        VXLogWithParams(kVXLogInfo, "VXCoreStackDocSave", 0,
                        "saveInBands() the render kept its rows; the picture is written whole");
        return kVXNoErr;
    }
    *taken = true;
    return err;
}

} // namespace

VXResult VXCoreStackDocSave::save(QWidget* parent, const QString& path, VXCoreStackDocCtrlr* doc,
                                  VXProgress* progress) {
    if (!doc || path.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    // A quality the dialog did not give (its dismissal answers -1) is no
    // quality to write with: nothing is written.
    if (mFormat == kVXImageFormatJPEG && (mJpegQuality < 1 || mJpegQuality > 100)) return kVXErrCancelled;

    mResultPath.clear();
    if (mSmartPhoto) {
        auto* edit = dynamic_cast<PCStackDocCtrlr*>(doc);
        // Only an edit document has settings to keep.
        if (!edit) return VX_LOG_EVENT(kVXErrNotSupported);
        return saveSmartPhoto(path, edit, progress);
    }
    if (auto* edit = dynamic_cast<PCStackDocCtrlr*>(doc)) {
        if (mFormat == kVXImageFormatVXPhoto) {
            const VXResult err = saveLayered(path, edit, progress);
            if (!err) mResultPath = path;
            return err;
        }
        // A flattened file of settings with filters this build lacks would
        // silently lack them.
        if (VXResult err = edit->checkOutputRenderable()) return err;
        VXCoreStackDocExportStack stack(edit);
        VXHandle<VXCoreDocExportParams*, VXCoreRelease<VXCoreDocExportParams>> params(
            new VXCoreDocExportParams());
        VXCoreDocExportParams* p = params.get();
        p->fileType = mFormat;
        p->jpegQuality = std::clamp(mJpegQuality, 1, 100);
        p->path = VXQtPath(path);
        p->setColorProfile(mProfile.get() ? mProfile.get() : doc->docColorProfile());
        p->saveAs8Bit = mDepth <= 8 || mFormat == kVXImageFormatJPEG;
        const bool layered = mFormat == kVXImageFormatPSD || mFormat == kVXImageFormatPSB;
        VXDocOwner written;
        if (VXResult err = VXCoreDocExporter::createDocFromStack(&stack, p, layered, progress, written.out()))
            return err;
        const VXResult err = VXCoreDocExporter::saveDocument(p, written.get(), progress);
        if (!err) mResultPath = path;
        return err;
    }

    StackDocExportStack stack(doc, *this);
    VXHandle<VXCoreDocExportParams*, VXCoreRelease<VXCoreDocExportParams>> params(
        new VXCoreDocExportParams());
    VXCoreDocExportParams* p = params.get();
    p->fileType = mFormat;
    p->jpegQuality = std::clamp(mJpegQuality, 1, 100);
    p->path = VXQtPath(path);
    p->setColorProfile(mProfile.get() ? mProfile.get() : doc->docColorProfile());
    p->saveAs8Bit = mDepth <= 8 || mFormat == kVXImageFormatJPEG;
    const bool layered = mFormat == kVXImageFormatPSD || mFormat == kVXImageFormatPSB;
    if (!layered) {
        bool taken = false;
        const VXResult err = saveInBands(stack, doc, p, &taken);
        if (taken || err) {
            if (!err) mResultPath = path;
            return err;
        }
    }
    VXDocOwner written;
    if (VXResult err = VXCoreDocExporter::createDocFromStack(&stack, p, layered, progress, written.out()))
        return err;
    const VXResult saved = VXCoreDocExporter::saveDocument(p, written.get(), progress);
    if (!saved) mResultPath = path;
    return saved;
}

namespace {

// The composite of an edit document at 100 % in its own profile (the
// stacks render in their working one), 16 bits.
VXResult editComposite(PCStackDocCtrlr* doc, VXImageRef* outImage) {
    *outImage = nullptr;
    VXCoreStackCreateImageParams params(1.0f, QString::fromLatin1(kSaveRenderID));
    VXCoreImage* out = nullptr;
    const VXResult err = doc->createImage(params, &out);
    VXCoreImageOwner held(out);
    if (err) return err;
    if (!out || !out->vxImage()) return VX_LOG_EVENT(kVXErrNullObject);
    VXImageOwner pixels(out->copyVXImage());
    VXColorProfileRef working = doc->targetStackCtrlr() ? doc->targetStackCtrlr()->colorProfile() : nullptr;
    VXColorProfileRef own = doc->docColorProfile();
    if (working && own && !VXColorProfileEqual(working, own) &&
        VXColorProfileGetColorSpaceType(own) == VXImageGetColorSpaceType(pixels.get())) {
        // Converted into an image of its own (the render may be the stack's),
        // in one pass rather than a copy converted in place.
        VXImageRef src = pixels.get();
        VXImageOwner converted;
        if (VXResult e = VXImageCreateWithParams2(VXImageGetBounds(src), VXImageGetDepth(src),
                                                  VXImageGetNumPlanes(src), VXImageGetColorSpaceType(src),
                                                  VXImageGetTransparency(src), VXImageGetDataSourceType(src),
                                                  converted.out()))
            return VX_LOG_EVENT(e);
        if (VXResult e = VXColorProfileConvertProfile2(working, own, src, converted.get(),
                                                       VXImageGetBounds(src), 0, 0))
            return VX_LOG_EVENT(e);
        pixels = std::move(converted);
    }
    *outImage = pixels.release();
    return kVXNoErr;
}

// A layered save writes the layers as they show (upright, orientation 1),
// as its composite shows them; a backup keeps them as stored, beside the
// settings that turn them when it is opened again.
VXResult writeLayered(const QString& path, PCStackDocCtrlr* doc, int32_t quality, VXProgress* progress,
                      bool withComposite) {
    VXDoc* native = nullptr;
    const int32_t kind =
        withComposite ? PCStackDocCtrlr::kPCNativeDocAsShown : PCStackDocCtrlr::kPCNativeDocAsStored;
    if (VXResult err = doc->createNativeDoc(kind, &native)) return err;
    VXDocOwner nativeOwner(native);
    if (withComposite) {
        VXImageOwner composite;
        if (VXResult err = editComposite(doc, composite.out())) return err;
        VXDocSetCompositeImage(native, composite.get());
    }
    VXDocSetPath(native, path.toUtf8().constData());
    VXImageFormatOptionsOwner options;
    if (VXResult err = VXImageFormatOptionsCreate(options.out())) return VX_LOG_EVENT(err);
    VXImageFormatOptionsSetJpegQuality(options.get(), std::clamp(quality, 1, 100));
    VXImageFormatOptionsSetThreadCount(options.get(), std::max(1, QThread::idealThreadCount()));
    // The document library writes through a temporary beside the target and
    // replaces it only once complete.
    return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatVXPhoto, options.get(),
                                native, progress);
}

} // namespace

VXResult VXCoreStackDocSave::saveLayered(const QString& path, VXCoreStackDocCtrlr* doc,
                                         VXProgress* progress) {
    auto* edit = dynamic_cast<PCStackDocCtrlr*>(doc);
    if (!edit) return VX_LOG_EVENT(kVXErrNullObject);
    // The layers carry their settings only for this application's next
    // edit: the composite is what other programs show, so it must not lack
    // filters.
    if (VXResult err = edit->checkOutputRenderable()) return err;
    PCStackDocCtrlr* copy = nullptr;
    if (VXResult err = edit->createCopy(&copy)) return err;
    PCStackDocCtrlrOwner copyOwner(copy);
    copy->setOriginalOrientation(1);
    copy->setRawDataOrientation(1);
    copy->setSettingsOrientation(1);
    return writeLayered(path, copy, mJpegQuality, progress, true);
}

VXResult VXCoreStackDocSave::saveSmartPhoto(const QString& path, PCStackDocCtrlr* edit,
                                            VXProgress* progress) {
    // The composite is what other programs show: it must not lack filters.
    if (VXResult err = edit->checkOutputRenderable()) return err;
    PCStackDocCtrlr* copy = nullptr;
    if (VXResult err = edit->createCopy(&copy)) return err;
    PCStackDocCtrlrOwner copyOwner(copy);
    copy->setOriginalOrientation(1);
    copy->setRawDataOrientation(1);
    copy->setSettingsOrientation(1);

    // The photo's settings: the stack's archive under the product's
    // edit-settings identifier, made now.
    CFDataRef archive = nullptr;
    if (VXResult err = copy->createArchive(nullptr, archive)) return err;
    CFRef<CFDataRef> archiveOwner(archive);
    const std::vector<uint8_t> bytes(CFDataGetBytePtr(archive),
                                     CFDataGetBytePtr(archive) + CFDataGetLength(archive));
    VXDocPhotoSettingsOwner settings;
    if (VXResult err = VXDocPhotoSettingsCreate(bytes, SXHostConfig::editSettingsID().toStdString(),
                                                QDateTime::currentMSecsSinceEpoch(), settings.out()))
        return err;

    // What it was made from: the layers as they show, each with its
    // settings, at the resolution asked for.
    VXDoc* native = nullptr;
    if (VXResult err = copy->createNativeDoc(PCStackDocCtrlr::kPCNativeDocAsShown, &native)) return err;
    VXDocOwner nativeOwner(native);
    VXDocSetDensityUnit(native, mDensityUnit == 2 ? kVXDensityUnitCentimeter : kVXDensityUnitInch);
    VXDocSetDensityX(native, mResolution);
    VXDocSetDensityY(native, mResolution);

    // The flattened picture in the profile it carries: the one asked for,
    // else the photo's own.
    VXImageOwner composite;
    if (VXResult err = editComposite(copy, composite.out())) return err;
    VXColorProfileRef own = copy->docColorProfile();
    VXColorProfileRef embed = mProfile.get() ? mProfile.get() : own;
    if (embed && own && !VXColorProfileEqual(embed, own) &&
        VXColorProfileGetColorSpaceType(embed) == VXImageGetColorSpaceType(composite.get())) {
        VXImageRef src = composite.get();
        VXImageOwner converted;
        if (VXResult e = VXImageCreateWithParams2(VXImageGetBounds(src), VXImageGetDepth(src),
                                                  VXImageGetNumPlanes(src), VXImageGetColorSpaceType(src),
                                                  VXImageGetTransparency(src), VXImageGetDataSourceType(src),
                                                  converted.out()))
            return VX_LOG_EVENT(e);
        if (VXResult e =
                VXColorProfileConvertProfile2(own, embed, src, converted.get(), VXImageGetBounds(src),
                                              std::max(1, QThread::idealThreadCount()), 0))
            return VX_LOG_EVENT(e);
        composite = std::move(converted);
    }
    VXDocOwner smart;
    if (VXResult err = VXDocCreateSmartPhotoDoc(native, settings.get(), composite.get(), embed, smart.out()))
        return err;
    if (mDepth <= 8) VXDocSetOptions(smart.get(), kVXDocOptionSave8Bit);

    // A Photoshop file, beside the photo being edited rather than over it.
    const VXRect bounds = VXDocGetBounds(smart.get());
    const int32_t type = mFormat == kVXImageFormatPSB || std::max(bounds.width, bounds.height) > 30000
                             ? kVXImageFormatPSB
                             : kVXImageFormatPSD;
    const QString suffix = type == kVXImageFormatPSB ? QStringLiteral("psb") : QStringLiteral("psd");
    const QFileInfo asked(path);
    QString target =
        asked.suffix().compare(suffix, Qt::CaseInsensitive) == 0
            ? path
            : QDir(asked.absolutePath()).filePath(asked.completeBaseName() + QLatin1Char('.') + suffix);
    const QString source = edit->docPath().toString();
    if (!source.isEmpty() && SXQuickExport::isSourcePhoto(source, target))
        target = SXQuickExport::keptName(target);
    VXDocSetPath(smart.get(), target.toUtf8().constData());

    VXImageFormatOptionsOwner options;
    if (VXResult err = VXImageFormatOptionsCreate(options.out())) return VX_LOG_EVENT(err);
    VXImageFormatOptionsSetThreadCount(options.get(), std::max(1, QThread::idealThreadCount()));
    VXImageFormatOptionsSetWriteSmartPhoto(options.get(), true);
    // The document library writes through a temporary beside the target and
    // replaces it only once complete.
    if (VXResult err = VXImageFormatSaveDoc(QFile::encodeName(target).constData(), type, options.get(),
                                            smart.get(), progress))
        return err;
    mResultPath = target;
    return kVXNoErr;
}

VXResult VXCoreStackDocSave::saveBackup(VXCoreStackDocCtrlr* doc, const QString& path, VXProgress* progress) {
    auto* edit = dynamic_cast<PCStackDocCtrlr*>(doc);
    if (!edit || path.isEmpty()) return VX_LOG_EVENT(kVXErrNullObject);
    PCStackDocCtrlr* copy = nullptr;
    if (VXResult err = edit->createCopy(&copy)) return err;
    PCStackDocCtrlrOwner copyOwner(copy);
    copy->setOriginalOrientation(1);
    copy->setRawDataOrientation(1);
    copy->setSettingsOrientation(1);
    const VXResult err = writeLayered(path, copy, mJpegQuality, progress, false);
    if (!err) mResultPath = path;
    return err;
}

VXResult VXCoreStackDocSave::saveSettings(VXCoreStackDocCtrlr* doc, const QSize& cacheSize) {
    auto* edit = dynamic_cast<PCStackDocCtrlr*>(doc);
    if (!edit) return VX_LOG_EVENT(kVXErrNullObject);
    mSavedKey.clear();
    PCStackDocCtrlr* copy = nullptr;
    if (VXResult err = edit->createCopy(&copy)) return err;
    PCStackDocCtrlrOwner copyOwner(copy);
    QString guid = copy->exploreGlobalID();
    if (guid.isEmpty() && copy->docKey().isValid())
        if (VXExploreService* catalog = VXExploreService::sharedInstance())
            if (VXResult err = catalog->guidForKey(copy->docKey(), &guid); err && err != kVXErrNotFound)
                return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (guid.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound);
    VXNDService* settings = VXNDService::sharedInstance();
    if (!settings) return VX_LOG_EVENT(kVXErrCatalogUnavailable);

    CFDataRef archive = nullptr;
    if (VXResult err = copy->createArchive(nullptr, archive)) return err;
    CFRef<CFDataRef> archiveOwner(archive);
    const QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)),
                           int(CFDataGetLength(archive)));
    // The catalog follows the edit's geometry: the photo's orientation and
    // its canvas size, written only when they differ.
    if (VXResult err = storeOrientationAndSize(copy); err && err != kVXErrNotFound)
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = settings->setSettingForPhoto(guid, bytes, SXHostConfig::preferredSettingsKey(),
                                                    QStringLiteral("VXCoreStackDocSave")))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // The settings' own name: what the next photo's "previous settings" take.
    mSavedKey = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    if (SXSettings* prefs = SXSettings::sharedInstance()) prefs->setLastPhotoSetting(mSavedKey.toUtf8());

    // The rendering the export takes instead of rendering the photo again.
    // A stack holding filters this build lacks is not rendered for it.
    VXExportCacheMgr::sharedInstance()->invalidate(guid);
    CachedRendering rendering;
    // The cache only spares a render: without one the export renders.
    if (renderForCache(copy, cacheSize, &rendering) || !rendering.image) return kVXNoErr;
    VXExportCacheMgr::sharedInstance()->saveCachedImage(guid, rendering.image.get(), rendering.profile.get(),
                                                        rendering.rect, rendering.outputProfile.get());
    return kVXNoErr;
}

VXResult VXCoreStackDocSave::renderForCache(VXCoreStackDocCtrlr* doc, const QSize& cacheSize,
                                            CachedRendering* out) {
    auto* edit = dynamic_cast<PCStackDocCtrlr*>(doc);
    if (!edit || !out) return VX_LOG_EVENT(kVXErrNullObject);
    if (edit->hasUnknownNodes()) return kVXErrNotSupported;
    if (!edit->hasPixels()) return kVXErrNullObject;
    const VXRectF full = edit->outputRectAt100();
    const QSize box = cacheSize.isEmpty() ? QSize(2048, 2048) : cacheSize;
    double scale = 1.0;
    if (full.width > 0 && full.height > 0)
        scale = std::min({1.0, box.width() / double(full.width), box.height() / double(full.height)});
    VXCoreStackCreateImageParams params(float(scale), QStringLiteral("createCachePixels"));
    VXCoreImage* image = nullptr;
    const VXResult rendered = edit->createImage(params, &image);
    VXCoreImageOwner held(image);
    if (rendered) return rendered; // logged there
    if (!image || !image->vxImage()) return VX_LOG_EVENT(kVXErrNullObject);
    out->image.reset(VXImageRetain(image->vxImage()));
    VXColorProfileRef working = edit->targetStackCtrlr() ? edit->targetStackCtrlr()->colorProfile() : nullptr;
    out->profile.reset(working ? VXColorProfileRetain(working) : nullptr);
    out->rect = VXRect{0, 0, int32_t(std::lround(full.width)), int32_t(std::lround(full.height))};
    if (VXResult err =
            VXCoreStackDocBuilder::createSourceProfile(edit->docColorProfile(), out->outputProfile.out()))
        return err;
    return kVXNoErr;
}

VXResult VXCoreStackDocSave::storeOrientationAndSize(PCStackDocCtrlr* doc) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || !doc->docKey().isValid()) return kVXErrNotFound;
    VXExploreBaseItem* read = nullptr;
    if (VXResult err = catalog->readCopy(doc->docKey(), 16, &read)) return err;
    if (!read) return kVXErrNotFound;
    VXExploreBaseItemOwner owner(read);
    const VXRectF canvas = doc->canvasRectAt100();
    const int32_t width = int32_t(std::lround(canvas.width));
    const int32_t height = int32_t(std::lround(canvas.height));
    // The orientation the photo shows at (the document's, turned by any
    // rotate since it opened), not the one its file stores.
    const int32_t orientation = doc->orientation() >= 1 && doc->orientation() <= 8 ? doc->orientation() : 1;
    bool changed = false;
    {
        VXExploreItemLocker lock(read);
        VXExploreMetadata metadata = read->hasMetadata() ? read->metadata() : VXExploreMetadata();
        if (width > 0 && height > 0 &&
            (metadata.orientation != orientation || metadata.width != width || metadata.height != height)) {
            metadata.orientation = orientation;
            metadata.width = width;
            metadata.height = height;
            read->setMetadata(metadata);
            changed = true;
        }
        if (width > 0 && height > 0) changed = read->setDimensions(width, height) || changed;
    }
    if (!changed) return kVXNoErr;
    return catalog->update(read, kVXExploreWriteProperties | kVXExploreWriteDimensions,
                           QStringLiteral("VXCoreStackDocSave"));
}

VXResult VXCoreStackDocSave::createProxyData(VXCoreStackDocCtrlr* doc, double scale, int32_t threads,
                                             VXProgress* progress, CFDataRef* outData) {
    if (!outData) return VX_LOG_EVENT(kVXErrInternal);
    *outData = nullptr;
    auto* edit = dynamic_cast<PCStackDocCtrlr*>(doc);
    if (!edit) return VX_LOG_EVENT(kVXErrNullObject);
    if (!(scale > 0) || scale > 1) return VX_LOG_EVENT(kVXErrInternal);
    VXDoc* native = nullptr;
    if (VXResult err = edit->createNativeDocProxy(0, edit->originalOrientation(), &native)) return err;
    VXDocOwner nativeOwner(native);
    // Every layer scaled by `scale`, its origin with it.
    const VXRect bounds = VXDocGetBounds(native);
    const auto scaled = [scale](int32_t v) { return std::max(1, int32_t(std::lround(v * scale))); };
    for (int32_t i = 0; i < VXDocGetLayerCount(native); ++i) {
        // A cancel stops between layers.
        if (VXResult err = VXProgressCheck(progress)) return err;
        VXLayerRef layer = VXDocGetLayerAtIndex(native, i);
        VXImageRef image = VXLayerGetImage(layer);
        if (!image) continue;
        const VXRect lb = VXLayerGetBounds(layer);
        VXImageOwner small;
        if (VXResult err = VXImageCreateScaledImage2(image, scaled(lb.width), scaled(lb.height), small.out()))
            return VX_LOG_EVENT(err);
        VXRect sb = VXImageGetBounds(small.get());
        sb.x = int32_t(std::lround(lb.x * scale));
        sb.y = int32_t(std::lround(lb.y * scale));
        if (VXResult err = VXImageAdjustBounds(small.get(), sb)) return VX_LOG_EVENT(err);
        if (VXResult err = VXLayerSetImage(layer, small.get())) return VX_LOG_EVENT(err);
    }
    VXDocSetBounds(native, VXRect{0, 0, scaled(bounds.width), scaled(bounds.height)});
    if (VXMetaDataRef meta = VXDocGetMetaData(native))
        VXMetaDataSetDimensions(meta, scaled(bounds.width), scaled(bounds.height));
    if (VXResult err = VXProgressCheck(progress)) return err;
    VXImageFormatOptionsOwner options;
    if (VXResult err = VXImageFormatOptionsCreate(options.out())) return VX_LOG_EVENT(err);
    VXImageFormatOptionsSetJpegQuality(options.get(), std::clamp(mProxyQuality, 1, 100));
    VXImageFormatOptionsSetThreadCount(options.get(), std::max(1, threads));
    // The bytes of the document as the layered format writes it, made in
    // memory.
    std::vector<uint8_t> bytes;
    if (VXResult err =
            VXImageFormatSaveDocToStream(kVXImageFormatVXPhoto, options.get(), native, progress, &bytes))
        return err;
    // Handed over, not copied.
    *outData = VXCFDataCreateShared(std::make_shared<const std::vector<UInt8>>(std::move(bytes)));
    return *outData ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}
