// The browse grid's view side: the grid view's key and gesture routing, the
// ensure-visible guard over a real engine grid, the thumbnail view options
// dialog (live preview, one label kind in one place, Cancel hands the old
// look back, OK stores the theme and its name), and the theme files behind
// it (round trip, unusable files give the default look and are reported
// once, names that could leave the themes folder are refused).

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>

#include "brcontroller.h"
#include "brcontrollerneighbours.h"
#include "brensurevisible.h"
#include "brgridcontroller.h"
#include "brfakes.h"
#include "brgridview.h"
#include "brthumbviewoptionsdlg.h"
#include "brutils.h"
#include "browserfakes.h"
#include "log_capture.h"
#include "sxsettings.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/VXTheme.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"

using scalora_test::LogCapture;

namespace {

// The filmstrip of the host: records the looks it is given.
class RecordingFilmstrip : public KMFFilmstrip {
public:
    bool isAvailable() const override { return true; }
    QList<VXExploreKey> sortedSelectionKeys() const override { return {}; }
    VXExploreKey currentKey(QList<VXExploreKey>*) const override { return {}; }
    // Stores a copy, so a look already recorded does not change when the caller goes on to alter
    // or release its theme. A null theme is recorded as an empty entry.
    void setCellStyle(TessolBrowserTheme* theme) override {
        TessolBrowserTheme* copy = theme ? theme->copy() : nullptr;
        looks.emplace_back(copy);
    }
    // One entry per call, in call order; the dialog tests rely on both the count and the index.
    std::vector<TessolBrowserThemeOwner> looks;
};

class FilmstripHost : public brtest::FakeHost {
public:
    KMFFilmstrip* filmstrip() override { return &strip; }
    RecordingFilmstrip strip;
};

// A browse controller with a size slider (the main window's slider in the
// application).
class SizedController : public BRController {
public:
    // The key and pinch tests count from these numbers: range 1 to 20, step 1, start value 10.
    explicit SizedController(KMFHost* host) : BRController(host) {
        slider.setRange(1, 20);
        slider.setSingleStep(1);
        slider.setValue(10);
    }
    TessolSmallBigSliderWidget* sizeSlider() override { return &slider; }
    TessolSmallBigSliderWidget slider;
};

// An engine grid over the fake model in a BRGridView of a fixed size.
struct Grid {
    // Builds the parts in the order they need each other: model and cache first, then the view at
    // its final size, then the controller over view and model. The container is opened last, when
    // the view is already shown.
    explicit Grid(int32_t photos, QSize size = QSize(640, 480)) {
        model = std::make_unique<FakeBrowserModel>(photos);
        cache = new TessolBrowserCache(0, 1);
        model->setCache(cache);
        view = std::make_unique<BRGridView>();
        view->resize(size);
        controller = std::make_unique<TessolBrowserController>(view.get(), model.get());
        controller->setBrowserCache(cache);
        view->show();
        // Qt delivers the resize event of a hidden widget when it is shown, so events are
        // processed here to give the view its real size before the photos are laid out.
        QApplication::processEvents();
        // EXPECT instead of ASSERT, because ASSERT returns from the function and cannot be used in
        // a constructor.
        EXPECT_EQ(controller->openContainer(VXExploreKey("root", 0, 1)), kVXNoErr);
        QApplication::processEvents();
    }
    // The order matters. The view lets go of the controller first, then the controller goes before
    // the view and the model it was built over. The queue is cleared before the test gives up its
    // reference to the cache, and the model goes last.
    ~Grid() {
        view->detachController();
        controller.reset();
        view.reset();
        cache->clearQueue(true);
        cache->Release();
        model.reset();
    }
    QList<VXExploreKey> keys() const { return model->allKeys(); }
    // The position is relative to the viewport, not the scene, so it changes when the grid
    // scrolls. That is what the ensure-visible tests compare.
    int32_t yOf(const VXExploreKey& key) const {
        return int32_t(controller->browserItemViewportPosition(key).y());
    }

    std::unique_ptr<FakeBrowserModel> model;
    TessolBrowserCache* cache = nullptr;
    std::unique_ptr<BRGridView> view;
    std::unique_ptr<TessolBrowserController> controller;
};

// Sends the event straight to the widget, so no focus is needed and the effect can be checked as
// soon as the call returns.
void press(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &event);
}

