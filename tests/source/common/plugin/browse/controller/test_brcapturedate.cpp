// Capture-date corrections over a real catalog: the hour shift as a table,
// the dialog's form, set / shift / creation date for several photos with a
// grouped RAW and JPEG pair, a photo without a creation date left alone,
// Cancel changing nothing, and one undo step writing every old date back.
// With SCALORA_SHOT_DIR set, the dialog is also saved there as a PNG.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QRadioButton>
#include <QTemporaryDir>

#include "../../../../../../bench/support/benchphoto.h"
#include "brcapturedatedialog.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "catalog_fixture.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Builds a local time; seconds and milliseconds are zero unless given.
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

struct ShiftRow {
    const char* what;
    QDateTime from;
    int hours;
    QDateTime to;
};

TEST(BRCaptureDateShift, CrossesAtMostOneDayAndDropsMilliseconds) {
    const ShiftRow rows[] = {
        {"late evening forward", at(2024, 3, 9, 23, 30), 1, at(2024, 3, 10, 0, 30)},
        {"just after midnight back", at(2024, 3, 10, 0, 30), -1, at(2024, 3, 9, 23, 30)},
        {"noon by twelve", at(2024, 3, 9, 12, 0), 12, at(2024, 3, 10, 0, 0)},
        {"within the day", at(2024, 3, 9, 8, 15, 42), -5, at(2024, 3, 9, 3, 15, 42)},
        {"year end", at(2023, 12, 31, 22, 0), 3, at(2024, 1, 1, 1, 0)},
        {"milliseconds", at(2024, 3, 9, 10, 0, 5, 750), 2, at(2024, 3, 9, 12, 0, 5, 0)},
    };
    for (const ShiftRow& row : rows)
        EXPECT_EQ(BRCaptureDateBase::shiftHours(row.hours, row.from), row.to) << row.what;
    EXPECT_TRUE(BRCaptureDateBase::shiftHours(3, QDateTime()).isNull()) << "no date stays no date";
}

// Four small JPEGs in a catalog of their own. Each test selects some of them, scripts the dialog's
// answer with answer(), calls run() and reads the dates back from the catalog.
class CaptureDates : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        QDir().mkpath(folder());
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "pair.jpg"}) {
            ASSERT_TRUE(benchphoto::writeJpeg(path(name), 16, 12));
            bool found = false;
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(path(name)), &found), kVXNoErr);
            // The file's metadata is read in before the dates below are set, so those dates are
            // what the tests start from.
            ASSERT_EQ(catalog()->readMetadataFromFile(key(name)), kVXNoErr);
        }
        setCapture("a.jpg", at(2024, 5, 1, 23, 30));
        setCapture("b.jpg", at(2024, 5, 2, 10, 0));
        // The same time as b.jpg, so a shift that reaches both leaves them equal and one that
        // misses the pair shows at once.
        setCapture("pair.jpg", at(2024, 5, 2, 10, 0));
        // c.jpg: the catalog has a creation date; a.jpg and b.jpg have none
        // of their own, so their files' creation times count.
        scalora_test::updateCatalogItem(
            catalog(), key("c.jpg"), kVXExploreWriteDates, [](VXExploreBaseItem* item) {
                // setDates() takes all three dates, so the two that should stay are passed back
                // unchanged.
                item->setDates(at(2020, 1, 2, 3, 4, 5), item->dateModified(), item->fileModified());
            });
        // The settings are shared by the whole process, so grouping is set to a known state here
        // and put back to off in TearDown.
        SXSettings::sharedInstance()->setGroupRawPlusJpg(false);
        plugin = brtest::makeProcessPlugin();
    }
    // The responder is global and would answer dialogs of later tests, so it goes first. The
    // locations and the plug-in with its undo stack go while the catalog is still running.
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        for (VXPhotoLocation* location : locations)
            location->Release();
        plugin.reset();
        SXSettings::sharedInstance()->setGroupRawPlusJpg(false);
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folder() const { return mDir.path() + "/photos"; }
    QString path(const QString& name) const { return folder() + "/" + name; }
    VXExploreKey key(const QString& name) const {
        VXExploreKey k;
        catalog()->keyFromPath(VXQtPath(path(name)), &k);
        return k;
    }
    // Writes the date without showing a dialog. A failed assertion leaves only this helper; the
    // calling test carries on.
    void setCapture(const QString& name, const QDateTime& date) {
        ASSERT_EQ(BRCaptureDateDialog::writeCaptureDate(key(name), date), 0);
    }
    // A photo that cannot be read gives a null date, the same as a photo without a capture date.
    QDateTime capture(const QString& name) const {
        VXExplorePhoto* photo = nullptr;
        QDateTime out;
        if (catalog()->readPhotoCopy(key(name), &photo) == kVXNoErr && photo) {
            out = photo->metadata().captureDate;
            photo->Release();
        }
        return out;
    }
    // Adds to the present selection, so a test that selects more than once has to release and
    // clear the locations in between.
    void select(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            VXPhotoLocation* location = nullptr;
            ASSERT_EQ(VXPhotoLocationFactory::initialize(key(name), &location), kVXNoErr);
            locations.append(location);
        }
    }
    // The seam answers the dialog after `fill` set its form.
    void answer(int code, std::function<void(BRCaptureDateDialog*)> fill) {
        // The seam is told only that a dialog asks, so the dialog is found among the top-level
        // widgets. Every open BRCaptureDateDialog gets filled, so a test should keep just one
        // alive. `fill` is held by value because the responder outlives this call.
        TessolDialogSeam::setResponder([code, fill](const TessolDialogRequest&) {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<BRCaptureDateDialog*>(widget)) {
                    if (fill) fill(dialog);
                    // The picture is taken after the form is filled, so it shows the values the
                    // test has set.
                    if (!qEnvironmentVariableIsEmpty("SCALORA_SHOT_DIR")) {
                        dialog->show();
                        QApplication::processEvents();
                        dialog->grab().save(qEnvironmentVariable("SCALORA_SHOT_DIR") +
                                            "/capture-date-dialog.png");
                    }
                }
            return code;
        });
    }

    QTemporaryDir mDir;
    std::unique_ptr<BRPlugin> plugin;
    // Each entry is a reference this fixture owns; TearDown releases them.
    QList<VXPhotoLocation*> locations;
};

