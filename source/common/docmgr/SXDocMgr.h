#pragma once
// The document manager: the one owner of the open documents. Every road by
// which photos become documents (a module switch, the command line, a drop,
// a host's round trip, a batch, the external-editor hand-off) builds an open
// request (SXOpenInfo) and calls loadDocs: the photos are decoded on the
// "SXDocMgr" task queue under the shared modal progress, each decoded
// document is checked, and each accepted one is handed to the main window
// (SXDocMgrWindow::handleDocOpened), which wraps it in an SXDoc, adds it
// here and shows it. The manager also keeps the target document (the one
// the active module works on), saves through the same queue, closes on
// request and names copies.
//
// The plug-in manager's document face (SXPluginDocs) is pluginDocs(): the
// application installs it with SXPluginMgr::setDocs. The frame's face
// (SXFrameDocuments) lives with the application and reads docCount,
// docAtIndex and targetDocument.
//
// Threads: everything on the GUI thread except openDocs and closeCurrentDoc,
// which hop to the GUI thread through blocking queued invocations.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "SXDocEditOptions.h"
#include "SXDocSaveOptions.h"
#include "sxpluginneighbours.h"
#include "vx/core/VXResult.h"
#include "vx/core/VXTaskQueue.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXQtPath.h"

class CBaseCore;
class SXDoc;
class SXDocFileOp;
class SXDocLoadInfo;
class SXDocPluginFace;
class SXDocMgrPluginDocs;
class VXPhotoLocation;

// What the document manager asks of the main window. The application
// installs the main window with SXDocMgr::setWindow; without one the manager
// uses SXDocMgr's own minimal behaviour (documents are opened in place and
// made the target, saves write once without a retry box, closes remove the
// target without asking), which is what the tests and headless tools need.
class SXDocMgrWindow {
public:
    virtual ~SXDocMgrWindow() = default;
    // Wraps a loaded document in an SXDoc, adds it (SXDocMgr::addDoc) and
    // shows it. 0 when it was opened.
    virtual VXResult handleDocOpened(VXDocRef document, VXPhotoLocation* location, bool makeTarget,
                                     SXDocEditOptions& options, int32_t loadOption, bool converted) = 0;
    // Removes the target document (SXDocMgr::removeDoc with notify) and
    // chooses the next target.
    virtual void closeCurrentDoc() = 0;
    // Saves with the "Save Error" retry loop: 0 saved (or nothing to save),
    // 1007 cancelled; a cancelled retry box answers 1007, never 0.
    virtual VXResult saveDocWithRetry(SXDoc* document, SXDocSaveOptions& options) = 0;
    // Asks whether to save the target before it closes; false stops the close.
    virtual bool verifyWithUser() = 0;
    // Parent for message boxes and the progress; may be null.
    virtual QWidget* activeWindow() const { return nullptr; }
};

// Where the document manager records usage: the main window's toolbox,
// which passes events on only when analytics are allowed.
class SXDocMgrToolbox {
public:
    virtual ~SXDocMgrToolbox() = default;
    virtual void trackFeature(const QString& feature) = 0;
    virtual void trackFeatureValue(const QString& feature, uint32_t value) = 0;
};

class SXDocMgr : public QObject {
    Q_OBJECT
public:
    static SXDocMgr* instance();

    // The usage sink (not owned); events are dropped while it is null.
    void setToolbox(SXDocMgrToolbox* toolbox) { mToolbox = toolbox; }
    SXDocMgrToolbox* toolbox() const { return mToolbox; }
    // Usage events of documents: "<key>.<suffix>" (" (Smart Photo)" added
    // for a smart PSD); an opened document also records its size.
    void trackDocEvent(const char* key, VXDocRef document, const VXQtPath& path);
    void trackDocOpened(VXDocRef document, const VXQtPath& path);
    void trackDocSaved(VXDocRef document, const VXQtPath& path);

    // The main window (not owned); null restores the built-in behaviour.
    void setWindow(SXDocMgrWindow* window);
    SXDocMgrWindow* window() const { return mWindow; }

    // Initialises the "SXDocMgr" queue once (100 pending, 1 thread); a failed
    // initialisation is tried again by the next load or save.
    VXResult initialize();

