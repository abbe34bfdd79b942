/*
 * Settles how photos are handed to another editor: which action to take, in which format, and into
 * which folders. The asker set up in installAsker picks one of three forms by kind, two of them
 * dialogs. Each form fills its defaults through prepareDefaults, which also notes folders that
 * cannot be written, and resolveSaveLocation then decides whether the user must choose another
 * folder. The caller's options are written only once the choice is settled, so a false return
 * leaves them as they were. Both dialogs run through runDialog, which can answer them without
 * showing them, using a runner and scripted choices kept for the whole process.
 */
#include "SXSendTo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "SXDocMgr.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// The function-local static is built on first use, so setting a runner does not depend on the
// order in which static objects are initialised. An empty runner means that dialogs take the
// normal path in runDialog.
SXSendTo::Runner& runner() {
    static SXSendTo::Runner r;
    return r;
}

// Maps a control's object name to the wanted value: an item's text for a combo box, "true" or
// anything else for a button.
QMap<QString, QString>& scriptedChoices() {
    static QMap<QString, QString> choices;
    return choices;
}

// Empty when there is no host configuration; the text is used as the title of the warning in
// resolveSaveLocation.
QString productName() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return config ? config->displayName() : QString();
}

// An empty path, a missing folder and a path naming a plain file all give false, so the answer of
// a cancelled folder question can be tested here too.
bool folderWritable(const VXQtPath& folder) {
    const QFileInfo info(folder.toString());
    return !folder.isEmpty() && info.isDir() && info.isWritable();
}

// Returns an empty string when the profile cannot be created; setUp leaves such names out of the
// color list. The name is taken into a QString before the profile is released, because the profile
// is owned here and must not outlive the call.
QString standardProfileName(uint32_t code) {
    VXColorProfileRef profile = nullptr;
    if (VXColorProfileCreateStandard(code, &profile) != kVXNoErr || !profile) return QString();
    const QString name = QString::fromStdString(VXColorProfileGetDisplayName(profile));
    VXColorProfileRelease(profile);
    return name;
}

// An entry without a location counts as neither. The extension is lowered first, so "PSD" and
// "psd" match alike.
bool isPsdOrRaw(const SXPhotoLocationEntry& e) {
    if (!e.location) return false;
    const QString ext = e.location->path().extension().toLower();
    return e.location->isRaw() || ext == QLatin1String("psd") || ext == QLatin1String("psb");
}

} // namespace

void SXSendTo::setRunner(Runner r) {
    runner() = std::move(r);
}

// Replaces the whole set, so choices from an earlier call that no dialog has used yet are lost
// rather than merged.
void SXSendTo::setChoices(const QMap<QString, QString>& choices) {
    scriptedChoices() = choices;
}

// Sets the controls of a dialog that will be answered without being shown. Errors are logged and
// the remaining choices still applied.
void SXSendTo::applyChoices(QDialog* dialog) {
    // Taking the choices empties the store, so they serve one dialog and cannot leak into the next
    // one.
    const QMap<QString, QString> choices = std::exchange(scriptedChoices(), {});
    // The map is walked in key order, not in the order the choices were added. With
    // "popupBitDepth" set to 16-bit and "popupFileFormat" set to JPEG, the depth is set first and
    // the format's handler then forces it back to 8-bit.
    for (auto it = choices.begin(); it != choices.end(); ++it) {
        if (auto* combo = dialog->findChild<QComboBox*>(it.key())) {
            // The text must match an item as displayed, so translated items need translated
            // choices. Setting the index in code emits currentIndexChanged when it changes but not
            // textActivated, so the file format handler follows and the color profile handler does
            // not.
            const int index = combo->findText(it.value());
            if (index >= 0)
                combo->setCurrentIndex(index);
            else
                VXLogWithParams(kVXLogError, "SXSendTo", kVXErrNotFound, "No item \"%s\" in %s",
                                it.value().toUtf8().constData(), it.key().toUtf8().constData());
        } else if (auto* button = dialog->findChild<QAbstractButton*>(it.key())) {
            // A click, so the dialog's own handlers follow the choice.
            const bool on = it.value() == QLatin1String("true");
            // Clicking only on a difference keeps a checkable button from being toggled away from
            // the wanted state. A disabled button is left alone, as a user could not press it
            // either.
            if (button->isChecked() != on && button->isEnabled()) button->click();
        } else {
            VXLogWithParams(kVXLogError, "SXSendTo", kVXErrNotFound, "No control %s in %s",
                            it.key().toUtf8().constData(), dialog->objectName().toUtf8().constData());
        }
    }
}

