#pragma once
// The test route's "SXTools" object in every product: the edit module's
// tools (PCToolsScript; its calls answer false or "" while the suite's edit
// module does not exist) and the image view's input as the user gives it in
// any module: the wheel and the space bar over the photo shown, the busy
// cursor's state, the tool wells' buttons, the navigator's tabs, soft
// proofing and the colour drawn at a point of the view. GUI thread only.

#include <QString>

#include "pctoolsscript.h"

class SXMainWindow;
class SXToolManager;
class VXCoreViewController;

class SXToolsScript : public PCToolsScript {
    Q_OBJECT
public:
    // plugin may be null (a product without the edit module).
    SXToolsScript(PCPlugin* plugin, QObject* parent);

    // The pointer over the middle of the view shown and one wheel event there, in eighths of a
    // degree (120 a notch); synthesised as a touch pad's are. False
    // without a view.
    Q_INVOKABLE bool wheel(int dx, int dy, bool synthesised);
    // The space bar pressed (the pointer over the view shown) or released (the release
    // goes to the widget with the keyboard focus, as the window system
    // sends it). False without a view.
    Q_INVOKABLE bool spaceBar(bool press);
    // The busy cursor of the shown view's tool manager: "suspended",
    // "idle", "pending" or "shown"; "" without a manager.
    Q_INVOKABLE QString busyState() const;
    // The tool manager's current tool code ("PTpz" ...) and whether the
    // space bar's pan runs: {"code", "spacePan", "magnification",
    // "viewWidth", "viewHeight"} (the view's size in points).
    Q_INVOKABLE QString viewToolState() const;
    // The buttons of a tool well (0 browse, 1 editing, 2 resize), as JSON
    // [{"objectName", "text", "code", "group", "groupButton", "current"
    // (a group's current tool), "checked", "enabled", "toolTip", "visible",
    // "labels"}].
    Q_INVOKABLE QString toolWellButtons(int family) const;
    // Clicks a well's button by object name, or by its text for one
    // without a name; false when it is not there, hidden or disabled.
    Q_INVOKABLE bool clickToolWellButton(int family, const QString& objectName);
    // Of the main window's buttons named, those a click would reach
    // (shown and enabled), in the order asked.
    Q_INVOKABLE QStringList enabledButtons(const QStringList& objectNames) const;
    // The navigator pane's current tab ("Navigator", "Histogram", "Info",
    // "History"); "" without the pane.
    Q_INVOKABLE QString navigatorTab() const;
    // Clicks a tab's button as the user does; false when it is hidden.
    Q_INVOKABLE bool clickNavigatorTab(const QString& tab);
    // Clicks the info page's Display Settings toggle; false when it is not
    // shown.
    Q_INVOKABLE bool clickDisplaySettings();
    // Clicks a control of the info page's user metadata as the user does:
    // "star1" ... "star5", "like", "dislike", or "label" (its colour menu
    // opens once this call has returned; triggerPopupMenuEntry chooses in
    // it). False when the control is not shown.
    Q_INVOKABLE bool clickNavigatorMetadata(const QString& control);
    // The names in the info page's Display Settings list.
    Q_INVOKABLE QStringList navigatorDisplaySettings() const;
    // Double-clicks the Display Settings row named `name`, as the user
    // does; false when the list is closed or holds no such row.
    Q_INVOKABLE bool chooseDisplaySetting(const QString& name);
    // Chooses the entry of the open pop-up menu whose text is `text` (the
    // accelerator marks and shortcut left out) and closes the menu; false
    // without such a menu or entry.
    Q_INVOKABLE bool triggerPopupMenuEntry(const QString& text);
    // The navigator pane's room as JSON: {"shown"} (false when folded) and,
    // with a page, {"height", "wanted"} of the pane
    // (its height and what its page needs) and {"pageHeight",
    // "pageNeeded"} of the page shown; {} without the pane.
    Q_INVOKABLE QString navigatorRoom() const;
    // Soft proofing as the View menu sets it: on or off, the proof profile
    // by its listed name ("" keeps the chosen one), the rendering intent
    // (0 perceptual ... 3 absolute), gamut warning, paper and ink (the
    // gamut warning brings paper and ink with it, as in the menu).
    Q_INVOKABLE bool setSoftProof(bool on, const QString& profile, int intent, bool gamutCheck, bool paper);
    // The colour drawn at a point of the view shown (widget points) as
    // "#rrggbb"; "" outside the view or without one.
    Q_INVOKABLE QString viewPixel(int x, int y) const;

private:
    VXCoreViewController* shownView() const;
    // The pointer comes over the view (the tool under it shows, as for a
    // user whose wheel or space bar acts there).
    void pointerOverView() const;
    SXToolManager* shownToolManager() const;
};
