// The Preferences dialog in one process: which tabs each product shows,
// the checks that run before anything is stored, the order of the stores
// as the settings file shows it, the cache folders and the frame.
#include <gtest/gtest.h>

#include "installed_profiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTableWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTimer>
#include <QWheelEvent>
#include <QApplication>

#include "sxautomarkrulespane.h"
#include "sxhostconfig.h"
#include "sxpercameradefaultsettings.h"
#include "sxpercameradefaultview.h"
#include "sxpreferencesdialog.h"
#include "sxpreferencesneighbours.h"
#include "sxsettings.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// A cloud-sync service that is in use and records what it is told.
class FakeCloud final : public ISXPreferencesCloudSync {
public:
    // Set to false, the suite's dialog is made without the cloud tab.
    bool inUse = true;
    // The answer to a rename. In the tests 0 lets OK go on, 1057 refuses it with the warning that
    // the name is taken, and 1025 refuses it without a warning.
    VXResult nameAnswer = 0;
    QString name = QStringLiteral("studio");
    // The calls in the order they came, each as a word, a colon and the value, so that tests can
    // filter by the word in front.
    QStringList calls;
    bool exists() const override { return true; }
    bool isInUse() const override { return inUse; }
    QString displayName() const override { return QStringLiteral("Varnel Sync"); }
    bool canReset() const override { return true; }
    VXResult resetAccount(QWidget*) override { return 0; }
    void setSyncPairs(bool s) override { calls << QStringLiteral("pairs:%1").arg(s); }
    void setSyncPresets(bool s) override { calls << QStringLiteral("presets:%1").arg(s); }
    void setSyncExtras(bool s) override { calls << QStringLiteral("extras:%1").arg(s); }
    QString clientName() const override { return name; }
    // Changes the name without a record, unlike changeClientName(), which records the request and
    // leaves the name as it is.
    void setClientName(const QString& n) override { name = n; }
    VXResult changeClientName(const QString& n) override {
        // Recorded before the answer is given, so a refused rename shows in the list as well.
        calls << "rename:" + n;
        return nameAnswer;
    }
    QString imageSize() const override { return QStringLiteral("standard"); }
    void setImageSize(const QString& s) override { calls << "size:" + s; }
    void setWriteSidecars(bool) override {}
};

// Answers message boxes with OK and keeps their texts, and feeds the folder chooser from a list,
// so that no dialog waits for a person. Tests declare it first, which makes it outlive the dialogs
// declared after it.
struct Harness {
    QStringList warnings;
    QStringList folders; // answers of the folder chooser, first first
    Harness() {
        // The neighbours are shared state, so a test must not start with what another one put
        // there.
        SXPreferencesNeighbours::reset();
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            warnings << r.text;
            return int(QMessageBox::Ok);
        });
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& r, QVariant* value) {
            // A request that is not for a folder, or one that finds the list empty, returns false
            // and leaves the value unset.
            if (r.kind != QLatin1String("folder") || folders.isEmpty()) return false;
            *value = folders.takeFirst();
            return true;
        });
    }
    ~Harness() {
        // The responders hold this object's address, so they have to go before its lists do. The
        // neighbours are reset for the same reason: tests put the addresses of their local objects
        // there.
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
        SXPreferencesNeighbours::reset();
    }
};

// Switches the host configuration to the suite for a scope.
struct SuiteProduct {
    // The dialog picks its tabs while it is made, so this has to exist before the dialog does. The
    // check is an EXPECT because gtest's ASSERT macros cannot be used in a constructor.
    SuiteProduct() { EXPECT_EQ(SXHostConfig::sharedInstance()->loadFromText("<------,01,03,00,------>"), 0); }
    // Brings back the usual configuration, so that later tests see the product with five tabs
    // again.
    ~SuiteProduct() { SXHostConfig::sharedInstance()->load(); }
};

// Gives the object names in tab order; unlike the tab texts they do not depend on the language or
// on the name of the cloud service.
QStringList tabNames(SXPreferencesDialog& d) {
    auto* tabs = d.findChild<QTabWidget*>("tabWidget");
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i)
        names << tabs->widget(i)->objectName();
    return names;
}

// Asks the settings file through a QSettings of its own, past the values SXSettings holds in
// memory, so that a test can tell a saved value from one that is merely set. A missing key gives
// an empty string.
QString iniText(const QString& key) {
    QSettings ini(SXSettings::sharedInstance()->store()->fileName(), QSettings::IniFormat);
    return ini.value(key).toString();
}

} // namespace

