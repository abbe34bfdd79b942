/*
 * Keeps the numeric codes of the marking rules with their display names, and turns rule lists into
 * stored JSON and back. Maps filled during static initialisation answer the name and action
 * lookups; the names stay English there and are translated on each call. Writing goes through
 * toJson of each rule and reading through fromJson, so the two must keep the same four keys.
 * Reading checks the shape of the document but does not look the codes up in the maps.
 */
#include "sxautomarkrules.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

#include "vx/framework/VXNimbrel.h"

namespace {

struct Tables {
    QMap<int32_t, const char*> types;
    QMap<int32_t, const char*> actions;
    QMap<int32_t, QList<int32_t>> typeActions;
};

// Filled once, before any thread asks; read-only afterwards.
const Tables& tables() {
    static const Tables t = [] {
        Tables x;
        // QT_TRANSLATE_NOOP only marks a text for extraction. Its "QObject" context must stay the
        // same as the one translated() passes, or the lookup misses and the English text is shown.
        x.types = {{0, QT_TRANSLATE_NOOP("QObject", "Unknown")},
                   {1, QT_TRANSLATE_NOOP("QObject", "File Type")},
                   {2, QT_TRANSLATE_NOOP("QObject", "Edited")},
                   {4, QT_TRANSLATE_NOOP("QObject", "Image Dimensions")},
                   {5, QT_TRANSLATE_NOOP("QObject", "File Size")},
                   {6, QT_TRANSLATE_NOOP("QObject", "Rating")},
                   {7, QT_TRANSLATE_NOOP("QObject", "Likes")},
                   {8, QT_TRANSLATE_NOOP("QObject", "Modification Date")},
                   {9, VXNimbrel::kDisplayName},
                   {10, QT_TRANSLATE_NOOP("QObject", "Label")},
                   {11, QT_TRANSLATE_NOOP("QObject", "Location")}};
        x.actions = {{1, QT_TRANSLATE_NOOP("QObject", "Prefer RAW")},
                     {2, QT_TRANSLATE_NOOP("QObject", "Prefer VXPhoto")},
                     {3, QT_TRANSLATE_NOOP("QObject", "Prefer JPG")},
                     {4, QT_TRANSLATE_NOOP("QObject", "Prefer PSD")},
                     {5, QT_TRANSLATE_NOOP("QObject", "Prefer Edited")},
                     {6, QT_TRANSLATE_NOOP("QObject", "Prefer Unedited")},
                     {7, QT_TRANSLATE_NOOP("QObject", "Prefer Original")},
                     {8, QT_TRANSLATE_NOOP("QObject", "Prefer Latest")},
                     {9, QT_TRANSLATE_NOOP("QObject", "Prefer Largest")},
                     {10, QT_TRANSLATE_NOOP("QObject", "Prefer More Stars")},
                     {11, QT_TRANSLATE_NOOP("QObject", "Prefer Liked")},
                     {12, QT_TRANSLATE_NOOP("QObject", "Prefer Liked and Unmarked")},
                     {13, QT_TRANSLATE_NOOP("QObject", "Prefer Oldest")},
                     {14, QT_TRANSLATE_NOOP("QObject", "Prefer Published")},
                     {15, QT_TRANSLATE_NOOP("QObject", "Prefer Labeled")},
                     {16, QT_TRANSLATE_NOOP("QObject", "Prefer Red")},
                     {17, QT_TRANSLATE_NOOP("QObject", "Prefer Green")},
                     {18, QT_TRANSLATE_NOOP("QObject", "Prefer Yellow")},
                     {19, QT_TRANSLATE_NOOP("QObject", "Prefer Blue")},
                     {20, QT_TRANSLATE_NOOP("QObject", "Prefer Purple")},
                     {21, QT_TRANSLATE_NOOP("QObject", "Prefer Location Metadata")},
                     {22, QT_TRANSLATE_NOOP("QObject", "Prefer TIFF")}};
        // Action codes are shared between types: 9 is offered for types 4 and 5, and 8 for types 2
        // and 8, so an action code alone does not tell its type.
        x.typeActions = {{1, {1, 2, 3, 4, 22}},
                         {2, {5, 6, 8}},
                         {4, {9}},
                         {5, {9}},
                         {6, {10}},
                         {7, {11, 12}},
                         {8, {8, 13}},
                         {9, {14}},
                         {10, {15, 16, 17, 18, 19, 20}},
                         {11, {21}}};
        return x;
    }();
    return t;
}

// Initialising this reference calls tables(), so the maps are filled during static initialisation
// and not at the first lookup.
const Tables& gTablesAtStart = tables();

} // namespace

