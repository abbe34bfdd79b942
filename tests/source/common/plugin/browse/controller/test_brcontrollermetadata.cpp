// The browse controller's metadata: the confirmation before several photos
// change (answered through the dialog seam), field edits and keyword drops
// pushed as one undo step over a real catalog and grid, the read from the
// photo files, metadata presets, the record merged over a selection and the
// metadata pane's texts.

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brgridview.h"
#include "britemedithandler.h"
#include "brmetadatapresets.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "catalog_fixture.h"
#include "settings_fixture.h"

using brtest::FakeHost;

namespace {

// The grid shows a folder's photos only under a search node; the node's
// own home is not part of this.
class ShowingController : public BRController {
public:
    using BRController::BRController;
    VXExploreSearchNode* searchNode() override { return new VXExploreSearchNode(); }
};

// What the message boxes were asked and how they are answered.
struct Dialogs {
    QList<TessolDialogRequest> asked;
    int answer = QMessageBox::Ok;
    bool tickDontShowAgain = false;
    // Value dialogs (preset names and choices): the answer, or cancelled.
    QList<TessolValueDialogRequest> valuesAsked;
    std::function<bool(const TessolValueDialogRequest&, QVariant*)> value;
};

class BrowseMetadata : public ::testing::Test {
protected:
    static constexpr int kPhotos = 3;

    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        QDir().mkpath(folderPath());
        for (int i = 0; i < kPhotos; ++i) {
            QFile f(photoPath(i));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("jpeg");
            f.close();
            bool found = false;
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(photoPath(i)), &found), kVXNoErr);
        }
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folderPath(), true), &mFolder), kVXNoErr);
        // Each photo has its catalog record before the grid shows it: a
        // photo without one has it read from its file in the background,
        // which would race with the edits made here.
        for (int i = 0; i < kPhotos; ++i)
            store(keyOf(i), [](VXExploreMetadataProperties& m) { m.make = "Test"; });
        ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.path()), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        settings()->setBrowseShowEditMultipleMetaDataWarning(true);
        settings()->setBrowseDoAutoAdvance(false);
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
            mDialogs.asked << request;
            if (mDialogs.tickDontShowAgain)
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(w))
                        if (box->checkBox()) box->checkBox()->setChecked(true);
            return mDialogs.answer;
        });
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& request, QVariant* value) {
            mDialogs.valuesAsked << request;
            return mDialogs.value ? mDialogs.value(request, value) : false;
        });
        mPlugin = brtest::makeProcessPlugin();
        QObject::connect(mPlugin->undoStack(), &KMFUndoStack::undoCommandPushed, [this] { ++mPushed; });
    }
    void TearDown() override {
        if (mController) mController->shutdown();
        mController.reset();
        mPlugin.reset();
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
        settings()->setBrowseShowEditMultipleMetaDataWarning(true);
        if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
        VXNDService::setSharedInstance(nullptr);
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }

    // The controller over a grid that shows the folder's photos.
    void start() {
        mView.resize(640, 480);
        mController = std::make_unique<ShowingController>(&mHost);
        ASSERT_EQ(mController->startup(&mView), kVXNoErr);
        grid = mController->gridController();
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->openContainer(mFolder), kVXNoErr);
        ASSERT_EQ(grid->gridKeysCount(), kPhotos);
    }
    void select(const QList<VXExploreKey>& keys) {
        grid->clearSelectedBrowseItems(false);
        grid->selectBrowseItems(keys, true, 0);
        ASSERT_EQ(grid->supportedSelectionKeys(true).size(), keys.size());
    }

    static SXSettings* settings() { return SXSettings::sharedInstance(); }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folderPath() const { return mDir.path() + "/photos"; }
    QString photoPath(int i) const { return folderPath() + QString("/p%1.jpg").arg(i); }
    VXExploreKey keyOf(int i) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(photoPath(i)), &key);
        return key;
    }
    QList<VXExploreKey> keysOf(std::initializer_list<int> indexes) {
        QList<VXExploreKey> keys;
        for (int i : indexes)
            keys << keyOf(i);
        return keys;
    }
    VXExploreMetadataProperties stored(const VXExploreKey& key) {
        VXExploreBaseItemOwner item;
        EXPECT_EQ(catalog()->readCopy(key, 0, item.out()), kVXNoErr);
        return item ? item.get()->metadata() : VXExploreMetadataProperties();
    }
    void store(const VXExploreKey& key, const std::function<void(VXExploreMetadataProperties&)>& change) {
        VXExploreBaseItemOwner item;
        ASSERT_EQ(catalog()->readCopy(key, 0, item.out()), kVXNoErr);
        ASSERT_TRUE(item);
        VXExploreMetadataProperties m = item.get()->metadata();
        change(m);
        item.get()->setMetadata(m);
        ASSERT_EQ(catalog()->update(item.get(), kVXExploreWriteProperties, QStringLiteral("test")), kVXNoErr);
    }
    // The browse stack keeps one step; what was pushed is counted here.
    int undoCount() const { return mPushed; }

    QTemporaryDir mDir;
    VXExploreKey mFolder;
    Dialogs mDialogs;
    FakeHost mHost;
    BRGridView mView;
    std::unique_ptr<BRPlugin> mPlugin;
    std::unique_ptr<ShowingController> mController;
    BRGridController* grid = nullptr;
    int mPushed = 0;
};

} // namespace