TEST(SXPreferencesDialog, ThisProductShowsFiveTabsAndOnlyItsGroups) {
    Harness h;
    SXPreferencesDialog d(nullptr);
    EXPECT_EQ(tabNames(d),
              (QStringList{"generalTab", "filesTab", "pluginsTab", "systemTab", "servicePrefsTab"}));
    EXPECT_EQ(d.windowTitle(), "Preferences");
    // findChild() finds hidden widgets too, so null means that these groups are not in the dialog
    // at all, not just out of sight.
    for (const char* gone : {"comboBox_editSingleFileIn", "mPortraitDefaultComboBox",
                             "mDenoiseAIDefaultComboBox", "mGroupBoxThirdPartyPlugins", "mBrowseFastCacheBox",
                             "groupBoxLrMigration", "mGroupBoxApplePhotos", "mPerCameraDefaultView"})
        EXPECT_EQ(d.findChild<QWidget*>(gone), nullptr) << gone;
    for (const char* kept : {"mCheckboxLegacyBrowseTab", "groupBoxPhotoshop", "groupBoxLightroom",
                             "sideCardGroupBox", "mRawPlusJpgGroupBox", "mGroupBoxGeneral"})
        EXPECT_NE(d.findChild<QWidget*>(kept), nullptr) << kept;
    // The memory browse keeps decoded is told beside the memory share.
    const QString budget = d.findChild<QLabel*>("mPreviewMemoryBudgetLabel")->text();
    EXPECT_TRUE(budget.startsWith("Thumbnails and previews kept in memory: up to ")) << budget.toStdString();
    EXPECT_TRUE(budget.endsWith("at most 384 MB).")) << budget.toStdString();
    // The resize product offers no "Smart Photo PSD" to the catalog application.
    EXPECT_EQ(d.findChild<QComboBox*>("mLightroomFileTypePopup")->count(), 5);
    // Page 5 and 6 find no tab here: the first stays current.
    d.selectCloudSyncTab();
    d.selectAutoMarkTab();
    EXPECT_EQ(d.findChild<QTabWidget*>("tabWidget")->currentIndex(), 0);
}

// A single-purpose product offers "Smart Photo PSD" to the catalog
// application; chosen, it says beside it what the photo comes back as.
TEST(SXPreferencesDialog, SmartPhotoPsdSaysWhatThePhotoComesBackAs) {
    Harness h;
    // Loaded before the dialog is made, because the entries of the file type box depend on the
    // product.
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText("<------,16,03,00,------>"), 0); // HDR
    {
        SXPreferencesDialog d(nullptr);
        auto* type = d.findChild<QComboBox*>("mLightroomFileTypePopup");
        auto* note = d.findChild<QLabel*>("mLightroomSmartPhotoNote");
        ASSERT_TRUE(type && note);
        // Looked up by the entry's data, since its position differs with the product. findData()
        // gives -1 when the entry is missing.
        ASSERT_GE(type->findData(4), 0);
        // These tests ask isHidden() and not isVisible(): the dialog is not shown, so isVisible()
        // would be false for each of its children whatever the dialog had set.
        EXPECT_TRUE(note->isHidden());
        type->setCurrentIndex(type->findData(4));
        EXPECT_FALSE(note->isHidden());
        EXPECT_TRUE(
            note->text().startsWith("Photos processed without opening the editor come back as smart photos"))
            << note->text().toStdString();
        type->setCurrentIndex(type->findData(0));
        EXPECT_TRUE(note->isHidden());
    }
    // Runs after the block has destroyed the dialog, so the dialog lives under one configuration
    // from start to end.
    SXHostConfig::sharedInstance()->load();
}

