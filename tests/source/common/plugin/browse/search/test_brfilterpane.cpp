// The browse filter pane, its criteria rows, the date range dialog and the
// bound search fields, offscreen; the search node they fill is run on a
// real catalog of photos.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "brboundsearcheditwidgets.h"
#include "brdaterangedialog.h"
#include "brfilterpane.h"
#include "brfiltersearchcriteriaeditor.h"
#include "brkeywordvalidator.h"
#include "catalogphotos.h"
#include "log_capture.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolPanes.h"

using scalora_test::pumpUntil;

namespace {

// Waits until a timer has fired (or was stopped).
bool settle(QTimer* timer) {
    return pumpUntil([timer] { return !timer->isActive(); }, 10000);
}

// Every message box is answered Ok and remembered.
class Messages {
public:
    Messages() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            if (r.kind == QLatin1String("message")) shown << r.title + "|" + r.text;
            return r.kind == QLatin1String("message") ? int(QMessageBox::Ok) : int(QDialog::Rejected);
        });
    }
    ~Messages() { TessolDialogSeam::setResponder({}); }
    QStringList shown;
};

QToolButton* button(const BRFilterPane& pane, const char* name) {
    return pane.formWidget<QToolButton>(QLatin1String(name));
}

} // namespace

// ---------------------------------------------------------------- set-up

TEST(BRFilterPane, StartsSwitchedOffDisabledWithAdvancedClosed) {
    BRFilterPane pane;
    pane.show();
    EXPECT_FALSE(pane.isEnabled());
    EXPECT_TRUE(pane.isOnOffVisible());
    EXPECT_FALSE(pane.isOnOffChecked());
    EXPECT_TRUE(pane.onOffToolTip().startsWith("Turn all filters on or off ("));
    auto* advanced = pane.formWidget<TessolAdvancedWidget>("filterAdv");
    QWidget* body = pane.formWidget<QWidget>("advanceWidget");
    ASSERT_TRUE(advanced && body);
    EXPECT_EQ(advanced->text(), "Advanced");
    EXPECT_FALSE(advanced->isExpanded());
    EXPECT_FALSE(body->isVisible());
    advanced->setExpanded(true);
    EXPECT_TRUE(body->isVisible());
    advanced->setExpanded(false);
    EXPECT_FALSE(body->isVisible());

    QTimer* timer = pane.textSearchTimer();
    EXPECT_EQ(timer->objectName(), "mTextSearchTimer");
    EXPECT_EQ(timer->interval(), 400);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(pane.ratingCompareType(), 4);
    EXPECT_EQ(pane.filterPerspective(), kBRFilterPerspectiveOff);
    // No rows before the pane is bound; one "Everything" row after.
    EXPECT_TRUE(pane.criteriaRows().isEmpty());
    pane.initialize(nullptr);
    ASSERT_EQ(pane.criteriaRows().size(), 1);
    EXPECT_EQ(pane.criteriaRows().first()->currentField(), BRSearchCriteriaData::kEverything);

    auto* dates = pane.formWidget<QComboBox>("dateRangeComboBox");
    ASSERT_TRUE(dates);
    QStringList texts;
    for (int i = 0; i < dates->count(); ++i)
        texts << dates->itemText(i);
    EXPECT_EQ(texts, QStringList({"All Time", "Created Today", "Created Last 7 Days", "Created Last 30 Days",
                                  "Created This Year", "", "Custom"}));
}

TEST(BRFilterPane, OnOffSwitchEnablesThePaneAndNotifiesOnce) {
    BRFilterPane pane;
    QSignalSpy changed(&pane, &BRFilterPane::paramsChanged);
    pane.setOnOffChecked(true);
    EXPECT_TRUE(pane.isEnabled());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(pane.filterPerspective(), kBRFilterPerspectiveFilter);
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    EXPECT_TRUE(pane.fillViewFilterNode(node.get()));
    EXPECT_FALSE(pane.fillCatalogSearchNode(node.get()));
    pane.setOnOffChecked(false);
    EXPECT_FALSE(pane.isEnabled());
    EXPECT_FALSE(pane.fillViewFilterNode(node.get()));
}

// ---------------------------------------------------------------- quick filters

TEST(BRFilterPane, StarsFollowTheClickRules) {
    struct Step {
        const char* star;
        int expected;
    };
    // Star 3 from none gives 3, again gives 0; star 2 under 3 lowers to 2;
    // star 5 then 5 again clears.
    const Step steps[] = {{"star3Button", 3}, {"star3Button", 0}, {"star3Button", 3},
                          {"star2Button", 2}, {"star5Button", 5}, {"star5Button", 0}};
    BRFilterPane pane;
    pane.setOnOffChecked(true);
    QSignalSpy changed(&pane, &BRFilterPane::paramsChanged);
    int n = 0;
    for (const Step& s : steps) {
        button(pane, s.star)->click();
        ++n;
        EXPECT_EQ(pane.rating(), s.expected) << "step " << n;
        for (int k = 1; k <= 5; ++k)
            EXPECT_EQ(button(pane, qPrintable(QString("star%1Button").arg(k)))->isChecked(), k <= s.expected);
        const VXExploreSearchParams p = pane.quickFilterParams();
        EXPECT_EQ(p.hasRating, s.expected > 0);
        if (s.expected > 0) {
            EXPECT_EQ(p.rating, s.expected);
        }
    }
    EXPECT_EQ(changed.count(), n);
}