TEST_F(CaptureDates, FormStartsOnSpecificDateWithTheTwentyFourShifts) {
    BRCaptureDateDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Edit Capture Date");
    EXPECT_EQ(dialog.adjustmentType(), BRCaptureDateBase::kSpecificDate);
    EXPECT_TRUE(dialog.specificDateButton()->isChecked());
    EXPECT_FALSE(dialog.timeZoneWidget()->isEnabled());
    EXPECT_FALSE(dialog.originalEdit()->isEnabled());
    ASSERT_EQ(dialog.timeZoneComboBox()->count(), 24);
    // Zero is left out of the list. Indexes 0 to 11 hold 12 minus the index and 12 to 23 hold 11
    // minus the index, so 11 gives +1, 12 gives -1 and 23 gives -12.
    EXPECT_EQ(dialog.timeZoneComboBox()->itemText(0), "+12");
    EXPECT_EQ(dialog.timeZoneComboBox()->itemText(11), "+1");
    EXPECT_EQ(dialog.timeZoneComboBox()->itemText(12), "-1");
    EXPECT_EQ(dialog.timeZoneComboBox()->itemText(23), "-12");
    // The box starts just past the missing zero, on -1, and the offset has to agree with the text
    // shown there.
    EXPECT_EQ(dialog.timeZoneComboBox()->currentIndex(), 12);
    EXPECT_EQ(dialog.timeZoneOffset(), -1);
    for (const char* name : {"createDateRadioButton", "timezoneRadioButton", "specificDateRadioButton",
                             "timezoneComboBox", "origDateTimeEdit", "correctedDateTimeEdit", "buttonBox",
                             "adjustmentType", "originalGroupBox", "correctedGroupBox", "timeZoneWidget"})
        EXPECT_NE(dialog.findChild<QWidget*>(name), nullptr) << name;
    // One button at a time.
    dialog.timeZoneButton()->setChecked(true);
    EXPECT_EQ(dialog.adjustmentType(), BRCaptureDateBase::kTimeZoneShift);
    EXPECT_FALSE(dialog.specificDateButton()->isChecked());
    EXPECT_TRUE(dialog.timeZoneWidget()->isEnabled());
    EXPECT_TRUE(dialog.correctedEdit()->isReadOnly());
    dialog.createDateButton()->setChecked(true);
    EXPECT_EQ(dialog.adjustmentType(), BRCaptureDateBase::kCreationDate);
    EXPECT_FALSE(dialog.timeZoneButton()->isChecked());
}

