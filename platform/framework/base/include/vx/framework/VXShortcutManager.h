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
// Actions are any QObject with a "shortcut" property (QAction); the manager
// does not own them and forgets them when they are destroyed. GUI thread.

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include "vx/core/VXResult.h"

class IVXShortcutSettings;

class VXShortcutManager : public QObject {
    Q_OBJECT
public:
    static VXShortcutManager* instance();

    // Reads the user's keys of the set the settings name (empty: "Default")
    // from the folder. A missing file means no user keys; an unreadable one
    // is logged (1209) and ignored, leaving the defaults.
    VXResult initialize(IVXShortcutSettings* settings, const QString& folder);
    QString shortcutSetID() const { return mSetID; }

    // Default key sequences of identifiers; registering again replaces them.
    void registerShortcuts(const QList<QPair<int, QKeySequence>>& defaults);
    void unregisterShortcuts(const QList<int>& ids);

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

    // Binds an item to an identifier: the item takes the sequence that
    // applies now and after each change; an identifier without a registered
    // default takes the item's own key as its default. False for a null item
    // or an item without a "shortcut" property.
    bool attachShortcutKey(QObject* action, int id);
    // Items keyed by their text: an item keeps its own sequence unless the
    // user chose one for that text.
    void attachShortcutKeys(const QList<QObject*>& actions);
    int attachedCount() const;

signals:
    void shortcutsChanged();

private:
    VXShortcutManager() = default;
    struct Attached {
        QPointer<QObject> action;
        int id = -1;      // -1: keyed by text
        QString text;     // the text when keyed by text
        QKeySequence own; // the item's own sequence (text-keyed items)
    };
    QKeySequence sequenceFor(const Attached& a) const;
    void applyAll();
    VXResult save();

    QString mFolder;
    QString mSetID = QStringLiteral("Default");
    QHash<int, QKeySequence> mDefaults;
    QHash<int, QKeySequence> mUser;
    QHash<QString, QKeySequence> mUserTexts;
    QList<Attached> mAttached;
};
