#include "SXQuickMaskToolCtrlr2.h"

#include "PCUndoCmdQuickMask.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabletEvent>
#include <QThread>
#include <QUndoCommand>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsQuickMask.h"
#include "vx/effects/VXEffectsRetouch.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewOverlayRoundBrush.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolQuickMaskHUD.h"
#include "vx/widgets/TessolToolOptionsBars.h"

namespace {

// The strokes' tints over the view (display colours).
const QColor kKeep(40, 220, 60);
const QColor kDrop(230, 40, 40);

// A display colour in the stack's working space (what the overlay bundle
// mixes in), alpha 1.
VXVec4F workingColor(const QColor& display) {
    const QColor w = VXQtImageUtils::workingColorFromDisplayColor(display);
    return VXVec4F{float(w.redF()), float(w.greenF()), float(w.blueF()), 1.0f};
}

} // namespace

bool SXQuickMaskToolCtrlr2::State::operator==(const State& o) const {
    auto same = [](const std::vector<Stroke>& a, const std::vector<Stroke>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].size() != b[i].size()) return false;
            for (size_t j = 0; j < a[i].size(); ++j)
                if (a[i][j].x != b[i][j].x || a[i][j].y != b[i][j].y || a[i][j].radius != b[i][j].radius)
                    return false;
        }
        return true;
    };
    return same(keep, o.keep) && same(drop, o.drop) && same(appliedKeep, o.appliedKeep) &&
           same(appliedDrop, o.appliedDrop) && mask == o.mask;
}

SXQuickMaskToolCtrlr2::SXQuickMaskToolCtrlr2() {
    setObjectName(QStringLiteral("Quick Mask Tool"));
    mAltTogglesMode = true;
    mEraserTogglesMode = true;
}

SXQuickMaskToolCtrlr2::~SXQuickMaskToolCtrlr2() = default;

// ---- Settings ---------------------------------------------------------------------------

bool SXQuickMaskToolCtrlr2::refineEdge() const {
    SXSettings* s = SXSettings::sharedInstance();
    return s ? s->quickMaskRefineEdge() : true;
}
void SXQuickMaskToolCtrlr2::setRefineEdge(bool on) {
    if (SXSettings* s = SXSettings::sharedInstance()) s->setQuickMaskRefineEdge(on);
}
bool SXQuickMaskToolCtrlr2::showHUD() const {
    SXSettings* s = SXSettings::sharedInstance();
    return s ? s->quickMaskShowHUD() : true;
}
void SXQuickMaskToolCtrlr2::setShowHUD(bool on) {
    if (SXSettings* s = SXSettings::sharedInstance()) s->setQuickMaskShowHUD(on);
    refresh();
}
float SXQuickMaskToolCtrlr2::overlayOpacity() const {
    SXSettings* s = SXSettings::sharedInstance();
    return s ? float(std::clamp(s->quickMaskOverlayOpacity(), 0.0, 1.0)) : 0.5f;
}
void SXQuickMaskToolCtrlr2::setOverlayOpacity(float opacity) {
    if (SXSettings* s = SXSettings::sharedInstance())
        s->setQuickMaskOverlayOpacity(std::isfinite(opacity) ? std::clamp(double(opacity), 0.0, 1.0) : 0.5);
    if (mOverlay.get()) {
        setQuickMaskOverlayColors(mOverlay.get(), mKeepColor, mDropColor, overlayOpacity());
        if (mOverlay.get()->hasMask() && mChanged) mChanged();
    }
}

// ---- Enabled states ---------------------------------------------------------------------

bool SXQuickMaskToolCtrlr2::canApply() const {
    if (mBusy) return false;
    const bool keep = !mState.keep.empty(), drop = !mState.drop.empty();
    return ((keep || drop) && hasMask()) || (keep && drop);
}
bool SXQuickMaskToolCtrlr2::canDone() const {
    if (mBusy || !mState.keep.empty() || !mState.drop.empty() || !hasMask()) return false;
    // The mask goes into the target adjustment's mask: without one there
    // is nowhere to write it (and Done would drop the user's work).
    VXCoreStackCtrlr* stack = stackCtrlr();
    VXCoreStackBundle* bundle = stack ? stack->targetBundle() : nullptr;
    return bundle && VXCoreStackGroupFromBundle(bundle);
}
bool SXQuickMaskToolCtrlr2::canReset() const {
    return !mBusy && (!mState.keep.empty() || !mState.drop.empty() || hasMask());
}

