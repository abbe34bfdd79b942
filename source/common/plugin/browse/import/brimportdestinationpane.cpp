/*
 * Lets the user choose where imported photos go: a main folder, an optional named subfolder, an
 * optional secondary folder and a pattern for generated subfolders. mDestination and mBackupPath
 * hold the chosen folders, and the two combos are redrawn from them, so a change sets the member
 * first and rebuilds the menu after it. A new destination or subfolder name also refreshes the
 * example path and the check for a folder of that name. Parameters come in through setParams and
 * go out through updateParams; the prefs keep only the pane's expansion and two switches.
 */
#include "brimportdestinationpane.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>

#include "SXRenameSettings.h"
#include "SXRenameWidget.h"
#include "brimportparams.h"
#include "brimportpresetmgr.h"
#include "sxrenamerules.h"
#include "sxsettings.h"
#include "sxsourcesmodel.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolToolButton.h"

namespace {
constexpr const char* kNewSubFolder = "NewSubFolder";
constexpr const char* kGenerateSubfolders = "GenerateSubfolders";

QString shownPath(const VXQtPath& path) {
    return QDir::toNativeSeparators(path.toString());
}
} // namespace

BRImportDestinationPane::BRImportDestinationPane(const VXQtPath& location, QWidget* parent)
    : TessolPaneControlsWidget(tr("Destination"), parent), mOffered(location) {
    setObjectName(QStringLiteral("BRImportDestinationPane"));
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(2);
    column->setContentsMargins(8, 2, 6, 6);
    // Starts a new horizontal line of the pane. The layout is owned by the column once it is
    // added, so the returned pointer needs no delete.
    auto row = [column]() {
        auto* r = new QHBoxLayout();
        r->setSpacing(4);
        column->addLayout(r);
        return r;
    };
    QHBoxLayout* r1 = row();
    auto* folderLabel = new TessolLabel(tr("Folder"), body);
    folderLabel->setObjectName(QStringLiteral("mLabel"));
    folderLabel->setMinimumWidth(60);
    folderLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mLocationCombo = new TessolComboBox(body);
    mLocationCombo->setObjectName(QStringLiteral("locationMenuButton"));
    mLocationCombo->setMinimumSize(160, 22);
    mLocationCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mLocationCombo->setComboStyle(0);
    mLocationCombo->setMaxVisibleItems(30);
    r1->addWidget(folderLabel);
    r1->addWidget(mLocationCombo, 1);
    QHBoxLayout* r2 = row();
    mSubfolderCheck = new TessolCheckBox(tr("Put in Subfolder"), body);
    mSubfolderCheck->setObjectName(QStringLiteral("newFolderCheckBox"));
    mSubfolderCheck->setMinimumWidth(78);
    mSubfolderEdit = new TessolLineEdit(body);
    mSubfolderEdit->setObjectName(QStringLiteral("newFolderLineEdit"));
    mSubfolderEdit->setMinimumSize(32, 22);
    mSubfolderEdit->setEnabled(false);
    r2->addWidget(mSubfolderCheck);
    r2->addWidget(mSubfolderEdit, 1);
    mDuplicateLabel = new TessolLabel(body);
    mDuplicateLabel->setObjectName(QStringLiteral("duplicateMessageLabel"));
    QFont italic = mDuplicateLabel->font();
    italic.setItalic(true);
    mDuplicateLabel->setFont(italic);
    mDuplicateLabel->setMinimumHeight(18);
    mDuplicateLabel->setContentsMargins(18, 0, 0, 0);
    mDuplicateLabel->hide();
    column->addWidget(mDuplicateLabel);
    QHBoxLayout* r4 = row();
    mSecondaryEnable = new TessolCheckBox(tr("Secondary Folder"), body);
    mSecondaryEnable->setObjectName(QStringLiteral("mSecondaryEnable"));
    mBackupComboBox = new TessolComboBox(body);
    mBackupComboBox->setObjectName(QStringLiteral("mBackupComboBox"));
    mBackupComboBox->setMinimumSize(160, 22);
    mBackupComboBox->setComboStyle(0);
    mBackupComboBox->setEnabled(false);
    r4->addWidget(mSecondaryEnable);
    r4->addWidget(mBackupComboBox, 1);
    auto* line = new QFrame(body);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
    QHBoxLayout* r6 = row();
    mDisclosureButton = new TessolDisclosureButton(body);
    mDisclosureButton->setObjectName(QStringLiteral("mDisclosureButton"));
    mDisclosureButton->setFixedSize(16, 16);
    mDisclosureButton->setIconSize(QSize(14, 14));
    mDisclosureButton->setCheckable(true);
    mGenerateSubfolders = new TessolCheckBox(tr("Generate Subfolders"), body);
    mGenerateSubfolders->setObjectName(QStringLiteral("mGenerateSubfolders"));
    mGenerateSubfolders->setMinimumWidth(130);
    r6->addWidget(mDisclosureButton);
    r6->addWidget(mGenerateSubfolders, 1);
    mRenameHolder = new QWidget(body);
    mRenameHolder->setObjectName(QStringLiteral("mRenameWidgetHolder"));
    mRenameHolder->setMinimumSize(300, 160);
    auto* holderLayout = new QVBoxLayout(mRenameHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    mRenameWidget = new SXRenameWidget(QByteArray(SXRenameRules::kFolderCategory), mRenameHolder);
    mRenameWidget->setExtensionControlsVisible(false);
    mRenameWidget->setFolderMode(true);
    mRenameWidget->setPlaceholderText(QString());
    holderLayout->addWidget(mRenameWidget);
    mRenameHolder->hide();
    mRenameHolder->setEnabled(false);
    column->addWidget(mRenameHolder);
    mExampleLabel = new TessolLabel(body);
    mExampleLabel->setObjectName(QStringLiteral("mSubfolderExampleLabel"));
    mExampleLabel->setWordWrap(true);
    column->addWidget(mExampleLabel);
    setControls(body);
    auto* reset = new TessolResetToolButton(this);
    reset->setObjectName(QStringLiteral("mResetButton"));
    setRightHeaderWidget(reset);

    mNameCheckTimer = new QTimer(this);
    mNameCheckTimer->setObjectName(QStringLiteral("mNewFolderTextChangedTimer"));
    mNameCheckTimer->setSingleShot(true);
    // The order from here to rebuildLocationMenu matters: whether recent locations exist decides
    // how the first destination is set, and the menu is drawn from the recent list, the cataloged
    // folders and mDestination, so all three must be filled before it.
    loadRecentLocations();
    {
        // The root cataloged folders that exist, read once.
        SXSourcesModel::SourceList sources;
        if (SXSourcesModel* model = SXSourcesModel::instance()) model->catalogSources(&sources, true);
        // Only the paths are kept, since the source list itself is deleted right after. Prepending
        // turns the order round: sources A, B, C are listed as C, B, A, and a path that occurs
        // twice is taken once.
        for (const SXSourcesModel::Source* source : sources)
            if (source && !source->path.isEmpty() && !mCatalogFolders.contains(source->path))
                mCatalogFolders.prepend(source->path);
        SXSourcesModel::deleteSources(&sources);
    }
    // With no recent locations the default folder becomes the destination and is also stored as
    // the first recent one. Otherwise it is only set, and the stored recent list stays as it is.
    if (mRecentLocations.isEmpty())
        useDefaultDestination();
    else
        mDestination = defaultDestination(mOffered); // the dialog's settings follow
    rebuildLocationMenu();
    {
        const QSignalBlocker b(mBackupComboBox);
        mBackupComboBox->addItem(tr("None"));
        mBackupComboBox->addItem(tr("Choose..."));
        mBackupComboBox->setCurrentIndex(0);
    }
    // The signals are connected after the first fill, so building the pane does not announce any
    // change of parameters.
    connect(reset, &QAbstractButton::clicked, this, &BRImportDestinationPane::onReset);
    connect(mLocationCombo, qOverload<int>(&QComboBox::activated), this,
            &BRImportDestinationPane::onPathLocation);
    connect(mSubfolderCheck, &QCheckBox::toggled, this, [this](bool on) {
        mSubfolderEdit->setEnabled(on);
        updateSubfolderExample(-1);
        emit paramsChanged();
    });
    connect(mSubfolderEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        mLastSubfolderText = text;
        // Each change of the text restarts the single-shot timer, so the destination folder is
        // listed once typing pauses instead of at every key.
        mNameCheckTimer->start(kNameCheckDelayMs);
        updateSubfolderExample(-1);
        emit paramsChanged();
    });
    connect(mNameCheckTimer, &QTimer::timeout, this, &BRImportDestinationPane::checkNewFolderName);
    connect(mSecondaryEnable, &QCheckBox::toggled, this, [this](bool on) {
        mBackupComboBox->setEnabled(on);
        emit paramsChanged();
    });
    // Unlike the location combo, this one reacts to currentIndexChanged, which changes made by
    // code emit too. Code that only redraws it must therefore block its signals, and onReset
    // relies on the signal to clear the backup folder.
    connect(mBackupComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &BRImportDestinationPane::onBackupChanged);
    // clicked is not emitted by setChecked(). Code that sets this button or the "Generate
    // Subfolders" box has to show or enable the rename holder itself, as setGenerateSubfolders and
    // setParams do.
    connect(mDisclosureButton, &QAbstractButton::clicked, this,
            [this] { mRenameHolder->setVisible(mDisclosureButton->isChecked()); });
    connect(mGenerateSubfolders, &QAbstractButton::clicked, this, [this] {
        mRenameHolder->setEnabled(mGenerateSubfolders->isChecked());
        emit paramsChanged();
    });
    connect(mRenameWidget, &SXRenameWidget::paramsChanged, this, &BRImportDestinationPane::paramsChanged);
    updateSubfolderExample(-1);
}

