/*
 * Pairs a library document with a list of layer objects and keeps the two in step: insertLayer and
 * removeLayer change both, and creating, duplicating and deleting layers go through them. Calls
 * that take a layer id resolve it with layerForId and fall back to a default or an error code when
 * it is absent. A recursive mutex covers list changes, document copies and layer pixel requests,
 * so locked methods can call one another. Hooks shared by the whole process supply the target
 * document, the module host, photo GUIDs and lens matching.
 */
#include "SXDoc.h"

#include <QFileInfo>
#include <QOpenGLWidget>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

#include "LayerUndoObject.h"
#include "SXToolManager.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/framework/VXCoreView.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"

namespace {

// Document ids: a process-wide counter of their own, first document 1.
std::atomic<int32_t> gNextDocId{1};

// Hooks for the whole process, not for one document. An unset one has a defined result: no target
// document, an empty photo GUID, or the file's own lens names in lensInfo.
struct Seams {
    std::function<SXDoc*()> targetDocument;
    KMFHost* moduleHost = nullptr;
    SXDoc::PhotoGuidResolver photoGuid;
    SXDoc::LensMatcher lensMatcher;
};
// A function-local static is built on first use, so a hook can be installed during the static
// initialisation of another source file.
Seams& seams() {
    static Seams s;
    return s;
}

// A failure an operation of the document finds itself: one line naming the
// operation. Codes that come back from the calls it makes were logged where
// they were found and are passed up as they are.
VXResult logFound(VXResult err, const char* literal) {
    // Success and cancel write nothing. The code is returned unchanged, so that a caller can log
    // and return in one expression.
    if (err != kVXNoErr && err != kVXErrCancelled)
        VXLogWithParams(kVXLogInitFailure, nullptr, err, "%s", literal);
    return err;
}

} // namespace

// --- Seams --------------------------------------------------------------------------

void SXDoc::setTargetDocumentProvider(std::function<SXDoc*()> provider) {
    seams().targetDocument = std::move(provider);
}
SXDoc* SXDoc::targetDocument() {
    return seams().targetDocument ? seams().targetDocument() : nullptr;
}
void SXDoc::setModuleHost(KMFHost* host) {
    seams().moduleHost = host;
}
void SXDoc::setPhotoGuidResolver(PhotoGuidResolver resolver) {
    seams().photoGuid = std::move(resolver);
}
void SXDoc::setLensMatcher(LensMatcher matcher) {
    seams().lensMatcher = std::move(matcher);
}

// --- Life cycle -----------------------------------------------------------------------

SXDoc::SXDoc()
    : SXTreeItem(kItemDocument), mDocId(gNextDocId.fetch_add(1)), mEmitter(std::make_unique<SXDocEmitter>()) {
}

SXDoc::~SXDoc() {
    setDocContext(nullptr);
    // Last to first, so the remaining indices do not shift. This has to run before the library
    // document is released, because removeLayer still takes each layer out of mDocument.
    for (int32_t i = int32_t(mLayers.size()) - 1; i >= 0; --i)
        removeLayer(mLayers[size_t(i)], i);
    VXDocRelease(mDocument);
    mDocument = nullptr;
    mEmitter.reset();
    if (mPendingMask) mPendingMask->Release();
    if (mBookmark) mBookmark->Release();
    if (mToolManager) mToolManager->Release();
    // The raw data is freed only when a release function came with it; without one it stays the
    // caller's.
    if (mRawData && mRawDataRelease) mRawDataRelease(mRawData);
    // A slot may hold null, because setContextObject stores a null object under its key.
    for (auto& [key, object] : mContextObjects)
        if (object) object->Release();
    mContextObjects.clear();
    if (mHeldObject) mHeldObject->Release();
}

// --- Tree item ------------------------------------------------------------------------

int32_t SXDoc::childCount() const {
    return int32_t(mLayers.size());
}
SXTreeItem* SXDoc::childAt(int32_t index) const {
    return layerAtIndex(index);
}

int32_t SXDoc::indexOfChild(const SXTreeItem* child, bool* found) const {
    for (size_t i = 0; i < mLayers.size(); ++i)
        if (mLayers[i] == child) {
            if (found) *found = true;
            return int32_t(i);
        }
    if (found) *found = false;
    return -1;
}

VXResult SXDoc::cropImage(const VXRect& rect, int32_t, int32_t option) {
    VXResult err = VXDocCrop(mDocument, rect, 0, option);
    if (err && err != kVXErrCancelled)
        VXLogWithParams(kVXLogInitFailure, nullptr, err, "SXDoc::cropImage failed");
    return err;
}

// --- Layer list -----------------------------------------------------------------------

SXLayer* SXDoc::layerAtIndex(int32_t index) const {
    // Any index outside the list, -1 included, answers null, so the result of layerIndex can be
    // passed in without a test.
    return (index >= 0 && size_t(index) < mLayers.size()) ? mLayers[size_t(index)] : nullptr;
}

// Searches from the start of the list and takes the first match. setLayerId does not compare a new
// id with the others, so of two layers with the same id the one at the lower index is found.
SXLayer* SXDoc::layerForId(int32_t id) const {
    for (SXLayer* layer : mLayers)
        if (layer->id() == id) return layer;
    return nullptr;
}

int32_t SXDoc::indexOfLayer(const SXLayer* layer) const {
    for (size_t i = 0; i < mLayers.size(); ++i)
        if (mLayers[i] == layer) return int32_t(i);
    return -1;
}

// Changes the target here and in the library document together. The pointer takes no reference, so
// it has to be cleared before the layer it names is released; removeLayer does that.
void SXDoc::setTargetLayerPointer(SXLayer* layer) {
    mTargetLayer = layer;
    if (mDocument) VXDocSetTargetLayer(mDocument, layer ? layer->documentLayer() : nullptr);
}

// An index outside the list leaves the current target alone, whereas setTargetLayer clears the
// target for an unknown id.
void SXDoc::setTargetLayerIndex(int32_t index) {
    if (SXLayer* layer = layerAtIndex(index)) setTargetLayerPointer(layer);
}

QList<QString> SXDoc::layerNames() const {
    QList<QString> names;
    for (SXLayer* layer : mLayers)
        names.append(layer->name());
    return names;
}

// Answers the name itself when it is empty or free, otherwise a numbered one. With "Layer 3"
// taken, the name splits into "Layer" and 3, the search finds "Layer 3" in use and answers "Layer
// 4" if that is free. With "Sky" taken it answers "Sky 1".
QString SXDoc::uniqueLayerName(const QString& name, const QList<QString>& taken) {
    const QSet<QString> used(taken.begin(), taken.end());
    if (name.isEmpty() || !used.contains(name)) return name;
    // "Layer 3" counts on from 3; a name whose only space is its first
    // character, or without a trailing number, counts from 1.
    QString base = name;
    qint64 number = 1;
    int digits = name.size();
    while (digits > 0 && name[digits - 1] >= QLatin1Char('0') && name[digits - 1] <= QLatin1Char('9'))
        --digits;
    // The digits must follow a space, so "Photo12" is not split and goes on as "Photo12 1".
    // Requiring digits >= 2 leaves at least one character in front of that space for the base.
    if (name.size() >= 2 && digits < name.size() && digits >= 2 && name[digits - 1] == QLatin1Char(' ')) {
        bool ok = false;
        const qint64 value = name.mid(digits).toLongLong(&ok);
        // A number too long for the counter is part of the name.
        if (ok && value <= INT32_MAX) {
            base = name.left(digits - 1);
            // The number is kept as a value, so leading zeros are lost: a taken "Cut 007" is first
            // tried again as "Cut 7".
            number = value;
        }
    }
    // The working text holds 255 characters: the base is shortened, never
    // the number, so every candidate differs and the search ends.
    for (qint64 n = number;; ++n) {
        const QString suffix = QStringLiteral(" %1").arg(n);
        // A suffix such as " 1" takes 2 characters and leaves at most 253 for the base; " 10"
        // leaves 252.
        const QString candidate = base.left(std::max<int>(0, 255 - suffix.size())) + suffix;
        if (!used.contains(candidate)) return candidate;
    }
}

