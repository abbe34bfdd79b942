/*
 * Builds a tabbed pane from a row of four exclusive tab buttons with a Revert button, a body that
 * stacks one page per tab, and a pane that puts the row above whatever body it is given. The tab
 * constants tie the parts together: they are the button ids, the value the header sends on a click
 * and the argument of the body's select(). A click leaves the pane as one signal per tab; the pane
 * does not call select() itself, so the page changes only when a listener does so. Revert travels
 * out the same way, and revertHistory() is what rewinds the undo stack.
 */
#include "vx/widgets/TessolNavigatorLoupe.h"

#include <memory>

#include "vx/widgets/TessolWrapRows.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QUndoView>
#include <QVBoxLayout>

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/widgets/TessolHistogramView.h"
#include "vx/widgets/TessolInfoNavigator.h"
#include "vx/widgets/TessolPanes.h"

namespace {

// Header buttons in their order, with the tab each selects.
const int kTabs[4] = {kTessolLoupeTabNavigator, kTessolLoupeTabHistogram, kTessolLoupeTabInfo,
                      kTessolLoupeTabHistory};

// Reverse lookup in kTabs. A tab that is not in the table gives -1, so the result must be checked
// before it indexes mButtons; only the constructor skips that, with a constant that is in the
// table.
int slotOf(int tab) {
    for (int i = 0; i < 4; ++i)
        if (kTabs[i] == tab) return i;
    return -1;
}

} // namespace

// ============================================================================
// Header
// ============================================================================

TessolNavigatorLoupeHeader::TessolNavigatorLoupeHeader(QWidget* parent) : QWidget(parent) {
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    mRows = std::make_unique<TessolWrapRows>(rows, TessolWrapRows::Align::kLeft, 2);
    const char* const names[4] = {QT_TR_NOOP("Navigator"), QT_TR_NOOP("Histogram"), QT_TR_NOOP("Info"),
                                  QT_TR_NOOP("History")};
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        mButtons[i] = new QToolButton(this);
        // QT_TR_NOOP only marks the words for translation; the lookup itself happens here, at run
        // time.
        mButtons[i]->setText(tr(names[i]));
        mButtons[i]->setCheckable(true);
        mButtons[i]->setAutoRaise(true);
        // Made from the untranslated word, so "Navigator" gives "navigatorButton" in every
        // language and lookups by object name keep working.
        mButtons[i]->setObjectName(QString::fromLatin1(names[i]).toLower() + QStringLiteral("Button"));
        // With the tab constant as its id, the group's idClicked carries the tab directly and
        // needs no mapping from position to tab.
        group->addButton(mButtons[i], kTabs[i]);
    }
    mRevert = new QToolButton(this);
    mRevert->setText(tr("Revert"));
    mRevert->setObjectName(QStringLiteral("historyRevertButton"));
    mRevert->setAutoRaise(true);
    // The tabs at the left, Revert at the right; where a language's words
    // do not fit one row (German, Russian), more rows.
    mRows->setControls({mButtons[0], mButtons[1], mButtons[2], mButtons[3], mRevert}, 1);
    // The widget has no real width yet, so the first pass works with the largest one;
    // resizeEvent() repeats it with the true width.
    mRows->reflow(this, QWIDGETSIZE_MAX);
    connect(group, &QButtonGroup::idClicked, this, &TessolNavigatorLoupeHeader::tabClicked);
    connect(mRevert, &QToolButton::clicked, this, &TessolNavigatorLoupeHeader::historyRevertClicked);
    // Matches the page the body starts on. idClicked reports clicks and not setChecked(), so no
    // tabClicked goes out here.
    mButtons[slotOf(kTessolLoupeTabInfo)]->setChecked(true);
}

// Defaulted here, where TessolWrapRows is a complete type, because the unique_ptr needs that to
// delete it.
TessolNavigatorLoupeHeader::~TessolNavigatorLoupeHeader() = default;

int TessolNavigatorLoupeHeader::rowCount() const {
    return mRows->rowCount();
}

void TessolNavigatorLoupeHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The 8 is the left and right layout margin set in the constructor, 4 + 4, which
    // contentsRect() does not subtract: a header 200 wide leaves 192 for the buttons. Change both
    // places together, and event() too.
    mRows->reflow(this, contentsRect().width() - 8);
}

bool TessolNavigatorLoupeHeader::event(QEvent* event) {
    // The buttons can need more or less room without any resize, for instance after a font change,
    // so the rows are worked out again for the present width. The base class goes first and its
    // answer is the one returned.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange)
        mRows->reflow(this, contentsRect().width() - 8);
    return handled;
}

// Moves the check mark only: the exclusive group unchecks the former button and no tabClicked
// follows, so a caller can mirror a page change here without starting another. An unknown tab
// leaves the selection alone.
void TessolNavigatorLoupeHeader::selectTab(int tab) {
    const int slot = slotOf(tab);
    if (slot >= 0) mButtons[slot]->setChecked(true);
}

int TessolNavigatorLoupeHeader::currentTab() const {
    for (int i = 0; i < 4; ++i)
        if (mButtons[i]->isChecked()) return kTabs[i];
    // Not reached after construction: an exclusive group refuses to uncheck its checked button, so
    // one of the four stays checked.
    return 0;
}

void TessolNavigatorLoupeHeader::setButtonsEnabled(bool enabled) {
    for (QToolButton* b : mButtons)
        b->setEnabled(enabled);
    mRevert->setEnabled(enabled);
}

QToolButton* TessolNavigatorLoupeHeader::button(int tab) const {
    const int slot = slotOf(tab);
    return slot >= 0 ? mButtons[slot] : nullptr;
}

// ============================================================================
// Body
// ============================================================================

TessolNavigatorLoupeControlsWidget::TessolNavigatorLoupeControlsWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Pages are chosen by pointer and never by index, so the order in which they are added has no
    // effect.
    mStack = new QStackedWidget(this);
    layout->addWidget(mStack);

    mNavigatorPage = new QWidget(mStack);
    auto* nav = new QVBoxLayout(mNavigatorPage);
    nav->setContentsMargins(0, 0, 0, 0);
    mZoomButtons = new QWidget(mNavigatorPage);
    auto* zoom = new QHBoxLayout(mZoomButtons);
    zoom->setContentsMargins(0, 0, 0, 0);
    for (const char* text : {QT_TR_NOOP("Fit"), QT_TR_NOOP("100%"), QT_TR_NOOP("Clipping")}) {
        auto* b = new QToolButton(mZoomButtons);
        b->setText(tr(text));
        zoom->addWidget(b);
        // Compares the source word and not the translated label, so the branch is the same in
        // every language. Clipping is an on/off state and passes on its toggled value; the other
        // two are plain clicks that differ only in the captured fit, true for Fit and false for
        // 100%.
        if (QLatin1String(text) == QLatin1String("Clipping")) {
            b->setCheckable(true);
            connect(b, &QToolButton::toggled, this, &TessolNavigatorLoupeControlsWidget::enableClippingMask);
        } else {
            const bool fit = QLatin1String(text) == QLatin1String("Fit");
            b->setObjectName(fit ? QStringLiteral("navigatorFitButton")
                                 : QStringLiteral("navigatorActualButton"));
            connect(b, &QToolButton::clicked, this, [this, fit] { emit zoomRequested(fit); });
        }
    }
    nav->addWidget(mZoomButtons);
    mStack->addWidget(mNavigatorPage);

    mHistory = new QUndoView(mStack);
    mStack->addWidget(mHistory);
    mHistogram = new TessolHistogramView(mStack);
    mStack->addWidget(mHistogram);
    // A drag or a slider changes the picture many times a second: count
    // once it has rested a moment.
    mHistogramTimer = new QTimer(this);
    mHistogramTimer->setSingleShot(true);
    mHistogramTimer->setInterval(120);
    connect(mHistogramTimer, &QTimer::timeout, this, &TessolNavigatorLoupeControlsWidget::refreshHistogram);

    mInfo = new QWidget(mStack);
    auto* info = new QVBoxLayout(mInfo);
    info->setContentsMargins(0, 0, 0, 0);
    mInfoNavigator = new TessolInfoNavigator(mInfo);
    info->addWidget(mInfoNavigator);
    // The display settings are the info panel's settings list; the toggle
    // opens and closes it.
    mListToggle = new QToolButton(mInfoNavigator);
    mListToggle->setText(tr("Display Settings"));
    mListToggle->setCheckable(true);
    mListToggle->setAutoRaise(true);
    // The cast is unchecked: it relies on the info panel's layout being a QVBoxLayout.
    auto* panel = static_cast<QVBoxLayout*>(mInfoNavigator->layout());
    // Inserting at the list's own index pushes the list down by one, which puts the toggle
    // directly above it.
    panel->insertWidget(panel->indexOf(mInfoNavigator->settingsView()), mListToggle);
    // The view of announcements: this product announces nothing, so it is
    // an empty place that takes no room (a bare "Coming soon" promised the
    // user what nothing delivers).
    mComingSoonLabel = new QLabel(mInfo);
    mComingSoonLabel->setFixedHeight(0);
    mComingSoonLabel->setVisible(false);
    info->addWidget(mComingSoonLabel);
    mStack->addWidget(mInfo);
    mStack->setCurrentWidget(mInfo);
    // Has to come after the last addWidget(), since it sets the size policy of every page in the
    // stack.
    fitStackToPage();

    connect(mListToggle, &QToolButton::toggled, this,
            &TessolNavigatorLoupeControlsWidget::setDisplaySettingsExpanded);
    connect(mInfoNavigator->settingsView(), &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) {
                // A row that names its group and filter ("<group>/<filter>")
                // gives that path; any other its text.
                const QString group = index.data(Qt::UserRole + 1).toString();
                const QString filter = index.data(Qt::UserRole).toString();
                emit displaySettingChosen(group.isEmpty() ? index.data().toString()
                                                          : group + QLatin1Char('/') + filter);
            });
}

