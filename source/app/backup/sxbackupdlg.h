#pragma once
// The backup dialog: the folder a backup goes to (with "Choose...") and how
// often to be reminded ("Once a Day" 1, "Once a Week" 7, "Once a Month" 28,
// "Never" -1).

#include <QDialog>

#include "vx/framework/VXQtPath.h"

class QComboBox;
class QLabel;
class QPushButton;

class SXBackupDlg : public QDialog {
    Q_OBJECT
public:
    explicit SXBackupDlg(QWidget* parent);
    // In and out: the folder (the pictures folder when empty) and the
    // interval in days. Answers whether the user accepted; the folder is
    // written back only then, the interval always.
    bool run(VXQtPath* folder, int* interval);

    QComboBox* reminderCombo() const { return mReminder; }
    QPushButton* backupButton() const { return mBackup; }
    // A folder that is there, or one that can be made where the nearest
    // folder above it is writable.
    static bool isUsableFolder(const VXQtPath& folder);

private slots:
    void onChoose();

private:
    void showFolder();
    // Makes the chosen folder when it is not there yet; false (the user
    // told) when it cannot be made.
    bool makeFolder();
    VXQtPath mFolder;
    QLabel* mPath = nullptr;
    QComboBox* mReminder = nullptr;
    QPushButton* mBackup = nullptr;
};