// Gives the layer a free name, adds it to the library document and then to the list, which takes
// its own reference; the caller keeps the one it came with. An index outside the list appends:
// with 3 layers, index 1 goes in before the second one, while 3 and -1 both go to the end.
VXResult SXDoc::insertLayer(SXLayer* layer, int32_t index, bool notify, int32_t addFlags) {
    if (!layer || !layer->documentLayer()) return logFound(kVXErrNullObject, "SXDoc::insertLayer() ");
    int32_t position = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(mLayerMutex);
        const int32_t count = int32_t(mLayers.size());
        const QString unique = uniqueLayerName(layer->name(), layerNames());
        if (unique != layer->name()) layer->setName(unique.toUtf8().constData());
        const bool inside = index >= 0 && index < count;
        // Two forms of the same place: the list needs a real position, while the library call
        // below gets -1 for appending.
        position = inside ? index : count;
        // The library first: a layer it refuses is not listed either.
        if (VXResult err = VXDocAddLayer(mDocument, layer->documentLayer(), inside ? index : -1, addFlags))
            return err;
        layer->setParentItem(this);
        layer->AddRef();
        mLayers.insert(mLayers.begin() + position, layer);
        layer->setId(layer->id());
        mModified = 1;
    }
    // Sent after the lock scope has ended, so listeners do not run under the lock taken here.
    // Callers that insert several layers pass notify as false and can announce the run themselves.
    if (notify) SXEmitter::instance()->notifyLayersInserted(mDocId, position, 1, false);
    return kVXNoErr;
}

// Takes a layer out of the library document and the list and gives up the list's reference. A null
// layer means "whatever stands at the index". An index outside the list, or a layer that is not
// listed, is a success with nothing done.
VXResult SXDoc::removeLayer(SXLayer* layer, int32_t index) {
    SXLayer* removed = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(mLayerMutex);
        if (index < 0 || size_t(index) >= mLayers.size()) return kVXNoErr;
        if (layer && mLayers[size_t(index)] != layer) {
            // The index and the layer disagree: the layer decides.
            index = indexOfLayer(layer);
            if (index < 0) return kVXNoErr;
        }
        removed = mLayers[size_t(index)];
        if (mDocument) VXDocRemoveLayer(mDocument, removed->documentLayer());
        mLayers.erase(mLayers.begin() + index);
        // The target pointer holds no reference, so it is cleared before the release below can
        // destroy the layer.
        if (mTargetLayer == removed) setTargetLayerPointer(nullptr);
        removed->setParentItem(nullptr);
        mModified = 1;
    }
    // Done outside the lock scope, since this may be the last reference and run the layer's
    // destructor. A caller that needs the layer afterwards has to hold its own reference.
    removed->Release();
    return kVXNoErr;
}

// Goes back to front so that the indices still to come stay right. No notification is sent, and
// the target is cleared when its layer goes.
void SXDoc::removeAllLayersQuietly() {
    for (int32_t i = int32_t(mLayers.size()) - 1; i >= 0; --i)
        removeLayer(mLayers[size_t(i)], i);
}

// --- Document -------------------------------------------------------------------------

void SXDoc::documentSize(int32_t* width, int32_t* height) const {
    const VXRect b = VXDocGetBounds(mDocument);
    if (width) *width = b.width;
    if (height) *height = b.height;
}

int32_t SXDoc::depth() const {
    return VXDocGetDepth(mDocument);
}
// Tells whether the document is to be saved in 8 bits although it may be worked on at a greater
// depth; titleText relies on it to choose the depth it shows.
bool SXDoc::isPromotedEightBit() const {
    return VXDocGetOptions(mDocument) == kVXDocOptionSave8Bit;
}

int32_t SXDoc::fileFormatType() const {
    const std::string p = mDocument ? VXDocGetPath(mDocument) : std::string();
    // A missing document or an empty path answers 0 without asking the library.
    return p.empty() ? 0 : VXImageFormatGetTypeFromPath(p.c_str());
}

// The lock keeps the layers from changing while they are copied. The copy belongs to the caller;
// null means that the copy failed.
VXDocRef SXDoc::copyDocument() const {
    std::lock_guard<std::recursive_mutex> lock(mLayerMutex);
    VXDocRef copy = nullptr;
    return VXDocCreateCopy(mDocument, &copy) == kVXNoErr ? copy : nullptr;
}

VXDocRef SXDoc::shallowCopyDocument() const {
    std::lock_guard<std::recursive_mutex> lock(mLayerMutex);
    VXDocRef copy = nullptr;
    return VXDocCreateShallowCopy(mDocument, &copy) == kVXNoErr ? copy : nullptr;
}

VXResult SXDoc::createCompositePixels(VXProgress*, VXImageRef* out) const {
    VX_SOFT_ASSERT(out, return kVXErrNullObject);
    *out = nullptr;
    if (!mDocument) return VX_LOG_EVENT(kVXErrNullObject);
    // The layers must not change while they are read.
    std::lock_guard<std::recursive_mutex> lock(mLayerMutex);
    // The library's flatten has logged a failure.
    return VXDocCreateFlattenedImage(mDocument, out);
}

VXResult SXDoc::mergeMetadataFrom(const SXDoc* other) {
    if (!other) return kVXErrNoSuchItem;
    VXMetaDataRef mine = mDocument ? VXDocGetMetaData(mDocument) : nullptr;
    VXMetaDataRef theirs = other->mDocument ? VXDocGetMetaData(other->mDocument) : nullptr;
    // A side without metadata leaves nothing to merge and counts as success; only a null `other`
    // is an error.
    if (!mine || !theirs) return kVXNoErr;
    // The merge has logged a failure.
    return VXMetaDataMerge(mine, theirs);
}

bool SXDoc::hasSmartLayers() const {
    return std::any_of(mLayers.begin(), mLayers.end(), [](SXLayer* l) { return l->isSmartLayer(); });
}

VXResult SXDoc::convertTargetLayerToSmart() {
    if (!mTargetLayer) return logFound(kVXErrNullObject, "SXDoc::convertTargetLayerToSmart() ");
    return mTargetLayer->convertToSmart();
}

// Retains the new document before releasing the old one, so passing the one already held cannot
// destroy it. The reference-counted setters below keep the same order. Only the library reference
// changes here: mLayers is not rebuilt to match.
void SXDoc::setDocument(VXDocRef document) {
    VXDocRetain(document);
    VXDocRelease(mDocument);
    mDocument = document;
}

void SXDoc::setBookmark(VXBookmark* bookmark) {
    if (bookmark) bookmark->AddRef();
    if (mBookmark) mBookmark->Release();
    mBookmark = bookmark;
}

void SXDoc::setDocContext(KMFDocContext* context) {
    if (context) context->AddRef();
    if (mDocContext) mDocContext->Release();
    mDocContext = context;
}

void SXDoc::setDocumentPath(const VXQtPath& path) {
    if (mDocument) VXDocSetPath(mDocument, path.toString().toUtf8().constData());
}

