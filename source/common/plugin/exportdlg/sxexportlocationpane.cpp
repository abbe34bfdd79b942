/*
 * Builds the destination controls and keeps them in step with an SXExportParams2: folder,
 * subfolder, handling of existing files, generated subfolders and the actions after an export.
 * mDestination holds the folder and is changed through setDestinationPath, which also refreshes
 * the path label, the subfolder warning and the name preview. loadParams blocks the signals of the
 * controls while it fills them, and saveParams writes their state back. The slots update dependent
 * controls first and then emit paramsChanged, so a listener that saves at once reads a finished
 * state. mScriptEdited remembers that the user set the script here, which saveParams turns into a
 * confirmation.
 */
#include "sxexportlocationpane.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLineEdit>
#include <QVBoxLayout>

#include "SXExternalEditor.h"
#include "SXRenameSettings.h"
#include "SXRenameWidget.h"
#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "sxhostconfig.h"
#include "sxrenamerules.h"
#include "sxsettings.h"
#include "vx/framework/VXBookmarkManager.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolFilePathValidator.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

const QString kOtherApplication = QStringLiteral("Send to Other Application...");

QFrame* separatorLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// Creates the widgets, fills the fixed lists, connects the signals, and then creates the rename
// widget and resets. The reset must come last because it loads parameters, and setDestinationPath
// uses mRenameWidget without a null test.
SXExportLocationPane::SXExportLocationPane(TessolPane* frame, SXExportDlg2* dialog)
    : SXExportPane(frame, dialog) {
    setObjectName(QStringLiteral("SXExportLocationPane"));
    setWindowTitle(tr("Destination"));
    setHeaderName(tr("Destination"));
    resize(340, 505);
    setMinimumSize(300, 400);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 0, 10, 12);
    outer->setSpacing(4);

    auto* location = new QWidget(this);
    location->setObjectName(QStringLiteral("locationWidget"));
    auto* form = new QFormLayout(location);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setContentsMargins(0, 0, 0, 0);
    auto* saveToLabel = new TessolLabel(tr("Folder"), location);
    saveToLabel->setObjectName(QStringLiteral("mSaveToLabel"));
    saveToLabel->setMinimumSize(78, 22);
    auto* saveToRow = new QWidget(location);
    auto* saveToLayout = new QHBoxLayout(saveToRow);
    saveToLayout->setContentsMargins(0, 0, 0, 0);
    mSaveToComboBox = new TessolComboBox(saveToRow);
    mSaveToComboBox->setObjectName(QStringLiteral("mSaveToComboBox"));
    // The positions 0 to 3 are the values stored in mDest. rebuildRecentFolders relies on there
    // being four fixed entries and puts a separator at index 4 and recent folders from index 5.
    mSaveToComboBox->addItems(
        {tr("Same Folder as Original"), tr("Other Folder"), tr("Desktop"), tr("Ask When Exporting...")});
    mChooseButton = new TessolButton(tr("Choose..."), saveToRow);
    mChooseButton->setObjectName(QStringLiteral("mChooseButton"));
    mChooseButton->setMinimumHeight(20);
    mChooseButton->setFocusPolicy(Qt::TabFocus);
    saveToLayout->addWidget(mSaveToComboBox, 1);
    saveToLayout->addWidget(mChooseButton);
    form->addRow(saveToLabel, saveToRow);
    mPathLabel = new TessolLabel(location);
    mPathLabel->setObjectName(QStringLiteral("pathLabel"));
    mPathLabel->setMinimumHeight(18);
    form->addRow(QString(), mPathLabel);
    mSubfolderBox = new TessolCheckBox(tr("Put in Subfolder"), location);
    mSubfolderBox->setObjectName(QStringLiteral("subfolderCbox"));
    mSubfolderBox->setMinimumWidth(100);
    mSubfolderName = new TessolLineEdit(location);
    // The cast is valid because the object was created as a TessolLineEdit just above.
    static_cast<TessolLineEdit*>(mSubfolderName)->setBorderStyle(1);
    mSubfolderName->setObjectName(QStringLiteral("subfolderName"));
    mSubfolderName->setMaxLength(255);
    // QLineEdit does not take ownership of a validator, so the line edit is passed as its parent
    // to have it deleted along with the field.
    mSubfolderName->setValidator(new TessolFilePathValidator(mSubfolderName));
    mSubfolderName->setMinimumSize(160, 22);
    form->addRow(mSubfolderBox, mSubfolderName);
    mSubfolderWarning = new TessolLabel(location);
    mSubfolderWarning->setObjectName(QStringLiteral("mSubfolderWarning"));
    QFont italic = font();
    italic.setItalic(true);
    mSubfolderWarning->setFont(italic);
    mSubfolderWarning->hide();
    form->addRow(QString(), mSubfolderWarning);
    auto* existingLabel = new TessolLabel(tr("Existing Photos"), location);
    existingLabel->setObjectName(QStringLiteral("mLabel"));
    mExistingFileComboBox = new TessolComboBox(location);
    mExistingFileComboBox->setObjectName(QStringLiteral("mExistingFileComboBox"));
    // The positions 0, 1 and 2 are the values stored in mCollisionAction.
    mExistingFileComboBox->addItems({tr("Keep Both"), tr("Skip"), tr("Replace")});
    mExistingFileComboBox->setMinimumSize(160, 22);
    form->addRow(existingLabel, mExistingFileComboBox);
    mEstimatedSpace = new TessolLabel(location);
    mEstimatedSpace->setObjectName(QStringLiteral("estimatedSpace"));
    mEstimatedSpace->setFont(italic);
    mEstimatedSpace->setFixedHeight(18);
    form->addRow(mEstimatedSpace);
    outer->addWidget(location);
    outer->addWidget(separatorLine(this));

    auto* subfolders = new QWidget(this);
    subfolders->setObjectName(QStringLiteral("mSubFolderWidget"));
    auto* subfoldersLayout = new QVBoxLayout(subfolders);
    subfoldersLayout->setContentsMargins(0, 0, 0, 0);
    auto* generateRow = new QHBoxLayout();
    mDisclosureButton = new TessolDisclosureButton(subfolders);
    mDisclosureButton->setObjectName(QStringLiteral("mDisclosureButton"));
    mDisclosureButton->setFixedSize(16, 16);
    mGenerateSubfolders = new TessolCheckBox(tr("Generate Subfolders"), subfolders);
    mGenerateSubfolders->setObjectName(QStringLiteral("mGenerateSubfolders"));
    mGenerateSubfolders->setMinimumWidth(130);
    generateRow->addWidget(mDisclosureButton);
    generateRow->addWidget(mGenerateSubfolders, 1);
    subfoldersLayout->addLayout(generateRow);
    mRenameWidgetHolder = new QWidget(subfolders);
    mRenameWidgetHolder->setObjectName(QStringLiteral("mRenameWidgetHolder"));
    mRenameWidgetHolder->setMinimumSize(300, 160);
    mRenameWidgetHolder->setMaximumHeight(180);
    auto* holderLayout = new QVBoxLayout(mRenameWidgetHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    subfoldersLayout->addWidget(mRenameWidgetHolder);
    outer->addWidget(subfolders);
    outer->addWidget(separatorLine(this));

    auto* actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("actionsWidget"));
    auto* actionsLayout = new QVBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(2);
    auto* afterLabel = new TessolLabel(tr("After Export:"), actions);
    afterLabel->setObjectName(QStringLiteral("mLabel_2"));
    mShowInFinder = new TessolCheckBox(tr("Show in File Manager"), actions);
    mShowInFinder->setObjectName(QStringLiteral("showInFinder"));
    mCreateZip = new TessolCheckBox(tr("Create a ZIP Archive"), actions);
    mCreateZip->setObjectName(QStringLiteral("createZip"));
    auto* openRow = new QHBoxLayout();
    mOpenInApp = new TessolCheckBox(tr("Open in"), actions);
    mOpenInApp->setObjectName(QStringLiteral("openInApp"));
    mOpenInApp->setMinimumWidth(70);
    mApplicationComboBox = new TessolComboBox(actions);
    mApplicationComboBox->setObjectName(QStringLiteral("applicationComboBox"));
    openRow->addWidget(mOpenInApp);
    openRow->addWidget(mApplicationComboBox, 1);
    mRunScript = new TessolCheckBox(tr("Run a Script"), actions);
    mRunScript->setObjectName(QStringLiteral("runScript"));
    mScriptLineEdit = new TessolLineEdit(actions);
    mScriptLineEdit->setObjectName(QStringLiteral("scriptLineEdit"));
    mScriptStatus = new TessolLabel(actions);
    mScriptStatus->setObjectName(QStringLiteral("scriptStatus"));
    mScriptStatus->setFont(italic);
    mScriptStatus->setWordWrap(true);
    mScriptStatus->hide();
    actionsLayout->addWidget(afterLabel);
    actionsLayout->addWidget(mShowInFinder);
    actionsLayout->addWidget(mCreateZip);
    actionsLayout->addLayout(openRow);
    actionsLayout->addWidget(mRunScript);
    auto* scriptRow = new QVBoxLayout();
    scriptRow->setContentsMargins(20, 0, 0, 0);
    scriptRow->addWidget(mScriptLineEdit);
    scriptRow->addWidget(mScriptStatus);
    actionsLayout->addLayout(scriptRow);
    outer->addWidget(actions);
    outer->addStretch(1);
    setTabFocusChildrenOnly(true);

    connect(mSaveToComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SXExportLocationPane::onSaveToChanged);
    connect(mChooseButton, &QPushButton::clicked, this, &SXExportLocationPane::onChooseClicked);
    connect(mSubfolderBox, &QCheckBox::clicked, this, &SXExportLocationPane::onSubfolderEnabled);
    // textChanged also fires for setText, so loadParams has to block this field's signals while it
    // loads a name.
    connect(mSubfolderName, &QLineEdit::textChanged, this, &SXExportLocationPane::onSubFolderChanged);
    connect(mExistingFileComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SXExportLocationPane::onCollisionChanged);
    connect(mDisclosureButton, &QToolButton::clicked, this,
            &SXExportLocationPane::onGenerateSubfoldersExpanded);
    connect(mGenerateSubfolders, &QCheckBox::clicked, this, &SXExportLocationPane::onGenerateSubfolders);
    connect(mShowInFinder, &QCheckBox::clicked, this, &SXExportLocationPane::onShowInFinderEnabled);
    connect(mCreateZip, &QCheckBox::clicked, this, &SXExportLocationPane::onCreateZipEnabled);
    connect(mOpenInApp, &QCheckBox::clicked, this, &SXExportLocationPane::onOpenInAppEnabled);
    connect(mApplicationComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SXExportLocationPane::onExternalEditorChanged);
    connect(mRunScript, &QCheckBox::clicked, this, &SXExportLocationPane::onRunScriptEnabled);
    // textEdited fires for typing and not for setText. A script loaded from a preset therefore
    // does not set mScriptEdited and does not count as the user's own.
    connect(mScriptLineEdit, &QLineEdit::textEdited, this, &SXExportLocationPane::onScriptChanged);

    fillApplications(QString());
    // Created without a parent; adding it to the holder's layout below gives it one, which then
    // owns it.
    mRenameWidget = new SXRenameWidget(QByteArray(SXRenameRules::kFolderCategory), nullptr);
    mRenameWidget->setExtensionControlsVisible(false);
    mRenameWidget->setFolderMode(true);
    mRenameWidget->setPlaceholderText(QString());
    holderLayout->addWidget(mRenameWidget);
    connect(mRenameWidget, &SXRenameWidget::paramsChanged, this,
            &SXExportLocationPane::onSubfolderWidgetChanged);
    // A starting state; loadParams sets both again from the rules, visibility from mExpanded and
    // enabling from mEnabled.
    mRenameWidgetHolder->setEnabled(false);
    mRenameWidgetHolder->hide();
    onReset();
}

