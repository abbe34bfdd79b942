/*
 * Builds the navigator pane of the panel column and keeps its tabs, its fold states and its height
 * in step with the stored settings. A click in the pane's header arrives at a slot of SXNavigator,
 * which stores the tab for the current mode group and switches the loupe below. SXNavigatorCtrlr
 * creates both halves, joins their signals, and loads photo or document details into the info
 * panel. Access to the application goes through the callbacks and flags of SXNavigatorEnvironment.
 * The loupe exists from setupBody on, so calls made earlier are ignored or just recorded.
 */
#include "sxnavigator.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QSignalBlocker>
#include <algorithm>
#include <QToolButton>
#include <QVBoxLayout>

#include "sxhostconfig.h"
#include "sximportpresetcmd.h"
#include "sxinfonavigator.h"
#include "sxplugin.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/widgets/TessolInfoNavigator.h"
#include "vx/widgets/TessolNavigatorLoupe.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/browser/TessolTagWidgets.h"
#include "vx/framework/VXCoreStackPath.h"

namespace {

SXSettings* settings() {
    return SXSettings::sharedInstance();
}

} // namespace

// The callbacks look up the plugin manager on each call and so follow a change of module. The
// product flags and the image editor flag are read once here and stay fixed in the returned copy;
// without a host configuration the product flags keep their defaults.
SXNavigatorEnvironment SXNavigatorEnvironment::fromApplication() {
    SXNavigatorEnvironment env;
    // Returns 0 with no current module, 2 for a process plugin and 1 for other modules. The group
    // is the key under which the chosen tab is stored.
    env.modeGroup = [] {
        SXPluginMgr* mgr = SXPluginMgr::instance();
        SXPlugin* current = mgr ? mgr->currentPlugin() : nullptr;
        if (!current) return 0;
        // The image editor's hand-off is driven by the proxy link above this
        // library; while it is open the edit module is current as well, so
        // the edit group stands for it here.
        return SXPluginMgr::isProcessPlugin(current) ? 2 : 1;
    };
    if (const SXHostConfig* config = SXHostConfig::sharedInstance()) {
        env.resizeProduct = config->isResizeProduct();
        env.suiteOrResizeProduct = config->isSuiteOrResizeProduct();
    }
    env.startedByImageEditor = SXUtils::isImageEditorHost(SXHostConfig::launchHost());
    env.editDisplaySetting = [](const QString& path) {
        SXPluginMgr* mgr = SXPluginMgr::instance();
        // The path splits at its first slash: "effects/Glow" switches to "effects" with the filter
        // "Glow", and "effects/" switches with no filter. A path without a slash, or with nothing
        // before it, is ignored.
        const qsizetype slash = path.indexOf(QLatin1Char('/'));
        if (!mgr || slash <= 0) return;
        const QString filter = path.mid(slash + 1);
        mgr->switchToStackPath(
            VXCoreStackPath(path.left(slash), filter.isEmpty() ? QStringList() : QStringList{filter}));
    };
    env.showClippingView = [](bool on) {
        SXPluginMgr* mgr = SXPluginMgr::instance();
        SXPlugin* current = mgr ? mgr->currentPlugin() : nullptr;
        if (current && current->pluginInterface()) current->pluginInterface()->showClippingView(on);
    };
    env.zoomView = [](bool fit) {
        SXPluginMgr* mgr = SXPluginMgr::instance();
        SXPlugin* current = mgr ? mgr->currentPlugin() : nullptr;
        // A missing module or interface gives the same code as a module that cannot zoom, so one
        // branch handles both.
        const VXResult err = current && current->pluginInterface()
                                 ? current->pluginInterface()->zoomPreview(fit)
                                 : kVXErrNotSupported;
        if (err == kVXErrNotSupported) {
            // The flag is static, so the message is logged once per process however often the zoom
            // buttons are used.
            static bool reported = false;
            if (!reported) {
                reported = true;
                VXLogWithParams(kVXLogInfo, "SXNavigator", err, "The current module has no view to zoom");
            }
        }
    };
    return env;
}

// ============================================================================
// SXNavigator
// ============================================================================

