/*
 * Shows the shared per-camera defaults as an editable four-column table and writes them back on
 * request. The view makes the category model in its constructor; setUp then adds the row model,
 * which holds its own copies of the rows, and the delegate, which needs the category model for its
 * preset menu. A click makes the cell current and opens its editor. A preset choice goes from the
 * menu to setData directly, a file type through the delegate's signal and the view's slot. Edits
 * stay in the copies until save replaces the shared table and stores it.
 */
#include "sxpercameradefaultview.h"

#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPointer>

#include "sxpercameradefaultsettings.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/VXTheme.h"
#include "vxcategoryandpresetmodelforcameras.h"

namespace {

// Drives the editable flag in flags(). Without that flag the view's edit() opens no editor, so a
// click in the camera or serial column leaves the cell only selected.
bool editableColumn(int column) {
    return column == SXPerCameraDefaultModel::kColumnPreset ||
           column == SXPerCameraDefaultModel::kColumnFileTypes;
}

} // namespace

// ---------------------------------------------------------------- model

SXPerCameraDefaultModel::SXPerCameraDefaultModel(QObject* parent) : QAbstractItemModel(parent) {
    // Parent and model are both this object, so the selection model lives exactly as long as the
    // rows it refers to; setUp installs it in the view.
    mSelectionModel = new QItemSelectionModel(this, this);
    mRows = SXPerCameraDefaultSettings::sharedInstance()->getPerCameraSettingsForView();
}

SXPerCameraDefaultModel::~SXPerCameraDefaultModel() {
    // The copies belong to this model. save() only lends the list out, so the rows must still be
    // deleted here.
    qDeleteAll(mRows);
}

// An index carries nothing but its position and is not range-checked here. data, setData and
// presetName therefore compare the row with mRows themselves.
QModelIndex SXPerCameraDefaultModel::index(int row, int column, const QModelIndex&) const {
    return createIndex(row, column);
}

QModelIndex SXPerCameraDefaultModel::parent(const QModelIndex&) const {
    return QModelIndex();
}

int SXPerCameraDefaultModel::rowCount(const QModelIndex& parent) const {
    // A table: rows hang only under the root, or views would see every row
    // repeated below each cell.
    return parent.isValid() ? 0 : int(mRows.size());
}

int SXPerCameraDefaultModel::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

// Takes an int because the value also travels as a combo box index and as a QVariant. An unknown
// kind gives an empty text, not an error.
QString SXPerCameraDefaultModel::fileTypeText(int fileType) {
    switch (fileType) {
    case kPerCameraFileTypeRaw:
        return tr("RAW");
    case kPerCameraFileTypeJpeg:
        return tr("JPG");
    case kPerCameraFileTypeBoth:
        return tr("Both");
    default:
        return QString();
    }
}

// Asks the settings service on each call, so a renamed preset shows its current name at the next
// repaint. A row without a preset, an unavailable service, a failed lookup and an empty name all
// end as "Default".
QString SXPerCameraDefaultModel::presetName(const QModelIndex& index) const {
    QString name;
    if (index.row() >= 0 && index.row() < mRows.size()) {
        const QUuid uuid = mRows[index.row()]->getPresetUuid();
        VXNDService* nd = uuid.isNull() ? nullptr : VXNDService::sharedInstanceAddRef();
        if (nd) {
            VXNDPresetOwner preset;
            if (nd->getPresetCopy(ndServiceUuidToQString(uuid), preset.out()) == kVXNoErr && preset)
                name = preset.get()->name();
            // Balances sharedInstanceAddRef. For a null uuid no reference was taken, and this
            // block is skipped.
            nd->Release();
        }
    }
    return name.isEmpty() ? tr("Default") : name;
}

// The display role gives readable text, the edit role the raw value that the editors and setData
// work with. A JPEG row, for instance, displays "JPG" but edits as 1.
QVariant SXPerCameraDefaultModel::data(const QModelIndex& index, int role) const {
    const int row = index.row(), column = index.column();
    if (column >= kColumnCount || column < 0 || row < 0) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (row >= mRows.size()) return QString();
        const VXQtPerCameraDefaultSettingsForCamera* r = mRows[row];
        switch (column) {
        case kColumnCamera:
            return r->getCameraModel();
        case kColumnSerial:
            return r->getCameraSerialNumber();
        case kColumnPreset:
            return role == Qt::DisplayRole ? QVariant(presetName(index)) : QVariant(r->getPresetUuidText());
        // Columns outside 0 to 3 were turned away above, so only the file-type column gets here.
        default:
            return role == Qt::DisplayRole ? QVariant(fileTypeText(r->getFileType()))
                                           : QVariant(int(r->getFileType()));
        }
    }
    case Qt::ToolTipRole:
        if (column == kColumnPreset) return tr("Double-click to select a preset");
        if (column == kColumnFileTypes) return tr("Double-click to select a file type");
        return QString();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft);
    case Qt::ForegroundRole:
        return VXThemeColors::text();
    default:
        return QVariant();
    }
}

