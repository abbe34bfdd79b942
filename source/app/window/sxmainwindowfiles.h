#pragma once
// The main window's document services: opening files (the command line, a
// second instance's hand-off, drops), saving documents (name and type, the
// large-photo rule, JPEG quality, the "Save Error" retry loop), closing
// documents with the save prompt, and taking over the documents the
// document manager has loaded (copy, in place, or as a layer).
//
// It is the document manager's window (SXDocMgrWindow): the manager hands it
// every loaded document and calls its save-with-retry, close and prompt. It
// lives as a child of the main window named "files", so functional-test
// scripts reach it as SXMainWindow.files.
//
// Nothing the user made is lost here: a cancelled save step ends in 1007
// and stops whatever close or quit asked for the save; a hand-off never
// closes a document it did not open without the save prompt.

#include <QHash>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "SXDocMgr.h"
#include "sxframeneighbours.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXQtPath.h"

class QDragEnterEvent;
class QDropEvent;
class SXDoc;
class SXOpenInfo;
class VXPhotoLocation;

class SXMainWindowFiles : public QObject, public SXDocMgrWindow {
    Q_OBJECT
public:
    // File-type codes of the document library used by saves.
    enum FileType : int32_t { kJPEG = 2, kTIFF = 3, kPSD = 4, kPSB = 7, kPNG = 8 };
    // A document at or over this size (plus a small allowance) or side is
    // written as a Photoshop Large Document.
    static constexpr uint64_t kLargeDocumentBytes = 2147483648ull;
    static constexpr uint64_t kLargeDocumentAllowance = 20480;
    static constexpr int32_t kLargeDocumentSide = 30000;

    // The window is the parent of dialogs and progress (not owned).
    explicit SXMainWindowFiles(QWidget* window);
    ~SXMainWindowFiles() override;

    // ---- Opening -------------------------------------------------------------------------
    // Sorts a list (paths, "--plugin=", "--firstRun") into a request,
    // chooses the module and carries it out.
    Q_INVOKABLE void openFileList(const QStringList& files);
    void fileOpen(SXOpenInfo& request);
    // Why a list cannot be opened now (a module that edits one photo is
    // open): the list is then kept and opened when that edit ends. Empty
    // when it can be opened.
    QString heldReason(const QStringList& files) const;
    // The lists kept until the current edit ends.
    Q_INVOKABLE QStringList heldFiles() const;
    // The window's drag-and-drop events.
    void dragEnter(QDragEnterEvent* event);
    void drop(QDropEvent* event);
    QStringList droppedFiles() const { return mDroppedFiles; }
    // How a drop's paths reach the open path (the window queues them like
    // every other list; tests may replace it).
    void setDropOpener(std::function<void(const QStringList&)> opener) { mDropOpener = std::move(opener); }

    // ---- Saving ----------------------------------------------------------------------------
    // 0 saved, saved elsewhere or nothing to save; 1007 a step was cancelled
    // (the save dialog during a Save As from the error box stays in the
    // loop; "Cancel" in the "Save Error" box is a cancel).
    VXResult saveDocWithRetry(SXDoc* document, SXDocSaveOptions& options) override;
    // One attempt; 0 also when nothing needed saving, 1007 when the user
    // cancelled the save dialog or the format options (nothing written).
    // *dialogCancelled tells a cancelled save dialog apart.
    VXResult save(SXDoc* document, SXDocSaveOptions& options, bool* dialogCancelled = nullptr);
    // By the path's extension, else by the dialog filter.
    static int32_t fileTypeForPath(const QString& path, const QString& filter);
    static bool isLargeDocument(uint64_t uncompressedBytes, int32_t width, int32_t height);
    // ".jpg", ".tif", ".psb", ".png" or ".psd" for a type.
    static QString extensionForType(int32_t type);
    QStringList saveFileFilters() const { return mSaveFileFilters; }
    // The write itself (the document manager's queue by default); tests
    // may put their own writer in its place.
    using Writer = std::function<VXResult(QWidget*, SXDoc*, const VXQtPath&, const SXDocSaveOptions&)>;
    void setWriter(Writer writer) { mWriter = std::move(writer); }
    // The JPEG quality dialog: the quality, or -1 when cancelled.
    using QualityAsker = std::function<int32_t(QWidget*)>;
    void setQualityAsker(QualityAsker asker) { mQualityAsker = std::move(asker); }

    // ---- Closing ---------------------------------------------------------------------------
    void closeCurrentDoc() override;
    bool verifyWithUser() override { return verifyWithUser2(false); }
    // True when the caller may go on (saved, discarded, nothing to ask);
    // false when the user kept the document or its save did not complete.
    Q_INVOKABLE bool verifyWithUser2(bool alwaysSave);
    QMessageBox::StandardButton askSaveChanges();
    // Every open document through the save prompt, in order; false at the
    // first one the user keeps (the quit stops there).
    bool closeAllDocumentsWithPrompt();
    // The window's Save and Close buttons: in the home module they save or
    // close the target document; in any other module they end its editing
    // (Save applies it, to the document or as settings; Close cancels it
    // after the module's confirmation).
    void onSaveButton();
    void onCloseButton();
    // The window follows a new target (null: none): its document widgets,
    // and while a module other than browse is current, Save, Close and
    // Reset All are enabled exactly when there is a target.
    void onTargetDocChanged(SXDoc* target);