SXNavigator::SXNavigator(const SXNavigatorEnvironment& environment, QWidget* parent)
    : TessolPaneControlsWidget(parent), mEnvironment(environment) {
    // The loupe and the metadata controls are still null after construction; setupBody creates
    // them.
    setObjectName(QStringLiteral("SXNavigator"));
    connect(this, &TessolPaneControlsWidget::expandedChanged, this, &SXNavigator::onExpandedChanged);
}

// Without a callback the group is 0, the value for no current module, and tab choices are then not
// stored.
int SXNavigator::currentModeGroup() const {
    return mEnvironment.modeGroup ? mEnvironment.modeGroup() : 0;
}

// Applies a height change to both the recorded pane height and the widget's minimum height. The
// minimum stops at 0, while the recorded height takes the whole delta: a minimum of 100 with a
// delta of -150 becomes 0.
void SXNavigator::autoResizeHeightIncrement(int delta) {
    mPaneHeight += delta;
    setMinimumHeight(std::max(0, minimumHeight() + delta));
}

void SXNavigator::setupBody(VXCoreViewController* viewController, VXCoreViewController* navigatorController) {
    // The body is built once; later calls keep the first loupe and its controllers.
    if (mLoupe) return;
    mLoupe = new TessolNavigatorLoupeControlsWidget(this);
    mLoupe->initialize(viewController, navigatorController);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mLoupe);
    // This base height is set before the list can unfold further down, because the slots add to it
    // and subtract from it.
    mPaneHeight = mLoupe->sizeHint().height();
    connect(mLoupe, &TessolNavigatorLoupeControlsWidget::navigatorSelected, this,
            &SXNavigator::navigatorSelected);
    // Connected before the stored fold state is applied below, so that the unfolding is counted in
    // the pane's height.
    connect(mLoupe, &TessolNavigatorLoupeControlsWidget::displaySettingsExpandedChanged, this,
            &SXNavigator::onDisplaySettingsExpandedChanged);
    connect(mLoupe, &TessolNavigatorLoupeControlsWidget::displaySettingChosen, this,
            &SXNavigator::onDisplaySettingChosen);
    connect(mLoupe, &TessolNavigatorLoupeControlsWidget::enableClippingMask, this,
            &SXNavigator::enableClippingMask);
    SXInfoNavigator::setSettingsModel(nullptr, mLoupe->infoNavigator());
    // The user-metadata controls: browse binds them to its selection.
    mRating = new TessolRatingWidget(this);
    mRating->setObjectName(QStringLiteral("navigatorRating"));
    mLikeDislike = new TessolLikeDislikeWidget(this);
    mLikeDislike->setObjectName(QStringLiteral("navigatorLikeDislike"));
    mColorButton = new TessolColorButton(this);
    mColorButton->setObjectName(QStringLiteral("navigatorColorLabel"));
    mColorButton->setToolTip(tr("Color label"));
    mColorButton->setFixedSize(16, 16);
    // The info panel is given the controls first; the sync after it then fills them from the
    // panel's record.
    mLoupe->infoNavigator()->setUserMetadataControls(mRating, mLikeDislike, mColorButton);
    syncUserMetadataControls();
    if (!isDisplaySettingsHidden()) setListExpandedQuietly(settings()->displaySettingsExpanded());
    // The resize product shows no display settings. If the list was already marked hidden before
    // the loupe existed, hiding the widget is enough; otherwise hideList also takes its height off
    // the pane.
    if (mEnvironment.resizeProduct) {
        if (mHidden)
            mLoupe->setDisplaySettingsVisible(false);
        else
            hideList();
    }
    mLoupe->setComingSoonVisible(true);
}

// Copies rating, like state and colour label from the info panel to the controls, so it has to
// follow each load into the panel. It does nothing until setupBody has made the controls.
void SXNavigator::syncUserMetadataControls() {
    TessolInfoNavigator* info = mLoupe ? mLoupe->infoNavigator() : nullptr;
    if (!info || !mRating) return;
    // With signals blocked, showing a loaded value is not reported as an edit by the user.
    const QSignalBlocker ratingBlock(mRating);
    const QSignalBlocker likeBlock(mLikeDislike);
    const QSignalBlocker colorBlock(mColorButton);
    // A rejected photo (-1) shows no stars.
    mRating->setRating(std::max(0, info->userRating()));
    mLikeDislike->setState(BrowserItemUserFlag(info->likeDislike())); // 0 none, 1 disliked, 2 liked
    const QColor label = TessolInfoNavigator::labelColor(info->colorLabel());
    // Checked and unchecked get the same colour, so the button shows the label in either state.
    mColorButton->setCheckedColor(label);
    mColorButton->setUncheckedColor(label);
    mColorButton->update();
}

