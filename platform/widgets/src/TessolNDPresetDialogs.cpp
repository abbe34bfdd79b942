/*
 * Implements the dialogs that choose a category, save or update a preset, and paste settings. Each
 * exec() either shows its dialog or, when the dialog seam has a value responder, sends the same
 * question there as a request and reads the answer from a QVariant. Categories are model rows
 * recognised by their UUID text, and the chooser and the save dialog share the helpers that find
 * or make them. The dialogs write no preset themselves: they leave the outcome in members for the
 * caller to read after Accepted.
 */
#include "vx/widgets/TessolNDPresetDialogs.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QVariantMap>

#include "vx/core/VXLog.h"
#include "vx/framework/IVXNDServiceQItemModel.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// How often a seam answer is asked again after a refused one.
constexpr int kMaxAttempts = 5;

// The row's identity throughout these dialogs. Empty text marks a row that cannot be chosen.
QString rowId(const QModelIndex& index) {
    return IVXNDServiceQItemModel::uuidFromValue(index.data(IVXNDServiceQItemModel::kUUIDRole));
}

// Walks depth first, a parent before its children, and joins names with "/": "Color" holding
// "Warm" gives "Color", then "Color/Warm". It asks the model to load nothing, so only rows already
// there are listed, and a row without an identifier is left out with everything below it.
void collectRows(const QAbstractItemModel* model, const QModelIndex& parent, const QString& prefix,
                 QList<TessolNDCategoryRow>* rows) {
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        const QString id = rowId(index);
        // Rows without an identifier are placeholders of unloaded branches
        // (or presets of a mixed model): not categories to choose.
        if (id.isEmpty()) continue;
        const QString name = index.data(Qt::DisplayRole).toString();
        const QString path = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
        rows->append({id, name, path, QPersistentModelIndex(index)});
        collectRows(model, index, path, rows);
    }
}

// Compares identifiers as plain text, so callers first pass them through uuidFromValue(). A null
// model, an empty identifier or an unknown one gives an invalid index.
QModelIndex findRow(const QAbstractItemModel* model, const QString& id) {
    if (!model || id.isEmpty()) return {};
    for (const TessolNDCategoryRow& row : TessolNDCategoryRows(model))
        if (row.id == id) return row.index;
    return {};
}

// The two lists run in parallel: the text at a position describes the identifier at the same
// position.
void fillRequestChoices(const QAbstractItemModel* model, TessolValueDialogRequest* request) {
    if (!model) return;
    for (const TessolNDCategoryRow& row : TessolNDCategoryRows(model)) {
        request->choices << row.id;
        request->choiceTexts << row.path;
    }
}

QTreeView* makeCategoryTree(QWidget* parent) {
    auto* tree = new QTreeView(parent);
    tree->setObjectName(QStringLiteral("categoryTree"));
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setMinimumHeight(160);
    return tree;
}

QListView* makeSettingsList(QWidget* parent) {
    auto* list = new QListView(parent);
    list->setObjectName(QStringLiteral("settingsList"));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->hide();
    return list;
}

// The same-named preset of a category (exact name), empty when none.
QString presetNamedIn(const QString& categoryId, const QString& name) {
    if (categoryId.isEmpty() || !VXNDService::sharedInstance()) return {};
    VXNDPresetIterator* it = nullptr;
    if (VXResult err = VXNDUtilities::presetIteratorCreate(categoryId, &it)) {
        // A category made a moment ago in this dialog may not be known
        // everywhere yet; a failure only means no preset is replaced.
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return {};
    }
    QString found;
    VXNDPresetWrapper* preset = nullptr;
    // Stops at the first match and skips null entries. The comparison is case-sensitive, so saving
    // "Warm" does not count as replacing "warm".
    while (found.isEmpty() && it->next(&preset)) {
        if (preset && preset->name() == name) found = preset->getUUID();
    }
    // The iterator belongs to this function once created, so it is released whether or not a
    // preset was found.
    it->Release();
    return found;
}

