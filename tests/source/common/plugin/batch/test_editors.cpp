// The rule editors offscreen: both forms of a row, the type changes, typing,
// the container's rows and its preview.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "sxbatchnameeditor.h"

namespace {

// The form a dialog would set up on the container: the row frame and the
// preview label.
struct Form {
    SXRenameFileRuleContainer container;
    QFrame* frame;
    QLabel* label;
    explicit Form(int style = 0) {
        container.setEditorStyle(style);
        auto* layout = new QVBoxLayout(&container);
        frame = new QFrame(&container);
        frame->setObjectName("frameNameEditor");
        label = new QLabel(&container);
        label->setObjectName("labelFileNamePreview");
        label->setMinimumWidth(400);
        layout->addWidget(frame);
        layout->addWidget(label);
        container.resize(560, 240);
    }
};

QLineEdit* textOf(SXBatchNameEditor* e) {
    return e->findChild<QLineEdit*>("lineEditText");
}
QComboBox* typeOf(SXBatchNameEditor* e) {
    return e->findChild<QComboBox*>("comboBoxType");
}
QComboBox* dateOf(SXBatchNameEditor* e) {
    return e->findChild<QComboBox*>("dateCombobox");
}

} // namespace

TEST(BatchNameEditor, BothFormsStartAsACurrentNameRowWithTheirControls) {
    for (int style : {0, 1}) {
        SXBatchNameEditor editor(nullptr, style);
        editor.show();
        EXPECT_EQ(editor.objectName(), style ? "SXBatchNameEditor2" : "SXBatchNameEditor");
        EXPECT_EQ(editor.rule()->type, SXBatchNameRule::kCurrentName);
        EXPECT_EQ(editor.currentType(), 1);
        EXPECT_FALSE(textOf(&editor)->isVisible());
        EXPECT_FALSE(dateOf(&editor)->isVisible());
        ASSERT_EQ(typeOf(&editor)->count(), 4);
        EXPECT_EQ(typeOf(&editor)->itemText(3), "Date");
        EXPECT_EQ(editor.typeAt(2), 3);
        EXPECT_EQ(dateOf(&editor)->count(), 12);
        EXPECT_EQ(dateOf(&editor)->currentText(), "MMDDYYYY");
        auto* add = editor.findChild<QToolButton*>("btnAdd");
        ASSERT_TRUE(add);
        EXPECT_EQ(add->icon().isNull(), style == 0);
        editor.setAddEnabled(false);
        EXPECT_FALSE(add->isEnabled());
    }
}

TEST(BatchNameEditor, TypeChangesLeaveNoHiddenTextInThePart) {
    SXBatchNameEditor editor(nullptr, 0);
    editor.show();
    QSignalSpy changed(&editor, &SXBatchNameEditor::ruleChanged);
    typeOf(&editor)->setCurrentIndex(3); // Date
    EXPECT_TRUE(dateOf(&editor)->isVisible());
    EXPECT_EQ(editor.rule()->text, "MMDDYYYY");
    dateOf(&editor)->setCurrentText("YYMMDD");
    EXPECT_EQ(editor.rule()->text, "YYMMDD");
    typeOf(&editor)->setCurrentIndex(1); // Text: the field is empty and so is the part
    EXPECT_TRUE(textOf(&editor)->text().isEmpty());
    EXPECT_TRUE(editor.rule()->text.isEmpty());
    typeOf(&editor)->setCurrentIndex(3);
    typeOf(&editor)->setCurrentIndex(2); // Serial Number: the field shows the digits the part writes
    EXPECT_EQ(editor.rule()->text, "0");
    EXPECT_EQ(textOf(&editor)->text(), editor.rule()->text);
    EXPECT_GE(changed.count(), 5);
}

