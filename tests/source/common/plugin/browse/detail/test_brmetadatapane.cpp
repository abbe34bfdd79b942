// The browse metadata pane over a real catalog of photos whose EXIF, IPTC
// and XMP were written with Exiv2, the browse controller, its grid and undo
// stack: one and several photos with "<Mixed>" placeholders, every field's
// edit type, keywords through the field, the completer and the keyword
// text, the GPS, altitude and direction checks with their messages, the
// section buttons across a restart, and a screenshot of the pane.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCompleter>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brgridview.h"
#include "brmetadatapane.h"
#include "brmetadatapaneform.h"
#include "brmetadatapresets.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolFormControls.h"
#include "catalog_fixture.h"
#include "photo_fixture.h"
#include "settings_fixture.h"

using brtest::FakeHost;
using scalora_test::PhotoTags;

namespace {

class PaneShowingController : public BRController {
public:
    using BRController::BRController;
    VXExploreSearchNode* searchNode() override { return new VXExploreSearchNode(); }
};

const QString kMixed = QStringLiteral("<Mixed>");

// What every photo carries, then what differs: p0 and p1 disagree on the
// headline and p2 has no position; the user comment of p0 holds a bell and
// an escape sequence.
PhotoTags tagsOf(int i) {
    PhotoTags tags = {
        {"Exif.Image.Model", "Rover X1"}, {"Exif.Photo.ExposureTime", "1/250"},
        {"Exif.Photo.FNumber", "56/10"},  {"Iptc.Application2.Caption", "Boats at dawn"},
        {"Xmp.photoshop.City", "Porto"},  {"Xmp.photoshop.Country", "Portugal"},
        {"Xmp.dc.creator", "Ana Lima"},   {"Xmp.dc.subject", "Sea"},
    };
    if (i < 2) {
        tags.push_back({"Exif.GPSInfo.GPSLatitudeRef", "N"});
        tags.push_back({"Exif.GPSInfo.GPSLatitude", "48/1 51/1 24/1"});
        tags.push_back({"Exif.GPSInfo.GPSLongitudeRef", "W"});
        tags.push_back({"Exif.GPSInfo.GPSLongitude", "2/1 21/1 3/1"});
        tags.push_back({"Exif.GPSInfo.GPSAltitude", "35/1"});
        tags.push_back({"Exif.GPSInfo.GPSImgDirection", "135/1"});
    }
    tags.push_back({"Iptc.Application2.Headline", i == 1 ? "Quay" : "Harbour"});
    if (i == 0) tags.push_back({"Exif.Photo.UserComment", "charset=Ascii Morning\a walk\x1b[31m"});
    if (i == 2) tags.push_back({"Xmp.dc.subject", "Hotdogs"});
    return tags;
}

class MetadataPane : public ::testing::Test {
protected:
    static constexpr int kPhotos = 3;

    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        QLocale::setDefault(QLocale::c());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        ASSERT_TRUE(QDir().mkpath(folderPath()));
        for (int i = 0; i < kPhotos; ++i)
            ASSERT_EQ(scalora_test::writePhotoFixture("jpg", photoPath(i), tagsOf(i)), "");
        VXExploreSyncResult synced;
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folderPath(), true), false, &synced), kVXNoErr);
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folderPath(), true), &mFolder), kVXNoErr);
        ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.path()), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        settings()->setBrowseShowEditMultipleMetaDataWarning(true);
        settings()->setBrowseDoAutoAdvance(false);
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
            asked << request;
            return answer;
        });
        mPlugin = brtest::makeProcessPlugin();
        QObject::connect(mPlugin->undoStack(), &KMFUndoStack::undoCommandPushed, [this] { ++mPushed; });
        start();
    }
    void TearDown() override {
        stop();
        mPlugin.reset();
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
        QLocale::setDefault(QLocale::c());
        settings()->setBrowseExifPaneVisible(false);
        settings()->setBrowseIptcPaneVisible(false);
        settings()->setBrowseLocationPaneVisible(false);
        if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
        VXNDService::setSharedInstance(nullptr);
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }

    void start() {
        mView = std::make_unique<BRGridView>();
        mView->resize(640, 480);
        mController = std::make_unique<PaneShowingController>(&mHost);
        ASSERT_EQ(mController->startup(mView.get()), kVXNoErr);
        grid = mController->gridController();
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->openContainer(mFolder), kVXNoErr);
        pane = mController->metaDataPane();
        ASSERT_NE(pane, nullptr);
        ui = pane->form();
    }
    void stop() {
        if (mController) mController->shutdown();
        mController.reset();
        mView.reset();
        pane = nullptr;
    }
    // The grid's selection becomes these photos and the pane shows them.
    void show(std::initializer_list<int> photos) {
        QList<VXExploreKey> keys;
        for (int i : photos)
            keys << keyOf(i);
        grid->clearSelectedBrowseItems(false);
        if (!keys.isEmpty()) grid->selectBrowseItems(keys, true, 0);
        mController->refreshMetadataInfo();
    }
    // The user types into a field and leaves it.
    static void type(QWidget* field, const QString& text) {
        if (auto* line = qobject_cast<QLineEdit*>(field)) {
            line->setText(text);
            emit line->editingFinished();
        } else if (auto* edit = qobject_cast<TessolTextEdit*>(field)) {
            edit->setPlainText(text);
            emit edit->editingFinished();
        }
    }
    QString fieldText(const char* name) const {
        auto* field = pane->findChild<QWidget*>(name);
        if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
        if (auto* edit = qobject_cast<QPlainTextEdit*>(field)) return edit->toPlainText();
        ADD_FAILURE() << "no field " << name;
        return QString();
    }
    QString placeholder(const char* name) const {
        auto* field = pane->findChild<QWidget*>(name);
        if (auto* line = qobject_cast<QLineEdit*>(field)) return line->placeholderText();
        if (auto* edit = qobject_cast<QPlainTextEdit*>(field)) return edit->placeholderText();
        return QString();
    }

    static SXSettings* settings() { return SXSettings::sharedInstance(); }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folderPath() const { return mDir.path() + "/photos"; }
    QString photoPath(int i) const { return folderPath() + QString("/p%1.jpg").arg(i); }
    VXExploreKey keyOf(int i) const {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(photoPath(i)), &key);
        return key;
    }
    VXExploreMetadataProperties stored(int i) const {
        VXExploreBaseItemOwner item;
        EXPECT_EQ(catalog()->readCopy(keyOf(i), 0, item.out()), kVXNoErr);
        return item ? item.get()->metadata() : VXExploreMetadataProperties();
    }
    // The browse stack keeps one step; what was pushed is counted here.
    int undoCount() const { return mPushed; }

    QTemporaryDir mDir;
    VXExploreKey mFolder;
    FakeHost mHost;
    std::unique_ptr<BRGridView> mView;
    std::unique_ptr<BRPlugin> mPlugin;
    std::unique_ptr<PaneShowingController> mController;
    BRGridController* grid = nullptr;
    BRMetaDataPane* pane = nullptr;
    Ui::BRMetaDataPane* ui = nullptr;
    QList<TessolDialogRequest> asked;
    int answer = QMessageBox::Ok;
    int mPushed = 0;
};

} // namespace

