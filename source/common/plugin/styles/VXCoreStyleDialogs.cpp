/*
 * Builds two modal Qt dialogs, one that takes a new style name and one that picks a style to
 * delete, and runs each either on screen or through TessolDialogSeam. In the save dialog, typed
 * text and a responder's answer both go through acceptsName, which gives the verdict and the
 * message to show. In the delete dialog both constructors fill the combo box between setupForm and
 * finishSetup, and entry 0 is the prompt, so an index above 0 means a real style. Results are read
 * after exec: styleName from the field, selectedStyle from a member set on acceptance.
 */
#include "VXCoreStyleDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolErrorDialog.h"
#include "vx/widgets/TessolFilePathValidator.h"
#include "vx/widgets/TessolMenus.h"

namespace {

// A sane bound on answers a responder may refuse before the dialog gives up
// (a responder that keeps repeating a taken name would otherwise never end).
constexpr int kMaxAttempts = 50;

constexpr int kSaveWidth = 374;
constexpr int kSaveHeight = 115;
constexpr int kNameMinimumWidth = 350;
constexpr int kNameMaxLength = 100;
constexpr int kDeleteWidth = 255;
constexpr int kDeleteHeight = 138;

} // namespace

// --- Save --------------------------------------------------------------------

VXCoreSaveStyleDialog::VXCoreSaveStyleDialog(QWidget* parent, VXCoreStyleSource* pane)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), mPane(pane),
      mKind(tr("Style")) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("VXCoreSaveStyleDialog"));
    resize(kSaveWidth, kSaveHeight);
    setModal(true);
    setWindowTitle(tr("Save Style"));
    mVerticalLayout = new QVBoxLayout(this);
    mVerticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // The layout keeps the dialog at its size hint, so the user cannot stretch it and a change of
    // content changes the window with it.
    mVerticalLayout->setSizeConstraint(QLayout::SetFixedSize);
    mStyleEditField = new QLineEdit(this);
    mStyleEditField->setObjectName(QStringLiteral("mStyleEditField"));
    mStyleEditField->setMinimumWidth(kNameMinimumWidth);
    mStyleEditField->setMaxLength(kNameMaxLength);
    mVerticalLayout->addWidget(mStyleEditField);
    mButtonBox = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    mButtonBox->setObjectName(QStringLiteral("mButtonBox"));
    mVerticalLayout->addWidget(mButtonBox);

    // "*" marks a modified style in menus; a name holding it would read as
    // a modified other style.
    auto* validator = new TessolFilePathValidator(mStyleEditField);
    validator->addInvalidCharacter(QLatin1Char('*'));
    mStyleEditField->setValidator(validator);
    mStyleEditField->setPlaceholderText(tr("Style Name"));
    mAcceptedConnection =
        connect(mButtonBox, &QDialogButtonBox::accepted, this, &VXCoreSaveStyleDialog::onAccepted);
    mRejectedConnection =
        connect(mButtonBox, &QDialogButtonBox::rejected, this, &VXCoreSaveStyleDialog::onRejected);
    mTextConnection =
        connect(mStyleEditField, &QLineEdit::textChanged, this, &VXCoreSaveStyleDialog::onTextChanged);
    // The field starts empty and textChanged has not fired yet, so the disabled state is set by
    // hand; from here on onTextChanged keeps it.
    saveButton()->setEnabled(false);
}

// The button box and the field are children that QWidget's destructor deletes after this body has
// run. Cutting the connections first keeps a late signal of theirs from reaching a slot of a
// dialog that is already partly destroyed.
VXCoreSaveStyleDialog::~VXCoreSaveStyleDialog() {
    disconnect(mAcceptedConnection);
    disconnect(mRejectedConnection);
    disconnect(mTextConnection);
}

QPushButton* VXCoreSaveStyleDialog::saveButton() const {
    return mButtonBox->button(QDialogButtonBox::Save);
}

void VXCoreSaveStyleDialog::setLabels(const QString& kind, const QString& title, const QString& placeholder) {
    mKind = kind;
    setWindowTitle(title);
    mStyleEditField->setPlaceholderText(placeholder);
}

QString VXCoreSaveStyleDialog::styleName() const {
    return mStyleEditField->text().trimmed();
}

void VXCoreSaveStyleDialog::setStyleName(const QString& name) {
    mStyleEditField->setText(name);
    mStyleEditField->selectAll();
}

void VXCoreSaveStyleDialog::onTextChanged(const QString& inText) {
    // A name of blanks only would be stored as an empty name.
    saveButton()->setEnabled(!inText.trimmed().isEmpty());
}

// With a pane the answer comes from it alone, user styles first and then factory ones, and
// mNameIsFree is not asked. Without a pane the name check decides; with neither, no name counts as
// taken.
bool VXCoreSaveStyleDialog::isTaken(const QString& trimmed) const {
    if (mPane) {
        // The pane compares without regard to case: "Vivid" takes "vivid".
        for (const bool factory : {false, true}) {
            VXNDPresetOwner found(mPane->findStylePreset(trimmed, factory));
            if (found) return true;
        }
        return false;
    }
    return mNameIsFree && !mNameIsFree(trimmed);
}