// Marks the model modified and notifies views only when a value really differs. This matters
// because a file type can arrive twice for one choice: from the combo's activated signal and again
// from setModelData when the editor closes.
bool SXPerCameraDefaultModel::setData(const QModelIndex& index, const QVariant& value, int) {
    const int row = index.row(), column = index.column();
    if (!index.isValid() || column >= kColumnCount || column < 0 || row < 0 || row >= mRows.size())
        return false;
    VXQtPerCameraDefaultSettingsForCamera* r = mRows[row];
    if (column == kColumnPreset) {
        // The menu's default entry sends an empty text. A row left without a preset is not taken
        // into the shared table on save.
        const QString text = value.toString();
        if (text != r->getPresetUuidText()) {
            r->setPresetUuidText(text);
            mModified = true;
            emit dataChanged(index, index);
        }
    } else if (column == kColumnFileTypes) {
        // toInt returns 0 for unreadable input, and 0 is the RAW kind; without this flag such a
        // value would silently turn the row into a RAW row.
        bool ok = false;
        const int type = value.toInt(&ok);
        // Only the three kinds exist; anything else would file the camera
        // under a key no photo matches.
        if (ok && type >= kPerCameraFileTypeRaw && type <= kPerCameraFileTypeBoth &&
            type != int(r->getFileType())) {
            // The file type is part of the row's key, so two rows of one camera can become equal
            // here. Both stay visible in the editor, but the shared table keeps only the first on
            // save.
            r->setFileType(EPerCameraFileType(type));
            mModified = true;
            emit dataChanged(index, index);
        }
    }
    return true;
}

// The orientation is ignored, which suffices because the view hides its vertical header.
QVariant SXPerCameraDefaultModel::headerData(int section, Qt::Orientation, int role) const {
    if (role == Qt::DisplayRole) {
        switch (section) {
        case kColumnCamera:
            return tr("Camera");
        case kColumnSerial:
            return tr("Serial Number");
        case kColumnPreset:
            return tr("Preset");
        case kColumnFileTypes:
            return tr("File Types");
        default:
            return QVariant();
        }
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft);
    return QVariant();
}

