/*
 * Asks for a preset name in a modal dialog and hands the text back to the caller. Each change of
 * the line edit runs through textChangedSlot, which switches OK on or off, while OK and Cancel end
 * the dialog through QDialog's own accept and reject.
 */
#include "brfilterpresetnamedialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

BRFilterPresetNameDialog::BRFilterPresetNameDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("BRFilterPresetNameDialog"));
    setModal(true);
    resize(399, 73);
    setWindowTitle(tr("Filter Preset Name"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    mName = new QLineEdit(this);
    mName->setObjectName(QStringLiteral("mCategory"));
    mName->setMinimumWidth(375);
    mName->setToolTip(tr("Enter the Preset Name"));
    // Nothing a file name cannot hold can be typed.
    mName->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"([^/?\\:*|<>"]*)")), mName));
    layout->addWidget(mName);
    mButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    mButtonBox->setObjectName(QStringLiteral("mButtonBox"));
    layout->addWidget(mButtonBox);
    // A new line edit is empty and emits no textChanged, so OK has to be switched off here by
    // hand.
    mButtonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(mName, &QLineEdit::textChanged, this, &BRFilterPresetNameDialog::textChangedSlot);
    connect(mButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(mButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

BRFilterPresetNameDialog::~BRFilterPresetNameDialog() = default;

QString BRFilterPresetNameDialog::text() const {
    // Blanks around the name are kept: " ab " enables OK and is returned with both blanks, so a
    // caller that wants them gone trims the result.
    return mName->displayText();
}

void BRFilterPresetNameDialog::textChangedSlot(const QString& text) {
    mButtonBox->button(QDialogButtonBox::Ok)->setEnabled(!text.simplified().isEmpty());
}

#include "moc_brfilterpresetnamedialog.cpp"
