#include "SXDocFileOp.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFile>
#include <QMetaObject>
#include <QThread>

#include "vx/framework/VXQtThreads.h"
#include "SXDoc.h"
#include "SXPhotoBuilder.h"
#include "SXStackDocBuilder.h"
#include "VXCoreDocExporter.h"
#include "vx/corefoundation/CFRef.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPath.h"
#include "vx/corefoundation/CFString.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXDoc.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolProgressMgr.h"

// --- SXDocLoadInfo ---------------------------------------------------------------------

SXDocLoadInfo::SXDocLoadInfo(const SXDocLoadInfo& other) {
    *this = other;
}

SXDocLoadInfo& SXDocLoadInfo::operator=(const SXDocLoadInfo& other) {
    if (this == &other) return *this;
    setDocument(other.document);
    setLocation(other.location);
    path = other.path;
    result = other.result;
    profileConverted = other.profileConverted;
    renderedAsShown = other.renderedAsShown;
    return *this;
}

SXDocLoadInfo::~SXDocLoadInfo() {
    setDocument(nullptr);
    setLocation(nullptr);
}

void SXDocLoadInfo::setDocument(VXDocRef doc) {
    if (doc == document) return;
    if (doc) VXDocRetain(doc);
    if (document) VXDocRelease(document);
    document = doc;
}

void SXDocLoadInfo::setLocation(VXPhotoLocation* l) {
    if (l == location) return;
    if (l) l->AddRef();
    if (location) location->Release();
    location = l;
}

// --- SXDocFileOp ---------------------------------------------------------------------------

SXDocFileOp::SXDocFileOp() {
    VXImageFormatOptionsCreate(&mFormatOptions);
    // The load reads settings on the worker thread; shared objects are made
    // on the GUI thread only, so make sure the settings exist now.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        SXSettings::sharedInstance();
}

SXDocFileOp::~SXDocFileOp() {
    VXImageFormatOptionsRelease(mFormatOptions);
    if (mDocument) mDocument->Release();
    for (VXPhotoLocation* l : mLocations)
        l->Release();
}

void SXDocFileOp::setLoadLocations(const QList<VXPhotoLocation*>& locations, bool compositeOnly) {
    mKind = kLoad;
    for (VXPhotoLocation* l : locations)
        addLocation(l);
    if (compositeOnly) VXImageFormatOptionsSetCompositeOnly(mFormatOptions, true);
}

void SXDocFileOp::setSaveDoc(SXDoc* doc, const VXQtPath& path, const SXDocSaveOptions& options) {
    mKind = kSave;
    setDoc(doc);
    mSavePath = path;
    mSaveOptions = options;
    mSaveOptions.flatCopy = options.flatCopy;
}

void SXDocFileOp::addLocation(VXPhotoLocation* location) {
    if (!location) return;
    location->AddRef();
    mLocations.push_back(location);
}

void SXDocFileOp::addLocationForPath(const VXQtPath& path) {
    if (VXPhotoLocation* l = VXPhotoLocation::createWithPath(path)) {
        mLocations.push_back(l); // the creator's reference
    }
}

void SXDocFileOp::setDoc(SXDoc* doc) {
    if (doc == mDocument) return;
    if (doc) doc->AddRef();
    if (mDocument) mDocument->Release();
    mDocument = doc;
}

VXResult SXDocFileOp::Run() {
    mRunning.store(true);
    if (mKind == kLoad)
        load();
    else if (mKind == kSave)
        save();
    mRunning.store(false);
    return mKind == kSave ? mSaveResult : kVXNoErr;
}

void SXDocFileOp::Finished(VXResult) {
    if (TessolProgressMgr* progress = TessolProgressMgr::sharedInstance()) progress->endProgress();
    if (mCompletion) mCompletion();
}

QString SXDocFileOp::progressTitle(int32_t kind, const QString& name, int32_t position, int32_t count) {
    const QString verb = kind == kSave ? QCoreApplication::translate("SXDocFileOp", "Saving")
                                       : QCoreApplication::translate("SXDocFileOp", "Loading");
    if (count < 2) return QStringLiteral("%1 - %2").arg(verb, name);
    return QStringLiteral("%1 - %2 (%3 of %4)")
        .arg(verb, name, QString::number(position + 1), QString::number(count));
}

void SXDocFileOp::setProgressTitle(const VXPhotoLocation* location, int32_t position, int32_t count) {
    const QString title = progressTitle(mKind, location ? location->name() : QString(), position, count);
    mTitles.append(title);
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // The title belongs to the progress dialog, which lives on the GUI thread.
    QMetaObject::invokeMethod(
        progress, [progress, title] { progress->setTitle(title); }, Qt::QueuedConnection);
}

