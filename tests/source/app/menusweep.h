#pragma once
// Triggers every enabled, visible item of a module's menus in the running
// application (through the test route) and reports each one that answered
// "not built" (a log line with code 1025 written while it ran), unless its
// command is one the caller lists as waiting for a subsystem this build
// does not have, or as an honest "not available".
//
// A module hands its menus as rows "id|text|keys|state|command" (a sixth
// field marks a submenu; state "e v": enabled at the first place, visible
// at the third) and says how one item is triggered. Every dialog an item
// opens is answered with its reject button, so that nothing waits for a
// user.
//
// With a state expression given, an item must also do something a user
// can see: answer a dialog, or change what the expression reads of the
// window (module, view, panes, selection, status). An item whose only
// effect is a line in the log fails, unless the caller lists it among the
// honest answers (with why that is all it can do).

#include "apphost.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <vector>

namespace menusweep {

struct Item {
    int id = -1;
    QString text;
    QString command;
    bool enabled = false;
    bool visible = false;
    bool submenu = false;
};

// A command that may answer 1025 here, and why (the subsystem it waits
// for, or the service the README says this build does not offer). A
// command ending in '*' stands for every command it begins.
struct Allowed {
    QString command;
    QString reason;
};

struct Outcome {
    int tried = 0;
    // "id text (command): the 1025 line" for every item that failed.
    QStringList notBuilt;
    // Items allowed to answer 1025 that did (with their reason).
    QStringList allowedNotBuilt;
    // "id text (command): the log lines" for every item whose only effect
    // was the log, or that had none at all (checked when a state expression
    // is given).
    QStringList onlyLogged;
    // Items listed as honest answers that only logged (with their reason).
    QStringList allowedOnlyLogged;
};

// What the sweep also checks: the script expression that reads what a user
// sees of the window, and the commands that may answer with a log line
// alone.
struct Visibility {
    QString state;
    std::vector<Allowed> logOnly;
    // Whether an item is checked now (read just before it is triggered):
    // the choice of a group already made, which its check mark shows, is
    // chosen again without a change.
    std::function<bool(int)> checkedNow;
    // Whether a user can reach the item now (empty: every enabled item);
    // one out of reach is not tried.
    std::function<bool(int)> reachable;
};

inline std::vector<Item> parseTable(const QString& table) {
    std::vector<Item> items;
    for (const QString& row : table.split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = row.split('|');
        if (f.size() < 5) continue;
        Item item;
        item.id = f[0].toInt();
        item.text = f[1];
        item.command = f[4];
        const QString state = f[3];
        item.enabled = state.size() > 0 && state[0] == 'e';
        item.visible = state.size() > 2 && state[2] == 'v';
        item.submenu = f.size() > 5;
        items.push_back(item);
    }
    return items;
}

inline const Allowed* allowedFor(const QString& command, const std::vector<Allowed>& allowed) {
    for (const Allowed& a : allowed) {
        if (a.command.endsWith('*') ? command.startsWith(a.command.chopped(1)) : command == a.command)
            return &a;
    }
    return nullptr;
}

inline qint64 logSize() {
    QFile f(AppHost::logPath());
    return f.exists() ? f.size() : 0;
}

// The log lines written after `from`, without the test route's own.
inline QStringList linesSince(qint64 from) {
    QFile f(AppHost::logPath());
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
        if (!line.contains(QLatin1String("Running ECMA Script"))) lines << line;
    return lines;
}

// The log lines with code 1025 written after `from`.
inline QStringList notBuiltLinesSince(qint64 from) {
    return linesSince(from).filter(QStringLiteral("(1025)"));
}

// Triggers each enabled, visible item that is not a submenu and whose
// command is not in `skip` (items that end the run or leave the module),
// with `trigger(id)`; `settle()` runs after each (to let queued work run).
inline Outcome sweep(const std::vector<Item>& items, const std::function<void(int)>& trigger,
                     const std::vector<Allowed>& allowed, const QStringList& skip,
                     const std::function<void()>& settle = {}, const Visibility& visibility = {}) {
    Outcome out;
    for (const Item& item : items) {
        if (item.id < 0 || !item.enabled || !item.visible || item.submenu || item.command.isEmpty()) continue;
        if (skip.contains(item.command)) continue;
        bool skipped = false;
        for (const QString& s : skip)
            if (s.endsWith('*') && item.command.startsWith(s.chopped(1))) skipped = true;
        if (skipped) continue;
        if (visibility.reachable && !visibility.reachable(item.id)) continue;
        // Up to three dialogs in a row (a question, then its error box)
        // are rejected; what is left over is dropped.
        constexpr int kArmed = 3;
        for (int i = 0; i < kArmed; ++i)
            apptest::ask(QStringLiteral("answerDialog({button: 'reject'})"));
        const bool checkSeen = !visibility.state.isEmpty();
        const QString stateBefore = checkSeen ? apptest::ask(visibility.state) : QString();
        const bool chosenAlready = visibility.checkedNow && visibility.checkedNow(item.id);
        const qint64 before = logSize();
        trigger(item.id);
        // Read before settling: settling puts the selection back.
        int answered = kArmed - apptest::ask(QStringLiteral("pendingDialogAnswers()")).toInt();
        QString stateAfter = checkSeen ? apptest::ask(visibility.state) : QString();
        if (checkSeen && answered == 0 && stateAfter == stateBefore && !chosenAlready &&
            !allowedFor(item.command, visibility.logOnly)) {
            // An effect that comes from the event loop (a queued dialog, a
            // view that follows) is waited for a while (a loaded machine is
            // slow to run it) before it counts as none.
            auto seenInLog = [before] {
                const QStringList lines = linesSince(before);
                return !lines.filter(QStringLiteral("[TessolDialogSeam]")).isEmpty() ||
                       !lines.filter(QStringLiteral("Photo metadata changed")).isEmpty();
            };
            for (int waited = 0; waited < 3000 && answered == 0 && stateAfter == stateBefore && !seenInLog();
                 waited += 150) {
                QThread::msleep(150);
                answered = kArmed - apptest::ask(QStringLiteral("pendingDialogAnswers()")).toInt();
                stateAfter = apptest::ask(visibility.state);
            }
        }
        if (settle) settle();
        apptest::ask(QStringLiteral("answerDialog(null)"));
        ++out.tried;
        const QStringList logged = linesSince(before);
        // A file, folder or value dialog answered through the seam is a
        // dialog the user would have seen.
        const bool seamDialog = !logged.filter(QStringLiteral("[TessolDialogSeam]")).isEmpty();
        // Photos whose catalog record changed (turned, rated) are redrawn in
        // the grid: a change the user sees, though none of the state read.
        const bool photosChanged = !logged.filter(QStringLiteral("Photo metadata changed")).isEmpty();
        // An item that changed nothing and wrote nothing is as silent as
        // one that only wrote to the log.
        if (checkSeen && answered == 0 && !seamDialog && !photosChanged && !chosenAlready &&
            stateBefore == stateAfter) {
            const QString what = QStringLiteral("%1 %2 (%3): %4")
                                     .arg(item.id)
                                     .arg(item.text, item.command,
                                          logged.isEmpty() ? QStringLiteral("nothing, not even a log line")
                                                           : logged.join(" / "));
            if (const Allowed* a = allowedFor(item.command, visibility.logOnly))
                out.allowedOnlyLogged << what + QStringLiteral(" [") + a->reason + QStringLiteral("]");
            else
                out.onlyLogged << what;
        }
        const QStringList lines = logged.filter(QStringLiteral("(1025)"));
        if (lines.isEmpty()) continue;
        const QString what =
            QStringLiteral("%1 %2 (%3): %4").arg(item.id).arg(item.text, item.command, lines.join(" / "));
        if (const Allowed* a = allowedFor(item.command, allowed))
            out.allowedNotBuilt << what + QStringLiteral(" [") + a->reason + QStringLiteral("]");
        else
            out.notBuilt << what;
    }
    return out;
}

} // namespace menusweep