class ThemeFolder : public testing::Test {
protected:
    // The settings and the themes folder are shared by the whole process, so they are reset before
    // each test. The "themes" folder itself is not created here; some tests depend on it being
    // absent at first.
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        TessolBrowserThemeFactory::setThemesFolder(mDir.filePath("themes"));
        SXSettings::sharedInstance()->setThumbViewThemeLastStyle(QByteArray());
        SXSettings::sharedInstance()->setBrowseGridCellStyle(0);
        SXSettings::sharedInstance()->setBrowseAlwaysShowFilenames(false);
    }
    void TearDown() override {
        // A responder may hold references to locals of the test that set it, so it must not
        // outlive that test.
        TessolDialogSeam::setResponder({});
        TessolBrowserThemeFactory::setThemesFolder(QString());
    }
    // Writes the bytes as they are, past the checks of saveTheme, so that records can be stored
    // which the factory would not write itself. The file is closed on return, so the data is on
    // disk before a test loads it.
    void writeTheme(const QString& name, const QByteArray& data) {
        QDir().mkpath(mDir.filePath("themes"));
        QFile f(QDir(mDir.filePath("themes")).filePath(name + ".json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QTemporaryDir mDir;
};

} // namespace

// ---------------------------------------------------------------- grid view

TEST(GridView, SizeKeysGoToTheOwnerAndOtherKeysToTheGrid) {
    Grid grid(40);
    FilmstripHost host;
    SizedController owner(&host);

    // Detached: keys do nothing, and the key guard is not left held.
    press(grid.view.get(), Qt::Key_Plus, "+");
    press(grid.view.get(), Qt::Key_Right);
    EXPECT_EQ(owner.slider.value(), 10);
    EXPECT_EQ(grid.controller->browserSelectionCount(), 0);

    // From here on the view knows both sides: the owner for size keys and gestures, the engine
    // controller for the scene and the other keys.
    grid.view->attachController(&owner, grid.controller.get());
    EXPECT_EQ(grid.view->scene(), grid.controller->scene());
    const struct {
        int key;
        const char* text;
        int slider;
    } rows[] = {
        {Qt::Key_Plus, "+", 11},
        {Qt::Key_Equal, "=", 12},
        {Qt::Key_Minus, "-", 11},
        {Qt::Key_Underscore, "_", 10},
    };
    // The rows share one slider and build on each other: 10, 11, 12, 11, 10. It ends at its start
    // value, so the later checks for 10 show that neither the arrow key nor a key after detaching
    // moved it.
    for (const auto& r : rows) {
        press(grid.view.get(), r.key, r.text);
        EXPECT_EQ(owner.slider.value(), r.slider) << r.text;
    }
    // A size key must not be passed on to the grid as well, so nothing is selected yet.
    EXPECT_EQ(grid.controller->browserSelectionCount(), 0);

    // Any other key is the grid's: arrows move the selection.
    grid.controller->selectBrowseItem(grid.keys()[0], true, 1);
    press(grid.view.get(), Qt::Key_Right);
    EXPECT_EQ(grid.controller->mostSelectedKey(), grid.keys()[1]);
    EXPECT_EQ(owner.slider.value(), 10);

    grid.view->detachController();
    EXPECT_EQ(grid.view->scene(), nullptr);
    press(grid.view.get(), Qt::Key_Plus, "+");
    press(grid.view.get(), Qt::Key_Right);
    EXPECT_EQ(owner.slider.value(), 10);
    // Still the second photo: an arrow key that reached the grid after detaching would have moved
    // the selection to the third.
    EXPECT_EQ(grid.controller->mostSelectedKey(), grid.keys()[1]);
}

TEST(GridView, GesturesReachTheOwnerOnlyWhenAttached) {
    Grid grid(10);
    FilmstripHost host;
    SizedController owner(&host);

    // The override is accepted with or without owner, so touch gestures
    // reach the view.
    QEvent override(QEvent::GestureOverride);
    // A new QEvent starts out accepted, so without this the check below would pass even if the
    // view did nothing.
    override.ignore();
    EXPECT_TRUE(grid.view->event(&override));
    EXPECT_TRUE(override.isAccepted());

    // A gesture event is the owner's when there is one, else the graphics
    // view's (which does not take it).
    QPinchGesture pinch;
    // The same event is sent twice, without and then with an owner, so the attachment is the only
    // difference between the two results. The event merely points to the pinch, which therefore
    // has to live as long.
    QGestureEvent event({&pinch});
    EXPECT_FALSE(grid.view->event(&event));
    grid.view->attachController(&owner, grid.controller.get());
    EXPECT_TRUE(grid.view->event(&event));

    // The pinch itself: the slider follows its start value divided by the
    // scale, within its range.
    const struct {
        Qt::GestureState state;
        double scale;
        int slider;
    } steps[] = {
        {Qt::GestureStarted, 1.0, 10},  {Qt::GestureUpdated, 2.0, 5},  {Qt::GestureUpdated, 0.25, 20},
        {Qt::GestureUpdated, 100.0, 1}, {Qt::GestureFinished, 1.0, 1}, {Qt::GestureStarted, 1.0, 1},
        {Qt::GestureUpdated, 0.5, 2},
    };
    for (const auto& s : steps) {
        // The start value is taken at GestureStarted, not from the last step. From 10, scale 2.0
        // gives 5, 0.25 gives 40 and is cut to 20, and 100.0 gives 0.1 and is raised to 1. The
        // finish leaves the slider at 1, although 10 / 1.0 would be 10. The second pinch then
        // starts from 1, so scale 0.5 gives 2.
        owner.gridPinch(s.state, s.scale);
        EXPECT_EQ(owner.slider.value(), s.slider) << s.state << " " << s.scale;
    }
}

// ---------------------------------------------------------------- ensure visible

TEST(EnsureVisible, ARebuildKeepsTheFirstVisiblePhotoAtItsHeight) {
    Grid grid(400);
    const QList<VXExploreKey> keys = grid.keys();
    // An offset of 37 pixels puts the photo neither at the top edge nor at the scroll start, so a
    // guard that merely scrolls its anchor to the top would fail.
    grid.controller->scrollItemToTopOffset(keys[123], 37);
    QApplication::processEvents();
    QList<VXExploreKey> visible = grid.controller->visibleKeys();
    ASSERT_FALSE(visible.isEmpty());
    // The test needs the first photo in grid order and does not rely on the order visibleKeys
    // returns. Because of the offset, this may be a photo from a row above number 123.
    std::sort(visible.begin(), visible.end(), [&](const VXExploreKey& a, const VXExploreKey& b) {
        return grid.controller->getGridItemPosition(a) < grid.controller->getGridItemPosition(b);
    });
    const VXExploreKey first = visible.first();
    const int32_t y = grid.yOf(first);

    {
        // A search that drops the first half of the folder but keeps the
        // first visible photo: it moves up in the grid, yet stays put on
        // the screen.
        BREnsureVisible guard(grid.controller.get());
        // Keeps the odd indices and the anchor, which might have an even one. The anchor's index
        // changes a lot: one at 120 would land at 60, behind the 60 odd indices before it. Keeping
        // the old scroll value would therefore show other photos.
        QList<VXExploreKey> found;
        for (int32_t i = 0; i < keys.size(); ++i)
            if (i % 2 == 1 || keys[i] == first) found.append(keys[i]);
        grid.controller->setKeys(found);
        grid.controller->scrollItemToTopOffset(found.last(), 0); // the rebuild scrolled elsewhere
    }
    // The guard has done its work at the closing brace above, when it went out of scope. Events
    // are processed before its result is measured.
    QApplication::processEvents();
    EXPECT_EQ(grid.yOf(first), y);
    EXPECT_TRUE(grid.controller->isKeyVisible(first));
}

TEST(EnsureVisible, WithoutAnAnchorLeftTheSelectionIsBroughtIntoView) {
    Grid grid(400);
    const QList<VXExploreKey> keys = grid.keys();
    grid.controller->selectBrowseItem(keys[300], true, 1);
    // Selecting a photo may scroll to it, so the grid is sent back to the top. The ASSERT below
    // makes sure photo 300 really starts out of view, otherwise the test would prove nothing.
    grid.controller->scrollItemToTopOffset(keys[0], 0);
    QApplication::processEvents();
    ASSERT_FALSE(grid.controller->isKeyVisible(keys[300]));
    {
        // Every visible photo leaves; the selected one stays.
        BREnsureVisible guard(grid.controller.get());
        // Leaves photos 200 to 399. Those visible at the top are gone, while the selected 300 is
        // now at index 100 and still has to be scrolled to.
        grid.controller->setKeys(keys.mid(200), true);
    }
    QApplication::processEvents();
    EXPECT_TRUE(grid.controller->isKeyVisible(keys[300]));

    // The selected photo left too: no anchor and no selection to follow.
    {
        BREnsureVisible guard(grid.controller.get());
        // Leaves photos 350 to 359, without the selected 300. With nothing to follow, the grid is
        // expected at the top, where photo 350 now comes first.
        grid.controller->setKeys(keys.mid(350, 10));
    }
    QApplication::processEvents();
    EXPECT_EQ(grid.view->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(grid.controller->isKeyVisible(keys[350]));
}

// ---------------------------------------------------------------- theme files

TEST_F(ThemeFolder, AStoredThemeComesBackWithEveryValue) {
    TessolBrowserThemeOwner mine(TessolBrowserThemeFactory::createTheme("Light"));
    TessolBrowserTheme* t = mine.get();
    // The name has a non-ASCII letter and a space. It has to survive both as the file name and as
    // a value in the record.
    t->setName(QString::fromUtf8("D\xc3\xa4mmerung 2"));
    t->setSize(1);
    t->setFittingType(1);
    t->setImplementation(1);
    t->setLeftLabel(kTessolLabelCaptureDate);
    t->setShowLeftLabel(kTessolLabelShowAlways);
    t->setRightLabel(kTessolLabelNone);
    t->setBottomLabel(kTessolLabelLensModel);
    t->setShowBottomLabel(kTessolLabelShowAlways);
    t->setShowRotateArrows(false);
    t->setShowEditBadges(false);
    t->setShowFolderPreviews(false);
    t->setDebug(true);
    t->setTextFont(TessolFont::extraSmallFont());
    QString name;
    // saveTheme reports the name it stored under, and that name is used below to find the file and
    // to load the theme again.
    ASSERT_EQ(TessolBrowserThemeFactory::saveTheme(t, &name), kVXNoErr);
    EXPECT_EQ(name, t->name());
    EXPECT_TRUE(QFile::exists(mDir.filePath("themes/") + name + ".json"));

    TessolBrowserTheme* back = nullptr;
    // The caller owns the returned copy, hence the owner object below.
    ASSERT_EQ(TessolBrowserThemeFactory::getThemeCopy(name, &back), kVXNoErr);
    ASSERT_NE(back, nullptr);
    TessolBrowserThemeOwner owned(back);
    EXPECT_TRUE(*back == *t);
}

TEST_F(ThemeFolder, NamesThatCouldLeaveTheFolderAreRefusedAndNothingIsWritten) {
    const char* names[] = {"../escape", "a/b",    "/tmp/abs",  ".hidden",   "..",         "x.json",
                           " lead",     "trail ", "tab\tname", "new\nline", "back\\slash"};
    for (const char* n : names) {
        TessolBrowserThemeOwner t(TessolBrowserThemeFactory::createTheme("Dark"));
        t.get()->setName(QString::fromUtf8(n));
        // A marker value: a refused save must leave the caller's string as it was.
        QString stored = "untouched";
        EXPECT_EQ(TessolBrowserThemeFactory::saveTheme(t.get(), &stored), kVXErrBadArgument) << n;
        EXPECT_EQ(stored, "untouched") << n;
        // A marker that is never dereferenced. In contrast to saveTheme, a refused getThemeCopy
        // does write its output: it sets the pointer to null, so a caller never keeps a stale one.
        TessolBrowserTheme* out = reinterpret_cast<TessolBrowserTheme*>(1);
        EXPECT_EQ(TessolBrowserThemeFactory::getThemeCopy(QString::fromUtf8(n), &out), kVXErrBadArgument)
            << n;
        EXPECT_EQ(out, nullptr) << n;
    }
    const QString longName(101, QChar('a'));
    EXPECT_FALSE(TessolBrowserThemeFactory::isValidThemeName(longName));
    // A space is allowed inside a name; the list above refuses it at the start and at the end.
    EXPECT_TRUE(TessolBrowserThemeFactory::isValidThemeName("My Theme-2_b"));
    // Nothing was written anywhere below the temporary folder but the
    // (absent) themes folder.
    EXPECT_TRUE(QDir(mDir.filePath("themes")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // This is where "../escape" would have ended up, one level above the themes folder.
    EXPECT_FALSE(QFile::exists(mDir.filePath("escape.json")));
}

TEST_F(ThemeFolder, AnUnusableStoredThemeGivesTheDefaultLookAndIsReportedOnce) {
    // The three files fail in different ways: a label value the options dialog does not offer
    // either, bytes that are not JSON, and a number where a text is expected. The fourth row below
    // has no file at all.
    writeTheme("Broken", "{\"version\": 1, \"leftLabel\": 10}");
    writeTheme("Garbage", "\x01\x02 not json");
    writeTheme("Typed", "{\"version\": 1, \"subTheme\": 7}");
    const struct {
        const char* name;
        const char* logged; // words of the one report
    } rows[] = {
        {"Broken", "leftLabel"},
        {"Garbage", "not a theme record"},
        {"Typed", "subTheme"},
        {"Unknown", "No browser theme is stored as \"Unknown\""},
    };
    for (const auto& r : rows) {
        LogCapture log;
        // Loading three times with one log capture shows that the report is made once per name and
        // not once per load, while each load still returns a usable theme.
        for (int run = 0; run < 3; ++run) {
            TessolBrowserTheme* theme = nullptr;
            BRUtils::loadBrowserTheme({r.name, 1, true}, &theme);
            ASSERT_NE(theme, nullptr) << r.name;
            TessolBrowserThemeOwner owned(theme);
            // The default look with the settings' fitting and bottom label.
            EXPECT_EQ(theme->subTheme(), "Dark") << r.name;
            EXPECT_EQ(theme->fittingType(), 1) << r.name;
            EXPECT_EQ(theme->showBottomLabel(), kTessolLabelShowAlways) << r.name;
            EXPECT_EQ(theme->leftLabel(), kTessolLabelRatingsAndLabel) << r.name;
        }
        EXPECT_EQ(log.count(r.logged), 1) << r.name;
        EXPECT_EQ(log.count("the default look is used"), 1) << r.name;
    }

    // Saving under the name mends it; a later break is reported again.
    TessolBrowserThemeOwner good(TessolBrowserThemeFactory::createTheme("Light"));
    // Taking the name of a theme already reported as unusable puts the new file in place of the
    // broken one.
    good.get()->setName("Broken");
    ASSERT_EQ(TessolBrowserThemeFactory::saveTheme(good.get(), nullptr), kVXNoErr);
    TessolBrowserTheme* theme = nullptr;
    EXPECT_EQ(BRUtils::loadBrowserTheme({"Broken", 0, false}, &theme), kVXNoErr);
    EXPECT_EQ(theme->subTheme(), "Light");
    theme->Release();
    // Broken in another field. A fresh capture must see one report, so the successful save has
    // also cleared the memory of the earlier one.
    writeTheme("Broken", "{\"version\": 1, \"size\": 3}");
    LogCapture log;
    // The old pointer was released above, so it is cleared before it serves as output again.
    theme = nullptr;
    BRUtils::loadBrowserTheme({"Broken", 0, false}, &theme);
    theme->Release();
    EXPECT_EQ(log.count("size"), 1);
}

// ---------------------------------------------------------------- options dialog

namespace {

// Looks the control up by its object name, so renaming one in the dialog shows up here at run
// time, not when compiling. The function returns a value, which rules out ASSERT.
template <typename T> T* child(QWidget* dialog, const char* name) {
    T* w = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Selects by the stored data, so a changed label text does not matter. Setting a new index sends
// the same change signal as a user's choice; choosing the value already shown sends none. The
// ASSERT keeps an unknown value from clearing the box with index -1.
void choose(QWidget* dialog, const char* combo, const QVariant& data) {
    auto* box = child<QComboBox>(dialog, combo);
    const int index = box->findData(data);
    ASSERT_GE(index, 0) << combo;
    box->setCurrentIndex(index);
}

// Keeps the order of the box, so comparing the result also checks the order of the entries.
QList<int> dataOf(QComboBox* box) {
    QList<int> values;
    for (int i = 0; i < box->count(); ++i)
        values << box->itemData(i).toInt();
    return values;
}

// Answers the next options dialog: lets `act` work on its controls, then
// gives the answer.
void answerDialog(std::function<void(QWidget*)> act, int answer) {
    // The responder copies act and answer because it runs after this function has returned. What
    // act itself captures by reference must live until then. It stays set until the next call or
    // TearDown.
    TessolDialogSeam::setResponder([act, answer](const TessolDialogRequest& request) {
        EXPECT_EQ(request.title, "Thumbnail View Options");
        // The dialog is found among all widgets by its object name, and act runs before the answer
        // is given, so its changes reach the dialog while it is still open.
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == "BRThumbViewOptionsDlg") act(w);
        return answer;
    });
}

} // namespace

TEST_F(ThemeFolder, OptionsLabelListsAndDebugFollowShift) {
    for (bool debug : {false, true}) {
        BRThumbViewOptionsDlg dialog(debug, nullptr, nullptr);
        auto* debugBox = child<QCheckBox>(&dialog, "mDebug");
        // The dialog is never shown here, so isVisible would be false in both runs; isHidden tells
        // whether the box itself was hidden.
        EXPECT_EQ(!debugBox->isHidden(), debug);
        for (const char* name : {"mLeftLabel", "mRightLabel", "mBottomLabel"}) {
            QList<int> expected{0,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13,
                                14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
            // The debug run adds one more kind, at the end of each list. The values 2 and 10 are
            // offered in neither run.
            if (debug) expected << 1;
            EXPECT_EQ(dataOf(child<QComboBox>(&dialog, name)), expected) << name;
        }
    }
}

TEST_F(ThemeFolder, OptionsControlsFollowTheThemeAndBuildIt) {
    BRThumbViewOptionsDlg dialog(true, nullptr, nullptr);
    TessolBrowserThemeOwner theme(TessolBrowserThemeFactory::createTheme("Light"));
    theme.get()->setSubTheme("Sepia"); // unknown sub-theme: "Dark" is shown
    theme.get()->setSize(1);
    theme.get()->setBottomLabel(kTessolLabelTitle);
    theme.get()->setShowEditBadges(false);
    dialog.setControlsFromTheme(theme.get());
    EXPECT_EQ(child<QComboBox>(&dialog, "mTheme")->currentText(), "Dark");
    EXPECT_EQ(child<QComboBox>(&dialog, "mSize")->currentText(), "Small");
    EXPECT_EQ(child<QComboBox>(&dialog, "mBottomLabel")->currentText(), "Title");
    EXPECT_FALSE(child<QCheckBox>(&dialog, "mShowEditBadges")->isChecked());

    // Size picks the font; Fill picks the fill cell style.
    const struct {
        int size, fitting;
        QFont font;
        int implementation;
    } rows[] = {{0, 0, TessolFont::extraLargeFont(), 0}, {1, 1, TessolFont::extraSmallFont(), 1}};
    // The second row changes both choices made by the first, so font and cell style must follow
    // the controls and not the theme loaded before. The bottom label and the edit badges are not
    // touched and have to keep their loaded values.
    for (const auto& r : rows) {
        choose(&dialog, "mSize", r.size);
        choose(&dialog, "mFitting", r.fitting);
        TessolBrowserThemeOwner built(dialog.themeFromControls());
        EXPECT_EQ(built.get()->size(), r.size);
        EXPECT_EQ(built.get()->textFont(), r.font);
        EXPECT_EQ(built.get()->fittingType(), r.fitting);
        EXPECT_EQ(built.get()->implementation(), r.implementation);
        EXPECT_EQ(built.get()->bottomLabel(), kTessolLabelTitle);
        EXPECT_FALSE(built.get()->showEditBadges());
    }
}

TEST_F(ThemeFolder, OptionsShowOneLabelKindInOnePlace) {
    BRThumbViewOptionsDlg dialog(false, nullptr, nullptr);
    TessolBrowserThemeOwner theme(TessolBrowserThemeFactory::createTheme("Dark"));
    theme.get()->setLeftLabel(kTessolLabelFilename);
    theme.get()->setRightLabel(kTessolLabelISO);
    theme.get()->setBottomLabel(kTessolLabelNone);
    dialog.setControlsFromTheme(theme.get());
    auto label = [&](const char* name) { return child<QComboBox>(&dialog, name)->currentData().toInt(); };

    // Filename moves from left to bottom: the left place falls back to None, and ISO on the right
    // is not affected.
    choose(&dialog, "mBottomLabel", int(kTessolLabelFilename));
    EXPECT_EQ(label("mLeftLabel"), kTessolLabelNone);
    EXPECT_EQ(label("mRightLabel"), kTessolLabelISO);
    EXPECT_EQ(label("mBottomLabel"), kTessolLabelFilename);
    // "None" moves nothing.
    choose(&dialog, "mRightLabel", int(kTessolLabelNone));
    // Now left and right both show None, which is the one kind that may stand in several places at
    // once.
    choose(&dialog, "mLeftLabel", int(kTessolLabelNone));
    EXPECT_EQ(label("mBottomLabel"), kTessolLabelFilename);
}

TEST_F(ThemeFolder, OptionsPreviewLiveAndCancelHandsTheOldLookBack) {
    FilmstripHost host;
    BRController owner(&host);
    TessolBrowserTheme* out = nullptr;
    answerDialog(
        [](QWidget* dialog) {
            choose(dialog, "mTheme", "Light");
            choose(dialog, "mBottomLabel", int(kTessolLabelCaptureDate));
            child<QCheckBox>(dialog, "mShowRotateArrows")->setChecked(false);
        },
        QDialog::Rejected);
    // Returns true although the dialog was cancelled, and still fills the output. The caller gets
    // the look to go back to and owns it.
    EXPECT_TRUE(BRThumbViewOptionsDlg::showOptions(&owner, host.mainWindow(), &out));
    ASSERT_NE(out, nullptr);
    TessolBrowserThemeOwner back(out);

    // Every change was shown on the filmstrip as it was made.
    ASSERT_EQ(host.strip.looks.size(), 3u);
    EXPECT_EQ(host.strip.looks[0].get()->subTheme(), "Light");
    EXPECT_EQ(host.strip.looks[1].get()->bottomLabel(), kTessolLabelCaptureDate);
    EXPECT_FALSE(host.strip.looks[2].get()->showRotateArrows());
    // Each look is the full state of the controls, so the theme chosen in the first step is still
    // there in the third.
    EXPECT_EQ(host.strip.looks[2].get()->subTheme(), "Light");

    // Cancel: the look of the start, nothing stored.
    TessolBrowserTheme* start = nullptr;
    // Loaded after the dialog from unchanged settings, this gives the look the dialog started
    // with, so both must be equal.
    BRUtils::loadBrowserTheme({}, &start);
    TessolBrowserThemeOwner startOwned(start);
    EXPECT_TRUE(*out == *start);
    EXPECT_TRUE(SXSettings::sharedInstance()->thumbViewThemeLastStyle().isEmpty());
    EXPECT_FALSE(QDir(mDir.filePath("themes")).exists() &&
                 !QDir(mDir.filePath("themes")).entryList(QDir::Files).isEmpty());
}

TEST_F(ThemeFolder, OptionsOkStoresTheThemeAndItsNameAndTheNextRunShowsIt) {
    FilmstripHost host;
    BRController owner(&host);
    TessolBrowserTheme* out = nullptr;
    answerDialog(
        [](QWidget* dialog) {
            choose(dialog, "mFitting", 1);
            choose(dialog, "mRightShow", int(kTessolLabelShowAlways));
            child<QCheckBox>(dialog, "mShowFolderPreviews")->setChecked(false);
        },
        QDialog::Accepted);
    EXPECT_TRUE(BRThumbViewOptionsDlg::showOptions(&owner, nullptr, &out));
    ASSERT_NE(out, nullptr);
    TessolBrowserThemeOwner chosen(out);
    EXPECT_EQ(out->fittingType(), 1);
    // The test chose only the fitting; the matching cell style is derived from it.
    EXPECT_EQ(out->implementation(), 1);
    EXPECT_EQ(out->showRightLabel(), kTessolLabelShowAlways);
    EXPECT_FALSE(out->showFolderPreviews());

    const QString name = SXSettings::sharedInstance()->thumbViewThemeLastStyle();
    EXPECT_EQ(name, out->name());
    TessolBrowserTheme* stored = nullptr;
    // The stored name has to lead back to an equal theme, since the next start has nothing but
    // that name to go by.
    ASSERT_EQ(TessolBrowserThemeFactory::getThemeCopy(name, &stored), kVXNoErr);
    ASSERT_NE(stored, nullptr);
    TessolBrowserThemeOwner storedOwned(stored);
    EXPECT_TRUE(*stored == *out);

    // The next run starts from the stored look.
    answerDialog(
        [](QWidget* dialog) {
            // These checks run while the second dialog is open and before anything is changed, so
            // they see what it loaded.
            EXPECT_EQ(child<QComboBox>(dialog, "mFitting")->currentText(), "Fill");
            EXPECT_EQ(child<QComboBox>(dialog, "mRightShow")->currentText(), "Always");
            EXPECT_FALSE(child<QCheckBox>(dialog, "mShowFolderPreviews")->isChecked());
        },
        QDialog::Rejected);
    TessolBrowserTheme* again = nullptr;
    BRThumbViewOptionsDlg::showOptions(&owner, nullptr, &again);
    TessolBrowserThemeOwner againOwned(again);
    EXPECT_EQ(again->fittingType(), 1);
}

TEST_F(ThemeFolder, OptionsOkWhoseThemeCannotBeStoredKeepsTheLookButNotTheName) {
    // The themes folder cannot be made: a file stands in its way.
    QFile blocker(mDir.filePath("blocked"));
    // Opening for writing creates the empty file; a folder of the same name can then no longer be
    // made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TessolBrowserThemeFactory::setThemesFolder(mDir.filePath("blocked/themes"));
    SXSettings::sharedInstance()->setThumbViewThemeLastStyle("Earlier");
    BRController owner(nullptr);
    TessolBrowserTheme* out = nullptr;
    LogCapture log;
    answerDialog([](QWidget* dialog) { choose(dialog, "mTheme", "Light"); }, QDialog::Accepted);
    // A failed save does not undo the choice: the new look is returned for use now, while the
    // setting keeps the last name that could be loaded.
    EXPECT_TRUE(BRThumbViewOptionsDlg::showOptions(&owner, nullptr, &out));
    ASSERT_NE(out, nullptr);
    TessolBrowserThemeOwner kept(out);
    EXPECT_EQ(out->subTheme(), "Light");
    EXPECT_EQ(SXSettings::sharedInstance()->thumbViewThemeLastStyle(), "Earlier");
    EXPECT_TRUE(log.contains("cannot be saved"));
}

// ---------------------------------------------------------------- start-up wiring

TEST_F(ThemeFolder, StartupMakesTheGridOverTheViewAndTheDialogPreviewsOnIt) {
    // A stored look the grid starts with.
    TessolBrowserThemeOwner stored(TessolBrowserThemeFactory::createTheme("Light"));
    stored.get()->setName("Start");
    stored.get()->setBottomLabel(kTessolLabelFolder);
    ASSERT_EQ(TessolBrowserThemeFactory::saveTheme(stored.get(), nullptr), kVXNoErr);
    SXSettings::sharedInstance()->setThumbViewThemeLastStyle("Start");

    // The application hears of the grid when it is made and before it goes
    // (it ties drops on the grid to the file operations).
    const BRControllerNeighbours before = BRController::neighbours();
    // Starts from a copy of the current hooks, so the ones not replaced here keep working.
    BRControllerNeighbours hooks = before;
    QList<BRGridController*> made, going;
    hooks.gridMade = [&](BRGridController* g) { made << g; };
    hooks.gridGoing = [&](BRGridController* g) {
        EXPECT_NE(g->scene(), nullptr); // still whole
        going << g;
    };
    BRController::setNeighbours(hooks);
    // The hooks are static and capture locals of this test. The destructor puts the old ones back
    // even when an ASSERT leaves early, and it runs before the two lists are destroyed.
    struct Restore {
        BRControllerNeighbours n;
        ~Restore() { BRController::setNeighbours(n); }
    } restore{before};

    FilmstripHost host;
    // Declared outside the inner block, so it is still there when the controller is destroyed.
    BRGridView view;
    view.resize(640, 480);
    {
        BRController owner(&host);
        owner.startup(&view);
        BRGridController* grid = owner.gridController();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(made, QList<BRGridController*>{grid});
        EXPECT_TRUE(going.isEmpty());
        EXPECT_EQ(owner.gridLink(), grid);
        EXPECT_EQ(view.owner(), &owner);
        EXPECT_EQ(view.gridController(), grid);
        EXPECT_EQ(view.scene(), grid->scene());
        ASSERT_NE(grid->cellStyle(), nullptr);
        // The grid took its look from the theme named in the settings, without any call to set
        // one.
        EXPECT_EQ(grid->cellStyle()->subTheme(), "Light");
        EXPECT_EQ(grid->cellStyle()->bottomLabel(), kTessolLabelFolder);
        EXPECT_EQ(owner.activate(), kVXNoErr);
        EXPECT_EQ(owner.deactivate(), kVXNoErr);

        // The dialog's changes show on the grid while it runs.
        QString shownTheme;
        int shownBottom = -1;
        answerDialog(
            [&](QWidget* dialog) {
                choose(dialog, "mTheme", "Dark");
                choose(dialog, "mBottomLabel", int(kTessolLabelTitle));
                // Read inside the callback, while the dialog is open. After the cancel this look
                // is no longer the one wanted, so the values are kept in locals for the checks
                // below.
                shownTheme = grid->cellStyle()->subTheme();
                shownBottom = grid->cellStyle()->bottomLabel();
            },
            QDialog::Rejected);
        TessolBrowserTheme* back = nullptr;
        BRThumbViewOptionsDlg::showOptions(&owner, nullptr, &back);
        TessolBrowserThemeOwner backOwned(back);
        EXPECT_EQ(shownTheme, "Dark");
        EXPECT_EQ(shownBottom, kTessolLabelTitle);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->subTheme(), "Light");
        EXPECT_EQ(back->bottomLabel(), kTessolLabelFolder);

        // Called explicitly so its effects can be checked while the controller still exists: the
        // grid is announced as going once, and the view gives up both owner and scene.
        owner.shutdown();
        EXPECT_EQ(going, QList<BRGridController*>{grid});
        EXPECT_EQ(owner.gridController(), nullptr);
        EXPECT_EQ(view.owner(), nullptr);
        EXPECT_EQ(view.scene(), nullptr);
    }
    // The view outlives its controller and ignores keys.
    press(&view, Qt::Key_Plus, "+");
}

// The dialog as the user sees it, saved as PNG when SCALORA_SHOT_DIR is set
// (run under a real X server for the platform's fonts and style).
TEST_F(ThemeFolder, OptionsDialogScreenshot) {
    const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "SCALORA_SHOT_DIR not set";
    // Applies to the whole application, so it is done after the skip and leaves ordinary test runs
    // unchanged.
    VXWidgetsApplyTheme(qApp);
    BRThumbViewOptionsDlg dialog(true, nullptr, nullptr);
    TessolBrowserThemeOwner theme(TessolBrowserThemeFactory::createTheme("Dark"));
    theme.get()->setShowBottomLabel(kTessolLabelShowAlways);
    dialog.setControlsFromTheme(theme.get());
    dialog.show();
    // Handling one event can post others, such as layout and paint requests, so several rounds are
    // run before the picture is taken.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    QDir().mkpath(dir);
    EXPECT_TRUE(dialog.grab().save(QDir(dir).filePath("thumbviewoptions.png")));
}
