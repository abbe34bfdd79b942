// The pane's styles on a real preset store: style buttons bound to the
// shipped styles, the style menu's order and marks, hover previews that
// leave no undo entry, one entry per applied style, and save, update and
// delete through the dialog seam.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QUuid>

#include "VXShippedStyles.h"
#include "panes_test_util.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanefilmgrain.h"
#include "vxcorestackpanesharpening.h"
#include "vxcorestackpanestack.h"

using namespace panestest;

namespace {

// The same identifier goes into the pane's bind info and into the lookups of the expected styles,
// so both sides build style identifiers from equal parts.
const QString kPlugin = QStringLiteral("com.tessolsoftware.kmf.resize");

// Flattens a menu into one string per entry so that a whole menu can be compared at once. The
// marks come in a fixed order, checked before disabled: a checked, disabled entry "Print" would
// read "Print [x] (-)".
QStringList lines(const TessolToolButtonMenu& entries) {
    QStringList out;
    for (const TessolToolButtonMenuEntry& e : entries)
        out << (e.isSeparator() ? QStringLiteral("---")
                                : e.text() + (e.isChecked() ? " [x]" : "") + (e.isEnabled() ? "" : " (-)"));
    return out;
}

// The members are built in this order and destroyed in reverse, so the store outlives the stack
// and the undo stack. The pane is a plain pointer and is released in TearDown, while everything it
// was bound to still exists.
struct Styles : ::testing::Test {
    StyleStore store;
    VXNDService* service = store.service;
    ResizeStack stack;
    KMFUndoStack undo;
    VXCoreStackPaneSharpening* pane = nullptr;

    void SetUp() override {
        stack.sharpening()->setEnabled(true);
        pane = new VXCoreStackPaneSharpening();
        ASSERT_EQ(0, pane->setup(info(stack.sharpening())));
    }
    // The responders belong to the seam and not to the fixture, so one left behind would answer
    // the next test's dialogs. One of them also holds a reference to a local of its test body,
    // which is gone by now.
    void TearDown() override {
        TessolDialogSeam::setValueResponder({});
        TessolDialogSeam::setResponder({});
        if (pane) pane->Release();
    }
    // The category comes from the resize group and the bundle's class, not from a constant, so the
    // pane looks for its styles where the traits place that bundle. It must be filled in before
    // setup() is called.
    VXCoreStackPaneBindInfo info(VXCoreStackBundle* bundle) {
        VXCoreStackPaneBindInfo i = bindInfo(stack, bundle, &undo);
        const VXCoreStackPaneBundleTraits traits =
            VXCoreStackPaneBundleTraitsFor(QString::fromLatin1(PCModel::kGroupResize), bundle->classID());
        i.categoryType = traits.categoryType;
        i.categoryName = traits.categoryName;
        i.pluginID = kPlugin;
        return i;
    }
    QString shipped(const char* name) const {
        return VXNDService::defaultStyleID(QString::fromLatin1(kVXStyleCategorySharpening), kPlugin,
                                           QString::fromLatin1(name));
    }
    // Reads the stack item and not the slider, so the tests check the settings themselves.
    float amount() const {
        return stack.sharpening()->progressiveStackItem()->paramFloat("SharpenProgressiveAmount");
    }
    // Saves a user style of the current settings through the seam.
    void saveStyle(const QString& name) {
        // Only the first attempt is answered. Offering the same name again after a refusal would
        // be refused again, so a repeat returns false.
        TessolDialogSeam::setValueResponder([name](const TessolValueDialogRequest& r, QVariant* v) {
            if (r.kind != QLatin1String("style-save") || r.attempt > 0) return false;
            *v = name;
            return true;
        });
        QAction save;
        // The command travels in the action's data; the action needs no text.
        save.setData(QString::fromLatin1(kVXStyleMenuSaveCommand));
        EXPECT_TRUE(pane->onStyleMenuTriggeredWithName(&save, QString()));
        // Cleared at once so that no later dialog of the same test is answered with this name.
        TessolDialogSeam::setValueResponder({});
    }
};

} // namespace

