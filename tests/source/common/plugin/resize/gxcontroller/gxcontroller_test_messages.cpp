// The resize controller's message path: the clamps and choices each message
// makes, unknown ids, the gate, refused input and the answers of a
// controller that has no stack.

#include <QDir>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "MXStrings.h"
#include "gxcontroller_test_util.h"
#include "log_capture.h"
#include "vx/framework/VXQtImageUtils.h"

using namespace ctrltest;
using scalora_test::LogCapture;

namespace {

// Packs four characters into one integer, first character in the top byte, so "zFit" becomes
// 0x7A466974. The array bound of five counts the terminating null, so a literal of any other
// length does not compile.
constexpr uint32_t fourCC(const char (&s)[5]) {
    // Going through uint8_t first keeps a character with its high bit set from being sign-extended
    // into the bytes above it.
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// One row of the clamp table: prepare the rig, send one message, read one value back and compare
// it.
struct ClampCase {
    const char* what;
    std::function<void(Rig&)> before; // may be empty
    int32_t message;
    // Both arguments are sent in every row, because some messages use the two together: message 1
    // takes a unit code here and the width in real.
    int64_t integer;
    double real;
    // Returns double so that counts, flags, enum values and lengths fit one column.
    std::function<double(Rig&)> read;
    // Compared exactly, without a tolerance. The overlay opacity row therefore rounds its
    // percentage first, since 0.4 has no exact binary form.
    double expected;
};

double bias(Rig& r) {
    return r.source()->bias;
}
double threshold(Rig& r) {
    return r.source()->threshold;
}

} // namespace

// The image-type preset rows check two fields in one number, bias * 1000 + threshold: 4050 means
// bias 4 and threshold 50. Preset 7 expects 3025, the values a new rig starts with.
TEST(ControllerMessages, EachMessageStoresWhatItsClampsAndTablesGive) {
    // The tile count rows switch to tiling by count first. A refused count leaves the starting
    // value, so -7 still reads 3 columns. The width row in millimetres gives 300 because 25.4 mm
    // is one inch at the rig's 300 ppi.
    const ClampCase cases[] = {
        {"texture amount below 1", {}, 45, -3, 0, bias, 1},
        {"texture amount 0", {}, 45, 0, 0, bias, 1},
        {"texture amount above 6", {}, 45, 9, 0, bias, 6},
        {"texture amount inside", {}, 45, 4, 0, bias, 4},
        {"threshold below 10", {}, 46, 9, 0, threshold, 10},
        {"threshold above 100", {}, 46, 250, 0, threshold, 100},
        {"threshold inside", {}, 46, 55, 0, threshold, 55},
        {"smoothness negative", {}, 47, -1, 0, [](Rig& r) { return double(r.source()->smoothness); }, 0},
        {"smoothness above 100", {}, 47, 101, 0, [](Rig& r) { return double(r.source()->smoothness); }, 100},
        {"method above 1", {}, 48, 2, 0, [](Rig& r) { return double(r.source()->algorithm); }, 1},
        {"method negative", {}, 48, -5, 0, [](Rig& r) { return double(r.source()->algorithm); }, 0},
        {"image type above 5", {}, 49, 7, 0, [](Rig& r) { return double(r.source()->imageType); }, 5},
        {"image type negative", {}, 49, -1, 0, [](Rig& r) { return double(r.source()->imageType); }, 0},
        {"resolution preset 5",
         {},
         9,
         5,
         0,
         [](Rig& r) { return r.model()->resolution(kMXResPerInch); },
         300},
        {"resolution preset 2",
         {},
         9,
         2,
         0,
         [](Rig& r) { return r.model()->resolution(kMXResPerInch); },
         240},
        {"resolution preset 7", {}, 9, 7, 0, [](Rig& r) { return r.model()->resolution(kMXResPerInch); }, 72},
        {"width with code 350 selects millimetres",
         {},
         1,
         350,
         25.4,
         [](Rig& r) { return double(r.model()->units()); },
         kMXUnitMillimeters},
        {"width with code 0 keeps the unit", [](Rig& r) { r.model()->setUnits(kMXUnitInches, 19); }, 1, 0,
         0.5, [](Rig& r) { return double(r.model()->units()); }, kMXUnitInches},
        {"width with code -1 keeps the unit", [](Rig& r) { r.model()->setUnits(kMXUnitInches, 19); }, 1, -1,
         0.5, [](Rig& r) { return double(r.model()->units()); }, kMXUnitInches},
        {"width with code 150 selects pixels",
         {},
         1,
         150,
         100,
         [](Rig& r) { return double(r.model()->units()); },
         kMXUnitPixels},
        {"width in millimetres",
         {},
         1,
         350,
         25.4,
         [](Rig& r) { return r.model()->targetWidth(kMXUnitPixels); },
         300},
        {"tile count rounds 3.5 up", [](Rig& r) { r.model()->setTilingUseCount(true); }, 84, 0, 3.5,
         [](Rig& r) { return double(r.model()->tileColumns()); }, 4},
        {"tile count rounds 2.4 down", [](Rig& r) { r.model()->setTilingUseCount(true); }, 84, 0, 2.4,
         [](Rig& r) { return double(r.model()->tileColumns()); }, 2},
        {"tile rows by count", [](Rig& r) { r.model()->setTilingUseCount(true); }, 86, 0, 5.2,
         [](Rig& r) { return double(r.model()->tileRows()); }, 5},
        {"a negative tile count is refused", [](Rig& r) { r.model()->setTilingUseCount(true); }, 84, 0, -7,
         [](Rig& r) { return double(r.model()->tileColumns()); }, 3},
        {"tile unit 4 tiles by count",
         {},
         89,
         4,
         0,
         [](Rig& r) { return double(r.model()->tilingUseCount()); },
         1},
        {"tile unit 3 is centimetres",
         {},
         89,
         3,
         0,
         [](Rig& r) { return double(r.model()->tilingSizeUnits); },
         kGXTileUnitCentimeters},
        {"image-type preset 3", {}, 104, 3, 0, [](Rig& r) { return bias(r) * 1000 + threshold(r); }, 4050},
        {"image-type preset 1", {}, 104, 1, 0, [](Rig& r) { return bias(r) * 1000 + threshold(r); }, 2010},
        {"image-type preset 7 changes nothing",
         {},
         104,
         7,
         0,
         [](Rig& r) { return bias(r) * 1000 + threshold(r); },
         3025},
        {"overlay opacity is a percentage",
         {},
         102,
         40,
         0,
         [](Rig& r) { return std::round(r.source()->overlayOpacity() * 100); },
         40},
        {"constrain off", {}, 13, 0, 0, [](Rig& r) { return double(r.model()->constrain()); }, 0},
        {"pan tool", {}, 18, 0, 0, [](Rig& r) { return double(r.model()->previewTool); }, 2},
        {"crop view tool", {}, 22, 0, 0, [](Rig& r) { return double(r.model()->previewTool); }, 1},
        {"loupe", {}, 24, 0, 0, [](Rig& r) { return double(r.model()->navigatorMode); }, 5},
        {"document unit index 2",
         {},
         7,
         2,
         0,
         [](Rig& r) { return double(r.model()->units()); },
         kMXUnitCentimeters},
        {"document unit index out of range",
         {},
         7,
         42,
         0,
         [](Rig& r) { return double(r.model()->units()); },
         kMXUnitPixels},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the rig and so destroyed after it, which keeps the recorder in place for
        // the rig's whole life. Both are new for each row, so no row depends on what an earlier
        // one stored.
        DialogRecorder dialogs;
        Rig r;
        // Calling an empty std::function throws, so rows without a preparation step have to be
        // skipped here.
        if (c.before) c.before(r);
        // The answer is not checked in this test; a refused message shows only through the value
        // read back.
        r.send(c.message, c.integer, c.real);
        EXPECT_EQ(c.read(r), c.expected);
    }
}

TEST(ControllerMessages, UnknownIdsLogOneLineEachAndChangeNothing) {
    DialogRecorder dialogs;
    Rig r;
    // The saved settings, the engine's values and the refresh count are taken before the sends, so
    // a change in any of them shows up at the end.
    const auto archive = r.archive();
    const auto engine = r.engineValues();
    const int refreshes = r.view.refreshes;
    // The last id is a four-character code; the log line is expected to carry it in decimal, as
    // 1633837924.
    for (int32_t id : {85, 87, 9999, int32_t(fourCC("abcd"))}) {
        SCOPED_TRACE(id);
        // A capture per id, so the counts below cover this one message alone.
        LogCapture log;
        // An unknown id answers 0, just like the ids that are accepted without effect below; only
        // the log line tells them apart.
        EXPECT_EQ(0, r.send(id, 7, 1.5));
        EXPECT_EQ(1, log.count("Received an UNKNOWN (=" + std::to_string(id) + ") message!!"));
        EXPECT_EQ(1u, log.entries().size());
    }
    // Ids the module takes without doing anything log nothing.
    for (int32_t id : {2, 4, 6, 10, 81, 82, 94, 107, int32_t(fourCC("nmDr")), int32_t(fourCC("pmKu"))}) {
        SCOPED_TRACE(id);
        LogCapture log;
        EXPECT_EQ(0, r.send(id, 7, 1.5));
        EXPECT_TRUE(log.entries().empty());
    }
    EXPECT_TRUE(sameData(archive, r.archive()));
    EXPECT_EQ(engine, r.engineValues());
    EXPECT_EQ(refreshes, r.view.refreshes);
    EXPECT_EQ(0, r.undo.count());
}

// Message 0 sets the gate, closed with 0 and open with 1, and message 15 reports it as 1 when
// open. These two must work while the gate is closed, or it could not be opened again.
TEST(ControllerMessages, TheGateHoldsEveryMessageButItsOwnAndTheQuery) {
    DialogRecorder dialogs;
    Rig r;
    const auto archive = r.archive();
    const auto engine = r.engineValues();
    EXPECT_EQ(1, r.send(15));
    EXPECT_EQ(0, r.send(0, 0));
    EXPECT_EQ(0, r.send(15));
    // Read after the gate is closed, so only refreshes caused by the held messages would count.
    const int refreshes = r.view.refreshes;
    const struct {
        int32_t id;
        int64_t integer;
        double real;
    } messages[] = {{1, 100, 120}, {3, 100, 90}, {5, 0, 150}, {7, 0, 0},  {9, 1, 0},   {12, 0, 0},
                    {13, 0, 0},    {35, 0, 0},   {51, 0, 90}, {36, 0, 0}, {45, 6, 0},  {75, 0, 0},
                    {83, 1, 0},    {91, 0, 0},   {96, 1, 0},  {97, 0, 2}, {100, 0, 0}, {101, 0, 0},
                    {104, 3, 0},   {116, 0, 0},  {117, 0, 0}, {19, 0, 0}, {22, 0, 0}};
    for (const auto& m : messages) {
        SCOPED_TRACE(m.id);
        // A held message answers 0, so the caller gets no error; that it had no effect is proved
        // by the comparisons after the loop.
        EXPECT_EQ(0, r.send(m.id, m.integer, m.real));
    }
    EXPECT_TRUE(sameData(archive, r.archive()));
    EXPECT_EQ(engine, r.engineValues());
    EXPECT_EQ(refreshes, r.view.refreshes);
    EXPECT_EQ(0, r.undo.count());
    // Message 101 is in the table and opens the colour dialog when the gate is open, so a zero
    // here shows it was stopped before the dialog.
    EXPECT_EQ(0, dialogs.colourDialogs);
    {
        // Unknown ids are still logged with the gate closed.
        LogCapture log;
        r.send(85);
        EXPECT_EQ(1, log.count("Received an UNKNOWN (=85)"));
    }
    EXPECT_EQ(0, r.send(0, 1));
    EXPECT_EQ(1, r.send(15));
    // The same message and value had no effect above, so it was the gate that held it and not the
    // value.
    r.send(45, 6);
    EXPECT_EQ(6, r.source()->bias);
}

// While the view's fields are being filled the gate is closed, so a message sent back by a field
// has no effect.
TEST(ControllerMessages, RefreshRunsWithTheGateClosedAndOpensItAgain) {
    DialogRecorder dialogs;
    Rig r;
    r.send(51, 0, 150);
    // Without this check the next one would also pass if no refresh had run at all.
    EXPECT_GT(r.view.refreshes, 0);
    EXPECT_EQ(0, r.view.refreshesWithGateOpen);
    EXPECT_EQ(1, r.send(15));
    EXPECT_EQ(150, r.view.fields.pixelWidth);
}

// NaN compares false with every number, so a clamp made of plain less-than and greater-than tests
// would let it through. The refusal has an error code of its own, unlike the silent 0 of a closed
// gate.
TEST(ControllerMessages, NonFiniteRealValuesAreRefusedAndChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int32_t id : {1, 3, 5, 51, 53, 84, 86, 88, 97}) {
        for (double value : {nan, inf, -inf}) {
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(value));
            DialogRecorder dialogs;
            Rig r;
            const auto archive = r.archive();
            const auto engine = r.engineValues();
            EXPECT_EQ(kVXErrSizeRefused, r.send(id, 0, value));
            EXPECT_TRUE(sameData(archive, r.archive()));
            EXPECT_EQ(engine, r.engineValues());
        }
    }
}

