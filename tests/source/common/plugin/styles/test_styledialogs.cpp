// The save-style and delete-style dialogs on their own: their forms, what
// the name field refuses, names taken in a pane (whatever their case) or
// refused by the caller's check, blank names, and the delete list built from
// a preset list or from a pane, its prompt entry and its Delete button.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

#include "VXCoreStyleDialogs.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

QApplication* ensureDialogApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    static int argc = 1;
    static char name[] = "sx_styles_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

VXNDPresetWrapper* makePreset(const QString& name, const QString& id, bool factory) {
    auto* preset = new VXNDPresetWrapper(QByteArray("data"), 3);
    preset->setName(name);
    preset->setUUID(id);
    preset->setFactory(factory);
    return preset;
}

// A pane's styles as the pane base answers them: names compared without
// regard to case.
class FakePane : public VXCoreStyleSource {
public:
    struct Style {
        QString name, id;
        bool factory;
    };
    std::vector<Style> styles;
    int lookups = 0;

    VXNDPresetWrapper* findStylePreset(const QString& name, bool factory) override {
        ++lookups;
        for (const Style& s : styles)
            if (s.factory == factory && s.name.compare(name, Qt::CaseInsensitive) == 0)
                return makePreset(s.name, s.id, s.factory);
        return nullptr;
    }
    void collectStyleNames(QMap<QString, QString>& user, QMap<QString, QString>& factory) override {
        for (const Style& s : styles)
            (s.factory ? factory : user).insert(s.name, s.id);
    }
};

// Answers every message box and records it.
class MessageRecorder {
public:
    MessageRecorder() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            messages << r.text;
            return int(QMessageBox::Ok);
        });
    }
    ~MessageRecorder() { TessolDialogSeam::setResponder({}); }
    QStringList messages;
};

class StyleDialogs : public ::testing::Test {
protected:
    void SetUp() override { ensureDialogApp(); }
    void TearDown() override { TessolDialogSeam::setValueResponder({}); }

    FakePane pane;
};

QStringList comboTexts(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

QStringList comboData(const QComboBox* combo) {
    QStringList data;
    for (int i = 0; i < combo->count(); ++i)
        data << combo->itemData(i, Qt::UserRole).toString();
    return data;
}

} // namespace

TEST_F(StyleDialogs, TheSaveFormHasItsNamesSizesAndTexts) {
    VXCoreSaveStyleDialog dialog(nullptr, &pane);
    EXPECT_EQ(dialog.objectName(), "VXCoreSaveStyleDialog");
    EXPECT_EQ(dialog.size(), QSize(374, 115));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.windowTitle(), "Save Style");
    EXPECT_EQ(dialog.kind(), "Style");
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    auto* layout = dialog.findChild<QVBoxLayout*>("verticalLayout");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->sizeConstraint(), QLayout::SetFixedSize);
    auto* edit = dialog.findChild<QLineEdit*>("mStyleEditField");
    ASSERT_EQ(edit, dialog.nameEdit());
    EXPECT_EQ(edit->minimumWidth(), 350);
    EXPECT_EQ(edit->maxLength(), 100);
    EXPECT_EQ(edit->placeholderText(), "Style Name");
    auto* box = dialog.findChild<QDialogButtonBox*>("mButtonBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    EXPECT_FALSE(dialog.saveButton()->isEnabled());

    dialog.setLabels("Preset", "Save Preset", "Preset Name");
    EXPECT_EQ(dialog.windowTitle(), "Save Preset");
    EXPECT_EQ(edit->placeholderText(), "Preset Name");
    EXPECT_EQ(dialog.kind(), "Preset");
    dialog.setStyleName("  Warm  ");
    EXPECT_EQ(edit->selectedText(), "  Warm  ");
    EXPECT_EQ(dialog.styleName(), "Warm");
}

