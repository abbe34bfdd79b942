/*
 * Keeps the key sequences of commands and writes them into the actions, buttons and QShortcut
 * objects attached to it. A command is known by a number or by its item's text, and a user's
 * choice in mUser or mUserTexts wins over the default. A change updates the map, then applyAll
 * pushes the keys to the items, notifyChanged tells the listeners and save writes the set as JSON.
 * initialize loads such a set in place of the choices held so far. The last part offers an editor
 * one list of both kinds of command, under keys such as "id:12" and "text:Open".
 */
#include "vx/framework/VXShortcutManager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/IVXShortcutSettings.h"
#include "vx/framework/VXQtPathUtils.h"

namespace {

// Ids are stored as their decimal text, text-keyed choices under "text:".
constexpr const char* kTextPrefix = "text:";

// A name for the log: control characters as %XX, the rest as written.
QByteArray printable(const QString& text) {
    QByteArray out;
    for (const char c : text.toUtf8()) {
        // Where char is signed, the bytes of non-ASCII characters are negative and would pass as
        // smaller than 0x20; the cast keeps them as written.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            out += QByteArray("%") + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}

} // namespace

VXShortcutManager* VXShortcutManager::instance() {
    // Made on first use and never deleted, so the pointer stays valid while static objects are
    // destroyed at exit.
    static VXShortcutManager* manager = new VXShortcutManager();
    return manager;
}

QString VXShortcutManager::defaultFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("Shortcuts"));
}

QString VXShortcutManager::shortcutSetPath() const {
    return mFolder.isEmpty() ? QString() : QDir(mFolder).filePath(mSetID + QStringLiteral(".json"));
}

bool VXShortcutManager::isValidSetID(const QString& setID) {
    // Two dots in a row are refused anywhere in the name: "a..b" fails, "My.Set" passes.
    if (setID.isEmpty() || setID.contains(QLatin1String(".."))) return false;
    for (const QChar c : setID) {
        // Both separators are refused on every platform, so the name stays a single path
        // component.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\')) return false;
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control) return false;
    }
    return true;
}

VXResult VXShortcutManager::initialize(IVXShortcutSettings* settings, const QString& folder) {
    // Set whatever the outcome, since the manager goes on with the default keys after an error.
    mInitialized = true;
    mFolder = folder;
    mSetID = settings ? settings->shortcutStyleID() : QString();
    VXResult result = kVXNoErr;
    if (mSetID.isEmpty()) {
        mSetID = QStringLiteral("Default");
    } else if (!isValidSetID(mSetID)) {
        // The name comes from the settings file, which anyone who can edit
        // it controls: it becomes a file name only when it is one.
        VXLogWithParams(kVXLogError, "VXShortcutManager", kVXErrBadArgument,
                        "The shortcut set name \"%s\" is not a file name; the set \"Default\" is used.",
                        printable(mSetID).constData());
        mSetID = QStringLiteral("Default");
        result = kVXErrBadArgument;
    }
    // Dropped before the file is read, so choices of an earlier set neither mix with the new ones
    // nor outlive a failed load.
    mUser.clear();
    mUserTexts.clear();
    // Only a regular file of a few MB is read: a FIFO planted under the
    // name would stop the start for ever, a huge file take gigabytes.
    const QString setPath = QDir(folder).filePath(mSetID + QStringLiteral(".json"));
    QByteArray bytes;
    const VXResult readErr = VXQtPathUtils::readSmallFile(setPath, &bytes, "VXShortcutManager");
    // A missing file is normal before the first save and leaves the result unchanged. Other read
    // errors share the branch for bad JSON.
    if (readErr != kVXErrFileNotFound) {
        QJsonParseError error{};
        // After a failed read the document is null, hence no object, and the error branch below
        // takes it.
        const QJsonDocument doc = readErr ? QJsonDocument() : QJsonDocument::fromJson(bytes, &error);
        if (!doc.isObject()) {
            VXLogWithParams(kVXLogError, "VXShortcutManager", kVXErrMetadata,
                            "The shortcut set %s cannot be read; the default keys apply.",
                            qPrintable(setPath));
            result = kVXErrMetadata;
        } else {
            const QJsonObject keys = doc.object();
            for (auto it = keys.begin(); it != keys.end(); ++it) {
                // An entry that is not a string is skipped, and the rest of the set still loads.
                if (!it.value().isString()) continue;
                const QKeySequence seq =
                    QKeySequence::fromString(it.value().toString(), QKeySequence::PortableText);
                if (it.key().startsWith(QLatin1String(kTextPrefix))) {
                    mUserTexts.insert(it.key().mid(int(strlen(kTextPrefix))), seq);
                } else {
                    bool ok = false;
                    // "12" is taken as a number, while "12a" fails the conversion and is skipped.
                    const int id = it.key().toInt(&ok);
                    if (ok) mUser.insert(id, seq);
                }
            }
        }
    }
    // Items may have been attached before the set was loaded; they get the user's keys now.
    applyAll();
    notifyChanged();
    return result;
}