// ---- Showing photos ---------------------------------------------------------------

// One photo shows its own values, control characters of a file's text
// dropped; two photos show what they share and "<Mixed>" as greyed
// placeholder over an empty text where they differ; no photo disables
// everything and empties every field.
TEST_F(MetadataPane, OneAndSeveralPhotosWithMixedPlaceholders) {
    show({0});
    EXPECT_TRUE(ui->mInfoWidget->isEnabled());
    struct Row {
        const char* field;
        QString one;
        QString two; // kMixed: placeholder over empty text
    } rows[] = {
        {"mHeadlineEdit", "Harbour", kMixed},
        {"mLocationCityEdit", "Porto", "Porto"},
        {"mLocationLocationCityEdit", "Porto", "Porto"},
        {"mDescriptionText", "Boats at dawn", "Boats at dawn"},
        {"mAuthorEdit", "Ana Lima", "Ana Lima"},
        {"mCreatorEdit", "Ana Lima", "Ana Lima"},
        {"mGpsEdit", QString::fromUtf8("48°51'24.0\"N 2°21'3.0\"W"),
         QString::fromUtf8("48°51'24.0\"N 2°21'3.0\"W")},
        {"mLocationAltitudeEdit", "35", "35"},
        {"mModelEdit", "Rover X1", "Rover X1"},
        {"mFileNameEdit", "p0.jpg", kMixed},
        {"mUserCommentEdit", "Morning walk[31m", kMixed},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.field);
        EXPECT_EQ(fieldText(r.field), r.one);
        EXPECT_TRUE(placeholder(r.field).isEmpty());
    }
    EXPECT_TRUE(fieldText("mLocationDirectionEdit").contains("SE"));

    show({0, 1});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.field);
        if (r.two == kMixed) {
            EXPECT_TRUE(fieldText(r.field).isEmpty());
            EXPECT_EQ(placeholder(r.field), kMixed);
        } else {
            EXPECT_EQ(fieldText(r.field), r.two);
        }
    }

    show({});
    for (QWidget* area : {ui->mInfoWidget, ui->mExifWidget, ui->mIptcWidget, ui->mLocationWidget})
        EXPECT_FALSE(area->isEnabled());
    EXPECT_EQ(ui->mPresetsComboBox->currentIndex(), 0);
    for (const Row& r : rows)
        EXPECT_TRUE(fieldText(r.field).isEmpty()) << r.field;
}

