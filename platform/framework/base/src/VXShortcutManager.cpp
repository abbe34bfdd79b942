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

namespace {

// Ids are stored as their decimal text, text-keyed choices under "text:".
constexpr const char* kTextPrefix = "text:";

} // namespace

VXShortcutManager* VXShortcutManager::instance() {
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

VXResult VXShortcutManager::initialize(IVXShortcutSettings* settings, const QString& folder) {
    mInitialized = true;
    mFolder = folder;
    mSetID = settings ? settings->shortcutStyleID() : QString();
    if (mSetID.isEmpty()) mSetID = QStringLiteral("Default");
    mUser.clear();
    mUserTexts.clear();
    VXResult result = kVXNoErr;
    QFile file(QDir(folder).filePath(mSetID + QStringLiteral(".json")));
    if (file.exists()) {
        QJsonParseError error{};
        const QJsonDocument doc = file.open(QIODevice::ReadOnly)
                                      ? QJsonDocument::fromJson(file.readAll(), &error)
                                      : QJsonDocument();
        if (!doc.isObject()) {
            VXLogWithParams(kVXLogError, "VXShortcutManager", kVXErrMetadata,
                            "The shortcut set %s cannot be read; the default keys apply.",
                            qPrintable(file.fileName()));
            result = kVXErrMetadata;
        } else {
            const QJsonObject keys = doc.object();
            for (auto it = keys.begin(); it != keys.end(); ++it) {
                if (!it.value().isString()) continue;
                const QKeySequence seq =
                    QKeySequence::fromString(it.value().toString(), QKeySequence::PortableText);
                if (it.key().startsWith(QLatin1String(kTextPrefix))) {
                    mUserTexts.insert(it.key().mid(int(strlen(kTextPrefix))), seq);
                } else {
                    bool ok = false;
                    const int id = it.key().toInt(&ok);
                    if (ok) mUser.insert(id, seq);
                }
            }
        }
    }
    applyAll();
    notifyChanged();
    return result;
}

void VXShortcutManager::registerShortcuts(const QList<QPair<int, QKeySequence>>& defaults) {
    for (const auto& d : defaults)
        mDefaults.insert(d.first, d.second);
    applyAll();
}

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
        if (index >= 0 && meta->property(index).userType() == qMetaTypeId<QKeySequence>()) return name;
    }
    return QByteArray();
}
} // namespace

void VXShortcutManager::registerShortcuts(const QList<QPair<QObject*, int>>& shortcuts) {
    for (const auto& [item, id] : shortcuts) {
        const QByteArray property = keyPropertyOf(item);
        if (property.isEmpty() || id < 0) continue;
        if (!mDefaults.contains(id)) {
            const QKeySequence own = item->property(property.constData()).value<QKeySequence>();
            if (!own.isEmpty()) mDefaults.insert(id, own);
        }
        auto found = std::find_if(mAttached.begin(), mAttached.end(),
                                  [item = item](const Attached& a) { return a.action == item; });
        if (found == mAttached.end()) {
            Attached a;
            a.action = item;
            found = mAttached.insert(mAttached.end(), a);
        }
        found->id = id;
        found->text.clear();
        found->property = property;
        apply(*found);
    }
}

void VXShortcutManager::unregisterShortcuts(const QList<QObject*>& shortcuts) {
    mAttached.erase(std::remove_if(mAttached.begin(), mAttached.end(),
                                   [&shortcuts](const Attached& a) {
                                       return a.action && shortcuts.contains(a.action.data());
                                   }),
                    mAttached.end());
}

QKeySequence VXShortcutManager::keySequence(int id) const {
    auto user = mUser.find(id);
    if (user != mUser.end()) return user.value();
    return mDefaults.value(id);
}

VXResult VXShortcutManager::setKeySequence(int id, const QKeySequence& keys) {
    mUser.insert(id, keys);
    applyAll();
    notifyChanged();
    return save();
}

VXResult VXShortcutManager::setKeySequenceForText(const QString& text, const QKeySequence& keys) {
    mUserTexts.insert(text, keys);
    applyAll();
    notifyChanged();
    return save();
}

VXResult VXShortcutManager::resetKeySequence(int id) {
    mUser.remove(id);
    applyAll();
    notifyChanged();
    return save();
}