QWidget* SXExportLocationPane::createHeader() {
    QWidget* header = SXExportPane::createHeader();
    connect(mResetButton, &QToolButton::clicked, this, &SXExportLocationPane::onReset);
    return header;
}

// Trims the name and looks for a character other than a dot. " .. " counts as empty, while ".web"
// does not, because the "w" ends the loop with false. A blank name never enters the loop and gives
// true.
bool SXExportLocationPane::isEmptySubfolderName(const QString& name) {
    const QString trimmed = name.trimmed();
    for (QChar c : trimmed)
        if (c != QLatin1Char('.')) return false;
    return true; // empty, ".", "..", "..." name no folder of their own
}

// Shows or hides the folder controls for an entry. Indexes 0 and 1 also clear the destination, so
// callers that know a folder must set it afterwards, as loadParams does. Indexes 2 and 3 leave
// mDestination as it was, and a negative index does nothing.
void SXExportLocationPane::setSaveTo(int index) {
    if (index == 0) {
        mChooseButton->hide();
        mPathLabel->hide();
        setDestinationPath(VXQtPath());
    } else if (index == 1) {
        mChooseButton->show();
        mPathLabel->show();
        setDestinationPath(VXQtPath());
    } else if (index == 2 || index == 3) {
        mChooseButton->hide();
        mPathLabel->hide();
    } else if (index > 3) {
        mChooseButton->show();
        mPathLabel->show();
        // A recent folder is taken from the entry's item data, because its text is the platform's
        // spelling meant for display. It has to be read before the selection moves away from it.
        const VXQtPath folder =
            VXQtPath::fromJsonPayload(QJsonValue::fromVariant(mSaveToComboBox->itemData(index)));
        // The box falls back to "Other Folder" with signals blocked; otherwise onSaveToChanged
        // would run again with index 1 and clear the path. It also has to happen before
        // setDestinationPath, since checkSubfolder looks at the current index to find the base
        // folder.
        mSaveToComboBox->setCurrentIndexAndBlockSignals(1);
        setDestinationPath(folder);
    }
}

