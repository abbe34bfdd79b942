#pragma once
// The navigator pane of the main window's panes column, one for the whole
// application: SXNavigator is the pane's body (the loupe controls widget
// with its navigator, histogram, info and history views), and
// SXNavigatorCtrlr builds it and lets the modules drive it
// (KMFNavigatorCtrlr).
//
// Each mode group remembers its own tab in the settings: 1 the ordinary
// case (NavigatorModeType, default info), 2 while the edit module is current
// (ProcessNavigatorModeType, default navigator), 3 while an image editor's
// hand-off is open (ProcessPhotoshopModeType, default navigator). The
// expansion of the pane and of the info view's display-settings list are
// kept too (NavigatorPaneExpanded, DisplaySettingsExpanded). In the resize
// product the display-settings list is hidden for good.
//
// GUI thread only.

#include <QObject>
#include <QPointer>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"
#include "vx/widgets/TessolNavigatorLoupe.h"
#include "vx/widgets/TessolPanes.h"

class TessolColorButton;
class TessolLikeDislikeWidget;
class TessolRatingWidget;
class VXCoreViewController;

// What the navigator asks of the application; the defaults come from the
// plug-in manager, the host configuration and the launch.
struct SXNavigatorEnvironment {
    // The current mode group (1 to 3), 0 while no module is current.
    std::function<int()> modeGroup;
    bool resizeProduct = false;
    bool suiteOrResizeProduct = true;
    // Started by an image editor as its plug-in: the info tab is hidden.
    bool startedByImageEditor = false;
    // Tells the current module to show or hide its clipping view.
    std::function<void(bool)> showClippingView;
    // Tells the current module to fit its view (true) or show it at
    // actual pixels (false).
    std::function<void(bool)> zoomView;
    // Switches to the module that edits a display setting; the path is
    // "<group>/<filter>" (the edit module's persona of the group).
    std::function<void(const QString&)> editDisplaySetting;

    static SXNavigatorEnvironment fromApplication();
};

class SXNavigator : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    SXNavigator(const SXNavigatorEnvironment& environment, QWidget* parent);

    void setHeader(TessolNavigatorLoupeHeader* header) { mHeader = header; }
    TessolNavigatorLoupeHeader* header() const { return mHeader; }
    // Builds the body once.
    void setupBody(VXCoreViewController* viewController, VXCoreViewController* navigatorController);
    TessolNavigatorLoupeControlsWidget* loupe() const { return mLoupe; }
    // The info view's rating, like/dislike and colour-label controls (made
    // with the body; null before). Browse binds them to its selection; the
    // navigator only shows the values of the photo the info view shows.
    TessolRatingWidget* ratingWidget() const { return mRating; }
    TessolLikeDislikeWidget* likeDislikeWidget() const { return mLikeDislike; }
    TessolColorButton* colorButton() const { return mColorButton; }
    // The controls show what the info view holds (quietly).
    void syncUserMetadataControls();

    void toggleExpanded() { setExpanded(!isExpanded()); }
    // Grows (or with a negative value shrinks) the pane's height.
    void autoResizeHeightIncrement(int delta);
    int paneHeight() const { return mPaneHeight; }
    void setDisplaySettingsHidden(bool hidden);
    bool isDisplaySettingsHidden() const { return mHiddenHeight != 0 || mHidden; }
    int currentModeGroup() const;
    const SXNavigatorEnvironment& environment() const { return mEnvironment; }

signals:
    void navigatorSelected();
    void enableClippingMask(bool on);

public slots:
    void selectNavigator();
    void onNavigatorSelected();
    void onHistorySelected();
    void onHistogramSelected();
    void onHistoryRevertSelected();
    void onInfoSelected();
    void onExpandedChanged(bool expanded);
    void onDisplaySettingsExpandedChanged(bool expanded);
    void onDisplaySettingChosen(const QString& path);
    void onEnableClippingMask(bool on);

private:
    void switchTab(int tab);
    // Changes the list's expansion without keeping it in the settings.
    void setListExpandedQuietly(bool expanded);
    void hideList();

    SXNavigatorEnvironment mEnvironment;
    QPointer<TessolNavigatorLoupeHeader> mHeader;
    int mDisplaySettingsHeight = 0;
    bool mSuppress = false;
    int mHiddenHeight = 0;
    bool mHidden = false;
    int mPaneHeight = 0;
    TessolNavigatorLoupeControlsWidget* mLoupe = nullptr;
    TessolRatingWidget* mRating = nullptr;
    TessolLikeDislikeWidget* mLikeDislike = nullptr;
    TessolColorButton* mColorButton = nullptr;
};

class SXNavigatorCtrlr : public QObject, public KMFNavigatorCtrlr {
    Q_OBJECT
public:
    explicit SXNavigatorCtrlr(QObject* parent = nullptr);

    // Before setupNavigator; without it the application's answers apply.
    void setEnvironment(const SXNavigatorEnvironment& environment) {
        mEnvironment = environment;
        mHasEnvironment = true;
    }
    // Builds the pane (parent: the panes column's window) into the column.
    VXResult setupNavigator(TessolPanes* panes, VXCoreViewController* viewController,
                            VXCoreViewController* navigatorController);
    SXNavigator* navigator() const { return mNavigator; }
    TessolNavigatorLoupePane* pane() const { return mPane; }

    void loadInfo(const VXExploreKey& key) override;
    void loadSelectionInfo(const QList<VXExploreKey>& keys) override;
    void loadDocumentInfo(const QString& path, KMFDoc* document, QObject* settingsModel) override;
    void toggleExpanded() override;
    void setZoomButtonsEnabled(bool enabled) override;
    void setHistoryEnabled(bool enabled) override;
    void showHistoryButton(bool show) override;
    void setDisplaySettingsHidden(bool hidden) override;
    void setUndoStack(QUndoStack* stack) override;
    void setEnabled(bool enabled) override;
    void selectStoredTab(int group) override;
    void setInfoOnly(bool on) override;
    void showEditButtons() override;
    TessolRatingWidget* ratingWidget() override { return mNavigator ? mNavigator->ratingWidget() : nullptr; }
    TessolLikeDislikeWidget* likeDislikeWidget() override {
        return mNavigator ? mNavigator->likeDislikeWidget() : nullptr;
    }
    TessolColorButton* colorButton() override { return mNavigator ? mNavigator->colorButton() : nullptr; }
    void showUserMetadataWidgets(bool show) override;

    // The names the application's other parts call.
    void setNavigatorEnabled(bool enabled) { setEnabled(enabled); }
    void selectModeTab(int group) { selectStoredTab(group); }
    void selectModuleTab(int group) { selectStoredTab(group); }

private:
    // The header's Revert shows exactly while its History tab does.
    void followHistoryButton();

    SXNavigatorEnvironment mEnvironment;
    bool mHasEnvironment = false;
    QPointer<SXNavigator> mNavigator;
    QPointer<TessolPanes> mPanes;
    QPointer<TessolNavigatorLoupePane> mPane;
    QPointer<VXCoreViewController> mNavigatorView;
};