TEST(BatchNameEditor, TypingSetsTheTextOrTheSerialNumber) {
    SXBatchNameEditor editor(nullptr, 1);
    editor.show();
    typeOf(&editor)->setCurrentIndex(2);
    textOf(&editor)->clear();
    QTest::keyClicks(textOf(&editor), "007");
    EXPECT_EQ(editor.rule()->serialNumber, 7);
    EXPECT_EQ(editor.rule()->text, "007");
    QList<SXBatchNameRule*> parts{editor.rule()};
    EXPECT_EQ(SXBatchNameRule::applyRules("x", VXExploreKey(), parts, false, true), "007");
    EXPECT_EQ(SXBatchNameRule::applyRules("x", VXExploreKey(), parts, false, true), "008");
    // The text field refuses characters no file name may hold.
    typeOf(&editor)->setCurrentIndex(1);
    QTest::keyClicks(textOf(&editor), "a/b:c");
    EXPECT_EQ(editor.rule()->text, "abc");
}

TEST(BatchNameEditor, ContainerRowsAndPreview) {
    Form form;
    SXRenameFileRuleContainer& c = form.container;
    QSignalSpy count(&c, &SXRenameFileRuleContainer::ruleCountChanged);
    c.setRules({});
    ASSERT_EQ(c.editorCount(), 1);
    EXPECT_EQ(c.ruleCopies().first()->type, 1);
    // The one row cannot be removed.
    auto* only = c.findChild<SXBatchNameEditor*>();
    c.removeNameEditor(only);
    EXPECT_EQ(c.editorCount(), 1);
    // Adding after the row, then a date part: the preview shows the format.
    c.insertAfterNameEditor(only);
    ASSERT_EQ(c.editorCount(), 2);
    auto rows = c.rules();
    SXBatchNameEditor* second = nullptr;
    for (SXBatchNameEditor* e : c.findChildren<SXBatchNameEditor*>())
        if (c.indexOfEditor(e) == 1) second = e;
    ASSERT_TRUE(second);
    typeOf(second)->setCurrentIndex(3);
    EXPECT_EQ(c.previewText(), "MyFileMMDDYYYY");
    EXPECT_EQ(form.label->text(), "MyFileMMDDYYYY");
    // A serial part shows its digits without advancing.
    SXBatchNameEditor* third = c.addEditor(-1);
    typeOf(third)->setCurrentIndex(2);
    QTest::keyClicks(textOf(third), "12");
    c.ruleChanged();
    EXPECT_EQ(c.previewText(), "MyFileMMDDYYYY012");
    EXPECT_EQ(c.previewText(), "MyFileMMDDYYYY012");
    EXPECT_TRUE(SXRenameFileRuleContainer::hasCurrentNameRule(rows));
    SXBatchReleaseRules(rows);
    count.clear();
    c.removeNameEditor(third);
    ASSERT_GE(count.count(), 1);
    EXPECT_EQ(count.last().first().toInt(), 2);
    EXPECT_EQ(c.indexOfEditor(third), -1);
    EXPECT_EQ(c.indexOfEditor(nullptr), -1);
    c.clearEditors();
    EXPECT_EQ(c.editorCount(), 0);

    // Without the frame no row is made.
    SXRenameFileRuleContainer bare;
    EXPECT_EQ(bare.addEditor(-1), nullptr);
    EXPECT_EQ(bare.editorCount(), 0);
}

// Under Xvfb with SCALORA_BATCH_SCREENSHOT set to a file path: a container
// with four rows (Current Name, Text, Serial Number, Date) in form B.
TEST(BatchNameEditor, ScreenshotOfFourRows) {
    const QString target = qEnvironmentVariable("SCALORA_BATCH_SCREENSHOT");
    if (target.isEmpty()) GTEST_SKIP() << "no screenshot asked for";
    Form form(1);
    QList<SXBatchNameRule*> parts;
    for (int type : {1, 2, 3, 4}) {
        auto* rule = new SXBatchNameRule;
        rule->type = type;
        rule->text = type == 2 ? "_holiday_" : type == 3 ? "001" : type == 4 ? "YYYYMMDD" : "";
        rule->setSerialNumber(type == 3 ? 1 : 0);
        parts << rule;
    }
    form.container.setRules(parts);
    SXBatchReleaseRules(parts);
    form.container.show();
    QTest::qWait(300);
    form.container.ruleChanged();
    QTest::qWait(100);
    EXPECT_TRUE(form.container.grab().save(target));
}