// Follows one button through hover and click: valueChanging previews the style on the live stack,
// valueChanged applies it and pushes the entry.
TEST_F(Styles, StyleButtonsStandForTheShippedStyles) {
    const auto& f = pane->form();
    EXPECT_EQ(shipped("Fix Focus"), f.fixButton->uuid());
    EXPECT_EQ(shipped("Screen"), f.ScreenButton->uuid());
    EXPECT_EQ(shipped("Print"), f.printButton->uuid());
    EXPECT_TRUE(f.moreButton->isEnabled());
    // Clicking a button after hovering it applies the style in one entry.
    emit f.printButton->valueChanging(shipped("Print"));
    EXPECT_TRUE(stack.sharpening()->unsharpMaskStackItem()->enabled()) << "the preview shows";
    EXPECT_EQ(0, undo.count());
    emit f.printButton->valueChanged(shipped("Print"));
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("Style Print"), undo.text(0));
    EXPECT_EQ(shipped("Print"), stack.sharpening()->presetStyleID());
    EXPECT_EQ(shipped("Print"), f.styleGroupWidget->selectedID());
    EXPECT_TRUE(stack.sharpening()->enabled());
    // The undo has to lead back past the preview, to the progressive sharpening set before the
    // hover. Had the entry taken its old state at the click, unsharp mask would still be on here.
    undo.undo();
    EXPECT_TRUE(stack.sharpening()->progressiveStackItem()->enabled());
    EXPECT_FALSE(stack.sharpening()->unsharpMaskStackItem()->enabled());
}

// Hovering three entries and leaving restores the settings from before the
// first and leaves no undo entry; hovering and choosing pushes one.
TEST_F(Styles, HoverPreviewsLeaveRestoresChooseApplies) {
    const auto& f = pane->form();
    // 0.9 differs from the amounts the styles bring, 0.25 for Screen and 0.5 for Fix Focus, so a
    // missed restore shows in the number.
    stack.sharpening()->progressiveStackItem()->setParamFloat("SharpenProgressiveAmount", 0.9f);
    // No dismissal comes between the three, so the second and third preview must not replace the
    // remembered settings with those of the preview before them.
    for (const char* s : {"Fix Focus", "Print", "Screen"})
        emit f.moreButton->valueChanging(shipped(s));
    EXPECT_FLOAT_EQ(0.25f, amount()) << "Screen is previewed";
    // An empty identifier means the menu closed without a choice.
    emit f.moreButton->dismissMenu(QString());
    EXPECT_FLOAT_EQ(0.9f, amount());
    EXPECT_EQ(0, undo.count());

    emit f.moreButton->valueChanging(shipped("Fix Focus"));
    // On a choice the menu first closes, naming the chosen style, and only then triggers the
    // action. The settings from before the hover must survive this step, since the undo below has
    // to reach 0.9.
    emit f.moreButton->dismissMenu(shipped("Fix Focus"));
    QAction chosen(QStringLiteral("Fix Focus"));
    chosen.setData(shipped("Fix Focus"));
    emit f.moreButton->triggerMenu(&chosen);
    EXPECT_FLOAT_EQ(0.5f, amount());
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("Style Fix Focus"), undo.text(0));
    undo.undo();
    EXPECT_FLOAT_EQ(0.9f, amount());
}

// The styles are saved out of order on purpose: "A 9" must come before "A 10", so digits sort as
// numbers. "A 9" was saved last and is therefore the current, checked one. The ampersand is
// doubled because Qt takes a single one in a menu text as a shortcut mark.
TEST_F(Styles, TheMenuListsUserStylesThenFactoryStylesThenCommands) {
    saveStyle(QStringLiteral("b & c"));
    saveStyle(QStringLiteral("A 10"));
    saveStyle(QStringLiteral("A 9"));
    TessolToolButtonMenu entries;
    // The signal carries a pointer to the list, which the pane has to fill before emit returns.
    emit pane->form().moreButton->createArrayMenu(&entries);
    EXPECT_EQ(
        (QStringList{"A 9 [x]", "A 10", "b && c", "---", "Screen", "Fix Focus", "Print", "---",
                     "Update Style With Current Settings (-)", "Save New Style...", "Delete a Style..."}),
        lines(entries));
    QMenu menu;
    pane->populateStyleMenu(&menu);
    // Separators are actions too, so both menus count eleven.
    EXPECT_EQ(entries.size(), menu.actions().size());
}

