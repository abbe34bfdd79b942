/*
 * Checks the framework's helpers by calling them with small inputs whose results can be worked out
 * by hand: menu text, the Qt side of the log, paths, locale and sorting, and the conversion of
 * images and colours. Several tests change state that belongs to the whole process, namely the log
 * sink, Qt's message handler, the default locale and the shared bookmark manager's check, and put
 * it back before they end. The log tests also share one text buffer, so each clears it before it
 * sets the sink and takes the sink away before it looks at the text.
 */
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXQtLog.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/framework/VXBookmarkManager.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/imaging/VXImage.h"
#include <QLocale>
#include <algorithm>

#include <gtest/gtest.h>

#include <QDebug>
#include <QDir>

#include <string>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"

namespace {

std::string captured;
// Ends each entry with a newline, so a search for text ending in "\n" also proves that nothing
// followed it in the entry.
void capture(std::string_view e, void*) {
    captured += std::string(e) + "\n";
}

QString noPrefix(const VXQtLog::LogParams&) {
    return QString();
}
// Levels 1 to 3 pass and 4 is refused, which is what the calls at levels 4, 2, 1 and 3 below rely
// on.
bool upTo3(int level, const VXQtLog::LogParams&) {
    return level <= 3;
}

} // namespace

// What a menu shows of an item's text: a doubled ampersand as one, a single
// one taken as the mnemonic marker and not shown.
QString shownInMenu(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // Steps over an ampersand and copies whatever follows it, so "&&" gives "&" and "&C" gives
        // "C". An ampersand at the very end has nothing after it and is copied itself.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Undo and Redo name their step as the step names itself: "Tone & Color
// On" showed as "Tone Color On" with C underlined.
TEST(VXMenuText, AnItemNamingItsStepShowsTheStepsTextAsWritten) {
    // The step's own ampersands must all survive: for "A && B" to show both, the item's text has
    // to carry four. An empty step leaves the bare word with no space after it.
    const struct {
        const char* step;
        const char* shown;
    } rows[] = {
        {"", "Undo"},
        {"Transform Scale 20", "Undo Transform Scale 20"},
        {"Tone & Color On", "Undo Tone & Color On"},
        {"A && B", "Undo A && B"},
        {"Ends &", "Undo Ends &"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(shownInMenu(VXMenuText::withStep(VXMenuText::kEditMenuUndo, QString::fromUtf8(row.step))),
                  QString::fromUtf8(row.shown))
            << row.step;
}

TEST(VXQtLog, BuildersJoinPiecesOnlyForWantedLevels) {
    VXQtLog::LogParams channel;
    channel.flags = VXQtLog::kLogToFile;
    channel.formatter = noPrefix;
    channel.levelFilter = upTo3;
    captured.clear();
    VXLogSetSink(capture, nullptr);
    VXQtLog::logStringLabelNumber(4, channel, "VXPrintController::loadFit(", "key",
                                  ") token: ", 9); // refused
    VXQtLog::logStringLabelNumber(2, channel, "P(", "text", " label ", -5);
    VXQtLog::logStringLabelBoolLabel(1, channel, "B(", "t", " is ", false, ".");
    VXQtLog::logNumberLabelStringLabelNumber(3, channel, "N(", 7, "/", "x", "=", 8);
    VXLogSetSink(nullptr, nullptr);
    // The refused message must leave no piece behind, so searching for a part of its label is
    // enough.
    EXPECT_EQ(captured.find("loadFit"), std::string::npos);
    EXPECT_NE(captured.find(" P(text label -5\n"), std::string::npos) << captured;
    EXPECT_NE(captured.find(" B(t is false.\n"), std::string::npos) << captured;
    EXPECT_NE(captured.find(" N(7/x=8\n"), std::string::npos) << captured;
    // These two return the joined text itself and take no channel, so no level filter applies.
    EXPECT_EQ(VXQtLog::labelNumber("n=", 3), "n=3");
    EXPECT_EQ(VXQtLog::joinLabelBoolLabel("a", "[", true, "]", "b"), "a[true]b");
}

TEST(VXQtLog, QtMessagesReachTheLogAsWritten) {
    VXQtLog::installMessageHandler();
    captured.clear();
    VXLogSetSink(capture, nullptr);
    // Qt formats the "%s" once, and the result still holds percent signs. If the handler used that
    // text as a format again, "%s %n %d" would be read as conversions with no arguments behind
    // them.
    qWarning("%s", "progress 100% done, %s %n %d stay text");
    VXLogSetSink(nullptr, nullptr);
    // A null handler brings back Qt's default one, so messages from later tests do not go through
    // the log.
    qInstallMessageHandler(nullptr);
    EXPECT_NE(captured.find("[Qt] (0) progress 100% done, %s %n %d stay text"), std::string::npos)
        << captured;
}

TEST(VXQtPath, PiecesAndConversions) {
    VXQtPath p("/photos/trip/IMG_0001.CR2");
    EXPECT_EQ(p.filename(), "IMG_0001.CR2");
    EXPECT_EQ(p.baseName(), "IMG_0001");
    EXPECT_EQ(p.extension(), "CR2");
    EXPECT_EQ(p.pathOnly().toString(), "/photos/trip");
    // Both sides bring a slash and the joined path keeps one.
    EXPECT_EQ(VXQtPath("/photos/").append("/a.jpg").toString(), "/photos/a.jpg");
    // The parent of a top-level entry is the root, not an empty path.
    EXPECT_EQ(VXQtPath("/a").pathOnly().toString(), "/");
    // A leading dot belongs to the name and does not start an extension.
    EXPECT_EQ(VXQtPath(".hidden").baseName(), ".hidden");
    // The accented letter and the space both need encoding in a URL, so the trip back shows that
    // they are decoded again.
    CFRef<CFURLRef> url(VXQtPath("/tmp/caf\u00e9 1.jpg").createCFURL());
    EXPECT_EQ(VXQtPath::fromCFURL(url).toString(), QString("/tmp/caf\u00e9 1.jpg"));

    // The run has to set this variable: without it the string is empty and the expected path would
    // start at the root.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    VXQtPath app = VXQtPathUtils::getUserAppDataPathForProduct("Scalora", "Presets", true);
    EXPECT_EQ(app.toString(), data + "/Varnel/Scalora/Presets");
    EXPECT_TRUE(app.isFolder());
    VXQtPathUtils::setFactoryContentLocation(VXQtPath("/opt/content"));
    EXPECT_EQ(VXQtPathUtils::factoryContentLocation().toString(), "/opt/content");
}

TEST(VXQtPath, WritePermissionRawFilesDatesAndTouch) {
    const QString dir = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath()) + "/qtpath-more";
    QDir().mkpath(dir);
    const VXQtPath file(dir + "/new/deeper/a.nef");
    EXPECT_TRUE(file.isWriteable()); // judged by the nearest existing folder
    EXPECT_TRUE(file.isRawPhoto());
    EXPECT_TRUE(VXQtPath("/x/b.DNG").isRawPhoto());
    EXPECT_FALSE(VXQtPath("/x/b.jpg").isRawPhoto());
    // The order matters here: no date before touch() makes the file, a valid one afterwards.
    EXPECT_FALSE(VXQtPath(dir + "/t.txt").creationDate().isValid());
    EXPECT_TRUE(VXQtPath(dir + "/t.txt").touch());
    EXPECT_TRUE(VXQtPath(dir + "/t.txt").exists());
    EXPECT_TRUE(VXQtPath(dir + "/t.txt").creationDate().isValid());
    // touch() makes a file but not the folder it would lie in.
    EXPECT_FALSE(VXQtPath(dir + "/missing/t.txt").touch());
}

TEST(VXBookmarkManager, RecordsFoldersOnceAndAllowsPathsUnlessATestRefuses) {
    VXBookmarkManager* m = VXBookmarkManager::sharedInstance();
    m->addEntitledPath(VXQtPath("/exports", true));
    m->addEntitledPath(VXQtPath("/exports", true));
    m->addEntitledPath(VXQtPath());
    EXPECT_EQ(m->entitledPaths().count(VXQtPath("/exports", true)), 1);
    EXPECT_EQ(m->checkOutPath(VXQtPath("/exports/a.jpg")), kVXNoErr);
    m->setCheckForTesting(
        [](const VXQtPath& p) { return p.toString().startsWith("/locked") ? kVXErrFileWrite : kVXNoErr; });
    EXPECT_EQ(m->checkOutPath(VXQtPath("/locked/a.jpg")), kVXErrFileWrite);
    EXPECT_EQ(m->checkOutPath(VXQtPath("/exports/a.jpg")), kVXNoErr);
    // An empty function takes the check away, and the locked path is allowed again. The manager is
    // shared, so a check left in place would go on refusing paths for later callers.
    m->setCheckForTesting({});
    EXPECT_EQ(m->checkOutPath(VXQtPath("/locked/a.jpg")), kVXNoErr);
}

TEST(VXQtUtils, DecimalCharactersAndNaturalOrder) {
    // Holds the default locale of this moment, to be restored below. The check in between is an
    // EXPECT, which carries on after a failure, so the restore still runs.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A dot changes only between two digits: "5.6" becomes "5,6", while "IMG.JPG" and the closing
    // "3." stay.
    EXPECT_EQ(VXQtLocale::convertDecimalChar("f/5.6 1.50 m IMG.JPG 3."), "f/5,6 1,50 m IMG.JPG 3.");
    QLocale::setDefault(before);
    EXPECT_EQ(VXQtLocale::convertDecimalChar("1.5"),
              QLocale().decimalPoint() == QLatin1Char('.') ? "1.5" : "1,5");
    // Plain character order would give IMG2, Img2, img1, img10. Here case is ignored and digits
    // count as a number, so the order is 1, 2, 2, 10.
    QStringList names = {"img10", "IMG2", "img1", "Img2"};
    std::sort(names.begin(), names.end(), NaturalStringCaseInsensitiveCompareLessThan);
    EXPECT_EQ(names, QStringList({"img1", "IMG2", "Img2", "img10"}));
    EXPECT_FALSE(VXQtSysInfo::isMacPlatform());
}

TEST(VXQtPathUtils, InsideAFolderMeansWholeComponents) {
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    // "/a/bc" starts with the letters of "/a/b" but is another folder, so a bare prefix test would
    // fail. A folder is inside itself, "/a/b/../c" counts as "/a/c", a doubled slash as one, and
    // an empty path or folder gives false.
    const Case cases[] = {
        {"/a/b", "/a/b", true},   {"/a/b/c", "/a/b", true}, {"/a/b/c", "/a/b/", true},
        {"/a/bc", "/a/b", false}, {"/a", "/a/b", false},    {"/a/b/../c", "/a/b", false},
        {"/x", "/", true},        {"/", "/", true},         {"", "/a", false},
        {"/a", "", false},        {"/a//b", "/a", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VXQtPathUtils::isPathInsideFolder(c.path, c.folder), c.inside)
            << c.path << " in " << c.folder;
}

// Library images as Qt images: samples as they stand (16 bits rounded to 8),
// grey spread over the three colours, transparency kept; an image of no
// supported layout gives a null image.
TEST(VXQtImageUtils, LibraryImagesBecomeQtImagesSampleForSample) {
    struct Case {
        const char* name;
        // The plane count includes transparency: "rgba 8" has 4 planes, 1 of them transparency.
        int32_t depth, planes, transparency;
        std::vector<uint32_t> samples; // one pixel's planes
        QRgb expected;
        // 16-bit samples are divided by 257: 2570 gives 10 and 65535 gives 255. The 128 is just
        // under half a step and must give 0, where adding 128 and shifting by 8 would give 1.
        QImage::Format format;
    } cases[] = {
        {"rgb 8", 8, 3, 0, {10, 20, 30}, qRgba(10, 20, 30, 255), QImage::Format_RGB32},
        {"rgba 8", 8, 4, 1, {10, 20, 30, 40}, qRgba(10, 20, 30, 40), QImage::Format_ARGB32},
        {"grey 16", 16, 1, 0, {65535}, qRgba(255, 255, 255, 255), QImage::Format_RGB32},
        {"rgb 16", 16, 3, 0, {257 * 10, 257 * 200, 128}, qRgba(10, 200, 0, 255), QImage::Format_RGB32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t mode = c.planes - c.transparency == 1 ? kVXColorSpaceGray : kVXColorSpaceRGB;
        VXImageRef image = nullptr;
        ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 2, 1}, c.depth, c.planes, mode, c.transparency,
                                           kVXImageInterleaved, &image),
                  kVXNoErr);
        for (int32_t plane = 0; plane < c.planes; ++plane) {
            if (c.depth == 8) {
                // One plane is written at a time, with a sample for each of the two pixels.
                const uint8_t v[2] = {uint8_t(c.samples[size_t(plane)]), uint8_t(c.samples[size_t(plane)])};
                ASSERT_EQ(VXImageWrite2(image, VXRect{0, 0, 2, 1}, plane, plane, v, 0, 0), kVXNoErr);
            } else {
                const uint16_t v[2] = {uint16_t(c.samples[size_t(plane)]),
                                       uint16_t(c.samples[size_t(plane)])};
                ASSERT_EQ(VXImageWrite2(image, VXRect{0, 0, 2, 1}, plane, plane, v, 0, 0), kVXNoErr);
            }
        }
        const QImage out = VXQtImageUtils::createQImageFromVXImage(image);
        // Released before the result is read, so the QImage must hold its own copy of the pixels.
        VXImageRelease(image);
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.size(), QSize(2, 1));
        EXPECT_EQ(out.format(), c.format);
        // Reading the second pixel also checks the step from one pixel to the next.
        EXPECT_EQ(out.pixel(1, 0), c.expected);
    }
    EXPECT_TRUE(VXQtImageUtils::createQImageFromVXImage(nullptr).isNull());
}