    // ---- Loaded documents ------------------------------------------------------------------------
    VXResult handleDocOpened(VXDocRef document, VXPhotoLocation* location, bool makeTarget,
                             SXDocEditOptions& options, int32_t loadOption, bool converted) override;
    // renderedAsShown: the document renders the photo's saved settings,
    // upright already (the new SXDoc says so before any module sees it).
    VXResult createDocument(VXDocRef document, bool makeTarget, bool useComposite, int32_t loadOption,
                            SXDoc** outDoc, bool renderedAsShown = false);
    // A document opened from the extras takes the name its asset category
    // gives the file in the user's language: a copy (edit mode 0) is named
    // so in the copies folder and its target layer too; a document added as
    // layers (mode 2) names its target layer only; the photo itself (mode
    // 1) keeps everything. The translated name (without its extension), or
    // empty when the path is no extra of a category (or a folder).
    QString applyExtrasName(VXDocRef document, const SXDocEditOptions& options, const VXQtPath& source);
    QWidget* activeWindow() const override;

    // What the window records about each open document beside the document
    // itself: where it came from and how it is edited.
    struct DocInfo {
        int32_t origin = 1;     // 2: handed over by a host program
        bool inPlace = false;   // the document edits its photo itself
        bool primary = true;    // opened as a document of its own
        bool converted = false; // its colour was converted when it was opened
        QString moduleID;
        VXQtPath recordedPath; // the photo it was opened from
    };
    DocInfo docInfo(const SXDoc* document) const { return mDocInfo.value(document); }
    void setDocInfo(const SXDoc* document, const DocInfo& info) { mDocInfo.insert(document, info); }

    // The document manager's face to the frame (install with
    // SXMainWindow::setDocuments): its documents and target as the window
    // and the modules see them.
    SXFrameDocuments* frameDocuments();

    // ---- For functional-test scripts ------------------------------------------------------------------
    Q_INVOKABLE int documentCount() const;
    Q_INVOKABLE QString targetDocumentPath() const;
    // The paths of the open documents, in order.
    Q_INVOKABLE QStringList documentPaths() const;
    // The module the documents are open in (empty when none is current).
    Q_INVOKABLE QString currentModuleID() const;
    // The current module's personality, which picks its button, tools and views.
    Q_INVOKABLE QString currentPersonalityID() const;
    Q_INVOKABLE bool isTargetModified() const;
    // Marks the target document modified (as an edit would).
    Q_INVOKABLE void markTargetModified();
    // Saves the target with its default options (the Save button's save).
    Q_INVOKABLE int saveTargetDocument();
    // Saves the target under a new name and type (Save As).
    Q_INVOKABLE int saveTargetDocumentAs();
    // Answers the next message boxes in order, by button text ("Retry",
    // "Save As", "Cancel", "Save", "Discard", "Yes", "No", "OK"), and the
    // next save dialogs by path and filter ("path|filter"); each list is
    // used up in order, then headless defaults apply again.
    Q_INVOKABLE void answerDialogs(const QStringList& buttons);
    Q_INVOKABLE void answerSaveDialogs(const QStringList& answers);
    // Choices the next edit-options question makes before it is answered,
    // by control name ({popupFileFormat: 'TIFF (No Layers)'}).
    Q_INVOKABLE void chooseInEditOptions(const QVariantMap& choices);
    // Answers the next value dialogs (a JPEG quality...) with these values
    // in order; once they are used up such dialogs are cancelled again.
    Q_INVOKABLE void answerValueDialogs(const QVariantList& values);
    // The titles of the message boxes shown since the last call (cleared).
    Q_INVOKABLE QStringList takeShownDialogs();

signals:
    void documentSaved(const QString& path);

private:
    void deferredDropEvent();
    bool mayOpenOver(SXOpenInfo& request);
    // Tells the user which of the request's photos did not open and why
    // (the failure was logged where it arose), through the dialog seam.
    void tellNotOpened(const SXOpenInfo& request, const QString& reason);
    QString moduleMissingText() const;
    QString productDisplayName() const;
    void onDocWillBeRemoved(int docId);
    VXResult writeDocument(SXDoc* doc, const VXQtPath& path, const SXDocSaveOptions& options);
    // A photo written over a catalogued file: the browse module takes the
    // document's pixels as the photo's new rendering (sxmainwindowfilespreviews.cpp).
    void refreshBrowsePreviews(SXDoc* doc, const VXQtPath& path, const QString& displayName);
    void bringWindowToFront();
    // Keeps a list that arrived while a photo is edited and tells the user.
    void holdUntilEditEnds(const QStringList& files);
    void tellOnePhotoAtATime(const QString& opened, const QStringList& notOpened);
    // Opens the kept lists once no photo is being edited any more.
    void openHeldFiles();

    class FrameDocuments;
    std::unique_ptr<FrameDocuments> mFrameDocuments;
    QPointer<QWidget> mWindow;
    QStringList mSaveFileFilters;
    QStringList mDroppedFiles;
    std::function<void(const QStringList&)> mDropOpener;
    Writer mWriter;
    QualityAsker mQualityAsker;
    QHash<const SXDoc*, DocInfo> mDocInfo;
    QStringList mScriptedButtons;
    QStringList mScriptedSaves;
    QVariantList mScriptedValues;
    QStringList mShownDialogs;
    QList<QStringList> mHeldFiles;
};
