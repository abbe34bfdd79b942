#pragma once
// The rules of the duplicate finder's automatic marking: each rule names a
// criterion (its type) and a preference within it (its action), can be
// switched off, and has a priority that orders the list for the user. The
// codes below are the only definition of rule codes: the settings keep the
// rules in their JSON form, the preferences pane edits them and the
// duplicate finder scores with them.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>

struct SXAutoMarkRule {
    int32_t priority = 0; // 1 for the first rule of a list
    int32_t type = 0;     // 0: no valid rule
    bool enabled = true;
    int32_t action = 0;

    // Fills the rule from its JSON form; missing members read as 0 (and
    // "enabled" as false). True when the object names a type (not 0).
    bool fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
    QString typeName() const;
    QString actionName() const;

    bool operator==(const SXAutoMarkRule& o) const {
        return priority == o.priority && type == o.type && enabled == o.enabled && action == o.action;
    }
    bool operator!=(const SXAutoMarkRule& o) const { return !(*this == o); }
};

using SXAutoMarkRuleList = QList<SXAutoMarkRule>;

namespace SXAutoMarkRules {
// The translated display names of a type or action code; empty for a code
// without an entry (type 3, the creation date, has none on purpose).
QString typeName(int32_t type);
QString actionName(int32_t action);
// The actions offered for a type, in the order a chooser lists them.
QList<int32_t> actionsForType(int32_t type);
QString translated(const QString& text);
// The built-in list (one enabled rule of each shown type), used whenever
// nothing is stored.
SXAutoMarkRuleList defaults();

// The stored document: {"version": 1, "rules": [...]}, indented JSON.
QByteArray toStoredJson(const SXAutoMarkRuleList& rules);
// Appends the usable rules of a stored document; elements that are not
// objects or name no type are dropped. A malformed document (one that does
// not parse, whose top level is not an object, or whose "rules" is missing
// or not an array) gives no rules: ok is then false and problem says why.
void appendFromStoredJson(const QByteArray& bytes, SXAutoMarkRuleList* rules, bool* ok = nullptr,
                          QString* problem = nullptr);
} // namespace SXAutoMarkRules
