// The preset dialogs over a real preset store: their texts, the seam kinds
// they ask under, and what an accepted dialog answers (name, category, a new
// category made on the spot, the same-named preset it replaces); refused
// answers are asked again with the message the dialog would show.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVariantMap>

#include <vector>

#include "file_fixture.h"
#include "settings_fixture.h"
#include "vx/framework/IVXNDServiceQItemModel.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolNDPresetDialogs.h"

namespace {

// Qt allows one application object per process, so an existing one is reused. argc and argv are
// static because QApplication keeps references to them for as long as it lives. The new object is
// never deleted and serves every later test.
QApplication* ensureApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    static int argc = 1;
    static char name[] = "presetdialogs";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// The store's top-level user categories as a flat category model.
class FlatCategoryModel : public IVXNDServiceQItemModel {
public:
    // Loads the rows at once, so a category made in the store afterwards stays unseen until
    // reload() runs.
    explicit FlatCategoryModel(VXNDService* service) : mService(service) { reload(); }
    // Reads the whole list again between beginResetModel and endResetModel, which tells attached
    // views that their old indexes are void. The rows keep the order in which the service hands
    // the categories over.
    void reload() {
        beginResetModel();
        mRows.clear();
        std::vector<VXNDCategoryOwner> all;
        mService->subCategoriesCopy(QString(), false, false, &all);
        for (const VXNDCategoryOwner& c : all)
            mRows.append({c.get()->uuid(), c.get()->name()});
        endResetModel();
    }
    // A flat list has indexes at the top level only: a valid parent or a row outside the list
    // gives an invalid index. With two categories, rows 0 and 1 are valid and row 2 is not. The
    // column is not checked.
    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        return parent.isValid() || row < 0 || row >= mRows.size() ? QModelIndex() : createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    // Zero rows below any row keeps a view from descending into a category.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : mRows.size(); }
    int columnCount(const QModelIndex&) const override { return 1; }
    // The row is used unchecked to look into mRows, so the index must come from index() and be no
    // older than the last reload. The name answers the display role and the id answers kUUIDRole;
    // other roles get an empty variant.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole) return mRows[index.row()].second;
        if (role == kUUIDRole) return mRows[index.row()].first;
        return {};
    }
    // The call is counted before the store is asked, so a failed attempt counts too, and created
    // == 0 proves that a dialog never tried. The reload comes before the key is returned, so that
    // the caller finds the new category already listed.
    VXExploreKey createCategory(const QModelIndex&, const QString& name) override {
        ++created;
        const QString id = scalora_test::makeUserCategory(name);
        if (id.isEmpty()) return {};
        reload();
        return keyForUUID(id);
    }
    // Compares exactly, with case and blanks, against the loaded rows and not the store. " Sizes "
    // would not match "Sizes", so trimming is up to the dialog. Without a match the key is empty.
    VXExploreKey findCategory(const QModelIndex&, const QString& name) override {
        for (const auto& row : mRows)
            if (row.second == name) return keyForUUID(row.first);
        return {};
    }
    // Counts over the life of the model. The fixture builds a new model for each test, so every
    // test starts from 0.
    int created = 0;

private:
    // Borrowed and never deleted here; the fixture drops the model before it stops the service.
    VXNDService* mService;
    // Each pair is the id first and the name second.
    QList<QPair<QString, QString>> mRows;
};

// Gives each test a freshly started service over a temporary folder, holding two categories and
// one preset, "Web 1200" in "Web", for the name clashes.
class PresetDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        // A failure here leaves SetUp at once and the test body is skipped, but TearDown still
        // runs, with model still null.
        ASSERT_EQ(scalora_test::startSharedSettingsService(testfiles::tempRoot("pdlg-")), kVXNoErr);
        service = VXNDService::sharedInstance();
        web = scalora_test::makeUserCategory("Web");
        print = scalora_test::makeUserCategory("Print");
        existing = scalora_test::makeMemberPreset("Web 1200", {web});
        // Comes last because the constructor reads the categories, which have to be in the store
        // by then.
        model = std::make_unique<FlatCategoryModel>(service);
    }
    // The responders belong to the seam, not to the test, and their lambdas refer to locals of the
    // test body that are gone by now, so both are cleared first. The model goes before the service
    // it points to.
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
        model.reset();
        scalora_test::stopSharedSettingsService();
    }

    VXNDService* service = nullptr;
    std::unique_ptr<FlatCategoryModel> model;
    QString web, print, existing;
};

