/*
 * Carries the application from construction to its exit code. The constructor reads the command
 * line; initialize() then opens the log, sets up the language, builds the main window and posts
 * the first of a chain of custom events before it enters the event loop. event() drives that
 * chain: the splash event reposts itself until its time is up, the finish-launching event shows
 * the window and starts its services, and the open-files event hands over the command line. A
 * failing step ends the chain with an exit code. The language tables are read by shared index, so
 * their order must stay the same.
 */
#include "sxapplication.h"
#include "sxbuildinfo.h"
#include "sxrestore.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <cstring>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTranslator>

#include <cstdio>

#include "VXPresetConverter.h"
#include "sxassetmgr.h"
#include "vx/moduleframework/EEFilterData.h"
#include "sxhostconfig.h"
#include "sxmainwindow.h"
#include "sxrawtestrunner.h"
#include "sxsettings.h"
#include "sxterminationsignals.h"
#include "sxutils.h"
#include "vxcorestackpanestack.h"
#include "vx/core/VXLocale.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXQtLog.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/framework/VXQtServer.h"
#include "vx/os/VXRegistry.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/VXSplashScreen.h"

// Position i here, in kLanguages, in kResources and in mLanguageSwitches means one language, and
// the same i goes to SXHostConfig::languageAllowed(). A new language therefore needs its entry at
// the same place in each table and a larger kLanguageCount.
const char* const SXApplication::kLanguageSwitches[kLanguageCount] = {
    "--german", "--spanish", "--french",  "--italian",    "--japanese",
    "--korean", "--dutch",   "--russian", "--portuguese", "--chinese",
};

// Searched by value in initializeLocale() to get from the default locale back to an index, so a
// language may stand here only once. Index 8, Portuguese, is also used as a bare number in
// registerCoreStrings().
const QLocale::Language SXApplication::kLanguages[kLanguageCount] = {
    QLocale::German, QLocale::Spanish, QLocale::French,  QLocale::Italian,    QLocale::Japanese,
    QLocale::Korean, QLocale::Dutch,   QLocale::Russian, QLocale::Portuguese, QLocale::Chinese,
};

