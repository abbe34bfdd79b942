// The import dialog's panes on their own: the capture-date pane's types,
// its preview across day boundaries and the rows it shows; the metadata
// pane's lists (any letters kept) and its switch; the destination pane's
// recent places, its new-subfolder name check and its generated
// subfolders, each through the parameters an import would get.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <QWheelEvent>

#include "SXRenameWidget.h"
#include "brimportaddmetadatapane.h"
#include "brimportaddpresetpane.h"
#include "brimportdestinationpane.h"
#include "brimportdlg.h"
#include "brimportrenamepane.h"
#include "brimporteditcapturedatepane.h"
#include "brimportparams.h"
#include "brimportpresetmgr.h"
#include "brmetadatapresets.h"
#include "settings_fixture.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/browser/TessolTagWidgets.h"
#include "import_test_files.h"
#include "photo_fixture.h"
#include "sxrenamerules.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolFormControls.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Parses and prints to the minute, so the tests can compare dates as short strings. Seconds are
// absent from the text and count as zero when it is read.
const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// Gives local time. A text that doesn't fit kFormat gives an invalid QDateTime rather than an
// error, which the panes would take for a missing date, so the literals must follow the format
// exactly.
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), kFormat);
}

// A preset's prefs as a plain map.
class MapPrefs : public IAddPhotosPrefs {
public:
    // Group and key are joined with a slash, so the tests look a pref up in values as, for
    // instance, "capture_date/PaneEnabled". A missing key returns false and leaves *value as the
    // caller set it, which lets the caller's default stand.
    bool getValue(const QString& group, const QString& key, QVariant* value) override {
        if (!values.contains(group + "/" + key)) return false;
        *value = values.value(group + "/" + key);
        return true;
    }
    void setValue(const QString& group, const QString& key, const QVariant& value) override {
        values.insert(group + "/" + key, value);
    }
    QMap<QString, QVariant> values;
};

} // namespace

TEST(ImportCaptureDatePane, ShiftsPreviewAcrossDaysAndShowsTheRowsOfEachType) {
    QDateTime recorded;
    // The lambda holds recorded by reference, so recorded is declared first and outlives the pane.
    // Assigning it later changes the date the pane is told of, while the creation date stays
    // fixed.
    BRImportEditCaptureDatePane pane([&](QDateTime* capture, QDateTime* creation) {
        *capture = recorded;
        *creation = at("2026-01-02 03:04");
        return true;
    });
    // Twenty-four whole hours either way, no zero.
    QStringList offsets;
    for (int i = 0; i < pane.timeZoneCombo()->count(); ++i)
        offsets << pane.timeZoneCombo()->itemText(i);
    // Twelve shifts ahead and twelve back make 24 entries, listed from the largest down. With the
    // zero excluded below, no entry could leave the date as it was.
    EXPECT_EQ(offsets.size(), 24);
    EXPECT_EQ(offsets.first(), "+12");
    EXPECT_EQ(offsets.last(), "-12");
    EXPECT_FALSE(offsets.contains("0") || offsets.contains("+0") || offsets.contains("-0"));
    EXPECT_EQ(pane.timeZoneOffset(), -1) << "the offered shift";

    // The corrected time is the recorded one plus the hours, carried over day, month and year
    // ends. 2026-03-01 05:15 less 12 hours uses 5:15 to reach midnight and the remaining 6:45 to
    // reach 17:15 on 28 February, as 2026 is no leap year. 12:00 plus 12 must read 00:00 of the
    // next day, not 24:00.
    const struct {
        const char* recorded;
        int hours;
        const char* corrected;
    } shifts[] = {
        {"2026-08-01 23:30", 2, "2026-08-02 01:30"},  {"2026-08-01 00:30", -1, "2026-07-31 23:30"},
        {"2026-12-31 22:00", 3, "2027-01-01 01:00"},  {"2026-03-01 05:15", -12, "2026-02-28 17:15"},
        {"2026-08-01 12:00", 12, "2026-08-02 00:00"},
    };
    for (const auto& s : shifts) {
        // Set before selectionChanged(), because the pane gets the date through its callback and
        // must find the new one there.
        recorded = at(s.recorded);
        pane.selectionChanged();
        // The date argument is left invalid, since a shift is worked out from the recorded date
        // and the hours alone.
        pane.setAdjustment(BRCaptureDateBase::kTimeZoneShift, s.hours, QDateTime());
        EXPECT_EQ(pane.correctedEdit()->dateTime().toString(kFormat), s.corrected)
            << s.recorded << " " << s.hours;
        EXPECT_TRUE(pane.originalRowShown());
        BRImportParams* params = new BRImportParams();
        // The second argument tells a preset (true) from a run (false). The two differ once the
        // pane is switched off, as the next test shows.
        pane.updateParams(params, false);
        EXPECT_EQ(params->mCaptureDateAdjustment, BRImportParams::kShiftCaptureDate);
        EXPECT_EQ(params->mTimeZoneAdjustment, s.hours);
        // The record is given up with Release(), not delete. The test made it, so it drops that
        // reference once the checks are done.
        params->Release();
    }

    // The rows: without a recorded date only a specific date shows its
    // "Corrected:" row.
    const struct {
        bool known;
        int type;
        bool original, corrected;
    } rows[] = {
        {false, BRCaptureDateBase::kSpecificDate, false, true},
        {false, BRCaptureDateBase::kTimeZoneShift, false, false},
        {false, BRCaptureDateBase::kCreationDate, false, false},
        {true, BRCaptureDateBase::kSpecificDate, true, true},
        {true, BRCaptureDateBase::kCreationDate, true, true},
    };
    for (const auto& r : rows) {
        // A default-constructed QDateTime is invalid and stands for a photo without a recorded
        // capture date.
        recorded = r.known ? at("2026-08-01 10:00") : QDateTime();
        pane.selectionChanged();
        pane.setAdjustment(r.type, -1, QDateTime());
        EXPECT_EQ(pane.originalRowShown(), r.original) << r.known << " " << r.type;
        EXPECT_EQ(pane.correctedRowShown(), r.corrected) << r.known << " " << r.type;
    }
    recorded = at("2026-08-01 10:00");
    // The expected value is the callback's second date, so this shows that the type replaces the
    // recorded date instead of moving it: the -1 hour passed along has no effect.
    pane.setAdjustment(BRCaptureDateBase::kCreationDate, -1, QDateTime());
    EXPECT_EQ(pane.correctedEdit()->dateTime().toString(kFormat), "2026-01-02 03:04");
}

