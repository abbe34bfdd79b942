/*
 * Shows several photos side by side in one view, each in a grid cell with its own drawing layer
 * and zoom model. setItems() fixes the order, rebuildLayers() pairs photos with layers by index,
 * and renderLayer() paints a photo into the image its layer shows. Input handlers change a model's
 * centre, magnification and zoom state and then render that layer again; while the lock applies,
 * the other photos follow the current one. Frames and drawing use device pixels, whereas mouse
 * events bring logical ones, so positions go through toPixels() first.
 */
#include "brcompareviewcontroller.h"

#include <QAbstractButton>
#include <QPointer>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "brcompareviewitem.h"
#include "brcompareviewitems.h"
#include "brcompareviewowner.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocDataProvider.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewLayer.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/widgets/VXTheme.h"

namespace {

// Takes the caller's line, since __LINE__ in here would name this function. Cancelling is no
// failure and is passed on without a log entry.
VXResult logged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, "brcompareviewcontroller.qt", line);
    return err;
}

// Halves away from zero, never below 1.
int32_t roundedAtLeastOne(double v) {
    return std::max<int32_t>(1, int32_t(std::lround(v)));
}

} // namespace

// Holds an event's modifiers while it is handled.
struct BRCompareViewController::ModifierScope {
    // The destructor resets to no modifiers and not to the earlier value, so an inner scope would
    // clear the modifiers of an outer one.
    ModifierScope(BRCompareViewController* c, Qt::KeyboardModifiers m) : controller(c) {
        controller->mEventModifiers = m;
    }
    ~ModifierScope() { controller->mEventModifiers = Qt::NoModifier; }
    BRCompareViewController* controller;
};

BRCompareViewController::BRCompareViewController(BRCompareViewOwner* owner, QAbstractButton* lockCheckBox,
                                                 QAbstractButton* syncButton)
    : mOwner(owner), mLockCheckBox(lockCheckBox) {
    mViewController = std::make_unique<VXCoreViewController>();
    mViewController->setBackgroundColor(mBackground);
    // One layer takes the view's input for every photo; the photos' layers
    // only draw.
    mInputLayer = std::make_unique<VXCoreViewLayer>();
    mInputLayer->setMouseCB([this](QMouseEvent* event) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mousePressEvent(event);
            break;
        case QEvent::MouseMove:
            mouseMoveEvent(event);
            break;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(event);
            break;
        case QEvent::MouseButtonDblClick:
            mouseDoubleClickEvent(event);
            break;
        default:
            break;
        }
    });
    mInputLayer->setKeyCB([this](QKeyEvent* event) {
        if (event->type() == QEvent::KeyPress)
            keyPressEvent(event);
        else if (event->type() == QEvent::KeyRelease)
            keyReleaseEvent(event);
    });
    mViewController->addToolLayer(mInputLayer.get(), QStringLiteral("CompareInput"));
    // The wheel arrives through the view controller's signal, not through the input layer's
    // callbacks.
    connect(mViewController.get(), &VXCoreViewController::wheelEventSignal, this,
            [this](QWheelEvent* event) { wheelEvent(event); });
    if (syncButton)
        connect(syncButton, &QAbstractButton::clicked, this, &BRCompareViewController::onSyncButton);
    if (lockCheckBox) {
        connect(lockCheckBox, &QAbstractButton::clicked, this,
                &BRCompareViewController::onLockPanZoomCheckBox);
        // A first value for the lock; activate() replaces it with the owner's setting when there
        // is an owner.
        mLock = lockCheckBox->isChecked();
    }
}

BRCompareViewController::~BRCompareViewController() {
    if (mView) {
        mView->removeEventFilter(this);
        // The view may show another controller by now, and that one must stay in place.
        if (mView->controller() == mViewController.get()) mView->setController(nullptr);
    }
    // The layers were registered with mViewController by plain pointer, so they go while it still
    // exists.
    mLayers.clear();
    if (mItems) mItems->Release();
}

// ---- Layout -----------------------------------------------------------------------------

void BRCompareViewController::gridFor(int32_t n, double w, double h, int32_t* rows, int32_t* columns) {
    int32_t r = 1;
    int32_t c = 1;
    if (n > 0 && w > 0 && h > 0) {
        // v is the side of a square cell if n squares filled the area exactly. The shorter
        // direction is rounded and the other takes the ceiling, so rows times columns is at least
        // n. Five photos in 1200 x 800 give v = 438, 800 / 438 = 1.83 and so 2 rows, then (5 + 1)
        // / 2 = 3 columns with one cell left empty.
        const double v = std::sqrt(w * h / n);
        if (h / v > w / v) {
            c = roundedAtLeastOne(w / v);
            r = std::max<int32_t>(1, (n + c - 1) / c);
        } else {
            r = roundedAtLeastOne(h / v);
            c = std::max<int32_t>(1, (n + r - 1) / r);
        }
    }
    *rows = r;
    *columns = c;
}