// Answers every value request with the next of a list (then cancels) and
// keeps the requests.
struct ScriptedAnswers {
    QList<QVariant> answers;
    QList<TessolValueDialogRequest> requests;
    // The lambda holds this, so the object has to stay alive and in place while dialogs run. A
    // later install() on another object takes over from this one.
    void install() {
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& r, QVariant* value) {
            // Recorded before the check for an empty list, so the request that gets cancelled is
            // kept as well. One refused answer therefore leaves two requests: the first try, and
            // the repeat that carries the error.
            requests.append(r);
            if (answers.isEmpty()) return false;
            *value = answers.takeFirst();
            return true;
        });
    }
};

} // namespace

TEST_F(PresetDialogs, TextsAndSeamKindsOfTheThreeDialogs) {
    // With no answers listed, every exec() below is cancelled at its first request.
    ScriptedAnswers seam;
    seam.install();
    TessolNDSavePresetDialog save;
    save.setCategoryModel(model.get());
    save.setPresetName("Mine");
    save.setSelectedCategory(print);
    TessolNDUpdatePresetDialog update;
    update.setPresetName("Web 1200");
    TessolNDCategorySelectDialog select;
    select.setCategoryModel(model.get());
    select.setSelectedCategory(web);

    EXPECT_EQ(save.windowTitle(), "Save Preset");
    EXPECT_EQ(update.windowTitle(), "Update Preset");
    EXPECT_EQ(update.text(), "Update the preset 'Web 1200' with the current settings?");
    EXPECT_EQ(select.windowTitle(), "Select Category");

    EXPECT_EQ(save.exec(), QDialog::Rejected);
    EXPECT_EQ(update.exec(), QDialog::Rejected);
    EXPECT_EQ(select.exec(), QDialog::Rejected);
    // One request per dialog, in the order of the exec() calls; the indexes below rely on that.
    ASSERT_EQ(seam.requests.size(), 3);
    EXPECT_EQ(seam.requests[0].kind, "preset-save");
    EXPECT_EQ(seam.requests[0].initial.toMap().value("name").toString(), "Mine");
    EXPECT_EQ(seam.requests[0].initial.toMap().value("categoryId").toString(), print);
    // The texts and the ids run in parallel: entry 0 is "Print" with its id, entry 1 is "Web",
    // although "Web" was made first.
    EXPECT_EQ(seam.requests[0].choiceTexts, (QStringList{"Print", "Web"}));
    EXPECT_EQ(seam.requests[0].choices, (QStringList{print, web}));
    EXPECT_EQ(seam.requests[1].kind, "preset-update");
    EXPECT_EQ(seam.requests[1].initial.toString(), "Web 1200");
    EXPECT_EQ(seam.requests[2].kind, "preset-category-select");
    EXPECT_EQ(seam.requests[2].initial.toString(), web);
    // A cancelled dialog answers nothing.
    EXPECT_TRUE(save.presetName().isEmpty());
    // A category was preselected through setSelectedCategory, yet nothing comes back: the getters
    // report an accepted answer, not what the fields were filled with.
    EXPECT_TRUE(save.categoryUUID().isEmpty());
    EXPECT_TRUE(select.selectedCategoryUUID().isEmpty());
}

