/*
 * Drives the edit module's panes from a script: widgets are found by object name, the signals of a
 * user's gesture are emitted on them, and their state comes back as strings, numbers and lists.
 * Calls walk from the plugin to its controller and on to the module view, emitter, tool controller
 * or stack, and answer with false, an empty result or a special value when a link is missing. The
 * pane calls resolve their names through findPane and findControl, the face calls through
 * portraitSubView and faceButtonAt. Lookups are repeated at each call, but the modifier keys set
 * by slideHolding can outlast theirs.
 */
#include "pcpanesscript.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QGroupBox>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextDocument>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <functional>
#include <limits>

#include "PCMagicDropperToolCtrlr.h"
#include "pccontroller.h"
#include "pcemitter.h"
#include "pcplugin.h"
#include "pcview.h"
#include "vxcorestackpanenoisereduction.h"
#include "vxcorestackpaneoverallsettings.h"
#include "txsubview.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolCurvesWidget.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpane.h"
#include "vxcorestackpanecurves.h"

PCPanesScript::PCPanesScript(PCPlugin* plugin, QObject* parent) : QObject(parent), mPlugin(plugin) {}

// Entries read objectName:bundleClassID. An unknown tab name, or a tab whose page does not exist
// yet, gives an empty list.
QStringList PCPanesScript::shownPanes(const QString& tab) const {
    QStringList list;
    PCView* view = mPlugin && mPlugin->controller() ? mPlugin->controller()->moduleView() : nullptr;
    if (!view) return list;
    for (const PCView::Tab& t : PCView::tabs()) {
        if (t.name != tab) continue;
        QWidget* page = view->personaPage(t.personaId);
        if (!page) return list;
        QList<VXCoreStackPane*> panes = page->findChildren<VXCoreStackPane*>();
        // In their order down the tab.
        std::sort(panes.begin(), panes.end(), [page](VXCoreStackPane* a, VXCoreStackPane* b) {
            // Both positions are mapped to the page because the panes may sit in different
            // parents, whose own coordinates could not be compared.
            return a->mapTo(page, QPoint()).y() < b->mapTo(page, QPoint()).y();
        });
        for (VXCoreStackPane* pane : panes)
            list << pane->objectName() + QLatin1Char(':') + pane->bundleClassID();
    }
    return list;
}

// The names are those shownPanes accepts, and a name's position in the list is the tab number
// paneTexts takes.
QStringList PCPanesScript::tabNames() const {
    QStringList names;
    for (const PCView::Tab& t : PCView::tabs())
        names << t.name;
    return names;
}

// Walks the widget tree depth first and returns one "path|text" row for each text found. Tab -1
// takes the whole module view, 0 and up the page of one tab; other numbers give no rows. Hidden
// widgets are read too, while child windows such as popups are left out.
QStringList PCPanesScript::paneTexts(int tab) const {
    QStringList rows;
    PCView* view = mPlugin && mPlugin->controller() ? mPlugin->controller()->moduleView() : nullptr;
    const QList<PCView::Tab> tabs = PCView::tabs();
    if (!view || tab < -1 || tab >= tabs.size()) return rows;
    QWidget* page = tab < 0 ? view->container() : view->personaPage(tabs[tab].personaId);
    if (!page) return rows;
    // Drops mnemonic markers and collapses white space, so "&Reset  all" is reported as "Reset
    // all". A text that ends up empty makes no row.
    const auto add = [&rows](const QString& where, QString text) {
        text.remove(QLatin1Char('&'));
        text = text.simplified();
        if (!text.isEmpty()) rows << where + QLatin1Char('|') + text;
    };
    // Held in a std::function because the lambda has to call itself by name.
    std::function<void(QWidget*, const QString&)> walk = [&](QWidget* w, const QString& where) {
        // A pane's name, which its header bar paints.
        if (auto* pane = qobject_cast<TessolPaneControlsWidget*>(w))
            add(where + QStringLiteral("/name"), pane->headerName());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Rich text as the user reads it.
            QString text = label->text();
            if (Qt::mightBeRichText(text)) text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
            add(where, text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            add(where, button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            add(where, group->title());
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i)
                add(where + QStringLiteral("/tab%1").arg(i), bar->tabText(i));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                add(where + QStringLiteral("/item%1").arg(i), combo->itemText(i));
        }
        // Counts only the child widgets that are walked, so siblings with equal or empty names
        // still get paths of their own: two unnamed children of page "A" become "A/#0" and "A/#1".
        int index = 0;
        for (QObject* child : w->children())
            if (auto* c = qobject_cast<QWidget*>(child); c && !c->isWindow())
                walk(c, where + QLatin1Char('/') + c->objectName() + QLatin1Char('#') +
                            QString::number(index++));
    };
    walk(page, page->objectName());
    return rows;
}

