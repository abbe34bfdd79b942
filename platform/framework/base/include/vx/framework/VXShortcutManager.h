#pragma once
// The user-configurable keyboard shortcuts. Each configurable command has a
// numeric identifier and a default key sequence (registerShortcuts); the
// user may give it another, kept per shortcut set in a small JSON file of
// the shortcuts folder ("<set id>.json", identifier -> portable key text).
// Menu items attached to an identifier (attachShortcutKey) carry the key
// sequence that applies and follow every later change; items handed over
// without an identifier (attachShortcutKeys) are keyed by their text, so a
// user's choice for "Export..." reaches that item in every module.
//
// Actions are any QObject with a "shortcut" property (QAction, buttons); the
// manager does not own them and forgets them when they are destroyed. A
// menu registered while it is open (a context menu) has its items follow
// the user's keys until it is unregistered; buttons register one by one.
// Listeners hear of every change of the keys. GUI thread.

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include "vx/core/VXResult.h"

class IVXShortcutSettings;

namespace Varnel {
// Identifiers of the configurable commands that menus bind by number
// (attachShortcutKey). Numbers are stored in the users' shortcut sets:
// never renumber one.
enum ShortcutKey : int {
    kShortcutKeyDuplicate = 94,
    kShortcutKeyRename = 95,
    kShortcutKeyDelete = 96,
    kShortcutKeyFilterLiked = 139,
    kShortcutKeyFilterDisliked = 140,
    kShortcutKeyFilterNotSet = 141,
    kShortcutKeyViewModeThumbnail = 152,
    kShortcutKeyViewModePhoto = 153,
    kShortcutKeyViewModeFilmstrip = 154,
    kShortcutKeyViewModeCompare = 155,
    kShortcutKeyViewModeMap = 156,
    // The photo commands every module shares: rating (clear, 1 to 5 stars),
    // colour label (none, red, yellow, green, blue, purple), like.
    kShortcutKeyRatingClear = 173,
    kShortcutKeyRating1 = 174,
    kShortcutKeyRating2 = 175,
    kShortcutKeyRating3 = 176,
    kShortcutKeyRating4 = 177,
    kShortcutKeyRating5 = 178,
    kShortcutKeyLabelNone = 179,
    kShortcutKeyLabelRed = 180,
    kShortcutKeyLabelYellow = 181,
    kShortcutKeyLabelGreen = 182,
    kShortcutKeyLabelBlue = 183,
    kShortcutKeyLabelPurple = 184,
    kShortcutKeyLike = 185,
    kShortcutKeyDislike = 186,
    kShortcutKeyClearLike = 187,
    kShortcutKeyWindowZoom = 233,
    // The edit module's own keys: this plus the module's number of the key
    // (brushes 0 to 18, the mask view 19, the develop sliders 41 to 51).
    kShortcutKeyEditBase = 300,
};
} // namespace Varnel

// Told when the user's keyboard shortcuts change (a set is read, a key is
// chosen or reset).
class IVXShortcutManagerListener {
public:
    virtual ~IVXShortcutManagerListener() = default;
    virtual void shortcutsChanged() = 0;
};

class VXShortcutManager : public QObject {
    Q_OBJECT
public:
    static VXShortcutManager* instance();

    // Reads the user's keys of the set the settings name (empty: "Default")
    // from the folder. A missing file means no user keys; an unreadable one
    // is logged (1209) and ignored, leaving the defaults. A set name that is
    // no plain file name (see isValidSetID) is refused (1005, logged): the
    // "Default" set is read and written instead, so the name can never
    // steer a read or a write outside the folder.
    VXResult initialize(IVXShortcutSettings* settings, const QString& folder);
    // A set name is used as a file name: no path separators, no "..", no
    // control characters, not empty.
    static bool isValidSetID(const QString& setID);
    // Whether initialize ran in this process.
    bool isInitialized() const { return mInitialized; }
    // Where the application keeps its shortcut sets: "Shortcuts" in the
    // user's application-data folder.
    static QString defaultFolder();
    // The file of the current set (empty before initialize with a folder).
    QString shortcutSetPath() const;
    QString shortcutSetID() const { return mSetID; }

    // Default key sequences of identifiers; registering again replaces them.
    void registerShortcuts(const QList<QPair<int, QKeySequence>>& defaults);
    // Commands known before any item of theirs exists (a module that makes
    // its keys only while it is current): the editor lists them from the
    // start, under their text and group, and the user may key them. Empty
    // default keys: no key until the user chooses one. Registering again
    // replaces them.
    struct CommandInfo {
        int id = -1;
        QString text;
        QString group;
        QKeySequence defaultKeys;
    };
    void describeCommands(const QList<CommandInfo>& commands);
    void unregisterShortcuts(const QList<int>& ids);
    // A window's own shortcuts (objects with a "shortcut" or, as QShortcut,
    // a "key" property), each bound to the identifier of the command it
    // stands for while the window is shown: it takes the key that applies
    // now and after each change. An identifier without a registered default
    // takes the shortcut's own key as its default; an identifier below 0
    // leaves the shortcut as it is. Unregistering forgets them (their keys
    // stay) and leaves every identifier's default in place, so the menus
    // bound to the same identifiers keep their keys.
    void registerShortcuts(const QList<QPair<QObject*, int>>& shortcuts);
    void unregisterShortcuts(const QList<QObject*>& shortcuts);

