/*
 * Turns mouse, pen and key events on a round-brush overlay into mask strokes, each recorded as one
 * undo step. Init() installs the layer whose callbacks feed the press, move and release handlers;
 * these drive beginStrokeAt(), addStrokeTo() and endStroke(), which work in image coordinates. An
 * open stroke lives in mStroke (a bundle's mask) or mLayerStroke (a layer's own mask), and dabs,
 * redraws and the end branch on which is active. Pen pressure and the mode toggles overwrite
 * mSize, mOpacity and mMode for a while, so the saved values have to be put back afterwards.
 */
#include "SXBrushToolCtrlr2.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackLayerCmd.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolNotify.h"

SXBrushToolCtrlr2::SXBrushToolCtrlr2() {
    setObjectName(QStringLiteral("SXBrushToolCtrlr2::SXBrushToolCtrlr2"));
    // On every platform: an Alt release the application never sees (the
    // user switched applications while holding it) must still end the
    // toggle.
    if (qApp) qApp->installEventFilter(this);
}

SXBrushToolCtrlr2::~SXBrushToolCtrlr2() {
    // qApp is null once the application object is gone, so a tool that outlives it skips the
    // removal.
    if (qApp) qApp->removeEventFilter(this);
}

VXResult SXBrushToolCtrlr2::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                 VXCoreViewController* controller) {
    // A base failure returns before a layer exists; roundBrush() then stays null and the overlay
    // updates do nothing.
    if (VXResult err = SXToolCtrlr2::Init(cursorChanger, host, controller)) return err;
    auto* layer = new VXCoreViewOverlayRoundBrush;
    installLayerCallbacks(layer);
    if (VXCoreViewController* c = viewController(); c && c->view()) layer->setFrame(SXToolLayerFrame(c));
    setLayer(layer, objectName().isEmpty() ? QStringLiteral("SXBrushToolCtrlr2::Init") : objectName());
    SetVisible(false);
    SetEnabled(false);
    // Must come after setLayer(): both calls reach the overlay through roundBrush(), which reads
    // the installed layer. It also picks up a tip chosen before the host was known.
    reloadBrushImage();
    updateOverlay();
    return kVXNoErr;
}

// ---- The custom tip --------------------------------------------------------------------

void SXBrushToolCtrlr2::setCustomBrushIsUser(bool user) {
    // An unchanged value returns early because reloading searches the asset collection. The three
    // tip setters each reload by themselves, so changing user flag, category and name in turn
    // looks up the mixed combinations in between too, and the last call decides the tip.
    if (user == mCustomUser) return;
    mCustomUser = user;
    reloadBrushImage();
}

void SXBrushToolCtrlr2::setCustomBrushCategory(const QString& category) {
    if (category == mCustomCategory) return;
    mCustomCategory = category;
    reloadBrushImage();
}

void SXBrushToolCtrlr2::setCustomBrushName(const QString& name) {
    if (name == mCustomName) return;
    mCustomName = name;
    reloadBrushImage();
}

QImage SXBrushToolCtrlr2::getBrushImage(KMFAssetMgr* assets, bool user, const QString& category,
                                        const QString& name) {
    // An empty name means no custom tip, so it returns a null image without logging.
    if (name.isEmpty() || !assets) return QImage();
    // Names come from brush styles and presets: they choose among the
    // collection's items and are never a path of their own.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String(".."))) {
        VXLogWithParams(kVXLogInfo, "SXBrushToolCtrlr2", kVXErrBadArgument, "brush tip name refused: %s",
                        qUtf8Printable(name));
        return QImage();
    }
    KMFAssetCollection* brushes = assets->copyCollection(KMFAssetKind::kBrushShapes);
    if (!brushes) return QImage();
    QImage image;
    if (KMFAsset* asset = brushes->itemWithCategoryCopy(category, name, user)) {
        // The picture is made while the asset is still held. The asset is released first and its
        // collection after it, and a collection that was obtained is given back whether or not the
        // item was found.
        image = asset->createStandardImage();
        asset->Release();
    }
    assets->releaseCollection(KMFAssetKind::kBrushShapes, brushes);
    if (image.isNull())
        VXLogWithParams(kVXLogInfo, "SXBrushToolCtrlr2", kVXErrFileNotFound, "no brush tip \"%s\" in \"%s\"",
                        qUtf8Printable(name), qUtf8Printable(category));
    return image;
}