    // --- The list and the target ------------------------------------------------
    int32_t docCount() const { return int32_t(mDocuments.size()); }
    SXDoc* docAtIndex(int32_t index) const; // null outside the list
    int32_t indexOfDoc(const SXDoc* doc) const;
    SXDoc* docWithId(int32_t docId) const;
    SXDoc* docForPath(const VXQtPath& path) const;
    SXDoc* docForPhotoLocation(const VXPhotoLocation* location) const;
    // The paths of all open documents that have one, in order.
    QList<VXQtPath> openDocPaths() const;
    // Appends (index < 0) or inserts, takes a reference, emits docAdded; 0.
    VXResult addDoc(SXDoc* doc, int32_t index = -1);
    // Nothing when not open; else docWillBeRemoved, clears the target when it
    // is this document, releases it and (notify) targetDocumentChanged.
    void removeDoc(SXDoc* doc, bool notify = true);
    void removeAllDocs();
    SXDoc* targetDocument() const { return mTarget; }
    void setTargetDocument(SXDoc* doc, bool notify = true);
    SXDoc* previousDoc() const;
    void setReturnPluginID(const QString& id);

    // --- Loading ------------------------------------------------------------------
    // GUI thread. The number of documents opened (0 when declined, cancelled
    // or nothing could be opened).
    int32_t loadDocs(SXOpenInfo& request);
    // Any thread: on another thread the call waits until the GUI thread has
    // run loadDocs.
    int32_t openDocs(SXOpenInfo& request);
    // The warning for five or more photos; true when the answer is Yes (and
    // always for fewer than five).
    bool confirmMultiplePhotos(int32_t count);
    // Whether the photo fits in memory, from its file's header before it is
    // decoded (SXDocMemoryCheck.h): true opens it; above the share of the
    // available memory the user is asked (true on Yes), beyond the hard
    // limit it is refused with a message (false). A quiet request is never
    // asked: it opens what fits the hard limit. Files whose header cannot
    // tell are left to the readers.
    bool confirmMemoryFor(QWidget* parent, const VXQtPath& path, bool quiet);
    void warnUnsupportedColorMode(QWidget* parent);
    // Settles how the photos of a request are edited; false when a dialog
    // was cancelled.
    bool settleEditOptions(SXOpenInfo& request, SXDocEditOptions& options);
    bool checkLoadedDoc(QWidget* parent, const SXDocLoadInfo& record, bool quiet, const QString& pluginID);
    // A smart photo whose smart data this build cannot re-edit (an older
    // resource version, or items of modules that are not loaded): flattened
    // without asking for modules other than the layers module, else the user
    // chooses Discard, Keep or Cancel. False leaves the photo out.
    bool checkLegacySmartPhoto(QWidget* parent, VXDocRef document, bool quiet, const QString& pluginID);
    bool dropRawPhotos(SXOpenInfo& request);
    // Opens a document handed over by a host program as the original.
    VXResult openHostDocument(VXDocRef document);
    // Opens a document already loaded for a photo (the main window's
    // handleDocOpened; without a window, in place): how a module that loads
    // its photos itself makes one the window's document.
    VXResult openLoaded(VXDocRef document, VXPhotoLocation* location, bool makeTarget,
                        SXDocEditOptions& options, int32_t loadOption, bool converted);

    // --- Saving and closing --------------------------------------------------------
    // Writes the document on the queue under the shared progress; the task's code.
    VXResult saveDoc(QWidget* parent, SXDoc* doc, const VXQtPath& path, const SXDocSaveOptions& options);
    SXDocSaveOptions defaultSaveOptions(SXDoc* doc) const;
    // The edit options the settings keep: the stored keys as the settings
    // hold them, with the copies folder and the source folder, which are not
    // stored and last for this session only.
    SXDocEditOptions keptEditOptions() const;
    // Writes the stored keys to the settings and keeps the two folders.
    void setKeptEditOptions(const SXDocEditOptions& options);
    VXResult saveDocument(SXDoc* doc);
    // A module's save, through the window's save-with-retry: the plug-in
    // manager builds the options from the preset whose settings are baked in
    // (null: none), usage (the quality value) and flag (a flattened copy that
    // leaves the document's path and state). 0 written; 1007 when nothing
    // was written (the user gave no name); else the code.
    VXResult saveDocumentWithPreset(SXDoc* doc, VXNDPresetWrapper* preset, int32_t usage, bool flag);