VXResult SXDocFileOp::convertToProfile(VXDocRef doc, bool* converted) {
    *converted = false;
    if (!doc || targetProfile.isEmpty() || VXDocGetColorSpaceType(doc) != kVXColorSpaceRGB) return kVXNoErr;
    VXColorProfileRef profile = VXDocGetColorProfile(doc);
    const QByteArray name = targetProfile.toUtf8();
    if (profile && VXColorProfileIsValid(profile)) {
        const QString current = QString::fromStdString(VXColorProfileGetDisplayName(profile));
        if (current.compare(targetProfile, Qt::CaseInsensitive) == 0) return kVXNoErr;
        // A conversion that fails has logged why.
        VXResult err =
            VXDocConvertColorProfileName2(doc, name.constData(), VXProcessGetNumProcessors(), nullptr);
        if (err) return err;
        *converted = true;
        return kVXNoErr;
    }
    VXColorProfileOwner made;
    if (VXResult err = VXColorProfileCreateWithName(name.constData(), made.out())) return err;
    VXDocSetColorProfile(doc, made);
    return kVXNoErr;
}

VXResult SXDocFileOp::readOrientationAndProfile(const VXQtPath& path, int32_t* orientation,
                                                uint32_t* profile) {
    *orientation = 0;
    *profile = 0;
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service || service->isShutDown()) return kVXErrUnknown; // the code callers know for "no catalog"
    VXExploreKey key;
    if (VXResult err = service->keyFromPath(path, &key)) return err;
    if (!key.isValid()) return kVXNoErr; // not catalogued
    VXExplorePhoto* photo = nullptr;
    if (VXResult err = service->readPhotoCopy(key, &photo)) return err;
    if (!photo) return kVXNoErr;
    if (photo->hasMetadata()) {
        *orientation = photo->metadata().orientation;
        *profile = uint32_t(photo->metadata().colorProfileEnum);
    }
    photo->Release();
    return kVXNoErr;
}

namespace {

bool progressCancelled() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    return progress && progress->cancelled();
}

// Decodes one photo the way the photo builder does for the document
// manager: composite-only when asked, and a composite merged from the
// layers of a Photoshop file that carries none when loadComposite is set.
VXResult decodePhoto(const VXQtPath& path, VXImageFormatOptionsRef options, bool loadComposite,
                     VXDocRef* out) {
    return SXPhotoBuilder::decodeFile(path, options, loadComposite, out);
}

// The photo rendered with the edit settings the catalog keeps for it, as
// every output renders them: turned and cropped as the edit module shows
// it. A photo without saved settings (or not in the catalog) stays as it
// was decoded, `rendered` false.
VXResult renderSavedSettings(const VXPhotoLocation* location, VXDocOwner& doc, bool* rendered) {
    *rendered = false;
    const VXExploreKey key = location->key();
    if (!key.isValid()) return kVXNoErr;
    CFDataRef found = nullptr;
    if (VXResult err = SXStackDocBuilder::editSettingsForKey(key, &found)) return err; // logged
    CFRef<CFDataRef> settings(found);
    if (!found || CFDataGetLength(found) == 0) return kVXNoErr;
    auto* params = new VXCoreDocExportParams();
    params->threads = std::max(1, VXProcessGetNumProcessors());
    VXDocOwner made;
    // Settings holding filters this build lacks refuse the photo (1025)
    // rather than open it looking as it never looked in the edit module.
    const VXResult err =
        VXCoreDocExporter::createDocWithSettings(doc.get(), found, key, params, false, nullptr, made.out());
    params->Release();
    if (err) return err;
    if (!made) return VX_LOG_EVENT(kVXErrNullObject);
    // The copy is named after the photo it was made from.
    if (VXDocGetPath(made.get()).empty()) VXDocSetPath(made.get(), VXDocGetPath(doc.get()).c_str());
    // The flat render is the photo's one layer, as a decoded photo has it:
    // a module edits a layer, not the composite.
    if (VXDocGetLayerCount(made.get()) == 0) {
        VXImageRef composite = VXDocGetCompositeImage(made.get());
        if (!composite) return VX_LOG_EVENT(kVXErrNullObject);
        VXLayerRef first = VXDocGetLayerCount(doc.get()) > 0 ? VXDocGetLayerAtIndex(doc.get(), 0) : nullptr;
        const std::string name = first ? VXLayerGetName(first) : std::string("Background");
        VXLayerRef layer =
            VXDocAddLayerParams(made.get(), name.c_str(), VXImageGetBounds(composite), 1, 0, 0, -1);
        if (!layer) return VX_LOG_EVENT(kVXErrNoMemory);
        if (VXResult err = VXLayerSetImage(layer, composite)) return VX_LOG_EVENT(err);
    }
    if (!VXDocGetTargetLayer(made.get()))
        if (VXResult err = VXDocSetTargetLayer(made.get(), VXDocGetLayerAtIndex(made.get(), 0)))
            return VX_LOG_EVENT(err);
    doc = std::move(made);
    *rendered = true;
    return kVXNoErr;
}

} // namespace