// Returns the dialog's result code by one of three routes: the runner's answer, an answer from the
// dialog seam, or a normal modal run. The order of the buttons matters: the first is taken as the
// default and the last as the escape button. The result code's meaning belongs to the dialog, as
// the add-as-layer form uses 1 and 2 for different choices.
int SXSendTo::runDialog(QDialog* dialog, const QString& text, const QList<QAbstractButton*>& buttons) {
    // The runner comes first and gets the dialog as it stands; scripted choices are neither
    // applied nor used up on this route.
    if (runner()) return runner()(dialog);
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing()) {
        // Choices go in before the question is answered, since the click below may close the
        // dialog and its handlers read the controls.
        applyChoices(dialog);
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = dialog->windowTitle();
        request.text = text;
        for (QAbstractButton* b : buttons)
            request.customButtons << b->text();
        request.customDefault = 0;
        // With the buttons New Photo, Add as Layer and Cancel this gives 2, the index of Cancel.
        request.customEscape = int(buttons.size()) - 1;
        const int answer = TessolDialogSeam::answer(request);
        // A button named by its text answers with its index; a plain accept
        // (QDialog::Accepted) is the dialog's own default button, so the
        // choice it stands for is made as a click on it would make it.
        int index = -1;
        if (TessolDialogSeam::isCustomButtonAnswer(answer))
            index = answer - TessolDialogSeam::kCustomButtonAnswerBase;
        else if (answer == QDialog::Accepted)
            index = request.customDefault;
        // Set before the click so that a handler which does not close the dialog leaves a
        // rejection behind. A handler calling done or accept overwrites it. An answer that maps to
        // no button ends as a rejection as well.
        dialog->setResult(QDialog::Rejected);
        if (index >= 0 && index < buttons.size()) buttons[index]->click();
        // A click that leaves the dialog open (a folder question answered
        // with nothing) ends it here: nobody is there to try again.
        return dialog->result();
    }
    return dialog->exec();
}

// Gathers two separate facts in one pass, so it does not stop at the first hit. The return value
// concerns the files, while problemPath takes the first photo whose folder cannot be written. A
// locked file in a writable folder gives true with no problemPath, and a writable file in a locked
// folder gives false with problemPath set.
bool SXSendTo::anyPhotoUnwritable(const QList<SXPhotoLocationEntry>& list) {
    bool unwritable = false;
    for (const SXPhotoLocationEntry& e : list) {
        // Entries without a location have no path to test and do not affect either result.
        if (!e.location) continue;
        const VXQtPath path = e.location->path();
        if (!path.isWriteable()) unwritable = true;
        if (problemPath.isEmpty() && !folderWritable(path.pathOnly())) problemPath = path;
    }
    return unwritable;
}

// Fills the suggested values and the state resolveSaveLocation relies on (photos, sourceFolder,
// problemPath, docsOpen), so it has to run before that method. An empty list or a null outcome
// leaves everything untouched.
void SXSendTo::prepareDefaults(const QList<SXPhotoLocationEntry>& list, const QString& targetID,
                               const SXDocEditOptions& options, SXSendToDefaults* outcome) {
    if (list.isEmpty() || !outcome) return;
    photos = list;
    // Action 0 edits a copy, 1 edits the original and 2 adds the photo as a layer. The same
    // numbers serve as button ids in the "Edit In" dialog.
    outcome->action = 0;
    outcome->fileFormat = options.fileFormat;
    outcome->colorProfile = options.colorProfile;
    outcome->bitDepth = options.bitDepth;
    outcome->layeredTarget = false;
    // This target overrides the caller's format, profile and depth, so it must come after the
    // values are copied from the options. The profile set here also keeps the fallback further
    // down from applying.
    if (targetID == VXQtStringFromCF(kVXKMFPluginIDStratix)) {
        outcome->colorProfile = QString::fromLatin1(kVXColorProfileDisplayNameAdobeRGB1998);
        outcome->bitDepth = 16;
        outcome->fileFormat = 4;
        outcome->layeredTarget = true;
    }
    sourceFolder = VXQtPath();
    outcome->somePhotoUnwritable = anyPhotoUnwritable(list);
    // The folder comes from the first photo alone: with photos in A and B, it is A. It stays empty
    // as soon as one photo in the list is unwritable.
    if (!outcome->somePhotoUnwritable && list.first().location)
        sourceFolder = VXQtPath(list.first().location->path().pathOnly().toString(), true);
    // A profile is looked up only when neither the options nor the target named one: first the
    // sRGB name from the settings, then the name of the standard sRGB profile. It can still end up
    // empty if that profile cannot be created.
    if (outcome->colorProfile.isEmpty()) {
        SXSettings* settings = SXSettings::sharedInstance();
        outcome->colorProfile = settings && !settings->sRGBDisplayName().isEmpty()
                                    ? settings->sRGBDisplayName()
                                    : standardProfileName(kVXColorProfileSRGB);
    }
    docsOpen = SXDocMgr::instance()->docCount() > 0;
}

