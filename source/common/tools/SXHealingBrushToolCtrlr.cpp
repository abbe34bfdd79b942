#include "SXHealingBrushToolCtrlr.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreFilterLineMaskOverlay.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewOverlayRoundBrush.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

QString healText(const char* text) {
    return QCoreApplication::translate("SXHealingBrushToolCtrlr", text);
}

// A stroke's step: its pixels (the retouch command) and its record, which
// undo takes out of the tool's list and redo puts back.
class SXHealStrokeCmd : public QUndoCommand {
public:
    SXHealStrokeCmd(VXCoreStackCmdRetouch* pixels, std::shared_ptr<SXHealStrokeList> list,
                    SXHealStroke stroke, std::function<void()> changed)
        : mPixels(pixels), mList(std::move(list)), mStroke(std::move(stroke)), mChanged(std::move(changed)) {
        setText(healText("Healing Brush"));
    }
    void redo() override {
        mPixels->redo();
        if (auto list = mList.lock()) {
            list->strokes.push_back(mStroke);
            list->selected = mStroke.id;
        }
        if (mChanged) mChanged();
    }
    void undo() override {
        mPixels->undo();
        if (auto list = mList.lock()) {
            auto& s = list->strokes;
            s.erase(
                std::remove_if(s.begin(), s.end(), [&](const SXHealStroke& h) { return h.id == mStroke.id; }),
                s.end());
            if (list->selected == mStroke.id) list->selected = 0;
        }
        if (mChanged) mChanged();
    }

private:
    std::unique_ptr<VXCoreStackCmdRetouch> mPixels;
    std::weak_ptr<SXHealStrokeList> mList;
    SXHealStroke mStroke;
    std::function<void()> mChanged;
};

// A change of strokes already made (moved, retuned, deleted): the pixels
// of the rectangle they reach and the whole list before and after.
class SXHealChangeCmd : public QUndoCommand {
public:
    SXHealChangeCmd(VXCoreStackCmdRetouch* pixels, std::shared_ptr<SXHealStrokeList> list,
                    std::vector<SXHealStroke> before, std::vector<SXHealStroke> after, int32_t selected,
                    const QString& text, std::function<void()> changed)
        : mPixels(pixels), mList(std::move(list)), mBefore(std::move(before)), mAfter(std::move(after)),
          mSelected(selected), mChanged(std::move(changed)) {
        setText(text);
    }
    void redo() override { put(mAfter, true); }
    void undo() override { put(mBefore, false); }

private:
    void put(const std::vector<SXHealStroke>& strokes, bool forward) {
        if (forward)
            mPixels->redo();
        else
            mPixels->undo();
        if (auto list = mList.lock()) {
            const int32_t before = list->selected;
            list->strokes = strokes;
            list->selected = forward ? mSelected : before;
            if (std::none_of(strokes.begin(), strokes.end(),
                             [&](const SXHealStroke& s) { return s.id == list->selected; }))
                list->selected = 0;
        }
        if (mChanged) mChanged();
    }
    std::unique_ptr<VXCoreStackCmdRetouch> mPixels;
    std::weak_ptr<SXHealStrokeList> mList;
    std::vector<SXHealStroke> mBefore, mAfter;
    int32_t mSelected = 0;
    std::function<void()> mChanged;
};

bool dabsCover(const std::vector<VXEffectsBrushDab>& dabs, double x, double y) {
    for (const VXEffectsBrushDab& d : dabs)
        if (std::hypot(x - d.x, y - d.y) <= d.radius) return true;
    return false;
}

} // namespace

VXResult SXHealingBrushToolCtrlr::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                       VXCoreViewController* controller) {
    if (VXResult err = SXRetouchToolCtrlrBase2::Init(cursorChanger, host, controller)) return err;
    if (VXCoreViewOverlayRoundBrush* brush = roundBrush(); brush && !mStrokeLayer) {
        mStrokeLayer = new VXCoreViewOverlayPainted;
        mStrokeLayer->setViewController(controller);
        mStrokeLayer->setRenderID(QStringLiteral("Edit Stroke Overlay"));
        mStrokeLayer->setPaintCB([this](QPainter& painter) { paint(painter); });
        brush->addSublayer(mStrokeLayer);
    }
    return kVXNoErr;
}