// Takes over the data together with the function that frees it. Setting the same pointer again
// only swaps the release function, so the data is not freed while it is still in use.
void SXDoc::setRawData(void* data, void (*release)(void*)) {
    if (mRawData && mRawDataRelease && mRawData != data) mRawDataRelease(mRawData);
    mRawData = data;
    mRawDataRelease = release;
}

// A null object releases what the key held but leaves the key in the map with a null entry.
// contextObject answers null for that entry as for an unknown key, and otherwise a pointer without
// a reference of its own.
void SXDoc::setContextObject(int32_t key, CBaseCore* object) {
    if (object) object->AddRef();
    auto found = mContextObjects.find(key);
    if (found != mContextObjects.end() && found->second) found->second->Release();
    mContextObjects[key] = object;
}

CBaseCore* SXDoc::contextObject(int32_t key) const {
    auto found = mContextObjects.find(key);
    return found == mContextObjects.end() ? nullptr : found->second;
}

void SXDoc::setHeldObject(CBaseCore* object) {
    if (object) object->AddRef();
    if (mHeldObject) mHeldObject->Release();
    mHeldObject = object;
}

// --- View -----------------------------------------------------------------------------

void SXDoc::setViewState(int32_t value) {
    if (mViewState != value) mViewState = value;
}

// Makes the view's OpenGL context current on the calling thread, and does nothing unless the view
// state is 1 and a widget is set.
void SXDoc::makeViewCurrent() {
    if (mViewState != 1 || !mViewWidget) return;
    auto* gl = qobject_cast<QOpenGLWidget*>(mViewWidget.data());
    // The widget may be the OpenGL widget itself or only contain one; findChild searches its
    // descendants at every depth.
    if (!gl) gl = mViewWidget->findChild<QOpenGLWidget*>();
    if (gl) gl->makeCurrent();
}

// False means that the mode was not applied because there is no live view or controller; it is not
// kept for later.
bool SXDoc::setDisplayMode(VXPreviewDisplayMode mode) {
    if (mViewState != 1 || !mViewController) return false;
    mViewController->setDisplayMode(mode);
    return true;
}

// Ties the document to its widget and replaces an earlier tool manager. If the new one cannot be
// initialised the member goes back to null, so that toolManager() tries again when next asked; the
// view state and the widget stay set.
void SXDoc::createToolManager(QWidget* widget) {
    mViewState = 1;
    mViewWidget = widget;
    if (mToolManager) mToolManager->Release();
    mToolManager = new SXToolManager;
    if (VXResult err = mToolManager->initialize(seams().moduleHost)) {
        logFound(err, "SXDoc::createToolManager() ");
        mToolManager->Release();
        mToolManager = nullptr;
        return;
    }
    // A controller set before the manager existed is handed on now; setViewController covers the
    // opposite order.
    if (mViewController) mToolManager->setViewController(mViewController);
}

// Creates the manager on first use and answers it without a reference for the caller. It is stored
// only once initialize has succeeded, so after a failure this answers null and the next call
// starts afresh.
KMFToolManager* SXDoc::toolManager() {
    if (!mToolManager) {
        auto* manager = new SXToolManager;
        if (VXResult err = manager->initialize(seams().moduleHost)) {
            logFound(err, "SXDoc::toolManager() ");
            manager->Release();
            return nullptr;
        }
        mToolManager = manager;
        if (mViewController) mToolManager->setViewController(mViewController);
    }
    return mToolManager;
}

VXCoreViewController* SXDoc::viewController() const {
    return mViewController.data();
}

void SXDoc::setViewController(VXCoreViewController* controller) {
    mViewController = controller;
    if (mToolManager) mToolManager->setViewController(controller);
}

void SXDoc::beginBusyCursor(int32_t delay) {
    if (mToolManager) mToolManager->beginBusyWait(delay);
}

QObject* SXDoc::queryTool(uint32_t code) {
    return mToolManager ? mToolManager->queryTool(code) : nullptr;
}

void SXDoc::endBusyCursor() {
    if (mToolManager) mToolManager->endBusyWait();
}

// The scale the photo is shown at, as a factor (1.0 is 100%). 0 means it cannot be told: no
// controller, no view, or an empty document or view.
float SXDoc::fitMagnification() const {
    if (!mViewController) return 0;
    const double zoom = mViewController->zoom();
    // A controller zoom of 0 stands for fit mode, where the factor has to be worked out; any other
    // value is the factor itself.
    if (zoom != 0) return float(zoom);
    // Fit: the whole document inside the view, never enlarged.
    int32_t w = 0, h = 0;
    documentSize(&w, &h);
    QWidget* view = mViewController->view();
    if (!view) view = mViewWidget;
    if (!view || w <= 0 || h <= 0 || view->width() <= 0 || view->height() <= 0) return 0;
    // The tighter side decides: a 4000 x 3000 document in a 1000 x 600 view gives the least of
    // 1.0, 0.25 and 0.2, so 0.2. The 1.0 keeps a small document from being enlarged.
    return float(std::min({1.0, double(view->width()) / w, double(view->height()) / h}));
}

uint32_t SXDoc::zoomStop() const {
    if (!mViewController) return 0;
    const double zoom = mViewController->zoom();
    // Fit is tested first, since its zoom of 0 is a mark and not a factor.
    if (zoom == 0) return kKMFZoomStopFit;
    return zoom == 1.0 ? kKMFZoomStop100 : kKMFZoomStopOther;
}

uint32_t SXDoc::zoomStopForMagnification(float m) const {
    if (!mViewController) return 0;
    if (m == 0 || mViewController->zoom() == 0) return kKMFZoomStopFit;
    if (m == 1.0f) return kKMFZoomStop100;
    if (m == 0.5f) return kKMFZoomStop50;
    if (m == 0.25f) return kKMFZoomStop25;
    return kKMFZoomStopOther;
}

// Here too 0 asks for fit, so a value of 0 goes to zoomToFit and never to setZoom.
void SXDoc::zoomToMagnification(float m) {
    if (!mViewController) return;
    if (m == 0)
        mViewController->zoomToFit(false);
    else
        mViewController->setZoom(m);
}

// --- Identity -------------------------------------------------------------------------

QString SXDoc::photoGuid() const {
    // The resolver is asked only when the photo can be identified, by a valid catalog key or by a
    // file that exists; otherwise the GUID is empty.
    if (!seams().photoGuid || (!mExploreKey.isValid() && !path().exists())) return QString();
    return seams().photoGuid(mExploreKey, path());
}

QString SXDoc::name() const {
    const std::string libraryName = mDocument ? VXDocGetName(mDocument) : std::string();
    // Only an untitled document gets a made-up name; the others answer what the library holds,
    // which is empty without a document.
    if (!mUntitled) return QString::fromStdString(libraryName);
    const std::string libraryPath = mDocument ? VXDocGetPath(mDocument) : std::string();
    // The library's name counts only while there is no path: "Scan.tif" without a path becomes
    // "Scan.psd", but with a path the result is "Untitled.psd".
    std::string text = (libraryPath.empty() && !libraryName.empty()) ? libraryName : std::string("Untitled");
    // Only the last extension is cut, so "a.b.tif" gives "a.b.psd". A dot in first place is part
    // of the name: ".scan" gives ".scan.psd".
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos && dot != 0) text.erase(dot);
    return QString::fromStdString(text + ".psd");
}

QString SXDoc::nameText() const {
    return name();
}