TEST(ImportCaptureDatePane, SwitchedOffWritesNothingForARunAndNoneForAPresetAndRoundTrips) {
    BRImportEditCaptureDatePane pane({});
    // An hour shift is passed along with a specific date to show that the unused value is stored
    // too. It is -3 because a new pane already offers -1, which would prove nothing.
    pane.setAdjustment(BRCaptureDateBase::kSpecificDate, -3, at("2025-05-05 05:05"));
    ASSERT_TRUE(pane.isOnOffChecked());
    BRImportParams* stored = new BRImportParams();
    pane.updateParams(stored, true);
    EXPECT_EQ(stored->mCaptureDateAdjustment, BRImportParams::kSpecificCaptureDate);
    EXPECT_EQ(stored->mSpecificCaptureDate, at("2025-05-05 05:05"));
    EXPECT_EQ(stored->mTimeZoneAdjustment, -3);

    pane.setOnOffChecked(false);
    BRImportParams* run = new BRImportParams();
    // Seeded with a type the pane doesn't hold, so that any write by the switched-off pane would
    // show. A run's record must keep what is already in it.
    run->mCaptureDateAdjustment = BRImportParams::kFileCreationDate;
    pane.updateParams(run, false);
    EXPECT_EQ(run->mCaptureDateAdjustment, BRImportParams::kFileCreationDate) << "a run's value untouched";
    BRImportParams* preset = new BRImportParams();
    // The same seed for a preset, with the opposite outcome. A preset has to say outright that
    // dates are kept, or the old kFileCreationDate would still apply when the preset is used.
    preset->mCaptureDateAdjustment = BRImportParams::kFileCreationDate;
    pane.updateParams(preset, true);
    EXPECT_EQ(preset->mCaptureDateAdjustment, BRImportParams::kKeepCaptureDate);

    // Another pane shows the stored choice; its prefs come back too.
    BRImportEditCaptureDatePane other({});
    other.setParams(stored, true);
    EXPECT_TRUE(other.isOnOffChecked());
    EXPECT_EQ(other.adjustmentType(), BRCaptureDateBase::kSpecificDate);
    EXPECT_EQ(other.timeZoneOffset(), -3);
    EXPECT_EQ(other.correctedDateTime(), at("2025-05-05 05:05"));
    MapPrefs prefs;
    // Collapsed while switched on, so the two prefs hold opposite values and a mix-up of their
    // keys would be noticed.
    other.setExpanded(false);
    other.savePrefs(&prefs);
    EXPECT_EQ(prefs.values.value("capture_date/PaneEnabled"), QVariant(true));
    EXPECT_EQ(prefs.values.value("capture_date/PaneExpanded"), QVariant(false));
    // This pane was switched off above, so it can only be on again because the prefs said so.
    pane.loadPrefs(&prefs);
    EXPECT_TRUE(pane.isOnOffChecked());
    EXPECT_FALSE(pane.isExpanded());
    for (BRImportParams* p : {stored, run, preset})
        p->Release();
}

TEST(ImportAddMetaDataPane, ListsKeepEveryLetterAndTheSwitchDecidesTheRecord) {
    // Commas and semicolons both separate, blanks around an entry are trimmed and empty entries
    // dropped. In the first line the second "Café" goes as a duplicate, leaving three. Duplicates
    // are compared with case, so "a,A" keeps both. The literals are UTF-8 and are converted as
    // such, or the accented letters would be split into bytes.
    const struct {
        const char* typed;
        QStringList parsed;
    } lists[] = {
        {"Café, Zoë;  naïve ,Café", {"Café", "Zoë", "naïve"}},
        {"Ålesund,Škoda", {"Ålesund", "Škoda"}},
        {"東京, 大阪", {"東京", "大阪"}},
        {" , ;; ", {}},
        {"", {}},
        {"a,A", {"a", "A"}},
    };
    for (const auto& l : lists)
        EXPECT_EQ(BRImportAddMetaDataPane::parseList(QString::fromUtf8(l.typed)), l.parsed) << l.typed;

    BRImportAddMetaDataPane pane;
    pane.setField("copyright", "© 2026 Zoë");
    EXPECT_FALSE(pane.currentMetadata()) << "off: nothing is added";
    pane.setOnOffChecked(true);
    pane.setField("author", QString::fromUtf8("Zoë Müller; Ana"));
    pane.setField("keywords", "sea, sun");
    // Setting this field acts like finishing an entry in it: the keywords move to the keywords
    // text and the field empties.
    pane.setField("addKeyword", QString::fromUtf8(" Côte , sea"));
    EXPECT_EQ(pane.addKeywordEdit()->text(), "") << "added and cleared";
    // Return in the field adds its keyword and is taken there.
    pane.addKeywordEdit()->setText("dune");
    // sendEvent() delivers at once and doesn't take the event over, so it can live on the stack
    // and be asked afterwards whether it was accepted. A Return that isn't accepted goes on to the
    // parent, and a QDialog answers it by pressing its default button.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(pane.addKeywordEdit(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(pane.keywordsText()->toPlainText().endsWith("dune"));
    // Replaces what the two additions left, so the list compared below comes from this one text
    // and not from how additions are merged.
    pane.setField("keywords", QString::fromUtf8("sea, sun, Côte"));
    const auto m = pane.currentMetadata();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->artists, (QStringList{QString::fromUtf8("Zoë Müller"), "Ana"}));
    EXPECT_EQ(m->keywords, (QStringList{"sea", "sun", QString::fromUtf8("Côte")}));
    EXPECT_EQ(m->copyright, QString::fromUtf8("© 2026 Zoë"));

    BRImportParams* params = new BRImportParams();
    pane.updateParams(params);
    EXPECT_TRUE(params->mMetadataSettingsEnabled);
    BRImportAddMetaDataPane other;
    // A new metadata pane starts switched off, so both the switch and the lists seen here must
    // have come out of the record.
    other.setParams(params, true);
    EXPECT_TRUE(other.isOnOffChecked());
    EXPECT_EQ(other.currentMetadata()->keywords, m->keywords);
    EXPECT_EQ(other.currentMetadata()->artists, m->artists);
    params->Release();
}

