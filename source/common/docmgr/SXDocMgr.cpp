/*
 * Keeps the list of open documents with one target among them, and moves photos from an open
 * request into that list and back to disk. A load goes from openDocs to loadDocs on the GUI
 * thread, which settles the edit options, checks headers against memory, decodes through runTask
 * and passes accepted records to openLoaded. Saves reach the same runTask through saveWithRetry
 * and saveDoc. When a main window is set it takes over opening, saving with retry and closing;
 * otherwise the manager does a plain version itself. The list owns a reference on its documents,
 * while the target and the plug-in faces are bare pointers that must go when a document leaves.
 */
#include "SXDocMgr.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QThread>

#include <functional>
#include <memory>
#include <thread>

#include "vx/core/VXThreads.h"
#include "SXDoc.h"
#include "SXDocFileOp.h"
#include "SXDocMemoryCheck.h"
#include "SXEmitter.h"
#include "sxhostconfig.h"
#include "sxplugin.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/toolbox/VXToolbox.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

QString pluginIDText(CFStringRef id) {
    return VXQtStringFromCF(id);
}

// The GUI thread's wait for a task of the queue: its event loop keeps
// turning (timers, repaints, the local server's queued requests) until the
// worker reports the task finished through a queued call.
class TaskCompletion {
public:
    // The context must live in the thread that calls wait(), because the queued call that sets the
    // flag is delivered there. runTask passes the manager itself.
    explicit TaskCompletion(QObject* context) : mContext(context) {}
    // For the worker: posts "finished" to the context's thread. Safe to call
    // after the wait has ended: the flag is shared.
    std::function<void()> notifier() const {
        // Captures copies of the context pointer and the shared flag, never this, so the function
        // may outlive the TaskCompletion. The plain bool needs no lock: it is written by the
        // queued call and read by wait(), both in the context's thread.
        return [context = mContext, done = mDone] {
            QMetaObject::invokeMethod(
                context, [done] { *done = true; }, Qt::QueuedConnection);
        };
    }
    // Returns at once when the flag is already set. Otherwise it sleeps until an event arrives,
    // handles it and looks at the flag again; the worker's queued call is itself such an event, so
    // the wake-up cannot be missed. User input is held back, so a click cannot start another
    // action in the middle of the wait.
    void wait() {
        QEventLoop loop;
        // processEvents rather than exec: a quit that has ended every event
        // loop (a signal's ordered shutdown) makes exec return at once, which
        // would turn this into a busy wait.
        while (!*mDone)
            loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }

private:
    QObject* mContext;
    std::shared_ptr<bool> mDone = std::make_shared<bool>(false);
};

// Counts a load or file task as running for SXDocMgr::busy.
class BusyScope {
public:
    // Scopes nest: loadDocs holds one and runTask adds a second, so the depth is 2 while photos
    // decode and falls to 0 only when the outermost scope ends. A plain flag would be cleared too
    // early by the inner one.
    explicit BusyScope(std::atomic<int32_t>& depth) : mDepth(depth) { ++mDepth; }
    ~BusyScope() { --mDepth; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::atomic<int32_t>& mDepth;
};

// Without an application object the answer is true, so openDocs and closeCurrentDoc do their work
// directly instead of blocking on an event loop that does not exist.
bool onGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// A folder a new file can be written into.
bool canWriteToFolder(const VXQtPath& folder) {
    const QFileInfo info(folder.toString());
    return info.isDir() && info.isWritable();
}

// Used as the title of message boxes and as the product name in the colour mode warning; empty
// without a host configuration.
QString displayName() {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    return config ? config->displayName() : QString();
}

} // namespace

// --- The module switch's faces ---------------------------------------------------------------

class SXDocPluginFace : public SXPluginDoc {
public:
    // Forwards the module switch's questions to one document. addDoc creates the face and
    // removeDoc destroys it, so the switch must not keep the pointer after the document has been
    // closed.
    explicit SXDocPluginFace(SXDoc* doc) : mDoc(doc) {}
    QString returnPluginID() const override { return mDoc->returnPluginId(); }
    bool closeOnLeave() const override { return mDoc->isTransient(); }
    void setCloseOnLeave(bool close) override { mDoc->setTransient(close); }
    QString photoGuid() const override { return mDoc->photoGuid(); }
    VXExploreKey exploreKey() const override { return mDoc->exploreKey(); }
    VXQtPath path() const override { return mDoc->path(); }
    VXQtPath openedPath() const override { return mDoc->sourcePath(); }
    void setOpenedPath(const VXQtPath& path) override { mDoc->setSourcePath(path); }
    void setDocState(int32_t state) override { mDoc->setDocState(state); }
    bool extendedDataFlag() const override {
        return mDoc->document() && VXDocGetOptions(mDoc->document()) == 2;
    }
    // A recorded depth of 0 counts as unknown and the document's present depth answers instead:
    // recorded 8 with a 16-bit document gives 8, recorded 0 gives 16.
    int32_t originalDepth() const override {
        return mDoc->originalDepth() ? mDoc->originalDepth() : mDoc->depth();
    }
    bool hasViewWidget() const override { return mDoc->viewWidget() != nullptr; }
    KMFDoc* kmfDoc() override { return mDoc; }
    SXDoc* doc() const { return mDoc; }

private:
    SXDoc* mDoc; // borrowed: the face lives exactly as long as the document is in the list
};

// Lets the module switch work on the manager's list through faces rather than SXDoc pointers.
// Calls are translated between the two with pluginFace and documentOfFace and then run by the
// manager's own methods.
class SXDocMgrPluginDocs : public SXPluginDocs {
public:
    // The manager is borrowed; it owns this object through mPluginDocs and so outlives it.
    explicit SXDocMgrPluginDocs(SXDocMgr* mgr) : mMgr(mgr) {}
    SXPluginDoc* targetDocument() override { return mMgr->pluginFace(mMgr->targetDocument()); }
    int docCount() override { return mMgr->docCount(); }
    // The switch's request is loaded as it is: it is the one its caller built.
    int loadDocs(SXOpenInfo& request) override { return mMgr->loadDocs(request); }
    bool saveTargetDocIfNeeded(int mode) override { return mMgr->saveTargetDocIfNeeded(mode); }
    VXResult saveDocument(SXPluginDoc* doc) override {
        // The face is looked up by address and not dereferenced, so one that is not in the list
        // ends in kVXErrNullObject instead of a save.
        SXDoc* d = mMgr->documentOfFace(doc);
        return d ? mMgr->saveDocument(d) : VX_LOG_EVENT(kVXErrNullObject);
    }
    void closeMarkedDocuments() override { mMgr->closeFlaggedDocs(); }
    SXPluginDoc* docForPhotoLocation(VXPhotoLocation* location) override {
        return mMgr->pluginFace(mMgr->docForPhotoLocation(location));
    }
    // The settings service keeps a photo's settings per module: the
    // module's id is the key. The switch logs a failure.
    VXResult settingsForPhotoCopy(const QString& photoGuid, const QString& pluginID,
                                  QByteArray* data) override {
        // Emptied first, so a caller that reuses its array does not see the previous photo's
        // settings when the service is missing or returns none.
        data->clear();
        VXNDService* service = VXNDService::sharedInstanceAddRef();
        if (!service) return kVXErrCatalogUnavailable;
        VXNDSettingsWrapper* settings = nullptr;
        VXResult err = service->getSettingForPhotoCopy(photoGuid, &settings, pluginID, false);
        service->Release();
        // Tested apart from the result code: a wrapper that came back holds a reference that has
        // to be released whatever the code says. The code itself is returned unchanged.
        if (settings) {
            *data = settings->archive();
            settings->Release();
        }
        return err;
    }

private:
    SXDocMgr* mMgr;
};