// A number registered again takes the newer default. The user's choices are left alone and still
// win in keySequence().
void VXShortcutManager::registerShortcuts(const QList<QPair<int, QKeySequence>>& defaults) {
    for (const auto& d : defaults)
        mDefaults.insert(d.first, d.second);
    applyAll();
}

void VXShortcutManager::describeCommands(const QList<CommandInfo>& commands) {
    for (const CommandInfo& c : commands) {
        // Negative numbers are no commands here: below zero an entry is looked up by its text.
        if (c.id < 0) continue;
        mDefaults.insert(c.id, c.defaultKeys);
        Known& known = mKnownIds[c.id];
        known.text = c.text;
        known.group = c.group;
        known.own = c.defaultKeys;
    }
    applyAll();
}

// Removes the defaults only. A user's choice for the number stays and still applies; without one,
// the number has an empty sequence.
void VXShortcutManager::unregisterShortcuts(const QList<int>& ids) {
    for (int id : ids)
        mDefaults.remove(id);
    applyAll();
}

namespace {
// The property an item keeps its key in: actions and buttons "shortcut",
// QShortcut "key"; empty when it has neither.
QByteArray keyPropertyOf(const QObject* item) {
    if (!item) return QByteArray();
    const QMetaObject* meta = item->metaObject();
    for (const char* name : {"shortcut", "key"}) {
        const int index = meta->indexOfProperty(name);
        // The type is checked too, as other classes may have a property named "key" that holds
        // something else.
        if (index >= 0 && meta->property(index).userType() == qMetaTypeId<QKeySequence>()) return name;
    }
    return QByteArray();
}
} // namespace

// Attaches items by number, and accepts a QShortcut as well as actions and buttons. Items without
// a usable property and negative numbers are skipped without a report.
void VXShortcutManager::registerShortcuts(const QList<QPair<QObject*, int>>& shortcuts) {
    for (const auto& [item, id] : shortcuts) {
        const QByteArray property = keyPropertyOf(item);
        if (property.isEmpty() || id < 0) continue;
        if (!mDefaults.contains(id)) {
            // Read before apply() writes to the item, which would overwrite the key it was built
            // with.
            const QKeySequence own = item->property(property.constData()).value<QKeySequence>();
            if (!own.isEmpty()) mDefaults.insert(id, own);
        }
        // An item attached before has its entry changed, not doubled; two entries would write
        // different keys into one item.
        auto found = std::find_if(mAttached.begin(), mAttached.end(),
                                  [item = item](const Attached& a) { return a.action == item; });
        if (found == mAttached.end()) {
            Attached a;
            a.action = item;
            found = mAttached.insert(mAttached.end(), a);
        }
        found->id = id;
        // An item once attached by its text is from now on looked up by number.
        found->text.clear();
        found->property = property;
        remember(item, id, mDefaults.value(id));
        apply(*found);
    }
}

// The items keep the key they have at this moment, unlike in unregisterMenu and unregisterButton,
// which put a replaced key back.
void VXShortcutManager::unregisterShortcuts(const QList<QObject*>& shortcuts) {
    mAttached.erase(std::remove_if(mAttached.begin(), mAttached.end(),
                                   [&shortcuts](const Attached& a) {
                                       return a.action && shortcuts.contains(a.action.data());
                                   }),
                    mAttached.end());
}