// Texts that registerCoreStrings() translates and hands to VXLocale, for code that looks its texts
// up there instead of through Qt. QT_TRANSLATE_NOOP leaves the text as it is and only marks it for
// Qt's extraction tool; its context must stay the "SXApplication" that the translate() call uses.
// The English text doubles as the lookup key, so rewording an entry changes its key as well, not
// just what is shown.
const char* const SXApplication::kCoreStrings[] = {
    QT_TRANSLATE_NOOP("SXApplication", "Performing inventory of disk cache"),
    QT_TRANSLATE_NOOP("SXApplication", "Removing Files"),
    QT_TRANSLATE_NOOP("SXApplication", "copy"),
    QT_TRANSLATE_NOOP("SXApplication", "Varnel Extras"),
    QT_TRANSLATE_NOOP("SXApplication", "My Extras"),
    QT_TRANSLATE_NOOP("SXApplication", "My Favorites"),
    QT_TRANSLATE_NOOP("SXApplication", "Varnel Favorite Looks"),
    QT_TRANSLATE_NOOP("SXApplication", "Building the Image"),
    QT_TRANSLATE_NOOP("SXApplication", "Merging Images"),
    QT_TRANSLATE_NOOP("SXApplication", "Aligning Images"),
    QT_TRANSLATE_NOOP("SXApplication", "Loading Images"),
    QT_TRANSLATE_NOOP("SXApplication", "Composing Panorama"),
    QT_TRANSLATE_NOOP("SXApplication", "Finding Faces..."),
    QT_TRANSLATE_NOOP("SXApplication", "Rendering"),
    QT_TRANSLATE_NOOP("SXApplication", "Composite"),
    QT_TRANSLATE_NOOP("SXApplication", "Layers"),
    QT_TRANSLATE_NOOP("SXApplication", "Photoshop Large Document"),
    QT_TRANSLATE_NOOP("SXApplication", "Color Profile"),
    QT_TRANSLATE_NOOP("SXApplication", "Starting"),
    QT_TRANSLATE_NOOP("SXApplication", "Opening file"),
    QT_TRANSLATE_NOOP("SXApplication", "Reading metadata"),
    QT_TRANSLATE_NOOP("SXApplication", "Adjusting size"),
    QT_TRANSLATE_NOOP("SXApplication", "Reading RAW data"),
    QT_TRANSLATE_NOOP("SXApplication", "Clearing zero values"),
    QT_TRANSLATE_NOOP("SXApplication", "Removing dead pixels"),
    QT_TRANSLATE_NOOP("SXApplication", "Subtracting dark frame data"),
    QT_TRANSLATE_NOOP("SXApplication", "Interpolating Foveon sensor data"),
    QT_TRANSLATE_NOOP("SXApplication", "Scaling colors"),
    QT_TRANSLATE_NOOP("SXApplication", "Pre-interpolating"),
    QT_TRANSLATE_NOOP("SXApplication", "Interpolating"),
    QT_TRANSLATE_NOOP("SXApplication", "Mixing green channels"),
    QT_TRANSLATE_NOOP("SXApplication", "Median filter"),
    QT_TRANSLATE_NOOP("SXApplication", "Highlight recovery"),
    QT_TRANSLATE_NOOP("SXApplication", "Rotating Fuji diagonal data"),
    QT_TRANSLATE_NOOP("SXApplication", "Flipping photo"),
    QT_TRANSLATE_NOOP("SXApplication", "ICC conversion"),
    QT_TRANSLATE_NOOP("SXApplication", "Converting to RGB"),
    QT_TRANSLATE_NOOP("SXApplication", "Stretching photo"),
    QT_TRANSLATE_NOOP("SXApplication", "Loading thumbnail"),
    QT_TRANSLATE_NOOP("SXApplication", "Parsing DNG"),
    QT_TRANSLATE_NOOP("SXApplication", "Auto"),
    QT_TRANSLATE_NOOP("SXApplication", "Manual"),
    QT_TRANSLATE_NOOP("SXApplication", "Unknown"),
    QT_TRANSLATE_NOOP("SXApplication", "Average"),
    QT_TRANSLATE_NOOP("SXApplication", "Center - weighted average"),
    QT_TRANSLATE_NOOP("SXApplication", "Spot"),
    QT_TRANSLATE_NOOP("SXApplication", "Multi Spot"),
    QT_TRANSLATE_NOOP("SXApplication", "Multi Segment"),
    QT_TRANSLATE_NOOP("SXApplication", "Partial"),
    QT_TRANSLATE_NOOP("SXApplication", "Other"),
    QT_TRANSLATE_NOOP("SXApplication", "Not Defined"),
    QT_TRANSLATE_NOOP("SXApplication", "Aperture Priority AE"),
    QT_TRANSLATE_NOOP("SXApplication", "Creative (Slow Speed)"),
    QT_TRANSLATE_NOOP("SXApplication", "Action (High Speed)"),
    QT_TRANSLATE_NOOP("SXApplication", "Portrait"),
    QT_TRANSLATE_NOOP("SXApplication", "Landscape"),
    QT_TRANSLATE_NOOP("SXApplication", "Bulb"),
    QT_TRANSLATE_NOOP("SXApplication", "No Flash"),
    QT_TRANSLATE_NOOP("SXApplication", "Fired"),
    QT_TRANSLATE_NOOP("SXApplication", "Fired, Return not detected"),
    QT_TRANSLATE_NOOP("SXApplication", "Shutter Priority AE"),
    QT_TRANSLATE_NOOP("SXApplication", "On, Did not fire"),
    QT_TRANSLATE_NOOP("SXApplication", "On, Fired"),
    QT_TRANSLATE_NOOP("SXApplication", "On, Return not detected"),
    QT_TRANSLATE_NOOP("SXApplication", "On, Return detected"),
    QT_TRANSLATE_NOOP("SXApplication", "Off, Did not fire"),
    QT_TRANSLATE_NOOP("SXApplication", "Off, Did not fire, Return not detected"),
    QT_TRANSLATE_NOOP("SXApplication", "Auto, Did not fire"),
    QT_TRANSLATE_NOOP("SXApplication", "Auto, Fired"),
    QT_TRANSLATE_NOOP("SXApplication", "Auto, Fired, Return not detected"),
    QT_TRANSLATE_NOOP("SXApplication", "Auto, Fired, Return detected"),
    QT_TRANSLATE_NOOP("SXApplication", "No flash function"),
    QT_TRANSLATE_NOOP("SXApplication", "Off, No flash function"),
    QT_TRANSLATE_NOOP("SXApplication", "Fired, Red - eye reduction"),
    QT_TRANSLATE_NOOP("SXApplication", "Fired, Red - eye reduction, Return not detected"),
    QT_TRANSLATE_NOOP("SXApplication", "Fired, Red - eye reduction, Return detected"),
    QT_TRANSLATE_NOOP("SXApplication", "On, Red - eye reduction"),
    QT_TRANSLATE_NOOP("SXApplication", "On, Red - eye reduction, Return not detected"),
    QT_TRANSLATE_NOOP("SXApplication", "Off, Red - eye reduction"),
    QT_TRANSLATE_NOOP("SXApplication", "Auto, Did not fire, Red - eye reduction"),
    QT_TRANSLATE_NOOP("SXApplication", "Auto, Fired, Red - eye reduction"),
    QT_TRANSLATE_NOOP("SXApplication", "Auto, Fired, Red - eye reduction, Return not detected"),
    QT_TRANSLATE_NOOP("SXApplication", "Auto, Fired, Red - eye reduction, Return detected"),
    QT_TRANSLATE_NOOP("SXApplication", "Stretching image"),
    QT_TRANSLATE_NOOP("SXApplication", "Loading Objects"),
    QT_TRANSLATE_NOOP("SXApplication", "Creating Cached Preview"),
    QT_TRANSLATE_NOOP("SXApplication", "Fired, External"),
    QT_TRANSLATE_NOOP("SXApplication", "Preparing the Database upgrade to 10.5"),
    QT_TRANSLATE_NOOP("SXApplication", "Updating Keywords"),
    QT_TRANSLATE_NOOP("SXApplication", "Estimating Transform"),
    QT_TRANSLATE_NOOP("SXApplication", "Parsing RAW File"),
    QT_TRANSLATE_NOOP("SXApplication", "Hot Pixels"),
    QT_TRANSLATE_NOOP("SXApplication", "Unsubscribing Photos"),
    QT_TRANSLATE_NOOP("SXApplication", "Resetting the Controller"),
    QT_TRANSLATE_NOOP("SXApplication", "Resizing"),
    QT_TRANSLATE_NOOP("SXApplication", "Building the Map"),
    QT_TRANSLATE_NOOP("SXApplication", "Fired, Commander Mode"),
    QT_TRANSLATE_NOOP("SXApplication", "Loading Image"),
    QT_TRANSLATE_NOOP("SXApplication", "Fired, Manual"),
    QT_TRANSLATE_NOOP("SXApplication", "Panorama"),
    QT_TRANSLATE_NOOP("SXApplication", "Loading Photos"),
    QT_TRANSLATE_NOOP("SXApplication", "Resetting Storage"),
    QT_TRANSLATE_NOOP("SXApplication", "Creating Mask"),
    QT_TRANSLATE_NOOP("SXApplication", "Resetting the Cache"),
    QT_TRANSLATE_NOOP("SXApplication", "Creating Preview"),
    QT_TRANSLATE_NOOP("SXApplication", "Resetting the Database"),
    QT_TRANSLATE_NOOP("SXApplication", "Loading Settings"),
    QT_TRANSLATE_NOOP("SXApplication", "Flipping image"),
    QT_TRANSLATE_NOOP("SXApplication", "Updating Settings"),
    QT_TRANSLATE_NOOP("SXApplication", "Fired, TTL Mode"),
    QT_TRANSLATE_NOOP("SXApplication", "Resetting Photos"),
    QT_TRANSLATE_NOOP("SXApplication", "Decoding RAW File"),
    QT_TRANSLATE_NOOP("SXApplication", "Importing Items"),
    QT_TRANSLATE_NOOP("SXApplication", "Building Proxy"),
    QT_TRANSLATE_NOOP("SXApplication", "Did Not Fire"),
    QT_TRANSLATE_NOOP("SXApplication", "Not Ready"),
    QT_TRANSLATE_NOOP("SXApplication", "Preparing Images"),
    QT_TRANSLATE_NOOP("SXApplication", "Upgrading Keywords"),
    QT_TRANSLATE_NOOP("SXApplication", "Saving Indexes"),
    QT_TRANSLATE_NOOP("SXApplication", "Apply Settings"),
    QT_TRANSLATE_NOOP("SXApplication", "Upgrading the Database to 10.5"),
    QT_TRANSLATE_NOOP("SXApplication", "Undo"),
    QT_TRANSLATE_NOOP("SXApplication", "Writing alpha channel"),
    QT_TRANSLATE_NOOP("SXApplication", "Resetting the Cloud"),
    QT_TRANSLATE_NOOP("SXApplication", "Updating Membership"),
    QT_TRANSLATE_NOOP("SXApplication", "Saving"),
};
// Taken from the array itself, so adding or removing a string needs no second edit. The array's
// size is known only in this file, which is why the count has to be defined here.
const int SXApplication::kCoreStringCount = sizeof(kCoreStrings) / sizeof(kCoreStrings[0]);

