#pragma once
// The "Focus Stacking" dialog: the fused photo of the active photos, live;
// Align Photos, Layered Results, the Depth of Field range (near and far
// handles, Max for all photos; a warning icon when focus distances are
// missing and the photos keep the selection order), Despeckle, Threshold,
// Sensitivity, Show Masks (the preview shows which photo each place is
// taken from, one grey level per photo, until Hide Masks), Open in, and a
// filmstrip (BRFocusStackFilmstrip) with an include check and the focus
// distance per photo. The frame is the one the merge dialogs share (preview
// view, zoom and display keys, Return and Escape swallowed, the folder
// loop). Save fuses at full size and writes the result through the manager;
// a failure is shown ("Focus Stack Error") and the dialog stays open,
// Cancel closes it.
//
// Despeckle (0 ... 10) removes islands of that radius from the map of which
// photo is sharpest, Threshold (0 ... 100 %) keeps the reference photo where
// no photo is sharper than it by that fraction of the frame's strong detail
// (the focus measure a tenth of its pixels exceed), Sensitivity (1 ... 20)
// is the radius the focus measure is averaged over: low follows fine detail,
// high is calmer on flat ground. GUI thread.

#include <QJsonObject>
#include <QStringList>

#include "brmergedlgframe.h"
#include "brmergefilmstrip.h"

#include "vx/core/VXResult.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class TessolHSliderEditWidget;
class QTimer;
class BRFocusStackMgr;
class BRFocusStackItems;

class BRFocusStackDlg : public BRMergeDlgFrame {
    Q_OBJECT
public:
    BRFocusStackDlg(BRFocusStackMgr* manager, QWidget* parent);
    ~BRFocusStackDlg() override;
    // The process-wide preview view of the class goes (shutdown).
    static void releaseSharedView();

    void showFocusWarning(bool show);
    bool focusWarningShown() const;
    bool layeredResults() const;
    // The module "Open in" names (empty for none).
    QString openInPluginId() const;
    // The result of the last Save (0 when none ran or it succeeded).
    VXResult saveResult() const { return mSaveResult; }
    // How many previews were fused (tests see a control change one).
    int32_t previewCount() const { return mPreviewCount; }

    // One step of the test route: {"align": bool}, {"layered": bool},
    // {"range": [near, far]}, {"max": true}, {"despeckle": n},
    // {"threshold": n}, {"sensitivity": n}, {"showMasks": bool},
    // {"exclude": i} / {"include": i},
    // {"openIn": "id"}, {"grab": "path"}, {"save": true}, {"cancel": true};
    // false for an unknown step.
    bool applyAction(const QJsonObject& action);
    // The dialog's state as the test route reports it; "stepPreviews" lists,
    // per step taken, a digest of the preview shown after it (a step that
    // changes the fused photo changes its digest).
    QJsonObject state() const;

protected:
    void showEvent(QShowEvent* event) override;
    // Save (the button, or a test's answer).
    void accept() override;

private slots:
    void onControlChanged();
    void onAlignToggled(bool on);
    void onMaxClicked();
    void onShowMasksClicked();
    void onSave();
    void updatePreview();

private:
    void buildUi();
    // The strip's cells: the photos near to far, their check boxes and
    // distances read again.
    void fillFilmstrip();
    // A cell's check box (or a test's step): includes or excludes the
    // photos; the last included photo stays.
    void setIncluded(const QList<VXExploreKey>& keys, bool on);
    // "Focus Stack Error" with the last save's code.
    void showSaveError();
    void syncRange();
    BRFocusStackMgr* mManager = nullptr;
    BRFocusStackItems* mItems = nullptr;
    QCheckBox* mAlignCheck = nullptr;
    QCheckBox* mLayeredCheck = nullptr;
    QLabel* mFocusWarning = nullptr;
    // Depth of Field: the lower and upper handle are the nearest and the
    // farthest photo taking part (indices into the near-to-far order).
    TessolHSliderEditWidget* mFocusSlider = nullptr;
    QPushButton* mMaxButton = nullptr;
    QSlider* mDespeckleSlider = nullptr;
    QSlider* mThresholdSlider = nullptr;
    QSlider* mSensitivitySlider = nullptr;
    QComboBox* mOpenInCombo = nullptr;
    BRFocusStackItemCallbacks mCallbacks;
    BRFocusStackFilmstrip* mFilmstrip = nullptr;
    BRFocusStackFilmstripLeader* mLeader = nullptr; // one reference
    // Which photos the cells last showed as taking part.
    QList<bool> mShownActive;
    QPushButton* mShowMasksButton = nullptr;
    QLabel* mPhotosLabel = nullptr;
    QTimer* mPreviewTimer = nullptr;
    VXResult mSaveResult = 0;
    int32_t mPreviewCount = 0;
    QStringList mStepPreviews;
    // A merge runs behind the modal progress: the preview waits for it (the
    // two would render the same edit stack at once).
    bool mMerging = false;
};