// ---- Committing -------------------------------------------------------------------

// A value typed over "<Mixed>" goes to both photos after the confirmation
// and one undo puts both back. Leaving the field without typing, over the
// marker or over a shared value, commits nothing: no question, no undo
// step, no photo loses its headline.
TEST_F(MetadataPane, ATypedValueOverMixedCommitsToAllAndUndoRestores) {
    show({0, 1});
    emit ui->mHeadlineEdit->editingFinished();
    emit ui->mLocationCityEdit->editingFinished();
    emit ui->mDescriptionText->editingFinished();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(stored(0).headline, "Harbour");
    EXPECT_EQ(stored(1).headline, "Quay");

    type(ui->mHeadlineEdit, "Lighthouse");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, "Change Metadata on all the selected photos?");
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(stored(0).headline, "Lighthouse");
    EXPECT_EQ(stored(1).headline, "Lighthouse");
    EXPECT_EQ(fieldText("mHeadlineEdit"), "Lighthouse");
    EXPECT_TRUE(placeholder("mHeadlineEdit").isEmpty());

    ASSERT_TRUE(mController->undoBrowse());
    EXPECT_EQ(stored(0).headline, "Harbour");
    EXPECT_EQ(stored(1).headline, "Quay");
    // The pane reads the photos again once the event loop runs.
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return placeholder("mHeadlineEdit") == kMixed; }, 5000));

    // Cancel: nothing is written and the pane shows the stored values.
    answer = QMessageBox::Cancel;
    type(ui->mHeadlineEdit, "Pier");
    EXPECT_EQ(stored(0).headline, "Harbour");
    EXPECT_EQ(placeholder("mHeadlineEdit"), kMixed);
    EXPECT_TRUE(fieldText("mHeadlineEdit").isEmpty());
}

// Every editable field commits its own edit type: the value typed into it
// is what the catalog then holds in that type's field.
TEST_F(MetadataPane, EachEditableFieldCommitsItsOwnEditType) {
    show({2});
    struct Row {
        const char* field;
        int type;
    } rows[] = {
        {"mAuthorEdit", 5},
        {"mDescriptionText", 16},
        {"mUserCommentEdit", 3},
        {"mCreatorEdit", 5},
        {"mJobTitleEdit", 6},
        {"mContactAddressEdit", 7},
        {"mContactCityEdit", 8},
        {"mContactStateEdit", 9},
        {"mContactPostalCodeEdit", 10},
        {"mContactCountryEdit", 11},
        {"mContactPhoneEdit", 12},
        {"mContactEmailEdit", 13},
        {"mContactWebsiteEdit", 14},
        {"mHeadlineEdit", 15},
        {"mSubjectCodeEdit", 17},
        {"mDescriptionWriterEdit", 18},
        {"mIntellectualGenreEdit", 19},
        {"mSceneCodeEdit", 20},
        {"mSublocationEdit", 21},
        {"mLocationCityEdit", 22},
        {"mLocationStateProvinceEdit", 23},
        {"mLocationCountryEdit", 29},
        {"mTitleEdit", 33},
        {"mJobIdentifierEdit", 34},
        {"mInstructionsEdit", 35},
        {"mCreditlineEdit", 36},
        {"mSourceEdit", 37},
        {"mCopyrightEdit", 38},
        {"mUsageTermsEdit", 39},
        {"mCopyrightUrlEdit", 40},
        {"mLocationSublocationEdit", 21},
        {"mLocationLocationCityEdit", 22},
        {"mLocationLocationStateProvinceEdit", 23},
        {"mLocationLocationCountryEdit", 29},
    };
    int steps = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.field);
        auto* field = pane->findChild<QWidget*>(r.field);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(pane->fieldType(field), r.type);
        const QString value = QStringLiteral("Value of %1").arg(r.field);
        type(field, value);
        EXPECT_EQ(undoCount(), ++steps);
        const QVariant held = VXExploreMetadataEditValue(r.type, stored(2));
        EXPECT_EQ(held.type() == QVariant::StringList ? held.toStringList().join(", ") : held.toString(),
                  value);
        EXPECT_EQ(fieldText(r.field), value);
    }
    // The read-only fields carry no edit of their own.
    for (const char* readOnly :
         {"mEXIFCaptureDateEdit", "mIPTCCaptureDateEdit", "mModelEdit", "mFileNameEdit"}) {
        auto* field = pane->findChild<QLineEdit*>(readOnly);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isReadOnly()) << readOnly;
    }
}

