/*
 * Checks the application frame in one process: the product configuration, the command line, the
 * hand-off from a second start and the main window's request dispatch. The configuration and the
 * application object are shared between calls, so a test that loads another product has to load
 * the shipped one again before it ends. Requests are built in memory and given straight to the
 * window's router, with null in place of a connection. The window test goes from live routes to a
 * closed window, and that order matters because closing ends all answers.
 */
#include <gtest/gtest.h>

#include <QFileOpenEvent>

#include "sxapplication.h"
#include "sxfunctionaltestprovider.h"
#include "sxhostconfig.h"
#include "sxlocalserverrouter.h"
#include "sxmainwindow.h"
#include "sxsingleinstance.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXHttpMessage.h"

namespace {

// Creates the application on the first call and hands the same one to later callers, since Qt
// allows one application object per process. It is never deleted. The argument count and array are
// static because Qt keeps referring to them for as long as the application lives.
SXApplication* frameApp() {
    static int argc = 1;
    static char name[] = "sx_frame_tests";
    static char* argv[] = {name, nullptr};
    static SXApplication* a = new SXApplication(argc, argv);
    return a;
}

// Reads one text entry of a message. A message without content gives an empty string, so a check
// against a non-empty text fails instead of crashing. The dictionary keeps ownership of the value,
// so nothing is released here.
QString content(VXHttpMessageRef m, const char* key) {
    CFDictionaryRef c = VXHttpMessageGetContent(m);
    if (!c) return QString();
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return QString::fromStdString(VXCFStringToStd(static_cast<CFStringRef>(CFDictionaryGetValue(c, k))));
}

} // namespace

TEST(SXHostConfig, LoadsTheShippedProductAndRefusesBadResources) {
    SXHostConfig* c = SXHostConfig::sharedInstance();
    ASSERT_EQ(c->load(), 0);
    EXPECT_EQ(VXProductGetID(c->product()), 7);
    EXPECT_TRUE(c->isResizeProduct());
    // The flags are joined, so a failure says that one of them is true but not which.
    EXPECT_FALSE(c->isSuiteProduct() || c->isEffectsProduct() || c->isHDRProduct() ||
                 c->isPortraitProduct() || c->isNoiseProduct());
    EXPECT_TRUE(c->hasBrowseModule());
    EXPECT_TRUE(c->hasExport());
    EXPECT_FALSE(c->conduitFormatChoice());
    EXPECT_TRUE(c->supportsAutoUpdate());
    EXPECT_EQ(c->displayName(), "Scalora");
    EXPECT_TRUE(c->runsLocalServer());
    // Features of the resize product.
    EXPECT_FALSE(c->supportsLayers() || c->hasDevelop() || c->supportsTetheredShooting() ||
                 c->supportsCloudSync() || c->supportsSharing());
    EXPECT_TRUE(c->hasCropTool() && c->supportsPrint() && c->supportsExportWithPreset() &&
                c->hasResizeModule());
    EXPECT_TRUE(c->isIdentifierSupported("275A0B56-36BB-47B9-A9C8-05DB1601EFCD"));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(c->languageAllowed(i));
    EXPECT_TRUE(c->photoSettingPresetTypes().isEmpty());

    // The rows run in order on the shared configuration. A valid text has five fields between the
    // angle brackets, and the second is the product number: 07 is the product with ID 7 checked
    // above, 16 the HDR one.
    struct Row {
        const char* text;
        VXResult expected;
    } rows[] = {
        {"<------,07,03,02,------>", 0},        // beta
        {"<------,07,03,00>", -1},              // four fields
        {"<------,07,03,00,------,x>", -1},     // six fields
        {"<------,99,03,00,------>", -1},       // no such product
        {"<------,07,09,01,------>", -1},       // a store build needs a store edition
        {"<------,\xff\xfe,03,00,------>", -1}, // not UTF-8
        {"<------,16,03,00,------>", 0},        // HDR
        {"<------,07,03,00,------>", 0},        // back to this build
    };
    for (const auto& r : rows)
        EXPECT_EQ(c->loadFromText(QByteArray(r.text)), r.expected) << r.text;

    ASSERT_EQ(c->loadFromText("<------,07,03,02,------>"), 0);
    EXPECT_EQ(c->displayName(), "Scalora Beta");
    ASSERT_EQ(c->loadFromText("<------,16,03,00,------>"), 0);
    // The identifier accepted under the resize product is refused once the HDR product is loaded,
    // so the answer follows the product loaded last.
    EXPECT_FALSE(c->isIdentifierSupported("275A0B56-36BB-47B9-A9C8-05DB1601EFCD"));
    EXPECT_TRUE(c->isIdentifierSupported("275a0b56-36bb-47b9-a9c8-05db1601efc"));
    EXPECT_EQ(c->photoSettingPresetTypes(),
              (QStringList{"com.tessolsoftware.kmf.hdrstandalone1", "com.tessolsoftware.kmf.hdrstandalone"}));
    // Puts the shipped product back, as later tests in this process see the same configuration
    // object.
    ASSERT_EQ(c->load(), 0);
    EXPECT_EQ(c->displayName(), "Scalora");
}