void SXExportLocationPane::setDestinationPath(const VXQtPath& folder) {
    // The root folder is treated as no destination at all, which validate then reports for "Other
    // Folder".
    mDestination = folder.toString() == QLatin1String("/") ? VXQtPath() : folder;
    const QString text = mDestination.platformSpecificPath();
    mPathLabel->setToolTip(text);
    // The text is cut in the middle to 260 pixels, so the start of the path and the last folder
    // remain readable; the tooltip has the full path.
    mPathLabel->setText(mPathLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, 260));
    checkSubfolder(mSubfolderName->text());
    updateSubfolderExample();
}

// Warns that the subfolder is already there. The base folder is known for "Other Folder" and
// "Desktop"; with the other two it depends on the photo or a later question, so base stays empty
// and no warning appears. With base "/photos" and name "web" the path tested is "/photos/web". The
// warning is a hint and does not make validate fail.
void SXExportLocationPane::checkSubfolder(const QString& name) {
    QString warning;
    const int kind = mSaveToComboBox->currentIndex();
    QString base;
    if (kind == 1) base = mDestination.toString();
    if (kind == 2) base = VXQtPathUtils::desktopPath().toString();
    if (!name.isEmpty() && !base.isEmpty() && !isEmptySubfolderName(name) &&
        QFileInfo::exists(QDir(base).filePath(name)))
        warning = tr("Subfolder already exists");
    mSubfolderWarning->setText(warning);
    mSubfolderWarning->setVisible(!warning.isEmpty());
}

