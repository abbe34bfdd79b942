#pragma once
// The one object behind printing. It owns the printer and the print items
// of a run, lays the marked items out in cells on the printer's pages,
// paints them for the page preview (a quick render from what is loaded)
// and for the print job (the full-resolution render converted to the
// printer's colour profile), and keeps the settings of each printer in its
// own group of the settings file.
//
// The print dialog is opened through a factory installed by the dialog's
// library; without one a run ends after the printer set-up with 1025.

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "sxprintsettings.h"
#include "sxwatermarkpreset2.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImage.h"
#include "vxprintareapreset.h"
#include "vxprintviewitem.h"

class BRCompareViewLoadCmd;
class BRCompareViewLoadCmdJob;
class KMFPluginInterface;
class SXSoftProof;
class VXExploreResultView;
class VXPreviewSvc;
class QPainter;
class QPrinter;
class QWidget;
class VXExploreService;

// The cells of one page.
struct VXPrintCellLayout {
    QList<QPointF> origins;   // top-left of each cell, device pixels, row by row
    QSizeF cellSize;          // device pixels
    QSizeF scale{1, 1};       // device pixels per point
    double captionHeight = 0; // device pixels
    int rows = 1;
    int columns = 1;
};

// What one paint covers.
struct VXPrintPageSet {
    int itemCount = 0;
    int pageCount = 0;
    int fromPage = 1;
    int toPage = 0;
    int perPage = 1;
    VXPrintCellLayout layout;
};

// The log name the controller's files (vxprintcontroller, vxprintload,
// vxprintpaint) write under, and a failing code logged there (a cancel is
// not) and returned.
extern const char* const kVXPrintControllerLogName;
VXResult VXPrintControllerLogged(VXResult code, int line);

class VXPrintController : public QObject {
    Q_OBJECT
public:
    // The current photo's preview (converted for display) and its full
    // pixel size, for the watermark pane; a copy retains the image.
    struct WatermarkBaseImage {
        QSize size;
        VXImageRef image = nullptr;
        WatermarkBaseImage() = default;
        WatermarkBaseImage(const QSize& s, VXImageRef i) : size(s), image(i ? VXImageRetain(i) : nullptr) {}
        WatermarkBaseImage(const WatermarkBaseImage& o) : WatermarkBaseImage(o.size, o.image) {}
        WatermarkBaseImage& operator=(const WatermarkBaseImage& o) {
            if (this != &o) {
                if (o.image) VXImageRetain(o.image);
                if (image) VXImageRelease(image);
                image = o.image;
                size = o.size;
            }
            return *this;
        }
        ~WatermarkBaseImage() {
            if (image) VXImageRelease(image);
        }
    };
    // What the dialog does with a new watermark base image.
    using WatermarkBaseHandler = std::function<void(VXImageRef image, const QSize& size)>;
    void setWatermarkBaseHandler(WatermarkBaseHandler handler) { mWatermarkBaseHandler = std::move(handler); }
    void updateWatermarkBaseImage();

    // Event kinds of the loading queue.
    enum : int32_t { kEventFailed = 0, kEventDocReady = 1, kEventPreviewReady = 4 };
    // The print dialog: runs modally over `parent`, answers a QDialog code.
    using DialogFactory = std::function<int(VXPrintController* controller, QWidget* parent)>;
    static void setDialogFactory(DialogFactory factory);
    static bool hasDialogFactory();

    explicit VXPrintController(QObject* parent = nullptr);
    ~VXPrintController() override;

    // ---- what is printed --------------------------------------------------------------
    // The open document of a module (its composite image), or the photos of
    // a selection (catalog keys through the service, or plain file paths).
    void setDocumentSource(KMFPluginInterface* module) { mModule = module; }
    void setSelection(VXExploreService* service, const QList<VXExploreKey>& keys, const VXExploreKey& start);
    void setSelectionPaths(const QStringList& paths);
    VXResult collectItems();
    int itemCount() const;
    VXPrintViewItem* currentItem() const;
    void setCurrentKey(const VXExploreKey& key);
    void setPrintChecked(const VXExploreKey& key, bool checked);
    bool isPrintChecked(const VXExploreKey& key) const;
    QList<VXExploreKey> keys() const;