// A failed lookup stores a null image and still hands it to the overlay, so the previous tip does
// not linger there.
void SXBrushToolCtrlr2::reloadBrushImage() {
    KMFHost* host = GetHost();
    mBrushImage =
        getBrushImage(host ? host->assetManager() : nullptr, mCustomUser, mCustomCategory, mCustomName);
    if (VXCoreViewOverlayRoundBrush* b = roundBrush()) {
        b->setBrushImage(mBrushImage);
        if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
    }
}

void SXBrushToolCtrlr2::installLayerCallbacks(VXCoreViewLayer* layer) {
    layer->setMouseCB([this](QMouseEvent* e) {
        if (!e) return;
        // The pointer is moved before the handler runs and for mouse events of other types too, so
        // the drawn brush follows the mouse even when no stroke is open.
        if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->setPointer(e->localPos(), true);
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            mousePress(e);
            break;
        case QEvent::MouseMove:
            mouseMove(e);
            break;
        case QEvent::MouseButtonRelease:
            mouseRelease(e);
            break;
        default:
            break;
        }
        if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
    });
    layer->setTabletCB([this](QTabletEvent* e) {
        if (!e) return;
        if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->setPointer(e->posF(), true);
        switch (e->type()) {
        case QEvent::TabletPress:
            tabletPress(e);
            break;
        case QEvent::TabletMove:
            tabletMove(e);
            break;
        case QEvent::TabletRelease:
            tabletRelease(e);
            break;
        default:
            // Other tablet events leave here without being accepted or causing a redraw, though
            // the pointer position above has been updated.
            return;
        }
        // Qt makes a mouse event out of a tablet event that nobody accepts. Accepting it keeps one
        // pen action from arriving a second time through the mouse handlers.
        e->accept();
        if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
    });
    layer->setKeyCB([this](QKeyEvent* e) {
        if (!e) return;
        if (e->type() == QEvent::KeyPress)
            keyPress(e);
        else if (e->type() == QEvent::KeyRelease)
            keyRelease(e);
    });
}

VXCoreViewOverlayRoundBrush* SXBrushToolCtrlr2::roundBrush() const {
    // Null before Init() has installed the layer, or if the layer is of another type, so callers
    // test the result.
    return qobject_cast<VXCoreViewOverlayRoundBrush*>(layer());
}

void SXBrushToolCtrlr2::UpdateCursor() {
    // The overlay draws the brush in place of the pointer.
    if (KMFCursorChanger* c = cursorChanger(); c && IsEnabled()) c->SetBlankCursor();
}

QObject* SXBrushToolCtrlr2::UndoStack() const {
    return mUndoStack.data();
}

void SXBrushToolCtrlr2::setUndoStack(KMFUndoStack* stack) {
    mUndoStack = stack;
}

void SXBrushToolCtrlr2::OrderOut() {
    // Leaving mid-stroke keeps the stroke as its own step.
    if (strokeOpen()) endStroke();
    mAltFromPress = false;
    if (mAltToggle) endToggle(false);
    if (mEraserToggle) endToggle(true);
    if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->setPointer(QPointF(), false);
    SXToolCtrlr2::OrderOut();
}

bool SXBrushToolCtrlr2::eventFilter(QObject* watched, QEvent* event) {
    // Only the Alt toggle ends here; the eraser toggle waits for the pen's release or for
    // OrderOut(). The event itself goes on to the base class, so other receivers still get it.
    if (event && event->type() == QEvent::ApplicationDeactivate && mAltToggle) endToggle(false);
    return SXToolCtrlr2::eventFilter(watched, event);
}

// ---- Parameters ----------------------------------------------------------------------

