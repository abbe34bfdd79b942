// The find-similar window's "Search Options" pane (each mode's layout and
// defaults, the source list with its folder entries, Search enabled only
// for a complete search, showing a stored record with or without its
// values, Reset), its "File Info" pane, the window's keys and the pause of
// the cataloguer while the window is open, the content warning for cloud
// photos.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QShortcut>
#include <QTemporaryDir>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "brfindsimilardlg.h"
#include "brfindsimilarmetadatapane.h"
#include "brfindsimilaroptionspane.h"
#include "brfindsimilarwizarddlg.h"
#include "catalog_fixture.h"
#include "settings_fixture.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolInfoNavigator.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/VXTheme.h"

namespace {

// Each test runs on its own catalog in its own temporary directory, reached through the
// process-wide shared instance. The folder dialog is answered from mFolder and logged in mAsked,
// so no test waits for a user.
class FindSimilarOptions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.filePath("store")), kVXNoErr);
        mCatalog = VXExploreService::sharedInstance();
        QDir().mkpath(mDir.filePath("shoot"));
        // The responder stands in for the folder dialog: returning false acts as Cancel, and
        // returning true hands back mFolder. It captures this, so it must not outlive the fixture.
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& r, QVariant* value) {
            mAsked << r.kind + ": " + r.title;
            if (mFolder.isEmpty()) return false;
            *value = mFolder;
            return true;
        });
    }
    // The responder goes first because it points into this fixture. Clearing the shared pointer
    // after the shutdown keeps the next test from picking up a catalog that has been shut down.
    void TearDown() override {
        TessolDialogSeam::setValueResponder({});
        mCatalog->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    // Writes a small file into "shoot", which SetUp has created, adds it to the catalog and looks
    // its key up again by path. The bytes are no real image, so tests can rely on the name and the
    // catalog entry but not on picture content. The checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    VXExploreKey photo(const QString& name) {
        const QString path = mDir.filePath("shoot/" + name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg bytes");
        // Closed before addPhotos, so that the bytes are on disk when the catalog is given the
        // path.
        f.close();
        int32_t added = 0;
        EXPECT_EQ(mCatalog->addPhotos({VXQtPath(path)}, &added), kVXNoErr);
        VXExploreKey key;
        EXPECT_EQ(mCatalog->keyFromPath(VXQtPath(path), &key), kVXNoErr);
        return key;
    }
    // Chooses a mode by its data value, not by its position in the list. The handler is called
    // directly as well, because setCurrentIndex signals nothing when that index is already
    // current.
    static void pickMode(BRFindSimilarOptionsPane& pane, int mode) {
        const int index = pane.modeCombo()->findData(mode);
        pane.modeCombo()->setCurrentIndex(index);
        pane.onModeChanged(index);
    }
    // Works as pickMode does. The direct call matters when "Folder..." is picked twice in a row:
    // the second pick must ask for a folder again even if the combo box already stands on that
    // entry.
    static void pickSource(BRFindSimilarOptionsPane& pane, int data) {
        const int index = pane.sourceCombo()->findData(data);
        pane.sourceCombo()->setCurrentIndex(index);
        pane.onSourceChanged(index);
    }
    // Starts from a default record, so a field that getParams does not write shows the record's
    // own default.
    static BRFindSimilarParams read(const BRFindSimilarOptionsPane& pane) {
        BRFindSimilarParams params;
        pane.getParams(&params);
        return params;
    }

    QTemporaryDir mDir;
    VXExploreService* mCatalog = nullptr;
    // The answer to the next folder dialog. It is empty at the start of each test, which means
    // Cancel.
    QString mFolder;
    // One "kind: title" entry for each value dialog asked for, in order, so last() is the latest
    // request.
    QStringList mAsked;
};

} // namespace