// --- The manager ---------------------------------------------------------------------------------

SXDocMgr* SXDocMgr::instance() {
    // Created on first use on the GUI thread and kept until the process ends.
    static SXDocMgr* manager = new SXDocMgr();
    return manager;
}

// The queue object is created here but not started; initialize() does that on the first load or
// save. The profile provider calls instance() when it is asked, so it must not be invoked before
// this constructor has returned.
SXDocMgr::SXDocMgr()
    : mQueue(std::make_unique<CBaseTaskQueue>()), mPluginDocs(std::make_unique<SXDocMgrPluginDocs>(this)) {
    // Saves ask for the edit options' profile when the catalog names it.
    SXDoc::setDocEditProfileNameProvider(
        []() -> QString { return instance()->keptEditOptions().colorProfile; });
}

// The order counts: the queue stops before the documents lose the list's references, and the faces
// go before the documents because they hold bare pointers to them.
SXDocMgr::~SXDocMgr() {
    mQueue->Stop();
    mFaces.clear();
    for (SXDoc* d : mDocuments)
        d->Release();
}

// The window is borrowed. Null is a valid value and switches opening, saving and closing to the
// manager's own handling.
void SXDocMgr::setWindow(SXDocMgrWindow* window) {
    mWindow = window;
}

// May be called before each load and save, as a started queue returns at once. The ready flag is
// set only on success, so a failed start is tried again the next time.
VXResult SXDocMgr::initialize() {
    if (mQueueReady) return kVXNoErr;
    VXResult err = mQueue->Initialize("SXDocMgr", 100, 1);
    if (err) {
        VXLogWithParams(1, "SXDocMgr", err, "SXDocMgr::initialize() ");
        return err;
    }
    mQueueReady = true;
    return kVXNoErr;
}

// The main window's choice comes first. The general dialog parent is asked for only when the
// application is a QApplication, since a console or plain GUI application has no widgets; the
// result may therefore be null.
QWidget* SXDocMgr::activeWindow() const {
    if (mWindow && mWindow->activeWindow()) return mWindow->activeWindow();
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? TessolApplication::dialogParent()
                                                                     : nullptr;
}

// --- List and target ---------------------------------------------------------------------------------

SXDoc* SXDocMgr::docAtIndex(int32_t index) const {
    // An index outside the list, negative ones included, gives null; the cast to size_t happens
    // only after the sign has been checked.
    return index >= 0 && index < int32_t(mDocuments.size()) ? mDocuments[size_t(index)] : nullptr;
}

// Gives -1 for a document that is not in the list, and so for null too, which addDoc never lets
// in. previousDoc and removeDoc rely on that.
int32_t SXDocMgr::indexOfDoc(const SXDoc* doc) const {
    for (size_t i = 0; i < mDocuments.size(); ++i)
        if (mDocuments[i] == doc) return int32_t(i);
    return -1;
}

SXDoc* SXDocMgr::docWithId(int32_t docId) const {
    for (SXDoc* d : mDocuments)
        if (d->docId() == docId) return d;
    return nullptr;
}

SXDoc* SXDocMgr::docForPath(const VXQtPath& path) const {
    // Without this test an empty path would match the first document that has no path yet. The
    // comparison below is on the exact text of the paths.
    if (path.isEmpty()) return nullptr;
    for (SXDoc* d : mDocuments)
        if (d->path().toString() == path.toString()) return d;
    return nullptr;
}

// Finds the first document in list order that matches by catalog key or by path. The key must be
// valid to count, otherwise two unset keys could pass for the same photo; the path then covers
// documents opened without a key.
SXDoc* SXDocMgr::docForPhotoLocation(const VXPhotoLocation* location) const {
    if (!location) return nullptr;
    for (SXDoc* d : mDocuments) {
        if (d->exploreKey().isValid() && d->exploreKey() == location->key()) return d;
        const VXQtPath p = d->path();
        if (!p.isEmpty() && p == location->path()) return d;
    }
    return nullptr;
}

// Documents that have no path yet are left out. uniqueCopyPath treats the result as names already
// taken.
QList<VXQtPath> SXDocMgr::openDocPaths() const {
    QList<VXQtPath> paths;
    for (SXDoc* d : mDocuments)
        if (!d->path().isEmpty()) paths.append(d->path());
    return paths;
}

// Adds a reference for the list; the caller keeps and releases its own. An index outside the list
// appends: with three documents, 1 inserts in second place while -1 and 3 both add at the end.
VXResult SXDocMgr::addDoc(SXDoc* doc, int32_t index) {
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    doc->AddRef();
    if (index < 0 || index >= int32_t(mDocuments.size()))
        mDocuments.push_back(doc);
    else
        mDocuments.insert(mDocuments.begin() + index, doc);
    // The face exists before the signal goes out, so a listener that asks for it through
    // pluginFace gets one.
    mFaces[doc] = std::make_unique<SXDocPluginFace>(doc);
    SXEmitter::instance()->emitDocAdded(doc->docId());
    return kVXNoErr;
}

// A document that is not in the list is ignored, so a second removal does no harm. The list's
// reference may be the last one, and callers without their own must not use the pointer
// afterwards.
void SXDocMgr::removeDoc(SXDoc* doc, bool notify) {
    const int32_t index = indexOfDoc(doc);
    if (index < 0) return;
    // Sent while the document is still listed, so listeners can look the id up with docWithId.
    SXEmitter::instance()->emitDocWillBeRemoved(doc->docId());
    // The target holds no reference of its own; left set, it would point to a document that may be
    // destroyed by the Release below.
    if (mTarget == doc) mTarget = nullptr;
    mDocuments.erase(mDocuments.begin() + index);
    mFaces.erase(doc);
    doc->Release();
    // Reports the target as it now stands: null when the target itself was removed, otherwise the
    // unchanged one.
    if (notify) SXEmitter::instance()->emitTargetDocumentChanged(mTarget);
}

void SXDocMgr::removeAllDocs() {
    // Takes the front document each time instead of iterating, because removeDoc erases from the
    // vector and would invalidate an iterator. Each round shortens the list by one, which ends the
    // loop.
    while (!mDocuments.empty())
        removeDoc(mDocuments.front(), true);
}

// Setting the present target again does nothing and sends no signal. No reference is taken, so the
// document should be one the list keeps alive; null clears the target.
void SXDocMgr::setTargetDocument(SXDoc* doc, bool notify) {
    if (doc == mTarget) return;
    mTarget = doc;
    if (notify) SXEmitter::instance()->emitTargetDocumentChanged(doc);
}

