/*
 * Runs the window that shows groups of similar photos in a grid or side by side and resolves them
 * as steps on the caller's undo stack. A static call builds the dialog, asks the wizard and starts
 * the search once the event loop turns. Results go to the grid model, whose layoutRebuilt signal
 * brings the current group, compare page and buttons into line. The compare page is fed through
 * the filmstrip: the strip's selection is what gets compared, and mStripSelecting folds several
 * selection changes into one. A JSON script can drive the same handlers, with its queue, answers
 * and recorded states kept in process-wide statics.
 */
#include "brfindsimilardlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QPen>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>

#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTransform>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "brfindsimilaralgorithmcache.h"
#include "brfindsimilarautomark.h"
#include "brfindsimilarcmd.h"
#include "brfindsimilargridmodel.h"
#include "brfindsimilarmetadatapane.h"
#include "brfindsimilaroptionspane.h"
#include "brfindsimilarresults.h"
#include "brfindsimilarundocmds.h"
#include "brfindsimilarwizarddlg.h"
#include "brutils.h"
#include "brcomparecontroller.h"
#include "brcompareviewcontroller.h"
#include "SXRenameDialog.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolInfoNavigator.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/browser/TessolFilmstripController.h"

namespace {

// The size slider's column range in the grid.
constexpr int kMinColumns = 2;
constexpr int kMaxColumns = 20;

// Handed out by reference, so callers assign through the call. The script waits here from
// setScript until the next showFindSimilar copies it out.
QJsonObject& pendingScript() {
    static QJsonObject script;
    return script;
}
// Raised by setScript and lowered as soon as showFindSimilar has taken the script, so one script
// drives one opening and the next opening is an ordinary one.
bool& scriptPending() {
    static bool pending = false;
    return pending;
}
// Gathers what a scripted session reports: "wizard" from the opening, "states" and "stepResults"
// from the steps. It outlives the dialog, so the result can be read after the window closed;
// setScript empties it.
QJsonObject& lastState() {
    static QJsonObject state;
    return state;
}

// What a scripted session was asked, in order, and the answers it gives.
struct ScriptedBoxes {
    // Used up from the front, one entry for each box or dialog that asks, so the order of the
    // answers has to follow the order in which the questions come up. "answer" steps append to it
    // while the session runs.
    QStringList answers;
    QJsonArray shown;
};
ScriptedBoxes& scriptedBoxes() {
    static ScriptedBoxes boxes;
    return boxes;
}

// Drops the mnemonic marks so that a script can name a button by the words seen on it: "&Apply"
// matches "Apply". A doubled ampersand goes too, so "Pan && Zoom" becomes "Pan  Zoom" with two
// spaces.
QString plainText(QString text) {
    return text.remove(QLatin1Char('&'));
}

// The responder installed for a scripted session. It first records title, text and buttons of the
// request, then picks the answer: a button with the scripted text, the escape button for "Cancel",
// the request's default custom button, its default standard button, and Ok when none of these is
// given.
int answerScripted(const TessolDialogRequest& request) {
    ScriptedBoxes& boxes = scriptedBoxes();
    QJsonObject shown{{"title", request.title}, {"text", request.text}};
    QJsonArray buttons;
    for (const QString& b : request.customButtons)
        buttons.append(plainText(b));
    shown.insert("buttons", buttons);
    boxes.shown.append(shown);
    // An entry is taken even if it then matches no button, so a wrong text does not stay in front
    // of the later answers. With the list used up the answer is empty and the defaults below
    // apply.
    const QString answer = boxes.answers.isEmpty() ? QString() : boxes.answers.takeFirst();
    // Requests of this kind have no buttons to match: "Cancel" rejects and anything else accepts,
    // an empty answer included.
    if (request.kind == QLatin1String("dialog"))
        return answer == QLatin1String("Cancel") ? QDialog::Rejected : QDialog::Accepted;
    for (int i = 0; i < request.customButtons.size(); ++i)
        if (plainText(request.customButtons.at(i)) == answer) return TessolDialogSeam::customButtonAnswer(i);
    // Reached when no button bears the text "Cancel". The escape button stands in for it, so a
    // script can cancel a box whose way out is worded differently.
    if (!answer.isEmpty() && answer == QLatin1String("Cancel") && request.customEscape >= 0)
        return TessolDialogSeam::customButtonAnswer(request.customEscape);
    if (request.customDefault >= 0) return TessolDialogSeam::customButtonAnswer(request.customDefault);
    if (request.defaultButton != QMessageBox::NoButton) return request.defaultButton;
    return QMessageBox::Ok;
}

// Photos are reported by file name without their folder, so two photos of the same name in
// different folders look alike in the output.
QJsonArray keysJson(const QList<VXExploreKey>& keys) {
    QJsonArray out;
    for (const VXExploreKey& key : keys)
        out.append(QFileInfo(BRFindSimilarThumbnails::pathOf(key)).fileName());
    return out;
}

} // namespace

// ---- the window

BRFindSimilarDlg::BRFindSimilarDlg(QWidget* parent, QUndoStack* undoStack,
                                   const QList<VXExploreKey>& currentPhotos)
    : QDialog(parent), mUndoStack(undoStack), mCurrentPhotos(currentPhotos),
      mModel(new BRFindSimilarGridModel(this)) {
    setObjectName(QStringLiteral("BRFindSimilarDlg"));
    mResizeTimer = new QTimer(this);
    mResizeTimer->setSingleShot(true);
    // The interval counts from the last resize event, since resizeEvent starts the timer again at
    // each one. The timeout then lets the thumbnail cache go and repaints, so that thumbnails are
    // fetched for the final cell size.
    mResizeTimer->setInterval(kResizeSettleMs);
    connect(mResizeTimer, &QTimer::timeout, this, [this] {
        mThumbnails.setHeld(false);
        mGrid->viewport()->update();
    });
    setWindowTitle(tr("Sortelle"));
    // Comes before the connections and the stored parameters: the slots use mGrid, mController and
    // the buttons, and applyParams writes into the options pane, all of which are made here.
    buildForm();
    connect(mModel, &BRFindSimilarGridModel::layoutRebuilt, this, &BRFindSimilarDlg::onLayoutRebuilt);
    connect(mModel, &BRFindSimilarGridModel::marksChanged, this, [this] {
        updateControls();
        mGrid->viewport()->update();
        // The strip's check boxes are the marks too.
        if (mViewMode == kCompareView && mLeader) mLeader->refreshItems();
    });
    // Restore the last settings; stored values are outside input and are
    // kept to what the window offers.
    restoreLastParams();
    // A stored 50 becomes 20 columns and a stored 0 becomes 2. The numeric values are clamped into
    // their range, while the choices (algorithm, reject mode, source) fall back to a fixed value,
    // since the nearest number would be a different choice.
    mParams.grid_columns = std::clamp(mParams.grid_columns, kMinColumns, kMaxColumns);
    if (mParams.algorithm < 1 || mParams.algorithm > 4) mParams.algorithm = -1;
    if (mParams.reject_mode != 1 && mParams.reject_mode != 2) mParams.reject_mode = 2;
    mParams.time_gap = std::clamp(mParams.time_gap, 0, 24 * 3600);
    mParams.gps_distance = std::clamp(mParams.gps_distance, 0, 100000);
    mParams.match_level = std::clamp(mParams.match_level, 0, 10);
    if (mParams.source_type < 1 || mParams.source_type > 3) mParams.source_type = -1;
    // Checked after the range test above, so that only a source known to be a folder has its key
    // looked up. Three things must hold for it to stay: a catalog is there, the key leads to a
    // path, and the path is a directory on disk.
    if (mParams.source_type == BRFindSimilarParams::kSourceFolder) {
        VXExploreService* catalog = VXExploreService::sharedInstance();
        VXQtPath path;
        // A folder that is gone is no source: the first entry instead.
        if (!catalog || catalog->pathFromKey(mParams.parent_key, &path) != kVXNoErr ||
            !QFileInfo(path.toString()).isDir()) {
            mParams.source_type = BRFindSimilarParams::kSourcePhotos;
            mParams.parent_key = VXExploreKey();
        }
    }
    applyParams(mParams, true);
    // Wide enough for a group's header buttons beside the side panes.
    QSize size(1220, 760);
    // On a screen with 1024 x 700 free the window opens at 1024 x 700, on a larger one at 1220 x
    // 760; width and height are bounded each for itself.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize());
    resize(size);
    // The file info follows what undo and redo change.
    if (mUndoStack) {
        // indexChanged tells just the new index. The one before it has to be remembered, so that
        // onUndoIndexChanged can work out which steps ran in between; it must be taken before the
        // first change arrives.
        mUndoIndex = mUndoStack->index();
        connect(mUndoStack, &QUndoStack::indexChanged, this, &BRFindSimilarDlg::onUndoIndexChanged);
    }
    updateControls();
}

BRFindSimilarDlg::~BRFindSimilarDlg() {
    if (VXShortcutManager* manager = VXShortcutManager::instance()) {
        // The shortcuts are children of the dialog and are destroyed after this body has run. The
        // manager is told to drop them while the pointers still lead to live objects.
        QList<QObject*> shortcuts;
        for (QShortcut* shortcut : mShortcuts)
            shortcuts.append(shortcut);
        manager->unregisterShortcuts(shortcuts);
    }
    // The compare controller goes first: it compares the strip's selection
    // and draws into the page's view. The strip's last changes are no
    // longer followed.
    if (mFilmstrip && mFilmstrip->controller()) disconnect(mFilmstrip->controller(), nullptr, this, nullptr);
    // Reset by hand, since as a plain member it would go after this body, when the filmstrip
    // deleted below is already gone.
    mCompare.reset();
    // The strip goes before the leader and the page it lives on.
    if (mFilmstrip) mFilmstrip->setLeader(nullptr);
    delete mFilmstrip;
    mFilmstrip = nullptr;
    // The leader exists only if the strip's controller could be set up, hence the test. The strip
    // was parted from it above, before this reference is given back.
    if (mLeader) mLeader->Release();
    // The cache that runSearch passes to each search by address. The reference is held for the
    // life of the window and given back here.
    if (mCache) mCache->Release();
}