    // The user's key sequence of an identifier, else its default, else none.
    QKeySequence keySequence(int id) const;
    // The user's choice (an empty sequence removes the command's keys); saved
    // at once and applied to the attached items. 1202 when it cannot be
    // saved (the choice still applies for this run).
    VXResult setKeySequence(int id, const QKeySequence& keys);
    VXResult setKeySequenceForText(const QString& text, const QKeySequence& keys);
    // Back to the default.
    VXResult resetKeySequence(int id);
    // Identifiers whose sequence is also taken by another identifier.
    QList<int> conflicts(int id) const;

    // One configurable command as the shortcuts editor lists it: bound to an
    // identifier, or keyed by its text (shared by every module's item of
    // that text). Commands stay listed after their items are gone, so the
    // menus of a module that is not active are still shown and edited.
    struct Command {
        QString key;              // "id:<number>" or "text:<text>"
        int id = -1;              // -1 for a text-keyed command
        QString text;             // the item's text, mnemonics removed
        QString group;            // the title of the menu it sits in, if known
        QKeySequence defaultKeys; // the command's own keys
        QKeySequence keys;        // the keys that apply
        bool userChosen = false;  // the user chose the keys (possibly none)
    };
    // Every known command with a name, by group then text (a number no
    // menu or module named is not listed).
    QList<Command> commands() const;
    // The keys that apply to a command key ("id:..."/"text:..."); empty for
    // an unknown one.
    QKeySequence commandKeys(const QString& commandKey) const;
    // The user's choice for a command key, saved at once (1005 for a key
    // that is neither form). An empty sequence takes the command's keys off.
    VXResult setCommandKeys(const QString& commandKey, const QKeySequence& keys);
    // The command back to its own keys, saved at once.
    VXResult resetCommandKeys(const QString& commandKey);
    // Every command back to its own keys.
    VXResult resetAllKeys();
    // The other commands whose keys that apply are the same as this one's.
    QStringList conflictingCommands(const QString& commandKey) const;

    // Binds an item to an identifier: the item takes the sequence that
    // applies now and after each change; an identifier without a registered
    // default takes the item's own key as its default. False for a null item
    // or an item without a "shortcut" property.
    bool attachShortcutKey(QObject* action, int id);
    // Items keyed by their text: an item keeps its own sequence unless the
    // user chose one for that text.
    void attachShortcutKeys(const QList<QObject*>& actions);
    int attachedCount() const;

    // The menu's items (its descendants with a "shortcut" property and a
    // text) follow the user's keys, keyed by their text, until
    // unregisterMenu, which gives them back their own keys and forgets them.
    // Registering a menu twice registers it once.
    void registerMenu(QObject* menu);
    void unregisterMenu(QObject* menu);
    bool isMenuRegistered(QObject* menu) const;
    // A button (any object with a "shortcut" property) keyed by its text;
    // the editor lists it under the text of its property "shortcutGroup".
    // One without text is skipped (nothing could key it).
    void registerButton(QObject* button);
    void registerButtons(const QList<QObject*>& buttons);
    void unregisterButton(QObject* button);

    // Listeners are borrowed; unregister before they go.
    void registerListener(IVXShortcutManagerListener* listener);
    void unregisterListener(IVXShortcutManagerListener* listener);

signals:
    void shortcutsChanged();

private:
    VXShortcutManager() = default;
    struct Attached {
        QPointer<QObject> action;
        int id = -1;      // -1: keyed by text
        QString text;     // the text when keyed by text
        QKeySequence own; // the item's own sequence (text-keyed items)
        // A text-keyed item carries a user's key in place of its own. Items
        // without a user's key are left as they are, so an item with several
        // keys of its own keeps them all.
        bool overridden = false;
        QPointer<QObject> menu;           // the registered menu it came with, if any
        QByteArray property = "shortcut"; // where the item keeps its key
    };
    QKeySequence sequenceFor(const Attached& a) const;
    void apply(Attached& a);
    void applyAll();
    void attachByText(QObject* action, QObject* menu);
    void notifyChanged();
    VXResult save();

    bool mInitialized = false;
    QString mFolder;
    QString mSetID = QStringLiteral("Default");
    QHash<int, QKeySequence> mDefaults;
    QHash<int, QKeySequence> mUser;
    QHash<QString, QKeySequence> mUserTexts;
    // What the editor lists of commands whose items may be gone.
    struct Known {
        QString text;
        QString group;
        QKeySequence own;
    };
    QHash<int, Known> mKnownIds;
    QHash<QString, Known> mKnownTexts;
    void remember(QObject* item, int id, const QKeySequence& own);
    QList<Attached> mAttached;
    QList<QPointer<QObject>> mMenus;
    QList<IVXShortcutManagerListener*> mListeners;
};
