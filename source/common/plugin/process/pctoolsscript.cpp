/*
 * Lets a caller work the palette's tools with plain numbers and strings, and read the outcome
 * back. Actions turn their arguments into palette calls or into mouse, pen and key events handed
 * straight to the core view; queries return simple values or compact JSON text. A call walks
 * afresh from the plugin to the controller and on to the palette, view, stack or undo stack it
 * needs, and stores no step of that walk. A missing link ends the call with false, -1, an empty
 * string or an empty list. Choose a tool first: the option bar calls and several queries answer
 * for the tool that is current.
 */
#include "pctoolsscript.h"

#include <algorithm>
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include "SXCropToolCtrlr2.h"
#include "SXFaceToolCtrlr2.h"
#include "SXTextToolCtrlr2.h"
#include "SXHealingBrushToolCtrlr.h"
#include "SXLineMaskToolCtrlr.h"
#include "SXMaskBugToolCtrlr2.h"
#include "SXQuickMaskToolCtrlr2.h"
#include "vx/framework/VXCoreStackMaskLine.h"
#include "SXTransformToolCtrlr2.h"
#include "vx/widgets/TessolTextToolEdit.h"
#include "vx/framework/VXCoreViewTransformLayer.h"
#include "vx/moduleframework/KMFHost.h"
#include "SXToolManager.h"
#include "pccontroller.h"
#include "pcplugin.h"
#include "pctoolcontroller.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackHealing.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

// Reads names joined by plus signs, in either case: "Shift+alt" is split into shift and alt and
// gives both flags. Unknown names add nothing, and an empty text gives no modifiers. The parts are
// compared untrimmed, so the names must be written without spaces around the plus.
Qt::KeyboardModifiers modifiersOf(const QString& text) {
    Qt::KeyboardModifiers mods;
    for (const QString& part : text.toLower().split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("shift")) mods |= Qt::ShiftModifier;
        if (part == QLatin1String("alt")) mods |= Qt::AltModifier;
        if (part == QLatin1String("ctrl")) mods |= Qt::ControlModifier;
    }
    return mods;
}

// Writes the four bytes of a code as four characters, highest byte first: 0x43524F50 gives "CROP".
// Zero is treated as no code and gives an empty string, which keeps four NUL characters out of the
// JSON.
QString fourCC(uint32_t code) {
    if (code == 0) return QString();
    QString s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += QLatin1Char(char((code >> shift) & 0xff));
    return s;
}

// The order is x, y, width, height, the same as for the text frames and the face box written
// further down.
QJsonArray rectArray(const VXRectF& r) {
    return QJsonArray{double(r.x), double(r.y), double(r.width), double(r.height)};
}

} // namespace

PCToolsScript::PCToolsScript(PCPlugin* plugin, QObject* parent) : QObject(parent), mPlugin(plugin) {}

// Null when the plugin, its controller or the palette is not there; callers test the result before
// using it.
PCToolController* PCToolsScript::palette() const {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    return ctrlr ? ctrlr->palette() : nullptr;
}

// True says that there was a palette to ask, not that the tool changed; the index is passed on
// unchecked. Read currentTool() afterwards to learn what was really chosen.
bool PCToolsScript::selectTool(int index) {
    PCToolController* p = palette();
    if (!p) return false;
    p->onToolSignal(index);
    return true;
}

// -1 means no palette, which keeps it apart from 0, the index for no tool.
int PCToolsScript::currentTool() const {
    PCToolController* p = palette();
    return p ? p->currentTool() : -1;
}

QString PCToolsScript::currentToolCode() const {
    PCToolController* p = palette();
    return p ? fourCC(p->codeForIndex(p->currentTool())) : QString();
}

// The caller keeps ownership of the event. The events sent here live on the caller's stack, so
// they must be used up by the time the dispatch returns. The result tells whether there was a
// view, not whether the event was accepted.
bool PCToolsScript::sendToView(QEvent* event) const {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    VXCoreViewController* view = ctrlr ? ctrlr->coreViewController() : nullptr;
    if (!view) return false;
    view->dispatchViewEvent(event);
    return true;
}

// Points are a flat list x0, y0, x1, y1 and so on, in the coordinates riToLocal takes. A single
// point makes a click: the hover move, then press and release at the same spot.
bool PCToolsScript::drag(const QVariantList& points, const QString& modifiers) {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    VXCoreViewController* view = ctrlr ? ctrlr->coreViewController() : nullptr;
    if (!view || !view->view() || points.size() < 2) return false;
    const Qt::KeyboardModifiers mods = modifiersOf(modifiers);
    // The whole path is converted before the first event goes out, so a view that scrolls or zooms
    // during the gesture does not shift the later points. A last value without a partner is
    // dropped: five values give two points.
    QList<QPointF> local;
    for (int i = 0; i + 1 < points.size(); i += 2)
        local << view->riToLocal(QPointF(points[i].toDouble(), points[i + 1].toDouble()));
    QWidget* widget = view->view();
    // Follows Qt's convention for mouse events: a move names no button of its own, and a release
    // no longer counts its button among those held.
    const auto send = [&](QEvent::Type type, const QPointF& at) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::MouseButtons(Qt::NoButton)
                                                                         : Qt::MouseButtons(Qt::LeftButton);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(
            type, at, widget->mapToGlobal(at.toPoint()), button,
            type == QEvent::MouseMove && at == local.first() ? Qt::MouseButtons(Qt::NoButton) : held, mods);
        view->dispatchViewEvent(&event);
    };
    send(QEvent::MouseMove, local.first()); // the tool learns what is under the pointer
    send(QEvent::MouseButtonPress, local.first());
    for (int i = 1; i < local.size(); ++i)
        send(QEvent::MouseMove, local[i]);
    send(QEvent::MouseButtonRelease, local.last());
    view->setNeedsDisplay(true);
    return true;
}