// Picks the document that follows the target on closing. In a list A, B, C the target B gives A,
// and A wraps round to C. With fewer than two documents there is nothing to move to and the result
// is null.
SXDoc* SXDocMgr::previousDoc() const {
    if (mDocuments.size() < 2) return nullptr;
    const int32_t index = indexOfDoc(mTarget);
    // Covers two cases: index 0, the first document, and -1, no target or one that is not listed.
    if (index <= 0) return mDocuments.back();
    return mDocuments[size_t(index - 1)];
}

// Reaches the documents open now; one opened later takes its return module from the edit options
// in openLoaded.
void SXDocMgr::setReturnPluginID(const QString& id) {
    for (SXDoc* d : mDocuments)
        d->setReturnPluginId(id);
}

SXPluginDocs* SXDocMgr::pluginDocs() {
    return mPluginDocs.get();
}

// Null for a document that is not in the list, and for null itself, so a missing target needs no
// test at the caller. The face stays owned by the map.
SXPluginDoc* SXDocMgr::pluginFace(SXDoc* doc) {
    auto found = mFaces.find(doc);
    return found == mFaces.end() ? nullptr : found->second.get();
}

// The reverse of pluginFace, found by scanning the map, which is keyed by document.
SXDoc* SXDocMgr::documentOfFace(const SXPluginDoc* face) const {
    for (const auto& [doc, f] : mFaces)
        if (f.get() == face) return doc;
    return nullptr;
}

// --- Loading ---------------------------------------------------------------------------------------------