// Folds or unfolds the list without storing it as the user's choice. The change signal still
// arrives and the height is still adjusted; mSuppress holds back the write to the settings. This
// relies on the slot running inside the call, as it does for a direct connection.
void SXNavigator::setListExpandedQuietly(bool expanded) {
    if (!mLoupe) return;
    mSuppress = true;
    mLoupe->setDisplaySettingsExpanded(expanded);
    mSuppress = false;
}

// Folds first, so the height measured next is that of the folded list, and measures before the
// list is made invisible. That height is kept so that showing the list adds back the same amount.
// Callers make sure that the loupe exists.
void SXNavigator::hideList() {
    setListExpandedQuietly(false);
    mHiddenHeight = mLoupe->displaySettingsViewHeight();
    mHidden = true;
    mLoupe->setDisplaySettingsVisible(false);
    autoResizeHeightIncrement(-mHiddenHeight);
}

void SXNavigator::setDisplaySettingsHidden(bool hidden) {
    // In the resize product a request to show the list is turned into a request to hide it.
    if (mEnvironment.resizeProduct) hidden = true;
    // With no loupe yet there is no height to change, so just the flag is kept for later.
    if (!mLoupe) {
        mHidden = hidden;
        return;
    }
    // The test of mHidden keeps a repeated hide from taking the height off twice.
    if (hidden && !mHidden) {
        hideList();
    } else if (hidden) {
        if (mEnvironment.resizeProduct) mLoupe->setDisplaySettingsVisible(false);
    } else if (mHidden) {
        mLoupe->setDisplaySettingsVisible(true);
        // Gives back what hideList took. The list returns folded, because hideList folded it and
        // the tab slots leave a hidden list alone.
        autoResizeHeightIncrement(mHiddenHeight);
        mHiddenHeight = 0;
        mHidden = false;
    }
}

// Switches the loupe's tab without storing the choice, unlike onNavigatorSelected.
void SXNavigator::selectNavigator() {
    if (mLoupe) mLoupe->select(kTessolLoupeTabNavigator);
}

// Shared path of the tabs other than Info. The choice is stored before the loupe is checked, so it
// is remembered even when there is no body to switch.
void SXNavigator::switchTab(int tab) {
    const int group = currentModeGroup();
    // Only a module's own choice is remembered.
    if (group != 0) settings()->setModeType(group, tab);
    if (!mLoupe) return;
    mLoupe->select(tab);
    // These tabs fold the display settings quietly, which leaves the stored fold state intact for
    // onInfoSelected to restore.
    if (!mHidden) setListExpandedQuietly(false);
}

void SXNavigator::onNavigatorSelected() {
    switchTab(kTessolLoupeTabNavigator);
}
void SXNavigator::onHistorySelected() {
    switchTab(kTessolLoupeTabHistory);
}
void SXNavigator::onHistogramSelected() {
    switchTab(kTessolLoupeTabHistogram);
}
// Revert is an action and not a tab, so nothing is stored and the current tab stays.
void SXNavigator::onHistoryRevertSelected() {
    if (mLoupe) mLoupe->revertHistory();
}

// Does not go through switchTab, because the Info tab brings back the stored fold state of the
// display settings where the other tabs fold them.
void SXNavigator::onInfoSelected() {
    const int group = currentModeGroup();
    if (group != 0) settings()->setModeType(group, kTessolLoupeTabInfo);
    if (!mLoupe) return;
    if (!mHidden) setListExpandedQuietly(settings()->displaySettingsExpanded());
    mLoupe->select(kTessolLoupeTabInfo);
}

void SXNavigator::onExpandedChanged(bool expanded) {
    if (!mSuppress) settings()->setNavigatorPaneExpanded(expanded);
}