// Takes the first pane of that name that also has a bundle. A pane without one is passed over, so
// a name can fail to resolve although its widget exists.
VXCoreStackPane* PCPanesScript::findPane(const QString& name) const {
    PCView* view = mPlugin && mPlugin->controller() ? mPlugin->controller()->moduleView() : nullptr;
    QWidget* container = view ? view->container() : nullptr;
    if (!container) return nullptr;
    for (VXCoreStackPane* pane : container->findChildren<VXCoreStackPane*>())
        if (pane->objectName() == name && pane->bundle()) return pane;
    return nullptr;
}

// The pane's own descendants win; the frame around it is searched only when they hold no match.
// Callers hand the result straight to qobject_cast, which passes null through, so an unknown pane,
// an unknown control and a control of the wrong kind all end in the same null test.
QWidget* PCPanesScript::findControl(const QString& pane, const QString& control) const {
    VXCoreStackPane* p = findPane(pane);
    if (!p) return nullptr;
    if (QWidget* inside = p->findChild<QWidget*>(control)) return inside;
    // The buttons of the pane's header (its Reset) sit in its frame.
    QWidget* frame = p->parentWidget();
    return frame ? frame->findChild<QWidget*>(control) : nullptr;
}

// Plays a drag: each step sets the value silently and announces it as a change in progress, and a
// single valueChanged ends the gesture. Three steps therefore give three valueChanging signals and
// one valueChanged, which carries the value the slider ended on.
bool PCPanesScript::slide(const QString& pane, const QString& control, const QVariantList& steps) {
    QWidget* w = findControl(pane, control);
    if (steps.isEmpty()) return false;
    // Tried before the integer base so that a fractional step such as 0.35 reaches a real-valued
    // slider whole; toInt would lose the fraction.
    if (auto* real = qobject_cast<TessolSteppedHSliderDoubleEditWidgetBase*>(w)) {
        for (const QVariant& v : steps) {
            real->setValueAndBlockSignals(v.toDouble());
            // Sends value() and not the step, so listeners get what the slider made of the number.
            emit real->valueChanging(real->value());
        }
        emit real->valueChanged(real->value());
        return true;
    }
    auto* slider = qobject_cast<TessolHSliderEditWidgetBase*>(w);
    if (!slider) return false;
    for (const QVariant& v : steps) {
        slider->setValueAndBlockSignals(v.toInt());
        emit slider->valueChanging(slider->value());
    }
    emit slider->valueChanged(slider->value());
    return true;
}

// Works like slide on an integer slider, with modifier keys simulated for the noise reduction
// panes. `keys` joins names with a plus, as in "Alt+Shift", in any case; an unknown name returns
// false before anything has changed. Without `release` the drag stays open: no valueChanged is
// sent and the simulated keys stay in force until a later call releases them.
bool PCPanesScript::slideHolding(const QString& pane, const QString& control, const QVariantList& steps,
                                 const QString& keys, bool release) {
    auto* slider = qobject_cast<TessolHSliderEditWidgetBase*>(findControl(pane, control));
    if (!slider || steps.isEmpty()) return false;
    Qt::KeyboardModifiers held = Qt::NoModifier;
    for (const QString& key : keys.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        if (key.compare(QLatin1String("Alt"), Qt::CaseInsensitive) == 0)
            held |= Qt::AltModifier;
        else if (key.compare(QLatin1String("Shift"), Qt::CaseInsensitive) == 0)
            held |= Qt::ShiftModifier;
        else if (key.compare(QLatin1String("Ctrl"), Qt::CaseInsensitive) == 0)
            held |= Qt::ControlModifier;
        else
            return false;
    }
    // The source belongs to the class, not to one pane, and may be called after this function has
    // returned, hence the copy of `held`. Empty `keys` still install a source, one that reports no
    // modifier.
    VXCoreStackPaneNoiseReduction::setModifierSource([held] { return held; });
    for (const QVariant& v : steps) {
        slider->setValueAndBlockSignals(v.toInt());
        emit slider->valueChanging(slider->value());
    }
    if (release) {
        // Removed before the final signal, so handlers of valueChanged already run without the
        // simulated keys.
        VXCoreStackPaneNoiseReduction::setModifierSource({});
        emit slider->valueChanged(slider->value());
    }
    return true;
}

bool PCPanesScript::typeValue(const QString& pane, const QString& control, double value) {
    auto* slider = qobject_cast<TessolHSliderEditWidgetBase*>(findControl(pane, control));
    if (!slider || !slider->lineEdit()) return false;
    slider->lineEdit()->setText(QString::number(value));
    emit slider->lineEdit()->editingFinished();
    return true;
}

// Emits the label's own signal, so no mouse event is made and the label need not be on screen. A
// control that is no integer-base slider, or has no label, gives false.
bool PCPanesScript::doubleClickLabel(const QString& pane, const QString& control) {
    auto* slider = qobject_cast<TessolHSliderEditWidgetBase*>(findControl(pane, control));
    if (!slider || !slider->label()) return false;
    emit slider->label()->doubleClicked();
    return true;
}