bool SXDocMgr::confirmMultiplePhotos(int32_t count) {
    // Four photos open without asking.
    if (count < 5) return true;
    // The count is passed as the %n number so that translations can choose the right plural form.
    const QString text = QCoreApplication::translate(
        "SXDocMgr", "There are %n photos selected. Are you sure you want to work with all of them?", nullptr,
        int(count));
    // Yes is the default button, but any other way out of the box counts as a refusal, which
    // loadDocs reports as cancelled by the user.
    return TessolMessageBox::warning(
               activeWindow(), QCoreApplication::translate("SXDocMgr", "Multiple photo selection warning"),
               text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

// Falls back to the raw id when the module is not known, so the result is empty only if the id or
// the module's own name is.
QString SXDocMgr::targetDisplayName(const SXOpenInfo& request) {
    SXPluginMgr* plugins = SXPluginMgr::instance();
    if (plugins && !request.pluginID.isEmpty() && plugins->pluginWithID(request.pluginID))
        return plugins->pluginDisplayName(request.pluginID);
    return request.pluginID;
}

// Decides from the header alone whether a photo goes on to be decoded; false leaves it out of the
// load. With quiet set no box appears, yet refusals still apply and are logged.
bool SXDocMgr::confirmMemoryFor(QWidget* parent, const VXQtPath& path, bool quiet) {
    const QByteArray file = QFile::encodeName(path.toString());
    VXImageFormatImageInfo info;
    // A header that cannot be read lets the photo pass on purpose: the decode then fails and
    // checkLoadedDoc tells the user why, instead of the photo silently missing.
    if (VXImageFormatGetImageInfo(file.constData(), &info) != kVXNoErr) return true;
    // A colour mode no module edits (grey, a 1-bit PNG, CMYK, Lab) is
    // refused from the header, before the memory question and before any
    // pixel is decoded; the header's colour space is the document's.
    if (info.colorSpace != 0 && info.colorSpace != kVXColorSpaceRGB) {
        VXLogWithParams(kVXLogInfo, "SXDocMgr", kVXErrUnsupportedMode,
                        "Not opened, its colour mode (%d) is not RGB: %s", int(info.colorSpace),
                        file.constData());
        if (!quiet) warnUnsupportedColorMode(parent);
        return false;
    }
    // Worked case: 2.7 GB of pixels need 10.8 GB for four copies. A machine with 8 GB in all
    // refuses; one with 16 GB, of which 12 GB are available, asks, because 75 percent of 12 GB is
    // 9 GB; with 15 GB available the mark is 11.25 GB and the photo opens unasked.
    const SXDocMemoryEstimate estimate = SXDocEstimateMemory(info);
    uint64_t available = 0, total = 0;
    SXDocReadMemory(&available, &total);
    const uint64_t imageLimit = VXImageMaxBytes();
    const SXDocMemoryDecision decision = SXDocDecideMemory(estimate, available, total, imageLimit);
    if (decision == SXDocMemoryDecision::kOpen) return true;
    const QString name = QFileInfo(path.toString()).fileName();
    const QString needed = SXDocMemoryInWords(estimate.neededBytes);
    if (decision == SXDocMemoryDecision::kRefuse) {
        // Repeats the first test of SXDocDecideMemory to learn which limit was hit. The two texts
        // quote different sizes: one copy against the limit for a picture, or all four copies
        // against the machine's total.
        const bool tooBigAnImage = imageLimit && estimate.imageBytes > imageLimit;
        const QString text =
            tooBigAnImage
                ? QCoreApplication::translate("SXDocMgr",
                                              "\"%1\" (%2 x %3 pixels) cannot be opened: its pixels alone "
                                              "need about %4 of memory, more than the %5 one picture may "
                                              "take on this computer.")
                      .arg(name)
                      .arg(info.width)
                      .arg(info.height)
                      .arg(SXDocMemoryInWords(estimate.imageBytes), SXDocMemoryInWords(imageLimit))
                : QCoreApplication::translate("SXDocMgr",
                                              "\"%1\" (%2 x %3 pixels) cannot be opened: it needs about %4 "
                                              "of memory, and this computer has %5 in all.")
                      .arg(name)
                      .arg(info.width)
                      .arg(info.height)
                      .arg(needed, SXDocMemoryInWords(total));
        // Logged ahead of the quiet test, so a load without dialogs still leaves a trace of why
        // the photo is missing.
        VXLogWithParams(kVXLogInfo, "SXDocMgr", kVXErrImageTooLarge, "%s", text.toUtf8().constData());
        if (!quiet) TessolMessageBox::warning(parent, displayName(), text, QMessageBox::Ok);
        return false;
    }
    const QString text =
        QCoreApplication::translate("SXDocMgr", "Opening \"%1\" (%2 x %3 pixels) needs about %4 of "
                                                "memory; this computer has %5 available. The computer "
                                                "may slow down while it is open. Open it anyway?")
            .arg(name)
            .arg(info.width)
            .arg(info.height)
            .arg(needed, SXDocMemoryInWords(available));
    VXLogWithParams(kVXLogInfo, "SXDocMgr", 0, "%s", text.toUtf8().constData());
    // With nobody to ask, a photo that is merely large is opened; the hard limits have already
    // been applied above.
    if (quiet) return true;
    // No is the default here, so pressing Enter without reading does not start a load that may
    // slow the machine down.
    const bool yes =
        TessolMessageBox::question(parent, displayName(), text, QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No) == QMessageBox::Yes;
    VXLog("Large photo %s: %s", yes ? "opened" : "not opened", file.constData());
    return yes;
}

// Finds the reason by elimination, and each test assumes that the ones before it passed. It is
// meant for a file that has already failed to load: for an intact image it would end at the last
// answer, "damaged or incomplete".
QString SXDocMgr::unreadablePhotoReason(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return QCoreApplication::translate("SXDocMgr", "The file cannot be found.");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QCoreApplication::translate("SXDocMgr", "The file cannot be opened for reading.");
    // Has to come before the signature test, which would find no image type in zero bytes and call
    // an empty file "not an image".
    if (info.size() == 0) return QCoreApplication::translate("SXDocMgr", "The file is empty.");
    // The signature decides whether the bytes are an image at all, whatever
    // the name says; an image that still fails to read is damaged.
    const QByteArray head = file.read(4096);
    if (VXImageFormatGetTypeFromData(head.constData(), size_t(head.size())) == kVXImageFormatNone)
        return QCoreApplication::translate("SXDocMgr", "This is not an image file.");
    return QCoreApplication::translate("SXDocMgr", "The file is damaged or incomplete.");
}

// Works out how the photos are to be edited, asking the user through mAsker where needed. Fills
// options and also updates the request's applySettings and, for some targets, confirmed. False
// means that the user declined; without an asker the settled options count as accepted.
bool SXDocMgr::settleEditOptions(SXOpenInfo& request, SXDocEditOptions& options) {
    const QString layersID = pluginIDText(kVXKMFPluginIDStratix);
    const QString resizeID = pluginIDText(kVXKMFPluginIDGrowix);
    // Keyboard modifiers can be queried only when a GUI application exists, hence the cast first.
    const bool altHeld = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
                         (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
    bool ask = request.askEditOptions;
    SXPluginMgr* plugins = SXPluginMgr::instance();
    // Two modules matter below: current is the one in use now, target the one the photos are going
    // to. Either may be absent.
    const QString current = plugins ? plugins->currentPluginID() : QString();
    SXPlugin* currentPlugin = plugins && !current.isEmpty() ? plugins->pluginWithID(current) : nullptr;
    SXPlugin* target =
        plugins && !request.pluginID.isEmpty() ? plugins->pluginWithID(request.pluginID) : nullptr;
    SXSettings* settings = SXSettings::sharedInstance();
    bool showOptions = settings ? settings->showDocEditOptions() : true;

    options.mode = request.mode;
    // The starting point is either what was kept from the last question or what the caller put in
    // the request. A return module named by the request then replaces the one in that set.
    if (request.useSavedEditOptions) {
        options = keptEditOptions();
    } else {
        options = request.editOptions;
    }
    if (!request.returnPluginId.isEmpty()) options.returnPluginId = request.returnPluginId;
    if (target && target->pluginInfo()->supportNonDestructiveEditing() && request.mode != 2) {
        // A module that edits non-destructively works on the original itself.
        showOptions = false;
        // Starts again from default options, so choices taken from the kept set or the request do
        // not reach such a module. Requests with mode 2 are exempt and keep theirs.
        options = SXDocEditOptions();
        options.action = SXDocEditOptions::kActionEditOriginal;
        options.smart = false;
        options.fileFormat = 0;
    }
    for (const SXPhotoLocationEntry& e : request.photos)
        if (e.location && e.location->path().extension().toLower() == QLatin1String("vxphoto"))
            options.noEditOriginal = true;
    // With the options hidden, a requested question survives in just two cases: the layers module
    // is in use with a document open, or Alt is held down. A question the caller did not request
    // is not switched on here.
    if (ask && !showOptions) ask = (current == layersID && docCount() > 0) || altHeld;

    bool accepted = true;
    // The resize module writes a new file on Done: while the settings say to
    // show the edit options every time, the user chooses its format, depth
    // and profile in the same question an outside program's hand-off asks.
    const bool askForResize = request.pluginID == resizeID && ask && showOptions;
    // This branch serves mode 2, a resize that has to ask, and targets other than the layers and
    // resize modules. What remains for the code below is the layers module, and the resize module
    // when it need not ask.
    if (request.mode == 2 || askForResize || (request.pluginID != layersID && request.pluginID != resizeID)) {
        // Nothing to ask: the settled options stand, and the kept options, applySettings and
        // confirmed stay as they were.
        if (!ask) return true;
        if (request.pluginID != layersID && current != layersID) options.hideDontAskBox = false;
        if (request.pluginID == pluginIDText(kVXKMFPluginIDChromix) && SXHostConfig::sharedInstance() &&
            SXHostConfig::sharedInstance()->isEffectsProduct())
            options.noEditOriginal = true;
        accepted = mAsker ? mAsker(request, options, kAskEditIn) : true;
        if (accepted) {
            request.applySettings = options.action != SXDocEditOptions::kActionEditOriginal;
            // An outside program takes a confirmed original from the caller;
            // the resize module opens it as a document like any other.
            request.confirmed = !askForResize;
        }
        // Set back after the question, so the change made for this one dialog does not travel on
        // with the options that are kept and returned.
        options.hideDontAskBox = true;
        setKeptEditOptions(options);
        return accepted;
    }
    // When the module in use edits non-destructively, a single open document does not count: one
    // document gives false and two give true. With another module, or none, one is enough.
    const bool docsOpen = currentPlugin && currentPlugin->pluginInfo()->supportNonDestructiveEditing()
                              ? docCount() > 1
                              : docCount() > 0;
    // Two photos for the layers module, or one photo while documents are open, bring up the
    // add-as-layer question. One photo with nothing open, and a photo for the resize module, get
    // the send-to question.
    const int kind =
        request.pluginID == layersID && (request.photoCount() >= 2 || docsOpen) ? kAskAddAsLayer : kAskSendTo;
    // A caller that chose the action itself (setAction: an edit run opens the
    // original) keeps it; the form only settles where new files may go.
    const int32_t chosenAction = options.action;
    // The asker is called here whatever ask says.
    accepted = mAsker ? mAsker(request, options, kind) : true;
    if (accepted && !request.askEditOptions && kind == kAskSendTo) options.action = chosenAction;
    // Follows the line above because it depends on the final action: saved edit settings are
    // rendered in unless the original itself is edited.
    if (accepted) request.applySettings = options.action != SXDocEditOptions::kActionEditOriginal;
    return accepted;
}

// Runs a task to its end while the GUI thread keeps handling events. The result tells how the run
// went, not whether the work succeeded; that is read from the task. The caller keeps its reference
// on the task throughout, and can read it on return since each path that started the task has
// waited for it.
VXResult SXDocMgr::runTask(QWidget* parent, SXDocFileOp* task, int32_t progressDelay) {
    BusyScope busyScope(mBusyDepth);
    TaskCompletion completion(this);
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    if (progress->progressRunning()) {
        // Part of a longer job, which may itself be the task on this
        // manager's one queue thread (a worker waiting in openDocs): queued
        // behind it, this task would never run. It runs on a thread of its
        // own instead, and its Finished is not called because the progress
        // it would end belongs to the longer job.
        const auto body = [task, done = completion.notifier()] {
            // The notification follows Run, so the waiting thread finds the task's records or save
            // result complete.
            task->Run();
            done();
        };
        std::thread worker;
        // No thread to spare: the task runs here.
        if (!VXThreads::tryStart(&worker, "a document task", body)) body();
        // Waiting comes before joining: a bare join would stop the event loop, and a worker that
        // needs a call run on the GUI thread would hang. If the body ran here instead, its queued
        // notification is still pending and this wait collects it.
        completion.wait();
        if (worker.joinable()) worker.join();
        return kVXNoErr;
    }
    // The completion and the progress are both in place before the push, because the worker may
    // finish the task at once; its Finished would otherwise find no progress to end and no one to
    // notify.
    task->setCompletion(completion.notifier());
    progress->beginProgress(parent, 0);
    VXResult err = mQueue->Push(task);
    if (err) {
        // The task never ran: nothing was loaded or written (the queue
        // logged why).
        progress->endProgress();
        // Returns without waiting: a task that was not queued never sends its notification, and
        // the wait would not end.
        return err;
    }
    // The value -1 leaves the progress with its own delay.
    if (progressDelay != -1) progress->setDelay(progressDelay);
    // Returns when the task has ended the progress (or a quit has ended
    // every event loop).
    progress->runProgressIndeterminate(QString());
    progress->endProgress();
    // Noted before the wait, since that turns the event loop again and other code may use the
    // shared progress meanwhile.
    const bool cancelled = progress->cancelled();
    // The results are read only once the task has really finished.
    completion.wait();
    // Cancelled does not mean unfinished: the task has ended by now, and saveDoc still reads its
    // result in that case.
    return cancelled ? kVXErrCancelled : kVXNoErr;
}

// Opens the photos of a request and returns how many opened. Must run on the GUI thread, as it
// shows dialogs and waits in runTask; openDocs takes care of that for other threads. The
// userCancelled field of the request tells a refusal by the user from a load that opened nothing.
int32_t SXDocMgr::loadDocs(SXOpenInfo& request) {
    BusyScope busyScope(mBusyDepth);
    // Created before the first possible return so that finish can release it on each path. The
    // records live in the task, so their documents stay referenced until the loop at the end is
    // done.
    SXDocFileOp* task = new SXDocFileOp();
    SXDocEditOptions options;
    int32_t count = 0;
    VXResult kept = initialize();
    const int32_t n = request.photoCount();
    // The preview service's background work would compete with the
    // decoding: it is paused for the load. A service that was paused
    // already (as during start-up) is left paused.
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstanceAddRef();
    bool pausedHere = false;
    // The one way out from here on. It undoes the pause if this call made it, drops the reference
    // on the service and on the task, and logs a real failure but not a cancel. A return that
    // bypassed it would leave the previews paused and leak both.
    auto finish = [&](int32_t result) {
        if (pausedHere) previews->resume();
        if (previews) previews->Release();
        if (kept != kVXNoErr && kept != kVXErrCancelled)
            VXLogWithParams(1, "SXDocMgr", kept, "SXDocMgr::loadDocs() ");
        task->Release();
        return result;
    };
    if (kept) return finish(0);
    // Cleared first, because a request object may be used again and still carry the last answer.
    request.userCancelled = false;
    // The number of photos is confirmed first, and a refusal there skips the edit options
    // question. Four photos pass unasked, five bring up the box.
    if ((n >= 5 && !confirmMultiplePhotos(n)) || !settleEditOptions(request, options)) {
        request.userCancelled = true;
        return finish(0);
    }
    if (request.docContexts) options.setDocContexts(request.docContexts);
    const bool effects = SXHostConfig::sharedInstance() && SXHostConfig::sharedInstance()->isEffectsProduct();
    if (request.confirmed && options.action == SXDocEditOptions::kActionEditOriginal && !effects)
        return finish(n); // the caller hands the originals on itself
    const bool compositeOnly = options.action == SXDocEditOptions::kActionEditCopy && options.fileFormat != 4;

    task->applySettings = request.applySettings;
    task->loadGPUData = request.loadGPUData;
    task->loadComposite = request.loadComposite;
    task->removeLayers = request.removeLayers;
    // Only a copy is converted to the chosen profile; an original keeps the profile it came with.
    if (options.action == SXDocEditOptions::kActionEditCopy) task->targetProfile = options.colorProfile;
    // Set only if the pause succeeded, so that finish resumes exactly what this call stopped.
    if (previews && !previews->isShutDown() && !previews->isPaused())
        pausedHere = previews->pause() == kVXNoErr;
    // Photos that will not fit are left out before anything is decoded.
    QList<VXPhotoLocation*> locations;
    for (VXPhotoLocation* location : request.photoLocations())
        if (location && confirmMemoryFor(activeWindow(), location->path(), request.quiet))
            locations << location;
    // All photos left out: the task is not queued, and userCancelled stays false.
    if (locations.isEmpty()) return finish(0);
    task->setLoadLocations(locations, compositeOnly);

    // After a cancel or a failure to queue no document is opened, even if some photos had been
    // decoded by then. Only a real failure is stored for the log.
    if (VXResult err = runTask(activeWindow(), task, request.progressDelay)) {
        if (err != kVXErrCancelled) kept = err;
        request.userCancelled = err == kVXErrCancelled;
        return finish(0);
    }
    if (request.pluginID == pluginIDText(kVXKMFPluginIDGrowix)) options.smart = false;
    options.loadComposite = request.loadComposite;

    // Photos stand or fall one by one. Of three photos with a damaged second one, the user is told
    // about that one and the count comes to 2.
    for (const SXDocLoadInfo& record : task->records()) {
        if (!checkLoadedDoc(activeWindow(), record, request.quiet, request.pluginID)) continue;
        // The options object is shared by all records and passed by reference, so this value is
        // set anew for each photo.
        options.renderedAsShown = record.renderedAsShown;
        kept = openLoaded(record.document, record.location, request.makeTarget, options, 1,
                          record.profileConverted);
        if (kept == kVXNoErr) {
            trackDocOpened(record.document, record.path);
            ++count;
        }
    }
    return finish(count);
}

// May be called from any thread. A worker blocks until the GUI thread has done the load, which
// works even while that thread waits in runTask, because the wait keeps delivering queued calls.
int32_t SXDocMgr::openDocs(SXOpenInfo& request) {
    mLastLoadCount = 0;
    if (onGuiThread()) {
        mLastLoadCount = loadDocs(request);
        return mLastLoadCount;
    }
    // Capturing the request by reference is sound because the caller is blocked until the call
    // returns. A blocking queued call made from the GUI thread itself would deadlock, hence the
    // branch above.
    QMetaObject::invokeMethod(
        this, [this, &request] { mLastLoadCount = loadDocs(request); }, Qt::BlockingQueuedConnection);
    return mLastLoadCount;
}

// The check after decoding: false leaves the photo out, and the user is told why unless quiet is
// set. It covers failed decodes, Photoshop files with unsupported elements, legacy smart data and
// colour modes the modules do not edit.
bool SXDocMgr::checkLoadedDoc(QWidget* parent, const SXDocLoadInfo& record, bool quiet,
                              const QString& pluginID) {
    const QString name = displayName();
    if (record.result != kVXNoErr || !record.document) {
        // A record with neither a document nor an error code is still a failure and gets a code of
        // its own to show.
        const VXResult code = record.result ? record.result : kVXErrNullObject;
        if (!quiet && code != kVXErrCancelled) {
            QString text = QCoreApplication::translate(
                               "SXDocMgr", "An error (%1) occurred opening the requested photo: %2")
                               .arg(code)
                               .arg(record.path.toString());
            // The code alone tells the user nothing: the reason follows it.
            const QString reason = unreadablePhotoReason(record.path.toString());
            if (!reason.isEmpty()) text += QStringLiteral("\n\n") + reason;
            TessolMessageBox::warning(parent, name, text, QMessageBox::Ok);
        }
        return false;
    }
    VXDocRef doc = record.document;
    const int32_t depth = VXDocGetDepth(doc);
    // Decides again on the decoded document, as confirmMemoryFor lets files with an unreadable
    // header or an unstated colour space through. A 32-bit document, for one, fails here and gets
    // the colour mode warning at the end.
    if (depth >= 8 && depth <= 16 && VXDocGetColorSpaceType(doc) == 2) {
        const int32_t type =
            VXImageFormatGetTypeFromPath(QFile::encodeName(record.path.toString()).constData());
        // The file type is taken from the name, not from the contents. A quiet load skips the
        // question and goes on with the document as it was read.
        if (VXDocGetStatus(doc) == 1 && (type == kVXImageFormatPSD || type == kVXImageFormatPSB) && !quiet) {
            TessolMessageBox box(
                QMessageBox::Warning, name,
                QCoreApplication::translate("SXDocMgr",
                                            "The requested photo: %1 contains unsupported elements. These "
                                            "could include:")
                    .arg(record.path.toString()),
                QMessageBox::Ok | QMessageBox::Cancel, parent);
            box.setInformativeText(
                QStringLiteral("SmartObjects\nText Layers\nAdjustment Layers and Styles\nAlpha Channels\n") +
                QStringLiteral("Unsupported Blending Modes\nUnsupported Masks\nLayer Groups\n\n") +
                QCoreApplication::translate("SXDocMgr",
                                            "Do you want to open a merged composite of the photo?"));
            box.setDefaultButton(QMessageBox::Ok);
            // Only Cancel drops the photo; closing the box counts as Cancel too.
            if (box.exec() == QMessageBox::Cancel) return false;
        }
        return checkLegacySmartPhoto(parent, doc, quiet, pluginID);
    }
    if (!quiet) warnUnsupportedColorMode(parent);
    return false;
}

// Shared by the check on the header and the one after decoding, so the user reads the same words
// whichever of them catches the photo.
void SXDocMgr::warnUnsupportedColorMode(QWidget* parent) {
    TessolMessageBox::warning(parent, QCoreApplication::translate("SXDocMgr", "Unsupported Color Mode"),
                              QCoreApplication::translate("SXDocMgr",
                                                          "Your photo is in an unsupported color "
                                                          "mode.  %1 supports 8 and 16-bit RGB photos.")
                                  .arg(displayName()),
                              QMessageBox::Ok);
}

// Decides what becomes of smart data that cannot be edited again. Without smart data, or with data
// of the current version whose modules are all installed, the photo passes untouched. An older or
// newer version is simplified silently outside the layers module; the remaining cases are put to
// the user.
bool SXDocMgr::checkLegacySmartPhoto(QWidget* parent, VXDocRef document, bool quiet,
                                     const QString& pluginID) {
    const std::vector<std::string> ids = VXDocGetAllSmartItemPluginIDsCopy(document);
    VXMetaDataRef metadata = document ? VXDocGetMetaData(document) : nullptr;
    VXSmartRSRCRef rsrc = metadata ? VXMetaDataGetSmartRSRC(metadata) : nullptr;
    if (!rsrc) return true;
    // Stays true when the document names no module; a single id without an installed module makes
    // it false.
    bool known = true;
    SXPluginMgr* plugins = SXPluginMgr::instance();
    for (const std::string& id : ids)
        if (!plugins || !plugins->pluginWithID(QString::fromStdString(id))) {
            known = false;
            break;
        }
    const bool layersModule = pluginID == pluginIDText(kVXKMFPluginIDStratix);
    if (VXSmartRSRCGetVersion(rsrc) != VXSmartRSRCGetCurrentVersion()) {
        if (!layersModule) {
            // Only the layers module re-edits smart data; elsewhere the
            // photo is worked on as it was before its smart edits.
            // A failure has been logged where it arose; the photo is left out.
            return VXDocSimplifyAllLayers(document, true) == kVXNoErr;
        }
    } else if (known) {
        return true;
    }
    // Discarding or keeping edits is the user's choice, so a quiet load leaves the photo out.
    if (quiet) return false;
    TessolMessageBox box(
        QMessageBox::Warning, QCoreApplication::translate("SXDocMgr", "Legacy Smart Photo"),
        QCoreApplication::translate(
            "SXDocMgr", "This Smart Photo contains unsupported legacy features. Its Smart Photo data can't "
                        "be re-edited with this version. You can discard the edits and work on the "
                        "original photo or you can keep the results of the edits."),
        QMessageBox::NoButton, parent);
    QAbstractButton* discard =
        box.addButton(QCoreApplication::translate("SXDocMgr", "Discard"), QMessageBox::ResetRole);
    QPushButton* keep =
        box.addButton(QCoreApplication::translate("SXDocMgr", "Keep"), QMessageBox::AcceptRole);
    QAbstractButton* cancel =
        box.addButton(QCoreApplication::translate("SXDocMgr", "Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    // Makes Escape and the window's close button count as Cancel, which leaves the photo out and
    // its smart data alone.
    box.setEscapeButton(cancel);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked != discard && clicked != keep) return false;
    // The second argument selects the outcome: true goes back to the photo before its smart edits,
    // false keeps their result in the pixels. A failure leaves the photo out.
    return VXDocSimplifyAllLayers(document, clicked == discard) == kVXNoErr;
}

// Takes raw photos out of the request itself. False means that nothing is left to open.
bool SXDocMgr::dropRawPhotos(SXOpenInfo& request) {
    for (VXPhotoLocation* l : request.photoLocations())
        if (l && l->isRaw()) request.removePhoto(l);
    return request.photoCount() > 0;
}

// Opens a document that is already in memory, without decoding. Having no location, it gets
// neither a catalog key nor a source path from here, and docForPhotoLocation cannot find it by
// key.
VXResult SXDocMgr::openHostDocument(VXDocRef document) {
    SXDocEditOptions options;
    options.action = SXDocEditOptions::kActionEditOriginal;
    options.mode = 2;
    options.smart = false;
    return openLoaded(document, nullptr, true, options, 1, false);
}

VXResult SXDocMgr::openLoaded(VXDocRef document, VXPhotoLocation* location, bool makeTarget,
                              SXDocEditOptions& options, int32_t loadOption, bool converted) {
    if (mWindow)
        return mWindow->handleDocOpened(document, location, makeTarget, options, loadOption, converted);
    // Without a main window the photo opens as itself: a document in the
    // list, the target when asked.
    if (!document) return VX_LOG_EVENT(kVXErrNullObject);
    // Starts with this function's own reference. addDoc takes another for the list, so the Release
    // at the end leaves the list as owner after a success and lets go of the document after a
    // failure.
    SXDoc* doc = new SXDoc();
    VXResult err = doc->loadNativeDoc(document, 0, -1, loadOption, options.loadComposite);
    if (!err) {
        // Key, source path and return settings are in place before addDoc, so listeners to its
        // signal see a complete document.
        if (location) {
            doc->setExploreKey(location->key());
            doc->setSourcePath(location->path());
        }
        doc->setReturnPluginId(options.returnPluginId);
        doc->setEditReturnMode(options.mode);
        // The pixels are already upright as the catalog shows them; without this mark they could
        // be turned a second time.
        if (options.renderedAsShown) doc->setPixelsTurnedAsShown(true);
        addDoc(doc);
        if (makeTarget) setTargetDocument(doc, true);
    }
    doc->Release();
    return err;
}

// --- Saving and closing ------------------------------------------------------------------------------

VXResult SXDocMgr::saveDoc(QWidget* parent, SXDoc* doc, const VXQtPath& path,
                           const SXDocSaveOptions& options) {
    SXDocFileOp* task = new SXDocFileOp();
    // Set for the duration of the save and cleared below on success and failure alike, since the
    // function has a single exit.
    mDocBeingSaved = doc;
    VXResult result = initialize();
    // Counted before the outcome is known, so an attempt that fails or is cancelled is counted as
    // well.
    if (doc) trackDocEvent(kVXAnalyticsDocumentsSaved, doc->document(), path);
    if (!result) {
        task->setSaveDoc(doc, path, options);
        result = runTask(parent ? parent : activeWindow(), task, -1);
        // A write runs to its end even when the progress was cancelled; its
        // result is the answer. A task that could not be queued never ran
        // and its failure is the answer, never success.
        if (result == kVXNoErr || result == kVXErrCancelled) result = task->saveResult();
    }
    mDocBeingSaved = nullptr;
    if (result != kVXNoErr && result != kVXErrCancelled)
        VXLogWithParams(1, "SXDocMgr", result, "SXDocMgr::saveDoc() ");
    task->Release();
    return result;
}

// --- Usage events ------------------------------------------------------------------------------------

void SXDocMgr::trackDocEvent(const char* key, VXDocRef document, const VXQtPath& path) {
    // Without a toolbox nothing is recorded, so callers need no test of their own.
    if (!key || !mToolbox) return;
    const QString suffix = path.extension();
    const bool smart = suffix == QLatin1String("PSD") && document && VXDocIsSmart(document);
    // Builds the key, a dot and the extension, with " (Smart Photo)" added for a smart PSD. All
    // three values go in with one arg call, so a percent sign in an extension is not taken for a
    // placeholder.
    mToolbox->trackFeature(QStringLiteral("%1.%2%3").arg(
        QLatin1String(key), suffix, smart ? QStringLiteral(" (Smart Photo)") : QString()));
}

void SXDocMgr::trackDocOpened(VXDocRef document, const VXQtPath& path) {
    if (!mToolbox) return;
    trackDocEvent(kVXAnalyticsDocumentsOpened, document, path);
    if (!document) return;
    const VXRect bounds = VXDocGetBounds(document);
    // Multiplied as doubles, so a very large picture cannot overflow an integer. The unit is
    // 1048576 pixels, rounded to the nearest whole number: 6000 x 4000 gives 22.89, recorded as
    // 23.
    const double megapixels = double(bounds.width) * double(bounds.height) / 1048576.0;
    mToolbox->trackFeatureValue(QLatin1String(kVXAnalyticsDocumentSizesOpened),
                                static_cast<uint32_t>(megapixels + 0.5));
    mToolbox->trackFeature(QStringLiteral("%1.%2x%3")
                               .arg(QLatin1String(kVXAnalyticsDocumentSizesOpened))
                               .arg(bounds.width)
                               .arg(bounds.height));
}

void SXDocMgr::trackDocSaved(VXDocRef document, const VXQtPath& path) {
    trackDocEvent(kVXAnalyticsDocumentsSaved, document, path);
}

// Built afresh from the settings on each call, so changing the returned copy has no effect until
// it is passed to setKeptEditOptions.
SXDocEditOptions SXDocMgr::keptEditOptions() const {
    SXDocEditOptions kept;
    if (SXSettings* settings = SXSettings::sharedInstance()) kept.fromXMLData(settings->docEditOptionsData());
    // Set after the stored data has been read, so the folders held in this object win over any in
    // that data and last no longer than the process.
    kept.copyFolder = mKeptCopyFolder;
    kept.sourceFolder = mKeptSourceFolder;
    return kept;
}

void SXDocMgr::setKeptEditOptions(const SXDocEditOptions& options) {
    // The folders are remembered even without a settings service; the other options are then lost.
    mKeptCopyFolder = options.copyFolder;
    mKeptSourceFolder = options.sourceFolder;
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    QByteArray data;
    options.appendXMLData(data);
    settings->setDocEditOptionsData(data);
}

// Decides whether a save has to ask for a place first. An untitled document does, and so does one
// whose folder or saved file has disappeared, which is then written as a new file. Null gives
// plain defaults.
SXDocSaveOptions SXDocMgr::defaultSaveOptions(SXDoc* doc) const {
    SXDocSaveOptions options;
    if (!doc) return options;
    if (doc->isUntitled()) {
        options.askForLocation = true;
        return options;
    }
    const VXQtPath path = doc->path();
    const bool folderGone = path.isEmpty() || !QFileInfo(path.pathOnly().toString()).isDir();
    // A missing file counts as gone only after at least one save. A document that has a path but
    // has never been written is expected to have no file yet and is saved there without a
    // question.
    const bool fileGone = doc->savedCount() != 0 && !QFileInfo::exists(path.toString());
    if (folderGone || fileGone) {
        options.askForLocation = true;
        options.saveAsNewFile = true;
    }
    return options;
}

// The options are passed both ways: on return nothingWritten tells whether a file name was
// lacking, and the file type may have been filled in.
VXResult SXDocMgr::saveWithRetry(SXDoc* doc, SXDocSaveOptions& options) {
    if (mWindow) return mWindow->saveDocWithRetry(doc, options);
    // No window to ask for a name: a document that needs one is not written.
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    const VXQtPath path = doc->path();
    if (options.askForLocation || path.isEmpty()) {
        options.nothingWritten = true;
        return kVXErrCancelled;
    }
    // A type of 0 means none was chosen, and the file name decides.
    if (options.fileType == 0)
        options.fileType = VXImageFormatGetTypeFromPath(QFile::encodeName(path.toString()));
    options.directSave = true;
    return saveDoc(activeWindow(), doc, path, options);
}

VXResult SXDocMgr::saveDocument(SXDoc* doc) {
    // No test for null here: saveWithRetry receives it, and without a window answers with
    // kVXErrNullObject.
    SXDocSaveOptions options = defaultSaveOptions(doc);
    return saveWithRetry(doc, options);
}

VXResult SXDocMgr::saveDocumentWithPreset(SXDoc* doc, VXNDPresetWrapper* preset, int32_t usage, bool flag) {
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    // The plug-in manager decides how a save for a module asks and where it
    // writes: normally the user names a new file; the HDR product's round
    // trip for a catalog host writes back in place.
    SXDocSaveOptions options;
    // Fills the options from scratch, so the location checks of defaultSaveOptions play no part in
    // a save with a preset.
    SXPluginMgr::instance()->saveOptionsForPreset(&options, doc, preset, usage, flag);
    VXResult err = saveWithRetry(doc, options);
    // A save dialog the user left without a name wrote nothing: never 0.
    if (!err && options.nothingWritten) err = kVXErrCancelled;
    return err;
}

void SXDocMgr::closeTarget() {
    if (mWindow) {
        mWindow->closeCurrentDoc();
        return;
    }
    SXDoc* target = mTarget;
    if (!target) return;
    // Has to be asked before removeDoc, which clears the target; afterwards the answer would be
    // the last document instead of the neighbour. Closing B in A, B, C makes A the target, and
    // closing a sole document leaves none.
    SXDoc* next = previousDoc();
    removeDoc(target, true);
    if (next) setTargetDocument(next, true);
}

// Settles the target by mode: 0 closes it without saving, 1 saves and then closes, other values
// leave the decision to the user. False means the document stays open and the caller should stop.
bool SXDocMgr::saveTargetStep(int mode) {
    if (mode == 0) {
        closeTarget();
        return true;
    }
    SXDoc* target = mTarget;
    if (mode == 1) {
        // Nothing is open, so nothing stands in the way of going on.
        if (!target) return true;
        SXDocSaveOptions options = defaultSaveOptions(target);
        SXSettings* settings = SXSettings::sharedInstance();
        QString name;
        if (settings) {
            // The profile from the kept edit options applies by default. For launch host 2 the
            // lightroomColorspace setting replaces it, and a value outside 0 to 2 leaves the kept
            // name in force.
            name = keptEditOptions().colorProfile;
            if (SXHostConfig::launchHost() == 2) {
                switch (settings->lightroomColorspace()) {
                case 0:
                    name = QStringLiteral("sRGB IEC61966-2.1");
                    break;
                case 1:
                    name = QStringLiteral("Adobe RGB (1998)");
                    break;
                case 2:
                    name = QStringLiteral("ProPhoto RGB");
                    break;
                default:
                    break;
                }
            }
        }
        // Without a name no profile is set and no conversion is asked for here.
        if (!name.isEmpty()) {
            // A profile that cannot be made has been logged; the photo is
            // then saved in its own.
            VXColorProfileOwner profile;
            if (VXColorProfileCreateWithName(name.toUtf8().constData(), profile.out()) == kVXNoErr &&
                profile) {
                options.setColorProfile(profile);
                options.convertProfile = true;
            }
        }
        const VXResult saved = saveWithRetry(target, options);
        // A document whose save failed or was cancelled stays open: closing
        // it would lose the work the save was meant to keep.
        if (saved != kVXNoErr) return false;
        closeTarget();
        return true;
    }
    if (mWindow) return mWindow->verifyWithUser();
    // Nobody to ask: a clean document closes, a modified one stays.
    if (target && target->isModified()) return false;
    closeTarget();
    return true;
}

bool SXDocMgr::saveTargetDocIfNeeded(int mode) {
    return saveTargetStep(mode);
}

bool SXDocMgr::closeAllDocs(int mode) {
    // The count taken at the start bounds the loop, so it ends even when a step answers true but
    // leaves its document in the list.
    const int32_t n = docCount();
    bool answer = true;
    for (int32_t i = 0; i < n && !mDocuments.empty(); ++i) {
        // Each step works on the target, so one has to be set. The last document is chosen without
        // a signal, as it is about to be closed.
        if (!mTarget) setTargetDocument(mDocuments.back(), false);
        answer = saveTargetStep(mode);
        // The first document that has to stay ends the run and leaves the ones not yet reached
        // open. For an empty list the answer is true.
        if (!answer) break;
    }
    return answer;
}

// From another thread the caller waits until the GUI thread has closed the document, so the list
// has settled when this returns.
void SXDocMgr::closeCurrentDoc() {
    if (onGuiThread()) {
        closeTarget();
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { closeTarget(); }, Qt::BlockingQueuedConnection);
}

void SXDocMgr::closeFlaggedDocs() {
    // Collected first because closeTarget changes the list, which must not happen while it is
    // being iterated.
    std::vector<SXDoc*> flagged;
    for (SXDoc* d : mDocuments)
        if (d->isTransient()) flagged.push_back(d);
    for (SXDoc* d : flagged) {
        // Closing one document may have taken others with it. The pointer is only compared here,
        // so one that has already gone is skipped without being touched.
        if (indexOfDoc(d) < 0) continue;
        // closeTarget works on the target alone, so the flagged document has to become it first.
        if (d != mTarget) setTargetDocument(d, true);
        closeTarget();
    }
}

// --- Naming copies -----------------------------------------------------------------------------------

VXQtPath SXDocMgr::smartCopyPath(const VXQtPath& source) {
    // The extension is always written in lower case: "Cat.JPG" becomes "Cat smart.jpg". A base
    // name that already contains the word keeps its form, so "Smart cat.psd" stays the same and
    // may equal the source; uniqueCopyPath then finds a free name.
    const QString ext = source.extension().toLower();
    const QString base = source.baseName();
    const QString word = QCoreApplication::translate("SXDocMgr", "smart");
    const QString name = base.contains(word, Qt::CaseInsensitive)
                             ? QStringLiteral("%1.%2").arg(base, ext)
                             : QStringLiteral("%1 %2.%3").arg(base, word, ext);
    return source.pathOnly().append(name);
}

VXQtPath SXDocMgr::uniquePathName(const VXQtPath& folder, const QString& name, const QString& word,
                                  const QList<VXQtPath>& taken) {
    // Only the last dot separates the extension: "a.b.jpg" splits into "a.b" and "jpg". A name
    // without an extension is put together again without a trailing dot.
    const QFileInfo info(name);
    const QString ext = info.suffix();
    const QString base = info.completeBaseName();
    auto withExt = [&](const QString& stem) { return ext.isEmpty() ? stem : stem + QLatin1Char('.') + ext; };
    QStringList takenPaths;
    for (const VXQtPath& t : taken)
        takenPaths << t.toString();
    // The one keep-both namer: anything on disk counts, a link that leads
    // nowhere too, so the next name is always one that can be made.
    const QString dir = folder.toString();
    // A free name is used exactly as given. If "photo.jpg" is taken, on disk or in the list passed
    // in, the word is added to make "photo copy.jpg", and uniqueBaseName settles further clashes.
    if (VXQtPathUtils::uniqueBaseName(dir, base, {ext}, takenPaths) == base) return folder.append(name);
    const QString copy = QStringLiteral("%1 %2").arg(base, word);
    return folder.append(withExt(VXQtPathUtils::uniqueBaseName(dir, copy, {ext}, takenPaths, 2)));
}

// Suggests a path for a copy and creates nothing. Paths of open documents count as taken, which
// protects a name whose file has not been written yet. For a plain copy the candidate is the
// source itself, so while that file exists the result carries the added word.
VXQtPath SXDocMgr::uniqueCopyPath(const VXQtPath& source, bool smart, const VXQtPath& fallbackFolder) const {
    const VXQtPath candidate = smart ? smartCopyPath(source) : source;
    VXQtPath folder = candidate.pathOnly();
    // The fallback is used only when the source's folder cannot be written to, such as on a
    // read-only disk. Without a fallback the source's folder stays, and the problem shows when the
    // file is written.
    if (!canWriteToFolder(folder) && !fallbackFolder.isEmpty()) folder = fallbackFolder;
    return uniquePathName(folder, candidate.filename(), QCoreApplication::translate("SXDocMgr", "copy"),
                          openDocPaths());
}

#include "moc_SXDocMgr.cpp"