// The top-level category of `name` (trimmed) in `model`, made when there
// is none; empty with the reason in `message` for a name that is not
// valid or a category that could not be made.
QString findOrMakeCategory(IVXNDServiceQItemModel* model, const QString& name, QString* categoryName,
                           QString* message) {
    // On success only categoryName is written, on failure only message; both pointers must be
    // valid. The name is checked before the model, so a bad name is reported as such even when
    // there is no model.
    const QString wanted = name.trimmed();
    QString nameMessage;
    if (!TessolNDPresetNames::isValidName(wanted, &nameMessage)) {
        *message = QCoreApplication::translate("TessolNDPresetDialogs", "The category name is not valid. %1")
                       .arg(nameMessage);
        return {};
    }
    if (!model) {
        *message = QCoreApplication::translate("TessolNDPresetDialogs",
                                               "A category needs to be created or chosen before continuing.");
        return {};
    }
    // A top-level category of that name is taken rather than made twice.
    VXExploreKey key = model->findCategory(QModelIndex(), wanted);
    if (!key.isValid()) key = model->createCategory(QModelIndex(), wanted);
    if (!key.isValid()) {
        *message =
            QCoreApplication::translate("TessolNDPresetDialogs", "The category '%1' could not be created.")
                .arg(wanted);
        return {};
    }
    *categoryName = wanted;
    // Converted to the same form rowId() returns, so the result can be looked up with findRow().
    return IVXNDServiceQItemModel::uuidFromValue(key.value());
}

// Asks for a new category's name on screen and makes or finds it; empty
// when cancelled or refused (the refusal shown).
QString askNewCategory(QWidget* parent, IVXNDServiceQItemModel* model) {
    if (!model) return {};
    bool ok = false;
    const QString name =
        QInputDialog::getText(parent, QCoreApplication::translate("TessolNDPresetDialogs", "New Category"),
                              QCoreApplication::translate("TessolNDPresetDialogs", "Category Name"),
                              QLineEdit::Normal, QString(), &ok);
    if (!ok) return {};
    QString message, categoryName;
    const QString id = findOrMakeCategory(model, name, &categoryName, &message);
    // parent is dereferenced here and must not be null; both callers pass their own dialog.
    if (id.isEmpty()) TessolMessageBox::warning(parent, parent->windowTitle(), message);
    return id;
}

} // namespace

// Judges the trimmed name but does not hand it back, so callers trim for themselves: "  Warm  "
// passes, and would keep its spaces if stored as given. message may be null when the reason is not
// wanted.
bool TessolNDPresetNames::isValidName(const QString& name, QString* message) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        if (message) *message = QObject::tr("Please enter a name.");
        return false;
    }
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    if (trimmed.size() > kMaxNameLength) {
        if (message) *message = QObject::tr("A name can have at most %1 characters.").arg(kMaxNameLength);
        return false;
    }
    // A preset's name becomes its file's name and travels in replies to
    // the application's peers.
    if (VXQtPathUtils::holdsControlCharacter(trimmed)) {
        if (message) *message = QObject::tr("A name cannot hold control characters (such as Tab or Escape).");
        return false;
    }
    return true;
}

QList<TessolNDCategoryRow> TessolNDCategoryRows(const QAbstractItemModel* model) {
    QList<TessolNDCategoryRow> rows;
    if (model) collectRows(model, QModelIndex(), QString(), &rows);
    return rows;
}

// --- Category chooser --------------------------------------------------------

