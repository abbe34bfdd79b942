#pragma once
// "Make Cataloged Folder": the confirmation shown before folders become
// cataloged folders. It explains what cataloging does and asks the size of
// the cached previews and, when the cloud-sync service is active, whether
// to publish the folder and with which files.

#include <QDialog>

#include "vx/framework/VXQtPath.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;

class BRCatalogedFolderConfirmDialog : public QDialog {
    Q_OBJECT
public:
    BRCatalogedFolderConfirmDialog(QWidget* parent, const VXQtPath& folder);

    int previewPolicy() const;
    void setPreviewPolicy(int policy, bool blockSignals);
    bool publishToSync() const;
    int syncPolicy() const;
    void setSyncVisible(bool visible);
    // Modal, or answered through the dialog seam in tests and headless runs.
    int run();

    QComboBox* previewCombo() const { return mUserPreviewPolicy; }
    QComboBox* syncSizeCombo() const { return mSyncSize; }
    QCheckBox* publishCheck() const { return mPublishToSync; }
    QWidget* syncWidget() const { return mSyncWidget; }
    VXQtPath folder() const { return mFolder; }

public slots:
    void accept() override;

private:
    VXQtPath mFolder;
    QLabel* mLabel = nullptr;
    QComboBox* mUserPreviewPolicy = nullptr;
    QWidget* mSyncWidget = nullptr;
    QCheckBox* mPublishToSync = nullptr;
    QComboBox* mSyncSize = nullptr;
    QDialogButtonBox* mButtonBox = nullptr;
};
