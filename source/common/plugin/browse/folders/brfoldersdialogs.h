#pragma once
// The dialogs that find a folder browse expects but cannot reach: a
// cataloged folder or favourite that went missing (locate or delete it),
// no folder to open at all (select one), and a cloud-drive service whose
// folder is not where browse looks (locate, information page, hide).
// Each only asks; the caller acts on the answer. Folder choosers go
// through the dialog seam.

#include <QDialog>
#include <QPushButton>

#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolMessageBox.h"

class QDialogButtonBox;
class QLabel;
class QPushButton;

// The form both folder dialogs share.
class BRLocateFolderDialogBase : public QDialog {
    Q_OBJECT
public:
    QLabel* messageLabel() const { return mLabel; }
    VXQtPath locatedFolder() const { return mLocated; }
    QPushButton* locateButton() const { return mLocateButton; }
    QDialogButtonBox* buttonBox() const { return mButtonBox; }
    // Modal, or answered through the dialog seam: its custom buttons are
    // "Locate", the box's accept button (when there is one) and "Cancel".
    int run();
    // The folder the chooser starts in: the missing folder's parent when it
    // exists, else the pictures folder.
    QString startFolder() const;

protected:
    BRLocateFolderDialogBase(QWidget* parent, const VXQtPath& missing, Qt::WindowFlags flags,
                             const char* name, const QString& title, const QString& text, bool withDelete);
    bool locate(const QString& caption);
    virtual void onAccepted() {}

    QLabel* mLabel = nullptr;
    QPushButton* mLocateButton = nullptr;
    QDialogButtonBox* mButtonBox = nullptr;
    VXQtPath mLocated;
    VXQtPath mMissing;
};

class BRFavoriteSourceDialog : public BRLocateFolderDialogBase {
    Q_OBJECT
public:
    BRFavoriteSourceDialog(QWidget* parent, const VXQtPath& missing);
    bool deleteChosen() const { return mDeleteChosen; }

public slots:
    void onLocateFavoriteClicked();
    void onDeleteFavoriteClicked();
    void onCancelClicked();

private:
    bool mDeleteChosen = false;
};

class BRNoFoldersFoundDialog : public BRLocateFolderDialogBase {
    Q_OBJECT
public:
    BRNoFoldersFoundDialog(QWidget* parent, const VXQtPath& missing);

public slots:
    void onLocateFolderClicked();
    void onCancelClicked();
};

class BRCloudSourceDialog : public TessolMessageBox {
    Q_OBJECT
public:
    BRCloudSourceDialog(const QString& serviceName, const QString& infoUrl, QWidget* parent);
    // 1 when Locate ended the box.
    int locateChosen() const {
        return mLocated && clickedButton() == static_cast<QAbstractButton*>(mLocate) ? 1 : 0;
    }
    QString locatedFolder() const { return mLocatedFolder; }
    QPushButton* locateButton() const { return mLocate; }
    QPushButton* hideButton() const { return mHide; }
    QPushButton* infoButton() const { return mInfo; }

public slots:
    void onInstallCloudClicked();
    void onLocateCloudClicked();
    void onHideCloudClicked();

private:
    QString mLocatedFolder;
    QString mServiceName;
    QString mInfoUrl;
    QPushButton* mInfo = nullptr;
    QPushButton* mLocate = nullptr;
    QPushButton* mHide = nullptr;
    QPushButton* mCancel = nullptr;
    bool mLocated = false;
};