// One pane goes through all four modes in turn, so each row starts from what the row before it
// left. The order of the rows is therefore part of the test.
TEST_F(FindSimilarOptions, EachModeShowsItsControlsAndPutsInItsDefaults) {
    struct Case {
        int mode;
        bool nameRule, advanced;
        int matching, gap, distance; // -1: left as it was
        // The level getParams reports, which is not the matching slider's value in each mode. The
        // location row leaves the slider at 0; the duplicates row keeps that 0 on the slider yet
        // reads 3, which comes from the name rule.
        int matchLevelRead;
    };
    const Case cases[] = {
        {BRFindSimilarParams::kSimilarAppearance, false, true, 2, 60, 0, 2},
        {BRFindSimilarParams::kGroupByTime, false, true, 0, 60, 0, 0},
        {BRFindSimilarParams::kGroupByLocation, false, true, 0, 0, 16, 0},
        // Duplicates keep the sliders, pick "Similar Names" and read its level.
        {BRFindSimilarParams::kFindDuplicates, true, false, -1, -1, -1, 3},
    };
    BRFindSimilarOptionsPane pane;
    // The starting values 5, 7 and 4 differ from the first mode's defaults, so the first row
    // proves that they are replaced: the gap becomes 60, the distance 0 and the level 2.
    pane.timeGap()->setValue(5);
    pane.gpsDistance()->setValue(7);
    pane.matchingLevel()->setValue(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Taken before the switch, as the rows with -1 compare against these values.
        const int before[] = {pane.matchingLevel()->value(), pane.timeGap()->value(),
                              pane.gpsDistance()->value()};
        pickMode(pane, c.mode);
        // The pane is not shown in this test, so isVisible would be false for its children
        // whatever the mode. isHidden reports whether the control itself was hidden.
        EXPECT_EQ(!pane.nameRuleCombo()->isHidden(), c.nameRule);
        EXPECT_EQ(!pane.advancedHeader()->isHidden(), c.advanced);
        EXPECT_EQ(pane.matchingLevel()->value(), c.matching < 0 ? before[0] : c.matching);
        EXPECT_EQ(pane.timeGap()->value(), c.gap < 0 ? before[1] : c.gap);
        EXPECT_EQ(pane.gpsDistance()->value(), c.distance < 0 ? before[2] : c.distance);
        const BRFindSimilarParams params = read(pane);
        EXPECT_EQ(params.algorithm, c.mode);
        EXPECT_EQ(params.match_level, c.matchLevelRead);
        if (c.nameRule) EXPECT_EQ(pane.nameRuleCombo()->currentText(), "Similar Names");
    }
    // The advanced area opens only with its header, and only where shown.
    pickMode(pane, BRFindSimilarParams::kSimilarAppearance);
    EXPECT_TRUE(pane.advancedArea()->isHidden());
    pane.advancedHeader()->setExpanded(true);
    EXPECT_FALSE(pane.advancedArea()->isHidden());
    // The header is still expanded here, so it is the change of mode that hides the area.
    pickMode(pane, BRFindSimilarParams::kFindDuplicates);
    EXPECT_TRUE(pane.advancedArea()->isHidden());
}