// Makes the widgets and wires them, in an order that matters in places: the model's grid
// controller first, then the window's controller that refers to it, then the filmstrip with its
// callbacks, and last the compare controller, which takes the controller, the view and the two
// lock and match buttons.
void BRFindSimilarDlg::buildForm() {
    auto* layout = new QVBoxLayout(this);
    // The groups at the left, the search options and the photo's file info
    // at the right.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("mSplitter"));
    splitter->setChildrenCollapsible(false);
    auto* leftWidget = new QWidget(splitter);
    leftWidget->setObjectName(QStringLiteral("mLeftWidget"));
    auto* leftLayout = new QVBoxLayout(leftWidget);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout();
    mGridButton = new QToolButton(this);
    mGridButton->setObjectName(QStringLiteral("mGridButton"));
    mGridButton->setText(tr("Grid"));
    mGridButton->setCheckable(true);
    mGridButton->setChecked(true);
    mCompareButton = new QToolButton(this);
    mCompareButton->setObjectName(QStringLiteral("mCompareButton"));
    mCompareButton->setText(tr("Compare"));
    mCompareButton->setCheckable(true);
    mCompareButton->setEnabled(false);
    mPrevious = new QToolButton(this);
    mPrevious->setObjectName(QStringLiteral("mPrevious"));
    mPrevious->setArrowType(Qt::LeftArrow);
    mNext = new QToolButton(this);
    mNext->setObjectName(QStringLiteral("mNext"));
    mNext->setArrowType(Qt::RightArrow);
    mNumberOfItemsLabel = new QLabel(this);
    mNumberOfItemsLabel->setObjectName(QStringLiteral("mNumberOfItemsLabel"));
    mCountsLine = new QLabel(this);
    mCountsLine->setObjectName(QStringLiteral("mCountsLine"));
    top->addWidget(mGridButton);
    top->addWidget(mCompareButton);
    top->addSpacing(12);
    top->addWidget(mPrevious);
    top->addWidget(mCountsLine);
    top->addWidget(mNext);
    top->addStretch(1);
    top->addWidget(mNumberOfItemsLabel);
    top->addSpacing(12);
    mSizeSlider = new TessolSmallBigSliderWidget(this);
    mSizeSlider->setObjectName(QStringLiteral("mSizeSlider"));
    mSizeSlider->setMinimumWidth(140);
    top->addWidget(mSizeSlider);
    leftLayout->addLayout(top);
    // Says why photos without a capture date are in no group; hidden when
    // the search left none out.
    mNotComparedNote = new QLabel(this);
    mNotComparedNote->setObjectName(QStringLiteral("mNotComparedNote"));
    mNotComparedNote->setWordWrap(true);
    mNotComparedNote->hide();
    leftLayout->addWidget(mNotComparedNote);

    auto* options = new QHBoxLayout();
    options->addWidget(new QLabel(tr("Reject Mode"), this));
    mRejectModeCombo = new QComboBox(this);
    mRejectModeCombo->setObjectName(QStringLiteral("mRejectMode"));
    mRejectModeCombo->addItem(tr("Delete"), 1);
    mRejectModeCombo->addItem(tr("Reject"), 2);
    options->addWidget(mRejectModeCombo);
    options->addSpacing(12);
    mAutoMark = new QCheckBox(tr("Auto Mark"), this);
    mAutoMark->setObjectName(QStringLiteral("mAutoMark"));
    options->addWidget(mAutoMark);
    mRules = new QPushButton(tr("Rules..."), this);
    mRules->setObjectName(QStringLiteral("mRules"));
    mRules->setAutoDefault(false);
    options->addWidget(mRules);
    options->addStretch(1);
    leftLayout->addLayout(options);

    mPages = new QStackedWidget(this);
    mGridController = new BRFindSimilarGridController(mModel, &mThumbnails, mPages);
    mController = new BRFindSimilarController(mModel, mGridController, this);
    // The view belongs to the grid controller's set-up; the dialog keeps a plain pointer for
    // repaints, the selection model and the event filter. eventFilter compares against this
    // pointer, so it is set before the filter is installed.
    mGrid = mGridController->view();
    // "+" and "-" step the size slider (as in browse's grid).
    mGrid->installEventFilter(this);
    mPages->addWidget(mGrid);

    mComparePage = new QWidget(mPages);
    auto* compare = new QVBoxLayout(mComparePage);
    // The compared photos side by side, drawn by browse's compare view.
    mCoreView = new VXCoreView(mComparePage);
    mCoreView->setObjectName(QStringLiteral("FSDlg"));
    mCoreView->setFocusPolicy(Qt::StrongFocus);
    mCoreView->setMinimumSize(240, 160);
    compare->addWidget(mCoreView, 1);
    mFilmstrip = new BRMergeFilmstrip(mComparePage, this);
    // The strip's cells have no marks of their own: these callbacks read and write the grid
    // model's marks. A check box set in the strip therefore shows in the grid too, and the model's
    // marksChanged signal refreshes both.
    mFunctions.isIncluded = [this](const VXExploreKey& key) { return mModel->isChecked(key); };
    mFunctions.setIncluded = [this](const QList<VXExploreKey>& keys, bool on) {
        mModel->setChecked(keys, on);
    };
    mFunctions.picked = [this](const VXExploreKey& key) { pickComparedPhoto(key); };
    mFunctions.thumbnail = [this](const VXExploreKey& key) {
        // Kept apart from the grid's thumbnails: a resize holds the grid's cache, whose cell size
        // follows the columns, while the strip reads at this fixed size. state() asks for the same
        // size.
        return mStripThumbnails.image(key, QSize(160, 120));
    };
    // Its cells show each photo's stars, like state and colour label, as
    // the grid's do, and set them as the window's keys do (undoable).
    mFunctions.metadata = [this](const VXExploreKey& key, BItemMetadataParams* out) {
        VXExploreMetadataCopy* copy = nullptr;
        // Without metadata the callback answers false and leaves the output as it was, so the
        // strip can tell missing values from a photo with no stars.
        if (!mModel || mModel->metadataFor(key, &copy) != kVXNoErr || !copy) return false;
        {
            // The properties are read under the lock, and the inner scope ends the lock before the
            // copy is released below; a locker that outlived the release could touch an object
            // already gone.
            VXExploreMetadataLocker lock(copy);
            const VXExploreMetadataProperties& p = copy->properties();
            out->rating = p.rating;
            out->likeState = BRUtils::userFlagToLikeDislikeState(p.userFlag);
            out->value = p.label;
        }
        copy->Release();
        return true;
    };
    mFunctions.applyMetadata = [this](const QList<VXExploreKey>& keys, const BItemMetadataParams& edit) {
        // An edit carries rating, like state and label together, and a field outside its range is
        // passed over. A click on the third star with the like state left at -1 sets the rating
        // and leaves the like state alone.
        if (edit.rating >= 0 && edit.rating <= 5) mController->setRating(keys, edit.rating);
        if (edit.likeState >= 0 && edit.likeState <= 2) mController->setLikeState(keys, edit.likeState);
        // A null value means the edit does not touch the label, while an empty text clears it.
        // That is why this tests isNull and not isEmpty.
        if (!edit.value.isNull()) {
            // "None" clears the label, as an empty name does.
            const QString label = edit.value.toString();
            mController->setColorLabel(keys, label == QLatin1String("None") ? QString() : label);
        }
        refreshPhotoInfo();
    };
    // When the strip's controller cannot be set up, mLeader stays null and the strip is not added
    // to the page. The rest of the window tests mLeader before it uses the strip for that reason.
    if (mFilmstrip->initController(&mFunctions) == kVXNoErr) {
        mLeader = new BRMergeFilmstripLeader(&mFunctions);
        mFilmstrip->setLeader(mLeader);
        // Tall enough for a whole cell with its check box and photo.
        mFilmstrip->widget()->setFixedHeight(170);
        compare->addWidget(mFilmstrip->widget());
    }
    auto* groupButtons = new QHBoxLayout();
    mLockPanZoom = new QCheckBox(tr("Lock Pan && Zoom"), mComparePage);
    mLockPanZoom->setObjectName(QStringLiteral("mLockPanZoom"));
    mMatchAll = new QPushButton(tr("Match All"), mComparePage);
    mMatchAll->setObjectName(QStringLiteral("mMatchAll"));
    mMatchAll->setAutoDefault(false);
    mNewSubfolder = new QPushButton(tr("New Subfolder"), mComparePage);
    mNewSubfolder->setObjectName(QStringLiteral("mNewSubfolder"));
    mDeleteMarked = new QPushButton(mComparePage);
    mDeleteMarked->setObjectName(QStringLiteral("mDeleteMarked"));
    mDeleteAll = new QPushButton(mComparePage);
    mDeleteAll->setObjectName(QStringLiteral("mDeleteAll"));
    mSkipGroup = new QPushButton(tr("Skip Group"), mComparePage);
    mSkipGroup->setObjectName(QStringLiteral("mSkipGroup"));
    for (QPushButton* b : {mNewSubfolder, mDeleteMarked, mDeleteAll, mSkipGroup})
        b->setAutoDefault(false);
    groupButtons->addWidget(mLockPanZoom);
    groupButtons->addWidget(mMatchAll);
    groupButtons->addStretch(1);
    groupButtons->addWidget(mNewSubfolder);
    groupButtons->addWidget(mDeleteMarked);
    groupButtons->addWidget(mDeleteAll);
    groupButtons->addWidget(mSkipGroup);
    compare->addLayout(groupButtons);
    mPages->addWidget(mComparePage);
    // The compare controller compares the strip's selection in the view;
    // "Lock Pan && Zoom" and "Match All" are its own. No rating or label
    // controls: the keys do that here.
    mCompare = std::make_unique<BRCompareController>(mController, mCoreView, true, mLockPanZoom, mMatchAll,
                                                     nullptr, nullptr, nullptr);
    mCompare->readLoggingOption(VXConfig::sharedInstance());
    // Its zoom shows on the size slider (fit to 100 %).
    mController->setSizeSlider(mSizeSlider);
    mCompare->setZoomSliderMaximum(100);
    {
        QString profile;
        // The name of the monitor's colour profile becomes the compare view's title text. If it
        // cannot be found out the title is simply not set.
        if (SXUtils::getMonitorColorProfile(this, &profile) == kVXNoErr) mCompare->setTitleText(profile);
    }
    connect(mCompare.get(), &BRCompareController::zoomMagChanged, this,
            &BRFindSimilarDlg::setCompareMagnification);
    if (BRMergeFilmstripController* strip = mFilmstrip->controller()) {
        // Several photos are selected at once here: the merges' one-photo
        // rule does not hold (the compare view keeps 1 to 15 while it shows).
        strip->setSelectionChangePolicy({});
        mCompare->setSelectionController(strip);
        // The strip's selection is the source of the comparison: whatever changes it, a click in
        // the strip or the window's own selecting, ends up in onStripSelectionChanged.
        connect(strip, &TessolBrowserController::browseItemSelectionChanged, this,
                &BRFindSimilarDlg::onStripSelectionChanged);
    }
    leftLayout->addWidget(mPages, 1);
    mPath = new QLabel(leftWidget);
    mPath->setObjectName(QStringLiteral("mPath"));
    mPath->setMinimumHeight(22);
    mPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    leftLayout->addWidget(mPath);

    auto* scroll = new QScrollArea(splitter);
    scroll->setObjectName(QStringLiteral("mTopRightScrollArea"));
    scroll->setFrameShadow(QFrame::Plain);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(260);
    scroll->setMaximumWidth(400);
    // Made without a parent, since setWidget below hands it to the scroll area, which then owns it
    // together with the two panes inside.
    auto* panes = new TessolPanes();
    panes->setObjectName(QStringLiteral("mPanes"));
    mOptionsPane = new BRFindSimilarOptionsPane(panes);
    panes->addControlsWidget(mOptionsPane);
    mMetadataPane = new BRFindSimiliarMetadataPane(panes);
    panes->addControlsWidget(mMetadataPane);
    scroll->setWidget(panes);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    layout->addWidget(splitter, 1);

    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    mDeleteAllButton = new QPushButton(this);
    mDeleteAllButton->setObjectName(QStringLiteral("mDeleteAllButton"));
    mDeleteAllButton->setMinimumSize(110, 20);
    mDeleteAllButton->setAutoDefault(false);
    mDone = new QPushButton(tr("Done"), this);
    mDone->setObjectName(QStringLiteral("mDone"));
    mDone->setAutoDefault(false);
    footer->addWidget(mDeleteAllButton);
    footer->addWidget(mDone);
    layout->addLayout(footer);

    // A photo whose preview was made again (turned or edited in browse) is
    // read again where the window shows it.
    connect(mController, &BRFindSimilarController::photoPreviewChanged, this,
            [this](const VXExploreKey& key) {
                // Both caches are asked before anything is repainted, each into its own variable,
                // so that a hit in the first does not keep the second from dropping its copy. Only
                // the views that held the photo are refreshed.
                const bool inGrid = mThumbnails.remove(key);
                const bool inStrip = mStripThumbnails.remove(key);
                if (inGrid) mGrid->viewport()->update();
                if (inStrip && mLeader) {
                    // The strip holds on to images it was already given, so refreshing the items
                    // alone would show the old pixels again; its images are cleared first.
                    mLeader->cancelAndClear();
                    mLeader->refreshItems();
                }
            });
    connect(mGridButton, &QToolButton::clicked, this, [this] { setViewMode(kGridView); });
    connect(mCompareButton, &QToolButton::clicked, this, [this] { setViewMode(kCompareView); });
    connect(mPrevious, &QToolButton::clicked, this, &BRFindSimilarDlg::onPreviousGroup);
    connect(mNext, &QToolButton::clicked, this, &BRFindSimilarDlg::onNextGroup);
    // Uses activated, which is sent for a user's choice and not when setRejectMode sets the index
    // itself, so the mode is not set a second time from its own update.
    connect(mRejectModeCombo, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { setRejectMode(mRejectModeCombo->itemData(index).toInt()); });
    connect(mAutoMark, &QCheckBox::toggled, this, [this](bool on) {
        // Queued: the box finishes its own click before the question shows.
        QTimer::singleShot(0, this, [this, on] { setAutoMark(on); });
    });
    connect(mRules, &QPushButton::clicked, this, [this] {
        // Taken before the preferences open, because afterwards the stored rules are already the
        // new ones. With no change, or with auto mark off, the marks stay as the user left them.
        const SXAutoMarkRuleList before = BRFindSimilarStoredRules();
        if (mHooks.showPreferences) mHooks.showPreferences(6);
        // The host does not say whether the preferences were accepted: the
        // rules are compared instead.
        if (BRFindSimilarStoredRules() != before && mAutoMark->isChecked()) applyAutoMark();
    });
    connect(mOptionsPane, &BRFindSimilarOptionsPane::paramsChanged, this, &BRFindSimilarDlg::onParamsChanged);
    connect(mGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BRFindSimilarDlg::onGridSelectionChanged);
    connect(mGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const VXExploreKey key = mModel->keyAt(index);
        if (!key.isValid()) return;
        // The group is set first, since entering the compare view shows the current group. A
        // double click on a row without a photo gave no valid key and has returned already.
        setCurrentGroup(mModel->groupForKey(key));
        setViewMode(kCompareView);
    });
    connect(mGridController, &BRFindSimilarGridController::elementClicked, this,
            &BRFindSimilarDlg::onElementClicked);
    connect(mGridController, &BRFindSimilarGridController::zoomStep, this, [this](int step) {
        if (step > 0)
            mSizeSlider->stepUp();
        else
            mSizeSlider->stepDown();
    });
    // The current group is read at the click, not when the connection is made, so these four
    // buttons follow the group shown at that moment.
    connect(mNewSubfolder, &QPushButton::clicked, this,
            [this] { moveMarkedToSubfolder(mController->currentGroup()); });
    connect(mDeleteMarked, &QPushButton::clicked, this,
            [this] { resolveMarked(mController->currentGroup()); });
    connect(mDeleteAll, &QPushButton::clicked, this, [this] { resolveAll(mController->currentGroup()); });
    connect(mSkipGroup, &QPushButton::clicked, this, [this] { skipGroup(mController->currentGroup()); });
    connect(mDeleteAllButton, &QPushButton::clicked, this, [this] { resolveAllMarked(); });
    connect(mDone, &QPushButton::clicked, this, &BRFindSimilarDlg::onDone);
    connect(mSizeSlider, &TessolSmallBigSliderWidget::valueChanged, this,
            &BRFindSimilarDlg::onSizeSliderValueChanged);
    connect(mGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A selection already in place is kept and the menu speaks of it. With none, the photo
        // under the pointer is selected first; over an empty spot or a header there is still none,
        // and no menu opens.
        if (selectedKeys().isEmpty()) {
            const QModelIndex cell = mGrid->indexAt(at);
            if (mModel->keyAt(cell).isValid()) selectKeys({mModel->keyAt(cell)});
        }
        if (selectedKeys().isEmpty()) return;
        QMenu* menu = createContextMenu();
        // Runs until the menu closes, so an action chosen has done its work before the menu is
        // given up. The menu is a child of the dialog, and without deleteLater one would be kept
        // for each right click.
        menu->exec(mGrid->viewport()->mapToGlobal(at));
        menu->deleteLater();
    });

    buildShortcuts();
}

