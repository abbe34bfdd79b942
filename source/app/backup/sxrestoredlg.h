#pragma once
// The restore dialog: warns that a restore replaces the current data and
// cannot be undone, offers the last backup written here and lets the user
// pick another one.

#include <QDialog>

#include "vx/framework/VXQtPath.h"

class QLabel;
class QPushButton;

class SXRestoreDlg : public QDialog {
    Q_OBJECT
public:
    explicit SXRestoreDlg(QWidget* parent);
    ~SXRestoreDlg() override;
    // Runs the dialog; true (and the file) when the user pressed "Restore".
    bool chooseBackup(VXQtPath* backup);

    QPushButton* restoreButton() const { return mRestore; }
    QLabel* pathLabel() const { return mPath; }
    VXQtPath backupPath() const { return mBackupPath; }

public slots:
    void onChoose();

protected:
    // The path label re-elides its text whenever its width changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPath();
    QLabel* mPath = nullptr;
    QPushButton* mRestore = nullptr;
    bool mRestoreChosen = false;
    VXQtPath mBackupPath;
};