// A non-zero mDisplaySettingsHeight means that the list's height is already counted. With a best
// height of 120, the first unfold adds 120, a second one adds nothing, and the fold takes 120 off
// again.
void SXNavigator::onDisplaySettingsExpandedChanged(bool expanded) {
    if (expanded && mDisplaySettingsHeight == 0) {
        mDisplaySettingsHeight = mLoupe ? mLoupe->infoBestHeight() : 0;
        autoResizeHeightIncrement(mDisplaySettingsHeight);
    } else if (!expanded && mDisplaySettingsHeight != 0) {
        // Subtracts the remembered height and does not ask the loupe again, since the best height
        // may have changed while the list was open.
        autoResizeHeightIncrement(-mDisplaySettingsHeight);
        mDisplaySettingsHeight = 0;
    }
    if (!mSuppress) settings()->setDisplaySettingsExpanded(expanded);
}

// Without a callback the choice has no effect, and this is logged the first time it happens.
void SXNavigator::onDisplaySettingChosen(const QString& path) {
    if (mEnvironment.editDisplaySetting) {
        mEnvironment.editDisplaySetting(path);
        return;
    }
    static bool reported = false;
    if (!reported) {
        reported = true;
        VXLogWithParams(kVXLogError, "SXNavigator", kVXErrNotSupported,
                        "Switching to the module of a display setting is not available");
    }
}

// Passes the state on as the signal that setupNavigator connects to the environment's clipping
// callback.
void SXNavigator::onEnableClippingMask(bool on) {
    emit enableClippingMask(on);
}

// ============================================================================
// SXNavigatorCtrlr
// ============================================================================

SXNavigatorCtrlr::SXNavigatorCtrlr(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("navigatorCtrlr"));
}

// Builds the pane once; a repeated call returns success and keeps what exists. A missing panel
// column is an error and leaves the controller without a pane, which the other methods check for.
VXResult SXNavigatorCtrlr::setupNavigator(TessolPanes* panes, VXCoreViewController* viewController,
                                          VXCoreViewController* navigatorController) {
    if (!panes) return VX_LOG_EVENT(kVXErrNullObject);
    if (mPane) return kVXNoErr;
    if (!mHasEnvironment) mEnvironment = SXNavigatorEnvironment::fromApplication();
    mPanes = panes;
    QWidget* window = panes->window();
    mPane = new TessolNavigatorLoupePane(window);
    mNavigator = new SXNavigator(mEnvironment, window);
    mNavigator->setGeometry(mPane->geometry());
    mNavigator->setHeader(mPane->header());

    // Header clicks go to the navigator's slots. The navigatorSelected connection further down
    // runs the other way, so that the header follows when the loupe itself picks the navigator
    // tab.
    connect(mPane, &TessolNavigatorLoupePane::navigatorSelected, mNavigator,
            &SXNavigator::onNavigatorSelected);
    connect(mPane, &TessolNavigatorLoupePane::historySelected, mNavigator, &SXNavigator::onHistorySelected);
    connect(mPane, &TessolNavigatorLoupePane::histogramSelected, mNavigator,
            &SXNavigator::onHistogramSelected);
    connect(mPane, &TessolNavigatorLoupePane::infoSelected, mNavigator, &SXNavigator::onInfoSelected);
    connect(mPane, &TessolNavigatorLoupePane::historyRevertSelected, mNavigator,
            &SXNavigator::onHistoryRevertSelected);
    connect(mNavigator, &SXNavigator::navigatorSelected, mPane, &TessolNavigatorLoupePane::selectNavigator);
    // Stores the fold under a second key; SXNavigator::onExpandedChanged writes the first one.
    connect(mNavigator, &TessolPaneControlsWidget::expandedChanged, this,
            [](bool expanded) { settings()->setShowNavigatorPane(expanded); });

    mPane->setControlsWidget(mNavigator);
    // The pane starts disabled and waits for setEnabled.
    mNavigator->setEnabled(false);
    panes->addPane(mPane);
    // Both keys take every fold and unfold; before the first one a new
    // user's pane is open (the fold is seen: the body goes under the tabs).
    mNavigator->setExpanded(settings()->navigatorPaneExpanded() || settings()->showNavigatorPane());

    // The callback is copied into the lambda, so the connection does not depend on mEnvironment
    // later. Without a callback no connection is made.
    if (mEnvironment.showClippingView)
        connect(mNavigator, &SXNavigator::enableClippingMask, this,
                [f = mEnvironment.showClippingView](bool on) { f(on); });
    if (mEnvironment.startedByImageEditor) mPane->header()->button(kTessolLoupeTabInfo)->hide();
    mNavigatorView = navigatorController;
    mNavigator->setupBody(viewController, navigatorController);
    // Has to follow setupBody, because the loupe that sends the signal is created there.
    if (mEnvironment.zoomView)
        connect(mNavigator->loupe(), &TessolNavigatorLoupeControlsWidget::zoomRequested, this,
                [f = mEnvironment.zoomView](bool fit) { f(fit); });
    return kVXNoErr;
}