void SXQuickMaskToolCtrlr2::refresh() {
    if (auto* bar = dynamic_cast<TessolBrushModeSizeOptionsBar*>(optionsBar())) bar->updateControls();
    updateHUD();
    if (VXCoreViewController* c = viewController())
        if (VXCoreView* v = c->view()) v->update();
}

void SXQuickMaskToolCtrlr2::updateHUD() {
    if (!mHud) return;
    const bool shown = showHUD();
    {
        const QSignalBlocker blocker(mHud->dontShowCheckBox());
        mHud->dontShowCheckBox()->setChecked(!shown);
    }
    mHud->applyButton()->setEnabled(canApply());
    mHud->doneButton()->setEnabled(canDone());
    if (!mActive || !shown) {
        mHud->hide();
    } else if (!mHud->isVisible()) {
        SXSettings* settings = SXSettings::sharedInstance();
        mHud->showAt(settings ? settings->quickMaskHUDPosition() : QPoint());
    }
}

void SXQuickMaskToolCtrlr2::updateOptionsBarMode() {
    refresh();
}

// ---- Activation -------------------------------------------------------------------------

void SXQuickMaskToolCtrlr2::OrderIn() {
    SXBrushToolCtrlr2::OrderIn();
    mActive = true;
    VXCoreViewController* controller = viewController();
    if (VXCoreView* view = controller ? controller->view() : nullptr; view && !mHud) {
        mHud = new TessolQuickMaskHUD(view);
        connect(mHud, &TessolHUDPanel::moved, this, [](const QPoint& at) {
            if (SXSettings* settings = SXSettings::sharedInstance()) settings->setQuickMaskHUDPosition(at);
        });
        connect(mHud, &TessolQuickMaskHUD::applyClicked, this, [this] { apply(); });
        connect(mHud, &TessolQuickMaskHUD::doneClicked, this, [this] { done(); });
        connect(mHud, &TessolQuickMaskHUD::dontShowToggled, this,
                [this](bool dontShow) { setShowHUD(!dontShow); });
    }
    if (controller) {
        disconnect(mLeaveConnection);
        mLeaveConnection = connect(controller, &VXCoreViewController::leaveEventSignal, this, [this] {
            auto* b = dynamic_cast<VXCoreViewOverlayRoundBrush*>(layer());
            if (!b || !b->pointerShown()) return;
            b->setPointer(QPointF(), false);
            if (VXCoreViewController* c = viewController())
                if (VXCoreView* v = c->view()) v->update();
        });
    }
    mState = State();
    mPixels.clear();
    mMaskSize = QSize();
    mModuleUndo = qobject_cast<KMFUndoStack*>(UndoStack());
    mLocalUndo = std::make_unique<KMFUndoStack>();
    if (mLocalUndoCallback) mLocalUndoCallback(mLocalUndo.get());
    makeOverlay();
    rebuildUnderlay();
    refresh();
}

void SXQuickMaskToolCtrlr2::OrderOut() {
    disconnect(mLeaveConnection);
    if (mStroking) endQuickStroke();
    commit();
    if (mLocalUndoCallback) mLocalUndoCallback(nullptr);
    mLocalUndo.reset();
    mState = State();
    mPixels.clear();
    if (auto* b = dynamic_cast<VXCoreViewOverlayRoundBrush*>(layer())) b->setUnderlay(QImage(), QRectF());
    removeOverlay();
    mActive = false;
    if (mHud) {
        if (mHud->isVisible())
            if (SXSettings* settings = SXSettings::sharedInstance())
                settings->setQuickMaskHUDPosition(mHud->pos());
        mHud->hide();
    }
    SXBrushToolCtrlr2::OrderOut();
}

// ---- Strokes ----------------------------------------------------------------------------

bool SXQuickMaskToolCtrlr2::keepMode() const {
    return modeIndex() == 1; // paint in (Alt or the eraser end swap it while held)
}

void SXQuickMaskToolCtrlr2::dabAt(const QPointF& image) {
    VXEffectsBrushDab dab;
    dab.x = image.x();
    dab.y = image.y();
    dab.radius = imageRadius();
    dab.feather = std::clamp(feather(), 0, 100) / 100.0;
    dab.opacity = 1.0;
    mCurrent.push_back(dab);
    paintDabIntoUnderlay(dab, mStrokeKeep);
}

