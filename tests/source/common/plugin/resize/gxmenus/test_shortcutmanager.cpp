// The shortcut manager's menus, buttons and listeners: items follow the
// user's keys for their text while registered and get their own back after,
// and items with several keys of their own keep them all. The user's set is
// a file named by the set's id, which must never leave the shortcuts folder.
// The shortcuts editor lists every command with both keys, marks shared keys
// and changes reach the menus and the set file at once.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequenceEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "log_capture.h"
#include "vx/framework/IVXShortcutSettings.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/VXShortcutsDlg.h"

namespace {

struct Listener : IVXShortcutManagerListener {
    int told = 0;
    void shortcutsChanged() override { ++told; }
};

const QKeySequence kUserKey(QStringLiteral("Ctrl+Alt+K"));

// Every test starts from no user keys and leaves none behind.
struct Fresh {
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
    QAction* deep = sub->addAction(QStringLiteral("Rotate Left"));

    f.m->setKeySequenceForText(QStringLiteral("Rotate Left"), kUserKey);
    const int before = f.m->attachedCount();
    f.m->registerMenu(&menu);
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
    f.m->setKeySequenceForText(QStringLiteral("Resize"), kUserKey);
    EXPECT_EQ(button.shortcut(), kUserKey);
    f.m->unregisterButton(&button);
    EXPECT_EQ(button.shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+8")));

    EXPECT_EQ(heard.told, 1) << "told once per change, registered once";
    EXPECT_EQ(gone.told, 0);
    f.m->unregisterListener(&heard);
}

namespace {

struct SetSettings : IVXShortcutSettings {
    QString id;
    QString shortcutStyleID() const override { return id; }
    void setShortcutStyleID(const QString& styleID) override { id = styleID; }
    bool shortcutExpandAll() const override { return false; }
    void setShortcutExpandAll(bool) override {}
};

void writeSet(const QString& path, const QJsonObject& keys) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(keys).toJson());
}

QJsonObject readSet(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

TEST(ShortcutManagerSets, ASetIdThatIsNoFileNameNeverLeavesTheFolder) {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("app/Shortcuts"));
    // A planted set one level up and an absolute one: neither may be read,
    // and a change must be written inside the folder only.
    writeSet(root.filePath(QStringLiteral("app/evil.json")), {{"96", "Ctrl+Alt+E"}});
    writeSet(root.filePath(QStringLiteral("abs.json")), {{"96", "Ctrl+Alt+E"}});
    const struct {
        QString id;
        bool accepted;
    } rows[] = {
        {QStringLiteral("../evil"), false},     {root.filePath(QStringLiteral("abs")), false},
        {QStringLiteral("a\\..\\b"), false},    {QStringLiteral(".."), false},
        {QStringLiteral("line\nbreak"), false}, {QStringLiteral("tab\tname"), false},
        {QString(QChar(0x7f)), false},          {QStringLiteral("Default"), true},
        {QStringLiteral("My Keys 2"), true},    {QStringLiteral("v1.2"), true},
    };
    VXShortcutManager* m = VXShortcutManager::instance();
    m->registerShortcuts(QList<QPair<int, QKeySequence>>{{Varnel::kShortcutKeyDelete, QKeySequence::Delete}});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id.toStdString());
        EXPECT_EQ(VXShortcutManager::isValidSetID(row.id), row.accepted);
        SetSettings settings;
        settings.id = row.id;
        const VXResult err = m->initialize(&settings, folder);
        EXPECT_EQ(err, row.accepted ? kVXNoErr : kVXErrBadArgument);
        EXPECT_EQ(QFileInfo(m->shortcutSetPath()).absolutePath(), QDir(folder).absolutePath());
        EXPECT_EQ(m->keySequence(Varnel::kShortcutKeyDelete), QKeySequence(QKeySequence::Delete))
            << "the planted set was read";
        if (!row.accepted) {
            EXPECT_EQ(m->shortcutSetID(), QStringLiteral("Default"));
        }
        ASSERT_EQ(m->setKeySequence(Varnel::kShortcutKeyDelete, kUserKey), kVXNoErr);
        EXPECT_EQ(readSet(m->shortcutSetPath()).value("96").toString(), kUserKey.toString());
        QFile::remove(m->shortcutSetPath());
    }
    EXPECT_EQ(readSet(root.filePath(QStringLiteral("app/evil.json"))).value("96").toString(), "Ctrl+Alt+E");
    EXPECT_EQ(readSet(root.filePath(QStringLiteral("abs.json"))).value("96").toString(), "Ctrl+Alt+E");
    m->unregisterShortcuts(QList<int>{Varnel::kShortcutKeyDelete});
    m->initialize(nullptr, QString());
}