// ---------------------------------------------------------------- locations

void BRImportDestinationPane::loadRecentLocations() {
    mRecentLocations.clear();
    const SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    for (const QString& p : settings->importRecentlyUsedDestinationPaths()) {
        // Paths are stored with native separators and brought back to Qt's cleaned form here, so
        // that two spellings of one folder, such as one with a trailing slash, count as the same
        // entry.
        const VXQtPath path(QDir::cleanPath(QDir::fromNativeSeparators(p)), true);
        if (!p.isEmpty() && !mRecentLocations.contains(path) && mRecentLocations.size() < kMaxRecentLocations)
            mRecentLocations << path;
    }
}

void BRImportDestinationPane::addRecentLocation(const VXQtPath& folder) {
    // A folder already listed keeps its place; it is not moved to the front. Only a new one goes
    // first, and the oldest entries drop off the end beyond kMaxRecentLocations.
    if (folder.isEmpty() || mRecentLocations.contains(folder)) return;
    mRecentLocations.prepend(folder);
    while (mRecentLocations.size() > kMaxRecentLocations)
        mRecentLocations.removeLast();
    QStringList stored;
    for (const VXQtPath& p : mRecentLocations)
        stored << shownPath(p);
    if (SXSettings* settings = SXSettings::sharedInstance())
        settings->setImportRecentlyUsedDestinationPaths(stored);
}