TEST(ControllerMessages, TileFolderTextIsTakenAndANullTextRefused) {
    DialogRecorder dialogs;
    Rig r;
    const QString before = r.model()->tilingFolder;
    {
        LogCapture log;
        // Message 93 carries a pointer to UTF-8 text in its integer argument, so 0 is a null text.
        EXPECT_EQ(kVXErrBadArgument, r.send(93, 0));
        EXPECT_EQ(1u, log.entries().size());
    }
    EXPECT_EQ(before, r.model()->tilingFolder);
    // Only the bare pointer is sent, so this array has to stay alive during the call. The accented
    // letters would come out wrong if the bytes were not read as UTF-8.
    const QByteArray folder = QStringLiteral("/tmp/tiles \u00e9t\u00e9").toUtf8();
    EXPECT_EQ(0, r.send(93, reinterpret_cast<intptr_t>(folder.constData())));
    EXPECT_EQ(QString::fromUtf8(folder), r.model()->tilingFolder);
    // The folder can also be read through the class, without a controller object.
    EXPECT_EQ(QString::fromUtf8(folder), GXController::moduleTileOutputFolder());
}

TEST(ControllerMessages, FolderChooserSendsTheChosenFolderAndACancelNothing) {
    DialogRecorder dialogs;
    Rig r;
    const QString before = r.model()->tilingFolder;
    // No folder is set in the recorder yet, which stands for a cancelled dialog.
    EXPECT_FALSE(r.ctrl->chooseTilingFolder(QDir::tempPath()));
    EXPECT_EQ(before, r.model()->tilingFolder);
    dialogs.folder = QStringLiteral("/tmp/chosen/tiles");
    EXPECT_TRUE(r.ctrl->chooseTilingFolder(QDir::tempPath()));
    // The folder is stored with the platform's own separators, so on Windows the slashes become
    // backslashes.
    EXPECT_EQ(QDir::toNativeSeparators(dialogs.folder), r.model()->tilingFolder);
}

