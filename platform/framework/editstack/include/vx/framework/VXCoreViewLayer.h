#pragma once
// A tool's layer of the preview view. The view hands pointer, key and
// tablet input to the layers of its controller that are enabled, in the
// order they were added; a tool installs callbacks on its own layer and so
// receives input only while the tool manager keeps the layer enabled. A
// layer may also carry an overlay image the tool draws over the preview.
//
// The tool that makes a layer owns it; the controller only lists it and
// forgets it when the layer goes.
//
// GUI thread, except the overlay image (see setOverlayImage).

#include <QImage>
#include <QObject>
#include <QRectF>

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QPainter;
class VXCoreViewController;
class QTabletEvent;

class VXCoreViewLayer : public QObject {
    Q_OBJECT
public:
    using MouseCB = std::function<void(QMouseEvent*)>;
    using KeyCB = std::function<void(QKeyEvent*)>;
    using TabletCB = std::function<void(QTabletEvent*)>;
    using UpdateOverlayImageCB = std::function<void(const QImage&)>;

    explicit VXCoreViewLayer(QObject* parent = nullptr);
    ~VXCoreViewLayer() override;

    bool enabled() const { return mEnabled; }
    void setEnabled(bool on) { mEnabled = on; }
    bool visible() const { return mVisible; }
    virtual void setVisible(bool on);

    // A name the layer's owner gives it (how sublayers are found).
    const QString& renderID() const { return mRenderID; }
    void setRenderID(const QString& id) { mRenderID = id; }
    // A layer that may stand in for its parent during zooms.
    bool smoothZoom() const { return mSmoothZoom; }
    void setSmoothZoom(bool on) { mSmoothZoom = on; }

    // Sublayers: owned by this layer and drawn over it, in the order added,
    // while visible. Before a visible sublayer draws, the view hands it this
    // layer's overlay image (onUpdateOverlayImage) so it can make its own
    // from it; then it draws that image and paints (paintOverlay).
    void addSublayer(VXCoreViewLayer* layer);
    std::vector<VXCoreViewLayer*> sublayers() const;
    VXCoreViewLayer* sublayerWithRenderID(const QString& id) const;
    VXCoreViewLayer* superlayer() const { return mSuperlayer; }
    // Drops what the layer drew, so it shows nothing until drawn again.
    void clearLayerBuffers(bool all);

    // In device pixels of the view.
    QRectF frame() const { return mFrame; }
    void setFrame(const QRectF& frame) { mFrame = frame; }

    // Press, move, release and double-click arrive through the one mouse
    // callback with the event.
    void setMouseCB(MouseCB cb) { mMouseCB = std::move(cb); }
    void setKeyCB(KeyCB cb) { mKeyCB = std::move(cb); }
    void setTabletCB(TabletCB cb) { mTabletCB = std::move(cb); }
    void setUpdateOverlayImageCB(UpdateOverlayImageCB cb) { mOverlayCB = std::move(cb); }

    // Input from the view (only while enabled; the caller checks).
    void mouseEvent(QMouseEvent* event);
    void keyEvent(QKeyEvent* event);
    void tabletEvent(QTabletEvent* event);
    // A new overlay image for the tool to take (through its callback). The
    // view calls it with the frame it just drew beneath the layers (device
    // pixels of the view, offset 0, 0) whenever it draws a visible layer
    // that has a callback; the callback runs on the thread that draws.
    void updateOverlayImage(const QImage& image);
    bool hasUpdateOverlayImageCB() const { return bool(mOverlayCB); }
    // What updateOverlayImage does: the callback, by default. A layer class
    // that makes its overlay itself overrides it.
    virtual void onUpdateOverlayImage(const QImage& image);

    // The image the view draws over the frame, at its offset (device pixels
    // of the view); a null image draws nothing. Safe from the drawing
    // thread.
    void setOverlayImage(const QImage& image);
    QImage overlayImage() const;

    // Draws what the layer shows over the image (the view calls it for each
    // visible tool layer after the image, in local points of the view). A
    // layer that only takes input draws nothing.
    virtual void paintOverlay(QPainter& painter, const VXCoreViewController& controller) {
        (void)painter;
        (void)controller;
    }

private:
    QString mRenderID;
    bool mSmoothZoom = false;
    VXCoreViewLayer* mSuperlayer = nullptr;
    std::vector<std::unique_ptr<VXCoreViewLayer>> mSublayers;
    bool mEnabled = true;
    bool mVisible = true;
    QRectF mFrame;
    MouseCB mMouseCB;
    KeyCB mKeyCB;
    TabletCB mTabletCB;
    UpdateOverlayImageCB mOverlayCB;
    mutable std::mutex mOverlayMutex;
    QImage mOverlay;
};
