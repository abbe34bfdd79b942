#pragma once
// Draws the compare view: one layer of a core view per compared photo, laid
// out as an even grid of cells over the view. Each photo is drawn through
// its stack-document controller at a magnification and centre of its own,
// optionally through the clipping or focus-peaking display, and the current
// photo is outlined in the accent colour.
//
// Zoom and pan: a click on the current photo zooms it to 50 % about the
// clicked point and a second click goes back to fit (both animated through
// each layer's smooth-zoom sublayer, which scales what the layer drew
// instead of rendering the photo at every step); a drag pans; Space
// toggles between fit and 50 % (held, it shows the other zoom only while
// down); the wheel steps by 5 % between the smaller of 25 % and fit, and
// 400 %. With the lock on, every action applies to all photos; Shift
// inverts the lock for that action. The sync button copies the current
// photo's zoom and centre to the others. Zoom and centre stay with a photo
// while it stays in the comparison, also when others leave.
//
// Events the controller does not consume, zoom changes and cursor requests
// go to its owner. GUI thread only; the items it is given are a copy that no
// other thread writes.

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class BRCompareViewItem;
class BRCompareViewItems;
class BRCompareViewOwner;
class BRCompareViewSmoothZoomLayer;
struct BRCompareViewSmoothZoomParams;
class VXCoreStackDocCtrlr;
class QAbstractButton;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class VXCoreView;
class VXCoreViewController;
class VXCoreViewLayer;

class BRCompareViewController : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t kMaxPhotos = 15;
    static constexpr float kClickZoom = 0.5f;
    static constexpr float kMaxWheelZoom = 4.0f;
    static constexpr float kWheelStep = 0.05f;

    // Per photo: its zoom, kept while the photo stays compared.
    struct LayerModel {
        VXExploreKey key;
        int32_t index = 0;
        float magnification = 0.0f; // 0: fit
        QPointF center{0.5, 0.5};   // normalized, each 0..1
        int32_t zoomState = 0;      // 0 fit, 1 click zoom, 2 zoomed beyond fit or dragged
    };

    // Neither the owner nor the buttons are owned; each may be null.
    BRCompareViewController(BRCompareViewOwner* owner, QAbstractButton* lockCheckBox,
                            QAbstractButton* syncButton);
    ~BRCompareViewController() override;

    // The grid for n photos in a view of w x h pixels (rows and columns at
    // least 1), and the frame of cell i (inset by 5 x the pixel ratio).
    static void gridFor(int32_t n, double w, double h, int32_t* rows, int32_t* columns);
    static QRectF cellFrame(int32_t i, int32_t rows, int32_t columns, double w, double h, double ratio);

    virtual void activate();
    virtual void deactivate();
    virtual void setView(VXCoreView* view);
    VXCoreView* view() const;
    bool isActive() const { return mActive; }

    // Holds the collection (a reference), lays the photos out again and
    // draws them. More than kMaxPhotos items: the first kMaxPhotos are shown.
    void setItems(BRCompareViewItems* items);
    BRCompareViewItems* items() const { return mItems; }
    void setDisplayProfile(const QString& profile);
    const QString& displayProfile() const { return mDisplayProfile; }
    void updateMasks();
    void unloadLayers();
    void setClippingMask(bool on) { mClipping = on; }
    void setFocusPeakingMask(bool on) { mFocusPeaking = on; }
    bool clippingMask() const { return mClipping; }
    bool focusPeakingMask() const { return mFocusPeaking; }

    int32_t rows() const { return mRows; }
    int32_t columns() const { return mColumns; }
    // Index of the cell under a point in view pixels; -1 outside.
    int32_t itemIndexAt(const QPointF& pixels) const;
    // Index of the current photo in display order; -1 when none.
    int32_t currentIndex() const;
    float fitMagnification() const;
    // The current photo's shown magnification (the fit while fitting); 0
    // without a current photo.
    float currentMagnification() const;
    bool hasCurrentLayer() const { return currentIndex() >= 0; }

    // Zoom of the affected photos (see lockApplies).
    void setZoomMag(float magnification, bool animated);
    void zoomFit(bool animated);
    void zoomInAtCenter(bool animated);
    void zoomOutAtCenter(bool animated);
    // Pinch zoom: the factor applies to the magnifications at the start.
    void zoomStart(float argument);
    void scaleItems(float factor);
    void zoomEnd();
    // A drag of the zoom slider: zoomStart at the press, then every moved
    // value goes to each zooming layer's stand-in (nothing is rendered),
    // and zoomEnd at the release renders each layer once.
    void setSliderZoom(float magnification);
    // The layers a pinch or slider zoom runs on (display order).
    QList<int32_t> zoomingLayers() const { return mGestureLayers; }

    // Layout and models (tests and the owner).
    int32_t layerCount() const { return int32_t(mLayers.size()); }
    QRectF layerFrame(int32_t index) const;
    const LayerModel* modelAt(int32_t index) const;
    const LayerModel* modelForKey(const VXExploreKey& key) const;
    float layerMagnification(int32_t index) const;
    float layerFitMagnification(int32_t index) const;
    // The size of the photo at index at 100 % (empty until it is loaded).
    QSizeF photoSizeAt(int32_t index) const { return photoRect(index).size(); }
    // The image last drawn for the photo at index (null when none).
    QImage renderedImage(int32_t index) const;
    int32_t renderCount() const { return mRenderCount; }
    bool lockPanZoom() const { return mLock; }

    // ---- What the smooth-zoom sublayers use (by their compare layer) ----
    VXCoreViewController* coreViewController() const { return mViewController.get(); }
    // -1 for a layer that is not one of the compare layers.
    int32_t indexOfLayer(const VXCoreViewLayer* layer) const;
    // The magnification shown (the fit while fitting), and the fit.
    float layerShownMagnification(const VXCoreViewLayer* layer) const;
    float layerFitMagnificationOf(const VXCoreViewLayer* layer) const;
    // Back to fit about the middle, drawn at once.
    void resetLayerZoom(VXCoreViewLayer* layer);
    // Both draw the layer at the magnification at once (0: fit).
    void setLayerMagnification(VXCoreViewLayer* layer, float magnification);
    void applyLayerMagnification(VXCoreViewLayer* layer, float magnification);
    QPointF layerCenter(const VXCoreViewLayer* layer) const;
    // Each coordinate clamped to 0 ... 1; not drawn.
    void setLayerCenter(VXCoreViewLayer* layer, const QPointF& center);
    // The centre (unclamped) that keeps the normalised photo point where
    // it is now when the layer goes to the magnification.
    QPointF zoomCenterAboutPoint(const VXCoreViewLayer* layer, const QPointF& point,
                                 float magnification) const;
    // Where the photo lies (view pixels) at a magnification and centre.
    QRectF layerPhotoRect(const VXCoreViewLayer* layer, float magnification, const QPointF& center) const;
    // The photo's size at 100 %.
    QSizeF layerPhotoSize(const VXCoreViewLayer* layer) const;
    // The photo drawn through its stack-document controller at a scale
    // (0 ... 1) of its size, brought from its stack's profile into the
    // display's (`displayProfile`, a profile's name; empty: sRGB); null
    // with the code in err on failure.
    static QImage renderPhoto(VXCoreStackDocCtrlr* ctrlr, const QSizeF& photoSize, float scale,
                              const QString& renderID, VXResult* err,
                              const QString& displayProfile = QString());
    // The layer's sublayer, made on first use when create is set.
    BRCompareViewSmoothZoomLayer* smoothZoomLayer(int32_t index, bool create);
    // True while a zoom animation's timer runs.
    bool isZoomAnimating() const { return mZoomTimer.isActive(); }

    // Input as the view delivers it (public for the input layer and tests).
    void mousePressEvent(QMouseEvent* event);
    void mouseMoveEvent(QMouseEvent* event);
    void mouseReleaseEvent(QMouseEvent* event);
    void mouseDoubleClickEvent(QMouseEvent* event);
    void keyPressEvent(QKeyEvent* event);
    void keyReleaseEvent(QKeyEvent* event);
    void wheelEvent(QWheelEvent* event);
    void viewDidResize();