// Each call plays one half of the gesture. A press lasts until a second call with `press` false,
// so a script has to pair them.
bool PCPanesScript::holdLabel(const QString& pane, const QString& control, bool press) {
    auto* slider = qobject_cast<TessolHSliderEditWidgetBase*>(findControl(pane, control));
    if (!slider || !slider->label()) return false;
    if (press)
        emit slider->label()->holdLabelPressed();
    else
        emit slider->label()->holdLabelReleased();
    return true;
}

// Plays a visit to the list without opening a popup. The order is that of a real visit: about to
// show, one highlight for each index, the choice if there is one, and hiding last. With `choose`
// the last highlighted index is the one taken.
bool PCPanesScript::comboHighlight(const QString& pane, const QString& control, const QVariantList& indices,
                                   bool choose) {
    auto* combo = qobject_cast<TessolComboBoxBase*>(findControl(pane, control));
    if (!combo || indices.isEmpty()) return false;
    emit combo->aboutToShowPopup();
    for (const QVariant& v : indices)
        emit combo->highlighted(v.toInt());
    if (choose) {
        const int index = indices.last().toInt();
        // setCurrentIndex emits nothing when the index stays the same, so choosing the current
        // item again has to be signalled by hand. With item 2 current, choosing 2 takes this
        // branch and choosing 3 the other.
        if (combo->currentIndex() == index)
            emit combo->currentIndexChanged(index);
        else
            combo->setCurrentIndex(index);
    }
    emit combo->hidingPopup();
    return true;
}

// QAbstractButton::click does nothing on a disabled button; testing that first lets the result
// tell the script that no click took place.
bool PCPanesScript::click(const QString& pane, const QString& control) {
    auto* button = qobject_cast<QAbstractButton*>(findControl(pane, control));
    if (!button || !button->isEnabled()) return false;
    button->click();
    return true;
}

namespace {

// The shown headers of the edit module's tabs: the overall settings and the
// Portrait tab's faces.
QList<QWidget*> shownHeaders(PCPlugin* plugin) {
    PCView* view = plugin && plugin->controller() ? plugin->controller()->moduleView() : nullptr;
    QWidget* container = view ? view->container() : nullptr;
    QList<QWidget*> headers;
    if (!container) return headers;
    // isVisible also requires every ancestor to be shown, so the headers of tabs that are not in
    // front drop out.
    for (auto* header : container->findChildren<VXCoreStackPaneOverallSettings*>())
        if (header->isVisible()) headers << header;
    return headers;
}

} // namespace