// ---- Keywords -----------------------------------------------------------------

// "Add Keyword" adds its cleaned text to the photo's keywords; the keyword
// text replaces them; the completer offers known keywords matching
// anywhere, ignoring case, adds the chosen one and empties the field, and
// a text that cleans to nothing adds nothing.
TEST_F(MetadataPane, KeywordsThroughTheFieldTheCompleterAndTheKeywordText) {
    EXPECT_EQ(cleanKeywordEntry("  Animals|Dogs <  "), "Animals|Dogs");
    EXPECT_EQ(cleanKeywordEntry("a < <"), "a");
    EXPECT_EQ(cleanKeywordEntry("<"), "");
    EXPECT_EQ(cleanKeywordEntry("|||"), "");

    show({0});
    type(ui->mAddKeywordEdit, "Animals|Dogs <");
    // A path, its levels in the flat list.
    EXPECT_TRUE(stored(0).hierarchicalKeywords.contains("Animals|Dogs"))
        << stored(0).hierarchicalKeywords.join(",").toStdString();
    EXPECT_EQ(stored(0).keywords, QStringList({"Sea", "Animals", "Dogs"}));
    EXPECT_TRUE(stored(0).keywords.contains("Sea"));
    // The pane shows the photo's keywords once the catalog reports the edit.
    EXPECT_TRUE(
        scalora_test::pumpUntil([&] { return fieldText("mKeywordsText").contains("Animals|Dogs"); }, 5000))
        << fieldText("mKeywordsText").toStdString();
    EXPECT_TRUE(fieldText("mAddKeywordEdit").isEmpty());

    QCompleter* completer = pane->keywordCompleter();
    ASSERT_NE(completer, nullptr);
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(ui->mAddKeywordEdit, &focus); // reads the keywords again
    completer->setCompletionPrefix("dog");
    QStringList offered;
    for (int row = 0; row < completer->completionModel()->rowCount(); ++row)
        offered << completer->completionModel()->index(row, 0).data().toString();
    EXPECT_TRUE(offered.contains("Hotdogs")) << offered.join(", ").toStdString();
    EXPECT_TRUE(offered.contains("Animals|Dogs")) << offered.join(", ").toStdString();
    EXPECT_FALSE(offered.contains("Sea"));

    const int before = undoCount();
    ui->mAddKeywordEdit->setText("Hotdogs");
    emit completer->activated(QStringLiteral("Hotdogs"));
    // Return in the popup also ends the field's edit: one keyword, one step.
    emit ui->mAddKeywordEdit->editingFinished();
    EXPECT_TRUE(stored(0).keywords.contains("Hotdogs"));
    EXPECT_EQ(undoCount(), before + 1);
    QApplication::processEvents();
    EXPECT_TRUE(fieldText("mAddKeywordEdit").isEmpty());

    ui->mAddKeywordEdit->setText("<");
    emit completer->activated(QStringLiteral("<"));
    EXPECT_EQ(undoCount(), before + 1);
    QApplication::processEvents();
    EXPECT_TRUE(fieldText("mAddKeywordEdit").isEmpty());

    type(ui->mKeywordsText, "Boats, Dawn");
    EXPECT_EQ(stored(0).keywords, QStringList({"Boats", "Dawn"}));
    type(ui->mKeywordsText, "");
    EXPECT_TRUE(stored(0).keywords.isEmpty());
}