// A set file that is a FIFO, or far larger than any set, is refused with a
// log line at once and the default keys apply; the start goes on.
TEST(ShortcutManagerSets, AFifoOrAHugeSetFileIsRefusedAndTheDefaultKeysApply) {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Shortcuts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/Piped.json").constData(), 0600), 0);
    {
        QFile big(folder + "/Huge.json");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Valid JSON, so only its size can refuse it.
        big.write("{\"96\": \"Ctrl+Alt+E\", \"x\": \"");
        big.write(QByteArray(9 << 20, 'a'));
        big.write("\"}");
    }
    VXShortcutManager* m = VXShortcutManager::instance();
    m->registerShortcuts(QList<QPair<int, QKeySequence>>{{Varnel::kShortcutKeyDelete, QKeySequence::Delete}});
    for (const char* id : {"Piped", "Huge"}) {
        SCOPED_TRACE(id);
        SetSettings settings;
        settings.id = QString::fromLatin1(id);
        scalora_test::LogCapture log;
        // A FIFO read as a file would block here for ever.
        EXPECT_EQ(m->initialize(&settings, folder), kVXErrMetadata);
        EXPECT_EQ(m->keySequence(Varnel::kShortcutKeyDelete), QKeySequence(QKeySequence::Delete));
        EXPECT_TRUE(log.contains(QStringLiteral("%1.json was not read").arg(id).toStdString()));
    }
    m->unregisterShortcuts(QList<int>{Varnel::kShortcutKeyDelete});
    m->initialize(nullptr, QString());
}

