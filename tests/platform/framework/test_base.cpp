#include "vx/framework/VXQtLog.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"

#include <gtest/gtest.h>

#include <QDebug>
#include <QDir>

#include <string>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"

namespace {

std::string captured;
void capture(std::string_view e, void*) {
    captured += std::string(e) + "\n";
}

QString noPrefix(const VXQtLog::LogParams&) {
    return QString();
}
bool upTo3(int level, const VXQtLog::LogParams&) {
    return level <= 3;
}

} // namespace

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
    EXPECT_EQ(captured.find("loadFit"), std::string::npos);
    EXPECT_NE(captured.find(" P(text label -5\n"), std::string::npos) << captured;
    EXPECT_NE(captured.find(" B(t is false.\n"), std::string::npos) << captured;
    EXPECT_NE(captured.find(" N(7/x=8\n"), std::string::npos) << captured;
    EXPECT_EQ(VXQtLog::labelNumber("n=", 3), "n=3");
    EXPECT_EQ(VXQtLog::joinLabelBoolLabel("a", "[", true, "]", "b"), "a[true]b");
}

TEST(VXQtLog, QtMessagesReachTheLogAsWritten) {
    VXQtLog::installMessageHandler();
    captured.clear();
    VXLogSetSink(capture, nullptr);
    qWarning("%s", "progress 100% done, %s %n %d stay text");
    VXLogSetSink(nullptr, nullptr);
    qInstallMessageHandler(nullptr);
    EXPECT_NE(captured.find("[Qt] (0) progress 100% done, %s %n %d stay text"), std::string::npos)
        << captured;
    EXPECT_EQ(VXQtLog::escapePercent("5% of %d"), "5%% of %%d");
}

TEST(VXQtPath, PiecesAndConversions) {
    VXQtPath p("/photos/trip/IMG_0001.CR2");
    EXPECT_EQ(p.filename(), "IMG_0001.CR2");
    EXPECT_EQ(p.baseName(), "IMG_0001");
    EXPECT_EQ(p.extension(), "CR2");
    EXPECT_EQ(p.pathOnly().toString(), "/photos/trip");
    EXPECT_EQ(VXQtPath("/photos/").append("/a.jpg").toString(), "/photos/a.jpg");
    EXPECT_EQ(VXQtPath("/a").pathOnly().toString(), "/");
    EXPECT_EQ(VXQtPath(".hidden").baseName(), ".hidden");
    CFRef<CFURLRef> url(VXQtPath("/tmp/caf\u00e9 1.jpg").createCFURL());
    EXPECT_EQ(VXQtPath::fromCFURL(url).toString(), QString("/tmp/caf\u00e9 1.jpg"));

    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    VXQtPath app = VXQtPathUtils::getUserAppDataPathForProduct("Scalora", "Presets", true);
    EXPECT_EQ(app.toString(), data + "/Varnel/Scalora/Presets");
    EXPECT_TRUE(app.isFolder());
    VXQtPathUtils::setFactoryContentLocation(VXQtPath("/opt/content"));
    EXPECT_EQ(VXQtPathUtils::factoryContentLocation().toString(), "/opt/content");
}