void SXBrushToolCtrlr2::setSize(int32_t size) {
    // mSizeLimit is normally kMaximumSize, but while a pen stroke has pressure on size it is the
    // size at pen down. A request for 400 during a stroke begun at 150 therefore gives 150.
    mSize = std::clamp(size, 1, mSizeLimit);
    updateOverlay();
}

void SXBrushToolCtrlr2::setFeather(int32_t percent) {
    mFeather = std::clamp(percent, 0, 100);
    updateOverlay();
}

void SXBrushToolCtrlr2::setOpacity(float percent) {
    // std::clamp would pass a NaN through, because its comparisons are false for it. Values that
    // are not finite become full opacity instead.
    mOpacity = std::isfinite(percent) ? std::clamp(percent, 0.0f, 100.0f) : 100.0f;
}

void SXBrushToolCtrlr2::setSpacing(bool on, int32_t percent) {
    mSpacingOn = on;
    // Zero is kept even when spacing is on; addStrokeTo() then falls back to its default step.
    mSpacing = std::clamp(percent, 0, 1000);
}

uint32_t SXBrushToolCtrlr2::codeOfMode(int32_t mode) {
    switch (mode) {
    case 0:
        return kVXBrushModeOut;
    case 1:
        return kVXBrushModeIn;
    case 2:
        return kVXBrushModeErase;
    default:
        return 0;
    }
}

int32_t SXBrushToolCtrlr2::modeOfCode(uint32_t code) {
    // Searches codeOfMode() backwards, so the two mappings cannot drift apart. An unknown code
    // falls back to mode 0.
    for (int32_t m = 0; m < 3; ++m)
        if (codeOfMode(m) == code) return m;
    return 0;
}

uint32_t SXBrushToolCtrlr2::modeCode() const {
    return codeOfMode(mMode);
}

void SXBrushToolCtrlr2::setModeIndex(int32_t mode) {
    mMode = mode >= 0 && mode <= 2 ? mode : 0;
    updateOverlay();
    updateOptionsBarMode();
}

void SXBrushToolCtrlr2::setModeByCode(uint32_t code) {
    setModeIndex(modeOfCode(code));
}

int32_t SXBrushToolCtrlr2::modeIndicator() const {
    return mMode == 1 ? 2 : mMode == 2 ? 0 : 1;
}

void SXBrushToolCtrlr2::updateOverlay() {
    VXCoreViewOverlayRoundBrush* b = roundBrush();
    if (!b) return;
    // mSize is a diameter, and feather moves the inner radius inwards from the outer one. Size 150
    // with feather 40 gives an outer radius of 75 and an inner one of 45; feather 100 brings the
    // inner radius to 0.
    const float outer = float(mSize) * 0.5f;
    b->setRadii(outer - float(mFeather) / 100.0f * outer, outer);
    b->setModeIndicator(modeIndicator());
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
}

double SXBrushToolCtrlr2::sanitisedPressure(double pressure) {
    // NaN has to be caught before the clamp, which would return it unchanged and spoil the size
    // and opacity worked out from it.
    if (std::isnan(pressure)) return 1.0;
    return std::clamp(pressure, 0.0, 1.0);
}

// ---- Toggles ---------------------------------------------------------------------------

void SXBrushToolCtrlr2::beginToggle(bool eraser) {
    // The mode is saved only by the first of two overlapping toggles. If the second saved it too,
    // it would record the swapped mode, and ending both would leave the tool in it.
    if (!mAltToggle && !mEraserToggle) mSavedMode = mMode;
    (eraser ? mEraserToggle : mAltToggle) = true;
    // In and out swap; erase becomes in. Only this stroke's mode: nothing
    // is stored.
    mMode = mSavedMode == 1 ? 0 : 1;
    updateOverlay();
    updateOptionsBarMode();
}

void SXBrushToolCtrlr2::endToggle(bool eraser) {
    (eraser ? mEraserToggle : mAltToggle) = false;
    // While the other toggle is still on, the swapped mode stays; the saved one returns when the
    // last toggle ends.
    if (mAltToggle || mEraserToggle) return;
    mMode = mSavedMode;
    updateOverlay();
    updateOptionsBarMode();
}