void SXQuickMaskToolCtrlr2::beginQuickStroke(const QPointF& local) {
    if (mBusy || !stackCtrlr()) return; // no stroke starts while a mask is built
    if (!sizeUp()) return;
    mStroking = true;
    mStrokeKeep = keepMode();
    mCurrent.clear();
    mCarry = 0;
    mLast = localToImage(local);
    dabAt(mLast);
    refresh();
}

void SXQuickMaskToolCtrlr2::extendQuickStroke(const QPointF& local) {
    if (!mStroking) return;
    const QPointF to = localToImage(local);
    const double step = std::max(1.0, imageRadius() * 0.25);
    const QPointF way = to - mLast;
    const double length = std::hypot(way.x(), way.y());
    if (length <= 0) return;
    double at = step - mCarry;
    for (; at <= length; at += step)
        dabAt(mLast + way * (at / length));
    mCarry = length - (at - step);
    mLast = to;
    refresh();
}

void SXQuickMaskToolCtrlr2::endQuickStroke() {
    if (!mStroking) return;
    mStroking = false;
    // A stroke wholly outside the photo adds nothing.
    const std::vector<VXEffectsBrushDab> dabs = mCurrent;
    mCurrent.clear();
    const VXEffectsRetouchRect r = VXEffectsRetouchBounds(dabs, int32_t(std::ceil(mImageSize.width())),
                                                          int32_t(std::ceil(mImageSize.height())));
    if (r.width <= 0 || r.height <= 0) {
        rebuildUnderlay();
        refresh();
        return;
    }
    const State before = mState;
    (mStrokeKeep ? mState.keep : mState.drop).push_back(dabs);
    pushStep(PCUndoCmdQuickMask::kStroke, before, mState,
             mStrokeKeep ? tr("Keep Stroke") : tr("Drop Stroke"));
    refresh();
}

void SXQuickMaskToolCtrlr2::mousePress(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) beginQuickStroke(event->localPos());
}
void SXQuickMaskToolCtrlr2::mouseMove(QMouseEvent* event) {
    extendQuickStroke(event->localPos());
}
void SXQuickMaskToolCtrlr2::mouseRelease(QMouseEvent* event) {
    if (!mStroking) return;
    extendQuickStroke(event->localPos());
    endQuickStroke();
}
void SXQuickMaskToolCtrlr2::tabletPress(QTabletEvent* event) {
    SXBrushToolCtrlr2::tabletPress(event);
    if (!mStroking) beginQuickStroke(event->posF());
}
void SXQuickMaskToolCtrlr2::tabletMove(QTabletEvent* event) {
    extendQuickStroke(event->posF());
}
void SXQuickMaskToolCtrlr2::tabletRelease(QTabletEvent* event) {
    extendQuickStroke(event->posF());
    endQuickStroke();
    SXBrushToolCtrlr2::tabletRelease(event);
}

void SXQuickMaskToolCtrlr2::pushStep(int32_t kind, const State& before, const State& after,
                                     const QString& text) {
    auto* step = new PCUndoCmdQuickMask(kind, this, before, after, text);
    if (mLocalUndo)
        mLocalUndo->push(step);
    else
        delete step;
}

void SXQuickMaskToolCtrlr2::setState(const State& state) {
    mState = state;
    rebuildUnderlay();
    refresh();
}

// ---- The build --------------------------------------------------------------------------

bool SXQuickMaskToolCtrlr2::sizeUp() {
    VXCoreStackCtrlr* stack = stackCtrlr();
    if (!stack) return false;
    const VXRectF r = stack->origImageRectAt100();
    if (!(r.width > 0) || !(r.height > 0)) return false;
    const QSizeF size(r.width, r.height);
    if (size != mImageSize) {
        mImageSize = size;
        mScale = VXEffectsQuickMaskCalcScale(size.width(), size.height(), 0.5f);
        mMaskSize = QSize(std::max(2, int(std::lround(size.width() * mScale))),
                          std::max(2, int(std::lround(size.height() * mScale))));
        mPixels.clear();
        rebuildUnderlay();
    }
    return true;
}