// ---- The several-photos confirmation ---------------------------------------

// Two photos with the warning on ask once (OK edits them); ticking "Don't
// show this again" and pressing Cancel cancels that edit, has the pane show
// the stored values again and turns the warning off for later edits; one
// photo never asks.
TEST_F(BrowseMetadata, SeveralPhotosAreConfirmedOnceAndTheWarningCanBeTurnedOff) {
    start();
    QSignalSpy paneReloads(mController.get(), &BRController::updateMetaDataPane);
    struct Step {
        const char* what;
        QList<int> photos;
        int answer;
        bool tick;
        bool edited;
        int asked;
        bool warningAfter;
    } steps[] = {
        {"two photos, OK", {0, 1}, QMessageBox::Ok, false, true, 1, true},
        {"one photo", {2}, QMessageBox::Cancel, false, true, 0, true},
        {"ticked and Cancel", {0, 1}, QMessageBox::Cancel, true, false, 1, false},
        {"later edit", {0, 1, 2}, QMessageBox::Cancel, false, true, 0, false},
    };
    int pushed = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        mDialogs.asked.clear();
        mDialogs.answer = s.answer;
        mDialogs.tickDontShowAgain = s.tick;
        paneReloads.clear();
        QList<VXExploreKey> keys;
        for (int i : s.photos)
            keys << keyOf(i);
        const QString text = QString("Headline %1").arg(s.what);
        EXPECT_EQ(mController->editMetadataField(15, text, keys), s.edited);
        ASSERT_EQ(mDialogs.asked.size(), s.asked);
        if (s.asked) {
            const TessolDialogRequest& r = mDialogs.asked.first();
            EXPECT_EQ(r.title, "Edit Metadata");
            EXPECT_EQ(r.text, "Change Metadata on all the selected photos?");
            EXPECT_EQ(r.informativeText,
                      QString("Metadata change will be applied to the %1 selected photos.").arg(keys.size()));
            EXPECT_EQ(r.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        }
        EXPECT_EQ(settings()->browseShowEditMultipleMetaDataWarning(), s.warningAfter);
        if (s.edited) ++pushed;
        EXPECT_EQ(undoCount(), pushed);
        EXPECT_EQ(paneReloads.isEmpty(), s.edited);
        for (const VXExploreKey& key : keys)
            EXPECT_EQ(stored(key).headline == text, s.edited);
    }
}

// Nothing to edit (no keys, or only photos gone from the catalog
// meanwhile): no question, no undo step. An edit whose write fails is no
// success.
TEST_F(BrowseMetadata, NothingToEditOrAFailedWriteIsNoSuccess) {
    start();
    EXPECT_FALSE(mController->editMetadataField(15, QString("x"), {}));
    select({});
    EXPECT_FALSE(mController->editMetadataFieldOfTargets(15, QString("x")));
    const VXExploreKey gone("no-such-photo", 0, kVXExploreItemPhoto);
    EXPECT_FALSE(mController->editMetadataField(15, QString("x"), {gone}));
    EXPECT_TRUE(mDialogs.asked.isEmpty());
    EXPECT_EQ(undoCount(), 0);

    // A folder where the photo's sidecar would go: its write fails, and
    // the pane is told to show what is stored.
    ASSERT_TRUE(QDir().mkpath(folderPath() + "/p1.xmp"));
    QSignalSpy paneReloads(mController.get(), &BRController::updateMetaDataPane);
    EXPECT_FALSE(mController->editMetadataField(15, QString("Storm"), keysOf({1})));
    EXPECT_FALSE(paneReloads.isEmpty());
    EXPECT_TRUE(mController->editMetadataField(15, QString("Calm"), keysOf({0})));
    EXPECT_EQ(stored(keyOf(0)).headline, "Calm");
}