TessolNDCategorySelectDialog::TessolNDCategorySelectDialog(QWidget* parent)
    : QDialog(parent), mTree(makeCategoryTree(this)),
      mNewCategory(new QPushButton(tr("New Category..."), this)),
      mButtons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setObjectName(QStringLiteral("TessolNDCategorySelectDialog"));
    setWindowTitle(tr("Select Category"));
    mNewCategory->setObjectName(QStringLiteral("newCategoryButton"));
    // Stays off until setCategoryModel() brings a model in which a category can be made.
    mNewCategory->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    auto* categoryRow = new QHBoxLayout();
    categoryRow->addWidget(new QLabel(tr("Category"), this), 1);
    categoryRow->addWidget(mNewCategory);
    layout->addLayout(categoryRow);
    layout->addWidget(mTree);
    layout->addWidget(mButtons);
    connect(mButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(mButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click does not pass the OK button and its enabled state, so accept() has to check
    // the row itself.
    connect(mTree, &QTreeView::doubleClicked, this, [this] { accept(); });
    connect(mNewCategory, &QPushButton::clicked, this, [this] { makeNewCategory(); });
    updateButtons();
}

void TessolNDCategorySelectDialog::setCategoryModel(IVXNDServiceQItemModel* model) {
    mModel = model;
    mTree->setModel(model);
    if (model) {
        // The view gets a new selection model with each setModel(), so this connection has to be
        // made after that call and again for each model.
        connect(mTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { updateButtons(); });
    }
    mNewCategory->setEnabled(model != nullptr);
    updateButtons();
}

void TessolNDCategorySelectDialog::makeNewCategory() {
    const QString id = askNewCategory(this, mModel);
    if (!id.isEmpty()) setSelectedCategory(id);
}

// The identifier is normalised first so that findRow() can match it as text. An unknown category
// leaves the current selection alone.
void TessolNDCategorySelectDialog::setSelectedCategory(const QString& categoryId) {
    const QModelIndex index = findRow(mModel, IVXNDServiceQItemModel::uuidFromValue(categoryId));
    if (!index.isValid()) return;
    mTree->setCurrentIndex(index);
    mTree->scrollTo(index);
    updateButtons();
}

void TessolNDCategorySelectDialog::updateButtons() {
    const QModelIndex current = mTree->currentIndex();
    // A placeholder row can be the current one, so a valid index is not enough: the row must also
    // have an identifier.
    mButtons->button(QDialogButtonBox::Ok)->setEnabled(current.isValid() && !rowId(current).isEmpty());
}

// Copies the identifier and the name out of the tree, so the result no longer depends on the model
// or the selection.
void TessolNDCategorySelectDialog::chooseCurrent() {
    const QModelIndex current = mTree->currentIndex();
    mChosenId = current.isValid() ? rowId(current) : QString();
    mChosenName = mChosenId.isEmpty() ? QString() : current.data(Qt::DisplayRole).toString();
}

void TessolNDCategorySelectDialog::accept() {
    chooseCurrent();
    if (mChosenId.isEmpty()) return; // nothing chosen: the dialog stays
    QDialog::accept();
}

int TessolNDCategorySelectDialog::exec() {
    if (!TessolDialogSeam::usesValueResponder()) return QDialog::exec();
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("preset-category-select");
    request.title = windowTitle();
    request.initial = mTree->currentIndex().isValid() ? rowId(mTree->currentIndex()) : QString();
    fillRequestChoices(mModel, &request);
    // A refused answer is asked again with the reason in request.error and the attempt counted, so
    // the responder can answer differently. When askValue() returns false, the loop ends as a
    // cancel.
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        request.attempt = attempt;
        QVariant answer;
        if (!TessolDialogSeam::askValue(request, &answer)) break;
        // A map asks for a new category, named under "newCategory"; any other answer is read as
        // the identifier of an existing one.
        if (answer.type() == QVariant::Map) {
            QString name, message;
            const QString made = findOrMakeCategory(
                mModel, answer.toMap().value(QStringLiteral("newCategory")).toString(), &name, &message);
            if (made.isEmpty()) {
                request.error = message;
                continue;
            }
            setSelectedCategory(made);
            // Taken from the category just made and not from the tree: setSelectedCategory()
            // returns without a change if the model shows no such row, and chooseCurrent() would
            // then pick up the old one.
            mChosenId = made;
            mChosenName = name;
            // The dialog was never shown, so it does not go through accept(); setting the result
            // keeps result() in line with the returned code.
            setResult(QDialog::Accepted);
            return QDialog::Accepted;
        }
        const QString id = IVXNDServiceQItemModel::uuidFromValue(answer);
        const QModelIndex index = findRow(mModel, id);
        if (index.isValid()) {
            mTree->setCurrentIndex(index);
            chooseCurrent();
            setResult(QDialog::Accepted);
            return QDialog::Accepted;
        }
        request.error = tr("A category needs to be chosen before continuing.");
    }
    // Reached after a cancel or the last refused attempt. An earlier choice is cleared so that it
    // cannot be taken for this run's answer.
    mChosenId.clear();
    mChosenName.clear();
    setResult(QDialog::Rejected);
    return QDialog::Rejected;
}

