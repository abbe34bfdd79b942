/*
 * Turns a photo, an already decoded document or a bare image into resize stacks held by a stack
 * document controller. Loading fills the shared state (document, module document, path, key, saved
 * settings), and the build step reads it, so a document and a module document must be in place
 * before building. From there the file type, the saved settings and the layer count decide between
 * one stack for the flat composite and one for a layer, and both go through the same stack loading
 * sequence. Errors travel back as result codes, except that saved settings which fail to load are
 * recorded and the defaults stay. Cancellation is polled between the slow steps through the shared
 * progress object.
 */
#include "GXStackDocBuilder.h"

#include <QFileInfo>
#include <QFile>
#include <QThread>

#include <algorithm>

#include "GXStackCtrlr.h"
#include "GXStackDocCtrlr.h"
#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackBundleTiling.h"
#include "GXStackLayer.h"
#include "MXCustomDataSource.h"
#include "SXDoc.h"
#include "SXPhotoBuilder.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/moduleframework/KMFHost.h"

namespace {

// Retaining before releasing matters when the same handle is set again: a count of 1 goes to 2 and
// back to 1, where the reverse order would reach 0 and free the object about to be stored. Neither
// call is guarded here, so null reaches both functions.
template <typename T, typename R> void replaceHandle(T& member, T value, T (*retain)(T), R release) {
    retain(value);
    release(member);
    member = value;
}

// CFDataCreate copies the bytes, so the result does not depend on the QByteArray staying alive.
// The CFRef takes over the reference that the create call returns.
CFRef<CFDataRef> dataFromBytes(const QByteArray& bytes) {
    return CFRef<CFDataRef>(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size())));
}

} // namespace

GXStackDocBuilder::GXStackDocBuilder() {
    VXProgressCreate(&mProgress);
}

GXStackDocBuilder::GXStackDocBuilder(const QString& name) : mName(name) {}

// Each handle released here holds a reference of its own. mModuleDoc is left out on purpose: it is
// either the same object as mSXDoc or a document borrowed from the caller of buildForDocument.
GXStackDocBuilder::~GXStackDocBuilder() {
    VXProgressRelease(mProgress);
    VXDocRelease(mDocument);
    VXImageRelease(mImage);
    VXColorProfileRelease(mColorProfile);
    VXMetaDataRelease(mMetadata);
    if (mSXDoc) mSXDoc->Release();
}

void GXStackDocBuilder::setProgress(VXProgress* progress) {
    replaceHandle(mProgress, progress, VXProgressRetain, VXProgressRelease);
}

void GXStackDocBuilder::setDocument(VXDocRef document) {
    replaceHandle(mDocument, document, VXDocRetain, VXDocRelease);
}

void GXStackDocBuilder::setImage(VXImageRef image) {
    replaceHandle(mImage, image, VXImageRetain, VXImageRelease);
}

void GXStackDocBuilder::setColorProfile(VXColorProfileRef profile) {
    replaceHandle(mColorProfile, profile, VXColorProfileRetain, VXColorProfileRelease);
}

void GXStackDocBuilder::setMetadata(VXMetaDataRef metadata) {
    replaceHandle(mMetadata, metadata, VXMetaDataRetain, VXMetaDataRelease);
}

// The wrapper's usage picks the slot, and any other usage is ignored. Usage 1 fills the settings
// that buildDocCtrlr applies, and loadPhoto overwrites that same slot, so a preset meant to win
// has to be set after loading.
void GXStackDocBuilder::setPresetData(VXNDPresetWrapper* wrapper) {
    if (!wrapper) return;
    switch (wrapper->usage()) {
    case 1:
        mPhotoSettings = wrapper->data();
        break;
    case 2:
        mPresetData2 = wrapper->data();
        break;
    case 3:
        mPresetData3 = wrapper->data();
        break;
    default:
        break;
    }
}

// Turns the progress flag into a result code, so that callers can return it like any other error.
VXResult GXStackDocBuilder::checkCancel() const {
    return VXProgressIsCancelled(mProgress) ? kVXErrCancelled : kVXNoErr;
}

