/*
 * Brings files into the application and writes its documents back out. A list of paths or a drop
 * becomes one open request in openFileList, fileOpen routes it to a product front end, a module
 * switch or the document manager, and handleDocOpened turns loaded data into a document. Opening
 * fills in a DocInfo record per document (origin, module, primary flag, recorded path), and saving
 * and closing branch on it. verifyWithUser2 joins the save prompt, the end of the edit session,
 * the save and the close. Lists that arrive during a photo edit wait in mHeldFiles, and the script
 * functions at the end answer dialogs in advance.
 */
#include "sxmainwindowfiles.h"

#include "blctrlr.h"
#include "blhdrmgr.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <map>
#include <set>
#include <utility>
#include <string>

#include "SXDoc.h"
#include "SXDocEditOptions.h"
#include "SXEmitter.h"
#include "SXPresetPkgMgr.h"
#include "SXQuickExport.h"
#include "SXSendTo.h"
#include "sxapplication.h"
#include "sxerrordialog.h"
#include "sxhostconfig.h"
#include "sxmainwindow.h"
#include "sxmainwindowform.h"
#include "sxplugin.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/document/VXLayer.h"
#include "vx/moduleframework/KMFAssetTree.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

QString qs(CFStringRef s) {
    return QString::fromStdString(VXCFStringToStd(s));
}

SXSettings* filesSettings() {
    return SXSettings::sharedInstance();
}

// Returned by value: the bytes are copied out of the converted string, so constData() on the
// result stays valid for the whole logging call that uses it.
QByteArray filesProductCategory() {
    return VXCFStringToStd(SXHostConfig::sharedInstance()->productName()).c_str();
}

SXDocMgr* docs() {
    return SXDocMgr::instance();
}

SXPlugin* currentPlugin() {
    return SXPluginMgr::instance()->currentPlugin();
}

// Decides whether new photos must wait: openFileList, heldReason and openHeldFiles ask this same
// question. With no current module the answer is false, so nothing is held back at startup.
bool currentRequiresPhoto() {
    SXPlugin* p = currentPlugin();
    return p && p->pluginInfo()->requiresPhoto();
}

bool currentIsHome() {
    SXPlugin* p = currentPlugin();
    return p && p->pluginInfo()->home();
}

bool currentSupportsNDE() {
    SXPlugin* p = currentPlugin();
    return p && p->pluginInfo()->supportNonDestructiveEditing();
}

// The answer a headless run would give, when a script has no answer left.
int headlessAnswer(const TessolDialogRequest& r) {
    // The order of these tests is the rule: an explicit default wins over an escape button, and
    // within each pair a standard button wins over a custom one. The later lines apply only to
    // boxes that name neither.
    if (r.defaultButton != QMessageBox::NoButton) return r.defaultButton;
    if (r.customDefault >= 0) return TessolDialogSeam::customButtonAnswer(r.customDefault);
    if (r.escapeButton != QMessageBox::NoButton) return r.escapeButton;
    if (r.customEscape >= 0) return TessolDialogSeam::customButtonAnswer(r.customEscape);
    if (r.buttons & QMessageBox::Cancel) return QMessageBox::Cancel;
    // A box with custom buttons alone and no default or escape gets its first button pressed. When
    // standard buttons are present as well, the scan below picks one of those instead.
    if (!r.buttons && !r.customButtons.isEmpty()) return TessolDialogSeam::customButtonAnswer(0);
    // Standard buttons are single bits, so shifting visits them from the lowest value up and the
    // first one the box has is the answer. A plain Yes|No box gives Yes, because 0x4000 is reached
    // before 0x10000. A box with no buttons at all falls through to Ok.
    for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1)
        if (r.buttons & b) return b;
    return QMessageBox::Ok;
}

// A button by its text: a custom button of the box, or a standard one.
int answerByText(const TessolDialogRequest& r, const QString& text) {
    // Custom buttons are compared first and exactly, so the script must give the text as the box
    // shows it, translation included. The standard names below are fixed English words whatever
    // the language of the interface.
    const int custom = r.customButtons.indexOf(text);
    if (custom >= 0) return TessolDialogSeam::customButtonAnswer(custom);
    static const struct {
        const char* text;
        QMessageBox::StandardButton button;
    } standard[] = {{"OK", QMessageBox::Ok},           {"Ok", QMessageBox::Ok},
                    {"Cancel", QMessageBox::Cancel},   {"Save", QMessageBox::Save},
                    {"Discard", QMessageBox::Discard}, {"Yes", QMessageBox::Yes},
                    {"No", QMessageBox::No},           {"Retry", QMessageBox::Retry}};
    // A standard name counts only if the box really has that button. "Retry" given to a
    // Save|Discard|Cancel box matches nothing here and ends in headlessAnswer, so a script that is
    // out of step still gets an answer the box can take.
    for (const auto& s : standard)
        if (text == QLatin1String(s.text) && (r.buttons & s.button)) return s.button;
    return headlessAnswer(r);
}

} // namespace

// =====================================================================================
// The frame's face of the document manager
// =====================================================================================

namespace {

// One open document as the frame sees it; made per document on request and
// kept while the document is open.
class FrameDocument : public SXFrameDocument {
public:
    // The primary state is asked through a callback rather than stored, because DocInfo can be
    // rewritten after the face was made; handleDocOpened does so once createDocument has recorded
    // the first version.
    FrameDocument(SXDoc* doc, std::function<bool(const SXDoc*)> primary)
        : mDoc(doc), mPrimary(std::move(primary)) {}
    KMFDoc* moduleDocument() override { return mDoc; }
    VXCoreViewController* viewController() override { return mDoc->viewController(); }
    bool isAttachedToView() const override { return mDoc->viewState() == 1; }
    bool setDisplayMode(VXPreviewDisplayMode mode) override { return mDoc->setDisplayMode(mode); }
    QString caption() const override { return mDoc->titleText(); }
    bool isPrimaryDoc() const override { return mPrimary(mDoc); }
    bool hasTargetLayer() const override { return mDoc->targetLayer() != nullptr; }
    bool isTargetLayerVisible() const override {
        SXLayer* layer = mDoc->targetLayer();
        return layer && mDoc->isLayerVisible(layer->id());
    }
    bool hasSmartLayer() const override { return mDoc->hasSmartLayers(); }
    void setDocState(int32_t state) override { mDoc->setDocState(state); }
    KMFToolManager* toolManager() override { return mDoc->toolManager(); }
    SXDoc* doc() const { return mDoc; }

private:
    SXDoc* mDoc; // the document manager's; this face lives no longer than the document
    std::function<bool(const SXDoc*)> mPrimary;
};

} // namespace

// Hands out one face per open document, built at the first request. The map is keyed by the
// document's address, so an entry must go before its document does; onDocWillBeRemoved sees to
// that through forget.
class SXMainWindowFiles::FrameDocuments : public SXFrameDocuments {
public:
    explicit FrameDocuments(SXMainWindowFiles* files) : mFiles(files) {}
    int documentCount() const override { return docs()->docCount(); }
    SXFrameDocument* documentAt(int index) override { return face(docs()->docAtIndex(index)); }
    SXFrameDocument* targetDocument() override { return face(docs()->targetDocument()); }
    // The keys are dereferenced to read their id, so this has to run while the removed document
    // still exists. An id without a face changes nothing.
    void forget(int docId) {
        for (auto it = mFaces.begin(); it != mFaces.end();) {
            if (it->first->docId() == docId)
                it = mFaces.erase(it);
            else
                ++it;
        }
    }

private:
    // The same document gives the same pointer until forget drops it, so callers may keep a face
    // as long as the document is open. The unique_ptr keeps its address fixed while the map grows.
    // A null document gives null, which is how a missing target comes back from targetDocument.
    SXFrameDocument* face(SXDoc* doc) {
        if (!doc) return nullptr;
        auto& slot = mFaces[doc];
        if (!slot)
            slot = std::make_unique<FrameDocument>(
                doc, [this](const SXDoc* d) { return mFiles->docInfo(d).primary; });
        return slot.get();
    }
    SXMainWindowFiles* mFiles;
    std::map<const SXDoc*, std::unique_ptr<FrameDocument>> mFaces;
};

// Made on first use and owned here. onDocWillBeRemoved therefore has to test for null: documents
// can come and go before anyone has asked for the frame's view of them.
SXFrameDocuments* SXMainWindowFiles::frameDocuments() {
    if (!mFrameDocuments) mFrameDocuments = std::make_unique<FrameDocuments>(this);
    return mFrameDocuments.get();
}

SXMainWindowFiles::SXMainWindowFiles(QWidget* window) : QObject(window), mWindow(window) {
    setObjectName(QStringLiteral("files"));
    // The order is fixed: save() picks these by index, 0 for PSD, 1 for PSB, 2 for TIFF, 3 for
    // JPEG and 4 for PNG. The texts must also match the table in fileTypeForPath, which finds the
    // type of a name without an extension by comparing the filter text. Change the three places
    // together.
    mSaveFileFilters = QStringList() << tr("Photoshop (*.psd)") << tr("Photoshop Large Document (*.psb)")
                                     << tr("Tiff (*.tif *.tiff)") << tr("Jpeg (*.jpg *.jpeg)")
                                     << tr("PNG (*.png)");
    // The default writer hands the document to the document manager. It is held in a member so
    // another writer can take its place; save() goes through writeDocument and does not know which
    // one is set.
    mWriter = [](QWidget* parent, SXDoc* doc, const VXQtPath& path, const SXDocSaveOptions& options) {
        return docs()->saveDoc(parent, doc, path, options);
    };
    // The faces and the DocInfo records are keyed by document pointer, so they must be dropped at
    // this signal; a later document at the same address would otherwise inherit the old one's
    // entries.
    connect(SXEmitter::instance(), &SXEmitter::docWillBeRemoved, this,
            &SXMainWindowFiles::onDocWillBeRemoved);
    // Save, Close and Reset All, the navigator and the title follow the
    // target document, whoever opened or closed it.
    connect(SXEmitter::instance(), &SXEmitter::targetDocumentChanged, this,
            &SXMainWindowFiles::onTargetDocChanged);
    // Module switches open their photos through the document manager.
    SXPluginMgr::instance()->setDocs(docs()->pluginDocs());
    // Photos kept while another was edited open once that edit is over.
    connect(SXPluginMgr::instance(), &SXPluginMgr::pluginSwitched, this,
            [this] { QTimer::singleShot(0, this, &SXMainWindowFiles::openHeldFiles); });
}