// Builds a text such as "Sky.psd @ 50.0% 8-bit". The factor from fitMagnification is turned into
// percent with one decimal, so a document without a view shows 0.0%.
QString SXDoc::titleText() const {
    // A document widened from 8 bits to work on shows the depth it came in.
    int32_t bits = depth();
    // An original depth that was not recorded is shown as 8.
    if (isPromotedEightBit()) bits = mOriginalDepth > 0 ? mOriginalDepth : 8;
    // One pass over the pattern, so a "%2" inside the name stays text.
    return QStringLiteral("%1 @ %2% %3-bit")
        .arg(nameText(), QString::number(double(fitMagnification()) * 100.0, 'f', 1), QString::number(bits));
}

VXQtPath SXDoc::path() const {
    const std::string p = mDocument ? VXDocGetPath(mDocument) : std::string();
    return p.empty() ? VXQtPath() : VXQtPath(QString::fromStdString(p));
}

bool SXDoc::lensCorrectionBurned() const {
    return mDocument && VXDocGetLensCorrectionBurned(mDocument);
}

void SXDoc::setLensCorrectionBurned(bool burned) {
    if (mDocument) VXDocSetLensCorrectionBurned(mDocument, burned);
}

VXColorProfileRef SXDoc::colorProfile() const {
    return VXDocGetColorProfile(mDocument);
}

// Fills `info` in stages: the names in the file, then the corrected names, then the lens name the
// matcher finds, and last the aperture and focal lengths. `info` is reset first, so nothing of an
// earlier call is left in it. A failing name correction ends the call with its code, before the
// exposure values are read; a failing matcher is only logged.
VXResult SXDoc::lensInfo(KMFLensInfo* info) const {
    constexpr const char* kLiteral = "SXDoc::lensInfo() ";
    if (!info) return logFound(kVXErrNullObject, kLiteral);
    *info = KMFLensInfo{};
    VXMetaDataRef md = mDocument ? VXDocGetMetaData(mDocument) : nullptr;
    if (!md) return logFound(kVXErrNullObject, kLiteral);

    info->cameraMake = VXMetaDataGetMakeCopy(md);
    info->cameraModel = VXMetaDataGetModelCopy(md);
    info->lensMake = VXMetaDataGetLensMakeCopy(md);
    info->lensModel = VXMetaDataGetLensModelCopy(md);
    // A make without a model, or the reverse, does not count. One complete pair, camera or lens,
    // is enough to ask the matcher.
    const bool camera = !info->cameraMake.empty() && !info->cameraModel.empty();
    const bool lens = !info->lensMake.empty() && !info->lensModel.empty();
    if (camera || lens) {
        // The query is a copy of the names, so a correction can go to the matcher without changing
        // what `info` shows.
        LensQuery query{info->cameraMake, info->cameraModel, info->lensMake, info->lensModel, 0};
        VXMetaDataGet35mmScaleFactor(md, &query.cropFactor);
        if (camera) {
            std::string make, model;
            bool changed = false;
            VXResult err =
                VXMetaDataCorrectCameraModel(info->cameraMake, info->cameraModel, &make, &model, &changed);
            if (err) return err;
            // Corrected camera names replace both the shown names and those in the query.
            if (changed) {
                info->cameraMake = query.cameraMake = make;
                info->cameraModel = query.cameraModel = model;
            }
        }
        if (lens) {
            std::string model;
            bool changed = false;
            VXResult err = VXMetaDataCorrectLensModel(info->lensMake, info->lensModel, &model, &changed);
            if (err) return err;
            // The corrected lens name goes into the query alone: `info` keeps the file's lens name
            // unless the matcher answers with one.
            if (changed) query.lensModel = model;
        }
        if (seams().lensMatcher) {
            std::string matched;
            const VXResult err = seams().lensMatcher(query, &matched);
            if (err)
                logFound(err, kLiteral); // no match is not a failure of the document
            else if (!matched.empty())
                info->lensModel = matched;
        } else {
            // Once for the process, not for each document, so opening many photos without a
            // matcher does not fill the log.
            static std::once_flag once;
            std::call_once(once, [] {
                VXLogWithParams(kVXLogInfo, nullptr, kVXErrNotSupported,
                                "SXDoc::lensInfo() no lens database: lens names are the file's");
            });
        }
    }
    // A value the metadata lacks leaves its field as the reset above set it. The denominator is
    // tested because a fraction over 0 cannot be divided.
    float value = 0;
    if (VXMetaDataGetAperture(md, &value)) info->aperture = value;
    uint32_t numerator = 0, denominator = 0;
    // Real division: a phone lens of 4.25 mm is not a 4 mm lens.
    if (VXMetaDataGetFocalLength(md, &numerator, &denominator) && denominator != 0)
        info->focalLength = float(double(numerator) / double(denominator));
    if (VXMetaDataGetFocalLength35mm(md, &value)) info->focalLength35mm = value;
    return kVXNoErr;
}

bool SXDoc::showDebug() const {
    return SXSettings::sharedInstance()->showDebug() != 0;
}

// Drops the origin the library gives: bounds of 300 x 200 at (10, 20) come back as 300 x 200 at
// (0, 0).
VXRect SXDoc::bounds() const {
    const VXRect b = VXDocGetBounds(mDocument);
    return VXRect{0, 0, b.width, b.height};
}

// --- Layers ---------------------------------------------------------------------------

void SXDoc::setLayerVisible(int32_t layerId, bool visible, int32_t source) {
    SXLayer* layer = layerForId(layerId);
    // An unknown id changes nothing, so the document is not marked as modified either.
    if (!layer) return;
    layer->setVisible(visible, source, false);
    mModified = 1;
}

bool SXDoc::isLayerVisible(int32_t layerId) const {
    SXLayer* layer = layerForId(layerId);
    return layer && layer->isVisible();
}

int32_t SXDoc::layerBlend(int32_t layerId) const {
    SXLayer* layer = layerForId(layerId);
    return layer ? layer->blend() : kVXBlendNormal;
}

void SXDoc::setLayerOpacity(int32_t layerId, float percent, bool) {
    SXLayer* layer = layerForId(layerId);
    if (!layer) return;
    layer->setOpacity(percent, false, false);
    mModified = 1;
}

// An unknown id answers 0, the same as a fully transparent layer; use layerIndex to tell them
// apart.
int32_t SXDoc::layerOpacity(int32_t layerId) const {
    SXLayer* layer = layerForId(layerId);
    return layer ? layer->opacityPercent() : 0;
}

// No target is -1 here, while layerIdAtIndex answers 0 for an index outside the list.
int32_t SXDoc::targetLayerId() const {
    return mTargetLayer ? mTargetLayer->id() : -1;
}

void SXDoc::setTargetLayer(int32_t layerId) {
    setTargetLayerPointer(layerForId(layerId));
}

VXResult SXDoc::layerPixels(int32_t layerId, int32_t level, int32_t access, VXImageRef* image) {
    return layerPixels(layerId, level, access, 0, image);
}

VXResult SXDoc::layerPixels(int32_t layerId, int32_t level, int32_t access, int32_t sourceFlag,
                            VXImageRef* image) {
    constexpr const char* kLiteral = " SXDoc::layerPixels() ";
    if (!image) return logFound(kVXErrNullObject, kLiteral);
    *image = nullptr;
    // Making the pixels writable, fetching them and marking the layer dirty
    // are one step for every other pixel request and list change.
    std::lock_guard<std::recursive_mutex> lock(mLayerMutex);
    SXLayer* layer = layerForId(layerId);
    if (!layer) return logFound(kVXErrNoSuchItem, kLiteral);
    VXResult err = kVXNoErr;
    // This has to come before the fetch: the pixels may still be shared with a copy, and an image
    // fetched earlier would then not be the layer's own writable one.
    if (access == kKMFPixelsWrite) err = layer->makePixelsMutable();
    if (!err) err = layer->imageAtLevel(level, sourceFlag, image);
    // The layer is marked dirty only after the fetch has succeeded, so a failed request does not
    // flag pixels nobody received.
    if (!err && access == kKMFPixelsWrite) VXLayerSetDirty(layer->documentLayer(), true);
    return err;
}