TEST(SXApplication, CommandLineOptions) {
    SXApplication* a = frameApp();
    // The order of the rows matters. With two hosts the last one wins, giving 6; the next row has
    // no recognised prefix and must give 0, which shows that a parse does not keep the host of the
    // one before.
    struct Row {
        QStringList args;
        int32_t host;
    } rows[] = {
        {{"prog", "--host=Photoshop"}, 1},
        {{"prog", "--host=photos"}, 3},
        {{"prog", "--host=photoshop"}, 1},
        {{"prog", "--host=gimp"}, 0},
        {{"prog", "--host=lightroom", "--host=capture_one"}, 6},
        {{"prog", "--HOST=photoshop"}, 0}, // only the prefix is case-sensitive
        {{"prog", "--plugin=x", "--one-plugin", "--host=corel_paint"}, 5},
    };
    for (const auto& r : rows) {
        a->parseCommandLine(r.args);
        EXPECT_EQ(SXApplication::launchHost(), r.host) << r.args.join(' ').toStdString();
    }
    a->parseCommandLine({"prog", "--German", "--german", "--german", "--rawtest=", "--spanish"});
    EXPECT_TRUE(a->languageSwitch(0));
    EXPECT_TRUE(a->languageSwitch(1));
    EXPECT_FALSE(a->languageSwitch(2));
    // The argument is kept whole, prefix included, so an empty value still differs from an option
    // that was not given.
    EXPECT_EQ(a->rawTestArgument(), "--rawtest=");
    // 6 is the number that --host=capture_one gave above; a number outside the known hosts gets a
    // fixed text.
    EXPECT_EQ(SXApplication::launchText(6), "from Capture One");
    EXPECT_EQ(SXApplication::launchText(42), "Undefined");
    EXPECT_EQ(SXApplication::kCoreStringCount, 126);
}