TEST(ControllerMessages, OverlayColourTakesTheDialogsAnswerAndACancelChangesNothing) {
    DialogRecorder dialogs;
    Rig r;
    const int refreshes = r.view.refreshes;
    const float red = r.source()->overlayRed();
    // The recorder has no colour yet, which counts as a cancel. The message still answers 0, so a
    // cancel is not an error.
    EXPECT_EQ(0, r.send(101));
    EXPECT_EQ(1, dialogs.colourDialogs);
    EXPECT_EQ(red, r.source()->overlayRed());
    EXPECT_EQ(refreshes, r.view.refreshes);
    // The picked display colour is kept in the working space, where the
    // overlay is blended (the preview converts it back for the screen).
    dialogs.colour = QColor(255, 0, 51);
    EXPECT_EQ(0, r.send(101));
    const QColor kept = VXQtImageUtils::workingColorFromDisplayColor(dialogs.colour);
    // If the conversion returned the same colour, the checks below could not tell a converted
    // colour from an unconverted one.
    ASSERT_NE(kept.rgb(), dialogs.colour.rgb()) << "sRGB red lies inside the working space";
    EXPECT_NEAR(kept.redF(), r.source()->overlayRed(), 1e-4);
    EXPECT_NEAR(kept.greenF(), r.source()->overlayGreen(), 1e-4);
    EXPECT_NEAR(kept.blueF(), r.source()->overlayBlue(), 1e-4);
    EXPECT_TRUE(r.source()->galleryWrapPreview());
    // Exactly one more refresh than at the start: the cancel caused none and the accepted colour
    // one.
    EXPECT_EQ(refreshes + 1, r.view.refreshes);
    // Opened again, the dialog starts from the colour the user picked.
    dialogs.colour = QColor();
    // This dialog is cancelled again, but the recorder still notes the colour it was opened with.
    // Comparing rgb() works at 8 bits per channel, which absorbs small rounding from converting to
    // the working space and back.
    EXPECT_EQ(0, r.send(101));
    ASSERT_TRUE(dialogs.initialColour.isValid());
    EXPECT_EQ(QColor(255, 0, 51).rgb(), dialogs.initialColour.rgb())
        << dialogs.initialColour.name().toStdString();
}

