#include "brfindsimilardlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

#include "brfindsimilaralgorithmcache.h"
#include "brfindsimilarautomark.h"
#include "brfindsimilarcmd.h"
#include "brfindsimilargridmodel.h"
#include "brfindsimilarresults.h"
#include "brfindsimilarundocmds.h"
#include "brfindsimilarwizarddlg.h"
#include "SXRenameDialog.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

constexpr int kCellWidth = 150;
constexpr int kCellHeight = 140;
constexpr int kHeaderHeight = 30;
constexpr int kLabelHeight = 18;

QJsonObject& pendingScript() {
    static QJsonObject script;
    return script;
}
bool& scriptPending() {
    static bool pending = false;
    return pending;
}
QJsonObject& lastState() {
    static QJsonObject state;
    return state;
}

// What a scripted session was asked, in order, and the answers it gives.
struct ScriptedBoxes {
    QStringList answers;
    QJsonArray shown;
};
ScriptedBoxes& scriptedBoxes() {
    static ScriptedBoxes boxes;
    return boxes;
}

QString plainText(QString text) {
    return text.remove(QLatin1Char('&'));
}

int answerScripted(const TessolDialogRequest& request) {
    ScriptedBoxes& boxes = scriptedBoxes();
    QJsonObject shown{{"title", request.title}, {"text", request.text}};
    QJsonArray buttons;
    for (const QString& b : request.customButtons)
        buttons.append(plainText(b));
    shown.insert("buttons", buttons);
    boxes.shown.append(shown);
    const QString answer = boxes.answers.isEmpty() ? QString() : boxes.answers.takeFirst();
    if (request.kind == QLatin1String("dialog"))
        return answer == QLatin1String("Cancel") ? QDialog::Rejected : QDialog::Accepted;
    for (int i = 0; i < request.customButtons.size(); ++i)
        if (plainText(request.customButtons.at(i)) == answer) return TessolDialogSeam::customButtonAnswer(i);
    if (!answer.isEmpty() && answer == QLatin1String("Cancel") && request.customEscape >= 0)
        return TessolDialogSeam::customButtonAnswer(request.customEscape);
    if (request.customDefault >= 0) return TessolDialogSeam::customButtonAnswer(request.customDefault);
    if (request.defaultButton != QMessageBox::NoButton) return request.defaultButton;
    return QMessageBox::Ok;
}

QJsonArray keysJson(const QList<VXExploreKey>& keys) {
    QJsonArray out;
    for (const VXExploreKey& key : keys)
        out.append(QFileInfo(BRFindSimilarThumbnails::pathOf(key)).fileName());
    return out;
}

} // namespace

// ---- thumbnails

QString BRFindSimilarThumbnails::pathOf(const VXExploreKey& key) {
    if (key.origin() == VXExploreKey::kOriginClient) return key.value();
    VXQtPath path;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) catalog->pathForKey(key, &path);
    return path.toString();
}

QImage BRFindSimilarThumbnails::image(const VXExploreKey& key, const QSize& size) {
    if (size != mSize) {
        mImages.clear();
        mSize = size;
    }
    auto found = mImages.constFind(key);
    if (found != mImages.constEnd()) return *found;
    QImageReader reader(pathOf(key));
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty()) reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > size.width() || image.height() > size.height()))
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    mImages.insert(key, image);
    return image;
}

// ---- grid delegate

BRFindSimilarGridDelegate::BRFindSimilarGridDelegate(BRFindSimilarGridModel* model,
                                                     BRFindSimilarThumbnails* thumbnails, QObject* parent)
    : QStyledItemDelegate(parent), mModel(model), mThumbnails(thumbnails) {}

QString BRFindSimilarGridDelegate::elementText(int element) const {
    const bool reject = mRejectMode == 2;
    switch (element) {
    case kElementMove:
        return tr("New Subfolder");
    case kElementMarked:
        return reject ? tr("Reject Marked") : tr("Delete Marked");
    case kElementAll:
        return reject ? tr("Reject All") : tr("Delete All");
    case kElementSkip:
        return tr("Skip Group");
    default:
        return {};
    }
}

QRect BRFindSimilarGridDelegate::elementRect(const QRect& row, int element) const {
    // From the right: Skip Group, All, Marked, New Subfolder.
    constexpr int kWidth = 110, kGap = 6;
    const int fromRight = kElementSkip - element;
    const int right = row.right() - 6 - fromRight * (kWidth + kGap);
    return QRect(right - kWidth, row.top() + 4, kWidth, row.height() - 8);
}

int BRFindSimilarGridDelegate::elementAt(const QRect& row, const QPoint& point) const {
    for (int e = kElementMove; e <= kElementSkip; ++e)
        if (elementRect(row, e).contains(point)) return e;
    return kElementNone;
}