TEST_F(FindSimilarOptions, SourcesAndFoldersDecideWhetherSearchIsPossible) {
    BRFindSimilarOptionsPane pane;
    QStringList texts;
    for (int i = 0; i < pane.sourceCombo()->count(); ++i)
        texts << pane.sourceCombo()->itemText(i);
    // Fatal, because the fourth entry is read just below. Only the first four entries are
    // compared, so further ones do not upset the test.
    ASSERT_GE(texts.size(), 4) << texts.join(", ").toStdString();
    EXPECT_EQ(texts.mid(0, 3), (QStringList{"Current Photos", "All Cataloged Folders", "Folder..."}));
    // A combo box counts a separator as an item with empty text, which is why it takes index 3.
    EXPECT_EQ(texts.at(3), "") << "a separator";

    pickMode(pane, BRFindSimilarParams::kSimilarAppearance);
    EXPECT_FALSE(pane.searchEnabled()) << "no source yet";
    pickSource(pane, BRFindSimilarOptionsPane::kCurrentPhotos);
    EXPECT_TRUE(pane.searchEnabled());
    EXPECT_EQ(read(pane).source_type, BRFindSimilarParams::kSourcePhotos);

    VXQtPath root;
    // "Folder..." cancelled: no folder, no search.
    mFolder.clear();
    pickSource(pane, BRFindSimilarOptionsPane::kFolder);
    // The empty mFolder makes the responder refuse. "Current Photos" allowed a search a moment
    // ago, so the next check also shows that a cancelled choice does not fall back to the earlier
    // source.
    EXPECT_EQ(mAsked.last(), "folder: Select a folder");
    EXPECT_FALSE(pane.searchEnabled());
    EXPECT_EQ(pane.sourceCombo()->itemText(2), "Folder...");
    // A folder chosen: its path on the entry, and a search of it.
    QDir().mkpath(mDir.filePath("other"));
    mFolder = mDir.filePath("other");
    pickSource(pane, BRFindSimilarOptionsPane::kFolder);
    EXPECT_TRUE(pane.searchEnabled());
    EXPECT_EQ(pane.sourceCombo()->itemText(2), "Folder: " + QDir::toNativeSeparators(mFolder));
    ASSERT_EQ(mCatalog->pathFromKey(read(pane).parent_key, &root), kVXNoErr);
    // Compared as QDir and not as text, so that two spellings of the same existing directory count
    // as equal.
    EXPECT_EQ(QDir(root.toString()), QDir(mFolder));
    // Another entry puts the label back and forgets the folder.
    pickSource(pane, BRFindSimilarOptionsPane::kAllCatalogedFolders);
    EXPECT_EQ(pane.sourceCombo()->itemText(2), "Folder...");
    EXPECT_FALSE(pane.folderKey().isValid());
    EXPECT_EQ(read(pane).source_type, BRFindSimilarParams::kSourceCatalog);

    // The wizard lists the same entries.
    BRFindSimilarWizardDlg wizard;
    // texts was collected before any folder was chosen, so it holds the plain "Folder..." label
    // that a new wizard shows too.
    EXPECT_EQ(wizard.sourceTexts(), texts);
}

// The mode the user clicks in the wizard shows as chosen (the accent fill),
// the others not; before, all four were drawn alike whichever was chosen.
TEST_F(FindSimilarOptions, TheWizardShowsWhichModeIsChosen) {
    BRFindSimilarWizardDlg wizard;
    wizard.show();
    const QColor accent = VXThemeColors::accent();
    // Measures how much of a button is drawn in the accent colour, as a share from 0 to 1. A pixel
    // counts when its red, green and blue each lie less than 24 from the accent: with an accent
    // red of 100, reds from 77 to 123 pass. The tolerance allows for blended edges and slight
    // shading.
    auto accentShare = [&](const char* name) {
        auto* button = wizard.findChild<QAbstractButton*>(QLatin1String(name));
        if (!button) return -1.0;
        const QImage shot = button->grab().toImage();
        int hits = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (std::abs(c.red() - accent.red()) < 24 && std::abs(c.green() - accent.green()) < 24 &&
                    std::abs(c.blue() - accent.blue()) < 24)
                    ++hits;
            }
        // The cast avoids integer division, which would turn each partial share into 0. The lower
        // bound of 1 avoids dividing by zero when the grabbed image is empty.
        return double(hits) / std::max(1, shot.width() * shot.height());
    };
    const char* const modes[] = {"mDuplicate", "mSimilar", "mSameTime", "mSamePlace"};
    for (const char* name : modes)
        EXPECT_LT(accentShare(name), 0.05) << name << " before any choice";
    wizard.clickMode(BRFindSimilarParams::kSimilarAppearance);
    // A chosen button must be over 30 % accent and the others under 5 %. The wide gap leaves room
    // for text, icon and border, whose share depends on style and font.
    EXPECT_GT(accentShare("mSimilar"), 0.3);
    for (const char* name : {"mDuplicate", "mSameTime", "mSamePlace"})
        EXPECT_LT(accentShare(name), 0.05) << name;
    wizard.clickMode(BRFindSimilarParams::kGroupByTime);
    EXPECT_GT(accentShare("mSameTime"), 0.3);
    // The earlier choice must lose its fill, since only one mode is chosen at a time.
    EXPECT_LT(accentShare("mSimilar"), 0.05);
}