void SXHealingBrushToolCtrlr::setStackCtrlr(VXCoreStackCtrlr* controller) {
    // Another photo: its own strokes (none yet).
    if (controller != stackCtrlr()) mList = std::make_shared<SXHealStrokeList>();
    SXRetouchToolCtrlrBase2::setStackCtrlr(controller);
}

void SXHealingBrushToolCtrlr::OrderIn() {
    SXRetouchToolCtrlrBase2::OrderIn();
    emit targetStrokeBundleDidChange();
}

void SXHealingBrushToolCtrlr::OrderOut() {
    mDrag = Hit{};
    SXRetouchToolCtrlrBase2::OrderOut();
}

void SXHealingBrushToolCtrlr::setOverlaySelected(bool selectedOnly) {
    mSelectedOnly = selectedOnly;
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
}

int32_t SXHealingBrushToolCtrlr::selectedIndex() const {
    for (size_t i = 0; i < mList->strokes.size(); ++i)
        if (mList->strokes[i].id == mList->selected) return int32_t(i);
    return -1;
}

void SXHealingBrushToolCtrlr::selectStroke(int32_t index) {
    const int32_t id =
        index >= 0 && index < int32_t(mList->strokes.size()) ? mList->strokes[size_t(index)].id : 0;
    if (id == mList->selected) return;
    mList->selected = id;
    emit targetStrokeBundleDidChange();
}

float SXHealingBrushToolCtrlr::healOpacity() const {
    const int32_t i = selectedIndex();
    return i >= 0 ? float(mList->strokes[size_t(i)].opacity * 100) : opacity();
}

SXHealingBrushToolCtrlr::Hit SXHealingBrushToolCtrlr::hitTestStrokes(const std::vector<SXHealStroke>& s,
                                                                     const QPointF& p) {
    for (int32_t i = int32_t(s.size()) - 1; i >= 0; --i) {
        if (dabsCover(s[size_t(i)].dabs, p.x(), p.y())) return Hit{i, kDestination};
        if (s[size_t(i)].hasSource() &&
            dabsCover(s[size_t(i)].dabs, p.x() - s[size_t(i)].dx, p.y() - s[size_t(i)].dy))
            return Hit{i, kSource};
    }
    return Hit{};
}

void SXHealingBrushToolCtrlr::prepareStroke(VXCoreStackRetouchStroke& stroke) {
    stroke.searchRadius =
        int32_t(std::lround(imageRadius() * layerScale() * SXRetouchToolCtrlrBlemish2::kSearchRadii));
    mPending = SXHealStroke{};
    mPending.dabs = stroke.dabs;
    mPending.opacity = stroke.opacity;
    mPending.mode = mMode;
    if (mMode == 1) {
        // Stamp: the patch the heal would choose, copied with the brush's
        // edge.
        VXCoreStackCtrlr* stack = stackCtrlr();
        VXCoreStackRetouchStroke probe = stroke;
        VXCoreStackCmdRetouch* found = nullptr;
        const BusyCursor busy;
        if (stack && VXCoreStackApplyRetouch(stack, probe, nullptr, &found) == kVXNoErr && found) {
            // A stroke filled from its edge has no patch to stamp: it stays
            // a heal.
            if (found->sourceX() || found->sourceY()) {
                stroke.kind = kVXCoreStackRetouchClone;
                stroke.hasOffset = true;
                stroke.offsetX = found->sourceX();
                stroke.offsetY = found->sourceY();
            }
            found->undo();
            delete found;
        }
    }
}

void SXHealingBrushToolCtrlr::pushStroke(VXCoreStackCmdRetouch* cmd, KMFUndoStack* undo) {
    SXHealStroke stroke = mPending;
    stroke.id = mList->nextID++;
    stroke.dx = cmd->sourceX();
    stroke.dy = cmd->sourceY();
    stroke.x = cmd->x();
    stroke.y = cmd->y();
    stroke.width = cmd->width();
    stroke.height = cmd->height();
    stroke.before = cmd->before();
    auto* step = new SXHealStrokeCmd(cmd, mList, stroke, [this] {
        if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
        emit targetStrokeBundleDidChange();
    });
    // The pixels are in place: the first redo only records the stroke.
    if (undo) {
        undo->push(step);
    } else {
        step->redo();
        delete step;
    }
    emit targetStrokeBundleDidChange();
}