// Hands the rename widget the item count, the current photo and the base folder, and then
// refreshes its preview. The context has to be set first for the preview to use it. The subfolder
// is part of the base folder while its box is checked.
void SXExportLocationPane::updateSubfolderExample() {
    SXRenameSettings settings;
    settings.itemCount = exportItemCount();
    settings.exportPhoto = currentPhoto();
    settings.basePath =
        mSubfolderBox->isChecked() ? mDestination.append(mSubfolderName->text(), true) : mDestination;
    mRenameWidget->setRenameContext(settings);
    mRenameWidget->updatePreview();
}

// Replaces the entries behind the four fixed ones. With two recent folders the box has seven
// entries: 0 to 3 fixed, 4 the separator, 5 and 6 the folders. Signals are blocked because
// removing or adding entries can move the current index and would call onSaveToChanged.
void SXExportLocationPane::rebuildRecentFolders() {
    const bool blocked = mSaveToComboBox->blockSignals(true);
    // Removing index 4 moves the later entries down, so the same index is removed until four are
    // left.
    while (mSaveToComboBox->count() > 4)
        mSaveToComboBox->removeItem(4);
    QList<VXQtPath> recent;
    if (SXSettings* settings = SXSettings::sharedInstance()) recent = settings->exportDlgMRUPaths();
    if (!recent.isEmpty()) {
        mSaveToComboBox->insertSeparator(4);
        // The JSON form is stored as item data, which setSaveTo turns back into a path.
        for (const VXQtPath& folder : recent)
            mSaveToComboBox->addItem(folder.platformSpecificPath(), folder.toJson());
    }
    mSaveToComboBox->blockSignals(blocked);
}