// One run of the dialog over a, b and c. A null date for a or b skips the exact comparison, while
// c is compared in every row.
struct RunRow {
    const char* what;
    int adjustment;    // 1 set, 2 shift, 3 creation date
    const char* shift; // combo text for 2
    QDateTime a, b, c; // expected capture dates afterwards (null: unchanged)
};

TEST_F(CaptureDates, SetShiftAndCreationDateCorrectEachSelectedPhoto) {
    // Read before the first run, since each row starts again from these dates.
    const QDateTime aBefore = capture("a.jpg"), bBefore = capture("b.jpg"), cBefore = capture("c.jpg");
    const RunRow rows[] = {
        {"set one date for all", 1, "", at(2021, 7, 4, 9, 0), at(2021, 7, 4, 9, 0), at(2021, 7, 4, 9, 0)},
        // Each photo's own date is shifted; c has none and keeps none.
        {"shift by +1", 2, "+1", at(2024, 5, 2, 0, 30), at(2024, 5, 2, 11, 0), cBefore},
        // c takes the catalog's creation date; the others their files'.
        {"creation date", 3, "", QDateTime(), QDateTime(), at(2020, 1, 2, 3, 4, 5)},
    };
    for (const RunRow& row : rows) {
        // The rows share one catalog, so the dates written by the row before are undone first.
        // Otherwise the shift row would start from 2021-07-04 9:00 instead of each photo's own
        // date.
        setCapture("a.jpg", aBefore);
        setCapture("b.jpg", bBefore);
        setCapture("c.jpg", cBefore);
        // Without this the selection would grow from three locations to six and then nine, and a
        // shift could reach a photo more than once.
        for (VXPhotoLocation* location : locations)
            location->Release();
        locations.clear();
        select({"a.jpg", "b.jpg", "c.jpg"});
        // `row` is captured by reference, which holds because run() is called inside the same loop
        // pass.
        answer(QDialog::Accepted, [&row](BRCaptureDateDialog* dialog) {
            // No button is pressed here: the form already starts on the specific date.
            if (row.adjustment == 1) dialog->correctedEdit()->setDateTime(at(2021, 7, 4, 9, 0));
            if (row.adjustment == 2) {
                dialog->timeZoneButton()->setChecked(true);
                dialog->timeZoneComboBox()->setCurrentText(row.shift);
            }
            if (row.adjustment == 3) dialog->createDateButton()->setChecked(true);
        });
        BRCaptureDateDialog dialog(nullptr);
        // One location is given per photo, and a shift works on each one's own date: a goes from
        // 23:30 to 0:30 the next day, b from 10:00 to 11:00.
        ASSERT_TRUE(dialog.run(key("a.jpg"), locations)) << row.what;
        if (row.a.isValid()) {
            EXPECT_EQ(capture("a.jpg"), row.a) << row.what;
        }
        if (row.b.isValid()) {
            EXPECT_EQ(capture("b.jpg"), row.b) << row.what;
        }
        // The creation times of a and b come from files made during the run, so their values
        // cannot be written into the table; only their being valid is checked.
        if (row.adjustment == 3) {
            // The files' creation times are real dates, never an erased one.
            EXPECT_TRUE(capture("a.jpg").isValid()) << row.what;
            EXPECT_TRUE(capture("b.jpg").isValid()) << row.what;
        }
        EXPECT_EQ(capture("c.jpg"), row.c) << row.what;
    }
}

TEST_F(CaptureDates, NoCreationDateAnywhereLeavesTheCaptureDate) {
    BRCaptureDateDialog rules(nullptr);
    rules.createDateButton()->setChecked(true);
    // The rule on its own first: with no creation date the result is an invalid date, although a
    // current capture date is passed in.
    EXPECT_FALSE(rules.newDateFor(QDateTime(), capture("a.jpg")).isValid());
    // An offline photo without a creation date in the catalog: there is no
    // file to ask either, and its capture date must survive.
    const QDateTime before = capture("a.jpg");
    // Both sources have to be emptied: the catalog's creation date here and the file itself below.
    // With either one left there would be a date to take.
    scalora_test::updateCatalogItem(
        catalog(), key("a.jpg"), kVXExploreWriteDates, [](VXExploreBaseItem* item) {
            item->setDates(QDateTime(), item->dateModified(), item->fileModified());
        });
    ASSERT_TRUE(QFile::remove(path("a.jpg")));
    select({"a.jpg"});
    answer(QDialog::Accepted,
           [](BRCaptureDateDialog* dialog) { dialog->createDateButton()->setChecked(true); });
    BRCaptureDateDialog dialog(nullptr);
    // run() still reports true, because the dialog was accepted; that no date was changed shows
    // only in the empty changes().
    ASSERT_TRUE(dialog.run(key("a.jpg"), locations));
    EXPECT_EQ(capture("a.jpg"), before);
    EXPECT_TRUE(dialog.changes().isEmpty());
}