QRect BRFindSimilarGridDelegate::checkBoxRect(const QRect& cell) const {
    return QRect(cell.left() + 6, cell.bottom() - kLabelHeight + 2, 14, 14);
}

QSize BRFindSimilarGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return mModel->isHeaderRow(index.row()) ? QSize(kCellWidth, kHeaderHeight)
                                            : QSize(kCellWidth, kCellHeight);
}

void BRFindSimilarGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    painter->save();
    const QRect r = option.rect;
    const QPalette& pal = option.palette;
    if (mModel->isHeaderRow(index.row())) {
        const int group = mModel->groupAtRow(index.row());
        painter->fillRect(r, pal.color(QPalette::AlternateBase).darker(115));
        painter->setPen(pal.color(QPalette::Text));
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        const QString title = tr("%1  (%2 of %3 marked)")
                                  .arg(mModel->groupLabel(group))
                                  .arg(mModel->markedKeys(group).size())
                                  .arg(mModel->visibleKeys(group).size());
        painter->drawText(r.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
        painter->setFont(option.font);
        const bool anyMarked = !mModel->markedKeys(group).isEmpty();
        for (int e = kElementMove; e <= kElementSkip; ++e) {
            const QRect b = elementRect(r, e);
            const bool enabled = e == kElementAll || e == kElementSkip || anyMarked;
            painter->setPen(pal.color(QPalette::Mid));
            painter->setBrush(pal.color(QPalette::Button));
            painter->drawRoundedRect(b, 3, 3);
            painter->setPen(enabled ? pal.color(QPalette::ButtonText)
                                    : pal.color(QPalette::Disabled, QPalette::ButtonText));
            painter->drawText(b, Qt::AlignCenter, elementText(e));
        }
        painter->restore();
        return;
    }
    const VXExploreKey key = mModel->keyAt(index);
    if (!key.isValid()) {
        painter->restore();
        return;
    }
    if (option.state & QStyle::State_Selected)
        painter->fillRect(r.adjusted(2, 2, -2, -2), pal.color(QPalette::Highlight));
    const QRect picture = r.adjusted(6, 6, -6, -kLabelHeight - 4);
    const QImage image = mThumbnails->image(key, picture.size());
    if (!image.isNull()) {
        QRect target(QPoint(0, 0), image.size());
        target.moveCenter(picture.center());
        painter->drawImage(target, image);
    } else {
        painter->setPen(pal.color(QPalette::Mid));
        painter->drawRect(picture);
    }
    const bool checked = mModel->isChecked(key);
    const QRect box = checkBoxRect(r);
    QStyleOptionButton check;
    check.rect = box;
    check.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter);
    painter->setPen(option.state & QStyle::State_Selected ? pal.color(QPalette::HighlightedText)
                                                          : pal.color(QPalette::Text));
    const QString name = QFileInfo(BRFindSimilarThumbnails::pathOf(key)).fileName();
    const QRect text(box.right() + 4, r.bottom() - kLabelHeight, r.right() - box.right() - 8, kLabelHeight);
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(name, Qt::ElideMiddle, text.width()));
    painter->restore();
}

bool BRFindSimilarGridDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                            const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    if (mModel->isHeaderRow(index.row())) {
        const int element = elementAt(option.rect, mouse->pos());
        if (element != kElementNone) {
            emit elementClicked(mModel->groupAtRow(index.row()), element);
            return true;
        }
        return false;
    }
    const VXExploreKey key = mModel->keyAt(index);
    if (key.isValid() && checkBoxRect(option.rect).adjusted(-3, -3, 3, 3).contains(mouse->pos())) {
        mModel->setChecked({key}, !mModel->isChecked(key));
        return true;
    }
    return false;
}

// ---- the window