// Overwrites all four fields even when it returns false. A value of the wrong JSON kind reads like
// a missing one: {"type": 4, "action": "9"} gives type 4 and action 0, and returns true. An
// unlisted type such as 99 is accepted as well.
bool SXAutoMarkRule::fromJson(const QJsonObject& object) {
    priority = object.value(QStringLiteral("priority")).toInt(0);
    enabled = object.value(QStringLiteral("enabled")).toBool(false);
    type = object.value(QStringLiteral("type")).toInt(0);
    action = object.value(QStringLiteral("action")).toInt(0);
    return type != 0;
}

QJsonObject SXAutoMarkRule::toJson() const {
    return QJsonObject{{QStringLiteral("priority"), priority},
                       {QStringLiteral("enabled"), enabled},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("action"), action}};
}

QString SXAutoMarkRule::typeName() const {
    return SXAutoMarkRules::typeName(type);
}

QString SXAutoMarkRule::actionName() const {
    return SXAutoMarkRules::actionName(action);
}

QString SXAutoMarkRules::translated(const QString& text) {
    if (text.isEmpty()) return text;
    return QCoreApplication::translate("QObject", text.toUtf8().constData());
}

QString SXAutoMarkRules::typeName(int32_t type) {
    (void)gTablesAtStart;
    return translated(QString::fromUtf8(tables().types.value(type, "")));
}

QString SXAutoMarkRules::actionName(int32_t action) {
    return translated(QString::fromUtf8(tables().actions.value(action, "")));
}

QList<int32_t> SXAutoMarkRules::actionsForType(int32_t type) {
    // A type without an entry, such as 0 or 3, gives an empty list.
    return tables().typeActions.value(type);
}

SXAutoMarkRuleList SXAutoMarkRules::defaults() {
    // Each row is {type, action}, with the first action that typeActions lists for the type. The
    // row's place sets the priority: the third row, {4, 9}, becomes priority 3, type 4, enabled,
    // action 9. The braces below rely on the declaration order of the rule's fields.
    const int32_t rows[][2] = {{1, 1},  {2, 5}, {4, 9},  {5, 9},   {6, 10},
                               {7, 11}, {8, 8}, {9, 14}, {10, 15}, {11, 21}};
    SXAutoMarkRuleList list;
    int32_t priority = 1;
    for (const auto& r : rows)
        list.append(SXAutoMarkRule{priority++, r[0], true, r[1]});
    return list;
}

QByteArray SXAutoMarkRules::toStoredJson(const SXAutoMarkRuleList& rules) {
    QJsonArray array;
    for (const SXAutoMarkRule& rule : rules)
        array.append(rule.toJson());
    const QJsonObject object{{QStringLiteral("version"), 1}, {QStringLiteral("rules"), array}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

void SXAutoMarkRules::appendFromStoredJson(const QByteArray& bytes, SXAutoMarkRuleList* rules, bool* ok,
                                           QString* problem) {
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    // Stays empty while the document is usable; the checks go from the outside in, so the first
    // one that fails gives the reason.
    QString why;
    if (parse.error != QJsonParseError::NoError)
        why = QStringLiteral("not JSON: %1 at byte %2").arg(parse.errorString()).arg(parse.offset);
    else if (!doc.isObject())
        why = QStringLiteral("its top level is not an object");
    else if (!doc.object().value(QStringLiteral("rules")).isArray())
        why = QStringLiteral("it has no \"rules\" array");
    // Both results are set before the early return, so a caller can pass null rules just to check
    // a document.
    if (ok) *ok = why.isEmpty();
    if (problem) *problem = why;
    if (!rules || !why.isEmpty()) return;
    // Rules are added after those already in the list and keep their stored priorities, so dropped
    // elements can leave gaps. Of [7, {"type": 0}, {"type": 2, "action": 5}] only the last is
    // appended.
    for (const QJsonValue& element : doc.object().value(QStringLiteral("rules")).toArray()) {
        if (!element.isObject()) continue;
        // Each element starts from a default rule, so a missing member reads
        // as the JSON form says, never as a neighbour's value.
        SXAutoMarkRule rule;
        if (rule.fromJson(element.toObject())) rules->append(rule);
    }
}