// ---- Keyword drops ----------------------------------------------------------

// A keyword dropped on a selected photo goes to the whole selection; on an
// unselected photo to that photo alone. Each drop is one undo step.
TEST_F(BrowseMetadata, AKeywordDropActsOnTheSelectionOrTheTargetAlone) {
    settings()->setBrowseShowEditMultipleMetaDataWarning(false);
    start();
    select(keysOf({0, 1}));
    mController->onKeywordDropped("Beach", keyOf(1));
    mController->onKeywordDropped("Harbour", keyOf(2));
    EXPECT_EQ(undoCount(), 2);
    const struct {
        int photo;
        bool beach;
        bool harbour;
    } rows[] = {{0, true, false}, {1, true, false}, {2, false, true}};
    for (const auto& r : rows) {
        const QStringList keywords = stored(keyOf(r.photo)).hierarchicalKeywords;
        EXPECT_EQ(keywords.contains("Beach"), r.beach) << r.photo << keywords.join(",").toStdString();
        EXPECT_EQ(keywords.contains("Harbour"), r.harbour) << r.photo << keywords.join(",").toStdString();
    }
}

// ---- In-place edits of grid cells ------------------------------------------

// A cell's stars reach the controller through the grid as one undoable
// edit; a refused edit (no keys left in the catalog) answers 1001.
TEST_F(BrowseMetadata, ACellsEditIsOneUndoableEditOfTheController) {
    start();
    BRItemEditHandler* handler = grid->itemEditHandler();
    ASSERT_NE(handler, nullptr);
    BItemMetadataParams stars;
    stars.rating = 4;
    EXPECT_EQ(handler->applyMetadata(keysOf({0, 2}), stars, true), kVXNoErr);
    EXPECT_EQ(stored(keyOf(0)).rating, 4);
    EXPECT_EQ(stored(keyOf(1)).rating, 0);
    EXPECT_EQ(stored(keyOf(2)).rating, 4);
    EXPECT_EQ(undoCount(), 1);
    const VXExploreKey gone("no-such-photo", 0, kVXExploreItemPhoto);
    EXPECT_EQ(handler->applyMetadata({gone}, stars, true), kVXErrUnknown);
    EXPECT_EQ(undoCount(), 1);
}

// ---- Read from the photo files ----------------------------------------------

// The read is asked for; Cancel reads nothing, Yes reads (and is counted
// as a use of the feature) and reports a read that failed. Nothing
// selected, or another modal progress running, asks nothing.
TEST_F(BrowseMetadata, ReadingFromThePhotoAsksFirst) {
    start();
    mController->onReadMetadataFromPhoto();
    EXPECT_TRUE(mDialogs.asked.isEmpty());

    select(keysOf({0}));
    // Not while another modal progress runs.
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(nullptr, 0);
    mController->onReadMetadataFromPhoto();
    progress->endProgress();
    progress->runProgressIndeterminate(QString()); // returns at once: it has ended
    EXPECT_TRUE(mDialogs.asked.isEmpty());

    mDialogs.answer = QMessageBox::Cancel;
    mController->onReadMetadataFromPhoto();
    ASSERT_EQ(mDialogs.asked.size(), 1);
    EXPECT_EQ(mDialogs.asked.first().title, "Read Metadata from Photo");
    EXPECT_EQ(mDialogs.asked.first().text,
              "Are you sure you want to update metadata from the file? This operation will overwrite some or "
              "all of the existing metadata.");
    EXPECT_EQ(mDialogs.asked.first().buttons, QMessageBox::Yes | QMessageBox::Cancel);
    EXPECT_FALSE(mHost.features.contains("BrowseReadMetadataFromPhoto"));

    mDialogs.answer = QMessageBox::Yes;
    mController->onReadMetadataFromPhoto();
    // The fixture's file is no photo: nothing could be read, and the user
    // is told so.
    ASSERT_EQ(mDialogs.asked.size(), 3);
    EXPECT_EQ(mDialogs.asked[2].title, "Read Metadata from Photo");
    EXPECT_EQ(mDialogs.asked[2].text, "The metadata could not be read from the selected photos.");
    EXPECT_TRUE(mHost.features.contains("BrowseReadMetadataFromPhoto"));
    EXPECT_FALSE(TessolProgressMgr::sharedInstance()->progressRunning());
    EXPECT_EQ(undoCount(), 0); // not an undo step
}

