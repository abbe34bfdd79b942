#include "vx/moduleframework/KMFPluginBase.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <atomic>

#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginInfo.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// Said once per process: a release build asked for a deliberate crash.
void crashTestRefused() {
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        VXLogWithParams(kVXLogInfo, "KMFPluginBase", kVXErrNotSupported,
                        "KMFPluginBase: crash-report tests are not part of this build.");
}

bool validGroupButton(int button) {
    switch (button) {
    case TessolGroupButtonsWidget::kLayersButton:
    case TessolGroupButtonsWidget::kBrowseButton:
    case TessolGroupButtonsWidget::kPresetsButton:
    case TessolGroupButtonsWidget::kExtrasButton:
        return true;
    default:
        return false;
    }
}

} // namespace

KMFPluginBase::KMFPluginBase(QObject* parent) : QObject(parent) {}

KMFPluginBase::~KMFPluginBase() {
    // The store was handed over at startup; one with a parent is the
    // parent's.
    if (mSettings && !mSettings->parent()) delete mSettings;
}

QString KMFPluginBase::productName() const {
    if (mHost) return mHost->productDisplayName();
    return QCoreApplication::applicationName();
}

bool KMFPluginBase::crashTestsBuilt() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

QAction* KMFPluginBase::addTestCrashReportMenu(QMenu* menu) {
    if (!menu || !crashTestsBuilt()) return nullptr;
    QMenu* sub = menu->addMenu(QStringLiteral("Test Crash Report"));
    sub->addAction(QStringLiteral("Crash"), this, &KMFPluginBase::testCrashReport);
    sub->addAction(QStringLiteral("Throw std::overflow_error"), this,
                   &KMFPluginBase::testCrashReportThrowStdOverflowError);
    sub->addAction(QStringLiteral("Crash in the widget library"), this,
                   &KMFPluginBase::testCrashReportVXWidgets);
    sub->addAction(QStringLiteral("Crash in the toolbox"), this, &KMFPluginBase::testCrashReportVXToolbox);
    return sub->menuAction();
}

int KMFPluginBase::startup(KMFHost* host, KMFSettings* settings) {
    mHost = host;
    if (settings != mSettings) {
        if (mSettings && !mSettings->parent()) delete mSettings;
        mSettings = settings;
    }
    return kVXNoErr;
}

int KMFPluginBase::activate(KMFRunInfo& runInfo) {
    mActive = true;
    mPersonalityID = runInfo.personalityID();
    return kVXNoErr;
}

int KMFPluginBase::deactivate(KMFRunInfo&, KMFExitMode) {
    mActive = false;
    return kVXNoErr;
}

int KMFPluginBase::canSwitchPersonality(bool& allowed) {
    // A module on the base has nothing that a personality change would lose.
    allowed = true;
    return kVXNoErr;
}

int KMFPluginBase::switchPersonality(KMFRunInfo& runInfo) {
    mPersonalityID = runInfo.personalityID();
    return kVXNoErr;
}

int KMFPluginBase::makeCurrentNonDestructiveSettings(CFDataRef& data) {
    // The base keeps no photo settings: a module that does overrides this.
    data = nullptr;
    return kVXErrNotSupported;
}

int KMFPluginBase::save() {
    // Nothing of the base's needs storing before a switch.
    return kVXNoErr;
}

QPointF KMFPluginBase::pixelDensity() {
    // Without a document of its own the module reports the framework's
    // screen density.
    return QPointF(72.0, 72.0);
}

bool KMFPluginBase::canBackgroundExport() {
    return false;
}

int KMFPluginBase::createNativeDoc(VXDoc*& doc) {
    doc = nullptr;
    return kVXErrNotSupported;
}

void KMFPluginBase::selectLeftGroupButton(TessolGroupButtonsWidget::GroupButton button) {
    if (!validGroupButton(button)) return;
    rememberLeftGroupButton(button);
    if (mHost) mHost->clickGroupButton(button);
}

QString KMFPluginBase::windowMenuItemString() {
    KMFPluginInfo info;
    if (pluginInfo(info) != kVXNoErr) return QString();
    return info.displayName();
}

void KMFPluginBase::onShowFirstRun() {
    KMFStartupGreetingContext context;
    KMFPluginInfo info;
    if (pluginInfo(info) == kVXNoErr) context.pluginID = info.pluginID();
    context.personalityID = mPersonalityID;
    showStartupGreeting(kKMFStartupGreetingReshow, context, true);
}

void KMFPluginBase::onPrint() {
    if (mHost) mHost->print();
}

void KMFPluginBase::onPreferences() {
    // -1: the dialog's default page. The host logs a failure to show it.
    if (mHost) mHost->showPreferences(-1);
}