// Plays a pen stroke with the same flat point list as drag(), but without a hover move before the
// press. A pointer text of "eraser", in either case, makes it the pen's eraser end; other texts
// mean the pen tip.
bool PCToolsScript::tablet(const QVariantList& points, const QVariantList& pressures,
                           const QString& pointer) {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    VXCoreViewController* view = ctrlr ? ctrlr->coreViewController() : nullptr;
    if (!view || !view->view() || points.size() < 2) return false;
    QWidget* widget = view->view();
    const QTabletEvent::PointerType kind = pointer.compare(QLatin1String("eraser"), Qt::CaseInsensitive) == 0
                                               ? QTabletEvent::Eraser
                                               : QTabletEvent::Pen;
    const int count = int(points.size() / 2);
    for (int i = 0; i < count; ++i) {
        // Unlike in drag(), a point is converted just before it is sent, so it follows whatever
        // the earlier events did to the view.
        const QPointF at = view->riToLocal(QPointF(points[2 * i].toDouble(), points[2 * i + 1].toDouble()));
        // A pressure list shorter than the path repeats its last value: three points with 0.2 and
        // 0.8 get 0.2, 0.8, 0.8. With no list the stroke runs at full pressure, 1.0.
        const qreal pressure =
            pressures.isEmpty() ? 1.0 : pressures[std::min(i, int(pressures.size()) - 1)].toDouble();
        // Four points give press, move, move, release; two give press and release with no move
        // between.
        const QEvent::Type type =
            i == 0 ? QEvent::TabletPress : (i + 1 == count ? QEvent::TabletRelease : QEvent::TabletMove);
        // Tilt, tangential pressure, rotation and z stay zero. The device id is 1 throughout, so
        // the events of a stroke appear to come from one and the same pen.
        QTabletEvent event(type, at, QPointF(widget->mapToGlobal(at.toPoint())), QTabletEvent::Stylus, kind,
                           pressure, 0, 0, 0, 0, 0, Qt::NoModifier, 1,
                           type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton,
                           type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        view->dispatchViewEvent(&event);
    }
    view->setNeedsDisplay(true);
    return true;
}

// The events carry a key code and modifiers but no text, so this suits shortcuts and control keys;
// typeText() is the way to enter characters. With release false the call sends no key release,
// which lets further calls run between press and release.
bool PCToolsScript::key(int key, const QString& modifiers, bool release) {
    const Qt::KeyboardModifiers mods = modifiersOf(modifiers);
    QKeyEvent press(QEvent::KeyPress, key, mods);
    // Without a view the press fails and the release is not tried; past this point the release's
    // own result adds nothing.
    if (!sendToView(&press)) return false;
    if (release) {
        QKeyEvent up(QEvent::KeyRelease, key, mods);
        sendToView(&up);
    }
    return true;
}

// Five keys are there for whatever tool is current: index, code and the brush's size, opacity and
// mode. The crop and transform tools add their own, so a reader must expect keys to be missing. An
// empty string, as opposed to an object, means no palette.
QString PCToolsScript::toolState() const {
    QJsonObject state;
    PCToolController* p = palette();
    if (!p) return QString();
    state[QStringLiteral("index")] = p->currentTool();
    state[QStringLiteral("code")] = fourCC(p->codeForIndex(p->currentTool()));
    // The current tool's brush as its keys change it.
    state[QStringLiteral("brushSize")] = p->toolBrushSize(p->currentTool());
    state[QStringLiteral("brushOpacity")] = p->toolBrushOpacity(p->currentTool());
    // Written as its four characters; a mode of zero comes out as an empty string.
    state[QStringLiteral("brushMode")] = fourCC(p->toolBrushMode(p->currentTool()));
    SXToolManager* manager = p->toolManager();
    // The index above comes from the palette, the tool object from the manager. With no object
    // both casts below give null and the common keys stand alone.
    KMFToolCtrlrBase* tool = manager ? manager->CurrentTool() : nullptr;
    if (auto* crop = dynamic_cast<SXCropToolCtrlr2*>(tool)) {
        state[QStringLiteral("cropRect")] = rectArray(crop->cropRect());
        state[QStringLiteral("angle")] = double(crop->angle());
        state[QStringLiteral("grabCode")] = fourCC(crop->grabCode());
        state[QStringLiteral("rotating")] = crop->isRotating();
        state[QStringLiteral("locked")] = crop->isLocked();
        QString category;
        int index = 0;
        crop->presetInfo(&category, &index);
        // Category and index joined by a colon: category "Print" with index 2 gives "Print:2".
        state[QStringLiteral("preset")] = category + QLatin1Char(':') + QString::number(index);
        // cropRect and angle above are the tool's own values, while stackRect and stackAngle are
        // read from the stack's crop bundle, so the two can be compared while a crop is being
        // edited. Without a stack, or without a crop bundle in it, the matching keys are left out.
        if (VXCoreStackCtrlr* stack = crop->stackCtrlr()) {
            state[QStringLiteral("orientation")] = stack->orientation();
            if (VXCoreStackBundleCrop* bundle = stack->cropBundle()) {
                const VXCoreStackCropState s = bundle->cropState();
                state[QStringLiteral("stackRect")] = rectArray(s.cropRect);
                state[QStringLiteral("stackAngle")] = double(s.angle);
            }
        }
    }
    if (auto* transform = dynamic_cast<SXTransformToolCtrlr2*>(tool)) {
        state[QStringLiteral("pending")] = transform->hasPendingChange();
        // Both frame keys are written whenever the transform tool is current: without a layer the
        // frame is an empty array and frameShown is false.
        QJsonArray frame;
        bool shown = false;
        if (VXCoreViewTransformLayer* layer = transform->transformLayer()) {
            // Inside this loop p is a corner and hides the palette pointer of the same name.
            for (const QPointF& p : layer->frameCorners())
                frame.append(QJsonArray{p.x(), p.y()});
            shown = layer->visible();
        }
        state[QStringLiteral("frame")] = frame;
        state[QStringLiteral("frameShown")] = shown;
    }
    // QJsonObject sorts its keys, so the order in which they are set above does not show in the
    // text.
    return QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
}

// Sends one move with no button held and no modifiers, as a pointer passing over the view would,
// so that hover feedback can be tested without starting a gesture.
bool PCToolsScript::hoverAt(double x, double y) {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    VXCoreViewController* view = ctrlr ? ctrlr->coreViewController() : nullptr;
    if (!view || !view->view()) return false;
    const QPointF at = view->riToLocal(QPointF(x, y));
    QMouseEvent event(QEvent::MouseMove, at, view->view()->mapToGlobal(at.toPoint()), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    view->dispatchViewEvent(&event);
    return true;
}

// Lists the bugs in the stack's index order. Without a stack the answer is an empty JSON array,
// not an empty string, so it can be parsed in either case.
QString PCToolsScript::bugModels() const {
    QJsonArray list;
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    VXCoreStackCtrlr* stack = ctrlr ? ctrlr->stackCtrlr() : nullptr;
    for (int32_t i = 0, n = stack ? stack->bugCount() : 0; i < n; ++i) {
        VXPreviewBugModelRef bug = stack->bugModelAtIndex(i);
        const QPointF c = VXPreviewBugModelGetBugCenterRI(bug);
        QJsonObject o;
        o[QStringLiteral("shape")] = fourCC(VXPreviewBugModelGetBugShape(bug));
        o[QStringLiteral("centerX")] = c.x();
        o[QStringLiteral("centerY")] = c.y();
        o[QStringLiteral("top")] = double(VXPreviewBugModelGetVertTopExtentPercent(bug));
        o[QStringLiteral("bottom")] = double(VXPreviewBugModelGetVertBotExtentPercent(bug));
        o[QStringLiteral("radius")] = double(VXPreviewBugModelGetHorzRadiusPercent(bug));
        o[QStringLiteral("rotation")] = double(VXPreviewBugModelGetRotationAngle(bug));
        o[QStringLiteral("feather")] = double(VXPreviewBugModelGetFeatherAmountPercent(bug));
        o[QStringLiteral("opacity")] = double(VXPreviewBugModelGetMaskOpacityPercent(bug));
        o[QStringLiteral("inverted")] = VXPreviewBugModelGetInverted(bug);
        // Compared by pointer: the selected bug is the very object the stack hands out, not one
        // with equal values.
        o[QStringLiteral("selected")] = bug == stack->selectedBug();
        list.append(o);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Joins two sources: the finished lines come from the stack, the state and the outline from the
// tool. Either may be missing without spoiling the other: no stack gives no lines, no tool gives
// state 0 and an open, empty outline.
QString PCToolsScript::lineMasks() const {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    VXCoreStackCtrlr* stack = ctrlr ? ctrlr->stackCtrlr() : nullptr;
    PCToolController* tools = palette();
    auto* tool = tools ? dynamic_cast<SXLineMaskToolCtrlr*>(tools->lineMaskTool()) : nullptr;
    // Shared by the finished lines and the tool's outline, so both list their points in the same
    // form.
    auto corners = [](const VXLineMaskShape& shape) {
        QJsonArray list;
        for (const QPointF& p : shape.points())
            list.append(QJsonArray{p.x(), p.y()});
        return list;
    };
    QJsonArray lines;
    for (int32_t i = 0, n = stack ? stack->lineMaskCount() : 0; i < n; ++i) {
        VXCoreStackMaskBundleLine* l = stack->lineMaskAtIndex(i);
        QJsonObject o;
        o[QStringLiteral("id")] = l->uniqueID();
        o[QStringLiteral("closed")] = l->shape().closed();
        o[QStringLiteral("corners")] = corners(l->shape());
        // Holds entries for curved segments alone, as index, handle x, handle y. If the operation
        // at index 2 is a curve with its handle at (0.5, 0.25), the entry is [2, 0.5, 0.25];
        // straight segments leave no entry, so the position in this list is not the corner's
        // index.
        QJsonArray curves;
        for (int32_t k = 0; k < l->shape().count(); ++k)
            if (l->shape().operationAtIndex(k) == VXLineMaskShape::kCurve) {
                const QPointF c = l->shape().handleAtIndex(k);
                curves.append(QJsonArray{k, c.x(), c.y()});
            }
        o[QStringLiteral("curves")] = curves;
        o[QStringLiteral("invert")] = l->invert();
        o[QStringLiteral("paintIn")] = l->paintMode();
        o[QStringLiteral("opacity")] = l->opacityPercent();
        o[QStringLiteral("feather")] = l->featherPercent();
        // The selection belongs to the tool here, not to the stack as with the bugs; without the
        // tool no line counts as selected.
        o[QStringLiteral("selected")] = tool && tool->selectedLineMask() == l;
        lines.append(o);
    }
    QJsonObject state;
    state[QStringLiteral("state")] = tool ? int(tool->state()) : 0;
    state[QStringLiteral("outline")] = tool ? corners(tool->outline()) : QJsonArray();
    state[QStringLiteral("outlineClosed")] = tool && tool->outline().closed();
    state[QStringLiteral("lines")] = lines;
    return QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
}

// The index need not be the current tool's, since the palette keeps brush values per index.
// toolState() shows the new size when that index is current. The size is handed on unchecked, and
// true means just that a palette took the call.
bool PCToolsScript::setBrushSize(int index, int size) {
    PCToolController* tools = palette();
    if (!tools) return false;
    tools->setToolBrushSize(index, size);
    return true;
}

// Asks the palette's face tool, whichever tool is current; an empty string means there is none.
QString PCToolsScript::hudState() const {
    PCToolController* tools = palette();
    auto* face = tools ? qobject_cast<SXFaceToolCtrlr2*>(tools->faceTool()) : nullptr;
    if (!face) return QString();
    auto points = [](const QVector<QPointF>& list) {
        QJsonArray out;
        for (const QPointF& p : list)
            out.append(QJsonArray{p.x(), p.y()});
        return out;
    };
    static const char* const parts[] = {"face", "eyes", "mouth"};
    const int part = int(face->part());
    TessolPortraitHUD* hud = face->hud();
    const bool visible = hud && hud->isVisible();
    const QRectF box = face->faceBox();
    QJsonObject o;
    // The range test guards the array: values 0, 1 and 2 have a name, another value is reported as
    // an empty string.
    o[QStringLiteral("part")] = part >= 0 && part <= 2 ? QString::fromLatin1(parts[part]) : QString();
    o[QStringLiteral("visible")] = visible;
    // The message is given while the panel is visible, but the position below is reported for a
    // hidden panel too, as long as it exists.
    o[QStringLiteral("message")] = visible ? hud->message() : QString();
    o[QStringLiteral("position")] = hud ? QJsonArray{hud->x(), hud->y()} : QJsonArray();
    o[QStringLiteral("pending")] = points(face->pendingPoints());
    o[QStringLiteral("placed")] = points(face->placedPoints());
    o[QStringLiteral("faceBox")] = QJsonArray{box.x(), box.y(), box.width(), box.height()};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString PCToolsScript::healStrokes() const {
    PCToolController* tools = palette();
    auto* tool = tools ? dynamic_cast<SXHealingBrushToolCtrlr*>(tools->healingTool()) : nullptr;
    QJsonArray list;
    // -1 equals no list index, so without a tool, or with nothing selected, no stroke is marked.
    const int32_t selected = tool ? tool->selectedIndex() : -1;
    // A vector of its own, so the references taken in the loop stay valid whatever the tool holds.
    const std::vector<SXHealStroke> strokes = tool ? tool->strokes() : std::vector<SXHealStroke>();
    for (size_t i = 0; i < strokes.size(); ++i) {
        const SXHealStroke& s = strokes[i];
        // Strokes without a border are left out, so a position in the output can differ from the
        // tool's index. The selected test still uses the tool's index: with stroke 0 skipped and
        // stroke 1 selected, the first entry written is the selected one.
        if (s.border.isEmpty()) continue;
        // The first dab stands for the whole stroke: position, radius and feather below are taken
        // from it.
        const VXEffectsBrushDab& d = s.border.dabs().front();
        QJsonObject o;
        o[QStringLiteral("destination")] = QJsonArray{d.x, d.y};
        // The source is stored as an offset from the dab: a dab at (100, 50) with offset (30, -10)
        // gives [130, 40]. A stroke without a source gets null, so that it cannot be mistaken for
        // one at offset zero.
        o[QStringLiteral("source")] =
            s.hasSource() ? QJsonValue(QJsonArray{d.x + s.dx, d.y + s.dy}) : QJsonValue(QJsonValue::Null);
        o[QStringLiteral("radius")] = d.radius;
        o[QStringLiteral("opacity")] = s.opacity;
        o[QStringLiteral("feather")] = d.feather;
        o[QStringLiteral("mode")] = s.mode;
        o[QStringLiteral("selected")] = int32_t(i) == selected;
        list.append(o);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Reads what the target stack holds, whereas healStrokes() asks the healing tool for its own
// strokes.
QString PCToolsScript::retouchBundles() const {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    PCStackCtrlr* stack = ctrlr ? ctrlr->targetStack() : nullptr;
    VXCoreStackGroup* group = stack ? stack->retouchGroup() : nullptr;
    QJsonArray list;
    // The group keeps the newest first.
    for (int32_t i = group ? group->bundleCount() - 1 : -1; i >= 0; --i) {
        // Bundles of another class in the group are passed over, so the list can be shorter than
        // the group.
        auto* bundle = dynamic_cast<VXCoreStackBundleHealingStroke*>(group->bundleAtIndex(i));
        if (!bundle) continue;
        const VXCoreStackHealStrokeData data = bundle->strokeData();
        QJsonObject o;
        const QString id = bundle->classID();
        // Clone and erase are recognised by class id; a healing stroke with another id is reported
        // as blemish.
        o[QStringLiteral("kind")] =
            id == QLatin1String(PCModel::kBundleRetouchClone)   ? QStringLiteral("clone")
            : id == QLatin1String(PCModel::kBundleRetouchErase) ? QStringLiteral("erase")
                                                                : QStringLiteral("blemish");
        o[QStringLiteral("name")] = bundle->displayName();
        // A stroke without dabs has no destination, source or radius key; its dab count of 0 is
        // still written.
        if (!data.dabs.empty()) {
            const VXEffectsBrushDab& d = data.dabs.front();
            // The destination includes the stroke's own shift, while the source offset counts from
            // the unshifted dab. A dab at (10, 20) with destOffset (5, 0) and sourceOffset (30, 0)
            // gives destination [15, 20] and source [40, 20].
            const QPointF at = QPointF(d.x, d.y) + data.destOffset;
            o[QStringLiteral("destination")] = QJsonArray{at.x(), at.y()};
            // An erase stroke reports null as its source even if its data carries an offset.
            const bool source = data.healMode != VXCoreStackHealStrokeData::kErase && data.hasSource();
            o[QStringLiteral("source")] =
                source ? QJsonValue(QJsonArray{d.x + data.sourceOffset.x(), d.y + data.sourceOffset.y()})
                       : QJsonValue(QJsonValue::Null);
            o[QStringLiteral("radius")] = d.radius;
        }
        o[QStringLiteral("dabs")] = int32_t(data.dabs.size());
        o[QStringLiteral("opacity")] = data.opacity;
        o[QStringLiteral("feather")] = data.feather;
        o[QStringLiteral("order")] = double(data.order);
        o[QStringLiteral("enabled")] = bundle->enabled();
        list.append(o);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

namespace {
// A null palette, a tool not yet built and a tool of another class all end in null, so callers
// need one test.
SXTextToolCtrlr2* textToolOf(PCToolController* p) {
    return p ? dynamic_cast<SXTextToolCtrlr2*>(p->textTool()) : nullptr;
}
} // namespace

// The point is given as for drag() and converted to view coordinates before the tool sees it.
QStringList PCToolsScript::contextMenuEntries(double x, double y) const {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    VXCoreViewController* view = ctrlr ? ctrlr->coreViewController() : nullptr;
    PCToolController* tools = palette();
    if (!view || !tools) return {};
    const QPointF local = view->riToLocal(QPointF(x, y));
    // Being current is tested as well as the class, because the palette keeps its tool objects
    // while another tool is in use; the cast alone would let an idle tool answer.
    if (tools->currentTool() == PCToolController::kToolLineMask)
        if (auto* tool = dynamic_cast<SXLineMaskToolCtrlr*>(tools->lineMaskTool()))
            return tool->contextMenuEntries(local);
    if (SXTextToolCtrlr2* text = textToolOf(tools);
        text && tools->currentTool() == PCToolController::kToolText)
        return text->contextMenuEntries(local);
    return {};
}

// Picks the tool by the same tests as contextMenuEntries(). Keep the two in step, or an entry
// listed at a point may find no tool to run it.
bool PCToolsScript::triggerContextEntry(double x, double y, const QString& text) {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    VXCoreViewController* view = ctrlr ? ctrlr->coreViewController() : nullptr;
    PCToolController* tools = palette();
    if (!view || !tools) return false;
    const QPointF local = view->riToLocal(QPointF(x, y));
    if (tools->currentTool() == PCToolController::kToolLineMask)
        if (auto* tool = dynamic_cast<SXLineMaskToolCtrlr*>(tools->lineMaskTool()))
            return tool->triggerContextEntry(local, text);
    // Named box because text is already the entry to trigger.
    if (SXTextToolCtrlr2* box = textToolOf(tools); box && tools->currentTool() == PCToolController::kToolText)
        return box->triggerContextEntry(local, text);
    return false;
}

QString PCToolsScript::layerOrientation() const {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    VXCoreStackDocCtrlr* doc = ctrlr ? ctrlr->docCtrlr() : nullptr;
    VXCoreStackLayer* layer = doc ? doc->targetLayer() : nullptr;
    if (!layer) return QString();
    // A reference into the layer, not a copy: the values are those at the time of the call, read
    // before anything else can run.
    const VXLayerTransform& t = layer->layerTransform();
    QJsonObject o;
    o[QStringLiteral("layer")] = doc->indexOfLayer(layer);
    o[QStringLiteral("scaleX")] = t.scaleX;
    o[QStringLiteral("scaleY")] = t.scaleY;
    o[QStringLiteral("rotation")] = t.rotation;
    o[QStringLiteral("flipH")] = t.flipH;
    o[QStringLiteral("flipV")] = t.flipV;
    o[QStringLiteral("dx")] = t.dx;
    o[QStringLiteral("dy")] = t.dy;
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Looks in the current tool's bar alone, so a button of another tool's bar is not found. The
// transform and text tools are asked for their bars first; the general tool class fills in when
// they gave none.
QAbstractButton* PCToolsScript::barButton(const QString& objectName) const {
    PCToolController* p = palette();
    SXToolManager* manager = p ? p->toolManager() : nullptr;
    KMFToolCtrlrBase* current = manager ? manager->CurrentTool() : nullptr;
    auto* transform = dynamic_cast<SXTransformToolCtrlr2*>(current);
    QWidget* bar = transform ? transform->optionsBarWidget() : nullptr;
    if (auto* text = dynamic_cast<SXTextToolCtrlr2*>(current))
        bar = dynamic_cast<QWidget*>(text->optionsBar());
    // The other tools' bars are the palette's.
    if (auto* base = dynamic_cast<SXToolCtrlr2*>(current); base && !bar)
        bar = dynamic_cast<QWidget*>(base->optionsBar());
    // findChild searches the whole widget tree below the bar, so a button nested in a group box is
    // found by its object name too.
    return bar ? bar->findChild<QAbstractButton*>(objectName) : nullptr;
}

bool PCToolsScript::clickBarButton(const QString& objectName) {
    QAbstractButton* button = barButton(objectName);
    // click() does nothing on a disabled button, so this case is reported as false instead of
    // seeming to succeed.
    if (!button || !button->isEnabled()) return false;
    // As the user's click: the pointer leaves the view for the bar and the
    // button takes the keyboard focus.
    QEvent leave(QEvent::Leave);
    sendToView(&leave);
    // click() by itself leaves the focus where it was, so it is moved here first, and only if the
    // button's policy accepts focus from a click. viewHasFocus() can then show whether the view
    // lost the keyboard.
    if (button->focusPolicy() & Qt::ClickFocus) button->setFocus(Qt::MouseFocusReason);
    button->click();
    return true;
}

bool PCToolsScript::viewHasFocus() const {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    VXCoreViewController* view = ctrlr ? ctrlr->coreViewController() : nullptr;
    return view && view->view() && view->view()->hasFocus();
}

// False stands for an unchecked button and for one that does not exist.
bool PCToolsScript::barChecked(const QString& objectName) const {
    QAbstractButton* button = barButton(objectName);
    return button && button->isChecked();
}

// Works from the palette's text tool even while another tool is current; an empty string means
// there is no text tool.
QString PCToolsScript::textBoxes() const {
    SXTextToolCtrlr2* text = textToolOf(palette());
    if (!text) return QString();
    QJsonArray boxes;
    for (const VXCoreStackSettingsForTextElement* e : text->boxes().inZOrder()) {
        QJsonObject o;
        o[QStringLiteral("id")] = e->id;
        // The frame is worked out for the tool's image size rather than read from the element as
        // stored.
        const QRectF f = e->frameIn(text->imageSize());
        o[QStringLiteral("frame")] = QJsonArray{f.x(), f.y(), f.width(), f.height()};
        o[QStringLiteral("z")] = e->zOrder;
        o[QStringLiteral("html")] = e->html;
        // A throwaway document strips the formatting, so a word set in bold comes out as the bare
        // word. Both forms are reported: html to check the formatting, text to check the wording.
        QTextDocument doc;
        doc.setHtml(e->html);
        o[QStringLiteral("text")] = doc.toPlainText();
        boxes.append(o);
    }
    QJsonObject state;
    state[QStringLiteral("state")] = text->state();
    state[QStringLiteral("current")] = text->currentId();
    state[QStringLiteral("boxes")] = boxes;
    return QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
}

// Like textBoxes(), answers for the palette's tool whether or not it is current. Strokes are
// counted by kind, true for keep and false for drop, and separately for those painted and those
// applied.
QString PCToolsScript::quickMaskState() const {
    PCToolController* p = palette();
    auto* tool = p ? dynamic_cast<SXQuickMaskToolCtrlr2*>(p->quickMaskTool()) : nullptr;
    if (!tool) return QString();
    QJsonObject o;
    o[QStringLiteral("canApply")] = tool->canApply();
    o[QStringLiteral("canReset")] = tool->canReset();
    o[QStringLiteral("canFinish")] = tool->canDone();
    o[QStringLiteral("keep")] = int(tool->strokeCount(true));
    o[QStringLiteral("drop")] = int(tool->strokeCount(false));
    o[QStringLiteral("appliedKeep")] = int(tool->appliedStrokeCount(true));
    o[QStringLiteral("appliedDrop")] = int(tool->appliedStrokeCount(false));
    o[QStringLiteral("mask")] = tool->hasMask();
    o[QStringLiteral("overlay")] = tool->overlayBundle() != nullptr;
    o[QStringLiteral("overlayMask")] = tool->overlayShowsMask();
    o[QStringLiteral("busy")] = tool->busy();
    o[QStringLiteral("result")] = int(tool->lastResult());
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Puts the text in through the document's cursor, with no key events, so shortcuts are not
// triggered. As with typing, a selection is replaced. False when no box is being edited.
bool PCToolsScript::typeText(const QString& typed) {
    SXTextToolCtrlr2* text = textToolOf(palette());
    TessolTextToolEdit* editor = text ? text->editor() : nullptr;
    if (!editor || !editor->isEditing()) return false;
    QTextCursor cursor = editor->textCursor();
    cursor.insertText(typed);
    // textCursor() hands out a copy; setting it back puts the editor's caret after the inserted
    // text and drops the old selection.
    editor->setTextCursor(cursor);
    return true;
}

// Ends an edit by the editor's accept, where cancelEdit() uses its cancel. Both return false, and
// do nothing, when no edit is open.
bool PCToolsScript::acceptEdit() {
    SXTextToolCtrlr2* text = textToolOf(palette());
    TessolTextToolEdit* editor = text ? text->editor() : nullptr;
    if (!editor || !editor->isEditing()) return false;
    editor->accept();
    return true;
}

bool PCToolsScript::cancelEdit() {
    SXTextToolCtrlr2* text = textToolOf(palette());
    TessolTextToolEdit* editor = text ? text->editor() : nullptr;
    if (!editor || !editor->isEditing()) return false;
    editor->cancel();
    return true;
}

bool PCToolsScript::chooseBarItem(const QString& objectName, int index) {
    PCToolController* p = palette();
    SXToolManager* manager = p ? p->toolManager() : nullptr;
    auto* base = dynamic_cast<SXToolCtrlr2*>(manager ? manager->CurrentTool() : nullptr);
    auto* bar = base ? dynamic_cast<QWidget*>(base->optionsBar()) : nullptr;
    auto* box = bar ? bar->findChild<QComboBox*>(objectName) : nullptr;
    // With three items the indices 0 to 2 pass. The test matters because setCurrentIndex(-1) would
    // clear the choice rather than fail.
    if (!box || !box->isEnabled() || index < 0 || index >= box->count()) return false;
    // As a pick from the list does.
    box->setCurrentIndex(index);
    // Qt emits activated for the user's picks but not for setCurrentIndex, so it is emitted by
    // hand for the listeners that wait for it. Picking the item already shown thus still counts as
    // a pick.
    emit box->activated(index);
    return true;
}

// The field is looked up by the common base class of Qt's spin boxes and then handled by its real
// type; another kind of spin box gives false.
bool PCToolsScript::setBarValue(const QString& objectName, double value) {
    PCToolController* p = palette();
    SXToolManager* manager = p ? p->toolManager() : nullptr;
    auto* base = dynamic_cast<SXToolCtrlr2*>(manager ? manager->CurrentTool() : nullptr);
    auto* bar = base ? dynamic_cast<QWidget*>(base->optionsBar()) : nullptr;
    auto* field = bar ? bar->findChild<QAbstractSpinBox*>(objectName) : nullptr;
    if (!field || !field->isEnabled()) return false;
    if (auto* whole = qobject_cast<QSpinBox*>(field)) {
        // Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3 and -2.5
        // becomes -3. setValue then limits the number to the field's range, so true does not
        // promise that the field shows exactly the value given.
        whole->setValue(int(std::lround(value)));
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(field)) {
        real->setValue(value);
    } else {
        return false;
    }
    return true;
}

QStringList PCToolsScript::undoTexts() const {
    QStringList list;
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    KMFUndoStack* stack = ctrlr ? ctrlr->undoStack() : nullptr;
    if (!stack) return list;
    // Runs from 0 up to the stack's current index, which is left out: at index 3 the texts 0, 1
    // and 2 are listed, and any beyond are not.
    for (int i = 0; i < stack->index(); ++i)
        list << stack->text(i);
    return list;
}

bool PCToolsScript::undo() {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    KMFUndoStack* stack = ctrlr ? ctrlr->undoStack() : nullptr;
    // Testing first makes the result tell whether a step was taken; redo() does the same for the
    // other direction.
    if (!stack || !stack->canUndo()) return false;
    stack->undo();
    return true;
}

bool PCToolsScript::redo() {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    KMFUndoStack* stack = ctrlr ? ctrlr->undoStack() : nullptr;
    if (!stack || !stack->canRedo()) return false;
    stack->redo();
    return true;
}

// Meant to be asked repeatedly until it gives false. While heals are pending it returns at once
// and delivers nothing; the final false comes after the queued calls have run, so other state may
// have changed during this query.
bool PCToolsScript::healsPending() const {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    PCStackCtrlr* stack = ctrlr ? ctrlr->targetStack() : nullptr;
    if (stack && stack->healsPending()) return true;
    // The heal's news is posted before it stops pending: the render it
    // asks for happens here, before the answer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return false;
}

// Renders the view's widget as it looks now, child widgets included. The format is named outright,
// so the file is a PNG whatever the path's suffix, and a failed write gives false.
bool PCToolsScript::grabView(const QString& path) const {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    VXCoreViewController* view = ctrlr ? ctrlr->coreViewController() : nullptr;
    QWidget* widget = view ? view->view() : nullptr;
    return widget && widget->grab().save(path, "PNG");
}

bool PCToolsScript::saveNavigatorImage(const QString& path) const {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    KMFHost* host = ctrlr ? ctrlr->host() : nullptr;
    VXCoreViewController* nav = host ? host->navigatorViewController() : nullptr;
    // Saves the image the navigator holds, not a picture of its widget as grabView() does; with no
    // image yet nothing is written.
    return nav && !nav->image().isNull() && nav->image().save(path, "PNG");
}

// False means a disabled button or an index that has no button.
bool PCToolsScript::toolButtonEnabled(int index) const {
    PCToolController* p = palette();
    QAbstractButton* button = p ? p->buttonForIndex(index) : nullptr;
    return button && button->isEnabled();
}

bool PCToolsScript::doubleClickToolButton(int index) {
    PCToolController* p = palette();
    QAbstractButton* button = p ? p->buttonForIndex(index) : nullptr;
    if (!button) return false;
    // What the window system sends for a double-click: press, release,
    // double-click, release.
    const QPoint at = button->rect().center();
    // Sent through the application, so event filters on the button see the events just as they see
    // real ones.
    const auto send = [&](QEvent::Type type) {
        QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::MouseButtons(Qt::NoButton)
                                                             : Qt::MouseButtons(Qt::LeftButton),
                          Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    // The double-click event takes the place of the second press. The first press and release have
    // gone through by then, so the button has already handled a plain click.
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    return true;
}

// Writes the targeted filter's mask or, when no filter that takes a mask is targeted, the target
// layer's, as an 8-bit grey PNG. False means there was no mask to read, a step failed or the file
// could not be written.
bool PCToolsScript::saveMaskImage(const QString& path) const {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    PCStackCtrlr* stack = ctrlr ? ctrlr->targetStack() : nullptr;
    VXCoreStackBundle* bundle = stack ? stack->targetBundle() : nullptr;
    if (!bundle || !bundle->supportsMask()) {
        // The target layer's own mask, as the layer shows it (what the
        // masking brush paints then).
        VXCoreStackDocCtrlr* doc = ctrlr ? ctrlr->docCtrlr() : nullptr;
        VXCoreStackLayer* layer = doc ? doc->targetLayer() : nullptr;
        VXCoreStackCtrlr* own = layer ? layer->imageStackCtrlr() : nullptr;
        if (!own || !layer->layerMask()) return false;
        // These two own the images that mask merely refers to, so they must outlive its last use
        // below.
        VXImageOwner shown, eight;
        if (own->createShownImage(layer->layerMask(), shown.out())) return false;
        VXImageRef mask = shown.get();
        // The target has one byte per pixel, so an image of another depth is converted first; one
        // of 8 bits is read directly.
        if (VXImageGetDepth(mask) != 8) {
            if (VXImageConvertToDepth(mask, 8, eight.out())) return false;
            mask = eight.get();
        }
        const VXRect b = VXImageGetBounds(mask);
        QImage image(b.width, b.height, QImage::Format_Grayscale8);
        // QImage pads its rows to a multiple of four bytes, so the row length is passed along: 101
        // pixels take 104 bytes, and a reader assuming 101 would skew the picture.
        if (VXImageRead2(mask, b, 0, 0, image.bits(), size_t(image.bytesPerLine()), 0)) return false;
        return image.save(path, "PNG");
    }
    VXCoreStackMaskBitmap bitmap;
    if (VXCoreStackReadMaskBitmap(stack, bundle, &bitmap) != kVXNoErr) return false;
    QImage image(bitmap.width, bitmap.height, QImage::Format_Grayscale8);
    // Copied row by row because the bitmap's rows are packed and QImage's are padded: at width
    // 101, row 2 starts at byte 202 in the bitmap and at 208 in the image. The offset is computed
    // in size_t so that a large mask does not overflow an int.
    for (int y = 0; y < bitmap.height; ++y)
        std::copy_n(bitmap.data.data() + size_t(y) * size_t(bitmap.width), bitmap.width, image.scanLine(y));
    return image.save(path, "PNG");
}
