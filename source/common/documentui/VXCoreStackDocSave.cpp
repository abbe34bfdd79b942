#include "VXCoreStackDocSave.h"

#include <algorithm>
#include <cmath>

#include "GXStackCtrlr.h"
#include "VXCoreDocExporter.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

// The render id of full-size saves: the stacks keep no preview levels for it.
const char* const kSaveRenderID = "VXCoreStackDocSave";

// A full-size render as the document's pixels: the stacks render in their
// working space, which the document's own profile takes back exactly as
// the module's other outputs do (a document without a profile keeps the
// working pixels). 16 bits: the writer brings them to the file's depth.
VXResult renderAt100(VXCoreStackDocCtrlr* doc, VXCoreStackCtrlr* layerStack, VXImageRef* image) {
    *image = nullptr;
    VXCoreStackCreateImageParams params(1.0f, QString::fromLatin1(kSaveRenderID));
    VXCoreImage* out = nullptr;
    const VXResult err = layerStack ? layerStack->createImage(params, &out) : doc->createImage(params, &out);
    VXCoreImageOwner held(out);
    if (err) return err; // the stack logged it
    if (!out || !out->vxImage()) return VX_LOG_EVENT(kVXErrNullObject);
    VXImageOwner rendered(out->copyVXImage());
    if (!rendered) return VX_LOG_EVENT(kVXErrNoMemory);
    return GXStackCtrlr::createDocumentPixels(rendered.get(), doc->docColorProfile(), 16, image);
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
    VXResult renderComposite(VXImageRef* image) override { return renderAt100(mDoc, nullptr, image); }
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
        return renderAt100(mDoc, layer->imageStackCtrlr(), image);
    }
    VXResult renderLayerMask(int32_t, VXImageRef* image) override {
        *image = nullptr;
        return kVXErrNotSupported;
    }

private:
    VXCoreStackDocCtrlr* mDoc;
    const VXCoreStackDocSave& mSave;
};

} // namespace

void VXCoreStackDocSave::setColorProfile(VXColorProfileRef profile) {
    mProfile.reset(profile ? VXColorProfileRetain(profile) : nullptr);
}

VXResult VXCoreStackDocSave::save(QWidget* parent, const QString& path, VXCoreStackDocCtrlr* doc,
                                  VXProgress* progress) {
    (void)parent;
    if (!doc || path.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    // A quality the dialog did not give (its dismissal answers -1) is no
    // quality to write with: nothing is written.
    if (mFileType == kVXImageFormatJPEG && (mQuality < 1 || mQuality > 100)) return kVXErrCancelled;

    StackDocExportStack stack(doc, *this);
    VXHandle<VXCoreDocExportParams*, VXCoreRelease<VXCoreDocExportParams>> params(
        new VXCoreDocExportParams());
    VXCoreDocExportParams* p = params.get();
    p->fileType = mFileType;
    p->jpegQuality = std::clamp(mQuality, 1, 100);
    p->path = VXQtPath(path);
    p->setColorProfile(mProfile.get() ? mProfile.get() : doc->docColorProfile());
    p->saveAs8Bit = mBitDepth <= 8 || mFileType == kVXImageFormatJPEG;
    const bool layered = mFileType == kVXImageFormatPSD || mFileType == kVXImageFormatPSB;
    VXDocOwner written;
    if (VXResult err = VXCoreDocExporter::createDocFromStack(&stack, p, layered, progress, written.out()))
        return err;
    return VXCoreDocExporter::saveDocument(p, written.get(), progress);
}