// Decides whether the action can go ahead, asking for a folder only when a copy has to be saved
// where writing is not possible. Returns false when no usable folder was chosen, with copyFolder
// and sourceFolder unchanged, so the caller may try again with another action.
bool SXSendTo::resolveSaveLocation(int32_t action) {
    if (problemPath.isEmpty() && !syncPreviewSeen) {
        // Nothing stands in the way, so the folders from prepareDefaults stay. A layer goes into
        // an open document and carries no source folder.
        if (action == 2) sourceFolder = VXQtPath();
        return true;
    }
    // Editing the original makes no copy, so an unwritable folder needs no replacement.
    if (action == 1) return true;
    // A layer needs no folder when there is a document to take it. With none open, action 2 falls
    // through and asks for a folder as a copy would.
    if (action == 2 && docsOpen) {
        sourceFolder = VXQtPath();
        return true;
    }
    if (syncPreviewSeen) {
        if (action == 2) sourceFolder = VXQtPath();
        return true;
    }
    QString folder;
    // Here the question itself is the request for permission, so it starts at the blocked photo's
    // path. On the other branch the user is first told why another place is needed.
    if (needsSandboxGrant) {
        folder = TessolDialogSeam::getExistingDirectory(
            parent, QObject::tr("Give permission to create a copy in the current directory"),
            problemPath.toString());
    } else {
        TessolMessageBox::warning(
            parent, productName(),
            QObject::tr("You do not have write permissions for the chosen photos.  Please "
                        "choose an alternate place to save the photos."),
            QMessageBox::Ok);
        folder = TessolDialogSeam::getExistingDirectory(
            parent, QObject::tr("Choose an alternate place to save the photos"), QString());
    }
    const VXQtPath chosen(folder, true);
    // Cancelling gives an empty folder. A chosen folder is tested as well, since the user may pick
    // another one that cannot be written.
    if (!folder.isEmpty() && folderWritable(chosen)) {
        copyFolder = chosen;
        sourceFolder = chosen;
        return true;
    }
    return false;
}

void SXSendTo::applyFolders(SXDocEditOptions& options) const {
    options.copyFolder = copyFolder;
    options.sourceFolder = sourceFolder;
}

// The form without a window of its own: it accepts the defaults, and the user sees something only
// if a save folder is needed. The action is always 0 here, as prepareDefaults sets it.
bool SXSendTo::confirm(const QList<SXPhotoLocationEntry>& list, const QString& targetID,
                       SXDocEditOptions& options) {
    if (list.isEmpty()) return false;
    SXSendToDefaults outcome;
    prepareDefaults(list, targetID, options, &outcome);
    // Checked before the options are touched, so a cancelled folder question changes nothing for
    // the caller.
    if (!resolveSaveLocation(outcome.action)) return false;
    options.action = outcome.action;
    options.fileFormat = outcome.fileFormat;
    options.colorProfile = outcome.colorProfile;
    options.bitDepth = outcome.bitDepth;
    options.layeredTarget = outcome.layeredTarget;
    applyFolders(options);
    return true;
}

// The stored function keeps the bare docs pointer, so it must not be called after docs is gone.
// Each request gets a fresh form on the stack, which means that no folder or choice carries over
// to the next request.
void SXSendTo::installAsker(SXDocMgr* docs) {
    docs->setEditOptionsAsker([docs](SXOpenInfo& request, SXDocEditOptions& options, int kind) {
        QWidget* parent = docs->window() ? docs->window()->activeWindow() : nullptr;
        switch (kind) {
        case SXDocMgr::kAskEditIn: {
            SXSendToExternalAppDlg dialog(parent);
            return dialog.ask(request.photos, SXDocMgr::targetDisplayName(request), options);
        }
        case SXDocMgr::kAskAddAsLayer: {
            SXSendToAddAsLayerDlg dialog(parent);
            return dialog.ask(request.photos, request.pluginID, docs->docCount() > 0, options);
        }
        // Kinds other than the two above are settled from the defaults without a dialog.
        default: {
            SXSendTo form(parent);
            return form.confirm(request.photos, request.pluginID, options);
        }
        }
    });
}