bool GXStackDocBuilder::isLoaded() const {
    return mDocument && VXDocGetStatus(mDocument) == 1;
}

// Both ends of the range count: 8 and 16 bit RGB pass, while 32 bit RGB or 16 bit in another
// colour space does not. Without a document the answer is false.
bool GXStackDocBuilder::isRGBOf8To16Bits() const {
    if (!mDocument) return false;
    const int32_t depth = VXDocGetDepth(mDocument);
    return depth >= 8 && depth <= 16 && VXDocGetColorSpaceType(mDocument) == kVXColorSpaceRGB;
}

void GXStackDocBuilder::logDecoder(int32_t decoder, const QString& fileName, VXResult error) {
    // The temporary made by toUtf8 lives until the end of the whole statement, so its constData
    // pointer stays valid during the call. Storing that pointer first would leave it dangling.
    VXLog("********************** Opened file %s with %s error: %d", fileName.toUtf8().constData(),
          SXPhotoBuilder::fileParserName(decoder), int(error));
}

// loadPhoto keeps the path and key rather than the location itself, so the reference obtained here
// can be dropped as soon as it returns, on success or failure.
VXResult GXStackDocBuilder::loadPhotoForKey(const VXExploreKey& key) {
    VXPhotoLocation* location = nullptr;
    if (VXResult err = VXPhotoLocationFactory::initialize(key, &location)) return err; // logged there
    const VXResult err = loadPhoto(location);
    location->Release();
    return err;
}

// Decodes the photo, wraps the native document in an SXDoc for the stacks to work on, then picks
// up settings, metadata and decoder. A decoding error does not return at once but is carried in
// result to the end.
VXResult GXStackDocBuilder::loadPhoto(VXPhotoLocation* location) {
    if (!location) return VX_LOG_EVENT(kVXErrInternal);
    mPath = location->path();
    mKey = location->key();
    SXPhotoBuilder photo;
    photo.setLoadComposite(mLoadComposite);
    photo.setProgress(mProgress);
    photo.setLoad16Bit(true);
    photo.setAddTransparency(true);
    photo.setThreadCount(VXProcessGetNumProcessors());
    photo.setLoadGPUData(false);
    VXResult result = photo.loadFromInfo(location);
    if (!result) {
        // The photo builder is a local, so the document is retained here to outlive it.
        setDocument(photo.doc());
        auto* made = new SXDoc();
        if (VXResult err = made->loadNativeDoc(mDocument, 0, -1, 0, false)) {
            made->Release();
            result = err; // logged where it failed
        } else {
            // The new SXDoc takes over only once it has loaded. Both pointers change together,
            // because mModuleDoc holds no reference and would otherwise point at the document just
            // released.
            if (mSXDoc) mSXDoc->Release();
            mSXDoc = made;
            mModuleDoc = made;
        }
    }
    // A cancelled load reads nothing more: no settings, no metadata.
    if (VXResult cancelled = checkCancel()) return cancelled;
    // Only cancellation leaves early. Other errors carry on, so that the log line still names the
    // decoder along with the error.
    if (result == kVXErrCancelled) return result;
    mPhotoSettings = photo.photoSettingsData();
    setMetadata(photo.metadata());
    mDecoder = photo.fileParserImpl();
    logDecoder(mDecoder, mPath.filename(), result);
    return result;
}

// Gives a null string when there is no host or the host names no folder; loadStack passes that on
// to the model unchanged.
QString GXStackDocBuilder::outputFolder() const {
    if (!mHost) return QString();
    CFRef<CFStringRef> folder(mHost->editedDocumentsFolder());
    return folder ? QString::fromStdString(VXCFStringToStd(folder)) : QString();
}

// Records the failure without returning it, so the build goes on with default settings and the
// reason stays available in mSettingsResult.
void GXStackDocBuilder::reportFallback(VXResult err) {
    mSettingsFallback = true;
    mSettingsResult = err;
    VXLogWithParams(
        kVXLogInfo, "GXStackDocBuilder", err,
        "The saved resize settings of %s could not be applied; it opens with the default settings",
        mPath.filename().toUtf8().constData());
}

