#pragma once
// The export dialog: the user ticks the stored export presets to run on a
// set of photos, edits the current preset in the option panes (with live
// estimates of file size and space needed), saves, renames or deletes
// presets and presses Export. It exports nothing itself: it hands the
// chosen presets back to the export manager, which runs them.
//
// Edits change the listed preset object itself (the list, its row and the
// dialog share it); copies are made only when a preset is saved as a new
// one. Presets are stored only through the export manager.
//
// Everything runs on the GUI thread except the preset service's messages,
// which arrive on the service's thread: the listener only emits queued
// signals.

#include <QDialog>
#include <QPointer>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "sxexportmgr.h"
#include "sxexportpane.h"

class QCheckBox;
class QScrollArea;
class SXExportFileTypePane;
class SXExportLocationPane;
class SXExportNamePane;
class SXExportPresetListWidget;
class TessolButton;
class TessolCheckBox;
class TessolModalBackground;
class TessolPanes;
class TessolToolButton;

class SXExportDlg2 : public QDialog {
    Q_OBJECT
public:
    SXExportDlg2(const SXExportContext& context, QWidget* parent);
    ~SXExportDlg2() override;

    // Runs the dialog modally. True when the user exported: presets then
    // holds the presets to export, each with one reference for the caller.
    bool run(std::vector<SXExportParams2*>* presets);

    // What the panes ask of the dialog.
    int exportItemCount() const;
    SXExportPhoto* currentPhoto() const;
    bool isLoggingEnabled() const;

    // The export dialog of the export manager: installs this dialog as the
    // manager's dialog.
    static void install();

    // State for the panes, the tests and the benchmark.
    SXExportParams2* currentPreset() const { return mCurrent.get(); }
    bool isEdited() const { return mEdited; }
    SXExportPresetListWidget* presetList() const { return mPresetList; }
    SXExportPane* pane(SXExportPaneIndex index) const { return mPanes[index]; }
    TessolPanes* panes() const { return mPaneColumn; }
    QString estimatedSizeText() const { return mEstimatedSizeText; }
    QString estimatedSpaceText() const { return mEstimatedSpaceText; }
    TessolButton* exportButton() const { return mExportBtn; }
    TessolButton* cancelButton() const { return mCancelBtn; }
    TessolCheckBox* backgroundExportBox() const { return mBackgroundExport; }
    TessolCheckBox* loggingBox() const { return mLogging; }

    // Steps of the dialog (public for the tests and the benchmark).
    void selectPreset(SXExportParams2* preset);
    void showParams();
    void storeParams(SXExportParams2* preset);
    void enablePanes(bool enabled);
    void updateEstimate(bool warn);
    bool checkSpaceForExport();
    void askToSaveChangedPresets();
    VXResult askToSaveOnClose(SXExportParams2* preset);
    // Names the preset and stores it as a new one. `changesFrom`, when
    // given, is the stored preset whose edited settings the new one takes:
    // once named, that one goes back to what it had stored, so the user is
    // not asked to save the same changes into it as well.
    VXResult saveAsNewPreset(SXExportParams2* preset, const SXExportParams2* changesFrom = nullptr);
    std::vector<SXExportParams2*> collectPresets();
    // The presets an Export press would run, in row order (borrowed).
    std::vector<SXExportParams2*> presetsToExport() const;
    // The default preset with one reference for the caller, its fixed size
    // set from the current photo.
    SXExportParams2* defaultParams();

public slots:
    void onHelp();
    void onSavePreset();
    void onCancel();
    void onExport();
    void onReset();
    void onParamsChanged();
    void onPresetClicked(bool checked, SXExportParams2* preset);
    void onPresetEnabled(bool checked, SXExportParams2* preset);
    void onPresetSaveAs(SXExportParams2* preset);
    void onRefreshPreset(std::string identifier);
    void onDeletePreset(std::string identifier);

signals:
    void refreshPreset(std::string identifier);
    void deletePreset(std::string identifier);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Listener;
    friend class Listener;

    void buildForm();
    void loadPresets();
    void setupPanes();
    void refreshFromPanes();
    // Saves through the manager; the preset service's echo of it is not
    // taken for an outside change.
    VXResult savePreset(SXExportParams2* preset);
    // The messages of one batch from the preset service (any thread).
    void onServiceMessages(const QList<struct VXNDServiceRecord>& records);

    SXExportContext mContext;
    SXExportOwner<SXExportParams2> mCurrent;
    bool mEdited = false;
    std::atomic<bool> mClosing{false};
    float mLastWarnedFreeGB = 0;
    QString mEstimatedSizeText;
    QString mEstimatedSpaceText;

    SXExportPresetListWidget* mPresetList = nullptr;
    TessolPanes* mPaneColumn = nullptr;
    QScrollArea* mScrollArea = nullptr;
    std::array<SXExportPane*, kSXExportPaneCount> mPanes{};
    TessolToolButton* mHelpBtn = nullptr;
    TessolButton* mSavePresetBtn = nullptr;
    TessolCheckBox* mLogging = nullptr;
    TessolCheckBox* mBackgroundExport = nullptr;
    TessolButton* mResetBtn = nullptr;
    TessolButton* mCancelBtn = nullptr;
    TessolButton* mExportBtn = nullptr;
    Listener* mListener = nullptr; // one reference while registered
    // Owned; a child of the window it dims, which may go first.
    QPointer<TessolModalBackground> mModalBackground;
};