// Colours between the working space and the display: the wider working
// space holds sRGB's primaries inside its own (less saturated numbers), white
// and black stay, alpha and invalid colours pass through, and every 8-bit
// display colour comes back as it was after a trip through the working space
// (what a stored default read back relies on).
TEST(VXQtImageUtils, ColoursRoundTripBetweenDisplayAndWorkingSpace) {
    const QColor red = VXQtImageUtils::workingColorFromDisplayColor(QColor(255, 0, 0));
    EXPECT_LT(red.red(), 250);
    EXPECT_GT(red.green(), 0);
    EXPECT_GT(red.blue(), 0);
    EXPECT_EQ(VXQtImageUtils::workingColorFromDisplayColor(QColor(255, 255, 255)).rgb(), qRgb(255, 255, 255));
    EXPECT_EQ(VXQtImageUtils::displayColorFromWorkingColor(QColor(0, 0, 0)).rgb(), qRgb(0, 0, 0));
    EXPECT_EQ(VXQtImageUtils::workingColorFromDisplayColor(QColor(10, 200, 30, 77)).alpha(), 77);
    EXPECT_FALSE(VXQtImageUtils::displayColorFromWorkingColor(QColor()).isValid());
    // A working colour outside sRGB (ProPhoto's pure green) is brought inside.
    const QColor wide = VXQtImageUtils::displayColorFromWorkingColor(QColor(0, 255, 0));
    EXPECT_TRUE(wide.isValid());
    EXPECT_EQ(wide.green(), 255);
    int worst = 0;
    // Each step divides 255, so both 0 and 255 are tried in every channel: 16 x 6 x 18 = 1728
    // colours.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 15) {
                const QColor display(r, g, b);
                // The working colour is handed straight back as a QColor. Taking it through rgb()
                // would cut it to 8 bits a channel and could lose what the exact return needs.
                const QColor back = VXQtImageUtils::displayColorFromWorkingColor(
                    VXQtImageUtils::workingColorFromDisplayColor(display));
                worst = std::max(
                    {worst, std::abs(back.red() - r), std::abs(back.green() - g), std::abs(back.blue() - b)});
            }
    // Checked once after the loops, so a failure reports the largest error in a channel instead of
    // a line for each colour.
    EXPECT_EQ(worst, 0);
}