Qt::ItemFlags SXPerCameraDefaultModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    if (editableColumn(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

void SXPerCameraDefaultModel::save() {
    SXPerCameraDefaultSettings* table = SXPerCameraDefaultSettings::sharedInstance();
    // This must come before the persist call, which writes out the shared table and knows nothing
    // of these rows.
    table->setPerCameraDefaultSettingsToApply(mRows);
    table->persistPerCameraDefaultSettings();
}

// ---------------------------------------------------------------- delegate

SXPerCameraDefaultViewStyledDelegate::SXPerCameraDefaultViewStyledDelegate(QObject* parent, QTableView* view)
    : QStyledItemDelegate(parent), mView(view) {
    // Reads the view's category model, so mView must be set and that model must exist by now. With
    // another kind of table view no menu is built, and preset cells then get no editor.
    buildPresetMenu();
    if (auto* v = qobject_cast<SXPerCameraDefaultView*>(view))
        connect(this, &SXPerCameraDefaultViewStyledDelegate::onFileTypeChangedSignal, v,
                &SXPerCameraDefaultView::onFileTypeChangedSlot);
}

SXPerCameraDefaultViewStyledDelegate::~SXPerCameraDefaultViewStyledDelegate() {
    // The button is reused as the editor of every preset cell and is lent
    // to the viewport while it edits; it is ours to delete unless the
    // viewport already took it down.
    delete mPopupButton.data();
}

void SXPerCameraDefaultViewStyledDelegate::buildPresetMenu() {
    auto* view = qobject_cast<SXPerCameraDefaultView*>(mView);
    if (!view || !view->categoryModel()) return;
    mProxy = new VXCameraDefaultPresetsProxyModel(this);
    mProxy->setSourceModel(view->categoryModel());
    mProxy->sort(0);
    mPresetMenu = new TessolModelMenu(0, mView);
    mPresetMenu->setModel(mProxy);
    // Starts without a parent; createEditor moves it into the viewport for each edit. The guarded
    // pointer turns null if the viewport deletes it first.
    mPopupButton = new TessolPopupMenuButton(nullptr);
    mPopupButton->setShowsChosenText(false);
    mPopupButton->setMenu(mPresetMenu);
    mPopupButton->setMenuOpensBelow(false);
    mPopupButton->hide();
    mPopupButton->setFocusPolicy(Qt::StrongFocus);
    mPresetMenu->setFocusPolicy(Qt::StrongFocus);
    connect(mPresetMenu, &TessolModelMenu::activated, this,
            &SXPerCameraDefaultViewStyledDelegate::onPresetMenuActivated);
}

void SXPerCameraDefaultViewStyledDelegate::onPresetMenuActivated(const QModelIndex& proxyIndex) {
    auto* view = qobject_cast<SXPerCameraDefaultView*>(mView);
    if (!view || !proxyIndex.isValid()) return;
    VXCategoryAndPresetModelForCameras* categories = view->categoryModel();
    // The menu runs on the sorted proxy, while items and uuids are looked up in the category
    // model. An index already belonging to the category model is used as it is.
    const QModelIndex index = proxyIndex.model() == mProxy ? mProxy->mapToSource(proxyIndex) : proxyIndex;
    VXAssetItem* item = categories ? categories->itemForIndex(index) : nullptr;
    if (!item || !index.isValid()) return;
    QAbstractItemModel* model = mView->model();
    const QModelIndex cell = mView->currentIndex();
    if (!model || !cell.isValid()) return;
    // The choice goes to the preset column of the current row, whichever column is current: with
    // cell (3, 3) current, (3, 2) is written.
    const QModelIndex presetCell = model->index(cell.row(), SXPerCameraDefaultModel::kColumnPreset);
    if (item->isPreset()) {
        // Choosing the default entry clears the preset. Any other entry that is not a preset
        // changes nothing.
        model->setData(presetCell, categories->uuidForIndex(index), Qt::EditRole);
    } else if (item->uuid() == categories->defaultEntryUUID()) {
        model->setData(presetCell, QString(), Qt::EditRole);
    }
}

bool SXPerCameraDefaultViewStyledDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                                       const QStyleOptionViewItem& option,
                                                       const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease && mView && index.isValid() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Must precede edit(): onPresetMenuActivated finds the row to change through the current
        // index.
        mView->setCurrentIndex(index);
        // Set before edit(), which calls setEditorData before it returns; there the flag makes the
        // combo box drop its list at once.
        mOpenPopupOnEdit = true;
        mView->edit(index);
        // The release counts as handled, so the view does not go on to start an edit of its own.
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget* SXPerCameraDefaultViewStyledDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                            const QModelIndex& index) const {
    if (!index.isValid() || !index.model()) return nullptr;
    if (index.column() == SXPerCameraDefaultModel::kColumnPreset) {
        if (!mPopupButton || !mView) return nullptr;
        TessolPopupMenuButton* button = mPopupButton.data();
        // A button still at the origin has never been given a cell's geometry. It is placed at the
        // cursor in the cell's size, because the menu opens below before the view calls
        // updateEditorGeometry.
        if (button->x() < 1 && button->y() < 1) {
            const QPoint at = parent->mapFromGlobal(QCursor::pos());
            button->setGeometry(at.x(), at.y(), mView->columnWidth(SXPerCameraDefaultModel::kColumnPreset),
                                mView->rowHeight(index.row()));
        }
        button->setParent(parent);
        // Needed on each edit: setParent hides a widget it moves, and destroyEditor hid the button
        // after the last edit.
        button->show();
        button->popupMenu();
        return button;
    }
    if (index.column() == SXPerCameraDefaultModel::kColumnFileTypes) {
        auto* combo = new QComboBox(parent);
        // The order of the entries is fixed: the combo index is used directly as the file type, 0
        // for RAW, 1 for JPG and 2 for Both.
        combo->addItem(SXPerCameraDefaultModel::fileTypeText(kPerCameraFileTypeRaw));
        combo->addItem(SXPerCameraDefaultModel::fileTypeText(kPerCameraFileTypeJpeg));
        combo->addItem(SXPerCameraDefaultModel::fileTypeText(kPerCameraFileTypeBoth));
        combo->setFocusPolicy(Qt::StrongFocus);
        combo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The lambda outlives this call, and a plain index must not be kept that long; the
        // persistent one follows its cell.
        const QPersistentModelIndex cell(index);
        auto* self = const_cast<SXPerCameraDefaultViewStyledDelegate*>(this);
        // activated fires only on a user's choice, so filling the combo in setEditorData reports
        // nothing. With the delegate as context the connection also ends when the delegate goes.
        connect(combo, QOverload<int>::of(&QComboBox::activated), self,
                [self, cell](int chosen) { emit self->onFileTypeChangedSignal(QModelIndex(cell), chosen); });
        return combo;
    }
    return nullptr;
}

void SXPerCameraDefaultViewStyledDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // The preset button serves every preset cell; it is only hidden. Combo
    // boxes are made per edit and go, or every click would leave one behind.
    if (index.column() == SXPerCameraDefaultModel::kColumnPreset && editor == mPopupButton.data()) {
        editor->hide();
        return;
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void SXPerCameraDefaultViewStyledDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // The preset button has no value to load; its choice is written by onPresetMenuActivated,
    // which is why setModelData skips that column too.
    if (index.column() != SXPerCameraDefaultModel::kColumnFileTypes) return;
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) return;
    const int type = index.data(Qt::EditRole).toInt();
    if (type >= 0 && type < combo->count()) combo->setCurrentIndex(type);
    // Used up on the first fill. The view calls this method again when the cell's data changes
    // during the edit, and the list would otherwise reopen right after a choice.
    if (mOpenPopupOnEdit) {
        mOpenPopupOnEdit = false;
        combo->showPopup();
    }
}

void SXPerCameraDefaultViewStyledDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                                        const QModelIndex& index) const {
    if (index.column() != SXPerCameraDefaultModel::kColumnFileTypes) return;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, combo->currentIndex(), Qt::EditRole);
}

void SXPerCameraDefaultViewStyledDelegate::updateEditorGeometry(QWidget* editor,
                                                                const QStyleOptionViewItem& option,
                                                                const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

// ---------------------------------------------------------------- view

SXPerCameraDefaultView::SXPerCameraDefaultView(QWidget* parent) : QTableView(parent) {
    const QFont font = TessolFont::mainFont();
    setFont(font);
    setShowGrid(false);
    // The theme has no popup-text or selected-text colour of its own; the
    // table takes the light text colour as its ground and white headers.
    QString sheet =
        QStringLiteral("QTableView { border: none; padding: 0px; background: THEME_POPUP_TEXT_COLOR; }"
                       "QTableView::item { color: black; }"
                       "QHeaderView::section { padding-left: 2px; border: 1px solid #F0F0F0; "
                       "background: THEME_SELECTED_TEXT_COLOR; }");
    sheet.replace(QLatin1String("THEME_POPUP_TEXT_COLOR"), VXThemeColors::text().name());
    sheet.replace(QLatin1String("THEME_SELECTED_TEXT_COLOR"), QStringLiteral("#FFFFFF"));
    setStyleSheet(VXWidgetsReplaceThemedProperties(sheet));
    const QFontMetrics metrics(font);
    // The font's line height plus 4 pixels: leading 0, descent 3 and ascent 12 give rows of 19.
    const int rowHeight = metrics.leading() + metrics.descent() + metrics.ascent() + 4;
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->hide();
    mCategoryModel = new VXCategoryAndPresetModelForCameras(this);
    // Filled here so that the entries are present when setUp creates the delegate and its menu.
    mCategoryModel->reload();
    resizeColumns();
}

SXPerCameraDefaultView::~SXPerCameraDefaultView() {
    // The model and the delegate have no parent, so the view deletes them itself and first lets go
    // of both. If setUp never ran, both pointers are null and the deletes do nothing.
    setModel(nullptr);
    setItemDelegate(nullptr);
    delete mDelegate;
    delete mModel;
}

void SXPerCameraDefaultView::setUp() {
    if (mModel) return; // once: a second call would drop the user's edits
    mModel = new SXPerCameraDefaultModel(nullptr);
    setModel(mModel);
    mDelegate = new SXPerCameraDefaultViewStyledDelegate(nullptr, this);
    setItemDelegate(mDelegate);
    // setModel has just given the view a selection model of its own. Replacing it does not delete
    // it, so it is disposed of here, unless it is the one our model owns.
    QItemSelectionModel* old = QTableView::selectionModel();
    setSelectionModel(mModel->selectionModel());
    if (old && old != mModel->selectionModel()) old->deleteLater();
    // The header has sections only once a model is set, so the widths can take effect from here
    // on.
    resizeColumns();
}

bool SXPerCameraDefaultView::isModified() const {
    return mModel && mModel->isModified();
}

void SXPerCameraDefaultView::save() {
    if (mModel) mModel->save();
}

// Divides the viewport evenly among the four columns; a width of 403 gives 100 each and leaves 3
// pixels over. The divisor must stay equal to kColumnCount.
void SXPerCameraDefaultView::resizeColumns() {
    const int width = viewport()->width() / 4;
    for (int column = 0; column < SXPerCameraDefaultModel::kColumnCount; ++column)
        setColumnWidth(column, width);
}

// Drops negative values, such as a combo box's -1 for no entry; setData checks the upper bound.
void SXPerCameraDefaultView::onFileTypeChangedSlot(const QModelIndex& index, int fileType) {
    if (fileType >= 0 && mModel) mModel->setData(index, fileType, Qt::EditRole);
}

void SXPerCameraDefaultView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // Refits on every resize, so a column width dragged by the user lasts only until the next one.
    resizeColumns();
}

void SXPerCameraDefaultView::showEvent(QShowEvent* event) {
    resizeColumns();
    QTableView::showEvent(event);
}

#include "moc_sxpercameradefaultview.cpp"