TEST(ControllerMessages, ZoomMessagesHandTheViewTheirCodes) {
    DialogRecorder dialogs;
    Rig r;
    for (int32_t id : {19, 21, 26, 27, 28, 29})
        r.send(id);
    // Message 44 passes its integer on as the zoom code, while the ids in the loop each stand for
    // a fixed code.
    r.send(44, fourCC("z100"));
    const std::vector<uint32_t> expected{fourCC("zFit"), fourCC("zAct"), fourCC("zFit"), fourCC("zAct"),
                                         fourCC("z50p"), fourCC("z25p"), fourCC("z100")};
    EXPECT_EQ(expected, r.view.zoomCodes);
}

TEST(ControllerMessages, UnitCodesAndLengthsConvertBothWays) {
    const struct {
        int32_t code;
        int32_t index;
    } units[] = {{100, 0}, {200, 1}, {300, 2}, {350, 3}, {400, 4}, {-1, 5}};
    for (const auto& u : units) {
        EXPECT_EQ(u.index, GXController::unitIndexForCode(u.code));
        EXPECT_EQ(u.code, GXController::unitCodeForIndex(u.index));
    }
    // Values outside the table fall back to the first entry: code 150 gives index 0, and index 6
    // gives code 100.
    EXPECT_EQ(0, GXController::unitIndexForCode(150));
    EXPECT_EQ(100, GXController::unitCodeForIndex(6));
    // 254 pixels per inch divided by 2.54 gives 100 per centimetre.
    EXPECT_FLOAT_EQ(100.0f, GXController::resolutionInUnit(254, kMXResPerCentimeter));
    EXPECT_FLOAT_EQ(254.0f, GXController::resolutionInUnit(254, kMXResPerInch));

    DialogRecorder dialogs;
    Rig r; // 200 x 150 pixels
    EXPECT_FLOAT_EQ(2.0f, r.ctrl->lengthFromPixels(600, kMXUnitInches, 300, true));
    EXPECT_FLOAT_EQ(600.0f, r.ctrl->lengthToPixels(2, kMXUnitInches, 300, true));
    // For percent the last argument picks the side that counts as 100: true is the width, so 100
    // of 200 pixels is 50 percent, and false is the height, so 50 percent of 150 is 75.
    EXPECT_FLOAT_EQ(50.0f, r.ctrl->lengthFromPixels(100, kMXUnitPercent, 300, true));
    EXPECT_FLOAT_EQ(75.0f, r.ctrl->lengthToPixels(50, kMXUnitPercent, 300, false));
}