TEST(ImportDestinationPane, FiveRecentPlacesNewestFirstAndAGoneFolderKeptButNotShown) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QStringList folders;
    // The folders are really created, because the pane's menu leaves out folders that no longer
    // exist.
    for (int i = 0; i < 7; ++i) {
        folders << tmp.path() + QStringLiteral("/d%1").arg(i);
        QDir().mkpath(folders.last());
    }
    // The folder given to the constructor counts as the first recent place. Adding d1 to d4 puts
    // each in front, giving d4, d3, d2, d1, d0. Adding d2 again changes nothing, and d5 then
    // pushes out d0, the oldest.
    BRImportDestinationPane pane(VXQtPath(folders[0], true));
    for (int i = 1; i < 5; ++i)
        pane.addRecentLocation(VXQtPath(folders[i], true));
    pane.addRecentLocation(VXQtPath(folders[2], true)); // chosen again: keeps its place
    auto recent = [&] {
        QStringList out;
        for (const VXQtPath& p : pane.recentLocations())
            out << QFileInfo(p.toString()).fileName();
        return out;
    };
    EXPECT_EQ(recent(), (QStringList{"d4", "d3", "d2", "d1", "d0"}));
    pane.addRecentLocation(VXQtPath(folders[5], true));
    EXPECT_EQ(recent(), (QStringList{"d5", "d4", "d3", "d2", "d1"})) << "at most five";

    QDir(folders[3]).removeRecursively();
    // Set after d3 was deleted, so the menu read next has to be without it. The recent list itself
    // still counts five, so the stored places aren't pruned by what is on disk at the moment.
    pane.setDestination(VXQtPath(folders[4], true));
    QStringList menu;
    // Entries are compared by their last path part. The menu may hold more than recent places,
    // hence the checks with contains() instead of one for the whole list.
    for (int i = 0; i < pane.locationCombo()->count(); ++i)
        menu << QFileInfo(pane.locationCombo()->itemText(i)).fileName();
    EXPECT_FALSE(menu.contains("d3")) << menu.join(',').toStdString();
    EXPECT_TRUE(menu.contains("d4") && menu.contains("d5"));
    EXPECT_EQ(recent().size(), 5) << "the gone folder stays listed";
    EXPECT_EQ(QFileInfo(pane.locationCombo()->currentText()).fileName(), "d4");
}

TEST(ImportDestinationPane, TheNewSubfolderNameIsCheckedExactlyOnceTypingPauses) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QDir().mkpath(tmp.path() + "/Day1");
    BRImportDestinationPane pane(VXQtPath(tmp.path(), true));
    // The widgets are found by object name. A renamed one gives null here, and the assertion ends
    // the test before it is used.
    auto* check = pane.findChild<TessolCheckBox*>("newFolderCheckBox");
    auto* edit = pane.findChild<TessolLineEdit*>("newFolderLineEdit");
    ASSERT_TRUE(check && edit);
    check->setChecked(true);
    // The existing name stands both first and last, so the message has to appear, go away and
    // appear again. A result left over from an earlier name would fail one of these steps.
    const struct {
        const char* typed;
        const char* message;
    } names[] = {
        {"Day1", "Folder Already Exists"},
        {"day1", ""}, // another name on a case-sensitive file system
        {"Day2", ""},
        {"Day1", "Folder Already Exists"},
    };
    for (const auto& n : names) {
        edit->setText(n.typed);
        // The folder is looked up only after typing pauses, so reading the message right after
        // setText() would be too early. The condition is tried again for up to 5 seconds.
        EXPECT_TRUE(import_test::waitFor([&] { return pane.duplicateMessage() == n.message; }, 5000))
            << n.typed << ": " << pane.duplicateMessage().toStdString();
    }
    BRImportParams* params = new BRImportParams();
    // "Day1" is still in the field and its message still shows, yet the parameters are accepted
    // with that name: an existing folder brings a notice, not a refusal.
    EXPECT_TRUE(pane.updateParams(params));
    EXPECT_EQ(params->mNewSubfolder, "Day1");
    params->Release();
}