// Clicks in the first shown header whose button of this name is visible and enabled. findChild
// offers one match for each header, so when that one cannot be used the search moves on to the
// next header.
bool PCPanesScript::clickHeader(const QString& control) {
    for (QWidget* header : shownHeaders(mPlugin))
        if (auto* button = header->findChild<QAbstractButton*>(control);
            button && button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    return false;
}

namespace {
// The Portrait tab's sub-view and its face buttons.
TXSubView* portraitSubView(PCPlugin* plugin) {
    // The cast gives null when there is no such sub-view or it is of another type; the face calls
    // below all rest on that.
    PCView* view = plugin && plugin->controller() ? plugin->controller()->moduleView() : nullptr;
    return view ? dynamic_cast<TXSubView*>(view->subViewFor(VXQtStringFromCF(kVXKMFPluginIDTovani)))
                : nullptr;
}
// Faces are numbered in the order of faceButtons(). Negative and too large indices give null, as
// does a missing sub-view, so callers test the pointer alone.
TessolToolButton* faceButtonAt(PCPlugin* plugin, int index) {
    TXSubView* portrait = portraitSubView(plugin);
    const QList<TessolToolButton*> buttons = portrait ? portrait->faceButtons() : QList<TessolToolButton*>();
    return index >= 0 && index < buttons.size() ? buttons[index] : nullptr;
}
} // namespace

// -1 means there is no Portrait sub-view, which keeps that case apart from 0, a sub-view without
// face buttons.
int PCPanesScript::faceCount() const {
    TXSubView* portrait = portraitSubView(mPlugin);
    return portrait ? int(portrait->faceButtons().size()) : -1;
}

// Builds the face's menu without showing it, copies the texts and deletes it again. The texts stay
// as the actions hold them, mnemonic markers included, and runFaceMenu compares with the same
// form, so a text from here can be handed to it unchanged.
QStringList PCPanesScript::faceMenu(int index) const {
    QStringList texts;
    TXSubView* portrait = portraitSubView(mPlugin);
    TessolToolButton* button = faceButtonAt(mPlugin, index);
    if (QMenu* menu = portrait && button ? portrait->createFaceMenu(button, nullptr) : nullptr) {
        for (QAction* action : menu->actions())
            texts << action->text();
        delete menu;
    }
    return texts;
}

// Runs the first action whose text equals `text` exactly. The menu is built afresh and not shown;
// an unknown face or text gives false.
bool PCPanesScript::runFaceMenu(int index, const QString& text) {
    TXSubView* portrait = portraitSubView(mPlugin);
    TessolToolButton* button = faceButtonAt(mPlugin, index);
    QMenu* menu = portrait && button ? portrait->createFaceMenu(button, nullptr) : nullptr;
    bool ran = false;
    if (menu)
        for (QAction* action : menu->actions())
            if (!ran && action->text() == text) {
                action->trigger();
                ran = true;
            }
    // Has to wait until the loop is over, since the actions being walked and triggered are the
    // menu's. Deleting null, when no menu was made, does nothing.
    delete menu;
    return ran;
}

// The list has one entry for each face button, in the order clickFace counts them.
QVariantList PCPanesScript::facesChecked() const {
    QVariantList checked;
    if (TXSubView* portrait = portraitSubView(mPlugin))
        for (TessolToolButton* button : portrait->faceButtons())
            checked << button->isChecked();
    return checked;
}

// Stricter than click: the face button must be visible as well as enabled, so the Portrait tab has
// to be showing.
bool PCPanesScript::clickFace(int index) {
    TessolToolButton* button = faceButtonAt(mPlugin, index);
    if (!button || !button->isVisible() || !button->isEnabled()) return false;
    button->click();
    return true;
}

// Passes on the sub-view's own result code; a missing sub-view has its own error code.
int PCPanesScript::findFaces() {
    TXSubView* portrait = portraitSubView(mPlugin);
    return portrait ? portrait->findFaces() : kVXErrNullObject;
}

// Within each header a label of this name is preferred to a button. The first header with either
// one answers, even if its text is empty, so an empty result does not tell a blank text from a
// missing control.
QString PCPanesScript::headerText(const QString& control) const {
    for (QWidget* header : shownHeaders(mPlugin)) {
        if (auto* label = header->findChild<QLabel*>(control)) return label->text();
        if (auto* button = header->findChild<QAbstractButton*>(control)) return button->text();
    }
    return {};
}

// `xy` is a flat list of x and y pairs played as one drag. Three points with `release` give a move
// to each of the three and then a release at the third; a single point with `release` gives the
// release alone. Without `release` every point is a move and the drag stays open.
bool PCPanesScript::pickPoints(const QVariantList& xy, bool release) {
    QObject* hub = mPlugin && mPlugin->controller() ? mPlugin->controller()->emitter() : nullptr;
    auto* emitter = qobject_cast<PCEmitter*>(hub);
    if (!emitter || xy.size() < 2) return false;
    float x = 0, y = 0;
    for (int i = 0; i + 1 < xy.size(); i += 2) {
        x = xy[i].toFloat();
        y = xy[i + 1].toFloat();
        // The last pair is held back when a release follows, because the block after the loop
        // sends it.
        if (i + 2 < xy.size() || !release) emit emitter->centerPointChanging(x, y);
    }
    if (release) {
        // A release without a move before it reports only the release.
        if (xy.size() > 2) emit emitter->centerPointChanging(x, y);
        emit emitter->centerPointChanged(x, y);
    }
    return true;
}

// The running one-shot tool is ended first and the emitter then announces the end of the session.
// Without a tool controller only the announcement is made.
bool PCPanesScript::endToolSession() {
    QObject* hub = mPlugin && mPlugin->controller() ? mPlugin->controller()->emitter() : nullptr;
    auto* emitter = qobject_cast<PCEmitter*>(hub);
    if (!emitter) return false;
    // controller() needs no test here, since the emitter was reached through it.
    if (IVXModuleToolCtrlr* tools = mPlugin->controller()->toolController()) tools->endOneShotTool();
    emit emitter->clearOneShotToolSession();
    return true;
}

// Plays a horizontal drag of the dropper over one colour range. A negative `range` stands for a
// dropper outside the ranges: `xs` is then ignored and may be empty. A release reports the same
// `range`, negative or not.
bool PCPanesScript::dragMagicDropper(int range, const QVariantList& xs, bool release) {
    IVXModuleToolCtrlr* tools =
        mPlugin && mPlugin->controller() ? mPlugin->controller()->toolController() : nullptr;
    auto* dropper = tools ? qobject_cast<PCMagicDropperToolCtrlr*>(tools->magicDropperTool()) : nullptr;
    if (!dropper || (range >= 0 && xs.isEmpty())) return false;
    if (range < 0) {
        emit dropper->dropperOutOfRangeSignal();
    } else {
        // The first x stays the anchor for the whole drag. With 100, 110 and 130 the moves lie 0,
        // 10 and 30 from it, so the first one reports no distance.
        const QPointF anchor(xs.first().toDouble(), 0);
        for (const QVariant& x : xs)
            emit dropper->colorResponseChangingSignal(QPointF(x.toDouble(), 0), range, anchor);
    }
    if (release) emit dropper->colorResponseChangedSignal(range);
    return true;
}

// Plays the colour dropper over a list of colours. Red, green and blue with `release` give changes
// to red and green and then a final blue; unlike in pickPoints, the last colour is not sent as a
// move as well.
bool PCPanesScript::pickColors(const QStringList& colors, bool release) {
    QObject* hub = mPlugin && mPlugin->controller() ? mPlugin->controller()->emitter() : nullptr;
    auto* emitter = qobject_cast<PCEmitter*>(hub);
    if (!emitter || colors.isEmpty()) return false;
    QList<QColor> picked;
    for (const QString& name : colors) {
        // QColor reads "#rrggbb" and the SVG colour names. The whole list is parsed before the
        // first signal, so one bad name leaves the listeners undisturbed.
        const QColor c(name);
        if (!c.isValid()) return false;
        picked << c;
    }
    for (int i = 0; i < picked.size(); ++i)
        if (i + 1 < picked.size() || !release) emit emitter->dropperColorChanging(picked[i]);
    if (release) emit emitter->dropperColorChanged(picked.last());
    return true;
}

// Plays a visit to the swatch's colour picker. On a red swatch, green and blue with `accept` give
// changing green, changing blue and changed blue. Without `accept` the same changes are followed
// by changing red and the cancel signal, and the swatch is red again.
bool PCPanesScript::pickerColors(const QString& pane, const QString& control, const QStringList& colors,
                                 bool accept) {
    auto* swatch = qobject_cast<TessolColorPickerButton*>(findControl(pane, control));
    if (!swatch || !swatch->isEnabled() || colors.isEmpty()) return false;
    QList<QColor> picked;
    for (const QString& name : colors) {
        const QColor c(name);
        if (!c.isValid()) return false;
        picked << c;
    }
    // Read before the loop, whose setColor calls overwrite it; both the accept test and the cancel
    // path need the old colour.
    const QColor before = swatch->color();
    for (const QColor& c : picked) {
        swatch->setColor(c);
        emit swatch->colorChanging(c);
    }
    if (accept) {
        // Ending on the starting colour is no change, so colorChanged is left out, yet the call
        // still counts as done.
        if (picked.last() != before) emit swatch->colorChanged(picked.last());
        return true;
    }
    // Listeners are led back to the old colour before they hear of the cancel, so a preview does
    // not stay on the last colour tried.
    if (swatch->color() != before) {
        swatch->setColor(before);
        emit swatch->colorChanging(before);
    }
    emit swatch->colorPickerCanceled();
    return true;
}

// Each step is the whole curve and not a movement: a flat list of x and y for all its control
// points, at least two of them. The step 0, 0, 0.5, 0.6, 1, 1 sets three points.
bool PCPanesScript::dragCurve(const QString& pane, const QString& control, int channel,
                              const QVariantList& steps) {
    auto* editor = qobject_cast<TessolCurvesWidget*>(findControl(pane, control));
    if (!editor || steps.isEmpty() || channel < kVXBezierCurveComposite || channel > kVXBezierCurveBlue)
        return false;
    // The range test above is what makes this cast valid: `channel` lies between the composite
    // curve and the blue one, both included.
    const auto type = VXBezierCurveType(channel);
    VXBezierCurve* curve = editor->curve(type);
    if (!curve) return false;
    for (const QVariant& step : steps) {
        const QVariantList xy = step.toList();
        if (xy.size() < 4 || xy.size() % 2) return false;
        std::vector<VXBezierCurve::Point> points;
        for (int i = 0; i + 1 < xy.size(); i += 2)
            points.push_back({xy[i].toFloat(), xy[i + 1].toFloat()});
        curve->setControlPoints(points);
        // The points were set on the curve object, so the widget has to be asked to repaint.
        editor->update();
        emit editor->curveChanging(type, curve);
    }
    emit editor->curveChanged(type, curve);
    return true;
}

// Plays a visit to a pane's style menu: open, hover over the named entries in order, close, then
// apply `chosen`. An empty `chosen` closes without a choice. A name that is not in the menu closes
// it too, and gives false. The curves pane has a real menu whose handlers are called directly;
// other panes offer their entries through the button named "moreButton".
bool PCPanesScript::styleMenu(const QString& pane, const QStringList& hovered, const QString& chosen) {
    VXCoreStackPane* p = findPane(pane);
    if (!p) return false;
    if (auto* curves = qobject_cast<VXCoreStackPaneCurves*>(p)) {
        TessolMenu* menu = curves->menu();
        if (!menu) return false;
        // Comes before any name is looked up, so that whatever the handler does to the menu is in
        // place by then.
        curves->onAboutToShowStylesMenu();
        auto named = [menu](const QString& name) -> QAction* {
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && action->text() == name) return action;
            return nullptr;
        };
        for (const QString& name : hovered) {
            QAction* action = named(name);
            if (!action) {
                curves->onAboutToHideStylesMenu();
                return false;
            }
            curves->onHoveredStylesMenu(action);
        }
        // The menu closes before its choice is applied, as QMenu does it.
        QAction* choice = chosen.isEmpty() ? nullptr : named(chosen);
        curves->onAboutToHideStylesMenu();
        if (!chosen.isEmpty() && !choice) return false;
        if (choice) curves->onTriggeredStylesMenu(choice);
        return true;
    }
    auto* more = p->findChild<TessolToolButtonItem*>(QStringLiteral("moreButton"));
    if (!more || !more->isEnabled()) return false;
    TessolToolButtonMenu entries;
    // The handler fills the local list through this pointer, so it has to be connected directly;
    // after the emit the names are looked up in that list.
    emit more->createArrayMenu(&entries);
    auto idOf = [&entries](const QString& name) {
        for (const TessolToolButtonMenuEntry& e : entries)
            if (!e.isSeparator() && e.text() == name) return e.uuid();
        return QString();
    };
    for (const QString& name : hovered) {
        const QString id = idOf(name);
        if (id.isEmpty()) {
            // An empty id reports a menu closed without a choice.
            emit more->dismissMenu(QString());
            return false;
        }
        emit more->valueChanging(id);
    }
    // Hovering and choosing work on ids, not on texts. A name that is not found leaves the id
    // empty, so the menu is dismissed as if nothing had been chosen before false is returned.
    const QString id = chosen.isEmpty() ? QString() : idOf(chosen);
    emit more->dismissMenu(id);
    if (!chosen.isEmpty() && id.isEmpty()) return false;
    if (!id.isEmpty()) {
        // The action lives only for the emit, so a handler must read the id from its data at once
        // and not keep the pointer.
        QAction action(chosen);
        action.setData(id);
        emit more->triggerMenu(&action);
    }
    return true;
}