namespace {

// What one language needs at start-up. The two resource names are written out because their
// endings do not follow one scheme: Japanese is "jp" for Qt's texts and "ja" for the
// application's, Chinese is "zhCN" and "zh-CN".
struct LanguageResources {
    // English name, used in the log lines only.
    const char* name;
    // Translations of Qt's own texts, loaded first.
    const char* qtResource;
    // Translations of the application's texts, loaded after Qt's.
    const char* appResource;
    // The same language for VXLocale, which keeps its own default beside QLocale's;
    // applyLanguageChoice() sets both so that they agree.
    VXLocaleLanguageCode code;
};

// In the order of SXApplication::kLanguages.
const LanguageResources kResources[SXApplication::kLanguageCount] = {
    {"German", ":Localization/qtbase_de", ":Localization/Stratix_de", kVXLocaleLanguageCodeDE},
    {"Spanish", ":Localization/qtbase_es", ":Localization/Stratix_es", kVXLocaleLanguageCodeES},
    {"French", ":Localization/qtbase_fr", ":Localization/Stratix_fr", kVXLocaleLanguageCodeFR},
    {"Italian", ":Localization/qtbase_it", ":Localization/Stratix_it", kVXLocaleLanguageCodeIT},
    {"Japanese", ":Localization/qtbase_jp", ":Localization/Stratix_ja", kVXLocaleLanguageCodeJP},
    {"Korean", ":Localization/qtbase_ko", ":Localization/Stratix_ko", kVXLocaleLanguageCodeKO},
    {"Dutch", ":Localization/qtbase_nl", ":Localization/Stratix_nl", kVXLocaleLanguageCodeNL},
    {"Russian", ":Localization/qtbase_ru", ":Localization/Stratix_ru", kVXLocaleLanguageCodeRU},
    {"Portuguese", ":Localization/qtbase_pt", ":Localization/Stratix_pt", kVXLocaleLanguageCodePT},
    {"Chinese", ":Localization/qtbase_zhCN", ":Localization/Stratix_zh-CN", kVXLocaleLanguageCodeZH},
};

// Null before the application object exists and also when the running application is of another
// class, so the static getters below test it before use.
SXApplication* app() {
    return qobject_cast<SXApplication*>(QCoreApplication::instance());
}

// Returns the bytes by value: a caller that takes constData() from the result must use the pointer
// within the same expression, as the log call in initializeRuntime() does.
QByteArray displayNameUtf8() {
    return SXHostConfig::sharedInstance()->displayName().toUtf8();
}

// The splash stays until more than 2000 ms have passed. A run through the
// test route may shorten it ("SCALORA_TEST_SPLASH_MS=<ms>", less than
// 2000), for the time a test of something else would only wait through.
// Only honoured when the route's token is set, so a user's environment
// never changes it; read before main, since the route takes its token out
// of the environment at start-up.
int readSplashMilliseconds() {
    // Default and upper bound in one: an override can shorten the wait but not lengthen it.
    constexpr int kSplash = 2000;
    if (qEnvironmentVariableIsEmpty("SCALORA_TEST_TOKEN")) return kSplash;
    bool ok = false;
    // An unset or unreadable number comes back as 0 with ok false, so ok has to be tested or such
    // a value would skip the wait. With the token set, "500" gives 500, while "2000", "-1" and
    // "abc" all give 2000.
    const int ms = qEnvironmentVariableIntValue("SCALORA_TEST_SPLASH_MS", &ok);
    return ok && ms >= 0 && ms < kSplash ? ms : kSplash;
}
const int kSplashMilliseconds = readSplashMilliseconds();

} // namespace