// A second start hands over its command line with every path made absolute
// against its own working folder; options stay as they are.
TEST(SXSingleInstance, HandOffResolvesPathsAgainstTheStartsFolder) {
    // Relative paths are joined to /home/u/work and then tidied: "../up.png" climbs one level to
    // /home/u/up.png. Anything starting with a dash is left alone, and an empty argument stays
    // empty instead of turning into the folder itself.
    const struct {
        const char* argument;
        const char* handedOver;
    } rows[] = {
        {"./Scalora", "/home/u/work/Scalora"},
        {"a.jpg", "/home/u/work/a.jpg"},
        {"sub/../b words.tif", "/home/u/work/b words.tif"},
        {"../up.png", "/home/u/up.png"},
        {"/abs/c.jpg", "/abs/c.jpg"},
        {"--plugin=com.example.module", "--plugin=com.example.module"},
        {"--plugin=", "--plugin="},
        {"--firstRun", "--firstRun"},
        {"-lightroom", "-lightroom"},
        {"", ""},
    };
    QStringList arguments, expected;
    for (const auto& row : rows) {
        arguments << QString::fromUtf8(row.argument);
        expected << QString::fromUtf8(row.handedOver);
    }
    EXPECT_EQ(SXSingleInstance::resolveArguments(arguments, "/home/u/work"), expected);

    // The core-library array the hand-off sends says the same, in order.
    CFRef<CFMutableArrayRef> line(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const QString& a : arguments) {
        CFRef<CFStringRef> s(
            CFStringCreateWithCString(nullptr, a.toUtf8().constData(), kCFStringEncodingUTF8));
        // The array's type callbacks retain the string, so it outlives this pass of the loop.
        CFArrayAppendValue(line, s);
    }
    CFRef<CFArrayRef> handOff(SXSingleInstance::createHandOffCommandLine(line, "/home/u/work"));
    // Stops the test on a wrong count, because reading a core-library array past its end is
    // undefined.
    ASSERT_EQ(CFArrayGetCount(handOff), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(QString::fromStdString(
                      VXCFStringToStd(static_cast<CFStringRef>(CFArrayGetValueAtIndex(handOff, i)))),
                  expected[i]);
}

TEST(SXMainWindow, ServerDispatchRoutesByUriAndCommand) {
    frameApp();
    SXMainWindow window;
    QList<QStringList> opened;
    QObject::connect(frameApp(), &TessolApplication::fileOpen, [&](const QStringList& f) { opened << f; });

    // Sends one request through the router and returns the response. A null command makes a
    // request without one, and the argument is added only when given. The request is released
    // here, so each call leaves just the response to release.
    auto ask = [&](const char* uri, const char* cmd, CFArrayRef arg = nullptr) {
        CFRef<CFStringRef> u(CFStringCreateWithCString(nullptr, uri, kCFStringEncodingUTF8));
        CFRef<CFStringRef> c(cmd ? CFStringCreateWithCString(nullptr, cmd, kCFStringEncodingUTF8) : nullptr);
        VXHttpMessageRef req = VXHttpMessageCreateRequest(u, c);
        if (arg) VXHttpMessageAddParams(req, "arg", arg);
        VXHttpMessageRef resp = VXHttpMessageCreateResponse();
        window.serverRouter()->route(VXQtServerMsg(nullptr, req, resp));
        VXHttpMessageRelease(req);
        return resp; // the caller releases it
    };
    VXHttpMessageRef r = ask("layers", "ping");
    EXPECT_EQ(content(r, "Output:"), "Pong");
    VXHttpMessageRelease(r);

    CFRef<CFMutableArrayRef> paths(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const char* p : {"/a/1.jpg", "/a/2.jpg", "/a/3.jpg"}) {
        CFRef<CFStringRef> s(CFStringCreateWithCString(nullptr, p, kCFStringEncodingUTF8));
        CFArrayAppendValue(paths, s);
    }
    r = ask("layers", "instance", paths);
    EXPECT_EQ(VXHttpMessageGetContent(r), nullptr);
    VXHttpMessageRelease(r);
    // Runs the event queue before the check, so that a hand-off passed on through posted events
    // has arrived.
    QCoreApplication::processEvents();
    // One hand-off is one list, in order.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], (QStringList{"/a/1.jpg", "/a/2.jpg", "/a/3.jpg"}));

    // The routes of parts this build does not have say so.
    for (const char* uri : {"camera"}) {
        r = ask(uri, "run");
        EXPECT_EQ(content(r, "result"), "unsupported") << uri;
        VXHttpMessageRelease(r);
    }
    // The filter host program's route goes to the filter-plug-in manager,
    // which without a run under way answers nothing.
    r = ask("run_photoshop_plugin", "get_run_info");
    EXPECT_EQ(VXHttpMessageGetContent(r), nullptr);
    VXHttpMessageRelease(r);

    // A known route without a command, and a known command under a longer path, both leave the
    // response without content.
    r = ask("layers", nullptr);
    EXPECT_EQ(VXHttpMessageGetContent(r), nullptr);
    VXHttpMessageRelease(r);
    r = ask("layers/extra", "ping");
    EXPECT_EQ(VXHttpMessageGetContent(r), nullptr);
    VXHttpMessageRelease(r);

    // Without a configured token the test route runs nothing.
    r = ask("test", "run");
    // The refusal is an answer with content, unlike the empty responses above, and its flags are
    // the texts "0".
    EXPECT_EQ(content(r, "Authorized"), "0");
    EXPECT_EQ(content(r, "Success"), "0");
    VXHttpMessageRelease(r);
    EXPECT_EQ(SXFunctionalTestProvider::instance()->handleRequest(nullptr, nullptr),
              kVXErrTestRequestMissing);

    // Once the window is closing nothing is answered.
    window.close();
    // The same request was answered with Pong at the start of the test, so the missing content
    // comes from the closing.
    r = ask("layers", "ping");
    EXPECT_EQ(VXHttpMessageGetContent(r), nullptr);
    VXHttpMessageRelease(r);
}
