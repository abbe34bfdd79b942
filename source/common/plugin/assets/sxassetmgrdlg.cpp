/*
 * Builds and runs the tabbed window in which presets and extras are imported, exported and
 * deleted. The constructor makes a page with its widgets for each tab; prepare(), which run()
 * calls first, takes out the tabs the host product does not have and reads the extras from disk.
 * Pages come in two sorts, told apart by which models they hold: preset pages have a category and
 * a preset model, extras pages a tree of categories and a list model that is replaced whenever
 * another category is shown. The shared slots act on the page in front and branch on that
 * difference. Extras imports run as a job on the dialog's queue while the progress display is up,
 * and changes to the extras are remembered for run()'s answer and sent to the message sink.
 */
#include "sxassetmgrdlg.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QShowEvent>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "sxassetimportjob.h"
#include "sxassetmodels.h"
#include "sxcategorydlgs.h"
#include "sxhostconfig.h"
#include "sximageformatlist.h"
#include "sximportpresetcmd.h"
#include "sxundocmdexportpresetcategory.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFAssetTree.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/framework/VXNDService.h"
#include "vxassetitem.h"
#include "vxassetmodelcategory.h"
#include "vxassetmodelpreset.h"

namespace {

// The dialog from prepare() until run() ends or the dialog is destroyed, else null. It is a plain
// pointer and owns nothing.
SXAssetMgrDlg* gCurrent = nullptr;
// Makes run() use exec() even when the dialog seam would answer; it has to be set before run() is
// called.
bool gRunsItsLoop = false;

// The resize module's plug-in identifier: its presets' categories carry it.
constexpr const char* kResizePluginID = "com.tessolsoftware.kmf.growixplugin";

// One extras tab. The prefix links the row to its page and begins the object names of the page's
// widgets; the title and tips are marked for translation here and translated when used. A small
// type of 0 stands for a kind without small copies.
struct ExtrasKind {
    const char* prefix;
    const char* title;
    bool (*supported)(VXProductRef);
    int standardType;
    int smallType;
    const char* importTip;
    const char* deleteCategoryTip;
    const char* deleteItemTip;
};

// The extras tabs, in the order they are set up.
const ExtrasKind kExtras[] = {
    {"backgrounds", QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Backgrounds"), VXProductGetBackgrounds, 9, 0,
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Import Backgrounds"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete Background Category"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete Background")},
    {"borders", QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Borders"), VXProductGetBorders, 6, 5,
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Import Borders"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete Border Category"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete Borders")},
    {"textures", QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Textures"), VXProductGetTextures, 8, 7,
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Import Textures"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete Texture Category"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete Textures")},
    {"colorTables", QT_TRANSLATE_NOOP("SXAssetMgrDlg", "LUTs"), VXProductGetColorTables, 20, 0,
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Import LUTs"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete LUTs Category"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete LUTs")},
    {"customBrushes", QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Brush Shapes"), VXProductGetCustomBrushes, 21, 0,
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Import Brush Shapes"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete Brush Shapes Category"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete Brush Shapes")},
    {"sunFlares", QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Sun Flares"), VXProductGetSunFlares, 24, 23,
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Import Sun Flares"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete Sun Flare Category"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete Sun Flares")},
    {"skies", QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Skies"), VXProductGetSkies, 26, 25,
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Import Skies"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete Sky Category"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete Skies")},
    {"watermarks", QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Watermarks"), VXProductGetWatermarks, 22, 0,
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Import Watermarks"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete Watermark Category"),
     QT_TRANSLATE_NOOP("SXAssetMgrDlg", "Delete Watermarks")},
};

// The tabs in the order the tab widget holds them.
const char* const kTabOrder[] = {"presets",     "resize",        "backgrounds", "borders",    "textures",
                                 "colorTables", "customBrushes", "sunFlares",   "watermarks", "skies"};

// Page code -> the prefix of the tab it opens on.
const char* tabOfPage(int page) {
    // Codes 0 to 12. Borders, textures and colour tables appear twice: codes 3 to 5 just open the
    // tab, while codes 6 to 9 open it and also start an import in prepare(). Code 4 shows
    // Textures, code 7 shows Textures and asks for files. Any other number gives null, and the
    // constructor then keeps its starting tab.
    static const char* const kByCode[] = {
        "presets",  "resize",      "backgrounds",   "borders",   "textures", "colorTables", "borders",
        "textures", "colorTables", "customBrushes", "sunFlares", "skies",    "watermarks"};
    return page >= 0 && page < int(sizeof(kByCode) / sizeof(kByCode[0])) ? kByCode[page] : nullptr;
}

// Null for "presets" and "resize", which have no row; the constructor uses that to tell a preset
// page from an extras page.
const ExtrasKind* extrasKindOf(const QString& prefix) {
    for (const ExtrasKind& k : kExtras)
        if (prefix == QLatin1String(k.prefix)) return &k;
    return nullptr;
}

VXProductRef hostProduct() {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    return config ? VXProductGetProduct(config->productName(), nullptr) : nullptr;
}

QString hostProductKey() {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    return config ? VXQtStringFromCF(config->productName()) : QString();
}

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return b;
}

} // namespace

SXAssetMgrDlg::SXAssetMgrDlg(QWidget* parent, int page)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), mRequestedPage(page) {
    setObjectName(QStringLiteral("SXAssetMgrDlg"));
    setWindowTitle(tr("Extras Manager"));
    resize(700, 600);
    setMinimumSize(700, 400);
    setMaximumWidth(1024);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_4"));
    layout->setSpacing(0);
    mTabs = new QTabWidget(this);
    mTabs->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(mTabs);
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("bottomWidget"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setObjectName(QStringLiteral("horizontalLayout"));
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addItem(new QSpacerItem(183, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mOK = new QPushButton(tr("Close"), bottom);
    mOK->setObjectName(QStringLiteral("btnOK"));
    bottomLayout->addWidget(mOK);
    layout->addWidget(bottom);

    for (const char* prefix : kTabOrder) {
        const QString p = QLatin1String(prefix);
        const ExtrasKind* kind = extrasKindOf(p);
        const QString title = kind                            ? tr(kind->title)
                              : p == QLatin1String("presets") ? tr("Presets")
                                                              : tr("Resize");
        Page* made = makePage(p, title, !kind);
        if (kind) {
            made->standardType = kind->standardType;
            made->smallType = kind->smallType;
            // The untranslated title is kept on purpose of lookup: setUpExtrasPage gives it to
            // KMFAssetNames as category and as name.
            made->kindName = QString::fromLatin1(kind->title);
            made->import->setToolTip(tr(kind->importTip));
            made->deleteCategory->setToolTip(tr(kind->deleteCategoryTip));
            made->deleteItem->setToolTip(tr(kind->deleteItemTip));
        }
    }
    // Relies on kTabOrder beginning with "presets" and "resize". Reordering that table without
    // changing these two lines would give the preset models to the wrong pages.
    mPresets = mPages.at(0);
    mResize = mPages.at(1);
    for (Page* p : mPages) {
        p->tree->setAttribute(Qt::WA_MacShowFocusRect, false);
        p->list->setAttribute(Qt::WA_MacShowFocusRect, false);
    }
    // The form starts on Watermarks; a known page code selects its tab.
    for (Page* p : mPages)
        if (p->prefix == QLatin1String("watermarks")) mTabs->setCurrentWidget(p->tab);
    if (const char* wanted = tabOfPage(page))
        for (Page* p : mPages)
            if (p->prefix == QLatin1String(wanted)) mTabs->setCurrentWidget(p->tab);

    setUpPresetPage(mPresets, false);
    setUpPresetPage(mResize, true);
    connect(mOK, &QPushButton::clicked, this, &QDialog::accept);
    // Connected last, so that adding the tabs and choosing the first one above do not call
    // updateButtons while the pages are still being put together.
    connect(mTabs, &QTabWidget::currentChanged, this, &SXAssetMgrDlg::onTabChanged);
}

// The queue is stopped before anything is freed. The event filters come off while the pages still
// exist, because eventFilter reads mPresets and mResize, and the Page objects made in makePage are
// deleted at the end.
SXAssetMgrDlg::~SXAssetMgrDlg() {
    mQueue.Stop();
    if (gCurrent == this) gCurrent = nullptr;
    for (Page* p : {mPresets, mResize})
        if (p && p->tree) {
            p->tree->removeEventFilter(this);
            p->tree->viewport()->removeEventFilter(this);
        }
    qDeleteAll(mPages);
}

SXAssetMgrDlg* SXAssetMgrDlg::current() {
    return gCurrent;
}

void SXAssetMgrDlg::setRunsItsLoop(bool on) {
    gRunsItsLoop = on;
}

// Makes the widgets of one tab: a tree with its buttons on the left, a list with its buttons on
// the right. The models come later, from setUpPresetPage or setUpExtrasPage. Object names are the
// prefix plus a fixed ending, such as "texturesBtnImport", and press() finds the buttons by them,
// so renaming one breaks scripted use.
SXAssetMgrDlg::Page* SXAssetMgrDlg::makePage(const QString& prefix, const QString& title, bool presets) {
    auto* page = new Page;
    page->prefix = prefix;
    page->tab = new QWidget;
    page->tab->setObjectName(prefix + QStringLiteral("Tab"));
    auto* pageLayout = new QVBoxLayout(page->tab);
    pageLayout->setContentsMargins(12, pageLayout->contentsMargins().top(), 12, 12);
    auto* content = new QWidget(page->tab);
    content->setObjectName(prefix + QStringLiteral("Widget"));
    auto* contentLayout = new QHBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(content);

    auto* left = new QWidget(content);
    left->setObjectName(prefix + QStringLiteral("WidgetAssets"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setSpacing(0);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    page->tree = new QTreeView(left);
    page->tree->setObjectName(prefix + QStringLiteral("TreeViewAssets"));
    page->tree->header()->setVisible(false);
    leftLayout->addWidget(page->tree);
    page->leftBottom = new QWidget(left);
    page->leftBottom->setObjectName(prefix + QStringLiteral("LeftBottomWidget"));
    auto* leftBottomLayout = new QHBoxLayout(page->leftBottom);
    leftBottomLayout->setSpacing(0);
    leftBottomLayout->setContentsMargins(0, 0, 0, 0);
    // Preset pages get four buttons on the left, extras pages two. Add and Export are not made for
    // extras, which is why the connections below and buttonStates test those pointers for null.
    if (presets) {
        page->addCategory = toolButton(page->leftBottom, prefix + QStringLiteral("BtnAddCategory"),
                                       QStringLiteral("+"), tr("Add Preset Category"));
        page->deleteCategory = toolButton(page->leftBottom, prefix + QStringLiteral("BtnDeleteCategory"),
                                          QStringLiteral("-"), tr("Delete Preset Category"));
        page->import = toolButton(page->leftBottom, prefix + QStringLiteral("BtnImport"), tr("Import"),
                                  tr("Import Presets"));
        page->exportCategory = toolButton(page->leftBottom, prefix + QStringLiteral("BtnExport"),
                                          tr("Export"), tr("Export Presets"));
        for (QToolButton* b : {page->addCategory, page->deleteCategory, page->import, page->exportCategory})
            leftBottomLayout->addWidget(b);
    } else {
        page->import =
            toolButton(page->leftBottom, prefix + QStringLiteral("BtnImport"), tr("Import"), QString());
        page->deleteCategory = toolButton(page->leftBottom, prefix + QStringLiteral("BtnDeleteCategory"),
                                          tr("Delete"), QString());
        leftBottomLayout->addWidget(page->import);
        leftBottomLayout->addWidget(page->deleteCategory);
    }
    leftBottomLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    leftLayout->addWidget(page->leftBottom);
    contentLayout->addWidget(left);

    auto* right = new QWidget(content);
    right->setObjectName(prefix + QStringLiteral("WidgetItems"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setSpacing(0);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    page->list = new QListView(right);
    page->list->setObjectName(prefix + QStringLiteral("ListViewItems"));
    page->list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    rightLayout->addWidget(page->list);
    page->rightBottom = new QWidget(right);
    page->rightBottom->setObjectName(prefix + QStringLiteral("RightBottomWidget"));
    auto* rightBottomLayout = new QHBoxLayout(page->rightBottom);
    rightBottomLayout->setContentsMargins(0, 0, 0, 0);
    page->deleteItem =
        toolButton(page->rightBottom, prefix + QStringLiteral("BtnDeleteItem"),
                   presets ? QStringLiteral("-") : tr("Delete"), presets ? tr("Delete Presets") : QString());
    rightBottomLayout->addWidget(page->deleteItem);
    page->label = new QLabel(page->rightBottom);
    // The label of the backgrounds tab is named without the prefix, so a search by prefix plus
    // "LabelAvailable" finds the label on the other tabs but not on this one.
    const bool plain = prefix == QLatin1String("backgrounds");
    page->label->setObjectName(plain ? QStringLiteral("labelAvailable")
                                     : prefix + QStringLiteral("LabelAvailable"));
    page->label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    rightBottomLayout->addWidget(page->label);
    rightLayout->addWidget(page->rightBottom);
    contentLayout->addWidget(right);

    if (presets) {
        // The tree both gives and takes drags while the list only gives them, so a preset can be
        // dragged from the list onto a category but nothing can be dropped into the list.
        page->tree->setAcceptDrops(true);
        page->tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                    QAbstractItemView::EditKeyPressed);
        page->tree->setDragEnabled(true);
        page->tree->setDragDropOverwriteMode(true);
        page->tree->setDragDropMode(QAbstractItemView::DragDrop);
        page->tree->setDefaultDropAction(Qt::MoveAction);
        page->tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        page->list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                    QAbstractItemView::EditKeyPressed);
        page->list->setDragEnabled(true);
        page->list->setDragDropOverwriteMode(true);
        page->list->setDragDropMode(QAbstractItemView::DragOnly);
        page->list->setDefaultDropAction(Qt::MoveAction);
    } else {
        page->tree->setRootIsDecorated(false);
        // Extras cannot be renamed in the list; the preset lists above allow editing in place.
        page->list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        page->list->setIconSize(QSize(48, 48));
    }
    mTabs->addTab(page->tab, title);
    mPages.append(page);
    // Queued on the extras tabs: click() returns at once and the file dialog opens when events are
    // next processed. prepare() depends on this, as it presses Import before the dialog is shown.
    // On the preset tabs the slot runs within the click.
    connect(page->import, &QToolButton::clicked, this, &SXAssetMgrDlg::onImportButtonClicked,
            presets ? Qt::AutoConnection : Qt::QueuedConnection);
    connect(page->deleteCategory, &QToolButton::clicked, this, &SXAssetMgrDlg::onDeleteCategoryButtonClicked);
    connect(page->deleteItem, &QToolButton::clicked, this, &SXAssetMgrDlg::onDeleteItemButtonClicked);
    if (page->addCategory)
        connect(page->addCategory, &QToolButton::clicked, this, &SXAssetMgrDlg::onAddCategoryButtonClicked);
    if (page->exportCategory)
        connect(page->exportCategory, &QToolButton::clicked, this, &SXAssetMgrDlg::onExportPresets);
    return page;
}

// ---------------------------------------------------------------- preset tabs

void SXAssetMgrDlg::setUpPresetPage(Page* page, bool resize) {
    page->categories = new VXAssetModelCategory(this);
    page->presets = new VXAssetModelPreset(this);
    const QString plugin = QLatin1String(kResizePluginID);
    // The two preset tabs split the categories by plug-in identifier: Resize shows those carrying
    // the resize module's, Presets those carrying none. A category with only some other identifier
    // appears on neither tab. Both filters let a null category through, so they must keep testing
    // for null before reading the identifiers.
    if (resize) {
        page->categories->addPluginIDs({plugin});
        page->categories->reloadWithFilter([plugin](VXNDPresetCategory* category) {
            return !category || category->pluginIDs().contains(plugin);
        });
    } else {
        page->categories->reloadWithFilter(
            [](VXNDPresetCategory* category) { return !category || category->pluginIDs().isEmpty(); });
    }
    page->tree->setModel(page->categories);
    // The filter sits on both objects because key presses arrive at the tree itself and drag
    // events at its viewport; eventFilter handles the two cases separately.
    page->tree->installEventFilter(this);
    page->tree->viewport()->installEventFilter(this);
    connect(page->categories, &QAbstractItemModel::rowsInserted, this,
            &SXAssetMgrDlg::onCategoryRowsInserted);
    // The selection model exists only once setModel has run, so this connection has to stay below
    // it. The same holds for the list further down.
    connect(page->tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SXAssetMgrDlg::onCategorySelectionChanged);
    // Queued, so the message box opens after the model's failed rename has returned, not in the
    // middle of it. The arguments are taken by value because they have to outlive the emit.
    connect(
        page->categories, &VXAssetModel::renameError, this,
        [this](VXAssetModel::RenameErrorType error, QModelIndex index, QString name) {
            onRenameError(int(error), index, name);
        },
        Qt::QueuedConnection);
    // Also queued, so the selection may have moved on by the time it runs. The presets are loaded
    // again only if the changed category is still the single one selected; otherwise the list
    // would show presets of a category that is not.
    connect(
        page->categories, &VXAssetModelCategory::categoryChanged, this,
        [this, page](VXNDServiceUUID uuid) {
            QString name;
            if (selectedPresetCategoryUUID(page, &name) == QString(uuid)) page->presets->loadPresets(uuid);
        },
        Qt::QueuedConnection);
    connect(page->categories, &QAbstractItemModel::layoutChanged, this, &SXAssetMgrDlg::updateButtons);
    page->list->setModel(page->presets);
    connect(page->list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SXAssetMgrDlg::updateButtons);
    connect(page->presets, &VXAssetModel::renameError, this,
            [this](VXAssetModel::RenameErrorType error, QModelIndex index, QString name) {
                onRenameError(int(error), index, name);
            });
}

// Answers for exactly one selected row. With none or several the result is empty and the name is
// left untouched, so callers have to test the identifier and not the name.
QString SXAssetMgrDlg::selectedPresetCategoryUUID(Page* page, QString* name) const {
    const QModelIndexList rows = page->tree->selectionModel()->selectedRows(0);
    if (rows.size() != 1) return QString();
    VXAssetItem* item = VXAssetModel::assetItemOf(rows.first());
    if (!item) return QString();
    if (name) *name = rows.first().data(Qt::DisplayRole).toString();
    return item->uuid();
}

void SXAssetMgrDlg::onAddCategoryButtonClicked() {
    Page* page = currentPage();
    if (!page || !page->categories) return;
    const QModelIndexList rows = page->tree->selectionModel()->selectedRows(0);
    // One selected category becomes the parent of the new one; with none or several selected the
    // new category goes to the top level.
    QModelIndex parent = rows.size() == 1 ? rows.first() : QModelIndex();
    if (parent.isValid() && !page->tree->isExpanded(parent)) page->tree->expand(parent);
    // The flag is up only during createCategory. The model announces the new row from inside that
    // call, and onCategoryRowsInserted uses the flag to tell this row from rows that arrive by
    // other ways. The parent was expanded beforehand so that the name editor opens on a visible
    // row.
    mAddingCategory = true;
    page->categories->createCategory(parent, tr("New Category"));
    mAddingCategory = false;
}

void SXAssetMgrDlg::onCategoryRowsInserted(const QModelIndex& parent, int first, int) {
    // Only the category Add Category made is selected and opened for
    // editing; one the service adds is left alone.
    Page* page = currentPage();
    if (!mAddingCategory || !page || !page->categories) return;
    const QModelIndex made = page->categories->index(first, 0, parent);
    if (!made.isValid()) return;
    page->tree->selectionModel()->select(made,
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    page->tree->setCurrentIndex(made);
    page->tree->edit(made);
}

void SXAssetMgrDlg::onRenameError(int error, const QModelIndex& index, const QString& name) {
    // The index's own model decides whether a category or a preset was being renamed, since both
    // models report to this slot.
    const bool category = currentPage() && index.model() == currentPage()->categories;
    const QString what = category ? tr("category") : tr("preset");
    QString text;
    switch (error) {
    case VXAssetModel::RenameErrorNameExists:
        // arg(what, name) fills the places in a single pass, so a name that itself contains "%1"
        // is shown as it was typed.
        text = tr("Could not rename %1. The %1 name '%2' already exists.").arg(what, name);
        break;
    case VXAssetModel::RenameErrorReservedName:
        text = tr("Could not rename category. The category name '%1' is reserved.").arg(name);
        break;
    default:
        text = tr("Could not rename %1. The %1 name '%2' is not valid.").arg(what, name);
        break;
    }
    TessolMessageBox::warning(this, tr("Rename"), text, QMessageBox::Ok);
    // The page is looked up again after the modal box, and the editor is opened again only if the
    // index still belongs to the view's present model.
    if (Page* page = currentPage()) {
        QAbstractItemView* view = category ? static_cast<QAbstractItemView*>(page->tree) : page->list;
        if (index.isValid() && index.model() == view->model()) view->edit(index);
    }
}

void SXAssetMgrDlg::onExportPresets() {
    Page* page = currentPage();
    if (!page || !page->categories) return;
    QString name;
    const QString uuid = selectedPresetCategoryUUID(page, &name);
    if (uuid.isEmpty()) return;
    const QString start =
        VXQtPathUtils::desktopPath().append(KMFAssetNames::safeComponent(name, tr("Presets"))).toString();
    // Asks until the user gives a path that is not taken, or cancels. The export therefore starts
    // only on a path at which nothing was found.
    for (;;) {
        const QString chosen = TessolDialogSeam::getSaveFileName(this, tr("Export Preset Category Location"),
                                                                 start, QString(), nullptr);
        if (chosen.isEmpty()) return;
        // exists() follows links and answers false for a link whose target is gone; the second
        // test catches such a link, which still occupies the path.
        if (QFileInfo::exists(chosen) || QFileInfo(chosen).isSymLink()) {
            TessolMessageBox::warning(this, tr("Path exists"),
                                      tr("Path already exists.  Please choose another path."),
                                      QMessageBox::Ok);
            continue;
        }
        // The command lives only for this call: redo() does the export here and the command is not
        // put on an undo stack.
        SXUndoCmdExportPresetCategory command(this, uuid, chosen);
        command.redo();
        return;
    }
}

// ---------------------------------------------------------------- extras tabs

bool SXAssetMgrDlg::setUpExtrasPage(Page* page) {
    // Reads the kind's categories from disk into a new tree model. False means the kind is unknown
    // or the product does not support it; prepare() then removes the tab, and the page stays
    // without models.
    VXProductRef product = hostProduct();
    const ExtrasKind* kind = extrasKindOf(page->prefix);
    if (!kind || !kind->supported(product)) return false;
    page->assets = new SXAssetModel(this);
    KMFAssetPath path(hostProductKey(), page->standardType, page->smallType, true);
    const QString name = KMFAssetNames::isTranslatableCategory(page->kindName)
                             ? KMFAssetNames::translateAssetString(page->kindName, page->kindName)
                             : page->kindName;
    auto* node = new KMFAssetCategory(path, name);
    node->loadCategories(false);
    // Extras lying directly in the kind's folder (earlier versions put
    // logos there) are listed under the kind's own name; that category
    // cannot be removed as a whole.
    {
        auto* loose = new KMFAssetCategory(path, name);
        loose->loadItems();
        if (loose->numChildren() > 0) {
            // The items were loaded only to learn whether there are loose files. They are dropped
            // before the node joins the tree, so it has no child rows; showCategoryItems reads the
            // files again when the node is selected.
            loose->removeAllChildren();
            node->addChild(loose);
        }
        loose->Release();
    }
    // The kind's node is complete before the view gets the model, so the view reads it in one go.
    // The Release gives up the reference from new; the tree holds its own.
    page->assets->root()->addChild(node);
    node->Release();
    page->tree->setModel(page->assets);
    // The kind's node is made the view's root, so it is not shown itself and its categories appear
    // as the top rows.
    page->tree->setRootIndex(page->assets->index(0, 0));
    connect(page->tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SXAssetMgrDlg::onCategorySelectionChanged);
    // Gives the list an empty model at once, so it has a selection model for updateButtons and
    // deleteExtras before any category is chosen.
    showCategoryItems(page, nullptr);
    return true;
}

void SXAssetMgrDlg::removePage(Page* page) {
    // Only the tab goes. QTabWidget does not delete the page's widget and the page stays in
    // mPages, so pointers such as mPresets, which showEvent reads, remain valid. A page that is
    // already out gives -1 and is left alone.
    const int index = mTabs->indexOf(page->tab);
    if (index >= 0) mTabs->removeTab(index);
}

void SXAssetMgrDlg::showCategoryItems(Page* page, KMFAssetBase* category) {
    // Fills the list from disk for one category. A null category or the kind's own node gives an
    // empty list, which is how callers clear it. It does nothing on a preset page.
    if (!page || !page->assets) return;
    if (page->list->selectionModel()) page->list->selectionModel()->clearSelection();
    auto* items = new SXAssetItemModel(this);
    if (category && !page->assets->isKindNode(category)) {
        // The items are loaded into a separate category object with the same path, so they do not
        // become children of the node shown in the tree.
        auto* copy = new KMFAssetCategory(category->assetPath(), category->displayName());
        items->setCategory(copy);
        copy->Release();
        items->loadItems();
    }
    // The view gets the new model before the old one is deleted, so it does not point at a freed
    // model in between. setModel also makes a new selection model, hence the connection is made
    // again each time.
    page->list->setModel(items);
    connect(page->list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SXAssetMgrDlg::updateButtons);
    delete page->items;
    page->items = items;
}

// Null on a preset page, without a selection, and for the model's root. If several rows are
// selected, the first one counts.
KMFAssetBase* SXAssetMgrDlg::selectedCategory() const {
    Page* page = const_cast<SXAssetMgrDlg*>(this)->currentPage();
    if (!page || !page->assets || !page->tree->selectionModel()) return nullptr;
    const QModelIndexList rows = page->tree->selectionModel()->selectedRows(0);
    if (rows.isEmpty()) return nullptr;
    KMFAssetBase* node = page->assets->nodeOf(rows.first());
    return node == page->assets->root() ? nullptr : node;
}

void SXAssetMgrDlg::onCategorySelectionChanged(const QItemSelection& selected, const QItemSelection&) {
    Page* page = currentPage();
    if (page && page->assets) {
        // Only the newly selected rows arrive here. When a selection is merely cleared the list
        // keeps its items, so code that removes a category has to empty the list itself, as
        // deleteExtrasCategory does.
        const QModelIndexList indexes = selected.indexes();
        if (!indexes.isEmpty() && indexes.first().isValid())
            if (KMFAssetBase* node = page->assets->nodeOf(indexes.first()))
                if (node != page->assets->root()) showCategoryItems(page, node);
    } else if (page && page->categories) {
        QString name;
        const QString uuid = selectedPresetCategoryUUID(page, &name);
        // With several categories selected no identifier comes back, and the list keeps the
        // presets it had.
        if (!uuid.isEmpty()) page->presets->loadPresets(uuid);
    }
    updateButtons();
}

void SXAssetMgrDlg::selectIndex(Page* page, const QModelIndex& index) {
    // An invalid index clears the selection. This happens, for example, after deleting a top-level
    // preset category, whose parent index is invalid.
    if (!index.isValid()) {
        page->tree->selectionModel()->clearSelection();
        return;
    }
    page->tree->selectionModel()->select(index,
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    page->tree->setCurrentIndex(index);
}

// The stronger wording depends on the kind as a whole, not on whether one of the selected files is
// really used. Anything but OK, closing the box included, counts as no.
bool SXAssetMgrDlg::confirmExtrasDelete(Page* page) {
    KMFAssetBase* kindNode = page->assets->kindNodeOf(selectedCategory());
    const QString text = kindNode && kindNode->usedInPreset()
                             ? tr("The selected items may be currently in use by other presets, are you sure "
                                  "you want to delete them?")
                             : tr("Are you sure you want to delete the selected items?");
    return TessolMessageBox::warning(this, tr("Delete Items"), text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

void SXAssetMgrDlg::post(int kind, int type, const QString& path, bool user) {
    // Without a sink the message is dropped. Callers set mChanged themselves, so run() still
    // reports the change.
    if (!mSink) return;
    KMFAssetMessage message;
    message.kind = kind;
    message.assetType = type;
    message.path = VXQtPath(path);
    message.user = user;
    mSink(message);
}

void SXAssetMgrDlg::deleteExtrasCategory(Page* page) {
    auto* category = dynamic_cast<KMFAssetCategory*>(selectedCategory());
    if (!category || page->assets->isKindNode(category)) return;
    if (category->isLooseFiles()) {
        TessolMessageBox::information(
            this, tr("Delete Items"),
            tr("These extras lie in the kind's own folder: delete them one by one."));
        return;
    }
    if (!confirmExtrasDelete(page)) return;
    // Position, user flag and type are noted before anything is removed; they are needed for the
    // tree and the messages once the category is gone.
    const QModelIndex index = page->tree->selectionModel()->selectedRows(0).first();
    const QModelIndex parentIndex = index.parent();
    const int row = index.row();
    const bool user = category->assetPath().user();
    const int type = category->assetPath().standardType();
    // Keeps the category alive after removeRow takes it out of the tree. Both ways out below give
    // this reference back once, and a new early return would have to do the same.
    category->AddRef();
    // The items' paths are collected before the removal, because afterwards the folder can no
    // longer be read to tell listeners which files went.
    category->loadItems();
    QStringList children;
    for (int i = 0; i < category->numChildren(); ++i)
        if (auto* item = dynamic_cast<KMFAssetItem*>(category->childAtIndex(i)))
            children << item->standardFile().toString();
    const QString folder = category->assetPath().standardPath().toString();
    const int err = category->removeFromDisk();
    // An error alone does not mean the category is still there. If the folder is gone despite it,
    // the code goes on as after a success; if the folder remains, only the files that did
    // disappear are announced and the list is read again. A broken link counts as still present.
    if (err) {
        VXLogWithParams(0, "Extras", err, "The category %s could not be removed.\n",
                        folder.toUtf8().constData());
        // What went is told and no longer listed.
        if (QFileInfo::exists(folder)) {
            for (const QString& child : children)
                if (!QFileInfo::exists(child) && !QFileInfo(child).isSymLink()) {
                    mChanged = true;
                    post(KMFAssetMessage::kAssetRemoved, type, child, user);
                }
            showCategoryItems(page, category);
            category->Release();
            TessolMessageBox::warning(
                this, tr("Delete Items"),
                tr("The category could not be deleted completely. See the log for details."),
                QMessageBox::Ok);
            updateButtons();
            return;
        }
    }
    // Cleared first, so the selection does not refer to a row that is about to go.
    page->tree->selectionModel()->clearSelection();
    page->assets->removeRow(row, parentIndex);
    KMFAssetBase* parentNode = page->assets->nodeOf(parentIndex);
    // After the removal the next category has moved up into the same row. With A, B and C,
    // deleting B (row 1) selects C; deleting C (row 2) finds nothing there, and the list is
    // emptied.
    if (parentNode && parentNode->childAtIndex(row))
        selectIndex(page, page->assets->childIndex(row, parentIndex));
    else
        showCategoryItems(page, nullptr);
    mChanged = true;
    // Listeners hear of the files first and of the category last.
    for (const QString& child : children)
        post(KMFAssetMessage::kAssetRemoved, type, child, user);
    post(KMFAssetMessage::kCategoryRemoved, type, folder, user);
    category->Release();
    updateButtons();
}

void SXAssetMgrDlg::deleteExtras(Page* page) {
    if (!page->items || page->list->selectionModel()->selectedRows().isEmpty()) return;
    if (!confirmExtrasDelete(page)) return;
    QList<KMFAssetBase*> removed;
    bool failed = false;
    // Files are removed from disk in this loop, but the rows stay until removeItems below. Taking
    // rows out here would shift the numbers of the indexes still to come.
    for (const QModelIndex& index : page->list->selectionModel()->selectedRows()) {
        auto* item = dynamic_cast<KMFAssetItem*>(page->items->itemAt(index.row()));
        if (!item) continue;
        // A file that cannot be removed is logged and skipped, and the others are still tried. Its
        // row stays, because only what went is put in the list for removeItems.
        if (const int err = item->removeFromDisk()) {
            failed = true;
            VXLogWithParams(0, "Extras", err, "The extra %s could not be removed.\n",
                            item->standardFile().toString().toUtf8().constData());
            continue;
        }
        removed << item;
        // Sent while the item is still in the model, since its path and type are read from it.
        post(KMFAssetMessage::kAssetRemoved, item->assetPath().standardType(),
             item->standardFile().toString(), item->assetPath().user());
    }
    page->list->selectionModel()->clearSelection();
    page->items->removeItems(removed);
    // Reads the category from disk once more, so the list shows what is there now, including the
    // files that could not be deleted.
    showCategoryItems(page, selectedCategory());
    if (!removed.isEmpty()) mChanged = true;
    if (failed)
        TessolMessageBox::warning(
            this, tr("Delete Items"),
            tr("Some of the selected items could not be deleted. See the log for details."), QMessageBox::Ok);
    updateButtons();
}

QString SXAssetMgrDlg::suggestedCategoryName(const QStringList& files) {
    if (files.isEmpty()) return QString();
    const QFileInfo first(files.first());
    // A brush file gives its own name, any other file the name of its folder: "/dl/Ink.abr"
    // suggests "Ink", "/pics/Paper/a.jpg" suggests "Paper". Only the first file is looked at. Only
    // the last extension is cut, so "my.set.abr" becomes "my.set".
    const QString name = first.suffix().compare(QLatin1String("abr"), Qt::CaseInsensitive) == 0
                             ? first.completeBaseName()
                             : QFileInfo(first.absolutePath()).fileName();
    return KMFAssetNames::safeComponent(name, tr("New Category"));
}

// Maps a standard support type to the way its files are brought in; the numbers are those of
// kExtras, plus 3 for preset files. For an unknown type the answer is 0, and startImportJob then
// leaves the job at its own default, kKindImage. A new extras kind needs a case here if that
// default does not suit it.
int SXAssetMgrDlg::importKindOf(int standardType) {
    switch (standardType) {
    case 3:
    case 20:
        return SXAssetImportJob::kKindCopy;
    case 8:
    case 9:
    case 24:
    case 26:
        return SXAssetImportJob::kKindImage;
    case 21:
        return SXAssetImportJob::kKindBrushes;
    case 6:
    case 22:
        return SXAssetImportJob::kKindTransparent;
    default:
        return 0;
    }
}

void SXAssetMgrDlg::importExtras(Page* page) {
    KMFAssetBase* selected = selectedCategory();
    // With no category selected the tab's single kind node is used, so an import can also start
    // from an empty tree.
    KMFAssetBase* kindNode =
        selected ? page->assets->kindNodeOf(selected) : page->assets->root()->childAtIndex(0);
    if (!kindNode) return;
    const int type = kindNode->assetPath().standardType();
    QString filter;
    switch (type) {
    case 3:
        if (VXProductRef product = hostProduct())
            filter = QStringLiteral("*%1").arg(VXQtStringFromCF(VXProductGetPresetExt(product)));
        break;
    case 6:
    case 22:
        filter = SXImageFormatList::transparentFileFilter();
        break;
    case 20:
        filter = tr("LUTs (*.cube *.3dl)");
        break;
    case 21:
        filter = tr("Brushes (*.tif *.tiff *.abr)");
        break;
    default:
        filter = SXImageFormatList::openFileFilter();
        break;
    }
    const QStringList files = TessolDialogSeam::getOpenFileNames(
        this, tr("Import %1").arg(kindNode->displayName()), QString(), filter);
    if (files.isEmpty()) return;
    SXChooseCategoryDlg chooser(this);
    // A category made in the chooser is reported by this signal while the chooser is still open.
    // onImportCategoryAdded puts it into the tree, and that is where childWithName finds it below;
    // without the connection, importing into a new category would end there.
    connect(&chooser, &SXChooseCategoryDlg::categoryAdded, this, &SXAssetMgrDlg::onImportCategoryAdded);
    QStringList names;
    for (int i = 0; i < kindNode->numChildren(); ++i) {
        auto* child = dynamic_cast<KMFAssetCategory*>(kindNode->childAtIndex(i));
        // The node for loose files is not offered, as it stands for the kind's own folder and not
        // for a category.
        if (child && !child->isLooseFiles()) names << child->displayName();
    }
    KMFAssetPath kindPath = kindNode->assetPath();
    // With the category emptied the path is the kind's own folder. It is created if needed before
    // the chooser is given it.
    kindPath.setCategory(QString());
    const QString kindFolder = kindPath.standardPath().toString();
    QDir().mkpath(kindFolder);
    const QString chosen =
        chooser.chooseCategory(kindNode->displayName(), names, selected ? selected->displayName() : QString(),
                               kindFolder, suggestedCategoryName(files));
    if (chosen.isEmpty()) return;
    auto* category = dynamic_cast<KMFAssetCategory*>(kindNode->childWithName(chosen));
    if (!category) return;
    // Selecting the target shows its present items and lets startImportJob recognise it as the
    // selected category when it refreshes the list.
    selectIndex(page, page->assets->categoryIndex(kindNode->displayName(), category->displayName()));
    startImportJob(page, files, category);
}

void SXAssetMgrDlg::onImportCategoryAdded(const QString& kindName, const QString& categoryName) {
    Page* page = currentPage();
    if (!page || !page->assets) return;
    const QModelIndex made = page->assets->addCategory(kindName, categoryName);
    if (made.isValid() && made.parent().isValid() && !page->tree->isExpanded(made.parent()))
        page->tree->expand(made.parent());
    // A new category counts as a change on its own, even if no file is imported into it
    // afterwards.
    mChanged = true;
    KMFAssetBase* kindNode = page->assets->root()->childAtIndex(0);
    if (!kindNode) return;
    KMFAssetPath kindPath = kindNode->assetPath();
    kindPath.setCategory(QString());
    post(KMFAssetMessage::kCategoryAdded, kindPath.standardType(),
         kindPath.standardPath().append(categoryName, true).toString(), kindPath.user());
}

void SXAssetMgrDlg::startImportJob(Page* page, const QStringList& files, KMFAssetCategory* category) {
    // The reference from new is held until the report has read the job's results. The job's
    // destructor is protected, so it can only go through Release.
    auto* job = new SXAssetImportJob;
    const int type = category->assetPath().standardType();
    if (const int kind = importKindOf(type)) job->setKind(kind);
    // Type 22 is Watermarks, whose logos may lack transparency; borders, type 6, go through the
    // same import kind but need it.
    job->setTransparencyNotRequired(type == 22);
    job->setSources(files);
    job->setTarget(category);
    const QString standard = category->assetPath().standardPath().toString();
    const QString small =
        category->assetPath().hasSmall() ? category->assetPath().smallPath().toString() : QString();
    job->setDestinations(standard, small);
    job->setMessageSink(mSink);
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(this, 0);
    progress->setTitle(tr("Importing %1").arg(category->displayName()));
    // These are called on the queue's worker thread while the GUI thread is in the progress
    // display. They capture only the progress object, not the dialog or its widgets, and should
    // stay that way.
    job->setProgress(
        [progress](const QString& title, int done, int total) { progress->beginStage(done, title, total); },
        [progress] { return progress->cancelled(); });
    // Has to be set before the job is pushed, since the worker may finish a short import at once.
    job->setFinish([progress] { progress->endProgress(); });
    mQueue.Initialize("Asset Import", 1, 1);
    if (mQueue.Push(job)) {
        // No worker: the job runs here.
        job->Finished(job->Run());
    }
    progress->runProgressIndeterminate(tr("Importing..."));
    // The worker has to be done with the job before its counts and errors are read below, as they
    // are plain members without a lock.
    mQueue.WaitUntilIdle();
    // The list is read again only if the target is still the selected category.
    if (category == selectedCategory()) showCategoryItems(page, category);
    // Set whatever the outcome, even when no file could be imported, so the caller reads its
    // collections again.
    mChanged = true;
    showImportReport(job);
    job->Release();
    updateButtons();
}

void SXAssetMgrDlg::showImportReport(SXAssetImportJob* job) {
    QString text =
        tr("The import job has processed %n items.", nullptr, int(job->filesDone())) + QStringLiteral("\n\n");
    if (job->failures() > 0) {
        // What went wrong, file by file, in the box itself (the first few;
        // the log has them all).
        const QStringList errors = job->errors();
        // At most ten errors are shown. With 13 there are ten lines followed by "(and 3 more)";
        // with ten or fewer the extra line is left out.
        QStringList shown = errors.mid(0, 10);
        if (errors.size() > shown.size()) shown << tr("(and %1 more)").arg(errors.size() - shown.size());
        // The count goes in first and the error lines last. The other way round, a file name
        // containing "%1" would be taken for a place to fill.
        text += tr("There were %1 errors:\n%2\n\nPress the Show Log button to see the errors.")
                    .arg(job->failures())
                    .arg(shown.join(QLatin1Char('\n')));
        TessolMessageBox box(QMessageBox::Warning, tr("Import Report"), text, QMessageBox::NoButton, this);
        QPushButton* close = box.addButton(tr("Close"), QMessageBox::AcceptRole);
        QPushButton* log = box.addButton(tr("Show Log"), QMessageBox::RejectRole);
        box.setDefaultButton(close);
        box.exec();
        if (box.clickedButton() == log) SXUtils::showLogFile();
        return;
    }
    text += tr("There were no errors.");
    TessolMessageBox::question(this, tr("Import Report"), text, QMessageBox::Close);
}

// ---------------------------------------------------------------- shared slots

SXAssetMgrDlg::Page* SXAssetMgrDlg::currentPage() {
    // Finds the page by its tab widget, not by index, because removed tabs shift the indexes while
    // mPages keeps its full order. Null if no tab is left.
    QWidget* tab = mTabs ? mTabs->currentWidget() : nullptr;
    for (Page* p : mPages)
        if (p->tab == tab) return p;
    return nullptr;
}

void SXAssetMgrDlg::onTabChanged(int) {
    updateButtons();
}

void SXAssetMgrDlg::onDeleteCategoryButtonClicked() {
    Page* page = currentPage();
    if (!page) return;
    // Only extras pages have assets and only preset pages have categories; a page whose set-up was
    // refused has neither.
    if (page->assets) return deleteExtrasCategory(page);
    if (!page->categories) return;
    const QModelIndexList rows = page->tree->selectionModel()->selectedRows(0);
    if (rows.size() != 1) return;
    if (TessolMessageBox::warning(
            this, tr("Delete Preset Category"),
            tr("Are you sure you want to delete the selected category and its presets?"),
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The parent is taken before the row goes. Afterwards it becomes the selection, or the
    // selection is cleared if the deleted category was at the top level.
    const QModelIndex parent = rows.first().parent();
    page->categories->deleteCategory(rows.first());
    selectIndex(page, parent);
    updateButtons();
}

void SXAssetMgrDlg::onDeleteItemButtonClicked() {
    Page* page = currentPage();
    if (!page) return;
    if (page->assets) return deleteExtras(page);
    if (!page->presets) return;
    const QModelIndexList rows = page->list->selectionModel()->selectedRows(0);
    if (rows.isEmpty()) return;
    const bool many = rows.size() >= 2;
    if (TessolMessageBox::warning(
            this, tr("Delete %1").arg(many ? tr("Presets") : tr("Preset")),
            tr("Are you sure you want to delete the selected %1?").arg(many ? tr("presets") : tr("preset")),
            QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
        page->presets->deletePresets(rows);
    updateButtons();
}

void SXAssetMgrDlg::onImportButtonClicked() {
    Page* page = currentPage();
    if (!page) return;
    if (page->assets) return importExtras(page);
    SXImportPresetCmd command;
    // The tab sets the mode: Resize imports for the resize module, the other preset tab uses
    // kModeRaw.
    command.setMode(page == mResize ? SXImportPresetCmd::kModeResize : SXImportPresetCmd::kModeRaw);
    command.setShowLogHandler([] { SXUtils::showLogFile(); });
    command.redo();
}

// Called after changes of tab, selection and contents; it works only from the present selections
// of the page in front. A page whose tree has no model yet is left as it is.
void SXAssetMgrDlg::updateButtons() {
    Page* page = currentPage();
    if (!page || !page->tree->selectionModel()) return;
    const int categories = page->tree->selectionModel()->selectedRows(0).size();
    const bool listSelection =
        page->list->selectionModel() && !page->list->selectionModel()->selectedRows(0).isEmpty();
    if (page == mPresets) {
        // Add works with no category or one selected, since the selected one becomes the parent;
        // Delete and Export need exactly one.
        page->addCategory->setEnabled(categories < 2);
        page->deleteCategory->setEnabled(categories == 1);
        page->exportCategory->setEnabled(categories == 1);
        page->import->setEnabled(true);
        page->deleteItem->setEnabled(categories == 1 && listSelection);
    } else if (page == mResize) {
        // Add and Export are not switched on this tab. Their slots look at the selection
        // themselves: Export does nothing unless one category is selected, and Add falls back to
        // the top level.
        page->deleteCategory->setEnabled(categories == 1);
        page->import->setEnabled(true);
        page->deleteItem->setEnabled(categories == 1 && listSelection);
    } else if (page->assets) {
        KMFAssetBase* selected = selectedCategory();
        page->import->setEnabled(true);
        page->deleteCategory->setEnabled(selected && !page->assets->isKindNode(selected));
        page->deleteItem->setEnabled(selected && listSelection);
    }
}

// ---------------------------------------------------------------- running

void SXAssetMgrDlg::prepare() {
    // Runs once. The constructor has already made every page, so this only removes tabs or fills
    // them; gCurrent is set early so that current() answers during the set-up.
    if (mPrepared) return;
    mPrepared = true;
    gCurrent = this;
    mQueue.Initialize("Asset Import", 1, 1);
    SXHostConfig* config = SXHostConfig::sharedInstance();
    // Presets stays only when there is a host configuration, its product is in the named group and
    // it is not the resize product. Resize stays for the suite and the resize product. Without a
    // configuration both go.
    if (!config || !config->isSuiteEffectsResizeHDROrPortraitProduct() || config->isResizeProduct())
        removePage(mPresets);
    if (!config || !config->isSuiteOrResizeProduct()) removePage(mResize);
    // A tab is removed when setUpExtrasPage refuses it; the prefix test comes first, so a page is
    // set up only with its own row.
    for (const ExtrasKind& kind : kExtras)
        for (Page* p : mPages)
            if (p->prefix == QLatin1String(kind.prefix) && !setUpExtrasPage(p)) removePage(p);
    updateButtons();
    // Pages 6-9 start their import once the dialog is on screen (the
    // Import connections are queued).
    static const char* const kImportAtOnce[] = {"borders", "textures", "colorTables", "customBrushes"};
    // The code minus 6 is the place in the table: page 8 gives entry 2, the colour tables. If the
    // product lacks that tab, nothing is started. The constructor has already brought the same tab
    // to the front, and the import slot relies on that through currentPage().
    if (mRequestedPage >= 6 && mRequestedPage <= 9)
        for (Page* p : mPages)
            if (p->prefix == QLatin1String(kImportAtOnce[mRequestedPage - 6]) && mTabs->indexOf(p->tab) >= 0)
                p->import->click();
}

bool SXAssetMgrDlg::run() {
    prepare();
    // exec() is the normal way, also when gRunsItsLoop forces it. The other branch is for answers
    // that come through the dialog seam.
    if (gRunsItsLoop || (!TessolDialogSeam::hasResponder() && !TessolDialogSeam::answersWithoutShowing())) {
        exec();
    } else {
        // Asked through the seam: shown while the answer is given, so that
        // a scripted answer can act on the tabs.
        show();
        // Paints the dialog and also delivers the queued Import click that prepare() may have
        // made.
        QApplication::processEvents();
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = windowTitle();
        request.text = objectName();
        const int answer = TessolDialogSeam::answer(request);
        // The answer may already have closed the dialog by acting on it; done() is then not called
        // a second time.
        if (isVisible()) done(answer);
    }
    mQueue.Stop();
    if (gCurrent == this) gCurrent = nullptr;
    // Speaks for the extras only: importing, moving or deleting presets in this dialog does not
    // set mChanged.
    return mChanged;
}

void SXAssetMgrDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The heights are taken once, at the first showing.
    if (!mFirstShow) return;
    mFirstShow = false;
    // The taller of the two button rows of the Presets page sets the least height of the rows on
    // the other tabs, so they line up; brush shapes and watermarks keep their own. This works even
    // when the Presets tab was removed, because its widgets still exist.
    const int height =
        std::max(mPresets->rightBottom->sizeHint().height(), mPresets->leftBottom->sizeHint().height());
    for (Page* p : mPages) {
        if (p->prefix == QLatin1String("customBrushes") || p->prefix == QLatin1String("watermarks")) continue;
        p->leftBottom->setMinimumHeight(height);
        p->rightBottom->setMinimumHeight(height);
    }
}

bool SXAssetMgrDlg::eventFilter(QObject* watched, QEvent* event) {
    for (Page* p : {mPresets, mResize}) {
        if (watched == p->tree->viewport()) {
            // The drop mode follows what is dragged. With overwriting on, a drop lands on a row,
            // which suits a preset being put into a category; for other data it is off, so a drop
            // may also fall between rows. Leaving the tree switches it off again.
            if (event->type() == QEvent::DragEnter) {
                auto* drag = static_cast<QDragEnterEvent*>(event);
                if (drag->mimeData())
                    p->tree->setDragDropOverwriteMode(
                        drag->mimeData()->hasFormat(QLatin1String(VXAssetModel::kPresetMimeType)));
            } else if (event->type() == QEvent::DragLeave) {
                p->tree->setDragDropOverwriteMode(false);
            }
            break;
        }
        if (watched == p->tree && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Right is swallowed and a Plus key press is posted in its place, which QTreeView
            // takes as expanding the current row. The new event does not come back here as Right,
            // so there is no loop. postEvent takes ownership, so the event has to be made with
            // new.
            if (key->key() == Qt::Key_Right) {
                QApplication::postEvent(p->tree,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Plus, key->modifiers()));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- script helpers

QStringList SXAssetMgrDlg::tabTitles() const {
    QStringList titles;
    for (int i = 0; i < mTabs->count(); ++i)
        titles << mTabs->tabText(i);
    return titles;
}

QStringList SXAssetMgrDlg::categoryNames() const {
    Page* page = const_cast<SXAssetMgrDlg*>(this)->currentPage();
    QStringList names;
    if (!page || !page->tree->model()) return names;
    // The view's root is the kind's node on extras tabs and the invalid index on preset tabs, so
    // in both cases the top rows are listed; categories nested deeper are not.
    const QModelIndex root = page->tree->rootIndex();
    for (int i = 0; i < page->tree->model()->rowCount(root); ++i)
        names << page->tree->model()->index(i, 0, root).data(Qt::DisplayRole).toString();
    return names;
}

QStringList SXAssetMgrDlg::itemNames() const {
    Page* page = const_cast<SXAssetMgrDlg*>(this)->currentPage();
    QStringList names;
    if (!page || !page->list->model()) return names;
    for (int i = 0; i < page->list->model()->rowCount(); ++i)
        names << page->list->model()->index(i, 0).data(Qt::DisplayRole).toString();
    return names;
}

// Compares the shown, possibly translated name with the top rows and takes the first match. The
// selection change fills the list before this returns, so selectItems can follow directly.
bool SXAssetMgrDlg::selectCategory(const QString& name) {
    Page* page = currentPage();
    if (!page || !page->tree->model()) return false;
    const QModelIndex root = page->tree->rootIndex();
    for (int i = 0; i < page->tree->model()->rowCount(root); ++i) {
        const QModelIndex index = page->tree->model()->index(i, 0, root);
        if (index.data(Qt::DisplayRole).toString() == name) {
            selectIndex(page, index);
            return true;
        }
    }
    return false;
}

// Replaces the selection and returns how many rows were selected. Names that are not listed are
// ignored, so a smaller number than expected shows that some were missing; two rows with the same
// shown name are both selected and both counted.
int SXAssetMgrDlg::selectItems(const QStringList& names) {
    Page* page = currentPage();
    if (!page || !page->list->model()) return 0;
    page->list->selectionModel()->clearSelection();
    int n = 0;
    for (int i = 0; i < page->list->model()->rowCount(); ++i) {
        const QModelIndex index = page->list->model()->index(i, 0);
        if (names.contains(index.data(Qt::DisplayRole).toString())) {
            page->list->selectionModel()->select(index,
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
            ++n;
        }
    }
    return n;
}

QStringList SXAssetMgrDlg::buttonStates() const {
    Page* page = const_cast<SXAssetMgrDlg*>(this)->currentPage();
    QStringList states;
    if (!page) return states;
    // Gives entries such as "Import 1" for enabled or "DeleteItem 0" for disabled. Buttons the
    // page does not have are left out, so a preset tab yields five entries and an extras tab
    // three.
    auto add = [&states](const char* name, QToolButton* b) {
        if (b) states << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(b->isEnabled() ? 1 : 0);
    };
    add("AddCategory", page->addCategory);
    add("Import", page->import);
    add("Export", page->exportCategory);
    add("DeleteCategory", page->deleteCategory);
    add("DeleteItem", page->deleteItem);
    return states;
}

bool SXAssetMgrDlg::press(const QString& ending) {
    Page* page = currentPage();
    if (!page) return false;
    // The ending is the part of the object name after the prefix: "BtnImport" on the textures tab
    // finds "texturesBtnImport". A disabled button is not pressed and gives false. On extras tabs
    // Import is queued, so true comes back before the import has begun; the other buttons have
    // finished their work by then.
    auto* button = page->tab->findChild<QToolButton*>(page->prefix + ending);
    if (!button || !button->isEnabled()) return false;
    button->click();
    return true;
}

#include "moc_sxassetmgrdlg.cpp"
