#pragma once
// The import dialog's destination pane: the folder the copies go to (a
// menu of the five most recent destinations, the folder browse shows and
// "Choose..."), an optional new subfolder made inside it (its name checked
// against the folders already there once typing pauses), an optional
// secondary folder that receives a backup copy, and subfolders generated
// from a folder-name pattern. Its state is kept in the prefs group
// "destination"; the recent destinations in the settings.

#include <QList>
#include <QString>

#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolPanes.h"

class BRImportParams;
class IAddPhotosPrefs;
class QTimer;
class SXRenameWidget;
class TessolCheckBox;
class TessolComboBox;
class TessolDisclosureButton;
class TessolLabel;
class TessolLineEdit;
class VXExploreBaseItem;

class BRImportDestinationPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    static constexpr int kMaxRecentLocations = 5;
    static constexpr int kNameCheckDelayMs = 100;

    // location: the folder browse shows, offered when nothing was chosen.
    BRImportDestinationPane(const VXQtPath& location, QWidget* parent = nullptr);

    // Null: the offered folder and no subfolder.
    void setParams(const BRImportParams* params);
    // False when no destination folder is set.
    bool updateParams(BRImportParams* params);
    void loadPrefs(IAddPhotosPrefs* prefs);
    void savePrefs(IAddPhotosPrefs* prefs);
    void updateSubfolderExample(int32_t checkedCount);
    // The photo the generated subfolders' example is made from.
    void setSampleItem(VXExploreBaseItem* item);

    VXQtPath destination() const { return mDestination; }
    void setDestination(const VXQtPath& folder);
    // Empty when the subfolder is off.
    QString newSubfolder() const;
    void setNewSubfolder(const QString& name); // empty: off
    // Asks for the folder through the folder dialog until a writable one
    // is chosen or the dialog is cancelled.
    void chooseDestination();
    // The recent destinations, newest first; a folder chosen again keeps
    // its place.
    QList<VXQtPath> recentLocations() const { return mRecentLocations; }
    // The root cataloged folders the menu offers (read once).
    QList<VXQtPath> catalogFolders() const { return mCatalogFolders; }
    // A new user's destination: the folder browse shows when he can write
    // there and it is not the top of the file system, else his Pictures
    // folder, else his home.
    static VXQtPath defaultDestination(const VXQtPath& offered);
    void addRecentLocation(const VXQtPath& folder);

    // Secondary folder (backup): chosen through its menu's "Choose...".
    VXQtPath backupFolder() const { return mBackupPath; }
    bool isBackupEnabled() const;
    void setBackupEnabled(bool on);
    void chooseBackupLocation();
    TessolComboBox* backupCombo() const { return mBackupComboBox; }

    // Generated subfolders.
    void setGenerateSubfolders(bool on, const QString& pattern);
    bool generatesSubfolders() const;
    SXRenameWidget* subfolderWidget() const { return mRenameWidget; }

    TessolComboBox* locationCombo() const { return mLocationCombo; }
    // The "Folder Already Exists" note under the subfolder name (empty
    // while hidden).
    QString duplicateMessage() const;
    // Runs the pending name check at once.
    void checkNewFolderNameNow();

signals:
    void paramsChanged();

private slots:
    void onPathLocation(int index);
    void onReset();
    void onBackupChanged(int index);
    void checkNewFolderName();

private:
    void fillLocationMenu();
    void addPathItem(const VXQtPath& path);
    void rebuildLocationMenu();
    void updateBackupMenu();
    void useDefaultDestination();
    void loadRecentLocations();
    bool isFolderNameFree(const QString& name) const;
    // A writable folder from the folder dialog, or empty.
    QString askWritableFolder(const QString& title, const QString& start);

    VXQtPath mOffered;
    VXQtPath mDestination;
    VXQtPath mBackupPath;
    QList<VXQtPath> mRecentLocations;
    QList<VXQtPath> mCatalogFolders;
    QString mLastSubfolderText;
    QTimer* mNameCheckTimer;
    TessolComboBox* mLocationCombo;
    TessolCheckBox* mSubfolderCheck;
    TessolLineEdit* mSubfolderEdit;
    TessolLabel* mDuplicateLabel;
    TessolCheckBox* mSecondaryEnable;
    TessolComboBox* mBackupComboBox;
    TessolDisclosureButton* mDisclosureButton;
    TessolCheckBox* mGenerateSubfolders;
    QWidget* mRenameHolder;
    SXRenameWidget* mRenameWidget;
    TessolLabel* mExampleLabel;
};