TEST(SXPreferencesDialog, TheSuiteShowsSevenTabsAndPagesFiveAndSixSelectTheirs) {
    Harness h;
    SuiteProduct suite;
    FakeCloud cloud;
    // Set before the dialog is made: the tab is there because the service exists and is in use at
    // that moment.
    SXPreferencesNeighbours::current().cloudSync = &cloud;
    SXPreferencesDialog d(nullptr);
    EXPECT_EQ(tabNames(d), (QStringList{"generalTab", "filesTab", "pluginsTab", "systemTab",
                                        "servicePrefsTab", "nimbrelTab", "autoMarkTab"}));
    auto* tabs = d.findChild<QTabWidget*>("tabWidget");
    // The tab's text comes from the service's displayName(), while its object name is fixed.
    EXPECT_EQ(tabs->tabText(5), "Varnel Sync");
    d.selectCloudSyncTab();
    EXPECT_EQ(tabs->currentWidget()->objectName(), "nimbrelTab");
    d.selectAutoMarkTab();
    EXPECT_EQ(tabs->currentWidget()->objectName(), "autoMarkTab");
    // An image size stored in other letters selects nothing.
    EXPECT_EQ(d.findChild<QComboBox*>("comboImageSize")->currentIndex(), -1);
    // Not in use: the tab goes.
    cloud.inUse = false;
    // A second dialog is needed, because the tabs are chosen when a dialog is made; the first one
    // keeps its own.
    SXPreferencesDialog without(nullptr);
    EXPECT_FALSE(tabNames(without).contains("nimbrelTab"));
}

TEST(SXPreferencesDialog, TheSuiteEditsPerCameraPresetsAndOkStoresOnlyAChangedTable) {
    Harness h;
    SuiteProduct suite;
    SXPerCameraDefaultSettings* table = SXPerCameraDefaultSettings::sharedInstance();
    QList<QByteArray> written;
    // Replaces the source of cameras by one fixed entry, so the table has exactly one row to edit.
    table->setCameraListSource([] { return QStringList{QStringLiteral("X-T5||0042")}; });
    // Loading gives empty bytes, which stands for no stored table, and each write is kept in a
    // list instead of reaching the settings.
    table->setStore([] { return QByteArray(); }, [&written](const QByteArray& b) { written << b; });
    // Comes after the source and the store are set, so that it works with them and not with the
    // real ones.
    table->initialize();
    const QString preset = QStringLiteral("6f1c1d1e-2a3b-4c5d-8e9f-a0b1c2d3e4f5");
    {
        // Nothing edited: OK leaves the stored table alone.
        SXPreferencesDialog d(nullptr);
        auto* view = d.findChild<SXPerCameraDefaultView*>("mPerCameraDefaultView");
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->perCameraModel(), nullptr); // set up while the dialog was made
        // One row for the one camera of the source above, although the stored table is empty.
        EXPECT_EQ(view->perCameraModel()->rowCount(), 1);
        d.accept();
        EXPECT_TRUE(written.isEmpty());
    }
    {
        SXPreferencesDialog d(nullptr);
        auto* model = d.findChild<SXPerCameraDefaultView*>("mPerCameraDefaultView")->perCameraModel();
        // Editing the model does not write anything yet; the write belongs to OK.
        model->setData(model->index(0, SXPerCameraDefaultModel::kColumnPreset), preset);
        d.accept();
        // The list was still empty after the first dialog, so the one entry comes from this OK. It
        // must be there before first() is called.
        ASSERT_EQ(written.size(), 1);
        EXPECT_TRUE(written.first().contains("0042"));
        EXPECT_TRUE(written.first().contains(preset.toLatin1()));
    }
    // The settings object outlives this test while the store writes into a local list, so both
    // callbacks are dropped here. The table is cleared last, when there is no store left to write
    // to.
    table->setCameraListSource({});
    table->setStore({}, {});
    table->clear();
}

// Three profiles are installed and one shows. The one of class mntr is no input profile, and the
// gray one is left out although its class is scnr, so the colour space counts too. The one that
// shows does so under a descriptive name, not its file name.
TEST(SXPreferencesDialog, DocumentProfilesAreTheStandardSpacesThenTheInstalledInputProfiles) {
    Harness h;
    ASSERT_FALSE(scalora_test::installProfile("Scanner22.icc", kVXColorProfileProPhoto22, "scnr").isEmpty());
    ASSERT_FALSE(scalora_test::installProfile("Linear.icc", kVXColorProfileProPhotoLinear, "mntr").isEmpty());
    ASSERT_FALSE(scalora_test::installProfile("GrayScan.icc", kVXColorProfileGray22, "scnr").isEmpty());
    SXPreferencesDialog d(nullptr);
    auto* box = d.findChild<QComboBox*>("colorSpaceFilesComboBox");
    ASSERT_NE(box, nullptr);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    // The names are already copied, so the profiles can go before the checks.
    scalora_test::removeInstalledProfiles();
    EXPECT_EQ(shown, QStringList({kVXColorProfileDisplayNameSRGB, kVXColorProfileDisplayNameAdobeRGB1998,
                                  kVXColorProfileDisplayNameProPhoto, "Camera Calibration Space"}));
    // An entry carries its display name as data too, and sRGB is the one chosen at first.
    EXPECT_EQ(box->currentData().toString(), SXSettings::sharedInstance()->sRGBDisplayName());
}

