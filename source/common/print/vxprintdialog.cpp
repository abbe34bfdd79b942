/*
 * Shows the print job as a live preview and sends it to the printer or a file when the user
 * accepts. Pane and filmstrip changes are written into the controller and then mostly end in
 * mPreview->updatePreview(), whose paintRequested signal leads back to the controller's
 * paintPages. The real print takes that same path through mPreview->print(). The constructor
 * builds the form first, then the preview, the panes and the filmstrip, since the later parts need
 * the earlier ones. The destructor unhooks the dialog from the controller, whose callbacks hold a
 * pointer to it.
 */
#include "vxprintdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/VXTheme.h"
#include "vxprintcontroller.h"
#include "vxprintpaneprintarea.h"
#include "vxprintpaneprinter.h"
#include "vxprintpanesharpening.h"
#include "vxprintpanewatermark.h"

namespace {

// Serves both as the period of mVisiblePagesTimer and as the quiet time that must pass after the
// last preview change before the visible pages are reported.
constexpr int kVisiblePagesIntervalMs = 10;
// The list of printers is polled every three seconds, but only while the dialog is shown.
constexpr int kPrinterWatchIntervalMs = 3000;

TessolButton* footerButton(const char* name, const QString& text, QWidget* parent) {
    auto* b = new TessolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setMinimumHeight(20);
    return b;
}

} // namespace

// Registers a callback with the controller that builds the dialog on the stack, runs it modally
// and returns the exec() result. The dialog is therefore gone, and its callbacks are cleared, by
// the time the controller gets the answer.
void VXPrintDialog::installFactory() {
    VXPrintController::setDialogFactory([](VXPrintController* controller, QWidget* parent) {
        VXPrintDialog dialog(controller, parent);
        return dialog.exec();
    });
}