TEST(ControllerMessages, WithoutAStackMessagesAnswerTheirCodesAndNothingBreaks) {
    DialogRecorder dialogs;
    KMFUndoStack undo;
    // Built directly instead of through the rig, so the controller has no stack.
    GXController ctrl(&undo);
    EXPECT_EQ(kVXErrNullObject, ctrl.SendMessage(1, 100, 50));
    EXPECT_EQ(kVXErrNullObject, ctrl.SendMessage(3, 100, 50));
    EXPECT_EQ(kVXErrNullObject, ctrl.SendMessage(5, 0, 150));
    {
        // The capture starts after the size messages, so the two lines counted belong to messages
        // 45 and 50, one each.
        LogCapture log;
        EXPECT_EQ(kVXErrNullObject, ctrl.SendMessage(45, 3, 0));
        EXPECT_EQ(kVXErrNullObject, ctrl.SendMessage(50, 2, 0));
        EXPECT_EQ(2u, log.entries().size());
    }
    // The answers are ignored here; the loop shows that these ids run without a stack and, with
    // the check below, that they leave no undo step.
    for (int32_t id : {35, 36, 37, 38, 39, 40, 12, 75, 91, 100, 116, 117, 16, 19})
        ctrl.SendMessage(id, 0, 0);
    EXPECT_EQ(0, undo.count());
    EXPECT_EQ(nullptr, ctrl.pixelDimensionsPane());
    ctrl.wirePanes();
    // Expanding a pane that does not exist is ignored, and it reads back as collapsed.
    ctrl.setPaneExpanded(GXPaneKind::Tiling, true);
    EXPECT_FALSE(ctrl.isPaneExpanded(GXPaneKind::Tiling));
}