void SXDocFileOp::load() {
    const int32_t n = int32_t(mLocations.size());
    VXImageFormatOptionsSetThreadCount(mFormatOptions, VXProcessGetNumProcessors());
    // Documents are decoded without layers unless the request keeps them.
    if (removeLayers) VXImageFormatOptionsSetCompositeOnly(mFormatOptions, true);
    if (loadComposite) VXImageFormatOptionsSetAlwaysLoadComposite(mFormatOptions, true);
    VXResult code = kVXNoErr;
    bool stopped = false;
    for (int32_t i = 0; i < n && !stopped; ++i) {
        if (IsStopped()) break;
        VXPhotoLocation* location = mLocations[size_t(i)];
        SXDocLoadInfo record;
        setProgressTitle(location, i, n);
        record.path = location->path();
        record.setLocation(location);

        VXDocOwner doc;
        code = decodePhoto(record.path, mFormatOptions, loadComposite, doc.out());
        // Cancelled while it decoded: the photo is dropped before any
        // further copy of it (a profile conversion) is made.
        if (progressCancelled()) break;
        // A decode that succeeds always gives a document.
        if (!code) {
            VX_SOFT_ASSERT(doc, code = kVXErrNoMemory);
        }
        if (!code && doc && applySettings) {
            code = renderSavedSettings(location, doc, &record.renderedAsShown);
            if (progressCancelled()) break;
            // A photo whose settings cannot be rendered is not opened.
            if (code) doc.reset();
        }
        record.setDocument(doc);
        record.result = code;

        if (code)
            VXLog("********************** Opened file %s with %s error: %d",
                  location->name().toUtf8().constData(), "Default", code);
        else
            VXLog("********************** Opened file %s with %s", location->name().toUtf8().constData(),
                  "Default");

        if (doc && !targetProfile.isEmpty()) {
            bool converted = false;
            code = convertToProfile(doc, &converted);
            if (progressCancelled()) break;
            record.profileConverted = converted;
            record.result = code;
        }
        mRecords.push_back(record);
        if (code != kVXNoErr && code != kVXErrCancelled)
            VXLogWithParams(1, "SXDocFileOp", code, "Could not load photo %s (%d of %d)",
                            QFile::encodeName(record.path.toString()).constData(), i + 1, n);
    }
    if (code != kVXNoErr && code != kVXErrCancelled && !progressCancelled())
        VXLogWithParams(1, "SXDocFileOp", code, "SXDocFileOp::load() ");
}

void SXDocFileOp::save() {
    if (!mDocument) {
        mSaveResult = VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    if (VXPhotoLocation* l = VXPhotoLocation::createWithPath(mSavePath)) {
        setProgressTitle(l, 0, 1);
        l->Release();
    }
    // A document handed to an external editor is written as the user saw
    // it: in its own colour profile, embedded, whatever the options asked.
    if (mDocument->keepOwnProfile()) {
        mSaveOptions.setColorProfile(mDocument->colorProfile());
        mSaveOptions.profileFromDocument = true;
        mSaveOptions.embedProfile = true;
    }
    mSaveResult = mDocument->exportToPath(mSavePath, mSaveOptions, nullptr);
}

// --- SXDocMergeThread ------------------------------------------------------------------------

SXDocMergeThread::SXDocMergeThread(CFArrayRef values, CFTypeRef extra, bool flag)
    : mValues(values ? static_cast<CFArrayRef>(CFRetain(values)) : nullptr),
      mExtra(extra ? CFRetain(extra) : nullptr), mFlag(flag) {}

SXDocMergeThread::~SXDocMergeThread() {
    wait();
    if (mResultLayer) VXLayerRelease(mResultLayer);
    if (mExtra) CFRelease(mExtra);
    if (mValues) CFRelease(mValues);
}

QString SXDocMergeThread::title() const {
    if (!mValues || CFArrayGetCount(mValues) < 1) return QString();
    CFTypeRef first = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(mValues, 0));
    if (!first || CFGetTypeID(first) != CFStringGetTypeID()) return QString();
    return VXQtStringFromCF(static_cast<CFStringRef>(first));
}

VXResult SXDocMergeThread::runWithProgress(QWidget* parent) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(parent, 0);
    progress->setCancelEnabled(false);
    progress->setTitle(title());
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) progress->endProgress();
    progress->runProgressIndeterminate(QString());
    progress->endProgress();
    wait();
    return mResult;
}

void SXDocMergeThread::run() {
    if (TessolProgressMgr* progress = TessolProgressMgr::sharedInstance()) progress->endProgress();
}