// ---- Metadata presets -------------------------------------------------------

// Without a valid most selected photo, saving a preset does nothing and
// answers 0; with one the user names it, the preset holds the photo's
// values and the photo is tagged with it (not an undo step). Deleting asks
// which preset and hands back its name; cancelling deletes nothing.
TEST_F(BrowseMetadata, MetadataPresetsAreSavedFromThePhotoAndDeleted) {
    start();
    QString id;
    EXPECT_EQ(mController->saveMetadataPreset(mController->mostSelectedKey(), &id), kVXNoErr);
    EXPECT_TRUE(id.isEmpty());
    EXPECT_TRUE(mDialogs.valuesAsked.isEmpty());
    EXPECT_TRUE(BRMetaDataPresets().isNameUnused("Trip"));

    store(keyOf(0), [](VXExploreMetadataProperties& m) { m.copyright = "(c) Ann"; });
    select(keysOf({0}));
    mDialogs.value = [](const TessolValueDialogRequest& request, QVariant* value) {
        if (request.kind != "metadata-preset-save") return false;
        *value = QString("Trip"); // every block, as the dialog opens
        return true;
    };
    EXPECT_EQ(mController->saveMetadataPreset(mController->mostSelectedKey(), &id), kVXNoErr);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_FALSE(BRMetaDataPresets().isNameUnused("Trip"));
    EXPECT_EQ(QString::fromStdString(stored(keyOf(0)).metadataTemplateGUID), id);
    EXPECT_TRUE(stored(keyOf(1)).metadataTemplateGUID.empty());
    EXPECT_EQ(undoCount(), 0);
    {
        VXNDPresetOwner preset;
        ASSERT_EQ(BRMetaDataPresets().getPreset(id.toUtf8(), preset.out()), kVXNoErr);
        ASSERT_TRUE(preset);
        EXPECT_TRUE(preset.get()->preset().data.contains("(c) Ann"));
    }

    // A user who cancels saves nothing and the photo keeps its tag.
    mDialogs.value = nullptr;
    QString none;
    EXPECT_EQ(mController->saveMetadataPreset(keyOf(0), &none), kVXErrCancelled);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(QString::fromStdString(stored(keyOf(0)).metadataTemplateGUID), id);

    QString name;
    EXPECT_EQ(mController->deleteMetadataPreset(&name), kVXNoErr);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(BRMetaDataPresets().isNameUnused("Trip"));
    mDialogs.value = [&](const TessolValueDialogRequest& request, QVariant* value) {
        if (request.kind != "style-delete" || !request.choices.contains(id)) return false;
        *value = id;
        return true;
    };
    std::string deleted = "stale";
    EXPECT_EQ(mController->deleteMetadataPreset(&name, &deleted), kVXNoErr);
    EXPECT_EQ(name, "Trip");
    EXPECT_EQ(deleted, id.toStdString());
    EXPECT_TRUE(BRMetaDataPresets().isNameUnused("Trip"));
}

// ---- The selection's shared record -----------------------------------------