    // ---- the run --------------------------------------------------------------------------
    // Collects, sets the printer up and opens the dialog.
    VXResult print(QWidget* window = nullptr);
    VXResult setupPrinter();
    void savePrinterSettings();
    // Creates the printer of a run (a test or the dialog drives the pages);
    // endRun deletes it and clears the items.
    void beginRun();
    void endRun();
    QPrinter* printer() const { return mPrinter.get(); }
    QString printerName() const;
    void setPrinterName(const QString& name);
    void setPageSize(const QPageSize& size);
    QPageSize pageSize() const;
    void setPortrait(bool portrait);
    bool isPortrait() const;
    void setCopyCount(int count);
    int copyCount() const;
    void setResolution(int dpi);
    int resolution() const { return mResolution; }
    // Both also tell the soft proof; with soft proofing on, the previews are
    // made again.
    void setColorProfileName(const QString& name);
    QString colorProfileName() const { return mColorProfileName; }
    void setPrintIntent(int intent);
    int printIntent() const { return mPrintIntent; }
    bool isBorderless(const QPageSize& size) const;
    void setFullPage(bool fullPage);

    // A run with no printer at all prints into a PDF file only: the printer
    // is Qt's PDF writer and its settings are kept under kPdfGroupName.
    static constexpr const char* kPdfGroupName = "PDF";
    bool isFileOnly() const { return mFileOnly; }
    // The print system's printers again (a printer added or removed while
    // the program runs); true when they changed. A run that had none can
    // print to a printer that came; one whose printer went prints to a file.
    bool refreshPrinters();

    // Print to file: asks for the PDF's path, starting beside the current
    // photo; a cancelled dialog keeps the proposed name, which never
    // replaces an existing file. False when the user cancelled the dialog.
    bool setPrintToFile(bool on, QWidget* parent = nullptr);
    // A path the user picked (an existing file there is replaced).
    void setPrintToFilePath(const QString& path) {
        mPrintToFilePath = path;
        mPrintToFilePicked = true;
    }
    QString printToFilePath() const { return mPrintToFilePath; }
    // Where the PDF's file chooser starts.
    QString printToFileFolder() const;
    bool hasPrintToFilePath() const { return !mPrintToFilePath.isEmpty(); }
    // The first name of the "name.pdf", "name 2.pdf" ... series that no file
    // has; ".pdf" is added when missing.
    static QString freePdfPath(const QString& proposed);

    // ---- settings that change the pages -----------------------------------------------
    VXPrintAreaSettings printAreaSettings() const { return mAreaSettings; }
    void setPrintAreaSettings(const VXPrintAreaSettings& settings);
    void setWatermark(bool on, const SXWatermarkPreset2& preset);
    bool watermarkEnabled() const { return mWatermarkEnabled; }
    const SXWatermarkPreset2& watermarkPreset() const { return *mWatermark; }
    void setSharpening(bool on, const QString& styleID);
    bool sharpeningEnabled() const { return mSharpeningEnabled; }
    QString sharpeningStyleID() const { return mSharpeningStyleID; }
    // Print sharpening of a full-resolution render: the edit stack's
    // sharpening with the saved style `mSharpeningStyleID` (the stack's
    // defaults without one), at the print's scale; a new image of the same
    // bounds (one reference for the caller). The style's code when it
    // cannot be read.
    VXResult applyPrintSharpening(VXImageRef image, VXImageRef* out);

    // ---- soft proof -------------------------------------------------------------------------
    // The preview shows the photos as the printer profile prints them on
    // this monitor (paper colour included).
    void setSoftProofEnabled(bool on);
    bool softProofEnabled() const;
    SXSoftProof* softProof() const { return mSoftProof.get(); }
    // Reads the profile of the monitor that shows `widget` (the dialog;
    // the active window when null) into the soft proof.
    void updateMonitorProfile(QWidget* widget = nullptr);
    QString monitorProfile() const { return mMonitorProfile; }