// --- Add as layer ---------------------------------------------------------------------

SXSendToAddAsLayerDlg::SXSendToAddAsLayerDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), SXSendTo(parent) {
    setObjectName(QStringLiteral("SXSendToAddAsLayerDlg"));
    resize(406, 92);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(layout->contentsMargins().left(), layout->contentsMargins().top(),
                               layout->contentsMargins().right(), 8);
    label =
        new QLabel(tr("You have a file open in Stratix already. Do you want to add \n this photo as a layer, "
                      "or open it as a new photo?"),
                   this);
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);
    auto* widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    auto* row = new QHBoxLayout(widget);
    row->setObjectName(QStringLiteral("horizontalLayout_4"));
    row->setContentsMargins(2, 2, 2, 2);
    row->addStretch();
    // Two standard buttons are created for their place in the box and then given new texts, so the
    // one built as Cancel is really "Add as Layer". The real Cancel is added further down.
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, widget);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    row->addWidget(buttonBox);
    layout->addWidget(widget);
    setWindowTitle(QString());
    QPushButton* newPhoto = buttonBox->button(QDialogButtonBox::Ok);
    QPushButton* addAsLayer = buttonBox->button(QDialogButtonBox::Cancel);
    newPhoto->setText(tr("New Photo"));
    addAsLayer->setText(tr("Add as Layer"));
    QPushButton* cancel = buttonBox->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    // The clicks are connected one by one and the box's accepted and rejected signals are left
    // unused. Otherwise "Add as Layer", which holds the Cancel role, would count as a rejection.
    connect(newPhoto, &QPushButton::clicked, this, &SXSendToAddAsLayerDlg::onNewPhotoButtonClicked);
    connect(addAsLayer, &QPushButton::clicked, this, &SXSendToAddAsLayerDlg::onAddAsLayerButtonClicked);
    connect(cancel, &QPushButton::clicked, this, &SXSendToAddAsLayerDlg::onCancelButtonClicked);
}

// Result 1 stands for a layer and 2 for a new photo; 0 covers both Cancel and a folder question
// left unanswered.
bool SXSendToAddAsLayerDlg::ask(const QList<SXPhotoLocationEntry>& list, const QString& targetID,
                                bool documentsOpen, SXDocEditOptions& options) {
    if (!documentsOpen)
        label->setText(tr("Do you want to add this photo as a layer, or open it as a new photo?"));
    SXSendToDefaults outcome;
    prepareDefaults(list, targetID, options, &outcome);
    // Has to follow prepareDefaults, which sets docsOpen from the document manager; the caller's
    // value is the one resolveSaveLocation should use.
    docsOpen = documentsOpen;
    mChosenAction = outcome.action;
    // New Photo must be first and Cancel last, because runDialog takes them as default and escape.
    // The loop appends what the box holds beyond the two standard buttons.
    QList<QAbstractButton*> buttons = {buttonBox->button(QDialogButtonBox::Ok),
                                       buttonBox->button(QDialogButtonBox::Cancel)};
    for (QAbstractButton* b : buttonBox->buttons())
        if (!buttons.contains(b)) buttons << b;
    // The click handlers have already run resolveSaveLocation and set mChosenAction by the time
    // this returns.
    const int result = runDialog(this, label->text(), buttons);
    if (result != 1 && result != 2) return false;
    options.action = mChosenAction;
    options.colorProfile = outcome.colorProfile;
    options.fileFormat = outcome.fileFormat;
    options.bitDepth = outcome.bitDepth;
    options.layeredTarget = outcome.layeredTarget;
    applyFolders(options);
    return true;
}

void SXSendToAddAsLayerDlg::onAddAsLayerButtonClicked() {
    // Stored before the folder is resolved; if that fails, the dialog ends with 0 and ask never
    // reads the value.
    mChosenAction = 2;
    done(resolveSaveLocation(2) ? 1 : 0);
}

// mChosenAction still holds the default from ask, which is 0, so a new photo is opened as a copy.
void SXSendToAddAsLayerDlg::onNewPhotoButtonClicked() {
    done(resolveSaveLocation(mChosenAction) ? 2 : 0);
}