// Answers the state just set, not the one before.
bool SXDoc::setModified(bool modified) {
    mModified = modified ? 1 : 0;
    return modified;
}

VXResult SXDoc::layerChanged(int32_t layerId, const VXRect&, int32_t kind) {
    SXLayer* layer = layerForId(layerId);
    if (!layer) return kVXErrBadLayerID;
    // A thumbnail change drops only the icon, a full change the layer's cached pixels. Other kinds
    // are accepted and do nothing, and the rectangle plays no part.
    if (kind == kKMFChangeThumbnail)
        layer->dropIcon();
    else if (kind == kKMFChangeAll)
        layer->invalidatePixels();
    return kVXNoErr;
}

VXResult SXDoc::maskChanged(int32_t layerId, int32_t maskId, const VXRect& rect, int32_t kind) {
    return maskChangedAtLevel(layerId, maskId, rect, 0, kind);
}

VXResult SXDoc::maskChangedAtLevel(int32_t layerId, int32_t maskId, const VXRect& rect, int32_t level,
                                   int32_t kind) {
    SXLayer* layer = layerForId(layerId);
    // The mask must belong to this very layer; a mask id of another layer gives the same error as
    // an unknown layer.
    if (!layer || !layer->maskForId(maskId)) return kVXErrBadLayerID;
    // The thumbnail kind passes on the changed region and its level, while the full kind
    // invalidates the whole mask and needs neither.
    if (kind == kKMFChangeThumbnail)
        layer->maskRegionChanged(rect, maskId, level);
    else if (kind == kKMFChangeAll)
        layer->invalidateMask(maskId);
    return kVXNoErr;
}

VXRect SXDoc::layerBoundsAtLevel(int32_t layerId, int32_t level) const {
    SXLayer* layer = layerForId(layerId);
    if (!layer) return VXRect{};
    const VXRect r = VXLayerGetBounds(layer->documentLayer());
    const double m = VXUtilsLevelToMag(level);
    // Origins round halves away from zero, sizes up.
    auto origin = [m](int32_t v) {
        const double s = v * m;
        // The cast cuts toward zero, so the added half has to carry the sign: at a factor of 0.5,
        // -3 becomes -1.5, then -2.0, and gives -2, just as 3 gives 2.
        return int32_t(s + (s < 0 ? -0.5 : s > 0 ? 0.5 : 0.0));
    };
    // Sizes go to the nearest whole number with halves up: at a factor of 0.25 a width of 6 (1.5)
    // gives 2 and a width of 5 (1.25) gives 1. A width of 1 gives 0, so a small layer can end up
    // with empty bounds.
    auto extent = [m](int32_t v) { return int32_t(v * m + 0.5); };
    return VXRect{origin(r.x), origin(r.y), extent(r.width), extent(r.height)};
}

VXResult SXDoc::createNewLayer(const QString& name, int32_t index, int32_t flags, VXImageRef image,
                               const VXRect* bounds, int32_t* layerId) {
    return createNewLayer(name.toStdString(), index, flags, image, bounds, layerId);
}

// Creates a library layer in the document's colour space and depth, wraps it in an SXLayer,
// inserts it without a notification and makes it the target. Null bounds mean the whole document.
// `layerId` is 0 unless everything succeeded.
VXResult SXDoc::createNewLayer(const std::string& name, int32_t index, int32_t flags, VXImageRef image,
                               const VXRect* layerBounds, int32_t* layerId) {
    if (layerId) *layerId = 0;
    if (!mDocument)
        return logFound(kVXErrNullObject, "SXDoc::createNewLayer() There was an creating a new layer");
    const VXRect rect = layerBounds ? *layerBounds : bounds();
    // The transparent flag comes first and asks for one plane; without it an image brings its own
    // count, and a layer without an image has none.
    const int32_t transparency = (flags & kKMFNewLayerTransparent) ? 1
                                 : image                           ? VXImageGetTransparency(image)
                                                                   : 0;
    VXLayerOwner docLayer(VXLayerCreateWithParams(name.c_str(), VXDocGetColorSpaceType(mDocument),
                                                  VXDocGetDepth(mDocument), rect, transparency, 0));
    if (!docLayer) return kVXErrInternal; // the create call logged why
    VXResult err = image ? VXLayerSetImage(docLayer, image) : kVXNoErr;
    auto* layer = new SXLayer;
    // From here each step runs only while err is clear, so every outcome reaches the single
    // release at the end.
    if (!err) err = layer->Initialize(docLayer, (flags & kKMFNewLayerPlainMask) != 0);
    if (!err) {
        if (flags & kKMFNewLayerFilter) layer->setFilterFlag(true);
        // Without an image the layer's pixels are cleared to transparent, unless the flags ask to
        // keep them as they are.
        if (!image && !(flags & kKMFNewLayerKeepImage))
            err = VXImageFillTransparent(VXLayerGetImage(docLayer));
    }
    if (!err) err = insertLayer(layer, index, false, 0);
    if (!err) {
        VXLayerSetDirty(docLayer, true);
        if (layerId) *layerId = layer->id();
        setTargetLayerPointer(layer);
    }
    // insertLayer has taken the list's own reference, so this drops the creator's. After a failure
    // nothing in the list holds the wrapper.
    layer->Release();
    return err;
}

VXResult SXDoc::setLayerImage(int32_t layerId, VXImageRef image, const VXRect& rect) {
    // The same mutex as in layerPixels, so a pixel request on another thread does not come in the
    // middle of the exchange.
    std::lock_guard<std::recursive_mutex> lock(mLayerMutex);
    SXLayer* layer = layerForId(layerId);
    if (!layer) return kVXErrBadLayerID;
    return layer->setImage(image, rect);
}

VXResult SXDoc::deleteLayer(int32_t layerId) {
    const int32_t index = layerIndex(layerId);
    if (index < 0) return kVXErrNoSuchItem;
    removeLayer(mLayers[size_t(index)], index);
    // The layer that moved into the gap becomes the target, or the new last one when the end was
    // deleted: removing index 2 of 3 layers picks min(2, 1) = 1.
    if (!mLayers.empty())
        setTargetLayerPointer(mLayers[size_t(std::min<int32_t>(index, int32_t(mLayers.size()) - 1))]);
    else
        setTargetLayerPointer(nullptr);
    return kVXNoErr;
}

VXResult SXDoc::duplicateCopies(const std::vector<int32_t>& sourceIds, int32_t target,
                                std::deque<int32_t>* newIds) {
    // From the last listed layer to the first, every copy going in at the
    // first one's index: the copies end up in the listed order. Each source
    // is found by its id, which stays right whatever the list order. The
    // layer mutex keeps a tool thread from unsharing a layer's pixels while
    // its copy takes them.
    std::lock_guard<std::recursive_mutex> lock(mLayerMutex);
    // With A, B, C listed and A and C to copy at index 0, the copy of C goes in first and the copy
    // of A before it: A', C', A, B, C. `newIds` is filled in the order of making, so it holds C'
    // before A'.
    for (auto it = sourceIds.rbegin(); it != sourceIds.rend(); ++it) {
        SXLayer* source = layerForId(*it);
        // An id that no longer names a layer is passed over and is not an error.
        if (!source) continue;
        SXLayer* copy = nullptr;
        if (VXResult err = source->CreateCopy(&copy)) return err;
        VXResult err = insertLayer(copy, target, false, 0);
        if (!err && newIds) newIds->push_back(copy->id());
        // The list holds its own reference after insertLayer, so the creator's goes on success and
        // failure alike. An error ends the run, but copies made before it stay listed and their
        // ids stay in `newIds`.
        copy->Release();
        if (err) return err;
    }
    return kVXNoErr;
}