    // ---- layout and painting ------------------------------------------------------------
    static QSizeF printAreaSizePoints(const VXPrintAreaSettings& settings);
    // The cells of a page with printable area `pagePx` (device pixels) and
    // `pagePt` (points); `leftMargin` in the page layout's units;
    // `captionHeightPt` the caption font's height in points.
    static VXPrintCellLayout computeCellLayout(const VXPrintAreaSettings& settings, const QRectF& pagePx,
                                               const QRectF& pagePt, double leftMargin,
                                               double captionHeightPt);
    static double captionHeightPoints();
    VXPrintCellLayout cellLayout() const;
    int photosPerPage() const;
    bool isOnePhotoPerPage() const;
    VXPrintPageSet pageSet(int itemCount) const;
    // The preview (printing false) or the print job (printing true) of the
    // marked items on `printer`. Printing writes the job's pages on a worker
    // thread; into a PDF, the file appears only when the job has finished.
    VXResult paintPages(QPrinter* printer);
    void setPrinting(bool printing) { mPrinting = printing; }
    bool isPrinting() const { return mPrinting; }
    // Stops a running print job at the next photo (1007).
    void cancelPrinting() { mCancel.store(true); }
    void setVisiblePages(const QSet<int>& pages);

    // Called on the painting thread as each photo's print render starts
    // (tests hold a print there).
    void setPrintRenderHook(std::function<void(VXPrintViewItem*)> hook) {
        mPrintRenderHook = std::move(hook);
    }
    // The full-resolution picture of an item as it goes to the printer:
    // converted to the printer profile (sRGB without one), before drawing.
    VXResult renderPrintImage(VXPrintViewItem* item, QImage* out);
    // The preview picture of an item (the placeholder for one that cannot
    // be loaded).
    VXResult renderDisplayImage(VXPrintViewItem* item, QImage* out);
    void drawPhoto(QPainter* painter, VXPrintViewItem* item, const QRectF& cell, const QImage& image);
    void drawCaption(QPainter* painter, const QPointF& origin, const QSizeF& cell, const QSizeF& scale,
                     double captionHeight, const QString& fileName);
    // The text drawn and its point size for a file name in a cell `width`
    // points wide.
    static QString elideCaption(const QString& fileName, double width, int* pointSize);

    // ---- loading through the preview service --------------------------------------------
    // Without a running preview service (or with a module document) the
    // preview loads at once, on the calling thread.
    //
    // Chooses the item's preview source and starts loading it: a document
    // browse keeps open (the detail-view cache), a preview the service
    // holds, the photo's embedded preview, a render at twice the page size.
    // Results arrive as events. force false only checks key and path.
    VXResult load(VXPrintViewItem* item, bool force);
    // Takes the preview the service holds for the photo (found false when
    // none).
    VXResult loadThumbnail(VXPrintViewItem* item, bool force, bool* found);
    VXResult loadEmbeddedJpeg(VXPrintViewItem* item);
    VXResult loadFit(VXPrintViewItem* item);
    // The photo's own pixels at full size (a photo browse holds at 100 %):
    // once in, they go into browse's detail-view cache and the photo's
    // edit-stack document is built over them.
    VXResult loadActualPixels(VXPrintViewItem* item);
    // Builds the photo's edit-stack document over the pixels the
    // detail-view cache holds for it, with its saved edit settings, on the
    // document-loader thread: the document an export of the photo builds.
    // Without pixels in the cache the item loads again from the start.
    VXResult loadStackDocument(VXPrintViewItem* item);
    // Refreshes from the catalog whether the photo can be printed and its
    // pixel size as it shows (what the watermark is sized against); a file
    // handed over by path keeps what was read of it.
    VXResult readPhotoInfo(VXPrintViewItem* item);
    // The photo's saved edit settings (null without any): those its exports
    // render. `outSettings` receives one reference.
    VXResult photoSettings(const VXExploreKey& key, CFDataRef* outSettings);
    // Cancels the item's outstanding fit job: 0 when none.
    VXResult cancelItemLoad(VXPrintViewItem* item);
    // Whether an item keeps its preview: its page is shown, or it is the
    // current photo (the watermark pane shows it). Called with the lock held.
    bool keepsPreview(const VXPrintViewItem* item) const;
    // A job of this controller failed: the item whose current job it is
    // gets event 0.
    void previewError(int32_t jobID, const VXExploreKey& key);
    // The service's client id of this controller (0 without a service).
    int32_t previewClientID() const { return mPreviewClientID; }
    // Jobs queued since the run began (embedded, fit).
    int embeddedJobsQueued() const { return mEmbeddedQueued.load(); }
    int fitJobsQueued() const { return mFitQueued.load(); }
    // How many items print from an edit-stack document of the photo's full
    // size (browse's, or one built over the photo's own pixels).
    int stackDocumentItems() const;