TEST(BRFilterPane, FlagsAndLabelsComeFromTheButtons) {
    BRFilterPane pane;
    pane.setOnOffChecked(true);
    QSignalSpy changed(&pane, &BRFilterPane::paramsChanged);
    // Liked on twice (through the menu operation) and off once is off.
    pane.toggleUserFlagFilter(true, BRFilterPane::kFlagLiked);
    pane.toggleUserFlagFilter(true, BRFilterPane::kFlagLiked);
    pane.toggleUserFlagFilter(false, BRFilterPane::kFlagLiked);
    EXPECT_FALSE(button(pane, "likeButton")->isChecked());
    EXPECT_TRUE(pane.userFlagList().isEmpty());
    button(pane, "dislikeButton")->click();
    button(pane, "notSetButton")->click();
    button(pane, "likeButton")->click();
    button(pane, "colorRedButton")->click();
    button(pane, "colorNoneButton")->click();
    EXPECT_EQ(changed.count(), 8);
    const VXExploreSearchParams p = pane.quickFilterParams();
    EXPECT_EQ(p.userFlags, QList<int32_t>({4, 2, 0}));
    // "None" asks for photos without a label.
    EXPECT_EQ(p.labels, QStringList({"Red", ""}));
    EXPECT_EQ(pane.labelList(), QStringList({"Red", "None"}));
    pane.setRatingCompareType(0);
    EXPECT_EQ(button(pane, "ratingFilterPopup")->toolTip(), "Equal To");

    pane.resetFilters(false, false);
    const VXExploreSearchParams cleared = pane.quickFilterParams();
    EXPECT_TRUE(cleared.isUserCriteriaEmpty());
    EXPECT_EQ(pane.ratingCompareType(), 4);
    EXPECT_FALSE(button(pane, "colorRedButton")->isChecked());
}

// ---------------------------------------------------------------- criteria rows

class CriteriaRow : public ::testing::Test {
protected:
    void SetUp() override {
        row.show();
        row.setCriteria(BRSearchCriteriaData::kEverything, QString());
    }
    // Types a text and waits until the row has settled.
    void type(const QString& text) {
        row.valueLineEdit()->setText(text);
        ASSERT_TRUE(settle(row.textTimer()));
    }
    BRFilterSearchCriteriaEditor row;
    QSignalSpy reported{&row, &BRFilterSearchCriteriaEditor::criteriaChanged};
};

TEST_F(CriteriaRow, ReportsASettledTextOfTwoCharactersOrMoreAndItsRemoval) {
    struct Step {
        const char* text;
        int reports; // in total after the step
    };
    // One character reports nothing; two report once; cutting back to one
    // and emptying report the search without the text once; emptying
    // again reports nothing.
    // Blanks around the text change nothing.
    const Step steps[] = {{"a", 0}, {"ab", 1}, {"ab ", 1}, {"abc", 2}, {"a", 3}, {"", 3}, {"", 3}};
    for (const Step& s : steps) {
        type(QString::fromLatin1(s.text));
        EXPECT_EQ(reported.count(), s.reports) << "after \"" << s.text << "\"";
    }
    VXExploreSearchParams p;
    type("x");
    EXPECT_FALSE(row.criterionForSearch(p)) << "one character is no criterion";
    type("  cat  ");
    EXPECT_TRUE(row.criterionForSearch(p));
    EXPECT_EQ(p.everything, "cat");
}

TEST_F(CriteriaRow, EachFieldShowsItsEditor) {
    struct Case {
        int32_t field;
        BRSearchCriteriaData::EditorKind editor;
    };
    const Case cases[] = {{1, BRSearchCriteriaData::kOptionList},  {4, BRSearchCriteriaData::kTextEditor},
                          {8, BRSearchCriteriaData::kOptionList},  {10, BRSearchCriteriaData::kNumberEditor},
                          {12, BRSearchCriteriaData::kTextEditor}, {17, BRSearchCriteriaData::kNumberEditor},
                          {20, BRSearchCriteriaData::kOptionList}};
    for (const Case& c : cases) {
        row.selectField(c.field);
        EXPECT_EQ(row.currentField(), c.field);
        EXPECT_EQ(row.valueComboBox()->isVisible(), c.editor == BRSearchCriteriaData::kOptionList) << c.field;
        EXPECT_EQ(row.valueLineEdit()->isVisible(), c.editor == BRSearchCriteriaData::kTextEditor) << c.field;
        EXPECT_EQ(row.valueNumberEdit()->isVisible(), c.editor == BRSearchCriteriaData::kNumberEditor)
            << c.field;
        // The completer belongs to the keyword field alone.
        EXPECT_EQ(row.completer() != nullptr, c.field == BRSearchCriteriaData::kKeyword) << c.field;
    }
    row.selectField(BRSearchCriteriaData::kWidth);
    EXPECT_EQ(row.valueNumberEdit()->minimum(), 0);
    EXPECT_EQ(row.valueNumberEdit()->maximum(), 300000);
    row.valueNumberEdit()->setValue(1234.9);
    VXExploreSearchParams p;
    ASSERT_TRUE(row.criterionForSearch(p));
    EXPECT_EQ(p.width, 1234);
}

TEST_F(CriteriaRow, OptionFieldsTakeTextsAndNumbers) {
    // A text the list lacks is added and selected.
    row.setCriteria(BRSearchCriteriaData::kCamera, QString("Hasselblad X2D"));
    EXPECT_EQ(row.valueComboBox()->currentText(), "Hasselblad X2D");
    // An orientation that is no option leaves the entry as it was.
    row.setCriteria(BRSearchCriteriaData::kOrientation, int32_t(2));
    EXPECT_EQ(row.valueComboBox()->currentText(), "Portrait");
    row.setCriteria(BRSearchCriteriaData::kOrientation, int32_t(99));
    EXPECT_EQ(row.valueComboBox()->currentText(), "Portrait");
    EXPECT_EQ(reported.count(), 0) << "setting a row up reports nothing";
    // The settings list in its order after the empty entry.
    row.selectField(BRSearchCriteriaData::kSettings);
    QStringList texts;
    for (int i = 0; i < row.valueComboBox()->count(); ++i)
        texts << row.valueComboBox()->itemText(i);
    EXPECT_EQ(texts, QStringList({"", "None", "Any", "Develop", "Effects", "Portrait", "Crop", "Retouching",
                                  "Local Adjustments", "Text"}));
    // Each settings entry asks for its own bit; "Develop" is not "Any".
    for (int32_t bit : {0, 2, 4, 8, 16, 32, 64, 128, 256, 512}) {
        row.setCriteria(BRSearchCriteriaData::kSettings, bit);
        VXExploreSearchParams q;
        ASSERT_TRUE(row.criterionForSearch(q));
        EXPECT_EQ(q.ndeSettings, bit);
    }
    // Published passes the service, the empty entry no criterion.
    for (int32_t service : {-1, 0, 1}) {
        row.setCriteria(BRSearchCriteriaData::kPublished, service);
        VXExploreSearchParams q;
        ASSERT_TRUE(row.criterionForSearch(q));
        EXPECT_EQ(q.publishedToService, service);
    }
    // Object type left empty adds nothing; "Video" asks for videos.
    row.selectField(BRSearchCriteriaData::kObjectType);
    VXExploreSearchParams p;
    row.criterionForSearch(p);
    EXPECT_TRUE(p.itemTypes.isEmpty());
    row.setCriteria(BRSearchCriteriaData::kObjectType, int32_t(7));
    row.criterionForSearch(p);
    EXPECT_EQ(p.itemTypes, QList<int32_t>({7}));
    // The user's choice of an option reports at once.
    reported.clear();
    row.valueComboBox()->setCurrentIndex(1);
    EXPECT_EQ(reported.count(), 1);
}