// Only gathers what later steps need; window, log and translations wait for initialize(). The
// launch host is passed to SXHostConfig here, so it is known before initialize() runs.
SXApplication::SXApplication(int& argc, char** argv) : TessolApplication(argc, argv) {
    // The About box shows the version and, as this build has no release
    // text of its own, the commit it was built from and that commit's date.
    QString version = QStringLiteral(SCALORA_BUILD_VERSION);
    // Without a commit the version stands alone; with one it reads "version (commit, date)".
    if (!QStringLiteral(SCALORA_BUILD_COMMIT).isEmpty())
        version += QStringLiteral(" (%1, %2)")
                       .arg(QStringLiteral(SCALORA_BUILD_COMMIT), QStringLiteral(SCALORA_BUILD_DATE));
    QCoreApplication::setApplicationVersion(version);
    // Linux has no system error boxes to turn off and no native power or
    // device messages for a filter: the signals stay for later sources.
    mArguments = QCoreApplication::arguments();
    // Must run before the "--german" switch is taken out of mArguments below, since the parser is
    // what records that switch in mLanguageSwitches.
    parseCommandLine(mArguments);
    SXHostConfig::setLaunchHost(mLaunchHost);
    int german = mArguments.indexOf(QStringLiteral("--german"));
    if (german >= 0) mArguments.removeAt(german);
}

// The widgets are deleted here, in the body, because the base class destructor that follows takes
// down the Qt application, and widgets must not outlive it. The splash is normally gone by now; it
// is still here when the application ends during the splash wait, and deleting null does nothing.
SXApplication::~SXApplication() {
    QThread::currentThread()->setPriority(QThread::NormalPriority);
    delete mSplash;
    mSplash = nullptr;
    delete mMainWindow;
    mMainWindow = nullptr;
}

// Can be called at any time: without an application object the answer is a standalone launch.
int32_t SXApplication::launchHost() {
    return app() ? app()->mLaunchHost : kLaunchStandalone;
}
bool SXApplication::isOnePluginMode() {
    return app() && app()->mOnePluginMode;
}

// Fills mLaunchHost, mRawTestArgument and mLanguageSwitches from the whole argument list, program
// path included. Arguments that match nothing are passed over here and stay in mArguments, from
// which startupFiles() takes them.
void SXApplication::parseCommandLine(const QStringList& arguments) {
    static const struct {
        const char* word;
        int32_t kind;
    } hosts[] = {{"photoshop", kLaunchPhotoshop},          {"lightroom", kLaunchLightroom},
                 {"affinity_photo", kLaunchAffinityPhoto}, {"corel_paint", kLaunchCorelPaint},
                 {"capture_one", kLaunchCaptureOne},       {"photos", kLaunchPhotos}};
    // Read once, at construction; starting from a clean slate keeps a second
    // reading (tests) from mixing two command lines.
    mLaunchHost = kLaunchStandalone;
    // The argument is kept whole, with its "--rawtest=" prefix; the finish-launching handler
    // strips the prefix. An empty value means that no harness run was asked for.
    mRawTestArgument.clear();
    for (bool& s : mLanguageSwitches)
        s = false;
    for (const QString& arg : arguments) {
        if (arg.startsWith(QLatin1String("--one-plugin"))) continue;
        if (arg.startsWith(QLatin1String("--plugin="))) continue; // read by the open request
        if (arg.startsWith(QLatin1String("--host="))) {
            // Only the end of the lower-cased argument is compared, so "--host=Photoshop" and
            // "--host=adobe_photoshop" both give kLaunchPhotoshop. No word in the table is the
            // ending of another ("photoshop" does not end in "photos"), so the table's order does
            // not matter. An unknown host leaves the value as it was.
            const QString lower = arg.toLower();
            for (const auto& h : hosts)
                if (lower.endsWith(QLatin1String(h.word))) {
                    mLaunchHost = h.kind;
                    break;
                }
            continue;
        }
        if (arg.startsWith(QLatin1String("--rawtest="))) {
            mRawTestArgument = arg;
            continue;
        }
        // Compared exactly, in contrast to the host names: "--French" is not taken as a switch.
        // Several switches may be set at once; applyLanguageChoice() then picks among them.
        for (int i = 0; i < kLanguageCount; ++i)
            if (arg == QLatin1String(kLanguageSwitches[i])) mLanguageSwitches[i] = true;
    }
}

// Wording for the "Launched ..." log line; a value outside the known hosts gives "Undefined"
// instead of failing.
QString SXApplication::launchText(int32_t host) {
    switch (host) {
    case kLaunchStandalone:
        return QStringLiteral("Standalone");
    case kLaunchPhotoshop:
        return QStringLiteral("from Photoshop");
    case kLaunchLightroom:
        return QStringLiteral("from Lightroom");
    case kLaunchPhotos:
        return QStringLiteral("from Photos");
    case kLaunchAffinityPhoto:
        return QStringLiteral("from Affinity Photo");
    case kLaunchCorelPaint:
        return QStringLiteral("from Corel Paint");
    case kLaunchCaptureOne:
        return QStringLiteral("from Capture One");
    default:
        return QStringLiteral("Undefined");
    }
}