// The keyword text of several photos: where they share their keywords,
// editing it removes and adds those for every photo, as one step after one
// question; over "<Mixed>" what is typed is added to each photo's own
// keywords, never replacing them.
TEST_F(MetadataPane, TheKeywordTextOfSeveralPhotosNeverDropsTheirOwnKeywords) {
    show({0, 1});
    EXPECT_EQ(fieldText("mKeywordsText"), "Sea");
    type(ui->mKeywordsText, "Sun, Dawn");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(stored(0).keywords, QStringList({"Sun", "Dawn"}));
    EXPECT_EQ(stored(1).keywords, QStringList({"Sun", "Dawn"}));
    // One undo takes both halves back.
    ASSERT_TRUE(mController->undoBrowse());
    EXPECT_EQ(stored(0).keywords, QStringList({"Sea"}));
    EXPECT_EQ(stored(1).keywords, QStringList({"Sea"}));
    EXPECT_FALSE(mPlugin->undoStack()->canUndo());

    asked.clear();
    show({0, 2});
    EXPECT_EQ(placeholder("mKeywordsText"), kMixed);
    emit ui->mKeywordsText->editingFinished();
    EXPECT_TRUE(asked.isEmpty());
    type(ui->mKeywordsText, "Sun");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(stored(0).keywords, QStringList({"Sea", "Sun"}));
    EXPECT_EQ(stored(2).keywords, QStringList({"Sea", "Hotdogs", "Sun"}));
}

// ---- GPS, altitude, direction ---------------------------------------------------

// A coordinate in any of the three forms is written in the catalog's form;
// unreadable text left by Tab shows the format message, puts the previous
// text back and commits nothing, as Enter alone commits nothing.
TEST_F(MetadataPane, GpsTextIsCheckedAndNormalised) {
    show({2});
    type(ui->mLocationGpsEdit, "48.85667, 2.35083");
    EXPECT_EQ(stored(2).gps, QString::fromUtf8("48°51'24.0\"N 2°21'3.0\"E"));
    // Both GPS fields show the written text once the catalog reports it.
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return fieldText("mGpsEdit") == stored(2).gps; }, 5000));

    const int steps = undoCount();
    ui->mGpsEdit->setText("somewhere nice");
    emit ui->mGpsEdit->textEdited("somewhere nice");
    emit ui->mGpsEdit->editingFinished(); // Enter: nothing
    EXPECT_EQ(undoCount(), steps);
    EXPECT_TRUE(asked.isEmpty());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(ui->mGpsEdit, &out);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.startsWith("GPS field must be specified in degrees"))
        << asked[0].text.toStdString();
    EXPECT_EQ(fieldText("mGpsEdit"), stored(2).gps);
    emit ui->mGpsEdit->editingFinished();
    EXPECT_EQ(undoCount(), steps);

    // Emptying the field removes the position.
    type(ui->mGpsEdit, "");
    EXPECT_TRUE(stored(2).gps.isEmpty());
}

// Altitude with a decimal comma under a German locale is written with a
// point; altitude and direction text that is not one shows its message,
// puts the previous text back and writes nothing.
TEST_F(MetadataPane, AltitudeAndDirectionChecksWithTheirMessages) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    show({0});
    type(ui->mLocationAltitudeEdit, "12,5");
    EXPECT_EQ(stored(0).gpsAltitude, "12.5");
    type(ui->mLocationDirectionEdit, "NE");
    EXPECT_EQ(stored(0).gpsDirection, "45");
    // Shown as the pane writes them once the photo is read again: whole
    // metres, degrees with their compass point.
    EXPECT_TRUE(scalora_test::pumpUntil(
        [&] {
            return fieldText("mLocationAltitudeEdit") == "13" &&
                   fieldText("mLocationDirectionEdit") == QString::fromUtf8("45° NE");
        },
        5000))
        << fieldText("mLocationAltitudeEdit").toStdString() << " / "
        << fieldText("mLocationDirectionEdit").toStdString();
    const int steps = undoCount();
    EXPECT_EQ(steps, 2);

    struct Row {
        QLineEdit* field;
        const char* typed;
        const char* message;
    } rows[] = {
        {ui->mLocationAltitudeEdit, "120000", "GPS altitude must be a value between -99999.0 to 99999.0"},
        {ui->mLocationAltitudeEdit, "high", "GPS altitude must be a value between -99999.0 to 99999.0"},
        {ui->mLocationDirectionEdit, "north-by-nowhere",
         "GPS direction must be in degrees (0-360), a compass direction ('North-East') or an abbreviated "
         "compass direction ('NE')."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        asked.clear();
        const QString before = r.field->text();
        type(r.field, r.typed);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].title, "Edit Metadata");
        EXPECT_EQ(asked[0].text, r.message);
        EXPECT_EQ(asked[0].buttons, QMessageBox::Ok);
        EXPECT_EQ(r.field->text(), before);
        EXPECT_EQ(undoCount(), steps);
    }
    EXPECT_EQ(stored(0).gpsAltitude, "12.5");

    // The shown form of a direction, edited, is taken back.
    type(ui->mLocationDirectionEdit, QString::fromUtf8("50° NE"));
    EXPECT_EQ(stored(0).gpsDirection, "50");
}