// An invalid key empties the panel, so details of the previous photo do not stay on screen.
void SXNavigatorCtrlr::loadInfo(const VXExploreKey& key) {
    if (!mNavigator || !mNavigator->loupe()) return;
    TessolInfoNavigator* panel = mNavigator->loupe()->infoNavigator();
    if (key.isValid()) {
        SXInfoNavigator::loadInfo(key, panel);
        // Comes after the load, because the controls are filled from what the panel now holds.
        mNavigator->syncUserMetadataControls();
        return;
    }
    // No photo: an empty record and the default settings.
    panel->clear();
    SXInfoNavigator::fillFileInfo(SXInfoNavigatorRecord(), panel);
    SXInfoNavigator::setSettingsModel(nullptr, panel);
    mNavigator->syncUserMetadataControls();
}

void SXNavigatorCtrlr::loadSelectionInfo(const QList<VXExploreKey>& keys) {
    if (keys.size() < 2) {
        // For an empty list, value(0) returns a default-constructed key instead of reading out of
        // range, so none and one selected share the single-photo path.
        loadInfo(keys.value(0));
        return;
    }
    if (!mNavigator || !mNavigator->loupe()) return;
    SXInfoNavigator::loadSelectionInfo(keys, mNavigator->loupe()->infoNavigator());
    mNavigator->syncUserMetadataControls();
}

void SXNavigatorCtrlr::loadDocumentInfo(const QString& path, KMFDoc* document, QObject* settingsModel) {
    if (!mNavigator || !mNavigator->loupe()) return;
    VXDocRef doc = document ? document->document() : nullptr;
    if (!doc) {
        // A module that names only a file: its name and size on disk.
        const QFileInfo file(path);
        // For a folder or a missing file the size is left empty and just the name is shown.
        mNavigator->loupe()->setFileInfo(
            file.fileName(), file.isFile() ? SXImportPresetCmd::formatMegabytes(file.size()) : QString());
        return;
    }
    // The cast gives null when the settings object is no item model, or is null itself.
    SXInfoNavigator::loadDocumentInfo(path, doc, qobject_cast<QAbstractItemModel*>(settingsModel),
                                      mNavigator->loupe()->infoNavigator(), false);
    mNavigator->syncUserMetadataControls();
}

void SXNavigatorCtrlr::toggleExpanded() {
    if (mNavigator) mNavigator->toggleExpanded();
}

void SXNavigatorCtrlr::setZoomButtonsEnabled(bool enabled) {
    if (mNavigator && mNavigator->loupe()) mNavigator->loupe()->setZoomButtonsEnabled(enabled);
}

// The revert button sits in the header and the history in the loupe, so both are switched
// together.
void SXNavigatorCtrlr::setHistoryEnabled(bool enabled) {
    if (!mPane || !mNavigator || !mNavigator->loupe()) return;
    mPane->header()->historyRevertButton()->setEnabled(enabled);
    mNavigator->loupe()->setHistoryEnabled(enabled);
}

// The revert button has to be updated after each change to the History button.
void SXNavigatorCtrlr::showHistoryButton(bool show) {
    if (!mPane) return;
    mPane->header()->button(kTessolLoupeTabHistory)->setVisible(show);
    followHistoryButton();
}

