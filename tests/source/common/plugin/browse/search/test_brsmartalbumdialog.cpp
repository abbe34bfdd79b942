// The "Smart Album" dialog, its rule rows and its two panels, offscreen:
// the name checks and their messages, what OK writes into the album, the
// stars and comparison, the date range, the rows' "+" and "-" rules and
// the loading of stored criteria.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QCompleter>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>

#include "brsmartalbumdialog.h"
#include "brsmartalbumfieldeditor.h"
#include "brsmartalbumpanels.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

using Field = BRSearchCriteriaData;

// Every message box is answered Ok and remembered; the date-range dialog
// is answered as told.
class DialogAnswers {
public:
    // Installs one responder for the whole seam, and it captures `this`. So the object must stay
    // in place while a dialog may open, and tests declare it before the dialog so that it goes
    // last. `dialogAnswer` is returned for any request whose kind is not "message".
    explicit DialogAnswers(int dialogAnswer = QDialog::Rejected) {
        TessolDialogSeam::setResponder([this, dialogAnswer](const TessolDialogRequest& r) {
            if (r.kind == QLatin1String("message")) {
                // Title and text go into one string joined by a bar, so a test can compare a box
                // with a single literal such as "Missing search criteria|...".
                shown << r.title + "|" + r.text;
                return int(QMessageBox::Ok);
            }
            return dialogAnswer;
        });
    }
    // Takes the responder out again. Left in place, it would write into `shown` of a destroyed
    // object at the next message box.
    ~DialogAnswers() { TessolDialogSeam::setResponder({}); }
    QStringList shown;
};

// The ids come in the order of `rows()`, unsorted, so comparing the result also checks the order
// of the rows.
QList<int32_t> fieldsOf(const BRSmartAlbumSearchFieldsPanel* panel) {
    QList<int32_t> out;
    for (BRSmartAlbumFieldEditor* row : panel->rows())
        out << row->currentFieldId();
    return out;
}

// The rules as the test route's answer gives them: [field, value] pairs.
QVariant rules(std::initializer_list<std::pair<int32_t, QVariant>> pairs) {
    QVariantList out;
    // The QVariant around each pair matters: appending a bare QVariantList to a QVariantList adds
    // its elements one by one. Two pairs must give two entries of [field, value], not a flat list
    // of four.
    for (const auto& [field, value] : pairs)
        out.append(QVariant(QVariantList{field, value}));
    return out;
}

// Searches the whole tree below the dialog by object name and gives null when there is no match.
// Callers click the result at once, so a renamed button crashes the test rather than failing an
// expectation.
QAbstractButton* button(QWidget* dialog, const QString& name) {
    return dialog->findChild<QAbstractButton*>(name);
}

// Builds an album whose criteria are `p`. The caller receives a reference it must give up, with
// `Release()` or by putting the album in a VXRefOwner.
VXExploreSmartAlbum* smartAlbum(const QString& name, const VXExploreSearchParams& p) {
    auto* album = static_cast<VXExploreSmartAlbum*>(VXExploreBaseItem::create(kVXExploreItemSmartAlbum));
    album->setName(name);
    VXRefOwner<VXExploreSearchNode> node(new VXExploreSearchNode());
    node->setLeftParams(p);
    album->setSearchNode(node.get());
    return album;
}

// kClose presses neither button; it is for a `during` that submits the dialog itself.
enum class Then { kOk, kCancel, kClose };

// Runs the dialog over the album; `during` acts while it is open, then OK
// is pressed, or Cancel, or the dialog just goes.
bool runDialog(BRSmartAlbumDialog& dialog, VXExploreSmartAlbum*& album, const std::function<void()>& during,
               Then then = Then::kOk) {
    // The timer has to be set before the dialog opens, because execForSmartAlbum does not return
    // until the dialog is closed. It fires once the event loop runs. `during` can be captured by
    // reference since this frame lives until then, and the dialog as context object drops the call
    // if the dialog dies first.
    QTimer::singleShot(0, &dialog, [&, then] {
        during();
        // `during` may already have closed the dialog, for example with the Return key. Going on
        // would press OK or Cancel a second time.
        if (!dialog.isVisible()) return;
        if (then == Then::kCancel)
            dialog.cancel();
        else if (then == Then::kOk)
            dialog.ok();
        // A refused OK leaves the dialog open: it goes all the same.
        if (dialog.isVisible()) dialog.reject();
    });
    // The pointer is passed by reference. With null, an accepted OK puts a new album there for the
    // caller to release; an existing album is changed in place.
    return dialog.execForSmartAlbum(album);
}

} // namespace