// Each registration is undone only if it still points here. If another object has taken the place
// in the meantime, its registration stays as it is.
SXMainWindowFiles::~SXMainWindowFiles() {
    if (docs()->window() == this) docs()->setWindow(nullptr);
    if (SXPluginMgr::instance()->docs() == docs()->pluginDocs()) SXPluginMgr::instance()->setDocs(nullptr);
}

QWidget* SXMainWindowFiles::activeWindow() const {
    // The main window, not whatever is active: the active window may be the
    // shared progress of the save that just failed, which is deleted later
    // and would take a box parented to it along.
    if (mWindow) return mWindow.data();
    return TessolApplication::dialogParent();
}

QString SXMainWindowFiles::productDisplayName() const {
    return SXHostConfig::sharedInstance()->displayName();
}

void SXMainWindowFiles::bringWindowToFront() {
    // Only a window on the screen may take the input focus.
    if (!mWindow || !mWindow->isVisible() || mWindow->isMinimized()) return;
    mWindow->raise();
    mWindow->activateWindow();
}

// Compares ids by reading them through the stored pointers, so the document must still be alive
// when the signal arrives. erase returns the next position, which is why the loop advances only
// when nothing was erased.
void SXMainWindowFiles::onDocWillBeRemoved(int docId) {
    if (mFrameDocuments) mFrameDocuments->forget(docId);
    for (auto it = mDocInfo.begin(); it != mDocInfo.end();) {
        if (it.key()->docId() == docId)
            it = mDocInfo.erase(it);
        else
            ++it;
    }
}

// =====================================================================================
// Opening
// =====================================================================================

void SXMainWindowFiles::openFileList(const QStringList& files) {
    // On the heap: a module switch takes a reference on the request and
    // hands this same object to the document manager.
    SXOpenInfoOwner owner(new SXOpenInfo());
    SXOpenInfo& request = *owner;
    request.addArguments(files);
    // Asked once, on the request as it arrived, before the steps below move folders or clear
    // photos. Presets may come in during an edit because they open no document and need no module
    // switch.
    const bool onlyPresets = request.hasOnlyPresetFiles();
    // A module that edits a photo is open: only presets come in now; the
    // photos wait until that edit ends.
    if (!onlyPresets && currentRequiresPhoto()) {
        // The original list is kept, not the parsed request: when the edit ends it goes through
        // this function again and is judged by the module and settings of that moment.
        holdUntilEditEnds(files);
        return;
    }
    SXHostConfig* config = SXHostConfig::sharedInstance();
    SXPluginMgr* plugins = SXPluginMgr::instance();
    const QString browseID = qs(kVXKMFPluginIDBrowse);
    // A null module ID means that nobody has chosen a module yet, and the choice is made here. An
    // empty but non-null ID is a different case: fileOpen takes it as "load without switching".
    // Keep the two apart when setting pluginID.
    if (request.pluginID.isNull()) {
        const bool singleEdit = filesSettings()->singleEditModePreference();
        // Photos named at the start come before any module is shown: the
        // window is built first (the home module, its menus and panes), so
        // the questions the photos' module asks stand over a whole window.
        if (request.photoCount() > 0 && !plugins->currentPlugin() && !config->isEffectsProduct())
            plugins->switchToHomePlugin();
        // Photos take precedence over folders: the folder branch is reached only when the request
        // holds no photo.
        if (request.photoCount() > 0) {
            if (!singleEdit && !config->isEffectsProduct()) {
                // Leaving the current module closes its documents: the user
                // is asked about unsaved work first.
                if (!mayOpenOver(request)) return;
                // A switch that fails is logged by the plug-in manager.
                plugins->switchToHomePlugin();
            }
            if (config->isSuiteProduct() && !singleEdit) {
                // The folder is read before clearPhotos, since first() on an emptied list is
                // invalid. Given /a/1.jpg and /a/2.jpg, the request turns into "show /a in browse"
                // with no photos left, so fileOpen switches the module and loads no document.
                VXPhotoLocation* first = request.photos.first().location;
                request.browseFolders = {first->path().pathOnly()};
                request.folders.clear();
                request.clearPhotos();
                request.setPluginID(browseID);
            } else {
                request.setPluginID(config->productPluginID());
            }
        } else if (!request.folders.isEmpty()) {
            // The suite shows folders in browse as well, as it does the
            // folders of the photos it is given: its own module edits one
            // photo and has nothing to show a folder in, so the folders
            // would otherwise be dropped without a word.
            if (config->isResizeProduct() || config->productPluginID() == browseID ||
                config->isSuiteProduct()) {
                request.setPluginID(browseID);
                // The folders move to browseFolders, the list fileOpen copies into the switch
                // information. Left in request.folders they would not be passed on by that step.
                request.browseFolders += request.folders;
                request.folders.clear();
                request.clearPhotos();
            }
        }
    }
    // The effects product edits one photo at a time: the first is opened,
    // and the others are named so none is dropped without a word.
    QStringList notOpened;
    // Photos are taken off the end and their names put at the front, which keeps the order for the
    // message. From A, B and C first C goes, then B, leaving A to open and the list B, C. The name
    // has to be read before removePhoto, while the entry is still there.
    if (config->isEffectsProduct())
        while (request.photoCount() > 1) {
            notOpened.prepend(QFileInfo(request.photos.last().location->path().toString()).fileName());
            request.removePhoto(request.photos.last().location);
        }
    // Noted before fileOpen, which gets the request by reference and passes it on to the module
    // switch, so the photo list need not be the same afterwards.
    const QString opened = request.photoCount() > 0
                               ? QFileInfo(request.photos.first().location->path().toString()).fileName()
                               : QString();
    fileOpen(request);
    if (!notOpened.isEmpty()) tellOnePhotoAtATime(opened, notOpened);
}

// Tells the user which photo was opened and which were left out. The names also go to the log at
// once, so they are on record even if the box is never shown. %n is filled in by tr from the
// count, the numbered places by arg.
void SXMainWindowFiles::tellOnePhotoAtATime(const QString& opened, const QStringList& notOpened) {
    SXUtils::logMessage(QStringLiteral("SXMainWindow::openFileList> one photo at a time; not opened: ") +
                        notOpened.join(QStringLiteral(" | ")));
    const QString text =
        notOpened.size() == 1
            ? tr("%1 edits one photo at a time: %2 is open, %3 was not opened.")
                  .arg(productDisplayName(), opened, notOpened.first())
            : tr("%1 edits one photo at a time: %2 is open, %n other photos were not opened.", nullptr,
                 int(notOpened.size()))
                  .arg(productDisplayName(), opened);
    const QString more =
        tr("Press Done when you have finished with it, then open the next one from the start page.");
    // After the open that kept the first photo has had its own questions.
    QPointer<SXMainWindowFiles> self(this);
    // The texts and names are captured by value because the box appears after this function has
    // returned and its locals are gone.
    QTimer::singleShot(0, this, [self, text, more, notOpened] {
        if (!self) return;
        TessolMessageBox box(QMessageBox::Information, self->productDisplayName(), text, QMessageBox::Ok,
                             self->activeWindow());
        // One left-out photo is already named in the main text, so the list of names is added only
        // from two upwards, where that text gives just a count.
        box.setInformativeText(notOpened.size() > 1 ? more + QStringLiteral("\n\n") + notOpened.join('\n')
                                                    : more);
        box.exec();
    });
}

// Tells in advance whether openFileList would hold this list, and why; an empty string means it
// would not. The conditions repeat those of openFileList and have to change together with them.
// Nothing is queued or shown here.
QString SXMainWindowFiles::heldReason(const QStringList& files) const {
    if (!currentRequiresPhoto()) return QString();
    SXOpenInfoOwner owner(new SXOpenInfo());
    owner->addArguments(files);
    if (owner->hasOnlyPresetFiles()) return QString();
    // Arguments that begin with a dash are options, not files, and are left out of the message.
    QStringList names;
    for (const QString& file : files)
        if (!file.startsWith(QLatin1Char('-'))) names << QFileInfo(file).fileName();
    return tr("%1 not opened: another photo is being edited in %2; the window keeps it and opens it when "
              "that edit ends")
        .arg(names.join(QStringLiteral(", ")), productDisplayName());
}

// Flattens the waiting lists in order of arrival. It only reads: the queue is emptied by
// openHeldFiles alone.
QStringList SXMainWindowFiles::heldFiles() const {
    QStringList all;
    for (const QStringList& list : mHeldFiles)
        all += list;
    return all;
}