VXQtPath BRImportDestinationPane::defaultDestination(const VXQtPath& offered) {
    // The folder browse shows, where a user would keep photos: not the top
    // of the file system (a new user's browse starts there) nor a folder he
    // cannot write to. Else his Pictures folder, else his home.
    if (!offered.isEmpty()) {
        const QFileInfo info(offered.toString());
        if (info.isDir() && info.isWritable() && !QDir(offered.toString()).isRoot()) return offered;
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return VXQtPath(QDir::cleanPath(pictures), true);
    return VXQtPath(QDir::cleanPath(QDir::homePath()), true);
}

void BRImportDestinationPane::useDefaultDestination() {
    const VXQtPath folder = defaultDestination(mOffered);
    // When the default is already the destination nothing happens, not even an entry in the recent
    // list.
    if (!folder.isEmpty() && folder != mDestination) {
        mDestination = folder;
        addRecentLocation(folder);
    }
}

void BRImportDestinationPane::addPathItem(const VXQtPath& path) {
    auto* model = qobject_cast<QStandardItemModel*>(mLocationCombo->model());
    mLocationCombo->addItem(shownPath(path), shownPath(path));
    if (QStandardItem* item = model ? model->item(mLocationCombo->count() - 1) : nullptr) {
        item->setCheckable(true);
        // The tick is worked out when the row is made. It does not follow mDestination later,
        // which is why a change of destination rebuilds the whole menu.
        item->setCheckState(path == mDestination ? Qt::Checked : Qt::Unchecked);
    }
}

// Fills the menu from top to bottom: recent locations, cataloged folders, then the two action
// rows. A section without an existing folder is left out with its heading and separator. Path rows
// carry their path as data and action rows their translated text, while headings and separators
// carry none; onPathLocation tells them apart by this. The current row is lost, so the caller has
// to select one again.
void BRImportDestinationPane::fillLocationMenu() {
    mLocationCombo->clear();
    auto* model = qobject_cast<QStandardItemModel*>(mLocationCombo->model());
    auto header = [&](const QString& text) {
        mLocationCombo->addItem(text);
        if (QStandardItem* item = model ? model->item(mLocationCombo->count() - 1) : nullptr) {
            item->setEnabled(false);
            QFont f = item->font();
            f.setItalic(true);
            item->setFont(f);
        }
    };
    QList<VXQtPath> shown;
    for (const VXQtPath& p : mRecentLocations)
        if (QFileInfo(p.toString()).isDir()) shown << p; // a folder gone stays listed, not shown
    if (!shown.isEmpty()) {
        header(tr("Recent Locations"));
        for (const VXQtPath& p : shown)
            addPathItem(p);
        mLocationCombo->insertSeparator(mLocationCombo->count());
    }
    QList<VXQtPath> cataloged;
    for (const VXQtPath& p : mCatalogFolders)
        if (QFileInfo(p.toString()).isDir()) cataloged << p;
    if (!cataloged.isEmpty()) {
        header(tr("Cataloged Folders"));
        for (const VXQtPath& p : cataloged)
            addPathItem(p);
        mLocationCombo->insertSeparator(mLocationCombo->count());
    }
    mLocationCombo->addItem(tr("Current Browse Location"), tr("Current Browse Location"));
    if (mOffered.isEmpty())
        if (QStandardItem* item = model ? model->item(mLocationCombo->count() - 1) : nullptr)
            item->setEnabled(false);
    mLocationCombo->addItem(tr("Choose..."), tr("Choose..."));
}

void BRImportDestinationPane::rebuildLocationMenu() {
    const QSignalBlocker b(mLocationCombo);
    fillLocationMenu();
    if (mDestination.isEmpty()) {
        mLocationCombo->setCurrentIndex(-1);
        return;
    }
    // The data is the native form of the path, so the search has to use shownPath() as well. A
    // folder in both sections is found at its first row, among the recent locations.
    const int i = mLocationCombo->findData(shownPath(mDestination), Qt::UserRole,
                                           Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0) {
        mLocationCombo->setCurrentIndex(i);
    } else {
        // Not among the shown entries: shown as the current text on top.
        mLocationCombo->insertItem(0, shownPath(mDestination), shownPath(mDestination));
        mLocationCombo->setCurrentIndex(0);
    }
    mLocationCombo->setToolTip(shownPath(mDestination));
}

void BRImportDestinationPane::onPathLocation(int index) {
    const QString data = mLocationCombo->itemData(index).toString();
    // Both sides of the comparison go through tr() with the same source text, so the text here and
    // in fillLocationMenu must be changed together.
    if (data == tr("Choose...")) {
        chooseDestination();
        return;
    }
    if (data == tr("Current Browse Location")) {
        if (!mOffered.isEmpty()) {
            setDestination(mOffered);
            addRecentLocation(mOffered);
            // setDestination has already redrawn the menu, but before the folder joined the recent
            // list; this second rebuild makes it appear there.
            rebuildLocationMenu();
        }
    } else if (!data.isEmpty()) {
        setDestination(VXQtPath(QDir::cleanPath(QDir::fromNativeSeparators(data)), true));
        rebuildLocationMenu();
    }
    emit paramsChanged();
}

// Sets the folder and brings everything that depends on it up to date: the menu, the example path
// and the name check, because a subfolder name that was free in the old folder may exist in the
// new one. It emits nothing; the callers announce the change.
void BRImportDestinationPane::setDestination(const VXQtPath& folder) {
    mDestination = folder;
    rebuildLocationMenu();
    updateSubfolderExample(-1);
    checkNewFolderNameNow();
}

QString BRImportDestinationPane::askWritableFolder(const QString& title, const QString& start) {
    // Asks again, after a warning, until the user picks a folder that can be written to or
    // cancels. An empty result means cancelled, so callers keep what they had.
    for (;;) {
        const QString chosen = TessolDialogSeam::getExistingDirectory(window(), title, start);
        if (chosen.isEmpty()) return QString();
        const VXQtPath folder(QDir::cleanPath(chosen), true);
        if (folder.isWriteable()) return folder.toString();
        TessolMessageBox::warning(window(), QApplication::applicationDisplayName(),
                                  tr("You do not have write permissions for the chosen directory.  Please "
                                     "choose another."));
    }
}

void BRImportDestinationPane::chooseDestination() {
    const QString chosen =
        askWritableFolder(tr("Choose the destination directory"),
                          mDestination.isEmpty() ? QDir::homePath() : mDestination.toString());
    if (!chosen.isEmpty()) {
        const VXQtPath folder(chosen, true);
        // Added before setDestination, so that the menu rebuilt in there already lists the new
        // folder.
        addRecentLocation(folder);
        setDestination(folder);
    }
    // Needed after a cancel: the combo still shows "Choose..." as its current row, and the rebuild
    // puts it back on the destination.
    rebuildLocationMenu();
    emit paramsChanged();
}

// ---------------------------------------------------------------- subfolder

QString BRImportDestinationPane::newSubfolder() const {
    return mSubfolderCheck->isChecked() ? mSubfolderEdit->text().trimmed() : QString();
}

void BRImportDestinationPane::setNewSubfolder(const QString& name) {
    {
        // With both signals blocked, the handlers connected in the constructor do not run. The
        // lines below do their work instead: enable the field, remember the text and refresh the
        // example. The name check then runs at once rather than after the typing delay. An empty
        // name only unticks the box and leaves the text in the disabled field.
        const QSignalBlocker a(mSubfolderCheck), b(mSubfolderEdit);
        mSubfolderCheck->setChecked(!name.isEmpty());
        mSubfolderEdit->setEnabled(!name.isEmpty());
        if (!name.isEmpty()) mSubfolderEdit->setText(name);
    }
    mLastSubfolderText = mSubfolderEdit->text();
    updateSubfolderExample(-1);
    checkNewFolderNameNow();
}

bool BRImportDestinationPane::isFolderNameFree(const QString& name) const {
    const QString trimmed = name.trimmed();
    // With no name or no destination there is nothing to compare with, so the name counts as free
    // and no message is shown.
    if (trimmed.isEmpty() || mDestination.isEmpty()) return true;
    // Exactly this name: case counts where the file system says so.
    const QDir dir(mDestination.toString());
    // Without QDir::Hidden, a hidden folder of that name would be missed, as entryList leaves
    // hidden entries out by default.
    return !dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).contains(trimmed);
}