BRFindSimilarDlg::BRFindSimilarDlg(QWidget* parent, QUndoStack* undoStack,
                                   const QList<VXExploreKey>& currentPhotos)
    : QDialog(parent), mUndoStack(undoStack), mCurrentPhotos(currentPhotos),
      mModel(new BRFindSimilarGridModel(this)) {
    setObjectName(QStringLiteral("BRFindSimilarDlg"));
    setWindowTitle(tr("Sortelle"));
    buildForm();
    connect(mModel, &BRFindSimilarGridModel::layoutRebuilt, this, &BRFindSimilarDlg::onLayoutRebuilt);
    connect(mModel, &BRFindSimilarGridModel::marksChanged, this, [this] {
        updateCaption();
        updateActionButtons();
        mGrid->viewport()->update();
        if (mViewMode == kCompareView) {
            for (int i = 0; i < mCompareKeys.size() && i < mCompareChecks.size(); ++i) {
                const QSignalBlocker block(mCompareChecks[i]);
                mCompareChecks[i]->setChecked(mModel->isChecked(mCompareKeys[i]));
            }
            if (mLeader) mLeader->refreshItems();
        }
    });
    // Restore the last settings; stored values are outside input and are
    // kept to what the window offers.
    if (SXSettings* settings = SXSettings::sharedInstance()) {
        const QJsonObject stored = QJsonDocument::fromJson(settings->findSimilarParams().toUtf8()).object();
        if (!stored.isEmpty()) mParams = BRFindSimilarParams::fromJson(stored);
    }
    mParams.grid_columns = std::clamp(mParams.grid_columns, 1, 12);
    if (mParams.algorithm < 1 || mParams.algorithm > 4) mParams.algorithm = -1;
    if (mParams.reject_mode != 1 && mParams.reject_mode != 2) mParams.reject_mode = 2;
    mParams.time_gap = std::clamp(mParams.time_gap, 0, 24 * 3600);
    mParams.gps_distance = std::clamp(mParams.gps_distance, 0, 100000);
    mParams.match_level = std::clamp(mParams.match_level, 0, 10);
    if (mParams.source_type < 1 || mParams.source_type > 3) mParams.source_type = -1;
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
    mModel->setColumns(mParams.grid_columns);
    setRejectMode(mParams.reject_mode);
    {
        const QSignalBlocker block(mAutoMark);
        mAutoMark->setChecked(mParams.automark);
    }
    resize(1000, 700);
    updateCaption();
    updateActionButtons();
}

BRFindSimilarDlg::~BRFindSimilarDlg() {
    // The strip goes before the leader and the page it lives on.
    if (mFilmstrip) mFilmstrip->setLeader(nullptr);
    delete mFilmstrip;
    mFilmstrip = nullptr;
    if (mLeader) mLeader->Release();
    if (mCache) mCache->Release();
}

void BRFindSimilarDlg::buildForm() {
    auto* layout = new QVBoxLayout(this);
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
    layout->addLayout(top);

    auto* options = new QHBoxLayout();
    mSearch = new QPushButton(tr("Search..."), this);
    mSearch->setObjectName(QStringLiteral("mSearch"));
    mSearch->setAutoDefault(false);
    options->addWidget(mSearch);
    options->addSpacing(12);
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
    layout->addLayout(options);

    mPages = new QStackedWidget(this);
    mGrid = new QTableView(mPages);
    mGrid->setObjectName(QStringLiteral("mGrid"));
    mGrid->setModel(mModel);
    mDelegate = new BRFindSimilarGridDelegate(mModel, &mThumbnails, this);
    mGrid->setItemDelegate(mDelegate);
    mGrid->horizontalHeader()->hide();
    mGrid->verticalHeader()->hide();
    mGrid->setShowGrid(false);
    mGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    mGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    mGrid->horizontalHeader()->setDefaultSectionSize(kCellWidth);
    mPages->addWidget(mGrid);

    mComparePage = new QWidget(mPages);
    auto* compare = new QVBoxLayout(mComparePage);
    auto* images = new QWidget(mComparePage);
    mCompareLayout = new QGridLayout(images);
    compare->addWidget(images, 1);
    mFilmstrip = new BRMergeFilmstrip(mComparePage, this);
    mFunctions.isIncluded = [this](const VXExploreKey& key) { return mModel->isChecked(key); };
    mFunctions.setIncluded = [this](const QList<VXExploreKey>& keys, bool on) {
        mModel->setChecked(keys, on);
    };
    mFunctions.thumbnail = [this](const VXExploreKey& key) {
        return mThumbnails.image(key, QSize(160, 120));
    };
    if (mFilmstrip->initController(&mFunctions) == kVXNoErr) {
        mLeader = new BRMergeFilmstripLeader(&mFunctions);
        mFilmstrip->setLeader(mLeader);
        mFilmstrip->widget()->setFixedHeight(120);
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
    layout->addWidget(mPages, 1);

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

    connect(mGridButton, &QToolButton::clicked, this, [this] { setViewMode(kGridView); });
    connect(mCompareButton, &QToolButton::clicked, this, [this] { setViewMode(kCompareView); });
    connect(mPrevious, &QToolButton::clicked, this, &BRFindSimilarDlg::onPreviousGroup);
    connect(mNext, &QToolButton::clicked, this, &BRFindSimilarDlg::onNextGroup);
    connect(mRejectModeCombo, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { setRejectMode(mRejectModeCombo->itemData(index).toInt()); });
    connect(mAutoMark, &QCheckBox::toggled, this, [this](bool on) {
        // Queued: the box finishes its own click before the question shows.
        QTimer::singleShot(0, this, [this, on] { setAutoMark(on); });
    });
    connect(mRules, &QPushButton::clicked, this, [this] {
        const SXAutoMarkRuleList before = BRFindSimilarStoredRules();
        if (mShowPreferences) mShowPreferences(6);
        // The host does not say whether the preferences were accepted: the
        // rules are compared instead.
        if (BRFindSimilarStoredRules() != before && mAutoMark->isChecked()) applyAutoMark();
    });
    connect(mSearch, &QPushButton::clicked, this, [this] {
        BRFindSimilarParams params = mParams;
        if (BRFindSimilarWizardDlg::run(&params, this)) runSearch(params, false);
    });
    connect(mGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BRFindSimilarDlg::onGridSelectionChanged);
    connect(mGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const VXExploreKey key = mModel->keyAt(index);
        if (!key.isValid()) return;
        setCurrentGroup(mModel->groupForKey(key));
        setViewMode(kCompareView);
    });
    connect(mDelegate, &BRFindSimilarGridDelegate::elementClicked, this, &BRFindSimilarDlg::onElementClicked);
    connect(mNewSubfolder, &QPushButton::clicked, this, [this] { moveMarkedToSubfolder(mCurrentGroup); });
    connect(mDeleteMarked, &QPushButton::clicked, this, [this] { resolveMarked(mCurrentGroup); });
    connect(mDeleteAll, &QPushButton::clicked, this, [this] { resolveAll(mCurrentGroup); });
    connect(mSkipGroup, &QPushButton::clicked, this, [this] { skipGroup(mCurrentGroup); });
    connect(mDeleteAllButton, &QPushButton::clicked, this, [this] { resolveAllMarked(); });
    connect(mDone, &QPushButton::clicked, this, &BRFindSimilarDlg::onDone);
    connect(mMatchAll, &QPushButton::clicked, this, [this] { refreshCompareView(); });

    // Space marks (the grid would take it as a selection key), the arrows
    // page through the groups while the compare view shows.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    connect(space, &QShortcut::activated, this, &BRFindSimilarDlg::toggleCurrentMarks);
    auto* right = new QShortcut(QKeySequence(Qt::Key_Right), mComparePage);
    right->setContext(Qt::WidgetWithChildrenShortcut);
    connect(right, &QShortcut::activated, this, &BRFindSimilarDlg::onNextGroup);
    auto* left = new QShortcut(QKeySequence(Qt::Key_Left), mComparePage);
    left->setContext(Qt::WidgetWithChildrenShortcut);
    connect(left, &QShortcut::activated, this, &BRFindSimilarDlg::onPreviousGroup);
    if (mUndoStack) {
        auto* undo = new QShortcut(QKeySequence::Undo, this);
        connect(undo, &QShortcut::activated, mUndoStack, &QUndoStack::undo);
        auto* redo = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this);
        connect(redo, &QShortcut::activated, mUndoStack, &QUndoStack::redo);
    }
}

