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

#include <functional>
#include <mutex>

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
    void setVisible(bool on);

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
