/*
 * Lets a script inspect and drive the main window's tools, view and navigator by reading live
 * widgets and sending them Qt events or clicks. Calls start from SXMainWindow::instance() or the
 * active popup and look their target up afresh, so no widget pointer is kept between calls. View
 * input goes through shownView(), and tool state through shownToolManager(), which accepts only a
 * manager bound to that same view. Queries answer text, compact JSON or a list, empty when the
 * target is missing. Actions answer false when they find no usable target; true says the input was
 * delivered or queued, not that the application acted on it.
 */
#include "sxtoolsscript.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QListView>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "SXToolManager.h"
#include "pccontroller.h"
#include "pcplugin.h"
#include "pctoolcontroller.h"
#include "sxmainwindow.h"
#include "sxnavigator.h"
#include "sxtoolviewctrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/widgets/TessolInfoNavigator.h"
#include "vx/widgets/TessolNavigatorLoupe.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/browser/TessolTagWidgets.h"

namespace {

// Unpacks a code into four Latin-1 characters, highest byte first: 0x7A6F6F6D gives "zoom". Zero
// gives an empty string, not four NUL characters, so "no tool" reads as empty in the JSON.
QString fourCC(uint32_t code) {
    if (code == 0) return QString();
    QString s;
    // The shift must stay signed: the loop ends when it drops from 0 to -8.
    for (int shift = 24; shift >= 0; shift -= 8)
        s += QLatin1Char(char((code >> shift) & 0xff));
    return s;
}

struct LoupeTab {
    int tab;
    const char* name;
};
// Read in both directions, by navigatorTab() and clickNavigatorTab(), so a name answered by the
// first is accepted by the second. A tab without a row here reads as an empty name and cannot be
// clicked.
constexpr LoupeTab kLoupeTabs[] = {{kTessolLoupeTabNavigator, "Navigator"},
                                   {kTessolLoupeTabHistogram, "Histogram"},
                                   {kTessolLoupeTabInfo, "Info"},
                                   {kTessolLoupeTabHistory, "History"}};

// Null when there is no main window, when its navigator controller is of another class, or when
// the pane does not exist yet.
TessolNavigatorLoupeHeader* loupeHeader() {
    SXMainWindow* window = SXMainWindow::instance();
    auto* navigator = window ? dynamic_cast<SXNavigatorCtrlr*>(window->navigatorCtrlr()) : nullptr;
    return navigator && navigator->pane() ? navigator->pane()->header() : nullptr;
}

} // namespace

SXToolsScript::SXToolsScript(PCPlugin* plugin, QObject* parent) : PCToolsScript(plugin, parent) {}

// A controller without a view counts as none, which is why callers use view() on the result
// without testing it again.
VXCoreViewController* SXToolsScript::shownView() const {
    SXMainWindow* window = SXMainWindow::instance();
    VXCoreViewController* c = window ? window->shownViewController() : nullptr;
    return c && c->view() ? c : nullptr;
}

// Sends the view an enter event at its centre, as if the pointer had come in; the real cursor does
// not move. sendEvent() delivers before it returns, so the event can live on the stack.
void SXToolsScript::pointerOverView() const {
    VXCoreViewController* c = shownView();
    if (!c) return;
    QWidget* widget = c->view();
    const QPointF at = QRectF(widget->rect()).center();
    QEnterEvent enter(at, at, QPointF(widget->mapToGlobal(at.toPoint())));
    QApplication::sendEvent(widget, &enter);
}

// Both candidates must name the shown view as their own, so a manager still bound to another view
// gives null, not a state that belongs elsewhere.
SXToolManager* SXToolsScript::shownToolManager() const {
    VXCoreViewController* view = shownView();
    if (!view) return nullptr;
    // The edit module's palette drives its own view; every other view has
    // the target document's manager.
    if (PCPlugin* edit = PCPlugin::existingInstance())
        if (PCController* ctrlr = edit->controller())
            if (PCToolController* palette = ctrlr->palette())
                if (SXToolManager* m = palette->toolManager(); m && m->viewController() == view) return m;
    // Also reached when the edit palette exists but drives a view other than the one shown.
    SXMainWindow* window = SXMainWindow::instance();
    auto* m = window ? dynamic_cast<SXToolManager*>(window->toolManager()) : nullptr;
    return m && m->viewController() == view ? m : nullptr;
}