void SXMainWindowFiles::holdUntilEditEnds(const QStringList& files) {
    // Each list is stored whole and separate, options included, so the later opening sees the same
    // arguments grouped as they came. Two hand-offs of one photo each stay two requests and do not
    // turn into a selection of two.
    mHeldFiles.append(files);
    SXUtils::logMessage(QStringLiteral("SXMainWindow::openFileList> kept until the current edit ends: ") +
                        files.join(QStringLiteral(" | ")));
    QStringList names;
    for (const QString& file : files)
        if (!file.startsWith(QLatin1Char('-'))) names << QFileInfo(file).fileName();
    // A list of nothing but options stays in the queue, but there is no file to name, so no box is
    // shown.
    if (names.isEmpty()) return;
    QString editing;
    // The target document is taken as the photo being edited. Without one the message keeps to
    // wording that names no photo.
    if (SXDoc* doc = docs()->targetDocument()) editing = QFileInfo(doc->path().toString()).fileName();
    const QString text =
        names.size() == 1 ? tr("%1 was not opened, because another photo is being edited.").arg(names.first())
                          : tr("%n photos were not opened, because another photo is being edited.", nullptr,
                               int(names.size()));
    const QString more = editing.isEmpty()
                             ? tr("It opens when you finish the current edit (Done or Cancel).")
                             : tr("It opens when you finish editing %1 (Done or Cancel).").arg(editing);
    // After the hand-off that brought the list has been answered.
    QPointer<SXMainWindowFiles> self(this);
    QTimer::singleShot(0, this, [self, text, more, names] {
        if (!self) return;
        TessolMessageBox box(QMessageBox::Information, self->productDisplayName(), text, QMessageBox::Ok,
                             self->activeWindow());
        box.setInformativeText(names.size() > 1 ? more + QStringLiteral("\n\n") + names.join('\n') : more);
        box.exec();
    });
}

// Runs after every module switch, through the timer set in the constructor, and again from its own
// timer below. Most of the work is deciding that the moment is right; with an empty queue or
// another photo edit open it simply returns, and the next switch calls it again.
void SXMainWindowFiles::openHeldFiles() {
    if (mHeldFiles.isEmpty() || currentRequiresPhoto()) return;
    // The switch that ended the edit finishes first: its steps run nested
    // event loops, and a module entered from inside them would be entered
    // while the one left is still going.
    const bool settled = QThread::currentThread()->loopLevel() <= 1 && !QApplication::activeModalWidget() &&
                         !SXPluginMgr::instance()->hasOpenTransaction() &&
                         !TessolProgressMgr::sharedInstance()->progressRunning();
    if (!settled) {
        // Looks again in 100 ms instead of waiting here, since blocking would keep the nested
        // loops from ending. The queue is untouched, so nothing is lost between attempts.
        QTimer::singleShot(100, this, &SXMainWindowFiles::openHeldFiles);
        return;
    }
    // The queue is emptied before the first list is opened. Opening one list can start a new photo
    // edit, and openFileList then puts the following ones back into mHeldFiles; looping over the
    // member itself would mean changing it while walking it.
    const QList<QStringList> lists = std::exchange(mHeldFiles, {});
    // When the window is not an SXMainWindow the cast gives null and the lists go straight to
    // openFileList.
    auto* window = qobject_cast<SXMainWindow*>(mWindow.data());
    for (const QStringList& files : lists) {
        SXUtils::logMessage(QStringLiteral("SXMainWindow::openFileList> the edit ended; opening ") +
                            files.join(QStringLiteral(" | ")));
        // Through the window's queue, as every list that arrives.
        if (window)
            window->fileOpenSlot(files);
        else
            openFileList(files);
    }
}

// True means the caller may go on: each modified document was saved, discarded or otherwise dealt
// with by verifyWithUser2. Unmodified documents are neither asked about nor closed here. The
// request itself serves only for the photo count in the log line.
bool SXMainWindowFiles::mayOpenOver(SXOpenInfo& request) {
    // A request that switches modules must not close documents it did not
    // open behind the user's back: every open document with unsaved changes
    // goes through the save prompt, and a Cancel abandons the request.
    for (int i = docs()->docCount() - 1; i >= 0; --i) {
        // The loop runs from the last index down because verifyWithUser2 removes documents. With
        // three open, closing index 2 leaves 0 and 1 where they were; counting up, closing 0 would
        // move the next one into its place and it would be skipped.
        SXDoc* doc = docs()->docAtIndex(i);
        if (!doc || !doc->isModified()) continue;
        // verifyWithUser2 takes no document and works on the target, so the document in question
        // must be made the target first. This also brings up the photo the prompt is about.
        docs()->setTargetDocument(doc, true);
        if (!verifyWithUser2(false)) {
            SXUtils::logMessage(
                QStringLiteral("SXMainWindow::fileOpen> kept the open documents; not opening ") +
                QString::number(request.photoCount()) + QStringLiteral(" photo(s)"));
            return false;
        }
    }
    return true;
}

// Works in a fixed order: preset packages, then photos or a module switch, then single preset
// files. Exactly one of the photo branches runs, chosen by product first, then by single-edit
// mode, then by whether the module ID is set, empty or null. The request stays the caller's and
// must outlive the call, since the module switch receives its address.
void SXMainWindowFiles::fileOpen(SXOpenInfo& request) {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    SXPluginMgr* plugins = SXPluginMgr::instance();
    if (!request.presetPackages.isEmpty()) {
        // Packages reach the products whose modules are loaded: a preset
        // file goes to every product whose module reads its extension.
        SXPresetPkgMgr::Hooks hooks;
        hooks.presetProducts = [plugins] {
            QList<QPair<QString, VXProductRef>> list;
            // Builds pairs of file extension and product. Modules without a preset extension are
            // skipped. For the others the product IDs 1 to 63 are tried, and IDs that give no
            // product are passed over. There is no break after a match, so a module that serves
            // several products gets one pair for each.
            for (SXPlugin* plugin : plugins->plugins()) {
                const QString ext = plugin->pluginInfo()->presetExtension().toLower();
                if (ext.isEmpty()) continue;
                for (int32_t id = 1; id < 64; ++id) {
                    VXProductRef product = VXProductGetProductByID(id);
                    if (product && qs(VXProductGetKMFPluginID(product)) == plugin->pluginID())
                        list.append({ext, product});
                }
            }
            return list;
        };
        // The hook outlives this call, because the package manager keeps it, so it holds the
        // window through a QPointer and does nothing once the window is gone.
        if (auto* window = qobject_cast<SXMainWindow*>(mWindow.data()))
            hooks.showLog = [window = QPointer<SXMainWindow>(window)] {
                if (window) window->showLogFile();
            };
        SXPresetPkgMgr::instance()->setHooks(hooks);
        SXPresetPkgMgr::instance()->installPackages(request.presetPackages, true);
    }
    if (request.photoCount() > 0 && (config->isEffectsProduct() || config->isHDRProduct() ||
                                     config->isPortraitProduct() || config->isNoiseProduct())) {
        // The light front end of those products takes them the product's
        // way (the edit module, the HDR merge, the noise product's strip).
        QStringList paths;
        // The front end takes plain paths, so the extra values a photo entry can carry are not
        // passed along this way, unlike in the module switch below.
        for (VXPhotoLocation* location : request.photoLocations())
            paths << location->path().toString();
        BLCtrlr::sharedInstance()->openPhotosForHdr(paths);
    } else if (request.photoCount() == 1 && filesSettings()->singleEditModePreference()) {
        // Single-edit mode edits one photo. A selection of several goes the
        // module's way below, with the question five or more photos ask,
        // instead of quietly keeping only one of them.
        if (!mayOpenOver(request)) return;
        // A failure is logged by the plug-in manager where it arises. A
        // photo that was loaded and refused has had its message; one that
        // never reached the load has not.
        const QString moduleID = qs(config->isResizeProduct() ? kVXKMFPluginIDGrowix : kVXKMFPluginIDProcess);
        // The result is checked for what the user has already been told. A cancel was the user's
        // own choice, and kVXErrModule is left without a second message. Whether the module exists
        // is tested first, because a missing module explains the failure better than an error
        // number.
        const VXResult err = plugins->editPhoto(request.photos.first().location, QString(), false);
        if (err != kVXNoErr && err != kVXErrCancelled) {
            if (!plugins->pluginWithID(moduleID))
                tellNotOpened(request, moduleMissingText());
            else if (err != kVXErrModule)
                tellNotOpened(request, tr("Error %1 occurred before the photo could be read.").arg(err));
        }
    } else if (!request.pluginID.isNull()) {
        // An empty, non-null ID loads the photos into the module that is current, without a switch
        // and without asking about open documents.
        if (request.pluginID.isEmpty()) {
            if (request.photoCount() > 0) docs()->loadDocs(request);
        } else {
            // With folders alone nothing is asked at this point; the question about unsaved
            // documents comes only when the request brings photos.
            if (request.photoCount() > 0 && !mayOpenOver(request)) return;
            // The switch gets the browse folders as files and each photo with its two values, plus
            // the request itself. A photo list cleared by openFileList therefore means that the
            // module opens with folders only.
            SXPluginSwitchInfo info(request.pluginID);
            info.files += request.browseFolders;
            for (const SXPhotoLocationEntry& photo : request.photos)
                info.addPhotoLocation(photo.location, photo.value1, photo.value2);
            // The switch opens the photos with this request itself.
            info.setOpenInfo(&request);
            if (!plugins->switchToPlugin(info)) {
                // Without its module the photos never reach the load (whose
                // failures have their own message); the switch logged why.
                if (request.photoCount() > 0 && !plugins->pluginWithID(request.pluginID))
                    tellNotOpened(request, moduleMissingText());
                // On the first run a failed switch would leave the window with no module at all,
                // so the home module is shown instead.
                if (request.firstRun) plugins->switchToHomePlugin();
            }
        }
    } else {
        if (request.photoCount() > 0) docs()->loadDocs(request);
        // Goes home only if loading left the window empty. If a document is already the target, or
        // a module transaction is under way, another switch here would disturb it.
        if (request.firstRun && !docs()->targetDocument() && !plugins->hasOpenTransaction())
            plugins->switchToHomePlugin();
    }
    // Runs after the photos, so a module switched to above is in place by then. A Cancel in
    // mayOpenOver returns earlier, and the preset files of that request are then not imported
    // either.
    if (!request.presetFiles.isEmpty()) plugins->importPresetFiles(request.presetFiles);
}