// Where the locale is not metric the field shows feet, and a typed value
// is taken in feet too: the photo keeps metres.
TEST_F(MetadataPane, AltitudeTypedInFeetIsKeptInMetres) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    show({0});
    EXPECT_EQ(fieldText("mLocationAltitudeEdit"), "115"); // 35 m
    emit ui->mLocationAltitudeEdit->editingFinished();
    EXPECT_EQ(undoCount(), 0);
    type(ui->mLocationAltitudeEdit, "100");
    EXPECT_EQ(stored(0).gpsAltitude, "30.48");
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return fieldText("mLocationAltitudeEdit") == "100"; }, 5000));
}

// ---- Texts from files ---------------------------------------------------------

// Control characters in a text read from a file are dropped from what a
// field shows (a line break becomes a blank in a one-line field), and a
// field filled with such text and left alone commits nothing.
TEST_F(MetadataPane, TextWithControlCharactersIsShownCleanedAndNeverCommittedUnasked) {
    show({0});
    pane->setFieldText(ui->mHeadlineEdit, QString::fromUtf8("a\x01"
                                                            "b\nc\td\x7f"));
    EXPECT_EQ(fieldText("mHeadlineEdit"), "ab c d");
    pane->setFieldText(ui->mDescriptionText, QString::fromUtf8("one\r\ntwo\x1b"));
    EXPECT_EQ(fieldText("mDescriptionText"), "one\ntwo");
    emit ui->mHeadlineEdit->editingFinished();
    emit ui->mDescriptionText->editingFinished();
    emit ui->mUserCommentEdit->editingFinished();
    EXPECT_EQ(undoCount(), 0);
}

// ---- Sections -------------------------------------------------------------------

// A section button stores the choice; a new controller and pane (the next
// start) check the same button and show only that section; None hides all
// three; settings that name several sections show EXIF before IPTC before
// Location.
TEST_F(MetadataPane, TheSectionChoiceSurvivesARestart) {
    struct Step {
        QString button;
        bool exif, iptc, location;
    } steps[] = {
        {"mIptcButton", false, true, false},
        {"mLocationButton", false, false, true},
        {"mExifButton", true, false, false},
        {"mNoneButton", false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.button.toStdString());
        show({0}); // the buttons are enabled while photos are shown
        pane->show();
        pane->findChild<QAbstractButton*>(s.button)->click();
        QApplication::processEvents();
        EXPECT_EQ(settings()->browseExifPaneVisible(), s.exif);
        EXPECT_EQ(settings()->browseIptcPaneVisible(), s.iptc);
        EXPECT_EQ(settings()->browseLocationPaneVisible(), s.location);
        EXPECT_EQ(!ui->mExifWidget->isHidden(), s.exif);
        EXPECT_EQ(!ui->mIptcWidget->isHidden(), s.iptc);
        EXPECT_EQ(!ui->mLocationWidget->isHidden(), s.location);

        stop();
        start();
        EXPECT_TRUE(pane->findChild<QAbstractButton*>(s.button)->isChecked());
        pane->show();
        QApplication::processEvents();
        EXPECT_EQ(!ui->mExifWidget->isHidden(), s.exif);
        EXPECT_EQ(!ui->mIptcWidget->isHidden(), s.iptc);
        EXPECT_EQ(!ui->mLocationWidget->isHidden(), s.location);
    }
    settings()->setBrowseIptcPaneVisible(true);
    settings()->setBrowseLocationPaneVisible(true);
    pane->hide();
    pane->show();
    EXPECT_TRUE(ui->mExifWidget->isHidden());
    EXPECT_FALSE(ui->mIptcWidget->isHidden());
    EXPECT_TRUE(ui->mLocationWidget->isHidden());
}

// A click on a group button (EXIF, IPTC, Location, None) shows its group
// and leaves the keyboard where it was, so the arrow keys go on stepping
// photos (before, the clicked button took the focus and the arrows moved
// between the buttons).
TEST_F(MetadataPane, AClickOnAGroupButtonLeavesTheKeyboardWhereItWas) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* holder = new QLineEdit(&window); // stands for the grid
    layout->addWidget(holder);
    show({0});
    QWidget* owner = pane->parentWidget();
    pane->setParent(&window);
    layout->addWidget(pane);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    for (const char* name : {"mIptcButton", "mLocationButton", "mExifButton", "mNoneButton"}) {
        SCOPED_TRACE(name);
        holder->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), holder);
        auto* button = pane->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(button->isChecked());
        EXPECT_EQ(QApplication::focusWidget(), holder);
        EXPECT_EQ(button->focusPolicy(), Qt::TabFocus) << "Tab still reaches it";
    }
    pane->setParent(owner);
}