bool PCPanesScript::chooseCurveChannel(const QString& pane, const QString& control, int channel) {
    auto* editor = qobject_cast<TessolCurvesWidget*>(findControl(pane, control));
    TessolComboBox* list = editor ? editor->channelComboBox() : nullptr;
    if (!list || channel < 0 || channel >= list->count()) return false;
    list->setCurrentIndex(channel);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so it
    // is sent by hand.
    emit list->activated(channel);
    return true;
}

// Returns before the click happens, for buttons whose handler blocks, such as one that opens a
// modal dialog: click would not return to the script until that was closed.
bool PCPanesScript::clickLater(const QString& pane, const QString& control) {
    auto* button = qobject_cast<QAbstractButton*>(findControl(pane, control));
    if (!button || !button->isEnabled()) return false;
    // With the button as context the timer is dropped if the button is destroyed first. A button
    // disabled in the meantime ignores the click.
    QTimer::singleShot(0, button, [button] { button->click(); });
    return true;
}

// Builds a method name and calls it on the emitter through the meta-object: "X" runs
// activateDevelopSliderX with a null shortcut. The method must be known to Qt as a slot, signal or
// invokable taking a QShortcut pointer; otherwise invokeMethod returns false. The direct
// connection runs it before this call returns.
bool PCPanesScript::activateDevelopSlider(const QString& name) {
    QObject* hub = mPlugin && mPlugin->controller() ? mPlugin->controller()->emitter() : nullptr;
    if (!hub) return false;
    const QByteArray method = QByteArrayLiteral("activateDevelopSlider") + name.toLatin1();
    return QMetaObject::invokeMethod(hub, method.constData(), Qt::DirectConnection,
                                     Q_ARG(QShortcut*, nullptr));
}