// Copies the listed layers to the place of the first one that still exists and makes the first
// copy the target. Ids without a layer are dropped; if none is left the result is
// kVXErrBadLayerID.
VXResult SXDoc::duplicateLayers(const std::deque<int32_t>& layerIds, std::deque<int32_t>* newIds) {
    std::vector<LayerUndoObject*> records = LayerUndoObject::createForQueue(layerIds, this);
    std::vector<int32_t> sources;
    for (int32_t id : layerIds)
        if (layerForId(id)) sources.push_back(id);
    if (sources.empty()) {
        LayerUndoObject::releaseAll(records);
        return kVXErrBadLayerID;
    }
    // Taken before any copy is made, because each insert at this index pushes the sources further
    // up. After a success the same index holds the copy of the first source, which is why it is
    // used for the target.
    const int32_t target = layerIndex(sources.front());
    VXResult err = duplicateCopies(sources, target, newIds);
    if (!err) setTargetLayerPointer(layerAtIndex(target));
    LayerUndoObject::releaseAll(records);
    return err;
}

VXResult SXDoc::duplicateLayers(const QList<int>& layerIds, QList<int>* newIds) {
    std::deque<int32_t> ids(layerIds.begin(), layerIds.end());
    std::deque<int32_t> made;
    VXResult err = duplicateLayers(ids, &made);
    // Done whatever the result, so the ids of copies made before a failure reach the caller too.
    if (newIds)
        for (int32_t id : made)
            newIds->append(id);
    return err;
}

VXResult SXDoc::duplicateLayer(int32_t layerId, int32_t* newId) {
    QList<int> made;
    VXResult err = duplicateLayers(QList<int>{layerId}, &made);
    // `newId` is written only on success, so the caller's earlier value survives a failure.
    if (!err && newId && !made.isEmpty()) *newId = made.front();
    return err;
}

VXResult SXDoc::duplicateLayerRecords(const std::vector<LayerUndoObject*>& records, int32_t index,
                                      bool notify, std::deque<int32_t>* newIds) {
    // The records name positions, which shift with each insert, so they are turned into ids before
    // the first copy is made. Null records and positions without a layer are left out.
    std::vector<int32_t> sources;
    for (LayerUndoObject* record : records)
        if (record)
            if (SXLayer* layer = layerAtIndex(record->layerIndex())) sources.push_back(layer->id());
    std::deque<int32_t> made;
    VXResult err = duplicateCopies(sources, index, &made);
    if (newIds) newIds->insert(newIds->end(), made.begin(), made.end());
    // One notification for the whole run, and none when nothing was made. It also goes out after a
    // failure part way, since the copies made until then are in the list. The clamp keeps the
    // position inside the list for an index such as -1.
    if (notify && !made.empty())
        SXEmitter::instance()->notifyLayersInserted(
            mDocId, std::clamp<int32_t>(index, 0, int32_t(mLayers.size())), int32_t(records.size()), true);
    return err;
}

VXResult SXDoc::setLayerId(int32_t layerId, int32_t newId) {
    SXLayer* layer = layerForId(layerId);
    if (!layer) return kVXErrBadLayerID;
    layer->setId(newId);
    return kVXNoErr;
}

QString SXDoc::layerNameText(int32_t layerId) const {
    return QString::fromStdString(layerName(layerId));
}

void SXDoc::setLayerName(int32_t layerId, const char* text) {
    SXLayer* layer = layerForId(layerId);
    if (!layer) return;
    layer->setName(text);
    mModified = 1;
}

void SXDoc::setLayerName(int32_t layerId, const QString& text) {
    setLayerName(layerId, text.toUtf8().constData());
}

std::string SXDoc::layerName(int32_t layerId) const {
    SXLayer* layer = layerForId(layerId);
    return layer ? layer->layerName() : std::string();
}

int32_t SXDoc::layerIdAtIndex(int32_t index) const {
    SXLayer* layer = layerAtIndex(index);
    return layer ? layer->id() : 0;
}

// An unknown id gives a null layer, which indexOfLayer does not find, so the answer is -1;
// insertLayer keeps null entries out of the list.
int32_t SXDoc::layerIndex(int32_t layerId) const {
    return indexOfLayer(layerForId(layerId));
}

bool SXDoc::isSmartLayer(int32_t layerId) const {
    SXLayer* layer = layerForId(layerId);
    return layer && layer->isSmartLayer();
}

// --- Masks ------------------------------------------------------------------------------

VXResult SXDoc::ensureMask(int32_t layerId, int32_t maskType, VXImageRef image, int32_t* maskId,
                           bool trimask) {
    // Written first, so each error leaves -1 as the mask id.
    if (maskId) *maskId = -1;
    SXLayer* layer = layerForId(layerId);
    if (!layer) return kVXErrBadLayerID;
    SXMask* mask = layer->maskOfType(maskType);
    // An existing mask is left as it is when no image comes in. With an image, an existing mask
    // gets that image and a missing one is created from it; `trimask` matters only for a mask
    // created here.
    if (!mask || image) {
        VXResult err = mask ? layer->setMaskImage(maskType, image)
                            : layer->CreateMaskWithType(maskType, image, &mask, trimask);
        if (err) return err;
        // Looked up again after the change instead of relying on the pointer from before it; the
        // id returned is then that of the mask now in the slot.
        mask = layer->maskOfType(maskType);
    }
    if (!mask) return kVXErrBadLayerID;
    if (maskId) *maskId = mask->id();
    return kVXNoErr;
}

bool SXDoc::isMaskTrimask(int32_t layerId, int32_t maskId) const {
    SXLayer* layer = layerForId(layerId);
    SXMask* mask = layer ? layer->maskForId(maskId) : nullptr;
    return mask && mask->isTrimask();
}

VXResult SXDoc::setMaskId(int32_t layerId, int32_t maskId, int32_t newId) {
    SXLayer* layer = layerForId(layerId);
    SXMask* mask = layer ? layer->maskForId(maskId) : nullptr;
    if (!mask) return kVXErrBadLayerID;
    mask->setId(newId);
    return kVXNoErr;
}

VXResult SXDoc::maskPixels(int32_t layerId, int32_t maskId, int32_t level, int32_t access,
                           VXImageRef* image) {
    VX_SOFT_ASSERT(image, return kVXErrNullObject);
    *image = nullptr;
    SXLayer* layer = layerForId(layerId);
    SXMask* mask = layer ? layer->maskForId(maskId) : nullptr;
    if (!mask || !mask->dataSource()) return kVXErrNoSuchItem;
    // As with layer pixels, the mask is made mutable before the fetch and its layer is marked
    // dirty only once the fetch has succeeded.
    if (access == kKMFPixelsWrite)
        if (VXResult err = mask->makeMutable()) return err;
    VXImageOwner fetched;
    if (VXResult err = mask->dataSource()->GetImageAtLevel(level, 0, fetched.out())) return err;
    if (access == kKMFPixelsWrite) VXLayerSetDirty(layer->documentLayer(), true);
    // The copy is the caller's alone. The fetched image stays with its owner object and is
    // released on return, while the other access kinds hand that very reference over.
    if (access == kKMFPixelsCopy) return VXImageCreateCopy(fetched, image);
    *image = fetched.release();
    return kVXNoErr;
}