QRectF BRCompareViewController::cellFrame(int32_t i, int32_t rows, int32_t columns, double w, double h,
                                          double ratio) {
    if (rows < 1 || columns < 1) return {};
    // Cells fill row by row: with 3 columns, index 4 is row 1, column 1. The inset is 5 logical
    // pixels on each side, which leaves a gap of 10 between neighbours.
    const int32_t row = i / columns;
    const int32_t column = i - row * columns;
    const double cw = w / columns;
    const double ch = h / rows;
    const double inset = 5.0 * ratio;
    return QRectF(cw * column, ch * row, cw, ch).adjusted(inset, inset, -inset, -inset);
}

VXCoreView* BRCompareViewController::view() const {
    return mView.data();
}

double BRCompareViewController::pixelRatio() const {
    return mView ? mView->devicePixelRatioF() : 1.0;
}

QSizeF BRCompareViewController::viewPixels() const {
    return mView ? QSizeF(mView->size()) * pixelRatio() : QSizeF();
}

QPointF BRCompareViewController::toPixels(const QPointF& local) const {
    return local * pixelRatio();
}

void BRCompareViewController::rebuildLayers() {
    const int32_t n = std::min<int32_t>(int32_t(mOrdered.size()), kMaxPhotos);
    // Models of photos that left go with them; the others keep their zoom.
    std::vector<std::unique_ptr<LayerModel>> kept;
    for (Layer& layer : mLayers) {
        if (!layer.model) continue;
        bool stays = false;
        // The comparison uses the key stored in the model, because mOrdered already holds the new
        // photos here and the old items may be gone.
        for (int32_t i = 0; i < n && !stays; ++i)
            stays = mOrdered.at(i)->key == layer.model->key;
        if (stays) kept.push_back(std::move(layer.model));
    }
    mLayers.clear();
    mRows = mColumns = 0;
    if (n == 0) return;
    const QSizeF size = viewPixels();
    gridFor(n, size.width(), size.height(), &mRows, &mColumns);
    for (int32_t i = 0; i < n; ++i) {
        Layer layer;
        layer.layer = std::make_unique<VXCoreViewLayer>();
        layer.layer->setEnabled(true);
        layer.layer->setVisible(true);
        layer.layer->setFrame(cellFrame(i, mRows, mColumns, size.width(), size.height(), pixelRatio()));
        const VXExploreKey& key = mOrdered.at(i)->key;
        // A model that was already handed out leaves a null entry, which is skipped, so a key that
        // occurs twice does not claim the same model again.
        auto found =
            std::find_if(kept.begin(), kept.end(), [&](const auto& m) { return m && m->key == key; });
        if (found != kept.end()) {
            layer.model = std::move(*found);
        } else {
            layer.model = std::make_unique<LayerModel>();
            layer.model->key = key;
        }
        layer.model->index = i;
        // The ID names the cell, not the photo, so it changes hands when the order changes. New
        // layers have no image yet; callers follow with renderAll().
        layer.renderID = QStringLiteral("CompareLayer.%1").arg(i);
        mViewController->addToolLayer(layer.layer.get(), layer.renderID);
        mLayers.push_back(std::move(layer));
    }
}

QRectF BRCompareViewController::layerFrame(int32_t index) const {
    return index >= 0 && index < layerCount() ? mLayers[index].layer->frame() : QRectF();
}

const BRCompareViewController::LayerModel* BRCompareViewController::modelAt(int32_t index) const {
    return index >= 0 && index < layerCount() ? mLayers[index].model.get() : nullptr;
}

const BRCompareViewController::LayerModel*
BRCompareViewController::modelForKey(const VXExploreKey& key) const {
    for (const Layer& layer : mLayers)
        if (layer.model && layer.model->key == key) return layer.model.get();
    return nullptr;
}

BRCompareViewItem* BRCompareViewController::itemAt(int32_t index) const {
    // mOrdered can be longer than the layers, since photos past kMaxPhotos get none; both bounds
    // are needed.
    return index >= 0 && index < mOrdered.size() && index < layerCount() ? mOrdered.at(index) : nullptr;
}

QRectF BRCompareViewController::photoRect(int32_t index) const {
    BRCompareViewItem* item = itemAt(index);
    if (!item || !item->stackController()) return {};
    // A document size already known on the item is used first; otherwise the stack controller is
    // asked. The rectangle is the photo at 100 % with its origin at zero, and empty when there is
    // no stack controller.
    if (!item->needsDocSize()) return QRectF(0, 0, item->docWidth, item->docHeight);
    const VXRectF r = item->stackController()->filteredImageRectAt100();
    return QRectF(0, 0, r.width, r.height);
}