// The printer is borrowed from the controller. Most steps below check mController, so that the
// form can be built without one, with zero items and no filmstrip leader.
VXPrintDialog::VXPrintDialog(VXPrintController* controller, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      mController(controller), mPrinter(controller ? controller->printer() : nullptr) {
    buildForm();
    if (windowHandle())
        connect(windowHandle(), &QWindow::screenChanged, this, &VXPrintDialog::onScreenChanged);
    setSizeGripEnabled(false);
    if (parent) {
        // The background belongs to the parent's window and not to this dialog, so the destructor
        // deletes it itself. Without a parent there is none, and mModalBackground is tested before
        // each use in the show and hide events.
        mModalBackground = new TessolModalBackground(parent->window());
        mModalBackground->stackUnder(this);
    }
    // Matches the preview widget's initial single page mode. setChecked() does not emit clicked,
    // so no view mode call results from it.
    mPagesViewSingleButton->setChecked(true);

    // Goes into the empty layout that buildForm() left for it. It has to exist before the
    // connections, the panes and the filmstrip callbacks, which all use mPreview without a check.
    mPreview = new QPrintPreviewWidget(mPrinter, mCoreViewWidget);
    mPreview->setObjectName(QStringLiteral("preview"));
    mPreviewLayout->addWidget(mPreview);

    // Page numbers of the preview widget start at 1. onPreviewChanged() disables the arrow at
    // either end, so a click steps to an existing page, and it is called here to bring the label
    // and arrows up to date at once.
    connect(mPageLeftButton, &QAbstractButton::clicked, this, [this] {
        mPreview->setCurrentPage(mPreview->currentPage() - 1);
        onPreviewChanged();
    });
    connect(mPageRightButton, &QAbstractButton::clicked, this, [this] {
        mPreview->setCurrentPage(mPreview->currentPage() + 1);
        onPreviewChanged();
    });
    connect(mPagesViewSingleButton, &QAbstractButton::clicked, mPreview,
            &QPrintPreviewWidget::setSinglePageViewMode);
    connect(mPagesViewFacingButton, &QAbstractButton::clicked, mPreview,
            &QPrintPreviewWidget::setFacingPagesViewMode);
    connect(mPagesViewAllButton, &QAbstractButton::clicked, mPreview,
            &QPrintPreviewWidget::setAllPagesViewMode);

    // The preview's inner view: no frame, the vertical bar as needed.
    if (auto* inner = mPreview->findChild<QGraphicsView*>()) {
        // QPrintPreviewWidget has no accessor for its inner view, hence the search by type. If it
        // is not found, the preview just keeps its default look.
        inner->setFrameShape(QFrame::NoFrame);
        inner->setFrameShadow(QFrame::Plain);
        inner->verticalScrollBar()->setStyleSheet(
            VXWidgetsGetStyleSheet(QStringLiteral(":/VXWidgets/StyleSheets/TessolScrollArea.stylesheet")));
        inner->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        inner->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (SXSettings* s = SXSettings::sharedInstance()) {
            // White is treated as no choice: the scene keeps its default brush for it, as it does
            // for an invalid colour.
            const QColor background = s->previewBackgroundColor();
            if (background.isValid() && background != QColor(Qt::white) && inner->scene())
                inner->scene()->setBackgroundBrush(background);
        }
    }
    // The class name as selector keeps the rule on the dialog itself. A bare background-color
    // would be inherited by every child widget.
    setStyleSheet(QStringLiteral("%1 { background-color: %2; }")
                      .arg(QString::fromLatin1(metaObject()->className()),
                           VXTheme::toString(VXThemeColors::background())));
    // The leading dot limits the rule to objects that are exactly QWidget, so buttons and labels
    // inside the bars, being subclasses, keep their own look.
    const QString footer = QStringLiteral(".QWidget { background-color: %1; }")
                               .arg(VXTheme::toString(VXThemeColors::footerBackground()));
    // These names must stay the same as in buildForm(), because the results of the lookups are
    // used without a null check.
    findChild<QWidget*>(QStringLiteral("toolbarWidget"))->setStyleSheet(footer);
    findChild<QWidget*>(QStringLiteral("buttonsWidget"))->setStyleSheet(footer);
    mFilmstripView->setBackgroundBrush(VXThemeColors::background());

    // The panes read their start values from the controller, and their handlers redraw the
    // preview, so they are built after it.
    buildPanes();

    connect(mCancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    // Both print buttons only record the choice in mPrintOne and then call accept(), which reads
    // the flag to pick the page range.
    connect(mPrintOneButton, &QAbstractButton::clicked, this, [this] {
        mPrintOne = true;
        accept();
    });
    connect(mPrintAllButton, &QAbstractButton::clicked, this, [this] {
        mPrintOne = false;
        accept();
    });
    if (SXSettings* s = SXSettings::sharedInstance()) s->restoreDialogGeometry(this);

    // The controller holds the marks; the filmstrip and its leader get these two functions instead
    // of a copy of the state. An invalid key or a missing controller reads as unmarked.
    mMarkFunctions.isMarked = [this](const VXExploreKey& key) {
        return key.isValid() && mController && mController->isPrintChecked(key);
    };
    mMarkFunctions.setMarked = [this](const QList<VXExploreKey>& keys, bool marked) {
        if (!mController) return;
        for (const VXExploreKey& key : keys)
            if (key.isValid()) mController->setPrintChecked(key, marked);
        // One redraw after the loop covers the whole list of keys. Print One is checked again
        // because the current photo may just have been marked or unmarked.
        mPreview->updatePreview();
        updatePrintOneButton();
    };
    mFilmstrip = new VXPrintFilmstrip(mMarkFunctions, mFilmstripView, this);

    // With one item or none there is nothing to choose between, so the strip and Print One are
    // hidden and the remaining button reads just "Print". From two items on it reads "Print All".
    const int n = mController ? mController->itemCount() : 0;
    mFilmstrip->setVisible(n > 1);
    mBottomWidget->setVisible(n > 1);
    mPrintOneButton->setVisible(n > 1);
    mPrintAllButton->setText(n < 2 ? tr("Print") : tr("Print All"));
    if (n > 1 && mController) {
        // The strip shows the print items; opening a cell makes its photo
        // the current one.
        mLeader = std::make_unique<VXPrintFilmstripLeader>(mMarkFunctions, mController);
        mLeader->setOpenKey([this](const VXExploreKey& key) {
            if (!mController || !key.isValid()) return;
            // Opening a cell changes only the current photo and not its mark, so the pages stay as
            // they are and just the Print One button needs a new state.
            mController->setCurrentKey(key);
            updatePrintOneButton();
        });
        // The strip gets its leader and the leader its keys before a cell is selected, so that the
        // key can be found. With no current item the first key is taken.
        mFilmstrip->setLeader(mLeader.get());
        mLeader->setResultView(mController->keys());
        const VXPrintViewItem* current = mController->currentItem();
        mFilmstrip->selectKey(current ? current->mKey : mController->keys().value(0));
    }

    // This signal asks for pages both for the preview and for the final print, so one slot serves
    // both.
    connect(mPreview, &QPrintPreviewWidget::paintRequested, this, &VXPrintDialog::onPaintRequested);
    connect(mPreview, &QPrintPreviewWidget::previewChanged, this, &VXPrintDialog::onPreviewChanged);

    connect(mSoftProofButton, &QAbstractButton::clicked, this, [this](bool on) {
        mSoftProof = on;
        if (mController) {
            // The monitor profile is set before proofing is turned on and the preview redrawn, so
            // that the first proof already uses the right one.
            mController->updateMonitorProfile(this);
            mController->setSoftProofEnabled(on);
        }
        mPreview->updatePreview();
    });
    updateSoftProofButton();

    connect(&mVisiblePagesTimer, &QTimer::timeout, this, &VXPrintDialog::onVisiblePagesTimeout);
    // The timers are only set up here. onPreviewChanged() starts this one, and showEvent() starts
    // the printer watch.
    mVisiblePagesTimer.setInterval(kVisiblePagesIntervalMs);
    connect(&mPrinterWatch, &QTimer::timeout, this, &VXPrintDialog::onPrinterWatchTimeout);
    mPrinterWatch.setInterval(kPrinterWatchIntervalMs);

    if (mController) {
        // Both handlers capture this. The destructor replaces them with empty ones, as the
        // controller could otherwise call into a destroyed dialog.
        mController->setRefreshHandler([this] {
            mPreview->updatePreview();
            updatePrintOneButton();
        });
        mController->setWatermarkBaseHandler(
            [this](VXImageRef image, const QSize& size) { setWatermarkBaseImage(image, size); });
    }
    updatePrintOneButton();
}

// Saves the geometry while the window still exists, then cuts every tie with the controller before
// the members go.
VXPrintDialog::~VXPrintDialog() {
    if (SXSettings* s = SXSettings::sharedInstance()) s->saveDialogGeometry(this);
    delete mModalBackground;
    mSoftProof = false;
    // The proof belongs to this dialog's preview; printing never proofs.
    if (mController) mController->setSoftProofEnabled(false);
    // The timers stop before the strip and the leader are taken down, so no tick can be handled by
    // a half-destroyed dialog.
    mVisiblePagesTimer.stop();
    mPrinterWatch.stop();
    if (mController) {
        mController->setRefreshHandler({});
        mController->setWatermarkBaseHandler({});
    }
    // The strip's cells ask the leader for pictures: the strip goes first.
    delete mFilmstrip;
    mFilmstrip = nullptr;
    // Freed by hand and not left to the member's own destructor, to keep the order of these two
    // steps visible and fixed.
    mLeader.reset();
}

// Creates the widgets and layouts only; signals, preview and pane contents come later. Object
// names matter beyond styling: the constructor finds the two bars by name, and exec() passes the
// dialog's name on as the request text.
void VXPrintDialog::buildForm() {
    setObjectName(QStringLiteral("VXPrintDialog"));
    resize(875, 749);
    setMinimumSize(800, 600);
    setModal(true);
    setWindowTitle(tr("Print"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(1, 1, 1, 1);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("topWidget"));
    auto* v5 = new QVBoxLayout(top);
    v5->setObjectName(QStringLiteral("verticalLayout_5"));
    v5->setSpacing(0);
    v5->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new TessolHSplitter(top);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setOrientation(Qt::Horizontal);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The left side has a large stretch and the right side a maximum width, so extra width goes to
    // the preview.
    sp.setHorizontalStretch(100);
    splitter->setSizePolicy(sp);
    v5->addWidget(splitter);

    auto* left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("leftWidget"));
    QSizePolicy lp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    lp.setHorizontalStretch(100);
    left->setSizePolicy(lp);
    auto* v4 = new QVBoxLayout(left);
    v4->setObjectName(QStringLiteral("verticalLayout_4"));
    v4->setSpacing(0);
    v4->setContentsMargins(0, 0, 0, 0);
    mCoreViewWidget = new QWidget(left);
    mCoreViewWidget->setObjectName(QStringLiteral("coreViewWidget"));
    mPreviewLayout = new QVBoxLayout(mCoreViewWidget);
    mPreviewLayout->setSpacing(0);
    mPreviewLayout->setContentsMargins(0, 0, 0, 0);
    v4->addWidget(mCoreViewWidget, 100);

    auto* toolbar = new QWidget(left);
    toolbar->setObjectName(QStringLiteral("toolbarWidget"));
    toolbar->setMinimumHeight(28);
    auto* h3 = new QHBoxLayout(toolbar);
    h3->setObjectName(QStringLiteral("horizontalLayout_3"));
    h3->setContentsMargins(8, 0, 0, 0);
    auto viewButton = [&](const char* name, TessolIcons::Glyph glyph, const QString& tip) {
        auto* b = new TessolToolButton(glyph, toolbar);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setCheckable(true);
        h3->addWidget(b);
        return b;
    };
    mPagesViewSingleButton =
        viewButton("pagesViewSingleButton", TessolIcons::kViewDetail, tr("View By Page"));
    mPagesViewFacingButton =
        viewButton("pagesViewFacingButton", TessolIcons::kViewCompare, tr("View Facing Pages"));
    mPagesViewAllButton = viewButton("pagesViewAllButton", TessolIcons::kViewGrid, tr("View All Pages"));
    // A button group is exclusive by default, so exactly one of the three view modes stays
    // checked. The soft proof button is left out of it and toggles on its own.
    mPagesViewButtonGroup = new QButtonGroup(this);
    mPagesViewButtonGroup->setObjectName(QStringLiteral("pagesViewButtonGroup"));
    for (TessolToolButton* b : {mPagesViewSingleButton, mPagesViewFacingButton, mPagesViewAllButton})
        mPagesViewButtonGroup->addButton(b);
    mSoftProofButton = new TessolSoftProofToolButton(toolbar);
    mSoftProofButton->setObjectName(QStringLiteral("softProofButton"));
    mSoftProofButton->setCheckable(true);
    mSoftProofButton->setToolTip(tr("Soft Proof"));
    h3->addWidget(mSoftProofButton);
    h3->addStretch(1);
    auto* pages = new QWidget(toolbar);
    pages->setObjectName(QStringLiteral("pagesWidget"));
    auto* h1 = new QHBoxLayout(pages);
    h1->setObjectName(QStringLiteral("horizontalLayout"));
    h1->setSpacing(2);
    h1->setContentsMargins(0, 0, 0, 0);
    mPagesLabel = new TessolLabel(pages);
    mPagesLabel->setObjectName(QStringLiteral("pagesLabel"));
    mPagesLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Placeholder until onPreviewChanged() fills in the numbers.
    mPagesLabel->setText(tr("Page # of #"));
    mPageLeftButton = new TessolToolButton(TessolIcons::kArrowLeft, pages);
    mPageLeftButton->setObjectName(QStringLiteral("pageLeftButton"));
    mPageRightButton = new TessolToolButton(TessolIcons::kArrowRight, pages);
    mPageRightButton->setObjectName(QStringLiteral("pageRightButton"));
    h1->addWidget(mPagesLabel);
    h1->addWidget(mPageLeftButton);
    h1->addWidget(mPageRightButton);
    h3->addWidget(pages);
    h3->addStretch(1);
    auto* presets = new QWidget(toolbar);
    presets->setObjectName(QStringLiteral("presetWidget"));
    auto* h2 = new QHBoxLayout(presets);
    h2->setObjectName(QStringLiteral("horizontalLayout_2"));
    h2->setSpacing(2);
    h2->setContentsMargins(0, 0, 0, 0);
    h3->addWidget(presets);
    v4->addWidget(toolbar);

    auto* right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("rightWidget"));
    // The column and the scroll area inside it share the limits 354 and 400. The horizontal scroll
    // bar is off, so panes have to fit this width.
    right->setMinimumWidth(354);
    right->setMaximumWidth(400);
    auto* v3 = new QVBoxLayout(right);
    v3->setObjectName(QStringLiteral("verticalLayout_3"));
    v3->setSpacing(0);
    v3->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new TessolScrollArea(right);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setMinimumWidth(354);
    scroll->setMaximumWidth(400);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    mPanes = new TessolPanes();
    mPanes->setObjectName(QStringLiteral("panes"));
    mPanes->setGeometry(0, 0, 354, 527);
    scroll->setWidget(mPanes);
    v3->addWidget(scroll);
    auto* buttons = new QWidget(right);
    buttons->setObjectName(QStringLiteral("buttonsWidget"));
    buttons->setMinimumHeight(28);
    auto* h4 = new QHBoxLayout(buttons);
    h4->setObjectName(QStringLiteral("horizontalLayout_4"));
    h4->setSpacing(2);
    h4->setContentsMargins(0, 0, 8, 0);
    h4->addStretch(100);
    mCancelButton = footerButton("cancelButton", tr("Cancel"), buttons);
    mPrintOneButton = footerButton("printOneButton", tr("Print One"), buttons);
    mPrintAllButton = footerButton("printAllButton", tr("Print All"), buttons);
    h4->addWidget(mCancelButton);
    h4->addWidget(mPrintOneButton);
    h4->addWidget(mPrintAllButton);
    v3->addWidget(buttons);
    // Adding a widget that is already in a splitter moves it to the end, so these two calls settle
    // the order as left, then right.
    splitter->addWidget(left);
    splitter->addWidget(right);
    verticalLayout->addWidget(top, 100);

    // Holds the filmstrip and sits outside the splitter, so it spans the full width and can be
    // hidden as a whole for a single photo.
    mBottomWidget = new QWidget(this);
    mBottomWidget->setObjectName(QStringLiteral("bottomWidget"));
    mBottomWidget->setMinimumHeight(150);
    auto* v2 = new QVBoxLayout(mBottomWidget);
    v2->setObjectName(QStringLiteral("verticalLayout_2"));
    v2->setSpacing(0);
    v2->setContentsMargins(0, 0, 0, 0);
    mFilmstripView = new QGraphicsView(mBottomWidget);
    mFilmstripView->setObjectName(QStringLiteral("filmstripView"));
    mFilmstripView->setLineWidth(0);
    mFilmstripView->setFrameShape(QFrame::NoFrame);
    mFilmstripView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mFilmstripView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mFilmstripView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    v2->addWidget(mFilmstripView);
    verticalLayout->addWidget(mBottomWidget);
}

// Each pane is created, given its start state, and only then connected, so that setting it up does
// not write values back. Without settings the printer and print area panes start open, the
// watermark and sharpening panes closed.
void VXPrintDialog::buildPanes() {
    SXSettings* settings = SXSettings::sharedInstance();
    // Puts a pane body into a collapsible frame and saves later changes of its open state. The
    // expanded state is set before the signal is connected, so restoring it does not store it
    // again. The callback is copied into the connection, as it must outlive this call.
    auto wrap = [&](TessolPaneControlsWidget* body, bool expanded, std::function<void(bool)> save) {
        auto* pane = new TessolPane(mPanes);
        body->setExpanded(expanded);
        pane->setBody(body);
        pane->setExpanded(expanded);
        mPanes->addPane(pane);
        connect(body, &TessolPaneControlsWidget::expandedChanged, this, [save](bool on) {
            if (save) save(on);
        });
        mPaneWrappers << pane;
        return pane;
    };
    mPrinterPane = new VXPrintPanePrinter(mController, this);
    wrap(mPrinterPane, settings ? settings->printAreaPrinterPaneExpanded() : true, [settings](bool on) {
        if (settings) settings->setPrintAreaPrinterPaneExpanded(on);
    });
    mPrintAreaPane = new VXPrintPanePrintArea(mController, this);
    wrap(mPrintAreaPane, settings ? settings->printAreaPrintAreaPaneExpanded() : true, [settings](bool on) {
        if (settings) settings->setPrintAreaPrintAreaPaneExpanded(on);
    });
    mWatermarkPane = new VXPrintPaneWatermark(nullptr, this);
    if (mController) mWatermarkPane->initialize(mController->watermarkPreset());
    const bool watermarkOn = mController && mController->watermarkEnabled();
    // Signals are blocked because this shows the controller's state and is not a change by the
    // user; otherwise it could be sent back as one.
    mWatermarkPane->setOnOffCheckedAndBlockSignals(watermarkOn);
    // Only direct children need the call, because a disabled widget disables everything inside it.
    for (QWidget* w : mWatermarkPane->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        w->setEnabled(watermarkOn);
    connect(mWatermarkPane, &VXPrintPaneWatermark::watermarkChanged, this,
            &VXPrintDialog::onWatermarkChanged);
    wrap(mWatermarkPane, settings ? settings->printWatermarkPaneExpanded() : false, [settings](bool on) {
        if (settings) settings->setPrintWatermarkPaneExpanded(on);
    });
    mSharpeningPane = new VXPrintPaneSharpening(nullptr, this);
    mSharpeningPane->loadSharpeningStyles(mController ? mController->sharpeningStyleID() : QString());
    const bool sharpeningOn = mController && mController->sharpeningEnabled();
    mSharpeningPane->setOnOffCheckedAndBlockSignals(sharpeningOn);
    // Set by hand to agree with the switch, whose signals were blocked in the line before.
    mSharpeningPane->typeComboBox()->setEnabled(sharpeningOn);
    connect(mSharpeningPane, &VXPrintPaneSharpening::sharpeningChanged, this,
            &VXPrintDialog::onSharpeningChanged);
    wrap(mSharpeningPane, settings ? settings->printSharpeningPaneExpanded() : false, [settings](bool on) {
        if (settings) settings->setPrintSharpeningPaneExpanded(on);
    });
    connect(mPrinterPane, &VXPrintPanePrinter::orientationChanged, this, [this](bool) {
        // Width and height are swapped first, so that the refresh in updateForPrinterSetup()
        // already works with the turned area.
        updatePrintAreaForOrientation();
        updateForPrinterSetup();
    });
    connect(mPrinterPane, &VXPrintPanePrinter::colorProfileChanged, this, [this] {
        updateSoftProofButton();
        mPreview->updatePreview();
    });
    if (mController) {
        // Another printer can come with another profile or none, so the soft proof button is
        // checked before the redraw.
        connect(mController, &VXPrintController::printerChanged, this, [this](const QString&) {
            updateSoftProofButton();
            mPreview->updatePreview();
        });
        connect(mController, &VXPrintController::pageSizeChanged, this,
                [this] { mPreview->updatePreview(); });
    }
    connect(mPrintAreaPane, &VXPrintPanePrintArea::stylePresetChanged, this,
            [this] { mPreview->updatePreview(); });
}

// ---- operations the controller calls ----------------------------------------------------------------

void VXPrintDialog::updateForPrinterSetup() {
    // Copies the controller's page size and orientation to the printer, then lets the panes and
    // the preview follow. Without a printer or controller it logs the fact and changes nothing.
    if (!mPrinter || !mController) {
        VXLogWithParams(0, "Print", 1026, "%s", "Printer is not initialized");
        return;
    }
    mPrinter->setPageSize(mController->pageSize());
    const QPrinter::Orientation wanted = mController->isPortrait() ? QPrinter::Portrait : QPrinter::Landscape;
    // setOrientation() makes the preview generate its pages again, so it is called only for a real
    // change.
    if (mPreview->orientation() != wanted) mPreview->setOrientation(wanted);
    mPrinterPane->restoreSettings();
    mPrintAreaPane->refresh();
    mPreview->updatePreview();
}

void VXPrintDialog::updatePrintAreaForOrientation() {
    mPrintAreaPane->swapWidthAndHeight();
}

void VXPrintDialog::setWatermarkBaseImage(VXImageRef image, const QSize& size) {
    // A photo whose full size is not known yet (read from its preview only)
    // is placed by the preview's own size: the logo's share of the photo is
    // the same.
    QSize photo = size;
    // Either side being zero or negative replaces both. For example, a size of 0 x 0 with an image
    // of 1024 x 768 gives 1024 x 768. Without an image the size is passed on as it is.
    if (image && (photo.width() <= 0 || photo.height() <= 0)) {
        const VXRect b = VXImageGetBounds(image);
        photo = QSize(b.width, b.height);
    }
    mWatermarkPane->setBaseImage(image, photo);
}

void VXPrintDialog::updateSoftProofButton() {
    // Soft proofing shows the print through the printer's profile: without
    // one there is nothing to proof.
    const bool hasProfile = mController && !mController->colorProfileName().isEmpty();
    mSoftProofButton->setEnabled(hasProfile);
    mSoftProofButton->setChecked(hasProfile && mSoftProof);
    // Losing the profile turns proofing off for good: choosing a printer with a profile later
    // enables the button but leaves it unchecked. The controller is told here because setChecked()
    // does not emit clicked, so the button's own handler does not run.
    if (!hasProfile && mSoftProof) {
        mSoftProof = false;
        if (mController) mController->setSoftProofEnabled(false);
        mPreview->updatePreview();
    }
}

void VXPrintDialog::updatePrintOneButton() {
    // Print One prints the current photo's page: there is none while the
    // current photo is left out.
    mPrintOneButton->setEnabled(mController && mController->currentMarkedPosition() >= 0);
}

// ---- running ------------------------------------------------------------------------------------

int VXPrintDialog::exec() {
    // In this mode the dialog is shown without an event loop of its own. Pending events are
    // handled once, so that showing and painting happen, and the seam supplies the result code.
    if (TessolDialogSeam::answersWithoutShowing()) {
        show();
        QApplication::processEvents();
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = windowTitle();
        request.text = objectName();
        const int answer = TessolDialogSeam::answer(request);
        // The dialog may have been closed while the answer was fetched. Its own result then stands
        // and done() is not called a second time.
        if (isVisible()) done(answer);
        return result();
    }
    return QDialog::exec();
}

// Prints first and closes afterwards, so the preview, the printer and the file name are all still
// in place while the pages are drawn.
void VXPrintDialog::accept() {
    if (!mController) return QDialog::accept();
    // With no printer the pages go into a file: asked for now unless the
    // File mode asked already. Cancelling that question cancels the print:
    // the user said no to a file, so none is written (the proposed name
    // would otherwise land beside the photos unasked), and the dialog stays
    // open as it was.
    if (mController->isFileOnly() && !mController->hasPrintToFilePath() &&
        !mController->setPrintToFile(true, this)) {
        mController->setPrintToFile(false);
        return;
    }
    // While this is set, onPrinterWatchTimeout() leaves the printers alone, so the list is not
    // refreshed in the middle of a print.
    mController->setPrinting(true);
    if (mPrinter) {
        // Zero for both ends of the range means all pages in QPrinter. It stays zero for Print
        // All, and for Print One when the current photo has no marked position.
        int page = 0;
        const int position = mPrintOne ? mController->currentMarkedPosition() : -1;
        if (position >= 0) {
            // Positions count from 0 and pages from 1. With 4 photos per page, position 3 gives 3
            // / 4 + 1 = 1 and position 5 gives 5 / 4 + 1 = 2. The lower limit of 1 prevents a
            // division by zero.
            const int perPage =
                mController->isOnePhotoPerPage() ? 1 : std::max(1, mController->photosPerPage());
            page = position / perPage + 1;
        }
        // The range has to be set before print(), which emits paintRequested and so runs the
        // controller's painting within the call.
        mPrinter->setFromTo(page, page);
        mLastPrintRange = qMakePair(page, page);
        mPreview->print();
        // The preview shows every page again.
        mPrinter->setFromTo(0, 0);
    }
    // This leads to done(), which forgets the output file name, so it must come after print().
    QDialog::accept();
    mController->setPrinting(false);
}

// Accepting and rejecting both end here, so a cancelled dialog drops the file name too.
void VXPrintDialog::done(int result) {
    QDialog::done(result);
    // The file name of a print to file serves one print only.
    if (mController && mController->hasPrintToFilePath()) mController->setPrintToFile(false);
}

void VXPrintDialog::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
}

// The native window surely exists only now, so work that depends on the screen, such as the
// monitor profile, is done here as well as on a screen change.
void VXPrintDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    mPrinterWatch.start();
    if (windowHandle()) {
        onScreenChanged(windowHandle()->screen());
        if (mController) mController->updateWatermarkBaseImage();
    }
    if (mModalBackground) mModalBackground->showBackground();
    onPreviewChanged();
}

void VXPrintDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    mPrinterWatch.stop();
    if (mModalBackground) mModalBackground->hideBackground();
}

// ---- slots ------------------------------------------------------------------------------------

void VXPrintDialog::onScreenChanged(QScreen* screen) {
    // The proof is drawn in the profile of the monitor the dialog is on.
    (void)screen;
    if (!mController) return;
    mController->updateMonitorProfile(this);
    // Without proofing the monitor profile does not call for new pages, so the redraw is skipped.
    if (mSoftProof) mPreview->updatePreview();
}

void VXPrintDialog::onPaintRequested(QPrinter* printer) {
    if (mController) mController->paintPages(printer);
}

// Updates the page controls and puts off the costlier search for visible pages. On page 1 of 3
// only the right arrow is enabled, on page 3 only the left one.
void VXPrintDialog::onPreviewChanged() {
    const int current = mPreview->currentPage();
    const int count = mPreview->pageCount();
    mPageLeftButton->setEnabled(current > 1);
    mPageRightButton->setEnabled(current < count);
    mPagesLabel->setText(tr("Page %1 of %2").arg(current).arg(count));
    // A running timer is not restarted; the time stamp below is what postpones the report during a
    // series of changes.
    if (!mVisiblePagesTimer.isActive()) mVisiblePagesTimer.start();
    mLastPreviewChange = QDateTime::currentDateTime();
}