TEST_F(CriteriaRow, NumbersReportOnceSettled) {
    row.selectField(BRSearchCriteriaData::kHeight);
    reported.clear();
    TessolDoubleLineEdit* number = row.valueNumberEdit();
    number->setText("12");
    emit number->textEdited("12");
    ASSERT_TRUE(settle(row.numberTimer()));
    EXPECT_EQ(reported.count(), 1);
    VXExploreSearchParams p;
    ASSERT_TRUE(row.criterionForSearch(p));
    EXPECT_EQ(p.height, 12);
}

TEST(BRKeywordValidator, TakesKeywordsAndTheirBeginningsAndFlashesARefusal) {
    QStringListModel model(QStringList({"Animals > Dogs", "Beach"}));
    QLineEdit edit;
    edit.setStyleSheet("color: blue");
    auto* validator = new BRKeywordValidator(&model, &edit);
    edit.setValidator(validator);
    struct Case {
        const char* input;
        QValidator::State state;
    };
    const Case cases[] = {{"", QValidator::Intermediate},
                          {"Animals > Dogs", QValidator::Acceptable},
                          {"animals > dogs", QValidator::Acceptable},
                          {"Anim", QValidator::Intermediate},
                          {"Animals > Dogsx", QValidator::Invalid},
                          {"Dogs", QValidator::Invalid},
                          {"Beach ", QValidator::Invalid},
                          {"two\nlines", QValidator::Invalid},
                          {"tab\there", QValidator::Invalid}};
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.input);
        int pos = 0;
        EXPECT_EQ(validator->validate(text, pos), c.state) << c.input;
    }
    // Typed: the refused keystroke never gets in, the field flashes red and
    // its own style comes back.
    edit.clear();
    edit.setStyleSheet("color: blue");
    // A text set by the program is not told off.
    edit.setText("Bex");
    EXPECT_EQ(edit.styleSheet(), "color: blue");
    edit.clear();
    edit.show();
    QApplication::setActiveWindow(&edit);
    edit.setFocus();
    ASSERT_TRUE(pumpUntil([&] { return edit.hasFocus(); }, 2000));
    QTest::keyClicks(&edit, "Bex");
    EXPECT_EQ(edit.text(), "Be");
    EXPECT_TRUE(edit.styleSheet().contains("rgba(250, 48, 28, 255)")) << edit.styleSheet().toStdString();
    EXPECT_TRUE(pumpUntil([&] { return edit.styleSheet() == "color: blue"; }, 2000));
    QString text = "  beach ";
    validator->fixup(text);
    EXPECT_EQ(text, "Beach");
    // Without a model only control characters are refused.
    BRKeywordValidator open(nullptr);
    QString free = "anything";
    int pos = 0;
    EXPECT_EQ(open.validate(free, pos), QValidator::Acceptable);
}

TEST(BRFilterPane, RowsAreCappedAtEightAndTheLastOneStays) {
    BRFilterPane pane;
    pane.initialize(nullptr);
    auto* add = pane.formWidget<QPushButton>("addButton");
    for (int i = 1; i < BRFilterPane::kMaxCriteriaRows; ++i)
        pane.onAddCriteriaButtonclicked();
    EXPECT_EQ(pane.criteriaRows().size(), 8);
    EXPECT_FALSE(add->isEnabledTo(&pane));
    pane.onAddCriteriaButtonclicked();
    EXPECT_EQ(pane.criteriaRows().size(), 8);
    QSignalSpy changed(&pane, &BRFilterPane::paramsChanged);
    pane.onRemoveCriteriaEditor(pane.criteriaRows().last());
    EXPECT_EQ(pane.criteriaRows().size(), 7);
    EXPECT_TRUE(add->isEnabledTo(&pane));
    EXPECT_EQ(changed.count(), 1);
    // A row the pane does not hold is ignored.
    BRFilterSearchCriteriaEditor stranger;
    pane.onRemoveCriteriaEditor(&stranger);
    EXPECT_EQ(changed.count(), 1);
    while (pane.criteriaRows().size() > 1)
        pane.onRemoveCriteriaEditor(pane.criteriaRows().first());
    BRFilterSearchCriteriaEditor* last = pane.criteriaRows().first();
    last->setCriteria(BRSearchCriteriaData::kFileName, QString("IMG"));
    pane.onRemoveCriteriaEditor(last);
    ASSERT_EQ(pane.criteriaRows().size(), 1);
    EXPECT_EQ(pane.criteriaRows().first(), last);
    EXPECT_EQ(last->currentField(), BRSearchCriteriaData::kEverything);
    EXPECT_TRUE(last->valueText().isEmpty());
}