// The controller is handed out before it is built, so the caller owns it even when an error comes
// back. buildForDocument differs: its output stays null on failure.
VXResult GXStackDocBuilder::makeDocCtrlr(GXStackDocCtrlr** outCtrlr) {
    if (!outCtrlr) return VX_LOG_EVENT(kVXErrInternal);
    *outCtrlr = new GXStackDocCtrlr();
    return buildDocCtrlr(*outCtrlr);
}

// Copies the document's properties to the controller, adds the stacks, then finalizes. Given the
// layer check below, a document reaching the loops has at most one layer.
VXResult GXStackDocBuilder::buildDocCtrlr(GXStackDocCtrlr* docCtrlr) {
    if (!docCtrlr) return VX_LOG_EVENT(kVXErrInternal);
    if (!mDocument) return VX_LOG_EVENT(kVXErrNullObject);
    // One resize stack per document: a document of several layers would
    // need one per layer and a merge on output that this road does not do.
    if (VXDocGetLayerCount(mDocument) >= 2) return VX_LOG_EVENT(kVXErrUnreadable);
    // Every stack's document-size bundle works on the module document.
    if (!mModuleDoc) return VX_LOG_EVENT(kVXErrNullObject);

    // A builder fed through buildForDocument never sets mPath, so the document's own path stands
    // in. The format below is derived from this path too.
    const VXQtPath docPath =
        mPath.isEmpty() ? VXQtPath(QString::fromStdString(VXDocGetPath(mDocument))) : mPath;
    docCtrlr->setDocPath(docPath);
    docCtrlr->setDocKey(mKey);
    docCtrlr->setDocMetaData(VXDocGetMetaData(mDocument));
    docCtrlr->setDocColorProfile(VXDocGetColorProfile(mDocument));
    docCtrlr->setDocDepth(VXDocGetDepth(mDocument));
    docCtrlr->setDocResolution(float(VXDocGetDensityX(mDocument)), float(VXDocGetDensityY(mDocument)));
    docCtrlr->setDocDensityUnits(VXDocGetDensityUnit(mDocument));
    // Lets the controller hold the module document that loadPhoto made, since this builder drops
    // its own reference when destroyed. A module document supplied by the caller is not handed
    // over here.
    if (mSXDoc) docCtrlr->holdModuleDoc(mSXDoc);

    const int32_t type = VXImageFormatGetTypeFromPath(docPath.toString().toUtf8().constData());
    const int32_t layers = VXDocGetLayerCount(mDocument);
    const VXRect bounds = VXDocGetBounds(mDocument);
    VXResult err = kVXNoErr;
    if (type == kVXImageFormatPSD || type == kVXImageFormatPSB) {
        // Saved settings or a missing layer lead to the composite. A PSD with one layer and no
        // settings gets a layer stack; the same file with settings gets a composite stack that
        // receives them.
        if (!mPhotoSettings.isEmpty() || layers == 0) {
            mLoadComposite = true;
            err = buildComposite(docCtrlr);
        } else {
            docCtrlr->setCanvasRectAt100(VXRectFFromVXRect(bounds));
            for (int32_t i = 0; i < layers && !err; ++i)
                err = addLayer(docCtrlr, i);
        }
    } else if (type == kVXImageFormatVXPhoto) {
        docCtrlr->setCanvasRectAt100(VXRectFFromVXRect(bounds));
        for (int32_t i = 0; i < layers && !err; ++i)
            err = addLayer(docCtrlr, i);
        if (!err && !mPhotoSettings.isEmpty()) {
            // Here the archive goes to the whole document controller, so the layers must already
            // exist. In the composite case it goes to the single stack instead.
            CFRef<CFDataRef> archive = dataFromBytes(mPhotoSettings);
            if (VXResult loaded = docCtrlr->loadArchive(archive)) reportFallback(loaded);
        }
    } else {
        err = buildComposite(docCtrlr);
    }
    // Runs only after every layer was added without error; a controller from a failed build is
    // never finalized.
    if (!err) err = docCtrlr->finalize();
    return err; // logged where it arose
}