QKeySequence VXShortcutManager::keySequence(int id) const {
    // Looked up with find, because an empty sequence is a choice as well: the user wants no key,
    // and the default must not come back.
    auto user = mUser.find(id);
    if (user != mUser.end()) return user.value();
    return mDefaults.value(id);
}

// The new key is in force before the file is written. An error from save() therefore means that
// the choice holds for this run but was not stored.
VXResult VXShortcutManager::setKeySequence(int id, const QKeySequence& keys) {
    mUser.insert(id, keys);
    applyAll();
    notifyChanged();
    return save();
}

// The text must be the item's own, with its "&" marks, because attached items are matched by
// exactly that.
VXResult VXShortcutManager::setKeySequenceForText(const QString& text, const QKeySequence& keys) {
    mUserTexts.insert(text, keys);
    applyAll();
    notifyChanged();
    return save();
}

// Forgets the choice, so the default applies again; setting an empty sequence would leave the
// command without a key.
VXResult VXShortcutManager::resetKeySequence(int id) {
    mUser.remove(id);
    applyAll();
    notifyChanged();
    return save();
}

QList<int> VXShortcutManager::conflicts(int id) const {
    QList<int> out;
    const QKeySequence mine = keySequence(id);
    // Commands without a key do not conflict, or all of them would be listed against each other.
    if (mine.isEmpty()) return out;
    // Numbers with a default come first, then those that only the user gave a key. Each number
    // appears once, and the result is in ascending order.
    QList<int> ids = mDefaults.keys();
    for (int other : mUser.keys())
        if (!ids.contains(other)) ids.append(other);
    std::sort(ids.begin(), ids.end());
    for (int other : ids)
        if (other != id && keySequence(other) == mine) out.append(other);
    return out;
}

// Attaches one item by number and reports whether it could. Only a "shortcut" property counts
// here, so a QShortcut is refused.
bool VXShortcutManager::attachShortcutKey(QObject* action, int id) {
    if (!action || action->metaObject()->indexOfProperty("shortcut") < 0) return false;
    // An identifier nobody registered takes the item's own key as its
    // default, so attaching never strips a key the item was built with.
    if (!mDefaults.contains(id)) {
        const QKeySequence own = action->property("shortcut").value<QKeySequence>();
        if (!own.isEmpty()) mDefaults.insert(id, own);
    }
    remember(action, id, mDefaults.value(id));
    for (Attached& a : mAttached) {
        // An item already in the list changes its number and gets the new key at once.
        if (a.action == action) {
            a.id = id;
            a.text.clear();
            action->setProperty("shortcut", sequenceFor(a));
            return true;
        }
    }
    Attached a;
    a.action = action;
    a.id = id;
    mAttached.append(a);
    action->setProperty("shortcut", sequenceFor(a));
    return true;
}

void VXShortcutManager::attachShortcutKeys(const QList<QObject*>& actions) {
    for (QObject* action : actions)
        attachByText(action, nullptr);
}

// Attaches an item by its text, for menus and buttons without numbers. The menu is noted so that
// unregisterMenu can find the entry; it is null for the others.
void VXShortcutManager::attachByText(QObject* action, QObject* menu) {
    if (!action || action->metaObject()->indexOfProperty("shortcut") < 0) return;
    const QString text = action->property("text").toString();
    if (text.isEmpty()) return;
    // The first attachment stands, so an item registered by number is not turned into a text item
    // when its menu is registered later.
    for (const Attached& a : mAttached)
        if (a.action == action) return;
    Attached a;
    a.action = action;
    a.text = text;
    // Must be read before apply(), which may replace it with the user's key; it is what gets
    // restored later.
    a.own = action->property("shortcut").value<QKeySequence>();
    a.menu = menu;
    remember(action, -1, a.own);
    apply(a);
    mAttached.append(a);
}

void VXShortcutManager::registerMenu(QObject* menu) {
    if (!menu || isMenuRegistered(menu)) return;
    mMenus.append(menu);
    // The search covers the whole tree below the menu, submenus included. Items added later are
    // not picked up, and a second call returns above, so unregister the menu first or attach them
    // singly.
    for (QObject* child : menu->findChildren<QObject*>())
        attachByText(child, menu);
}