// Heals strokes from `from` on again over the pixels from before them:
// `changed` takes their place (fewer for a deletion). One step.
VXResult SXHealingBrushToolCtrlr::rebuild(int32_t from, std::vector<SXHealStroke> changed,
                                          const QString& text) {
    VXCoreStackCtrlr* stack = stackCtrlr();
    auto& strokes = mList->strokes;
    if (!stack || from < 0 || from >= int32_t(strokes.size())) return VX_LOG_EVENT(kVXErrBadArgument);
    // The rectangle every affected stroke reaches, old and new places.
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    auto reach = [&](const std::vector<VXEffectsBrushDab>& dabs) {
        for (const VXEffectsBrushDab& d : dabs) {
            x0 = std::min(x0, int32_t(std::floor(d.x - d.radius)) - 1);
            y0 = std::min(y0, int32_t(std::floor(d.y - d.radius)) - 1);
            x1 = std::max(x1, int32_t(std::ceil(d.x + d.radius)) + 1);
            y1 = std::max(y1, int32_t(std::ceil(d.y + d.radius)) + 1);
        }
    };
    for (size_t i = size_t(from); i < strokes.size(); ++i)
        reach(strokes[i].dabs);
    for (const SXHealStroke& s : changed)
        reach(s.dabs);
    int32_t rx = x0, ry = y0, rw = x1 - x0, rh = y1 - y0, planes = 0;
    std::vector<uint16_t> before;
    if (VXResult err = VXCoreStackReadRetouchPixels(stack, &rx, &ry, &rw, &rh, &before, &planes)) return err;
    const std::vector<SXHealStroke> old = strokes;
    auto putBack = [&](const SXHealStroke& s) {
        if (s.before.empty()) return;
        std::unique_ptr<VXCoreStackCmdRetouch> back(VXCoreStackMakeRetouchChange(
            stack, s.x, s.y, s.width, s.height, s.before, s.before, nullptr, false));
    };
    // Back to the pixels from before `from`, newest first.
    for (int32_t i = int32_t(strokes.size()) - 1; i >= from; --i)
        putBack(strokes[size_t(i)]);
    std::vector<SXHealStroke> fresh(strokes.begin(), strokes.begin() + from);
    bool refused = false;
    const BusyCursor busy;
    for (SXHealStroke& s : changed) {
        VXCoreStackRetouchStroke r;
        r.kind = s.mode == 1 && s.hasSource() ? kVXCoreStackRetouchClone : kVXCoreStackRetouchHeal;
        r.dabs = s.dabs;
        r.opacity = s.opacity;
        r.hasOffset = true;
        r.offsetX = s.dx;
        r.offsetY = s.dy;
        VXCoreStackCmdRetouch* cmd = nullptr;
        const VXResult err = VXCoreStackApplyRetouch(stack, r, nullptr, &cmd);
        if (err || !cmd) {
            // A stroke moved off the photo or its source out of it.
            refused = true;
            break;
        }
        s.x = cmd->x();
        s.y = cmd->y();
        s.width = cmd->width();
        s.height = cmd->height();
        s.before = cmd->before();
        delete cmd;
        fresh.push_back(s);
    }
    if (refused) {
        // Nothing changes: the rectangle as it was.
        std::unique_ptr<VXCoreStackCmdRetouch> back(
            VXCoreStackMakeRetouchChange(stack, rx, ry, rw, rh, before, before, nullptr, false));
        if (mChanged) mChanged();
        return kVXErrNotSupported;
    }
    int32_t ax = rx, ay = ry, aw = rw, ah = rh;
    std::vector<uint16_t> after;
    if (VXResult err = VXCoreStackReadRetouchPixels(stack, &ax, &ay, &aw, &ah, &after, nullptr)) return err;
    VXCoreStackCmdRetouch* pixels =
        VXCoreStackMakeRetouchChange(stack, rx, ry, rw, rh, before, after, mChanged, true);
    if (!pixels) return VX_LOG_EVENT(kVXErrInternal);
    const int32_t selected = mList->selected;
    auto* step = new SXHealChangeCmd(pixels, mList, old, fresh, selected, text, [this] {
        if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
        emit targetStrokeBundleDidChange();
    });
    strokes = fresh;
    if (std::none_of(fresh.begin(), fresh.end(), [&](const SXHealStroke& s) { return s.id == selected; }))
        mList->selected = 0;
    if (mChanged) mChanged();
    if (auto* undo = qobject_cast<KMFUndoStack*>(UndoStack())) {
        // Applied already: the push's redo puts the same pixels and list.
        undo->push(step);
    } else {
        delete step;
    }
    emit targetStrokeBundleDidChange();
    return kVXNoErr;
}

