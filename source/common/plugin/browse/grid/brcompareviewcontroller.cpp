/*
 * Lays the compared photos out in a grid of view layers, renders each photo into its layer, and
 * turns mouse, key and wheel input into zoom and pan. New items, activation and a resize rebuild
 * the layers and render them again; zooming and panning change a layer's model and render that
 * layer. A model holds a magnification, where 0 stands for fit, a centre in fractions of the
 * photo, and a zoom state: 0 fitted, 1 click zoom, 2 zoomed or dragged freely. Animated zooms run
 * in sublayers stepped by one shared timer. The ordered item pointers are borrowed from the item
 * list, so setItems has to be called before those items go away.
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
#include "brcompareviewsmoothzoomlayer.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocDataProvider.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewLayer.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/VXTheme.h"

namespace {

// Returns the code unchanged; a cancelled result is not logged.
VXResult controllerLogged(VXResult err, int line) {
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
    ModifierScope(BRCompareViewController* c, Qt::KeyboardModifiers m) : controller(c) {
        controller->mEventModifiers = m;
    }
    // Runs on every way out of a handler, early returns included. Otherwise the Shift of a
    // finished event would go on reversing the lock in lockApplies.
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
    // The view controller gets a plain pointer while this class owns the layer. It is added once
    // here and stays as the photo layers come and go.
    mViewController->addToolLayer(mInputLayer.get(), QStringLiteral("CompareInput"));
    connect(mViewController.get(), &VXCoreViewController::wheelEventSignal, this,
            [this](QWheelEvent* event) { wheelEvent(event); });
    if (syncButton)
        connect(syncButton, &QAbstractButton::clicked, this, &BRCompareViewController::onSyncButton);
    if (lockCheckBox) {
        // The clicked signal comes from the user and not from setChecked, so restoring the box in
        // activate does not write the setting back.
        connect(lockCheckBox, &QAbstractButton::clicked, this,
                &BRCompareViewController::onLockPanZoomCheckBox);
        mLock = lockCheckBox->isChecked();
    }
    // Each animation step starts the timer again after its work, so slow steps cannot pile up
    // timeouts.
    mZoomTimer.setSingleShot(true);
    mZoomTimer.setTimerType(Qt::PreciseTimer);
    connect(&mZoomTimer, &QTimer::timeout, this, &BRCompareViewController::onZoomToMagAnimate);
}

BRCompareViewController::~BRCompareViewController() {
    if (mView) {
        mView->removeEventFilter(this);
        // The view may have been given another controller in the meantime, and that one must stay.
        if (mView->controller() == mViewController.get()) mView->setController(nullptr);
    }
    // The zoom sublayers are reached through the photo layers, so they are reset while those still
    // exist. The item list is released last.
    resetZoomLayers();
    mLayers.clear();
    if (mItems) mItems->Release();
}

// ---- Layout -----------------------------------------------------------------------------

void BRCompareViewController::gridFor(int32_t n, double w, double h, int32_t* rows, int32_t* columns) {
    // Starts from the side v of a square cell if n of them filled the area, rounds the smaller of
    // the two counts and rounds the other up, so rows times columns is at least n. For 5 photos in
    // 1200 x 800, v is about 438; 800 / 438 rounds to 2 rows, and (5 + 1) / 2 gives 3 columns. No
    // photos or an empty area gives 1 x 1.
    int32_t r = 1;
    int32_t c = 1;
    if (n > 0 && w > 0 && h > 0) {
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

// Cells are filled row by row. In 1200 x 800 with 2 rows and 3 columns, index 4 is row 1, column
// 1: the cell starts at (400, 400), is 400 wide and high, and shrinks by 5 on each side to 390 x
// 390 at (405, 405). The inset grows with the pixel ratio, so at ratio 2 it is 10 pixels.
QRectF BRCompareViewController::cellFrame(int32_t i, int32_t rows, int32_t columns, double w, double h,
                                          double ratio) {
    if (rows < 1 || columns < 1) return {};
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

// Layer frames are in device pixels while Qt's events give logical positions. At ratio 2 the
// position (100, 50) becomes (200, 100); without this step hit tests and zoom points would be off
// on such screens.
QPointF BRCompareViewController::toPixels(const QPointF& local) const {
    return local * pixelRatio();
}

void BRCompareViewController::rebuildLayers() {
    // Photos beyond kMaxPhotos get no layer, so the layer count can be smaller than the item
    // count. That is why itemAt checks both.
    const int32_t n = std::min<int32_t>(int32_t(mOrdered.size()), kMaxPhotos);
    // Models of photos that left go with them; the others keep their zoom.
    std::vector<std::unique_ptr<LayerModel>> kept;
    for (Layer& layer : mLayers) {
        if (!layer.model) continue;
        bool stays = false;
        for (int32_t i = 0; i < n && !stays; ++i)
            stays = mOrdered.at(i)->key == layer.model->key;
        if (stays) kept.push_back(std::move(layer.model));
    }
    // A zoom in flight ends with its layers.
    mZoomTimer.stop();
    // Has to precede the clear below, since the sublayers are found through the layers.
    resetZoomLayers();
    mLayers.clear();
    mRows = mColumns = 0;
    if (n == 0) return;
    const QSizeF size = viewPixels();
    // The same rows and columns serve itemIndexAt, so the hit test and the layout cannot disagree.
    gridFor(n, size.width(), size.height(), &mRows, &mColumns);
    for (int32_t i = 0; i < n; ++i) {
        Layer layer;
        layer.layer = std::make_unique<VXCoreViewLayer>();
        layer.layer->setEnabled(true);
        layer.layer->setVisible(true);
        layer.layer->setFrame(cellFrame(i, mRows, mColumns, size.width(), size.height(), pixelRatio()));
        const VXExploreKey& key = mOrdered.at(i)->key;
        // A model that was moved out leaves a null pointer in the list, hence the check before the
        // key is compared.
        auto found =
            std::find_if(kept.begin(), kept.end(), [&](const auto& m) { return m && m->key == key; });
        if (found != kept.end()) {
            layer.model = std::move(*found);
        } else {
            layer.model = std::make_unique<LayerModel>();
            layer.model->key = key;
        }
        layer.model->index = i;
        layer.renderID = QStringLiteral("CompareLayer.%1").arg(i);
        // The view controller receives a plain pointer. Moving the Layer into the vector
        // afterwards moves the owning pointer but not the layer itself, so the address stays
        // valid.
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

// Null for an index without both an item and a layer; callers rely on this as their range check.
BRCompareViewItem* BRCompareViewController::itemAt(int32_t index) const {
    return index >= 0 && index < mOrdered.size() && index < layerCount() ? mOrdered.at(index) : nullptr;
}

// The photo's rectangle at 100 %, with its origin at zero. The item's own size wins, and the
// controller's rendered size stands in while that is unknown. Without a controller it is empty,
// which callers read as nothing to draw or zoom.
QRectF BRCompareViewController::photoRect(int32_t index) const {
    BRCompareViewItem* item = itemAt(index);
    if (!item || !item->stackController()) return {};
    if (!item->needsDocSize()) return QRectF(0, 0, item->docWidth, item->docHeight);
    const VXRectF r = item->stackController()->filteredImageRectAt100();
    return QRectF(0, 0, r.width, r.height);
}

// The largest scale at which the whole photo fits, but never above 1. A 6000 x 4000 photo in a
// 1190 x 790 frame gives the smaller of 0.198 and 0.1975, so 0.1975; a 300 x 200 photo stays at 1.
float BRCompareViewController::layerFitMagnification(int32_t index) const {
    const QRectF r = photoRect(index);
    const QRectF f = layerFrame(index);
    if (r.isEmpty() || f.isEmpty()) return 1.0f;
    return float(std::min({f.width() / r.width(), f.height() / r.height(), 1.0}));
}

// A stored 0 is resolved to the fit here, at the time of asking, so a fitted photo stays fitted
// when the view or the photo's size changes.
float BRCompareViewController::layerMagnification(int32_t index) const {
    const LayerModel* model = modelAt(index);
    if (model && model->magnification != 0.0f) return model->magnification;
    return layerFitMagnification(index);
}

QRectF BRCompareViewController::drawnRect(int32_t index, float m) const {
    const LayerModel* model = modelAt(index);
    return model ? drawnRect(index, m, model->center) : QRectF();
}

// Gives where the photo lies at magnification m, which may reach beyond the frame. At 0.5 a 6000 x
// 4000 photo measures 3000 x 2000; in a 1000 x 800 frame at the origin, a centre of (0.25, 0.5)
// puts it at x = 500 - 750 = -250 and y = 400 - 1000 = -600.
QRectF BRCompareViewController::drawnRect(int32_t index, float m, const QPointF& center) const {
    const QRectF r = photoRect(index);
    const QRectF f = layerFrame(index);
    if (r.isEmpty() || f.isEmpty() || !modelAt(index)) return {};
    const QSizeF d = r.size() * m;
    // The centre lies at the frame's centre; a photo smaller than its frame
    // is centred in it.
    double x = f.center().x() - d.width() * center.x();
    double y = f.center().y() - d.height() * center.y();
    // Decided for each axis by itself, so a photo that is wider than its frame but not as high
    // pans sideways only.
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
    // With nothing to draw the layer is emptied, unlike after a failed render further down.
    if (!ctrlr || r.isEmpty() || frame.isEmpty()) {
        layer.layer->setOverlayImage(QImage());
        layer.image = QImage();
        return;
    }
    const float m = layerMagnification(index);
    layer.shownMagnification = m;
    VXResult err = kVXNoErr;
    // Renders at 100 % at most; beyond that the painter enlarges the pixels when drawing. At 400 %
    // the photo is rendered at 1 and drawn four times as large. The lower bound keeps the scale
    // above zero.
    QImage pixels = renderPhoto(ctrlr, r.size(), std::clamp(m, 1e-4f, 1.0f), layer.renderID, &err,
                                mViewController->displayProfileName());
    if (pixels.isNull()) {
        // The layer keeps what it showed.
        controllerLogged(err ? err : kVXErrNullObject, __LINE__);
        return;
    }
    ++mRenderCount;
    // Clipping wins when both are asked for.
    if (mClipping)
        pixels = VXCoreViewController::compose(pixels, QImage(), VXCoreViewController::kMaskDisplayClipping,
                                               VXCoreViewController::kMaskStyleGray);
    else if (mFocusPeaking)
        pixels =
            VXCoreViewController::compose(pixels, QImage(), VXCoreViewController::kMaskDisplayFocusPeaking,
                                          VXCoreViewController::kMaskStyleGray);

    // The smallest whole-pixel rectangle around the frame. Drawing is relative to its corner, so
    // the photo's rectangle is shifted by it here and the image's offset puts it back at the end.
    const QRect cell = frame.toAlignedRect();
    QImage out(cell.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QRectF drawn = drawnRect(index, m).translated(-cell.topLeft());
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(drawn, pixels);
        if (item->current) {
            const double width = 6.0 * pixelRatio();
            QColor accent = VXTheme::ACCENT_COLOR.isValid() ? VXTheme::ACCENT_COLOR : QColor(0, 153, 255);
            p.setPen(QPen(accent, width));
            p.setBrush(Qt::NoBrush);
            // Cut to the cell, so the current photo's border stays in sight when the photo is
            // zoomed past its frame. Half the pen's width is then taken off each side, 3 of 6
            // pixels at ratio 1, so that the line lies inside.
            const QRectF outline = drawn.intersected(QRectF(QPointF(0, 0), QSizeF(cell.size())));
            p.drawRect(outline.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        }
    }
    out.setOffset(cell.topLeft());
    layer.image = out;
    layer.layer->setOverlayImage(out);
}

// Renders the whole photo at the given scale, converts it to the display's profile and returns it
// as a QImage. A null image means failure, and the error out-parameter is then set; callers have
// to check for it before drawing.
QImage BRCompareViewController::renderPhoto(VXCoreStackDocCtrlr* ctrlr, const QSizeF& photoSize, float scale,
                                            const QString& renderID, VXResult* err,
                                            const QString& displayProfile) {
    *err = kVXNoErr;
    if (!ctrlr || photoSize.isEmpty()) {
        *err = kVXErrNullObject;
        return {};
    }
    auto* provider = new VXCoreStackDocDataProvider(ctrlr);
    provider->setImageRect(VXRectF{0, 0, float(photoSize.width()), float(photoSize.height())});
    VXCoreStackCreateImageParams request(scale, renderID);
    VXCoreImage* core = nullptr;
    *err = provider->createImage(request, &core);
    provider->Release();
    if (*err || !core) {
        // An image can come back together with an error, so it is released on this path too.
        if (core) core->Release();
        if (!*err) *err = kVXErrNullObject;
        return {};
    }
    // The stack renders in its working space; the screen shows the
    // display's profile.
    VXImageOwner shown(VXImageRetain(core->vxImage()));
    core->Release();
    VXCoreStackCtrlr* stack = ctrlr->targetStackCtrlr();
    VXColorProfileRef from = stack ? stack->colorProfile() : nullptr;
    // Only RGB pixels with an RGB profile are converted; others are shown as they were rendered.
    if (from && VXColorProfileGetColorSpaceType(from) == kVXColorSpaceRGB &&
        VXImageGetColorSpaceType(shown.get()) == kVXColorSpaceRGB) {
        VXColorProfileOwner screen;
        // A display profile that cannot be loaded or is not RGB is dropped, and sRGB takes its
        // place below.
        if (!displayProfile.isEmpty() &&
            (VXColorProfileCreateWithName(displayProfile.toUtf8().constData(), screen.out()) != kVXNoErr ||
             VXColorProfileGetColorSpaceType(screen.get()) != kVXColorSpaceRGB))
            screen.reset();
        if (!screen) *err = VXColorProfileCreateStandard(kVXColorProfileSRGB, screen.out());
        if (!*err && !VXColorProfileEqual(from, screen.get())) {
            // A copy: the render may be one the stack keeps.
            VXImageOwner converted;
            *err = VXImageCreateCopy(shown.get(), converted.out());
            if (!*err)
                *err = VXColorProfileConvertProfile2(from, screen.get(), converted.get(), converted.get(),
                                                     VXImageGetBounds(converted.get()), 0,
                                                     kVXColorProfileIntentRelativeColorimetric);
            if (!*err) shown = std::move(converted);
        }
        // A failed conversion gives no image rather than wrong colours, and renderLayer then keeps
        // its earlier picture.
        if (*err) return {};
    }
    QImage pixels = VXQtImageUtils::createQImageFromVXImage(shown.get());
    if (pixels.isNull()) *err = kVXErrNullObject;
    return pixels;
}

void BRCompareViewController::renderAll() {
    for (int32_t i = 0; i < layerCount(); ++i)
        renderLayer(i);
}

// Only asks the view to repaint what the layers already hold; new pixels come from renderLayer.
void BRCompareViewController::redraw() {
    if (mView) mView->setNeedsDisplay(false);
}

QImage BRCompareViewController::renderedImage(int32_t index) const {
    return index >= 0 && index < layerCount() ? mLayers[index].image : QImage();
}

// ---- Life ---------------------------------------------------------------------------------

void BRCompareViewController::setView(VXCoreView* view) {
    if (mView == view) return;
    if (mView) {
        mView->removeEventFilter(this);
        if (mView->controller() == mViewController.get()) mView->setController(nullptr);
    }
    mView = view;
    // The filter is how this class learns of the view's size changes, see eventFilter.
    if (mView) mView->installEventFilter(this);
    setBackgroundColor(mBackground);
}

// Fetches the owner's lock setting, builds and fills the layers and puts this controller into the
// view. It can follow deactivate, because the rebuild replaces the layers hidden there while the
// models keep their zoom.
void BRCompareViewController::activate() {
    if (mOwner) mLock = mOwner->lockPanZoomSetting();
    if (mLockCheckBox) mLockCheckBox->setChecked(mLock);
    mActive = true;
    rebuildLayers();
    if (mView) mView->setController(mViewController.get());
    setBackgroundColor(mBackground);
    renderAll();
    redraw();
}

void BRCompareViewController::deactivate() {
    mActive = false;
    mZoomTimer.stop();
    resetZoomLayers();
    // The layers are hidden and disabled but not removed, so their models survive until the next
    // rebuild.
    for (Layer& layer : mLayers) {
        layer.layer->setVisible(false);
        layer.layer->setEnabled(false);
    }
    if (mView && mView->controller() == mViewController.get()) mView->setController(nullptr);
    VXLogUTF8("BRCompareViewController::deactivate>\n");
}

void BRCompareViewController::setItems(BRCompareViewItems* items) {
    // The new list is retained before the old one is released, so passing the same list again
    // cannot free it in between.
    if (items) items->AddRef();
    if (mItems) mItems->Release();
    mItems = items;
    // These are plain pointers into the list just retained. A null list empties them, and the
    // rebuild below then leaves no layers.
    mOrdered = mItems ? mItems->sortedItems() : QList<BRCompareViewItem*>();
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
    renderAll();
}

// Drops only the pixels. Layers and models stay, so zoom and position are not lost.
void BRCompareViewController::unloadLayers() {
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
    // Resizes are ignored while inactive, as activate rebuilds the layers for the size of that
    // moment. The event is passed on in either case.
    if (watched == mView && event->type() == QEvent::Resize && mActive) viewDidResize();
    return QObject::eventFilter(watched, event);
}

// ---- Questions ------------------------------------------------------------------------------

int32_t BRCompareViewController::itemIndexAt(const QPointF& pixels) const {
    if (!mView || mRows <= 0 || mColumns <= 0 || pixels.x() <= 0 || pixels.y() <= 0) return -1;
    const QSizeF size = viewPixels();
    const int32_t row = int32_t(pixels.y() / (size.height() / mRows));
    const int32_t column = int32_t(pixels.x() / (size.width() / mColumns));
    // A position right of the last column would otherwise count as a cell of the next row. One
    // below the last row gives an index past the grid, which layerIndexAtPixels turns down.
    if (column >= mColumns) return -1;
    return mColumns * row + column;
}

int32_t BRCompareViewController::layerIndexAtPixels(const QPointF& pixels) const {
    const int32_t i = itemIndexAt(pixels);
    return i >= 0 && i < layerCount() ? i : -1;
}

// Is -1 if no photo is current or the current one lies beyond the photos that have layers, so
// callers test it before they index a layer.
int32_t BRCompareViewController::currentIndex() const {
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
    // Shift reverses the lock for as long as it is held: locked zooming becomes single, and
    // unlocked zooming moves the photos together.
    return mLock != shift;
}

// The layers a zoom command acts on: the current photo, and with the lock in force also the others
// that are enabled and visible. Empty if no photo is current and the lock does not apply.
QList<int32_t> BRCompareViewController::affectedIndexes() const {
    QList<int32_t> out;
    const int32_t current = currentIndex();
    const bool all = lockApplies();
    for (int32_t i = 0; i < layerCount(); ++i)
        if (i == current || (all && mLayers[i].layer->enabled() && mLayers[i].layer->visible())) out << i;
    return out;
}

// Stores the magnification, derives the zoom state from it, renders the layer and reports to the
// owner. It overwrites the state, so callers that want another one have to set it afterwards. The
// index must be in range.
void BRCompareViewController::applyZoom(int32_t index, float m) {
    LayerModel* model = mLayers[index].model.get();
    if (!model) return;
    // Going to fit also forgets the position, so the next zoom starts from the photo's middle.
    if (m == 0.0f) model->center = QPointF(0.5, 0.5);
    model->magnification = m;
    const float fit = layerFitMagnification(index);
    // Apart from kClickZoom itself, which gives 1, it depends on the fit: with a fit of 0.2, a
    // magnification above 0.2 gives 2, while 0.15 or the stored 0 gives 0.
    model->zoomState = m == kClickZoom ? 1 : (m > fit ? 2 : 0);
    renderLayer(index);
    redraw();
    // Reports the magnification in effect, so the owner gets the fit's value and not the stored 0.
    if (mOwner) mOwner->onZoomChanged(layerMagnification(index));
}

void BRCompareViewController::setZoomCursor(float m) {
    if (!mOwner) return;
    if (m < kClickZoom)
        mOwner->setZoomInCursor();
    else
        mOwner->setPanCursor();
}

void BRCompareViewController::setZoom(int32_t index, float m, bool animated) {
    if (index < 0 || index >= layerCount()) return;
    // If no animation can start, for want of a view or a picture, the zoom is applied at once.
    if (!animated || !animateZoom(index, m, false, QPointF())) applyZoom(index, m);
    setZoomCursor(m);
}

void BRCompareViewController::setZoomAt(int32_t index, float m, const QPointF& pixels, bool animated) {
    if (index < 0 || index >= layerCount()) return;
    LayerModel* model = mLayers[index].model.get();
    const QRectF before = drawnRect(index, layerMagnification(index));
    if (!model || before.isEmpty()) {
        setZoom(index, m, animated);
        return;
    }
    // The point under the pointer stays where it is.
    const QPointF u((pixels.x() - before.x()) / before.width(), (pixels.y() - before.y()) / before.height());
    if (animated && animateZoom(index, m, true, u)) {
        setZoomCursor(m);
        return;
    }
    // The centre has to be worked out before the magnification changes, because
    // zoomCenterAboutPoint measures from what is drawn at present.
    const QPointF c = zoomCenterAboutPoint(mLayers[index].layer.get(), u, m);
    model->center = QPointF(std::clamp(c.x(), 0.0, 1.0), std::clamp(c.y(), 0.0, 1.0));
    setZoom(index, m);
}

// ---- Smooth zoom ----------------------------------------------------------------------

BRCompareViewSmoothZoomLayer* BRCompareViewController::smoothZoomLayer(int32_t index, bool create) {
    if (index < 0 || index >= layerCount()) return nullptr;
    VXCoreViewLayer* layer = mLayers[index].layer.get();
    auto* sublayer = qobject_cast<BRCompareViewSmoothZoomLayer*>(
        layer->sublayerWithRenderID(QString::fromLatin1(BRCompareViewSmoothZoomLayer::kRenderID)));
    if (!sublayer && create) {
        sublayer = new BRCompareViewSmoothZoomLayer();
        layer->addSublayer(sublayer);
    }
    return sublayer;
}

// Gathers what a sublayer needs to draw by itself. The index must be in range, and the source is
// null for an item without a controller, so callers check that first.
BRCompareViewSmoothZoomParams BRCompareViewController::zoomParams(int32_t index) const {
    BRCompareViewSmoothZoomParams params;
    BRCompareViewItem* item = itemAt(index);
    params.renderSource = item ? item->stackController() : nullptr;
    params.compareLayer = mLayers[index].layer.get();
    params.renderID = mLayers[index].renderID;
    params.backgroundColor = mBackground;
    params.displayProfile = mDisplayProfile;
    params.startMagnification = layerMagnification(index);
    params.fitMagnification = layerFitMagnification(index);
    return params;
}

// Starts an animated zoom and returns true, or returns false if there is nothing to animate, in
// which case the caller applies the zoom directly. The layer's model is not changed here.
bool BRCompareViewController::animateZoom(int32_t index, float m, bool aboutPoint, const QPointF& point) {
    BRCompareViewItem* item = itemAt(index);
    if (!mView || !item || !item->stackController() || photoRect(index).isEmpty()) return false;
    BRCompareViewSmoothZoomLayer* sublayer = smoothZoomLayer(index, true);
    BRCompareViewSmoothZoomParams params = zoomParams(index);
    params.magnification = m;
    params.zoomAboutPoint = aboutPoint;
    params.point = point;
    sublayer->zoomToMagnification(this, params);
    // The timer serves every layer, at 16 ms about 60 steps a second. It is left alone if running,
    // so a zoom on a further layer does not put off the next step.
    if (sublayer->isZooming() && !mZoomTimer.isActive()) mZoomTimer.start(16);
    redraw();
    return true;
}

void BRCompareViewController::onZoomToMagAnimate() {
    mZoomTimer.stop();
    bool running = false;
    for (int32_t i = 0; i < layerCount(); ++i) {
        BRCompareViewSmoothZoomLayer* sublayer = smoothZoomLayer(i, false);
        // The step stands before the running flag on purpose: the other way round, the first layer
        // still moving would keep the rest from being stepped.
        if (sublayer && sublayer->isZooming()) running = sublayer->animateStep() || running;
    }
    redraw();
    if (running) mZoomTimer.start(16);
}

void BRCompareViewController::resetZoomLayers() {
    for (int32_t i = 0; i < layerCount(); ++i)
        if (BRCompareViewSmoothZoomLayer* sublayer = smoothZoomLayer(i, false)) sublayer->reset();
}

// The sublayers know only the layer they sit on, so the functions they can call take that pointer
// and find its index here. A layer of an earlier layout gives -1, and those functions then do
// nothing or return a neutral value.
int32_t BRCompareViewController::indexOfLayer(const VXCoreViewLayer* layer) const {
    for (int32_t i = 0; i < layerCount(); ++i)
        if (mLayers[i].layer.get() == layer) return i;
    return -1;
}

float BRCompareViewController::layerShownMagnification(const VXCoreViewLayer* layer) const {
    const int32_t i = indexOfLayer(layer);
    return i < 0 ? 0.0f : layerMagnification(i);
}

float BRCompareViewController::layerFitMagnificationOf(const VXCoreViewLayer* layer) const {
    const int32_t i = indexOfLayer(layer);
    return i < 0 ? 0.0f : layerFitMagnification(i);
}

void BRCompareViewController::resetLayerZoom(VXCoreViewLayer* layer) {
    const int32_t i = indexOfLayer(layer);
    if (i < 0) return;
    mLayers[i].model->center = QPointF(0.5, 0.5);
    applyZoom(i, 0.0f);
}

void BRCompareViewController::setLayerMagnification(VXCoreViewLayer* layer, float m) {
    const int32_t i = indexOfLayer(layer);
    if (i >= 0) applyZoom(i, m);
}

void BRCompareViewController::applyLayerMagnification(VXCoreViewLayer* layer, float m) {
    const int32_t i = indexOfLayer(layer);
    if (i < 0) return;
    // A zoom that set the photo's click state before it animated keeps it
    // (a drag's end zooms the others to its magnification in click state).
    const int32_t state = mLayers[i].model->zoomState;
    applyZoom(i, m);
    // Zooming to the fit, as 0 or as its exact value, keeps the state applyZoom just set, so a
    // fitted photo does not stay marked as zoomed.
    if (state != 0 && m != 0.0f && m != layerFitMagnification(i)) mLayers[i].model->zoomState = state;
}

QPointF BRCompareViewController::layerCenter(const VXCoreViewLayer* layer) const {
    const int32_t i = indexOfLayer(layer);
    return i < 0 ? QPointF(0.5, 0.5) : mLayers[i].model->center;
}

void BRCompareViewController::setLayerCenter(VXCoreViewLayer* layer, const QPointF& c) {
    const int32_t i = indexOfLayer(layer);
    if (i >= 0) mLayers[i].model->center = QPointF(std::clamp(c.x(), 0.0, 1.0), std::clamp(c.y(), 0.0, 1.0));
}

// Finds the centre that keeps the photo's point u in place on screen at magnification m. Take a
// 6000 wide photo filling a 1200 wide frame at 0.2, and u.x = 0.25, which lies at 300. At 0.5 the
// photo is 3000 wide, so the centre is 0.25 - (300 - 600) / 3000 = 0.35; its left edge is then at
// 600 - 1050 = -450, and the point is at 300 again. The result is not clamped; setZoomAt does
// that.
QPointF BRCompareViewController::zoomCenterAboutPoint(const VXCoreViewLayer* layer, const QPointF& u,
                                                      float m) const {
    const int32_t i = indexOfLayer(layer);
    const QRectF before = i < 0 ? QRectF() : drawnRect(i, layerMagnification(i));
    const QRectF r = i < 0 ? QRectF() : photoRect(i);
    if (before.isEmpty() || r.isEmpty() || m <= 0.0f) return layerCenter(layer);
    const QPointF at(before.left() + u.x() * before.width(), before.top() + u.y() * before.height());
    const QPointF c = layerFrame(i).center();
    const QSizeF d = r.size() * m;
    return QPointF(u.x() - (at.x() - c.x()) / d.width(), u.y() - (at.y() - c.y()) / d.height());
}

QRectF BRCompareViewController::layerPhotoRect(const VXCoreViewLayer* layer, float m,
                                               const QPointF& center) const {
    const int32_t i = indexOfLayer(layer);
    return i < 0 ? QRectF() : drawnRect(i, m, center);
}

QSizeF BRCompareViewController::layerPhotoSize(const VXCoreViewLayer* layer) const {
    const int32_t i = indexOfLayer(layer);
    return i < 0 ? QSizeF() : photoRect(i).size();
}

// Moves the photo with the pointer, in device pixels: 150 to the right on a photo drawn 3000 wide
// lowers the centre by 0.05. The clamp stops the photo once its edge has reached the frame's
// middle. The caller asks for the repaint.
void BRCompareViewController::pan(int32_t index, double dx, double dy) {
    LayerModel* model = index >= 0 && index < layerCount() ? mLayers[index].model.get() : nullptr;
    if (!model) return;
    const QRectF d = drawnRect(index, layerMagnification(index));
    if (d.isEmpty()) return;
    model->center = QPointF(std::clamp(model->center.x() - dx / d.width(), 0.0, 1.0),
                            std::clamp(model->center.y() - dy / d.height(), 0.0, 1.0));
    renderLayer(index);
}

void BRCompareViewController::setZoomMag(float m, bool animated) {
    for (int32_t i : affectedIndexes())
        setZoom(i, m, animated);
}

void BRCompareViewController::zoomFit(bool animated) {
    for (int32_t i : affectedIndexes()) {
        // An animated fit moves to the middle as it ends.
        if (!animated) mLayers[i].model->center = QPointF(0.5, 0.5);
        setZoom(i, 0.0f, animated);
    }
}

// Each layer steps from its own magnification, so photos at different zooms stay different.
void BRCompareViewController::zoomInAtCenter(bool animated) {
    for (int32_t i : affectedIndexes())
        setZoom(i, VXCoreViewController::nextZoomStop(layerMagnification(i)), animated);
}

void BRCompareViewController::zoomOutAtCenter(bool animated) {
    for (int32_t i : affectedIndexes())
        setZoom(i, VXCoreViewController::previousZoomStop(layerMagnification(i)), animated);
}

void BRCompareViewController::zoomStart(float argument) {
    (void)argument;
    // A pinch follows the fingers between the fit and 400 %: the layers
    // show scaled stand-ins until it ends.
    mGestureLayers.clear();
    // The photos are chosen once, at the start. scaleItems, setSliderZoom and zoomEnd go by this
    // list, so pressing Shift in the middle of a gesture does not change which photos follow.
    for (int32_t i : affectedIndexes()) {
        BRCompareViewItem* item = itemAt(i);
        if (!mView || !item || !item->stackController()) continue;
        BRCompareViewSmoothZoomParams params = zoomParams(i);
        params.sliderZoom = true;
        if (!smoothZoomLayer(i, true)->zoomStart(this, params)) mGestureLayers << i;
    }
    redraw();
}

void BRCompareViewController::scaleItems(float factor) {
    for (int32_t i : std::as_const(mGestureLayers))
        if (BRCompareViewSmoothZoomLayer* sublayer = smoothZoomLayer(i, false))
            sublayer->setZoom(sublayer->startMagnification() * factor);
    redraw();
}

void BRCompareViewController::setSliderZoom(float m) {
    for (int32_t i : std::as_const(mGestureLayers))
        if (BRCompareViewSmoothZoomLayer* sublayer = smoothZoomLayer(i, false)) sublayer->setZoom(m);
    redraw();
}

// Lets each sublayer of the gesture finish and then empties the list, so later scale calls without
// a new zoomStart do nothing.
void BRCompareViewController::zoomEnd() {
    for (int32_t i : std::as_const(mGestureLayers))
        if (BRCompareViewSmoothZoomLayer* sublayer = smoothZoomLayer(i, false)) sublayer->zoomEnd();
    mGestureLayers.clear();
    redraw();
}

void BRCompareViewController::onLockPanZoomCheckBox(bool on) {
    mLock = on;
    if (mOwner) mOwner->setLockPanZoomSetting(on);
    // The click moved the focus to the box; the view needs it back to receive keys such as Space.
    if (mView) mView->setFocus();
}

// Gives the other visible photos the current one's position, magnification and state, whether or
// not the lock is on.
void BRCompareViewController::onSyncButton() {
    const int32_t current = currentIndex();
    if (current < 0) return;
    const LayerModel from = *mLayers[current].model;
    for (int32_t i = 0; i < layerCount(); ++i) {
        if (i == current || !mLayers[i].layer->enabled() || !mLayers[i].layer->visible()) continue;
        LayerModel* model = mLayers[i].model.get();
        // Set before applyZoom, which renders with it. A magnification of 0 brings each photo to
        // its own fit, in the middle.
        model->center = from.center;
        applyZoom(i, from.magnification);
        // Repeated after applyZoom, which sets a state by the photo's own fit.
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
    // The press position stays for the whole gesture and decides which photo it belongs to; the
    // last position moves along with the drag.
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
    // Measured from the last position used, which stays put on this return, so small movements add
    // up until they reach the drag distance.
    if ((event->localPos() - mLastPos).manhattanLength() < QApplication::startDragDistance()) return;
    if (current < 0 || layerIndexAtPixels(toPixels(mPressPos)) != current) return;
    // Set even if the photo is fitted and cannot pan, so the release does not take the gesture for
    // a click and zoom in.
    mDragged = true;
    const QPointF delta = toPixels(event->localPos()) - toPixels(mLastPos);
    mLastPos = event->localPos();
    if (delta.isNull()) {
        redraw();
        return;
    }
    LayerModel* model = mLayers[current].model.get();
    if (model->zoomState == 1 || model->zoomState == 2) {
        model->zoomState = 2;
        pan(current, delta.x(), delta.y());
        // The other photos are brought to the same magnification and then moved by the same number
        // of pixels. Their state is set again after applyZoom, which would derive it anew.
        if (lockApplies()) {
            const float m = layerMagnification(current);
            for (int32_t i = 0; i < layerCount(); ++i) {
                if (i == current || !mLayers[i].layer->enabled() || !mLayers[i].layer->visible()) continue;
                mLayers[i].model->zoomState = model->zoomState;
                if (layerMagnification(i) != m) applyZoom(i, m);
                mLayers[i].model->zoomState = model->zoomState;
                pan(i, delta.x(), delta.y());
            }
        }
    }
    redraw();
}

// Decides what the gesture was, going by the current photo's state. A click zooms in from 0 and
// back to fit from 1. From 2 the photo goes to 1 without zooming, so the next click returns it to
// fit. If the press was not on the current photo, the owner gets the event.
void BRCompareViewController::mouseReleaseEvent(QMouseEvent* event) {
    const ModifierScope scope(this, event->modifiers());
    const int32_t current = currentIndex();
    const int32_t pressedOn = layerIndexAtPixels(toPixels(mPressPos));
    if (mPressed && current >= 0 && pressedOn == current) {
        LayerModel* model = mLayers[current].model.get();
        const bool all = lockApplies();
        const int32_t state = model->zoomState;
        if (state == 0 && !mDragged) {
            const QPointF at = toPixels(mLastPos);
            const QRectF before = drawnRect(current, layerMagnification(current));
            // Taken before the zoom starts, because the other photos use the same fraction to find
            // their matching point.
            const QPointF u = before.isEmpty() ? QPointF(0.5, 0.5)
                                               : QPointF((at.x() - before.x()) / before.width(),
                                                         (at.y() - before.y()) / before.height());
            // Set before the animation begins, so that applyLayerMagnification finds it and keeps
            // it at the end.
            model->zoomState = 1;
            setZoomAt(current, kClickZoom, at, true);
            if (all) {
                for (int32_t i = 0; i < layerCount(); ++i) {
                    if (i == current || !mLayers[i].layer->enabled()) continue;
                    // The same place of each photo comes under the pointer's
                    // place in its own frame.
                    const QRectF d = drawnRect(i, layerMagnification(i));
                    mLayers[i].model->zoomState = 1;
                    setZoomAt(i, kClickZoom, d.topLeft() + QPointF(u.x() * d.width(), u.y() * d.height()),
                              true);
                }
            }
        } else if (state == 1 && !mDragged) {
            // Back to fit, animated; each layer ends about its middle.
            model->zoomState = 0;
            setZoom(current, 0.0f, true);
            if (all) {
                for (int32_t i = 0; i < layerCount(); ++i) {
                    if (i == current || !mLayers[i].layer->enabled()) continue;
                    mLayers[i].model->zoomState = 0;
                    setZoom(i, 0.0f, true);
                }
            }
        } else if (state == 2) {
            model->zoomState = 1;
            if (all) {
                const float m = layerMagnification(current);
                for (int32_t i = 0; i < layerCount(); ++i) {
                    if (i == current || !mLayers[i].layer->enabled()) continue;
                    mLayers[i].model->zoomState = 1;
                    setZoom(i, m, true);
                }
            }
        }
        if (mOwner) mOwner->updateTitle();
    } else {
        if (pressedOn >= 0 && pressedOn != current) updateCursor(pressedOn);
        if (mOwner) mOwner->onMouseRelease(event);
    }
    mPressed = false;
    mDragged = false;
}

void BRCompareViewController::mouseDoubleClickEvent(QMouseEvent* event) {
    if (mOwner) mOwner->onMouseDoubleClick(event);
}

// Switches between fit and click zoom, about the middle. It uses the current layer without
// checking the index, so both callers make sure that there is one.
void BRCompareViewController::toggleSpaceZoom() {
    const int32_t current = currentIndex();
    LayerModel* model = mLayers[current].model.get();
    model->center = QPointF(0.5, 0.5);
    // Settled before setZoom changes the state, so the other photos get the same target and not
    // one chosen anew.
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
            // The first press switches the zoom, and repeats only record that the key is being
            // held. A tap therefore keeps the new zoom, while a hold is undone in keyReleaseEvent.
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
    // Sent before any test, so listeners also hear of scrolls that do not zoom here.
    emit wheelEventSignal(event);
    if (!mOwner || mOwner->scrollingControls() != 1) return;
    const QPoint delta = event->angleDelta();
    // Mostly sideways scrolling is not meant as a zoom; with equal amounts the vertical part still
    // counts.
    if (delta.y() == 0 || std::abs(delta.x()) > std::abs(delta.y())) return;
    // Trackpads report a scroll's phases; a wheel has none.
    if (event->phase() != Qt::NoScrollPhase && event->phase() != Qt::ScrollUpdate) return;
    const float step = delta.y() > 0 ? kWheelStep : -kWheelStep;
    if (currentIndex() < 0) return;
    for (int32_t i : affectedIndexes()) {
        // The lower limit is the fit or 0.25, whichever is less: a photo with a fit of 0.1 can go
        // down to 0.1, and one with a fit of 0.6 can shrink below it to 0.25.
        const float low = std::min(layerFitMagnification(i), 0.25f);
        setZoom(i, std::max(std::min(layerMagnification(i) + step, kMaxWheelZoom), low));
    }
    event->accept();
}

#include "moc_brcompareviewcontroller.cpp"