// Each case gives a new dialog one answer. An accepted answer ends the dialog after one request; a
// refused one brings a second request, which the empty list cancels, so the dialog ends as
// rejected.
TEST_F(PresetDialogs, SaveAnswersNameCategoryAndTheReplacedPreset) {
    struct Case {
        const char* what;
        QVariantMap answer;
        // Matters only where the answer names "Web 1200" in "Web"; in the other cases no question
        // may come up.
        bool replaceAnswer; // the answer to "replace it?"
        bool accepted;
        // The values expected after trimming: "  Web 800 " is answered as "Web 800". Both are
        // empty when the dialog is rejected.
        QString name, categoryName;
        bool replaces;
        QString error; // of the first refusal
    };
    // The two lengths sit on either side of the limit: 255 characters pass and 256 are refused.
    const QString longName(256, QChar('x'));
    const QString maxName(255, QChar('y'));
    const std::vector<Case> cases = {
        {"new preset",
         {{"name", "  Web 800 "}, {"categoryId", web}},
         false,
         true,
         "Web 800",
         "Web",
         false,
         ""},
        {"255 characters",
         {{"name", maxName}, {"categoryId", print}},
         false,
         true,
         maxName,
         "Print",
         false,
         ""},
        {"same name, replace agreed",
         {{"name", "Web 1200"}, {"categoryId", web}},
         true,
         true,
         "Web 1200",
         "Web",
         true,
         ""},
        {"same name in another category is new",
         {{"name", "Web 1200"}, {"categoryId", print}},
         false,
         true,
         "Web 1200",
         "Print",
         false,
         ""},
        {"case variant is another name",
         {{"name", "web 1200"}, {"categoryId", web}},
         false,
         true,
         "web 1200",
         "Web",
         false,
         ""},
        {"same name, replace refused",
         {{"name", "Web 1200"}, {"categoryId", web}},
         false,
         false,
         "",
         "",
         false,
         "A preset named 'Web 1200' already exists in the category 'Web'."},
        {"blank name",
         {{"name", "   "}, {"categoryId", web}},
         false,
         false,
         "",
         "",
         false,
         "Please enter a name."},
        {"256 characters",
         {{"name", longName}, {"categoryId", web}},
         false,
         false,
         "",
         "",
         false,
         "A name can have at most 255 characters."},
        {"escape in the name",
         {{"name", "Warm\x1b[31m"}, {"categoryId", web}},
         false,
         false,
         "",
         "",
         false,
         "A name cannot hold control characters (such as Tab or Escape)."},
        {"no category",
         {{"name", "A"}},
         false,
         false,
         "",
         "",
         false,
         "A category needs to be created or chosen before continuing."},
        {"unknown category",
         {{"name", "A"}, {"categoryId", "nope"}},
         false,
         false,
         "",
         "",
         false,
         "A category needs to be created or chosen before continuing."},
        {"listed category named as new",
         {{"name", "A"}, {"newCategory", "Print"}},
         false,
         true,
         "A",
         "Print",
         false,
         ""},
        {"blank new category",
         {{"name", "A"}, {"newCategory", " "}},
         false,
         false,
         "",
         "",
         false,
         "A category needs to be created or chosen before continuing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the request counts start at zero.
        ScriptedAnswers seam;
        seam.answers = {c.answer};
        seam.install();
        QList<TessolDialogRequest> questions;
        TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
            questions.append(r);
            return c.replaceAnswer ? QMessageBox::Yes : QMessageBox::No;
        });
        TessolNDSavePresetDialog dialog;
        dialog.setCategoryModel(model.get());
        EXPECT_EQ(dialog.exec() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(dialog.presetName(), c.name);
        EXPECT_EQ(dialog.categoryName(), c.categoryName);
        // An empty id means a new preset; the id of the existing one means that it is replaced.
        EXPECT_EQ(dialog.presetUUID(), c.replaces ? existing : QString());
        if (c.accepted) {
            // Holds because the accepted cases use no category besides these two.
            EXPECT_EQ(dialog.categoryUUID(), c.categoryName == "Web" ? web : print);
            EXPECT_EQ(seam.requests.size(), 1);
        } else {
            // Stops the test here, because the lines below read entry 1.
            ASSERT_EQ(seam.requests.size(), 2);
            EXPECT_EQ(seam.requests[1].attempt, 1);
            EXPECT_EQ(seam.requests[1].error, c.error);
        }
        // The question needs both the exact name and the same category. "web 1200" in "Web" and
        // "Web 1200" in "Print" must pass without it.
        if (c.answer.value("name").toString() == "Web 1200" &&
            c.answer.value("categoryId").toString() == web) {
            ASSERT_EQ(questions.size(), 1);
            EXPECT_EQ(
                questions[0].text,
                "A preset named 'Web 1200' already exists in the category 'Web'. Do you want to replace it?");
        } else {
            EXPECT_TRUE(questions.isEmpty());
        }
    }
    // Covers all cases together: naming the listed "Print" as a new category finds it, and a blank
    // category name never reaches createCategory.
    EXPECT_EQ(model->created, 0);
}