namespace {

// The brush mask merged into the result inside `rect`: a pixel shows only
// where both masks show it (the product of the two coverages).
VXResult mergeMaskInto(VXImageRef brush, VXImageRef result, const VXRect& rect) {
    VXRect common;
    // No overlap leaves the result as it is and counts as success.
    if (!VXRectIntersect(rect, VXImageGetBounds(result), &common)) return kVXNoErr;
    VXImageOwner part;
    if (VXResult err = VXImageCreateCrop(brush, common, part.out())) return err;
    // Outside the brush image the brush mask hides nothing.
    VXRect covered;
    VXRectIntersect(common, VXImageGetBounds(brush), &covered);
    // The brush image may cover only part of the area. The part is then filled with 255 and the
    // covered piece laid over it, so the pixels outside the brush image are multiplied by full
    // coverage and keep their value.
    if (!VXRectEqual(covered, common)) {
        VXImageFill(part, 255);
        if (!VXRectEmpty(covered)) VXImageBlit(brush, covered, part, covered, kVXBlitCopy);
    }
    const bool deep = VXImageGetDepth(result) == 16;
    const uint32_t full = deep ? 65535u : 255u;
    for (int32_t y = common.y; y < common.y + common.height; ++y)
        for (int32_t x = common.x; x < common.x + common.width; ++x) {
            uint8_t* r = VXImageGetSamplePointer(result, x, y, 0);
            const uint8_t* b = VXImageGetSamplePointer(part, x, y, 0);
            uint32_t bv = VXImageGetDepth(part) == 16 ? *reinterpret_cast<const uint16_t*>(b) : *b;
            // Brings the brush sample to the result's depth. 8 to 16 bits: 255 * 257 = 65535, so
            // full stays full. 16 to 8 bits: (32768 + 128) / 257 = 128 and (65535 + 128) / 257 =
            // 255.
            if (VXImageGetDepth(part) != VXImageGetDepth(result)) bv = deep ? bv * 257u : (bv + 128u) / 257u;
            // The product is divided by full coverage, and half of it is added first to round to
            // the nearest: 128 and 128 in 8 bits give (16384 + 127) / 255 = 64. A brush value of
            // 255 leaves the result unchanged and 0 clears it.
            if (deep) {
                auto* rv = reinterpret_cast<uint16_t*>(r);
                *rv = uint16_t((uint64_t(*rv) * bv + full / 2) / full);
            } else {
                *r = uint8_t((uint32_t(*r) * bv + full / 2) / full);
            }
        }
    return kVXNoErr;
}

} // namespace

// The bug and brush masks of a layer as one image inside `rect`. A single mask is just cropped;
// with both, the crop of the bug mask is multiplied by the brush mask. A layer with neither gives
// success and a null image, so the caller has to test the image too.
VXResult SXDoc::combinedMaskPixels(int32_t layerId, int32_t level, const VXRect& rect, VXImageRef* image) {
    VX_SOFT_ASSERT(image, return kVXErrNullObject);
    *image = nullptr;
    SXLayer* layer = layerForId(layerId);
    if (!layer) return kVXErrNoSuchItem;
    VXImageOwner bug, brush, result;
    VXResult err = kVXNoErr;
    if (SXMask* m = layer->maskOfType(SXMask::kTypeBug))
        err = m->dataSource()->GetImageAtLevel(level, 0, bug.out());
    if (!err)
        if (SXMask* m = layer->maskOfType(SXMask::kTypeBrush))
            err = m->dataSource()->GetImageAtLevel(level, 0, brush.out());
    // An empty rectangle is an error only when there is a mask to crop; without masks it does not
    // matter.
    if (!err && (bug || brush) && VXRectEmpty(rect))
        err = logFound(kVXErrBadArgument, "SXDoc::combinedMaskPixels() ");
    if (!err && bug) {
        err = VXImageCreateCrop(bug, rect, result.out());
        if (!err && brush) err = mergeMaskInto(brush, result, rect);
    } else if (!err && brush) {
        err = VXImageCreateCrop(brush, rect, result.out());
    }
    if (err) return err;
    *image = result.release();
    return kVXNoErr;
}

// An unknown layer answers a plain -1 here and in deleteAllMasks, so test for a nonzero result and
// not for a particular code.
VXResult SXDoc::deleteMask(int32_t layerId, int32_t type) {
    SXLayer* layer = layerForId(layerId);
    return layer ? layer->removeMask(type) : -1;
}

VXResult SXDoc::deleteAllMasks(int32_t layerId) {
    SXLayer* layer = layerForId(layerId);
    return layer ? layer->RemoveAllMasks(true) : -1;
}

QList<int> SXDoc::maskIds(int32_t layerId) const {
    SXLayer* layer = layerForId(layerId);
    return layer ? layer->maskIds() : QList<int>();
}

std::deque<int32_t> SXDoc::maskIdQueue(int32_t layerId) const {
    SXLayer* layer = layerForId(layerId);
    return layer ? layer->maskIdQueue() : std::deque<int32_t>();
}

int32_t SXDoc::maskType(int32_t layerId, int32_t maskId) const {
    SXLayer* layer = layerForId(layerId);
    SXMask* mask = layer ? layer->maskForId(maskId) : nullptr;
    return mask ? mask->type() : -1;
}

int32_t SXDoc::maskId(int32_t layerId, int32_t type) const {
    SXLayer* layer = layerForId(layerId);
    SXMask* mask = layer ? layer->maskOfType(type) : nullptr;
    return mask ? mask->id() : -1;
}

// Walks the layer's mask ids and compares their types, whereas maskId asks the layer for the slot
// directly. Both answer -1 when there is no such mask.
int32_t SXDoc::maskIdOfType(int32_t layerId, int32_t type) const {
    for (int id : maskIds(layerId))
        if (maskType(layerId, id) == type) return id;
    return -1;
}

// --- Conveniences -------------------------------------------------------------------------

int32_t SXDoc::layerBlendAtIndex(int32_t index) const {
    SXLayer* layer = layerAtIndex(index);
    return layer ? layer->blend() : kVXBlendNormal;
}

int32_t SXDoc::layerOpacityAtIndex(int32_t index) const {
    SXLayer* layer = layerAtIndex(index);
    return layer ? layer->opacityPercent() : 0;
}

bool SXDoc::isLayerVisibleAtIndex(int32_t index) const {
    SXLayer* layer = layerAtIndex(index);
    return layer && layer->isVisible();
}

void SXDoc::setLayerBlendAtIndex(int32_t index, int32_t blend, bool live) {
    SXLayer* layer = layerAtIndex(index);
    // A live change is not applied at all; the blend mode is set only by the final call with
    // `live` false.
    if (!layer || live) return;
    const int32_t before = layer->blend();
    layer->setBlend(blend, false);
    // Compared after the call, so the document counts as modified only if the layer really took on
    // a different mode.
    if (layer->blend() != before) mModified = 1;
}

// Unlike setLayerOpacity this does not mark the document as modified; the list version below does
// so itself.
void SXDoc::setLayerOpacityAtIndex(int32_t index, float percent, bool live) {
    if (SXLayer* layer = layerAtIndex(index)) layer->setOpacity(percent, false, live);
}

