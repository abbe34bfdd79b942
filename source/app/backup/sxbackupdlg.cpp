#include "sxbackupdlg.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"

SXBackupDlg::SXBackupDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SXBackupDlg"));
    setWindowTitle(tr("Backup Data"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new TessolLabel(this);
    label->setWordWrap(true);
    label->setText(tr("Back up your catalog, photo settings, sync settings, extras and favorites to a "
                      "file. Photos are not part of the backup."));
    layout->addWidget(label);
    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 8, 0, 0);
    rowLayout->addWidget(new TessolLabel(row));
    static_cast<QLabel*>(rowLayout->itemAt(0)->widget())->setText(tr("Folder:"));
    mPath = new TessolLabel(row);
    mPath->setObjectName(QStringLiteral("mPath"));
    rowLayout->addWidget(mPath, 1);
    auto* choose = new TessolButton(row);
    choose->setObjectName(QStringLiteral("mChoose"));
    choose->setText(tr("Choose..."));
    rowLayout->addWidget(choose);
    layout->addWidget(row);
    auto* reminderRow = new QWidget(this);
    auto* reminderLayout = new QHBoxLayout(reminderRow);
    reminderLayout->setContentsMargins(0, 0, 0, 0);
    auto* remind = new TessolLabel(reminderRow);
    remind->setText(tr("Remind me:"));
    reminderLayout->addWidget(remind);
    mReminder = new TessolComboBox(reminderRow);
    mReminder->setObjectName(QStringLiteral("mReminder"));
    mReminder->addItem(tr("Once a Day"), 1);
    mReminder->addItem(tr("Once a Week"), 7);
    mReminder->addItem(tr("Once a Month"), 28);
    mReminder->addItem(tr("Never"), -1);
    reminderLayout->addWidget(mReminder, 1);
    layout->addWidget(reminderRow);
    auto* buttons = new QWidget(this);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addStretch();
    auto* cancel = new TessolButton(buttons);
    cancel->setObjectName(QStringLiteral("mCancel"));
    cancel->setText(tr("Cancel"));
    mBackup = new TessolButton(buttons);
    mBackup->setObjectName(QStringLiteral("mBackup"));
    mBackup->setText(tr("Backup"));
    buttonLayout->addWidget(cancel);
    buttonLayout->addWidget(mBackup);
    layout->addWidget(buttons);
    connect(cancel, &QPushButton::pressed, this, &QDialog::reject);
    connect(mBackup, &QPushButton::pressed, this, &QDialog::accept);
    connect(choose, &QPushButton::pressed, this, &SXBackupDlg::onChoose);
    mBackup->setEnabled(false);
}

void SXBackupDlg::showFolder() {
    mPath->setText(QDir::toNativeSeparators(mFolder.toString()));
    mBackup->setEnabled(!mFolder.isEmpty() && QFileInfo(mFolder.toString()).isDir());
}

void SXBackupDlg::onChoose() {
    const QString chosen =
        QFileDialog::getExistingDirectory(this, tr("Choose a Backup Folder"), mFolder.toString());
    if (chosen.isEmpty()) return;
    mFolder = VXQtPath(chosen, true);
    showFolder();
}

bool SXBackupDlg::run(VXQtPath* folder, int* interval) {
    mFolder = folder && !folder->isEmpty()
                  ? *folder
                  : VXQtPath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), true);
    showFolder();
    const int wanted = interval ? *interval : 7;
    for (int i = 0; i < mReminder->count(); ++i)
        if (mReminder->itemData(i).toInt() == wanted) mReminder->setCurrentIndex(i);
    bool accepted = false;
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing()) {
        // Headless: the answer comes from the seam; the folder must exist to
        // be accepted, as the enabled button asks on screen.
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = windowTitle();
        request.text = mFolder.toString();
        request.informativeText = mReminder->currentText();
        accepted = TessolDialogSeam::answer(request) == QDialog::Accepted && mBackup->isEnabled();
    } else {
        accepted = exec() == QDialog::Accepted;
    }
    if (accepted && folder) *folder = mFolder;
    if (interval) *interval = mReminder->currentData().toInt();
    return accepted;
}

#include "moc_sxbackupdlg.cpp"