// Sums up a control in one line, or "none" when it is not found. Fields that do not apply keep
// their blank: the value is empty for a button, and checked is 0 for anything else. Visibility is
// judged relative to the pane, so a control on a tab that is not in front can still count as
// visible.
QString PCPanesScript::controlState(const QString& pane, const QString& control) const {
    QWidget* w = findControl(pane, control);
    if (!w) return QStringLiteral("none");
    QString value, text;
    bool checked = false;
    if (auto* real = qobject_cast<TessolSteppedHSliderDoubleEditWidgetBase*>(w))
        value = QString::number(real->value());
    else if (auto* slider = qobject_cast<TessolHSliderEditWidgetBase*>(w))
        value = QString::number(slider->value());
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        value = QString::number(combo->currentIndex());
        text = combo->currentText();
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        checked = button->isChecked();
        text = button->text();
    }
    // Kept apart from the chain above so that a real-valued slider, already taken by the first
    // branch there, gets its label text as well.
    if (auto* slider = qobject_cast<TessolHSliderEditWidgetBase*>(w)) text = slider->labelText();
    VXCoreStackPane* p = findPane(pane);
    // The text goes in last: a "%2" inside it would otherwise be replaced by one of the later arg
    // calls.
    return QStringLiteral("value=%1 enabled=%2 visible=%3 checked=%4 text=%5")
        .arg(value)
        .arg(w->isEnabled() ? 1 : 0)
        .arg(p && w->isVisibleTo(p) ? 1 : 0)
        .arg(checked ? 1 : 0)
        .arg(text);
}

