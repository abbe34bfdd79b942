#include "brimportdlg.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStandardItemModel>
#include <QHBoxLayout>
#include <QLayout>
#include <QStackedWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

#include "brimportcontent.h"
#include "brimportaddmetadatapane.h"
#include "brimportaddpresetpane.h"
#include "brimportdestinationpane.h"
#include "brimporteditcapturedatepane.h"
#include "brimportdlgpresetcontroller.h"
#include "brimportrenamepane.h"
#include "brimportgridview.h"
#include "brimportmgr.h"
#include "brimportparams.h"
#include "brimportpresetmgr.h"
#include "brimportptpmodeladaptor.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/os/VXVolumes.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/VXTheme.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

constexpr int kMinWidth = 1220;
constexpr int kMinHeight = 400;

void logUnlessCancelled(VXResult err, const char* file, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, file, line);
}

// "a,b" as two numbers; false unless exactly two parts.
bool twoNumbers(const QVariant& value, int* a, int* b) {
    const QStringList parts = value.toString().split(QLatin1Char(','));
    if (parts.size() != 2) return false;
    *a = parts[0].trimmed().toInt(nullptr, 10);
    *b = parts[1].trimmed().toInt(nullptr, 10);
    return true;
}

} // namespace

BRImportDlg::BRImportDlg(const BRImportDialogHost& host, int32_t mode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), mHost(host),
      mMode(mode == kTetheredMode ? kTetheredMode : kImportMode) {
    buildForm();
    connect(mCancelButton, &QPushButton::clicked, this, &BRImportDlg::reject);
    connect(mDownloadButton, &QPushButton::clicked, this, &BRImportDlg::accept);
    connect(mCheckAllButton, &QPushButton::clicked, this, &BRImportDlg::OnCheckAllClicked);
    connect(mCheckNoneButton, &QPushButton::clicked, this, &BRImportDlg::OnCheckNoneClicked);
    connect(mIncludeSubfoldersCheckBox, &QCheckBox::clicked, this,
            &BRImportDlg::onIncludeSubfoldersCheckBoxChecked);
    connect(mDoNotImportDuplicatesCheckBox, &QCheckBox::clicked, this,
            &BRImportDlg::onDoNotImportDuplicatesCheckBoxChecked);
    connect(mThumbnailSizeWidget, &TessolSmallBigSliderWidget::valueChanged, this,
            &BRImportDlg::onThumbSizeValueChanged);
    if (mMode == kImportMode) {
        connect(mSourceComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &BRImportDlg::sourceComboBox_CurrentIndexChanged);
        mSourceManager = IBRImportSourceManager::sharedInstance();
        if (mSourceManager) {
            mSourceManager->setImportDialogOpen(true);
            reloadSources();
            mBusySourceIds = mSourceManager->importQueueIds();
            mSourceManager->addSourcesListener(this);
        }
    }
    const SXSettings* settings = SXSettings::sharedInstance();
    mThumbnailSizeWidget->setRange(3, 8);
    mThumbnailSizeWidget->setValue(settings ? settings->lastImportDialogThumbSize() : 7);
    mThumbnailSizeWidget->setToolTip(tr("Change the size of the thumbnails"));
    populateSourceCombo(0, false);
    applyMode();
    mPresetController = new BRImportDlgPresetController(
        this, mPresetsComboBox, mMode == kTetheredMode ? tr("Download Preset") : tr("Import Preset"));
    mPresetController->reloadPresets();
    mPresetsComboBox->setCurrentIndexAndBlockSignals(-1);
    createPanes();
    // A metadata preset choice is undone and redone from here as well (the
    // window's Edit menu is out of reach while the dialog runs).
    if (QUndoStack* stack = mAddMetaDataPane ? mAddMetaDataPane->undoStack() : nullptr) {
        QAction* undo = stack->createUndoAction(this);
        undo->setShortcut(QKeySequence::Undo);
        addAction(undo);
        QAction* redo = stack->createRedoAction(this);
        redo->setShortcut(QKeySequence::Redo);
        addAction(redo);
    }
    if (parent) mModalBackground = new TessolModalBackground(parent);
    applyStyleSheets();
    restoreLastSettings();
    if (SXSettings* s = SXSettings::sharedInstance()) s->restoreDialogGeometry(this);
}

BRImportDlg::~BRImportDlg() {
    delete mModalBackground.data();
    if (SXSettings* s = SXSettings::sharedInstance()) s->saveDialogGeometry(this);
    saveLastSettings();
    delete mPresetController;
    mPresetController = nullptr;
    if (mAcceptedParams) mAcceptedParams->Release();
    dropGrid();
    releaseSources();
    if (mSourceManager) {
        mSourceManager->removeSourcesListener(this);
        mSourceManager->setImportDialogOpen(false);
        mSourceManager->Release();
    }
}