    // 0 closes the target without saving (true); 1 saves it with the profile
    // of the settings and closes it (true when saved); otherwise asks.
    bool saveTargetDocIfNeeded(int mode);
    // The same step for every document open at the start; stops at the first false.
    bool closeAllDocs(int mode);
    // Any thread.
    void closeCurrentDoc();
    // Closes the transient documents of a module that is left.
    void closeFlaggedDocs();
    SXDoc* docBeingSaved() const { return mDocBeingSaved; }
    // Stops the queue at quit: waiting tasks end with 1007, and later loads
    // and saves fail with the queue's code (never success).
    void stopQueue() { mQueue->Stop(); }
    // Starts the queue again after stopQueue (a test that stopped it leaves
    // the next test of its process a manager that works).
    VXResult restartQueue() {
        mQueue->Stop();
        mQueueReady = false;
        return initialize();
    }

    // --- Naming copies -----------------------------------------------------------------
    // "<base> smart.<ext>" beside the source unless the base holds "smart".
    static VXQtPath smartCopyPath(const VXQtPath& source);
    // A name that neither exists on disk nor is an open document's path, in
    // the source's folder (or the fallback when that cannot be written),
    // numbered with the word "copy".
    VXQtPath uniqueCopyPath(const VXQtPath& source, bool smart, const VXQtPath& fallbackFolder) const;
    VXQtPath uniqueCopyURL(const VXQtPath& source, bool smart, const VXQtPath& fallbackFolder) const {
        return uniqueCopyPath(source, smart, fallbackFolder);
    }
    // The numbering rule on its own: "<base> copy.<ext>", "<base> copy 2.<ext>", ...
    static VXQtPath uniquePathName(const VXQtPath& folder, const QString& name, const QString& word,
                                   const QList<VXQtPath>& taken);

    // --- The module switch's face ---------------------------------------------------------
    // Owned by the manager; install with SXPluginMgr::setDocs.
    SXPluginDocs* pluginDocs();
    // The plug-in face of a document of the list (owned by the manager;
    // null for a document that is not open).
    SXPluginDoc* pluginFace(SXDoc* doc);
    SXDoc* documentOfFace(const SXPluginDoc* face) const;

    int32_t lastLoadCount() const { return mLastLoadCount; }
    // True while a load or a queued file task is under way on the GUI thread.
    // Such a call turns the event loop (its questions, its progress, the wait
    // for the worker's completion) while its results are not yet opened, so
    // whoever starts new opens from the event loop waits until this is false.
    bool busy() const { return mBusyDepth.load() > 0; }

    // Answers for the dialogs that settle edit options (Edit In, add as
    // layer, send-to folder). Without one, the options stand as settled and
    // the request is accepted.
    using EditOptionsAsker = std::function<bool(SXOpenInfo& request, SXDocEditOptions& options, int kind)>;
    enum AskKind { kAskEditIn = 1, kAskAddAsLayer = 2, kAskSendTo = 3 };
    void setEditOptionsAsker(EditOptionsAsker asker) { mAsker = std::move(asker); }
    const EditOptionsAsker& editOptionsAsker() const { return mAsker; }
    // The name the Edit In question gives the request's target: a module's
    // display name, or the outside program's name the request carries.
    static QString targetDisplayName(const SXOpenInfo& request);
    // Why a photo could not be read, in words a user follows: "The file is
    // empty.", "This is not an image file.", "The file is damaged or
    // incomplete."; empty when the file reads as an image after all.
    static QString unreadablePhotoReason(const QString& path);

private:
    SXDocMgr();
    ~SXDocMgr() override;
    // Runs a task under the shared progress (or directly inside a running
    // progress job): 0 when it ran, 1007 when the progress was cancelled,
    // the queue's code when the task could not be queued (it never ran).
    VXResult runTask(QWidget* parent, SXDocFileOp* task, int32_t progressDelay);
    void closeTarget();
    VXResult saveWithRetry(SXDoc* doc, SXDocSaveOptions& options);
    bool saveTargetStep(int mode);
    QWidget* activeWindow() const;

    std::vector<SXDoc*> mDocuments; // one reference each
    std::unique_ptr<CBaseTaskQueue> mQueue;
    SXDoc* mDocBeingSaved = nullptr;
    bool mQueueReady = false;
    int32_t mLastLoadCount = 0;
    std::atomic<int32_t> mBusyDepth{0}; // nested loads and file tasks
    VXQtPath mKeptCopyFolder;
    VXQtPath mKeptSourceFolder;
    SXDoc* mTarget = nullptr;
    SXDocMgrWindow* mWindow = nullptr;
    SXDocMgrToolbox* mToolbox = nullptr;
    std::map<SXDoc*, std::unique_ptr<SXDocPluginFace>> mFaces;
    std::unique_ptr<SXDocMgrPluginDocs> mPluginDocs;
    EditOptionsAsker mAsker;
};