void BRImportDestinationPane::checkNewFolderName() {
    // The text is checked only once it has stayed the same for a whole delay; if it differs from
    // the last one noted, the wait starts again.
    if (mSubfolderEdit->text() != mLastSubfolderText) {
        mLastSubfolderText = mSubfolderEdit->text();
        mNameCheckTimer->start(kNameCheckDelayMs);
        return;
    }
    checkNewFolderNameNow();
}

void BRImportDestinationPane::checkNewFolderNameNow() {
    mNameCheckTimer->stop();
    const bool free = isFolderNameFree(mSubfolderEdit->text());
    // isHidden() tells whether the label itself was hidden, whatever its parents do. isVisible()
    // would also be false while the pane is collapsed or the dialog not yet open, and a message
    // already set would then go unnoticed.
    if (free && !mDuplicateLabel->isHidden()) {
        mDuplicateLabel->hide();
        mDuplicateLabel->clear();
    } else if (!free && mDuplicateLabel->isHidden()) {
        mDuplicateLabel->setText(tr("Folder Already Exists"));
        mDuplicateLabel->show();
    }
}

QString BRImportDestinationPane::duplicateMessage() const {
    return mDuplicateLabel->isHidden() ? QString() : mDuplicateLabel->text();
}

void BRImportDestinationPane::setSampleItem(VXExploreBaseItem* item) {
    mRenameWidget->setSampleItem(item);
    mRenameWidget->updatePreview();
}