TEST(ControllerMessages, OkWithNeitherTilingNorGalleryWrapAsksNothing) {
    DialogRecorder dialogs;
    Rig r;
    LogCapture log;
    EXPECT_EQ(1, r.send(14));
    EXPECT_TRUE(dialogs.texts.isEmpty());
    EXPECT_EQ(0, log.count("1025"));
}

TEST(ControllerMessages, TheBusyFlagNeverBlocks) {
    KMFUndoStack undo;
    GXController ctrl(&undo);
    ctrl.setBusy(true);
    ctrl.setBusy(true); // twice: a lock held across calls would hang here
    EXPECT_TRUE(ctrl.isBusy());
    bool seen = false;
    std::thread reader([&] { seen = ctrl.isBusy(); });
    // The join makes the reader's write visible before seen is read, so a plain bool is enough. If
    // setBusy kept a lock, the test would hang here instead of failing.
    reader.join();
    EXPECT_TRUE(seen);
    ctrl.setBusy(false);
    EXPECT_FALSE(ctrl.isBusy());
}

TEST(ControllerMessages, GalleryWrapOnCorrectsAThicknessThatNoLongerFits) {
    {
        SCOPED_TRACE("thicker than the short side");
        DialogRecorder dialogs;
        Rig r; // 200 x 150; the wrap starts two inches (600 pixels) thick
        // Guards the starting state: the wrap has to be thicker than the 150 pixel short side, or
        // there would be nothing to lower.
        ASSERT_GT(r.model()->galleryWrapThickness(kGXTileUnitPixels), 150);
        EXPECT_EQ(0, r.send(96, 1));
        // Comparing the whole list also proves that no other message was shown.
        EXPECT_EQ(QStringList{MXStrings::messageForCode(kVXErrWrapLowered)}, dialogs.texts);
        EXPECT_DOUBLE_EQ(150, r.model()->galleryWrapThickness(kGXTileUnitPixels));
        EXPECT_TRUE(r.source()->galleryWrapPreview());
    }
    {
        SCOPED_TRACE("thinner than the smallest border");
        DialogRecorder dialogs;
        Rig r(1000, 800);
        // 64 pixels at 300 ppi come to about 19 pixels at 90 ppi.
        ASSERT_EQ(0, r.model()->setGalleryWrapThickness(64, kGXTileUnitPixels));
        // The thickness keeps its physical size, so the lower resolution shrinks it in pixels: 64
        // * 90 / 300 = 19.2. It has to be set before the resolution changes; the other way round
        // it would be 64 pixels at 90 ppi and need no correction.
        ASSERT_EQ(0, r.model()->setResolution(90, kMXResPerInch));
        EXPECT_EQ(0, r.send(96, 1));
        EXPECT_EQ(QStringList{MXStrings::messageForCode(kVXErrWrapRaised)}, dialogs.texts);
        EXPECT_DOUBLE_EQ(64, r.model()->galleryWrapThickness(kGXTileUnitPixels));
    }
}

TEST(ControllerMessages, TilingOnWhileGalleryWrapIsOnWarnsOnceAndOnlyThen) {
    const QString warning =
        QStringLiteral("Scalora will not preview gallery wrap wings when tiling is turned on.");
    {
        DialogRecorder dialogs;
        Rig r;
        r.send(83, 1); // wrap off: no warning
        r.send(83, 0);
        EXPECT_EQ(0, dialogs.texts.count(warning));
    }
    DialogRecorder dialogs;
    Rig r;
    // On a rig of this size message 96 shows a text of its own about the lowered thickness, so the
    // test counts the warning instead of comparing the whole list.
    r.send(96, 1);
    r.send(83, 1);
    EXPECT_EQ(1, dialogs.texts.count(warning));
    r.send(83, 1); // the same state again
    r.send(83, 0); // off
    EXPECT_EQ(1, dialogs.texts.count(warning));
    EXPECT_FALSE(r.model()->tilingEnabled());
    // Tiling leaves the gallery wrap setting on, even after tiling itself is switched off again.
    EXPECT_TRUE(r.source()->galleryWrapPreview());
}