TEST_F(PresetDialogs, SaveMakesANewCategoryOnceAndOnlyForAnAcceptableName) {
    ScriptedAnswers seam;
    // A refused name makes no category; the next answer makes "Sizes".
    seam.answers = {QVariantMap{{"name", " "}, {"newCategory", "Sizes"}},
                    QVariantMap{{"name", "Big"}, {"newCategory", " Sizes "}}};
    seam.install();
    TessolNDSavePresetDialog dialog;
    dialog.setCategoryModel(model.get());
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // The first answer had a usable category name but a blank preset name. A count of 1 shows that
    // the preset name is checked before any category is made.
    EXPECT_EQ(model->created, 1);
    EXPECT_EQ(dialog.categoryName(), "Sizes");
    VXNDCategoryOwner made;
    // Asks the service rather than the model, so the category must really be in the store, under
    // its trimmed name.
    ASSERT_EQ(service->getCategoryByUUIDCopy(dialog.categoryUUID(), made.out()), kVXNoErr);
    ASSERT_TRUE(made.get());
    EXPECT_EQ(made.get()->name(), "Sizes");
    EXPECT_EQ(dialog.presetName(), "Big");

    // Saving into it again finds the category instead of making another.
    ScriptedAnswers again;
    again.answers = {QVariantMap{{"name", "Small"}, {"newCategory", "Sizes"}}};
    again.install();
    TessolNDSavePresetDialog second;
    second.setCategoryModel(model.get());
    ASSERT_EQ(second.exec(), QDialog::Accepted);
    EXPECT_EQ(model->created, 1);
    EXPECT_EQ(second.categoryUUID(), dialog.categoryUUID());
}

TEST_F(PresetDialogs, CategoryChooserAnswersAListedCategoryOnly) {
    ScriptedAnswers seam;
    // A plain string answers with the id of a category. The unknown id is refused and asked again,
    // and the second answer ends the dialog.
    seam.answers = {QString("not-a-category"), QString(print)};
    seam.install();
    TessolNDCategorySelectDialog dialog;
    dialog.setCategoryModel(model.get());
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.selectedCategoryUUID(), print);
    EXPECT_EQ(dialog.selectedCategoryName(), "Print");
    ASSERT_EQ(seam.requests.size(), 2);
    EXPECT_EQ(seam.requests[1].error, "A category needs to be chosen before continuing.");
}

// The chooser makes a category on the spot (Import Presets into a category
// the user does not have yet): a refused name is asked again with the
// reason and makes nothing; a name that is there is found, not made twice.
TEST_F(PresetDialogs, CategoryChooserMakesANewCategoryOnceForAnAcceptableName) {
    ScriptedAnswers seam;
    // A map with newCategory, instead of a plain id, asks the chooser to make a category.
    seam.answers = {QVariantMap{{"newCategory", "  "}}, QVariantMap{{"newCategory", " Legacy "}}};
    seam.install();
    TessolNDCategorySelectDialog dialog;
    dialog.setCategoryModel(model.get());
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    ASSERT_EQ(seam.requests.size(), 2);
    EXPECT_EQ(seam.requests[1].error, "The category name is not valid. Please enter a name.");
    EXPECT_EQ(model->created, 1);
    EXPECT_EQ(dialog.selectedCategoryName(), "Legacy");
    VXNDCategoryOwner made;
    ASSERT_EQ(service->getCategoryByUUIDCopy(dialog.selectedCategoryUUID(), made.out()), kVXNoErr);
    ASSERT_TRUE(made.get());
    EXPECT_EQ(made.get()->name(), "Legacy");

    ScriptedAnswers again;
    again.answers = {QVariantMap{{"newCategory", "Print"}}};
    again.install();
    TessolNDCategorySelectDialog second;
    second.setCategoryModel(model.get());
    ASSERT_EQ(second.exec(), QDialog::Accepted);
    // Still 1 from "Legacy": "Print" was found by its name, and its known id is returned.
    EXPECT_EQ(model->created, 1);
    EXPECT_EQ(second.selectedCategoryUUID(), print);
    // On screen the button is there once a model is.
    TessolDialogSeam::setValueResponder({});
    // Never run with exec(); only its widgets are looked at.
    TessolNDCategorySelectDialog onScreen;
    auto* button = onScreen.findChild<QPushButton*>("newCategoryButton");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "New Category...");
    EXPECT_FALSE(button->isEnabled());
    onScreen.setCategoryModel(model.get());
    EXPECT_TRUE(button->isEnabled());
}

// Uses the setters without exec(), so no responder is needed; Save must follow each change at
// once.
TEST_F(PresetDialogs, OnScreenButtonsFollowTheFields) {
    TessolNDSavePresetDialog dialog;
    dialog.setCategoryModel(model.get());
    auto* save = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
    EXPECT_FALSE(save->isEnabled());
    dialog.setPresetName("X");
    EXPECT_FALSE(save->isEnabled()); // no category yet
    dialog.setSelectedCategory(web);
    EXPECT_TRUE(save->isEnabled());
    // The category is still set, so the blank name alone has to disable the button again.
    dialog.setPresetName("  ");
    EXPECT_FALSE(save->isEnabled());
}
