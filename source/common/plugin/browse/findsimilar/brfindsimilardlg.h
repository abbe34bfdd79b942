#pragma once
// The "Sortelle" window: the groups a find-similar search made, as a grid
// of header rows with their photos, or one group at a time in the compare
// view (up to 12 photos side by side over a filmstrip of the group); the
// marks (check boxes, Space), Auto Mark, and the resolve actions group by
// group: reject (or delete, by "Reject Mode"), move into a new sub-folder,
// skip. Every action is one step on browse's undo stack (Ctrl+Z,
// Ctrl+Shift+Z here too), and the steps stay undoable after the window
// closed.
//
// showFindSimilar is the entry of browse's File menu item and getting-
// started tile: the wizard first (skipped with Shift held, which opens the
// window with the last search's settings), then the window, modal. The
// last parameters are kept in the settings ("FindSimilarParams").
//
// GUI thread.

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeySequence>
#include <QPair>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

#include "brfindsimilarcontroller.h"
#include "brfindsimilargridcontroller.h"
#include "brfindsimilarparams.h"
#include "brmergefilmstrip.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class BRCompareController;
class BRFindSimilarAlgorithmCache;
class BRFindSimilarGridModel;
class BRFindSimilarOptionsPane;
class BRFindSimiliarMetadataPane;
class QShortcut;
class BRMergeFilmstrip;
class BRMergeFilmstripLeader;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QMenu;
class QStackedWidget;
class BRFindSimilarGridView;
class TessolSmallBigSliderWidget;
class QToolButton;
class QUndoStack;
class VXCoreView;

class BRFindSimilarDlg : public QDialog {
    Q_OBJECT
public:
    enum ViewMode : int32_t { kGridView = 0, kCompareView = 1 };
    static constexpr int32_t kMaxCompared = 12;

    BRFindSimilarDlg(QWidget* parent, QUndoStack* undoStack, const QList<VXExploreKey>& currentPhotos);
    ~BRFindSimilarDlg() override;

    // The feature's entry: the wizard (unless `skipWizard`), then the
    // window with a search of the wizard's choice (none with Shift: the
    // last settings are shown). 1007 when the wizard was cancelled.
    // `showPreferences` opens the preferences at a page (6: the auto-mark
    // rules; "Rules...").
    static VXResult showFindSimilar(QWidget* parent, QUndoStack* undoStack,
                                    const QList<VXExploreKey>& currentPhotos, bool skipWizard,
                                    std::function<int(int)> showPreferences = {});
    // The same with all of browse's hooks. While the window is open the
    // cataloguer, cloud sync and browse's drops are paused.
    static VXResult showFindSimilar(QWidget* parent, QUndoStack* undoStack,
                                    const QList<VXExploreKey>& currentPhotos, bool skipWizard,
                                    const BRFindSimilarHooks& hooks);

    // Runs a search and installs its results; its code.
    VXResult runSearch(const BRFindSimilarParams& params, bool showWelcome);
    BRFindSimilarParams params() const { return mParams; }
    // Stores the parameters as a preset of the hidden "Sortelle Presets"
    // category (made when missing) under a name; `*id` its identifier.
    static VXResult createParamsPreset(const QString& name, const BRFindSimilarParams& params, bool visible,
                                       QString* id);
    // The preset the last parameters are kept in (empty before the first
    // save).
    QString paramsPresetId() const { return mParamsPresetId; }
    // The parameters the window shows now (the options pane's values over
    // the last search's).
    BRFindSimilarParams readParams() const;
    // Shows a record in the options pane and the window's own controls.
    void applyParams(const BRFindSimilarParams& params, bool withValues);
    BRFindSimilarOptionsPane* optionsPane() const { return mOptionsPane; }
    BRFindSimiliarMetadataPane* metadataPane() const { return mMetadataPane; }
    // The window's keys (QShortcut objects, in the window's context).
    const QList<QShortcut*>& shortcuts() const { return mShortcuts; }
    void setHooks(const BRFindSimilarHooks& hooks);
    BRFindSimilarGridModel* model() const { return mModel; }
    // The window's controller: the results, the current group, the mode,
    // the marks and what the counts line and the buttons show.
    BRFindSimilarController* controller() const { return mController; }
    BRFindSimilarGridController* gridController() const { return mGridController; }
    const BRFindSimilarThumbnails& thumbnails() const { return mThumbnails; }
    // The thumbnails are read at the new size this long after the last
    // step of a resize.
    static constexpr int32_t kResizeSettleMs = 500;
    // The compare view: browse's compare controller over the window's core
    // view ("FSDlg"), comparing the filmstrip's selection (the group's
    // first 12 photos, the picked one current).
    BRCompareController* compareController() const { return mCompare.get(); }
    VXCoreView* compareView() const { return mCoreView; }