TEST(ImportDestinationPane, GeneratedSubfoldersAndTheBackupReachTheParametersAndComeBack) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    BRImportDestinationPane pane(VXQtPath(tmp.path(), true));
    pane.setGenerateSubfolders(true, "{date_YYYY}/{date_ISO}");
    BRImportParams* params = new BRImportParams();
    ASSERT_TRUE(pane.updateParams(params));
    // Asserted because the following lines go through the pointer, which is null for a record
    // without subfolder rules.
    ASSERT_NE(params->subfolderRules(), nullptr);
    EXPECT_TRUE(params->subfolderRules()->mEnabled);
    EXPECT_EQ(params->subfolderRules()->mPattern, "{date_YYYY}/{date_ISO}");
    // The backup is written straight into the record instead of through the first pane, so the
    // checks on the second pane test setParams() by itself.
    params->mBackupFolder = VXQtPath(tmp.path(), true);
    params->mBackupEnabled = true;

    BRImportDestinationPane other(VXQtPath(tmp.path(), true));
    other.setParams(params);
    EXPECT_TRUE(other.generatesSubfolders());
    EXPECT_EQ(other.subfolderWidget()->getPattern(), "{date_YYYY}/{date_ISO}");
    EXPECT_TRUE(other.isBackupEnabled());
    EXPECT_EQ(other.backupFolder().toString(), tmp.path());
    // The combo shows the path with the platform's own separators, while backupFolder() keeps
    // forward slashes. The two differ on Windows.
    EXPECT_EQ(other.backupCombo()->currentText(), QDir::toNativeSeparators(tmp.path()));
    MapPrefs prefs;
    other.savePrefs(&prefs);
    EXPECT_EQ(prefs.values.value("destination/GenerateSubfolders"), QVariant(true));
    params->Release();
}

// Start Number shows 1 until rules say otherwise: in a new pane and for
// parameters without rename rules (a new user's), so a sequence starts at 1.
TEST(ImportRenamePane, ParametersWithoutRenameRulesStartTheSequenceAtOne) {
    BRImportRenamePane pane;
    EXPECT_EQ(pane.renameWidget()->startNumberEdit()->text(), "1");
    BRImportParams* seven = new BRImportParams();
    // Any number but 1 would do. It makes the next step meaningful: parameters without rules must
    // bring the field back to 1 rather than leave the 7 standing.
    seven->renameRules()->mSequenceStart = 7;
    pane.setParams(seven, true);
    EXPECT_EQ(pane.renameWidget()->startNumberEdit()->text(), "7");
    seven->Release();
    BRImportParams* none = new BRImportParams();
    pane.setParams(none, true);
    // renameRulesIfAny() only looks, whereas renameRules() can be used on a new record straight
    // away, as above. Checked before updateParams(), which writes the rules, to show that merely
    // displaying a record adds none to it.
    EXPECT_EQ(none->renameRulesIfAny(), nullptr);
    EXPECT_EQ(pane.renameWidget()->startNumberEdit()->text(), "1");
    ASSERT_TRUE(pane.updateParams(none, true));
    EXPECT_EQ(none->renameRules()->mSequenceStart, 1);
    none->Release();
}

// The example ends in the extension the import will give the sample file:
// "Lower Case" or "Capitalize" of the card's own.
TEST(ImportRenamePane, TheExampleEndsInTheExtensionTheImportGives) {
    BRImportRenamePane pane;
    BRImportParams* params = new BRImportParams();
    params->renameRules()->mEnabled = true;
    params->renameRules()->mPattern = "Trip-{seq_nnn}";
    pane.setParams(params, true);
    // Released as soon as the pane has been given it. The examples below still follow its pattern,
    // so the pane can't rely on the caller keeping the record.
    params->Release();
    auto* photo = new VXExplorePhoto(kVXExploreItemPhoto);
    photo->setName("IMG_0001.JPG");
    photo->setPath(VXQtPath("/card/DCIM/100TEST/IMG_0001.JPG"));
    pane.setSampleItem(photo);
    photo->Release();
    TessolComboBox* extension = pane.renameWidget()->extensionBox();
    // The sequence starts at 1 and is padded to three digits, so the name is Trip-001. The
    // sample's own JPG becomes jpg with "Lower Case" and stays JPG with "Capitalize".
    const struct {
        QString choice, example;
    } rows[] = {{"Lower Case", "Example: Trip-001.jpg"}, {"Capitalize", "Example: Trip-001.JPG"}};
    for (const auto& row : rows) {
        extension->setCurrentIndex(extension->findText(row.choice));
        EXPECT_EQ(pane.renameWidget()->exampleLabel()->text(), row.example) << row.choice.toStdString();
    }
    pane.setSampleItem(nullptr);
    EXPECT_EQ(pane.renameWidget()->exampleLabel()->text(), "Example: Trip-001") << "no sample, no extension";
}