bool VXCoreSaveStyleDialog::acceptsName(const QString& name, QString* message) const {
    const QString trimmed = name.trimmed();
    if (message) message->clear();
    if (trimmed.isEmpty()) return false;
    // validate takes its text and position by non-const reference and may change them, so it works
    // on a copy; the taken check below still sees the trimmed name. Only Invalid refuses the name,
    // an Intermediate verdict passes.
    QString probe = trimmed;
    int pos = 0;
    const auto* validator = qobject_cast<const TessolFilePathValidator*>(mStyleEditField->validator());
    if (validator && validator->validate(probe, pos) == QValidator::Invalid) {
        if (message)
            *message = tr("A %1 name cannot contain any of these characters: %2")
                           .arg(mKind, validator->invalidCharacters().join(QLatin1Char(' ')));
        return false;
    }
    if (isTaken(trimmed)) {
        // The two-argument arg fills both places in one pass, so a style called "%1" is shown as
        // typed and is not taken for a place marker.
        if (message) *message = tr("%1 '%2' already exists. Please enter another name.").arg(mKind, trimmed);
        return false;
    }
    return true;
}

void VXCoreSaveStyleDialog::onAccepted() {
    QString message;
    // acceptsName trims by itself, and styleName trims the same text, so the name that passed the
    // check is the name the caller reads.
    if (acceptsName(mStyleEditField->text(), &message)) return done(QDialog::Accepted);
    // An empty name is simply not saved; Save is disabled for it anyway.
    if (message.isEmpty()) return;
    TessolErrorDialog box(message, kVXNoErr, this);
    box.show();
    mStyleEditField->setFocus();
    mStyleEditField->selectAll();
}

void VXCoreSaveStyleDialog::onRejected() {
    done(QDialog::Rejected);
}

// With a value responder no window opens: each refusal is put into request.error and the next
// attempt is asked, up to 50 times (attempt 0 to 49). A responder that declines, or 50 refusals,
// ends as Rejected. QDialog::exec is not run on this path, so setResult is called to make result()
// agree with the returned code.
int VXCoreSaveStyleDialog::exec() {
    if (!TessolDialogSeam::usesValueResponder()) return QDialog::exec();
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("style-save");
    request.title = windowTitle();
    request.text = mKind;
    request.initial = mStyleEditField->text();
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        request.attempt = attempt;
        QVariant answer;
        if (!TessolDialogSeam::askValue(request, &answer)) break;
        // The answer goes through the field as typing would: what the field
        // would not take is refused.
        const QString typed = answer.toString();
        QString message;
        if (acceptsName(typed, &message)) {
            mStyleEditField->setText(typed);
            setResult(QDialog::Accepted);
            return QDialog::Accepted;
        }
        // acceptsName leaves the message empty for a blank name, which is why this case needs its
        // own words: with mKind "Preset" it reads "Please enter a Preset name."
        request.error = message.isEmpty() ? tr("Please enter a %1 name.").arg(mKind) : message;
    }
    setResult(QDialog::Rejected);
    return QDialog::Rejected;
}

// --- Delete ------------------------------------------------------------------

QString VXCoreDeleteStyleDialog::chooseStyle(QWidget* parent, const std::vector<VXNDPresetWrapper*>& presets,
                                             const QString& kind, bool leaveOutFactory) {
    VXCoreDeleteStyleDialog dialog(parent, &presets, kind, leaveOutFactory);
    return dialog.exec() ? dialog.selectedStyle() : QString();
}

VXCoreDeleteStyleDialog::VXCoreDeleteStyleDialog(QWidget* parent,
                                                 const std::vector<VXNDPresetWrapper*>* presets,
                                                 const QString& kind, bool leaveOutFactory)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      mKind(kind) {
    setupForm();
    setWindowTitle(tr("Delete %1").arg(kind));
    mLabel->setText(tr("Are you sure you want to delete the selected %1? This can not be undone.").arg(kind));
    // Without a list the box stays empty, without even the prompt, and finishSetup and onAccepted
    // cope with that: the current index is then -1.
    if (presets) {
        mStylesComboBox->addItem(tr(" - Select %1 to Delete - ").arg(kind), QString());
        for (VXNDPresetWrapper* preset : *presets) {
            if (!preset || (leaveOutFactory && preset->isFactory())) continue;
            mStylesComboBox->addItem(preset->name(), preset->getUUID());
        }
    }
    finishSetup();
}

VXCoreDeleteStyleDialog::VXCoreDeleteStyleDialog(QWidget* parent, VXCoreStyleSource* pane)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      mPane(pane), mKind(tr("Style")) {
    setupForm();
    if (mPane) {
        QMap<QString, QString> user, factory;
        // The factory names are collected because the call fills both maps, but they are not
        // offered. The map's keys are the user names; VXWidgetsSortStringList puts them in the
        // shown order, and each identifier is then looked up by name.
        mPane->collectStyleNames(user, factory);
        QStringList names = user.keys();
        VXWidgetsSortStringList(names);
        mStylesComboBox->addItem(tr(" - Select Style to Delete - "), QString());
        for (const QString& name : std::as_const(names))
            mStylesComboBox->addItem(name, user.value(name));
    }
    mLabel->setFont(TessolFont::largeFont());
    mStylesComboBox->setFont(TessolFont::largeFont());
    finishSetup();
}

