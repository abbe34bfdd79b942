#pragma once
// The import dialog: the sources (cameras and phones, cards and drives, a
// chosen folder, "Choose..."), the chosen source as a grid of check boxes
// with its item count, and the panes that say where and how to import.
// Import hands the parameters to the import manager (import mode) or back
// to the caller (tethered download); the last settings of each mode are
// kept in the import preset store whichever way the dialog ends.

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>

#include "brimportcontrollers.h"
#include "brimportsourcemanager.h"
#include "vx/framework/VXQtPath.h"

class BRImportAddMetaDataPane;
class BRImportAddPresetPane;
class BRImportDestinationPane;
class BRImportEditCaptureDatePane;
class BRImportDlgPresetController;
class BRImportRenamePane;
class BRImportGridView;
class BRImportParams;
class QUndoStack;
class IAddPhotosPrefs;
class QStackedWidget;
class TessolButton;
class TessolCheckBox;
class TessolComboBox;
class TessolGraphicsView;
class TessolHSplitter;
class TessolLabel;
class TessolModalBackground;
class TessolPanes;
class TessolScrollArea;
class TessolSmallBigSliderWidget;

// What the dialog needs of the browse window: the folder it shows (the
// destination offered first), the way to show the destination after an
// import starts, the undo stack a metadata preset choice goes to (none: the
// pane's own) and what to tell the browse metadata pane when the presets
// changed.
struct BRImportDialogHost {
    BRImportDialogHost() = default;
    BRImportDialogHost(const VXQtPath& location, std::function<void(const VXQtPath& folder)> show)
        : viewLocation(location), showFolder(std::move(show)) {}

    VXQtPath viewLocation;
    std::function<void(const VXQtPath& folder)> showFolder;
    QUndoStack* undoStack = nullptr;
    std::function<void()> metadataPresetsChanged;
};

