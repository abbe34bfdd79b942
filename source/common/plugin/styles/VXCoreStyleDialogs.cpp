#include "VXCoreStyleDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// A sane bound on answers a responder may refuse before the dialog gives up
// (a responder that keeps repeating a taken name would otherwise never end).
constexpr int kMaxAttempts = 50;

} // namespace

// --- Save --------------------------------------------------------------------

VXCoreSaveStyleDialog::VXCoreSaveStyleDialog(QWidget* parent)
    : QDialog(parent), mKind(tr("Style")), mEdit(new QLineEdit(this)), mSave(nullptr) {
    setWindowTitle(tr("Save Style"));
    mEdit->setPlaceholderText(tr("Style Name"));
    // "*" marks a modified style in menus; a name holding it would read as
    // a modified other style.
    mEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^*]*")), mEdit));
    auto* box = new QDialogButtonBox(this);
    mSave = box->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
    box->addButton(QDialogButtonBox::Cancel);
    mSave->setEnabled(false);
    connect(mEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { mSave->setEnabled(!text.trimmed().isEmpty()); });
    connect(box, &QDialogButtonBox::accepted, this, &VXCoreSaveStyleDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mEdit);
    layout->addWidget(box);
}

void VXCoreSaveStyleDialog::setLabels(const QString& kind, const QString& title, const QString& placeholder) {
    mKind = kind;
    setWindowTitle(title);
    mEdit->setPlaceholderText(placeholder);
}

QString VXCoreSaveStyleDialog::styleName() const {
    return mEdit->text().trimmed();
}

bool VXCoreSaveStyleDialog::acceptsName(const QString& name, QString* message) const {
    const QString trimmed = name.trimmed();
    if (message) message->clear();
    if (trimmed.isEmpty()) return false;
    if (trimmed.contains(QLatin1Char('*'))) {
        if (message) *message = tr("A %1 name cannot contain '*'.").arg(mKind);
        return false;
    }
    if (mCheck && !mCheck(trimmed)) {
        if (message) *message = tr("%1 '%2' already exists. Please enter another name.").arg(mKind, trimmed);
        return false;
    }
    return true;
}

void VXCoreSaveStyleDialog::accept() {
    QString message;
    if (acceptsName(mEdit->text(), &message)) return QDialog::accept();
    if (message.isEmpty()) return;
    TessolMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box.exec();
    mEdit->setFocus();
    mEdit->selectAll();
}

int VXCoreSaveStyleDialog::exec() {
    if (!TessolDialogSeam::usesValueResponder()) return QDialog::exec();
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("style-save");
    request.title = windowTitle();
    request.text = mKind;
    request.initial = mEdit->text();
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        request.attempt = attempt;
        QVariant answer;
        if (!TessolDialogSeam::askValue(request, &answer)) break;
        // The answer goes through the field as typing would: the validator
        // refuses what the field would not take.
        QString typed = answer.toString();
        int pos = 0;
        if (mEdit->validator()->validate(typed, pos) == QValidator::Invalid) {
            request.error = tr("A %1 name cannot contain '*'.").arg(mKind);
            continue;
        }
        mEdit->setText(typed);
        QString message;
        if (acceptsName(typed, &message)) {
            setResult(QDialog::Accepted);
            return QDialog::Accepted;
        }
        request.error = message;
    }
    setResult(QDialog::Rejected);
    return QDialog::Rejected;
}

// --- Delete ------------------------------------------------------------------

VXCoreDeleteStyleDialog::VXCoreDeleteStyleDialog(QWidget* parent,
                                                 const QList<QPair<QString, QString>>& styles,
                                                 const QString& kind)
    : QDialog(parent), mKind(kind), mCombo(new QComboBox(this)), mDelete(nullptr) {
    setWindowTitle(tr("Delete %1").arg(kind));
    mCombo->addItem(tr(" - Select %1 to Delete - ").arg(kind), QString());
    if (auto* model = qobject_cast<QStandardItemModel*>(mCombo->model()))
        model->item(0)->setFlags(model->item(0)->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    for (const auto& style : styles)
        mCombo->addItem(style.first, style.second);
    auto* text = new QLabel(
        tr("Are you sure you want to delete the selected %1? This can not be undone.").arg(kind), this);
    text->setWordWrap(true);
    auto* box = new QDialogButtonBox(this);
    mDelete = box->addButton(tr("Delete"), QDialogButtonBox::AcceptRole);
    box->addButton(QDialogButtonBox::Cancel);
    mDelete->setEnabled(false);
    connect(mCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { mDelete->setEnabled(index > 0); });
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        if (mCombo->currentIndex() <= 0) return;
        mChosen = mCombo->currentData().toString();
        QDialog::accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mCombo);
    layout->addWidget(text);
    layout->addWidget(box);
}

QString VXCoreDeleteStyleDialog::selectedStyle() const {
    return result() == QDialog::Accepted ? mChosen : QString();
}

int VXCoreDeleteStyleDialog::exec() {
    mChosen.clear();
    if (!TessolDialogSeam::usesValueResponder()) return QDialog::exec();
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("style-delete");
    request.title = windowTitle();
    request.text = mKind;
    for (int i = 1; i < mCombo->count(); ++i) {
        request.choices.append(mCombo->itemData(i).toString());
        request.choiceTexts.append(mCombo->itemText(i));
    }
    QVariant answer;
    // Only an offered style can be chosen, as in the list itself.
    const int index = TessolDialogSeam::askValue(request, &answer) ? mCombo->findData(answer.toString()) : -1;
    if (index <= 0) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    mCombo->setCurrentIndex(index);
    mChosen = answer.toString();
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}