QString SXMainWindowFiles::moduleMissingText() const {
    return tr("The module that edits photos in %1 is not available in this build.").arg(productDisplayName());
}

void SXMainWindowFiles::tellNotOpened(const SXOpenInfo& request, const QString& reason) {
    QStringList paths;
    // Photos that did open are left out by asking the document manager for each location, so after
    // a partly successful request the box names just the ones that are missing. If none is
    // missing, no box appears.
    for (const SXPhotoLocationEntry& photo : request.photos)
        if (photo.location && !docs()->docForPhotoLocation(photo.location))
            paths << photo.location->path().toString();
    if (paths.isEmpty()) return;
    TessolMessageBox box(QMessageBox::Warning, productDisplayName(),
                         paths.size() == 1
                             ? tr("The photo %1 could not be opened.").arg(paths.first())
                             : tr("These photos could not be opened:\n%1").arg(paths.join('\n')),
                         QMessageBox::Ok, activeWindow());
    box.setInformativeText(reason);
    box.exec();
}

void SXMainWindowFiles::dragEnter(QDragEnterEvent* event) {
    SXPlugin* current = currentPlugin();
    // Returning without accepting leaves the drag refused, so Qt shows the "no drop" cursor and
    // sends no drop. A module that edits a photo takes no files this way, in line with
    // openFileList, which would hold them back.
    if (current && (SXPlugin::isBrowsePlugin(current) || current->pluginInfo()->requiresPhoto())) return;
    const QMimeData* data = event->mimeData();
    if (data &&
        (data->hasFormat(QStringLiteral("text/uri-list")) || data->hasFormat(QStringLiteral("text/plain"))))
        event->acceptProposedAction();
}

void SXMainWindowFiles::drop(QDropEvent* event) {
    SXPlugin* current = currentPlugin();
    // The module is checked again and by a different rule than in dragEnter: here a current module
    // must be one of the two kinds named. With no module the drop is taken.
    if (current && !SXPlugin::isStratixPlugin(current) && !SXPlugin::isBrowseLightPlugin(current)) return;
    const QMimeData* data = event->mimeData();
    if (!data) return;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) return;
    event->acceptProposedAction();
    QStringList paths;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        if (path.isEmpty()) continue;
        // Network paths are not opened from a drop.
        if (path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\\\"))) continue;
        paths << path;
    }
    if (paths.isEmpty()) return;
    // The paths are parked and opened 30 ms later. Opening can show dialogs that wait for an
    // answer, and the program the files were dragged from should not have to wait for them inside
    // the drop.
    mDroppedFiles = paths;
    QTimer::singleShot(30, this, &SXMainWindowFiles::deferredDropEvent);
}

void SXMainWindowFiles::deferredDropEvent() {
    bringWindowToFront();
    // Works on a copy: opening may run nested event loops, and another drop arriving in one of
    // them replaces mDroppedFiles.
    const QStringList files = mDroppedFiles;
    if (mDropOpener)
        mDropOpener(files);
    else
        openFileList(files);
}

// =====================================================================================
// Saving
// =====================================================================================

int32_t SXMainWindowFiles::fileTypeForPath(const QString& path, const QString& filter) {
    // The extension decides before the filter. "a.jpg" chosen under the PNG filter is kJPEG, while
    // "a" under the same filter is kPNG. An extension that is not in the list gives kPSD without a
    // look at the filter, and so does a bare name with an unknown or empty filter.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("psd")) return kPSD;
    if (ext == QLatin1String("psb")) return kPSB;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return kJPEG;
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff")) return kTIFF;
    if (ext == QLatin1String("png")) return kPNG;
    if (!ext.isEmpty()) return kPSD;
    static const struct {
        const char* filter;
        int32_t type;
    } byFilter[] = {{"Photoshop (*.psd)", kPSD},
                    {"Photoshop Large Document (*.psb)", kPSB},
                    {"Tiff (*.tif *.tiff)", kTIFF},
                    {"Jpeg (*.jpg *.jpeg)", kJPEG},
                    {"PNG (*.png)", kPNG}};
    // Each filter is compared in English and in translation: the dialog returns the translated
    // text from mSaveFileFilters, while a script may give the English one.
    for (const auto& f : byFilter)
        if (filter == QLatin1String(f.filter) || filter == tr(f.filter)) return f.type;
    return kPSD;
}

// A document counts as large if its uncompressed size plus an allowance passes the byte limit, or
// if either side alone is over the side limit. The second part matters for long, thin panoramas
// that are small in bytes. Exactly at a limit is not yet large.
bool SXMainWindowFiles::isLargeDocument(uint64_t uncompressedBytes, int32_t width, int32_t height) {
    return uncompressedBytes + kLargeDocumentAllowance > kLargeDocumentBytes || width > kLargeDocumentSide ||
           height > kLargeDocumentSide;
}

// The result begins with a dot, and callers count on it: save() appends it directly to a bare
// name, and handleDocOpened strips it with mid(1) before building a path.
QString SXMainWindowFiles::extensionForType(int32_t type) {
    return SXQuickExport::extensionForType(type);
}

VXResult SXMainWindowFiles::writeDocument(SXDoc* doc, const VXQtPath& path, const SXDocSaveOptions& options) {
    // Without a writer the save fails with an error instead of passing for a success, so
    // saveDocWithRetry shows its box.
    if (!mWriter) return kVXErrNotSupported;
    return mWriter(mWindow.data(), doc, path, options);
}

// Repeats the save until it succeeds or is cancelled; no other result is returned. Callers can
// therefore take kVXNoErr as leave to close the document and anything else as a reason to keep it.
VXResult SXMainWindowFiles::saveDocWithRetry(SXDoc* document, SXDocSaveOptions& options) {
    // Modules are told once per request, before the first attempt. Retries do not repeat it.
    SXPluginMgr::instance()->notifyDocWillSave();
    VXResult result = save(document, options);
    while (result != kVXNoErr && result != kVXErrCancelled) {
        const QString name = document ? document->path().filename() : QString();
        const QString text =
            result == kVXErrWouldLoseElements
                ? tr("The photo %1 holds groups, text or other layers that could not be read, and "
                     "saving over it would lose them. Use Save As to save it under another name.")
                      .arg(name)
                : tr("The photo %1 could not be saved because of error %2. Try saving to a "
                     "different location.")
                      .arg(name)
                      .arg(result);
        // The box starts without standard buttons because Retry and Save As share the accept role;
        // the one pressed is told apart by comparing pointers with clickedButton.
        TessolMessageBox box(QMessageBox::Critical, tr("Save Error"), text, QMessageBox::NoButton,
                             activeWindow());
        QAbstractButton* retry = box.addButton(tr("Retry"), QMessageBox::AcceptRole);
        QAbstractButton* saveAs = box.addButton(tr("Save As"), QMessageBox::AcceptRole);
        box.addButton(tr("Cancel"), QMessageBox::RejectRole);
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        if (clicked == retry) {
            result = save(document, options);
        } else if (clicked == saveAs) {
            // The Save As settings go into a copy, so that a later Retry still uses the caller's
            // options and aims at the original place. The copy is made anew on each round.
            SXDocSaveOptions elsewhere(options);
            elsewhere.flatCopy = options.flatCopy;
            elsewhere.askForLocation = true;
            elsewhere.saveAsNewFile = true;
            bool dialogCancelled = false;
            // Only a dismissed file dialog sets the flag. After error 5, say, Save As with a
            // dismissed dialog leaves result at 5 and the box returns. A cancel at the JPEG
            // quality question does not set it, so that result is taken over and ends the loop.
            const VXResult again = save(document, elsewhere, &dialogCancelled);
            // A cancelled save dialog keeps the previous failure: the box
            // comes back, and nothing counts as saved.
            if (!dialogCancelled) result = again;
        } else {
            // "Cancel" or a closed box: the document was not saved. The
            // caller must not go on as after a save (a closing document
            // stays open, a quit stops), so this is a cancel, not success.
            result = kVXErrCancelled;
        }
    }
    return result;
}

