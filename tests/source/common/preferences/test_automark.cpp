// The auto-mark rules: their tables, the stored document through the
// settings, and the pane that edits them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableWidget>

#include "sxautomarkrules.h"
#include "sxautomarkrulespane.h"
#include "sxsettings.h"
#include "log_capture.h"
#include "vx/moduleframework/KMFSettings.h"

// A rule lists its priority, type, enabled flag and action in that order, so {10, 11, true, 21}
// has priority 10, type 11, is enabled and has action 21. Unknown numbers give an empty list or an
// empty name instead of an error.
TEST(SXAutoMarkRules, TablesAndDefaults) {
    // The order of the actions matters as well as the set: the pane falls back to the first one
    // when a rule holds an action its type does not offer, and its combo box index follows this
    // order.
    EXPECT_EQ(SXAutoMarkRules::actionsForType(1), (QList<int32_t>{1, 2, 3, 4, 22}));
    EXPECT_EQ(SXAutoMarkRules::actionsForType(2), (QList<int32_t>{5, 6, 8}));
    EXPECT_TRUE(SXAutoMarkRules::actionsForType(3).isEmpty());
    EXPECT_TRUE(SXAutoMarkRules::typeName(3).isEmpty());
    EXPECT_TRUE(SXAutoMarkRules::actionName(99).isEmpty());
    EXPECT_EQ(SXAutoMarkRules::typeName(9), QStringLiteral("Varnel Sync"));
    EXPECT_EQ(SXAutoMarkRules::actionName(22), QStringLiteral("Prefer TIFF"));
    const SXAutoMarkRuleList d = SXAutoMarkRules::defaults();
    // The test stops here on a wrong size, because first() and last() need a list that is not
    // empty.
    ASSERT_EQ(d.size(), 10);
    EXPECT_EQ(d.first(), (SXAutoMarkRule{1, 1, true, 1}));
    EXPECT_EQ(d.last(), (SXAutoMarkRule{10, 11, true, 21}));
}