void VXPrintDialog::onWatermarkChanged() {
    if (!mController) return;
    mController->setWatermark(mWatermarkPane->isOnOffChecked(), mWatermarkPane->watermark());
    mPreview->updatePreview();
}

// The new style goes to the controller only; unlike a watermark change, it does not redraw the
// preview from here.
void VXPrintDialog::onSharpeningChanged() {
    if (!mController) return;
    mController->setSharpening(mSharpeningPane->isOnOffChecked(), mSharpeningPane->currentSharpeningID());
}

// Returns page indexes that start at 0. It compares the page items of the preview's scene with the
// visible part of that scene, and always adds the current page.
QSet<int> VXPrintDialog::visiblePages() const {
    QSet<int> pages;
    auto* inner = mPreview->findChild<QGraphicsView*>();
    if (inner && inner->scene()) {
        // The page items in reading order give the page numbers.
        QList<QGraphicsItem*> items;
        // Items with a parent are parts of a page and would upset the count, so only top-level
        // ones are kept.
        for (QGraphicsItem* item : inner->scene()->items())
            if (!item->parentItem()) items << item;
        // Rows come first, then columns: items at (0, 0), (300, 0) and (0, 400) become pages 0, 1
        // and 2. The scene's own order follows stacking and not position.
        std::sort(items.begin(), items.end(), [](QGraphicsItem* a, QGraphicsItem* b) {
            return a->pos().y() != b->pos().y() ? a->pos().y() < b->pos().y() : a->pos().x() < b->pos().x();
        });
        const QPolygonF viewport = inner->mapToScene(inner->viewport()->rect());
        QPainterPath area;
        area.addPolygon(viewport);
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->collidesWithPath(items[i]->mapFromScene(area), Qt::IntersectsItemShape))
                pages.insert(i);
    }
    // currentPage() starts at 1, hence the subtraction, and it is 0 when there are no pages. The
    // set drops the index if it was found already.
    if (mPreview->currentPage() > 0) pages.insert(mPreview->currentPage() - 1);
    return pages;
}

void VXPrintDialog::onPrinterWatchTimeout() {
    // The order of the tests matters: refreshPrinters() does work of its own and must not be
    // reached during a print. When it returns false, the pane and the preview stay untouched.
    if (!mController || mController->isPrinting() || !mController->refreshPrinters()) return;
    if (mPrinterPane) mPrinterPane->refreshPrinters();
    mPreview->updatePreview();
}

void VXPrintDialog::onVisiblePagesTimeout() {
    // Waits for a quiet moment. With changes at 0 and 8 ms, the tick at 10 ms sees only 2 ms and
    // returns with the timer still running; the tick at 20 ms sees 12 ms, stops the timer and
    // reports once for both.
    if (mLastPreviewChange.msecsTo(QDateTime::currentDateTime()) <= kVisiblePagesIntervalMs) return;
    mVisiblePagesTimer.stop();
    const QSet<int> pages = visiblePages();
    mVisiblePageReports << pages;
    if (mController) mController->setVisiblePages(pages);
}

#include "moc_vxprintdialog.cpp"
