#pragma once
// The import dialog's destination pane: the folder the copies go to
// ("Choose..." asks for it) and an optional new subfolder made inside it.
// Its state is kept in the prefs group "destination".

#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolPanes.h"

class BRImportParams;
class IAddPhotosPrefs;
class TessolButton;
class TessolCheckBox;
class TessolLabel;
class TessolLineEdit;

class BRImportDestinationPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    // location: the folder offered when nothing was chosen before.
    BRImportDestinationPane(const VXQtPath& location, QWidget* parent = nullptr);

    // Null: the offered folder and no subfolder.
    void setParams(const BRImportParams* params);
    // False when no destination folder is set.
    bool updateParams(BRImportParams* params);
    void loadPrefs(IAddPhotosPrefs* prefs);
    void savePrefs(IAddPhotosPrefs* prefs);
    void updateSubfolderExample(int32_t checkedCount);

    VXQtPath destination() const { return mDestination; }
    void setDestination(const VXQtPath& folder);
    // Empty when the subfolder is off.
    QString newSubfolder() const;
    void setNewSubfolder(const QString& name); // empty: off
    // Asks for the folder through the folder dialog.
    void chooseDestination();

signals:
    void paramsChanged();

private:
    VXQtPath mOffered;
    VXQtPath mDestination;
    TessolLabel* mFolderLabel;
    TessolButton* mChooseButton;
    TessolCheckBox* mSubfolderCheck;
    TessolLineEdit* mSubfolderEdit;
    TessolLabel* mExampleLabel;
};
