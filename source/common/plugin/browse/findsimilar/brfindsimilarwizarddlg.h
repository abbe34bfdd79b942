#pragma once
// The small dialog that opens find similar: which photos to search (the
// current photos, every catalogued folder, a folder chosen through the
// folder chooser, or one catalogued root folder) and which search (duplicate
// photos, similar appearance, the same time, the same place). Find stays
// disabled until a search is picked. GUI thread.

#include <QDialog>
#include <QList>

#include "brfindsimilarparams.h"
#include "vx/framework/VXExploreKey.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QPushButton;
class QToolButton;

class BRFindSimilarWizardDlg : public QDialog {
    Q_OBJECT
public:
    // The source list's data (the options pane's entries).
    enum : int { kCurrentPhotos = 1, kAllCatalogedFolders = 2, kFolder = 3, kRootFolder = 4 };
    static constexpr int kFolderKeyRole = 337;

    explicit BRFindSimilarWizardDlg(QWidget* parent = nullptr);

    // Runs the wizard; true after Find, the choice then written into
    // `params` (untouched otherwise).
    static bool run(BRFindSimilarParams* params, QWidget* parent);
    // Writes the current choice into `params` without showing the dialog.
    void getParams(BRFindSimilarParams* params) const;

    // ---- for the test route and tests
    // Checks a mode button (1 ... 4) as a click would.
    void clickMode(int32_t algorithm);
    // Selects the source entry with that data (the first one), as the user
    // would (a folder entry opens the chooser).
    bool selectSource(int data);
    // The folder entry as the chooser leaves it after the folder was
    // chosen (its key and path).
    void chooseFolder(const VXExploreKey& key, const QString& path);
    void setFolderKey(const VXExploreKey& key) { mFolderKey = key; }
    VXExploreKey folderKey() const { return mFolderKey; }
    bool findEnabled() const;
    QStringList sourceTexts() const;
    QComboBox* sourceCombo() const { return mSource; }

    // The source entries as the options pane lists them: "Current Photos"
    // 1, "All Cataloged Folders" 2, "Folder..." 3, a separator, one
    // "Search %1" (data 4, the folder's key under kFolderKeyRole) per root
    // catalogued folder by name.
    static void fillSourceCombo(QComboBox* combo);

private slots:
    void onSourceChanged(int index);
    void onModeClicked(QAbstractButton* button);

private:
    QComboBox* mSource;
    QButtonGroup* mModes;
    QToolButton* mDuplicate;
    QToolButton* mSimilar;
    QToolButton* mSameTime;
    QToolButton* mSamePlace;
    QPushButton* mCancel;
    QPushButton* mOK;
    VXExploreKey mFolderKey;
};