// Static and called from main before the application object exists, once the host configuration
// has been loaded, because the registry key is built from the display name:
// "Software\Varnel\<display name>.exe". An empty or absent value leaves the location alone.
void SXApplication::loadFactoryContentLocation() {
    QString display = SXHostConfig::sharedInstance()->displayName();
    QString user = VXRegistry::value(VXRegistry::Scope::CurrentUser, "Software\\Varnel\\" + display + ".exe",
                                     "FactoryContent")
                       .toString();
    if (!user.isEmpty()) VXQtPathUtils::setFactoryContentLocation(VXQtPath(user, true));
    // Read after the user's value and set after it, so when both exist the machine-wide location
    // is the one set last.
    QString machine = VXRegistry::value(VXRegistry::Scope::LocalMachine,
                                        "Software\\Varnel\\" + display + ".exe", "FactoryContent")
                          .toString();
    if (!machine.isEmpty()) {
        std::fprintf(stderr, "Factory Content path is %s\n", machine.toUtf8().constData());
        VXQtPathUtils::setFactoryContentLocation(VXQtPath(machine, true));
    }
}

// Runs the whole life of the application: it returns only after the event loop has ended or the
// main window's init() has failed. Its value becomes the process's exit status, so the code given
// to QCoreApplication::exit() in event() arrives in main through exec().
int32_t SXApplication::initialize() {
    if (QGuiApplication::primaryScreen()) setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    // The document manager is created on this thread here once it exists.
    SXUtils::logMessage(QStringLiteral("SXApplication::initialize>"));
    // Comes before the window is built so that the log is open and the translators are installed
    // when the window's texts are made.
    initializeRuntime();
    // From here on a termination signal quits in order; a failure to set
    // that up is logged where it happens and leaves the default action.
    SXTerminationSignals::install();
    SXUtils::logMessage(QStringLiteral("SXApplication setupUI for Main window>"));
    mMainWindow = new SXMainWindow(nullptr);
    // The first launch converts the older effects product's presets (on the
    // start-up worker, a converter of its own). Its filters read their style
    // lists from the shipped effect styles and the textures from the asset
    // manager, made here on the GUI thread before the worker starts.
    EEFilterData::setShippedPresetsFolder(
        QDir(VXQtPathUtils::getSystemDataPathForProduct(
                 VXQtStringFromCF(SXHostConfig::sharedInstance()->productName()))
                 .toString())
            .filePath(QStringLiteral("Effect Styles"))
            .toStdString());
    SXAssetMgr::instance();
    // Film grain takes its textures from the shipped films wherever a stack
    // renders (edit, export, print, batch).
    VXCoreFilterFilmGrain::setFilmFolder(VXCoreStackPaneFilmGrainPath());
    SXMainWindow::setLegacyPresetConverter([](const QString& folder) -> VXResult {
        VXPresetConverter converter;
        converter.convertLegacyPresets(folder);
        return kVXNoErr;
    });
    // An error here means the event loop is not entered and no splash appears. A cancelled start
    // is returned without a log entry, as it is the user's choice and not a failure.
    int32_t result = mMainWindow->init();
    if (result == kVXNoErr) {
        SXUtils::logMessage(QStringLiteral("SXApplication posting splash screen event>"));
        // Posted before exec(), so it waits in the queue and is delivered once the loop turns.
        // Posted events belong to Qt, which deletes them after delivery; they must come from new
        // and must not be touched afterwards.
        QCoreApplication::postEvent(this, new VXAppSplashScreenLaunchingEvent, Qt::HighEventPriority);
        result = exec();
    } else if (result != kVXErrCancelled) {
        VXLogEvent(result, "sxapplication.qt", 200);
    }
    // Crash reporting is shut down here once it exists.
    return result;
}

// The order matters: the log is opened before the launch, screen and locale lines are written, and
// the locale comes last because it reports its own failures to that log.
void SXApplication::initializeRuntime() {
    VXProcessInit();
    openLogFile();
    // Qt can carry a custom type through a queued signal, as between threads, only once it is
    // registered under the name used in the signal.
    qRegisterMetaType<VXQtServerMsg>("VXQtServerMsg");
    VXLogWithParams(kVXLogInfo, displayNameUtf8().constData(), 0, "Launched %s",
                    launchText(mLaunchHost).toUtf8().constData());
    logScreens();
    initializeLocale();
}

// A start without a log file is allowed: the failure is shown through CFShow and start-up goes on.
// In that case Qt's message handler is not installed either, so Qt's messages keep their usual
// output.
void SXApplication::openLogFile() {
    CFRef<CFURLRef> url;
    VXResult err = VXProductGetLogFilePathCopy(SXHostConfig::sharedInstance()->product(), url.out());
    if (err == kVXNoErr) {
        CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
        // err holds the code of whichever step failed: finding the path, turning the URL into a
        // path (a null path becomes kVXErrNullObject) or opening the file.
        err = path ? VXLogOpenFile(VXCFStringToStd(path)) : kVXErrNullObject;
    }
    if (err != kVXNoErr) {
        CFRef<CFStringRef> text(CFStringCreateWithFormat(
            nullptr, nullptr, CFSTR("Could not initialize logging, VXProductGetLogFilePathCopy returned: %d"),
            err));
        CFShow(text);
        return;
    }
    // Qt's own messages go to the same log.
    VXQtLog::installMessageHandler();
    VXLogNoArgs("\n");
    VXLog("Starting build: %s", VXCFStringToStd(VXProcessGetBuildString()).c_str());
}

