#pragma once
// The framework's module base: a QObject module that implements the plug-in
// interface with the framework's defaults and carries the menu handlers
// every module's menus connect to (help, preferences, print, panels, window
// modes). The handlers reach the application only through the module host
// handed to startup; before startup (or with a null host) they do nothing.
//
// The handlers are virtual and connected as pointers to these members, so a
// module's override is the one a menu item runs.
//
// The settings store handed to startup is owned by the module from then on;
// the base deletes it with the module unless it has a QObject parent.
//
// GUI thread only.

#include <QObject>
#include <QPointF>
#include <QString>

#include <cstdint>

#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/widgets/TessolGroupButtonsWidget.h"

class QAction;
class QMenu;
class QWidget;

// Which start-up greeting a module shows.
enum EKMFStartupGreeting : int32_t {
    kKMFStartupGreetingNone = 0,
    kKMFStartupGreetingFirstRun = 1, // the first launch of the product
    kKMFStartupGreetingWhatsNew = 2, // the first launch after an update
    kKMFStartupGreetingReshow = 3,   // asked for from the Help menu
};

// What the greeting is shown for.
struct KMFStartupGreetingContext {
    QString pluginID;
    QString personalityID;
};

class KMFPluginBase : public QObject, public KMFPluginInterface {
    Q_OBJECT
public:
    // The setting that keeps the left group button last chosen.
    static constexpr const char* kLeftGroupButtonKey = "LeftGroupButton";

    explicit KMFPluginBase(QObject* parent = nullptr);
    ~KMFPluginBase() override;

    // Borrowed; null before startup.
    KMFHost* host() const { return mHost; }
    KMFSettings* settings() const { return mSettings; }
    // The product's display name, from the host.
    virtual QString productName() const;
    // Adds the crash-report test commands to a menu and answers the submenu's
    // action; builds without crash reporting (release builds) add nothing and
    // answer null.
    QAction* addTestCrashReportMenu(QMenu* menu);

    // Framework defaults of the interface.
    int startup(KMFHost* host, KMFSettings* settings) override;
    int activate(KMFRunInfo& runInfo) override;
    int deactivate(KMFRunInfo& runInfo, KMFExitMode mode) override;
    int canSwitchPersonality(bool& allowed) override;
    int switchPersonality(KMFRunInfo& runInfo) override;
    int makeCurrentNonDestructiveSettings(CFDataRef& data) override;
    int save() override;
    QPointF pixelDensity() override;
    bool canBackgroundExport() override;
    int createNativeDoc(VXDoc*& doc) override;

    // Whether the module is between activate and deactivate.
    bool isActive() const { return mActive; }
    QString currentPersonalityID() const { return mPersonalityID; }

public slots:
    virtual void selectLeftGroupButton(TessolGroupButtonsWidget::GroupButton button);
    virtual QString windowMenuItemString();
    virtual void onShowFirstRun();
    virtual void onPrint();
    virtual void onPreferences();
    virtual void onLeftGroupButtonClicked(int button);
    virtual void onShowHideLeftPanel();
    virtual void onShowHideRightPanel();
    virtual void onShowAndHideLeftAndRightPanels();
    virtual void onBrowseOnlineHelp();
    virtual void onVideoTutorials();
    virtual void onCheckForUpdates();
    virtual void onProvideFeedback();
    virtual void onHelpImproveTessolProducts();
    virtual void onAbout();
    virtual void onShowLog();
    virtual void toggleMinimizeScreen();
    virtual void toggleZoomScreen();
    virtual void toggleFullScreen();
    // Deliberate crashes for testing the crash reporter: only in builds with
    // crash reporting (debug builds); release builds do nothing.
    virtual void testCrashReport();
    virtual void testCrashReportThrowStdOverflowError();
    virtual void testCrashReportVXWidgets();
    virtual void testCrashReportVXToolbox();
    virtual void showStartupGreeting(EKMFStartupGreeting greeting, KMFStartupGreetingContext context,
                                     bool force);
    virtual void doStartupGreetingFinishedActions();
    virtual bool needToShowFirstRunDialog();
    virtual TessolGroupButtonsWidget::GroupButton leftGroupButtonSetting();
    virtual void addBrowserToLeftGroupStack(QWidget* browser);
    virtual void removeBrowserFromLeftGroupStack(QWidget* browser);

protected:
    // True in builds that carry the crash-report test commands.
    static bool crashTestsBuilt();

private:
    void rememberLeftGroupButton(int button);

    KMFHost* mHost = nullptr;
    KMFSettings* mSettings = nullptr;
    bool mActive = false;
    QString mPersonalityID;
};
