/*
 * Asks for a backup folder and a reminder interval in a modal dialog. run fills in the starting
 * values, shows the dialog or takes its answer from TessolDialogSeam, and passes the choices back
 * through its pointers. mFolder is the folder in force; after a change showFolder must run, as it
 * updates both the path label and the Backup button. The folder itself is only made on disk by
 * makeFolder, once the user has confirmed.
 */
#include "sxbackupdlg.h"
#include "sxrestore.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "vx/widgets/TessolControls.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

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
    // This label has no variable and is fetched back as item 0 of the row, so it must stay the
    // first item and be a QLabel for the cast to hold.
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
    // The number is the item's data in days. run matches and returns this data rather than
    // position or text, so entries can be moved or translated freely.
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
    // When the folder can't be made the dialog stays open, and the user can choose another one.
    connect(mBackup, &QPushButton::pressed, this, [this] {
        if (makeFolder()) accept();
    });
    connect(choose, &QPushButton::pressed, this, &SXBackupDlg::onChoose);
    // Stays off until run calls showFolder, because no folder is set yet.
    mBackup->setEnabled(false);
}

// Only looks and creates nothing. With /home/u/Pictures missing, the answer depends on whether the
// nearest existing folder, say /home/u, is a writable directory.
bool SXBackupDlg::isUsableFolder(const VXQtPath& folder) {
    const QString path = folder.toString();
    if (path.isEmpty()) return false;
    if (QFileInfo(path).isDir()) return true;
    // A folder not made yet (a new user's pictures folder) is made on
    // Backup when the folder above it may take it.
    const QFileInfo above(SXRestore::existingAncestor(path));
    return above.isDir() && above.isWritable();
}

bool SXBackupDlg::makeFolder() {
    const QString path = mFolder.toString();
    if (QFileInfo(path).isDir()) return true;
    // mkpath also makes missing folders in between, so several levels may be created at once.
    if (QDir().mkpath(path)) return true;
    VXLogWithParams(kVXLogError, "SXBackupDlg", kVXErrFileWrite, "Could not make the backup folder %s",
                    qUtf8Printable(path));
    TessolMessageBox::warning(this, windowTitle(),
                              tr("The folder \"%1\" could not be made. Choose another folder.")
                                  .arg(QDir::toNativeSeparators(path)));
    return false;
}

void SXBackupDlg::showFolder() {
    mPath->setText(QDir::toNativeSeparators(mFolder.toString()));
    mBackup->setEnabled(isUsableFolder(mFolder));
}

void SXBackupDlg::onChoose() {
    const QString chosen =
        TessolDialogSeam::getExistingDirectory(this, tr("Choose a Backup Folder"), mFolder.toString());
    // An empty answer means the user cancelled; the folder chosen before stays in force.
    if (chosen.isEmpty()) return;
    mFolder = VXQtPath(chosen, true);
    showFolder();
}

// Either pointer may be null. A folder passed in is used even when it isn't usable; Backup is then
// disabled until another one is chosen. The home folder steps in only when the system's pictures
// folder is unknown or can't be made.
bool SXBackupDlg::run(VXQtPath* folder, int* interval) {
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!isUsableFolder(VXQtPath(start, true))) start = QDir::homePath();
    mFolder = folder && !folder->isEmpty() ? *folder : VXQtPath(start, true);
    showFolder();
    // Without an interval a week is preselected. A value that no entry has, such as 14, leaves the
    // current selection alone.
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
        // The order counts: makeFolder runs last, so a refused answer or a disabled button leaves
        // the disk untouched.
        accepted =
            TessolDialogSeam::answer(request) == QDialog::Accepted && mBackup->isEnabled() && makeFolder();
    } else {
        accepted = exec() == QDialog::Accepted;
    }
    if (accepted && folder) *folder = mFolder;
    if (interval) *interval = mReminder->currentData().toInt();
    return accepted;
}

#include "moc_sxbackupdlg.cpp"