// Records each screen's size, scale and DPI. The UTF-8 copies of the names are temporaries that
// last until the log call has returned, so their pointers must not be kept.
void SXApplication::logScreens() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    VXLogWithParams(kVXLogInfo, "ScreenInfo", 0, "Number of screens: %d", static_cast<int>(screens.size()));
    for (int i = 0; i < screens.size(); ++i) {
        QScreen* s = screens[i];
        // A null entry is logged and skipped, and the numbering goes on: the index printed is the
        // position in Qt's list.
        if (!s) {
            VXLogEvent(kVXErrNullObject, "sxapplication.qt", 1127);
            continue;
        }
        VXLogWithParams(kVXLogInfo, "ScreenInfo", 0,
                        "[%d] %s, size: %dx%d, devicePixelRatio: %g, logical DPI: %g, physical DPI: %g", i,
                        s->name().toUtf8().constData(), s->size().width(), s->size().height(),
                        s->devicePixelRatio(), s->logicalDotsPerInch(), s->physicalDotsPerInch());
    }
}

// Settles on one language and sets it in three places: QLocale's default, the settings and
// VXLocale. Returns English when nothing matches, and then leaves all three as they were.
QLocale::Language SXApplication::applyLanguageChoice() {
    SXSettings* settings = SXSettings::sharedInstance();
    const QLocale::Language chosen = settings->language();
    SXHostConfig* config = SXHostConfig::sharedInstance();
    for (int i = 0; i < kLanguageCount; ++i) {
        // The stored language counts only if the product allows it; a command-line switch needs no
        // such permission. The first index that matches wins. For example, with English stored and
        // "--french" given, indexes 0 and 1 do not match and index 2 returns French.
        if ((config->languageAllowed(i) && chosen == kLanguages[i]) || mLanguageSwitches[i]) {
            // Only the language changes; the country of the current default is kept, as dates and
            // number formats depend on it. A Swiss system with French chosen asks for French as
            // used in Switzerland. Without group separators 12345 is written as "12345".
            QLocale locale(kLanguages[i], QLocale().country());
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            QLocale::setDefault(locale);
            // A switch on the command line therefore also replaces the language held in the
            // settings.
            settings->setLanguage(kLanguages[i], true);
            VXLocaleSetDefaultLanguageCode(kResources[i].code);
            return kLanguages[i];
        }
    }
    return QLocale::English;
}

// Sets the default locale from the settings, lets applyLanguageChoice() refine it, then loads the
// matching translators and finally fills VXLocale's texts. It is called at start-up and again from
// resetApplication(). Translations that cannot be loaded are logged and the program goes on with
// the source texts.
void SXApplication::initializeLocale() {
    // The translations are a resource of this library: a static library's
    // resources are registered by hand.
    Q_INIT_RESOURCE(sxlocalization);
    VXLogWithParams(kVXLogInfo, nullptr, 0, "System Locale: %s",
                    QLocale::system().bcp47Name().toUtf8().constData());
    QLocale::setDefault(QLocale(SXSettings::sharedInstance()->language(), QLocale().country()));
    VXLogWithParams(kVXLogInfo, nullptr, 0, "Default Locale: %s", QLocale().bcp47Name().toUtf8().constData());
    applyLanguageChoice();

    // Read back from the default locale, which is what the rest of the program sees, and not from
    // the value applyLanguageChoice() returned.
    const QLocale::Language current = QLocale().language();
    const char* qtResource = nullptr;
    const char* appResource = nullptr;
    if (current == QLocale::English) {
        // English takes only the plural forms of the texts with a count
        // ("1 photo", "2 photos"): the sources say "%n photos" and leave
        // the singular to this file.
        auto* plurals = new QTranslator(this);
        if (plurals->load(QStringLiteral(":Localization/Stratix_en")))
            installTranslator(plurals);
        else
            VXLogWithParams(kVXLogInitFailure, "SXApplication::initialize", -1,
                            "Translator failed to load the English plural forms.");
    } else {
        int index = -1;
        for (int i = 0; i < kLanguageCount; ++i)
            if (kLanguages[i] == current) index = i;
        // Both resource pointers stay null for a language outside the table, so the load attempts
        // below are skipped and take their failure branches.
        if (index < 0) {
            VXLogNoArgs("Locale is not supported in this application.");
        } else {
            VXLog("Loading Qt %s language resources", kResources[index].name);
            VXLog("Loading Tessol %s language resources", kResources[index].name);
            qtResource = kResources[index].qtResource;
            appResource = kResources[index].appResource;
        }
        // The pointer is tested first, so load() is not tried without a name. The translator is a
        // child of the application and lives as long as it does, even if its load fails.
        auto* qtTranslator = new QTranslator(this);
        if (qtResource && qtTranslator->load(QString::fromLatin1(qtResource)))
            installTranslator(qtTranslator);
        else
            VXLogWithParams(kVXLogInitFailure, "SXApplication::initialize", -1,
                            "Translator failed to load qt translation resource.");
        // Installed after Qt's translator on purpose: Qt searches the translator installed last
        // first, so the application's wording wins where both hold a text.
        auto* appTranslator = new QTranslator(this);
        if (appResource && appTranslator->load(QString::fromLatin1(appResource)))
            installTranslator(appTranslator);
        else
            VXLogWithParams(kVXLogInitFailure, "SXApplication::initialize", -1,
                            "Translator failed to load Stratix translation resource.");
    }
    // Has to follow the installation of the translators, since translate() asks them and returns
    // the English source text when none has an answer.
    registerCoreStrings();
    // The framework's menu texts are set up here once the menus exist.
}

