#pragma once
// The browse controller's hold on the menu bar: owns the menu view, has the
// menus built once, put into the host's menu bar at every activation and
// taken out at every deactivation, deleted when the browse controller goes.
// It keeps no menu state: the menus' refreshes decide every item; the Edit
// menu also follows the browse undo stack through onUndoOrRedo.
//
// The invokable part answers the test route: the menu bar's titles, each
// menu's items as a table, refreshing and triggering an item by number.
//
// GUI thread only.

#include <QObject>
#include <QString>
#include <QStringList>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class BRController;
class BRMenuView;

class BRMenuController : public QObject, public CBaseCore {
    Q_OBJECT
public:
    explicit BRMenuController(BRController* controller);

    VXResult buildMenus();
    VXResult removeMenus();
    virtual VXResult installMenus();
    virtual VXResult uninstallMenus();
    bool menusBuilt() const { return mMenusBuilt; }
    BRMenuView* menuView() const { return mMenuView; }

    // ---- The test route
    // Titles of the host's menu bar, left to right.
    Q_INVOKABLE QStringList menuBarTitles() const;
    // The built menus' titles in identifier order.
    Q_INVOKABLE QStringList menuTitles() const;
    // One line per item of a menu (submenus' items follow theirs), in menu
    // order: "<id>|<text>|<shortcuts>|<state>|<command>", "|submenu" after
    // a submenu's row; the state is e or - (enabled), c, - or a blank when
    // not checkable, v or h (visible).
    Q_INVOKABLE QString menuTable(int menuId) const;
    // The title of the menu of that identifier (the one menuTable reads;
    // "" for none).
    Q_INVOKABLE QString menuTitle(int menuId) const;
    // One item's state as "<e|-><c|-|blank><v|h>" ("" for an unknown id).
    Q_INVOKABLE QString itemState(int id) const;
    // Whether a user can choose the item now: it is enabled and so is
    // every menu it lies in (an item of a submenu that is off is out of
    // reach whatever its own state).
    Q_INVOKABLE bool itemReachable(int id) const;
    Q_INVOKABLE QString itemText(int id) const;
    Q_INVOKABLE QString itemShortcut(int id) const;
    // The tooltip an item was given ("" when none): why it is off.
    Q_INVOKABLE QString itemToolTip(int id) const;
    // Every command Edit > Keyboard Shortcuts lists, as "group|text|keys".
    Q_INVOKABLE QStringList shortcutCommands() const;
    // What the editor's "Also used by" names for the command of that group
    // and text: the other commands with the same keys, as "group|text".
    Q_INVOKABLE QStringList shortcutAlsoUsedBy(const QString& group, const QString& text) const;
    // Runs a menu's refresh as its opening would.
    Q_INVOKABLE void refreshMenu(int menuId);
    // Triggers an item as a click would; false when it is not there.
    Q_INVOKABLE bool triggerItem(int id);
    // Runs a command of the menus' table by its name, as an item of it
    // would (for commands whose items this product's menus leave out);
    // its code, 1016 for an unknown name.
    Q_INVOKABLE int runCommand(const QString& name);
    Q_INVOKABLE void setCommandDryRun(bool on);
    Q_INVOKABLE QStringList takeRecordedCommands();
    // How many times the menus were built (once per controller).
    Q_INVOKABLE int buildCount() const { return mBuildCount; }
    // Identity of the menus (their addresses) to show that installing again
    // reuses them.
    Q_INVOKABLE QString menuIdentity() const;
    // The user's key for a shortcut identifier (saved into the user's set)
    // and the file it is kept in.
    Q_INVOKABLE int setUserShortcut(int shortcutId, const QString& portableKeys);
    Q_INVOKABLE QString shortcutSetPath() const;
    // Opens a menu under the menu bar (for a screenshot) and closes it.
    Q_INVOKABLE bool popupMenu(int menuId);
    Q_INVOKABLE void closeMenus();

public slots:
    void onUndoOrRedo();

protected:
    ~BRMenuController() override;

private:
    BRController* mController = nullptr;
    BRMenuView* mMenuView = nullptr;
    bool mMenusBuilt = false;
    int mBuildCount = 0;
};