void SXSendToAddAsLayerDlg::onCancelButtonClicked() {
    done(0);
}

// --- "Edit In" ------------------------------------------------------------------------

SXSendToExternalAppDlg::SXSendToExternalAppDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      SXSendTo(parent) {
    setObjectName(QStringLiteral("SXSendToExternalAppDlg"));
    resize(464, 324);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("docOptionsLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(layout->contentsMargins().left(), layout->contentsMargins().top(),
                               layout->contentsMargins().right(), 8);
    // The object names are more than labels: connectSlotsByName finds the slots through them, and
    // scripted choices find their controls. Renaming one breaks both without a compile error.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };

    groupBox = new QGroupBox(tr("What to Edit"), this);
    named(groupBox, "groupBox");
    groupBox->setMinimumSize(400, 100);
    auto* what = new QVBoxLayout(groupBox);
    radioEditACopy = new QRadioButton(tr("Edit a Copy with Settings Applied"), groupBox);
    named(radioEditACopy, "radioEditACopy");
    labelEditACopy = new QLabel(tr("Applies any settings and edits to a copy of the photo."), groupBox);
    named(labelEditACopy, "labelEditACopy");
    radioEditOriginal = new QRadioButton(tr("Edit Original"), groupBox);
    named(radioEditOriginal, "radioEditOriginal");
    labelEditOriginal =
        new QLabel(tr("Edit the original photo.  All setting and edits will be reset."), groupBox);
    named(labelEditOriginal, "labelEditOriginal");
    for (QLabel* l : {labelEditACopy, labelEditOriginal}) {
        l->setWordWrap(true);
        l->setIndent(20);
    }
    what->addWidget(radioEditACopy);
    what->addWidget(labelEditACopy);
    what->addWidget(radioEditOriginal);
    what->addWidget(labelEditOriginal);
    layout->addWidget(groupBox);
    btnGroupEdit = new QButtonGroup(this);
    btnGroupEdit->setObjectName(QStringLiteral("btnGroupEdit"));

    auto* disclosure = new QHBoxLayout();
    copyOptionsButton = new QToolButton(this);
    named(copyOptionsButton, "copyOptionsButton");
    // Checkable, so that its checked state is the expanded state; it is stored in the settings by
    // collect.
    copyOptionsButton->setCheckable(true);
    copyOptionsButton->setFixedSize(16, 16);
    copyOptionsButton->setArrowType(Qt::RightArrow);
    copyOptionsButton->setAutoRaise(true);
    copyOptionsLabel = new QLabel(tr("Copy Options"), this);
    named(copyOptionsLabel, "copyOptionsLabel");
    disclosure->addWidget(copyOptionsButton);
    disclosure->addWidget(copyOptionsLabel);
    disclosure->addStretch();
    layout->addSpacing(8);
    layout->addLayout(disclosure);

    groupBoxCopyOptions = new QGroupBox(QString(), this);
    named(groupBoxCopyOptions, "groupBoxCopyOptions");
    auto* form = new QFormLayout(groupBoxCopyOptions);
    form->setObjectName(QStringLiteral("formLayout"));
    popupFileFormat = new QComboBox(groupBoxCopyOptions);
    named(popupFileFormat, "popupFileFormat");
    popupColorspace = new QComboBox(groupBoxCopyOptions);
    named(popupColorspace, "popupColorspace");
    popupBitDepth = new QComboBox(groupBoxCopyOptions);
    named(popupBitDepth, "popupBitDepth");
    popupBitDepth->setFixedWidth(75);
    editTextResolution = new QLineEdit(groupBoxCopyOptions);
    named(editTextResolution, "editTextResolution");
    editTextResolution->setFixedWidth(50);
    // Digits only: a locale's group separator would make "1,000" unreadable.
    editTextResolution->setValidator(new QIntValidator(1, 10000, editTextResolution));
    popupResolution = new QComboBox(groupBoxCopyOptions);
    named(popupResolution, "popupResolution");
    auto* fileFormatLabel = new QLabel(tr("File Format"), groupBoxCopyOptions);
    named(fileFormatLabel, "labelFileFormat");
    auto* colorLabel = new QLabel(tr("Color Space"), groupBoxCopyOptions);
    named(colorLabel, "labelColorSpace");
    auto* depthLabel = new QLabel(tr("Bit Depth"), groupBoxCopyOptions);
    named(depthLabel, "labelBitDepth");
    auto* resolutionLabel = new QLabel(tr("Resolution"), groupBoxCopyOptions);
    named(resolutionLabel, "labelResolution");
    form->addRow(fileFormatLabel, popupFileFormat);
    form->addRow(colorLabel, popupColorspace);
    auto* third = new QHBoxLayout();
    third->addWidget(popupBitDepth);
    third->addSpacing(12);
    third->addWidget(resolutionLabel);
    third->addWidget(editTextResolution);
    third->addWidget(popupResolution);
    third->addStretch();
    form->addRow(depthLabel, third);
    layout->addWidget(groupBoxCopyOptions);

    dontAskAgainCheckBox = new QCheckBox(tr("Don't ask me again"), this);
    named(dontAskAgainCheckBox, "dontAskAgainCheckBox");
    layout->addSpacing(8);
    layout->addWidget(dontAskAgainCheckBox);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    named(buttonBox, "buttonBox");
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Edit"));
    layout->addWidget(buttonBox);
    setWindowTitle(QStringLiteral("Dialog"));

    if (SXHostConfig::sharedInstance() && SXHostConfig::sharedInstance()->isEffectsProduct()) {
        radioEditACopy->setText(tr("Edit a Copy"));
        labelEditACopy->hide();
        labelEditOriginal->hide();
        groupBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        groupBox->setMinimumHeight(50);
    }
    // The form's slots are connected by object name, as a designer form's are.
    QMetaObject::connectSlotsByName(this);
}