    // ---- views and groups
    void setViewMode(int32_t mode);
    int32_t viewMode() const { return mViewMode; }
    int32_t currentGroup() const { return mController->currentGroup(); }
    void setCurrentGroup(int32_t group);
    void onNextGroup();
    void onPreviousGroup();
    // The selected photos of the grid (kept to one group).
    QList<VXExploreKey> selectedKeys() const;
    void selectKeys(const QList<VXExploreKey>& keys);
    // Space: the marks of the selected photos turn over.
    void toggleCurrentMarks();
    void toggleMarks() { toggleCurrentMarks(); }
    // "Remove from Group": the selected photos leave their groups' view (a
    // group left without a photo goes too). Not undoable; the marks and the
    // results stay as they are.
    void onRemoveFromGroup();
    // "Show in File Manager": the first selected photo in the desktop's
    // file manager.
    void onShowSelectionInFileBrowser();
    // The grid's context menu (its two entries); the caller runs it.
    QMenu* createContextMenu();

    // ---- the size slider: the grid's columns (2 to 20, the large end the
    // fewest), the compare view's magnification (the fit of its photos to
    // 100 %, the fit meaning "fit")
    TessolSmallBigSliderWidget* sizeSlider() const { return mSizeSlider; }
    void onSizeSliderValueChanged(int value);
    // The compare view's magnification (0 fit, else 1.0 the photos' pixels).
    float compareMagnification() const { return mCompareMagnification; }
    // The magnification at which the current compared photo fits its
    // place (at most 1; 1 before it is loaded).
    float fitMagnification() const;
    // The compare controller's zoom changed (the slider follows).
    void setCompareMagnification(float magnification);

    // ---- the compare view's overlays (their keys do nothing in the grid):
    // each key turns its own overlay over and shows only that one; the
    // other keeps its state for its next key.
    void toggleClipping();
    void toggleFocusPeaking();
    enum Overlay : int32_t { kOverlayNone = 0, kOverlayClipping = 1, kOverlayFocusPeaking = 2 };
    int32_t shownOverlay() const { return mShownOverlay; }

    // The compare view's photo picked in its filmstrip or clicked (the
    // current one of the comparison): Space and the label keys act on it,
    // the file info shows it.
    void pickComparedPhoto(const VXExploreKey& key);
    VXExploreKey pickedPhoto() const { return mPicked; }

    // ---- rotation: the photos a quarter turn (browse's rotate keys; one
    // step on browse's undo stack). The grid's thumbnails and the compared
    // photos show the turn, and the turn undone.
    static constexpr int32_t kRotate90CW = 2;
    static constexpr int32_t kRotate90CCW = 3;
    VXResult rotate(const QList<VXExploreKey>& keys, int32_t direction);
    // The photos the rotate keys turn: the compare view's targets, else
    // the grid's selection.
    QList<VXExploreKey> rotateTargets() const;

    // ---- resolve (each pushes one step; false when nothing was pushed)
    void setRejectMode(int32_t mode);
    void setResolveMode(int32_t mode) { setRejectMode(mode); }
    int32_t rejectMode() const { return mController->resolveMode(); }
    bool resolveMarked(int32_t group);
    bool deleteMarked(int32_t group) { return resolveMarked(group); }
    bool resolveAll(int32_t group);
    bool deleteAll(int32_t group) { return resolveAll(group); }
    bool resolveAllMarked();
    bool moveMarkedToSubfolder(int32_t group);
    bool moveMarkedToNewSubfolder(int32_t group) { return moveMarkedToSubfolder(group); }
    bool skipGroup(int32_t group);
    // Auto Mark on (asks "Apply Auto Mark?" unless turned off) or off
    // (clears every mark).
    void setAutoMark(bool on);

    // ---- texts
    // The caption and every button, their states worked out once.
    void updateControls();
    void updateCaption();
    void showCaption(const BRFindSimilarController::Buttons& buttons);
    void showActionButtons(const BRFindSimilarController::Buttons& buttons);
    void updateCountsLine() { updateCaption(); }
    void updateActionButtons();
    void updateGroupButtons() { updateActionButtons(); }