    // Neighbours that are built elsewhere, replaceable by tests. Defaults
    // never answer success for work they did not do.
    struct Neighbours {
        // The document browse keeps open for a photo (its detail-view
        // cache): a found document's pixel size and whether it is at full
        // level; 1016 when browse keeps none for the photo.
        std::function<VXResult(const VXExploreKey& key, QSize* pixelSize, bool* fullLevel)> detailViewLookup;
        // Holds (true) or lets go (false) browse's own preview work while the
        // dialog is open, so its loads go first; set by whoever holds the
        // browse module (nothing without one).
        std::function<void(bool pause)> pausePreviews;
        // Cloud sync: on when the service is in use; whether the user agrees
        // to print cloud photos; whether a cloud photo's editable preview
        // or full-size file is on this machine; whether the network can be
        // reached.
        std::function<bool()> cloudSyncEnabled;
        std::function<bool(const QList<VXExploreKey>& keys)> confirmSyncPreviews;
        std::function<bool(const VXExploreKey& key)> cloudPhotoAvailable;
        std::function<bool()> networkReachable;
    };
    static Neighbours& neighbours();
    static void resetNeighbours();
    // Drops the items of cloud photos that are not on this machine (with the
    // user's warning); false when the user declines to print cloud photos.
    bool checkCloudSync(QWidget* window);
    // The filmstrip's view over the run's items (null before a collection).
    VXExploreResultView* resultView() const { return mResultView; }

    // ---- loading events and the debounced refresh ---------------------------------------
    void postEvent(int kind, const VXExploreKey& key);
    void dialogWillShow();
    void dialogDidClose();
    void scheduleUpdate();
    // How many refreshes of the preview have been asked of the dialog.
    int refreshCount() const { return mRefreshCount; }
    void setRefreshHandler(std::function<void()> handler) { mRefreshHandler = std::move(handler); }
    // How many items were loaded for the preview since the run began.
    int previewLoads() const { return mPreviewLoads.load(); }

    QStringList iccProfiles() const { return mIccProfiles; }
    QStringList printerProfiles() const { return mPrinterProfiles; }
    void reloadColorProfiles();

    // ---- for the print dialog ------------------------------------------------------------
    // The file of a key's print item; empty for a module's document or an
    // unknown key.
    QString itemPath(const VXExploreKey& key) const;
    // The position of the current item among the marked items; -1 when
    // there is no current item or it is not marked.
    int currentMarkedPosition() const;

signals:
    void watermarkBaseImageChange(VXPrintController::WatermarkBaseImage image);
    void printerChanged(QString name);
    void pageSizeChanged();

public slots:
    void onUpdateTimeout();
    void onWatermarkBaseImageChange(VXPrintController::WatermarkBaseImage image);

private:
    struct Event {
        int kind = 0;
        VXExploreKey key;
    };
    VXResult paintPageRange(QPrinter* printer, const std::vector<VXPrintViewItem*>& items,
                            const VXPrintPageSet& set, bool printing);
    VXResult loadSource(VXPrintViewItem* item, bool preview, VXImageRef* image, VXColorProfileRef* profile);
    VXResult convertToPrinterProfile(VXImageRef image, VXColorProfileRef source, VXImageRef* out);
    VXResult loadPreview(VXPrintViewItem* item);
    VXPreviewSvc* previewService() const;
    void onJobDone(int kind, const struct VXPreviewSvcJobResult& result);
    void onActualPixelsDone(const VXExploreKey& key, int32_t serial,
                            const struct VXPreviewSvcJobResult& result);
    void onStackDocumentLoaded(BRCompareViewLoadCmdJob* job, bool burned, int32_t serial);
    // The edit-stack document browse keeps for the item's photo, when it
    // keeps one: taken with the pixel size and level it gives.
    void takeCachedStackDocument(VXPrintViewItem* item);
    // The pixels of the item's edit-stack document, rendered as an export
    // renders it, in the photo's own profile (1016 when the item has none,
    // or, with `fullLevelOnly`, none of the photo's full size).
    VXResult renderStackDocument(VXPrintViewItem* item, VXImageRef* image, VXColorProfileRef* profile,
                                 bool fullLevelOnly = true);
    void drawWatermark(QPainter* painter, double scale, bool rotated, const QRectF& visible);
    QImage unavailableImage() const;
    void drainEvents();