// Gives three widths in pixels: what the text needs, what the button has for it, and how much of
// the button can be seen. "advance=80 room=72" means a label 8 pixels too wide.
QString PCPanesScript::textFit(const QString& pane, const QString& control) const {
    auto* button = qobject_cast<QAbstractButton*>(findControl(pane, control));
    VXCoreStackPane* p = findPane(pane);
    if (!button || !p) return QStringLiteral("none");
    // The label's room: the button's contents as its style lays them out
    // (less its border and padding).
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // The mnemonic marker is not drawn, so it must not be measured.
    const int advance = button->fontMetrics().horizontalAdvance(button->text().remove('&'));
    // What the column shows of it: every parent up to the scroll area's
    // viewport the panes stand in clips (the pane's rows, the pane, the
    // viewport's width).
    QWidget* viewport = nullptr;
    for (QWidget* w = p; w && !viewport; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w->parentWidget()); area && area->viewport() == w)
            viewport = w;
    // A pane outside any scroll area is its own outer limit.
    QWidget* top = viewport ? viewport : p;
    // All rectangles are mapped to `top`, since only in common coordinates can they be
    // intersected.
    QRect shown(button->mapTo(top, QPoint(0, 0)), button->size());
    for (QWidget* w = button->parentWidget(); w && w != top; w = w->parentWidget())
        shown &= QRect(w->mapTo(top, QPoint(0, 0)), w->size());
    // A button 60 wide that starts at 90 in a viewport 120 wide keeps 30 here.
    shown &= top->rect();
    // An empty intersection is reported as 0, also when the button is merely scrolled out above or
    // below.
    return QStringLiteral("advance=%1 room=%2 shown=%3")
        .arg(advance)
        .arg(contents.width())
        .arg(shown.isValid() ? shown.width() : 0);
}

// Rows read "name low high value" and cover the sliders a script could move now: named, enabled
// and not hidden within the pane. Unnamed ones are left out because findControl could not address
// them.
QStringList PCPanesScript::sliders(const QString& pane) const {
    QStringList out;
    VXCoreStackPane* p = findPane(pane);
    if (!p) return out;
    for (auto* slider : p->findChildren<TessolHSliderEditWidgetBase*>()) {
        if (slider->objectName().isEmpty() || !slider->isVisibleTo(p) || !slider->isEnabled()) continue;
        double low = slider->minimum(), high = slider->maximum(), value = slider->value();
        if (auto* real = qobject_cast<TessolSteppedHSliderDoubleEditWidgetBase*>(slider)) {
            // Such a slider takes its limits from the first and last of its steps, not from
            // minimum and maximum; without steps there is no range to report.
            const QList<double> steps = real->steppedValues();
            if (steps.isEmpty()) continue;
            low = steps.first();
            high = steps.last();
            value = real->value();
        }
        out << QStringLiteral("%1 %2 %3 %4").arg(slider->objectName()).arg(low).arg(high).arg(value);
    }
    return out;
}

// Rows read "name count index", which bounds the indices comboHighlight can be given; an index of
// -1 means nothing is selected.
QStringList PCPanesScript::combos(const QString& pane) const {
    QStringList out;
    VXCoreStackPane* p = findPane(pane);
    if (!p) return out;
    for (auto* combo : p->findChildren<QComboBox*>())
        if (!combo->objectName().isEmpty() && combo->isVisibleTo(p) && combo->isEnabled())
            out << QStringLiteral("%1 %2 %3")
                       .arg(combo->objectName())
                       .arg(combo->count())
                       .arg(combo->currentIndex());
    return out;
}

// Lists names only; controlState tells whether a box is checked.
QStringList PCPanesScript::checkBoxes(const QString& pane) const {
    QStringList out;
    VXCoreStackPane* p = findPane(pane);
    if (!p) return out;
    for (auto* box : p->findChildren<QCheckBox*>())
        if (!box->objectName().isEmpty() && box->isVisibleTo(p) && box->isEnabled()) out << box->objectName();
    return out;
}

// An item's position in the list is the index comboHighlight takes. A control that is no combo box
// gives an empty list.
QStringList PCPanesScript::comboItems(const QString& pane, const QString& control) const {
    QStringList out;
    if (auto* combo = qobject_cast<QComboBox*>(findControl(pane, control)))
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
    return out;
}