void SXBrushToolCtrlr2::keyPress(QKeyEvent* event) {
    // Auto-repeat is ignored here and in keyRelease(), since a held key sends repeated press and
    // release pairs that would make the mode flicker.
    if (mAltTogglesMode && event->key() == Qt::Key_Alt && !mAltToggle && !event->isAutoRepeat())
        beginToggle(false);
}

void SXBrushToolCtrlr2::keyRelease(QKeyEvent* event) {
    if (mAltToggle && event->key() == Qt::Key_Alt && !event->isAutoRepeat()) endToggle(false);
}

// ---- Input -----------------------------------------------------------------------------

QPointF SXBrushToolCtrlr2::localToImage(const QPointF& local) const {
    VXCoreViewController* c = viewController();
    // Without a controller the point comes back unconverted. Otherwise it goes from view points to
    // pixels, then to world and on to image coordinates.
    if (!c) return local;
    return c->worldToRI(c->localToWorld(c->pointToPix(local)));
}

double SXBrushToolCtrlr2::imageRadius() const {
    VXCoreViewController* c = viewController();
    const double mag = c ? double(c->effectiveMag()) : 1.0;
    // The size is in view points, so the image radius grows as the view zooms out: size 150 gives
    // 75 at magnification 1 and 150 at 0.5. A magnification of zero or less counts as 1, and the
    // result is at least 0.5.
    return std::max(0.5, double(mSize) * 0.5 / (mag > 0 ? mag : 1.0));
}

void SXBrushToolCtrlr2::mousePress(QMouseEvent* event) {
    // While the pen is down, the pen handlers own the stroke, so a mouse press must not begin
    // another.
    if (event->button() != Qt::LeftButton || mPenDown) return;
    // The toggle comes first because beginStrokeAt() reads the mode into the stroke's parameters;
    // a later flip would miss this stroke.
    beginAltFromPress(event->modifiers());
    beginStrokeAt(event->localPos(), event->modifiers());
}

void SXBrushToolCtrlr2::mouseMove(QMouseEvent* event) {
    if (strokeOpen() && !mPenDown) addStrokeTo(event->localPos());
}

void SXBrushToolCtrlr2::mouseRelease(QMouseEvent* event) {
    if (strokeOpen() && !mPenDown) {
        // The last stretch up to the release point is painted before the stroke closes.
        addStrokeTo(event->localPos());
        endStroke();
    }
    endAltFromPress();
}

void SXBrushToolCtrlr2::beginAltFromPress(Qt::KeyboardModifiers modifiers) {
    // Alt pressed while the keyboard was elsewhere (a panel's control had
    // the focus) reaches the view only with the press: it flips this
    // stroke's mode as a held Alt does.
    if (mAltTogglesMode && !mAltToggle && (modifiers & Qt::AltModifier)) {
        beginToggle(false);
        mAltFromPress = true;
    }
}

void SXBrushToolCtrlr2::endAltFromPress() {
    // The mark is cleared even when the toggle has already ended, for example by deactivation, so
    // a later release cannot end an Alt toggle that began with the key.
    if (std::exchange(mAltFromPress, false) && mAltToggle) endToggle(false);
}