void VXShortcutManager::unregisterMenu(QObject* menu) {
    if (!menu) return;
    mMenus.removeAll(menu);
    for (auto it = mAttached.begin(); it != mAttached.end();) {
        // Items that were attached before the menu was registered carry no link to it and stay.
        if (it->menu == menu) {
            // Only a key that was replaced from here is put back; others are left as they are.
            if (it->action && it->overridden) it->action->setProperty("shortcut", it->own);
            it = mAttached.erase(it);
        } else {
            ++it;
        }
    }
}

bool VXShortcutManager::isMenuRegistered(QObject* menu) const {
    return menu && mMenus.contains(QPointer<QObject>(menu));
}

// A button without a "shortcut" property or without a text is passed over silently.
void VXShortcutManager::registerButton(QObject* button) {
    attachByText(button, nullptr);
}

void VXShortcutManager::registerButtons(const QList<QObject*>& buttons) {
    for (QObject* button : buttons)
        registerButton(button);
}

void VXShortcutManager::unregisterButton(QObject* button) {
    if (!button) return;
    for (auto it = mAttached.begin(); it != mAttached.end();) {
        if (it->action == button) {
            if (it->overridden) button->setProperty("shortcut", it->own);
            it = mAttached.erase(it);
        } else {
            ++it;
        }
    }
}

void VXShortcutManager::registerListener(IVXShortcutManagerListener* listener) {
    // The pointer is not owned, so a listener must unregister before it is destroyed. Registering
    // twice has no effect.
    if (listener && !mListeners.contains(listener)) mListeners.append(listener);
}

void VXShortcutManager::unregisterListener(IVXShortcutManagerListener* listener) {
    mListeners.removeAll(listener);
}

void VXShortcutManager::notifyChanged() {
    // Receivers of the Qt signal with a direct connection run before the listeners.
    emit shortcutsChanged();
    // A copy: a listener may unregister itself while it is told.
    const QList<IVXShortcutManagerListener*> listeners = mListeners;
    // The list is asked again before each call, because an earlier listener may have unregistered,
    // or even destroyed, a later one.
    for (IVXShortcutManagerListener* listener : listeners)
        if (mListeners.contains(listener)) listener->shortcutsChanged();
}

// Destroyed items can stay in the list until the next applyAll(), so only live ones are counted.
int VXShortcutManager::attachedCount() const {
    int n = 0;
    for (const Attached& a : mAttached)
        n += a.action ? 1 : 0;
    return n;
}

QKeySequence VXShortcutManager::sequenceFor(const Attached& a) const {
    // A number, where there is one, decides alone; the text is then not looked at.
    if (a.id >= 0) return keySequence(a.id);
    auto user = mUserTexts.find(a.text);
    return user != mUserTexts.end() ? user.value() : a.own;
}

void VXShortcutManager::apply(Attached& a) {
    if (!a.action) return;
    if (a.id >= 0) {
        a.action->setProperty(a.property.constData(), keySequence(a.id));
        return;
    }
    auto user = mUserTexts.find(a.text);
    if (user != mUserTexts.end()) {
        a.action->setProperty("shortcut", user.value());
        // Remembers that the item's key is no longer its own, so that it can be put back once the
        // choice is gone.
        a.overridden = true;
    } else if (a.overridden) {
        // Runs just once after a reset. Text items without a choice are otherwise not written to,
        // so a key set on them elsewhere survives.
        a.action->setProperty("shortcut", a.own);
        a.overridden = false;
    }
}

void VXShortcutManager::applyAll() {
    // Items destroyed since are dropped here.
    mAttached.erase(
        std::remove_if(mAttached.begin(), mAttached.end(), [](const Attached& a) { return !a.action; }),
        mAttached.end());
    // A QPointer turns null when its object is destroyed, so removing the null ones drops dead
    // menus.
    mMenus.removeAll(QPointer<QObject>());
    for (Attached& a : mAttached)
        apply(a);
}

