#pragma once
// The "Search Options" pane of the "Sortelle" window: which photos to search
// (the source list the wizard shows too), the search mode, the mode's
// matching values under "Advanced" (matching level, time gap, GPS distance),
// the file-name rule of Find Duplicates, the dimension rule and Search.
//
// The pane reads and shows a parameter record (getParams / setParams); it
// keeps only the folder a "Folder..." or "Search %1" entry chose. Choosing a
// mode puts that mode's defaults into the matching values. GUI thread.

#include <QList>
#include <QString>

#include "brfindsimilarparams.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/TessolPanes.h"

class QComboBox;
class QWidget;
class TessolAdvancedWidget;
class TessolButton;
class TessolComboBox;
class TessolHSliderEditWidget;

class BRFindSimilarOptionsPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    // The source list's data.
    enum : int { kCurrentPhotos = 1, kAllCatalogedFolders = 2, kFolder = 3, kRootFolder = 4 };
    // The role under which a "Search %1" entry keeps its folder's key.
    static constexpr int kFolderKeyRole = 337;

    explicit BRFindSimilarOptionsPane(QWidget* parent = nullptr);

    // Writes the pane's values into the record; fields the pane does not
    // show are left alone, as are source and folder while no folder was
    // chosen for a folder entry.
    void getParams(BRFindSimilarParams* params) const;
    void readParams(BRFindSimilarParams* params) const { getParams(params); }
    // Shows a record. Without values the mode's defaults fill the matching
    // values (the wizard's way), with values the record's own.
    void setParams(const BRFindSimilarParams& params, bool withValues);
    void applyParams(const BRFindSimilarParams& params, bool withValues) { setParams(params, withValues); }

    // The source entries: "Current Photos" 1, "All Cataloged Folders" 2,
    // "Folder..." 3, a separator, then one "Search %1" (data 4, the folder's
    // key under kFolderKeyRole) per root catalogued folder, by path.
    static void fillSourceCombo(QComboBox* combo);
    // What picking a source entry means: a "Folder..." entry opens the
    // folder chooser ("Select a folder", starting at `*folderKey`'s folder)
    // and, when a folder is chosen, catalogues it and relabels the entry
    // "Folder: <path>"; a "Search %1" entry takes its folder; any other
    // entry clears the folder. `*folderKey` is the folder chosen after it
    // (empty when none).
    static void chooseSource(QComboBox* combo, int index, VXExploreKey* folderKey, QWidget* parent);
    // The source of the current entry: 1, 2, or 3 with the folder (a
    // "Search %1" entry only with its folder); nothing for no entry.
    static void readSource(const QComboBox* combo, const VXExploreKey& folderKey,
                           BRFindSimilarParams* params);
    // Shows a chosen folder on the "Folder..." entry, selected.
    static void showChosenFolder(QComboBox* combo, const QString& path);
    // Selects the first entry whose data is `data`, without signals; false
    // when there is none.
    static bool selectByData(QComboBox* combo, int data);
    static bool selectComboData(QComboBox* combo, int data) { return selectByData(combo, data); }

    VXExploreKey folderKey() const { return mFolderKey; }
    void setFolderKey(const VXExploreKey& key) { mFolderKey = key; }
    bool searchEnabled() const;
    // The pane's parts, for the window's test route and the tests.
    TessolComboBox* sourceCombo() const { return mSource; }
    TessolComboBox* modeCombo() const { return mFindMethod; }
    TessolComboBox* nameRuleCombo() const { return mFilenameMatchingLvl; }
    TessolComboBox* dimensionsCombo() const { return mDimensions; }
    TessolHSliderEditWidget* matchingLevel() const { return mMatchingLevel; }
    TessolHSliderEditWidget* timeGap() const { return mTimeGap; }
    TessolHSliderEditWidget* gpsDistance() const { return mGPSDistance; }
    TessolAdvancedWidget* advancedHeader() const { return mAdvancedWidget; }
    QWidget* advancedArea() const { return mAdvancedArea; }
    TessolButton* searchButton() const { return mSearch; }

signals:
    // The user asked for a search.
    void paramsChanged();
    // A value of the pane changed.
    void valuesChanged();

public slots:
    void onReset();
    void onSearch();
    void onSourceChanged(int index);
    void onModeChanged(int index);
    void onValuesChanged();
    void onAdvancedWidgetExpanded(bool expanded);

private:
    // Shows the controls of a mode (1 the name rule, others "Advanced").
    void showModeLayout(int32_t mode);
    void setSliderValue(TessolHSliderEditWidget* slider, int value);

    TessolComboBox* mSource;
    TessolComboBox* mFindMethod;
    TessolAdvancedWidget* mAdvancedWidget;
    QWidget* mAdvancedArea;
    TessolHSliderEditWidget* mMatchingLevel;
    TessolHSliderEditWidget* mTimeGap;
    TessolHSliderEditWidget* mGPSDistance;
    TessolComboBox* mFilenameMatchingLvl;
    TessolComboBox* mDimensions;
    TessolComboBox* mLogginLvl;
    TessolButton* mSearch;
    VXExploreKey mFolderKey;
};