TEST_F(CaptureDates, GroupedPartnerFollowsOnlyWhileGroupingIsOn) {
    const VXExploreKey pair = key("pair.jpg");
    // Stands in for the lookup of a grouped photo: b.jpg has pair.jpg as its partner, and any
    // other key gets an invalid key, meaning none.
    auto partner = [pair, this](const VXExploreKey& k) { return k == key("b.jpg") ? pair : VXExploreKey(); };
    for (bool grouped : {false, true}) {
        SXSettings::sharedInstance()->setGroupRawPlusJpg(grouped);
        // Both dates are put back for each round. Without that the second round would shift b from
        // 7:00 to 4:00 instead of from 10:00 to 7:00.
        setCapture("b.jpg", at(2024, 5, 2, 10, 0));
        setCapture("pair.jpg", at(2024, 5, 2, 10, 0));
        for (VXPhotoLocation* location : locations)
            location->Release();
        locations.clear();
        // Only b is selected, so a change to pair.jpg can come only through the partner lookup.
        select({"b.jpg"});
        answer(QDialog::Accepted, [](BRCaptureDateDialog* dialog) {
            dialog->timeZoneButton()->setChecked(true);
            dialog->timeZoneComboBox()->setCurrentText("-3");
        });
        BRCaptureDateDialog dialog(partner);
        ASSERT_TRUE(dialog.run(key("b.jpg"), locations));
        EXPECT_EQ(capture("b.jpg"), at(2024, 5, 2, 7, 0));
        // With grouping off the partner stays at 10:00 although the lookup would name it; with
        // grouping on it moves to 7:00 together with b.
        EXPECT_EQ(capture("pair.jpg"), grouped ? at(2024, 5, 2, 7, 0) : at(2024, 5, 2, 10, 0)) << grouped;
    }
}

TEST_F(CaptureDates, CancelChangesNothingAndUndoPutsEveryDateBack) {
    const QDateTime aBefore = capture("a.jpg"), bBefore = capture("b.jpg");
    select({"a.jpg", "b.jpg"});
    // The form is filled with a new date before it is rejected, so the test shows that an edited
    // form is dropped too, not merely an untouched one.
    answer(QDialog::Rejected,
           [](BRCaptureDateDialog* dialog) { dialog->correctedEdit()->setDateTime(at(1999, 1, 1, 0, 0)); });
    {
        // The inner block ends this dialog before the next one is made, so the responder finds a
        // single dialog to fill.
        BRCaptureDateDialog dialog(nullptr);
        EXPECT_FALSE(dialog.run(key("a.jpg"), locations));
    }
    EXPECT_EQ(capture("a.jpg"), aBefore);
    EXPECT_EQ(capture("b.jpg"), bBefore);
    // A cancelled dialog must not leave an empty step behind, which would make the next undo seem
    // to do nothing.
    EXPECT_EQ(plugin->undoStack()->count(), 0);

    answer(QDialog::Accepted,
           [](BRCaptureDateDialog* dialog) { dialog->correctedEdit()->setDateTime(at(1999, 1, 1, 0, 0)); });
    BRCaptureDateDialog dialog(nullptr);
    ASSERT_TRUE(dialog.run(key("a.jpg"), locations));
    EXPECT_EQ(capture("a.jpg"), at(1999, 1, 1, 0, 0));
    EXPECT_EQ(capture("b.jpg"), at(1999, 1, 1, 0, 0));
    ASSERT_EQ(plugin->undoStack()->count(), 1) << "one step for the whole correction";
    // A single undo has to restore both photos, each to its own earlier date: a to May 1 23:30 and
    // b to May 2 10:00, although both held the same date in between.
    plugin->undoStack()->undo();
    EXPECT_EQ(capture("a.jpg"), aBefore);
    EXPECT_EQ(capture("b.jpg"), bBefore);
}

} // namespace