// The identifier travels as a property of the shortcut, because the list is handed to the shortcut
// manager later, at the end of buildShortcuts. Callers pass -1 for a key without an identifier.
// The list also serves the destructor, the scripted rotate step and state().
void BRFindSimilarDlg::addShortcut(const QKeySequence& keys, int id, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setProperty("shortcutId", id);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
    mShortcuts.append(shortcut);
}

// Called once, as the last step of buildForm, since the actions reach for buttons, controllers and
// the grid. Shortcuts made through addShortcut work anywhere in the window; the two arrows below
// are bound to the compare page and stay out of mShortcuts.
void BRFindSimilarDlg::buildShortcuts() {
    using K = VXKeySequence;
    // The button's enabled state stands for whether there is something to compare, so the key is
    // held to the same condition as a click.
    addShortcut(K::kViewModeCompare, Varnel::kShortcutKeyViewModeCompare, [this] {
        if (mCompareButton->isEnabled()) setViewMode(kCompareView);
    });
    addShortcut(K::kViewModeThumbnail, Varnel::kShortcutKeyViewModeThumbnail,
                [this] { setViewMode(kGridView); });
    // The compare view's overlays: sharp edges, clipped highlights and
    // shadows.
    addShortcut(K::kMaskShowFocusMask, -1, [this] { toggleFocusPeaking(); });
    addShortcut(K::kMaskShowClipping, -1, [this] { toggleClipping(); });
    // Space marks (the grid would take it as a selection key).
    addShortcut(QKeySequence(Qt::Key_Space), -1, [this] { toggleCurrentMarks(); });
    addShortcut(K::kUndo, -1, [this] {
        if (mUndoStack) mUndoStack->undo();
    });
    addShortcut(K::kRedo, -1, [this] {
        if (mUndoStack) mUndoStack->redo();
    });
    // Ctrl+Shift+A: the compare view's current photo leaves the comparison;
    // in the grid only the current photo stays selected.
    addShortcut(K::kDeselect, -1, [this] {
        if (mViewMode == kCompareView) {
            mCompare->syncIteratorToCurrent();
            return;
        }
        // The current index is read before the selection is replaced. When it rests on a row
        // without a photo the key does nothing and the selection stays.
        const VXExploreKey current = mModel->keyAt(mGrid->selectionModel()->currentIndex());
        if (current.isValid()) selectKeys({current});
    });
    // Browse's rotate keys turn the selected (or compared) photos.
    addShortcut(K::kRotate90DegreesCW, -1, [this] { rotate(rotateTargets(), kRotate90CW); });
    addShortcut(K::kRotate90DegreesCCW, -1, [this] { rotate(rotateTargets(), kRotate90CCW); });
    // The arrows page through the groups while the compare view shows; in
    // the grid they move the selection.
    auto* right = new QShortcut(QKeySequence(Qt::Key_Right), mComparePage);
    right->setContext(Qt::WidgetWithChildrenShortcut);
    connect(right, &QShortcut::activated, this, &BRFindSimilarDlg::onNextGroup);
    auto* left = new QShortcut(QKeySequence(Qt::Key_Left), mComparePage);
    left->setContext(Qt::WidgetWithChildrenShortcut);
    connect(left, &QShortcut::activated, this, &BRFindSimilarDlg::onPreviousGroup);
    // The label keys act on the selected photos as in browse.
    auto idOf = [this](const QKeySequence& keys) {
        for (const auto& [sequence, id] : mHooks.labelShortcutIds)
            if (sequence == keys) return id;
        return -1;
    };
    // Asked when a key is pressed, not when the shortcut is made, so the same keys act on the
    // grid's selection or on the compared photo, whichever view shows. The lambda is copied into
    // each action.
    auto photos = [this] { return mViewMode == kCompareView ? comparedTargets() : selectedKeys(); };
    const std::pair<QKeySequence, int32_t> stars[] = {{K::kClearStars, 0}, {K::kStars1, 1}, {K::kStars2, 2},
                                                      {K::kStars3, 3},     {K::kStars4, 4}, {K::kStars5, 5}};
    // The rating is captured as "rating = rating" because a structured binding cannot be captured
    // by its plain name before C++20. The same form is used for the like states and labels below.
    for (const auto& [keys, rating] : stars)
        addShortcut(keys, idOf(keys), [this, photos, rating = rating] {
            const QList<VXExploreKey> keys = photos();
            mController->setRating(keys, rating);
            refreshPhotoInfo();
        });
    // The like states are 0 for none, 1 for dislike and 2 for like, the same range that
    // applyMetadata accepts from the strip's cells.
    const std::pair<QKeySequence, int32_t> likes[] = {
        {K::kLike, 2}, {K::kDislike, 1}, {K::kClearLikeDislike, 0}};
    for (const auto& [keys, state] : likes)
        addShortcut(keys, idOf(keys), [this, photos, state = state] {
            const QList<VXExploreKey> keys = photos();
            mController->setLikeState(keys, state);
            refreshPhotoInfo();
        });
    const std::pair<QKeySequence, const char*> labels[] = {{K::kRed, "Red"},
                                                           {K::kYellow, "Yellow"},
                                                           {K::kGreen, "Green"},
                                                           {K::kBlue, "Blue"},
                                                           {K::kPurple, "Purple"}};
    for (const auto& [keys, label] : labels)
        addShortcut(keys, idOf(keys), [this, photos, label = QString::fromLatin1(label)] {
            const QList<VXExploreKey> keys = photos();
            mController->setColorLabel(keys, label);
            refreshPhotoInfo();
        });
    // Stands at the end because the manager receives the list as it is now: a shortcut added after
    // this point would not be known to it. Those with the identifier -1 are passed along as well.
    if (VXShortcutManager* manager = VXShortcutManager::instance()) {
        QList<QPair<QObject*, int>> bound;
        for (QShortcut* shortcut : mShortcuts)
            bound.append({shortcut, shortcut->property("shortcutId").toInt()});
        manager->registerShortcuts(bound);
    }
}

// The hooks are held twice, here for the preferences and in the controller for the rotate and
// label commands. Going through this method keeps the two alike; setting them on the controller
// alone would leave the window's copy behind.
void BRFindSimilarDlg::setHooks(const BRFindSimilarHooks& hooks) {
    mHooks = hooks;
    mController->setHooks(hooks);
}

// Runs after each change of the undo stack's index and looks at the steps between the old and the
// new one. Command i leads from index i to i + 1, so an undo from 5 to 4 and a redo from 4 to 5
// both look at command 4, and a jump from 2 to 5 at commands 2, 3 and 4.
void BRFindSimilarDlg::onUndoIndexChanged(int index) {
    int from = std::min(index, mUndoIndex);
    const int to = std::max(index, mUndoIndex);
    // A push onto a stack at its limit drops the oldest step and leaves the
    // index where it was: the step pushed is the one before it.
    if (from == to) from = to - 1;
    mUndoIndex = index;
    // The window's own steps hide and show photos and leave their pixels
    // alone; any other step (a turn) may change how a photo shows.
    bool others = false;
    // Both ends are bounded: after the stack was cleared the old index can lie beyond the commands
    // left, and with index 0 on both sides the lower end is -1. In either case no command outside
    // the stack is asked for.
    for (int i = std::max(from, 0); i < to && i < mUndoStack->count(); ++i)
        if (!dynamic_cast<const BRFindSimilarUndoCmd*>(mUndoStack->command(i))) others = true;
    // Emptying the thumbnails costs reading them again, so it is done only when a step of another
    // kind was among those run. The file info is refreshed in all cases.
    if (others) rereadPhotos();
    refreshPhotoInfo();
}

namespace {
// The catalog's orientation of a photo, 1 (upright) where it names none.
int32_t shownOrientation(const VXExploreKey& key) {
    const int32_t orientation = BRFindSimilarThumbnails::orientationOf(key);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}
} // namespace

// Empties both thumbnail caches and has the grid, the strip and the compared photos catch up. The
// compared photos are not loaded again; they are told the change of orientation and turn in place.
void BRFindSimilarDlg::rereadPhotos() {
    mThumbnails.clear();
    mStripThumbnails.clear();
    mGrid->viewport()->update();
    if (mLeader) {
        // The strip keeps the pixels it was given.
        mLeader->cancelAndClear();
        mLeader->refreshItems();
    }
    // A compared photo turned (or turned back) turns where it is shown.
    if (mViewMode == kCompareView && mCompare->isActive())
        for (const VXExploreKey& key : mCompare->itemKeys()) {
            // A photo with no remembered orientation takes the present one as shown, so it counts
            // as unchanged. A photo shown as 1 and now 6 is updated from 1 to 6 and remembered as
            // 6; undoing the turn then goes from 6 to 1. A second call in a row finds both equal
            // and turns nothing.
            const int32_t now = shownOrientation(key);
            const int32_t shown = mComparedOrientations.value(key, now);
            if (shown != now) mCompare->updateRotation(key, shown, now);
            mComparedOrientations.insert(key, now);
        }
}

QList<VXExploreKey> BRFindSimilarDlg::rotateTargets() const {
    return mViewMode == kCompareView ? comparedTargets() : selectedKeys();
}

VXResult BRFindSimilarDlg::rotate(const QList<VXExploreKey>& keys, int32_t direction) {
    // Only the two quarter turns are let through; other values are logged as a bad argument before
    // anything is touched.
    if (direction != kRotate90CW && direction != kRotate90CCW) return VX_LOG_EVENT(kVXErrBadArgument);
    // A turn runs under the modal progress, whose loop may deliver the
    // key again: the nested request returns at once.
    static int sDepth = 0;
    // No photos, no rotate hook and a nested request all return without an error, as there is
    // nothing to report. The depth is static, so it holds for the whole process and not just for
    // this window.
    if (sDepth > 0 || keys.isEmpty() || !mController->hooks().rotate) return kVXNoErr;
    // Raises the depth to 1 and puts it back to 0 on leaving, whichever way the function is left.
    // Without that an early exit would block later turns.
    const QScopedValueRollback<int> depth(sDepth, sDepth + 1);
    const VXResult result = mController->rotate(keys, direction);
    // Without a step on the stack (refused, or turned and dropped) the
    // photos are read again all the same.
    rereadPhotos();
    return result;
}

void BRFindSimilarDlg::refreshPhotoInfo() {
    // The compare filmstrip's cells show the photos' stars, like and label.
    if (mLeader) mLeader->refreshItems();
    // The file info shows the photo's new rating, label or like state: the
    // compare view's picked photo while it is compared (the grid's
    // selection may have gone with a step undone), else the grid's.
    if (mViewMode == kCompareView && mPicked.isValid() && mCompareKeys.contains(mPicked)) {
        showPhotoInfo(mPicked);
        return;
    }
    // Without a selected photo the key is not valid, and showPhotoInfo then empties the path line
    // and the file info.
    showPhotoInfo(mGridController->mostSelectedKey());
}

VXResult BRFindSimilarDlg::showFindSimilar(QWidget* parent, QUndoStack* undoStack,
                                           const QList<VXExploreKey>& currentPhotos, bool skipWizard,
                                           std::function<int(int)> showPreferences) {
    // For callers that have nothing but the preferences to offer: the other hooks stay empty, and
    // the window tests a hook before it calls it.
    BRFindSimilarHooks hooks;
    hooks.showPreferences = std::move(showPreferences);
    return showFindSimilar(parent, undoStack, currentPhotos, skipWizard, hooks);
}

namespace {

// Holds the cataloguer, cloud sync and browse's drops for as long as it
// lives: the window's photos must not change under its groups. Only what
// it paused is resumed.
class BRFindSimilarPause {
public:
    explicit BRFindSimilarPause(std::function<void(bool)> setDropsPaused)
        : mSetDropsPaused(std::move(setDropsPaused)) {
        if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
            // The result is kept, since the cataloguer may be resumed only if this pause took
            // hold. An error is logged and the window opens all the same.
            const VXResult err = catalog->pauseCataloger();
            if (err) VXLogEvent(err, __FILE__, __LINE__);
            mCataloger = err == kVXNoErr;
        }
        // A sync that was paused beforehand is left alone and mSync stays false, so closing the
        // window does not start a sync that the user had stopped.
        if (VXNimbrel* sync = VXNimbrel::sharedInstance(); sync && !sync->isPaused()) {
            sync->setPaused(true, false);
            mSync = true;
        }
        if (mSetDropsPaused) mSetDropsPaused(true);
    }
    ~BRFindSimilarPause() {
        // Undone in the reverse order of the constructor: drops first, the cataloguer last. The
        // shared instances are asked for again and may be null by now, which is tested along with
        // the flags.
        if (mSetDropsPaused) mSetDropsPaused(false);
        if (VXNimbrel* sync = VXNimbrel::sharedInstance(); sync && mSync) sync->setPaused(false, false);
        if (VXExploreService* catalog = VXExploreService::sharedInstance(); catalog && mCataloger) {
            const VXResult err = catalog->resumeCataloger();
            if (err) VXLogEvent(err, __FILE__, __LINE__);
        }
    }
    // A copy would resume everything a second time, and while the first is still meant to hold it,
    // so copying is ruled out.
    BRFindSimilarPause(const BRFindSimilarPause&) = delete;
    BRFindSimilarPause& operator=(const BRFindSimilarPause&) = delete;

private:
    std::function<void(bool)> mSetDropsPaused;
    bool mCataloger = false;
    bool mSync = false;
};

} // namespace

