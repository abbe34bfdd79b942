#pragma once
// Drives the browse module's second window ("dual mode"): builds the window,
// its grid, detail and compare controllers, a breadcrumb manager for its
// options bar and the detail view's drawing controller; shows and hides the
// window; keeps the two windows on different kinds of view over one
// selection; follows module switches (hidden while the resize module is
// current, grid only in the edit module) and screen changes; keeps the
// zoom sliders and their stored values; builds the window's context menu
// and runs its rating, colour-label and like commands.
//
// The browse controller is its Qt parent and keeps it in its list of second
// window controllers; the main window creates it on the first request to
// show the second display and reaches it through its module-host interface.
//
// GUI thread only.

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

#include "vx/framework/VXExploreKey.h"

class BRBreadcrumbMgr;
class BRController;
class BRSecondaryCompareController;
class BRSecondaryDetailController;
class BRSecondaryGridController;
class BRSecondaryWindow;
class KMFPluginInterface;
class QAbstractButton;
class QAction;
class QKeySequence;
class QMenu;
class QScreen;
class SXPlugin;
class VXCoreViewController;
class VXExploreMetadataCopy;

class BRSecondaryWindowController : public QObject {
    Q_OBJECT
public:
    // Context-menu entries by number.
    enum MenuItem : int {
        kMenuThumbnailViewOptions = 0,
        kMenuDelete = 14,
        kMenuCreateVersion = 15,
        kMenuCreateHDR = 16,
        kMenuCreatePanorama = 17,
        kMenuCreateFocusStack = 18,
        kMenuColor = 19,
        kMenuRating = 20,
        kMenuLike = 21,
        kMenuLikeLike = 22,
        kMenuLikeDislike = 23,
        kMenuLikeClear = 24,
        kMenuEditCaptureDate = 25,
        kMenuRotate = 26,
        kMenuRotateCW = 27,
        kMenuRotateCCW = 28,
    };

    BRSecondaryWindowController(BRController* browseController, QAbstractButton* dualModeButton);
    // Leaves the browse controller's list, deactivates and disconnects
    // everything in order, then deletes the three controllers, the
    // breadcrumb manager and the window.
    ~BRSecondaryWindowController() override;

    // ---- Showing ---------------------------------------------------------------
    void show();
    void hide();
    void setFullScreen(bool on);
    bool isFullScreen() const;
    bool isVisible() const;
    void setVisibilityCallback(std::function<void(bool)> callback);
    // The host's other name for it.
    void setCallback(std::function<void(bool)> callback) { setVisibilityCallback(std::move(callback)); }
    void windowFirstShown();

    // ---- Views ---------------------------------------------------------------
    void setViewMode(int mode);
    void setPreviewMode(int mode);
    static bool isBrowseModuleCurrent();
    void updateBreadcrumbs();
    void updateStatusText();
    void refreshCurrentItem();
    void reprocessPhotoPreview(const VXExploreKey& key);
    void zoomActualPixels();
    void zoomFit();
    void zoomInAtCenter();
    void zoomOutAtCenter();
    void setDetailZoomSliderValue(float magnification);
    void setCompareZoomSliderValue(float magnification);
    void setGridZoomSliderRange(int value, int minimum, int maximum, const QString& toolTip);
    void updateDetailZoomRange();
    void updateCompareZoomRange();

    // ---- Context menu and labels ------------------------------------------------
    void showContextMenu(const QPoint& globalPosition);
    // The menu for the current item, its entries by number (tests look at
    // it without running it). The caller deletes the menu.
    QMenu* createContextMenu(QMap<int, QAction*>* actions);
    void handleLabelShortcut(const QKeySequence& sequence);
    void setColorLabel(const QString& label);
    void setRating(int stars);
    void setUserFlag(int flag);
    QList<VXExploreKey> selectedKeys(bool selectionOnly, bool withGroupedJpegs) const;

    // How a context menu runs (default: QMenu::exec at the point); tests
    // put one that looks at the menu. Returns the previous one.
    using MenuRunner = std::function<void(QMenu* menu, const QPoint& globalPosition)>;
    static MenuRunner setMenuRunner(MenuRunner runner);
    // Right clicks that opened no menu (the compare page, no module).
    static int beepCount();