// Reads one value from the settings behind a pane, with bools as 1 or 0. Tone and crop values that
// have getters of their own come first; any other key goes to the bundle's stack items, where the
// first one declaring it answers.
double PCPanesScript::bundleValue(const QString& bundleClass, const QString& key) const {
    // NaN marks a missing value because every ordinary number could be a real setting. It compares
    // unequal even to itself, so test for it with an isnan check.
    const double none = std::numeric_limits<double>::quiet_NaN();
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    auto* stack = ctrlr ? dynamic_cast<PCStackCtrlr*>(ctrlr->stackCtrlr()) : nullptr;
    VXCoreStackBundle* bundle = stack ? stack->findBundle(bundleClass) : nullptr;
    if (!bundle) return none;
    if (auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(bundle)) {
        if (key == QLatin1String("AutoTone")) return tone->autoTone();
        if (key == QLatin1String("AutoToneFade")) return double(tone->autoToneFade());
        if (key == QLatin1String("AutoColor")) return tone->autoColor() ? 1 : 0;
        if (key == QLatin1String("IsRaw")) return tone->isRaw() ? 1 : 0;
    }
    if (auto* crop = dynamic_cast<VXCoreStackBundleCrop*>(bundle)) {
        const VXCoreStackCropState state = crop->cropState();
        if (key == QLatin1String("CropEnabled")) return state.enabled ? 1 : 0;
        if (key == QLatin1String("CropX")) return state.cropRect.x;
        if (key == QLatin1String("CropY")) return state.cropRect.y;
        if (key == QLatin1String("CropWidth")) return state.cropRect.width;
        if (key == QLatin1String("CropHeight")) return state.cropRect.height;
        if (key == QLatin1String("CropAngle")) return state.angle;
    }
    const QByteArray k = key.toUtf8();
    for (int32_t i = 0; i < bundle->stackItemCount(); ++i) {
        VXCoreStackItem* item = bundle->stackItemAtIndex(i);
        const QString type = item->paramType(k.constData());
        // An empty type means this item does not declare the key, so the next one is asked.
        if (type.isEmpty()) continue;
        if (type == QLatin1String("bool")) return item->paramBool(k.constData()) ? 1 : 0;
        if (type == QLatin1String("int")) return item->paramInt(k.constData());
        // Any type other than bool and int is read as a float.
        return double(item->paramFloat(k.constData()));
    }
    return none;
}

// The list form of bundleValue, without its special cases for tone and crop. A first pass asks for
// an item that declares the key, a second for one that merely holds values under it.
QVariantList PCPanesScript::bundleValues(const QString& bundleClass, const QString& key) const {
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    auto* stack = ctrlr ? dynamic_cast<PCStackCtrlr*>(ctrlr->stackCtrlr()) : nullptr;
    VXCoreStackBundle* bundle = stack ? stack->findBundle(bundleClass) : nullptr;
    QVariantList values;
    if (!bundle) return values;
    const QByteArray k = key.toUtf8();
    for (int32_t i = 0; i < bundle->stackItemCount(); ++i) {
        VXCoreStackItem* item = bundle->stackItemAtIndex(i);
        if (item->paramType(k.constData()).isEmpty()) continue;
        for (float v : item->paramFloats(k.constData()))
            values << double(v);
        // Returns even when the list is empty: a declared key is settled here and does not reach
        // the second pass.
        return values;
    }
    // A list the item keeps without declaring it (the colour ranges' values
    // by index): the first item holding one.
    for (int32_t i = 0; i < bundle->stackItemCount() && values.isEmpty(); ++i)
        for (float v : bundle->stackItemAtIndex(i)->paramFloats(k.constData()))
            values << double(v);
    return values;
}

// Lists the texts below the stack's current index only: at index 3 these are texts 0, 1 and 2.
QStringList PCPanesScript::undoTexts() const {
    QStringList list;
    PCController* ctrlr = mPlugin ? mPlugin->controller() : nullptr;
    KMFUndoStack* undo = ctrlr ? ctrlr->undoStack() : nullptr;
    if (!undo) return list;
    for (int i = 0; i < undo->index(); ++i)
        list << undo->text(i);
    return list;
}

// Takes the frame around the pane where there is one, so that the header is in the picture. grab
// renders the widget itself, so other windows on top do not matter. The format is PNG whatever the
// suffix of `path`; an unknown pane or a failed save gives false.
bool PCPanesScript::grabPane(const QString& pane, const QString& path) const {
    VXCoreStackPane* p = findPane(pane);
    QWidget* shown = p && p->parentWidget() ? p->parentWidget() : p;
    return shown && shown->grab().save(path, "PNG");
}

// Scrolls the nearest enclosing scroll area and leaves any outer ones alone. A control outside a
// scroll area needs no scrolling and also gives true; only an unknown one gives false.
bool PCPanesScript::showControl(const QString& pane, const QString& control) {
    QWidget* w = findControl(pane, control);
    if (!w) return false;
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureWidgetVisible(w);
            return true;
        }
    return true;
}