TEST(ShortcutsEditor, ListsEveryCommandMarksSharedKeysAndChangesReachMenusAndTheSet) {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Shortcuts"));
    VXShortcutManager* m = VXShortcutManager::instance();
    SetSettings settings;
    settings.id = QStringLiteral("Mine");
    m->initialize(&settings, folder);

    // Two modules' File menus with an item of the same text, one bound item
    // and two items whose own keys collide.
    QMenu browseFile(QStringLiteral("&File"));
    QAction* browseExport = browseFile.addAction(QStringLiteral("Send &Postcard..."));
    browseExport->setShortcut(QKeySequence(QStringLiteral("Shift+F9")));
    QMenu resizeFile(QStringLiteral("File"));
    QAction* resizeExport = resizeFile.addAction(QStringLiteral("Send &Postcard..."));
    resizeExport->setShortcut(QKeySequence(QStringLiteral("Shift+F9")));
    QAction* print = resizeFile.addAction(QStringLiteral("Print Postcard..."));
    print->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+F9")));
    QMenu edit(QStringLiteral("Edit"));
    QAction* del = edit.addAction(QStringLiteral("Delete Postcard"));
    m->attachShortcutKeys({browseExport, resizeExport, print});
    m->attachShortcutKey(del, Varnel::kShortcutKeyDelete);
    m->setKeySequence(Varnel::kShortcutKeyDelete, QKeySequence(QStringLiteral("Ctrl+Alt+F9")));

    VXShortcutsDlg dialog(nullptr);
    const QString exportKey = QStringLiteral("text:Send &Postcard...");
    const QString printKey = QStringLiteral("text:Print Postcard...");
    const QString deleteKey = QStringLiteral("id:96");
    ASSERT_TRUE(dialog.selectCommand(exportKey));
    ASSERT_TRUE(dialog.selectCommand(printKey));
    ASSERT_TRUE(dialog.selectCommand(deleteKey));
    const auto commands = m->commands();
    const auto find = [&commands](const QString& key) {
        for (const auto& c : commands)
            if (c.key == key) return c;
        return VXShortcutManager::Command{};
    };
    EXPECT_EQ(find(exportKey).text, QStringLiteral("Send Postcard..."));
    EXPECT_EQ(find(exportKey).group, QStringLiteral("File"));
    EXPECT_EQ(find(deleteKey).text, QStringLiteral("Delete Postcard"));
    EXPECT_EQ(find(deleteKey).group, QStringLiteral("Edit"));
    EXPECT_TRUE(find(deleteKey).userChosen);
    EXPECT_EQ(find(printKey).defaultKeys, QKeySequence(QStringLiteral("Ctrl+Alt+F9")));

    // Print Postcard and Delete Postcard share their keys: both rows say so.
    EXPECT_TRUE(dialog.isMarkedConflicting(printKey));
    EXPECT_TRUE(dialog.isMarkedConflicting(deleteKey));
    EXPECT_FALSE(dialog.isMarkedConflicting(exportKey));
    EXPECT_EQ(m->conflictingCommands(printKey), QStringList{deleteKey});
    ASSERT_TRUE(dialog.selectCommand(printKey));
    EXPECT_TRUE(dialog.conflictText().contains(QStringLiteral("Delete Postcard")));

    // A new key for Send Postcard... reaches the item of every module at once and
    // the set file; the conflict goes once Delete is reset.
    dialog.setFilterText(QStringLiteral("send postcard"));
    EXPECT_EQ(dialog.selectedCommand(), exportKey);
    dialog.assignKeys(QKeySequence(QStringLiteral("Ctrl+Alt+X")));
    EXPECT_EQ(browseExport->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+X")));
    EXPECT_EQ(resizeExport->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+X")));
    EXPECT_EQ(readSet(QDir(folder).filePath("Mine.json")).value("text:Send &Postcard...").toString(),
              "Ctrl+Alt+X");
    ASSERT_TRUE(dialog.selectCommand(deleteKey));
    dialog.resetSelected();
    EXPECT_FALSE(dialog.isMarkedConflicting(printKey));
    EXPECT_TRUE(del->shortcut().isEmpty());
    EXPECT_FALSE(readSet(QDir(folder).filePath("Mine.json")).contains("96"));

    // The menus of a module that went away stay listed and editable.
    m->unregisterMenu(&resizeFile);
    dialog.reload();
    EXPECT_TRUE(dialog.selectCommand(printKey));
    dialog.removeKeys();
    EXPECT_TRUE(print->shortcut().isEmpty());

    // A new start reads the choices back.
    m->initialize(&settings, folder);
    EXPECT_EQ(m->commandKeys(exportKey), QKeySequence(QStringLiteral("Ctrl+Alt+X")));
    EXPECT_TRUE(m->commandKeys(printKey).isEmpty());
    dialog.resetAll();
    EXPECT_EQ(browseExport->shortcut(), QKeySequence(QStringLiteral("Shift+F9")));
    m->initialize(nullptr, QString());
}

TEST(ShortcutsEditor, AHeadlessAnswerAssignsTheEditedKeysToTheFilteredCommand) {
    VXShortcutManager* m = VXShortcutManager::instance();
    m->initialize(nullptr, QString());
    QMenu menu(QStringLiteral("View"));
    QAction* zoom = menu.addAction(QStringLiteral("Zoom to Fit"));
    m->attachShortcutKeys({zoom});
    VXShortcutsDlg dialog(nullptr);
    TessolDialogSeam::setResponder([&dialog](const TessolDialogRequest& request) {
        EXPECT_EQ(request.title, QStringLiteral("Keyboard Shortcuts"));
        dialog.setFilterText(QStringLiteral("Zoom to Fit"));
        dialog.findChild<QKeySequenceEdit*>(QStringLiteral("mKeySequenceEdit"))
            ->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Alt+0")));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(dialog.run(), int(QDialog::Accepted));
    TessolDialogSeam::setResponder({});
    EXPECT_EQ(zoom->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+0")));
    m->initialize(nullptr, QString());
}

// The editor lists a command under its name only: a number with default
// keys that no menu item and no module described is left out (it showed
// as "Command 187"), and comes in under its name once described.
TEST(ShortcutsEditor, ListsNoCommandWithoutAName) {
    VXShortcutManager* m = VXShortcutManager::instance();
    m->registerShortcuts(QList<QPair<int, QKeySequence>>{{Varnel::kShortcutKeyClearLike, QKeySequence()}});
    auto names = [m] {
        QStringList out;
        for (const VXShortcutManager::Command& c : m->commands())
            out << c.text;
        return out;
    };
    for (const QString& name : names())
        EXPECT_FALSE(QRegularExpression(QStringLiteral("^Command \\d+$")).match(name).hasMatch())
            << name.toStdString();
    m->describeCommands({{Varnel::kShortcutKeyClearLike, QStringLiteral("Clear Like / Dislike"),
                          QStringLiteral("Photo"), QKeySequence()}});
    EXPECT_TRUE(names().contains(QStringLiteral("Clear Like / Dislike")));
}