// The pane fits the column it is made for (270 pixels, the right panel's
// width): every field, the preset list and the four group buttons are
// whole at that width, none cut at the right edge. Before, the label
// column took the widest label's width (and the fields 160 pixels more),
// so the pane was wider than its column.
TEST_F(MetadataPane, ThePaneFitsItsColumn) {
    show({0});
    for (QWidget* group : {ui->mExifWidget, ui->mIptcWidget, ui->mLocationWidget})
        group->show();
    pane->show();
    QApplication::processEvents();
    constexpr int kColumn = 270;
    EXPECT_LE(pane->minimumSizeHint().width(), kColumn);
    pane->resize(kColumn, pane->sizeHint().height());
    QApplication::processEvents();
    for (QWidget* w : pane->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(pane) || (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractButton*>(w)))
            continue;
        const QRect inPane(w->mapTo(pane, QPoint(0, 0)), w->size());
        EXPECT_LE(inPane.right(), kColumn - 1)
            << w->objectName().toStdString() << " ends at " << inPane.right();
    }
}

// ---- Presets ----------------------------------------------------------------------

// The combo box lists "None", the presets in natural name order and the
// three commands (update and delete only with presets); the preset the
// photos carry is current and checked; a listed preset deleted elsewhere
// leaves the list; deleting the carried preset from the pane unlinks the
// photos without an undo step; cancelling "Save New Preset..." goes back to
// the carried preset.
TEST_F(MetadataPane, ThePresetsComboFollowsTheStoreAndThePhotos) {
    TessolComboBox* combo = ui->mPresetsComboBox;
    auto texts = [combo] {
        QStringList t;
        for (int row = 0; row < combo->count(); ++row)
            t << combo->itemText(row);
        return t;
    };
    auto enabled = [combo](int fromEnd) {
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        return model->item(combo->count() - fromEnd)->isEnabled();
    };
    EXPECT_EQ(texts(), QStringList({"None", "", "Update Preset With Current Settings", "Save New Preset...",
                                    "Delete Preset..."}));
    EXPECT_FALSE(enabled(3));
    EXPECT_TRUE(enabled(2));
    EXPECT_FALSE(enabled(1));

    QMap<QString, QByteArray> ids;
    for (const char* name : {"Preset 10", "preset 2", "Preset 1"}) {
        VXExploreMetadataProperties values;
        values.copyright = QStringLiteral("(c) %1").arg(name);
        ASSERT_EQ(BRMetaDataPresets().createPreset(name, values, &ids[name]), kVXNoErr);
    }
    pane->refreshPresetsCombo();
    EXPECT_EQ(texts().mid(0, 4), QStringList({"None", "Preset 1", "preset 2", "Preset 10"}));
    EXPECT_EQ(combo->itemData(2).toString().toUtf8(), ids["preset 2"]);
    EXPECT_EQ(pane->presetIds().size(), 3u);
    EXPECT_TRUE(enabled(1));

    show({0});
    ASSERT_TRUE(mController->editTargetsMetadataField(41, QString::fromUtf8(ids["preset 2"])));
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return combo->currentIndex() == 2; }, 5000));
    EXPECT_EQ(combo->itemData(2, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(combo->itemData(1, Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // Cancelling the save dialog: back on the carried preset.
    combo->setCurrentIndex(combo->count() - 2);
    EXPECT_EQ(combo->currentIndex(), 2);

    // A listed preset deleted elsewhere leaves the list once the settings
    // service reports it.
    ASSERT_EQ(BRMetaDataPresets().deletePreset(ids["Preset 10"]), kVXNoErr);
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return !texts().contains("Preset 10"); }, 5000));
    EXPECT_EQ(texts().mid(0, 3), QStringList({"None", "Preset 1", "preset 2"}));
    EXPECT_EQ(combo->currentIndex(), 2);

    // Deleting the carried preset from the pane unlinks the photo.
    const int steps = undoCount();
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& request, QVariant* value) {
        if (request.kind != "style-delete") return false;
        *value = QString::fromUtf8(ids["preset 2"]);
        return true;
    });
    combo->setCurrentIndex(combo->count() - 1);
    EXPECT_TRUE(stored(0).metadataTemplateGUID.empty());
    EXPECT_EQ(undoCount(), steps);
    EXPECT_EQ(texts().mid(0, 2), QStringList({"None", "Preset 1"}));
    EXPECT_EQ(combo->count(), 6);
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return combo->currentIndex() == 0; }, 5000));
}