VXResult SXHealingBrushToolCtrlr::moveStroke(int32_t index, const QPointF& destination,
                                             const QPointF& source) {
    auto& strokes = mList->strokes;
    if (index < 0 || index >= int32_t(strokes.size())) return VX_LOG_EVENT(kVXErrBadArgument);
    const int32_t ddx = int32_t(std::lround(destination.x())), ddy = int32_t(std::lround(destination.y()));
    const int32_t sdx = int32_t(std::lround(source.x())), sdy = int32_t(std::lround(source.y()));
    if (ddx == 0 && ddy == 0 && sdx == 0 && sdy == 0) return kVXNoErr;
    std::vector<SXHealStroke> changed(strokes.begin() + index, strokes.end());
    SXHealStroke& moved = changed.front();
    for (VXEffectsBrushDab& d : moved.dabs) {
        d.x += ddx;
        d.y += ddy;
    }
    // The source stays where it was unless it is what moves.
    moved.dx += sdx - ddx;
    moved.dy += sdy - ddy;
    return rebuild(index, std::move(changed), healText("Move Healing Brush Stroke"));
}

VXResult SXHealingBrushToolCtrlr::deleteStroke(int32_t index) {
    auto& strokes = mList->strokes;
    if (index < 0 || index >= int32_t(strokes.size())) return VX_LOG_EVENT(kVXErrBadArgument);
    std::vector<SXHealStroke> changed(strokes.begin() + index + 1, strokes.end());
    if (changed.empty()) {
        // The newest: its pixels back, nothing to heal again.
        VXCoreStackCtrlr* stack = stackCtrlr();
        const SXHealStroke s = strokes.back();
        int32_t x = s.x, y = s.y, w = s.width, h = s.height;
        std::vector<uint16_t> now;
        if (VXResult err = VXCoreStackReadRetouchPixels(stack, &x, &y, &w, &h, &now, nullptr)) return err;
        VXCoreStackCmdRetouch* pixels =
            VXCoreStackMakeRetouchChange(stack, s.x, s.y, s.width, s.height, now, s.before, mChanged, false);
        if (!pixels) return VX_LOG_EVENT(kVXErrInternal);
        std::vector<SXHealStroke> fresh(strokes.begin(), strokes.end() - 1);
        auto* step = new SXHealChangeCmd(pixels, mList, strokes, fresh, 0,
                                         healText("Delete Healing Brush Stroke"), [this] {
                                             if (VXCoreViewController* c = viewController())
                                                 c->setNeedsDisplay(false);
                                             emit targetStrokeBundleDidChange();
                                         });
        strokes = fresh;
        mList->selected = 0;
        if (auto* undo = qobject_cast<KMFUndoStack*>(UndoStack()))
            undo->push(step);
        else
            delete step;
        emit targetStrokeBundleDidChange();
        return kVXNoErr;
    }
    return rebuild(index, std::move(changed), healText("Delete Healing Brush Stroke"));
}

void SXHealingBrushToolCtrlr::deleteHeal() {
    const int32_t i = selectedIndex();
    if (i >= 0) deleteStroke(i);
}

void SXHealingBrushToolCtrlr::setHealOpacity(int percent) {
    const int32_t i = selectedIndex();
    const double value = std::clamp(percent, 0, 100) / 100.0;
    setOpacity(float(std::clamp(percent, 0, 100)));
    if (i < 0 || mList->strokes[size_t(i)].opacity == value) return;
    std::vector<SXHealStroke> changed(mList->strokes.begin() + i, mList->strokes.end());
    changed.front().opacity = value;
    rebuild(i, std::move(changed), healText("Healing Brush Opacity"));
}

// ---- The pointer -----------------------------------------------------------------------

