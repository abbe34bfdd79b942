// The auto-mark rules: their tables, the stored document through the
// settings, and the pane that edits them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>

#include "sxautomarkrules.h"
#include "sxautomarkrulespane.h"
#include "sxsettings.h"
#include "vx/moduleframework/KMFSettings.h"

TEST(SXAutoMarkRules, TablesAndDefaults) {
    EXPECT_EQ(SXAutoMarkRules::actionsForType(1), (QList<int32_t>{1, 2, 3, 4, 22}));
    EXPECT_EQ(SXAutoMarkRules::actionsForType(2), (QList<int32_t>{5, 6, 8}));
    EXPECT_TRUE(SXAutoMarkRules::actionsForType(3).isEmpty());
    EXPECT_TRUE(SXAutoMarkRules::typeName(3).isEmpty());
    EXPECT_TRUE(SXAutoMarkRules::actionName(99).isEmpty());
    EXPECT_EQ(SXAutoMarkRules::typeName(9), QStringLiteral("Varnel Sync"));
    EXPECT_EQ(SXAutoMarkRules::actionName(22), QStringLiteral("Prefer TIFF"));
    const SXAutoMarkRuleList d = SXAutoMarkRules::defaults();
    ASSERT_EQ(d.size(), 10);
    EXPECT_EQ(d.first(), (SXAutoMarkRule{1, 1, true, 1}));
    EXPECT_EQ(d.last(), (SXAutoMarkRule{10, 11, true, 21}));
}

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
    EXPECT_TRUE(stored.contains("\"version\": 1"));
    s->store()->remove(QStringLiteral("AutoMarkRules"));
    EXPECT_FALSE(s->autoMarkRules(&back));
}

namespace {
QComboBox* ruleChoice(SXAutoMarkRulesPane& pane, int row) {
    return qobject_cast<QComboBox*>(pane.table()->cellWidget(row, 3));
}
} // namespace

TEST(SXAutoMarkRulesPane, ShowsSortedReadsRenumberedAndMovesKeepEdits) {
    SXAutoMarkRulesPane pane;
    // Priorities 5, 2, 9 show as 2, 5, 9; type 3 is not shown; an action the
    // type does not offer shows the first offered one.
    pane.setRules({{5, 6, true, 10}, {2, 1, true, 99}, {9, 7, false, 12}, {4, 3, true, 8}});
    EXPECT_EQ(pane.table()->item(0, 2)->text(), QStringLiteral("File Type"));
    EXPECT_EQ(ruleChoice(pane, 0)->currentData().toInt(), 1);
    SXAutoMarkRuleList read;
    ASSERT_TRUE(pane.rules(&read));
    EXPECT_EQ(read, (SXAutoMarkRuleList{{1, 1, true, 1}, {2, 6, true, 10}, {3, 7, false, 12}}));

    // Defaults read back unchanged.
    pane.setRules(SXAutoMarkRules::defaults());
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
    SXAutoMarkRuleList expected = SXAutoMarkRules::defaults();
    expected[2].enabled = false;
    expected[1].action = 8;
    EXPECT_EQ(read, expected);
    pane.table()->selectRow(0);
    pane.onMoveUp();
    pane.table()->selectRow(9);
    pane.onMoveDown();
    read.clear();
    pane.rules(&read);
    EXPECT_EQ(read, expected);
    EXPECT_EQ(pane.table()->currentRow(), 9);
}