// Hands the rename widget the folder its preview starts from and the number of items. With
// destination /photos and subfolder "Trip" the base is /photos/Trip, and the label shows that
// path; without a subfolder the base is /photos and the label is empty. A negative count, as the
// pane's own calls pass, is handed on as 0.
void BRImportDestinationPane::updateSubfolderExample(int32_t checkedCount) {
    VXQtPath base = mDestination;
    const QString sub = newSubfolder();
    if (!base.isEmpty() && !sub.isEmpty()) base = VXQtPath(QDir(base.toString()).filePath(sub), true);
    SXRenameSettings context;
    context.itemCount = checkedCount < 0 ? 0 : checkedCount;
    context.basePath = base;
    mRenameWidget->setRenameContext(context);
    mRenameWidget->updatePreview();
    mExampleLabel->setText(base.isEmpty() || sub.isEmpty() ? QString() : shownPath(base));
}

// ---------------------------------------------------------------- backup

bool BRImportDestinationPane::isBackupEnabled() const {
    return mSecondaryEnable->isChecked();
}

void BRImportDestinationPane::setBackupEnabled(bool on) {
    mSecondaryEnable->setChecked(on);
}

// The rows are told apart by text because their positions shift: "None" is row 0 without a backup
// folder and row 1 with one. The path row matches neither text, so landing on it only emits
// paramsChanged.
void BRImportDestinationPane::onBackupChanged(int index) {
    const QString text = mBackupComboBox->itemText(index);
    if (text == tr("None")) {
        mBackupPath = VXQtPath();
        updateBackupMenu();
    } else if (text == tr("Choose...")) {
        chooseBackupLocation();
    }
    emit paramsChanged();
}