TEST_F(StyleDialogs, TheNameFieldRefusesStarsAndBlankNamesAreNotSaved) {
    MessageRecorder recorder;
    struct Case {
        const char* typed;
        QString text;     // what the field holds
        bool saveEnabled; // Save enabled
    };
    const Case cases[] = {
        {"Vi*vid", "Vivid", true}, {"*", "", false},     {"   ", "   ", false},
        {"a/b:c", "abc", true},    {" x ", " x ", true},
    };
    for (const Case& c : cases) {
        VXCoreSaveStyleDialog dialog;
        QTest::keyClicks(dialog.nameEdit(), c.typed);
        EXPECT_EQ(dialog.nameEdit()->text(), c.text) << c.typed;
        EXPECT_EQ(dialog.saveButton()->isEnabled(), c.saveEnabled) << c.typed;
        // Pressing Save anyway: a blank name stays in the dialog, silently.
        dialog.setResult(-1);
        dialog.onAccepted();
        EXPECT_EQ(dialog.result(), c.saveEnabled ? int(QDialog::Accepted) : -1) << c.typed;
    }
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(StyleDialogs, ANameTakenInThePaneOrRefusedByTheCheckKeepsTheDialogOpen) {
    pane.styles = {{"Vivid", "u1", false}, {"Matte", "f1", true}};
    struct Case {
        bool withPane;
        QString kind;
        QString typed;
        QString message; // empty: accepted
    };
    const Case cases[] = {
        {true, "Style", "vivid", "Style 'vivid' already exists. Please enter another name."},
        {true, "Style", "  VIVID ", "Style 'VIVID' already exists. Please enter another name."},
        {true, "Preset", "matte", "Preset 'matte' already exists. Please enter another name."},
        {true, "Style", "Vivid 2", ""},
        // Without a pane the caller's check decides.
        {false, "Preset", "Taken", "Preset 'Taken' already exists. Please enter another name."},
        {false, "Preset", "vivid", ""},
    };
    for (const Case& c : cases) {
        MessageRecorder recorder;
        VXCoreSaveStyleDialog dialog(nullptr, c.withPane ? &pane : nullptr);
        dialog.setLabels(c.kind, "Save", "Name");
        int checks = 0;
        dialog.setNameCheck([&checks](const QString& name) {
            ++checks;
            return name != "Taken";
        });
        dialog.nameEdit()->setText(c.typed);
        dialog.nameEdit()->deselect();
        dialog.setResult(-1);
        dialog.onAccepted();
        SCOPED_TRACE(qPrintable(c.typed));
        if (c.message.isEmpty()) {
            EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
            EXPECT_TRUE(recorder.messages.isEmpty());
        } else {
            EXPECT_EQ(dialog.result(), -1);
            EXPECT_EQ(recorder.messages, QStringList{c.message});
            // The whole text is selected again for typing over.
            EXPECT_EQ(dialog.nameEdit()->selectedText(), c.typed);
        }
        // The pane, when there is one, answers instead of the check.
        EXPECT_EQ(checks > 0, !c.withPane);
    }
}

TEST_F(StyleDialogs, ThroughTheSeamARefusedOrBlankNameIsAskedAgain) {
    pane.styles = {{"Vivid", "u1", false}};
    const QStringList answers = {"   ", "VIVID", "Fresh*", "Fresh"};
    QList<TessolValueDialogRequest> requests;
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* value) {
        requests << r;
        if (requests.size() > answers.size()) return false;
        *value = answers.at(requests.size() - 1);
        return true;
    });
    VXCoreSaveStyleDialog dialog(nullptr, &pane);
    ASSERT_EQ(dialog.exec(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.styleName(), "Fresh");
    ASSERT_EQ(requests.size(), 4);
    for (const TessolValueDialogRequest& r : requests)
        EXPECT_EQ(r.kind, "style-save");
    EXPECT_FALSE(requests[1].error.isEmpty());
    EXPECT_EQ(requests[2].error, "Style 'VIVID' already exists. Please enter another name.");
    EXPECT_TRUE(requests[3].error.contains("*"));
}