// The metadata of a selection: fields the photos share show their value,
// fields that differ "<Mixed>"; a photo gone from the catalog meanwhile
// is skipped; no photo at all gives no record.
TEST_F(BrowseMetadata, TheSelectionsMetadataIsMergedIntoSharedAndMixedFields) {
    for (int i = 0; i < kPhotos; ++i)
        store(keyOf(i), [i](VXExploreMetadataProperties& m) {
            m.description = "Beach";
            m.headline = QString("Shot %1").arg(i);
            m.captureDate = QDateTime(QDate(2024, 5, 1 + i), QTime(10, 0), Qt::UTC);
        });
    FakeHost host;
    BRController controller(&host);
    QSignalSpy paneReloads(&controller, &BRController::updateMetaDataPane);
    const VXExploreKey gone("no-such-photo", 0, kVXExploreItemPhoto);

    struct Row {
        const char* what;
        QList<VXExploreKey> keys;
        bool has;
        QString title, description, headline, date;
    } rows[] = {
        {"one photo", keysOf({1}), true, "p1.jpg", "Beach", "Shot 1", "set"},
        {"two photos", keysOf({0, 2}), true, "<Mixed>", "Beach", "<Mixed>", "<Mixed>"},
        {"one photo and a gone one", {keyOf(2), gone}, true, "<Mixed>", "Beach", "Shot 2", "set"},
        {"the folder", {mFolder}, false, "photos", "", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        paneReloads.clear();
        controller.updateMetaDataInfo(r.keys);
        EXPECT_FALSE(paneReloads.isEmpty());
        const QVariantMap texts = controller.metadataTexts();
        EXPECT_EQ(texts.value("hasMetadata").toBool(), r.has);
        EXPECT_EQ(controller.metadataTitle(), r.title);
        EXPECT_EQ(controller.description(), r.description);
        EXPECT_EQ(controller.headline(), r.headline);
        if (r.date == "set") {
            EXPECT_FALSE(controller.captureDateText().isEmpty());
        } else {
            EXPECT_EQ(controller.captureDateText(), r.date);
        }
    }
    // An empty list drops the record.
    controller.onUpdateMetaDataInfo({});
    EXPECT_FALSE(controller.hasMetadata());
    EXPECT_TRUE(controller.metadataTitle().isEmpty());
}

// The record follows the selection once it has settled (the selection
// schedules the read, which runs queued), and so does the navigator's info
// view: one photo, the selection of several, nothing for none.
TEST_F(BrowseMetadata, TheSharedRecordFollowsTheSelection) {
    brtest::RecordingNavigator navigator;
    mHost.navigator = &navigator;
    store(keyOf(1), [](VXExploreMetadataProperties& m) { m.headline = "Pier"; });
    start();
    ASSERT_EQ(mController->activate(), kVXNoErr);
    select(keysOf({1}));
    grid->emitSelectionChanged();
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return mController->metadataTitle() == "p1.jpg"; }, 5000));
    EXPECT_EQ(mController->headline(), "Pier");
    ASSERT_FALSE(navigator.loaded.isEmpty());
    EXPECT_EQ(navigator.loaded.last(), keyOf(1));
    select(keysOf({2, 0}));
    grid->emitSelectionChanged();
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return mController->metadataTitle() == "<Mixed>"; }, 5000));
    // Several photos: the info view is given the selection.
    ASSERT_FALSE(navigator.loadedSelections.isEmpty());
    QList<VXExploreKey> shown = navigator.loadedSelections.last();
    std::sort(shown.begin(), shown.end());
    QList<VXExploreKey> wanted = keysOf({2, 0});
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(shown, wanted);
    select({});
    grid->emitSelectionChanged();
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return !mController->hasMetadata(); }, 5000));
    EXPECT_TRUE(mController->metadataTitle().isEmpty());
    EXPECT_FALSE(navigator.loaded.last().isValid());
    mController->deactivate();
    mController->shutdown();
    mController.reset();
    mHost.navigator = nullptr;
}

// What the catalog learns of the info panel's photo after it was shown (the
// profile the preview service reads from its pixels) is shown: the panel
// reads its photo again.
TEST_F(BrowseMetadata, TheInfoPanelShowsWhatTheCatalogLearnsOfItsPhotoLater) {
    brtest::RecordingNavigator navigator;
    mHost.navigator = &navigator;
    start();
    ASSERT_EQ(mController->activate(), kVXNoErr);
    select(keysOf({1}));
    grid->emitSelectionChanged();
    ASSERT_TRUE(scalora_test::pumpUntil(
        [&] { return !navigator.loaded.isEmpty() && navigator.loaded.last() == keyOf(1); }, 5000));
    // The selection's own reads are over.
    scalora_test::pumpFor(200);
    navigator.loaded.clear();
    store(keyOf(1), [](VXExploreMetadataProperties& m) { m.colorProfile = "Adobe RGB (1998)"; });
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return !navigator.loaded.isEmpty(); }, 5000));
    EXPECT_EQ(navigator.loaded.value(0), keyOf(1));
    mController->deactivate();
    mController->shutdown();
    mController.reset();
    mHost.navigator = nullptr;
}

// ---- The metadata pane's texts ----------------------------------------------