void SXBrushToolCtrlr2::tabletPress(QTabletEvent* event) {
    const double pressure = sanitisedPressure(event->pressure());
    // The eraser toggle must precede beginStrokeAt() below, which takes the stroke's mode from
    // mMode.
    if (mEraserTogglesMode && event->pointerType() == QTabletEvent::Eraser) beginToggle(true);
    if (mPressureControlsSize) {
        // Keeps the full size for the release and caps the stroke at it. With size 150, pressure
        // 0.5 gives 75, and pressure 0.01 truncates to 1, the smallest size.
        mStrokeBaseSize = mSizeLimit = mSize;
        int32_t s = int32_t(pressure * mStrokeBaseSize);
        if (s < 2) s = 1;
        mSize = std::min(s, mStrokeBaseSize);
        updateOverlay();
    }
    if (mPressureControlsOpacity) {
        // The base is saved before pressure changes mOpacity: baseOpacity() reads it for the
        // stroke's parameters, while the dabs use the reduced value. The cube makes light pressure
        // much fainter: 80 percent at pressure 0.5 becomes 10.
        mOpacityAtPenDown = mStrokeBaseOpacity = mOpacity;
        mOpacity = std::clamp(float(mStrokeBaseOpacity * std::pow(pressure, 3.0)), 0.0f, mStrokeBaseOpacity);
    }
    mPenDown = true;
    // A tool that paints elsewhere still gets mPenDown and the pressure handling above, but no
    // stroke is opened for it here.
    if (paintsTargetMask()) beginStrokeAt(event->posF(), event->modifiers());
}

void SXBrushToolCtrlr2::tabletMove(QTabletEvent* event) {
    const double pressure = sanitisedPressure(event->pressure());
    if (mStrokeBaseSize > 0 && mPressureControlsSize) {
        // Scales from the limit taken at pen down, not from the current mSize. Otherwise
        // successive moves would shrink the brush further and it could not grow again as pressure
        // rises.
        int32_t s = int32_t(pressure * mSizeLimit);
        if (s < 2) s = 1;
        mSize = std::min(s, mSizeLimit);
        updateOverlay();
    }
    if (mPressureControlsOpacity) {
        const float base = mStrokeBaseOpacity >= 0 ? mStrokeBaseOpacity : mOpacity;
        mOpacity = std::clamp(float(base * std::pow(pressure, 3.0)), 0.0f, base);
    }
    if (strokeOpen() && mPenDown) addStrokeTo(event->posF());
}

void SXBrushToolCtrlr2::tabletRelease(QTabletEvent* event) {
    // The final dabs need the pressured size and opacity and the stroke's mode, so the stroke is
    // finished before any of them is restored.
    if (strokeOpen() && mPenDown) {
        addStrokeTo(event->posF());
        endStroke();
    }
    mPenDown = false;
    if (mEraserToggle) endToggle(true);
    if (mStrokeBaseSize > 0 && mPressureControlsSize) {
        mSize = std::min(mSizeLimit, mStrokeBaseSize);
        mSizeLimit = kMaximumSize;
        updateOverlay();
    }
    mStrokeBaseOpacity = -1;
    // Zero marks that no pen stroke is controlling the size, so it is cleared after the size has
    // been restored from it.
    mStrokeBaseSize = 0;
    if (mPressureControlsOpacity) mOpacity = mOpacityAtPenDown;
}

// ---- Strokes ---------------------------------------------------------------------------

bool SXBrushToolCtrlr2::beginStrokeAt(const QPointF& local, Qt::KeyboardModifiers modifiers) {
    VXCoreStackCtrlr* stack = stackCtrlr();
    VXCoreStackBundle* bundle = stack ? stack->targetBundle() : nullptr;
    // Without a filter that takes a mask, the masking brush paints the
    // target layer's own mask (the mask the view shows then).
    VXCoreStackDocCtrlr* doc = docCtrlr();
    VXCoreStackLayer* layer = doc ? doc->targetLayer() : nullptr;
    // The layer's mask is used only when the tool allows it, the stroke is a paint stroke and no
    // bundle that takes a mask is targeted. A bundle that supports masks wins even if the layer
    // has a mask of its own.
    if (paintsLayerMask() && strokeKind() == kVXBrushKindPaint && (!bundle || !bundle->supportsMask()) &&
        layer && layer->layerMask()) {
        mStrokeModifiers = modifiers;
        if (VXResult err = mLayerStroke.begin(doc, layer, strokeParams(modifiers))) {
            VX_LOG_EVENT(err);
            // No stroke is open after a failed begin, so the moves and the release that follow
            // find strokeOpen() false and paint nothing.
            return false;
        }
        if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->clearStroke();
        // Each stroke starts with no distance left over from the one before, and with a dab at the
        // press point, so a click without movement still paints.
        mCarried = 0;
        mLastDab = localToImage(local);
        placeDab(mLastDab);
        redraw();
        return true;
    }
    if (!bundle) {
        VXLogWithParams(kVXLogInfo, "SXBrushToolCtrlr2", kVXErrNullObject,
                        stack ? "no current adjustment to paint the mask of" : "no edit stack to paint on");
        if (stack) tellNothingToPaint();
        return false;
    }
    mStrokeModifiers = modifiers;
    if (VXResult err = stack->beginStroke(mStroke, bundle, strokeParams(modifiers))) {
        if (err == kVXErrNotSupported)
            tellNothingToPaint(); // the target takes no mask
        else
            VX_LOG_EVENT(err);
        return false;
    }
    // Derived tools add to the stroke here, so the call has to stay ahead of the first placeDab().
    strokeBegan(mStroke);
    if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->clearStroke();
    mCarried = 0;
    mLastDab = localToImage(local);
    placeDab(mLastDab);
    redraw();
    return true;
}