// Fills in the rectangle and colour profile, and the base image only for a composite. Layer
// callers must set the image themselves and replace the rectangle.
VXResult GXStackDocBuilder::makeImageParams(bool composite, VXCoreStackImageParams* params) const {
    if (!mDocument) return VX_LOG_EVENT(kVXErrNullObject);
    int32_t width = mDefaultWidth;
    int32_t height = mDefaultHeight;
    if (VXMetaDataRef metadata = VXDocGetMetaData(mDocument)) {
        VXMetaDataGetDimensions(metadata, &width, &height);
        // One bad value discards both, so width and height always come from the same source.
        // Metadata giving 6000 by 0 for a document with bounds of 6000 by 4000 yields 6000 by 4000
        // from the bounds.
        if (width <= 0 || height <= 0) {
            const VXRect bounds = VXDocGetBounds(mDocument);
            width = bounds.width;
            height = bounds.height;
        }
    }
    params->setRect(VXRectF{0, 0, float(width), float(height)});
    if (composite) {
        // A flat photo's one layer is its composite.
        VXImageRef image = VXDocGetCompositeOrFirstLayerImage(mDocument);
        if (!image) return VX_LOG_EVENT(kVXErrBadLayerID);
        params->setBaseImage(image);
    }
    params->setColorProfile(VXDocGetColorProfile(mDocument));
    return kVXNoErr;
}

// Shared by every way of making a stack. It needs no document, only the parameters and the
// progress object, which is why makeLayerFromImage can call it on an almost empty builder. The
// image goes in first and the model last, with cancellation checked midway and at the end.
VXResult GXStackDocBuilder::loadStack(GXStackCtrlr* ctrlr, VXCoreStackImageParams* params) const {
    // Built stacks render for output, not for a view: no progressive preview.
    ctrlr->setInteractive(false);
    ctrlr->setProcessingMode(1);
    if (VXResult err = ctrlr->loadImage(params)) return err;
    if (VXResult err = ctrlr->configure()) return err;
    if (VXResult err = checkCancel()) return err;
    if (VXResult err = ctrlr->ensureResizeGroup()) return err;
    if (VXResult err = ctrlr->initModelFromDocument(outputFolder())) return err;
    return checkCancel();
}

VXResult GXStackDocBuilder::buildComposite(GXStackDocCtrlr* docCtrlr) {
    if (!mDocument) return VX_LOG_EVENT(kVXErrNullObject);
    VXCoreStackImageParams params;
    if (VXResult err = makeImageParams(true, &params)) return err;
    GXStackCtrlrOwner ctrlr(new GXStackCtrlr(mModuleDoc, mHost, QStringLiteral("Nothing"), nullptr));
    if (VXResult err = loadStack(ctrlr.get(), &params)) return err;

    if (!mPhotoSettings.isEmpty()) {
        // The settings go into the stack just built: a second stack made
        // from them would take a second working copy of the photo. A load
        // that fails leaves the stack as it was, with the defaults.
        CFRef<CFDataRef> archive = dataFromBytes(mPhotoSettings);
        const VXResult err = ctrlr.get()->loadArchive(archive);
        // Cancellation must be told apart from unusable settings here, or a cancelled build would
        // be reported as a fallback and continue.
        if (err == kVXErrCancelled) return err;
        if (err) reportFallback(err);
        if (VXResult cancelled = checkCancel()) return cancelled;
    }

    GXStackLayer* layer = nullptr;
    if (VXResult err = docCtrlr->addLayer(mPath.filename(), ctrlr.get(), &layer)) return err;
    // The canvas comes from the stack's own image rectangle, so it can be read only after
    // loadStack has given the stack its image.
    docCtrlr->setCanvasRectAt100(ctrlr.get()->origImageRectAt100());
    docCtrlr->setTargetLayer(layer);
    return kVXNoErr;
}