// dx and dy are angle deltas in eighths of a degree, so 120 is one notch of a common mouse wheel.
// The pixel delta stays empty, which leaves a view only the angle to work from. The synthesised
// flag changes nothing but the source the event reports.
bool SXToolsScript::wheel(int dx, int dy, bool synthesised) {
    VXCoreViewController* c = shownView();
    if (!c) return false;
    pointerOverView();
    QWidget* widget = c->view();
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent event(at, QPointF(widget->mapToGlobal(at.toPoint())), QPoint(), QPoint(dx, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false,
                      synthesised ? Qt::MouseEventSynthesizedBySystem : Qt::MouseEventNotSynthesized);
    QApplication::sendEvent(widget, &event);
    return true;
}

// Press and release are separate calls, so a script can read "spacePan" from viewToolState() while
// the key is held.
bool SXToolsScript::spaceBar(bool press) {
    VXCoreViewController* c = shownView();
    if (!c) return false;
    if (press) pointerOverView();
    QWidget* target = c->view();
    // The press goes straight to the view, but the release follows the keyboard focus, as a real
    // key would if focus moved meanwhile. Without a focus widget it goes to the view too.
    if (!press && QApplication::focusWidget()) target = QApplication::focusWidget();
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier,
                    QStringLiteral(" "));
    QApplication::sendEvent(target, &event);
    return true;
}

// An empty answer means no manager serves the shown view, which is different from "idle".
QString SXToolsScript::busyState() const {
    SXToolManager* m = shownToolManager();
    if (!m) return QString();
    switch (m->busyState()) {
    case SXToolManager::kBusySuspended:
        return QStringLiteral("suspended");
    case SXToolManager::kBusyIdle:
        return QStringLiteral("idle");
    case SXToolManager::kBusyPending:
        return QStringLiteral("pending");
    case SXToolManager::kBusyShown:
        return QStringLiteral("shown");
    }
    // Reached only by a value outside the four cases; leaving out a default lets compilers warn
    // when the enumeration grows.
    return QString();
}