float BRCompareViewController::layerFitMagnification(int32_t index) const {
    const QRectF r = photoRect(index);
    const QRectF f = layerFrame(index);
    if (r.isEmpty() || f.isEmpty()) return 1.0f;
    // The tighter direction decides and the cap of 1 keeps small photos from being enlarged. A
    // 6000 x 4000 photo in a 1190 x 790 frame gives min(0.198, 0.1975) = 0.1975; a 500 x 400 one
    // gives 1.
    return float(std::min({f.width() / r.width(), f.height() / r.height(), 1.0}));
}

float BRCompareViewController::layerMagnification(int32_t index) const {
    const LayerModel* model = modelAt(index);
    // A stored 0 stands for "fit" and is worked out anew at each call, so a fitted photo follows
    // its frame through a resize while a chosen magnification stays.
    if (model && model->magnification != 0.0f) return model->magnification;
    return layerFitMagnification(index);
}

QRectF BRCompareViewController::drawnRect(int32_t index, float m) const {
    const QRectF r = photoRect(index);
    const QRectF f = layerFrame(index);
    const LayerModel* model = modelAt(index);
    if (r.isEmpty() || f.isEmpty() || !model) return {};
    // Each direction is decided by itself. A photo drawn 2000 wide with centre 0.25 in a frame
    // centred at 600 starts at 600 - 500 = 100. Centres run from 0 to 1, so a photo larger than
    // its frame can be moved until its edge lies in the frame's middle.
    const QSizeF d = r.size() * m;
    // The model's centre lies at the frame's centre; a photo smaller than
    // its frame is centred in it.
    double x = f.center().x() - d.width() * model->center.x();
    double y = f.center().y() - d.height() * model->center.y();
    if (d.width() <= f.width()) x = f.center().x() - d.width() / 2;
    if (d.height() <= f.height()) y = f.center().y() - d.height() / 2;
    return QRectF(QPointF(x, y), d);
}

// ---- Drawing ----------------------------------------------------------------------------