// Lists the editors that exist and are of kind kPhotoEditor or have type 0, followed by a
// separator and the command for choosing another one. The name in selected becomes current if it
// is listed. Without an editor manager the command is still offered.
void SXExportLocationPane::fillApplications(const QString& selected) {
    const bool blocked = mApplicationComboBox->blockSignals(true);
    mApplicationComboBox->clear();
    int current = -1;
    if (SXExternalEditorMgr* mgr = SXExternalEditorMgr::instance()) {
        for (int i = 0; i < mgr->editorCount(); ++i) {
            SXExternalEditor* editor = nullptr;
            // Each editor obtained here is given back with Release at the end of the loop body, so
            // a new early exit further down would have to release it too.
            if (!mgr->editorAt(i, &editor) || !editor) continue;
            if (editor->exists() && (editor->kind == SXExternalEditor::kPhotoEditor || editor->type == 0)) {
                if (editor->displayName == selected) current = mApplicationComboBox->count();
                // The copy is needed because replace changes the string in place. The ampersand is
                // doubled for display, so "A & B" is added as "A && B", and the unchanged name
                // goes into kEditorNameRole for loading and saving.
                QString text = editor->displayName;
                mApplicationComboBox->addItem(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
                mApplicationComboBox->setItemData(mApplicationComboBox->count() - 1, editor->displayName,
                                                  kEditorNameRole);
            }
            editor->Release();
        }
    }
    mApplicationComboBox->insertSeparator(mApplicationComboBox->count());
    mApplicationComboBox->addItem(tr("Send to Other Application..."));
    if (current >= 0) mApplicationComboBox->setCurrentIndex(current);
    mApplicationComboBox->blockSignals(blocked);
}

// Shows the hint when the box is checked, the script is not blank and this exact text has not been
// confirmed. Trimming serves the blank test alone; the confirmation is asked for with the text as
// typed.
void SXExportLocationPane::showScriptStatus() {
    const QString script = mScriptLineEdit->text();
    const bool unconfirmed =
        mRunScript->isChecked() && !script.trimmed().isEmpty() && !SXExportMgr::isScriptConfirmed(script);
    mScriptStatus->setText(unconfirmed ? tr("Not confirmed on this computer: the script will not run until "
                                            "you set or edit it here.")
                                       : QString());
    mScriptStatus->setVisible(unconfirmed);
}

// ---------------------------------------------------------------- presets

void SXExportLocationPane::loadParams(SXExportParams2* p) {
    // The setters below would otherwise run the slots and emit paramsChanged while the pane shows
    // a mix of two presets. The previous blocking state of each control is kept in the same order
    // and restored at the end, so a caller that had already blocked one finds it unchanged.
    QList<QWidget*> controls = {
        mSaveToComboBox,     mExistingFileComboBox, mSubfolderBox, mSubfolderName, mShowInFinder,
        mOpenInApp,          mApplicationComboBox,  mCreateZip,    mRunScript,     mScriptLineEdit,
        mGenerateSubfolders, mDisclosureButton};
    QList<bool> blocked;
    for (QWidget* w : controls)
        blocked << w->blockSignals(true);
    // A script that arrives with a preset is not the user's own entry, so saveParams must not
    // confirm it until it is edited or switched on here.
    mScriptEdited = false;
    // A stored value outside 0 to 3 becomes 4 and is shown as "Other Folder". For example, mDest 7
    // selects index 1 and takes its path from mDestFolder.
    const int dest = p->mDest >= 0 && p->mDest <= 3 ? p->mDest : 4;
    mSaveToComboBox->setCurrentIndex(dest <= 3 ? dest : 1);
    if (dest <= 3)
        setSaveTo(dest);
    else {
        // setSaveTo is not called with 4, since it would read the item data of an entry in the
        // list as a folder.
        mChooseButton->show();
        mPathLabel->show();
    }
    VXQtPath destination;
    // The desktop path is looked up on this computer instead of being taken from the preset. "Same
    // Folder as Original" keeps an empty path, and the other choices use the stored folder if
    // there is one.
    if (dest == 2)
        destination = VXQtPathUtils::desktopPath();
    else if (dest != 0 && !p->mDestFolder.isEmpty())
        destination = p->mDestFolder;
    // Out-of-range values are pulled to the nearest entry, so 9 shows as "Replace".
    mExistingFileComboBox->setCurrentIndex(std::clamp(p->mCollisionAction, 0, 2));
    mSubfolderBox->setChecked(p->mSubfolderEnabled);
    mSubfolderName->setEnabled(p->mSubfolderEnabled);
    mSubfolderName->setText(p->mSubfolder);
    // Has to follow the subfolder box and name, because the warning and the preview it refreshes
    // read both. It also replaces the empty path that setSaveTo may have set.
    setDestinationPath(destination);
    mShowInFinder->setChecked(p->hasAction(SXExportAction::kReveal));
    // setDestinationPath checks the name whether or not the subfolder is in use, so a warning it
    // raised is cleared here when the subfolder is off.
    if (p->mSubfolderEnabled)
        checkSubfolder(p->mSubfolder);
    else {
        mSubfolderWarning->clear();
        mSubfolderWarning->hide();
    }
    if (SXExportOwner<SXExportAction> open{p->findAction(SXExportAction::kOpenIn)}) {
        mOpenInApp->setChecked(true);
        mApplicationComboBox->setEnabled(true);
        // Searches by the unchanged name, since the visible text may contain doubled ampersands.
        const int index = mApplicationComboBox->findData(open.get()->mData1, kEditorNameRole);
        if (index >= 0) mApplicationComboBox->setCurrentIndex(index);
    } else {
        mOpenInApp->setChecked(false);
        mApplicationComboBox->setEnabled(false);
    }
    mCreateZip->setChecked(p->hasAction(SXExportAction::kZip));
    if (SXExportOwner<SXExportAction> script{p->findAction(SXExportAction::kScript)}) {
        mRunScript->setChecked(true);
        mScriptLineEdit->setVisible(true);
        mScriptLineEdit->setEnabled(true);
        mScriptLineEdit->setText(script.get()->mData1);
    } else {
        mRunScript->setChecked(false);
        mScriptLineEdit->hide();
        mScriptLineEdit->setEnabled(false);
        mScriptLineEdit->clear();
    }
    // Reads the script box and its text, so both must be set by now.
    showScriptStatus();
    SXRenameRules* rules = p->generateSubfolderRules();
    mDisclosureButton->setChecked(rules->mExpanded);
    mRenameWidgetHolder->setVisible(rules->mExpanded);
    mGenerateSubfolders->setChecked(rules->mEnabled);
    mRenameWidgetHolder->setEnabled(rules->mEnabled);
    // The style id is stored in the parameters, not in the rules, and has to be copied over before
    // the rename widget receives the rules.
    rules->mStyleUuid = p->mGenerateSubfoldersStyleGuid;
    mRenameWidget->setRenameRules(rules);
    // The earlier preview from setDestinationPath was made before these rules were set, so it is
    // repeated when subfolders are generated.
    if (rules->mEnabled) updateSubfolderExample();
    for (int i = 0; i < controls.size(); ++i)
        controls[i]->blockSignals(blocked[i]);
}

// Writes the controls into the preset and raises mChanged only where a value differs. The index of
// the folder box is limited to 3, the highest value that mDest takes from this pane.
void SXExportLocationPane::saveParams(SXExportParams2* p) {
    auto set = [p](auto& field, const auto& value) {
        if (field != value) {
            field = value;
            p->mChanged = true;
        }
    };
    set(p->mCollisionAction, int32_t(mExistingFileComboBox->currentIndex()));
    set(p->mDest, int32_t(std::min(mSaveToComboBox->currentIndex(), 3)));
    // The path is copied for any choice but counts as an edit for "Other Folder" alone. A desktop
    // preset with an empty mDestFolder, for instance, has the desktop path filled in by
    // loadParams; saving it must not mark the preset as changed.
    if (p->mDestFolder != mDestination) {
        p->mDestFolder = mDestination;
        if (mSaveToComboBox->currentIndex() == 1) p->mChanged = true;
    }
    set(p->mSubfolder, mSubfolderName->text());
    set(p->mSubfolderEnabled, mSubfolderBox->isChecked());
    p->setRevealInFileBrowser(mShowInFinder->isChecked());
    p->setCreateZip(mCreateZip->isChecked());
    if (mOpenInApp->isChecked()) {
        const QString app = mApplicationComboBox->currentData(kEditorNameRole).toString();
        // The action is replaced only when it is missing or names another application, so saving
        // again without an edit leaves it alone.
        SXExportOwner<SXExportAction> open(p->findAction(SXExportAction::kOpenIn));
        if (!open || open.get()->mData1 != app) p->setOpenIn(app);
    } else if (p->removeActionOfType(SXExportAction::kOpenIn)) {
        // removeActionOfType tells whether there was something to remove, so a preset that never
        // had the action stays unmarked.
        p->mChanged = true;
    }
    if (mRunScript->isChecked()) {
        const QString script = mScriptLineEdit->text();
        SXExportOwner<SXExportAction> existing(p->findAction(SXExportAction::kScript));
        if (!existing || existing.get()->mData1 != script) p->setRunScript(true, script);
        // Set or edited here by the user: confirmed on this machine.
        if (mScriptEdited && !script.trimmed().isEmpty()) {
            // Confirming comes before showScriptStatus, which asks whether the script is confirmed
            // and would otherwise keep showing the hint. The flag is cleared so that later saves
            // do not confirm again until the next edit; a blank script leaves it set.
            SXExportMgr::confirmScript(script);
            mScriptEdited = false;
            showScriptStatus();
        }
    } else if (p->removeActionOfType(SXExportAction::kScript)) {
        p->mChanged = true;
    }
    // Differences in the enabled state and the style mark the rules as changed, not the
    // parameters.
    SXRenameRules* rules = p->generateSubfolderRules();
    if (rules->mEnabled != mGenerateSubfolders->isChecked()) {
        rules->mEnabled = mGenerateSubfolders->isChecked();
        rules->mChanged = true;
    }
    // Whether the section is open is stored without marking a change, as it does not affect the
    // export.
    rules->mExpanded = mDisclosureButton->isChecked();
    mRenameWidget->getRenameRules(rules);
    const QByteArray style = mRenameWidget->getStyleGuid();
    // The counterpart of loadParams: the id goes back to the parameters, while the change is noted
    // on the rules.
    if (p->mGenerateSubfoldersStyleGuid != style) {
        p->mGenerateSubfoldersStyleGuid = style;
        rules->mChanged = true;
    }
}

// Stops at the first problem, shows it and returns false. The folder is tested for "Other Folder"
// alone, as the other choices do not depend on a path picked here. A checked subfolder needs a
// real name, so ".." is refused just like a blank one.
bool SXExportLocationPane::validate() {
    // Returns false so that a check can show its message and leave in one statement.
    auto warn = [this](const QString& text) {
        TessolMessageBox::warning(messageParent(), tr("Export Warning"), text);
        return false;
    };
    if (mSaveToComboBox->currentIndex() == 1) {
        if (mDestination.isEmpty()) return warn(tr("Please set the export destination."));
        // isDir is false for a path that is missing and also for one that names a plain file.
        if (!QFileInfo(mDestination.toString()).isDir())
            return warn(
                tr("The export destination \"%1\" does not exist.").arg(mDestination.platformSpecificPath()));
    }
    if (mSubfolderBox->isChecked() && isEmptySubfolderName(mSubfolderName->text()))
        return warn(tr("Please set the subfolder."));
    return true;
}

// Loads a fresh parameter object set to the original's folder, so the defaults take the same path
// as a preset. The controls are silent during loadParams, which is why paramsChanged is emitted by
// hand afterwards.
void SXExportLocationPane::onReset() {
    rebuildRecentFolders();
    SXExportOwner<SXExportParams2> fresh(new SXExportParams2());
    fresh.get()->mDest = SXExportParams2::kDestSameFolder;
    loadParams(fresh.get());
    emit paramsChanged();
}

// An empty text blanks the label but does not hide it, so its row of fixed height stays and the
// controls below do not move.
void SXExportLocationPane::setEstimatedSpaceText(const QString& text) {
    if (!text.isEmpty()) mEstimatedSpace->setVisible(true);
    mEstimatedSpace->setText(text);
}

void SXExportLocationPane::setPaneEnabled(bool enabled) {
    setEnabled(enabled);
    mResetButton->setEnabled(enabled);
}

// ---------------------------------------------------------------- slots

void SXExportLocationPane::onSaveToChanged(int index) {
    // For a recent folder this has already moved the box to "Other Folder" and set the path, so
    // listeners of the signal below see the final choice.
    setSaveTo(index);
    emit paramsChanged();
}

// Asks for a folder until a writeable one is chosen or the dialog is cancelled. An accepted folder
// is set and announced first, and then added to the recent list.
void SXExportLocationPane::onChooseClicked() {
    for (;;) {
        QString start = mDestination.platformSpecificPath();
        // Without a destination the dialog opens in the folder last used for a quick export;
        // without settings it gets the empty path.
        if (mDestination.isEmpty())
            if (SXSettings* settings = SXSettings::sharedInstance()) start = settings->lastQuickExportDir();
        const QString chosen =
            TessolDialogSeam::getExistingDirectory(window(), tr("Choose the destination directory"), start);
        // An empty result means the dialog was cancelled; the old destination stays and no signal
        // is sent.
        if (chosen.isEmpty()) return;
        const VXQtPath folder(chosen, true);
        VXBookmarkManager::sharedInstance()->addEntitledPath(folder);
        if (!folder.isWriteable()) {
            TessolMessageBox::warning(
                messageParent(), SXHostConfig::sharedInstance()->displayName(),
                tr("You do not have write permissions for the chosen directory.  Please choose another."));
            // The refused folder was not stored, so the next round starts from the same place as
            // before.
            continue;
        }
        setDestinationPath(folder);
        emit paramsChanged();
        if (SXSettings* settings = SXSettings::sharedInstance()) {
            // A new folder goes to the front and the oldest ones drop off the end beyond
            // kMaxRecentFolders. A folder already in the list keeps its position.
            QList<VXQtPath> recent = settings->exportDlgMRUPaths();
            if (!recent.contains(folder)) recent.prepend(folder);
            while (recent.size() > kMaxRecentFolders)
                recent.removeLast();
            settings->setExportDlgMRUPaths(recent);
        }
        // Must follow setExportDlgMRUPaths, because the entries are read back from the settings.
        // The selection stays on one of the four fixed entries, which are not touched.
        rebuildRecentFolders();
        return;
    }
}

void SXExportLocationPane::onCollisionChanged(int) {
    emit paramsChanged();
}

// The name stays in the disabled field, so checking the box again brings it back.
void SXExportLocationPane::onSubfolderEnabled() {
    mSubfolderName->setEnabled(mSubfolderBox->isChecked());
    emit paramsChanged();
}

void SXExportLocationPane::onSubFolderChanged(const QString& text) {
    checkSubfolder(text);
    updateSubfolderExample();
    emit paramsChanged();
}

void SXExportLocationPane::onOpenInAppEnabled() {
    mApplicationComboBox->setEnabled(mOpenInApp->isChecked());
    emit paramsChanged();
}

// Checking the box counts as setting the script here, even if the text came with the preset. The
// flag is set before paramsChanged so that a saveParams called from that signal confirms the
// script. Unchecking hides the field but keeps its text.
void SXExportLocationPane::onRunScriptEnabled() {
    const bool on = mRunScript->isChecked();
    mScriptLineEdit->setVisible(on);
    mScriptLineEdit->setEnabled(on);
    if (on) mScriptEdited = true;
    showScriptStatus();
    emit paramsChanged();
}

void SXExportLocationPane::onShowInFinderEnabled() {
    emit paramsChanged();
}

void SXExportLocationPane::onCreateZipEnabled() {
    emit paramsChanged();
}

void SXExportLocationPane::onExternalEditorChanged(int index) {
    // The command is recognised by its text, which must match the string added in
    // fillApplications. A chosen application leads to a refilled list with it selected; a
    // cancelled choice goes back to the first entry, so the command does not stay selected. Both
    // set the index with signals blocked, so this slot is not entered again.
    if (mApplicationComboBox->itemText(index) == tr("Send to Other Application...")) {
        SXExternalEditor* editor = nullptr;
        SXExternalEditorMgr* mgr = SXExternalEditorMgr::instance();
        if (mgr && mgr->chooseApplication(&editor) && editor)
            fillApplications(editor->displayName);
        else
            mApplicationComboBox->setCurrentIndexAndBlockSignals(0);
    }
    emit paramsChanged();
}

// The flag has to be set before the signal, because a saveParams called from it decides by the
// flag whether to confirm the script.
void SXExportLocationPane::onScriptChanged(const QString&) {
    mScriptEdited = true;
    emit paramsChanged();
}

// Opening the section and switching it on are independent: an open but disabled section shows its
// settings greyed out.
void SXExportLocationPane::onGenerateSubfoldersExpanded() {
    mRenameWidgetHolder->setVisible(mDisclosureButton->isChecked());
    emit paramsChanged();
}

void SXExportLocationPane::onGenerateSubfolders() {
    mRenameWidgetHolder->setEnabled(mGenerateSubfolders->isChecked());
    emit paramsChanged();
}

void SXExportLocationPane::onSubfolderWidgetChanged() {
    emit paramsChanged();
}

#include "moc_sxexportlocationpane.cpp"