// The dialog itself, answered through the dialog seam: tethered download
// hands back the one entry's id and name and no items; Import is refused
// with the messages of the destination and rename checks, and passes once
// they hold.
TEST(ImportDialog, TetheredDownloadHandsBackItsEntryAndImportIsRefusedWithTheChecksMessages) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QStringList boxes;
    // Stands in for the message boxes, which would otherwise wait for a click: it notes title and
    // text and answers Ok. It is shared by the whole program and refers to the local list, so it
    // is taken out again at the end of the test.
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        boxes << r.title + ": " + r.text;
        return int(QMessageBox::Ok);
    });
    {
        // Lives in an inner block, so it is gone before the responder is removed and can't ask
        // anything with nobody to answer.
        BRImportDlg dialog(BRImportDialogHost{VXQtPath(tmp.path(), true), {}}, BRImportDlg::kTetheredMode);
        ASSERT_EQ(dialog.sourceCombo()->count(), 1);
        EXPECT_EQ(dialog.sourceCombo()->itemText(0), "Tethered Shooting");
        EXPECT_EQ(dialog.importButton()->text(), "Start Shooting");
        EXPECT_EQ(dialog.presetsCombo()->placeholderText(), "Download Preset");
        // Only tethered download offers the settings of the previous edit.
        EXPECT_FALSE(dialog.addPresetPane()->useSettingsFromLastEditBox()->isHidden());

        const QString gone = tmp.path() + "/gone";
        const struct {
            QString destination;
            bool renameOn;
            QString pattern;
            QString box; // empty: accepted
        } cases[] = {
            {gone, false, "", "Import Destination: The import destination " + gone + " does not exist."},
            {tmp.path(), true, "", "Name Field is Empty: The file name field is empty."},
            {tmp.path(), false, "", ""}, // a switched-off rename pane is not checked
        };
        // One dialog serves all the cases, so its state carries over. The folder and the switch
        // are therefore set anew in each, and the last case passes although the name field was
        // refused just before, since the pane is now off.
        for (const auto& c : cases) {
            boxes.clear();
            dialog.destinationPane()->setDestination(VXQtPath(c.destination, true));
            dialog.renamePane()->setOnOffChecked(c.renameOn);
            dialog.accept();
            // Null after a refusal. After a pass the record belongs to the caller, who has to
            // release it.
            BRImportParams* params = dialog.takeAcceptedParams();
            if (c.box.isEmpty()) {
                EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
                ASSERT_NE(params, nullptr);
                EXPECT_EQ(params->mSourceId, "0");
                EXPECT_EQ(params->mSourceName, "Tethered Shooting");
                EXPECT_TRUE(params->mItemKeys.isEmpty());
                EXPECT_EQ(params->mDestination.toString(), tmp.path());
                params->Release();
            } else {
                EXPECT_EQ(params, nullptr) << c.box.toStdString();
                // Comparing the whole list also shows that a refused import brings exactly one
                // message.
                EXPECT_EQ(boxes, QStringList{c.box});
            }
        }
    }
    TessolDialogSeam::setResponder({});
}

TEST(ImportAddPresetPane, ResetShowsNoneAndTheSwitchDecidesWhatAnImportGets) {
    BRImportAddPresetPane pane;
    EXPECT_TRUE(pane.useSettingsFromLastEditBox()->isHidden()) << "import mode";
    // "None" is the combo's placeholder and not an entry. QComboBox shows it while the current
    // index is -1.
    EXPECT_EQ(pane.presetsCombo()->placeholderText(), "None");
    EXPECT_FALSE(pane.setPreset("no-such-preset")) << "a preset not listed is not shown";
    EXPECT_EQ(pane.presetsCombo()->currentIndex(), -1);
    EXPECT_TRUE(pane.presetId().isEmpty());
    // Every listed category is a heading that cannot be chosen.
    auto* model = qobject_cast<QStandardItemModel*>(pane.presetsCombo()->model());
    // An entry without data has no preset id, which is how a heading is told from a preset here.
    // Disabling its item keeps it from being picked.
    for (int i = 0; model && i < pane.presetsCombo()->count(); ++i)
        if (pane.presetsCombo()->itemData(i).toString().isEmpty())
            EXPECT_FALSE(model->item(i)->isEnabled()) << pane.presetsCombo()->itemText(i).toStdString();

    BRImportParams* params = new BRImportParams();
    params->mPreset = "kept";
    // A switched-off pane still writes that photo settings are off, but leaves the preset id
    // alone. Once switched on with nothing chosen, it writes its empty id over "kept".
    pane.updateParams(params);
    EXPECT_EQ(params->mPreset, "kept") << "switched off: the record's preset is left";
    EXPECT_FALSE(params->mPhotoSettingsEnabled);
    pane.setOnOffChecked(true);
    pane.updateParams(params);
    EXPECT_TRUE(params->mPreset.isEmpty());
    EXPECT_TRUE(params->mPhotoSettingsEnabled);
    MapPrefs prefs;
    pane.savePrefs(&prefs);
    EXPECT_EQ(prefs.values.value("nde_preset/PaneEnabled"), QVariant(true));
    // Nothing is chosen, so only the key's presence is checked: the empty choice is saved too.
    EXPECT_TRUE(prefs.values.contains("nde_preset/Preset"));
    params->Release();
}

// A source whose loading ends reports why, by its code; a cancel (1007)
// and success (0) say nothing.
TEST(ImportDialog, AnEndedLoadIsReportedByItsCode) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QStringList boxes;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        boxes << r.title + ": " + r.text;
        return int(QMessageBox::Ok);
    });
    {
        BRImportDlg dialog(BRImportDialogHost{VXQtPath(tmp.path(), true), {}}, BRImportDlg::kImportMode);
        const struct {
            VXResult code;
            QString box;
        } codes[] = {
            {0, ""},
            {kVXErrCancelled, ""},
            {1016, "Source has no photos: No photos or videos found on the camera."},
            {1080,
             "No photos found: No photos or videos were found on the camera or phone.  Please make sure the "
             "device fully powered and unlocked."},
            {1003, "Error finding camera contents: Error encountered finding camera contents.  Try "
                   "reconnecting the "
                   "camera."},
        };
        for (const auto& c : codes) {
            boxes.clear();
            // Called directly with a code, so no camera or running load is needed. The source is
            // dropped for success and cancel as well as for the errors.
            dialog.cancelLoad(c.code);
            // An empty text is turned into an empty list, because a list holding one empty string
            // would not equal it.
            EXPECT_EQ(boxes, c.box.isEmpty() ? QStringList() : QStringList{c.box}) << c.code;
            EXPECT_EQ(dialog.sourceCombo()->currentIndex(), -1) << "the source is dropped";
        }
    }
    TessolDialogSeam::setResponder({});
}