void TessolNavigatorLoupeControlsWidget::initialize(VXCoreViewController* viewController,
                                                    VXCoreViewController* navigatorController) {
    mView = viewController;
    // Makes repeated calls possible: the former controller's imageChanged is cut off first, so
    // only the latest one drives the histogram. On the first call there is no connection yet and
    // this does nothing.
    disconnect(mImageChanged);
    if (viewController)
        mImageChanged = connect(viewController, &VXCoreViewController::imageChanged, this, [this] {
            // Starting a running timer restarts it, so changes at 0, 50 and 100 ms lead to a
            // single count at 220 ms. Under the other tabs nothing is started, as select() counts
            // afresh when the histogram comes up.
            if (mTab == kTessolLoupeTabHistogram) mHistogramTimer->start();
        });
    if (mTab == kTessolLoupeTabHistogram) refreshHistogram();
    mNavigator = navigatorController;
    // A controller that already has a view keeps it, so a second call with the same controller
    // adds no second overview.
    if (navigatorController && !navigatorController->view()) {
        // The overview is the navigator controller's own view.
        auto* overview = new VXCoreView(mNavigatorPage);
        overview->setMinimumHeight(120);
        // Index 0 places the overview above the zoom buttons, which the constructor put in this
        // layout.
        static_cast<QVBoxLayout*>(mNavigatorPage->layout())->insertWidget(0, overview);
        navigatorController->setView(overview);
    }
}

// The stack is as tall as the page it shows: a tall info list on a page
// behind would otherwise leave an empty band under the navigator and take
// the room of the panels below.
void TessolNavigatorLoupeControlsWidget::fitStackToPage() {
    // A stacked layout takes the largest hint of its pages but counts an Ignored direction as 0.
    // With an info page of 400 and a navigator page of 150, showing the navigator gives 150 and
    // not 400. Call this after every change of page, or the new page stays Ignored and the old one
    // still sets the height.
    for (int i = 0; i < mStack->count(); ++i) {
        QWidget* page = mStack->widget(i);
        const QSizePolicy::Policy policy =
            page == mStack->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page->setSizePolicy(policy, policy);
    }
    mStack->updateGeometry();
}