VXCoreDeleteStyleDialog::~VXCoreDeleteStyleDialog() {
    disconnect(mAcceptedConnection);
    disconnect(mRejectedConnection);
    disconnect(mIndexConnection);
}

void VXCoreDeleteStyleDialog::setupForm() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("VXCoreDeleteStyleDialog"));
    resize(kDeleteWidth, kDeleteHeight);
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    setWindowTitle(tr("Delete Style"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    mStylesComboBox = new QComboBox(this);
    mStylesComboBox->setObjectName(QStringLiteral("mStylesComboBox"));
    // This policy applies to text a user types into an editable box. Entries added by addItem keep
    // the order in which the constructors add them, so the prompt stays first.
    mStylesComboBox->setInsertPolicy(QComboBox::InsertAlphabetically);
    layout->addWidget(mStylesComboBox);
    auto* widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    auto* inner = new QVBoxLayout(widget);
    inner->setObjectName(QStringLiteral("verticalLayout_2"));
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    mLabel = new QLabel(widget);
    mLabel->setObjectName(QStringLiteral("mLabel"));
    mLabel->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    mLabel->setWordWrap(true);
    mLabel->setMargin(3);
    mLabel->setIndent(0);
    mLabel->setText(tr("Are you sure you want to delete the selected style? This can not be undone."));
    inner->addWidget(mLabel);
    layout->addWidget(widget);
    mButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    mButtonBox->setObjectName(QStringLiteral("mButtonBox"));
    layout->addWidget(mButtonBox);
}

// Runs after the entries are in. Adding the first entry moves the current index from -1 to 0, and
// as the connection to onIndexChanged is made last, that move reaches no slot; the Delete button
// is disabled here instead.
void VXCoreDeleteStyleDialog::finishSetup() {
    // The prompt entry can be neither chosen nor deleted.
    if (mStylesComboBox->count() > 0)
        if (auto* model = qobject_cast<QStandardItemModel*>(mStylesComboBox->model()))
            if (QStandardItem* prompt = model->item(0))
                prompt->setFlags(prompt->flags() &
                                 ~(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
    deleteButton()->setText(tr("Delete"));
    deleteButton()->setEnabled(false);
    mAcceptedConnection =
        connect(mButtonBox, &QDialogButtonBox::accepted, this, &VXCoreDeleteStyleDialog::onAccepted);
    mRejectedConnection =
        connect(mButtonBox, &QDialogButtonBox::rejected, this, &VXCoreDeleteStyleDialog::onRejected);
    mIndexConnection = connect(mStylesComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
                               &VXCoreDeleteStyleDialog::onIndexChanged);
}

QPushButton* VXCoreDeleteStyleDialog::deleteButton() const {
    return mButtonBox->button(QDialogButtonBox::Ok);
}

void VXCoreDeleteStyleDialog::onIndexChanged(int inIndex) {
    deleteButton()->setEnabled(inIndex > 0);
}

void VXCoreDeleteStyleDialog::onAccepted() {
    // Only an offered style is deleted, never the prompt.
    if (mStylesComboBox->currentIndex() <= 0) return;
    // Stored before done, because done emits the finished and accepted signals and a slot may
    // already read selectedStyle.
    mSelectedStyle = mStylesComboBox->currentData(Qt::UserRole).toString();
    done(QDialog::Accepted);
}

void VXCoreDeleteStyleDialog::onRejected() {
    done(QDialog::Rejected);
}

// The result is cleared first so a cancelled run does not return the style of an earlier one. For
// a responder, the choices start at entry 1, past the prompt, and carry the identifiers; the
// answer is found again by identifier, and no match gives -1, which counts as a rejection. An
// accepted answer goes through the same onAccepted as a click.
int VXCoreDeleteStyleDialog::exec() {
    mSelectedStyle.clear();
    if (!TessolDialogSeam::usesValueResponder()) return QDialog::exec();
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("style-delete");
    request.title = windowTitle();
    request.text = mKind;
    for (int i = 1; i < mStylesComboBox->count(); ++i) {
        request.choices.append(mStylesComboBox->itemData(i).toString());
        request.choiceTexts.append(mStylesComboBox->itemText(i));
    }
    QVariant answer;
    // Only an offered style can be chosen, as in the list itself.
    const int index =
        TessolDialogSeam::askValue(request, &answer) ? mStylesComboBox->findData(answer.toString()) : -1;
    if (index <= 0) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    mStylesComboBox->setCurrentIndex(index);
    onAccepted();
    return result();
}

#include "moc_VXCoreStyleDialogs.cpp"