VXResult BRFindSimilarDlg::showFindSimilar(QWidget* parent, QUndoStack* undoStack,
                                           const QList<VXExploreKey>& currentPhotos, bool skipWizard,
                                           const BRFindSimilarHooks& hooks) {
    const bool scripted = scriptPending();
    QJsonObject script;
    if (scripted) {
        // The script is copied out and the flag lowered before any dialog is made, so a later
        // opening, even one made while this window shows, does not run the same script again.
        script = pendingScript();
        scriptPending() = false;
        skipWizard = script.value("shift").toBool(skipWizard);
        // Starts the session with an empty record and queue; answers left over from an earlier
        // script would otherwise go to this one's boxes.
        scriptedBoxes() = ScriptedBoxes();
        for (const QJsonValue& a : script.value("answers").toArray())
            scriptedBoxes().answers << a.toString();
        TessolDialogSeam::setResponder(answerScripted);
    }
    // Takes the responder away again. The ways out that follow its installation all call this;
    // without it, later boxes of the whole program would be answered by the script.
    auto endScript = [scripted] {
        if (scripted) TessolDialogSeam::setResponder({});
    };
    if (!scripted && TessolDialogSeam::answersWithoutShowing()) {
        // Nobody can answer the wizard on a platform without a screen.
        VXLogWithParams(kVXLogInfo, "BRFindSimilar", kVXErrCancelled, "Sortelle: not shown without a screen");
        return kVXErrCancelled;
    }
    BRFindSimilarDlg dialog(parent, undoStack, currentPhotos);
    dialog.setHooks(hooks);
    // These are the stored parameters, already held to valid ranges by the constructor. They are
    // the ground the wizard's choices are laid on.
    BRFindSimilarParams params = dialog.params();
    if (!skipWizard) {
        BRFindSimilarWizardDlg wizard(parent);
        bool accepted = false;
        if (scripted) {
            const QJsonObject answers = script.value("wizard").toObject();
            if (answers.contains("mode")) wizard.clickMode(answers.value("mode").toInt());
            // A folder named in the script wins over a source number. If the catalog cannot find
            // the folder nothing is chosen, and whether the wizard is accepted then rests on
            // findEnabled as for a user.
            if (answers.contains("folder")) {
                VXExploreService* catalog = VXExploreService::sharedInstance();
                VXExploreKey key;
                if (catalog && catalog->discoverFolder(VXQtPath(answers.value("folder").toString(), true),
                                                       &key) == kVXNoErr) {
                    wizard.chooseFolder(key, answers.value("folder").toString());
                }
            } else if (answers.contains("source")) {
                wizard.selectSource(answers.value("source").toInt());
            }
            QJsonObject wizardState{{"findEnabled", wizard.findEnabled()},
                                    {"sources", QJsonArray::fromStringList(wizard.sourceTexts())}};
            lastState() = QJsonObject{{"wizard", wizardState}};
            accepted = !answers.value("cancel").toBool() && wizard.findEnabled();
        } else {
            accepted = wizard.exec() == QDialog::Accepted;
        }
        if (!accepted) {
            endScript();
            return kVXErrCancelled;
        }
        // The wizard fills a copy, and three fields are taken from it below. Whatever else it
        // writes is left aside, so the stored settings of the window do not change with it.
        BRFindSimilarParams chosen = params;
        wizard.getParams(&chosen);
        // The wizard's photos and search with the mode's matching values,
        // as the options pane then shows them.
        params.source_type = chosen.source_type;
        params.parent_key = chosen.parent_key;
        params.algorithm = chosen.algorithm;
        // Passing false leaves it to the options pane to bring the values that go with the mode.
        // Reading the parameters back afterwards picks those up, so the search runs with what the
        // pane shows.
        dialog.applyParams(params, false);
        params = dialog.readParams();
        if (params.source_type == BRFindSimilarParams::kSourcePhotos) params.photos = currentPhotos;
    }
    if (scripted) dialog.mScriptSteps = script.value("steps").toArray();
    // Once the window shows: the wizard's search under its progress, then
    // the scripted steps.
    const bool search = !skipWizard;
    // Queued so that it runs inside the loop of exec below, when the window is on screen and can
    // carry the search's progress. The parameters are captured by value; the dialog is also the
    // context object, so the call is dropped if the dialog is gone first.
    QTimer::singleShot(0, &dialog, [&dialog, params, search, scripted] {
        if (search) dialog.runSearch(params, true);
        if (scripted) dialog.runScriptSteps();
    });
    {
        // Lives in a block of its own around exec. The wizard and its folder look-up run before
        // the pause, and saving the parameters comes after everything has been resumed.
        const BRFindSimilarPause pause(hooks.setDropsPaused);
        dialog.exec();
    }
    // Catches the ways of closing that do not pass through onDone, such as Escape. After Done the
    // parameters are saved a second time with the same content.
    dialog.saveParams();
    endScript();
    return kVXNoErr;
}

void BRFindSimilarDlg::runScriptSteps() {
    // Steps run one after another from the event loop, so the window and
    // its boxes behave as with a user.
    if (mScriptSteps.isEmpty()) return;
    // Taken off the list before it runs: a step may open a box with an event loop of its own, and
    // the same step must not be found there again.
    const QJsonObject step = mScriptSteps.takeAt(0).toObject();
    const QString name = step.value("step").toString();
    applyStep(step);
    // "done" has closed the window, so no further turn is queued and steps listed after it are not
    // run. A step with an unknown name does not stop the script.
    if (name == QLatin1String("done")) return;
    QTimer::singleShot(0, this, [this] { runScriptSteps(); });
}

BRFindSimilarParams BRFindSimilarDlg::readParams() const {
    // Starts from the last parameters, so fields that neither the pane nor the window shows keep
    // their values. The columns, the mode and the auto mark box belong to the window and are
    // written over the pane's answer.
    BRFindSimilarParams params = mParams;
    mOptionsPane->getParams(&params);
    params.grid_columns = mModel->columns();
    params.reject_mode = mController->resolveMode();
    params.automark = mAutoMark->isChecked();
    if (params.source_type == BRFindSimilarParams::kSourcePhotos) params.photos = mCurrentPhotos;
    return params;
}

void BRFindSimilarDlg::applyParams(const BRFindSimilarParams& params, bool withValues) {
    mOptionsPane->setParams(params, withValues);
    // Set before configureSizeSlider, which takes the slider's value from the model. The clamp is
    // repeated here because parameters also come from callers other than the constructor.
    mModel->setColumns(std::clamp(params.grid_columns, kMinColumns, kMaxColumns));
    configureSizeSlider();
    setRejectMode(params.reject_mode);
    // A box changed here must not count as a click: the toggled signal would queue setAutoMark and
    // put its question to the user.
    const QSignalBlocker block(mAutoMark);
    mAutoMark->setChecked(params.automark);
}

void BRFindSimilarDlg::onParamsChanged() {
    runSearch(readParams(), false);
}

void BRFindSimilarDlg::warnAboutCloudPhotos(const QList<VXExploreKey>& photos) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return;
    for (const VXExploreKey& key : photos) {
        VXExploreBaseItem* item = nullptr;
        // Yields a copy that this loop owns. A photo that cannot be read is skipped, logged unless
        // the read was cancelled, and the next one is looked at.
        const VXResult err = catalog->readCopy(key, 64, &item);
        if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        if (err || !item) continue;
        bool cloud = false;
        {
            // The lock covers just the question and ends with the inner block, before the item is
            // released.
            VXExploreItemLocker lock(item);
            cloud = item->isNimbrelObject();
        }
        item->Release();
        if (!cloud) continue;
        // The search runs all the same: such photos simply find nothing.
        TessolMessageBox::warning(
            this, tr("Content Warning"),
            tr("Your selection includes photos from %1. These photos will not yield any "
               "results.")
                .arg(VXNimbrel::displayName()),
            QMessageBox::Ok, QMessageBox::NoButton);
        // One warning speaks for the whole selection, so the walk ends at the first cloud photo
        // found. A selection without any is read to its end.
        return;
    }
}

VXResult BRFindSimilarDlg::runSearch(const BRFindSimilarParams& requested, bool showWelcome) {
    BRFindSimilarParams params = requested;
    // Leaves the comparison before the results are replaced, since the compare page holds photos
    // of the old groups. The page change also stops the compare controller.
    if (mViewMode == kCompareView) setViewMode(kGridView);
    // These three come from the window as it stands and override the request. A script or the
    // wizard thus cannot bring the columns, the mode or the auto mark out of step with the
    // controls on screen.
    params.grid_columns = mModel->columns();
    params.reject_mode = mController->resolveMode();
    params.automark = mAutoMark->isChecked();
    // Qt may be unable to tell the number of processors; the search still gets at least one
    // thread.
    params.threadCount = std::max(1, QThread::idealThreadCount());
    if (params.source_type == BRFindSimilarParams::kSourcePhotos && params.photos.isEmpty())
        params.photos = mCurrentPhotos;
    // The options pane shows the search that runs.
    mOptionsPane->setParams(params, true);
    if (params.source_type == BRFindSimilarParams::kSourcePhotos) warnAboutCloudPhotos(params.photos);
    // With auto mark off an empty list of rules goes to the search, so the results come without
    // marks made by rules.
    const SXAutoMarkRuleList rules = params.automark ? BRFindSimilarStoredRules() : SXAutoMarkRuleList();
    BRFindSimilarResults* results = nullptr;
    const VXResult err = BRFindSimilarCmd::execute(this, params, rules, &mCache, &results);
    // Stored even if the search failed or was cancelled, because the options pane already shows
    // these parameters and both should tell the same.
    mParams = params;
    // A cancelled search is returned without a log entry, and the groups of the previous search
    // stay in the grid. An answer without results counts as nothing to install even when no error
    // came with it.
    if (err || !results) {
        if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        if (results) results->Release();
        return err;
    }
    installResults(results);
    // Gives back the reference received from the search, once the installing is over. From here on
    // the results are reached through the model.
    results->Release();
    SXSettings* settings = SXSettings::sharedInstance();
    // Shown after the wizard's search and not after one started in the options pane, which passes
    // false. It appears once the groups are in place, so that the text speaks of something
    // visible.
    if (showWelcome && settings && settings->showSortelleFirstRunHelper()) {
        TessolMessageBox box(this);
        box.setWindowTitle(QString());
        box.setText(tr("Welcome to Sortelle"));
        box.setInformativeText(
            tr("Sortelle has grouped your photos based on search mode. In each group, you can mark, with the "
               "checkbox, which photos you want to resolve by rejecting, deleting, or moving to a new "
               "subfolder. "
               "You can skip a group to close it if you don't want to take further action on it. To resolve "
               "groups automatically, enable Auto Mark."));
        box.setStandardButtons(QMessageBox::Close);
        box.setDontShowMeThisAgain(false);
        box.exec();
        if (box.isDontShowMeThisAgainChecked()) settings->setShowSortelleFirstRunHelper(false);
    }
    activateWindow();
    raise();
    return kVXNoErr;
}

void BRFindSimilarDlg::installResults(BRFindSimilarResults* results) {
    // The model has the grid laid out again (layoutRebuilt), where the
    // current group, the caption and the buttons follow.
    mController->setResults(results);
    // No photo of the new results is selected yet.
    refreshPhotoInfo();
}

void BRFindSimilarDlg::onLayoutRebuilt() {
    // The grid is laid out first, because scrolling to a group needs the new positions. The
    // current group follows next, then the compare page, and the buttons come last, as they speak
    // of the group chosen by then.
    mGridController->relayout();
    // The current group follows: a resolved or skipped group gives way to
    // the next one (the previous one at the end).
    mController->followLayout();
    const int32_t current = mController->currentGroup();
    if (current >= 0) mGridController->scrollToGroup(current, false);
    // While comparing, a group resolved or skipped is replaced on the page by the one that
    // followed it. When no group is left there is nothing to compare and the grid comes back.
    if (mViewMode == kCompareView) {
        if (current < 0)
            setViewMode(kGridView);
        else
            refreshCompareView();
    }
    updateControls();
}

// Changes the page and starts or stops the comparison. Asking for the compare view is a wish:
// without a current group one is looked for, and if there is none the grid is shown instead.
void BRFindSimilarDlg::setViewMode(int32_t mode) {
    if (mode == kCompareView && mController->currentGroup() < 0) {
        // The group of the first selected photo is preferred; with no selection it is the first
        // shown group, found by stepping forward from -1.
        const QList<VXExploreKey> selected = selectedKeys();
        mController->showGroup(selected.isEmpty() ? mModel->nextVisibleGroup(-1, 1)
                                                  : mModel->groupForKey(selected.first()));
    }
    if (mode == kCompareView && mController->currentGroup() < 0) mode = kGridView;
    // Set before the refresh below, since configureSizeSlider and onStripSelectionChanged read it
    // to decide whether the slider shows columns or magnification and whether the file info
    // follows the strip.
    mViewMode = mode;
    mPages->setCurrentIndex(mode == kCompareView ? 1 : 0);
    mGridButton->setChecked(mode == kGridView);
    mCompareButton->setChecked(mode == kCompareView);
    if (mode == kCompareView) {
        refreshCompareView();
        // The strip holds the comparison first: the controller compares it
        // from its first look.
        if (!mCompare->isActive()) {
            mCompare->activate();
            mCompare->rebuildItems();
        }
        // Set up once more after activation: the slider's lower end is the fit magnification,
        // which is asked of the compare view.
        configureSizeSlider();
    } else {
        if (mCompare->isActive()) mCompare->deactivate();
        configureSizeSlider();
    }
    updateControls();
}

