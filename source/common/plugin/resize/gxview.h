#pragma once
// The resize module's main view. It owns no pixels: the host's preview view
// controller draws the resize stack. The view owns the module's right-hand
// container (a tabbed widget whose one tab, "Resize", shows the resize
// sub-view's panes), binds the host's zoom slider to the preview
// magnification through the palette's pan-and-zoom tool, forwards the
// toolbar's preview, compare, background and solo-mode commands to the host,
// follows the visible region so that the progressive preview is refined for
// what the user sees once panning pauses, and pushes the resize model's
// values into the panes (with the controller's messages off and the
// controls' signals blocked, so nothing it writes comes back as a change).
//
// The controller creates one view and drives it: setController (attach),
// activateView, createSubViewPanes, showSubViewPanes; on leaving
// hideSubViewPanes, clearSubViewPanes, deactivateView; setController with
// nulls at shutdown. The controller and everything it hands over are
// borrowed. GUI thread only.

#include <QImage>
#include <QPointer>
#include <QString>

#include <map>

#include "gxcontrollerview.h"
#include "ivxmoduleview.h"
#include "pcoverallsettingspanes.h"
#include "vx/imaging/VXImage.h"

class GXModel;
class GXPaneAlgorithm;
class GXPaneDocumentSize;
class GXPaneFilmGrain;
class GXPaneGalleryWrap;
class GXPanePixelDimensions;
class GXPaneSharpening;
class GXPaneTiling;
class GXStackCtrlr;
class GXSubView;
class KMFDoc;
class PCEmitter;
class PCToolController;
class QCursor;
class QDockWidget;
class QKeyEvent;
class QTimer;
class SXPanZoomToolCtrlr;
class TessolPaneBase;
class TessolPanes;
class TessolSmallBigSliderWidget;
class TessolTabbedWidget;
class VXCoreStackBundle;
class VXCoreViewController;

// The panes a refresh writes into; any may be null (it is skipped).
struct GXViewPanes {
    GXPanePixelDimensions* pixelDimensions = nullptr;
    GXPaneDocumentSize* documentSize = nullptr;
    GXPaneAlgorithm* algorithm = nullptr;
    GXPaneSharpening* sharpening = nullptr;
    GXPaneFilmGrain* filmGrain = nullptr;
    GXPaneTiling* tiling = nullptr;
    GXPaneGalleryWrap* galleryWrap = nullptr;
};

class VXCoreStackSoftProof;
class GXView : public IVXModuleView, public IGXControllerView {
    Q_OBJECT
public:
    // `subViewName`: the name of the current sub-view (the resize module's
    // plug-in id).
    explicit GXView(const QString& subViewName);

    // ---- Construction and wiring ----------------------------------------
    VXResult buildContainer(KMFHost* host) override;
    VXResult createTabs(QWidget* container);
    // Registers a sub-view under its name (one reference); 1026 for null.
    VXResult addSubView(GXSubView* subView);
    // 1005 (logged) for a null controller, nothing changed.
    VXResult attachController(IVXModuleCtrlr* controller, QObject* parent);
    void detachController();
    VXResult activateView();
    VXResult deactivateView();
    VXResult createSubViewPanes();
    VXResult showSubViewPanes();
    void hideSubViewPanes();
    void clearSubViewPanes();
    VXResult rebuildSubViewPanes();

    // ---- Queries ----------------------------------------------------------
    GXSubView* currentSubView() const;
    int32_t currentSubViewId() const;
    VXCoreStackPane* paneWithID(const QString& bundleClassID) override;
    GXPanePixelDimensions* pixelDimensionsPane();
    GXPaneDocumentSize* documentSizePane();
    GXPaneAlgorithm* algorithmPane();
    GXPaneSharpening* sharpeningPane();
    GXPaneFilmGrain* filmGrainPane();
    GXPaneTiling* tilingPane();
    GXPaneGalleryWrap* galleryWrapPane();
    GXSubView* subViewForGroup(const QString& groupId) const;
    // 0; 1016 (logged) when no sub-view has the name.
    VXResult setCurrentSubView(const QString& name);
    QCursor cursor() const;
    void setCursor(const QCursor& cursor);
    void setSoloPaneEnabled(bool on);
    void setRightPanelEnabled(bool on);
    void setContainerVisible(bool on);
    QWidget* container() const { return mContainer; }
    TessolTabbedWidget* tabbedWidget() const { return mTabbedWidget; }
    // The panes column of a sub-view's tab, or null.
    TessolPanes* panesColumn(int32_t subViewId) const;
    // The gallery-wrap thickness unit list: inches row 1, centimetres row
    // 2, every other unit row 0 (pixels); and back.
    static int thicknessRowForUnit(int unit);
    static int unitForThicknessRow(int row);
    // The file-size read-out for a target of `bytes` bytes at
    // `bytesPerPixel` and `percent` of the source width.
    static QString memoryReadoutText(double bytes, int32_t bytesPerPixel, int32_t percent);

    // ---- Pane values ------------------------------------------------------
    void setController(GXPaneController* panes, IVXModuleCtrlr* module) override;
    void refresh(bool updateSizes, bool syncPreview) override;
    // The panes of the resize sub-view.
    GXViewPanes currentPanes();
    // The pane part of refresh over the given panes (the resize panes'
    // own tests write a column of panes made without a sub-view).
    void refreshPanes(const GXViewPanes& panes, bool updateSizes);
    // Rewrites the size fields except the one being edited (1 document
    // width, 2 document height, 3 pixel width, 4 pixel height).
    void updateSizeFields(int32_t editedField) override;
    void updateMemoryReadout();
    // The sharpening, film-grain, tiling and gallery-wrap panes re-read
    // their bundles.
    void updatePanesFromBundles();
    // The OK button: the panes' sizes and resolution go into the model.
    void commitPaneValues();
    void selectNode(VXCoreStackNode* node) override;
    void syncPreviewRegion();