TEST_F(FindSimilarOptions, AStoredRecordShowsWithItsValuesOrTheModesDefaults) {
    BRFindSimilarParams stored;
    stored.algorithm = BRFindSimilarParams::kGroupByTime;
    // Level 3, gap 300 and distance 40 all differ from this mode's defaults of 0, 60 and 0, so the
    // two passes below cannot be mistaken for each other.
    stored.match_level = 3;
    stored.time_gap = 300;
    stored.gps_distance = 40;
    stored.dimensions = 1;
    stored.source_type = BRFindSimilarParams::kSourceCatalog;
    for (const bool withValues : {true, false}) {
        SCOPED_TRACE(withValues ? "with values" : "the mode's defaults");
        BRFindSimilarOptionsPane pane;
        // The flag decides only where level, gap and distance come from. Mode, source and
        // dimensions are taken from the record in both passes.
        pane.setParams(stored, withValues);
        const BRFindSimilarParams shown = read(pane);
        EXPECT_EQ(shown.algorithm, BRFindSimilarParams::kGroupByTime);
        EXPECT_EQ(shown.source_type, BRFindSimilarParams::kSourceCatalog);
        EXPECT_EQ(shown.dimensions, 1);
        EXPECT_EQ(shown.match_level, withValues ? 3 : 0);
        EXPECT_EQ(shown.time_gap, withValues ? 300 : 60);
        EXPECT_EQ(shown.gps_distance, withValues ? 40 : 0);
        EXPECT_TRUE(pane.searchEnabled());
        // Reset: the mode's defaults and "Same Aspect Ratio"; mode and source stay.
        pane.onReset();
        const BRFindSimilarParams reset = read(pane);
        EXPECT_EQ(reset.time_gap, 60);
        EXPECT_EQ(reset.dimensions, 2);
        EXPECT_EQ(reset.algorithm, BRFindSimilarParams::kGroupByTime);
        EXPECT_EQ(reset.source_type, BRFindSimilarParams::kSourceCatalog);
    }
    // A stored folder that is gone: the first entry instead.
    BRFindSimilarParams gone = stored;
    gone.source_type = BRFindSimilarParams::kSourceFolder;
    // A filled-in key that this newly made catalog holds no folder for, as when a folder has been
    // removed since the record was stored.
    gone.parent_key = VXExploreKey(QStringLiteral("no such folder"), VXExploreKey::kOriginCatalog, 1);
    BRFindSimilarOptionsPane pane;
    pane.setParams(gone, true);
    EXPECT_EQ(read(pane).source_type, BRFindSimilarParams::kSourcePhotos);
}

TEST_F(FindSimilarOptions, TheFileInfoPaneShowsThePhotoInFocusAndEmptiesWithoutOne) {
    const VXExploreKey key = photo("IMG_0001.jpg");
    BRFindSimiliarMetadataPane pane;
    EXPECT_EQ(pane.objectName(), "BRFindSimilarMetadata");
    EXPECT_EQ(pane.paneTitle(), "File Info");
    pane.loadInfo(key);
    EXPECT_EQ(pane.infoNavigator()->fileName(), "IMG_0001.jpg");
    pane.clearInfo();
    EXPECT_EQ(pane.infoNavigator()->fileName(), "");
    // A default key stands for having no photo in focus and must empty the pane just as clearInfo
    // does.
    pane.loadInfo(VXExploreKey());
    EXPECT_EQ(pane.infoNavigator()->fileName(), "");
    // Shown again after being emptied twice, and emptied again.
    pane.loadInfo(key);
    EXPECT_EQ(pane.infoNavigator()->fileName(), "IMG_0001.jpg");
    pane.clearInfo();
    EXPECT_EQ(pane.infoNavigator()->fileName(), "");
}