void TessolNavigatorLoupeControlsWidget::select(int tab) {
    QWidget* page = tab == kTessolLoupeTabNavigator   ? mNavigatorPage
                    : tab == kTessolLoupeTabHistogram ? mHistogram
                    : tab == kTessolLoupeTabHistory   ? static_cast<QWidget*>(mHistory)
                    : tab == kTessolLoupeTabInfo      ? mInfo
                                                      : nullptr;
    // An unknown tab changes neither the page nor mTab, so the two stay in step.
    if (!page) return;
    mTab = tab;
    mStack->setCurrentWidget(page);
    fitStackToPage();
    if (tab == kTessolLoupeTabNavigator) emit navigatorSelected();
    // Catches up with pictures that changed while another page was showing, when the timer was not
    // started.
    if (tab == kTessolLoupeTabHistogram) refreshHistogram();
}

QWidget* TessolNavigatorLoupeControlsWidget::currentPage() const {
    return mStack->currentWidget();
}

void TessolNavigatorLoupeControlsWidget::refreshHistogram() {
    // A count that is still waiting would only repeat this one. Without a view controller the
    // histogram gets a null image.
    mHistogramTimer->stop();
    mHistogram->setImage(mView ? mView->image() : QImage());
}

void TessolNavigatorLoupeControlsWidget::setZoomButtonsEnabled(bool enabled) {
    mZoomButtons->setEnabled(enabled);
}
bool TessolNavigatorLoupeControlsWidget::zoomButtonsEnabled() const {
    return mZoomButtons->isEnabled();
}
void TessolNavigatorLoupeControlsWidget::setUndoStack(QUndoStack* stack) {
    mHistory->setStack(stack);
}
QUndoStack* TessolNavigatorLoupeControlsWidget::undoStack() const {
    return mHistory->stack();
}
void TessolNavigatorLoupeControlsWidget::setHistoryEnabled(bool enabled) {
    mHistory->setEnabled(enabled);
}
void TessolNavigatorLoupeControlsWidget::revertHistory() {
    // Index 0 undoes every command but leaves them on the stack, so they can be redone. Without a
    // stack nothing happens.
    if (QUndoStack* stack = mHistory->stack()) stack->setIndex(0);
}
void TessolNavigatorLoupeControlsWidget::setFileInfo(const QString& name, const QString& details) {
    // Clears first, so that the two values set next are the ones that stand. The details text goes
    // in through the file size setter, whatever it says.
    mInfoNavigator->clear();
    mInfoNavigator->setFileName(name);
    mInfoNavigator->setFileSize(details);
}
QString TessolNavigatorLoupeControlsWidget::fileName() const {
    return mInfoNavigator->fileName();
}
void TessolNavigatorLoupeControlsWidget::showUserMetadataWidgets(bool show) {
    mInfoNavigator->showUserMetadataWidgets(show);
}
bool TessolNavigatorLoupeControlsWidget::userMetadataWidgetsShown() const {
    return mInfoNavigator->userMetadataWidgetsShown();
}
void TessolNavigatorLoupeControlsWidget::setDisplaySettings(const QStringList& names) {
    // A model without a parent: the panel takes it over.
    mInfoNavigator->setPhotoSettingsModel(new QStringListModel(names));
}
QStringList TessolNavigatorLoupeControlsWidget::displaySettings() const {
    QStringList names;
    // Reads the names back from the panel's model instead of keeping a copy; without a model the
    // list is empty.
    if (const QAbstractItemModel* model = mInfoNavigator->photoSettingsModel())
        for (int i = 0; i < model->rowCount(); ++i)
            names << model->index(i, 0).data().toString();
    return names;
}
void TessolNavigatorLoupeControlsWidget::setDisplaySettingsExpanded(bool expanded) {
    // Serves both a click on the toggle and a call from code, and an unchanged state sends no
    // signal.
    if (expanded == mExpanded) return;
    mExpanded = expanded;
    {
        // After a call from code the toggle must follow the new state; blocking its signals keeps
        // toggled from calling back into this method.
        const QSignalBlocker block(mListToggle);
        mListToggle->setChecked(expanded);
    }
    // The list shows only when it is both expanded and allowed. Expanding it while it is not
    // allowed just records the state, and setDisplaySettingsVisible(true) then shows it open.
    mInfoNavigator->settingsView()->setVisible(expanded && mListVisible);
    emit displaySettingsExpandedChanged(expanded);
}
void TessolNavigatorLoupeControlsWidget::setDisplaySettingsVisible(bool visible) {
    // Leaves mExpanded alone, so hiding the settings and showing them again brings back the same
    // fold.
    mListVisible = visible;
    mListToggle->setVisible(visible);
    mInfoNavigator->settingsView()->setVisible(visible && mExpanded);
}
int TessolNavigatorLoupeControlsWidget::displaySettingsViewHeight() const {
    // Comes from the toggle's size hint alone, so opening or closing the list does not alter it.
    return mListToggle->sizeHint().height();
}
int TessolNavigatorLoupeControlsWidget::infoBestHeight() const {
    return mInfoNavigator->settingsView()->height();
}
void TessolNavigatorLoupeControlsWidget::setComingSoonVisible(bool visible) {
    mComingSoon = visible;
    // Even when shown the label has no height, because the constructor fixed it at 0.
    mComingSoonLabel->setVisible(visible);
}