// Settles name, format and quality, writes once and then records the new state. options is changed
// on the way (file type, quality, flat copy, nothingWritten), so the caller can read from it what
// was done. The document's path and the recent files change only after a successful write.
VXResult SXMainWindowFiles::save(SXDoc* document, SXDocSaveOptions& options, bool* dialogCancelled) {
    // Cleared before any return, so the caller never reads a stale value from an earlier round.
    if (dialogCancelled) *dialogCancelled = false;
    if (!document) return kVXNoErr;
    SXHostConfig* config = SXHostConfig::sharedInstance();
    // An unmodified document counts as saved without being written. Two cases go on all the same:
    // the HDR product, and a request for a new location, which needs a file even when nothing has
    // changed.
    if (!document->isModified() && !config->isHDRProduct() && !options.askForLocation) return kVXNoErr;

    // A copy of the record taken before the write; origin and recordedPath below come from this
    // moment.
    const DocInfo info = docInfo(document);
    const VXQtPath docPath = document->path();
    QString displayName = document->nameText();
    const int32_t currentType = docPath.isEmpty() ? 0 : fileTypeForPath(docPath.toString(), QString());
    VXDocRef handle = document->document();
    // A document without a native handle counts as 0 bytes with an empty rectangle, so the size
    // test has something to work on instead of a null handle.
    const uint64_t bytes = handle ? VXDocGetUncompressedSize(handle) : 0;
    const VXRect bounds = handle ? VXDocGetBounds(handle) : VXRect();

    const QString psdFilter = mSaveFileFilters.value(0), psbFilter = mSaveFileFilters.value(1);
    QStringList filters;
    bool forcedPSB = false;
    // A large document loses the PSD filter, so the dialog cannot offer a format that would not
    // hold it. TIFF, JPEG and PNG are added afterwards in both cases.
    if (isLargeDocument(bytes, bounds.width, bounds.height)) {
        filters << psbFilter;
        if (currentType == kPSD) {
            forcedPSB = true;
            // Replaces the last extension only: "Sunset.psd" becomes "Sunset.psb". The name feeds
            // the suggestion in the dialog and the message to the modules after the save.
            displayName = QFileInfo(displayName).completeBaseName() + QStringLiteral(".psb");
            TessolMessageBox::warning(
                mWindow, productDisplayName(),
                tr("The photo to be saved is larger than 2GB and will be saved in the Photoshop "
                   "Large Document Format (PSB) and can be opened by Photoshop or Corvella."),
                QMessageBox::Ok);
            // This changes the caller's options, so a Retry after a failed write asks for the
            // place again.
            options.askForLocation = true;
        }
    } else {
        filters << psdFilter << psbFilter;
    }
    filters << mSaveFileFilters.value(2) << mSaveFileFilters.value(3) << mSaveFileFilters.value(4);

    QString name;
    int32_t type = currentType;
    // There are three sources for the name: the file dialog here, the path given by the catalog
    // application in the HDR branch, or the document's own path. The dialog appears only for
    // documents with origin 1; for others askForLocation does not open it.
    if (info.origin == 1 && options.askForLocation) {
        // The suggested name.
        const QString lastDir = filesSettings()->lastQuickExportDir();
        QString selected;
        // A forced PSB overrides the remembered format. Otherwise the dialog starts with the
        // filter of the last format used, and PSD is the fallback for a setting that matches none
        // of the cases.
        if (forcedPSB) {
            selected = psbFilter;
        } else {
            switch (filesSettings()->lastQuickExportFileType()) {
            case kJPEG:
                selected = mSaveFileFilters.value(3);
                break;
            case kTIFF:
                selected = mSaveFileFilters.value(2);
                break;
            case kPSB:
                selected = psbFilter;
                break;
            case kPNG:
                selected = mSaveFileFilters.value(4);
                break;
            default:
                selected = psdFilter;
                break;
            }
        }
        QString base;
        // The folder used last wins if it still exists. An untitled document has no path to fall
        // back on, so it takes this branch in any case, with the folder of the last opened file
        // when no last folder is recorded. All other documents start beside their own file.
        if ((!lastDir.isEmpty() && QFileInfo(lastDir).isDir()) || document->isUntitled()) {
            QString folder = lastDir;
            if (folder.isEmpty()) folder = filesSettings()->lastOpenPath().pathOnly().toString();
            base = QDir(folder).filePath(displayName);
        } else {
            base = docPath.toString();
        }
        const QFileInfo baseInfo(base);
        const QString suggested = QStringLiteral("%1/%2.%3")
                                      .arg(baseInfo.path(), baseInfo.completeBaseName(),
                                           forcedPSB ? QStringLiteral("psb") : QStringLiteral("psd"));
        const QFileInfo suggestedInfo(suggested);
        QString start;
        // The extras folder is refused as a starting place even if it exists. The warning appears
        // just for that case; a folder that has merely vanished is replaced by Pictures, or by
        // home, without a word.
        const bool inExtras = SXUtils::isInExtrasFolder(suggestedInfo.path());
        if (suggestedInfo.dir().exists() && !inExtras) {
            // The name is offered without its extension so that the filter chosen in the dialog
            // decides the format. "/p/Sunset.jpg" starts as "/p/Sunset", and picking the PNG
            // filter then gives a PNG.
            start = QStringLiteral("%1/%2").arg(suggestedInfo.path(), suggestedInfo.completeBaseName());
        } else {
            if (inExtras)
                TessolMessageBox::warning(
                    mWindow, productDisplayName(),
                    tr("You do not have write permissions for the chosen directory.  Please "
                       "choose another."),
                    QMessageBox::Ok);
            start = VXQtPathUtils::existingFolderOrHome(
                        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)) +
                    QStringLiteral("/%1").arg(suggestedInfo.fileName());
        }
        for (;;) {
            // selected goes in as the filter to show first and comes back as the one the user
            // picked. It keeps its value when the loop comes round again.
            QString chosen = TessolDialogSeam::getSaveFileName(mWindow, tr("Save Photo"), start,
                                                               filters.join(QStringLiteral(";;")), &selected);
            if (chosen.isEmpty()) {
                // Nothing was chosen, so nothing is written; the caller
                // hears a cancel rather than a save that did not happen.
                if (dialogCancelled) *dialogCancelled = true;
                options.nothingWritten = true;
                return kVXErrCancelled;
            }
            type = fileTypeForPath(chosen, selected);
            if (QFileInfo(chosen).suffix().isEmpty()) {
                // A name such as "Sunset." has an empty suffix but ends in a dot. The dots are cut
                // first, since the type's extension brings its own and the name would otherwise
                // have two.
                while (chosen.endsWith(QLatin1Char('.')))
                    chosen.chop(1);
                chosen += extensionForType(type);
            }
            bool accepted = true;
            // Asked when a layered document (PSD or PSB) is about to be written in another format.
            // Moving between PSD and PSB keeps the layers and needs no question. Cancel does not
            // end the save: accepted stays false and the loop opens the file dialog again.
            if (!config->isEffectsProduct() && (currentType == kPSD || currentType == kPSB) && type != kPSD &&
                type != kPSB) {
                accepted =
                    TessolMessageBox::warning(mWindow, productDisplayName(),
                                              tr("The layers in this exported document will be lost."),
                                              QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
            }
            // Remembered as soon as a file is chosen, so the folder is kept even if the layer
            // question is answered with Cancel and the dialog comes back.
            filesSettings()->setLastQuickExportDir(QFileInfo(chosen).path());
            // A PSB forced by size was not the user's choice, so it does not become the preferred
            // format for the next photo.
            if (!forcedPSB) filesSettings()->setLastQuickExportFileType(type);
            if (accepted) {
                name = chosen;
                break;
            }
        }
    } else if (config->isHDRProduct() && SXPluginMgr::instance()->isHdrForCatalogHost()) {
        // The catalog application takes the result back at the path it
        // sent, in the format its setting names; without a usable path
        // nothing is written (never over the document's own file).
        VXQtPath savePath;
        int32_t format = 0;
        // The recorded path is the photo the document was made from, which after a merge or an
        // edited copy differs from the document's own path. The latter serves only when nothing
        // was recorded.
        const VXQtPath original = info.recordedPath.isEmpty() ? docPath : info.recordedPath;
        if (VXResult err = BLHDRMgr::savePathForHost(original, &savePath, &format)) {
            options.nothingWritten = true;
            return err;
        }
        name = savePath.toString();
        type = format;
        // The two flat formats are written as flat copies here without regard to saveAsNewFile, on
        // which the general rule further down depends.
        if (type == kJPEG || type == kTIFF) options.flatCopy = true;
    } else {
        name = docPath.toString();
        type = currentType;
    }
    // An empty name comes from a document that has no path and was not asked for one. Writing is
    // refused before any file is touched.
    if (name.isEmpty()) {
        options.nothingWritten = true;
        return VX_LOG_EVENT(kVXErrNullObject);
    }

    // JPEG quality.
    if (type == kJPEG && options.saveAsNewFile) {
        // Without an asker the quality already in the options is used, and it must be above 0 or
        // the save ends as a cancel. A JPEG saved over its own file (saveAsNewFile off) skips this
        // block and keeps its quality setting.
        const int32_t quality = mQualityAsker ? mQualityAsker(mWindow) : options.quality;
        // A cancelled dialog (-1) or nothing to keep (0) writes nothing; the
        // caller hears a cancel, so a close or quit does not go on as if
        // the photo had been saved.
        if (quality <= 0) {
            options.nothingWritten = true;
            return kVXErrCancelled;
        }
        options.quality = quality;
    }
    // These formats are written flat when they go to a new file. Saving in place leaves flatCopy
    // as the caller set it.
    if ((type == kJPEG || type == kTIFF || type == kPNG) && options.saveAsNewFile) options.flatCopy = true;

    options.fileType = type;
    // The document's own pixels and layers are written (not a render of
    // its settings).
    options.directSave = true;
    const VXQtPath target(name);
    VXResult err = writeDocument(document, target, options);
    // The document manager logged a failed write.
    if (err) {
        // Only a cancel is reported as "nothing written". After any other error the flag stays as
        // it was, since a write that failed halfway may have left something on disk.
        if (err == kVXErrCancelled) options.nothingWritten = true;
        return err;
    }
    // From here on the document belongs to the new file, and the next plain save goes there. Done
    // before the write, a failure would leave the document pointing at a file that does not exist.
    document->setDocumentPath(target);
    refreshBrowsePreviews(document, target, displayName);
    // Documents with origin 2 do not enter the recent files and send no notifyDocDidSave. The two
    // steps after this block, noteDocumentWritten and documentSaved, run for both kinds.
    if (info.origin == 2) {
        QFile touched(name);
        // Append mode opens the file without truncating it, so the content just written stays.
        if (touched.open(QIODevice::Append)) touched.close();
    } else {
        VXBookmark* bookmark = filesSettings()->addRecentFile(name);
        // Only a save in place moves the document's bookmark; after a save as a new file it keeps
        // the one it had.
        if (!options.saveAsNewFile) document->setBookmark(bookmark);
        KMFDocSaveMsg message;
        message.path = name;
        message.displayName = displayName;
        SXPluginMgr::instance()->notifyDocDidSave(message);
    }
    SXPluginMgr::instance()->noteDocumentWritten(name);
    emit documentSaved(name);
    return kVXNoErr;
}