TEST(BRFilterPane, ARowsSettledTextNotifiesThePane) {
    BRFilterPane pane;
    pane.initialize(nullptr);
    pane.setOnOffChecked(true);
    pane.show();
    QSignalSpy changed(&pane, &BRFilterPane::paramsChanged);
    BRFilterSearchCriteriaEditor* row = pane.criteriaRows().first();
    row->valueLineEdit()->setText("d");
    ASSERT_TRUE(settle(row->textTimer()));
    EXPECT_EQ(changed.count(), 0);
    row->valueLineEdit()->setText("do");
    ASSERT_TRUE(settle(row->textTimer()));
    EXPECT_EQ(changed.count(), 1);
}

// ---------------------------------------------------------------- date range

TEST(BRDateRangeDialog, OkOnlyForDatesInOrder) {
    Messages messages;
    BRDateRangeDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Date Range");
    const QDateTime now = QDateTime::currentDateTime();
    dialog.setStartDate(now);
    dialog.setEndDate(now);
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "nothing changed yet";
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    struct Step {
        int startDays, endDays;
        bool ok;
    };
    const Step steps[] = {{2, 0, false}, {0, 0, true}, {-3, 0, true}, {1, -1, false}};
    int warnings = 0;
    for (const Step& s : steps) {
        dialog.startEdit()->setDateTime(now.addDays(s.startDays));
        dialog.endEdit()->setDateTime(now.addDays(s.endDays));
        EXPECT_EQ(dialog.okButton()->isEnabled(), s.ok) << s.startDays << " " << s.endDays;
        if (!s.ok) ++warnings;
    }
    ASSERT_GE(messages.shown.size(), warnings);
    EXPECT_EQ(messages.shown.first(), "Date Range Warning|The start date cannot be after the end date.");
    // Out of order: accept refuses even when called directly.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST(BRFilterPane, CustomDateRangeIsTakenOnlyWhenAcceptedInOrder) {
    Messages messages;
    BRFilterPane pane;
    pane.setOnOffChecked(true);
    auto* dates = pane.formWidget<QComboBox>("dateRangeComboBox");
    QSignalSpy changed(&pane, &BRFilterPane::paramsChanged);
    dates->setCurrentIndex(2);
    pane.dateRangeChangedSlot(2);
    EXPECT_EQ(changed.count(), 1);

    const QDateTime start(QDate(2024, 5, 1), QTime(0, 0));
    const QDateTime end(QDate(2024, 5, 31), QTime(23, 59));
    struct Case {
        const char* what;
        QDateTime start, end;
        int answer;
        bool taken;
    };
    const Case cases[] = {{"cancelled", start, end, QDialog::Rejected, false},
                          {"start after end", end, start, QDialog::Accepted, false},
                          {"in order", start, end, QDialog::Accepted, true}};
    for (const Case& c : cases) {
        changed.clear();
        pane.setDateRangeRunner([&c](BRDateRangeDialog& d) {
            d.startEdit()->setDateTime(c.start);
            d.endEdit()->setDateTime(c.end);
            if (c.answer == QDialog::Accepted) d.accept();
            return c.answer;
        });
        pane.onCalendarButtonClicked();
        EXPECT_EQ(changed.count(), c.taken ? 1 : 0) << c.what;
        EXPECT_EQ(dates->currentIndex(), c.taken ? BRFilterPane::kCustomDateIndex : 2) << c.what;
    }
    EXPECT_EQ(pane.customStart(), start);
    EXPECT_EQ(pane.customEnd(), end);
    const VXExploreSearchParams p = pane.quickFilterParams();
    EXPECT_EQ(p.captureDateStart, start);
    EXPECT_EQ(p.captureDateEnd, end);

    // Without a runner the dialog is answered through the seam (rejected
    // here): the list returns to its entry.
    pane.setDateRangeRunner({});
    {
        const QSignalBlocker block(dates);
        dates->setCurrentIndex(1);
    }
    pane.dateRangeChangedSlot(1);
    pane.onCalendarButtonClicked();
    EXPECT_EQ(dates->currentIndex(), 1);
}

// ---------------------------------------------------------------- bound search fields

TEST(BRBoundSearchEditWidgets, FieldsShareTheTextAndSearchFromTwoCharacters) {
    BRFilterPane pane;
    QLineEdit optionsBar;
    pane.initialize(&optionsBar);
    pane.boundSearchEdits()->addEdit(&optionsBar); // bound once only
    EXPECT_EQ(pane.boundSearchEdits()->edits().size(), 2);
    QLineEdit* own = pane.formWidget<QLineEdit>("textFilterLineEdit");
    ASSERT_TRUE(own);
    QSignalSpy changed(&pane, &BRFilterPane::paramsChanged);

    struct Step {
        QLineEdit* into;
        const char* text;
        int searches; // in total after the step
    };
    const Step steps[] = {{&optionsBar, "s", 0}, {&optionsBar, "su", 1}, {own, "sun", 2},
                          {own, "s", 3},         {&optionsBar, "", 3},   {own, "", 3}};
    for (const Step& s : steps) {
        s.into->setText(QString::fromLatin1(s.text));
        EXPECT_EQ(own->text(), s.text);
        EXPECT_EQ(optionsBar.text(), s.text);
        // Typing opens and switches on the pane.
        EXPECT_TRUE(pane.isEnabled());
        EXPECT_TRUE(pane.isOnOffChecked());
        EXPECT_TRUE(pane.formWidget<TessolAdvancedWidget>("filterAdv")->isExpanded());
        ASSERT_TRUE(settle(pane.textSearchTimer()));
        EXPECT_EQ(changed.count(), s.searches) << "after \"" << s.text << "\"";
        const VXExploreSearchParams p = pane.quickFilterParams();
        EXPECT_EQ(p.everything, QString(s.text).size() >= 2 ? QString(s.text) : QString());
    }
}

// ---------------------------------------------------------------- over a real catalog