// Copies the translations of kCoreStrings into VXLocale. English needs no entries, as the keys are
// already the English texts.
void SXApplication::registerCoreStrings() {
    if (QLocale().language() == QLocale::English) return;
    SXHostConfig* config = SXHostConfig::sharedInstance();
    for (int i = 0; i < kCoreStringCount; ++i) {
        const char* english = kCoreStrings[i];
        // 8 is Portuguese in kLanguages. Where the product allows that language, "Panorama" gets
        // no entry, whichever language is current.
        if (std::strcmp(english, "Panorama") == 0 && config->languageAllowed(8)) continue;
        QString translated = QCoreApplication::translate("SXApplication", english);
        // The created string is owned by the CFRef and let go at the end of each turn. The key
        // below is a constant string that is not ours to release, so it is held as a plain
        // reference.
        CFRef<CFStringRef> value(VXQtCreateCFString(translated));
        CFStringRef key = __CFStringMakeConstantString(english);
        // These two folder names are looked up under product constants and not under their English
        // text, so the key is exchanged while the translated value stays.
        if (std::strcmp(english, "Varnel Extras") == 0) key = kVXProductTessolExtras;
        if (std::strcmp(english, "My Extras") == 0) key = kVXProductUserExtras;
        VXLocaleSetString(key, value);
    }
}