void BRFindSimilarDlg::setCurrentGroup(int32_t group) {
    // A group that is not shown is refused by the controller, and then nothing scrolls or changes.
    // onGridSelectionChanged goes to the controller directly and so does not scroll the grid under
    // the user's click.
    if (!mController->showGroup(group)) return;
    mGridController->scrollToGroup(group, true);
    if (mViewMode == kCompareView) refreshCompareView();
    updateControls();
}

void BRFindSimilarDlg::onNextGroup() {
    const int32_t next = mController->nextGroup();
    if (next >= 0) setCurrentGroup(next);
}

void BRFindSimilarDlg::onPreviousGroup() {
    const int32_t previous = mController->previousGroup();
    if (previous >= 0) setCurrentGroup(previous);
}

void BRFindSimilarDlg::refreshCompareView() {
    const int32_t current = mController->currentGroup();
    // An empty list without a current group, so the strip is cleared and no photo is picked.
    const QList<VXExploreKey> visible = current >= 0 ? mModel->visibleKeys(current) : QList<VXExploreKey>();
    if (mLeader) {
        // The strip's keys change in one go: the comparison follows once,
        // below.
        const QScopedValueRollback<bool> selecting(mStripSelecting, true);
        mLeader->setKeys(visible);
    }
    // The picked photo stays current while its group shows it.
    showGroupInStrip(visible.contains(mPicked) ? mPicked : visible.value(0), visible);
    configureSizeSlider();
}

void BRFindSimilarDlg::showGroupInStrip(const VXExploreKey& key, const QList<VXExploreKey>& visible) {
    // Holds the photos to compare, the given one first and then the group's others in order until
    // the limit. With a limit of 15 and a group of 20 whose 18th is picked, that is the 18th and
    // the first 14.
    QList<VXExploreKey> compared;
    if (key.isValid()) compared << key;
    for (const VXExploreKey& k : visible)
        if (k != key && compared.size() < kMaxCompared) compared << k;
    BRMergeFilmstripController* strip = mFilmstrip ? mFilmstrip->controller() : nullptr;
    if (strip) {
        // While this holds, the selection signals of the steps below return at once from
        // onStripSelectionChanged. It ends with the block, before the explicit call after it,
        // which would otherwise be ignored too.
        const QScopedValueRollback<bool> selecting(mStripSelecting, true);
        // In an order the compare view's limits allow at each step (1 to
        // 15 photos): the current one first, then the others leave, then
        // the rest of the comparison comes.
        if (key.isValid()) strip->selectBrowseItem(key, true, 1);
        for (const VXExploreKey& k : strip->selectionKeys())
            if (!compared.contains(k)) strip->selectBrowseItem(k, false, 0);
        for (const VXExploreKey& k : compared)
            if (k != key && !strip->isSelected(k)) strip->selectBrowseItem(k, true, 2);
        if (key.isValid()) strip->ensureItemVisible(key);
    }
    onStripSelectionChanged();
}

void BRFindSimilarDlg::onStripSelectionChanged() {
    // Two cases to stay out of: the window is changing the selection itself and will call again at
    // the end, or the compare controller is not made yet or already gone.
    if (mStripSelecting || !mCompare) return;
    BRMergeFilmstripController* strip = mFilmstrip ? mFilmstrip->controller() : nullptr;
    if (!strip) return;
    // The comparison in the strip's order.
    mCompareKeys.clear();
    // Walks all the strip's keys and keeps the selected ones, which gives the places from left to
    // right whatever order the photos were selected in.
    for (const VXExploreKey& k : strip->keys())
        if (strip->isSelected(k)) mCompareKeys << k;
    // The strip's main selected photo is the picked one: Space, the label keys and the rotate keys
    // act on it while comparing.
    mPicked = strip->mostSelectedKey();
    // The orientation each compared photo is shown in (a turn is told from
    // it).
    for (const VXExploreKey& k : std::as_const(mCompareKeys))
        if (!mComparedOrientations.contains(k)) mComparedOrientations.insert(k, shownOrientation(k));
    // Before activation the list is only gathered; setViewMode fills the strip first, then
    // activates and rebuilds. Rebuilding here as well would be work for a view that does not show.
    if (mCompare->isActive()) mCompare->rebuildItems();
    if (mViewMode == kCompareView) showPhotoInfo(mPicked);
}

float BRFindSimilarDlg::fitMagnification() const {
    const BRCompareViewController* view = mCompare->compareViewController();
    // Kept between 0.01 and 1, so a small photo that would have to be enlarged to fit counts as
    // fitting at 100 %, and the percentage made from it is at least 1. Without a view the answer
    // is 1.
    return view ? std::clamp(view->fitMagnification(), 0.01f, 1.0f) : 1.0f;
}

// The way from the compare view to the slider: a zoom made in the view moves the slider. Signals
// are blocked, since the slider's change would be sent back to the view as a new zoom, rounded to
// a whole percent.
void BRFindSimilarDlg::setCompareMagnification(float magnification) {
    if (mViewMode != kCompareView) return;
    const QSignalBlocker block(mSizeSlider);
    const int fit = std::clamp(int(fitMagnification() * 100.0f), 1, 100);
    if (mSizeSlider->minimum() != fit || mSizeSlider->maximum() != 100) mSizeSlider->setRange(fit, 100);
    // The slider speaks of the current photo (with the lock on every photo
    // tells of its own zoom, fitted ones of their own fits).
    const BRCompareViewController* view = mCompare->compareViewController();
    if (const BRCompareViewController::LayerModel* current =
            view ? view->modelAt(view->currentIndex()) : nullptr)
        magnification = current->magnification;
    const int value = magnification > 0 ? std::clamp(int(magnification * 100.0f), fit, 100) : fit;
    // 0 stands for "fit" throughout, so that a fitted photo stays fitted when the window is
    // resized. With a fit of 25 % a magnification of 0.5 sets the slider to 50 and is stored,
    // while 0.2 sets it to 25 and is stored as 0.
    mCompareMagnification = value <= fit ? 0.0f : magnification;
    mSizeSlider->setValue(value);
}

QList<VXExploreKey> BRFindSimilarDlg::comparedTargets() const {
    // The picked photo alone, not the whole comparison. Should it have left the comparison, the
    // first compared photo takes its place, and mid gives an empty list when nothing is compared.
    if (mPicked.isValid() && mCompareKeys.contains(mPicked)) return {mPicked};
    return mCompareKeys.mid(0, 1);
}

void BRFindSimilarDlg::pickComparedPhoto(const VXExploreKey& key) {
    // Selecting the strip's cell may tell of the pick again.
    if (mPicking || !key.isValid()) return;
    const QList<VXExploreKey> visible = mModel->visibleKeys(mController->currentGroup());
    // The strip can still tell of a photo that was resolved or removed meanwhile; one that the
    // current group no longer shows is not picked.
    if (!visible.contains(key)) return;
    const QScopedValueRollback<bool> picking(mPicking, true);
    BRMergeFilmstripController* strip = mFilmstrip ? mFilmstrip->controller() : nullptr;
    // A photo already compared just becomes the current one and the others stay in place. One
    // outside the comparison goes through showGroupInStrip, which puts together a new comparison
    // around it.
    if (strip && strip->isSelected(key)) {
        // Compared already: it becomes the current photo (framed).
        strip->selectBrowseItem(key, true, 1);
        onStripSelectionChanged();
    } else {
        showGroupInStrip(key, visible);
    }
}

void BRFindSimilarDlg::toggleClipping() {
    if (mViewMode != kCompareView) return;
    mClippingOn = !mClippingOn;
    mShownOverlay = mClippingOn ? kOverlayClipping : kOverlayNone;
    mCompare->enableFocusPeakingMask(false);
    mCompare->enableClippingMask(mClippingOn);
}

void BRFindSimilarDlg::toggleFocusPeaking() {
    if (mViewMode != kCompareView) return;
    mFocusPeakingOn = !mFocusPeakingOn;
    mShownOverlay = mFocusPeakingOn ? kOverlayFocusPeaking : kOverlayNone;
    mCompare->enableClippingMask(false);
    mCompare->enableFocusPeakingMask(mFocusPeakingOn);
}

// Gives the one slider its meaning for the view that shows: percent from the fit to 100 while
// comparing, columns in the grid. Signals are blocked for the whole call, because the new range
// alone may move the value, which would be taken for a user's zoom or column change.
void BRFindSimilarDlg::configureSizeSlider() {
    const QSignalBlocker block(mSizeSlider);
    if (mViewMode == kCompareView) {
        const int fit = std::clamp(int(fitMagnification() * 100.0f), 1, 100);
        mSizeSlider->setRange(fit, 100);
        mSizeSlider->setSingleStep(10);
        mSizeSlider->setPageStep(20);
        mSizeSlider->setInvertedAppearance(false);
        mSizeSlider->setToolTip(tr("Set the compare magnification"));
        // The stored magnification wins over the fit, but is held within the new range: with 40
        // stored and a fit that grew to 55, the slider shows 55 and the next line turns the stored
        // value into "fit".
        const int value = mCompareMagnification > 0 ? int(mCompareMagnification * 100.0f) : fit;
        mSizeSlider->setValue(std::clamp(value, fit, 100));
        if (mSizeSlider->value() == fit) mCompareMagnification = 0;
        return;
    }
    mSizeSlider->setRange(kMinColumns, kMaxColumns);
    mSizeSlider->setSingleStep(1);
    // With 2 to 20 columns this makes a page 16 columns, so one page step goes nearly from one end
    // to the other.
    mSizeSlider->setPageStep(kMaxColumns - kMinColumns - 2);
    // More columns are smaller thumbnails: the large end is the fewest.
    mSizeSlider->setInvertedAppearance(true);
    mSizeSlider->setToolTip(tr("Change the size of the thumbnails"));
    mSizeSlider->setValue(mModel->columns());
}

// The way from the slider to the view. In the range 25 to 100, a value of 60 becomes 0.6 and 25
// becomes 0, which the compare controller receives in place of a number for the fit.
void BRFindSimilarDlg::onSizeSliderValueChanged(int value) {
    if (mViewMode == kCompareView) {
        const int fit = mSizeSlider->minimum();
        const float m = value <= fit ? 0.0f : float(std::min(value, 100)) / 100.0f;
        // Moves that lead to the magnification already set end here, such as further steps down at
        // the fit end.
        if (m == mCompareMagnification) return;
        mCompareMagnification = m;
        // The current photo (all of them with Lock Pan && Zoom), at once.
        mCompare->zoomMag(m, false);
        return;
    }
    const int columns = std::clamp(value, kMinColumns, kMaxColumns);
    if (columns == mModel->columns()) return;
    // Read before setColumns, because the selection is tied to the grid's rows and columns, which
    // change with the next line.
    const QList<VXExploreKey> selected = selectedKeys();
    mModel->setColumns(columns);
    mParams.grid_columns = columns;
    // The rows were made again: the selection follows its photos.
    mSelecting = true;
    // mSelecting keeps onGridSelectionChanged quiet: these are the same photos as before, so
    // neither the file info nor the current group has to follow.
    selectKeys(selected);
    mSelecting = false;
}

void BRFindSimilarDlg::layOutCells() {
    mGridController->layOutCells();
}

QMenu* BRFindSimilarDlg::createContextMenu() {
    // The menu is handed to the caller, which shows it and then gives it up. Its actions read the
    // selection when they are triggered, not when the menu is made.
    QMenu* menu = VXWidgetsCreateStyledMenu(QString(), this);
    menu->setObjectName(QStringLiteral("mGridContextMenu"));
    QAction* remove = menu->addAction(tr("Remove from Group"));
    connect(remove, &QAction::triggered, this, &BRFindSimilarDlg::onRemoveFromGroup);
    QAction* show = menu->addAction(tr("Show in File Manager"));
    connect(show, &QAction::triggered, this, &BRFindSimilarDlg::onShowSelectionInFileBrowser);
    const bool any = !selectedKeys().isEmpty();
    remove->setEnabled(any);
    show->setEnabled(any);
    return menu;
}

void BRFindSimilarDlg::onRemoveFromGroup() {
    // A copy taken before the photos are hidden, as hiding changes what the grid shows and
    // selects. No command goes on the undo stack here.
    const QList<VXExploreKey> keys = selectedKeys();
    if (keys.isEmpty()) return;
    mModel->setKeysHidden(keys, true);
    // The path line and the file info showed a photo that left the view.
    mGrid->selectionModel()->clearSelection();
    refreshPhotoInfo();
}

void BRFindSimilarDlg::onShowSelectionInFileBrowser() {
    const QList<VXExploreKey> keys = selectedKeys();
    if (keys.isEmpty()) return;
    // Only the first selected photo is shown in the file manager, whatever the size of the
    // selection.
    const QString path = BRFindSimilarThumbnails::pathOf(keys.first());
    if (!path.isEmpty()) SXUtils::showInExplorer(path);
}