// The wheel turned over the panes (scrolling down them) never changes a
// choice box it passes: a rename preset picked so would put back the
// default pattern, a folder box would change the destination.
TEST(ImportDialog, TheWheelOverThePanesNeverPicksAPresetOrAFolder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    BRImportDlg dialog(BRImportDialogHost{VXQtPath(tmp.path(), true), {}}, BRImportDlg::kImportMode);
    dialog.show();
    BRImportRenamePane* rename = dialog.renamePane();
    rename->setOnOffChecked(true);
    auto* rules = new SXRenameRules();
    rules->mEnabled = true;
    // Differs from the default pattern, so a rename preset picked by accident would show in the
    // last check.
    rules->mPattern = "Italy-{seq_nnnn}";
    rename->renameWidget()->setRenameRules(rules);
    rules->Release();
    const auto wheel = [](QWidget* w) {
        // An angle delta of -120 is one notch down, on which a plain QComboBox moves to its next
        // entry. The event goes straight to the box, as if the pointer were over it.
        QWheelEvent event(QPointF(5, 5), w->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
    };
    QWidget* panes = dialog.findChild<QWidget*>("mPanes");
    ASSERT_NE(panes, nullptr);
    // The boxes are looked up by type below the panes' container, so one added to a pane later is
    // tested without a change here.
    for (QComboBox* box : panes->findChildren<QComboBox*>()) {
        const int before = box->currentIndex();
        for (int turn = 0; turn < 3; ++turn)
            wheel(box);
        EXPECT_EQ(box->currentIndex(), before) << box->objectName().toStdString();
    }
    EXPECT_EQ(rename->renameWidget()->getPattern(), "Italy-{seq_nnnn}");
}

// ---- The add-metadata pane over the shared metadata-preset logic ---------------------------

namespace {

// Gives each test its own settings service in its own temporary folder, so a preset made in one
// test isn't seen by the next. Message boxes are answered with Ok and noted by title.
class ImportMetaDataPane : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.path()), kVXNoErr);
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            messages << r.title;
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        // GoogleTest runs TearDown even when SetUp stopped at a failed assertion, so there may be
        // no service yet. It is shut down before the shared pointer is cleared, since it couldn't
        // be reached afterwards, and while mDir still exists.
        if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
        VXNDService::setSharedInstance(nullptr);
    }
    QTemporaryDir mDir;
    QStringList messages;
};

// Joins the entries with bars. An entry without text, such as a separator, shows as two bars in a
// row.
QString comboTexts(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out.join("|");
}

} // namespace

// A preset chosen merges over what the fields show (keywords added, fields it
// leaves empty kept), is one undo step on the stack the dialog hands over,
// marks its row "*" once a field differs, and the pane's steps leave that
// stack with the pane; steps below them stay.
TEST_F(ImportMetaDataPane, APresetChoiceIsOneUndoStepOnTheHandedStackAndLeavesItWithThePane) {
    // The preset has no artist on purpose: the author typed later must survive the choice.
    VXExploreMetadataProperties values;
    values.copyright = QString::fromUtf8("© Studio");
    values.keywords = QStringList{"studio"};
    values.rating = 3;
    values.label = "Blue";
    values.headline = "News";
    QByteArray id;
    ASSERT_EQ(BRMetaDataPresets().createPreset("Studio", values, &id), kVXNoErr);

    QUndoStack stack;
    // A step from before the pane, to show that the pane removes its own steps and no others.
    stack.push(new QUndoCommand("before the dialog"));
    int changed = 0;
    // Held by pointer so that the test can destroy the pane while the stack lives on.
    auto pane = std::make_unique<BRImportAddMetaDataPane>(nullptr, &stack, [&] { ++changed; });
    EXPECT_EQ(comboTexts(pane->presetsCombo()),
              "None|Studio||Update Preset With Current Settings|Save New Preset...|Delete Preset...");
    pane->setOnOffChecked(true);
    pane->setField("author", QString::fromUtf8("Zoë"));
    pane->setField("keywords", "sea");
    EXPECT_EQ(pane->creatorEdit()->text(), QString::fromUtf8("Zoë")) << "Creator mirrors Author";
    ASSERT_TRUE(pane->choosePreset("Studio"));
    // The earlier step plus the choice. Setting author and keywords pushed no steps of their own.
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(pane->authorEdit()->text(), QString::fromUtf8("Zoë"))
        << "a field the preset leaves empty keeps its text";
    EXPECT_EQ(pane->copyrightEdit()->text(), QString::fromUtf8("© Studio"));
    EXPECT_EQ(pane->keywordsText()->toPlainText(), "sea, studio");
    EXPECT_EQ(pane->ratingWidget()->rating(), 3);
    EXPECT_TRUE(pane->colorButton(3)->isChecked());
    EXPECT_EQ(pane->fieldText("mHeadlineEdit"), "News");
    BRImportParams* params = new BRImportParams();
    pane->updateParams(params);
    ASSERT_TRUE(params->metadata());
    EXPECT_EQ(params->metadata()->metadataTemplateGUID, id.toStdString());
    EXPECT_EQ(params->metadata()->label, "Blue");
    EXPECT_EQ(params->metadata()->rating, 3);
    EXPECT_EQ(params->metadata()->headline, "News");
    EXPECT_EQ(params->metadata()->artists, QStringList{QString::fromUtf8("Zoë")});
    params->Release();
    EXPECT_EQ(pane->presetsCombo()->currentText(), "Studio");
    pane->setField("copyright", "mine");
    EXPECT_EQ(pane->presetsCombo()->currentText(), "Studio*") << "the fields no longer match the preset";

    stack.undo();
    EXPECT_EQ(pane->copyrightEdit()->text(), "") << "undo gives back every field as it was";
    EXPECT_EQ(pane->keywordsText()->toPlainText(), "sea");
    EXPECT_EQ(pane->ratingWidget()->rating(), 0);
    EXPECT_FALSE(pane->colorButton(3)->isChecked());
    EXPECT_EQ(pane->presetsCombo()->currentText(), "None") << "and the preset before the choice";
    stack.redo();
    EXPECT_EQ(pane->copyrightEdit()->text(), QString::fromUtf8("© Studio"));
    EXPECT_EQ(pane->presetsCombo()->currentText(), "Studio");
    // Checks that redo restores the preset's id along with the visible fields, since the id goes
    // into the import's record.
    BRImportParams* redone = new BRImportParams();
    pane->updateParams(redone);
    ASSERT_TRUE(redone->metadata());
    EXPECT_EQ(redone->metadata()->metadataTemplateGUID, id.toStdString());
    redone->Release();

    // Steps that change the pane's fields would have nothing to act on once it is gone. An index
    // of 1 with one step left means the earlier step still counts as done and can be undone.
    pane.reset();
    EXPECT_EQ(stack.count(), 1) << "the pane's step went with it";
    EXPECT_EQ(stack.index(), 1);
    EXPECT_EQ(stack.text(0), "before the dialog");
    EXPECT_EQ(changed, 0) << "no preset was saved, updated or deleted";
}