TEST_F(FindSimilarOptions, TheWindowsKeysUndoRedoAndTheCatalogerWaitsWhileItIsOpen) {
    QUndoStack stack;
    int done = 0;
    // A command whose effect can be counted: done is 1 while the step is applied and 0 while it is
    // undone.
    struct Step : QUndoCommand {
        int* count;
        explicit Step(int* c) : count(c) {}
        void redo() override { ++*count; }
        void undo() override { --*count; }
    };
    // The stack takes ownership of the command and runs its redo at once, so done is already 1
    // when the window opens.
    stack.push(new Step(&done));
    {
        BRFindSimilarDlg dialog(nullptr, &stack, {});
        QStringList keys;
        // Portable text spells the keys alike on each platform, whereas native text would use
        // symbols for the modifiers on macOS.
        for (QShortcut* s : dialog.shortcuts())
            keys << s->key().toString(QKeySequence::PortableText);
        for (const char* k : {"C", "G", "Space", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Shift+A", "0", "1", "5", "P",
                              "X", "U", "6", "7", "8", "9", "V"})
            EXPECT_TRUE(keys.contains(QString::fromLatin1(k))) << k;
        // Emits the shortcut's signal directly, so the test needs neither keyboard focus nor a
        // visible window. With no matching shortcut nothing is emitted, and the count of done
        // checked afterwards shows it.
        auto activate = [&](const char* k) {
            for (QShortcut* s : dialog.shortcuts())
                if (s->key().toString(QKeySequence::PortableText) == QLatin1String(k)) emit s->activated();
        };
        activate("Ctrl+Z");
        EXPECT_EQ(done, 0);
        activate("Ctrl+Shift+Z");
        EXPECT_EQ(done, 1) << "Ctrl+Shift+Z redoes";
        // The panes are in the window.
        EXPECT_NE(dialog.optionsPane(), nullptr);
        EXPECT_NE(dialog.metadataPane(), nullptr);
    }
    // The window opened from browse (Shift: no wizard) holds the cataloguer.
    BRFindSimilarDlg::setScript(
        QJsonObject{{"shift", true}, {"steps", QJsonArray{QJsonObject{{"step", "done"}}}}});
    bool dropsPaused = false;
    QList<bool> dropCalls;
    BRFindSimilarHooks hooks;
    // The hook writes to locals by reference, which works because they live until the end of the
    // test. The list records the order of the calls, the flag only the last one.
    hooks.setDropsPaused = [&](bool paused) {
        dropsPaused = paused;
        dropCalls << paused;
    };
    EXPECT_EQ(BRFindSimilarDlg::showFindSimilar(nullptr, &stack, {}, true, hooks), kVXNoErr);
    const QJsonArray states = BRFindSimilarDlg::lastScriptState().value("states").toArray();
    // The script has one step, so one state is expected. The check is fatal because first() needs
    // an element.
    ASSERT_EQ(states.size(), 1);
    // The state comes from the step that ran inside the window, while the check on mCatalog below
    // runs after showFindSimilar has returned. Together they show the pause being set and lifted.
    EXPECT_TRUE(states.first().toObject().value("catalogerPaused").toBool());
    EXPECT_FALSE(mCatalog->isCatalogerPaused()) << "resumed when the window closed";
    EXPECT_EQ(dropCalls, (QList<bool>{true, false}));
    EXPECT_FALSE(dropsPaused);
}