// The current user style after a change shows "*" and enables Update; a
// current factory style never does.
TEST_F(Styles, AModifiedCurrentStyleIsMarked) {
    saveStyle(QStringLiteral("Mine"));
    const QString mine = stack.sharpening()->presetStyleID();
    ASSERT_FALSE(mine.isEmpty());
    EXPECT_FALSE(pane->styleModified());
    // A change made through the slider is compared with the saved style; nothing is saved by it.
    pane->form().pgAmountSlider->setValue(70);
    EXPECT_TRUE(pane->styleModified());
    QStringList menu = lines(pane->styleList());
    // contains() compares whole entries, so "Mine [x]" without the star would not pass.
    EXPECT_TRUE(menu.contains(QStringLiteral("Mine* [x]")));
    EXPECT_TRUE(menu.contains(QStringLiteral("Update Style With Current Settings")));

    // Update through the seam: the style takes the settings, the mark goes.
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Save); });
    QAction update;
    update.setData(QString::fromLatin1(kVXStyleMenuUpdateCommand));
    EXPECT_TRUE(pane->onStyleMenuTriggeredWithName(&update, QString()));
    EXPECT_FALSE(pane->styleModified());
    EXPECT_TRUE(lines(pane->styleList()).contains(QStringLiteral("Mine [x]")));

    // A factory style: modified, but nothing to update.
    emit pane->form().printButton->valueChanging(shipped("Print"));
    emit pane->form().printButton->valueChanged(shipped("Print"));
    // Print works with unsharp mask, so its amount is the one that departs from the style.
    pane->form().umAmountSlider->setValue(300);
    EXPECT_TRUE(pane->styleModified());
    menu = lines(pane->styleList());
    EXPECT_TRUE(menu.contains(QStringLiteral("Print* [x]")));
    EXPECT_TRUE(menu.contains(QStringLiteral("Update Style With Current Settings (-)")));
}

// Names already taken are refused whatever their case; "*" and an empty
// name are refused by the dialog.
TEST_F(Styles, TakenNamesAreRefusedInAnyCase) {
    // Three answers are given in turn. "CRISP" meets the user style Crisp, "print" meets the
    // factory style Print, and "Fresh" is free. The second and third attempts each bring the error
    // of the one before, which makes two errors.
    saveStyle(QStringLiteral("Crisp"));
    QStringList errors;
    // Shared, because the responder is a const callable that may be copied, and every copy must
    // take from the same list.
    auto answers = std::make_shared<QStringList>(QStringList{"CRISP", "print", "Fresh"});
    TessolDialogSeam::setValueResponder([answers, &errors](const TessolValueDialogRequest& r, QVariant* v) {
        if (r.attempt > 0) errors << r.error;
        // With no answers left the dialog is given up; without this a further refusal would take
        // from an empty list.
        if (answers->isEmpty()) return false;
        *v = answers->takeFirst();
        return true;
    });
    QAction save;
    save.setData(QString::fromLatin1(kVXStyleMenuSaveCommand));
    pane->onStyleMenuTriggeredWithName(&save, QString());
    EXPECT_EQ(2, errors.size());
    QMap<QString, QString> user, factory;
    pane->collectStyleNames(user, factory);
    // A QMap returns its keys sorted, so the order does not depend on when the styles were saved.
    EXPECT_EQ((QStringList{"Crisp", "Fresh"}), user.keys());
    EXPECT_EQ(user.value(QStringLiteral("Fresh")), stack.sharpening()->presetStyleID());
    EXPECT_EQ(3, factory.size());
}

TEST_F(Styles, DeletingTheCurrentStyleClearsIt) {
    EXPECT_TRUE(lines(pane->styleList()).contains(QStringLiteral("Delete a Style... (-)")));
    saveStyle(QStringLiteral("Gone"));
    // Kept before the deletion, which empties the bundle's own style identifier.
    const QString id = stack.sharpening()->presetStyleID();
    TessolDialogSeam::setValueResponder([id](const TessolValueDialogRequest& r, QVariant* v) {
        if (r.kind != QLatin1String("style-delete")) return false;
        // The choices hold identifiers, not names, and the answer must be one of them.
        EXPECT_TRUE(r.choices.contains(id));
        *v = id;
        return true;
    });
    QAction del;
    del.setData(QString::fromLatin1(kVXStyleMenuDeleteCommand));
    EXPECT_TRUE(pane->onStyleMenuTriggeredWithName(&del, QString()));
    EXPECT_TRUE(stack.sharpening()->presetStyleID().isEmpty());
    VXNDPresetWrapper* gone = nullptr;
    // Clearing the selection is not enough: the store itself must no longer find the style.
    EXPECT_NE(kVXNoErr, service->getPresetCopy(id, &gone));
}