bool BRFindSimilarDlg::eventFilter(QObject* watched, QEvent* event) {
    // Answering true keeps a key the grid controller has used from reaching the grid, which would
    // otherwise treat the typed character as a search for an item. Other keys take the normal way.
    if (watched == mGrid && event->type() == QEvent::KeyPress &&
        mGridController->keyPressed(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

QList<VXExploreKey> BRFindSimilarDlg::selectedKeys() const {
    return mGridController->selectionKeys();
}

void BRFindSimilarDlg::selectKeys(const QList<VXExploreKey>& keys) {
    mGridController->selectKeys(keys);
}

void BRFindSimilarDlg::showPhotoInfo(const VXExploreKey& key) {
    if (!key.isValid()) {
        mPath->clear();
        mMetadataPane->clearInfo();
        return;
    }
    mPath->setText(QDir::toNativeSeparators(BRFindSimilarThumbnails::pathOf(key)));
    mMetadataPane->loadInfo(key);
}

void BRFindSimilarDlg::onGridSelectionChanged() {
    // Set while the window selects again after a change of columns; such changes are not the
    // user's.
    if (mSelecting) return;
    // The file info follows the photo in focus (or the first selected).
    refreshPhotoInfo();
    // The selection lies in one group (the selection behaviour keeps it
    // so): that group is the current one.
    const int32_t group = mGridController->selection()->selectedGroup();
    // The test for a different group saves the update of caption and buttons on each selection
    // within the same group. An empty selection gives no group and leaves the current one as it
    // is.
    if (group >= 0 && group != mController->currentGroup()) {
        mController->showGroup(group);
        updateControls();
    }
}

void BRFindSimilarDlg::toggleCurrentMarks() {
    if (mViewMode == kCompareView) {
        mController->toggleMarks(comparedTargets());
        return;
    }
    mController->toggleMarks(selectedKeys());
}

void BRFindSimilarDlg::setRejectMode(int32_t mode) {
    using C = BRFindSimilarController;
    mController->setResolveMode(mode);
    // Read back, since the controller decides which mode holds. The combo box, the button texts
    // and the stored parameter then follow that answer and not the request.
    mode = mController->resolveMode();
    mParams.reject_mode = mode;
    const int index = mRejectModeCombo->findData(mode);
    if (index >= 0) {
        const QSignalBlocker block(mRejectModeCombo);
        mRejectModeCombo->setCurrentIndex(index);
    }
    mDeleteAllButton->setText(C::resolveButtonText(C::kAllMarkedButton, mode));
    mDeleteAll->setText(C::resolveButtonText(C::kAllButton, mode));
    mDeleteMarked->setText(C::resolveButtonText(C::kMarkedButton, mode));
    mGrid->viewport()->update();
}

// The common end of the three resolve actions; true means that a step went on the stack.
// QUndoStack::push runs the command's redo at once, so the photos are resolved by the time it
// returns, and the stack owns the command from then on.
bool BRFindSimilarDlg::pushResolve(const QList<VXExploreKey>& photos) {
    if (photos.isEmpty() || !mUndoStack) return false;
    if (mController->resolveMode() == BRFindSimilarController::kRejectMode) {
        auto* command = new BRFindSimilarRejectUndoCmd(mModel, this, photos);
        command->prepare();
        mUndoStack->push(command);
        return true;
    }
    auto* command = new BRFindSimilarRecycleUndoCmd(mModel, this, photos);
    // Shift skips the question before a move to the trash, never before a
    // delete for good.
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    // Prepared before the push, because a refusal has to leave no step behind. A command that was
    // not pushed still belongs to this function and is deleted here.
    if (!command->prepare(!shift)) {
        delete command;
        return false;
    }
    mUndoStack->push(command);
    return true;
}

bool BRFindSimilarDlg::resolveMarked(int32_t group) {
    return pushResolve(mModel->markedKeys(group));
}

bool BRFindSimilarDlg::resolveAll(int32_t group) {
    // The group is tested first, as the request may name one that has been resolved or skipped
    // already.
    return mModel->isGroupVisible(group) && pushResolve(mModel->visibleKeys(group));
}

bool BRFindSimilarDlg::resolveAllMarked() {
    // The marked photos of all groups go into one list and so into one command: a single undo
    // brings them all back.
    QList<VXExploreKey> photos;
    for (int32_t group : mModel->groupsWithMarks())
        photos += mModel->markedKeys(group);
    return pushResolve(photos);
}

QString BRFindSimilarDlg::askSubfolderName(const QString& folder) {
    // A name set by a scripted step answers in place of the dialog, once; the flag is lowered so
    // that the next question is put to the user again. An empty name counts as cancelled.
    if (mHasPendingSubfolder) {
        mHasPendingSubfolder = false;
        return mPendingSubfolder;
    }
    SXRenameDialog dialog(this, false);
    dialog.setWindowTitle(tr("New Subfolder"));
    const VXQtPath path = dialog.getNewPath(VXQtPath(folder, true), tr("Similar"));
    return path.isEmpty() ? QString() : path.filename();
}

bool BRFindSimilarDlg::moveMarkedToSubfolder(int32_t group) {
    const QList<VXExploreKey> photos = mModel->markedKeys(group);
    if (photos.isEmpty() || !mUndoStack) return false;
    // The folder of the first marked photo is where the name is asked for. The button in the
    // window is enabled when the marked photos share one folder, so the first speaks for the
    // others.
    const QString folder = QFileInfo(BRFindSimilarThumbnails::pathOf(photos.first())).absolutePath();
    const QString name = askSubfolderName(folder);
    if (name.isEmpty()) return false;
    auto* command = new BRFindSimilarMoveCmd(mModel, this, photos, name);
    // Like the move to the trash, this can be refused before anything went on the stack, and the
    // command is then deleted here.
    if (!command->prepare()) {
        delete command;
        return false;
    }
    mUndoStack->push(command);
    return true;
}

bool BRFindSimilarDlg::skipGroup(int32_t group) {
    if (!mModel->isGroupVisible(group) || !mUndoStack) return false;
    // Skipping needs no preparation and no question. The push hides the group, the model lays out
    // again, and onLayoutRebuilt moves on to the next group.
    mUndoStack->push(new BRFindSimilarSkipGroupUndoCmd(mModel, group));
    return true;
}

void BRFindSimilarDlg::onElementClicked(int group, int element) {
    switch (element) {
    // The group comes from the header that was clicked and need not be the current one, unlike
    // that of the buttons on the compare page.
    case BRFindSimilarGridDelegate::kElementMove:
        moveMarkedToSubfolder(group);
        break;
    case BRFindSimilarGridDelegate::kElementMarked:
        resolveMarked(group);
        break;
    case BRFindSimilarGridDelegate::kElementAll:
        resolveAll(group);
        break;
    case BRFindSimilarGridDelegate::kElementSkip:
        skipGroup(group);
        break;
    default:
        break;
    }
}

bool BRFindSimilarDlg::confirmAutoMark() {
    SXSettings* settings = SXSettings::sharedInstance();
    // Once the user has ticked the box below, the answer is yes without a question. Without
    // settings the question is put each time, as there is nowhere to remember it.
    if (settings && !settings->showSortelleAutoMarkHelper()) return true;
    TessolMessageBox box(this);
    box.setWindowTitle(tr("Auto Mark"));
    box.setText(tr("Apply Auto Mark?"));
    box.setInformativeText(tr(
        "Auto mark compares the metadata for each photo in a group. If possible it will pick the best photo "
        "in "
        "the group and mark all others so you can resolve them. You can adjust the rules Auto Mark uses to "
        "select the best photo in the preferences."));
    // Its own wording (not the boxes' usual "Don't show this again").
    box.setCheckBox(new QCheckBox(tr("Don't Show Me This Again"), &box));
    QPushButton* rules = box.addButton(tr("Rules..."), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* apply = box.addButton(tr("Apply"), QMessageBox::AcceptRole);
    // Enter applies; Escape and closing the box count as Cancel through the escape button set
    // below.
    box.setDefaultButton(apply);
    box.setEscapeButton(cancel);
    box.exec();
    // Remembered whichever button was pressed, Cancel included. From then on switching auto mark
    // on applies the rules directly.
    if (settings && box.isDontShowMeThisAgainChecked()) settings->setShowSortelleAutoMarkHelper(false);
    if (box.clickedButton() == cancel) return false;
    // "Rules..." opens the preferences and then goes on as if Apply had been pressed.
    // applyAutoMark reads the stored rules afterwards, so rules edited in between are the ones
    // used.
    if (box.clickedButton() == rules && mHooks.showPreferences) mHooks.showPreferences(6);
    return true;
}

void BRFindSimilarDlg::applyAutoMark() {
    BRFindSimilarResults* results = mModel->results();
    if (!results) return;
    BRFindSimilarAutomarkCmd::execute(this, mParams, BRFindSimilarStoredRules(), results);
    // The command works on the results, not on the model, so the marks shown have to be taken over
    // from there. Without results there is nothing to mark and the function has returned.
    mModel->loadMarks();
}

void BRFindSimilarDlg::setAutoMark(bool on) {
    // After a click the box already has this state. The test serves callers that pass a state of
    // their own, and the blocker keeps the box from queueing this method again.
    if (mAutoMark->isChecked() != on) {
        const QSignalBlocker block(mAutoMark);
        mAutoMark->setChecked(on);
    }
    mParams.automark = on;
    if (!on) {
        // Clears the checked photos altogether, those the user marked by hand as well as those the
        // rules chose.
        mModel->clearChecked();
        return;
    }
    if (!confirmAutoMark()) {
        const QSignalBlocker block(mAutoMark);
        // A refused question leaves the same state as switching off: box, parameter and marks all
        // go back, so that none of them claims auto mark is on.
        mAutoMark->setChecked(false);
        mParams.automark = false;
        mModel->clearChecked();
        return;
    }
    applyAutoMark();
}

void BRFindSimilarDlg::updateControls() {
    // The buttons' states read the current group's marks and their folders
    // once for both.
    const BRFindSimilarController::Buttons buttons = mController->buttons();
    showCaption(buttons);
    showActionButtons(buttons);
}

void BRFindSimilarDlg::updateCaption() {
    showCaption(mController->buttons());
}

void BRFindSimilarDlg::showCaption(const BRFindSimilarController::Buttons& buttons) {
    mNumberOfItemsLabel->setText(mController->countsText());
    const QString note = mController->notComparedText();
    mNotComparedNote->setText(note);
    // The note takes up a line of its own above the grid, so it is hidden and not just emptied
    // when there is nothing to say.
    mNotComparedNote->setVisible(!note.isEmpty());
    mCountsLine->setText(mController->caption());
    mPrevious->setEnabled(buttons.previous);
    mNext->setEnabled(buttons.next);
}

void BRFindSimilarDlg::updateActionButtons() {
    showActionButtons(mController->buttons());
}

void BRFindSimilarDlg::showActionButtons(const BRFindSimilarController::Buttons& buttons) {
    mNewSubfolder->setEnabled(buttons.newSubfolder);
    mDeleteMarked->setEnabled(buttons.resolveMarked);
    mDeleteAll->setEnabled(buttons.resolveAll);
    mSkipGroup->setEnabled(buttons.skipGroup);
    mDeleteAllButton->setEnabled(buttons.resolveAllMarked);
    mCompareButton->setEnabled(buttons.compare);
}

namespace {

constexpr const char* kPresetCategoryType = "find_similar";
constexpr const char* kPresetPluginID = "find_similar.styles";
constexpr const char* kPresetCategoryName = "Sortelle Presets";
constexpr const char* kCurrentPresetName = "current";

} // namespace

void BRFindSimilarDlg::restoreLastParams() {
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    const QString stored = settings->findSimilarParams();
    // Nothing stored, as at the first opening: mParams keeps its defaults and no preset is known
    // yet.
    if (stored.isEmpty()) return;
    // Without a preset service the value holds the parameters themselves.
    const QJsonDocument inline_ = QJsonDocument::fromJson(stored.toUtf8());
    // The setting holds one of two things. A JSON object is the parameters themselves; anything
    // else, such as a preset's identifier, does not parse as an object and is taken for an
    // identifier below.
    if (inline_.isObject()) {
        mParams = BRFindSimilarParams::fromJson(inline_.object());
        return;
    }
    // Kept even if the preset cannot be read now: saveParams tries this identifier first and makes
    // a new preset when the old one is not found.
    mParamsPresetId = stored;
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return;
    VXNDPresetOwner preset;
    if (const VXResult err = service->getPresetCopy(stored, preset.out())) {
        // A preset gone is no error: the defaults, and a new preset at the
        // next save.
        if (err != kVXErrCancelled && err != kVXErrNotFound) VX_LOG_EVENT(err);
        return;
    }
    BRFindSimilarParams read;
    // Read into a separate object and taken over as a whole only on success, so a preset that
    // cannot be read leaves the defaults and not a half-filled set.
    if (preset && read.readPreset(preset.get())) mParams = read;
}

VXResult BRFindSimilarDlg::createParamsPreset(const QString& name, const BRFindSimilarParams& params,
                                              bool visible, QString* id) {
    if (name.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return VX_LOG_EVENT(kVXErrNullObject);
    VXNDCategoryOwner category;
    if (const VXResult err =
            service->getCategoryCopy(kVXNDUsageStyle, QString::fromLatin1(kPresetCategoryType),
                                     QString::fromLatin1(kPresetPluginID), category.out()))
        return VX_LOG_EVENT(err);
    // The category may be missing without an error, as on first use. It is saved before the preset
    // is made, because the preset refers to it by its identifier. It is not shown to the user;
    // whether the preset is comes from the caller.
    if (!category) {
        category.reset(new VXNDPresetCategory());
        category.get()->setUsage(kVXNDUsageStyle);
        category.get()->setName(QString::fromLatin1(kPresetCategoryName));
        category.get()->setType(QString::fromLatin1(kPresetCategoryType));
        category.get()->setVisibleToUser(false);
        category.get()->setPluginIDs({QString::fromLatin1(kPresetPluginID)});
        if (const VXResult err = service->saveCategory(category.get(), QString())) return VX_LOG_EVENT(err);
    }
    VXNDPresetOwner preset;
    if (const VXResult err = params.createPreset(preset.out())) return VX_LOG_EVENT(err);
    preset.get()->setName(name);
    preset.get()->addCategoryID(category.get()->getUUID());
    preset.get()->setVisibleToUser(visible);
    if (const VXResult err = service->savePreset(preset.get(), false, QString())) return VX_LOG_EVENT(err);
    // Written after the preset was saved, so a caller that got an error keeps the identifier it
    // had.
    if (id) *id = preset.get()->getUUID();
    return kVXNoErr;
}

// Gathers the parameters from the pane and the window and stores them in one of three ways: in the
// settings as JSON without a preset service, over the known preset, or as a new preset. It may run
// more than once while closing; a later run finds the preset and writes over it.
void BRFindSimilarDlg::saveParams() {
    // What the options pane shows now is the next opening's search.
    mOptionsPane->getParams(&mParams);
    mParams.grid_columns = mModel->columns();
    mParams.reject_mode = mController->resolveMode();
    mParams.automark = mAutoMark->isChecked();
    SXSettings* settings = SXSettings::sharedInstance();
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) {
        // No preset store (a bare window): the settings keep the
        // parameters themselves.
        if (settings)
            settings->setFindSimilarParams(
                QString::fromUtf8(QJsonDocument(mParams.toJson()).toJson(QJsonDocument::Compact)));
        return;
    }
    // The last search is the hidden preset "current", saved over in place.
    bool saved = false;
    if (!mParamsPresetId.isEmpty()) {
        VXNDPresetOwner preset;
        const VXResult err = service->getPresetCopy(mParamsPresetId, preset.out());
        if (err && err != kVXErrNotFound) VX_LOG_EVENT(err);
        if (!err && preset) {
            // The loaded preset keeps its identifier, name and category, and just its data is
            // replaced.
            preset.get()->setData(mParams.toPresetData());
            if (const VXResult saveErr = service->savePreset(preset.get(), true, QString()))
                VX_LOG_EVENT(saveErr);
            else
                saved = true;
        }
    }
    // Covers no known preset, one that was deleted, and one that could not be saved over. The
    // identifier changes only when the new preset was stored.
    if (!saved) {
        QString id;
        if (createParamsPreset(QString::fromLatin1(kCurrentPresetName), mParams, false, &id) == kVXNoErr)
            mParamsPresetId = id;
    }
    // The settings then hold just the identifier, which restoreLastParams looks up at the next
    // opening.
    if (settings && !mParamsPresetId.isEmpty()) settings->setFindSimilarParams(mParamsPresetId);
}

void BRFindSimilarDlg::onDone() {
    saveParams();
    accept();
}

void BRFindSimilarDlg::keyPressEvent(QKeyEvent* event) {
    // For keys that reach the dialog as events and not through a shortcut, among them the scripted
    // Space. Keys not handled here go on to QDialog, where Escape closes the window.
    if (event->key() == Qt::Key_Space) {
        toggleCurrentMarks();
        return;
    }
    if (mViewMode == kCompareView && event->key() == Qt::Key_Right) {
        onNextGroup();
        return;
    }
    if (mViewMode == kCompareView && event->key() == Qt::Key_Left) {
        onPreviousGroup();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BRFindSimilarDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The thumbnails read so far are drawn to fit until the resize ends:
    // the cache is emptied once, not at every step.
    mThumbnails.setHeld(true);
    mResizeTimer->start();
    // Queued: the pages have their new size once the layout ran.
    QTimer::singleShot(0, this, [this] {
        // The cells are laid out by the viewport's new width. The compare page is refreshed as
        // well, since the fit magnification and with it the slider's range change with the size.
        layOutCells();
        if (mViewMode == kCompareView) refreshCompareView();
    });
}

void BRFindSimilarDlg::closeEvent(QCloseEvent* event) {
    saveParams();
    QDialog::closeEvent(event);
}

// ---- test route

void BRFindSimilarDlg::setScript(const QJsonObject& script) {
    // Nothing runs yet: the script waits for the next showFindSimilar. A second call before that
    // replaces the first script.
    pendingScript() = script;
    scriptPending() = true;
    lastState() = QJsonObject();
}

void BRFindSimilarDlgScript::setScript(const QString& json) {
    // Text that is not a JSON object gives an empty script, which still counts as pending and is
    // taken by the next opening.
    BRFindSimilarDlg::setScript(QJsonDocument::fromJson(json.toUtf8()).object());
}

QString BRFindSimilarDlgScript::lastState() const {
    return QString::fromUtf8(
        QJsonDocument(BRFindSimilarDlg::lastScriptState()).toJson(QJsonDocument::Compact));
}

QJsonObject BRFindSimilarDlg::lastScriptState() {
    // A copy, so adding the boxes does not change the stored state. They are added at the moment
    // of asking and so contain what has been shown up to now.
    QJsonObject state = lastState();
    state.insert("boxes", scriptedBoxes().shown);
    return state;
}

// Runs one step through the same methods and widgets a user reaches, and notes in "stepResults"
// whether it took effect. Steps without a condition of their own count as true. False as the
// return value means the name is unknown, which is a different thing from a step that failed.
bool BRFindSimilarDlg::applyStep(const QJsonObject& step) {
    const QString name = step.value("step").toString();
    // Finds photos by file name in the order of the groups, not in the order of the names asked
    // for. A name that occurs in several folders gives all of them, and a name that matches
    // nothing is passed over.
    auto keysByName = [this](const QJsonValue& names) {
        QList<VXExploreKey> keys;
        for (int32_t g = 0; g < mModel->groupCount(); ++g)
            for (const VXExploreKey& key : mModel->groupKeys(g))
                for (const QJsonValue& n : names.toArray())
                    if (QFileInfo(BRFindSimilarThumbnails::pathOf(key)).fileName() == n.toString() &&
                        !keys.contains(key))
                        keys.append(key);
        return keys;
    };
    // A group by its number, or as the group of a photo named.
    int32_t group = step.contains("group") ? step.value("group").toInt() - 1 : mController->currentGroup();
    if (step.contains("groupOf")) {
        const QList<VXExploreKey> of = keysByName(QJsonArray{step.value("groupOf")});
        group = of.isEmpty() ? -1 : mModel->groupForKey(of.first());
    }
    bool ok = true;
    if (name == QLatin1String("search")) {
        BRFindSimilarParams params = BRFindSimilarParams::fromJson(step.value("params").toObject());
        if (step.contains("folder")) {
            VXExploreService* catalog = VXExploreService::sharedInstance();
            VXExploreKey key;
            if (catalog) catalog->discoverFolder(VXQtPath(step.value("folder").toString(), true), &key);
            params.source_type = BRFindSimilarParams::kSourceFolder;
            params.parent_key = key;
        }
        runSearch(params, step.value("welcome").toBool(false));
    } else if (name == QLatin1String("options")) {
        // The options pane as a user sets it: mode, source (a folder through
        // the chooser's answer), values; "search" presses Search.
        if (step.contains("mode")) {
            const int index = mOptionsPane->modeCombo()->findData(step.value("mode").toInt());
            // Setting the index in code does not send the activated signal that a user's choice
            // does, so the pane's handler is called as well on the next line. The source below is
            // handled the same way.
            mOptionsPane->modeCombo()->setCurrentIndex(index);
            mOptionsPane->onModeChanged(index);
        }
        if (step.contains("folder")) {
            VXExploreService* catalog = VXExploreService::sharedInstance();
            VXExploreKey key;
            if (catalog) catalog->discoverFolder(VXQtPath(step.value("folder").toString(), true), &key);
            mOptionsPane->setFolderKey(key);
            BRFindSimilarOptionsPane::showChosenFolder(mOptionsPane->sourceCombo(),
                                                       step.value("folder").toString());
            emit mOptionsPane->valuesChanged();
        } else if (step.contains("source")) {
            const int index = mOptionsPane->sourceCombo()->findData(step.value("source").toInt());
            mOptionsPane->sourceCombo()->setCurrentIndex(index);
            mOptionsPane->onSourceChanged(index);
        }
        if (step.contains("nameRule"))
            mOptionsPane->nameRuleCombo()->setCurrentIndex(
                mOptionsPane->nameRuleCombo()->findData(step.value("nameRule").toInt()));
        if (step.contains("matchingLevel"))
            mOptionsPane->matchingLevel()->setValue(step.value("matchingLevel").toInt());
        if (step.contains("timeGap")) mOptionsPane->timeGap()->setValue(step.value("timeGap").toInt());
        if (step.contains("gpsDistance"))
            mOptionsPane->gpsDistance()->setValue(step.value("gpsDistance").toInt());
        if (step.contains("dimensions"))
            mOptionsPane->dimensionsCombo()->setCurrentIndex(
                mOptionsPane->dimensionsCombo()->findData(step.value("dimensions").toInt()));
        // Placed after the values and before the search: a step that gives values and asks for a
        // reset ends with the reset ones, and the search then runs with these.
        if (step.value("reset").toBool()) mOptionsPane->onReset();
        if (step.value("search").toBool()) {
            // Noted before pressing Search, as the search refreshes the pane and the button's
            // state afterwards would speak of something else.
            ok = mOptionsPane->searchEnabled();
            mOptionsPane->onSearch();
        }
    } else if (name == QLatin1String("mark")) {
        mModel->setChecked(keysByName(step.value("photos")), step.value("on").toBool(true));
    } else if (name == QLatin1String("rotate")) {
        // Browse's rotate keys: "cw" or "ccw" on the selected or compared
        // photos ("photos" selects first in the grid, picks in the compare
        // view).
        const QList<VXExploreKey> keys = keysByName(step.value("photos"));
        if (!keys.isEmpty()) {
            if (mViewMode == kCompareView)
                pickComparedPhoto(keys.first());
            else
                selectKeys(keys);
        }
        const QKeySequence sequence = step.value("direction").toString() == QLatin1String("ccw")
                                          ? VXKeySequence::kRotate90DegreesCCW
                                          : VXKeySequence::kRotate90DegreesCW;
        // Stays false unless an enabled shortcut with this key is found, so the step also tells
        // whether the window has the key bound.
        ok = false;
        for (QShortcut* shortcut : mShortcuts)
            if (shortcut->key() == sequence && shortcut->isEnabled()) {
                // Sends the shortcut's own signal, which runs its action directly. Focus and the
                // delivery of key events play no part in it.
                emit shortcut->activated();
                ok = true;
                break;
            }
    } else if (name == QLatin1String("select")) {
        selectKeys(keysByName(step.value("photos")));
    } else if (name == QLatin1String("removeFromGroup")) {
        // Asked beforehand, since removing the photos clears the selection.
        ok = !selectedKeys().isEmpty();
        onRemoveFromGroup();
    } else if (name == QLatin1String("showInFileManager")) {
        ok = !selectedKeys().isEmpty();
        onShowSelectionInFileBrowser();
    } else if (name == QLatin1String("slider")) {
        mSizeSlider->setValue(step.value("value").toInt());
    } else if (name == QLatin1String("key")) {
        // A key typed into the grid ("+", "-").
        const QString text = step.value("text").toString();
        // The event carries the typed text and no key code, and goes straight to the event filter,
        // so the result tells whether the grid controller used the text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        ok = eventFilter(mGrid, &press);
    } else if (name == QLatin1String("lockPanZoom")) {
        // Clicked as the user does (the compare view follows clicks).
        if (mLockPanZoom->isChecked() != step.value("on").toBool(true)) mLockPanZoom->click();
    } else if (name == QLatin1String("waitLoaded")) {
        // Until the compare view shows every compared photo loaded (20 s
        // at most).
        QElapsedTimer waited;
        waited.start();
        // The answer is assigned inside the condition, so after the wait ok tells whether
        // everything was loaded or the time ran out. Events have to be processed meanwhile,
        // because the loaded photos are delivered through the event loop.
        while (!(ok = state().value("comparedLoaded").toBool()) && waited.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    } else if (name == QLatin1String("drag") || name == QLatin1String("click")) {
        // The mouse on one compared photo: a drag from its middle by dx, dy
        // (view points), or a click on it.
        const BRCompareViewController* view = mCompare->compareViewController();
        const int i = step.value("photo").toInt();
        ok = view && i >= 0 && i < view->layerCount();
        if (ok) {
            const double ratio = mCoreView->devicePixelRatioF();
            // The frame is in device pixels and mouse events are in view points: at a ratio of 2,
            // a centre of (800, 600) becomes (400, 300).
            const QPointF from = view->layerFrame(i).center() / ratio;
            const QPointF to = from + QPointF(step.value("dx").toDouble(), step.value("dy").toDouble());
            QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(mCoreView, &press);
            if (name == QLatin1String("drag")) {
                // The way is cut into four moves with the button held, so a dx of 100 goes by 25,
                // 50, 75 and 100. The moves lie between press and release as in a real drag.
                for (int n = 1; n <= 4; ++n) {
                    QMouseEvent move(QEvent::MouseMove, from + (to - from) * (n / 4.0), Qt::NoButton,
                                     Qt::LeftButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(mCoreView, &move);
                }
            }
            // A click is released where it was pressed, even if the step names dx or dy.
            QMouseEvent release(QEvent::MouseButtonRelease, name == QLatin1String("drag") ? to : from,
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(mCoreView, &release);
        }
    } else if (name == QLatin1String("stripControl")) {
        // A click on one control (a star, like, dislike, the check box) of
        // the compare filmstrip's cell of the group's photo with that
        // index, as the cell hands it to its controller; only a control
        // the cell draws.
        BRMergeFilmstripController* c = mFilmstrip && mLeader ? mFilmstrip->controller() : nullptr;
        const QList<VXExploreKey> keys = mLeader ? mLeader->keys() : QList<VXExploreKey>();
        const int i = step.value("photo").toInt(-1);
        const int control = step.value("control").toInt();
        // A step without "photo" gives -1 and so no item. An index past the end, or a strip that
        // could not be set up, also ends with ok false and without a click.
        BrowserItem* item = c && i >= 0 && i < keys.size() ? c->browserItemForKey(keys[i]) : nullptr;
        ok = item && !item->controlRect(control).isEmpty();
        if (ok) c->itemControlClicked(item, control, QPoint());
    } else if (name == QLatin1String("pick")) {
        const QList<VXExploreKey> keys = keysByName(step.value("photos"));
        // Held to photos already in the comparison, so this step moves the current photo and does
        // not make up a new comparison.
        ok = !keys.isEmpty() && mCompareKeys.contains(keys.first());
        if (ok) pickComparedPhoto(keys.first());
    } else if (name == QLatin1String("clipping")) {
        toggleClipping();
    } else if (name == QLatin1String("focusPeaking")) {
        toggleFocusPeaking();
    } else if (name == QLatin1String("matchAll")) {
        mMatchAll->click();
    } else if (name == QLatin1String("space")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        keyPressEvent(&press);
    } else if (name == QLatin1String("autoMark")) {
        mAutoMark->setChecked(step.value("on").toBool(true));
        // The check box queues the change; it runs before the next step.
    } else if (name == QLatin1String("view")) {
        setViewMode(step.value("mode").toString() == QLatin1String("compare") ? kCompareView : kGridView);
    } else if (name == QLatin1String("group")) {
        setCurrentGroup(group);
    } else if (name == QLatin1String("next")) {
        onNextGroup();
    } else if (name == QLatin1String("previous")) {
        onPreviousGroup();
    } else if (name == QLatin1String("rejectMode")) {
        setRejectMode(step.value("mode").toInt(2));
    } else if (name == QLatin1String("resolveMarked")) {
        ok = resolveMarked(group);
    } else if (name == QLatin1String("resolveAll")) {
        ok = resolveAll(group);
    } else if (name == QLatin1String("resolveAllMarked")) {
        ok = resolveAllMarked();
    } else if (name == QLatin1String("newSubfolder")) {
        mPendingSubfolder = step.value("name").toString();
        // Without a name the step lets the dialog ask. The flag is lowered again after the move,
        // since with nothing marked the name is not asked for and would answer a later question.
        mHasPendingSubfolder = step.contains("name");
        ok = moveMarkedToSubfolder(group);
        mHasPendingSubfolder = false;
    } else if (name == QLatin1String("skip")) {
        ok = skipGroup(group);
    } else if (name == QLatin1String("undo")) {
        if (mUndoStack) mUndoStack->undo();
    } else if (name == QLatin1String("redo")) {
        if (mUndoStack) mUndoStack->redo();
    } else if (name == QLatin1String("answer")) {
        scriptedBoxes().answers << step.value("button").toString();
    } else if (name == QLatin1String("grab")) {
        grab().save(step.value("path").toString(), "PNG");
    } else if (name == QLatin1String("state")) {
        QJsonArray states = lastState().value("states").toArray();
        // Qt's JSON arrays are values: the list is read out, extended and written back. Appending
        // to the copy alone would leave the stored state unchanged.
        states.append(state());
        lastState().insert("states", states);
    } else if (name == QLatin1String("done")) {
        QJsonArray states = lastState().value("states").toArray();
        // The state is taken before onDone closes the window. The call returns here afterwards, so
        // the step's result is still noted below.
        states.append(state());
        lastState().insert("states", states);
        onDone();
    } else {
        // Leaves before a result is noted, so "stepResults" has entries for known steps only and
        // its positions count those.
        return false;
    }
    QJsonArray answers = lastState().value("stepResults").toArray();
    answers.append(ok);
    lastState().insert("stepResults", answers);
    return true;
}

// Describes the window as JSON, read from the widgets themselves where possible, so that it shows
// what a user sees and not what the controllers intend. It is const, and "waitLoaded" calls it
// again and again.
QJsonObject BRFindSimilarDlg::state() const {
    QJsonObject o;
    QJsonArray groups;
    for (int32_t g = 0; g < mModel->groupCount(); ++g) {
        QJsonObject group{{"label", mModel->groupLabel(g)},
                          {"visible", mModel->isGroupVisible(g)},
                          {"photos", keysJson(mModel->visibleKeys(g))},
                          {"marked", keysJson(mModel->markedKeys(g))}};
        groups.append(group);
    }
    o.insert("groups", groups);
    o.insert("caption", mNumberOfItemsLabel->text());
    o.insert("countsLine", mCountsLine->text());
    o.insert("notCompared", mNotComparedNote->isVisible() ? mNotComparedNote->text() : QString());
    // Counted from 1 like the scripts' groups; without a current group the -1 becomes 0.
    o.insert("currentGroup", mController->currentGroup() + 1);
    o.insert("view", mViewMode == kCompareView ? "compare" : "grid");
    // While the comparison runs the controller is asked for what it compares. Otherwise the list
    // last gathered from the strip is given.
    o.insert("compared", keysJson(mCompare->isActive() ? mCompare->itemKeys() : mCompareKeys));
    // The compare filmstrip's cells as they are drawn: the photo, its check
    // box, and the stars, like state and colour label shown with their
    // controls.
    QJsonArray strip;
    if (BRMergeFilmstripController* c = mFilmstrip && mLeader ? mFilmstrip->controller() : nullptr)
        for (const VXExploreKey& key : mLeader->keys())
            if (BrowserItem* item = c->browserItemForKey(key)) {
                // Read from the drawn item and not from the catalog, so a cell that was not
                // refreshed shows up as a difference.
                const BItemMetadataParams& m = item->metadata();
                QJsonObject cell;
                cell.insert("photo", QFileInfo(BRFindSimilarThumbnails::pathOf(key)).fileName());
                cell.insert("checked", m.checked == 1);
                cell.insert("controls", item->showMetaDataControls());
                cell.insert("rating", m.rating);
                cell.insert("like", m.likeState);
                cell.insert("label", m.value.toString());
                strip.append(cell);
            }
    o.insert("strip", strip);
    o.insert("filmstrip", keysJson(mLeader ? mLeader->keys() : QList<VXExploreKey>()));
    {
        // The strip's cells' pixels (their sizes), as the strip is given them.
        QJsonArray strip;
        if (mLeader)
            for (const VXExploreKey& key : mLeader->keys()) {
                bool valid = false;
                int32_t serial = 0;
                const QImage image =
                    mLeader->imageForItem(key, QSize(160, 120), nullptr, false, valid, serial);
                // A photo whose thumbnail has not been read yet gives a null image and so 0 x 0.
                strip.append(QJsonArray{image.width(), image.height()});
            }
        o.insert("filmstripRead", strip);
    }
    o.insert("rejectMode", mController->resolveMode());
    o.insert("autoMark", mAutoMark->isChecked());
    o.insert("undoCount", mUndoStack ? mUndoStack->count() : 0);
    o.insert("undoIndex", mUndoStack ? mUndoStack->index() : 0);
    QJsonObject buttons;
    // The names are the texts on the buttons, three of which change with the resolve mode, so the
    // same button appears under a different name in delete and in reject mode.
    for (QPushButton* b : {mNewSubfolder, mDeleteMarked, mDeleteAll, mSkipGroup, mDeleteAllButton})
        buttons.insert(b->text(), b->isEnabled());
    o.insert("buttons", buttons);
    o.insert("compareEnabled", mCompareButton->isEnabled());
    {
        QJsonObject slider{{"value", mSizeSlider->value()},
                           {"minimum", mSizeSlider->minimum()},
                           {"maximum", mSizeSlider->maximum()},
                           {"inverted", mSizeSlider->invertedAppearance()},
                           {"toolTip", mSizeSlider->toolTip()}};
        o.insert("slider", slider);
        o.insert("columns", mModel->columns());
        // 0 means the current photo is fitted, not that it has no size; the slider then stands at
        // its minimum.
        o.insert("magnification", double(mCompareMagnification));
        o.insert("picked",
                 keysJson(mPicked.isValid() ? QList<VXExploreKey>{mPicked} : QList<VXExploreKey>{}));
        o.insert("overlay", mShownOverlay == kOverlayClipping       ? "clipping"
                            : mShownOverlay == kOverlayFocusPeaking ? "focusPeaking"
                                                                    : "none");
        // The compare view's photos in place order: each one's pixels at
        // 100 % (0 x 0 until it is loaded), its magnification and its
        // centre (0 to 1 across and down).
        QJsonArray sizes, magnifications, pans;
        const BRCompareViewController* view = mCompare->compareViewController();
        // Starts false when the comparison is not running or has no photos, so waiting for an
        // empty compare view ends by the time limit. After that one photo not yet loaded is enough
        // to make it false.
        bool loaded = view && mCompare->isActive() && view->layerCount() > 0;
        for (int i = 0; view && mCompare->isActive() && i < view->layerCount(); ++i) {
            const QSize size = view->photoSizeAt(i).toSize();
            // Loaded: its fit render is in (not only a cached proxy).
            const BRCompareViewController::LayerModel* layer = view->modelAt(i);
            loaded = loaded && !size.isEmpty() && layer && mCompare->itemLoadState(layer->key) >= 2;
            sizes.append(QJsonArray{size.width(), size.height()});
            // Rounded to three decimals, so that 0.23456 is given as 0.235 and small differences
            // of float arithmetic do not show.
            magnifications.append(std::round(double(view->layerMagnification(i)) * 1000.0) / 1000.0);
            const BRCompareViewController::LayerModel* model = view->modelAt(i);
            // A photo without a layer model adds an empty entry, which keeps the three lists in
            // step with each other by index.
            pans.append(model ? QJsonArray{model->center.x(), model->center.y()} : QJsonArray{});
        }
        o.insert("comparedSizes", sizes);
        o.insert("comparedMagnifications", magnifications);
        o.insert("comparedLoaded", loaded);
        o.insert("current",
                 keysJson(mCompare->currentKey().isValid() ? QList<VXExploreKey>{mCompare->currentKey()}
                                                           : QList<VXExploreKey>{}));
        o.insert("pans", pans);
    }
    o.insert("selected", keysJson(selectedKeys()));
    o.insert("title", windowTitle());
    // The parameters the window last ran with or restored. Those under "options" below are read
    // from the pane and differ when the user has changed something without searching.
    o.insert("params", mParams.toJson());
    {
        // The options pane as the user sees it.
        QJsonObject pane;
        QJsonArray sources;
        for (int i = 0; i < mOptionsPane->sourceCombo()->count(); ++i)
            sources.append(mOptionsPane->sourceCombo()->itemText(i));
        pane.insert("sources", sources);
        pane.insert("source", mOptionsPane->sourceCombo()->currentText());
        pane.insert("mode", mOptionsPane->modeCombo()->currentText());
        // isHidden asks whether the control itself was hidden, independent of its parents. A
        // control scrolled out of sight, or in a window not yet shown, still counts as shown here.
        pane.insert("nameRuleShown", !mOptionsPane->nameRuleCombo()->isHidden());
        pane.insert("nameRule", mOptionsPane->nameRuleCombo()->currentText());
        pane.insert("advancedShown", !mOptionsPane->advancedHeader()->isHidden());
        pane.insert("matchingLevel", mOptionsPane->matchingLevel()->value());
        pane.insert("timeGap", mOptionsPane->timeGap()->value());
        pane.insert("gpsDistance", mOptionsPane->gpsDistance()->value());
        pane.insert("dimensions", mOptionsPane->dimensionsCombo()->currentText());
        pane.insert("searchEnabled", mOptionsPane->searchEnabled());
        BRFindSimilarParams shown;
        mOptionsPane->getParams(&shown);
        pane.insert("params", shown.toJson());
        o.insert("options", pane);
    }
    o.insert("path", mPath->text());
    o.insert("fileInfo", mMetadataPane->infoNavigator()->fileName());
    QJsonArray keys;
    for (QShortcut* shortcut : mShortcuts)
        keys.append(shortcut->key().toString(QKeySequence::PortableText));
    o.insert("shortcuts", keys);
    VXExploreService* catalog = VXExploreService::sharedInstance();
    // Tells whether the pause around the window holds. Without a catalog it is false.
    o.insert("catalogerPaused", catalog && catalog->isCatalogerPaused());
    return o;
}