// Fills the controls from the options and the state of the photos. It expects ask to have stored
// the photos already, and does nothing when there are none.
void SXSendToExternalAppDlg::setUp(const QString& programName, const SXDocEditOptions& options) {
    if (photos.isEmpty()) return;
    SXSendToDefaults outcome;
    prepareDefaults(photos, QString(), options, &outcome);
    setWindowTitle(tr("Edit In ") + programName);
    // The unique connection keeps a repeated setUp from making the slot run twice for one signal.
    connect(copyOptionsButton, &QToolButton::toggled, this, &SXSendToExternalAppDlg::onCopyOptionsExpanded,
            Qt::UniqueConnection);
    // The ids are the action numbers, so collect can take checkedId as the action directly.
    btnGroupEdit->addButton(radioEditACopy, 0);
    bool rawOrPsd = false;
    for (const SXPhotoLocationEntry& e : photos)
        rawOrPsd = rawOrPsd || isPsdOrRaw(e);
    if (options.noEditOriginal && rawOrPsd) {
        // Added without an id, the button gets a negative one from Qt. Looking up button 1 then
        // gives null, which is why the lookups below test for it, and action 1 cannot be chosen.
        btnGroupEdit->addButton(radioEditOriginal);
        radioEditOriginal->setEnabled(false);
        labelEditOriginal->setEnabled(false);
    } else {
        btnGroupEdit->addButton(radioEditOriginal, 1);
    }
    if (outcome.somePhotoUnwritable) {
        // The original cannot be written: a copy is the only choice.
        if (QAbstractButton* original = btnGroupEdit->button(1)) original->setEnabled(false);
        labelEditOriginal->setStyleSheet(QStringLiteral("QLabel { color: rgb(128,128,128); }"));
    }
    if (QAbstractButton* checked = btnGroupEdit->button(outcome.action)) checked->setChecked(true);
    // The copy options apply to a copy only, so they are greyed out for other actions.
    groupBoxCopyOptions->setEnabled(outcome.action == 0);

    popupBitDepth->clear();
    popupBitDepth->addItem(tr("8-bit"), 8);
    popupBitDepth->addItem(tr("16-bit"), 16);
    // A depth not in the list gives -1 from findData, which qMax turns into the first entry: 32
    // would show as 8-bit.
    popupBitDepth->setCurrentIndex(qMax(0, popupBitDepth->findData(outcome.bitDepth)));
    popupResolution->clear();
    popupResolution->addItem(tr("pixels/inch"), 1);
    popupResolution->addItem(tr("pixels/cm"), 2);
    popupResolution->setCurrentIndex(qMax(0, popupResolution->findData(options.resolutionUnit)));
    editTextResolution->setText(QString::number(options.resolution));

    popupColorspace->clear();
    QStringList profiles;
    // Profiles that cannot be created are left out and equal names are listed once. The default
    // profile is added afterwards if it is not one of the standard ones.
    for (uint32_t code : {kVXColorProfileSRGB, kVXColorProfileAdobeRGB, kVXColorProfileProPhoto}) {
        const QString name = standardProfileName(code);
        if (!name.isEmpty() && !profiles.contains(name)) profiles << name;
    }
    if (!outcome.colorProfile.isEmpty() && !profiles.contains(outcome.colorProfile))
        profiles << outcome.colorProfile;
    for (const QString& name : profiles)
        popupColorspace->addItem(name, name);
    popupColorspace->setCurrentIndex(qMax(0, popupColorspace->findData(outcome.colorProfile)));
    // The separator and the import entry must stay the last two items, as on_colorProfileChanged
    // works out its insert position from them. The import entry's empty data sets it apart from
    // real profiles.
    popupColorspace->insertSeparator(popupColorspace->count());
    popupColorspace->addItem(tr("Import Color Profile..."), QString());
    connect(popupColorspace, &QComboBox::textActivated, this, &SXSendToExternalAppDlg::on_colorProfileChanged,
            Qt::UniqueConnection);

    // Clearing and filling the list changes the current index several times. Signals are held back
    // so the handler does not react to a half-filled list, and it is called once by hand at the
    // end.
    popupFileFormat->blockSignals(true);
    popupFileFormat->clear();
    popupFileFormat->addItem(tr("Photoshop (Supports Layers)"), 0);
    popupFileFormat->addItem(tr("TIFF (No Layers)"), 1);
    popupFileFormat->addItem(tr("JPEG (No Layers)"), 2);
    // Maps the option's format to the list: 2 is JPEG, 3 is TIFF, and any other value shows as
    // Photoshop. collect turns these back into 2, 3 and 4, so an unlisted value comes back as 4.
    const int formatData = outcome.fileFormat == 2 ? 2 : outcome.fileFormat == 3 ? 1 : 0;
    popupFileFormat->setCurrentIndex(popupFileFormat->findData(formatData));
    popupFileFormat->blockSignals(false);
    // Runs after the bit depths are filled because it looks up the 8-bit entry. A JPEG default
    // with 16 bits therefore opens with 8-bit selected and locked.
    on_popupFileFormat_currentIndexChanged(popupFileFormat->currentIndex());

    SXSettings* settings = SXSettings::sharedInstance();
    const bool showOptions = settings ? settings->showDocEditOptions() : true;
    if (showOptions) {
        dontAskAgainCheckBox->setChecked(false);
        dontAskAgainCheckBox->show();
    } else if (!options.hideDontAskBox) {
        dontAskAgainCheckBox->setChecked(true);
        dontAskAgainCheckBox->show();
    } else {
        dontAskAgainCheckBox->hide();
    }
}