void KMFPluginBase::onLeftGroupButtonClicked(int button) {
    // The click came from the host's own buttons: only remembered, clicking
    // them back would loop.
    if (validGroupButton(button)) rememberLeftGroupButton(button);
}

void KMFPluginBase::onShowHideLeftPanel() {
    if (mHost) mHost->setLeftPanelExpanded(!mHost->isLeftPanelExpanded());
}

void KMFPluginBase::onShowHideRightPanel() {
    if (mHost) mHost->setRightPanelExpanded(!mHost->isRightPanelExpanded());
}

void KMFPluginBase::onShowAndHideLeftAndRightPanels() {
    if (!mHost) return;
    // Either panel open: both close; both closed: both open.
    const bool anyOpen = mHost->isLeftPanelExpanded() || mHost->isRightPanelExpanded();
    mHost->setSidePanelsExpanded(!anyOpen);
}

void KMFPluginBase::onBrowseOnlineHelp() {
    if (mHost) mHost->openUserGuide();
}

void KMFPluginBase::onVideoTutorials() {
    if (mHost) mHost->openTraining();
}

void KMFPluginBase::onCheckForUpdates() {
    // From the menu: the user asked, so the check reports what it found.
    if (mHost) mHost->checkForUpdates(true);
}

void KMFPluginBase::onProvideFeedback() {
    if (mHost) mHost->openContactSupport();
}

void KMFPluginBase::onHelpImproveTessolProducts() {
    if (mHost) mHost->updateAnalyticsPrivacy();
}

void KMFPluginBase::onAbout() {
    const QString name = productName();
    QString text = name;
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty()) text += QStringLiteral("\n") + tr("Version %1").arg(version);
    TessolMessageBox::information(mHost ? mHost->mainWindow() : nullptr, tr("About %1").arg(name), text);
}

void KMFPluginBase::onShowLog() {
    // The host logs why the log could not be opened.
    if (mHost) mHost->showLogFile();
}

void KMFPluginBase::toggleMinimizeScreen() {
    if (mHost) mHost->showMinimized();
}

void KMFPluginBase::toggleZoomScreen() {
    if (mHost) mHost->showMaximized();
}

void KMFPluginBase::toggleFullScreen() {
    if (mHost) mHost->toggleFullScreen();
}

// The crash commands hand over to the host's crash test, which knows
// whether crash reporting is built; a release build never gets that far.
void KMFPluginBase::testCrashReport() {
    if (!crashTestsBuilt()) return crashTestRefused();
    if (mHost) mHost->testCrash();
}

void KMFPluginBase::testCrashReportThrowStdOverflowError() {
    if (!crashTestsBuilt()) return crashTestRefused();
    if (mHost) mHost->testCrash();
}

void KMFPluginBase::testCrashReportVXWidgets() {
    if (!crashTestsBuilt()) return crashTestRefused();
    if (mHost) mHost->testCrash();
}

void KMFPluginBase::testCrashReportVXToolbox() {
    if (!crashTestsBuilt()) return crashTestRefused();
    if (mHost) mHost->testCrash();
}

void KMFPluginBase::showStartupGreeting(EKMFStartupGreeting, KMFStartupGreetingContext, bool) {
    // The framework has no greeting of its own; a module with one overrides
    // this. Finishing at once keeps the after-greeting steps running.
    doStartupGreetingFinishedActions();
}

void KMFPluginBase::doStartupGreetingFinishedActions() {}

bool KMFPluginBase::needToShowFirstRunDialog() {
    return false;
}

TessolGroupButtonsWidget::GroupButton KMFPluginBase::leftGroupButtonSetting() {
    // Browse until the user chose another group; a damaged value too.
    int value = TessolGroupButtonsWidget::kBrowseButton;
    if (mSettings) value = mSettings->value(kLeftGroupButtonKey, value).toInt();
    if (!validGroupButton(value)) value = TessolGroupButtonsWidget::kBrowseButton;
    return static_cast<TessolGroupButtonsWidget::GroupButton>(value);
}

void KMFPluginBase::addBrowserToLeftGroupStack(QWidget* browser) {
    if (mHost && browser) mHost->addCOBPageWidget(browser);
}

void KMFPluginBase::removeBrowserFromLeftGroupStack(QWidget* browser) {
    if (mHost && browser) mHost->removeCOBPageWidget(browser);
}

void KMFPluginBase::rememberLeftGroupButton(int button) {
    if (mSettings) mSettings->setValue(kLeftGroupButtonKey, button);
}

#include "vx/moduleframework/moc_KMFPluginBase.cpp"