TEST_F(FindSimilarOptions, CloudPhotosAmongTheCurrentPhotosGiveOneContentWarning) {
    const VXExploreKey local = photo("local.jpg"), cloud1 = photo("cloud1.jpg"), cloud2 = photo("cloud2.jpg");
    // The cloud mark is written to the stored catalog items, because the dialog is given nothing
    // but keys and has to learn the rest from the catalog.
    for (const VXExploreKey& key : {cloud1, cloud2})
        scalora_test::updateCatalogItem(mCatalog, key, kVXExploreWriteCloud,
                                        [](VXExploreBaseItem* item) { item->setNimbrel(true); });
    QStringList shown;
    // Answers each message box with OK, so that the search does not wait for a click. It holds a
    // reference to shown and has to be removed before this test returns.
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        shown << r.title + ": " + r.text;
        return int(QMessageBox::Ok);
    });
    struct Case {
        const char* what;
        int source;
        QList<VXExploreKey> photos;
        // Expected warnings for the whole search, not per photo: two cloud photos still give 1.
        int warnings;
    };
    const Case cases[] = {
        {"local photos only", BRFindSimilarParams::kSourcePhotos, {local}, 0},
        {"two cloud photos: one warning", BRFindSimilarParams::kSourcePhotos, {local, cloud1, cloud2}, 1},
        {"a folder search never warns", BRFindSimilarParams::kSourceCatalog, {cloud1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        // A new dialog for each case, so a warning given in one search cannot affect the next.
        BRFindSimilarDlg dialog(nullptr, nullptr, c.photos);
        BRFindSimilarParams params;
        params.algorithm = BRFindSimilarParams::kFindDuplicates;
        params.match_level = BRFindSimilarParams::kSameFileName;
        params.source_type = c.source;
        params.photos = c.photos;
        dialog.runSearch(params, false);
        // filter matches part of the text, so other messages the search may show are kept in shown
        // for the failure output but are not counted.
        EXPECT_EQ(shown.filter("Content Warning").size(), c.warnings) << shown.join(" / ").toStdString();
        if (c.warnings)
            EXPECT_TRUE(
                shown.contains("Content Warning: Your selection includes photos from Varnel Sync. These "
                               "photos will not yield any results."))
                << shown.join(" / ").toStdString();
    }
    TessolDialogSeam::setResponder({});
}

// Follows one setting through its life: first save, save in place, deleted preset, unreadable
// data, and parameters stored directly in the settings. Each stage starts from what the one before
// it left, so the order matters.
TEST_F(FindSimilarOptions, TheLastParametersAreKeptInTheHiddenCurrentPresetAndReadBack) {
    ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.filePath("settings")), kVXNoErr);
    VXNDService* service = VXNDService::sharedInstance();
    SXSettings* settings = SXSettings::sharedInstance();
    // The settings object is shared, so the value is emptied here to make the first close start
    // without a preset, and again at the end so that nothing is left behind.
    settings->setFindSimilarParams(QString());
    // Opens a window, changes two values, closes it through the scripted "done" step and returns
    // the identifier of the preset it saved to.
    auto closeWith = [](int rejectMode, int columns) {
        BRFindSimilarDlg dialog(nullptr, nullptr, {});
        dialog.setRejectMode(rejectMode);
        dialog.sizeSlider()->setValue(columns);
        EXPECT_TRUE(dialog.applyStep({{"step", "done"}}));
        return dialog.paramsPresetId();
    };
    // Opens a new window without changing anything and returns the reject mode and column count it
    // starts with, which is what was read back.
    auto opened = [] {
        BRFindSimilarDlg dialog(nullptr, nullptr, {});
        return std::make_pair(dialog.rejectMode(), dialog.state().value("columns").toInt());
    };

    // The first close makes the preset: "current", hidden, in the hidden
    // category of the find-similar presets; the settings name it.
    const QString id = closeWith(1, 3);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(settings->findSimilarParams(), id);
    VXNDPresetOwner preset;
    ASSERT_EQ(service->getPresetCopy(id, preset.out()), kVXNoErr);
    EXPECT_EQ(preset.get()->name(), "current");
    EXPECT_FALSE(preset.get()->isVisibleToUser());
    EXPECT_EQ(preset.get()->usage(), 3);
    // The preset's data is a JSON object. The slider value 3 given to closeWith is stored there
    // under "grid_columns".
    const QJsonObject data = QJsonDocument::fromJson(preset.get()->data()).object();
    EXPECT_EQ(data.value("reject_mode").toInt(), 1);
    EXPECT_EQ(data.value("grid_columns").toInt(), 3);
    VXNDCategoryOwner category;
    ASSERT_EQ(service->getCategoryCopy(3, "find_similar", "find_similar.styles", category.out()), kVXNoErr);
    ASSERT_TRUE(category);
    EXPECT_EQ(category.get()->name(), "Sortelle Presets");
    EXPECT_FALSE(category.get()->isVisibleToUser());
    EXPECT_TRUE(preset.get()->categoryIDs().contains(category.get()->getUUID()));
    EXPECT_EQ(opened(), std::make_pair(1, 3));

    // Saved again in place: one preset, the same identifier.
    EXPECT_EQ(closeWith(2, 7), id);
    std::vector<VXNDPresetOwner> members;
    ASSERT_EQ(service->presetsByCategoryCopy(category.get()->getUUID(), &members), kVXNoErr);
    // The same identifier alone would not rule out a second preset being added on each close, so
    // the members of the category are counted too.
    EXPECT_EQ(members.size(), 1u);
    EXPECT_EQ(opened(), std::make_pair(2, 7));

    // The preset gone: the defaults, and the next close makes a new one.
    ASSERT_EQ(service->deletePreset(id, true, QString()), kVXNoErr);
    // The settings still name the deleted preset here, so this shows that a stale identifier is
    // tolerated. The defaults are reject mode 2 and five columns.
    EXPECT_EQ(opened(), std::make_pair(2, 5));
    const QString again = closeWith(1, 4);
    EXPECT_FALSE(again.isEmpty());
    EXPECT_NE(again, id);
    EXPECT_EQ(opened(), std::make_pair(1, 4));

    // A preset whose data is not the parameters: the defaults.
    VXNDPresetOwner broken;
    ASSERT_EQ(service->getPresetCopy(again, broken.out()), kVXNoErr);
    // This changes only the object held here; savePreset below puts it in the store, where the
    // next window finds it.
    broken.get()->setData("not json");
    ASSERT_EQ(service->savePreset(broken.get(), true, QString()), kVXNoErr);
    EXPECT_EQ(opened(), std::make_pair(2, 5));

    // The parameters themselves in the settings (kept where there was no
    // preset store) are read, and the next close moves them into the preset.
    settings->setFindSimilarParams(R"({"reject_mode": 1, "grid_columns": 9})");
    EXPECT_EQ(opened(), std::make_pair(1, 9));
    const QString moved = closeWith(1, 9);
    // The settings held the JSON text until this close and now hold the identifier of the preset.
    EXPECT_EQ(settings->findSimilarParams(), moved);
    EXPECT_EQ(opened(), std::make_pair(1, 9));

    settings->setFindSimilarParams(QString());
    scalora_test::stopSharedSettingsService();
}