std::vector<uint8_t> SXQuickMaskToolCtrlr2::rasterise(const std::vector<Stroke>& a,
                                                      const std::vector<Stroke>& b) const {
    std::vector<VXEffectsBrushDab> dabs;
    for (const std::vector<Stroke>* list : {&a, &b})
        for (const Stroke& s : *list)
            for (VXEffectsBrushDab d : s) {
                d.x *= mScale;
                d.y *= mScale;
                d.radius = std::max(0.75, d.radius * mScale);
                dabs.push_back(d);
            }
    std::vector<uint8_t> out(size_t(mMaskSize.width()) * size_t(mMaskSize.height()), 0);
    if (dabs.empty()) return out;
    const VXEffectsRetouchRect r = VXEffectsRetouchBounds(dabs, mMaskSize.width(), mMaskSize.height());
    if (r.width <= 0 || r.height <= 0) return out;
    std::vector<float> coverage;
    VXEffectsRetouchCoverage(dabs, r, &coverage);
    for (int32_t y = 0; y < r.height; ++y)
        for (int32_t x = 0; x < r.width; ++x) {
            const float c = coverage[size_t(y) * size_t(r.width) + size_t(x)];
            // The strokes' cores are sure; their feathered rims are not.
            if (c >= 0.5f) out[size_t(r.y + y) * size_t(mMaskSize.width()) + size_t(r.x + x)] = 255;
        }
    return out;
}