// One row per text: the record's field, the locale, the text the pane
// shows.
TEST_F(BrowseMetadata, ThePanesTextsFollowTheRecordAndTheLocale) {
    using M = VXExploreMetadataProperties;
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Row {
        const char* text;
        std::function<void(M&)> set;
        QLocale locale;
        QString expected;
    } rows[] = {
        {"altitude", [](M& m) { m.gpsAltitude = "-12.3 m"; }, german, "-11"},
        {"altitude", [](M& m) { m.gpsAltitude = "12.3 m"; }, german, "12"},
        {"altitude", [](M& m) { m.gpsAltitude = "10 m"; }, us, "33"},
        {"altitude", [](M&) {}, uk, ""},
        {"captureDate", [](M& m) { m.captureDate = M::mixedDate(); }, uk, "<Mixed>"},
        {"captureDate", [](M&) {}, uk, ""},
        {"exposure", [](M& m) { m.shutterSpeed = "1/250 s", m.apertureString = "f/5.6"; }, uk,
         "1/250 s @ f/5.6"},
        {"exposure", [](M& m) { m.shutterSpeed = "1/250", m.apertureString = "f/5.6"; }, uk,
         "1/250 sec @ f/5.6"},
        {"exposure", [](M& m) { m.apertureString = "f/5.6"; }, uk, "f/5.6"},
        {"exposure", [](M& m) { m.shutterSpeed = "2"; }, uk, "2 sec"},
        {"exposure", [](M& m) { m.shutterSpeed = "0.5 s", m.apertureString = "f/5.6"; }, german,
         "0,5 s @ f/5,6"},
        {"exposure", [](M&) {}, uk, ""},
        {"exposureBias", [](M& m) { m.exposureBias = "+0.7 EV"; }, german, "+0,7 EV"},
        {"focalLength", [](M& m) { m.focalLengthString = "50.5 mm"; }, uk, "50.5 mm"},
        {"focusDistance", [](M& m) { m.focusDistanceMetres = 1.5; }, german, "1,50 m"},
        {"focusDistance", [](M&) {}, uk, ""},
        {"iso", [](M& m) { m.iso = "ISO 200"; }, uk, "200"},
        {"iso", [](M& m) { m.iso = "iso 200"; }, uk, "iso 200"},
        {"lens", [](M& m) { m.lensMake = "Canon", m.lensModel = "Canon EF 50mm"; }, uk, "Canon EF 50mm"},
        {"lens", [](M& m) { m.lensMake = "Sigma", m.lensModel = "35mm F1.4"; }, uk, "Sigma 35mm F1.4"},
        {"lens", [](M& m) { m.lensModel = "35mm F1.4"; }, uk, "35mm F1.4"},
        {"creator",
         [](M& m) {
             m.artists = QStringList{"Ann", "Bob"};
         },
         uk, "Ann, Bob"},
        {"dimensions", [](M& m) { m.width = 6000, m.height = 4000; }, uk, "6000 x 4000"},
        {"dimensions", [](M& m) { m.width = -1, m.height = -1; }, uk, "<Mixed>"},
        {"dimensions", [](M&) {}, uk, ""},
        {"gpsDirection", [](M& m) { m.gpsDirection = " 90\u00B0 "; }, uk, "90\u00B0 E"},
        {"gpsDirection", [](M& m) { m.gpsDirection = "225"; }, uk, "225\u00B0 SW"},
        {"keywords",
         [](M& m) {
             m.keywords = QStringList{"sea", "Boat", "sea"};
         },
         uk, "Boat, sea"},
        {"description", [](M& m) { m.description = "Harbour"; }, uk, "Harbour"},
        {"metadataTemplateGUID", [](M& m) { m.metadataTemplateGUID = "abc"; }, uk, "abc"},
        {"colorProfile", [](M& m) { m.colorProfileEnum = int32_t(kVXColorProfileAdobeRGB); }, uk,
         "Adobe RGB (1998)"},
    };
    FakeHost host;
    BRController controller(&host);
    const QLocale before;
    for (const Row& r : rows) {
        QLocale::setDefault(r.locale);
        M record;
        r.set(record);
        controller.setSharedMetadata(&record);
        EXPECT_EQ(controller.metadataTexts().value(r.text).toString(), r.expected)
            << r.text << " " << r.locale.name().toStdString();
    }
    QLocale::setDefault(before);
    // Without a record every text is empty.
    controller.setSharedMetadata(nullptr);
    const QVariantMap texts = controller.metadataTexts();
    EXPECT_FALSE(texts.value("hasMetadata").toBool());
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (it.key() != "hasMetadata") {
            EXPECT_TRUE(it.value().toString().isEmpty()) << it.key().toStdString();
        }
    }
}