class FilterPaneCatalog : public CatalogPhotos {
protected:
    int photoCount() const override { return 4; }
    void SetUp() override {
        CatalogPhotos::SetUp();
        if (HasFatalFailure()) return;
        struct Photo {
            int rating;
            const char* label;
            int flag;
            QStringList keywords;
            QStringList artists;
        };
        const Photo photos[] = {{5, "Red", 4, {"Animals|Dogs"}, {"Ann"}},
                                {3, "", 0, {"Animals|Cats"}, {"Bob"}},
                                {1, "Blue", 2, {"Beach"}, {"Ann"}},
                                {4, "Red", 0, {}, {}}};
        for (int i = 0; i < photoCount(); ++i) {
            const Photo& ph = photos[i];
            updateItem(keyOf(i), kVXExploreWriteProperties, [&](VXExploreBaseItem* item) {
                VXExploreMetadata m = item->metadata();
                m.rating = ph.rating;
                m.label = QString::fromLatin1(ph.label);
                m.userFlag = ph.flag;
                m.keywords = ph.keywords;
                m.artists = ph.artists;
                item->setMetadata(m);
            });
        }
        pane.initialize(nullptr);
        pane.setOnOffChecked(true);
        pane.show();
    }
    // The photos of the folder the pane's state finds, by index.
    QList<int> found() {
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        node.get()->setParent(mFolder);
        EXPECT_EQ(pane.fillSearchNode(node.get()), kVXNoErr);
        VXExploreResultView* view = nullptr;
        EXPECT_EQ(catalog()->searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
        VXExploreResultViewOwner owner(view);
        QList<int> out;
        for (int i = 0; i < photoCount(); ++i)
            if (view && view->contains(keyOf(i))) out << i;
        return out;
    }
    BRFilterPane pane;
};

TEST_F(FilterPaneCatalog, QuickFiltersAndCriteriaNarrowTheSearch) {
    EXPECT_EQ(found(), QList<int>({0, 1, 2, 3}));
    button(pane, "star4Button")->click();
    EXPECT_EQ(found(), QList<int>({0, 3}));
    button(pane, "colorRedButton")->click();
    EXPECT_EQ(found(), QList<int>({0, 3}));
    button(pane, "likeButton")->click();
    EXPECT_EQ(found(), QList<int>({0}));
    pane.resetFilters(false, false);
    button(pane, "colorNoneButton")->click();
    EXPECT_EQ(found(), QList<int>({1}));
    pane.resetFilters(false, false);

    // A keyword row in its shown form finds the photo and those below.
    BRFilterSearchCriteriaEditor* row = pane.criteriaRows().first();
    row->setCriteria(BRSearchCriteriaData::kKeyword, QString("Animals"));
    EXPECT_EQ(found(), QList<int>({0, 1}));
    row->setCriteria(BRSearchCriteriaData::kKeyword, QString("Animals > Dogs"));
    EXPECT_EQ(found(), QList<int>({0}));
    // Two rows: all or any.
    pane.onAddCriteriaButtonclicked();
    BRFilterSearchCriteriaEditor* second = pane.criteriaRows().last();
    second->setCriteria(BRSearchCriteriaData::kKeyword, QString("Beach"));
    EXPECT_EQ(found(), QList<int>());
    pane.formWidget<QComboBox>("searchOperationCombo")->setCurrentIndex(1);
    EXPECT_EQ(pane.matchOperation(), 2);
    EXPECT_EQ(found(), QList<int>({0, 2}));
    // Quick filters still hold beside "any" rows.
    button(pane, "star5Button")->click();
    EXPECT_EQ(found(), QList<int>({0}));
}

TEST_F(FilterPaneCatalog, CriteriaTextIsOnlyEverAValue) {
    BRFilterSearchCriteriaEditor* row = pane.criteriaRows().first();
    // Texts that would change a statement pasted into SQL find nothing and
    // fail nothing; LIKE wildcards are plain characters.
    const char* hostile[] = {"x' OR '1'='1", "%%", "__", "\"; DROP TABLE items; --"};
    for (int32_t field : {BRSearchCriteriaData::kFileName, BRSearchCriteriaData::kEverything,
                          BRSearchCriteriaData::kKeyword, BRSearchCriteriaData::kDescription}) {
        for (const char* text : hostile) {
            row->setCriteria(field, QString::fromLatin1(text));
            EXPECT_EQ(found(), QList<int>()) << field << " " << text;
        }
    }
    row->setCriteria(BRSearchCriteriaData::kFileName, QString("p0%"));
    EXPECT_EQ(found(), QList<int>());
    row->setCriteria(BRSearchCriteriaData::kFileName, QString("p2"));
    EXPECT_EQ(found(), QList<int>({2}));
    // One character never searches.
    row->setCriteria(BRSearchCriteriaData::kFileName, QString("2"));
    EXPECT_EQ(found(), QList<int>({0, 1, 2, 3}));
    // The catalog still answers.
    row->setCriteria(BRSearchCriteriaData::kEverything, QString());
    EXPECT_EQ(found(), QList<int>({0, 1, 2, 3}));
}

TEST_F(FilterPaneCatalog, ANodesOwnCriteriaStillHold) {
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    node.get()->setParent(mFolder);
    VXExploreSearchParams own;
    own.setLabels({"Red"});
    node.get()->setLeftParams(own);
    button(pane, "likeButton")->click();
    ASSERT_EQ(pane.fillSearchNode(node.get()), kVXNoErr);
    VXExploreResultView* view = nullptr;
    ASSERT_EQ(catalog()->searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
    VXExploreResultViewOwner owner(view);
    EXPECT_EQ(view->keys(), QList<VXExploreKey>({keyOf(0)}));
    // The stored form keeps the nested search.
    VXExploreSearchNodeOwner copy(new VXExploreSearchNode());
    ASSERT_EQ(copy.get()->loadJson(node.get()->createData()), kVXNoErr);
    EXPECT_TRUE(*copy.get() == *node.get());
}

TEST_F(FilterPaneCatalog, OptionListsComeFromTheCatalog) {
    pane.formWidget<TessolAdvancedWidget>("filterAdv")->setExpanded(true);
    BRFilterSearchCriteriaEditor* row = pane.criteriaRows().first();
    row->selectField(BRSearchCriteriaData::kAuthor);
    QStringList authors;
    for (int i = 0; i < row->valueComboBox()->count(); ++i)
        authors << row->valueComboBox()->itemText(i);
    EXPECT_EQ(authors, QStringList({"", "Ann", "Bob"}));
    row->valueComboBox()->setCurrentIndex(2);
    EXPECT_EQ(found(), QList<int>({1}));

    // The keyword completer offers every level in its shown form, and
    // while its list is open the row reports nothing.
    row->selectField(BRSearchCriteriaData::kKeyword);
    ASSERT_TRUE(row->completer());
    auto* model = qobject_cast<QStringListModel*>(row->completer()->model());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->stringList(), QStringList({"Animals", "Animals > Cats", "Animals > Dogs", "Beach"}));
    QSignalSpy reported(row, &BRFilterSearchCriteriaEditor::criteriaChanged);
    row->valueLineEdit()->setText("Anim");
    row->completer()->complete();
    if (row->completer()->popup()->isVisible()) {
        scalora_test::pumpFor(2000);
        EXPECT_EQ(reported.count(), 0) << "reported while the completion list is open";
        row->completer()->popup()->hide();
    }
    ASSERT_TRUE(settle(row->textTimer()));
    EXPECT_EQ(reported.count(), 1);
}

// The keyword field as a hand types it, its completion list opening on the
// way: every letter of a keyword the catalog holds stays, including one
// the catalog took in after the field was first shown.
TEST_F(FilterPaneCatalog, TheKeywordFieldKeepsEveryTypedLetter) {
    pane.formWidget<TessolAdvancedWidget>("filterAdv")->setExpanded(true);
    BRFilterSearchCriteriaEditor* row = pane.criteriaRows().first();
    row->selectField(BRSearchCriteriaData::kKeyword);
    QLineEdit* edit = row->valueLineEdit();
    ASSERT_TRUE(edit);
    auto type = [&](const char* text) {
        edit->clear();
        QApplication::setActiveWindow(&pane);
        edit->setFocus();
        EXPECT_TRUE(pumpUntil([&] { return edit->hasFocus(); }, 2000));
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : edit, text);
        if (row->completer() && row->completer()->popup()) row->completer()->popup()->hide();
        return edit->text();
    };
    EXPECT_EQ(type("Animals"), "Animals");
    EXPECT_EQ(type("Beach"), "Beach");
    // A keyword that came in later: the field knows it.
    updateItem(keyOf(3), kVXExploreWriteProperties, [&](VXExploreBaseItem* item) {
        VXExploreMetadata m = item->metadata();
        m.keywords = QStringList{"Nature"};
        item->setMetadata(m);
    });
    EXPECT_EQ(type("Nature"), "Nature");
    // What no keyword begins with is still refused.
    EXPECT_EQ(type("Beq"), "Be");
}

