#pragma once
// The browse chooser's controller: the slimmest browse controller that lets
// the browse module's grid run outside the browse module. It owns the
// chooser's browse model, its grid and the options bar with the breadcrumb
// trail, shows one folder at a time (with an extras mode for the extras
// folders and the virtual Extras root), and answers the chooser with the
// photos selected. Whatever a full browse controller does beyond that
// (metadata edits, rotation, drops, the detail view) it refuses: result
// 1025, false, 0 or null.
//
// GUI thread only; preview-service notifications (from the service's
// threads) reach the grid on the GUI thread.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

#include "brplaingridowner.h"
#include "ibrcontroller.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXQtPath.h"

class BRBreadcrumbMgr;
class QWidget;
class TessolBrowseOptionsBar;
class TessolBrowserTheme;
class TessolGraphicsView;
class VXExploreService;
class VXPreviewSvc;

class SXBrowseChooserController : public QObject, public BRPlainGridOwner, public IVXPreviewSvcListener {
    Q_OBJECT
public:
    // The preview-service client name of the chooser.
    static constexpr const char* kClientName = "SXBrowseChooser";
    // The most folders of one location handed to the folder-preview
    // discovery at once.
    static constexpr int32_t kMaxFoldersToDiscover = 200;
    // The sub-folders every user's extras folder has.
    static QStringList extrasSubfolderNames();

    // The extras roots (false: the installed extras, true: the user's).
    // The default asks the application's asset manager; tests set their own.
    using ExtrasFolderProvider = std::function<VXQtPath(bool user)>;
    static void setExtrasFolderProvider(ExtrasFolderProvider provider);
    static VXQtPath extrasFolder(bool user);

    SXBrowseChooserController();
    // Unregisters from the preview service, stops the grid's preflight work
    // (writing its latency log when on), shuts the model down and deletes
    // the grid, the model and the breadcrumbs, in that order.
    ~SXBrowseChooserController() override;

    // Builds the grid over the view with the column count and the theme,
    // and the options bar with its breadcrumbs in optionsWidget.
    void setUp(TessolGraphicsView* view, QWidget* optionsWidget, int32_t columns, TessolBrowserTheme* theme,
               QWidget* parentWidget);

    // Shows the folder of the key (extras: the virtual Extras root or a
    // folder inside the extras). The catalog's or the folder scan's failure
    // is logged (1007 excepted) and returned; the grid then keeps what it
    // showed and the current key stays the previous one.
    VXResult showDirectory(const VXExploreKey& key, bool extras);
    // The photos selected in the grid (folders left out), one reference
    // each for the caller.
    QList<VXPhotoLocation*> selectedPhotoLocations();

    VXExploreKey currentKey() const { return mCurrentKey; }
    VXExploreKey extrasRootKey() const { return mExtrasRootKey; }
    void setExtrasRootKey(const VXExploreKey& key) { mExtrasRootKey = key; }
    bool extrasMode() const { return mExtrasMode; }
    BRBreadcrumbMgr* breadcrumbs() const { return mBreadcrumbs; }
    TessolBrowseOptionsBar* optionsBar() const { return mOptionsBar; }

    // ---- IBRController ----------------------------------------------------
    int32_t previewSvcClientID() override { return mClientId; }
    BRGridController* gridController() override { return mGrid; }
    // Given to the model only; nothing is stored.
    void setSortParams(const VXExploreSortParams& params) override;
    // Photos, versions and folders of the current folder (no videos); in
    // extras mode the names "Small" and "LUTs" are matched as well. A new
    // node for the caller.
    VXExploreSearchNode* searchNode() override;
    VXExploreSearchNode* currentSearchNode() override { return mSecondarySearchNode; }
    void applySearchNode(VXExploreSearchNode* node) override;
    BRModelAdaptor* browserModel() override { return mModel; }
    // The current folder as a location of type 1 (the controller's; a
    // caller that keeps it adds a reference).
    BRViewLocation* viewLocation() override;

signals:
    // The user opened a photo (double click or Return): the chooser adds
    // the selection.
    void close();

public slots:
    void onLeftArrowClicked();
    void onRightArrowClicked();
    // A breadcrumb was clicked.
    void jumpToDirSlot(VXExploreKey key);
    void onDoubleClick(VXExploreKey key);

private:
    // IVXPreviewSvcListener (the service's threads).
    void previewReady(const VXExploreKey& key, int32_t serial) override;
    void previewFailed(const VXExploreKey&, const VXQtPath&, VXResult) override {}
    void deliverPreview(const VXExploreKey& key, int32_t serial);
    void ensureExtrasSubfolders();
    void sendArrowKey(int key);

    TessolBrowseOptionsBar* mOptionsBar = nullptr;
    VXExploreSearchNode* mSecondarySearchNode = nullptr;
    VXExploreKey mCurrentKey;
    VXExploreKey mExtrasRootKey;
    BRBreadcrumbMgr* mBreadcrumbs = nullptr;
    BRGridController* mGrid = nullptr;
    BRModelAdaptor* mModel = nullptr;
    bool mExtrasMode = false;

    VXExploreService* mCatalog = nullptr;
    VXPreviewSvc* mPreviewSvc = nullptr;
    int32_t mClientId = -1;
    BRViewLocation* mViewLocation = nullptr; // what viewLocation hands out
};
