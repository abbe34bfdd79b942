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

private slots:
    void onChoose();

private:
    void showFolder();
    VXQtPath mFolder;
    QLabel* mPath = nullptr;
    QComboBox* mReminder = nullptr;
    QPushButton* mBackup = nullptr;
};
