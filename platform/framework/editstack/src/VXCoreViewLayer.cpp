/*
 * Base for view layers: it forwards input events to optional callbacks, keeps a list of sublayers
 * and holds one overlay image. The mutex guards only that image, not the callbacks or the sublayer
 * list.
 */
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

// Hands the image to the hook below, which by default passes it to the callback. Neither stores
// it; that takes setOverlayImage.
void VXCoreViewLayer::updateOverlayImage(const QImage& image) {
    onUpdateOverlayImage(image);
}

void VXCoreViewLayer::onUpdateOverlayImage(const QImage& image) {
    if (mOverlayCB) mOverlayCB(image);
}

void VXCoreViewLayer::addSublayer(VXCoreViewLayer* layer) {
    // Null, the layer itself and a layer already added here are ignored, so the list gets no
    // duplicates.
    if (!layer || layer == this || layer->mSuperlayer == this) return;
    layer->mSuperlayer = this;
    mSublayers.emplace_back(layer);
}

std::vector<VXCoreViewLayer*> VXCoreViewLayer::sublayers() const {
    std::vector<VXCoreViewLayer*> out;
    out.reserve(mSublayers.size());
    for (const auto& layer : mSublayers)
        out.push_back(layer.get());
    return out;
}

VXCoreViewLayer* VXCoreViewLayer::sublayerWithRenderID(const QString& id) const {
    for (const auto& layer : mSublayers)
        if (layer->renderID() == id) return layer.get();
    return nullptr;
}

void VXCoreViewLayer::clearLayerBuffers(bool all) {
    (void)all; // one buffer: the overlay
    setOverlayImage(QImage());
}

void VXCoreViewLayer::setOverlayImage(const QImage& image) {
    std::lock_guard<std::mutex> lock(mOverlayMutex);
    mOverlay = image;
}

// Returns by value, so the caller can go on using the image after the lock is released.
QImage VXCoreViewLayer::overlayImage() const {
    std::lock_guard<std::mutex> lock(mOverlayMutex);
    return mOverlay;
}

#include "vx/framework/moc_VXCoreViewLayer.cpp"
