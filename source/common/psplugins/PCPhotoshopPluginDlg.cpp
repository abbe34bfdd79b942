#include "PCPhotoshopPluginDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

PCPhotoshopPluginDlg::PCPhotoshopPluginDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PCPhotoshopPluginDlg"));
    resize(400, 300);
    setModal(true);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    verticalLayout->addWidget(label);
    buttonBox = new QDialogButtonBox(this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);
    setWindowTitle(QCoreApplication::translate("PCPhotoshopPluginDlg", "Running Photoshop Plugin"));
    label->setText(QCoreApplication::translate("PCPhotoshopPluginDlg", "Running Plugin out of process"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

#include "moc_PCPhotoshopPluginDlg.cpp"