    // ---- test route
    // The next run of showFindSimilar takes its answers from the script:
    // {"shift": bool, "wizard": {"mode": 1..4, "source": 1..4, "folder":
    // path, "cancel": bool}, "steps": [...], "answers": [...]} (see
    // applyStep); state() is kept for lastScriptState.
    static void setScript(const QJsonObject& script);
    static QJsonObject lastScriptState();
    // One scripted step inside the window; false for an unknown step.
    bool applyStep(const QJsonObject& step);
    QJsonObject state() const;
    // Shows results as a search would have made them.
    void installResultsForTest(class BRFindSimilarResults* results) { installResults(results); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onElementClicked(int group, int element);
    void onGridSelectionChanged();
    void onLayoutRebuilt();
    void onDone();
    // The options pane's Search.
    void onParamsChanged();

private:
    void buildForm();
    void configureSizeSlider();
    // The cells' size follows the grid's width and the column count.
    void layOutCells();
    // The filmstrip shows the current group: the key as its current photo
    // and the group's next photos selected beside it (12 at most), which
    // the compare view compares.
    void showGroupInStrip(const VXExploreKey& key, const QList<VXExploreKey>& visible);
    // The strip's selection changed (a click, Ctrl+click, or the compare
    // view's own steps): the comparison and the picked photo follow.
    void onStripSelectionChanged();
    // What Space and the label keys act on in the compare view: the picked
    // photo, else the grid's selected photos among the compared, else the
    // first compared.
    QList<VXExploreKey> comparedTargets() const;
    void installResults(class BRFindSimilarResults* results);
    void refreshCompareView();
    // The last search's parameters: the preset the settings value
    // "FindSimilarParams" names (the parameters themselves where there is
    // no preset store), and back.
    void restoreLastParams();
    void saveParams();
    bool confirmAutoMark();
    void applyAutoMark();
    bool pushResolve(const QList<VXExploreKey>& photos);
    void runScriptSteps();
    QString askSubfolderName(const QString& folder);
    void buildShortcuts();
    void refreshPhotoInfo();
    // A step of browse's (a turn, a label) done or undone: the photos are
    // read again as they are now.
    void onUndoIndexChanged(int index);
    // Every thumbnail and compared photo read again (a photo turned).
    void rereadPhotos();
    void addShortcut(const QKeySequence& keys, int id, std::function<void()> action);
    // The photo the path line and the "File Info" pane show.
    void showPhotoInfo(const VXExploreKey& key);
    // "Content Warning" when the current photos hold cloud-sync photos.
    void warnAboutCloudPhotos(const QList<VXExploreKey>& photos);

    QUndoStack* mUndoStack;
    int mUndoIndex = 0;
    QList<VXExploreKey> mCurrentPhotos;
    BRFindSimilarParams mParams;
    QString mParamsPresetId;
    BRFindSimilarGridModel* mModel;
    BRFindSimilarThumbnails mThumbnails;
    // The filmstrip's, at its own size (one cache for both would be emptied
    // at each change of view).
    BRFindSimilarThumbnails mStripThumbnails;
    class QTimer* mResizeTimer = nullptr;
    BRFindSimilarGridController* mGridController = nullptr;
    BRFindSimilarController* mController = nullptr;
    BRFindSimilarAlgorithmCache* mCache = nullptr;
    int32_t mViewMode = kGridView;
    bool mSelecting = false;

    QLabel* mNumberOfItemsLabel = nullptr;
    QLabel* mCountsLine = nullptr;
    QLabel* mNotComparedNote = nullptr;
    QToolButton* mGridButton = nullptr;
    QToolButton* mCompareButton = nullptr;
    QToolButton* mPrevious = nullptr;
    QToolButton* mNext = nullptr;
    QComboBox* mRejectModeCombo = nullptr;
    QCheckBox* mAutoMark = nullptr;
    QPushButton* mRules = nullptr;
    BRFindSimilarOptionsPane* mOptionsPane = nullptr;
    BRFindSimiliarMetadataPane* mMetadataPane = nullptr;
    QLabel* mPath = nullptr;
    QList<QShortcut*> mShortcuts;
    QStackedWidget* mPages = nullptr;
    BRFindSimilarGridView* mGrid = nullptr;
    QWidget* mComparePage = nullptr;
    VXCoreView* mCoreView = nullptr;
    std::unique_ptr<BRCompareController> mCompare;
    bool mStripSelecting = false;
    QHash<VXExploreKey, int32_t> mComparedOrientations; // as each compared photo is shown
    TessolSmallBigSliderWidget* mSizeSlider = nullptr;
    float mCompareMagnification = 0;
    VXExploreKey mPicked;
    bool mPicking = false;
    bool mClippingOn = false;
    bool mFocusPeakingOn = false;
    int32_t mShownOverlay = kOverlayNone;
    QCheckBox* mLockPanZoom = nullptr;
    QPushButton* mMatchAll = nullptr;
    QPushButton* mNewSubfolder = nullptr;
    QPushButton* mDeleteMarked = nullptr;
    QPushButton* mDeleteAll = nullptr;
    QPushButton* mSkipGroup = nullptr;
    QPushButton* mDeleteAllButton = nullptr;
    QPushButton* mDone = nullptr;
    BRMergeFilmstrip* mFilmstrip = nullptr;
    BRMergeFilmstripLeader* mLeader = nullptr;
    BRMergeItemFunctions mFunctions;
    QList<VXExploreKey> mCompareKeys;

    BRFindSimilarHooks mHooks;
    QJsonArray mScriptSteps;
    QJsonArray mScriptAnswers;
    QString mPendingSubfolder;
    bool mHasPendingSubfolder = false;
};

// The window as the functional-test route drives it: setScript arms the
// next opening (from the File menu item or the tile) with the wizard's
// answers and the steps run inside the window; lastState answers what the
// run saw as JSON text.
class BRFindSimilarDlgScript : public QObject {
    Q_OBJECT
public:
    explicit BRFindSimilarDlgScript(QObject* parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE void setScript(const QString& json);
    Q_INVOKABLE QString lastState() const;
};

// The filmstrip of the compare view: the merge filmstrips' strip over the
// group's photos, the check box the photo's mark.
using BRFindSimilarFilmstrip = BRMergeFilmstrip;
using BRFindSimilarFilmstripController = BRMergeFilmstripController;
using BRFindSimilarFilmstripLeader = BRMergeFilmstripLeader;