TEST_F(FilterPaneCatalog, ScopesOfferTheCatalogedFoldersAndAreRemembered) {
    auto* scope = pane.formWidget<QComboBox>("mSearchTypeComboBox");
    ASSERT_TRUE(scope);
    // The folder becomes a cataloged root after the pane was made; the
    // catalog's change message rebuilds the list.
    updateItem(mFolder, kVXExploreWriteFolder,
               [](VXExploreBaseItem* item) { static_cast<VXExploreFolder*>(item)->setCatalog(true); });
    EXPECT_EQ(pane.comboIndexForCatalogedFolderKey(mFolder), -1);
    pane.onUpdateFilterSearchTypeSlot();
    const int folder = pane.comboIndexForCatalogedFolderKey(mFolder);
    ASSERT_GT(folder, 1) << "the photos' folder is a cataloged root";
    EXPECT_EQ(scope->itemText(0), "Filter Current Photos");
    EXPECT_EQ(scope->itemText(1), "Search Cataloged Folders");
    EXPECT_EQ(scope->itemText(folder), "Search photos");
    EXPECT_EQ(pane.comboIndexForCatalogedFolderKey(keyOf(0)), -1);

    QSignalSpy changed(&pane, &BRFilterPane::paramsChanged);
    scope->setCurrentIndex(folder);
    emit scope->activated(folder);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(pane.filterPerspective(), kBRFilterPerspectiveSearch);
    EXPECT_EQ(scope->toolTip(), "Search photos in this catalog");
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    EXPECT_FALSE(pane.fillViewFilterNode(node.get()));
    ASSERT_TRUE(pane.fillCatalogSearchNode(node.get()));
    EXPECT_EQ(node.get()->parents(), QList<VXExploreKey>({mFolder}));
    EXPECT_TRUE(node.get()->catalog());

    // A new pane takes the remembered scope with its first reset, and only
    // then: later resets go back to the current view.
    BRFilterPane next;
    next.initialize(nullptr);
    auto* nextScope = next.formWidget<QComboBox>("mSearchTypeComboBox");
    next.viewOpenedSlot(2, mFolder);
    EXPECT_EQ(nextScope->currentIndex(), folder);
    // The same location again does not reset; another one does.
    next.viewOpenedSlot(2, mFolder);
    EXPECT_EQ(nextScope->currentIndex(), folder);
    next.viewOpenedSlot(2, keyOf(0));
    EXPECT_EQ(nextScope->currentIndex(), 0);
    EXPECT_EQ(nextScope->toolTip(), "Filter photos in the current view");

    // The first open of a program's run as the controller makes it: its
    // own reset, then the pane is told of the location. The remembered
    // scope survives both; the next location's open goes back.
    BRFilterPane started;
    started.initialize(nullptr);
    auto* startedScope = started.formWidget<QComboBox>("mSearchTypeComboBox");
    for (const VXExploreKey& location : {keyOf(1), keyOf(2)}) {
        started.resetFilters(false, false);
        started.viewOpenedSlot(2, location);
        EXPECT_EQ(startedScope->currentIndex(), location == keyOf(1) ? folder : 0);
    }
}