    // ---- Controller hooks of the view interface ---------------------------
    void stackModelDidChange(const VXCoreStackChangeMsg& msg) override;
    void updatePreview(bool needsDisplay, bool keepRegion, bool navigator) override;
    // Hands the host's views the stack's output at the magnification the
    // main view shows (see gxviewpreview.cpp), once the module's plug-in
    // asked for it (a host whose views draw their own content is left alone).
    void feedPreview();
    void setFeedsPreview(bool on) { mFeedsPreview = on; }
    bool feedsPreview() const { return mFeedsPreview; }
    // An image of the stack (8 or 16 bits, grey or RGB in the working
    // space, with or without transparency) as the screen shows it, through
    // the view's soft proof when it has one.
    static QImage displayImage(VXImageRef image, VXCoreStackSoftProof* proof = nullptr);
    VXResult rebuildPanes() override { return rebuildSubViewPanes(); }
    void setZoomCode(uint32_t code) override { setPreviewZoomSlot(code); }
    void zoomToFit() override { zoomFitSlot(); }
    QWidget* dialogParent() override { return widget(); }

    // ---- Zoom -------------------------------------------------------------
    // The slider's value handling for callers outside the meta-object.
    void zoomSliderValueChanged(int value);
    // Range, value and the pan-and-zoom bar follow the preview's
    // magnification (or `magnification` when given, >= 0).
    void updateZoomSlider(float magnification = -1.0f);
    bool panPauseTimerActive() const;
    int panPauseInterval() const { return mPanPauseInterval; }

    // ---- IVXModuleView ----------------------------------------------------
    QWidget* widget() override;
    void zoomFitSlot() override;
    void setPreviewZoomSlot(VXPreviewZoomStop stop) override;
    void applySlot() override;
    void cancelSlot() override;
    void zoomInSlot() override;
    void zoomOutSlot() override;
    void zoomActualSizeSlot() override;
    void onPreviewToggle() override;
    void onTogglePreviewCompareMode() override;
    void onTogglePreviewMapMode() override {}
    void onBlackBackgroundSlot() override;
    void onDarkGrayBackgroundSlot() override;
    void onLightGrayBackgroundSlot() override;
    void onWhiteBackgroundSlot() override;
    void debugCreateUndoDockWidget() override;
    void selectLocalAdjustmentsTab() override;
    void selectPortraitTab() override;
    void setPreviewEnabled(bool enabled, bool flag) override;
    void onDocLoaded() override {}

public slots:
    void onPreviewButtonSlot();
    void onToggleSoloModeSlot();
    void onTargetPaneChanged(TessolPaneBase* pane);
    void onZoomSliderValueChanged(int value);
    void onKeyPressedEvent(QKeyEvent* event);
    void onKeyReleaseEvent(QKeyEvent* event);
    void onROIChangedRI(const QRectF& roi);
    void panningPausedSlot();
    void stackTabSelected(const QString& name);

protected:
    ~GXView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool mFeedsPreview = false;
    VXResult addPaneForBundle(const QString& groupId, VXCoreStackBundle* bundle, int32_t index);
    VXResult removePaneForNode(const QString& groupId, const QString& uniqueId);
    VXResult refreshPaneForNode(const QString& groupId, VXCoreStackBundle* bundle);
    VXCoreViewController* viewController() const;
    TessolSmallBigSliderWidget* zoomSlider() const;
    GXStackCtrlr* stackCtrlr() const;
    // Runs `zoom` with the pan-and-zoom tool current, then puts the
    // previous tool back; beeps instead when the current tool does not zoom
    // (the crop tool). False when nothing happened.
    template <class Zoom> bool throughPanZoomTool(Zoom zoom);
    void setSliderRange(int minimum);
    void writeSizeFields(const GXViewPanes& panes, int32_t editedField);
    void writeMemoryReadout(GXPanePixelDimensions* pane);
    void makeTargetFromPane(TessolPaneBase* pane, bool fromCurrentPanes);
    void setBackground(const QColor& color);
    void setMagnification(float magnification);

    int32_t mPanPauseInterval = 1000;
    IVXModuleCtrlr* mController = nullptr;
    GXPaneController* mPaneCtrlr = nullptr;
    GXModel* mModel = nullptr;
    PCToolController* mToolCtrlr = nullptr;
    PCEmitter* mEmitter = nullptr;
    KMFHost* mHost = nullptr;
    QPointer<QWidget> mMainWidget;
    QTimer* mPanPauseTimer = nullptr;
    TessolTabbedWidget* mTabbedWidget = nullptr;
    std::map<int32_t, OverallSettingsPanes> mTabPages;
    QString mCurrentSubViewName;
    std::map<QString, GXSubView*> mSubViews; // one reference each
    QPointer<QDockWidget> mUndoDock;
    QPointer<QWidget> mContainer;
    float mLastPreviewScaleX = 1.0f;
    float mLastPreviewScaleY = 1.0f;
    // What the gallery-wrap warning compares with.
    bool mWrapWasOn = false;
    bool mTilingWasOn = false;
    bool mActive = false;
    QMetaObject::Connection mSliderConnection;
};