void BRImportDestinationPane::chooseBackupLocation() {
    const QString chosen = askWritableFolder(
        tr("Choose the backup location"), mBackupPath.isEmpty() ? QDir::homePath() : mBackupPath.toString());
    if (chosen.isEmpty()) {
        const QSignalBlocker b(mBackupComboBox);
        // After a cancel, row 0 is right in both states: it is the path row when a backup folder
        // is set, and "None" otherwise. mBackupPath is untouched.
        mBackupComboBox->setCurrentIndex(0);
        return;
    }
    mBackupPath = VXQtPath(chosen, true);
    updateBackupMenu();
}

// The combo has the two fixed rows "None" and "Choose...", plus one for the folder on top while
// mBackupPath is set. A count of 3 therefore means that the path row exists: it is then renamed
// for another folder, or removed when the path is empty. A count of 2 means that it has to be
// inserted first.
void BRImportDestinationPane::updateBackupMenu() {
    const QSignalBlocker b(mBackupComboBox);
    const bool hasPathEntry = mBackupComboBox->count() > 2;
    auto* model = qobject_cast<QStandardItemModel*>(mBackupComboBox->model());
    if (mBackupPath.isEmpty()) {
        if (hasPathEntry) mBackupComboBox->removeItem(0);
        mBackupComboBox->setCurrentIndex(0);
        mBackupComboBox->setToolTip(QString());
        return;
    }
    if (hasPathEntry)
        mBackupComboBox->setItemText(0, shownPath(mBackupPath));
    else
        mBackupComboBox->insertItem(0, shownPath(mBackupPath));
    // The path row only shows the current folder; being disabled, it cannot be picked from the
    // list, but code can still make it the current row.
    if (QStandardItem* item = model ? model->item(0) : nullptr) item->setEnabled(false);
    mBackupComboBox->setCurrentIndex(0);
    mBackupComboBox->setToolTip(shownPath(mBackupPath));
}

// ---------------------------------------------------------------- generated subfolders

void BRImportDestinationPane::setGenerateSubfolders(bool on, const QString& pattern) {
    mGenerateSubfolders->setChecked(on);
    mRenameHolder->setEnabled(on);
    mDisclosureButton->setChecked(on);
    mRenameHolder->setVisible(on);
    if (!pattern.isEmpty()) {
        auto* rules = new SXRenameRules();
        rules->mPattern = pattern;
        rules->mEnabled = on;
        mRenameWidget->setRenameRules(rules);
        // Gives up the reference this function has held since new, once the widget has been given
        // the rules.
        rules->Release();
    }
    emit paramsChanged();
}

bool BRImportDestinationPane::generatesSubfolders() const {
    return mGenerateSubfolders->isChecked();
}

// ---------------------------------------------------------------- parameters

void BRImportDestinationPane::onReset() {
    useDefaultDestination();
    mSecondaryEnable->setChecked(false);
    mBackupComboBox->setEnabled(false);
    mSubfolderCheck->setChecked(false);
    mSubfolderEdit->clear();
    rebuildLocationMenu();
    auto* rules = new SXRenameRules();
    mRenameWidget->setRenameRules(rules);
    rules->Release();
    // Where a backup folder is set, "None" is row 1, so the index changes and onBackupChanged
    // clears mBackupPath and removes the path row. Where none is set, the index stays 0, no signal
    // comes, and there is nothing to clear.
    mBackupComboBox->setCurrentIndex(mBackupComboBox->findText(tr("None")));
    emit paramsChanged();
}

