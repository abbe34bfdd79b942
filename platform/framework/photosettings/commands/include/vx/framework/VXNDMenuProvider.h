#pragma once
// The settings service's Settings menu, for any module over its plug-in
// menu context: the resets (all, then each kind of settings), copy, paste,
// paste from the previous edit, sync, versions and the preset commands.
// An item shows when the context offers its command (itemFunction); each
// time the menu opens the context says which items are enabled
// (menuItemStates); the preset browser's commands (rename, delete, export)
// need a selected preset, import always runs.
//
// VXNDService::menuProvider() answers the one provider. GUI thread only.

#include <QObject>

#include "vx/framework/IVXNDPluginMenuContext.h"

class QMenu;

class VXNDMenuProvider : public QObject, public IVXNDMenuProvider {
    Q_OBJECT
public:
    static VXNDMenuProvider* instance();

    // A new menu titled "Settings" without parent (the caller owns it); it
    // holds a reference to the context for as long as it lives.
    QMenu* createMenu(IVXNDPluginMenuContext* context, bool presetCommands) override;
    // What opening the menu does: the items' enabled states from the
    // context (tests and the test route call it directly).
    static void validate(QMenu* menu, IVXNDPluginMenuContext* context);
    // The menu's item number of an entry (-1 for none).
    static int32_t itemOf(const class QAction* action);
    // A module's number for an entry among its own menus' numbers: `base`
    // plus the item number (the preset commands: base plus 100 and more);
    // -1 for none.
    static int32_t entryNumber(const QAction* action, int32_t base);
};