VXResult GXStackDocBuilder::addLayer(GXStackDocCtrlr* docCtrlr, int32_t index) {
    VXLayerRef from = VXDocGetLayerAtIndex(mDocument, index);
    if (!from) return VX_LOG_EVENT(kVXErrBadLayerID);
    // A layer may not have its image yet, so it is created before anything reads it. The pointer
    // is fetched again below, after this step.
    if (!VXLayerGetImage(from))
        if (VXResult err = VXLayerCreateImage(from)) return err;
    VXCoreStackImageParams params;
    if (VXResult err = makeImageParams(false, &params)) return err;
    VXImageRef image = VXLayerGetImage(from);
    params.setBaseImage(image);
    VXRect rect = VXLayerGetBounds(from);
    // An empty layer rectangle would give the stack nothing to size from, so the bounds of the
    // layer's image are used instead. Either result replaces the photo-sized rectangle set by
    // makeImageParams.
    if (rect.width <= 0 || rect.height <= 0) rect = VXImageGetBounds(image);
    params.setRect(VXRectFFromVXRect(rect));

    // A layer already there keeps its stack and takes the new pixels.
    auto* existing = dynamic_cast<GXStackLayer*>(docCtrlr->layerAtIndex(index));
    GXStackCtrlrOwner ctrlr;
    if (existing && existing->resizeStackCtrlr())
        ctrlr.reset(VXCoreRetain(existing->resizeStackCtrlr()));
    else // the stack's model is sized from the module document
        ctrlr.reset(new GXStackCtrlr(mModuleDoc, nullptr, QStringLiteral("Nothing"), nullptr));
    if (VXResult err = loadStack(ctrlr.get(), &params)) return err;
    if (existing) return kVXNoErr;

    GXStackLayer* layer = nullptr;
    if (VXResult err = docCtrlr->addLayer(QString::fromStdString(VXLayerGetName(from)), ctrlr.get(), &layer))
        return err;
    layer->setEnabled(VXLayerGetVisible(from));
    if (VXDocGetTargetLayer(mDocument) == from) docCtrlr->setTargetLayer(layer);
    return kVXNoErr;
}

// Builds from a document the caller already has. The module document is borrowed, not retained by
// the builder, and must stay alive throughout the build.
VXResult GXStackDocBuilder::buildForDocument(KMFDoc* moduleDoc, VXDocRef document, const QByteArray& settings,
                                             const VXExploreKey& key, int32_t threads, VXProgress* progress,
                                             const QString& name, GXStackDocCtrlr** outCtrlr) {
    if (!outCtrlr) return VX_LOG_EVENT(kVXErrInternal);
    *outCtrlr = nullptr;
    if (!document) return VX_LOG_EVENT(kVXErrNullObject);
    GXStackDocBuilderOwner builder(new GXStackDocBuilder(name));
    GXStackDocBuilder* b = builder.get();
    b->setDocument(document);
    b->mModuleDoc = moduleDoc;
    b->mThreads = threads;
    b->setProgress(progress);
    b->mPhotoSettings = settings;
    b->mKey = key;
    b->mCanvasRect = VXRectFFromVXRect(VXDocGetBounds(document));
    GXStackDocCtrlrOwner ctrlr(new GXStackDocCtrlr());
    // On failure the owner disposes of the half-built controller and the output stays null;
    // ownership passes to the caller only after success.
    if (VXResult err = b->buildDocCtrlr(ctrlr.get())) return err;
    if (key.isValid()) ctrlr.get()->setDocKey(key);
    *outCtrlr = ctrlr.release();
    return kVXNoErr;
}