void SXBrushToolCtrlr2::tellNothingToPaint() {
    // The press is taken (no other tool acts on it) and paints nothing: the
    // photo's view says why and what to do, where the user is looking.
    VXCoreViewController* c = viewController();
    QWidget* view = c ? c->view() : nullptr;
    if (!view) return;
    VXNotifyPopup::showOver(view,
                            tr("Nothing was painted: this brush paints a filter's mask. Choose the filter "
                               "first with the mask button in its pane's header."),
                            VXNotifyPopup::kLongShownMs);
}

VXCoreFilterBrushMaskParams SXBrushToolCtrlr2::strokeParams(Qt::KeyboardModifiers modifiers) const {
    VXCoreFilterBrushMaskParams params;
    params.paintMode = VXCoreFilterBrushMaskParams::paintModeOfCode(strokeModeCode());
    if (VXCoreStackCtrlr* stack = stackCtrlr()) params.imageRect = stack->origImageRectAt100();
    // Uses the opacity without pressure; the pressured value travels with each element from
    // strokeElementAt().
    params.opacity = double(baseOpacity()) / 100.0;
    params.flow = double(std::clamp(mFlow, 0, 100)) / 100.0;
    params.spacing = mSpacingOn ? double(mSpacing) : 0.0;
    params.constrain = modifiers.testFlag(Qt::ShiftModifier);
    params.strokeKind = strokeKind();
    params.amount = strokeKind() == kVXBrushKindPaint ? 1.0 : strokeAmount();
    params.feather = double(mFeather) / 100.0;
    if (VXCoreViewController* c = viewController()) params.magnification = double(c->effectiveMag());
    return params;
}

VXCoreFilterStrokeElement SXBrushToolCtrlr2::strokeElementAt(const QPointF& image) const {
    const double feather = double(mFeather) / 100.0;
    const double outer = imageRadius();
    VXCoreFilterStrokeElement e;
    e.x = image.x();
    e.y = image.y();
    // Both radii pass through the same resize, so the inner one keeps its relation to the outer
    // one. With outer 80 and feather 0.25, the values resized are 60 and 80.
    e.innerRadius = VXCoreFilterRadialGradientStroke::resizeAsFeather(outer - feather * outer, feather);
    e.outerRadius = VXCoreFilterRadialGradientStroke::resizeAsFeather(outer, feather);
    e.feather = feather;
    // Pressure is in the opacity already; the stroke's flow scales it.
    e.opacity = double(mOpacity) / 100.0;
    e.modifiers = uint32_t(mStrokeModifiers);
    return e;
}

void SXBrushToolCtrlr2::placeDab(const QPointF& image) {
    if (mLayerStroke.active()) {
        // The overlay records a dab only after the stroke has accepted it, so a refused element
        // leaves no mark on screen.
        if (mLayerStroke.addElement(strokeElementAt(image)) == kVXNoErr)
            if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->recordDab(image);
        return;
    }
    VXCoreStackCtrlr* stack = mStroke.ctrlr();
    if (stack && stack->addToStroke(mStroke, strokeElementAt(image)) == kVXNoErr)
        if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->recordDab(image);
}

