/*
 * Runs a modal dialog that edits a single name. The constructor builds the field and buttons and
 * takes a snapshot of the names already stored; checkName judges a text against that snapshot, and
 * acceptName is the one place that writes a name into the preset. Save, Return and the responder
 * loop in exec go through acceptName, and a refusal shows a message and leaves the question open.
 * The result code comes from done(), or directly from exec when a responder answers.
 */
#include "sxexportpresetnamedlg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/VXTheme.h"

SXExportPresetNameDlg::SXExportPresetNameDlg(QWidget* parent, SXExportParams2* preset)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), mPreset(preset) {
    setObjectName(QStringLiteral("SXExportPresetNameDlg"));
    setModal(true);
    resize(396, 94);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(2);
    outer->setContentsMargins(10, 4, 10, 4);
    auto* presetWidget = new QWidget(this);
    presetWidget->setObjectName(QStringLiteral("presetWidget"));
    auto* row = new QHBoxLayout(presetWidget);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new TessolLabel(tr("Preset Name"), presetWidget);
    label->setObjectName(QStringLiteral("mLabel"));
    mPresetName = new TessolLineEdit(presetWidget);
    mPresetName->setObjectName(QStringLiteral("mPresetName"));
    // The field takes far more than kMaxNameLength, so a name that is too long is reported by
    // checkName instead of being cut at 64 characters without a word.
    mPresetName->setMaxLength(1024);
    row->addWidget(label);
    row->addWidget(mPresetName);
    outer->addWidget(presetWidget);
    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("widget"));
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(2, 2, 2, 2);
    buttonRow->addStretch(1);
    mCancel = new TessolButton(tr("Cancel"), buttons);
    mCancel->setObjectName(QStringLiteral("mCancel"));
    mCancel->setFixedWidth(70);
    mCancel->setAutoDefault(false);
    mSave = new TessolButton(tr("Save"), buttons);
    mSave->setObjectName(QStringLiteral("mSave"));
    mSave->setFixedWidth(70);
    mSave->setDefault(true);
    buttonRow->addWidget(mCancel);
    buttonRow->addWidget(mSave);
    outer->addWidget(buttons);

    setStyleSheet(QStringLiteral("SXExportPresetNameDlg { background-color: %1; }")
                      .arg(VXTheme::toString(VXTheme::BACKGROUND_COLOR)));
    setWindowTitle(tr("Save Preset"));
    // The * also matches an empty text, so the field can be cleared while typing; checkName
    // refuses the empty name later.
    mValidator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^\\/\\?\\\\\\:\\*\\|\\<\\>\"]*")), this);
    mPresetName->setValidator(mValidator);
    connect(mSave, &QPushButton::clicked, this, &SXExportPresetNameDlg::createButtonClickedSlot);
    connect(mCancel, &QPushButton::clicked, this, &SXExportPresetNameDlg::cancelButtonClickedSlot);
    connect(mPresetName, &QLineEdit::returnPressed, this, &SXExportPresetNameDlg::returnKeyPressedSlot);

    mOpeningName = preset ? preset->mName : QString();
    mPresetName->setText(mOpeningName);
    std::vector<SXExportOwner<SXExportParams2>> stored;
    // Read once per dialog. Without a manager, or when it returns an error, the list stays empty
    // and no name counts as taken.
    if (SXExportMgr* mgr = SXExportMgr::instance(); mgr && mgr->getExportPresets(&stored) == kVXNoErr)
        for (const auto& p : stored)
            mExistingNames << p.get()->mName;
}

// Judges the trimmed text and returns the first problem found, so the order of the tests decides
// which message appears.
QString SXExportPresetNameDlg::checkName(const QString& typed) const {
    const QString name = typed.trimmed();
    if (name.isEmpty()) return tr("Please enter a preset name.");
    // The validator keeps these out of the field; an answer given another
    // way is held to the same rule.
    int pos = 0;
    // validate() takes its text by non-const reference, so it gets a copy and the name under test
    // stays as it is.
    QString copy = name;
    if (mValidator->validate(copy, pos) != QValidator::Acceptable)
        return tr("A preset name cannot contain any of these characters: / ? \\ : * | < > \"");
    // Must come before the length and duplicate tests: a stored preset finds its own name in
    // mExistingNames and would otherwise be refused when the name is left alone.
    if (name == mOpeningName) return QString();
    if (name.size() > kMaxNameLength) return tr("The preset name must be less than 65 characters.");
    for (const QString& existing : mExistingNames)
        if (existing.compare(name, Qt::CaseInsensitive) == 0)
            return tr("This preset name is already in use.");
    return QString();
}

// Overwrites *problem on every call, with an empty string on success, so the pointer must be
// valid. The preset is touched only after the check has passed.
bool SXExportPresetNameDlg::acceptName(const QString& typed, QString* problem) {
    *problem = checkName(typed);
    if (!problem->isEmpty()) return false;
    const QString name = typed.trimmed();
    // The dialog also works without a preset. An unchanged name writes nothing, so mChanged is not
    // raised for it.
    if (mPreset && name != mOpeningName && name != mPreset->mName) {
        mPreset->mName = name;
        mPreset->mChanged = true;
    }
    return true;
}

int SXExportPresetNameDlg::exec() {
    if (!TessolDialogSeam::usesValueResponder()) return QDialog::exec();
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("preset-name");
    request.title = windowTitle();
    request.text = tr("Preset Name");
    request.initial = mOpeningName;
    // Runs until an answer passes or askValue returns false. Each refusal raises attempt and
    // passes the problem text along with the next request.
    for (;;) {
        QVariant value;
        if (!TessolDialogSeam::askValue(request, &value)) return kCancelled;
        QString problem;
        if (acceptName(value.toString(), &problem)) return kAccepted;
        request.attempt++;
        request.error = problem;
        TessolMessageBox::critical(SXExportMgr::mainWindow(), tr("Save Preset"), problem);
    }
}

void SXExportPresetNameDlg::returnKeyPressedSlot() {
    createButtonClickedSlot(false);
}

void SXExportPresetNameDlg::createButtonClickedSlot(bool) {
    QString problem;
    if (!acceptName(mPresetName->displayText(), &problem)) {
        TessolMessageBox::critical(SXExportMgr::mainWindow(), tr("Save Preset"), problem);
        return;
    }
    done(kAccepted);
}

void SXExportPresetNameDlg::cancelButtonClickedSlot(bool) {
    done(kCancelled);
}

void SXExportPresetNameDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        done(kCancelled);
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog's own reject() ends with 0, which is kAccepted here, so without this override closing
// the window would look like an accepted name.
void SXExportPresetNameDlg::reject() {
    done(kCancelled);
}

void SXExportPresetNameDlg::hideEvent(QHideEvent* event) {
    // Hands the focus back to the window that holds the parent; a dialog without a parent has none
    // to activate.
    if (parentWidget()) parentWidget()->window()->activateWindow();
    QDialog::hideEvent(event);
}

#include "moc_sxexportpresetnamedlg.cpp"