QList<int> VXShortcutManager::conflicts(int id) const {
    QList<int> out;
    const QKeySequence mine = keySequence(id);
    if (mine.isEmpty()) return out;
    QList<int> ids = mDefaults.keys();
    for (int other : mUser.keys())
        if (!ids.contains(other)) ids.append(other);
    std::sort(ids.begin(), ids.end());
    for (int other : ids)
        if (other != id && keySequence(other) == mine) out.append(other);
    return out;
}

bool VXShortcutManager::attachShortcutKey(QObject* action, int id) {
    if (!action || action->metaObject()->indexOfProperty("shortcut") < 0) return false;
    // An identifier nobody registered takes the item's own key as its
    // default, so attaching never strips a key the item was built with.
    if (!mDefaults.contains(id)) {
        const QKeySequence own = action->property("shortcut").value<QKeySequence>();
        if (!own.isEmpty()) mDefaults.insert(id, own);
    }
    for (Attached& a : mAttached) {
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

void VXShortcutManager::attachByText(QObject* action, QObject* menu) {
    if (!action || action->metaObject()->indexOfProperty("shortcut") < 0) return;
    const QString text = action->property("text").toString();
    if (text.isEmpty()) return;
    for (const Attached& a : mAttached)
        if (a.action == action) return;
    Attached a;
    a.action = action;
    a.text = text;
    a.own = action->property("shortcut").value<QKeySequence>();
    a.menu = menu;
    apply(a);
    mAttached.append(a);
}

void VXShortcutManager::registerMenu(QObject* menu) {
    if (!menu || isMenuRegistered(menu)) return;
    mMenus.append(menu);
    for (QObject* child : menu->findChildren<QObject*>())
        attachByText(child, menu);
}

void VXShortcutManager::unregisterMenu(QObject* menu) {
    if (!menu) return;
    mMenus.removeAll(menu);
    for (auto it = mAttached.begin(); it != mAttached.end();) {
        if (it->menu == menu) {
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
    if (listener && !mListeners.contains(listener)) mListeners.append(listener);
}

void VXShortcutManager::unregisterListener(IVXShortcutManagerListener* listener) {
    mListeners.removeAll(listener);
}

void VXShortcutManager::notifyChanged() {
    emit shortcutsChanged();
    // A copy: a listener may unregister itself while it is told.
    const QList<IVXShortcutManagerListener*> listeners = mListeners;
    for (IVXShortcutManagerListener* listener : listeners)
        if (mListeners.contains(listener)) listener->shortcutsChanged();
}

int VXShortcutManager::attachedCount() const {
    int n = 0;
    for (const Attached& a : mAttached)
        n += a.action ? 1 : 0;
    return n;
}

QKeySequence VXShortcutManager::sequenceFor(const Attached& a) const {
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
        a.overridden = true;
    } else if (a.overridden) {
        a.action->setProperty("shortcut", a.own);
        a.overridden = false;
    }
}

void VXShortcutManager::applyAll() {
    // Items destroyed since are dropped here.
    mAttached.erase(
        std::remove_if(mAttached.begin(), mAttached.end(), [](const Attached& a) { return !a.action; }),
        mAttached.end());
    mMenus.removeAll(QPointer<QObject>());
    for (Attached& a : mAttached)
        apply(a);
}

VXResult VXShortcutManager::save() {
    if (mFolder.isEmpty()) return kVXNoErr; // nowhere to keep them: this run only
    QJsonObject keys;
    for (auto it = mUser.begin(); it != mUser.end(); ++it)
        keys.insert(QString::number(it.key()), it.value().toString(QKeySequence::PortableText));
    for (auto it = mUserTexts.begin(); it != mUserTexts.end(); ++it)
        keys.insert(QLatin1String(kTextPrefix) + it.key(), it.value().toString(QKeySequence::PortableText));
    QDir().mkpath(mFolder);
    // Written aside and put in place whole, so a failed write keeps the
    // previous choices.
    QSaveFile file(QDir(mFolder).filePath(mSetID + QStringLiteral(".json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(keys).toJson()) < 0 || !file.commit()) {
        VXLogWithParams(kVXLogError, "VXShortcutManager", kVXErrFileWrite,
                        "The shortcut set %s cannot be saved.", qPrintable(file.fileName()));
        return kVXErrFileWrite;
    }
    return kVXNoErr;
}
