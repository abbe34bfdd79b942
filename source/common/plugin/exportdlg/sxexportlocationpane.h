#pragma once
// The "Destination" pane: where exported files go (same folder, another
// folder, the desktop, ask when exporting, or a recent folder), a fixed
// subfolder, subfolders generated from a folder pattern, what happens to
// an existing file of the same name, and the actions after the export
// (reveal, ZIP archive, open in an application, run a script). It shows the
// dialog's estimate of the space needed.
//
// A script command line comes with a preset, which may come from another
// machine: setting or editing it here confirms it on this machine (the
// confirmation is this machine's, never the preset's); a script that is not
// confirmed here is shown as such and kept, and the runner skips it.

#include "sxexportpane.h"
#include "vx/framework/VXQtPath.h"

class QLineEdit;
class SXRenameWidget;
class TessolButton;
class TessolCheckBox;
class TessolComboBox;
class TessolLabel;
class TessolToolButton;

class SXExportLocationPane : public SXExportPane {
    Q_OBJECT
public:
    static constexpr int kMaxRecentFolders = 5;
    static constexpr int kEditorNameRole = Qt::UserRole + 600;

    SXExportLocationPane(TessolPane* frame, SXExportDlg2* dialog);

    QWidget* createHeader() override;
    void loadParams(SXExportParams2* params) override;
    void saveParams(SXExportParams2* params) override;
    bool validate() override;
    void setPaneEnabled(bool enabled) override;
    void setEstimatedSpaceText(const QString& text);

    // A subfolder name that names no folder of its own: empty, or dots only.
    static bool isEmptySubfolderName(const QString& name);

    VXQtPath destination() const { return mDestination; }
    TessolComboBox* saveToBox() const { return mSaveToComboBox; }
    TessolButton* chooseButton() const { return mChooseButton; }
    TessolLabel* pathLabel() const { return mPathLabel; }
    TessolCheckBox* subfolderBox() const { return mSubfolderBox; }
    QLineEdit* subfolderEdit() const { return mSubfolderName; }
    TessolLabel* subfolderWarning() const { return mSubfolderWarning; }
    TessolComboBox* existingFileBox() const { return mExistingFileComboBox; }
    TessolLabel* estimatedSpaceLabel() const { return mEstimatedSpace; }
    TessolCheckBox* generateSubfoldersBox() const { return mGenerateSubfolders; }
    TessolToolButton* disclosureButton() const { return mDisclosureButton; }
    SXRenameWidget* folderPatternWidget() const { return mRenameWidget; }
    TessolCheckBox* showInFinderBox() const { return mShowInFinder; }
    TessolCheckBox* createZipBox() const { return mCreateZip; }
    TessolCheckBox* openInAppBox() const { return mOpenInApp; }
    TessolComboBox* applicationBox() const { return mApplicationComboBox; }
    TessolCheckBox* runScriptBox() const { return mRunScript; }
    QLineEdit* scriptEdit() const { return mScriptLineEdit; }
    TessolLabel* scriptStatus() const { return mScriptStatus; }

public slots:
    void onReset();
    void onSaveToChanged(int index);
    void onCollisionChanged(int index);
    void onChooseClicked();
    void onSubfolderEnabled();
    void onSubFolderChanged(const QString& text);
    void onOpenInAppEnabled();
    void onRunScriptEnabled();
    void onShowInFinderEnabled();
    void onCreateZipEnabled();
    void onExternalEditorChanged(int index);
    void onScriptChanged(const QString& text);
    void onGenerateSubfoldersExpanded();
    void onGenerateSubfolders();
    void onSubfolderWidgetChanged();

private:
    void setSaveTo(int index);
    void setDestinationPath(const VXQtPath& folder);
    void checkSubfolder(const QString& name);
    void updateSubfolderExample();
    void rebuildRecentFolders();
    void fillApplications(const QString& selected);
    void showScriptStatus();

    VXQtPath mDestination;
    bool mScriptEdited = false;
    TessolComboBox* mSaveToComboBox;
    TessolButton* mChooseButton;
    TessolLabel* mPathLabel;
    TessolCheckBox* mSubfolderBox;
    QLineEdit* mSubfolderName;
    TessolLabel* mSubfolderWarning;
    TessolComboBox* mExistingFileComboBox;
    TessolLabel* mEstimatedSpace;
    TessolToolButton* mDisclosureButton;
    TessolCheckBox* mGenerateSubfolders;
    QWidget* mRenameWidgetHolder;
    SXRenameWidget* mRenameWidget;
    TessolCheckBox* mShowInFinder;
    TessolCheckBox* mCreateZip;
    TessolCheckBox* mOpenInApp;
    TessolComboBox* mApplicationComboBox;
    TessolCheckBox* mRunScript;
    QLineEdit* mScriptLineEdit;
    TessolLabel* mScriptStatus;
};
