// The shortcut manager's menus, buttons and listeners: items follow the
// user's keys for their text while registered and get their own back after,
// and items with several keys of their own keep them all.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "vx/framework/VXShortcutManager.h"

namespace {

// Works on the one shared shortcut manager, which keeps the user's keys by item text and lays them
// over attached actions and buttons. The tests set a key for a text before or after attaching an
// item, check the item's shortcut, then detach it and expect its original keys. Because the
// manager outlives each test, what a test registers has to be taken off again.
struct Listener : IVXShortcutManagerListener {
    int told = 0;
    void shortcutsChanged() override { ++told; }
};

const QKeySequence kUserKey(QStringLiteral("Ctrl+Alt+K"));

// Every test starts from no user keys and leaves none behind.
struct Fresh {
    // Declared first in each test, so it is destroyed last: the final reset runs after the test's
    // menus, actions and buttons are gone.
    VXShortcutManager* m = VXShortcutManager::instance();
    Fresh() { m->initialize(nullptr, QString()); }
    ~Fresh() { m->initialize(nullptr, QString()); }
};

} // namespace

TEST(ShortcutManagerMenus, ARegisteredMenuFollowsTheUsersKeysUntilUnregistered) {
    Fresh f;
    QMenu menu;
    QAction* chosen = menu.addAction(QStringLiteral("Rotate Left"));
    chosen->setShortcut(QKeySequence(QStringLiteral("Ctrl+[")));
    QAction* plain = menu.addAction(QStringLiteral("Rotate Right"));
    plain->setShortcut(QKeySequence(QStringLiteral("Ctrl+]")));
    QMenu* sub = menu.addMenu(QStringLiteral("More"));
    // Shares its text with the first item but has no key of its own, so unregistering must leave
    // it empty.
    QAction* deep = sub->addAction(QStringLiteral("Rotate Left"));

    f.m->setKeySequenceForText(QStringLiteral("Rotate Left"), kUserKey);
    // Counted after the key is set but before the menu is attached, so the later comparison shows
    // that submenu items are detached too.
    const int before = f.m->attachedCount();
    f.m->registerMenu(&menu);
    // The single unregisterMenu below must be enough to undo both calls.
    f.m->registerMenu(&menu); // once
    EXPECT_TRUE(f.m->isMenuRegistered(&menu));
    EXPECT_EQ(chosen->shortcut(), kUserKey);
    EXPECT_EQ(deep->shortcut(), kUserKey) << "submenus' items too";
    EXPECT_EQ(plain->shortcut(), QKeySequence(QStringLiteral("Ctrl+]")));

    f.m->unregisterMenu(&menu);
    EXPECT_FALSE(f.m->isMenuRegistered(&menu));
    EXPECT_EQ(chosen->shortcut(), QKeySequence(QStringLiteral("Ctrl+[")));
    EXPECT_TRUE(deep->shortcut().isEmpty());
    EXPECT_EQ(f.m->attachedCount(), before);
    // No longer followed.
    f.m->setKeySequenceForText(QStringLiteral("Rotate Left"), QKeySequence(QStringLiteral("Ctrl+Alt+L")));
    EXPECT_EQ(chosen->shortcut(), QKeySequence(QStringLiteral("Ctrl+[")));
}

TEST(ShortcutManagerMenus, ItemsKeepTheirOwnKeysUntilTheUserChooses) {
    Fresh f;
    QAction zoomIn(QStringLiteral("Zoom In Twice"));
    const QList<QKeySequence> two{QKeySequence(QStringLiteral("Ctrl++")),
                                  QKeySequence(QStringLiteral("Ctrl+="))};
    zoomIn.setShortcuts(two);
    f.m->attachShortcutKeys({&zoomIn});
    EXPECT_EQ(zoomIn.shortcuts(), two);
    // Another change elsewhere leaves it alone.
    f.m->setKeySequenceForText(QStringLiteral("Something Else"), kUserKey);
    EXPECT_EQ(zoomIn.shortcuts(), two);
    f.m->setKeySequenceForText(zoomIn.text(), kUserKey);
    EXPECT_EQ(zoomIn.shortcut(), kUserKey);
}

TEST(ShortcutManagerMenus, ButtonsAndListeners) {
    Fresh f;
    Listener heard, gone;
    f.m->registerListener(&heard);
    f.m->registerListener(&heard);
    f.m->registerListener(&gone);
    f.m->unregisterListener(&gone);

    QPushButton button(QStringLiteral("Resize"));
    button.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+8")));
    f.m->registerButtons({&button});
    // Here the key changes after registration, so the button has to be updated in place.
    f.m->setKeySequenceForText(QStringLiteral("Resize"), kUserKey);
    EXPECT_EQ(button.shortcut(), kUserKey);
    f.m->unregisterButton(&button);
    EXPECT_EQ(button.shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+8")));

    EXPECT_EQ(heard.told, 1) << "told once per change, registered once";
    EXPECT_EQ(gone.told, 0);
    // The listener is destroyed before Fresh resets the manager, so it must leave the list while
    // it still exists.
    f.m->unregisterListener(&heard);
}