// Offers reset, delete and restore before any service has started. Returns true only after a
// confirmed restore, which tells the caller to quit; after any other answer the launch goes on.
bool SXApplication::showDeleteSettingsPrompt() {
    const QString name = SXHostConfig::sharedInstance()->displayName();
    TessolMessageBox box(QMessageBox::Question, name, QStringLiteral("Delete Settings?"),
                         QMessageBox::NoButton, mMainWindow);
    box.setInformativeText(QStringLiteral("Are you sure you want to delete the %1 settings file? This will "
                                          "reset your preferences to the default.")
                               .arg(name));
    // Standard buttons are borrowed for their identifiers and given new texts, so the switch below
    // must be read by these texts: Yes resets the application, No deletes the settings, Apply
    // restores a backup. They have to be set before button() is asked for them, since it returns
    // null for a button that is not in the box.
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel | QMessageBox::Apply | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Reset %1").arg(name));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
    box.button(QMessageBox::Apply)->setText(QStringLiteral("Restore Backup"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Delete Settings"));
    // Pressing Enter by habit changes nothing.
    box.setDefaultButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::No:
        // Clears the settings only; the local data folders are left in place, unlike with a reset.
        SXSettings::sharedInstance()->resetAll();
        break;
    case QMessageBox::Yes:
        // Asked a second time because the reset removes data folders; any answer but Ok goes on
        // with the launch and leaves everything as it is.
        if (TessolMessageBox::question(
                mMainWindow, QStringLiteral("Confirm Reset"),
                QStringLiteral("Resetting Lumora will remove your local databases and trigger a "
                               "migration from the previous version of the application if "
                               "installed. This cannot be undone."),
                QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
            resetApplication();
        break;
    case QMessageBox::Apply:
        // A confirmed restore ends the application (it must start again on
        // the restored data); a cancelled one goes on with the launch.
        {
            // Stays empty when the restore is cancelled, which is how the two outcomes are told
            // apart.
            VXQtPath chosen;
            SXRestore::restoreData(mMainWindow, &chosen);
            if (!chosen.isEmpty()) return true;
            break;
        }
    default:
        break;
    }
    return false;
}

// Puts the language back to English in QLocale, the settings and VXLocale, loads the translators
// for it, resets the settings and then removes the service data folders. It is meant for the time
// before appDidFinishLaunching() starts the services.
void SXApplication::resetApplication() {
    const QString product = VXQtStringFromCF(SXHostConfig::sharedInstance()->productName());
    VXQtPath data = VXQtPathUtils::getUserAppDataPathForProduct(product, QString(), true);
    VXLogNoArgs("Resetting Application.\n");
    QLocale english(QLocale::English, QLocale().country());
    english.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(english);
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setLanguage(QLocale::English, true);
    settings->setToolWellButtonLabelsVisible(true);
    VXLocaleSetDefaultLanguageCode(kVXLocaleLanguageCodeEN);
    initializeLocale();
    settings->resetAll();
    // Position reported with a failed removal. It grows by 10 for each folder, whether removed or
    // not, so 998, 1008 and 1018 in the log stand for the first, second and third folder.
    int line = 998;
    for (const char* folder : {"ExploreService", "Nimbrel", "NDService"}) {
        VXQtPath target = data.append(QString::fromLatin1(folder), true);
        // A folder that does not exist counts as done. One that cannot be removed is logged, and
        // the loop still goes on to the next.
        if (target.exists() && !QDir(target.toString()).removeRecursively())
            VXLogEvent(kVXErrFileWrite, "sxapplication.qt", line);
        line += 10;
    }
}

// Works on a copy, so mArguments keeps the program path and the result is the same on each call.
// Switches are not filtered out here: what receives the list must expect them among the file
// names.
QStringList SXApplication::startupFiles() const {
    QStringList files = mArguments;
    // The program path comes first; compared as a canonical path, so a
    // start through a relative path or a link does not hand the program
    // itself to the open path.
    if (!files.isEmpty() &&
        (QDir::fromNativeSeparators(files.first()) == QCoreApplication::applicationFilePath() ||
         QFileInfo(files.first()).canonicalFilePath() ==
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()))
        files.removeFirst();
    return files;
}

// Returning true marks an event as handled. The start-up events each post the next one instead of
// calling it, so the event loop turns between the steps. Events of other types go to the base
// class at the end.
bool SXApplication::event(QEvent* event) {
    if (event->type() == VXAppSplashScreenLaunchingEvent::kEventType) {
        // Entered on the first splash event; the reposted ones find mSplash set and only check the
        // time.
        if (!mSplash) {
            SXUtils::logMessage(QStringLiteral("SXApplication show splash screen begin>"));
            QScreen* screen = QGuiApplication::primaryScreen();
            // Without a primary screen there is no splash, but the timer still runs and the launch
            // goes on after the same wait.
            if (screen) {
                mSplash = new VXSplashScreen(SXHostConfig::sharedInstance()->displayName());
                mSplash->show();
                // Centred by hand on the primary screen: a 600 by 400 splash on a 1920 by 1080
                // screen at the origin goes to 660, 340.
                mSplash->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, mSplash->size(),
                                                         screen->geometry()));
                if (mSplash->windowOpacity() == 0) mSplash->setWindowOpacity(1);
            }
            // Without a screen mSplash stays null and this block runs again on each splash event.
            // The check keeps the timer from starting afresh, which would hold the elapsed time
            // near zero so that the launch would not go on.
            if (!mSplashTimer.isValid()) mSplashTimer.start();
            SXUtils::logMessage(QStringLiteral("SXApplication show splash screen end>"));
        }
        if (mSplashTimer.elapsed() <= kSplashMilliseconds) {
            // A new event is needed for each round, as Qt deletes the one being delivered.
            QCoreApplication::postEvent(this, new VXAppSplashScreenLaunchingEvent, Qt::HighEventPriority);
            // Posting at once would spin a core for two seconds; a short
            // pause keeps the loop turning for other events.
            QThread::msleep(5);
        } else {
            // The splash goes before the next step is posted, so it cannot cover the settings
            // prompt or an error box.
            if (mSplash) {
                mSplash->close();
                delete mSplash;
                mSplash = nullptr;
            }
            QCoreApplication::postEvent(this, new VXAppDidFinishLaunchingEvent(mMainWindow),
                                        Qt::HighEventPriority);
        }
        return true;
    }
    if (event->type() == VXAppDidFinishLaunchingEvent::kEventType) {
        SXUtils::logMessage(QStringLiteral("SXApplication did finish launching begin>"));
        // Asks the window system for the keys held at this moment. The ordinary
        // keyboardModifiers() reflects the events received so far, and a key held down since
        // before the start may not have produced one.
        Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
        // The prompt opens only when Shift, Alt or Meta is held; the order of the two conditions
        // keeps it from appearing in a normal start.
        if ((mods & (Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier)) && showDeleteSettingsPrompt()) {
            // A restore ran before any service started; the application
            // quits so that the next start opens the restored data.
            QCoreApplication::quit();
            return true;
        }
        mMainWindow->show();
        mMainWindow->activateWindow();
        TessolProgressMgr::sharedInstance();
        // Starts the services behind the window already shown. Any error ends the launch below,
        // before the open-files event is posted, so no files are opened in a half-started program.
        VXResult err = mMainWindow->appDidFinishLaunching(mOnePluginMode);
        if (err) {
            if (err != kVXErrCancelled) {
                VXLogEvent(err, "sxapplication.qt", 307);
                // No start ends without a word: what stopped it is said
                // here unless the failing step said it already.
                const SXInitChainResult failed = mMainWindow->lastInitResult();
                // One failure gives one message: a step that has already told the user sets
                // messageShown. Without a text of its own the failure is shown by number, as
                // "error" and the code.
                if (!failed.messageShown) {
                    const QString why =
                        failed.message.isEmpty() ? QStringLiteral("error %1").arg(err) : failed.message;
                    TessolMessageBox::critical(mMainWindow, SXHostConfig::sharedInstance()->displayName(),
                                               QStringLiteral("%1 could not start: %2")
                                                   .arg(SXHostConfig::sharedInstance()->displayName(), why));
                }
            }
            mMainWindow->close();
            // The start failed: the process says so in its exit status.
            QCoreApplication::exit(err == kVXErrCancelled ? 1 : 3);
            return true;
        }
        // Posted and not emitted here, so the files are handed over from the event loop after this
        // step.
        QCoreApplication::postEvent(this, new VXAppOpenFilesEvent, Qt::NormalEventPriority);
        if (!mRawTestArgument.isEmpty()) {
            // The harness runs once and ends the application with its code.
            QString path = mRawTestArgument;
            // Turns "--rawtest=/tmp/list" into "/tmp/list", the form the runner takes.
            path.remove(QStringLiteral("--rawtest="));
            SXRawTestRunner runner(path, true);
            runner.run();
        }
        SXUtils::logMessage(QStringLiteral("SXApplication did finish launching end>"));
        return true;
    }
    if (event->type() == VXAppOpenFilesEvent::kEventType) {
        QStringList files = startupFiles();
        // Added at the end of the list, so fileOpen is emitted with at least this word even when
        // no file was named.
        files.append(QStringLiteral("--firstRun"));
        emit fileOpen(files);
        return true;
    }
    if (event->type() == VXCrashUserInfoEvent::kEventType) {
        auto* info = static_cast<VXCrashUserInfoEvent*>(event);
        SXSettings* settings = SXSettings::sharedInstance();
        // A null name is stored as an empty string; the address below is treated the same way.
        settings->setCrashReportUserName(info->userName().isNull() ? QStringLiteral("") : info->userName());
        settings->setCrashReportUserEmail(info->userEmail().isNull() ? QStringLiteral("")
                                                                     : info->userEmail());
        return false;
    }
    if (event->type() == VXQuitEvent::kEventType) {
        // Closes the window instead of ending the loop directly, so quitting this way goes through
        // the window's own close handling. The window is null until initialize() has created it.
        if (mMainWindow) mMainWindow->close();
        return true;
    }
    return TessolApplication::event(event);
}

#include "moc_sxapplication.cpp"