// Colour labels are exclusive; Reset clears every field, the rating and the
// label and shows "None"; an unreadable GPS text left by Tab warns and is
// put back; the prefs keep the preset, More, the switch and the expansion.
// "Add Keyword" offers the catalog's keywords (any part of one, any case),
// also those catalogued after the pane was made; a keyword picked from the
// list is added like a typed one, and the field empties.
TEST_F(ImportMetaDataPane, AddKeywordCompletesFromTheCatalogsKeywords) {
    ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
    VXExploreService* catalog = VXExploreService::sharedInstance();
    const QString photo = mDir.path() + "/photos/a.jpg";
    QDir().mkpath(mDir.path() + "/photos");
    // The helper returns an error text, so an empty string means the photo was written.
    // Discovering the photo then brings its keyword into the catalog.
    ASSERT_EQ(scalora_test::writePhotoFixture("jpg", photo, {{"Iptc.Application2.Keywords", "Hotdogs"}}), "");
    bool found = false;
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(photo), &found), kVXNoErr);
    {
        // The inner block ends the pane before the catalog it reads keywords from is shut down.
        BRImportAddMetaDataPane pane;
        pane.setOnOffChecked(true);
        // A keyword catalogued once the pane stands.
        const QString later = mDir.path() + "/photos/b.jpg";
        ASSERT_EQ(scalora_test::writePhotoFixture("jpg", later, {{"Iptc.Application2.Keywords", "Sea dog"}}),
                  "");
        ASSERT_EQ(catalog->discoverPhoto(VXQtPath(later), &found), kVXNoErr);
        QCompleter* completer = pane.keywordCompleter();
        ASSERT_NE(completer, nullptr);
        EXPECT_EQ(pane.addKeywordEdit()->completer(), completer);
        // Sent after the second photo is catalogued, as a user would click into the field by then.
        // Sending the event directly needs no active window.
        QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(pane.addKeywordEdit(), &focus);
        // "DOG" is found inside "Hotdogs" and at the end of "Sea dog", in another case both times.
        // The offers are sorted before comparing, so their order is not tested.
        completer->setCompletionPrefix("DOG");
        QStringList offered;
        for (int row = 0; row < completer->completionModel()->rowCount(); ++row)
            offered << completer->completionModel()->index(row, 0).data().toString();
        offered.sort();
        EXPECT_EQ(offered, (QStringList{"Hotdogs", "Sea dog"}));

        int changes = 0;
        QObject::connect(&pane, &BRImportAddMetaDataPane::paramsChanged, [&changes] { ++changes; });
        pane.keywordsText()->setPlainText("beach");
        emit completer->activated(QStringLiteral("Hotdogs"));
        // Return in the popup also ends the field's edit: still one keyword.
        pane.addKeywordEdit()->setText("Hotdogs");
        emit pane.addKeywordEdit()->editingFinished();
        // Lets work queued by the pick run before the fields are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(pane.keywordsText()->toPlainText(), "beach, Hotdogs");
        EXPECT_EQ(pane.buildProperties().keywords, (QStringList{"beach", "Hotdogs"}));
        EXPECT_GE(changes, 1);
        EXPECT_TRUE(pane.addKeywordEdit()->text().isEmpty());
    }
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
}