public slots:
    void setBackgroundColor(const QColor& color);
    void onLockPanZoomCheckBox(bool on);
    void onSyncButton();
    // One tick of the running zoom animations.
    void onZoomToMagAnimate();

signals:
    void wheelEventSignal(QWheelEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Layer {
        std::unique_ptr<VXCoreViewLayer> layer;
        std::unique_ptr<LayerModel> model;
        QString renderID;
        float shownMagnification = 0.0f;
        QImage image; // what it drew last
    };

    void rebuildLayers();
    void renderLayer(int32_t index);
    void renderAll();
    void redraw();
    void applyZoom(int32_t index, float magnification);
    void setZoom(int32_t index, float magnification, bool animated = false);
    void setZoomAt(int32_t index, float magnification, const QPointF& pixels, bool animated = false);
    // Hands the zoom to the layer's sublayer; false when it cannot animate.
    bool animateZoom(int32_t index, float magnification, bool aboutPoint, const QPointF& point);
    // What a zoom of the photo at index starts from.
    BRCompareViewSmoothZoomParams zoomParams(int32_t index) const;
    void resetZoomLayers();
    void setZoomCursor(float magnification);
    void pan(int32_t index, double dx, double dy);
    bool lockApplies() const;
    QList<int32_t> affectedIndexes() const;
    BRCompareViewItem* itemAt(int32_t index) const;
    QRectF photoRect(int32_t index) const;
    // Where the photo at index is drawn at a magnification (view pixels),
    // about the model's centre or the one given.
    QRectF drawnRect(int32_t index, float magnification) const;
    QRectF drawnRect(int32_t index, float magnification, const QPointF& center) const;
    double pixelRatio() const;
    QSizeF viewPixels() const;
    QPointF toPixels(const QPointF& local) const;
    int32_t layerIndexAtPixels(const QPointF& pixels) const;
    void updateCursor(int32_t index);
    void toggleSpaceZoom();

    BRCompareViewOwner* mOwner;
    QPointer<VXCoreView> mView;
    std::unique_ptr<VXCoreViewController> mViewController;
    std::unique_ptr<VXCoreViewLayer> mInputLayer;
    QString mDisplayProfile;
    int32_t mRows = 0;
    int32_t mColumns = 0;
    BRCompareViewItems* mItems = nullptr; // one reference
    QList<BRCompareViewItem*> mOrdered;   // borrowed from mItems
    QColor mBackground = Qt::black;
    std::vector<Layer> mLayers;
    bool mPressed = false;
    bool mDragged = false;
    QPointF mLastPos;
    QPointF mPressPos;
    bool mSpaceRepeated = false;
    bool mSpaceHeld = false;
    bool mLock = false;
    QPointer<QAbstractButton> mLockCheckBox;
    bool mClipping = false;
    bool mFocusPeaking = false;
    bool mActive = false;
    int32_t mRenderCount = 0;
    QTimer mZoomTimer;
    QList<int32_t> mGestureLayers;
    Qt::KeyboardModifiers mEventModifiers = Qt::NoModifier;
    struct ModifierScope;
};