TEST(SXPreferencesDialog, ComputerNameIsCheckedBeforeAnythingIsStored) {
    Harness h;
    SuiteProduct suite;
    FakeCloud cloud;
    SXPreferencesNeighbours::current().cloudSync = &cloud;
    SXSettings* s = SXSettings::sharedInstance();
    // A known starting value: each case sets the control to 2, and a stored 2 then tells that OK
    // got as far as storing.
    s->setScrollingControls(0);
    // The name is compared without the spaces around it, so three spaces count as empty and "
    // studio " as the name already in use. Just a changed name is sent, and its answer decides
    // whether OK goes on.
    struct Case {
        const char* typed;
        VXResult answer;
        bool accepted;
        QString warning;
        QStringList renames;
    } cases[] = {
        {"   ", 0, false, "Varnel Sync Computer Name needs to be set.", {}},
        {" studio ", 0, true, "", {}}, // unchanged: nothing is sent
        {"desk",
         1057,
         false,
         "Varnel Sync Computer Name is already being used. Please choose a different name.",
         {"rename:desk"}},
        {"desk", 1025, false, "", {"rename:desk"}},
        {"desk", 0, true, "", {"rename:desk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        h.warnings.clear();
        cloud.calls.clear();
        // Put back for each case, as an accepted dialog may have set a new name.
        cloud.name = QStringLiteral("studio");
        cloud.nameAnswer = c.answer;
        SXPreferencesDialog d(nullptr);
        // An option of another part of the dialog is changed before the name, so that a refused
        // name has something to hold back.
        d.findChild<QComboBox*>("mScrollingControlsComboBox")->setCurrentIndex(2);
        d.findChild<QLineEdit*>("editComputerName")->setText(c.typed);
        d.accept();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(h.warnings.join('|'), c.warning);
        QStringList renames = cloud.calls.filter("rename:");
        EXPECT_EQ(renames, c.renames);
        if (!c.accepted) {
            // The rename has already been asked for at this point, yet no option is stored: the
            // check comes before the first store, and refusing needs nothing undone.
            EXPECT_EQ(s->scrollingControls(), 0); // nothing stored
            EXPECT_TRUE(cloud.calls.filter("presets:").isEmpty());
        } else {
            EXPECT_EQ(s->scrollingControls(), 2);
            s->setScrollingControls(0);
        }
        // A warning also brings the tab with the name field to the front. The answer 1025 gives no
        // warning, so the tab is not checked there.
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(d.findChild<QTabWidget*>("tabWidget")->currentWidget()->objectName(), "nimbrelTab");
        }
    }
}

TEST(SXPreferencesDialog, CloudSyncOptionsAreLeftAloneWithoutTheirTab) {
    Harness h;
    FakeCloud cloud; // the service object exists, this product shows no tab
    SXPreferencesNeighbours::current().cloudSync = &cloud;
    SXSettings* s = SXSettings::sharedInstance();
    // Set to true, because reading a missing check box as unchecked would turn it into false on
    // OK.
    s->setNimbrelSyncPresets(true);
    SXPreferencesDialog d(nullptr);
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(cloud.calls.isEmpty()) << cloud.calls.join(',').toStdString();
    EXPECT_TRUE(s->nimbrelSyncPresets());
}

TEST(SXPreferencesDialog, ResolutionBelowTheLimitsWarnsAndStoresNothing) {
    Harness h;
    SXSettings* s = SXSettings::sharedInstance();
    s->setAccentColor(QColor("#1e90e6"));
    // Each unit has its own limit; 72 per inch is about 28.3 per centimetre, hence 28. Text that
    // is no number gets the same warning as a number that is too low, and "1,200" is read as 1200
    // with its group separator.
    struct Case {
        const char* text;
        int unit; // combo index: 0 PPI, 1 PPC
        const char* warning;
        int stored; // 0: refused
    } cases[] = {
        {"71", 0, "The resolution must be equal to or greater than 72 ppi.", 0},
        {"27", 1, "The resolution must be equal to or greater than 28 ppc.", 0},
        {"lots", 0, "The resolution must be equal to or greater than 72 ppi.", 0},
        {"72", 0, "", 72},
        {"28", 1, "", 28},
        {"1,200", 0, "", 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        h.warnings.clear();
        // The options are compared as a whole with this copy, so a refused OK is caught if it
        // changes any part of them.
        const QByteArray optionsBefore = s->docEditOptionsData();
        SXPreferencesDialog d(nullptr);
        // Values of earlier steps are changed too: a refused OK keeps none.
        d.findChild<QToolButton*>("accentSwatch0")->click();
        d.findChild<QLineEdit*>("resolutionFilesLineEdit")->setText(c.text);
        // The unit is changed after the number is typed and must not convert it: 28 stays 28. If
        // it became 11, the fifth case would be refused.
        d.findChild<QComboBox*>("resolutionUnitFilesComboBox")->setCurrentIndex(c.unit);
        d.accept();
        EXPECT_EQ(h.warnings.join('|'), c.warning);
        if (c.stored == 0) {
            // A refused OK leaves the dialog without the accepted result, and the swatch clicked
            // above must not have reached the settings.
            EXPECT_NE(d.result(), QDialog::Accepted);
            EXPECT_EQ(s->accentColor().name(), "#1e90e6");
            EXPECT_EQ(s->docEditOptionsData(), optionsBefore);
        } else {
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_TRUE(s->docEditOptionsData().contains(QByteArray::number(c.stored)));
            // The accepted cases did store the clicked accent, so the starting colour is put back
            // for the next one.
            s->setAccentColor(QColor("#1e90e6"));
        }
    }
}

TEST(SXPreferencesDialog, OkStoresInItsOrderAsTheSettingsFileShows) {
    Harness h;
    SXSettings* s = SXSettings::sharedInstance();
    // The values that the later checks start from. The save at the end of this block matters:
    // without it the file would not hold the old strength and preview values that the last checks
    // look for.
    s->setPreviewVidCardStrength(0.5f);
    s->setFastPreview(true);
    s->setProcessIn16Bit(false);
    s->setSourcesToHide({});
    s->setAccentColor(QColor("#1e90e6"));
    s->setLanguage(QLocale::English);
    ASSERT_EQ(s->save(), 0);

    SXPreferencesDialog d(nullptr);
    // The setting is a fraction and the slider shows percent: 0.5 gives 50, and the 33 set below
    // is stored as 0.33.
    EXPECT_EQ(d.findChild<QSlider*>("mPreviewVidCardStrengthSlider")->value(), 50);
    // Language and accent both ask for a relaunch.
    d.findChild<QComboBox*>("mLanguageComboBox")->setCurrentIndex(3); // German
    // The hint is already out after the change of language, before any swatch is clicked.
    EXPECT_FALSE(d.findChild<QLabel*>("mAccentColorHelpLabel")->isHidden());
    EXPECT_EQ(d.findChild<QLabel*>("mAccentColorHelpLabel")->text(),
              "\t * The change will take effect after relaunch");
    d.findChild<QToolButton*>("accentSwatch4")->click();
    EXPECT_FALSE(d.findChild<QLabel*>("mAccentColorHelpLabel")->isHidden());
    d.findChild<QToolButton*>("accentSwatch1")->click(); // the stored colour again
    EXPECT_TRUE(d.findChild<QLabel*>("mAccentColorHelpLabel")->isHidden());
    // Chosen once more, as the colour has to differ from the stored one when OK is pressed.
    d.findChild<QToolButton*>("accentSwatch4")->click();
    d.findChild<QSlider*>("mPreviewVidCardStrengthSlider")->setValue(33);
    d.findChild<QCheckBox*>("mFastPreviewCheckBox")->setChecked(false);
    d.findChild<QCheckBox*>("mOneDrive")->setChecked(false);
    d.findChild<QCheckBox*>("mDropbox")->setChecked(false);
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);

    // Stored at once, or with the save of step 21: in the file now.
    EXPECT_EQ(iniText("AccentColor"), s->accentColor().name());
    // The colour of swatch 4 is not spelled out here; it is enough that the file agrees with the
    // settings and has left the old value.
    EXPECT_NE(iniText("AccentColor"), "#1e90e6");
    EXPECT_EQ(iniText("Language"), "German");
    // It was set to false above and the test touches no control for it, so it is OK itself that
    // brings it to true.
    EXPECT_EQ(iniText("ProcessIn16Bit"), "true");
    QSettings ini(s->store()->fileName(), QSettings::IniFormat);
    // Unchecked boxes become the names to hide. OneDrive was unchecked first but is listed second,
    // so the order does not follow the clicks.
    EXPECT_EQ(ini.value("SourcesToHide").toStringList(), (QStringList{"Dropbox", "OneDrive"}));
    // Set in memory after that save: the file still has the old values.
    EXPECT_FLOAT_EQ(s->previewVidCardStrength(), 0.33f);
    EXPECT_FALSE(s->fastPreview());
    // This pins the order inside OK: the strength is 0.33 in memory and 0.5 in the file. Moving
    // the save behind these setters, or the setters in front of it, makes the check fail.
    EXPECT_FLOAT_EQ(ini.value("PreviewVidCardStrength").toFloat(), 0.5f);
    EXPECT_EQ(iniText("FastPreview"), "true");
    // The settings are shared with the other tests, which start from these values.
    s->setLanguage(QLocale::English);
    s->setAccentColor(QColor("#1e90e6"));
    s->setSourcesToHide({});
}

TEST(SXPreferencesDialog, BrowseCacheMovesOnlyWhereWhatItHoldsFits) {
    Harness h;
    SuiteProduct suite; // the configuration with the browse cache
    QTemporaryDir cache;
    QTemporaryDir elsewhere;
    QFile file(cache.path() + "/thumbs.db");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These 1000 bytes are all that the cache holds, and so the room that a new folder must offer.
    file.write(QByteArray(1000, 'x'));
    // Closed now, so that the bytes are on the disk before the dialog measures the folder.
    file.close();
    SXSettings* s = SXSettings::sharedInstance();
    // Kept so that the shared settings can be put back at the end.
    const VXQtPath before = s->browseDiskCacheLocation();
    s->setBrowseDiskCacheLocation(VXQtPath(cache.path(), true));
    uint64_t free = 0;
    int moves = 0;
    SXPreferencesNeighbours& n = SXPreferencesNeighbours::current();
    n.canWrite = [](const QString&) { return true; };
    // Refers to the local variable, so each round of the loop can change the free space without a
    // new function.
    n.bytesFree = [&](const QString&, uint64_t* bytes) {
        *bytes = free;
        return VXResult(0);
    };
    // Counts the request and moves no file, so the cache keeps its size from one round to the
    // next.
    n.moveBrowseCache = [&](const QString&, QWidget*) {
        ++moves;
        return VXResult(0);
    };
    // One byte too few, then an exact fit: 999 gives a warning and no move, 1000 moves without a
    // warning.
    for (const uint64_t room : {uint64_t(999), uint64_t(1000)}) {
        SCOPED_TRACE(room);
        h.warnings.clear();
        free = room;
        SXPreferencesDialog d(nullptr);
        // Answers the folder chooser that the next call opens.
        h.folders << elsewhere.path();
        d.onChooseBrowseCacheLocation();
        EXPECT_EQ(h.warnings.size(), room < 1000 ? 1 : 0) << h.warnings.join('|').toStdString();
        // The counter runs on over both rounds, so the order of the two sizes matters: 0 after the
        // first, 1 after the second.
        EXPECT_EQ(moves, room < 1000 ? 0 : 1);
    }
    s->setBrowseDiskCacheLocation(before);
}

TEST(SXPreferencesDialog, EmptyEmptiesTheBrowseCacheAtOnce) {
    Harness h;
    SuiteProduct suite; // the configuration with the browse cache
    int clears = 0;
    QWidget* asked = nullptr;
    SXPreferencesNeighbours::current().clearBrowseCache = [&](QWidget* parent) {
        ++clears;
        asked = parent;
        return VXResult(0);
    };
    SXPreferencesDialog d(nullptr);
    auto* empty = d.findChild<QPushButton*>("mEmptyBrowseFastCacheLocButton");
    ASSERT_TRUE(empty);
    // The dialog is not accepted in this test, so the cache is emptied by the button alone and
    // Cancel could not bring it back.
    empty->click();
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(asked, &d) << "the progress shows over the dialog";
}

TEST(SXPreferencesDialog, MemoryCacheFolderNeedsWritingAndTwoGigabytes) {
    Harness h;
    QTemporaryDir folder;
    uint64_t free = 0;
    bool writable = true;
    SXPreferencesNeighbours& n = SXPreferencesNeighbours::current();
    n.canWrite = [&](const QString&) { return writable; };
    n.bytesFree = [&](const QString&, uint64_t* bytes) {
        *bytes = free;
        return VXResult(0);
    };
    // Two gigabytes are 2^31 = 2147483648 bytes here, and the limit itself is enough; one byte
    // less is refused. The first case has 2^40 bytes free, so being read-only is the one reason to
    // refuse it.
    struct Case {
        bool writable;
        uint64_t free;
        const char* warning;
    } cases[] = {
        {false, 1ull << 40, "The selected location is not writable.  The default location is used."},
        {true, 2147483647ull,
         "The selected location must have at least 2GB of free space.  The default location is used."},
        {true, 2147483648ull, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free);
        h.warnings.clear();
        writable = c.writable;
        free = c.free;
        SXPreferencesDialog d(nullptr);
        auto* label = d.findChild<QLabel*>("mMemCacheLocLabel");
        // The label's tool tip holds the folder's path, which makes it the place to see whether
        // the choice was taken.
        const QString before = label->toolTip();
        h.folders << folder.path();
        d.onChooseMemoryCacheLocation();
        EXPECT_EQ(h.warnings.join('|'), c.warning);
        // Looks at the first character: an empty warning marks the case that has to succeed.
        if (*c.warning) {
            EXPECT_EQ(label->toolTip(), before);
        } else {
            // Shown with the platform's separators, while the setting below keeps Qt's forward
            // slashes.
            EXPECT_EQ(label->toolTip(), QDir::toNativeSeparators(folder.path()));
            EXPECT_EQ(d.findChild<QLabel*>("mMemCacheLocHelpTextLabel")->text(),
                      "\t * The change will take effect after relaunch");
            // Choosing a folder changes just the dialog; the setting follows with OK.
            d.accept();
            ASSERT_TRUE(SXSettings::sharedInstance()->memoryCachePath());
            EXPECT_EQ(SXSettings::sharedInstance()->memoryCachePath()->path(), folder.path());
            d.onResetMemoryCacheLocation();
        }
    }
    // Reset brings the default folder back.
    SXPreferencesDialog d(nullptr);
    // Like a choice, the reset reaches the settings through OK.
    d.onResetMemoryCacheLocation();
    d.accept();
    EXPECT_EQ(SXSettings::sharedInstance()->memoryCachePath()->path(),
              SXSettings::sharedInstance()->productUserDataPath());
}

// The folder counts as inside itself, with or without a slash at the end. Comparing just the first
// characters would take /data/cache2 for a part of /data/cache.
TEST(SXPreferencesDialog, BrowseCacheInsideTheCurrentFolderComparesWholeNames) {
    struct Case {
        const char* path;
        bool inside;
    } cases[] = {
        {"/data/cache", true},   {"/data/cache/", true}, {"/data/cache/sub", true},
        {"/data/cache2", false}, {"/data/cach", false},  {"/data", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SXPreferencesDialog::isInsideFolder(c.path, "/data/cache"), c.inside) << c.path;
}

TEST(SXPreferencesDialog, WheelChangesNoTabAndTabsResizeTheDialog) {
    Harness h;
    SXPreferencesDialog d(nullptr);
    auto* tabs = d.findChild<QTabWidget*>("tabWidget");
    // One notch of the wheel downwards is an angle of -120.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The filter is called directly, without the event loop. True means that the event ends there
    // and the tab bar does not see it; other events, like the Enter below, must pass.
    EXPECT_TRUE(d.eventFilter(tabs->tabBar(), &wheel));
    QEvent other(QEvent::Enter);
    EXPECT_FALSE(d.eventFilter(tabs->tabBar(), &other));
    // Only the current tab's content is laid out.
    tabs->setCurrentIndex(3);
    // Index 3 is the system tab of this product. With the contents of the other tabs hidden, they
    // add nothing to the size the dialog asks for.
    EXPECT_FALSE(d.findChild<QWidget*>("systemWidget")->isHidden());
    EXPECT_TRUE(d.findChild<QWidget*>("generalWidget")->isHidden());
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(d.findChild<QWidget*>("systemWidget")->isHidden());
    EXPECT_FALSE(d.findChild<QWidget*>("generalWidget")->isHidden());
}

TEST(SXPreferencesDialog, OneDialogAtATime) {
    Harness h;
    // Starts at -1, so the 0 expected at the end proves that the second call was made and
    // returned.
    int nested = -1;
    // The first dialog's OK is pressed from inside its own modal loop, after
    // a second request (which must do nothing) was made.
    QTimer::singleShot(0, [&] {
        // The timer is set before run() blocks, and fires in the event loop that run() starts; by
        // then the first dialog is the active modal widget.
        auto* open = qobject_cast<SXPreferencesDialog*>(QApplication::activeModalWidget());
        nested = SXPreferencesDialog::run(nullptr, -1); // returns at once
        ASSERT_NE(open, nullptr);
        // Ends the modal loop; without it the run() below would not return.
        open->accept();
    });
    EXPECT_EQ(SXPreferencesDialog::run(nullptr, 6), 0);
    EXPECT_EQ(nested, 0);
}

// Pictures of every tab for this product and the suite, for a person to look
// at: written only when SCALORA_SCREENSHOT_DIR names a folder (run under a
// real X server, e.g. xvfb-run with QT_QPA_PLATFORM=xcb).
TEST(SXPreferencesDialog, ScreenshotsOfEveryTab) {
    const QString folder = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "SCALORA_SCREENSHOT_DIR not set";
    Harness h;
    FakeCloud cloud;
    // Has an effect on the suite's pictures, as the first product shows no cloud tab even with a
    // service.
    SXPreferencesNeighbours::current().cloudSync = &cloud;
    auto shoot = [&](const QString& product) {
        SXPreferencesDialog d(nullptr);
        d.show();
        auto* tabs = d.findChild<QTabWidget*>("tabWidget");
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // The dialog's size depends on the current tab, so it is fitted again after each
            // change and the events are handled before the picture is taken.
            d.adjustSize();
            QCoreApplication::processEvents();
            // The name is made of product, index and tab, for example resize-0-generalTab.png.
            EXPECT_TRUE(d.grab().save(QStringLiteral("%1/%2-%3-%4.png")
                                          .arg(folder, product)
                                          .arg(i)
                                          .arg(tabs->widget(i)->objectName())));
        }
    };
    shoot(QStringLiteral("resize"));
    // Taken after the first series, because the switch holds from here to the end of the test.
    SuiteProduct suite;
    shoot(QStringLiteral("suite"));
}

TEST(SXPreferencesDialog, OkStoresTheAutoMarkRulesOnlyWhenThePaneChangedThem) {
    Harness h;
    SuiteProduct suite;
    SXSettings* s = SXSettings::sharedInstance();
    QSettings* store = s->store();
    const QString key = QStringLiteral("AutoMarkRules");
    auto table = [](SXPreferencesDialog& d) {
        return d.findChild<SXAutoMarkRulesPane*>("autoMarkWidget")->table();
    };
    // Makes sure that the first block starts with nothing stored, whatever ran before.
    store->remove(key);
    {
        // Nothing stored: the defaults show, and OK without an edit stores
        // nothing, so the defaults keep applying.
        SXPreferencesDialog d(nullptr);
        EXPECT_EQ(table(d)->rowCount(), 10);
        d.accept();
        // Storing the defaults here would freeze them: the key would exist, and the settings would
        // no longer report that nothing is stored.
        EXPECT_FALSE(store->contains(key));
    }
    {
        // A malformed value shows no rule and survives OK byte for byte.
        const QByteArray broken = R"({"version":1,"rules":[{"type":1,)";
        store->setValue(key, broken);
        SXPreferencesDialog d(nullptr);
        EXPECT_EQ(table(d)->rowCount(), 0);
        d.accept();
        EXPECT_EQ(store->value(key).toByteArray(), broken);
    }
    {
        // An edit is stored on OK, with priorities from the row order.
        s->setAutoMarkRules({{4, 6, true, 10}, {8, 1, true, 3}});
        SXPreferencesDialog d(nullptr);
        // Row 1 is the rule with priority 8, and column 1 holds its enabled box.
        table(d)->item(1, 1)->setCheckState(Qt::Unchecked);
        d.accept();
        SXAutoMarkRuleList stored;
        ASSERT_TRUE(s->autoMarkRules(&stored));
        // One box was changed but the whole table is written, so priorities 4 and 8 become 1 and
        // 2.
        EXPECT_EQ(stored, (SXAutoMarkRuleList{{1, 6, true, 10}, {2, 1, false, 3}}));
    }
    {
        // Cancel stores nothing.
        SXPreferencesDialog d(nullptr);
        // Works on the list stored by the block before, whose first rule is enabled; that it still
        // is after reject() shows that the edit was dropped.
        table(d)->item(0, 1)->setCheckState(Qt::Unchecked);
        d.reject();
        SXAutoMarkRuleList stored;
        ASSERT_TRUE(s->autoMarkRules(&stored));
        EXPECT_TRUE(stored.first().enabled);
    }
    store->remove(key);
}