VXResult VXShortcutManager::save() {
    if (mFolder.isEmpty()) return kVXNoErr; // nowhere to keep them: this run only
    QJsonObject keys;
    // Empty sequences are written too, so that a command without a key stays that way after the
    // next start.
    for (auto it = mUser.begin(); it != mUser.end(); ++it)
        keys.insert(QString::number(it.key()), it.value().toString(QKeySequence::PortableText));
    for (auto it = mUserTexts.begin(); it != mUserTexts.end(); ++it)
        keys.insert(QLatin1String(kTextPrefix) + it.key(), it.value().toString(QKeySequence::PortableText));
    // QSaveFile does not create folders, so the folder has to exist before the open.
    QDir().mkpath(mFolder);
    // Written aside and put in place whole, so a failed write keeps the
    // previous choices.
    QSaveFile file(QDir(mFolder).filePath(mSetID + QStringLiteral(".json")));
    // The tests run in this order and stop at the first failure; the old file is replaced only in
    // commit().
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(keys).toJson()) < 0 || !file.commit()) {
        VXLogWithParams(kVXLogError, "VXShortcutManager", kVXErrFileWrite,
                        "The shortcut set %s cannot be saved.", qPrintable(file.fileName()));
        return kVXErrFileWrite;
    }
    return kVXNoErr;
}

// ---- the editor's view of the commands ----

namespace {

constexpr const char* kIdKeyPrefix = "id:";

QString withoutMnemonics(QString text) {
    // A doubled "&" is a literal one, so it is parked as character 1 while the single marks go:
    // "Save && E&xit" becomes "Save & Exit".
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text;
}

// The menu an item sits in: its parent's title (a menu's items are its
// children); an item outside menus (a tool button) may name its group in
// the property "shortcutGroup".
QString groupOf(const QObject* item) {
    // The item's own group name wins over the title of its parent and is used as written, without
    // removing marks.
    if (item) {
        const QString own = item->property("shortcutGroup").toString();
        if (!own.isEmpty()) return own;
    }
    const QObject* parent = item ? item->parent() : nullptr;
    return parent ? withoutMnemonics(parent->property("title").toString()) : QString();
}

} // namespace

// Notes name, group and own key of a command for the editor's list. The notes stay when the item
// is destroyed or unregistered, so the command can still be listed.
void VXShortcutManager::remember(QObject* item, int id, const QKeySequence& own) {
    if (!item) return;
    const QString text = item->property("text").toString();
    const QString group = groupOf(item);
    // A submenu's own entry (its title as text) is no command.
    if (!group.isEmpty() && withoutMnemonics(text) == group && id < 0) return;
    if (id >= 0) {
        Known& known = mKnownIds[id];
        // An item without a text or group does not wipe out what describeCommands or another item
        // supplied.
        if (!text.isEmpty()) known.text = withoutMnemonics(text);
        if (!group.isEmpty()) known.group = group;
        known.own = own;
        return;
    }
    if (text.isEmpty()) return;
    // Found by the raw text, marks included, as in mUserTexts; only the name shown to the user is
    // stripped.
    auto found = mKnownTexts.find(text);
    if (found == mKnownTexts.end()) {
        mKnownTexts.insert(text, Known{withoutMnemonics(text), group, own});
    } else {
        // Several items can share a text. The first group and key that are not empty stay, and
        // later items fill gaps only.
        if (found->group.isEmpty()) found->group = group;
        if (found->own.isEmpty()) found->own = own;
    }
}

QList<VXShortcutManager::Command> VXShortcutManager::commands() const {
    QList<Command> out;
    // Three sources are merged: defaults, user choices and described numbers. A number found in
    // more than one is listed once.
    QList<int> ids = mDefaults.keys();
    for (int id : mUser.keys())
        if (!ids.contains(id)) ids.append(id);
    for (int id : mKnownIds.keys())
        if (!ids.contains(id)) ids.append(id);
    for (int id : ids) {
        const Known known = mKnownIds.value(id);
        // A number nobody named (no menu item, no module's description)
        // would show as a bare number the user cannot tell apart: it is
        // left out until its command is described.
        if (known.text.isEmpty()) continue;
        Command c;
        c.key = QLatin1String(kIdKeyPrefix) + QString::number(id);
        c.id = id;
        c.text = known.text;
        c.group = known.group;
        c.defaultKeys = mDefaults.value(id);
        c.keys = keySequence(id);
        // True also when the chosen key equals the default, since it says that a choice is stored.
        c.userChosen = mUser.contains(id);
        out.append(c);
    }
    // Texts from the stored set are listed even when no item with that text has been attached in
    // this run.
    QStringList texts = mKnownTexts.keys();
    for (const QString& text : mUserTexts.keys())
        if (!texts.contains(text)) texts.append(text);
    for (const QString& text : texts) {
        Command c;
        c.key = QLatin1String(kTextPrefix) + text;
        // For a text known only from the stored set, the name is made from the text; group and
        // default stay empty.
        const Known known = mKnownTexts.value(text, Known{withoutMnemonics(text), QString(), {}});
        c.text = known.text;
        c.group = known.group;
        c.defaultKeys = known.own;
        auto user = mUserTexts.find(text);
        c.userChosen = user != mUserTexts.end();
        c.keys = c.userChosen ? user.value() : known.own;
        out.append(c);
    }
    std::sort(out.begin(), out.end(), [](const Command& a, const Command& b) {
        const int g = QString::localeAwareCompare(a.group, b.group);
        if (g != 0) return g < 0;
        const int t = QString::localeAwareCompare(a.text, b.text);
        // Equal names in one group are ordered by key, so the list does not change between calls.
        // This compares as text: "id:10" comes before "id:9".
        return t != 0 ? t < 0 : a.key < b.key;
    });
    return out;
}