void SXBrushToolCtrlr2::addStrokeTo(const QPointF& local) {
    if (!strokeOpen()) return;
    const QPointF to = localToImage(local);
    // Dabs along the way, a spacing apart (a quarter of the radius unless
    // the palette set one), the rest of the way carried to the next move.
    const double radius = imageRadius();
    // A set spacing is a percentage of the diameter: radius 40 at 25 percent gives 20 image
    // pixels, and the default gives 10. The minimum of 1 keeps the loop below advancing even for a
    // tiny brush.
    const double step =
        std::max(1.0, mSpacingOn && mSpacing > 0 ? 2.0 * radius * mSpacing / 100.0 : radius * 0.25);
    const QPointF way = to - mLastDab;
    const double length = std::hypot(way.x(), way.y());
    // Guards the division by length below when the pointer has not moved.
    if (length <= 0) return;
    // With step 10 and nothing carried, a move of 25 puts dabs at 10 and 20 and carries 5. The
    // next move then puts its first dab at 5, so the spacing runs evenly across events. A move too
    // short for a dab just adds to the carry: 5 carried plus a move of 4 leaves 9.
    double at = step - mCarried;
    QPointF last = mLastDab;
    for (; at <= length; at += step) {
        last = mLastDab + way * (at / length);
        placeDab(last);
    }
    mCarried = length - (at - step);
    mLastDab = to;
    (void)last;
    redraw();
}

void SXBrushToolCtrlr2::redraw() {
    if (mLayerStroke.active()) {
        // A layer stroke is shown through the module's callback, which renders the document again;
        // a bundle stroke asks the view for a new image instead.
        if (VXResult err = mLayerStroke.flush()) VX_LOG_EVENT(err);
        if (mChanged) mChanged();
        return;
    }
    if (!mStroke.active()) return;
    mStroke.flush();
    if (VXCoreViewController* c = viewController()) c->setNeedsImage(nullptr);
}

void SXBrushToolCtrlr2::endStroke() {
    if (!strokeOpen()) return;
    KMFUndoStack* stack = mUndoStack.data();
    if (mLayerStroke.active()) {
        if (!stack) {
            // No step could record it: the stroke is taken back.
            VX_LOG_EVENT(kVXErrNullObject);
            mLayerStroke.cancel();
        } else {
            // One stroke, one step: the layer's masks before and after it.
            VXCoreStackUndoCmdLayerMask* command = nullptr;
            // A step is pushed only if ending succeeded and produced a command. mChanged goes
            // along so that a later undo or redo can trigger the render as well.
            if (mLayerStroke.end(mChanged, &command) == kVXNoErr && command) stack->push(command);
        }
        if (mChanged) mChanged();
        if (VXCoreViewController* c = viewController()) c->setNeedsImage(nullptr);
        return;
    }
    VXCoreStackCtrlr* edits = mStroke.ctrlr();
    // Holds a reference of its own to the bundle, because the step below is created from it after
    // endStroke() has closed the stroke.
    VXCoreStackBundleOwner bundle(VXCoreRetain(mStroke.bundle()));
    if (!stack || !edits) {
        // Without an undo stack no step could record it: the stroke is
        // taken back rather than left unrecorded.
        VX_LOG_EVENT(kVXErrNullObject);
        mStroke.cancel();
    } else if (edits->endStroke(mStroke) == kVXNoErr) {
        // One stroke, one step: the masks before and after it.
        VXCoreStackCmd* command = nullptr;
        if (VXCoreStackCreateStrokeStep(edits, bundle.get(), strokeKind(), &command) == kVXNoErr && command)
            stack->push(command);
    }
    if (VXCoreViewController* c = viewController()) c->setNeedsImage(nullptr);
}

#include "moc_SXBrushToolCtrlr2.cpp"