// "Add Keyword" takes a keyword path as the keywords text does: its levels
// stay levels, never one word run together. Tab walks the fields top to
// bottom (they take focus by click only) and wraps inside the pane; with
// "More" open it goes on into the fields shown there.
TEST_F(ImportMetaDataPane, AddKeywordKeepsPathsAndTabWalksTheFieldsInOrder) {
    // Bars part the levels, each level is trimmed and empty ones are dropped: "||Animals||Dogs|"
    // leaves Animals and Dogs, joined by one bar. A trailing "<" adds nothing, and an entry of
    // bars alone comes out empty.
    const struct {
        QString typed, added;
    } entries[] = {
        {"Trip|Italy", "Trip|Italy"},
        {" Trip | Italy <", "Trip|Italy"},
        {"||Animals||Dogs|", "Animals|Dogs"},
        {"a < <", "a"},
        {"|||", ""},
    };
    for (const auto& e : entries)
        EXPECT_EQ(BRMetaDataPaneBase::cleanKeywordEntry(e.typed), e.added) << e.typed.toStdString();

    BRImportAddMetaDataPane pane;
    pane.setOnOffChecked(true);
    pane.setExpanded(true);
    pane.keywordsText()->setPlainText("beach");
    pane.addKeywordEdit()->setText("Trip | Italy");
    // QLineEdit doesn't emit this signal on setText(), so the end of the edit is signalled by
    // hand.
    emit pane.addKeywordEdit()->editingFinished();
    EXPECT_EQ(pane.keywordsText()->toPlainText(), "beach, Trip|Italy");
    EXPECT_EQ(pane.buildProperties().keywords, (QStringList{"beach", "Trip|Italy"}));

    pane.show();
    QApplication::setActiveWindow(&pane);
    // Without an active window the application has no focus widget, and the walks below could not
    // start.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    // Starts at the named field and sends each key to whatever has the focus at that moment, so a
    // press goes on from where the last one landed. The result is the object names passed, the
    // starting field not included.
    auto walk = [&pane](const char* from, int presses, Qt::Key key) {
        pane.findChild<QWidget*>(QLatin1String(from))->setFocus(Qt::MouseFocusReason);
        QStringList seen;
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            seen << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        }
        return seen.join(' ');
    };
    pane.moreWidget()->setExpanded(false);
    // Four presses from Author pass three fields and arrive back at it. The walk also leaves the
    // keywords text, where a multi-line Qt editor would by default insert a tab character.
    EXPECT_EQ(walk("mAuthorEdit", 4, Qt::Key_Tab),
              "mCopyrightEdit mAddKeywordEdit mKeywordsText mAuthorEdit");
    EXPECT_EQ(walk("mAuthorEdit", 1, Qt::Key_Backtab), "mKeywordsText");
    pane.moreWidget()->setExpanded(true);
    EXPECT_EQ(walk("mKeywordsText", 4, Qt::Key_Tab),
              "mDescriptionText mUserCommentEdit mGpsEdit mCreatorEdit");
    EXPECT_EQ(walk("mUsageTermsEdit", 2, Qt::Key_Tab), "mCopyrightUrlEdit mAuthorEdit");
}

TEST_F(ImportMetaDataPane, ColoursGpsResetAndPrefs) {
    BRImportAddMetaDataPane pane;
    pane.setOnOffChecked(true);
    pane.colorButton(0)->click();
    pane.colorButton(2)->click();
    EXPECT_FALSE(pane.colorButton(0)->isChecked());
    EXPECT_TRUE(pane.colorButton(2)->isChecked());
    EXPECT_EQ(pane.buildProperties().label, "Green");
    // A second click on the checked colour must leave none checked. Qt's auto-exclusive buttons
    // don't allow that, so keep it in mind when changing how the colours exclude one another.
    pane.colorButton(2)->click();
    EXPECT_EQ(pane.buildProperties().label, "") << "unchecked: no label";

    pane.setField("gps", "48.85667, 2.35083");
    // Read back instead of compared with the typed text, since the pane may write coordinates in
    // its own form.
    const QString good = pane.gpsEdit()->text();
    EXPECT_FALSE(good.isEmpty());
    pane.gpsEdit()->setText("north of here");
    // The text is checked when the field is left, not when it is set, so the focus change is sent
    // by hand.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(pane.gpsEdit(), &out);
    EXPECT_EQ(messages, QStringList{"Edit Metadata"});
    EXPECT_EQ(pane.gpsEdit()->text(), good) << "the last good text comes back";

    // Gives Reset something to clear: a field, a rating and a colour, besides the coordinates
    // still standing from above.
    pane.setField("headline", "Headline");
    pane.ratingWidget()->starButton(4)->click();
    pane.colorButton(1)->click();
    pane.findChild<QAbstractButton*>("mResetButton")->click();
    const VXExploreMetadataProperties cleared = pane.buildProperties();
    EXPECT_TRUE(cleared.headline.isEmpty() && cleared.gps.isEmpty() && cleared.label.isEmpty());
    EXPECT_EQ(cleared.rating, 0);
    EXPECT_EQ(pane.presetsCombo()->currentText(), "None");
    EXPECT_TRUE(pane.isOnOffChecked()) << "Reset leaves the switch";

    MapPrefs prefs;
    pane.moreWidget()->setExpanded(true);
    pane.setExpanded(true);
    pane.savePrefs(&prefs);
    EXPECT_EQ(prefs.values.value("metadata/ShowMore").toBool(), true);
    EXPECT_EQ(prefs.values.value("metadata/PaneEnabled").toBool(), true);
    EXPECT_TRUE(prefs.values.contains("metadata/MetadataPreset"));
    BRImportAddMetaDataPane other;
    other.loadPrefs(&prefs);
    EXPECT_TRUE(other.moreWidget()->isExpanded());
    EXPECT_TRUE(other.isOnOffChecked());
    EXPECT_TRUE(other.isExpanded());
    // Holds nothing, so getValue() returns false for any key and the pane shows its own defaults.
    MapPrefs none;
    BRImportAddMetaDataPane fresh;
    fresh.loadPrefs(&none);
    EXPECT_FALSE(fresh.isOnOffChecked());
    EXPECT_FALSE(fresh.moreWidget()->isExpanded());
    // isVisibleTo() asks whether the widget would show if the pane did. The pane is never shown
    // here, so isVisible() would be false in any case.
    EXPECT_FALSE(fresh.findChild<QWidget*>("mIptcWidget")->isVisibleTo(&fresh))
        << "More collapsed hides IPTC";
}