void SXNavigatorCtrlr::followHistoryButton() {
    // Revert undoes the history the History tab lists: without that tab
    // (browse, the resize module) there is nothing it could revert.
    TessolNavigatorLoupeHeader* header = mPane ? mPane->header() : nullptr;
    // isHidden tells whether the button itself was hidden. isVisible would also be false while the
    // window is not shown yet, and revert would then vanish during setup.
    if (header)
        header->historyRevertButton()->setVisible(!header->button(kTessolLoupeTabHistory)->isHidden());
}

void SXNavigatorCtrlr::setDisplaySettingsHidden(bool hidden) {
    if (mNavigator) mNavigator->setDisplaySettingsHidden(hidden);
}

void SXNavigatorCtrlr::setUndoStack(QUndoStack* stack) {
    if (mNavigator && mNavigator->loupe()) mNavigator->loupe()->setUndoStack(stack);
}

// The body and the header buttons are switched separately, because the header belongs to the pane
// and not to the navigator.
void SXNavigatorCtrlr::setEnabled(bool enabled) {
    if (mNavigator) mNavigator->setEnabled(enabled);
    if (mPane) mPane->header()->setButtonsEnabled(enabled);
}

// Restores the tab stored for a mode group. Group 0 means the current module's group, and if there
// is none either, group 1 is used.
void SXNavigatorCtrlr::selectStoredTab(int group) {
    if (!mNavigator || !mPane) return;
    if (group == 0) group = mNavigator->currentModeGroup();
    if (group == 0) group = 1;
    const int tab = settings()->modeType(group);
    if (!mEnvironment.suiteOrResizeProduct) showUserMetadataWidgets(false);
    // A stored 0 stands for no choice, so the tab shown now stays.
    if (tab == 0) return;
    mPane->header()->selectTab(tab);
    // The header is set first, then the slot switches the loupe and stores the tab again under the
    // current mode group. A value outside the four tabs reaches no slot.
    switch (tab) {
    case kTessolLoupeTabNavigator:
        mNavigator->onNavigatorSelected();
        break;
    case kTessolLoupeTabHistogram:
        mNavigator->onHistogramSelected();
        break;
    case kTessolLoupeTabInfo:
        mNavigator->onInfoSelected();
        break;
    case kTessolLoupeTabHistory:
        mNavigator->onHistorySelected();
        break;
    default:
        break;
    }
}

void SXNavigatorCtrlr::setInfoOnly(bool on) {
    if (!mNavigator || !mPane) return;
    // The navigator's own view shows through the profile of the monitor
    // the window is on.
    QString monitor;
    // If the profile cannot be read, the view keeps the one it had.
    if (mNavigatorView && SXUtils::getMonitorColorProfile(mPane->window(), &monitor) == kVXNoErr)
        mNavigatorView->setDisplayProfileName(monitor);
    setEnabled(true);
    TessolNavigatorLoupeHeader* header = mPane->header();
    // History stays hidden in both modes; showHistoryButton brings it back.
    header->button(kTessolLoupeTabHistory)->hide();
    followHistoryButton();
    header->button(kTessolLoupeTabNavigator)->setVisible(!on);
    header->button(kTessolLoupeTabHistogram)->setVisible(!on);
    // Switching the mode off brings the buttons back but selects no tab; selectStoredTab does
    // that.
    if (on) {
        // The forced info tab must not overwrite the ordinary group's
        // choice.
        const int remembered = settings()->modeType(1);
        header->selectTab(kTessolLoupeTabInfo);
        // This slot also stores the tab under the current group, so the remembered value is
        // written back after it and not before.
        mNavigator->onInfoSelected();
        settings()->setModeType(1, remembered);
    }
}

// Leaves the header buttons as setInfoOnly(false) does, but without enabling the pane or updating
// the monitor profile.
void SXNavigatorCtrlr::showEditButtons() {
    if (!mPane) return;
    TessolNavigatorLoupeHeader* header = mPane->header();
    header->button(kTessolLoupeTabNavigator)->show();
    header->button(kTessolLoupeTabHistogram)->show();
    header->button(kTessolLoupeTabHistory)->hide();
    followHistoryButton();
}

void SXNavigatorCtrlr::showUserMetadataWidgets(bool show) {
    if (mNavigator && mNavigator->loupe()) mNavigator->loupe()->showUserMetadataWidgets(show);
}

#include "moc_sxnavigator.cpp"