// =====================================================================================
// Closing
// =====================================================================================

void SXMainWindowFiles::closeCurrentDoc() {
    SXDoc* target = docs()->targetDocument();
    // Only primary documents are closed this way. With no target, or one that is not primary, the
    // call does nothing, so callers may not take it for granted that a document has gone.
    if (!target || !docInfo(target).primary) return;
    docs()->removeDoc(target, true);
    // After the removal the first remaining primary document becomes the target, in the manager's
    // order and not by last use. If there is none, the manager's own choice stands.
    for (int i = 0; i < docs()->docCount(); ++i) {
        SXDoc* doc = docs()->docAtIndex(i);
        if (doc && docInfo(doc).primary) {
            docs()->setTargetDocument(doc, true);
            break;
        }
    }
}

// Only asks and returns the button; saving or closing is up to verifyWithUser2. Since the box has
// a Cancel button, Escape and the window's close button come back as Cancel too.
QMessageBox::StandardButton SXMainWindowFiles::askSaveChanges() {
    SXDoc* target = docs()->targetDocument();
    const QString name = target ? target->nameText() : QString();
    TessolMessageBox box(QMessageBox::Warning, productDisplayName(),
                         tr("Do you want to save changes you made in the document \"%1\"?").arg(name),
                         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, mWindow);
    box.setInformativeText(tr("Your changes will be lost if you don't save them."));
    box.setDefaultButton(QMessageBox::Save);
    if (QAbstractButton* b = box.button(QMessageBox::Save)) b->setShortcut(QKeySequence(tr("Ctrl+S")));
    if (QAbstractButton* b = box.button(QMessageBox::Discard)) {
        // The shortcut follows the application's default locale, so it changes with the language
        // setting and not with the label of the button.
        const bool german = QLocale().language() == QLocale::German;
        b->setShortcut(QKeySequence(german ? QStringLiteral("Ctrl+N") : QStringLiteral("Ctrl+D")));
    }
    // Raised before the box is shown, so that the question is not hidden behind another
    // application's window, for instance when a quit was asked for from outside.
    bringWindowToFront();
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Closes the target document properly. True means the caller may go on; false means the document
// stays, after a Cancel or a save that did not succeed. With alwaysSave nothing is asked and Save
// is taken as the answer. mayOpenOver, the close button and closeAllDocumentsWithPrompt rely on
// this meaning.
bool SXMainWindowFiles::verifyWithUser2(bool alwaysSave) {
    SXDoc* target = docs()->targetDocument();
    SXPlugin* current = currentPlugin();
    if (!target) return true;
    SXPluginMgr* plugins = SXPluginMgr::instance();
    const bool home = currentIsHome();
    const bool nde = currentSupportsNDE();
    // Nothing to save and no settings to keep: the session ends with a cancel and the document
    // closes without a question. A module with non-destructive editing goes on even when the
    // document is unmodified, since its settings may still have to be kept.
    if (!target->isModified() && !nde) {
        if (current && !home && current->pluginInfo()->requiresPhoto())
            plugins->endEditSession(kKMFExitCancel, false);
        closeCurrentDoc();
        return true;
    }
    const DocInfo info = docInfo(target);
    QMessageBox::StandardButton answer = QMessageBox::Save;
    // The prompt is skipped when a non-destructive module edits a document whose origin is not 2.
    // Then answer stays Save, the session ends with kKMFExitKeep, and the document closes without
    // a file being written unless it belongs to the Stratix module. With origin 2, or in a module
    // without such editing, the user is asked.
    if (!alwaysSave && !(info.origin != 2 && nde)) answer = askSaveChanges();
    if (answer == QMessageBox::Discard) {
        if (current && !home) plugins->endEditSession(kKMFExitCancel, false);
        // Ending the session can itself close the document or make another the target.
        // closeCurrentDoc works on whatever is the target, so without this test it could close a
        // document the user was not asked about.
        if (docs()->targetDocument() != target) return true;
        closeCurrentDoc();
        return true;
    }
    if (answer != QMessageBox::Save) return false; // Cancel or a closed prompt keeps the document
    // Keep stores the edit as settings, Apply works it into the document. Keep needs a module
    // other than home that supports non-destructive editing; all other cases, including no module
    // at all, use Apply.
    const KMFExitMode code = (current && !home && nde) ? kKMFExitKeep : kKMFExitApply;
    if (current && !home) plugins->endEditSession(code, false);
    if (docs()->targetDocument() != target) return true;
    // An applied edit has changed the document and must be written. A document of the Stratix
    // module is written even after Keep. On failure or cancel the function returns before
    // closeCurrentDoc, so the unsaved document stays open.
    if (code == kKMFExitApply || info.moduleID == qs(kVXKMFPluginIDStratix)) {
        SXDocSaveOptions options = docs()->defaultSaveOptions(target);
        if (saveDocWithRetry(target, options) != kVXNoErr) return false;
    }
    closeCurrentDoc();
    return true;
}

// In the home module the document is saved directly. In any other module the button ends the edit
// session, and the module's kind and the document's origin decide what that session leaves behind.
void SXMainWindowFiles::onSaveButton() {
    SXPlugin* current = currentPlugin();
    if (!current) return;
    if (current->pluginInfo()->home()) {
        if (SXDoc* target = docs()->targetDocument()) docs()->saveDocument(target);
        return;
    }
    // The window is known here as a QWidget, and dynamic_cast finds the host interface if the
    // window's class has it too. If not, the button has no effect.
    auto* host = dynamic_cast<KMFHost*>(mWindow.data());
    if (!host) return;
    SXDoc* target = docs()->targetDocument();
    const DocInfo info = target ? docInfo(target) : DocInfo();
    // The result goes into the document if it belongs to the Stratix module, has origin 2, or the
    // current module cannot keep settings. Otherwise the settings alone are kept. With no target
    // an empty DocInfo is used, so the module's ability decides.
    const bool toDocument = info.moduleID == qs(kVXKMFPluginIDStratix) || info.origin == 2 ||
                            !current->pluginInfo()->supportNonDestructiveEditing();
    host->endEditSession(toDocument ? kKMFEditSessionApply : kKMFEditSessionKeepSettings);
}

// Brings the window into line with the new target, which may be null after the last document
// closes. Each step that needs a document tests for it, while the buttons and the navigator are
// switched off instead of being skipped.
void SXMainWindowFiles::onTargetDocChanged(SXDoc* target) {
    auto* window = qobject_cast<SXMainWindow*>(mWindow.data());
    if (!window) return;
    window->updateToolWellsEnabled();
    SXPlugin* current = currentPlugin();
    Ui::SXMainWindow* form = window->form();
    // In the browse module these buttons are left alone, since a change of target says nothing
    // about them there.
    if (current && !SXPlugin::isBrowsePlugin(current) && form) {
        form->mButtonSave->setEnabled(target != nullptr);
        form->mButtonClose->setEnabled(target != nullptr);
        form->mButtonResetAll->setEnabled(target != nullptr);
    }
    SXPluginMgr::instance()->updatePluginButtons(true, -1);
    // The navigator works exactly while there is a target, on the tab its
    // mode group remembers.
    if (KMFNavigatorCtrlr* navigator = window->navigatorCtrlr()) {
        navigator->setEnabled(target != nullptr);
        if (target) navigator->selectStoredTab(0);
        // The info view shows the document now edited.
        if (target) navigator->loadDocumentInfo(target->path().toString(), target, nullptr);
    }
    // The new document's view becomes current before the tool well and the title are refreshed
    // below.
    if (target) target->makeViewCurrent();
    if (form)
        form->mDualModeToolButton->setEnabled(SXApplication::launchHost() ==
                                                  SXApplication::kLaunchStandalone &&
                                              !SXPluginMgr::instance()->hasOpenTransaction());
    window->onUpdateRightBottomUtilityToolWellButtons();
    window->updateWindowTitle();
}

void SXMainWindowFiles::onCloseButton() {
    SXPlugin* current = currentPlugin();
    if (current && current->pluginInfo()->home()) {
        // The result is not needed: after a Cancel the document simply remains open.
        verifyWithUser2(false);
        return;
    }
    // In an edit module Close abandons the edit; no save prompt is shown from here.
    SXPluginMgr::instance()->endEditSession(kKMFExitCancel, true);
}

bool SXMainWindowFiles::closeAllDocumentsWithPrompt() {
    // The count is taken once and limits the rounds. A document that verifyWithUser2 approves
    // without removing, such as one that is not primary, would otherwise keep this loop running
    // for ever.
    const int open = docs()->docCount();
    for (int i = 0; i < open && docs()->docCount() > 0; ++i) {
        // verifyWithUser2 returns true at once when there is no target, which would use up a round
        // without closing anything, so the first document is made the target.
        if (!docs()->targetDocument()) docs()->setTargetDocument(docs()->docAtIndex(0), true);
        if (!verifyWithUser2(false)) return false;
    }
    return true;
}

// =====================================================================================
// Loaded documents
// =====================================================================================

VXResult SXMainWindowFiles::createDocument(VXDocRef document, bool makeTarget, bool useComposite,
                                           int32_t loadOption, SXDoc** outDoc, bool renderedAsShown) {
    // Cleared first, so that the caller finds null after any failure and can release on that
    // basis.
    if (outDoc) *outDoc = nullptr;
    if (!document) return VX_LOG_EVENT(kVXErrNullObject);
    auto* doc = new SXDoc();
    // The composite is asked for only if the document also becomes the target; for one opened in
    // the background useComposite has no effect.
    VXResult err = doc->loadNativeDoc(document, 0, -1, loadOption, makeTarget && useComposite);
    if (err) {
        doc->Release();
        return err;
    }
    // A render of the photo's saved settings is upright already: marked
    // before any module sees the document.
    if (renderedAsShown) doc->setPixelsTurnedAsShown(true);
    DocInfo info;
    // The record is complete before addDoc and setTargetDocument run. Both can set off signals,
    // and whoever asks then, for example through isPrimaryDoc, must already find the right answer.
    info.primary = makeTarget;
    SXPlugin* current = currentPlugin();
    info.moduleID = current ? current->pluginID() : qs(kVXKMFPluginIDBrowse);
    setDocInfo(doc, info);
    docs()->addDoc(doc, -1);
    if (makeTarget) docs()->setTargetDocument(doc, true);
    // The reference from new goes to the caller when there is an outDoc, and the caller must
    // release it, as handleDocOpened does at its end. Without one it is released here, and the
    // document stays open through the document manager.
    if (outDoc)
        *outDoc = doc;
    else
        doc->Release();
    return kVXNoErr;
}

QString SXMainWindowFiles::applyExtrasName(VXDocRef document, const SXDocEditOptions& options,
                                           const VXQtPath& source) {
    const QString path = source.toString();
    // An empty result means that no name was applied, and the caller keeps the name it had. The
    // checks go from general to specific: a file inside the extras folder, not a directory, of a
    // category whose names are translated.
    if (!document || path.isEmpty() || !SXUtils::isInExtrasFolder(path)) return QString();
    const QFileInfo file(path);
    if (file.isDir()) return QString();
    const QString category = SXUtils::getExtrasCategoryForPath(path, SXUtils::isInExtrasFolder(path, true));
    if (!KMFAssetNames::isTranslatableCategory(category)) return QString();
    const QString name = KMFAssetNames::translateAssetString(file.completeBaseName(), category);
    if (name.isEmpty()) return QString();
    // A document edited in place keeps its file name; only a copy or an added layer takes the
    // translated one.
    if (options.action == SXDocEditOptions::kActionEditOriginal) return QString();
    // For a copy the document's path gets the shown name as well, in the copies folder if one is
    // set and beside the source otherwise. handleDocOpened reads this path back to learn the
    // folder. An added layer gets only the layer name below.
    if (options.action == SXDocEditOptions::kActionEditCopy) {
        const QString shown =
            file.suffix().isEmpty() ? name : QStringLiteral("%1.%2").arg(name, file.suffix());
        const QString folder =
            options.copyFolder.isEmpty() ? file.absolutePath() : options.copyFolder.toString();
        VXDocSetPath(document, QFile::encodeName(QDir(folder).filePath(shown)).constData());
    }
    if (VXLayerRef layer = VXDocGetTargetLayer(document)) VXLayerSetName(layer, name.toUtf8().constData());
    return name;
}

VXResult SXMainWindowFiles::handleDocOpened(VXDocRef document, VXPhotoLocation* location, bool makeTarget,
                                            SXDocEditOptions& options, int32_t loadOption, bool converted) {
    // Turns a loaded native document into what the edit options ask for: a copy, the original
    // itself, or a layer in the open document. All three meet at the end, where success updates
    // the recent items, a failure is shown and logged, and the reference held in opened is
    // released.
    VXResult err = kVXNoErr;
    SXDoc* opened = nullptr;
    int32_t mode = options.action;
    SXDoc* target = docs()->targetDocument();
    // Without an open document there is nothing to add a layer to, so the photo is opened as a
    // copy. This comes before the next test, which may turn that copy into an edit of the
    // original.
    if (mode == SXDocEditOptions::kActionAddAsLayer && !target) mode = SXDocEditOptions::kActionEditCopy;
    const VXQtPath docPath = document ? VXQtPath(QString::fromStdString(VXDocGetPath(document))) : VXQtPath();
    if (mode == SXDocEditOptions::kActionEditCopy && !docPath.isEmpty() && location &&
        options.isLayeredPsdWithoutSettings(docPath))
        mode = SXDocEditOptions::kActionEditOriginal;

    if (!document) {
        err = kVXErrNullObject;
    } else if (mode == SXDocEditOptions::kActionEditCopy) {
        VXQtPath source = docPath;
        if (source.isEmpty() && location) source = location->path();
        // The copy keeps the photo's name with the copy's type, numbered
        // past existing files and open documents; a copy of an extra is
        // named as its category shows it, in the copies folder.
        const QString ext = extensionForType(options.fileFormat).mid(1);
        // Folder and base name come from the source, the extension from the chosen format:
        // /p/Sunset.jpg copied as a TIFF asks for /p/Sunset with the TIFF extension. It is only a
        // wish; uniqueCopyPath settles the final name.
        VXQtPath wanted(QStringLiteral("%1/%2.%3").arg(source.pathOnly().toString(), source.baseName(), ext));
        SXDocEditOptions asCopy = options;
        asCopy.action = mode;
        const QString extrasName = applyExtrasName(document, asCopy, source);
        if (!extrasName.isEmpty()) {
            const VXQtPath renamed(QString::fromStdString(VXDocGetPath(document)));
            wanted = VXQtPath(QStringLiteral("%1/%2.%3").arg(renamed.pathOnly().toString(), extrasName, ext));
        }
        VXQtPath copy = docs()->uniqueCopyPath(wanted, options.isSmartCopy(), options.copyFolder);
        VXDocSetDensityX(document, options.resolution);
        VXDocSetDensityY(document, options.resolution);
        VXDocSetDensityUnit(document, options.resolutionUnit);
        // Set after applyExtrasName, whose path was provisional; the unique one replaces it before
        // the document is created.
        VXDocSetPath(document, copy.toString().toUtf8().constData());
        VXColorProfileRef profile = VXDocGetColorProfile(document);
        // Three cases follow. A profile of the wanted name, compared without regard to case, is
        // left alone, which saves a needless conversion. A different one is converted, and a
        // failure there stops the opening. A document without a profile is merely assigned the
        // wanted one; its pixels stay as they are, and failing to make that profile is no error.
        if (!options.colorProfile.isEmpty()) {
            if (profile) {
                const QString current = QString::fromStdString(VXColorProfileGetDisplayName(profile));
                if (current.compare(options.colorProfile, Qt::CaseInsensitive) != 0) {
                    VXColorProfileOwner wantedProfile;
                    err = VXColorProfileCreateWithName(options.colorProfile.toUtf8().constData(),
                                                       wantedProfile.out());
                    if (!err) err = VXDocConvertColorProfile(document, wantedProfile, 0);
                    if (!err) converted = true;
                }
            } else {
                VXColorProfileOwner made;
                if (!VXColorProfileCreateWithName(options.colorProfile.toUtf8().constData(), made.out()))
                    VXDocSetColorProfile(document, made);
            }
        }
        // Only 8 and 16 are acted on; any other requested depth leaves the document as it is. The
        // recorded depth is set before the real conversion to 16 bits below.
        if (!err && options.bitDepth != VXDocGetOriginalDepth(document)) {
            if (options.bitDepth == 8) {
                VXDocSetOptions(document, 2);
                VXDocSetOriginalDepth(document, 8);
            } else if (options.bitDepth == 16) {
                VXDocSetOptions(document, 0);
                VXDocSetOriginalDepth(document, 16);
            }
        }
        // A 16-bit copy of an 8-bit photo is edited and written with 16
        // bits per sample: the panes promise the depth the copy gets.
        if (!err && options.bitDepth == 16 && VXDocGetDepth(document) == 8)
            err = VXDocConvertToDepth(document, 16);
        if (!err)
            err = createDocument(document, makeTarget, options.loadComposite, loadOption, &opened,
                                 options.renderedAsShown);
        if (!err) {
            VXExploreKey key;
            if (VXExploreService* service = VXExploreService::sharedInstance();
                service && !service->isShutDown())
                err = service->keyFromPath(copy, &key);
            // A new copy is not in the catalog yet: it has no key, which is
            // not a failure to open it.
            if (err == kVXErrNotFound) err = kVXNoErr;
            opened->setExploreKey(key);
            // The copy remembers the catalog key of the photo it was made from beside its own key,
            // which is usually still empty at this point.
            if (location) opened->setSourceKey(location->key());
            // The same call markTargetModified uses: a fresh copy counts as changed, so closing it
            // leads through the save path and not straight to closing.
            opened->setDocState(1);
            opened->setBookmark(nullptr);
            // docInfo returns a copy, so the changed record has to be stored again with
            // setDocInfo. recordedPath holds the source photo, while the document's own path is
            // the new copy.
            DocInfo info = docInfo(opened);
            info.recordedPath = source;
            info.origin = options.mode;
            info.converted = converted;
            opened->setKeepProfile(converted ? 1 : 0);
            // The module to return to replaces the current module that createDocument recorded.
            // onSaveButton and verifyWithUser2 later compare this ID.
            if (!options.returnPluginId.isEmpty()) info.moduleID = options.returnPluginId;
            setDocInfo(opened, info);
        }
    } else if (mode == SXDocEditOptions::kActionEditOriginal) {
        // Editing the original changes neither name, profile nor depth. The document takes over
        // the photo's catalog key and is marked inPlace, and it is not set to modified, so it can
        // be closed again without a question.
        err = createDocument(document, makeTarget, options.loadComposite, loadOption, &opened,
                             options.renderedAsShown);
        if (!err) {
            if (location) opened->setExploreKey(location->key());
            DocInfo info = docInfo(opened);
            info.recordedPath = opened->path();
            // The HDR product working for the catalog application: the
            // merged photo stands for the first bracket it was given.
            if (SXPluginMgr::instance()->isHdrForCatalogHost()) {
                const VXQtPath original = BLHDRMgr::getOriginalHdrStandalonePath();
                if (!original.isEmpty()) info.recordedPath = original;
            }
            info.inPlace = true;
            info.origin = options.mode;
            info.converted = converted;
            opened->setKeepProfile(converted ? 1 : 0);
            if (!options.returnPluginId.isEmpty()) info.moduleID = options.returnPluginId;
            setDocInfo(opened, info);
        }
    } else if (mode == SXDocEditOptions::kActionAddAsLayer) {
        if (!docPath.isEmpty()) {
            SXDocEditOptions asLayer = options;
            asLayer.action = mode;
            applyExtrasName(document, asLayer, docPath);
        }
        SXDoc* receiving = target;
        // A transient document does not receive layers; the one before it does. If there is none,
        // the branch below opens the photo as a document of its own.
        if (receiving && receiving->isTransient()) receiving = docs()->previousDoc();
        if (receiving) {
            SXLayer* targetLayer = receiving->targetLayer();
            // The new layer goes in relative to the receiving document's target layer; -1 stands
            // for a document that has none.
            const int32_t position = targetLayer ? receiving->layerIndex(targetLayer->id()) : -1;
            // The receiving document is the target only while the layer is loaded, and the former
            // target is put back whether or not that worked. Both calls pass false, unlike the
            // lasting changes of target elsewhere, which pass true.
            docs()->setTargetDocument(receiving, false);
            err = receiving->loadNativeDoc(document, 2, position, loadOption, false);
            docs()->setTargetDocument(target, false);
            if (!err) receiving->setDocState(1);
        } else {
            err = createDocument(document, true, false, 1, &opened, options.renderedAsShown);
            if (!err) {
                DocInfo info = docInfo(opened);
                info.recordedPath = opened->path();
                info.inPlace = true;
                info.origin = options.mode;
                setDocInfo(opened, info);
            }
        }
    } else {
        return kVXNoErr;
    }

    if (!err) {
        // opened is null when the photo became a layer, so adding a layer does not alter the
        // recent items or the last folder. Only documents with origin 1 count as opened by the
        // user here, and the recent list also needs a valid catalog key.
        if (opened && !opened->path().isEmpty() && docInfo(opened).origin == 1) {
            if (opened->exploreKey().isValid()) filesSettings()->addRecentItem(opened->exploreKey());
            filesSettings()->setLastOpenPath(opened->path());
        }
        SXEmitter::instance()->emitHideToolbarCommitWidget();
    } else {
        std::string name = document ? VXDocGetName(document) : std::string();
        // The name for the message comes from the document, else from the file name of its path,
        // else it is "Untitled", so that a box can be shown even when no document was loaded.
        const QString shown = name.empty() ? (docPath.isEmpty() ? tr("Untitled") : docPath.filename())
                                           : QString::fromStdString(name);
        if (err != kVXErrCancelled) {
            SXErrorDialog box(tr("Could not open photo - %1").arg(shown), err,
                              currentPlugin() ? currentPlugin()->pluginInfo()->displayName() : QString());
            box.show();
        }
        // The log entry is written for a cancel as well; only the message box is withheld then.
        VXLogWithParams(kVXLogInitFailure, filesProductCategory().constData(), err,
                        "SXMainWindow::handleDocOpened(docName: %s, docPath: %s)", shown.toUtf8().constData(),
                        docPath.toString().toUtf8().constData());
    }
    // Gives back the reference from createDocument. It is null after a failed load or when the
    // photo was added to another document.
    if (opened) opened->Release();
    return err;
}

// =====================================================================================
// For functional-test scripts
// =====================================================================================

int SXMainWindowFiles::documentCount() const {
    return docs()->docCount();
}

QString SXMainWindowFiles::targetDocumentPath() const {
    SXDoc* target = docs()->targetDocument();
    return target ? target->path().toString() : QString();
}

QStringList SXMainWindowFiles::documentPaths() const {
    QStringList paths;
    for (int i = 0; i < docs()->docCount(); ++i)
        if (SXDoc* doc = docs()->docAtIndex(i)) paths << doc->path().toString();
    return paths;
}

QString SXMainWindowFiles::currentModuleID() const {
    SXPlugin* current = currentPlugin();
    return current ? current->pluginID() : QString();
}

QString SXMainWindowFiles::currentPersonalityID() const {
    return SXPluginMgr::instance()->currentPersonality();
}

bool SXMainWindowFiles::isTargetModified() const {
    SXDoc* target = docs()->targetDocument();
    return target && target->isModified();
}

void SXMainWindowFiles::markTargetModified() {
    // Uses the state call that also marks a fresh copy, so a script can reach the save prompts
    // without making an edit.
    if (SXDoc* target = docs()->targetDocument()) target->setDocState(1);
}

int SXMainWindowFiles::saveTargetDocument() {
    SXDoc* target = docs()->targetDocument();
    if (!target) return kVXErrNullObject;
    // Runs the same path as a save by the user, error box included, so a script must have its
    // dialog answers ready before calling it.
    SXDocSaveOptions options = docs()->defaultSaveOptions(target);
    return saveDocWithRetry(target, options);
}

int SXMainWindowFiles::saveTargetDocumentAs() {
    SXDoc* target = docs()->targetDocument();
    if (!target) return kVXErrNullObject;
    // Starts from fresh options and not from defaultSaveOptions. The two flags set here are those
    // saveDocWithRetry uses for its Save As button, so the script passes through the same branch
    // of save().
    SXDocSaveOptions options;
    options.askForLocation = true;
    options.saveAsNewFile = true;
    return saveDocWithRetry(target, options);
}

// The answers are used up in order, one per box, whatever box comes. Once they run out
// headlessAnswer decides, so a surplus box does not stop the script. Each box is noted in
// mShownDialogs before it is answered, and takeShownDialogs can then show what really appeared.
void SXMainWindowFiles::answerDialogs(const QStringList& buttons) {
    mScriptedButtons = buttons;
    TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
        // A box without a title (the quit confirmation) is known by its text.
        mShownDialogs << (request.title.isEmpty() ? request.text : request.title);
        if (mScriptedButtons.isEmpty()) return headlessAnswer(request);
        return answerByText(request, mScriptedButtons.takeFirst());
    });
}