void BRCompareViewController::renderLayer(int32_t index) {
    BRCompareViewItem* item = itemAt(index);
    if (!item || !mView) return;
    Layer& layer = mLayers[index];
    const QRectF frame = layer.layer->frame();
    VXCoreStackDocCtrlr* ctrlr = item->stackController();
    const QRectF r = photoRect(index);
    // With nothing to draw the layer is emptied, unlike a failed render below, which leaves the
    // last picture standing.
    if (!ctrlr || r.isEmpty() || frame.isEmpty()) {
        layer.layer->setOverlayImage(QImage());
        layer.image = QImage();
        return;
    }
    const float m = layerMagnification(index);
    layer.shownMagnification = m;
    // The photo is rendered at no more than 100 %; beyond that the painter enlarges it. At m = 2
    // the request has scale 1 and drawImage() stretches the result to twice its size. The lower
    // bound keeps the scale above zero.
    const float scale = std::clamp(m, 1e-4f, 1.0f);
    auto* provider = new VXCoreStackDocDataProvider(ctrlr);
    // The request covers the whole photo, not just the part in the cell, because drawnRect()
    // places the whole photo and the image's edges cut it off.
    provider->setImageRect(VXRectF{0, 0, float(r.width()), float(r.height())});
    VXCoreStackCreateImageParams request(scale, layer.renderID);
    VXCoreImage* core = nullptr;
    const VXResult err = provider->createImage(request, &core);
    provider->Release();
    if (err || !core) {
        // The layer keeps what it showed.
        if (core) core->Release();
        logged(err ? err : kVXErrNullObject, __LINE__);
        return;
    }
    QImage pixels = VXQtImageUtils::createQImageFromVXImage(core->vxImage());
    core->Release();
    if (pixels.isNull()) return;
    ++mRenderCount;
    // Clipping wins when both are asked for.
    if (mClipping)
        pixels = VXCoreViewController::compose(pixels, QImage(), VXCoreViewController::kMaskDisplayClipping,
                                               VXCoreViewController::kMaskStyleGray);
    else if (mFocusPeaking)
        pixels =
            VXCoreViewController::compose(pixels, QImage(), VXCoreViewController::kMaskDisplayFocusPeaking,
                                          VXCoreViewController::kMaskStyleGray);

    // The cell is the frame widened to whole pixels. The picture has its own origin there, hence
    // the translation of the drawn rectangle.
    const QRect cell = frame.toAlignedRect();
    QImage out(cell.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QRectF drawn = drawnRect(index, m).translated(-cell.topLeft());
    {
        // The block ends the painter before the image is shared with the layer.
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(drawn, pixels);
        if (item->current) {
            const double width = 6.0 * pixelRatio();
            QColor accent = VXTheme::ACCENT_COLOR.isValid() ? VXTheme::ACCENT_COLOR : QColor(0, 153, 255);
            p.setPen(QPen(accent, width));
            p.setBrush(Qt::NoBrush);
            // A zoomed photo reaches beyond its cell, so the outline is cut to the cell first. It
            // is then drawn in by half the pen so that the full stroke shows: at a pixel ratio of
            // 2 the pen is 12 wide and the rectangle shrinks by 6 on each side.
            const QRectF outline = drawn.intersected(QRectF(QPointF(0, 0), QSizeF(cell.size())));
            p.drawRect(outline.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        }
    }
    // The image covers just the cell, so its offset carries the cell's place in the view.
    out.setOffset(cell.topLeft());
    layer.image = out;
    layer.layer->setOverlayImage(out);
}

void BRCompareViewController::renderAll() {
    for (int32_t i = 0; i < layerCount(); ++i)
        renderLayer(i);
}

void BRCompareViewController::redraw() {
    if (mView) mView->setNeedsDisplay(false);
}

QImage BRCompareViewController::renderedImage(int32_t index) const {
    return index >= 0 && index < layerCount() ? mLayers[index].image : QImage();
}

// ---- Life ---------------------------------------------------------------------------------

void BRCompareViewController::setView(VXCoreView* view) {
    // Moves the resize filter from the old view to the new one. The controller is not put on the
    // new view here; activate() does that.
    if (mView == view) return;
    if (mView) {
        mView->removeEventFilter(this);
        if (mView->controller() == mViewController.get()) mView->setController(nullptr);
    }
    mView = view;
    if (mView) mView->installEventFilter(this);
    setBackgroundColor(mBackground);
}

void BRCompareViewController::activate() {
    if (mOwner) mLock = mOwner->lockPanZoomSetting();
    // setChecked() does not emit clicked(), so onLockPanZoomCheckBox() does not run and the
    // setting is not written back.
    if (mLockCheckBox) mLockCheckBox->setChecked(mLock);
    mActive = true;
    // Rebuilding also undoes deactivate(), since the new layers start out visible and enabled.
    rebuildLayers();
    if (mView) mView->setController(mViewController.get());
    setBackgroundColor(mBackground);
    renderAll();
    redraw();
}

void BRCompareViewController::deactivate() {
    mActive = false;
    // The layers are hidden and not destroyed: their models hold each photo's zoom, which the next
    // activate() takes over for photos still shown.
    for (Layer& layer : mLayers) {
        layer.layer->setVisible(false);
        layer.layer->setEnabled(false);
    }
    if (mView && mView->controller() == mViewController.get()) mView->setController(nullptr);
    VXLogUTF8("BRCompareViewController::deactivate>\n");
}

void BRCompareViewController::setItems(BRCompareViewItems* items) {
    // The new reference is taken before the old one is dropped, so passing the same set again
    // cannot destroy it in between.
    if (items) items->AddRef();
    if (mItems) mItems->Release();
    mItems = items;
    // These are plain pointers into the set and must be replaced together with mItems.
    mOrdered = mItems ? mItems->itemsByPosition() : QList<BRCompareViewItem*>();
    rebuildLayers();
    renderAll();
    redraw();
}

void BRCompareViewController::setDisplayProfile(const QString& profile) {
    if (profile == mDisplayProfile) return;
    mDisplayProfile = profile;
    renderAll();
    redraw();
}

void BRCompareViewController::setBackgroundColor(const QColor& color) {
    mBackground = color;
    mViewController->setBackgroundColor(color);
}

void BRCompareViewController::updateMasks() {
    // The masks are mixed into the layers' pixels, so a change of mask needs a new render and not
    // just a redraw.
    renderAll();
}

void BRCompareViewController::unloadLayers() {
    // Drops the pictures but keeps layers and zoom models; renderAll() brings the pictures back.
    for (Layer& layer : mLayers) {
        layer.layer->setOverlayImage(QImage());
        layer.image = QImage();
    }
}

void BRCompareViewController::viewDidResize() {
    if (mOrdered.isEmpty()) return;
    rebuildLayers();
    renderAll();
    redraw();
}

bool BRCompareViewController::eventFilter(QObject* watched, QEvent* event) {
    // Resizes are ignored while inactive, because activate() lays the cells out for the size it
    // finds. The event still goes on to the view.
    if (watched == mView && event->type() == QEvent::Resize && mActive) viewDidResize();
    return QObject::eventFilter(watched, event);
}

// ---- Questions ------------------------------------------------------------------------------

int32_t BRCompareViewController::itemIndexAt(const QPointF& pixels) const {
    // Whole cells count, without their inset. In 1200 x 800 with 2 rows and 3 columns, the point
    // (450, 500) is row 1, column 1 and so index 4. The column needs its own check: x = 1200 gives
    // column 3, which would otherwise be taken for the next row's first cell. The result can still
    // name an empty cell or one below the grid; layerIndexAtPixels() turns those into -1.
    if (!mView || mRows <= 0 || mColumns <= 0 || pixels.x() <= 0 || pixels.y() <= 0) return -1;
    const QSizeF size = viewPixels();
    const int32_t row = int32_t(pixels.y() / (size.height() / mRows));
    const int32_t column = int32_t(pixels.x() / (size.width() / mColumns));
    if (column >= mColumns) return -1;
    return mColumns * row + column;
}

int32_t BRCompareViewController::layerIndexAtPixels(const QPointF& pixels) const {
    const int32_t i = itemIndexAt(pixels);
    return i >= 0 && i < layerCount() ? i : -1;
}

int32_t BRCompareViewController::currentIndex() const {
    // Looks just at photos that have a layer, so the answer can index mLayers; a current photo
    // past kMaxPhotos gives -1.
    for (int32_t i = 0; i < layerCount(); ++i)
        if (mOrdered.at(i)->current) return i;
    return -1;
}

float BRCompareViewController::fitMagnification() const {
    const int32_t i = currentIndex();
    return i < 0 ? 1.0f : layerFitMagnification(i);
}

float BRCompareViewController::currentMagnification() const {
    const int32_t i = currentIndex();
    return i < 0 ? 0.0f : layerMagnification(i);
}

// ---- Zoom ---------------------------------------------------------------------------------

bool BRCompareViewController::lockApplies() const {
    // The modifiers of the event being handled, else those held now.
    const bool shift = (QGuiApplication::keyboardModifiers() | mEventModifiers) & Qt::ShiftModifier;
    // Shift reverses the lock for as long as it is held: with the lock on it frees the current
    // photo, with the lock off it takes the others along.
    return mLock != shift;
}

QList<int32_t> BRCompareViewController::affectedIndexes() const {
    // The current photo is included even if its layer is off. With no current photo and no lock
    // the list is empty, and the zoom commands do nothing.
    QList<int32_t> out;
    const int32_t current = currentIndex();
    const bool all = lockApplies();
    for (int32_t i = 0; i < layerCount(); ++i)
        if (i == current || (all && mLayers[i].layer->enabled() && mLayers[i].layer->visible())) out << i;
    return out;
}

void BRCompareViewController::applyZoom(int32_t index, float m) {
    LayerModel* model = mLayers[index].model.get();
    if (!model) return;
    // Fitting forgets an earlier pan, so the next zoom starts from the middle.
    if (m == 0.0f) model->center = QPointF(0.5, 0.5);
    model->magnification = m;
    const float fit = layerFitMagnification(index);
    // State 1 is the click zoom, 2 another magnification above fit, 0 the rest. With a fit of 0.2,
    // m = 0.5 gives 2 while m = 0 and m = 0.1 give 0. The click zoom is tested first, so it gives
    // 1 even where the fit is just as large. Callers that need another state must set it after
    // this call.
    model->zoomState = m == kClickZoom ? 1 : (m > fit ? 2 : 0);
    renderLayer(index);
    redraw();
    // The owner gets the magnification in effect, so a fitted photo reports its real value and not
    // 0.
    if (mOwner) mOwner->onZoomChanged(layerMagnification(index));
}

void BRCompareViewController::setZoom(int32_t index, float m) {
    if (index < 0 || index >= layerCount()) return;
    applyZoom(index, m);
    if (mOwner) {
        if (m < kClickZoom)
            mOwner->setZoomInCursor();
        else
            mOwner->setPanCursor();
    }
}

void BRCompareViewController::setZoomAt(int32_t index, float m, const QPointF& pixels) {
    if (index < 0 || index >= layerCount()) return;
    LayerModel* model = mLayers[index].model.get();
    // Must be measured before setZoom() changes the magnification, since it tells which part of
    // the photo lies under the pointer.
    const QRectF before = drawnRect(index, layerMagnification(index));
    if (model && !before.isEmpty()) {
        // The point under the pointer stays where it is.
        const QPointF u((pixels.x() - before.x()) / before.width(),
                        (pixels.y() - before.y()) / before.height());
        const QRectF r = photoRect(index);
        const QPointF c = layerFrame(index).center();
        const QSizeF d = r.size() * m;
        // A photo 4000 wide shown at 0.25 in a frame centred at 600 starts at 100, so a pointer at
        // 350 is at u = 0.25. For m = 1 the centre becomes 0.25 + 250 / 4000 = 0.3125, the photo
        // starts at 600 - 1250 = -650, and its quarter point is at 350 again. m must not be 0,
        // because the new size divides here. Near the photo's edges the clamp can shift the point.
        model->center = QPointF(std::clamp(u.x() - (pixels.x() - c.x()) / d.width(), 0.0, 1.0),
                                std::clamp(u.y() - (pixels.y() - c.y()) / d.height(), 0.0, 1.0));
    }
    setZoom(index, m);
}

void BRCompareViewController::pan(int32_t index, double dx, double dy) {
    LayerModel* model = index >= 0 && index < layerCount() ? mLayers[index].model.get() : nullptr;
    if (!model) return;
    const QRectF d = drawnRect(index, layerMagnification(index));
    if (d.isEmpty()) return;
    // Moving the photo right shows more of its left part, so the centre goes down: 200 pixels on a
    // photo drawn 4000 wide take 0.05 off. Redrawing the view is left to the caller.
    model->center = QPointF(std::clamp(model->center.x() - dx / d.width(), 0.0, 1.0),
                            std::clamp(model->center.y() - dy / d.height(), 0.0, 1.0));
    renderLayer(index);
}

void BRCompareViewController::setZoomMag(float m, bool animated) {
    (void)animated;
    for (int32_t i : affectedIndexes())
        setZoom(i, m);
}

void BRCompareViewController::zoomFit(bool animated) {
    (void)animated;
    for (int32_t i : affectedIndexes()) {
        mLayers[i].model->center = QPointF(0.5, 0.5);
        setZoom(i, 0.0f);
    }
}

void BRCompareViewController::zoomInAtCenter(bool animated) {
    (void)animated;
    // Photos step from their own magnification, so those with different zooms are not forced to
    // the same one.
    for (int32_t i : affectedIndexes())
        setZoom(i, VXCoreViewController::nextZoomStop(layerMagnification(i)));
}

void BRCompareViewController::zoomOutAtCenter(bool animated) {
    (void)animated;
    for (int32_t i : affectedIndexes())
        setZoom(i, VXCoreViewController::previousZoomStop(layerMagnification(i)));
}

void BRCompareViewController::zoomStart(float argument) {
    (void)argument;
    // Fixes both the photos that take part and their magnifications for the whole gesture, so
    // pressing Shift midway changes nothing.
    mGestureStart.clear();
    for (int32_t i : affectedIndexes())
        mGestureStart.insert(i, layerMagnification(i));
}

void BRCompareViewController::scaleItems(float factor) {
    // The factor is relative to the gesture's start, not to the previous step: from 0.5, factors
    // 1.5 and then 2 give 0.75 and then 1.0. Without zoomStart() the map is empty and nothing
    // happens.
    for (auto it = mGestureStart.cbegin(); it != mGestureStart.cend(); ++it) {
        const int32_t i = it.key();
        // The layers may have been rebuilt with fewer photos since the gesture began.
        if (i >= layerCount()) continue;
        // A photo may shrink to 0.25 or to its fit, whichever is smaller: a fit of 0.1 allows 0.1,
        // a fit of 0.6 allows 0.25.
        const float low = std::min(layerFitMagnification(i), 0.25f);
        setZoom(i, std::clamp(it.value() * factor, low, kMaxWheelZoom));
    }
}

void BRCompareViewController::zoomEnd() {
    mGestureStart.clear();
    redraw();
}

void BRCompareViewController::onLockPanZoomCheckBox(bool on) {
    mLock = on;
    if (mOwner) mOwner->setLockPanZoomSetting(on);
    // Gives the keyboard back to the view; a focused check box would take the next Space as a
    // click on itself.
    if (mView) mView->setFocus();
}

void BRCompareViewController::onSyncButton() {
    const int32_t current = currentIndex();
    if (current < 0) return;
    const LayerModel from = *mLayers[current].model;
    for (int32_t i = 0; i < layerCount(); ++i) {
        if (i == current || !mLayers[i].layer->enabled() || !mLayers[i].layer->visible()) continue;
        LayerModel* model = mLayers[i].model.get();
        model->center = from.center;
        // A magnification of 0 is passed on as it is, so a fitted current photo makes the others
        // fit their own frames instead of copying its number.
        applyZoom(i, from.magnification);
        // applyZoom() judges the state by that photo's own fit. At 0.5 a photo with fit 0.6 would
        // get 0 while the current one with fit 0.2 has 2, and dragging would then treat them
        // differently.
        model->zoomState = from.zoomState;
    }
}

// ---- Input --------------------------------------------------------------------------------

void BRCompareViewController::updateCursor(int32_t index) {
    if (!mOwner) return;
    if (index < 0 || !modelAt(index) || modelAt(index)->zoomState == 0)
        mOwner->setZoomInCursor();
    else
        mOwner->setPanCursor();
}

void BRCompareViewController::mousePressEvent(QMouseEvent* event) {
    const ModifierScope scope(this, event->modifiers());
    mPressed = true;
    mDragged = false;
    mPressPos = mLastPos = event->localPos();
    if (mOwner) mOwner->onMousePress(event);
}

void BRCompareViewController::mouseMoveEvent(QMouseEvent* event) {
    const ModifierScope scope(this, event->modifiers());
    const int32_t current = currentIndex();
    if (!mPressed) {
        const int32_t under = layerIndexAtPixels(toPixels(event->localPos()));
        if (under >= 0 && under == current)
            updateCursor(current);
        else if (mOwner)
            mOwner->setArrowCursor();
        return;
    }
    // mLastPos stays put for small moves, so they add up: with a distance of 10, three moves of 4
    // along one axis do nothing until the third, which pans by 12.
    if ((event->localPos() - mLastPos).manhattanLength() < QApplication::startDragDistance()) return;
    // The press position is tested and not the present one, so a drag begun on the current photo
    // goes on outside its cell.
    if (current < 0 || layerIndexAtPixels(toPixels(mPressPos)) != current) return;
    mDragged = true;
    const QPointF delta = toPixels(event->localPos()) - toPixels(mLastPos);
    mLastPos = event->localPos();
    if (delta.isNull()) {
        redraw();
        return;
    }
    LayerModel* model = mLayers[current].model.get();
    if (model->zoomState == 1 || model->zoomState == 2) {
        // State 2 makes the release end the drag instead of fitting the photo. A fitted photo, in
        // state 0, is not panned.
        model->zoomState = 2;
        pan(current, delta.x(), delta.y());
        if (lockApplies()) {
            const float m = layerMagnification(current);
            for (int32_t i = 0; i < layerCount(); ++i) {
                if (i == current || !mLayers[i].layer->enabled() || !mLayers[i].layer->visible()) continue;
                mLayers[i].model->zoomState = model->zoomState;
                if (layerMagnification(i) != m) applyZoom(i, m);
                // Set again because applyZoom() may have worked out another state from this
                // photo's fit.
                mLayers[i].model->zoomState = model->zoomState;
                pan(i, delta.x(), delta.y());
            }
        }
    }
    redraw();
}

void BRCompareViewController::mouseReleaseEvent(QMouseEvent* event) {
    const ModifierScope scope(this, event->modifiers());
    const int32_t current = currentIndex();
    const int32_t pressedOn = layerIndexAtPixels(toPixels(mPressPos));
    if (mPressed && current >= 0 && pressedOn == current) {
        LayerModel* model = mLayers[current].model.get();
        const bool all = lockApplies();
        // Kept as a copy, since the zoom calls below change the model's state.
        const int32_t state = model->zoomState;
        if (state == 0 && !mDragged) {
            // Without a drag mLastPos is still the press position, so a small slip of the hand
            // does not move the zoom point.
            const QPointF at = toPixels(mLastPos);
            const QRectF before = drawnRect(current, layerMagnification(current));
            // Taken before setZoomAt() enlarges the current photo; the loop needs the place that
            // was clicked.
            const QPointF u = before.isEmpty() ? QPointF(0.5, 0.5)
                                               : QPointF((at.x() - before.x()) / before.width(),
                                                         (at.y() - before.y()) / before.height());
            setZoomAt(current, kClickZoom, at);
            if (all) {
                for (int32_t i = 0; i < layerCount(); ++i) {
                    if (i == current || !mLayers[i].layer->enabled()) continue;
                    // The same place of each photo comes under the pointer's
                    // place in its own frame.
                    const QRectF d = drawnRect(i, layerMagnification(i));
                    // With u = (0.25, 0.5), a photo drawn at (700, 100) in 400 x 300 is zoomed
                    // about (800, 250).
                    setZoomAt(i, kClickZoom, d.topLeft() + QPointF(u.x() * d.width(), u.y() * d.height()));
                }
            }
        } else if (state == 1 && !mDragged) {
            model->center = QPointF(0.5, 0.5);
            setZoom(current, 0.0f);
            if (all) {
                for (int32_t i = 0; i < layerCount(); ++i) {
                    if (i == current || !mLayers[i].layer->enabled()) continue;
                    mLayers[i].model->center = model->center;
                    setZoom(i, 0.0f);
                }
            }
        } else if (state == 2) {
            // Ends a drag or a free zoom without changing the magnification. After a wheel zoom
            // the first click therefore just settles the state to 1, and the next one goes back to
            // fit.
            model->zoomState = 1;
            if (all) {
                const float m = layerMagnification(current);
                for (int32_t i = 0; i < layerCount(); ++i) {
                    if (i == current || !mLayers[i].layer->enabled()) continue;
                    setZoom(i, m);
                    // setZoom() gives state 2 for a magnification above fit other than the click
                    // zoom, so 1 is set after it, to match the current photo.
                    mLayers[i].model->zoomState = 1;
                }
            }
        }
        if (mOwner) mOwner->updateTitle();
    } else {
        if (pressedOn >= 0 && pressedOn != current) updateCursor(pressedOn);
        // Reached when the press was not on the current photo. A release that belongs to the
        // current photo is handled above, and the owner just updates its title.
        if (mOwner) mOwner->onMouseRelease(event);
    }
    mPressed = false;
    mDragged = false;
}

void BRCompareViewController::mouseDoubleClickEvent(QMouseEvent* event) {
    if (mOwner) mOwner->onMouseDoubleClick(event);
}

void BRCompareViewController::toggleSpaceZoom() {
    // Needs a current photo; both key handlers check for one before calling.
    const int32_t current = currentIndex();
    LayerModel* model = mLayers[current].model.get();
    model->center = QPointF(0.5, 0.5);
    // Decided once from the current photo, before setZoom() changes its state, so the others
    // follow its direction whatever their own zoom.
    const float m = model->zoomState == 0 ? kClickZoom : 0.0f;
    setZoom(current, m);
    if (lockApplies()) {
        for (int32_t i = 0; i < layerCount(); ++i) {
            if (i == current || !mLayers[i].layer->enabled()) continue;
            mLayers[i].model->center = model->center;
            setZoom(i, m);
        }
    }
}

void BRCompareViewController::keyPressEvent(QKeyEvent* event) {
    const ModifierScope scope(this, event->modifiers());
    if (event->key() == Qt::Key_Space) {
        mSpaceHeld = true;
        const int32_t current = currentIndex();
        if (current >= 0 && mLayers[current].layer->enabled() &&
            QGuiApplication::mouseButtons() == Qt::NoButton) {
            // The first press toggles; repeats merely record that the key is being held. A short
            // tap thus leaves the new zoom in place, while a held key is toggled back on release.
            if (!event->isAutoRepeat())
                toggleSpaceZoom();
            else
                mSpaceRepeated = true;
        }
        return;
    }
    if (mOwner) mOwner->onKeyPress(event);
}

void BRCompareViewController::keyReleaseEvent(QKeyEvent* event) {
    const ModifierScope scope(this, event->modifiers());
    if (event->key() == Qt::Key_Space) {
        // Key repeat can deliver releases too; those are marked as repeats and do not count as
        // letting go.
        if (!event->isAutoRepeat()) mSpaceHeld = false;
        const int32_t current = currentIndex();
        if (current >= 0 && mLayers[current].layer->enabled() &&
            QGuiApplication::mouseButtons() == Qt::NoButton && mSpaceRepeated) {
            // A held Space shows the other zoom only while it is down.
            if (!event->isAutoRepeat()) {
                toggleSpaceZoom();
                mSpaceRepeated = false;
            }
        }
        return;
    }
    if (mOwner) mOwner->onKeyRelease(event);
}

void BRCompareViewController::wheelEvent(QWheelEvent* event) {
    const ModifierScope scope(this, event->modifiers());
    // Listeners get the event first, whether or not it leads to a zoom here.
    emit wheelEventSignal(event);
    // The wheel zooms just when the owner's setting is 1; otherwise the event is left unaccepted
    // by this handler.
    if (!mOwner || mOwner->scrollingControls() != 1) return;
    const QPoint delta = event->angleDelta();
    if (delta.y() == 0 || std::abs(delta.x()) > std::abs(delta.y())) return;
    // Trackpads report a scroll's phases; a wheel has none.
    if (event->phase() != Qt::NoScrollPhase && event->phase() != Qt::ScrollUpdate) return;
    // The direction alone counts: a large delta and a small one give the same step.
    const float step = delta.y() > 0 ? kWheelStep : -kWheelStep;
    if (currentIndex() < 0) return;
    for (int32_t i : affectedIndexes()) {
        const float low = std::min(layerFitMagnification(i), 0.25f);
        // The step is added to the magnification in effect, so a fitted photo starts from its real
        // value. The lower limit is applied last and wins.
        setZoom(i, std::max(std::min(layerMagnification(i) + step, kMaxWheelZoom), low));
    }
    event->accept();
}
