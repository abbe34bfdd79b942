#include "vx/framework/VXCoreViewLayer.h"

VXCoreViewLayer::VXCoreViewLayer(QObject* parent) : QObject(parent) {}

VXCoreViewLayer::~VXCoreViewLayer() = default;

void VXCoreViewLayer::setVisible(bool on) {
    mVisible = on;
}

void VXCoreViewLayer::mouseEvent(QMouseEvent* event) {
    if (mMouseCB) mMouseCB(event);
}

void VXCoreViewLayer::keyEvent(QKeyEvent* event) {
    if (mKeyCB) mKeyCB(event);
}

void VXCoreViewLayer::tabletEvent(QTabletEvent* event) {
    if (mTabletCB) mTabletCB(event);
}

void VXCoreViewLayer::updateOverlayImage(const QImage& image) {
    if (mOverlayCB) mOverlayCB(image);
}

void VXCoreViewLayer::setOverlayImage(const QImage& image) {
    std::lock_guard<std::mutex> lock(mOverlayMutex);
    mOverlay = image;
}

QImage VXCoreViewLayer::overlayImage() const {
    std::lock_guard<std::mutex> lock(mOverlayMutex);
    return mOverlay;
}
