#pragma once
// The navigator (loupe) pane of the panes column: a header of tab buttons
// (navigator, histogram, info, history, and the history's revert button)
// over one body, the loupe controls widget, whose views the tabs switch:
// the navigator's small overview of the photo with its zoom buttons, the
// history of an undo stack, the histogram, and the info view (file
// information, user metadata, and a collapsible list of the photo's display
// settings).
//
// Tab numbers: 1 navigator, 3 histogram, 4 info, 5 history. GUI thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

#include "vx/widgets/TessolPanes.h"

class QAbstractButton;
class QLabel;
class QStackedWidget;
class QResizeEvent;
class QToolButton;
class TessolWrapRows;
class QUndoStack;
class TessolHistogramView;
class TessolInfoNavigator;
class QTimer;
class QUndoView;
class VXCoreViewController;

enum : int {
    kTessolLoupeTabNavigator = 1,
    kTessolLoupeTabHistogram = 3,
    kTessolLoupeTabInfo = 4,
    kTessolLoupeTabHistory = 5,
};

class TessolNavigatorLoupeHeader : public QWidget {
    Q_OBJECT
public:
    explicit TessolNavigatorLoupeHeader(QWidget* parent = nullptr);
    ~TessolNavigatorLoupeHeader() override;
    // The rows its buttons stand on (more than one where a language's words
    // do not fit one).
    int rowCount() const;
    // Checks the tab's button without telling anyone; 0 and unknown tabs
    // change nothing.
    void selectTab(int tab);
    int currentTab() const;
    void setButtonsEnabled(bool enabled);
    QToolButton* button(int tab) const;
    QToolButton* historyRevertButton() const { return mRevert; }

signals:
    // The user clicked a tab's button.
    void tabClicked(int tab);
    void historyRevertClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QToolButton* mButtons[4];
    QToolButton* mRevert;
    std::unique_ptr<TessolWrapRows> mRows;
};

// The loupe's body: the four views in a stack.
class TessolNavigatorLoupeControlsWidget : public QWidget {
    Q_OBJECT
public:
    explicit TessolNavigatorLoupeControlsWidget(QWidget* parent = nullptr);
    // The main view's controller and the navigator's own (borrowed).
    void initialize(VXCoreViewController* viewController, VXCoreViewController* navigatorController);
    VXCoreViewController* navigatorController() const { return mNavigator; }

    void select(int tab);
    int currentTab() const { return mTab; }
    // The page of the current tab.
    QWidget* currentPage() const;
    void setZoomButtonsEnabled(bool enabled);
    bool zoomButtonsEnabled() const;

    // History.
    void setUndoStack(QUndoStack* stack);
    QUndoStack* undoStack() const;
    void setHistoryEnabled(bool enabled);
    // Back to the state before the first command of the stack.
    void revertHistory();

    // The histogram of the main view's picture, counted again a moment
    // after the picture changes while the histogram is shown, and when it
    // is selected.
    TessolHistogramView* histogramView() const { return mHistogram; }

    // Info view: the info panel, which the application fills.
    TessolInfoNavigator* infoNavigator() const { return mInfoNavigator; }
    // The file name and its size line only (the rest of the panel emptied).
    void setFileInfo(const QString& name, const QString& details);
    QString fileName() const;
    void showUserMetadataWidgets(bool show);
    bool userMetadataWidgetsShown() const;
    // The display-settings list: its names, its expansion (emits
    // displaySettingsExpandedChanged on a change), whether it is shown at
    // all, the height of its view and the best height of the info view with
    // the list open.
    void setDisplaySettings(const QStringList& names);
    QStringList displaySettings() const;
    void setDisplaySettingsExpanded(bool expanded);
    bool isDisplaySettingsExpanded() const { return mExpanded; }
    void setDisplaySettingsVisible(bool visible);
    bool isDisplaySettingsVisible() const { return mListVisible; }
    int displaySettingsViewHeight() const;
    int infoBestHeight() const;
    void setComingSoonVisible(bool visible);
    bool isComingSoonVisible() const { return mComingSoon; }
    // The info page's button that opens and closes the list.
    QToolButton* displaySettingsToggle() const { return mListToggle; }

    // Called once as the application quits (the views keep no GPU state).
    static void shutdownAppQuit() {}

signals:
    void navigatorSelected();
    void displaySettingsExpandedChanged(bool expanded);
    // A display setting was chosen (double-clicked) in the list: its path
    // "<group>/<filter>" when the row names them (the roles Qt::UserRole + 1
    // and Qt::UserRole), else its text.
    void displaySettingChosen(const QString& path);
    void enableClippingMask(bool on);
    // The Fit (true) or 100% (false) button was clicked.
    void zoomRequested(bool fit);

private:
    void fitStackToPage();
    void refreshHistogram();

    QStackedWidget* mStack;
    QWidget* mNavigatorPage;
    QWidget* mZoomButtons;
    QUndoView* mHistory;
    TessolHistogramView* mHistogram;
    QTimer* mHistogramTimer;
    QMetaObject::Connection mImageChanged;
    QWidget* mInfo;
    TessolInfoNavigator* mInfoNavigator;
    QToolButton* mListToggle;
    QLabel* mComingSoonLabel;
    VXCoreViewController* mView = nullptr;      // borrowed
    VXCoreViewController* mNavigator = nullptr; // borrowed
    int mTab = kTessolLoupeTabInfo;
    bool mExpanded = false;
    bool mListVisible = true;
    bool mComingSoon = false;
};

// The pane in the column: the header over the body, which a controls
// widget of the application fills.
class TessolNavigatorLoupePane : public TessolPaneBase {
    Q_OBJECT
public:
    explicit TessolNavigatorLoupePane(QWidget* parent = nullptr);
    TessolNavigatorLoupeHeader* header() const { return mHeader; }
    // Takes the body (reparented under the header).
    void setControlsWidget(QWidget* controls);
    QWidget* controlsWidget() const { return mControls; }

public slots:
    void selectNavigator();

signals:
    void navigatorSelected();
    void historySelected();
    void histogramSelected();
    void infoSelected();
    void historyRevertSelected();

private:
    TessolNavigatorLoupeHeader* mHeader;
    QPointer<QWidget> mControls;
};