// Answers an empty string, not "{}", when no manager serves the shown view. The view's size is in
// device-independent pixels, the same units viewPixel() takes.
QString SXToolsScript::viewToolState() const {
    SXToolManager* m = shownToolManager();
    if (!m) return QString();
    QJsonObject o;
    o[QStringLiteral("code")] = fourCC(m->currentToolCode());
    o[QStringLiteral("spacePan")] = m->spacePanning();
    o[QStringLiteral("magnification")] = double(m->currentMagnification());
    if (VXCoreViewController* c = shownView()) {
        o[QStringLiteral("viewWidth")] = c->view()->width();
        o[QStringLiteral("viewHeight")] = c->view()->height();
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// One object for each button, in the well's own order. "[]" stands both for a missing well and for
// one without buttons.
QString SXToolsScript::toolWellButtons(int family) const {
    SXMainWindow* window = SXMainWindow::instance();
    SXToolViewCtrlr* well = window ? window->toolViewCtrlr(family) : nullptr;
    if (!well) return QStringLiteral("[]");
    QJsonArray rows;
    for (TessolToolButton* b : well->buttons()) {
        QJsonObject o;
        o[QStringLiteral("objectName")] = b->objectName();
        o[QStringLiteral("text")] = b->text();
        o[QStringLiteral("code")] = fourCC(SXToolViewCtrlr::toolCodeOfButton(b));
        o[QStringLiteral("group")] = well->groupOf(b);
        const bool group = well->isGroupButton(b);
        o[QStringLiteral("groupButton")] = group;
        // Only a group button is asked for its nested tool, so "current" is empty for a plain
        // button as well as for a group that has none.
        TessolToolButton* current = group ? well->currentNestedTool(b) : nullptr;
        o[QStringLiteral("current")] =
            current ? fourCC(SXToolViewCtrlr::toolCodeOfButton(current)) : QString();
        o[QStringLiteral("checked")] = b->isChecked();
        o[QStringLiteral("enabled")] = b->isEnabled();
        o[QStringLiteral("toolTip")] = b->toolTip();
        // Visibility is judged relative to the main window, so a button still counts as visible
        // while the window itself is hidden.
        o[QStringLiteral("visible")] = b->isVisibleTo(window);
        o[QStringLiteral("labels")] = b->toolButtonStyle() != Qt::ToolButtonIconOnly;
        rows.append(o);
    }
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

// Answers the names that have at least one usable button, in the order asked. When several buttons
// share a name, one that is enabled and visible is enough.
QStringList SXToolsScript::enabledButtons(const QStringList& objectNames) const {
    SXMainWindow* window = SXMainWindow::instance();
    QStringList out;
    if (!window) return out;
    for (const QString& name : objectNames)
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>(name))
            if (b->isEnabled() && b->isVisibleTo(window)) {
                out.append(name);
                // Stops at the first usable button, so a shared name is not listed twice for one
                // request.
                break;
            }
    return out;
}

// Finds a button by object name, or by its text if it has no object name. The first match decides:
// if it is disabled or hidden the answer is false, and no later button is tried.
bool SXToolsScript::clickToolWellButton(int family, const QString& objectName) {
    SXMainWindow* window = SXMainWindow::instance();
    SXToolViewCtrlr* well = window ? window->toolViewCtrlr(family) : nullptr;
    if (!well || objectName.isEmpty()) return false;
    const QList<TessolToolButton*> all = well->buttons();
    TessolToolButton* found = nullptr;
    for (TessolToolButton* b : all)
        if (b->objectName() == objectName) {
            found = b;
            break;
        }
    // Texts are tried only after all object names have failed, so a button's text can never win
    // over another button's object name.
    if (!found)
        for (TessolToolButton* b : all)
            if (b->objectName().isEmpty() && b->text() == objectName) {
                found = b;
                break;
            }
    if (!found || !found->isEnabled() || !found->isVisibleTo(window)) return false;
    found->click();
    return true;
}

QString SXToolsScript::navigatorTab() const {
    TessolNavigatorLoupeHeader* header = loupeHeader();
    if (!header) return QString();
    const int current = header->currentTab();
    for (const LoupeTab& t : kLoupeTabs)
        if (t.tab == current) return QString::fromLatin1(t.name);
    return QString();
}

bool SXToolsScript::clickNavigatorTab(const QString& tab) {
    TessolNavigatorLoupeHeader* header = loupeHeader();
    if (!header) return false;
    for (const LoupeTab& t : kLoupeTabs) {
        // Case is ignored here, so "histogram" finds "Histogram", while navigatorTab() answers in
        // the table's spelling.
        if (tab.compare(QLatin1String(t.name), Qt::CaseInsensitive) != 0) continue;
        QToolButton* b = header->button(t.tab);
        if (!b || !b->isEnabled() || !b->isVisibleTo(header->window())) return false;
        b->click();
        return true;
    }
    return false;
}

// The click carries no wanted state, so a script has to know whether the settings are already
// showing before it calls this.
bool SXToolsScript::clickDisplaySettings() {
    SXMainWindow* window = SXMainWindow::instance();
    auto* navigator = window ? dynamic_cast<SXNavigatorCtrlr*>(window->navigatorCtrlr()) : nullptr;
    TessolNavigatorLoupeControlsWidget* loupe =
        navigator && navigator->navigator() ? navigator->navigator()->loupe() : nullptr;
    QToolButton* toggle = loupe ? loupe->displaySettingsToggle() : nullptr;
    if (!toggle || !toggle->isEnabled() || !toggle->isVisibleTo(window)) return false;
    toggle->click();
    return true;
}

// Takes "star" followed by a number, "like", "dislike" or "label". Any other word leaves the
// button null and ends in false.
bool SXToolsScript::clickNavigatorMetadata(const QString& control) {
    SXMainWindow* window = SXMainWindow::instance();
    auto* navigator = window ? dynamic_cast<SXNavigatorCtrlr*>(window->navigatorCtrlr()) : nullptr;
    SXNavigator* pane = navigator ? navigator->navigator() : nullptr;
    if (!pane) return false;
    QAbstractButton* button = nullptr;
    if (control.startsWith(QLatin1String("star"))) {
        bool ok = false;
        // "star3" leaves "3" and asks for star button 3. "star" alone or "starx" fails the
        // conversion, so no button is chosen.
        const int stars = control.mid(4).toInt(&ok);
        if (pane->ratingWidget() && ok) button = pane->ratingWidget()->starButton(stars);
    } else if (control == QLatin1String("like") && pane->likeDislikeWidget()) {
        button = pane->likeDislikeWidget()->likeButton();
    } else if (control == QLatin1String("dislike") && pane->likeDislikeWidget()) {
        button = pane->likeDislikeWidget()->dislikeButton();
    } else if (control == QLatin1String("label")) {
        button = pane->colorButton();
    }
    if (!button || !button->isEnabled() || !button->isVisibleTo(window)) return false;
    // The colour menu runs its own loop: it opens after this call answers.
    QTimer::singleShot(0, button, &QAbstractButton::click);
    // The click is only queued here, so its effect shows after control is back in the event loop.
    // Qt drops it if the button is destroyed first, because the button is the timer's context.
    return true;
}

namespace {

QAbstractItemView* displaySettingsView() {
    SXMainWindow* window = SXMainWindow::instance();
    auto* navigator = window ? dynamic_cast<SXNavigatorCtrlr*>(window->navigatorCtrlr()) : nullptr;
    SXNavigator* pane = navigator ? navigator->navigator() : nullptr;
    return pane && pane->loupe() ? pane->loupe()->infoNavigator()->settingsView() : nullptr;
}

} // namespace

// Reads the first column of the model directly, so the names are available even while the list is
// hidden; chooseDisplaySetting() needs it visible.
QStringList SXToolsScript::navigatorDisplaySettings() const {
    QAbstractItemView* view = displaySettingsView();
    QStringList names;
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    for (int row = 0; model && row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// Picks the row by playing a mouse double-click on it, so the list reacts as it would to a user.
// The name must match exactly, including case.
bool SXToolsScript::chooseDisplaySetting(const QString& name) {
    QAbstractItemView* view = displaySettingsView();
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model || !view->isVisibleTo(view->window())) return false;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data().toString() != name) continue;
        // Must come before visualRect(), whose result depends on the scroll position: a row
        // scrolled out of sight would give a point outside the viewport.
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        // Item views take their mouse input through the viewport, and visualRect() is in its
        // coordinates.
        QWidget* viewport = view->viewport();
        const QPoint global = viewport->mapToGlobal(at);
        // Qt's order for a double-click: the second press arrives as MouseButtonDblClick, not as
        // another MouseButtonPress.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const bool up = type == QEvent::MouseButtonRelease;
            // The buttons argument is the state after the event, so a release reports none held
            // while still naming the left button as its cause.
            QMouseEvent event(type, at, global, Qt::LeftButton, up ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
        return true;
    }
    return false;
}

// Searches only the popup that is active now, not its closed submenus. The text is compared
// without mnemonic marks and without the shortcut after a tab: "&Red\t6" is matched by "Red".
bool SXToolsScript::triggerPopupMenuEntry(const QString& text) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return false;
    for (QAction* action : menu->actions()) {
        QString shown = action->text();
        shown.remove(QLatin1Char('&'));
        shown = shown.section(QLatin1Char('\t'), 0, 0);
        if (action->isSeparator() || !action->isEnabled() || shown != text) continue;
        action->trigger();
        // trigger() runs the action but leaves the popup open; closing it also ends the loop of a
        // menu that was run modally.
        menu->close();
        return true;
    }
    return false;
}

// Reports whether the pane has enough height. "{}" means no pane, "shown" alone means a pane
// without a current page, and otherwise the heights follow. A "pageHeight" of 180 against a
// "pageNeeded" of 220 means the page is 40 short.
QString SXToolsScript::navigatorRoom() const {
    SXMainWindow* window = SXMainWindow::instance();
    auto* navigator = window ? dynamic_cast<SXNavigatorCtrlr*>(window->navigatorCtrlr()) : nullptr;
    SXNavigator* pane = navigator ? navigator->navigator() : nullptr;
    QWidget* page = pane && pane->loupe() ? pane->loupe()->currentPage() : nullptr;
    if (!pane) return QStringLiteral("{}");
    QJsonObject o;
    o["shown"] = pane->isVisibleTo(pane->window());
    if (!page) return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    o["height"] = pane->height();
    o["wanted"] = pane->sizeHint().height();
    o["pageHeight"] = page->height();
    o["pageNeeded"] = page->minimumSizeHint().height();
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Profile, intent and options are applied even when on is false. An empty profile name keeps the
// current one.
bool SXToolsScript::setSoftProof(bool on, const QString& profile, int intent, bool gamutCheck, bool paper) {
    SXMainWindow* window = SXMainWindow::instance();
    if (!window) return false;
    if (!profile.isEmpty()) window->setSoftProofProfileName(profile);
    window->setSoftProofRenderIntent(intent);
    // The two options are coupled (the gamut warning shows on the paper):
    // paper first, so a gamut warning asked for stays on.
    window->setSoftProofSimulatePaperAndInk(paper);
    window->setSoftProofGamutCheck(gamutCheck);
    // The menu item's road: turning it on also hides a mask overlay and
    // shows the edited photo.
    if (window->isSoftProofEnabled() != on) window->toggleSoftProof();
    // Checks the state again after the toggle, since the request may not have taken effect. The
    // answer covers on or off only, not the profile, intent or options.
    return window->isSoftProofEnabled() == on;
}

// Gives the colour as "#rrggbb" at a point in the view's own coordinates, so a view 800 wide takes
// x from 0 to 799; outside it the answer is empty.
QString SXToolsScript::viewPixel(int x, int y) const {
    VXCoreViewController* c = shownView();
    if (!c) return QString();
    QWidget* widget = c->view();
    if (!widget->rect().contains(x, y)) return QString();
    // grab() renders the widget itself, so other windows lying over it do not affect the colour.
    // On a screen scaled by 2 the shot is 2 by 2 device pixels, and the top left one is read.
    const QImage shot = widget->grab(QRect(x, y, 1, 1)).toImage();
    if (shot.isNull()) return QString();
    return QColor(shot.pixel(0, 0)).name();
}