TEST(BRSmartAlbumDialog, OkWritesTheNameRatingsLabelsAndRulesIntoANewAlbum) {
    DialogAnswers messages;
    BRSmartAlbumDialog dialog;
    // The dialog asks this function whether a typed name is free. Answering true keeps name
    // clashes out of this test.
    dialog.mIsUniqueNameFunc = [](const QString&) { return true; };
    VXExploreSmartAlbum* album = nullptr;
    const bool accepted = runDialog(dialog, album, [&] {
        dialog.nameEdit()->setText("Keepers");
        EXPECT_TRUE(dialog.answerField("stars", 4));
        button(&dialog, "colorRedButton")->click();
        button(&dialog, "likeButton")->click();
        EXPECT_TRUE(dialog.answerField("rules", rules({{Field::kCamera, "Body One"},
                                                       {Field::kKeyword, "Animals > Dogs"},
                                                       {Field::kWidth, 2000}})));
    });
    ASSERT_TRUE(accepted);
    ASSERT_NE(album, nullptr);
    // Takes over the new album's reference, so it is given up even when a later ASSERT leaves the
    // test early.
    VXRefOwner<VXExploreSmartAlbum> owned(album);
    EXPECT_EQ(album->name(), "Keepers");
    VXRefOwner<VXExploreSearchNode> node(album->searchNode());
    ASSERT_TRUE(node);
    const VXExploreSearchParams& p = node->getLeftParams();
    EXPECT_TRUE(p.hasRating);
    EXPECT_EQ(p.rating, 4);
    // No comparison was picked above, so this is the one a new dialog starts with.
    EXPECT_EQ(p.ratingCompare, kVXExploreCompareGreaterOrEqual);
    EXPECT_EQ(p.labels, QStringList{"Red"});
    EXPECT_EQ(p.userFlags, QList<int32_t>{4});
    EXPECT_EQ(p.camera, "Body One");
    // The rule was typed in its display form, "Animals > Dogs"; the album stores the levels joined
    // by a bar.
    EXPECT_EQ(p.hierarchicalKeywords, QStringList{"Animals|Dogs"});
    EXPECT_EQ(p.width, 2000);
    // No Object Type rule was given, so the three kinds are written out. Loading goes the other
    // way: a list of three kinds shows no Object Type row. QList equality makes the order count
    // too.
    EXPECT_EQ(p.itemTypes, QList<int32_t>({kVXExploreItemPhoto, kVXExploreItemVersion, kVXExploreItemVideo}));
    EXPECT_TRUE(p.catalog);
    // The stored type is not the row of the combo box. "All Time" is row 0 and stores 4, while
    // "Created Last 7 Days" is row 2 and stores 1.
    EXPECT_EQ(p.dateRangeType, 4); // "All Time"
    EXPECT_FALSE(p.captureDateStart.isValid());
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("; ").toStdString();
}