namespace {

// "id:<n>" -> n, "text:<t>" -> t; false for neither form.
bool parseCommandKey(const QString& key, int* id, QString* text) {
    *id = -1;
    // Both outputs are reset first, so callers can tell the two forms apart by the number: it
    // stays -1 for a text.
    text->clear();
    if (key.startsWith(QLatin1String(kIdKeyPrefix))) {
        bool ok = false;
        *id = key.mid(int(strlen(kIdKeyPrefix))).toInt(&ok);
        // Negative numbers are refused, as callers take a number below zero to mean the text form.
        return ok && *id >= 0;
    }
    if (key.startsWith(QLatin1String(kTextPrefix))) {
        *text = key.mid(int(strlen(kTextPrefix)));
        // "text:" with nothing behind it names no command.
        return !text->isEmpty();
    }
    return false;
}

} // namespace

// An empty result has two meanings: the command has no key, or the command key could not be read.
QKeySequence VXShortcutManager::commandKeys(const QString& commandKey) const {
    int id = -1;
    QString text;
    if (!parseCommandKey(commandKey, &id, &text)) return QKeySequence();
    if (id >= 0) return keySequence(id);
    auto user = mUserTexts.find(text);
    // Without a choice the key noted in remember() is used; a text that was never noted gives an
    // empty sequence.
    return user != mUserTexts.end() ? user.value() : mKnownTexts.value(text).own;
}

VXResult VXShortcutManager::setCommandKeys(const QString& commandKey, const QKeySequence& keys) {
    int id = -1;
    QString text;
    if (!parseCommandKey(commandKey, &id, &text)) return VX_LOG_EVENT(kVXErrBadArgument);
    // The setter called here does the applying, telling and saving, so nothing is left to do
    // afterwards.
    return id >= 0 ? setKeySequence(id, keys) : setKeySequenceForText(text, keys);
}

VXResult VXShortcutManager::resetCommandKeys(const QString& commandKey) {
    int id = -1;
    QString text;
    if (!parseCommandKey(commandKey, &id, &text)) return VX_LOG_EVENT(kVXErrBadArgument);
    if (id >= 0) return resetKeySequence(id);
    // The same steps as in resetKeySequence(), for the text form: attached items get their own key
    // back in applyAll().
    mUserTexts.remove(text);
    applyAll();
    notifyChanged();
    return save();
}

// Empties both maps before a single round of applying, telling and saving, so listeners hear of it
// once.
VXResult VXShortcutManager::resetAllKeys() {
    mUser.clear();
    mUserTexts.clear();
    applyAll();
    notifyChanged();
    return save();
}

// Covers both kinds of command, where conflicts() compares numbers only. It goes through
// commands(), so numbers without a name are not reported.
QStringList VXShortcutManager::conflictingCommands(const QString& commandKey) const {
    QStringList out;
    const QKeySequence mine = commandKeys(commandKey);
    if (mine.isEmpty()) return out;
    for (const Command& c : commands())
        if (c.key != commandKey && c.keys == mine) out.append(c.key);
    return out;
}

#include "vx/framework/moc_VXShortcutManager.cpp"