void BRImportDlg::buildForm() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BRImportDlg"));
    resize(1240, 600);
    setMinimumSize(kMinWidth, kMinHeight);
    setWindowTitle(tr("Import from Device"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    mSplitter = new TessolHSplitter(this);
    mSplitter->setObjectName(QStringLiteral("mSplitter"));
    mSplitter->setOrientation(Qt::Horizontal);
    mSplitter->setChildrenCollapsible(false);
    verticalLayout->addWidget(mSplitter);

    auto* left = new QWidget(mSplitter);
    left->setObjectName(QStringLiteral("mLeftWidget"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setSpacing(0);
    leftLayout->setContentsMargins(0, 0, 0, 0);

    mLeftTopToolWidget = new QWidget(left);
    mLeftTopToolWidget->setObjectName(QStringLiteral("mLeftTopToolWidget"));
    mLeftTopToolWidget->setMinimumHeight(36);
    auto* top = new QHBoxLayout(mLeftTopToolWidget);
    top->setSpacing(4);
    top->setContentsMargins(4, 0, 4, 0);
    auto* sourceLabel = new TessolLabel(tr("Source"), mLeftTopToolWidget);
    sourceLabel->setObjectName(QStringLiteral("mSourceLabel"));
    sourceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mSourceComboBox = new TessolComboBox(mLeftTopToolWidget);
    mSourceComboBox->setObjectName(QStringLiteral("mSourceComboBox"));
    mSourceComboBox->setMinimumSize(140, 22);
    mSourceComboBox->setComboStyle(0);
    mLeftTopCenterToolWidget = new QWidget(mLeftTopToolWidget);
    mLeftTopCenterToolWidget->setObjectName(QStringLiteral("mLeftTopCenterToolWidget"));
    auto* center = new QHBoxLayout(mLeftTopCenterToolWidget);
    center->setSpacing(4);
    center->setContentsMargins(0, 0, 0, 0);
    mIncludeSubfoldersCheckBox = new TessolCheckBox(tr("Include Subfolders"), mLeftTopCenterToolWidget);
    mIncludeSubfoldersCheckBox->setObjectName(QStringLiteral("mIncludeSubfoldersCheckBox"));
    mEjectWhenDoneCheckBox = new TessolCheckBox(tr("Eject When Done"), mLeftTopCenterToolWidget);
    mEjectWhenDoneCheckBox->setObjectName(QStringLiteral("mEjectWhenDoneCheckBox"));
    mEjectWhenDoneCheckBox->setEnabled(false);
    mDoNotImportDuplicatesCheckBox =
        new TessolCheckBox(tr("Don't Import Duplicates"), mLeftTopCenterToolWidget);
    mDoNotImportDuplicatesCheckBox->setObjectName(QStringLiteral("mDoNotImportDuplicatesCheckBox"));
    mDoNotImportDuplicatesCheckBox->setChecked(true);
    for (TessolCheckBox* box :
         {mIncludeSubfoldersCheckBox, mEjectWhenDoneCheckBox, mDoNotImportDuplicatesCheckBox}) {
        box->setMinimumHeight(22);
        box->setMinimumWidth(box->sizeHint().width());
        center->addWidget(box);
    }
    mLeftTopRightToolWidget = new QWidget(mLeftTopToolWidget);
    mLeftTopRightToolWidget->setObjectName(QStringLiteral("mLeftTopRightToolWidget"));
    mLeftTopRightToolWidget->setMinimumWidth(50);
    auto* right = new QHBoxLayout(mLeftTopRightToolWidget);
    right->setSpacing(4);
    right->setContentsMargins(0, 0, 0, 0);
    mCheckAllButton = new TessolButton(tr("Check All"), mLeftTopRightToolWidget);
    mCheckAllButton->setObjectName(QStringLiteral("mCheckAllButton"));
    mCheckNoneButton = new TessolButton(tr("Check None"), mLeftTopRightToolWidget);
    mCheckNoneButton->setObjectName(QStringLiteral("mCheckNoneButton"));
    for (TessolButton* b : {mCheckAllButton, mCheckNoneButton}) {
        b->setMinimumHeight(20);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        // The tool bar is crowded: the texts are never cut.
        b->setMinimumWidth(b->sizeHint().width());
        right->addWidget(b);
    }
    mNumberOfItemsLabel = new TessolLabel(tr("Number of Images"), mLeftTopRightToolWidget);
    mNumberOfItemsLabel->setObjectName(QStringLiteral("mNumberOfItemsLabel"));
    mNumberOfItemsLabel->setMinimumSize(120, 20); // widened to the longest count by fitToContents
    mNumberOfItemsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(mNumberOfItemsLabel);
    top->addWidget(sourceLabel);
    top->addWidget(mSourceComboBox);
    top->addWidget(mLeftTopCenterToolWidget);
    top->addStretch(1);
    top->addWidget(mLeftTopRightToolWidget);
    leftLayout->addWidget(mLeftTopToolWidget);

    mGridView = new TessolGraphicsView(left);
    mGridView->setObjectName(QStringLiteral("mGridView"));
    QSizePolicy grow(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grow.setVerticalStretch(1);
    mGridView->setSizePolicy(grow);
    mGridView->setFrameShape(QFrame::NoFrame);
    mGridView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mGridView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mGridView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mGridView->setGridMode(1);
    leftLayout->addWidget(mGridView);

    mLeftBottomToolsWidget = new QWidget(left);
    mLeftBottomToolsWidget->setObjectName(QStringLiteral("mLeftBottomToolsWidget"));
    mLeftBottomToolsWidget->setMinimumHeight(36);
    auto* bottom = new QHBoxLayout(mLeftBottomToolsWidget);
    bottom->setSpacing(4);
    bottom->setContentsMargins(4, 0, 0, 0);
    mThumbnailSizeWidget = new TessolSmallBigSliderWidget(mLeftBottomToolsWidget);
    mThumbnailSizeWidget->setObjectName(QStringLiteral("mThumbnailSizeWidget"));
    mThumbnailSizeWidget->setFixedWidth(219);
    mPresetsComboBox = new TessolComboBox(mLeftBottomToolsWidget);
    mPresetsComboBox->setObjectName(QStringLiteral("mPresetsComboBox"));
    mPresetsComboBox->setMinimumSize(215, 22);
    mPresetsComboBox->setComboStyle(0);
    bottom->addWidget(mThumbnailSizeWidget);
    bottom->addStretch(1);
    bottom->addWidget(mPresetsComboBox);
    leftLayout->addWidget(mLeftBottomToolsWidget);

    auto* rightWidget = new QWidget(mSplitter);
    rightWidget->setObjectName(QStringLiteral("mRightWidget"));
    rightWidget->setMinimumWidth(320);
    rightWidget->setMaximumWidth(400);
    auto* rightLayout = new QVBoxLayout(rightWidget);
    rightLayout->setSpacing(0);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new TessolScrollArea(rightWidget);
    scroll->setObjectName(QStringLiteral("mTopRightScrollArea"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    mPanesScroll = scroll;
    mPanes = new TessolPanes(scroll);
    mPanes->setObjectName(QStringLiteral("mPanes"));
    scroll->setWidget(mPanes);
    rightLayout->addWidget(scroll, 1);
    mRightBottomToolWidget = new QWidget(rightWidget);
    mRightBottomToolWidget->setObjectName(QStringLiteral("mRightBottomToolWidget"));
    mRightBottomToolWidget->setMinimumHeight(36);
    auto* buttons = new QHBoxLayout(mRightBottomToolWidget);
    buttons->setSpacing(4);
    buttons->setContentsMargins(4, 0, 4, 0);
    buttons->addStretch(1);
    mCancelButton = new TessolButton(tr("Cancel"), mRightBottomToolWidget);
    mCancelButton->setObjectName(QStringLiteral("mCancelButton"));
    mDownloadButton = new TessolButton(tr("Import"), mRightBottomToolWidget);
    mDownloadButton->setObjectName(QStringLiteral("mDownloadButton"));
    for (TessolButton* b : {mCancelButton, mDownloadButton}) {
        b->setMinimumHeight(20);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    mCancelButton->setFocusPolicy(Qt::TabFocus);
    rightLayout->addWidget(mRightBottomToolWidget);
    mSplitter->addWidget(left);
    mSplitter->addWidget(rightWidget);
    mSplitter->setStretchFactor(0, 1);
}

void BRImportDlg::applyStyleSheets() {
    const QString background = VXTheme::toString(VXThemeColors::background());
    const QString footer = VXTheme::toString(VXThemeColors::footerBackground());
    setStyleSheet(QStringLiteral("BRImportDlg { background-color: %1; }").arg(background));
    for (QWidget* bar : {mLeftTopToolWidget, mLeftBottomToolsWidget, mRightBottomToolWidget})
        if (bar) {
            bar->setAttribute(Qt::WA_StyledBackground, true);
            bar->setStyleSheet(QStringLiteral(".QWidget { background-color: %1; }").arg(footer));
        }
    if (mGridView) {
        mGridView->setBackgroundBrush(VXThemeColors::background());
        mGridView->setStyleSheet(
            QStringLiteral("TessolGraphicsView { background-color: %1; }").arg(background));
    }
}

void BRImportDlg::applyMode() {
    if (mMode != kTetheredMode) return;
    mLeftTopCenterToolWidget->hide();
    mLeftTopRightToolWidget->hide();
    mThumbnailSizeWidget->hide();
    mDownloadButton->setText(tr("Start Shooting"));
}

void BRImportDlg::createPanes() {
    mDestinationPane = new BRImportDestinationPane(mHost.viewLocation, mPanes);
    connect(mDestinationPane, &BRImportDestinationPane::paramsChanged, this, &BRImportDlg::onParamsChanged);
    mPanes->addControlsWidget(mDestinationPane);
    mRenamePane = new BRImportRenamePane(mPanes);
    connect(mRenamePane, &BRImportRenamePane::paramsChanged, this, &BRImportDlg::onParamsChanged);
    mPanes->addControlsWidget(mRenamePane);
    mAddMetaDataPane = new BRImportAddMetaDataPane(mPanes, mHost.undoStack, mHost.metadataPresetsChanged);
    connect(mAddMetaDataPane, &BRImportAddMetaDataPane::paramsChanged, this, &BRImportDlg::onParamsChanged);
    mPanes->addControlsWidget(mAddMetaDataPane);
    mAddPresetPane = new BRImportAddPresetPane(mPanes);
    mAddPresetPane->setShowUseSettingsFromLastEdit(mMode == kTetheredMode);
    connect(mAddPresetPane, &BRImportAddPresetPane::paramsChanged, this, &BRImportDlg::onParamsChanged);
    mPanes->addControlsWidget(mAddPresetPane);
    mCaptureDatePane = new BRImportEditCaptureDatePane(
        [this](QDateTime* capture, QDateTime* creation) { return selectedItemDates(capture, creation); },
        mPanes);
    connect(mCaptureDatePane, &BRImportEditCaptureDatePane::paramsChanged, this,
            &BRImportDlg::onParamsChanged);
    mPanes->addControlsWidget(mCaptureDatePane);
    // Scrolling down the panes must never pick a preset, a folder or a date
    // on the way (a rename preset picked so puts back the default pattern).
    for (QComboBox* box : mPanes->findChildren<QComboBox*>())
        box->installEventFilter(this);
    for (QAbstractSpinBox* box : mPanes->findChildren<QAbstractSpinBox*>())
        box->installEventFilter(this);
    fitToContents();
    if (QWidget* right = mSplitter->widget(1))
        mSplitter->setSizes({width() - right->maximumWidth(), right->maximumWidth()});
}

bool BRImportDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && mPanesScroll && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const auto* box = qobject_cast<QComboBox*>(widget);
        if ((box || qobject_cast<QAbstractSpinBox*>(widget)) && !widget->hasFocus() &&
            !(box && box->view() && box->view()->isVisible())) {
            QCoreApplication::sendEvent(mPanesScroll->verticalScrollBar(), event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BRImportDlg::fitToContents() {
    // Sizes are taken once the style sheets are applied (they set the
    // fonts): the tool bars never squeeze their texts, and the pane column
    // is as wide as its widest pane needs (within its limits), so nothing
    // is cut at either right edge.
    ensurePolished();
    for (QWidget* w :
         std::initializer_list<QWidget*>{mIncludeSubfoldersCheckBox, mEjectWhenDoneCheckBox,
                                         mDoNotImportDuplicatesCheckBox, mCheckAllButton, mCheckNoneButton})
        w->setMinimumWidth(w->sizeHint().width());
    mNumberOfItemsLabel->setMinimumWidth(std::max(120, mNumberOfItemsLabel->fontMetrics().horizontalAdvance(
                                                           tr("%1 of %n files", nullptr, 88888).arg(88888)) +
                                                           8));
    if (QWidget* right = mSplitter->widget(1); right && mPanes) {
        const int need =
            mPanes->minimumSizeHint().width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
        right->setMinimumWidth(std::clamp(need, right->minimumWidth(), right->maximumWidth()));
    }
    // The left side's own minimum (its layouts asked again, now that the
    // minimums above are set), with the boxes a source shows later (a
    // folder shows Include Subfolders) counted as well. The check buttons
    // and the count keep their width: a fixed small minimum on their holder
    // would let the count be cut.
    for (QWidget* w : std::initializer_list<QWidget*>{mLeftTopCenterToolWidget, mLeftTopRightToolWidget,
                                                      mLeftTopToolWidget, mSplitter->widget(0)})
        if (QLayout* l = w ? w->layout() : nullptr) {
            if (w == mLeftTopToolWidget)
                mLeftTopRightToolWidget->setMinimumWidth(
                    std::max(50, mLeftTopRightToolWidget->layout()->minimumSize().width()));
            l->invalidate();
            l->activate();
        }
    int hidden = 0;
    if (mMode == kImportMode)
        for (QWidget* w : std::initializer_list<QWidget*>{mIncludeSubfoldersCheckBox, mEjectWhenDoneCheckBox,
                                                          mDoNotImportDuplicatesCheckBox})
            if (w->isHidden()) hidden += w->minimumWidth() + 4;
    QWidget* left = mSplitter->widget(0);
    QWidget* right = mSplitter->widget(1);
    const int need = (left ? left->minimumSizeHint().width() : 0) + hidden +
                     (right ? right->minimumWidth() : 0) + mSplitter->handleWidth() + 2;
    setMinimumWidth(std::max({kMinWidth, need, minimumWidth()}));
    // Room for the pane column's full width where the screen has it.
    int wanted = need + (right ? right->maximumWidth() - right->minimumWidth() : 0);
    if (const QScreen* screen = this->screen())
        wanted = std::min(wanted, screen->availableGeometry().width());
    if (width() < std::max(minimumWidth(), wanted)) resize(std::max(minimumWidth(), wanted), height());
}

bool BRImportDlg::selectedItemDates(QDateTime* capture, QDateTime* creation) const {
    TessolBrowserController* c = mGrid ? mGrid->controller() : nullptr;
    if (!c || !mSourceManager) return false;
    VXExploreKey key = c->mostSelectedKey();
    if (key.isEmpty()) {
        const QList<VXExploreKey> keys = c->keys();
        if (keys.isEmpty()) return false;
        key = keys.first();
    }
    BRImportContent* content = mSourceManager->contentForSource(currentSourceId());
    BRImportItem* item = content ? content->itemForKey(key.value()) : nullptr;
    if (content) content->Release();
    if (!item) return false;
    *creation = item->creationDate;
    *capture = QDateTime();
    // A card or folder photo's own record; a camera's is not read here.
    if (!item->path.isEmpty() && !item->path.isVideo()) {
        VXExploreMetadataProperties m;
        if (VXExploreService::extractFileMetadata(item->path, &m) == kVXNoErr) *capture = m.captureDate;
    }
    item->Release();
    return true;
}

void BRImportDlg::showEvent(QShowEvent* event) {
    fitToContents();
    if (mModalBackground) {
        mModalBackground->showBackground();
        // The cover lies under the dialog, over the rest of the window.
        if (parentWidget() && parentWidget()->window() == mModalBackground->parentWidget()) raise();
    }
    QDialog::showEvent(event);
}

void BRImportDlg::hideEvent(QHideEvent* event) {
    if (mModalBackground) mModalBackground->hideBackground();
    QDialog::hideEvent(event);
}

// ---------------------------------------------------------------- sources

void BRImportDlg::releaseSources() {
    for (BRImportSource* s : mSources)
        s->Release();
    mSources.clear();
    mSourceMap.clear();
}

void BRImportDlg::reloadSources() {
    if (!mSourceManager) return;
    mSourceComboBox->clear();
    releaseSources();
    IBRImportSourceManager::SourceList list;
    logUnlessCancelled(mSourceManager->sources(&list), __FILE__, __LINE__);
    for (BRImportSource* s : list) {
        s->AddRef();
        mSources << s;
        mSourceMap.insert(s->sourceId, s);
    }
}

void BRImportDlg::populateSourceCombo(int select, bool blockSignals) {
    const bool wasBlocked =
        blockSignals ? mSourceComboBox->blockSignals(true) : mSourceComboBox->signalsBlocked();
    if (mMode == kTetheredMode) {
        mSourceComboBox->addItem(tr("Tethered Shooting"), 0);
        if (blockSignals) mSourceComboBox->blockSignals(wasBlocked);
        return;
    }
    BRImportSource* folder = nullptr;
    QList<BRImportSource*> devices, volumes;
    for (BRImportSource* s : mSources) {
        if (s->kind == BRImportSource::kVolume && s->isFolderSource)
            folder = s;
        else if (s->kind == BRImportSource::kDevice)
            devices << s;
        else if (s->kind == BRImportSource::kVolume)
            volumes << s;
    }
    if (folder) mSourceComboBox->addItem(folder->displayName, folder->sourceId);
    if (!devices.isEmpty()) {
        if (folder) mSourceComboBox->insertSeparator(mSourceComboBox->count());
        for (BRImportSource* s : devices)
            mSourceComboBox->addItem(s->displayName, s->sourceId);
    }
    if (!volumes.isEmpty()) {
        if (mSourceComboBox->count() > 0) mSourceComboBox->insertSeparator(mSourceComboBox->count());
        for (BRImportSource* s : volumes)
            mSourceComboBox->addItem(s->displayName, s->sourceId);
    }
    if (!mBusySourceIds.isEmpty()) {
        auto* model = qobject_cast<QStandardItemModel*>(mSourceComboBox->model());
        for (int i = 0; model && i < mSourceComboBox->count(); ++i)
            if (mBusySourceIds.contains(mSourceComboBox->itemData(i).toString()))
                if (QStandardItem* item = model->item(i)) item->setEnabled(false);
    }
    if (mSourceComboBox->count() > 0) mSourceComboBox->insertSeparator(mSourceComboBox->count());
    {
        const QSignalBlocker b(mSourceComboBox);
        mSourceComboBox->addItem(tr("Choose..."));
    }
    mSourceComboBox->setCurrentIndex(isChooseEntry(mSourceComboBox, select) ? -1 : select);
    if (blockSignals) mSourceComboBox->blockSignals(wasBlocked);
}

bool BRImportDlg::isChooseEntry(const TessolComboBox* combo, int index) {
    return index >= 0 && combo && combo->itemText(index) == tr("Choose...");
}

void BRImportDlg::dropGrid() {
    if (!mGrid) return;
    mGrid->close();
    delete mGrid;
    mGrid = nullptr;
}

void BRImportDlg::sourceComboBox_CurrentIndexChanged(int index) {
    dropGrid();
    if (index < 0) {
        updateIncludeSubfolders(QString());
        mLastLoadedEntry = index;
        updateItemCount();
        return;
    }
    if (isChooseEntry(mSourceComboBox, index)) {
        bool added = false;
        if (mSourceManager) {
            const QString chosen =
                TessolDialogSeam::getExistingDirectory(this, tr("Choose Location"), QDir::homePath());
            if (!chosen.isEmpty()) {
                const VXResult err = mSourceManager->addFolderSource(VXQtPath(QDir::cleanPath(chosen), true));
                if (err == kVXNoErr) {
                    added = true;
                } else if (err == 1057) {
                    TessolMessageBox::critical(this, tr("Cannot add item"),
                                               tr("Import source already exists"));
                } else {
                    logUnlessCancelled(err, __FILE__, __LINE__);
                }
            }
        }
        if (!added) {
            mSourceComboBox->setCurrentIndex(mLastLoadedEntry);
            updateItemCount();
            return;
        }
        reloadSources();
        populateSourceCombo(0, true);
        index = 0;
    }
    const QString id = mSourceComboBox->itemData(index).toString();
    if (id.isEmpty()) {
        updateIncludeSubfolders(QString());
    } else if (mBusySourceIds.contains(id)) {
        mSourceComboBox->setCurrentIndex(-1);
        mLastLoadedEntry = index;
        updateItemCount();
        return;
    } else {
        updateIncludeSubfolders(id);
        if (BRImportSource* source = mSourceMap.value(id)) {
            // Only a card or drive that can be pulled out can be ejected.
            mEjectWhenDoneCheckBox->setEnabled(source->kind == BRImportSource::kVolume &&
                                               !source->path.isEmpty() &&
                                               VXVolumes::isRemovable(source->path.toString()));
            mGrid = BRImportGridView::createForSource(source, mGridView, mSourceManager, this);
            if (mGrid) logUnlessCancelled(mGrid->open(source), __FILE__, __LINE__);
            if (TessolBrowserController* c = mGrid ? mGrid->controller() : nullptr)
                connect(c, &TessolBrowserController::browseItemSelectionChanged, this, [this] {
                    if (mCaptureDatePane) mCaptureDatePane->selectionChanged();
                });
        }
    }
    mLastLoadedEntry = index;
    updateItemCount();
}

void BRImportDlg::updateIncludeSubfolders(const QString& sourceId) {
    const QSignalBlocker b(mIncludeSubfoldersCheckBox);
    const BRImportSource* s = sourceId.isEmpty() ? nullptr : mSourceMap.value(sourceId);
    bool checked = false, visible = false;
    if (s && s->kind == BRImportSource::kDevice) {
        checked = true;
    } else if (s && s->kind == BRImportSource::kVolume) {
        checked = s->isFolderSource ? mRememberedIncludeSubfolders : true;
        visible = s->isFolderSource;
    }
    mIncludeSubfoldersCheckBox->setChecked(checked);
    mIncludeSubfoldersCheckBox->setVisible(visible);
}

void BRImportDlg::updateItemCount() {
    IVXImportController* import = mGrid ? mGrid->importController() : nullptr;
    if (!mGrid || !mGrid->controller() || !import) {
        mNumberOfItemsLabel->clear();
        return;
    }
    const int32_t checked = import->checkedCount();
    const int32_t total = mGrid->controller()->gridKeysCount();
    if (mRenamePane) mRenamePane->setItemCount(checked);
    mNumberOfItemsLabel->setText(checked < 1 ? tr("%n files", nullptr, int(total))
                                             : tr("%1 of %n files", nullptr, int(total)).arg(checked));
}

QString BRImportDlg::currentSourceId() const {
    const int i = mSourceComboBox->currentIndex();
    return i < 0 ? QString() : mSourceComboBox->itemData(i).toString();
}

BRImportSource* BRImportDlg::currentSource() const {
    return mSourceMap.value(currentSourceId());
}

void BRImportDlg::OnCheckAllClicked() {
    if (IVXImportController* c = mGrid ? mGrid->importController() : nullptr) c->checkAll();
    updateItemCount();
}

void BRImportDlg::OnCheckNoneClicked() {
    if (IVXImportController* c = mGrid ? mGrid->importController() : nullptr) c->checkNone();
    updateItemCount();
}

void BRImportDlg::onThumbSizeValueChanged(int value) {
    if (SXSettings* s = SXSettings::sharedInstance()) s->setLastImportDialogThumbSize(value);
    if (mGrid && mGrid->controller()) mGrid->controller()->setNumColumns(value);
}

void BRImportDlg::onDevicesChangedSlot() {
    if (!mSourceManager || mDeviceChangeGuard) return;
    mDeviceChangeGuard = true;
    bool found = false;
    {
        const QSignalBlocker b(mSourceComboBox);
        const QString id = currentSourceId();
        reloadSources();
        populateSourceCombo(-1, false);
        if (!id.isEmpty() && mSourceMap.contains(id)) {
            const int i =
                mSourceComboBox->findData(id, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (i >= 0) {
                mSourceComboBox->setCurrentIndex(i);
                found = true;
            }
        }
    }
    if (!found) {
        mSourceComboBox->setCurrentIndex(-1);
        dropGrid();
    }
    mDeviceChangeGuard = false;
}

void BRImportDlg::sourcesChanged() {
    QMetaObject::invokeMethod(this, &BRImportDlg::onDevicesChangedSlot, Qt::QueuedConnection);
}

void BRImportDlg::onIncludeSubfoldersCheckBoxChecked() {
    mRememberedIncludeSubfolders = mIncludeSubfoldersCheckBox->isChecked();
    if (IVXImportController* c = mGrid ? mGrid->importController() : nullptr)
        c->setIncludeSubfolders(mRememberedIncludeSubfolders);
    updateItemCount();
}

void BRImportDlg::onDoNotImportDuplicatesCheckBoxChecked() {
    if (IVXImportController* c = mGrid ? mGrid->importController() : nullptr)
        c->setDoNotImportDuplicates(mDoNotImportDuplicatesCheckBox->isChecked());
    updateItemCount();
}

void BRImportDlg::updateSampleItem() {
    TessolBrowserController* c = mGrid ? mGrid->controller() : nullptr;
    const QList<VXExploreKey> keys = c ? c->keys() : QList<VXExploreKey>();
    const QString key = keys.isEmpty() ? QString() : keys.first().value();
    if (key == mSampleKey) return;
    mSampleKey = key;
    VXExplorePhoto* photo = nullptr;
    BRImportContent* content =
        key.isEmpty() || !mSourceManager ? nullptr : mSourceManager->contentForSource(currentSourceId());
    if (BRImportItem* item = content ? content->itemForKey(key) : nullptr) {
        const VXQtPath path = item->path.isEmpty() ? VXQtPath(item->fileName) : item->path;
        photo = new VXExplorePhoto(path.isVideo() ? kVXExploreItemVideo : kVXExploreItemPhoto);
        VXExploreMetadataProperties m;
        if (!item->path.isEmpty() && !path.isVideo() &&
            VXExploreService::extractFileMetadata(item->path, &m) == kVXNoErr)
            photo->setMetadata(m);
        photo->setPath(path);
        photo->setName(item->fileName);
        photo->setDates(item->creationDate, item->creationDate, item->creationDate);
        item->Release();
    }
    if (content) content->Release();
    if (mRenamePane) mRenamePane->setSampleItem(photo);
    if (mDestinationPane) mDestinationPane->setSampleItem(photo);
    if (photo) photo->Release();
}

void BRImportDlg::itemsChanged() {
    updateItemCount();
    updateSampleItem();
    if (mCaptureDatePane) mCaptureDatePane->selectionChanged();
    if (mDestinationPane) {
        IVXImportController* c = mGrid ? mGrid->importController() : nullptr;
        mDestinationPane->updateSubfolderExample(c ? c->checkedCount() : 0);
    }
}

void BRImportDlg::cancelLoad(VXResult result) {
    mSourceComboBox->setCurrentIndex(-1);
    QString title, text;
    if (result == 0 || result == kVXErrCancelled) return;
    if (result == 1016) {
        title = tr("Source has no photos");
        text = tr("No photos or videos found on the camera.");
    } else if (result == 1080) {
        title = tr("No photos found");
        text = tr("No photos or videos were found on the camera or phone.  Please make sure the device fully "
                  "powered and unlocked.");
    } else {
        title = tr("Error finding camera contents");
        text = tr("Error encountered finding camera contents.  Try reconnecting the camera.");
    }
    TessolMessageBox::warning(this, title, text);
}

bool BRImportDlg::doNotImportDuplicates() {
    return mDoNotImportDuplicatesCheckBox->isChecked();
}

bool BRImportDlg::includeSubfolders() {
    return mIncludeSubfoldersCheckBox->isChecked();
}

// ---------------------------------------------------------------- grid by name

QList<QPair<QString, bool>> BRImportDlg::gridItems() const {
    QList<QPair<QString, bool>> out;
    TessolBrowserController* c = mGrid ? mGrid->controller() : nullptr;
    auto* model = c ? dynamic_cast<BRImportPtpModelAdaptor*>(c->model()) : nullptr;
    if (!model || !mSourceManager) return out;
    BRImportContent* content = mSourceManager->contentForSource(currentSourceId());
    for (const VXExploreKey& k : c->keys()) {
        BRImportItem* item = content ? content->itemForKey(k.value()) : nullptr;
        out << qMakePair(model->labelForItem(k, TessolBrowserLabelType(0)), item ? item->checked : false);
        if (item) item->Release();
    }
    if (content) content->Release();
    return out;
}

bool BRImportDlg::setItemCheckedByName(const QString& name, bool checked) {
    TessolBrowserController* c = mGrid ? mGrid->controller() : nullptr;
    auto* model = c ? dynamic_cast<BRImportPtpModelAdaptor*>(c->model()) : nullptr;
    auto* handler = c ? dynamic_cast<IBRImportControllerEditHandler*>(c) : nullptr;
    if (!model || !handler) return false;
    for (const VXExploreKey& k : c->keys())
        if (model->labelForItem(k, TessolBrowserLabelType(0)) == name) {
            handler->setItemChecked(k, checked);
            itemsChanged();
            return true;
        }
    return false;
}

QStringList BRImportDlg::checkedKeys(const QString& sourceId) const {
    QStringList keys;
    BRImportContent* content = mSourceManager ? mSourceManager->contentForSource(sourceId) : nullptr;
    if (!content) return keys;
    QList<BRImportItem*> items;
    content->items(&items);
    for (BRImportItem* item : items)
        if (item->checked && item->kind != BRImportItem::kFolder) keys << item->key;
    content->Release();
    return keys;
}

// ---------------------------------------------------------------- parameters

BRImportParams* BRImportDlg::collectParams() {
    auto* params = new BRImportParams();
    params->mSourceId = currentSourceId();
    params->mIncludeSubfolders = mIncludeSubfoldersCheckBox->isChecked();
    params->mEjectWhenDone = mEjectWhenDoneCheckBox->isChecked();
    params->mDoNotImportDuplicates = mDoNotImportDuplicatesCheckBox->isChecked();
    if (mDestinationPane) mDestinationPane->updateParams(params);
    if (mRenamePane) mRenamePane->updateParams(params, true);
    if (mAddMetaDataPane) mAddMetaDataPane->updateParams(params);
    if (mCaptureDatePane) mCaptureDatePane->updateParams(params, true);
    if (mAddPresetPane) mAddPresetPane->updateParams(params);
    return params;
}

bool BRImportDlg::validateParams(BRImportParams** out) {
    *out = nullptr;
    const int index = mSourceComboBox->currentIndex();
    const QString id = index < 0 ? QString() : mSourceComboBox->itemData(index).toString();
    const QString name = index < 0 ? QString() : mSourceComboBox->itemText(index);
    if (id.isEmpty() && mMode == kImportMode) return false;
    auto* params = new BRImportParams();
    *out = params;
    params->mSourceId = id;
    params->mSourceName = name;
    params->mIncludeSubfolders = mIncludeSubfoldersCheckBox->isChecked();
    params->mEjectWhenDone = mEjectWhenDoneCheckBox->isChecked();
    params->mDoNotImportDuplicates = mDoNotImportDuplicatesCheckBox->isChecked();
    if (mGrid)
        for (const QString& key : checkedKeys(id))
            params->mItemKeys << VXExploreKey(key, VXExploreKey::kOriginClient);
    if (mDestinationPane) {
        if (!mDestinationPane->updateParams(params)) return false;
        const QString folder = params->mDestination.toString();
        const QFileInfo info(folder);
        if (!info.isDir()) {
            TessolMessageBox::critical(this, tr("Import Destination"),
                                       tr("The import destination %1 does not exist.").arg(folder));
            return false;
        }
        if (!info.isWritable()) {
            TessolMessageBox::critical(this, tr("Import Destination"),
                                       tr("The import destination %1 is not writeable.").arg(folder));
            return false;
        }
    }
    if (mRenamePane && !mRenamePane->updateParams(params, false)) return false;
    if (mAddMetaDataPane && !mAddMetaDataPane->updateParams(params)) return false;
    if (mCaptureDatePane && !mCaptureDatePane->updateParams(params, false)) return false;
    return !mAddPresetPane || mAddPresetPane->updateParams(params);
}

void BRImportDlg::applyParams(const BRImportParams* params, bool switchOn) {
    if (!params) return;
    mRememberedIncludeSubfolders = params->mIncludeSubfolders;
    mEjectWhenDoneCheckBox->setChecked(params->mEjectWhenDone);
    mDoNotImportDuplicatesCheckBox->setChecked(params->mDoNotImportDuplicates);
    if (IVXImportController* c = mGrid ? mGrid->importController() : nullptr)
        c->setDoNotImportDuplicates(params->mDoNotImportDuplicates);
    if (const BRImportSource* s = currentSource(); s && s->isFolderSource) {
        // The folder shown before the settings were read follows them.
        const QSignalBlocker b(mIncludeSubfoldersCheckBox);
        if (mIncludeSubfoldersCheckBox->isChecked() != mRememberedIncludeSubfolders) {
            mIncludeSubfoldersCheckBox->setChecked(mRememberedIncludeSubfolders);
            if (IVXImportController* c = mGrid ? mGrid->importController() : nullptr)
                c->setIncludeSubfolders(mRememberedIncludeSubfolders);
        }
    }
    if (mDestinationPane) mDestinationPane->setParams(params);
    if (mRenamePane) mRenamePane->setParams(const_cast<BRImportParams*>(params), switchOn);
    if (mAddMetaDataPane) mAddMetaDataPane->setParams(params, switchOn);
    if (mCaptureDatePane) mCaptureDatePane->setParams(params, switchOn);
    if (mAddPresetPane) mAddPresetPane->setParams(params, switchOn);
    updateItemCount();
}

void BRImportDlg::accept() {
    BRImportParams* params = nullptr;
    if (!validateParams(&params)) {
        if (params) params->Release();
        return;
    }
    if (mMode == kTetheredMode) {
        params->AddRef();
        if (mAcceptedParams) mAcceptedParams->Release();
        mAcceptedParams = params;
        done(QDialog::Accepted);
        params->Release();
        return;
    }
    int64_t job = -1;
    BRImportMgr* mgr = BRImportMgr::instance();
    const VXResult err = mgr ? mgr->start(this, params, mSourceManager, &job, true) : kVXErrNullObject;
    if (err) {
        logUnlessCancelled(err, __FILE__, __LINE__);
    } else if (job != -1) {
        const VXQtPath destination = params->mDestination;
        done(QDialog::Accepted);
        if (QFileInfo(destination.toString()).isDir() && mHost.showFolder) mHost.showFolder(destination);
    }
    params->Release();
}

void BRImportDlg::reject() {
    done(QDialog::Rejected);
    mCancelled = true;
}

BRImportParams* BRImportDlg::takeAcceptedParams() {
    BRImportParams* p = mAcceptedParams;
    mAcceptedParams = nullptr;
    return p;
}

void BRImportDlg::onParamsChanged() {
    if (!mPresetController) return;
    BRImportParams* params = collectParams();
    // A switched-off rename pane never counts as a change.
    if (mRenamePane && !mRenamePane->isOnOffChecked()) params->resetRenameRules();
    mPresetController->updateModified(params);
    params->Release();
}

// ---------------------------------------------------------------- last settings

void BRImportDlg::restoreLastSettings() {
    const SXSettings* settings = SXSettings::sharedInstance();
    const QByteArray lastPresetId = !settings
                                        ? QByteArray()
                                        : (mMode == kTetheredMode ? settings->tetheredDownloadLastUsedPreset()
                                                                  : settings->importLastUsedPreset())
                                              .toUtf8();
    BRImportPresetMgr store;
    BRImportPreset* last = nullptr;
    logUnlessCancelled(store.lastSettings(&last, mMode), __FILE__, __LINE__);
    BRImportPrefs prefs(last);
    restoreWindowPrefs(&prefs);
    if (mDestinationPane) mDestinationPane->loadPrefs(&prefs);
    if (mRenamePane) mRenamePane->loadPrefs(&prefs);
    if (mAddMetaDataPane) mAddMetaDataPane->loadPrefs(&prefs);
    if (mCaptureDatePane) mCaptureDatePane->loadPrefs(&prefs);
    if (mAddPresetPane) mAddPresetPane->loadPrefs(&prefs);
    BRImportParams* params = last ? last->params() : nullptr;
    if (params) {
        applyParams(params, false);
    } else if (mDestinationPane) {
        mDestinationPane->setParams(nullptr);
    }
    if (!lastPresetId.isEmpty() && mPresetController)
        mPresetController->selectStoredPreset(lastPresetId, params);
    if (params) params->Release();
    if (last) last->Release();
}

void BRImportDlg::saveLastSettings() {
    BRImportPresetMgr store;
    if (mCancelled && mMode == kTetheredMode) {
        BRImportPreset* existing = nullptr;
        store.lastSettings(&existing, mMode);
        if (!existing) return;
        existing->Release();
    }
    auto* preset = new BRImportPreset();
    BRImportPrefs prefs(preset);
    saveWindowPrefs(&prefs);
    if (mDestinationPane) mDestinationPane->savePrefs(&prefs);
    if (mRenamePane) mRenamePane->savePrefs(&prefs);
    if (mAddMetaDataPane) mAddMetaDataPane->savePrefs(&prefs);
    if (mCaptureDatePane) mCaptureDatePane->savePrefs(&prefs);
    if (mAddPresetPane) mAddPresetPane->savePrefs(&prefs);
    BRImportParams* params = collectParams();
    preset->setParams(params);
    const VXResult err = store.saveLastSettings(preset, mMode);
    preset->Release();
    if (err) {
        logUnlessCancelled(err, __FILE__, __LINE__);
        params->Release();
        return;
    }
    const int index = mPresetsComboBox->currentIndex();
    const QString presetId = index < 0 ? QString() : mPresetsComboBox->itemData(index).toString();
    if (!presetId.isEmpty() && mPresetController) mPresetController->syncPresetOnClose(index, params);
    params->Release();
    if (SXSettings* settings = SXSettings::sharedInstance()) {
        if (mMode == kTetheredMode)
            settings->setTetheredDownloadLastUsedPreset(presetId);
        else
            settings->setImportLastUsedPreset(presetId);
    }
}

void BRImportDlg::saveWindowPrefs(IAddPhotosPrefs* prefs) {
    const QList<int> sizes = mSplitter->sizes();
    prefs->setValue(BRImportPrefs::kGroupDialog, QStringLiteral("width"), width());
    prefs->setValue(BRImportPrefs::kGroupDialog, QStringLiteral("height"), height());
    prefs->setValue(BRImportPrefs::kGroupDialog, QStringLiteral("splitter"),
                    QStringLiteral("%1,%2").arg(sizes.value(0)).arg(sizes.value(1)));
    prefs->setValue(BRImportPrefs::kGroupDialog, QStringLiteral("location"),
                    QStringLiteral("%1,%2").arg(x()).arg(y()));
}

void BRImportDlg::restoreWindowPrefs(IAddPhotosPrefs* prefs) {
    QVariant w, h, splitter, location;
    if (prefs->getValue(BRImportPrefs::kGroupDialog, QStringLiteral("width"), &w) &&
        prefs->getValue(BRImportPrefs::kGroupDialog, QStringLiteral("height"), &h) &&
        w.toInt() >= kMinWidth && h.toInt() >= kMinHeight)
        resize(w.toInt(), h.toInt());
    int a = 0, b = 0;
    if (prefs->getValue(BRImportPrefs::kGroupDialog, QStringLiteral("splitter"), &splitter) &&
        twoNumbers(splitter, &a, &b))
        mSplitter->setSizes({a, b});
    if (prefs->getValue(BRImportPrefs::kGroupDialog, QStringLiteral("location"), &location) &&
        twoNumbers(location, &a, &b)) {
        // A place outside every screen would hide the dialog.
        bool onScreen = false;
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->availableGeometry().contains(QPoint(a, b))) onScreen = true;
        if (onScreen) move(a, b);
    }
}