// Shows stored parameters; a null pointer means defaults and no subfolder. When the stored folder
// is empty or gone, the present destination stays, and the default is used only if there is none.
// The backup folder is taken over without a check that it exists.
void BRImportDestinationPane::setParams(const BRImportParams* params) {
    if (!params) {
        useDefaultDestination();
        rebuildLocationMenu();
        setNewSubfolder(QString());
        return;
    }
    // A stored folder that has gone is not offered.
    if (!params->mDestination.isEmpty() && QFileInfo(params->mDestination.toString()).isDir()) {
        addRecentLocation(params->mDestination);
        mDestination = params->mDestination;
    } else if (mDestination.isEmpty()) {
        useDefaultDestination();
    }
    rebuildLocationMenu();
    mBackupPath = params->mBackupFolder;
    updateBackupMenu();
    setNewSubfolder(params->mNewSubfolder);
    {
        const QSignalBlocker b(mSecondaryEnable);
        mSecondaryEnable->setChecked(params->mBackupEnabled);
        // The box is set with its signals blocked, so the combo is enabled or disabled here
        // instead of by the toggled handler.
        mBackupComboBox->setEnabled(params->mBackupEnabled);
    }
    if (SXRenameRules* rules = params->subfolderRules()) {
        mDisclosureButton->setChecked(rules->mExpanded);
        mRenameHolder->setVisible(rules->mExpanded);
        const QSignalBlocker b(mGenerateSubfolders);
        mGenerateSubfolders->setChecked(rules->mEnabled);
        mRenameHolder->setEnabled(rules->mEnabled);
        mRenameWidget->setRenameRules(rules);
    } else {
        mDisclosureButton->setChecked(false);
        mRenameHolder->setEnabled(false);
    }
    updateSubfolderExample(-1);
}

bool BRImportDestinationPane::updateParams(BRImportParams* params) {
    if (!params) return false;
    params->mDestination = mDestination;
    params->mNewSubfolder = newSubfolder();
    params->mBackupFolder = mBackupPath;
    params->mBackupEnabled = isBackupEnabled();
    auto* rules = new SXRenameRules();
    rules->mExpanded = mDisclosureButton->isChecked();
    rules->mEnabled = mGenerateSubfolders->isChecked();
    mRenameWidget->getRenameRules(rules);
    // getRenameRules has just filled the same object and may have written mEnabled too. Setting it
    // again makes the check box decide.
    rules->mEnabled = mGenerateSubfolders->isChecked();
    params->setSubfolderRules(rules);
    rules->Release();
    params->mSubfolderStyleId = mRenameWidget->getStyleGuid();
    // False tells the caller that there is no folder to import to; the other values have been
    // written to params all the same.
    return !mDestination.isEmpty();
}

void BRImportDestinationPane::loadPrefs(IAddPhotosPrefs* prefs) {
    if (!prefs) return;
    QVariant v;
    if (prefs->getValue(BRImportPrefs::kGroupDestination, BRImportPrefs::kPaneExpanded, &v))
        setExpanded(v.toBool());
    // This goes through the toggled signal, so the name field is enabled along with the box. The
    // name itself is not in the prefs; it comes with the parameters.
    if (prefs->getValue(BRImportPrefs::kGroupDestination, kNewSubFolder, &v))
        mSubfolderCheck->setChecked(v.toBool());
    if (prefs->getValue(BRImportPrefs::kGroupDestination, kGenerateSubfolders, &v))
        mDisclosureButton->setChecked(v.toBool());
}

void BRImportDestinationPane::savePrefs(IAddPhotosPrefs* prefs) {
    if (!prefs) return;
    prefs->setValue(BRImportPrefs::kGroupDestination, BRImportPrefs::kPaneExpanded, isExpanded());
    prefs->setValue(BRImportPrefs::kGroupDestination, kNewSubFolder, mSubfolderCheck->isChecked());
    prefs->setValue(BRImportPrefs::kGroupDestination, kGenerateSubfolders, mDisclosureButton->isChecked());
}