// ============================================================================
// Pane
// ============================================================================

TessolNavigatorLoupePane::TessolNavigatorLoupePane(QWidget* parent) : TessolPaneBase(parent) {
    setPaneID(QStringLiteral("NavigatorLoupePane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mHeader = new TessolNavigatorLoupeHeader(this);
    layout->addWidget(mHeader);
    // Splits the header's single tab number into one signal per tab, so listeners need not know
    // the constants; a number outside the four is dropped.
    connect(mHeader, &TessolNavigatorLoupeHeader::tabClicked, this, [this](int tab) {
        switch (tab) {
        case kTessolLoupeTabNavigator:
            emit navigatorSelected();
            break;
        case kTessolLoupeTabHistogram:
            emit histogramSelected();
            break;
        case kTessolLoupeTabInfo:
            emit infoSelected();
            break;
        case kTessolLoupeTabHistory:
            emit historySelected();
            break;
        default:
            break;
        }
    });
    connect(mHeader, &TessolNavigatorLoupeHeader::historyRevertClicked, this,
            &TessolNavigatorLoupePane::historyRevertSelected);
}

void TessolNavigatorLoupePane::setControlsWidget(QWidget* controls) {
    // Takes the former body out of the layout only; it is not deleted and keeps its parent.
    // Passing null leaves the pane with just its header.
    if (mControls) layout()->removeWidget(mControls);
    mControls = controls;
    if (controls) {
        controls->setParent(this);
        layout()->addWidget(controls);
    }
    // A body that folds (Window > Info, Window > Navigator) folds under the
    // header, which stays with its tabs; without this its fold changed a
    // flag only and the pane looked the same.
    if (auto* body = qobject_cast<TessolPaneControlsWidget*>(controls)) {
        // expandedChanged tells of later changes only, so the state the body arrives with is
        // applied at once.
        body->setVisible(body->isExpanded());
        connect(body, &TessolPaneControlsWidget::expandedChanged, this, [this, body](bool expanded) {
            // The connection to a former body stays in place after a swap; this test keeps its
            // folds from changing its visibility once another body is current.
            if (mControls == body) body->setVisible(expanded);
        });
    }
}

void TessolNavigatorLoupePane::selectNavigator() {
    // Checks the header button without emitting navigatorSelected, so the body's page has to be
    // changed separately.
    mHeader->selectTab(kTessolLoupeTabNavigator);
}

#include "vx/widgets/moc_TessolNavigatorLoupe.cpp"