TEST_F(StyleDialogs, TheDeleteFormListsPresetsBehindADisabledPrompt) {
    std::vector<VXNDPresetWrapper*> presets = {
        makePreset("Zeta", "z", false), makePreset("Shipped", "s", true), makePreset("Alpha", "a", false)};
    struct Case {
        bool leaveOutFactory;
        QStringList texts;
        QStringList data;
    };
    const Case cases[] = {
        {true, {" - Select Preset to Delete - ", "Zeta", "Alpha"}, {"", "z", "a"}},
        {false, {" - Select Preset to Delete - ", "Zeta", "Shipped", "Alpha"}, {"", "z", "s", "a"}},
    };
    for (const Case& c : cases) {
        VXCoreDeleteStyleDialog dialog(nullptr, &presets, "Preset", c.leaveOutFactory);
        EXPECT_EQ(dialog.objectName(), "VXCoreDeleteStyleDialog");
        EXPECT_EQ(dialog.size(), QSize(255, 138));
        EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog.windowTitle(), "Delete Preset");
        EXPECT_EQ(dialog.label()->text(),
                  "Are you sure you want to delete the selected Preset? This can not be undone.");
        EXPECT_EQ(dialog.label(), dialog.findChild<QLabel*>("mLabel"));
        EXPECT_TRUE(dialog.label()->wordWrap());
        auto* combo = dialog.findChild<QComboBox*>("mStylesComboBox");
        ASSERT_EQ(combo, dialog.styleCombo());
        EXPECT_EQ(combo->insertPolicy(), QComboBox::InsertAlphabetically);
        // In the list's order, as given.
        EXPECT_EQ(comboTexts(combo), c.texts);
        EXPECT_EQ(comboData(combo), c.data);
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->item(0)->isEnabled());
        EXPECT_FALSE(model->item(0)->isSelectable());
        EXPECT_TRUE(model->item(1)->isEnabled());

        QPushButton* remove = dialog.deleteButton();
        EXPECT_EQ(remove->text(), "Delete");
        EXPECT_FALSE(remove->isEnabled());
        combo->setCurrentIndex(2);
        EXPECT_TRUE(remove->isEnabled());
        combo->setCurrentIndex(0);
        EXPECT_FALSE(remove->isEnabled());
        // Accepting on the prompt deletes nothing.
        dialog.onAccepted();
        EXPECT_TRUE(dialog.selectedStyle().isEmpty());
        combo->setCurrentIndex(2);
        dialog.onAccepted();
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
        EXPECT_EQ(dialog.selectedStyle(), c.data.at(2));
    }
    // The list stays the caller's.
    for (VXNDPresetWrapper* p : presets) {
        EXPECT_EQ(p->RefCount(), 1);
        p->Release();
    }
}

TEST_F(StyleDialogs, ThePaneDeleteFormListsUserStylesByName) {
    pane.styles = {{"Warm", "w", false}, {"Bright", "b", false}, {"Shipped", "s", true}};
    VXCoreDeleteStyleDialog dialog(nullptr, &pane);
    EXPECT_EQ(dialog.windowTitle(), "Delete Style");
    EXPECT_EQ(dialog.label()->text(),
              "Are you sure you want to delete the selected style? This can not be undone.");
    EXPECT_EQ(comboTexts(dialog.styleCombo()),
              QStringList({" - Select Style to Delete - ", "Bright", "Warm"}));
    EXPECT_EQ(comboData(dialog.styleCombo()), QStringList({"", "b", "w"}));
    EXPECT_FALSE(dialog.deleteButton()->isEnabled());
    dialog.styleCombo()->setCurrentIndex(1);
    dialog.onRejected();
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_TRUE(dialog.selectedStyle().isEmpty());
}

TEST_F(StyleDialogs, ADeleteFormWithoutListOrPaneOffersNothing) {
    VXCoreDeleteStyleDialog fromList(nullptr, nullptr, "Preset", true);
    VXCoreDeleteStyleDialog fromPane(nullptr, static_cast<VXCoreStyleSource*>(nullptr));
    for (VXCoreDeleteStyleDialog* dialog : {&fromList, &fromPane}) {
        EXPECT_EQ(dialog->styleCombo()->count(), 0);
        EXPECT_FALSE(dialog->deleteButton()->isEnabled());
        dialog->onAccepted();
        EXPECT_NE(dialog->result(), int(QDialog::Accepted));
    }
}

TEST_F(StyleDialogs, ThroughTheSeamOnlyAnOfferedStyleIsDeleted) {
    pane.styles = {{"Warm", "w", false}, {"Shipped", "s", true}};
    struct Case {
        QString answer;
        QString selected;
    };
    for (const Case& c : {Case{"w", "w"}, Case{"s", ""}, Case{"", ""}}) {
        TessolValueDialogRequest seen;
        TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* value) {
            seen = r;
            *value = c.answer;
            return true;
        });
        VXCoreDeleteStyleDialog dialog(nullptr, &pane);
        dialog.exec();
        EXPECT_EQ(seen.kind, "style-delete");
        EXPECT_EQ(seen.choices, QStringList{"w"});
        EXPECT_EQ(seen.choiceTexts, QStringList{"Warm"});
        EXPECT_EQ(dialog.selectedStyle(), c.selected) << qPrintable(c.answer);
    }
}