// Makes a standalone layer with its own stack, without any document controller. The caller
// receives the layer only on success.
VXResult GXStackDocBuilder::makeLayerFromImage(KMFDoc* moduleDoc, VXImageRef image, VXColorProfileRef profile,
                                               VXProgress* progress, const QString& name,
                                               GXStackLayer** outLayer) {
    if (!outLayer) return VX_LOG_EVENT(kVXErrInternal);
    *outLayer = nullptr;
    // The stack's document-size bundle works on the module document.
    if (!image || !moduleDoc) return VX_LOG_EVENT(kVXErrNullObject);
    // Either branch leaves held with exactly one reference, whether retained from the caller or
    // newly created. A null profile therefore becomes the standard ProPhoto one, and cleanup is
    // the same for both.
    VXColorProfileOwner held(VXColorProfileRetain(profile));
    if (!held)
        if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileProPhoto22, held.out())) return err;
    VXCoreStackImageParams params;
    params.setBaseImage(image);
    params.setColorProfile(held.get());
    params.setRect(VXRectFFromVXRect(VXImageGetBounds(image)));
    GXStackLayerOwner layer(new GXStackLayer());
    layer.get()->setName(name);
    GXStackCtrlrOwner ctrlr(new GXStackCtrlr(moduleDoc, nullptr, QStringLiteral("Nothing"), nullptr));
    GXStackDocBuilderOwner builder(new GXStackDocBuilder(name));
    builder.get()->setProgress(progress);
    if (VXResult err = builder.get()->loadStack(ctrlr.get(), &params)) return err;
    layer.get()->setImageStackCtrlr(ctrlr.get());
    *outLayer = layer.release();
    return kVXNoErr;
}

// Runs one full build, edit and render cycle and reports the number of live images before and
// after. An early return leaves after equal to before, so the two counts mean something only when
// the result is kVXNoErr.
VXResult GXStackDocBuilder::resizeLeakTest(const QString& path, int64_t* before, int64_t* after) {
    const int64_t alive = VXCoreImage::liveCount();
    if (before) *before = alive;
    if (after) *after = alive;
    VXResult err = kVXNoErr;
    {
        VXDocRef decoded = nullptr;
        if ((err = VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr,
                                                  &decoded)))
            return err;
        VXDocOwner loaded(decoded);
        auto* doc = new SXDoc();
        // Locals are destroyed in reverse order: the stack controller first, then this SXDoc, then
        // the decoded document. The stacks thus go before the document they work on, and all of it
        // is gone before the final count.
        struct Drop {
            SXDoc* doc;
            ~Drop() { doc->Release(); }
        } drop{doc};
        if ((err = doc->loadNativeDoc(loaded.get(), 0, 0, 1, false))) return VX_LOG_EVENT(err);
        const QString name = QStringLiteral("Test Resize Leaks");
        GXStackDocCtrlr* made = nullptr;
        err = buildForDocument(doc, doc->document(), QByteArray(), VXExploreKey(),
                               std::max(1, QThread::idealThreadCount()), nullptr, name, &made);
        // Takes ownership before the error check. On failure made is null, and the return below
        // keeps it from being used.
        GXStackDocCtrlrOwner stackDoc(made);
        if (err) return err;
        auto* layer = dynamic_cast<GXStackLayer*>(made->targetLayer());
        GXStackCtrlr* stack = layer ? layer->resizeStackCtrlr() : nullptr;
        if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
        // The resize bundles off and on again, then the engine's options.
        VXCoreStackBundle* bundles[] = {stack->documentSizeBundle(), stack->sharpeningBundle(),
                                        stack->filmGrainBundle(), stack->tilingBundle(),
                                        stack->galleryWrapBundle()};
        for (VXCoreStackBundle* bundle : bundles)
            if (bundle) {
                const bool was = bundle->enabled();
                // Flipping twice exercises both changes yet leaves the setting as found: an
                // enabled bundle goes off and on, a disabled one on and off.
                bundle->setEnabled(!was);
                bundle->setEnabled(was);
            }
        if (GXModel* model = stack->model())
            if (MXCustomDataSource* engine = model->dataSource()) {
                // The value is certain to change whatever it was: 3 becomes 4, and 4 or anything
                // else becomes 3. The engine is then told about the change before rendering.
                engine->bias = engine->bias == 3 ? 4 : 3;
                engine->engineSettingsChanged();
            }
        VXCoreImage* out = nullptr;
        err = made->createImage(VXCoreStackCreateImageParams(1.0f, name), &out);
        // Released before the error is examined, so an image returned alongside an error would not
        // stay in the count.
        VXCoreRelease(out);
        if (err) return VX_LOG_EVENT(err);
    }
    // Read outside the block, once the owners inside have let go; counting within it would include
    // images still in use.
    if (after) *after = VXCoreImage::liveCount();
    return kVXNoErr;
}