void SXHealingBrushToolCtrlr::mousePress(QMouseEvent* event) {
    QPointF at;
    if (event->button() == Qt::LeftButton && layerPoint(event->localPos(), &at)) {
        const Hit hit = hitTest(at);
        if (hit.index >= 0) {
            // An end of a stroke: selected, and dragged from here.
            selectStroke(hit.index);
            mDrag = hit;
            mDragStart = mDragNow = at;
            if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
            return;
        }
        selectStroke(-1);
    }
    SXRetouchToolCtrlrBase2::mousePress(event);
}

void SXHealingBrushToolCtrlr::mouseMove(QMouseEvent* event) {
    if (mDrag.index >= 0) {
        QPointF at;
        if (layerPoint(event->localPos(), &at)) mDragNow = at;
        if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
        return;
    }
    SXRetouchToolCtrlrBase2::mouseMove(event);
}

void SXHealingBrushToolCtrlr::mouseRelease(QMouseEvent* event) {
    if (mDrag.index >= 0) {
        if (event->button() != Qt::LeftButton) return;
        QPointF at;
        if (layerPoint(event->localPos(), &at)) mDragNow = at;
        const Hit drag = mDrag;
        mDrag = Hit{};
        const QPointF by = mDragNow - mDragStart;
        if (drag.part == kDestination)
            moveStroke(drag.index, by, QPointF());
        else
            moveStroke(drag.index, QPointF(), by);
        if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
        return;
    }
    SXRetouchToolCtrlrBase2::mouseRelease(event);
}

void SXHealingBrushToolCtrlr::keyRelease(QKeyEvent* event) {
    if (event && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        selectedIndex() >= 0) {
        deleteHeal();
        return;
    }
    if (event && event->key() == Qt::Key_Escape) {
        selectStroke(-1);
        if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
    }
    SXRetouchToolCtrlrBase2::keyRelease(event);
}

// ---- Drawing ---------------------------------------------------------------------------

void SXHealingBrushToolCtrlr::paint(QPainter& painter) {
    if (!IsVisible()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const int32_t selected = selectedIndex();
    auto outline = [&](const std::vector<VXEffectsBrushDab>& dabs, QPointF shift) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (const VXEffectsBrushDab& d : dabs) {
            const QPointF c = layerToView(QPointF(d.x, d.y) + shift);
            const QPointF e = layerToView(QPointF(d.x + d.radius, d.y) + shift);
            const double r = std::hypot(e.x() - c.x(), e.y() - c.y());
            path.addEllipse(c, r, r);
        }
        return path.simplified();
    };
    const auto& strokes = mList->strokes;
    for (int32_t i = 0; i < int32_t(strokes.size()); ++i) {
        if (mSelectedOnly && i != selected) continue;
        const SXHealStroke& s = strokes[size_t(i)];
        QPointF dest, src(s.dx, s.dy);
        if (mDrag.index == i) {
            const QPointF by = mDragNow - mDragStart;
            if (mDrag.part == kDestination) {
                dest = by;
                src -= by;
            } else {
                src += by;
            }
            src += dest;
        }
        const QPainterPath d = outline(s.dabs, dest);
        // A stroke filled from its edge shows its destination alone.
        const QPainterPath from = s.hasSource() ? outline(s.dabs, src) : QPainterPath();
        const bool on = i == selected;
        const QColor colour = on ? QColor(Qt::white) : QColor(255, 255, 255, 150);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 0, 0, 150), on ? 3 : 2));
        painter.drawPath(d);
        painter.drawPath(from);
        painter.setPen(QPen(colour, on ? 1.5 : 1, Qt::SolidLine));
        painter.drawPath(d);
        painter.setPen(QPen(colour, on ? 1.5 : 1, Qt::DashLine));
        painter.drawPath(from);
        // The arrow from the source to the destination.
        if (on && !s.dabs.empty() && s.hasSource()) {
            const QPointF a = from.boundingRect().center(), b = d.boundingRect().center();
            painter.setPen(QPen(colour, 1));
            painter.drawLine(a, b);
            const double ang = std::atan2(b.y() - a.y(), b.x() - a.x());
            for (double side : {-0.5, 0.5})
                painter.drawLine(b, b - QPointF(std::cos(ang + side), std::sin(ang + side)) * 8);
        }
    }
    painter.restore();
}