TEST(FindSimilarParamsPreset, ThePresetFormRoundTripsAndRefusesWhatIsNotTheParameters) {
    BRFindSimilarParams params;
    params.algorithm = BRFindSimilarParams::kGroupByLocation;
    params.gps_distance = 250;
    params.reject_mode = 1;
    params.automark = true;
    VXNDPresetOwner preset;
    // A preset made directly from the parameters is visible to the user, unlike the "current" one
    // that the window hides.
    ASSERT_EQ(params.createPreset(preset.out()), kVXNoErr);
    EXPECT_EQ(preset.get()->usage(), 3);
    EXPECT_FALSE(preset.get()->isFactory());
    EXPECT_TRUE(preset.get()->isVisibleToUser());
    BRFindSimilarParams read;
    ASSERT_TRUE(read.readPreset(preset.get()));
    EXPECT_EQ(read.toJson(), params.toJson());
    // Three ways to fail: no data at all, valid JSON that is an array and not an object, and text
    // that does not parse.
    for (const QByteArray& data : {QByteArray(), QByteArray("[1, 2]"), QByteArray("{ broken")}) {
        preset.get()->setData(data);
        BRFindSimilarParams kept;
        // A value that is not the default of 5, so a failed read that reset the record would be
        // noticed as well as one that half filled it.
        kept.grid_columns = 11;
        EXPECT_FALSE(kept.readPreset(preset.get())) << data.constData();
        EXPECT_EQ(kept.grid_columns, 11) << data.constData();
    }
    EXPECT_FALSE(read.readPreset(nullptr));
}