VXResult BRFindSimilarDlg::showFindSimilar(QWidget* parent, QUndoStack* undoStack,
                                           const QList<VXExploreKey>& currentPhotos, bool skipWizard,
                                           std::function<int(int)> showPreferences) {
    const bool scripted = scriptPending();
    QJsonObject script;
    if (scripted) {
        script = pendingScript();
        scriptPending() = false;
        skipWizard = script.value("shift").toBool(skipWizard);
        scriptedBoxes() = ScriptedBoxes();
        for (const QJsonValue& a : script.value("answers").toArray())
            scriptedBoxes().answers << a.toString();
        TessolDialogSeam::setResponder(answerScripted);
    }
    auto endScript = [scripted] {
        if (scripted) TessolDialogSeam::setResponder({});
    };
    if (!scripted && TessolDialogSeam::answersWithoutShowing()) {
        // Nobody can answer the wizard on a platform without a screen.
        VXLogWithParams(kVXLogInfo, "BRFindSimilar", kVXErrCancelled, "Sortelle: not shown without a screen");
        return kVXErrCancelled;
    }
    BRFindSimilarDlg dialog(parent, undoStack, currentPhotos);
    dialog.mShowPreferences = std::move(showPreferences);
    BRFindSimilarParams params = dialog.params();
    if (!skipWizard) {
        BRFindSimilarWizardDlg wizard(parent);
        bool accepted = false;
        if (scripted) {
            const QJsonObject answers = script.value("wizard").toObject();
            if (answers.contains("mode")) wizard.clickMode(answers.value("mode").toInt());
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
        wizard.getParams(&params);
        if (params.source_type == BRFindSimilarParams::kSourcePhotos) params.photos = currentPhotos;
    }
    if (scripted) dialog.mScriptSteps = script.value("steps").toArray();
    // Once the window shows: the wizard's search under its progress, then
    // the scripted steps.
    const bool search = !skipWizard;
    QTimer::singleShot(0, &dialog, [&dialog, params, search, scripted] {
        if (search) dialog.runSearch(params, true);
        if (scripted) dialog.runScriptSteps();
    });
    dialog.exec();
    dialog.saveParams();
    endScript();
    return kVXNoErr;
}

void BRFindSimilarDlg::runScriptSteps() {
    // Steps run one after another from the event loop, so the window and
    // its boxes behave as with a user.
    if (mScriptSteps.isEmpty()) return;
    const QJsonObject step = mScriptSteps.takeAt(0).toObject();
    const QString name = step.value("step").toString();
    applyStep(step);
    if (name == QLatin1String("done")) return;
    QTimer::singleShot(0, this, [this] { runScriptSteps(); });
}

VXResult BRFindSimilarDlg::runSearch(const BRFindSimilarParams& requested, bool showWelcome) {
    BRFindSimilarParams params = requested;
    if (mViewMode == kCompareView) setViewMode(kGridView);
    params.grid_columns = mModel->columns();
    params.reject_mode = mRejectMode;
    params.automark = mAutoMark->isChecked();
    params.threadCount = std::max(1, QThread::idealThreadCount());
    if (params.source_type == BRFindSimilarParams::kSourcePhotos && params.photos.isEmpty())
        params.photos = mCurrentPhotos;
    const SXAutoMarkRuleList rules = params.automark ? BRFindSimilarStoredRules() : SXAutoMarkRuleList();
    BRFindSimilarResults* results = nullptr;
    const VXResult err = BRFindSimilarCmd::execute(this, params, rules, &mCache, &results);
    mParams = params;
    if (err || !results) {
        if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        if (results) results->Release();
        return err;
    }
    installResults(results);
    results->Release();
    SXSettings* settings = SXSettings::sharedInstance();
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
    // The current group named a group of the replaced results.
    mCurrentGroup = -1;
    mModel->setResults(results);
    mModel->loadMarks();
    mGrid->clearSpans();
    onLayoutRebuilt();
    mCompareButton->setEnabled(mModel->groupCount() > 0);
    mCurrentGroup = mModel->nextVisibleGroup(-1, 1);
    updateCaption();
    updateActionButtons();
}

void BRFindSimilarDlg::onLayoutRebuilt() {
    mGrid->clearSpans();
    for (int row = 0; row < mModel->rowCount(); ++row) {
        if (mModel->isHeaderRow(row)) {
            if (mModel->columns() > 1) mGrid->setSpan(row, 0, 1, mModel->columns());
            mGrid->setRowHeight(row, kHeaderHeight);
        } else {
            mGrid->setRowHeight(row, kCellHeight);
        }
    }
    for (int c = 0; c < mModel->columns(); ++c)
        mGrid->setColumnWidth(c, kCellWidth);
    // The current group follows: a resolved or skipped group gives way to
    // the next one (the previous one at the end).
    if (mCurrentGroup >= 0 && !mModel->isGroupVisible(mCurrentGroup)) {
        int32_t next = mModel->nextVisibleGroup(mCurrentGroup, 1);
        if (next < 0) next = mModel->nextVisibleGroup(mCurrentGroup, -1);
        mCurrentGroup = next;
    } else if (mCurrentGroup < 0) {
        mCurrentGroup = mModel->nextVisibleGroup(-1, 1);
    }
    if (mCurrentGroup >= 0) {
        const int row = mModel->headerRow(mCurrentGroup);
        if (row >= 0) mGrid->scrollTo(mModel->index(row, 0), QAbstractItemView::EnsureVisible);
    }
    if (mViewMode == kCompareView) {
        if (mCurrentGroup < 0)
            setViewMode(kGridView);
        else
            refreshCompareView();
    }
    updateCaption();
    updateActionButtons();
}

void BRFindSimilarDlg::setViewMode(int32_t mode) {
    if (mode == kCompareView && mCurrentGroup < 0) {
        const QList<VXExploreKey> selected = selectedKeys();
        mCurrentGroup =
            selected.isEmpty() ? mModel->nextVisibleGroup(-1, 1) : mModel->groupForKey(selected.first());
    }
    if (mode == kCompareView && mCurrentGroup < 0) mode = kGridView;
    mViewMode = mode;
    mPages->setCurrentIndex(mode == kCompareView ? 1 : 0);
    mGridButton->setChecked(mode == kGridView);
    mCompareButton->setChecked(mode == kCompareView);
    if (mode == kCompareView) refreshCompareView();
    updateCaption();
    updateActionButtons();
}

void BRFindSimilarDlg::setCurrentGroup(int32_t group) {
    if (!mModel->isGroupVisible(group)) return;
    mCurrentGroup = group;
    const int row = mModel->headerRow(group);
    if (row >= 0) mGrid->scrollTo(mModel->index(row, 0), QAbstractItemView::PositionAtTop);
    if (mViewMode == kCompareView) refreshCompareView();
    updateCaption();
    updateActionButtons();
}

void BRFindSimilarDlg::onNextGroup() {
    const int32_t next = mModel->nextVisibleGroup(mCurrentGroup, 1);
    if (next >= 0) setCurrentGroup(next);
}

void BRFindSimilarDlg::onPreviousGroup() {
    const int32_t previous = mModel->nextVisibleGroup(mCurrentGroup, -1);
    if (previous >= 0) setCurrentGroup(previous);
}

void BRFindSimilarDlg::refreshCompareView() {
    for (QLabel* label : mCompareImages)
        delete label;
    for (QCheckBox* box : mCompareChecks)
        delete box;
    mCompareImages.clear();
    mCompareChecks.clear();
    mCompareKeys = mModel->visibleKeys(mCurrentGroup).mid(0, kMaxCompared);
    if (mLeader) mLeader->setKeys(mModel->visibleKeys(mCurrentGroup));
    const int n = int(mCompareKeys.size());
    if (n == 0) return;
    const int columns = n <= 2 ? n : n <= 4 ? 2 : n <= 6 ? 3 : 4;
    const int rows = (n + columns - 1) / columns;
    const QSize area = mComparePage->size() - QSize(20, 200);
    const QSize each(std::max(120, area.width() / columns - 12), std::max(90, area.height() / rows - 36));
    for (int i = 0; i < n; ++i) {
        const VXExploreKey key = mCompareKeys[i];
        auto* image = new QLabel(mComparePage);
        image->setAlignment(Qt::AlignCenter);
        QImageReader reader(BRFindSimilarThumbnails::pathOf(key));
        reader.setAutoTransform(true);
        if (reader.size().isValid()) reader.setScaledSize(reader.size().scaled(each, Qt::KeepAspectRatio));
        image->setPixmap(QPixmap::fromImage(reader.read()));
        auto* check = new QCheckBox(QFileInfo(BRFindSimilarThumbnails::pathOf(key)).fileName(), mComparePage);
        check->setChecked(mModel->isChecked(key));
        connect(check, &QCheckBox::toggled, this, [this, key](bool on) { mModel->setChecked({key}, on); });
        mCompareLayout->addWidget(image, (i / columns) * 2, i % columns);
        mCompareLayout->addWidget(check, (i / columns) * 2 + 1, i % columns, Qt::AlignHCenter);
        mCompareImages.append(image);
        mCompareChecks.append(check);
    }
}

QList<VXExploreKey> BRFindSimilarDlg::selectedKeys() const {
    QList<VXExploreKey> keys;
    QModelIndexList cells = mGrid->selectionModel()->selectedIndexes();
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    for (const QModelIndex& cell : cells) {
        const VXExploreKey key = mModel->keyAt(cell);
        if (key.isValid()) keys.append(key);
    }
    return keys;
}

void BRFindSimilarDlg::selectKeys(const QList<VXExploreKey>& keys) {
    QItemSelection selection;
    for (const VXExploreKey& key : keys) {
        const QModelIndex cell = mModel->indexForKey(key);
        if (cell.isValid()) selection.select(cell, cell);
    }
    mGrid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void BRFindSimilarDlg::onGridSelectionChanged() {
    if (mSelecting) return;
    // The selection stays within one group: the group of the newest cell.
    const QModelIndex current = mGrid->selectionModel()->currentIndex();
    const VXExploreKey currentKey = mModel->keyAt(current);
    const int32_t group = currentKey.isValid()
                              ? mModel->groupForKey(currentKey)
                              : (selectedKeys().isEmpty() ? -1 : mModel->groupForKey(selectedKeys().first()));
    if (group < 0) return;
    QList<VXExploreKey> kept, all = selectedKeys();
    for (const VXExploreKey& key : all)
        if (mModel->groupForKey(key) == group) kept.append(key);
    if (kept.size() != all.size()) {
        mSelecting = true;
        selectKeys(kept);
        mSelecting = false;
    }
    if (group != mCurrentGroup) {
        mCurrentGroup = group;
        updateCaption();
        updateActionButtons();
    }
}

void BRFindSimilarDlg::toggleCurrentMarks() {
    if (mViewMode == kCompareView) {
        QList<VXExploreKey> keys;
        for (const VXExploreKey& key : selectedKeys())
            if (mCompareKeys.contains(key)) keys.append(key);
        if (keys.isEmpty() && !mCompareKeys.isEmpty()) keys = {mCompareKeys.first()};
        mModel->toggleMarks(keys);
        return;
    }
    mModel->toggleMarks(selectedKeys());
}

void BRFindSimilarDlg::setRejectMode(int32_t mode) {
    mRejectMode = mode == 1 ? 1 : 2;
    mParams.reject_mode = mRejectMode;
    mDelegate->setRejectMode(mRejectMode);
    const int index = mRejectModeCombo->findData(mRejectMode);
    if (index >= 0) {
        const QSignalBlocker block(mRejectModeCombo);
        mRejectModeCombo->setCurrentIndex(index);
    }
    const bool reject = mRejectMode == 2;
    mDeleteAllButton->setText(reject ? tr("Reject All Marked") : tr("Delete All Marked"));
    mDeleteAll->setText(reject ? tr("Reject All") : tr("Delete All"));
    mDeleteMarked->setText(reject ? tr("Reject Marked") : tr("Delete Marked"));
    mGrid->viewport()->update();
}

bool BRFindSimilarDlg::pushResolve(const QList<VXExploreKey>& photos) {
    if (photos.isEmpty() || !mUndoStack) return false;
    if (mRejectMode == 2) {
        auto* command = new BRFindSimilarRejectUndoCmd(mModel, this, photos);
        command->prepare();
        mUndoStack->push(command);
        return true;
    }
    auto* command = new BRFindSimilarRecycleUndoCmd(mModel, this, photos);
    // Shift skips the question before a move to the trash, never before a
    // delete for good.
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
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
    return mModel->isGroupVisible(group) && pushResolve(mModel->visibleKeys(group));
}

bool BRFindSimilarDlg::resolveAllMarked() {
    QList<VXExploreKey> photos;
    for (int32_t group : mModel->groupsWithMarks())
        photos += mModel->markedKeys(group);
    return pushResolve(photos);
}

QString BRFindSimilarDlg::askSubfolderName(const QString& folder) {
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
    const QString folder = QFileInfo(BRFindSimilarThumbnails::pathOf(photos.first())).absolutePath();
    const QString name = askSubfolderName(folder);
    if (name.isEmpty()) return false;
    auto* command = new BRFindSimilarMoveCmd(mModel, this, photos, name);
    if (!command->prepare()) {
        delete command;
        return false;
    }
    mUndoStack->push(command);
    return true;
}

bool BRFindSimilarDlg::skipGroup(int32_t group) {
    if (!mModel->isGroupVisible(group) || !mUndoStack) return false;
    mUndoStack->push(new BRFindSimilarSkipGroupUndoCmd(mModel, group));
    return true;
}

void BRFindSimilarDlg::onElementClicked(int group, int element) {
    switch (element) {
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
    if (settings && !settings->showSortelleAutoMarkHelper()) return true;
    TessolMessageBox box(this);
    box.setWindowTitle(tr("Auto Mark"));
    box.setText(tr("Apply Auto Mark?"));
    box.setInformativeText(tr(
        "Auto mark compares the metadata for each photo in a group. If possible it will pick the best photo "
        "in "
        "the group and mark all others so you can resolve them. You can adjust the rules Auto Mark uses to "
        "select the best photo in the preferences."));
    box.setDontShowMeThisAgain(false);
    QPushButton* rules = box.addButton(tr("Rules..."), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* apply = box.addButton(tr("Apply"), QMessageBox::AcceptRole);
    box.setDefaultButton(apply);
    box.setEscapeButton(cancel);
    box.exec();
    if (settings && box.isDontShowMeThisAgainChecked()) settings->setShowSortelleAutoMarkHelper(false);
    if (box.clickedButton() == cancel) return false;
    if (box.clickedButton() == rules && mShowPreferences) mShowPreferences(6);
    return true;
}

void BRFindSimilarDlg::applyAutoMark() {
    BRFindSimilarResults* results = mModel->results();
    if (!results) return;
    BRFindSimilarAutomarkCmd::execute(this, mParams, BRFindSimilarStoredRules(), results);
    mModel->loadMarks();
}

void BRFindSimilarDlg::setAutoMark(bool on) {
    if (mAutoMark->isChecked() != on) {
        const QSignalBlocker block(mAutoMark);
        mAutoMark->setChecked(on);
    }
    mParams.automark = on;
    if (!on) {
        mModel->clearChecked();
        return;
    }
    if (!confirmAutoMark()) {
        const QSignalBlocker block(mAutoMark);
        mAutoMark->setChecked(false);
        mParams.automark = false;
        mModel->clearChecked();
        return;
    }
    applyAutoMark();
}

void BRFindSimilarDlg::updateCaption() {
    const int photos = mModel->visiblePhotoCount();
    const int groups = mModel->visibleGroupCount();
    mNumberOfItemsLabel->setText(
        mModel->results() ? tr("%1 similar photos in %2 groups").arg(photos).arg(groups) : QString());
    const QList<int32_t> visible = mModel->visibleGroups();
    const int position = int(visible.indexOf(mCurrentGroup));
    if (position < 0) {
        mCountsLine->setText(QString());
    } else {
        mCountsLine->setText(tr("Group %1 of %2 | %3 of %4 Marked")
                                 .arg(position + 1)
                                 .arg(visible.size())
                                 .arg(mModel->markedKeys(mCurrentGroup).size())
                                 .arg(mModel->visibleKeys(mCurrentGroup).size()));
    }
    mPrevious->setEnabled(mModel->nextVisibleGroup(mCurrentGroup, -1) >= 0 && mCurrentGroup >= 0);
    mNext->setEnabled(mModel->nextVisibleGroup(mCurrentGroup, 1) >= 0);
}

void BRFindSimilarDlg::updateActionButtons() {
    const bool group = mModel->isGroupVisible(mCurrentGroup);
    const bool marked = group && !mModel->markedKeys(mCurrentGroup).isEmpty();
    mNewSubfolder->setEnabled(marked);
    mDeleteMarked->setEnabled(marked);
    mDeleteAll->setEnabled(group);
    mSkipGroup->setEnabled(group);
    mDeleteAllButton->setEnabled(!mModel->groupsWithMarks().isEmpty());
    mCompareButton->setEnabled(mModel->visibleGroupCount() > 0);
}

void BRFindSimilarDlg::saveParams() {
    mParams.grid_columns = mModel->columns();
    mParams.reject_mode = mRejectMode;
    mParams.automark = mAutoMark->isChecked();
    if (SXSettings* settings = SXSettings::sharedInstance())
        settings->setFindSimilarParams(
            QString::fromUtf8(QJsonDocument(mParams.toJson()).toJson(QJsonDocument::Compact)));
}

void BRFindSimilarDlg::onDone() {
    saveParams();
    accept();
}

void BRFindSimilarDlg::keyPressEvent(QKeyEvent* event) {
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
    if (mViewMode == kCompareView) QTimer::singleShot(0, this, [this] { refreshCompareView(); });
}

void BRFindSimilarDlg::closeEvent(QCloseEvent* event) {
    saveParams();
    QDialog::closeEvent(event);
}

// ---- test route

void BRFindSimilarDlg::setScript(const QJsonObject& script) {
    pendingScript() = script;
    scriptPending() = true;
    lastState() = QJsonObject();
}

void BRFindSimilarDlgScript::setScript(const QString& json) {
    BRFindSimilarDlg::setScript(QJsonDocument::fromJson(json.toUtf8()).object());
}

QString BRFindSimilarDlgScript::lastState() const {
    return QString::fromUtf8(
        QJsonDocument(BRFindSimilarDlg::lastScriptState()).toJson(QJsonDocument::Compact));
}

QJsonObject BRFindSimilarDlg::lastScriptState() {
    QJsonObject state = lastState();
    state.insert("boxes", scriptedBoxes().shown);
    return state;
}

bool BRFindSimilarDlg::applyStep(const QJsonObject& step) {
    const QString name = step.value("step").toString();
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
    int32_t group = step.contains("group") ? step.value("group").toInt() - 1 : mCurrentGroup;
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
    } else if (name == QLatin1String("mark")) {
        mModel->setChecked(keysByName(step.value("photos")), step.value("on").toBool(true));
    } else if (name == QLatin1String("select")) {
        selectKeys(keysByName(step.value("photos")));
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
        states.append(state());
        lastState().insert("states", states);
    } else if (name == QLatin1String("done")) {
        QJsonArray states = lastState().value("states").toArray();
        states.append(state());
        lastState().insert("states", states);
        onDone();
    } else {
        return false;
    }
    QJsonArray answers = lastState().value("stepResults").toArray();
    answers.append(ok);
    lastState().insert("stepResults", answers);
    return true;
}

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
    o.insert("currentGroup", mCurrentGroup + 1);
    o.insert("view", mViewMode == kCompareView ? "compare" : "grid");
    o.insert("compared", keysJson(mCompareKeys));
    o.insert("filmstrip", keysJson(mLeader ? mLeader->keys() : QList<VXExploreKey>()));
    o.insert("rejectMode", mRejectMode);
    o.insert("autoMark", mAutoMark->isChecked());
    o.insert("undoCount", mUndoStack ? mUndoStack->count() : 0);
    o.insert("undoIndex", mUndoStack ? mUndoStack->index() : 0);
    QJsonObject buttons;
    for (QPushButton* b : {mNewSubfolder, mDeleteMarked, mDeleteAll, mSkipGroup, mDeleteAllButton})
        buttons.insert(b->text(), b->isEnabled());
    o.insert("buttons", buttons);
    o.insert("compareEnabled", mCompareButton->isEnabled());
    o.insert("selected", keysJson(selectedKeys()));
    o.insert("title", windowTitle());
    o.insert("params", mParams.toJson());
    return o;
}