// Acceptance comes through on_buttonBox_accepted, so a folder has been settled by the time the
// options are written.
bool SXSendToExternalAppDlg::ask(const QList<SXPhotoLocationEntry>& list, const QString& programName,
                                 SXDocEditOptions& options) {
    photos = list;
    setUp(programName, options);
    // Also done here, and not just in showEvent, because a dialog answered without being shown
    // gets no show event.
    restoreExpanded();
    const QList<QAbstractButton*> buttons = {buttonBox->button(QDialogButtonBox::Ok),
                                             buttonBox->button(QDialogButtonBox::Cancel)};
    if (runDialog(this, windowTitle(), buttons) != QDialog::Accepted) return false;
    applyFolders(options);
    collect(options);
    return true;
}

// Reads the controls into the options and stores the two dialog settings. It runs after acceptance
// only, so cancelling does not change the stored settings.
void SXSendToExternalAppDlg::collect(SXDocEditOptions& options) const {
    const int format = popupFileFormat->currentData().toInt();
    options.fileFormat = format == 1 ? 3 : format == 2 ? 2 : 4;
    options.action = btnGroupEdit->checkedId();
    options.bitDepth = popupBitDepth->currentData().toInt();
    options.resolutionUnit = popupResolution->currentData().toInt();
    bool ok = false;
    const int resolution = editTextResolution->text().toInt(&ok);
    // The validator guards typing but lets unfinished input such as an empty field stand. In that
    // case the resolution already in the options is kept.
    if (ok && resolution >= 1 && resolution <= 10000) options.resolution = resolution;
    options.colorProfile = popupColorspace->currentData().toString();
    if (SXSettings* settings = SXSettings::sharedInstance()) {
        settings->setShowDocEditOptions(!dontAskAgainCheckBox->isChecked());
        settings->setDocEditColorOptionsExpanded(copyOptionsButton->isChecked());
    }
}