class BRImportDlg : public QDialog,
                    public IBRImportPtpSourceAddedOrRemovedListener,
                    public IBRImportDialogController {
    Q_OBJECT
public:
    enum Mode : int32_t { kImportMode = 0, kTetheredMode = 1 };

    BRImportDlg(const BRImportDialogHost& host, int32_t mode, QWidget* parent = nullptr);
    ~BRImportDlg() override;

    void accept() override;
    void reject() override;

    // A new record from the controls (one reference for the caller).
    BRImportParams* collectParams();
    // Collects and checks, with the messages; *out may hold a record even
    // when false (the caller releases it).
    bool validateParams(BRImportParams** out);
    void applyParams(const BRImportParams* params, bool switchOn);

    QString currentSourceId() const;
    BRImportSource* currentSource() const; // not retained
    // The parameters Import handed back in tethered mode (one reference for
    // the caller), or null.
    BRImportParams* takeAcceptedParams();
    bool cancelled() const { return mCancelled; }
    int32_t mode() const { return mMode; }

    // IBRImportDialogController
    void itemsChanged() override;
    void cancelLoad(VXResult result) override;
    bool doNotImportDuplicates() override;
    bool includeSubfolders() override;
    // IBRImportPtpSourceAddedOrRemovedListener
    void sourcesChanged() override;

    // For the test route and the tests.
    TessolComboBox* sourceCombo() const { return mSourceComboBox; }
    TessolComboBox* presetsCombo() const { return mPresetsComboBox; }
    BRImportDlgPresetController* presetController() const { return mPresetController; }
    TessolCheckBox* includeSubfoldersBox() const { return mIncludeSubfoldersCheckBox; }
    TessolCheckBox* doNotImportDuplicatesBox() const { return mDoNotImportDuplicatesCheckBox; }
    TessolLabel* itemCountLabel() const { return mNumberOfItemsLabel; }
    BRImportGridView* gridView() const { return mGrid; }
    BRImportDestinationPane* destinationPane() const { return mDestinationPane; }
    BRImportRenamePane* renamePane() const { return mRenamePane; }
    BRImportAddMetaDataPane* addMetaDataPane() const { return mAddMetaDataPane; }
    BRImportEditCaptureDatePane* captureDatePane() const { return mCaptureDatePane; }
    BRImportAddPresetPane* addPresetPane() const { return mAddPresetPane; }
    TessolButton* importButton() const { return mDownloadButton; }
    TessolButton* cancelButton() const { return mCancelButton; }
    TessolButton* checkAllButton() const { return mCheckAllButton; }
    TessolButton* checkNoneButton() const { return mCheckNoneButton; }
    // The names in the grid, in order, with their check state.
    QList<QPair<QString, bool>> gridItems() const;
    // Checks or unchecks the grid's item of that name; false when none.
    bool setItemCheckedByName(const QString& name, bool checked);
    static bool isChooseEntry(const TessolComboBox* combo, int index);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The wheel over a pane's choice box or date field that was not clicked
    // into scrolls the pane column instead of changing the value.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onParamsChanged();
    void sourceComboBox_CurrentIndexChanged(int index);
    void OnCheckAllClicked();
    void OnCheckNoneClicked();
    void onThumbSizeValueChanged(int value);
    void onDevicesChangedSlot();
    void onIncludeSubfoldersCheckBoxChecked();
    void onDoNotImportDuplicatesCheckBoxChecked();

private:
    void buildForm();
    void fitToContents();
    void createPanes();
    void applyMode();
    void applyStyleSheets();
    void restoreLastSettings();
    void saveLastSettings();
    void saveWindowPrefs(IAddPhotosPrefs* prefs);
    void restoreWindowPrefs(IAddPhotosPrefs* prefs);
    void reloadSources();
    void releaseSources();
    void populateSourceCombo(int select, bool blockSignals);
    void updateIncludeSubfolders(const QString& sourceId);
    void updateItemCount();
    void dropGrid();
    // The recorded capture date and creation date of the grid's selected
    // item (else its first); false without one.
    bool selectedItemDates(QDateTime* capture, QDateTime* creation) const;
    // The grid's first photo as the rename and subfolder examples' sample
    // (read again only when the first photo changes).
    void updateSampleItem();
    // The checked items' keys of the source's content (no import queue:
    // only the import job makes one).
    QStringList checkedKeys(const QString& sourceId) const;

    BRImportDialogHost mHost;
    IBRImportSourceManager* mSourceManager = nullptr; // one reference
    QList<BRImportSource*> mSources;                  // one reference each
    QMap<QString, BRImportSource*> mSourceMap;
    BRImportDlgPresetController* mPresetController = nullptr; // owned
    BRImportDestinationPane* mDestinationPane = nullptr;
    BRImportRenamePane* mRenamePane = nullptr;
    BRImportAddMetaDataPane* mAddMetaDataPane = nullptr;
    BRImportEditCaptureDatePane* mCaptureDatePane = nullptr;
    BRImportAddPresetPane* mAddPresetPane = nullptr;
    BRImportGridView* mGrid = nullptr; // owned
    QStringList mBusySourceIds;
    QString mSampleKey;
    bool mRememberedIncludeSubfolders = false;
    int mLastLoadedEntry = -1;
    bool mDeviceChangeGuard = false;
    int32_t mMode = kImportMode;
    BRImportParams* mAcceptedParams = nullptr; // one reference
    bool mCancelled = false;

    TessolHSplitter* mSplitter = nullptr;
    TessolComboBox* mSourceComboBox = nullptr;
    QWidget* mLeftTopToolWidget = nullptr;
    QWidget* mLeftTopCenterToolWidget = nullptr;
    QWidget* mLeftTopRightToolWidget = nullptr;
    QWidget* mLeftBottomToolsWidget = nullptr;
    QWidget* mRightBottomToolWidget = nullptr;
    TessolCheckBox* mIncludeSubfoldersCheckBox = nullptr;
    TessolCheckBox* mEjectWhenDoneCheckBox = nullptr;
    TessolCheckBox* mDoNotImportDuplicatesCheckBox = nullptr;
    TessolButton* mCheckAllButton = nullptr;
    TessolButton* mCheckNoneButton = nullptr;
    TessolLabel* mNumberOfItemsLabel = nullptr;
    TessolGraphicsView* mGridView = nullptr;
    TessolSmallBigSliderWidget* mThumbnailSizeWidget = nullptr;
    TessolComboBox* mPresetsComboBox = nullptr;
    TessolPanes* mPanes = nullptr;
    TessolScrollArea* mPanesScroll = nullptr;
    TessolButton* mCancelButton = nullptr;
    TessolButton* mDownloadButton = nullptr;
    // Dims the window behind the dialog while it is shown.
    QPointer<TessolModalBackground> mModalBackground;
};