// The combo box follows its category too: the category removed elsewhere
// empties the list.
TEST_F(MetadataPane, ThePresetsComboFollowsItsCategoryBeingRemoved) {
    TessolComboBox* combo = ui->mPresetsComboBox;
    auto listed = [combo] {
        QStringList t;
        for (int row = 1; row < combo->count() && !combo->itemText(row).isEmpty(); ++row)
            t << combo->itemText(row);
        return t;
    };
    QByteArray id;
    ASSERT_EQ(BRMetaDataPresets().createPreset("Studio", VXExploreMetadataProperties(), &id), kVXNoErr);
    pane->refreshPresetsCombo();
    ASSERT_EQ(listed(), QStringList{"Studio"});
    ASSERT_FALSE(pane->categoryId().empty());

    VXNDService* service = VXNDService::sharedInstance();
    VXNDCategoryOwner ours;
    ASSERT_EQ(service->getCategoryByUUIDCopy(QString::fromStdString(pane->categoryId()), ours.out()),
              kVXNoErr);
    ASSERT_NE(ours.get(), nullptr);
    ASSERT_EQ(service->deleteCategory(ours.get(), QString()), kVXNoErr);
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return listed().isEmpty(); }, 5000))
        << listed().join('|').toStdString();
}

// A preset chosen in the combo box is applied to the targeted photos as one
// undo step: its keywords join each photo's own (the photos' keywords
// differ, so the pane shows "<Mixed>"), the fields it gives replace theirs,
// the ones it leaves empty stay; the row is checked and gets its "*" once a
// field the preset gives is edited.
TEST_F(MetadataPane, APresetChosenInTheComboIsAppliedAsOneStep) {
    VXExploreMetadataProperties values;
    values.setKeywords({"Trip"}, false);
    values.copyright = QStringLiteral("(c) Trip");
    QByteArray id;
    ASSERT_EQ(BRMetaDataPresets().createPreset("Trip", values, &id), kVXNoErr);
    pane->refreshPresetsCombo();
    show({0, 2});
    EXPECT_EQ(placeholder("mKeywordsText"), kMixed);
    TessolComboBox* combo = ui->mPresetsComboBox;
    ASSERT_EQ(combo->itemText(1), "Trip");

    const int steps = undoCount();
    combo->setCurrentIndex(1);
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_EQ(stored(0).keywords, QStringList({"Sea", "Trip"}));
    EXPECT_EQ(stored(2).keywords, QStringList({"Sea", "Hotdogs", "Trip"}));
    for (int i : {0, 2}) {
        EXPECT_EQ(stored(i).copyright, "(c) Trip");
        EXPECT_EQ(stored(i).description, "Boats at dawn");
        EXPECT_EQ(stored(i).metadataTemplateGUID, id.toStdString());
    }
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return fieldText("mCopyrightEdit") == "(c) Trip"; }, 5000));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->itemData(1, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(combo->itemText(1), "Trip");

    type(ui->mCopyrightEdit, "(c) Someone else");
    EXPECT_EQ(combo->itemText(1), "Trip*");

    ASSERT_TRUE(mController->undoBrowse());
    EXPECT_EQ(stored(0).copyright, "(c) Trip");
}

// ---- The pane as the user sees it -------------------------------------------------

// Each section rendered offscreen, IPTC over two photos that differ and
// EXIF and Location over one; the pictures go to SCALORA_SCREENSHOT_DIR
// when that is set.
TEST_F(MetadataPane, Screenshots) {
    const struct {
        const char* name;
        bool exif, iptc, location;
        std::initializer_list<int> photos;
    } shots[] = {
        {"iptc", false, true, false, {0, 1}},
        {"exif", true, false, false, {0}},
        {"location", false, false, true, {0}},
    };
    const QString dir = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        settings()->setBrowseExifPaneVisible(shot.exif);
        settings()->setBrowseIptcPaneVisible(shot.iptc);
        settings()->setBrowseLocationPaneVisible(shot.location);
        stop();
        start();
        show(shot.photos);
        pane->show();
        QApplication::processEvents();
        pane->resize(300, pane->sizeHint().height());
        QApplication::processEvents();
        const QImage image = pane->grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(!ui->mIptcWidget->isHidden(), shot.iptc);
        if (!dir.isEmpty()) {
            EXPECT_TRUE(image.save(dir + "/metadata-pane-" + shot.name + ".png"));
        }
    }
}