// --- Save preset ---------------------------------------------------------------

TessolNDSavePresetDialog::TessolNDSavePresetDialog(QWidget* parent)
    : TessolNDRememberingDialog(parent), mNameEdit(new QLineEdit(this)), mTree(makeCategoryTree(this)),
      mNewCategory(new QPushButton(tr("New Category..."), this)), mSettings(makeSettingsList(this)),
      mSettingsLabel(new QLabel(tr("Settings"), this)),
      mButtons(new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this)) {
    setObjectName(QStringLiteral("TessolNDSavePresetDialog"));
    setWindowTitle(tr("Save Preset"));
    mNameEdit->setObjectName(QStringLiteral("presetNameEdit"));
    mNameEdit->setMaxLength(TessolNDPresetNames::kMaxNameLength);
    mNewCategory->setObjectName(QStringLiteral("newCategoryButton"));
    mSettingsLabel->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Preset Name"), this));
    layout->addWidget(mNameEdit);
    auto* categoryRow = new QHBoxLayout();
    categoryRow->addWidget(new QLabel(tr("Category"), this), 1);
    categoryRow->addWidget(mNewCategory);
    layout->addLayout(categoryRow);
    layout->addWidget(mTree);
    layout->addWidget(mSettingsLabel);
    layout->addWidget(mSettings);
    layout->addWidget(mButtons);
    connect(mButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(mButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(mNameEdit, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(mNewCategory, &QPushButton::clicked, this, [this] { makeNewCategory(); });
    updateButtons();
}

void TessolNDSavePresetDialog::setCategoryModel(IVXNDServiceQItemModel* model) {
    mModel = model;
    mTree->setModel(model);
    if (model) {
        connect(mTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { updateButtons(); });
        // A category asked for before there was a model could not be found then; it is selected
        // now from the remembered identifier.
        if (!mPreselect.isEmpty()) setSelectedCategory(mPreselect);
    }
    mNewCategory->setEnabled(model != nullptr);
    updateButtons();
}

void TessolNDSavePresetDialog::setPresetName(const QString& name) {
    mNameEdit->setText(name);
}

void TessolNDSavePresetDialog::setSelectedCategory(const QString& categoryId) {
    // Remembered before the lookup, so the wish survives a missing model or row.
    mPreselect = IVXNDServiceQItemModel::uuidFromValue(categoryId);
    const QModelIndex index = findRow(mModel, mPreselect);
    if (!index.isValid()) return;
    mTree->setCurrentIndex(index);
    mTree->scrollTo(index);
    updateButtons();
}

QString TessolNDSavePresetDialog::currentCategoryId() const {
    const QModelIndex current = mTree->currentIndex();
    return current.isValid() ? rowId(current) : QString();
}

void TessolNDSavePresetDialog::updateButtons() {
    // Only asks for some name and a real category. The finer name rules wait for resolve(), which
    // can tell the user the reason.
    mButtons->button(QDialogButtonBox::Save)
        ->setEnabled(!mNameEdit->text().trimmed().isEmpty() && !currentCategoryId().isEmpty());
}

void TessolNDSavePresetDialog::makeNewCategory() {
    const QString id = askNewCategory(this, mModel);
    if (!id.isEmpty()) setSelectedCategory(id);
}

QString TessolNDSavePresetDialog::newCategoryId(const QString& name, QString* categoryName,
                                                QString* message) {
    return findOrMakeCategory(mModel, name, categoryName, message);
}

// The checks shared by the shown dialog and the seam. It fills mCategoryId and mCategoryName, and
// existingId with the preset that would be replaced, or empty when there is none. On false,
// message holds the reason. Both pointers must be valid.
bool TessolNDSavePresetDialog::resolve(const QString& name, const QString& categoryId,
                                       const QString& newCategory, QString* message, QString* existingId) {
    // Cleared first, so a refused attempt does not leave the category of an earlier one behind.
    mCategoryId.clear();
    mCategoryName.clear();
    existingId->clear();
    QString nameMessage;
    // The name first: a refused name makes no category.
    if (!TessolNDPresetNames::isValidName(name, &nameMessage)) {
        *message = nameMessage;
        return false;
    }
    // A new category's name wins over categoryId. accept() passes it empty, because on screen the
    // button has already made the category and selected its row.
    if (!newCategory.trimmed().isEmpty()) {
        mCategoryId = newCategoryId(newCategory, &mCategoryName, message);
        if (mCategoryId.isEmpty()) return false;
    } else {
        const QModelIndex index = findRow(mModel, IVXNDServiceQItemModel::uuidFromValue(categoryId));
        if (!index.isValid()) {
            *message = tr("A category needs to be created or chosen before continuing.");
            return false;
        }
        mCategoryId = rowId(index);
        mCategoryName = index.data(Qt::DisplayRole).toString();
    }
    *existingId = presetNamedIn(mCategoryId, name.trimmed());
    return true;
}

// No is the default, so pressing Enter keeps the existing preset. The question goes through
// TessolMessageBox, so it too can be answered without showing.
bool TessolNDSavePresetDialog::askReplace(const QString& name, const QString& category) {
    const QMessageBox::StandardButton answer = TessolMessageBox::question(
        this, windowTitle(),
        tr("A preset named '%1' already exists in the category '%2'. Do you want to replace it?")
            .arg(name, category),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void TessolNDSavePresetDialog::accept() {
    QString message;
    QString existing;
    const QString name = mNameEdit->text().trimmed();
    // A refusal here or at the replace question returns without closing, so the user can correct
    // the entry. mName and mReplacedId are written only once both are passed.
    if (!resolve(name, currentCategoryId(), QString(), &message, &existing)) {
        TessolMessageBox::warning(this, windowTitle(), message);
        mNameEdit->setFocus();
        return;
    }
    if (!existing.isEmpty() && !askReplace(name, mCategoryName)) {
        mNameEdit->setFocus();
        mNameEdit->selectAll();
        return;
    }
    mName = name;
    // Empty means a new preset; otherwise this is the identifier of the one the user agreed to
    // replace.
    mReplacedId = existing;
    QDialog::accept();
}

// Without a settings model the list and its label stay hidden and the dialog asks only for the
// name and the category.
int TessolNDSavePresetDialog::run(QAbstractItemModel* settingsModel) {
    mSettings->setModel(settingsModel);
    mSettings->setVisible(settingsModel != nullptr);
    mSettingsLabel->setVisible(settingsModel != nullptr);
    return exec();
}

int TessolNDSavePresetDialog::exec() {
    if (!TessolDialogSeam::usesValueResponder()) return QDialog::exec();
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("preset-save");
    request.title = windowTitle();
    // The keys are the ones read back from the answer, so a responder can return this map with
    // changes; "newCategory" may be added to it.
    request.initial = QVariantMap{{QStringLiteral("name"), mNameEdit->text()},
                                  {QStringLiteral("categoryId"), currentCategoryId()}};
    fillRequestChoices(mModel, &request);
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        request.attempt = attempt;
        QVariant answer;
        if (!TessolDialogSeam::askValue(request, &answer)) break;
        // An answer that is not a map turns into an empty one. Its name is then empty, and
        // resolve() refuses it with a reason.
        const QVariantMap map = answer.toMap();
        const QString name = map.value(QStringLiteral("name")).toString().trimmed();
        QString message;
        QString existing;
        if (!resolve(name, map.value(QStringLiteral("categoryId")).toString(),
                     map.value(QStringLiteral("newCategory")).toString(), &message, &existing)) {
            request.error = message;
            continue;
        }
        // A category that resolve() made or found stays in place when the replacement is refused;
        // asking for the same name on the next attempt finds it and makes no second one.
        if (!existing.isEmpty() && !askReplace(name, mCategoryName)) {
            request.error =
                tr("A preset named '%1' already exists in the category '%2'.").arg(name, mCategoryName);
            continue;
        }
        // The widgets are brought in line with the answer, so the dialog shows what was accepted.
        mNameEdit->setText(name);
        setSelectedCategory(mCategoryId);
        mName = name;
        mReplacedId = existing;
        setResult(QDialog::Accepted);
        return QDialog::Accepted;
    }
    // All four results are cleared, including a category that a refused attempt had already filled
    // in.
    mName.clear();
    mCategoryId.clear();
    mCategoryName.clear();
    mReplacedId.clear();
    setResult(QDialog::Rejected);
    return QDialog::Rejected;
}

// --- Remembered geometry -------------------------------------------------------

void TessolNDRememberingDialog::rememberGeometry(GeometryRead read, GeometryWrite write) {
    // read runs at once and write is kept until done(), so calling this before the dialog shows
    // opens it with its stored geometry. Either function may be empty, and empty geometry leaves
    // the default size and place.
    mWrite = std::move(write);
    const QByteArray geometry = read ? read() : QByteArray();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
}

// Both accepting and rejecting end here, so the geometry is stored on Cancel as well. The
// visibility test keeps a dialog that never appeared from overwriting the stored place.
void TessolNDRememberingDialog::done(int result) {
    // Still shown here: the base hides the dialog.
    if (mWrite && isVisible()) mWrite(saveGeometry());
    QDialog::done(result);
}

// --- Update preset -------------------------------------------------------------

TessolNDUpdatePresetDialog::TessolNDUpdatePresetDialog(QWidget* parent)
    : TessolNDRememberingDialog(parent), mText(new QLabel(this)), mSettings(makeSettingsList(this)) {
    setObjectName(QStringLiteral("TessolNDUpdatePresetDialog"));
    setWindowTitle(tr("Update Preset"));
    mText->setObjectName(QStringLiteral("updateText"));
    mText->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Update"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mText);
    layout->addWidget(mSettings);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Fills the label straight away; the quotes in the text stay empty until a real name is set.
    setPresetName(QString());
}

void TessolNDUpdatePresetDialog::setPresetName(const QString& name) {
    mName = name;
    mText->setText(text());
}

QString TessolNDUpdatePresetDialog::text() const {
    return tr("Update the preset '%1' with the current settings?").arg(mName);
}

int TessolNDUpdatePresetDialog::run(QAbstractItemModel* settingsModel) {
    mSettings->setModel(settingsModel);
    mSettings->setVisible(settingsModel != nullptr);
    return exec();
}

// Any answer counts as a yes: only whether askValue() returned true matters, and the value is not
// read. With nothing to refuse, there is no second attempt.
int TessolNDUpdatePresetDialog::exec() {
    if (!TessolDialogSeam::usesValueResponder()) return QDialog::exec();
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("preset-update");
    request.title = windowTitle();
    request.text = mName;
    request.initial = mName;
    QVariant answer;
    const int code = TessolDialogSeam::askValue(request, &answer) ? QDialog::Accepted : QDialog::Rejected;
    setResult(code);
    return code;
}

// --- Paste settings ------------------------------------------------------------

TessolNDPasteSettingsDialog::TessolNDPasteSettingsDialog(QWidget* parent, bool onePhoto)
    : TessolNDRememberingDialog(parent), mSettings(makeSettingsList(this)),
      mReplace(new QCheckBox(onePhoto
                                 ? tr("Replace the photo's settings (otherwise the chosen groups are added)")
                                 : tr("Replace the photos' settings (otherwise the chosen groups are added)"),
                             this)) {
    setObjectName(QStringLiteral("TessolNDPasteSettingsDialog"));
    setWindowTitle(tr("Paste Settings"));
    auto* label = new QLabel(onePhoto ? tr("Settings to paste onto the photo:")
                                      : tr("Settings to paste onto the selected photos:"),
                             this);
    label->setObjectName(QStringLiteral("pasteTarget"));
    // makeSettingsList() hides the list explicitly, and such a child stays hidden when its dialog
    // appears. Here the list is the point of the dialog, so it is shown even without a model.
    mSettings->show();
    mReplace->setObjectName(QStringLiteral("replaceSettings"));
    auto* buttons = new QDialogButtonBox(this);
    mPaste = buttons->addButton(tr("Paste"), QDialogButtonBox::AcceptRole);
    mPaste->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(mSettings);
    layout->addWidget(mReplace);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TessolNDPasteSettingsDialog::replaceSettings() const {
    return mReplace->isChecked();
}

int TessolNDPasteSettingsDialog::run(QAbstractItemModel* settingsModel) {
    mModel = settingsModel;
    mSettings->setModel(settingsModel);
    // Nothing checked: nothing to paste.
    auto update = [this] {
        bool any = false;
        // Looks at the top-level rows only, and a partly checked row does not count. With a null
        // model the loop does not run and Paste stays off.
        for (int r = 0; mModel && r < mModel->rowCount(); ++r)
            any = any || mModel->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        mPaste->setEnabled(any);
    };
    if (settingsModel) connect(settingsModel, &QAbstractItemModel::dataChanged, this, update);
    // dataChanged reports only later changes, so the starting state of the button is worked out
    // once by hand.
    update();
    return exec();
}

int TessolNDPasteSettingsDialog::exec() {
    if (!TessolDialogSeam::usesValueResponder()) return QDialog::exec();
    QStringList groups;
    // Offers the names of all groups, whether they are checked now or not.
    for (int r = 0; mModel && r < mModel->rowCount(); ++r)
        groups << mModel->index(r, 0).data(Qt::DisplayRole).toString();
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("paste-settings");
    request.title = windowTitle();
    request.initial = QVariantMap{{QStringLiteral("groups"), groups}, {QStringLiteral("replace"), false}};
    QVariant answer;
    // A cancel returns before the model or the replace box is touched, so the check marks stay as
    // they were.
    if (!TessolDialogSeam::askValue(request, &answer)) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    const QVariantMap map = answer.toMap();
    // An answer without "groups" leaves the check marks alone, while an empty list clears them
    // all.
    if (map.contains(QStringLiteral("groups"))) {
        const QStringList chosen = map.value(QStringLiteral("groups")).toStringList();
        for (int r = 0; mModel && r < mModel->rowCount(); ++r) {
            const QModelIndex index = mModel->index(r, 0);
            // Groups are matched by their displayed text, so the answer has to repeat the offered
            // names exactly. With "Light" and "Color" offered, the answer "Color" checks that row
            // and unchecks "Light"; a name that matches no row has no effect.
            mModel->setData(
                index, chosen.contains(index.data(Qt::DisplayRole).toString()) ? Qt::Checked : Qt::Unchecked,
                Qt::CheckStateRole);
        }
    }
    // A missing "replace" counts as false, which also clears a mark set earlier, so the pasted
    // groups are then added to the settings.
    mReplace->setChecked(map.value(QStringLiteral("replace"), false).toBool());
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

#include "vx/widgets/moc_TessolNDPresetDialogs.cpp"