    VXPrintAreaSettings mAreaSettings;
    VXPrintViewItems* mPrintItems = nullptr;
    std::unique_ptr<QPrinter> mPrinter;
    int mResolution = 300;
    QString mColorProfileName;
    int mPrintIntent = 0;
    bool mPrinting = false;
    bool mFileOnly = false;
    QStringList mIccProfiles;
    QStringList mPrinterProfiles;
    mutable std::recursive_mutex mMutex;
    std::mutex mEventsMutex;
    std::vector<Event> mEvents;
    QTimer mEventTimer;
    QTimer mUpdateTimer;
    QDateTime mLastUpdateRequest;
    // When the first request of the current burst came: a burst that never
    // settles still refreshes the preview now and then.
    QDateTime mFirstUpdateRequest;
    bool mDialogActive = false;
    int mRefreshCount = 0;
    std::function<void()> mRefreshHandler;
    WatermarkBaseHandler mWatermarkBaseHandler;
    std::function<void(VXPrintViewItem*)> mPrintRenderHook;
    // Full-size composites of module documents, taken on the GUI thread
    // before a print job's worker starts (modules render there).
    struct Prerendered {
        VXImageRef image = nullptr;
        VXColorProfileRef profile = nullptr;
    };
    std::map<VXPrintViewItem*, Prerendered> mPrerendered;
    void clearPrerendered();
    bool mWatermarkEnabled = false;
    SXWatermarkPreset2* mWatermark; // owned (reference-counted)
    VXImageRef mWatermarkImage = nullptr;
    std::mutex mWatermarkMutex;
    bool mSharpeningEnabled = false;
    QString mSharpeningStyleID;
    QString mPrintToFilePath;
    bool mPrintToFilePicked = false;
    KMFPluginInterface* mModule = nullptr;
    VXExploreService* mExploreService = nullptr;
    QList<VXExploreKey> mSelectionKeys;
    VXExploreKey mStartKey;
    QStringList mSelectionPaths;
    std::atomic<bool> mCancel{false};
    // The progress of the running print job (its worker reads it).
    class TessolProgressMgr* mProgress = nullptr;
    std::atomic<int> mPreviewLoads{0};
    std::atomic<bool> mPainting{false};
    QString mMonitorProfile;
    std::unique_ptr<SXSoftProof> mSoftProof;
    bool mApplyLensCorrection = false;
    VXExploreResultView* mResultView = nullptr; // one reference
    int32_t mPreviewClientID = 0;
    std::atomic<int32_t> mTokenCounter{0};
    std::mutex mJobsMutex;
    std::map<VXExploreKey, int32_t> mEmbeddedJobs; // under mJobsMutex
    std::atomic<int> mEmbeddedQueued{0};
    std::atomic<int> mFitQueued{0};
    // A new preview of the current photo arrived: the next event drain
    // updates the watermark base image.
    std::atomic<bool> mWatermarkBaseStale{false};
    // Completion callbacks of preview jobs hold this and run under its
    // lock; the controller clears it before it goes.
    struct JobGuard {
        std::mutex lock;
        VXPrintController* controller = nullptr;
    };
    std::shared_ptr<JobGuard> mSelf;
    // Builds the items' edit-stack documents; started on first use.
    std::mutex mDocLoaderMutex;
    std::unique_ptr<BRCompareViewLoadCmd> mDocLoader;
};

Q_DECLARE_METATYPE(VXPrintController::WatermarkBaseImage)