void SXDoc::setLayerOpacitiesAtIndices(const QList<int>& indices, const QList<float>& percents, bool live) {
    // The shorter list decides: 3 indices with 2 percentages change the first 2 layers. Indices
    // outside the document are skipped.
    for (int i = 0; i < std::min(indices.size(), percents.size()); ++i)
        setLayerOpacityAtIndex(indices[i], percents[i], live);
    mModified = 1;
}

void SXDoc::setLayerVisibleAtIndex(int32_t index, bool visible, int32_t source) {
    // Goes through the setter by id, which also marks the document as modified.
    if (SXLayer* layer = layerAtIndex(index)) setLayerVisible(layer->id(), visible, source);
}

// The ids in list order, as numbers in a new array that the caller has to release.
CFArrayRef SXDoc::layerIdArray() const {
    CFMutableArrayRef ids =
        CFArrayCreateMutable(kCFAllocatorDefault, CFIndex(mLayers.size()), &kCFTypeArrayCallBacks);
    for (SXLayer* layer : mLayers) {
        const int32_t id = layer->id();
        CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &id);
        CFArrayAppendValue(ids, number);
        // The array's callbacks retain each number as it is added, so the reference from
        // CFNumberCreate is given up here.
        CFRelease(number);
    }
    return ids;
}

bool SXDoc::isLayeredFileType() const {
    const int32_t type = fileFormatType();
    return type == kVXImageFormatPSD || type == kVXImageFormatPSB;
}

QString SXDoc::fileExtension() const {
    const std::string p = mDocument ? VXDocGetPath(mDocument) : std::string();
    if (p.empty()) return QString();
    // The last extension in lower case and without its dot: "Shot.Final.TIF" gives "tif".
    return QFileInfo(QString::fromStdString(p)).suffix().toLower();
}

// Makes a new library document that holds a copy of one layer; the caller owns it. The lock keeps
// the layer in place and unchanged while it is copied.
VXResult SXDoc::copyLayerAsDocument(int32_t index, VXDocRef* out) const {
    VX_SOFT_ASSERT(out, return kVXErrNullObject);
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> lock(mLayerMutex);
    SXLayer* layer = layerAtIndex(index);
    if (!layer) return kVXErrBadLayerID;
    VXDocOwner doc;
    VXLayerOwner copy;
    VXResult err = VXDocCreateEmptyLayerDoc(mDocument, doc.out());
    // The layer is copied rather than shared, so the new document and this one do not hold the
    // same library layer. The owner objects drop both new pieces if a later step fails.
    if (!err) err = VXLayerCreateCopy(layer->documentLayer(), copy.out());
    if (!err) err = VXDocAddLayer(doc, copy, 0, 0);
    if (err) return err;
    *out = doc.release();
    return kVXNoErr;
}

VXAffineTransform SXDoc::orientationTransform(const VXOrientation& o) {
    return VXAffineTransformMake(o.x, o.y, o.a, o.b, o.c, o.d);
}

void SXDoc::rebuildLayerOrientations() {
    // Cleared first so that removed layers leave no entry. The map is keyed by id, so moving a
    // layer does not matter, but a layer given a new id is found again only after another rebuild.
    mLayerOrientations.clear();
    for (SXLayer* layer : mLayers)
        mLayerOrientations[layer->id()] = layer->orientation();
}

void SXDoc::clearLayerFilterFlags() {
    for (SXLayer* layer : mLayers)
        layer->setFilterFlag(false);
}

void SXDoc::setPendingMask(SXMask* mask) {
    if (mask) mask->AddRef();
    if (mPendingMask) mPendingMask->Release();
    mPendingMask = mask;
}

// Makes sure the layer has a brush mask: one already there is kept, then the pending mask is tried
// if it fits the layer's image, and otherwise a new one is made, as a trimask when mDefaultTrimask
// says so.
VXResult SXDoc::ensureBrushMask(SXLayer* layer) {
    if (!layer) return kVXErrNullObject;
    if (layer->maskOfType(SXMask::kTypeBrush)) return kVXNoErr;
    if (mPendingMask && layer->matchesLayerImage(mPendingMask)) {
        VXResult err = layer->attachBrushMask(mPendingMask);
        // The pending mask is used up by this attempt, even a failed one, so it cannot be attached
        // to a second layer. One that does not fit the layer stays pending.
        setPendingMask(nullptr);
        return err;
    }
    SXMask* mask = nullptr;
    return layer->CreateMaskWithType(SXMask::kTypeBrush, nullptr, &mask, mDefaultTrimask);
}

VXResult SXDoc::layerMaskImage(SXLayer* layer, VXImageRef* out) const {
    VX_SOFT_ASSERT(out, return kVXErrNullObject);
    *out = nullptr;
    if (!layer || layer->maskCount() == 0) return kVXNoErr;
    VXMaskRef libraryMask = VXLayerGetLayerMask(layer->documentLayer());
    const bool enabledMask = libraryMask && VXMaskGetEnabled(libraryMask) && VXMaskGetImage(libraryMask);
    const bool bug = layer->maskOfType(SXMask::kTypeBug) != nullptr;
    // Having nothing to show is a success with a null image, so the caller has to test `out` as
    // well as the result.
    if (!enabledMask && !bug) return kVXNoErr;
    VXImageRef layerImage = VXLayerGetImage(layer->documentLayer());
    VXImageOwner image;
    // The new image has one grey plane and takes its bounds and depth from the layer's image, not
    // from the mask, so it lines up with the layer's pixels.
    VXResult err = VXImageCreateWithParams2(VXImageGetBounds(layerImage), VXImageGetDepth(layerImage), 1,
                                            kVXColorSpaceGray, 0, kVXImageInterleaved, image.out());
    if (!err && enabledMask && !bug) {
        VXImageRef maskImage = VXMaskGetImage(libraryMask);
        VXRect common;
        // Only the area both images share is copied; a mask that lies wholly outside the layer's
        // image is not an error.
        if (VXRectIntersect(VXImageGetBounds(maskImage), VXImageGetBounds(image), &common))
            err = VXImageBlit(maskImage, common, image, common, kVXBlitCopy);
    }
    if (err) return err;
    *out = image.release();
    return kVXNoErr;
}

LayerUndoObject* SXDoc::makeLayerUndo(int32_t index) {
    return LayerUndoObject::create(index, this);
}

LayerUndoObject* SXDoc::makeLayerUndoWithGrayCopy(int32_t index) {
    LayerUndoObject* record = makeLayerUndo(index);
    SXLayer* layer = layerAtIndex(index);
    if (record && layer) {
        // The grey copy is an extra: if it cannot be made the record is still returned, with a
        // null layerImage. setLayerImage retains the image, so the local owner can let go of it at
        // the end of the block.
        VXImageOwner grey;
        if (VXImageCreateMaskImageFromImage(VXLayerGetImage(layer->documentLayer()), grey.out()) == kVXNoErr)
            record->setLayerImage(grey);
    }
    return record;
}

void SXDoc::dumpLayers() const {
    VXLogWithParams(kVXLogTrace, nullptr, 0, "------Layers Begin--------");
    for (size_t i = 0; i < mLayers.size(); ++i)
        VXLogWithParams(kVXLogTrace, nullptr, 0, "index:%d id:%d name:%s filter:%d", int(i), mLayers[i]->id(),
                        mLayers[i]->layerName().c_str(), mLayers[i]->filterFlag() ? 1 : 0);
    VXLogWithParams(kVXLogTrace, nullptr, 0, "------Layers End--------");
}