// The ok flag speaks for the document, not for its entries: entries that are no rule are dropped
// and ok still becomes true. In the second case one of five entries is left, and its missing
// priority reads as 0.
TEST(SXAutoMarkRules, StoredDocumentDropsWhatIsNoRule) {
    struct Case {
        const char* name;
        const char* json;
        SXAutoMarkRuleList expected;
    } cases[] = {
        {"missing enabled reads as disabled",
         R"({"rules":[{"priority":2,"type":6,"action":10}]})",
         {SXAutoMarkRule{2, 6, false, 10}}},
        {"type 0, no type and non-objects are dropped",
         R"({"rules":[{"type":0},{"priority":1},3,"x",{"type":7,"enabled":true,"action":12}]})",
         {SXAutoMarkRule{0, 7, true, 12}}},
        {"empty array", R"({"version":1,"rules":[]})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SXAutoMarkRuleList rules;
        // Starts as false, so the check below proves that the call set it.
        bool ok = false;
        SXAutoMarkRules::appendFromStoredJson(c.json, &rules, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(rules, c.expected);
    }
    // Written and read back through the settings: equal rule by rule.
    SXSettings* s = SXSettings::sharedInstance();
    const SXAutoMarkRuleList list{{1, 10, false, 18}, {2, 1, true, 22}, {3, 2, true, 6}};
    s->setAutoMarkRules(list);
    SXAutoMarkRuleList back;
    EXPECT_TRUE(s->autoMarkRules(&back));
    EXPECT_EQ(back, list);
    const QByteArray stored = s->store()->value(QStringLiteral("AutoMarkRules")).toByteArray();
    // Pins the indented form of the JSON, which has a space after the colon; the compact form
    // would read "version":1 and fail.
    EXPECT_TRUE(stored.contains("\"version\": 1"));
    // The settings are shared by the tests of this process, so the key must not stay behind. With
    // it gone, the read below has to report that nothing is stored.
    s->store()->remove(QStringLiteral("AutoMarkRules"));
    EXPECT_FALSE(s->autoMarkRules(&back));
}

namespace {
// The preference is a widget set into column 3, not a table item, so item(row, 3) would not lead
// to it. A row without a combo box gives null, which the callers do not expect.
QComboBox* ruleChoice(SXAutoMarkRulesPane& pane, int row) {
    return qobject_cast<QComboBox*>(pane.table()->cellWidget(row, 3));
}
} // namespace

TEST(SXAutoMarkRulesPane, ShowsSortedReadsRenumberedAndMovesKeepEdits) {
    SXAutoMarkRulesPane pane;
    // Priorities 5, 2, 9 show as 2, 5, 9; type 3 is not shown; an action the
    // type does not offer shows the first offered one.
    pane.setRules({{5, 6, true, 10}, {2, 1, true, 99}, {9, 7, false, 12}, {4, 3, true, 8}});
    // Row 0 is the rule that came second: its priority 2 is the lowest of those shown.
    EXPECT_EQ(pane.table()->item(0, 2)->text(), QStringLiteral("File Type"));
    EXPECT_EQ(ruleChoice(pane, 0)->currentData().toInt(), 1);
    SXAutoMarkRuleList read;
    ASSERT_TRUE(pane.rules(&read));
    // Four rules went in and three come back. The priorities are now the row positions 1 to 3,
    // action 99 has become 1, the first one of type 1, and the rule of type 3 is gone.
    EXPECT_EQ(read, (SXAutoMarkRuleList{{1, 1, true, 1}, {2, 6, true, 10}, {3, 7, false, 12}}));

    // Defaults read back unchanged.
    pane.setRules(SXAutoMarkRules::defaults());
    // Emptied before each read, so that the comparison holds whether rules() appends or replaces.
    read.clear();
    pane.rules(&read);
    EXPECT_EQ(read, SXAutoMarkRules::defaults());

    // An edit in row 2 survives moving row 4 down and up; first-up and
    // last-down change nothing.
    pane.table()->item(2, 1)->setCheckState(Qt::Unchecked);
    ruleChoice(pane, 1)->setCurrentIndex(2); // Edited: "Prefer Latest"
    pane.table()->selectRow(4);
    pane.onMoveDown();
    pane.onMoveDown();
    pane.onMoveUp();
    pane.onMoveUp();
    read.clear();
    pane.rules(&read);
    // Row 4 went to 5, 6, 5 and back to 4, so the order is that of the defaults and just the two
    // edits may differ.
    SXAutoMarkRuleList expected = SXAutoMarkRules::defaults();
    expected[2].enabled = false;
    // Row 1 holds type 2, whose actions are 5, 6 and 8, so combo box index 2 stands for action 8.
    expected[1].action = 8;
    EXPECT_EQ(read, expected);
    pane.table()->selectRow(0);
    pane.onMoveUp();
    pane.table()->selectRow(9);
    pane.onMoveDown();
    read.clear();
    pane.rules(&read);
    EXPECT_EQ(read, expected);
    // A move that is refused at the end of the table must leave the row where it was, too.
    EXPECT_EQ(pane.table()->currentRow(), 9);
}

namespace {
// Reads the raw value beside SXSettings' own parsing, so that a test can look at what is stored
// and not at what is made of it.
QVariant storedValue() {
    return SXSettings::sharedInstance()->store()->value(QStringLiteral("AutoMarkRules"));
}
} // namespace

// The settings keep a list as it is given: priorities 9, 0, -3, 9 come back unsorted, repeated and
// negative, and unknown types and actions survive. Sorting, renumbering and replacing are left to
// the pane.
TEST(SXAutoMarkRules, StoredListsReadBackRuleByRuleInTheirOrder) {
    SXSettings* s = SXSettings::sharedInstance();
    struct Case {
        const char* name;
        SXAutoMarkRuleList list;
    } cases[] = {
        {"defaults", SXAutoMarkRules::defaults()},
        {"no rules", {}},
        {"out of order, disabled, odd priorities",
         {{9, 8, false, 13}, {0, 10, true, 20}, {-3, 2, false, 6}, {9, 7, true, 12}}},
        {"an action the type does not offer is kept", {{1, 1, true, 99}}},
        {"the creation date and unknown criteria are kept", {{1, 3, true, 8}, {2, 42, false, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->setAutoMarkRules(c.list);
        // Appended to what the caller already holds.
        SXAutoMarkRuleList back{{7, 7, true, 11}};
        ASSERT_TRUE(s->autoMarkRules(&back));
        // The leading rule is the one the caller held before the call. For "no rules" it is the
        // whole result, while the return value is still true: an empty list counts as stored.
        EXPECT_EQ(back, (SXAutoMarkRuleList{{7, 7, true, 11}} + c.list));
    }
    // The stored form of one rule.
    s->setAutoMarkRules({{3, 10, false, 17}});
    const QJsonDocument doc = QJsonDocument::fromJson(storedValue().toByteArray());
    EXPECT_EQ(doc.object().value("version"), QJsonValue(1));
    // Objects compare by key and value, so the order of the members inside a rule is free; the
    // order of the rules in the array is not.
    EXPECT_EQ(doc.object().value("rules"),
              QJsonValue(QJsonArray{
                  QJsonObject{{"priority", 3}, {"enabled", false}, {"type", 10}, {"action", 17}}}));
    s->store()->remove(QStringLiteral("AutoMarkRules"));
}

// The return value is what lets a caller choose the defaults. Empty bytes or text count as nothing
// stored, but an empty rules array counts as stored, so a list emptied on purpose does not bring
// the defaults back.
TEST(SXAutoMarkRules, DefaultsOnlyWhenNothingIsStored) {
    SXSettings* s = SXSettings::sharedInstance();
    const SXAutoMarkRuleList held{{1, 6, true, 10}};
    struct Case {
        const char* name;
        QVariant value; // invalid: the key is absent
        bool stored;
    } cases[] = {
        {"absent", QVariant(), false},
        {"empty bytes", QByteArray(), false},
        {"empty text", QString(), false},
        {"an empty rules array", QByteArray(R"({"version":1,"rules":[]})"), true},
        {"only unusable rules", QByteArray(R"({"rules":[{"type":0,"action":1},{"priority":1}]})"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An invalid QVariant in the table means that the key is taken out, which is a different
        // state from storing an empty value.
        if (c.value.isValid())
            s->store()->setValue(QStringLiteral("AutoMarkRules"), c.value);
        else
            s->store()->remove(QStringLiteral("AutoMarkRules"));
        SXAutoMarkRuleList rules = held;
        EXPECT_EQ(s->autoMarkRules(&rules), c.stored);
        EXPECT_EQ(rules, held); // untouched, or nothing usable appended
    }
    s->store()->remove(QStringLiteral("AutoMarkRules"));
}

// A broken value must read as stored but without rules. If it read as absent, the defaults would
// apply and hide that something is wrong with the settings file.
TEST(SXAutoMarkRules, MalformedStoredRulesReadAsNoRulesLoggedOnceAndKept) {
    SXSettings* s = SXSettings::sharedInstance();
    struct Case {
        const char* name;
        QVariant value;
        const char* why;
    } cases[] = {
        {"cut short", QByteArray(R"({"version":1,"rules":[{"priority":1,"type")"), "not JSON"},
        {"a top-level array", QByteArray(R"([{"priority":1,"type":1,"action":1}])"), "top level"},
        {"no rules member", QByteArray(R"({"version":1})"), "\"rules\" array"},
        {"rules not an array", QByteArray(R"({"rules":{"type":1}})"), "\"rules\" array"},
        {"a hand-edited text", QStringLiteral("Prefer RAW first"), "not JSON"},
        {"a list from unquoted commas", QStringList{"{\"rules\":[1", "2]}"}, "not a text"},
        {"a number", 7, "not a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->store()->setValue(QStringLiteral("AutoMarkRules"), c.value);
        const QVariant before = storedValue();
        // A fresh capture for each case. "Once" is meant for one stored value, not for the
        // process: each new broken value has to be logged again, even where the reason is the same
        // as in the case before.
        scalora_test::LogCapture log;
        // The first read logs, the second and third must stay silent.
        for (int i = 0; i < 3; ++i) {
            SXAutoMarkRuleList rules;
            EXPECT_TRUE(s->autoMarkRules(&rules)); // stored: no fallback to the defaults
            EXPECT_TRUE(rules.isEmpty());
        }
        EXPECT_EQ(log.count("AutoMarkRules is malformed"), 1);
        EXPECT_TRUE(log.contains(c.why));
        // Reading and saving the settings never repair the stored value.
        ASSERT_EQ(s->save(), 0);
        // Compared with what the store gave back before the reads, not with the table's value, so
        // a conversion made by the store itself does not count as a change.
        EXPECT_EQ(storedValue(), before);
    }
    s->store()->remove(QStringLiteral("AutoMarkRules"));
}

namespace {
// A cell without an item gives an empty string, so the result has one entry for each row and a gap
// shows up in the comparison.
QStringList columnTexts(SXAutoMarkRulesPane& pane, int column) {
    QStringList out;
    for (int r = 0; r < pane.table()->rowCount(); ++r) {
        if (column == 3)
            out << ruleChoice(pane, r)->currentText();
        else
            out << (pane.table()->item(r, column) ? pane.table()->item(r, column)->text() : QString());
    }
    return out;
}
} // namespace

TEST(SXAutoMarkRulesPane, HandEditedRulesShowWhatCanBeEdited) {
    SXAutoMarkRulesPane pane;
    EXPECT_EQ(pane.table()->rowCount(), 0);
    // Priorities missing (0) or repeated, an action of another criterion, an
    // unknown action, an unknown criterion and the creation date.
    pane.setRules({{0, 2, true, 9},
                   {0, 1, false, 99},
                   {4, 42, true, 1},
                   {2, 3, true, 8},
                   {7, 10, true, 19},
                   {7, 7, true, -1}});
    // Only what can be edited is shown, with no empty rows, numbered by
    // position; unknown actions show the criterion's first preference.
    EXPECT_EQ(columnTexts(pane, 0), (QStringList{"1", "2", "3", "4"}));
    // Rules of equal priority keep the order they were given in: the two with 0 show as Edited,
    // File Type and the two with 7 as Label, Likes. The rules of types 42 and 3 leave no gap
    // between them.
    EXPECT_EQ(columnTexts(pane, 2), (QStringList{"Edited", "File Type", "Label", "Likes"}));
    // Action 9 is not offered by type 2, so that row shows Prefer Edited; 99 and -1 are replaced
    // in the same way. Action 19 is offered by type 10 and stays Prefer Blue.
    EXPECT_EQ(columnTexts(pane, 3),
              (QStringList{"Prefer Edited", "Prefer RAW", "Prefer Blue", "Prefer Liked"}));
    EXPECT_EQ(ruleChoice(pane, 2)->count(), 6);
    EXPECT_EQ(pane.table()->item(1, 1)->checkState(), Qt::Unchecked);
    SXAutoMarkRuleList read;
    pane.rules(&read);
    // Reading gives what the rows show, so the replaced actions come back as 5, 1 and 11. The
    // enabled flag of the File Type rule is still false, although its action was replaced.
    EXPECT_EQ(read,
              (SXAutoMarkRuleList{{1, 2, true, 5}, {2, 1, false, 1}, {3, 10, true, 19}, {4, 7, true, 11}}));
    // The name cell is neither editable nor checkable.
    EXPECT_EQ(pane.table()->item(0, 2)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(pane.table()->item(0, 2)->data(SXAutoMarkRulesPane::mCellKindRole).toInt(),
              SXAutoMarkRulesPane::mNameCellKind);
}

// Rules 1 and 3 both have type 7, so a move that looked up its row by criterion could take the
// wrong one. The steps build on each other: each starts from the order the one before has left.
TEST(SXAutoMarkRulesPane, MovesTheSelectedRowEvenWhenTwoRulesShareACriterion) {
    SXAutoMarkRulesPane pane;
    pane.setRules({{1, 7, true, 11}, {2, 6, true, 10}, {3, 7, false, 12}});
    struct Step {
        const char* name;
        int row;
        bool up;
        QStringList choices; // column 3 afterwards
        int selected;
    } steps[] = {
        {"the second Likes rule up",
         2,
         true,
         {"Prefer Liked", "Prefer Liked and Unmarked", "Prefer More Stars"},
         1},
        {"and up again", 1, true, {"Prefer Liked and Unmarked", "Prefer Liked", "Prefer More Stars"}, 0},
        {"first up: nothing", 0, true, {"Prefer Liked and Unmarked", "Prefer Liked", "Prefer More Stars"}, 0},
        {"last down: nothing",
         2,
         false,
         {"Prefer Liked and Unmarked", "Prefer Liked", "Prefer More Stars"},
         2},
        {"the first Likes rule down",
         1,
         false,
         {"Prefer Liked and Unmarked", "Prefer More Stars", "Prefer Liked"},
         2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Selected anew for each step, so that the row moved is the one in the table above.
        pane.table()->selectRow(s.row);
        // Goes through the buttons by object name, which checks their connections as well as the
        // slots that other tests call directly.
        if (s.up)
            pane.findChild<QPushButton*>("autoMarkMoveUp")->click();
        else
            pane.findChild<QPushButton*>("autoMarkMoveDown")->click();
        EXPECT_EQ(columnTexts(pane, 3), s.choices);
        // The numbers belong to the positions, not to the rules, so they read 1, 2, 3 after any
        // move.
        EXPECT_EQ(columnTexts(pane, 0), (QStringList{"1", "2", "3"}));
        ASSERT_EQ(pane.table()->selectionModel()->selectedRows().size(), 1);
        // The selection follows the moved rule, so that pressing the button again moves the same
        // rule further.
        EXPECT_EQ(pane.table()->selectionModel()->selectedRows().first().row(), s.selected);
    }
    // Nothing selected: nothing moves.
    pane.table()->clearSelection();
    // Clearing the selection leaves the table's current index in place, so a move that went by
    // currentRow() would still act here. The order must stay as the last step left it.
    pane.onMoveUp();
    EXPECT_EQ(columnTexts(pane, 3), steps[4].choices);
}

TEST(SXAutoMarkRulesPane, Screenshot) {
    const QString folder = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
    // Without the folder the test is reported as skipped, not as passed.
    if (folder.isEmpty()) GTEST_SKIP() << "SCALORA_SCREENSHOT_DIR not set";
    SXAutoMarkRulesPane pane;
    SXAutoMarkRuleList rules = SXAutoMarkRules::defaults();
    rules[2].enabled = false;
    rules[6].action = 13;
    pane.setRules(rules);
    pane.show();
    pane.table()->selectRow(4);
    // Lets the pending layout and selection changes happen before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane.grab().save(folder + QStringLiteral("/automark-rules-pane.png")));
}