void SXMainWindowFiles::answerSaveDialogs(const QStringList& answers) {
    mScriptedSaves = answers;
    TessolDialogSeam::setFileResponder([this](const TessolFileDialogRequest& request, QString* selected) {
        mShownDialogs << request.caption;
        // An empty name is how a file dialog reports that it was dismissed, so with no answers
        // left save() takes it as a cancel and writes nothing.
        if (mScriptedSaves.isEmpty()) return QString();
        // An answer may carry the filter after a bar: "/tmp/a|PNG (*.png)" returns /tmp/a and
        // selects the PNG filter, and fileTypeForPath then gives kPNG. Without a bar the filter
        // offered by the dialog stays.
        const QStringList parts = mScriptedSaves.takeFirst().split(QLatin1Char('|'));
        if (parts.size() > 1 && selected) *selected = parts.at(1);
        return parts.first();
    });
}

void SXMainWindowFiles::answerValueDialogs(const QVariantList& values) {
    mScriptedValues = values;
    TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& request, QVariant* value) {
        mShownDialogs << request.title;
        // False means the dialog was dismissed, and the value is left untouched.
        if (mScriptedValues.isEmpty()) return false;
        *value = mScriptedValues.takeFirst();
        return true;
    });
}

void SXMainWindowFiles::chooseInEditOptions(const QVariantMap& choices) {
    QMap<QString, QString> texts;
    for (auto it = choices.begin(); it != choices.end(); ++it)
        texts.insert(it.key(), it.value().toString());
    SXSendTo::setChoices(texts);
}

// Returns the titles collected since the last call and empties the list in the same step, so each
// check sees only what its own actions brought up.
QStringList SXMainWindowFiles::takeShownDialogs() {
    QStringList shown;
    shown.swap(mShownDialogs);
    return shown;
}

void SXMainWindow::makeDocumentTarget(int index) {
    SXDoc* doc = docs()->docAtIndex(index);
    // Changes the target only if it is a different document, which spares the window a full
    // refresh in onTargetDocChanged when the index already names the target.
    if (doc && doc != docs()->targetDocument()) docs()->setTargetDocument(doc, true);
}

#include "moc_sxmainwindowfiles.cpp"