VXResult SXQuickMaskToolCtrlr2::runOnWorker(const std::function<VXResult()>& job) {
    std::atomic<VXResult> result{kVXErrInternal};
    QThread* worker = QThread::create([&] {
        try {
            result = job();
        } catch (...) {
            result = kVXErrInternal;
        }
    });
    worker->setObjectName(QStringLiteral("SXQuickMaskToolCtrlr2"));
    QEventLoop loop;
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The view keeps painting while the worker runs; input stays with the
    // tool's busy flag.
    if (!worker->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    return result.load();
}

void SXQuickMaskToolCtrlr2::apply() {
    if (!canApply() || !sizeUp()) return;
    VXCoreStackCtrlr* stack = stackCtrlr();
    if (mPixels.empty()) {
        VXCoreStackCreateImageParams params(mScale, QStringLiteral("createImageSourcePixels"));
        VXCoreImage* image = nullptr;
        if (VXResult err = stack->createNamedImage(QStringLiteral("original_image"), params, &image)) {
            mLastResult = err;
            return;
        }
        VXCoreImageOwner owner(image);
        VXImageOwner sized;
        if (VXResult err = VXImageCreateScaledImage2(image->vxImage(), mMaskSize.width(), mMaskSize.height(),
                                                     sized.out())) {
            mLastResult = VX_LOG_EVENT(err);
            return;
        }
        VXImageOwner deep;
        if (VXResult err = VXImageConvertToDepth(sized.get(), 16, deep.out())) {
            mLastResult = VX_LOG_EVENT(err);
            return;
        }
        const int32_t planes = VXImageGetNumPlanes(deep.get());
        std::vector<uint16_t> all(size_t(mMaskSize.width()) * size_t(mMaskSize.height()) * size_t(planes));
        VXImageRead2(deep.get(), VXImageGetBounds(deep.get()), 0, -1, all.data(), 0, 0);
        // Three colour samples a pixel (grey repeated).
        const int32_t colors = planes - VXImageGetTransparency(deep.get());
        mPixels.resize(size_t(mMaskSize.width()) * size_t(mMaskSize.height()) * 3);
        for (size_t i = 0; i < size_t(mMaskSize.width()) * size_t(mMaskSize.height()); ++i)
            for (int32_t c = 0; c < 3; ++c)
                mPixels[i * 3 + size_t(c)] = all[i * size_t(planes) + size_t(std::min(c, colors - 1))];
    }
    const std::vector<uint8_t> keep = rasterise(mState.appliedKeep, mState.keep);
    const std::vector<uint8_t> drop = rasterise(mState.appliedDrop, mState.drop);
    const std::shared_ptr<const std::vector<uint8_t>> previous = mState.mask;
    const std::vector<uint16_t> pixels = mPixels;
    const QSize size = mMaskSize;
    auto mask = std::make_shared<std::vector<uint8_t>>();
    mBusy = true;
    refresh();
    const VXResult err = runOnWorker([&] {
        VXEffectsQuickMaskInput in;
        in.pixels = pixels.data();
        in.width = size.width();
        in.height = size.height();
        in.planes = 3;
        in.keep = &keep;
        in.drop = &drop;
        in.previous = previous.get();
        return VXEffectsQuickMaskBuild(in, mask.get());
    });
    mBusy = false;
    mLastResult = err;
    if (err) {
        // The strokes and the mask stay as they were.
        refresh();
        return;
    }
    const State before = mState;
    State after;
    after.appliedKeep = mState.appliedKeep;
    after.appliedKeep.insert(after.appliedKeep.end(), mState.keep.begin(), mState.keep.end());
    after.appliedDrop = mState.appliedDrop;
    after.appliedDrop.insert(after.appliedDrop.end(), mState.drop.begin(), mState.drop.end());
    after.mask = mask;
    mState = after;
    pushStep(PCUndoCmdQuickMask::kComputedMask, before, after, tr("Apply Quick Mask"));
    rebuildUnderlay();
    refresh();
}

void SXQuickMaskToolCtrlr2::reset() {
    if (!canReset()) return;
    const State before = mState;
    mState = State();
    pushStep(PCUndoCmdQuickMask::kReset, before, mState, tr("Reset Quick Mask"));
    rebuildUnderlay();
    refresh();
}

void SXQuickMaskToolCtrlr2::done() {
    if (!canDone()) return;
    commit();
    if (mFinish) mFinish();
}

bool SXQuickMaskToolCtrlr2::commit() {
    if (!hasMask() || mMaskSize.isEmpty()) return false;
    VXCoreStackCtrlr* stack = stackCtrlr();
    VXCoreStackBundle* bundle = stack ? stack->targetBundle() : nullptr;
    if (!bundle || !VXCoreStackGroupFromBundle(bundle)) {
        VX_LOG_EVENT(kVXErrNullObject);
        return false;
    }
    VXCoreStackMaskBitmap bitmap;
    if (VXResult err = VXCoreStackReadMaskBitmap(stack, bundle, &bitmap)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return false;
    }
    std::vector<uint8_t> mask = *mState.mask;
    if (refineEdge() && !mPixels.empty()) {
        // The edge follows the photo's own soft detail: a guided filter of
        // the mask with the photo's luminance as the guide.
        std::vector<float> guide(mask.size());
        for (size_t i = 0; i < guide.size(); ++i)
            guide[i] =
                float((0.2126 * mPixels[i * 3] + 0.7152 * mPixels[i * 3 + 1] + 0.0722 * mPixels[i * 3 + 2]) /
                      65535.0);
        std::vector<uint8_t> refined;
        const int32_t radius = VXEffectsQuickMaskRefineRadius(mMaskSize.width(), mMaskSize.height());
        mBusy = true;
        const VXResult err = runOnWorker([&] {
            return VXEffectsGuidedFilterMask(mask, guide, mMaskSize.width(), mMaskSize.height(), radius, 1e-3,
                                             &refined);
        });
        mBusy = false;
        mLastResult = err;
        if (err) return false; // nothing committed: the adjustment keeps its mask
        mask = std::move(refined);
    }
    bitmap.data =
        VXEffectsQuickMaskResize(mask, mMaskSize.width(), mMaskSize.height(), bitmap.width, bitmap.height);
    auto cmd = std::make_unique<VXCoreStackCmdBundleChange>(stack, bundle->group(), bundle);
    cmd->loadOrigInfoFromBundle();
    if (VXResult err = VXCoreStackWriteMaskBitmap(stack, bundle, bitmap)) {
        cmd->undo();
        mLastResult = err;
        return false;
    }
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    cmd->setText(QCoreApplication::translate("VXCoreStackCmd", "AI Quick Mask"));
    if (mModuleUndo) mModuleUndo->push(cmd.release());
    // The tool's history ends with the mask written.
    mState = State();
    if (mLocalUndo) mLocalUndo->clear();
    rebuildUnderlay();
    if (mChanged) mChanged();
    return true;
}

// ---- Drawing ----------------------------------------------------------------------------

void SXQuickMaskToolCtrlr2::rebuildUnderlay() {
    // The mask itself is the overlay bundle's to draw; the view shows the
    // strokes not applied yet over it.
    if (loadOverlayMask() && mChanged) mChanged();
    auto* b = dynamic_cast<VXCoreViewOverlayRoundBrush*>(layer());
    if (!b) return;
    if (mMaskSize.isEmpty()) {
        b->setUnderlay(QImage(), QRectF());
        return;
    }
    QImage image(mMaskSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    b->setUnderlay(image, QRectF(0, 0, mImageSize.width(), mImageSize.height()));
    for (const auto& [list, keep] : {std::pair(&mState.keep, true), std::pair(&mState.drop, false)})
        for (const Stroke& s : *list)
            for (const VXEffectsBrushDab& d : s)
                paintDabIntoUnderlay(d, keep);
}

void SXQuickMaskToolCtrlr2::makeOverlay() {
    removeOverlay();
    auto* stack = dynamic_cast<PCStackCtrlr*>(stackCtrlr());
    if (!stack) return;
    // Pure green and red of the display, as the working space has them.
    mKeepColor = workingColor(QColor(0, 255, 0));
    mDropColor = workingColor(QColor(255, 0, 0));
    VXCoreStackGroup* group = nullptr;
    if (VXResult err = stack->makeQuickMaskGroup(&group)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return;
    }
    VXHandle<VXCoreStackBundleQuickMaskOverlay*, VXCoreRelease<VXCoreStackBundleQuickMaskOverlay>> overlay(
        new VXCoreStackBundleQuickMaskOverlay());
    overlay.get()->setUniqueID(stack->newNodeID());
    setQuickMaskOverlayColors(overlay.get(), mKeepColor, mDropColor, overlayOpacity());
    if (VXResult err = group->insertNodeAtIndex(overlay.get(), -1)) {
        VX_LOG_EVENT(err);
        return;
    }
    mOverlay = std::move(overlay);
    mOverlayStack.reset(VXCoreRetain(static_cast<VXCoreStackCtrlr*>(stack)));
    mOverlayMask.reset();
}

void SXQuickMaskToolCtrlr2::removeOverlay() {
    const bool shown = overlayShowsMask();
    if (auto* stack = dynamic_cast<PCStackCtrlr*>(mOverlayStack.get())) {
        if (VXCoreStackGroup* group = stack->quickMaskGroup())
            if (VXResult err = stack->removeGroup(group)) VX_LOG_EVENT(err);
        stack->invalidateAll();
    }
    mOverlay.reset();
    mOverlayStack.reset();
    mOverlayMask.reset();
    if (shown && mChanged) mChanged();
}

bool SXQuickMaskToolCtrlr2::loadOverlayMask() {
    if (!mOverlay.get()) return false;
    const std::shared_ptr<const std::vector<uint8_t>> mask = mState.mask;
    if (mask == mOverlayMask) return false;
    mOverlayMask = mask;
    if (!mask || mMaskSize.isEmpty() ||
        mask->size() != size_t(mMaskSize.width()) * size_t(mMaskSize.height())) {
        mOverlay.get()->loadMask(nullptr);
        return true;
    }
    VXImageOwner image;
    VXResult err = VXImageCreateWithParams2(VXRect{0, 0, mMaskSize.width(), mMaskSize.height()}, 8, 1,
                                            kVXColorSpaceGray, 0, kVXImageInterleaved, image.out());
    if (!err) err = VXImageWrite2(image.get(), VXImageGetBounds(image.get()), 0, 0, mask->data(), 0, 0);
    if (!err) err = mOverlay.get()->loadMask(image.get());
    if (err) {
        VX_LOG_EVENT(err);
        mOverlay.get()->loadMask(nullptr);
    }
    return true;
}

void SXQuickMaskToolCtrlr2::paintDabIntoUnderlay(const VXEffectsBrushDab& dab, bool keep) {
    auto* b = dynamic_cast<VXCoreViewOverlayRoundBrush*>(layer());
    if (!b || b->underlay().isNull()) return;
    QPainter p(&b->underlay());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    QColor c = keep ? kKeep : kDrop;
    c.setAlpha(200);
    p.setBrush(c);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const double r = std::max(0.75, dab.radius * mScale);
    p.drawEllipse(QPointF(dab.x * mScale, dab.y * mScale), r, r);
}

#include "moc_SXQuickMaskToolCtrlr2.cpp"