// Without settings the section starts collapsed.
void SXSendToExternalAppDlg::restoreExpanded() {
    SXSettings* settings = SXSettings::sharedInstance();
    const bool expanded = settings && settings->docEditColorOptionsExpanded();
    copyOptionsButton->setChecked(expanded);
    // Called directly because setChecked emits toggled only when the state changes. A button that
    // is already unchecked would otherwise leave the section visible.
    onCopyOptionsExpanded(expanded);
}

void SXSendToExternalAppDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    restoreExpanded();
}

void SXSendToExternalAppDlg::onCopyOptionsExpanded(bool expanded) {
    copyOptionsButton->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    // isHidden is used rather than isVisible, which is false for every child while the dialog
    // itself is not on screen.
    if (expanded && groupBoxCopyOptions->isHidden())
        groupBoxCopyOptions->show();
    else if (!expanded && !groupBoxCopyOptions->isHidden())
        groupBoxCopyOptions->hide();
    adjustSize();
}

// Follows the radio buttons by their ids: a copy enables the options and the original disables
// them. The format handler runs again so the bit depth lock still matches the chosen format.
void SXSendToExternalAppDlg::on_btnGroupEdit_buttonClicked(int id) {
    if (id == 0) groupBoxCopyOptions->setEnabled(true);
    if (id == 1) groupBoxCopyOptions->setEnabled(false);
    on_popupFileFormat_currentIndexChanged(popupFileFormat->currentIndex());
}

void SXSendToExternalAppDlg::on_popupFileFormat_currentIndexChanged(int) {
    if (popupFileFormat->currentData().toInt() == 2) {
        // JPEG holds 8 bits per channel only.
        popupBitDepth->setCurrentIndex(popupBitDepth->findData(8));
        popupBitDepth->setEnabled(false);
    } else {
        // The depth stays at 8-bit after leaving JPEG; the earlier choice is not restored.
        popupBitDepth->setEnabled(true);
    }
}

// Handles the import entry by asking for a profile file and listing the profile under its display
// name. That name, not the file path, is what collect later puts into the options.
void SXSendToExternalAppDlg::on_colorProfileChanged(const QString& text) {
    if (popupColorspace->currentData().toString().isEmpty() && text == tr("Import Color Profile...")) {
        const QString file =
            TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing()
                ? TessolDialogSeam::getSaveFileName(this, tr("Import Color Profile"), QString(),
                                                    tr("Color Profiles (*.icc *.icm)"), nullptr)
                : QFileDialog::getOpenFileName(this, tr("Import Color Profile"), QString(),
                                               tr("Color Profiles (*.icc *.icm)"));
        VXColorProfileRef profile = nullptr;
        QString name;
        if (!file.isEmpty() &&
            VXColorProfileCreateFromDisk(QFile::encodeName(file).constData(), &profile) == 0 && profile) {
            name = QString::fromStdString(VXColorProfileGetDisplayName(profile));
            VXColorProfileRelease(profile);
        } else if (!file.isEmpty()) {
            TessolMessageBox::warning(this, tr("Import Color Profile"),
                                      tr("\"%1\" is not a color profile that can be read.").arg(file));
        }
        // A profile already listed is selected again instead of being added twice.
        int index = name.isEmpty() ? -1 : popupColorspace->findData(name);
        if (!name.isEmpty() && index < 0) {
            // The position of the separator, so the new name lands above it. With three profiles
            // the separator is at 3, the import entry at 4 and the count is 5, which gives 3.
            index = qMax(0, popupColorspace->count() - 2);
            popupColorspace->insertItem(index, name, name);
        }
        // After a cancelled or failed import the first entry is selected. Leaving the import entry
        // current would make collect return an empty profile name.
        popupColorspace->setCurrentIndex(index >= 0 ? index : 0);
        return;
    }
    const int index = popupColorspace->findText(text);
    if (index >= 0) popupColorspace->setCurrentIndex(index);
}

void SXSendToExternalAppDlg::on_buttonBox_accepted() {
    // When no folder is settled the dialog stays open, so the user can choose again, for example
    // editing the original, which needs no folder.
    if (resolveSaveLocation(btnGroupEdit->checkedId())) accept();
}

void SXSendToExternalAppDlg::on_buttonBox_rejected() {
    reject();
}

#include "moc_SXSendTo.cpp"