// A style whose identifier no style has: applied with "Undefined %1".
TEST_F(Styles, AnUnknownPreviewedStyleIsNamedUndefined) {
    emit pane->form().moreButton->valueChanging(shipped("Screen"));
    // With an empty label the entry's text is made from the identifier, so "nope" gives "Undefined
    // nope".
    pane->onStyleChangedWithLabel(QStringLiteral("nope"), QString());
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("Undefined nope"), undo.text(0));
}

// The film-grain pane: "Moderate" applied from its button is selected and
// unmarked; an amount change marks it; a style previewed from "More" and
// the menu closed without a choice leave the settings and the undo stack
// as they were.
TEST(FilmGrainStyles, ModerateIsSelectedThenMarkedAndAnUnchosenPreviewLeavesNothing) {
    StyleStore store;
    ResizeStack stack;
    KMFUndoStack undo;
    // Declared after the store, the stack and the undo stack, so it is destroyed before them.
    PaneRef ref{new VXCoreStackPaneFilmGrain()};
    auto* pane = static_cast<VXCoreStackPaneFilmGrain*>(ref.get());
    VXCoreStackPaneBindInfo i = bindInfo(stack, stack.filmGrain(), &undo);
    const VXCoreStackPaneBundleTraits traits = VXCoreStackPaneBundleTraitsFor(
        QString::fromLatin1(PCModel::kGroupResize), stack.filmGrain()->classID());
    i.categoryType = traits.categoryType;
    i.categoryName = traits.categoryName;
    i.pluginID = kPlugin;
    ASSERT_EQ(0, pane->setup(i));
    // The fixture's helper of this name looks in the sharpening category; film grain needs its
    // own.
    auto shipped = [](const char* name) {
        return VXNDService::defaultStyleID(QString::fromLatin1(kVXStyleCategoryFilmGrain), kPlugin,
                                           QString::fromLatin1(name));
    };
    const auto& f = pane->form();
    ASSERT_EQ(shipped("Moderate"), f.moderateButton->uuid());
    emit f.moderateButton->valueChanging(shipped("Moderate"));
    emit f.moderateButton->valueChanged(shipped("Moderate"));
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("Style Moderate"), undo.text(0));
    EXPECT_EQ(shipped("Moderate"), f.styleGroupWidget->selectedID());
    EXPECT_FALSE(pane->styleModified());
    EXPECT_TRUE(lines(pane->styleList()).contains(QStringLiteral("Moderate [x]")));

    // Picks a value the slider does not have: 10 if it stands at 90, otherwise 90. Setting the
    // present value would change nothing and leave the style unmarked.
    f.amountSlider->setValue(f.amountSlider->value() == 90 ? 10 : 90);
    EXPECT_TRUE(pane->styleModified());
    EXPECT_TRUE(lines(pane->styleList()).contains(QStringLiteral("Moderate* [x]")));

    // Taken after the slider change, so the dismissal must bring back the altered Moderate and not
    // the style as shipped.
    const float amount = stack.filmGrain()->grainAmount();
    const float size = stack.filmGrain()->grainSize();
    const int entries = undo.count();
    for (const char* s : {"Strong", "Subtle"})
        emit f.moreButton->valueChanging(shipped(s));
    EXPECT_NE(amount, stack.filmGrain()->grainAmount()) << "the preview shows";
    emit f.moreButton->dismissMenu(QString());
    EXPECT_FLOAT_EQ(amount, stack.filmGrain()->grainAmount());
    EXPECT_FLOAT_EQ(size, stack.filmGrain()->grainSize());
    EXPECT_EQ(entries, undo.count());
    // The mark is still there, so the preview replaced neither the current style nor its altered
    // state.
    EXPECT_TRUE(pane->styleModified());
}