TEST(BRSmartAlbumDialog, NamesAndEmptyCriteriaAreRefusedWithTheDialogOpen) {
    struct Case {
        const char* what;
        const char* original; // the album's name, null for a new album
        const char* typed;
        bool withCriterion;
        bool accepted;
        int checks; // how often the name check was asked
        // In the "title|text" form that DialogAnswers records; null means that no box may appear.
        const char* message;
    };
    // The counts pin the order of the checks in OK. An empty name stops before the name check (0
    // calls). An unchanged name skips it. The criteria come after it, so the last case has asked
    // once before it is refused. "taken" differs from "Taken" by case, so it is asked about, and
    // the function below lets it through.
    const Case cases[] = {
        {"empty name: a beep, no message", nullptr, "", true, false, 0, nullptr},
        {"taken name", nullptr, "Taken", true, false, 1,
         "Duplicate Album Name|An album named 'Taken' already exists."},
        {"free name", nullptr, "Fresh", true, true, 1, nullptr},
        {"the album's own name never asks", "Taken", "Taken", true, true, 0, nullptr},
        {"a change of case asks", "Taken", "taken", true, true, 1, nullptr},
        {"only an empty Aperture row", nullptr, "Fresh", false, false, 1,
         "Missing search criteria|Please enter at least one search criteria."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each round starts with an empty `shown`. The old one has cleared its
        // responder by then, since it is destroyed at the end of its round.
        DialogAnswers messages;
        BRSmartAlbumDialog dialog;
        int checks = 0;
        dialog.mIsUniqueNameFunc = [&](const QString& name) {
            ++checks;
            return name != "Taken";
        };
        VXExploreSearchParams stored;
        stored.camera = "Body Two";
        VXExploreSmartAlbum* album = c.original ? smartAlbum(c.original, stored) : nullptr;
        const QByteArray before = album ? album->query().toUtf8() : QByteArray();
        const bool accepted = runDialog(
            dialog, album,
            [&] {
                dialog.nameEdit()->setText(QString::fromUtf8(c.typed));
                // Reset clears the name as well, so the other branch types it again after the
                // reset. Otherwise the refusal would be for the empty name and not for the missing
                // criteria.
                if (c.withCriterion)
                    dialog.answerField("rules", rules({{Field::kISO, "ISO 200"}}));
                else
                    dialog.answerField("reset", true), dialog.nameEdit()->setText(QString::fromUtf8(c.typed));
                // Return acts as OK: a refused name keeps the dialog open.
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                // sendEvent delivers the key before it returns, so the outcome can be checked on
                // the next line. It does not take ownership, which is why the event may live on
                // the stack.
                QCoreApplication::sendEvent(&dialog, &enter);
                // This is where a refusal shows. After it, runDialog closes a dialog that is still
                // open with `reject()`, so the returned false alone would not tell a refused OK
                // from a closed dialog.
                EXPECT_EQ(dialog.isVisible(), !c.accepted);
            },
            Then::kClose);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(checks, c.checks);
        // The whole list is compared, so a second box after the expected one fails as well.
        EXPECT_EQ(messages.shown, c.message ? QStringList{c.message} : QStringList());
        if (!c.accepted && c.original) {
            ASSERT_NE(album, nullptr);
            EXPECT_EQ(album->query().toUtf8(), before);
        }
        // Covers both the album made by `smartAlbum` and one created by OK; a refused new album
        // leaves nothing to release.
        if (album) album->Release();
    }
}

TEST(BRSmartAlbumDialog, CancelLeavesTheAlbumAsItWasAndResetLeavesOneApertureRow) {
    DialogAnswers messages;
    VXExploreSearchParams stored;
    stored.setRating(2, kVXExploreCompareEqual);
    stored.addHierarchicalKeyword("Travel");
    stored.lens = "Lens 50";
    VXRefOwner<VXExploreSmartAlbum> album(smartAlbum("Trips", stored));
    // The query text serves as a snapshot of the stored criteria, to compare after Cancel.
    const QString query = album->query();
    {
        BRSmartAlbumDialog dialog;
        dialog.mIsUniqueNameFunc = [](const QString&) { return true; };
        // runDialog wants a pointer it can change, so it gets a plain copy; `album` keeps the
        // ownership.
        VXExploreSmartAlbum* a = album.get();
        EXPECT_FALSE(runDialog(
            dialog, a,
            [&] {
                EXPECT_EQ(dialog.nameEdit()->text(), "Trips");
                // The rating has no row here: it belongs to the metadata panel, and only the
                // keyword and the lens become rules.
                EXPECT_EQ(fieldsOf(dialog.searchFieldsPanel()),
                          QList<int32_t>({Field::kKeyword, Field::kLens}));
                // These edits touch the name and the other panel, so Cancel is tested for both.
                dialog.nameEdit()->setText("Other");
                dialog.answerField("stars", 5);
            },
            Then::kCancel));
        EXPECT_EQ(album->name(), "Trips");
        EXPECT_EQ(album->query(), query);
    }
    BRSmartAlbumDialog dialog;
    dialog.mIsUniqueNameFunc = [](const QString&) { return true; };
    VXExploreSmartAlbum* a = album.get();
    ASSERT_TRUE(runDialog(dialog, a, [&] {
        dialog.answerField("reset", true);
        EXPECT_EQ(fieldsOf(dialog.searchFieldsPanel()), QList<int32_t>{Field::kAperture});
        EXPECT_TRUE(dialog.nameEdit()->text().isEmpty());
        EXPECT_EQ(dialog.metaDataPanel()->rating(), 0);
        dialog.nameEdit()->setText("Reset");
        dialog.answerField("rules", rules({{Field::kOrientation, 2}}));
    }));
    // Fetched after OK, so it is the node that OK has left in the album.
    VXRefOwner<VXExploreSearchNode> node(album->searchNode());
    ASSERT_TRUE(node);
    EXPECT_EQ(album->name(), "Reset");
    // The old rating, keyword and lens must be gone: OK replaces the stored criteria with what the
    // dialog shows and does not merge the two.
    EXPECT_FALSE(node->getLeftParams().hasRating);
    EXPECT_TRUE(node->getLeftParams().hierarchicalKeywords.isEmpty());
    EXPECT_TRUE(node->getLeftParams().lens.isEmpty());
    EXPECT_EQ(node->getLeftParams().orientation, kVXExploreOrientationPortrait);
}

TEST(BRSmartAlbumDialog, StarsComparisonAndDateRange) {
    DialogAnswers messages(QDialog::Rejected); // the date-range dialog is cancelled
    BRSmartAlbumDialog dialog;
    BRSmartAlbumMetaDataPanel* panel = dialog.metaDataPanel();
    auto* popup = dialog.findChild<TessolToolButton*>("ratingFilterPopup");
    ASSERT_TRUE(popup && popup->menu());
    QStringList actions;
    for (QAction* a : popup->menu()->actions())
        actions << a->text();
    EXPECT_EQ(actions, QStringList({"Equal", "Less Than or Equal", "Greater Than or Equal"}));
    const std::pair<int, const char*> tips[] = {
        {0, "Equal To"}, {2, "Less Than or Equal To"}, {4, "Greater Than or Equal To"}};
    for (const auto& [index, tip] : tips) {
        // The comparison values are 0, 2 and 4 while the menu positions are 0, 1 and 2, hence the
        // halving: value 4 is action 2, "Greater Than or Equal".
        popup->menu()->actions().at(index / 2)->trigger();
        EXPECT_EQ(panel->ratingCompareType(), index);
        EXPECT_EQ(popup->toolTip(), tip);
    }
    // A fresh panel writes the comparison and no rating; three stars, then
    // the third again clears them; the second of three leaves two.
    VXExploreSearchParams p;
    panel->applyToSearchParams(p);
    EXPECT_FALSE(p.hasRating);
    button(&dialog, "star3Button")->click();
    EXPECT_EQ(panel->rating(), 3);
    // Clicking the star that equals the current rating clears it, so 3 goes to 0. Clicking another
    // star sets that number, as star 2 does below.
    button(&dialog, "star3Button")->click();
    EXPECT_EQ(panel->rating(), 0);
    // Stars are checked from the first up to the rating, so clearing has to switch off the lower
    // ones too, not just the star clicked.
    EXPECT_FALSE(button(&dialog, "star1Button")->isChecked());
    button(&dialog, "star3Button")->click();
    button(&dialog, "star2Button")->click();
    EXPECT_EQ(panel->rating(), 2);
    EXPECT_TRUE(button(&dialog, "star2Button")->isChecked());
    EXPECT_FALSE(button(&dialog, "star3Button")->isChecked());

    // "Custom" cancelled goes back to the row before, twice over.
    auto* range = dialog.findChild<QComboBox*>("dateRangeComboBox");
    ASSERT_NE(range, nullptr);
    QStringList rows;
    for (int i = 0; i < range->count(); ++i)
        rows << range->itemText(i);
    // The blank row counts as an item, which is why "Custom" has index 6 and not 5.
    EXPECT_EQ(rows, QStringList({"All Time", "Created Today", "Created Last 7 Days", "Created Last 30 Days",
                                 "Created This Year", "", "Custom"}));
    range->setCurrentIndex(2);
    // The slot is called by hand because setCurrentIndex does not emit `activated`, the signal Qt
    // keeps for a choice by the user. This first call also gives the panel row 2 to go back to.
    panel->dateRangeChangedSlot(2);
    // The second round shows that the cancelled "Custom" was not remembered as the row before; if
    // it were, the combo box would stay on 6.
    for (int i = 0; i < 2; ++i) {
        range->setCurrentIndex(6);
        panel->dateRangeChangedSlot(6);
        EXPECT_EQ(range->currentIndex(), 2);
    }
    VXExploreSearchParams q;
    panel->applyToSearchParams(q);
    EXPECT_EQ(q.dateRangeType, 1);
    EXPECT_TRUE(q.captureDateStart.isValid() && q.captureDateEnd.isValid());
    // Both end days count: seven days from the 4th run to the 10th, a difference of 6.
    EXPECT_EQ(q.captureDateStart.date().daysTo(q.captureDateEnd.date()), 6);
}

TEST(BRSmartAlbumDialog, RowsAddTheFirstFreeFieldKeepOneRowAndDisableShownFields) {
    BRSmartAlbumDialog dialog;
    BRSmartAlbumSearchFieldsPanel* panel = dialog.searchFieldsPanel();
    VXExploreSearchParams camera;
    camera.camera = "Body One";
    panel->loadFromSearchParams(camera, "Cams");
    ASSERT_EQ(fieldsOf(panel), QList<int32_t>{Field::kCamera});
    // "-" never takes the last row; "+" after a Camera row gives Author.
    panel->rows().first()->removeButton()->click();
    EXPECT_EQ(panel->rows().size(), 1);
    panel->rows().first()->addButton()->click();
    EXPECT_EQ(fieldsOf(panel), QList<int32_t>({Field::kCamera, Field::kAuthor}));
    // Another list shows the fields of other rows disabled, Keyword never.
    panel->updateFieldAvailability(static_cast<TessolComboBoxBase*>(panel->rows().at(1)->fieldComboBox()));
    auto* model = qobject_cast<QStandardItemModel*>(panel->rows().at(1)->fieldComboBox()->model());
    ASSERT_NE(model, nullptr);
    // Field ids start at 1 and the list rows at 0, so a field's item sits at its id minus one.
    // Camera is disabled here because the first row shows it.
    EXPECT_EQ(model->item(Field::kCamera - 1)->flags(), Qt::NoItemFlags);
    // Author is the field this very row shows, so it has to stay selectable in its own list.
    EXPECT_TRUE(model->item(Field::kAuthor - 1)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(model->item(Field::kAperture - 1)->flags() & Qt::ItemIsEnabled);
    // Up to 15 rows, then "+" does nothing; past every free field, Keyword.
    while (panel->rows().size() < BRSmartAlbumSearchFieldsPanel::kMaxRows)
        panel->rows().last()->addButton()->click();
    // The loop above runs to kMaxRows; the literal here pins what that limit is.
    EXPECT_EQ(panel->rows().size(), 15);
    panel->rows().last()->addButton()->click();
    EXPECT_EQ(panel->rows().size(), 15);
    // A new row never gets Aperture (the new row counts as showing it).
    EXPECT_FALSE(fieldsOf(panel).mid(1).contains(Field::kAperture));
    // Reset: one row on Aperture without a value.
    panel->reset();
    EXPECT_EQ(fieldsOf(panel), QList<int32_t>{Field::kAperture});
    EXPECT_EQ(panel->rows().first()->valueComboBox()->currentText(), "");

    BRSmartAlbumDialog full;
    BRSmartAlbumSearchFieldsPanel* all = full.searchFieldsPanel();
    all->loadFromSearchParams(VXExploreSearchParams(), QString());
    // Fourteen clicks take one row to fifteen. The bound of 20 ends the loop even if "+" adds
    // nothing, so a failure shows in the checks below and not as a hang.
    for (int i = 1; i < 20; ++i) {
        all->rows().last()->addButton()->click();
        if (all->rows().size() == 15) break;
    }
    // Fifteen rows of the first fifteen free fields (Aperture first).
    const QList<int32_t> shown = fieldsOf(all);
    EXPECT_EQ(shown.size(), 15);
    // A set drops duplicates, so a size of 15 proves that no field was given to two rows.
    EXPECT_EQ(QSet<int32_t>(shown.begin(), shown.end()).size(), 15);
}

TEST(BRSmartAlbumDialog, StoredCriteriaLoadInTheRowsOrder) {
    struct Case {
        const char* what;
        std::function<void(VXExploreSearchParams&)> set;
        // The album's name takes part in loading: the kind 7 under the name "Videos" gives two
        // Object Type rows, where the kind 6 under "A" gives one.
        const char* name;
        QList<int32_t> rows;
    };
    const Case cases[] = {
        {"nothing: one Aperture row", [](auto&) {}, "A", {Field::kAperture}},
        {"two keywords and a camera",
         [](auto& p) {
             p.addHierarchicalKeyword("A|B");
             p.addHierarchicalKeyword("C");
             p.camera = "Body";
         },
         "A",
         {Field::kKeyword, Field::kKeyword, Field::kCamera}},
        {"all three kinds: no Object Type row",
         [](auto& p) {
             p.setTypes({2, 6, 7});
         },
         "A",
         {Field::kAperture}},
        {"versions", [](auto& p) { p.setTypes({6}); }, "A", {Field::kObjectType}},
        {"Videos of videos: two rows",
         [](auto& p) { p.setTypes({7}); },
         "Videos",
         {Field::kObjectType, Field::kObjectType}},
        {"the whole order",
         [](auto& p) {
             // The criteria are set in the reverse of the expected rows, so the order found can't
             // come from the order of these calls. Service 0 is a real value and must still give a
             // row.
             p.setPublishedToService(0);
             p.setNdeSettings(kVXExploreSettingsCrop);
             p.setTimeOfDay(kVXExploreTimeEvening);
             p.orientation = 1;
             p.height = 10;
             p.width = 20;
             p.setFilePath("/x");
             p.setName("n");
             p.everything = "e";
             p.iso = "ISO 100";
             p.shutterSpeed = "1 s";
             p.aperture = "f/2.8";
             p.lens = "L";
             p.focalLength = "50";
             p.camera = "C";
             p.author = "Au";
             p.description = "D";
             p.addHierarchicalKeyword("K");
             p.fileType = 8;
         },
         "A",
         {Field::kFileType, Field::kKeyword, Field::kDescription, Field::kAuthor, Field::kCamera,
          Field::kFocalLength, Field::kLens, Field::kAperture, Field::kShutterSpeed, Field::kISO,
          Field::kEverything, Field::kFileName, Field::kFilePath, Field::kWidth, Field::kHeight,
          Field::kOrientation, Field::kTimeOfDay, Field::kSettings, Field::kPublished}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BRSmartAlbumDialog dialog;
        VXExploreSearchParams p;
        c.set(p);
        dialog.searchFieldsPanel()->loadFromSearchParams(p, c.name);
        // The last case expects 19 rows, above the limit of 15. That limit holds for "+" only;
        // loading must not drop stored criteria.
        EXPECT_EQ(fieldsOf(dialog.searchFieldsPanel()), c.rows);
        // Written back, the rows give the criteria they were loaded from.
        VXExploreSearchParams back;
        // `back` starts empty, so whatever it holds came from the rows. In cases that leave a
        // criterion unset, the comparisons also check that the rows leave it at its default.
        dialog.searchFieldsPanel()->applyToSearchParams(back);
        EXPECT_EQ(back.hierarchicalKeywords, p.hierarchicalKeywords);
        EXPECT_EQ(back.camera, p.camera);
        EXPECT_EQ(back.ndeSettings, p.ndeSettings);
        EXPECT_EQ(back.publishedToService, p.publishedToService);
        EXPECT_EQ(back.timeOfDay, p.timeOfDay);
        EXPECT_EQ(back.fileType, p.fileType);
    }
}

TEST(BRSmartAlbumFieldEditor, ANewRowShowsApertureAndKeywordAloneCompletes) {
    BRSmartAlbumFieldEditor row;
    // A child widget reports isVisible() as false until its parent is shown, so the visibility
    // checks below need this.
    row.show();
    EXPECT_EQ(row.currentFieldId(), Field::kAperture);
    EXPECT_TRUE(row.valueComboBox()->isVisible());
    EXPECT_EQ(row.valueComboBox()->currentText(), "");
    // Unlike the date range, the row reacts to a change of index made in code and swaps its value
    // editor at once.
    row.fieldComboBox()->setCurrentIndex(Field::kKeyword - 1);
    EXPECT_TRUE(row.valueLineEdit()->isVisible());
    ASSERT_NE(row.completer(), nullptr);
    EXPECT_EQ(row.completer()->caseSensitivity(), Qt::CaseInsensitive);
    // MatchContains finds the typed text anywhere in an entry, so "dogs" would match "Animals >
    // Dogs" and not just entries that begin with it.
    EXPECT_EQ(row.completer()->filterMode(), Qt::MatchContains);
    row.fieldComboBox()->setCurrentIndex(Field::kDescription - 1);
    // Keyword and Description use the same line edit, so the completer has to be removed on the
    // change, or it would offer keywords for a description.
    EXPECT_EQ(row.completer(), nullptr);
    EXPECT_EQ(row.valueLineEdit()->validator(), nullptr);
    row.fieldComboBox()->setCurrentIndex(Field::kWidth - 1);
    EXPECT_TRUE(row.valueNumberEdit()->isVisible());
    EXPECT_EQ(row.valueNumberEdit()->maximum(), 300000);
    EXPECT_EQ(row.valueNumberEdit()->decimals(), 0);
    // A camera the list lacks is added once and selected.
    row.setFieldAndText(Field::kCamera, "Gone Camera");
    row.setFieldAndText(Field::kCamera, "Gone Camera");
    // findText returns the first match. Had the second call added the camera again, the first
    // match would be one before the last item and this would fail.
    EXPECT_EQ(row.valueComboBox()->findText("Gone Camera"), row.valueComboBox()->count() - 1);
    EXPECT_EQ(row.valueComboBox()->currentText(), "Gone Camera");
}

// The dialog as it shows with three rules: every row's "+" and "-" lie
// whole inside the dialog, and the dialog grows and shrinks with its rows.
TEST(BRSmartAlbumDialog, EveryRowsButtonsShowWholeAsRowsComeAndGo) {
    BRSmartAlbumDialog dialog;
    BRSmartAlbumSearchFieldsPanel* panel = dialog.searchFieldsPanel();
    panel->loadFromSearchParams(VXExploreSearchParams(), QString());
    dialog.show();
    auto settle = [&] {
        // Layout changes arrive as posted events, and handling one can post more, from the row up
        // to the dialog's own size. Several rounds let them run out before anything is measured.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    // Shown whole (no ancestor clips it) and drawn with its glyph.
    auto inside = [&](QAbstractButton* w) {
        // The button is nested below its row and panel, so its corner is mapped into the dialog's
        // coordinates before the two rectangles are compared.
        const QRect r(w->mapTo(&dialog, QPoint(0, 0)), w->size());
        return w->isVisible() && dialog.rect().contains(r) &&
               w->visibleRegion().boundingRect() == w->rect() && w->width() >= 15 && w->height() >= 15 &&
               !w->icon().isNull() && !w->icon().pixmap(19, 19).toImage().isNull();
    };
    settle();
    // Measured after settling, as the height that the dialog must return to exactly at the end.
    const int oneRow = dialog.height();
    panel->rows().last()->addButton()->click();
    panel->rows().last()->addButton()->click();
    settle();
    ASSERT_EQ(panel->rows().size(), 3);
    EXPECT_GT(dialog.height(), oneRow);
    for (BRSmartAlbumFieldEditor* row : panel->rows()) {
        EXPECT_TRUE(inside(row->addButton())) << row->addButton()->geometry().x();
        EXPECT_TRUE(inside(row->removeButton())) << row->removeButton()->geometry().x();
    }
    // The picture is for looking at and no check depends on it; without the variable nothing is
    // written. It is taken here while three rows are up.
    const QString folder = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
    if (!folder.isEmpty()) dialog.grab().save(folder + "/smart-album-dialog-three-rules.png");
    // `rows()` is asked again for each click, because the first one removes the row that was last.
    // Two clicks go from three rows back to one.
    panel->rows().last()->removeButton()->click();
    panel->rows().last()->removeButton()->click();
    settle();
    EXPECT_EQ(dialog.height(), oneRow);
}
