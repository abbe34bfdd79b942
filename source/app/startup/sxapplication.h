#pragma once
// The process's application object: command line, log, languages, the main
// window and the start-up state machine of posted events (splash for at
// least 2001 ms, then "did finish launching", then "open files").

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QLocale>
#include <QPointer>
#include <QStringList>

#include "vx/core/VXResult.h"
#include "vx/widgets/TessolApplication.h"

class SXMainWindow;
class VXSplashScreen;

class SXApplication : public TessolApplication {
    Q_OBJECT
public:
    // Launch host kinds from "--host=".
    enum LaunchHost : int32_t {
        kLaunchStandalone = 0,
        kLaunchPhotoshop = 1,
        kLaunchLightroom = 2,
        kLaunchPhotos = 3,
        kLaunchAffinityPhoto = 4,
        kLaunchCorelPaint = 5,
        kLaunchCaptureOne = 6,
    };
    static constexpr int kLanguageCount = 10;
    // The switches, in the order the language choice tests them.
    static const char* const kLanguageSwitches[kLanguageCount];
    static const QLocale::Language kLanguages[kLanguageCount];

    SXApplication(int& argc, char** argv);
    ~SXApplication() override;

    // Runs start-up and the event loop; the result is the exit code.
    int32_t initialize();

    static int32_t launchHost();
    static bool isOnePluginMode();
    // The factory-content folder from the configuration (user, then machine).
    static void loadFactoryContentLocation();

    // Reads the options of an argument list into the launch data (the list
    // itself is not changed).
    void parseCommandLine(const QStringList& arguments);
    QStringList arguments() const { return mArguments; }
    QString rawTestArgument() const { return mRawTestArgument; }
    bool languageSwitch(int index) const { return mLanguageSwitches[index]; }
    static QString launchText(int32_t host);

    void initializeLocale();
    // The first of the ten languages that is allowed and chosen in the
    // settings, or whose switch is set; English (31) when none.
    QLocale::Language applyLanguageChoice();
    void registerCoreStrings();
    static const char* const kCoreStrings[];
    static const int kCoreStringCount;

    // True when the user chose a restore: the application then quits.
    bool showDeleteSettingsPrompt();
    void resetApplication();

    // The splash's start, for tests and the log.
    qint64 splashElapsed() const { return mSplashTimer.isValid() ? mSplashTimer.elapsed() : -1; }

signals:
    void deviceConfigChanged();
    void computerWillSleep();
    void computerDidWake();

protected:
    bool event(QEvent* event) override;

private:
    // The command line without the program itself: what the start opens.
    QStringList startupFiles() const;
    void initializeRuntime();
    void openLogFile();
    void logScreens();

    QElapsedTimer mSplashTimer;
    VXSplashScreen* mSplash = nullptr;
    SXMainWindow* mMainWindow = nullptr;
    int32_t mLaunchHost = kLaunchStandalone;
    bool mOnePluginMode = false;
    bool mLanguageSwitches[kLanguageCount] = {};
    QStringList mArguments;
    QString mRawTestArgument;
};