    // ---- State ---------------------------------------------------------------
    BRSecondaryWindow* window() const { return mWindow; }
    BRSecondaryGridController* gridController() const { return mGridController; }
    BRSecondaryDetailController* detailController() const { return mDetailController; }
    BRSecondaryCompareController* compareController() const { return mCompareController; }
    VXCoreViewController* coreViewController() const { return mCoreViewController; }
    BRBreadcrumbMgr* breadcrumbMgr() const { return mBreadcrumbMgr; }
    BRController* browseController() const { return mBrowseController; }
    KMFPluginInterface* pluginInterface() const { return mPluginInterface; }
    int viewMode() const { return mViewMode; }
    int viewModeBeforeSwitch() const { return mViewModeBeforeSwitch; }
    bool wasVisibleBeforeSwitch() const { return mWasVisibleBeforeSwitch; }
    // The secondary grid's shown items (its own count, which updates change
    // without a new set of keys).
    int numberOfItems() const;
    // The display profile the views were last given.
    QString displayProfileName() const { return mDisplayProfile; }

signals:
    void viewModeChanged(int inViewMode);

public slots:
    void onSelectionChanged();
    void onGridViewItemsInitialzied(int inNumberOfItems);
    void onGridViewDoubleClick(VXExploreKey inKey);
    void onZoomSliderChanged(int inZoomValue);
    void onScreenChanged(QScreen* inScreen);
    void onJumpToBreadcrumbSlot(VXExploreKey inKey);
    void onUpdateZoomSliderValues(int inCurNumCols, int inMaxNumCols);
    void onPluginAboutToSwitch(SXPlugin* inPlugin);
    void onPluginSwitched(SXPlugin* inPlugin);
    void onMainWindowViewModeChanged(int inViewMode);
    void onSecondaryWindowViewModeChanged(int inViewMode);
    void onMenuColorChanged();
    void onMenuRatingChanged();
    void onMenuUserFlagChanged();
    void onScreenAdded(QScreen*);
    void onScreenRemoved(QScreen*);

private:
    void placeWindow();
    void createGridController();
    void createDetailController();
    void createCompareController();
    void createBreadcrumbs();
    void connectZoomSliders();
    void deactivateCurrentView();
    void hideWindow();
    void setDualModeButtonChecked(bool checked);
    void refreshDisplayProfile();
    void addSettingsMenuItems(QMenu* menu, QMap<int, QAction*>& actions);
    void addLabelMenuItems(QMenu* menu, QMap<int, QAction*>& actions, VXExploreMetadataCopy* properties);
    void addRotateMenu(QMenu* menu, QMap<int, QAction*>& actions);
    void updateMenuStates(QMap<int, QAction*>& actions, const VXExploreKey& key,
                          VXExploreMetadataCopy* properties);
    VXExploreKey contextMenuKey() const;
    bool windowActive() const;

    std::function<void(bool)> mVisibilityCallback;
    int mViewMode = 0;
    BRController* mBrowseController = nullptr;
    BRSecondaryWindow* mWindow = nullptr;
    QPointer<QAbstractButton> mDualModeButton;
    BRSecondaryGridController* mGridController = nullptr;
    BRBreadcrumbMgr* mBreadcrumbMgr = nullptr;
    VXCoreViewController* mCoreViewController = nullptr;
    BRSecondaryDetailController* mDetailController = nullptr;
    BRSecondaryCompareController* mCompareController = nullptr;
    bool mWasVisibleBeforeSwitch = false;
    int mViewModeBeforeSwitch = -1;
    KMFPluginInterface* mPluginInterface = nullptr;
    QList<QMetaObject::Connection> mSliderConnections;
    QList<QMetaObject::Connection> mOtherConnections;
    QString mDisplayProfile;
    // True while show() brings the window up (the view is activated before
    // the window is visible).
    bool mShowing = false;
    // The first show came while another module (or none) was current: the
    // view is chosen when the browse module becomes current.
    bool mPickViewOnBrowse = false;
};