// The keyword list's search: the pane opens switched on, searches the
// cataloged folders (not remembered) with one Keyword row per keyword, even
// beyond the eight rows a user can add; the photos found carry the keyword;
// a rename follows in the first row only.
TEST_F(FilterPaneCatalog, AKeywordSearchShowsTheCatalogedPhotosCarryingIt) {
    updateItem(mFolder, kVXExploreWriteFolder,
               [](VXExploreBaseItem* item) { static_cast<VXExploreFolder*>(item)->setCatalog(true); });
    pane.onUpdateFilterSearchTypeSlot();
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setFilterPaneSearchType(0);
    pane.setOnOffChecked(false);
    pane.onOffChangedSlot(false);
    pane.setRatingFilter(true, 5);
    ASSERT_FALSE(pane.isEnabled());

    QSignalSpy changed(&pane, &BRFilterPane::paramsChanged);
    pane.onSearchForKeywords({"Animals|Dogs|"});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(pane.isEnabled());
    EXPECT_TRUE(pane.isExpanded());
    EXPECT_EQ(pane.rating(), 0) << "the quick filters are reset";
    EXPECT_EQ(pane.currentScope(), "Search Cataloged Folders");
    EXPECT_EQ(settings->filterPaneSearchType(), 0) << "the keyword search's scope is not remembered";
    EXPECT_EQ(pane.filterPerspective(), kBRFilterPerspectiveSearch);
    EXPECT_TRUE(pane.isStyleModified());
    ASSERT_EQ(pane.criteriaRows().size(), 1);
    EXPECT_EQ(pane.criteriaRows().first()->currentField(), BRSearchCriteriaData::kKeyword);
    EXPECT_EQ(pane.criteriaRows().first()->valueText(), "Animals > Dogs");
    {
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        ASSERT_TRUE(pane.fillCatalogSearchNode(node.get()));
        VXExploreResultView* view = nullptr;
        ASSERT_EQ(catalog()->searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
        VXExploreResultViewOwner owner(view);
        ASSERT_TRUE(view);
        for (int i = 0; i < photoCount(); ++i)
            EXPECT_EQ(view->contains(keyOf(i)), i == 0) << i;
    }

    // A photo whose keyword path came from its file (the flat list holds
    // only the last level) is found by the path and by its top level.
    updateItem(keyOf(2), kVXExploreWriteProperties, [](VXExploreBaseItem* item) {
        VXExploreMetadata m = item->metadata();
        m.keywords = QStringList{"Owl"};
        m.hierarchicalKeywords = QStringList{"Birds|Owl"};
        item->setMetadata(m);
    });
    for (const char* wanted : {"Birds|Owl", "Birds|", "birds"}) {
        SCOPED_TRACE(wanted);
        pane.onSearchForKeywords({QString::fromLatin1(wanted)});
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        ASSERT_TRUE(pane.fillCatalogSearchNode(node.get()));
        VXExploreResultView* view = nullptr;
        ASSERT_EQ(catalog()->searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
        VXExploreResultViewOwner owner(view);
        ASSERT_TRUE(view);
        for (int i = 0; i < photoCount(); ++i)
            EXPECT_EQ(view->contains(keyOf(i)), i == 2) << i;
    }
    pane.onSearchForKeywords({"Animals|Dogs|"});

    // A rename of the first row's keyword follows; of another, nothing.
    changed.clear();
    pane.onUpdateKeywordSearch("Animals|Cats|", "Animals|Kittens|");
    EXPECT_EQ(changed.count(), 0);
    pane.onUpdateKeywordSearch("Animals|Dogs|", "Animals|Hounds|");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(pane.criteriaRows().first()->valueText(), "Animals > Hounds");

    // Ten keywords: ten rows, and the add button stays off.
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QString("Tag%1").arg(i);
    pane.onSearchForKeywords(ten);
    ASSERT_EQ(pane.criteriaRows().size(), 10);
    EXPECT_EQ(pane.criteriaRows().at(9)->valueText(), "Tag9");
    EXPECT_FALSE(pane.formWidget<QWidget>("addButton")->isEnabled());
}

// The remembered folder scope when the pane's first reset comes before the
// catalog lists its folders (the start of the program): selected once the
// folder is listed, unless a scope was chosen meanwhile; a folder never
// listed leaves the scope as it is.
TEST_F(FilterPaneCatalog, TheRememberedFolderScopeWaitsForItsFolderToBeListed) {
    // The fixture's folder is not listed as cataloged yet.
    updateItem(mFolder, kVXExploreWriteFolder,
               [](VXExploreBaseItem* item) { static_cast<VXExploreFolder*>(item)->setCatalog(false); });
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setFilterPaneSearchType(10000);
    settings->setFilterPaneCatalogFolderKey(mFolder);
    BRFilterPane waiting;
    waiting.initialize(nullptr);
    BRFilterPane chosen;
    chosen.initialize(nullptr);
    for (BRFilterPane* p : {&waiting, &chosen})
        p->viewOpenedSlot(2, keyOf(0));
    auto* waitingScope = waiting.formWidget<QComboBox>("mSearchTypeComboBox");
    auto* chosenScope = chosen.formWidget<QComboBox>("mSearchTypeComboBox");
    EXPECT_EQ(waitingScope->currentIndex(), 0) << "the folder is no cataloged root yet";
    // The user picks a scope in one pane before the folder is listed.
    ASSERT_TRUE(chosen.chooseScope("Search Cataloged Folders"));
    settings->setFilterPaneSearchType(10000);
    settings->setFilterPaneCatalogFolderKey(mFolder);

    updateItem(mFolder, kVXExploreWriteFolder,
               [](VXExploreBaseItem* item) { static_cast<VXExploreFolder*>(item)->setCatalog(true); });
    QSignalSpy changed(&waiting, &BRFilterPane::paramsChanged);
    waiting.onUpdateFilterSearchTypeSlot();
    chosen.onUpdateFilterSearchTypeSlot();
    const int folder = waiting.comboIndexForCatalogedFolderKey(mFolder);
    ASSERT_GT(folder, 1);
    EXPECT_EQ(waitingScope->currentIndex(), folder);
    EXPECT_EQ(waitingScope->toolTip(), "Search photos in this catalog");
    EXPECT_EQ(changed.count(), 0) << "a restore notifies nobody";
    EXPECT_EQ(chosenScope->currentText(), "Search Cataloged Folders");
    // Once: later resets go back to the current view.
    waiting.viewOpenedSlot(2, keyOf(1));
    EXPECT_EQ(waitingScope->currentIndex(), 0);
    waiting.onUpdateFilterSearchTypeSlot();
    EXPECT_EQ(waitingScope->currentIndex(), 0);

    // A remembered folder that is not cataloged: the scope stays.
    settings->setFilterPaneCatalogFolderKey(keyOf(2));
    BRFilterPane gone;
    gone.initialize(nullptr);
    gone.viewOpenedSlot(2, keyOf(0));
    gone.onUpdateFilterSearchTypeSlot();
    EXPECT_EQ(gone.formWidget<QComboBox>("mSearchTypeComboBox")->currentIndex(), 0);
}

TEST_F(FilterPaneCatalog, TheStateBecomesAStoredSearchAndComesBackForEveryScope) {
    updateItem(mFolder, kVXExploreWriteFolder,
               [](VXExploreBaseItem* item) { static_cast<VXExploreFolder*>(item)->setCatalog(true); });
    pane.onUpdateFilterSearchTypeSlot();
    // Quick filters, two rows of match any and a text.
    pane.setRatingFilter(true, 3);
    pane.toggleLabelFilter(true, "Red");
    pane.toggleUserFlagFilter(true, BRFilterPane::kFlagLiked);
    pane.criteriaRows().first()->setCriteria(BRSearchCriteriaData::kCamera, QString("Body One"));
    pane.addCriteriaRow()->setCriteria(BRSearchCriteriaData::kKeyword, QString("Animals > Dogs"));
    pane.formWidget<QComboBox>("searchOperationCombo")->setCurrentIndex(1);
    for (const QString& scope : pane.scopeEntries()) {
        SCOPED_TRACE(scope.toStdString());
        ASSERT_TRUE(pane.chooseScope(scope));
        const QString first = pane.searchNodeJson();
        ASSERT_FALSE(first.isEmpty());
        BRFilterPane other;
        other.initialize(nullptr);
        QSignalSpy changed(&other, &BRFilterPane::paramsChanged);
        ASSERT_EQ(other.loadSearchNodeJson(first), kVXNoErr);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(other.currentScope(), scope);
        // The state the accessors report is the one the buttons show.
        EXPECT_EQ(other.rating(), 3);
        EXPECT_EQ(other.labelList(), QStringList{"Red"});
        EXPECT_EQ(other.userFlagList(), QList<int32_t>{BRFilterPane::kFlagLiked});
        EXPECT_EQ(other.criteriaRows().size(), 2);
        // Written again: the same node.
        EXPECT_EQ(other.searchNodeJson().toStdString(), first.toStdString());
    }
    // A node whose own parameters hold a text: the text field and an
    // "Everything" row; a node without criteria: no row.
    VXExploreSearchNodeOwner text(new VXExploreSearchNode());
    text.get()->leftParams().everything = "beach";
    BRFilterPane loaded;
    loaded.initialize(nullptr);
    ASSERT_EQ(loaded.loadSearchNode(text.get()), kVXNoErr);
    EXPECT_EQ(loaded.searchText(), "beach");
    ASSERT_EQ(loaded.criteriaRows().size(), 1);
    EXPECT_EQ(loaded.criteriaRows().first()->currentField(), BRSearchCriteriaData::kEverything);
    VXExploreSearchNodeOwner empty(new VXExploreSearchNode());
    ASSERT_EQ(loaded.loadSearchNode(empty.get()), kVXNoErr);
    EXPECT_TRUE(loaded.criteriaRows().isEmpty());
    // Stored searches from outside: refused with a code, the pane as it was.
    scalora_test::LogCapture log;
    ASSERT_EQ(loaded.loadSearchNodeJson(pane.searchNodeJson()), kVXNoErr);
    const QString before = loaded.searchNodeJson();
    for (const char* bad : {R"({"version": 2, "node": {"params": {"rating": [3, 1]}}})",
                            R"({"version": 2, "node": {"params": {"dateRangeType": 9}}})",
                            R"({"version": 2, "node": {"params": {"width": [-5, 4]}}})", "[]"})
        EXPECT_EQ(loaded.loadSearchNodeJson(QString::fromLatin1(bad)), kVXErrBadArgument) << bad;
    QByteArray deep = R"({"params": {}})";
    for (int i = 0; i < 80; ++i)
        deep = R"({"params": {}, "operation": 1, "right": )" + deep + "}";
    EXPECT_EQ(loaded.loadSearchNodeJson(QString::fromUtf8(R"({"version": 2, "node": )" + deep + "}")),
              kVXErrBadArgument);
    EXPECT_EQ(loaded.searchNodeJson(), before);
}

// The pane as it shows in the browse module's panel, saved when a folder
// for screenshots is given.
TEST_F(FilterPaneCatalog, Screenshot) {
    const QString folder = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "SCALORA_SCREENSHOT_DIR not set";
    TessolPane wrapper;
    pane.formWidget<TessolAdvancedWidget>("filterAdv")->setExpanded(true);
    button(pane, "star3Button")->click();
    button(pane, "colorRedButton")->click();
    button(pane, "likeButton")->click();
    pane.onAddCriteriaButtonclicked();
    pane.criteriaRows().first()->setCriteria(BRSearchCriteriaData::kKeyword, QString("Animals > Dogs"));
    pane.criteriaRows().last()->setCriteria(BRSearchCriteriaData::kWidth, int32_t(1024));
    pane.formWidget<QLineEdit>("textFilterLineEdit")->setText("beach");
    wrapper.setBody(&pane);
    wrapper.resize(300, 360);
    wrapper.show();
    scalora_test::pumpFor(200);
    QDir().mkpath(folder);
    EXPECT_TRUE(wrapper.grab().save(folder + "/filter-pane.png"));
    pane.setParent(nullptr);
}
