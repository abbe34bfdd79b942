// The shortcut manager: defaults, the user's keys kept per shortcut set and
// read again by the next run, items bound by identifier or by text following
// every change, and an unreadable set leaving the defaults.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QShortcut>
#include <QUuid>

#include "vx/framework/IVXShortcutSettings.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXShortcutManager.h"

namespace {

class SetChoice : public IVXShortcutSettings {
public:
    explicit SetChoice(QString id) : mId(std::move(id)) {}
    QString shortcutStyleID() const override { return mId; }
    void setShortcutStyleID(const QString& id) override { mId = id; }
    bool shortcutExpandAll() const override { return false; }
    void setShortcutExpandAll(bool) override {}

private:
    QString mId;
};

QString shortcutsFolder() {
    const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
    return root + "/shortcuts-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

TEST(ShortcutManager, UserKeysApplyToAttachedItemsAndSurviveTheNextRun) {
    VXShortcutManager* m = VXShortcutManager::instance();
    const QString folder = shortcutsFolder();
    SetChoice choice(QStringLiteral("Mine"));
    ASSERT_EQ(m->initialize(&choice, folder), kVXNoErr);
    m->registerShortcuts({{900, VXKeySequence::kStars1}, {901, VXKeySequence::kStars2}});

    QAction byId(QStringLiteral("One star"));
    QAction byText(VXMenuText::text(VXMenuText::kFileMenuExport));
    byText.setShortcut(QKeySequence(QStringLiteral("Shift+E")));
    auto* gone = new QAction(QStringLiteral("Temporary"));
    ASSERT_TRUE(m->attachShortcutKey(&byId, 900));
    ASSERT_TRUE(m->attachShortcutKey(gone, 901));
    m->attachShortcutKeys({&byText});
    EXPECT_EQ(byId.shortcut(), VXKeySequence::kStars1);
    EXPECT_EQ(byText.shortcut(), QKeySequence(QStringLiteral("Shift+E"))); // its own until the user chooses
    delete gone;                                                           // forgotten, never touched again

    ASSERT_EQ(m->setKeySequence(900, QKeySequence(QStringLiteral("Ctrl+Alt+1"))), kVXNoErr);
    ASSERT_EQ(m->setKeySequenceForText(byText.text(), QKeySequence(QStringLiteral("Ctrl+E"))), kVXNoErr);
    EXPECT_EQ(byId.shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+1")));
    EXPECT_EQ(byText.shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_TRUE(QFileInfo::exists(folder + "/Mine.json"));

    // Two identifiers on one sequence are a conflict.
    ASSERT_EQ(m->setKeySequence(901, QKeySequence(QStringLiteral("Ctrl+Alt+1"))), kVXNoErr);
    EXPECT_EQ(m->conflicts(900), QList<int>{901});

    // The next run reads the set again; another set has none of it.
    SetChoice other(QStringLiteral("Other"));
    ASSERT_EQ(m->initialize(&other, folder), kVXNoErr);
    EXPECT_EQ(byId.shortcut(), VXKeySequence::kStars1);
    EXPECT_EQ(byText.shortcut(), QKeySequence(QStringLiteral("Shift+E")));
    ASSERT_EQ(m->initialize(&choice, folder), kVXNoErr);
    EXPECT_EQ(m->keySequence(900), QKeySequence(QStringLiteral("Ctrl+Alt+1")));
    EXPECT_EQ(byText.shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));

    // Back to the default.
    ASSERT_EQ(m->resetKeySequence(900), kVXNoErr);
    EXPECT_EQ(byId.shortcut(), VXKeySequence::kStars1);
    m->unregisterShortcuts({900, 901});
    EXPECT_TRUE(m->keySequence(900).isEmpty());
    EXPECT_FALSE(m->attachShortcutKey(nullptr, 900));
    QDir(folder).removeRecursively();
}

TEST(ShortcutManager, AnUnreadableSetIsLoggedAndLeavesTheDefaults) {
    VXShortcutManager* m = VXShortcutManager::instance();
    const QString folder = shortcutsFolder();
    QDir().mkpath(folder);
    QFile broken(folder + "/Broken.json");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ not json");
    broken.close();
    m->registerShortcuts({{910, VXKeySequence::kRed}});
    SetChoice choice(QStringLiteral("Broken"));
    EXPECT_EQ(m->initialize(&choice, folder), kVXErrMetadata);
    EXPECT_EQ(m->keySequence(910), VXKeySequence::kRed);
    // The default set ("Default" when none is chosen) with no file.
    EXPECT_EQ(m->initialize(nullptr, folder), kVXNoErr);
    EXPECT_EQ(m->shortcutSetID(), QStringLiteral("Default"));
    m->unregisterShortcuts({910});
    QDir(folder).removeRecursively();
}

// A window's own shortcuts (QShortcut keeps its key in "key") bound to the
// commands they stand for: the user's key while registered, the defaults
// left for the menus when they go, and what cannot be bound left alone.
TEST(ShortcutManager, WindowShortcutsFollowTheirCommandsWhileRegistered) {
    VXShortcutManager* m = VXShortcutManager::instance();
    QWidget window;
    auto* bound = new QShortcut(VXKeySequence::kStars2, &window);
    auto* own = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    QObject plain;
    m->registerShortcuts(QList<QPair<QObject*, int>>{{bound, 921}, {own, -1}, {&plain, 922}, {nullptr, 923}});
    // An identifier nobody registered took the shortcut's own key.
    EXPECT_EQ(m->keySequence(921), VXKeySequence::kStars2);
    EXPECT_TRUE(m->keySequence(922).isEmpty());
    EXPECT_TRUE(m->keySequence(923).isEmpty());
    ASSERT_EQ(m->setKeySequence(921, QKeySequence("Alt+2")), kVXNoErr);
    EXPECT_EQ(bound->key(), QKeySequence("Alt+2"));
    EXPECT_EQ(own->key(), QKeySequence(Qt::Key_Escape));
    // Registered twice: bound once.
    const int attached = m->attachedCount();
    m->registerShortcuts(QList<QPair<QObject*, int>>{{bound, 921}});
    EXPECT_EQ(m->attachedCount(), attached);
    m->unregisterShortcuts(QList<QObject*>{bound, own});
    EXPECT_EQ(m->attachedCount(), attached - 1);
    ASSERT_EQ(m->resetKeySequence(921), kVXNoErr);
    EXPECT_EQ(m->keySequence(921), VXKeySequence::kStars2);
    EXPECT_EQ(bound->key(), QKeySequence("Alt+2")); // no longer followed
    m->unregisterShortcuts({921});
}

// Commands described before any key of theirs exists: listed with their
// names and groups, with no keys when their default has none; a key the
// user chooses reaches the window shortcut registered for it later, and the
// command keeps no key of its own when the user takes the choice back.
TEST(ShortcutManager, DescribedCommandsAreListedAndKeyedBeforeTheirShortcutsExist) {
    VXShortcutManager* m = VXShortcutManager::instance();
    m->describeCommands(
        {{941, QStringLiteral("Exposure"), QStringLiteral("Sliders"), QKeySequence()},
         {942, QStringLiteral("Show Mask"), QStringLiteral("View"), VXKeySequence::kMaskShowToggle}});
    const auto find = [m](int id) {
        for (const VXShortcutManager::Command& c : m->commands())
            if (c.id == id) return c;
        return VXShortcutManager::Command();
    };
    const struct {
        int id;
        const char* text;
        const char* group;
        QKeySequence keys;
    } listed[] = {{941, "Exposure", "Sliders", {}},
                  {942, "Show Mask", "View", VXKeySequence::kMaskShowToggle}};
    for (const auto& row : listed) {
        SCOPED_TRACE(row.id);
        const VXShortcutManager::Command c = find(row.id);
        EXPECT_EQ(c.text, QString::fromLatin1(row.text));
        EXPECT_EQ(c.group, QString::fromLatin1(row.group));
        EXPECT_EQ(c.keys, row.keys);
        EXPECT_EQ(c.defaultKeys, row.keys);
    }
    ASSERT_EQ(m->setCommandKeys(QStringLiteral("id:941"), QKeySequence("Y")), kVXNoErr);
    QWidget window;
    auto* slider = new QShortcut(QKeySequence(), &window);
    m->registerShortcuts(QList<QPair<QObject*, int>>{{slider, 941}});
    EXPECT_EQ(slider->key(), QKeySequence("Y"));
    ASSERT_EQ(m->resetCommandKeys(QStringLiteral("id:941")), kVXNoErr);
    EXPECT_TRUE(slider->key().isEmpty());
    EXPECT_EQ(find(941).text, QStringLiteral("Exposure")); // the shortcut's lack of a text keeps the name
    m->unregisterShortcuts(QList<QObject*>{slider});
    m->unregisterShortcuts({941, 942});
}
