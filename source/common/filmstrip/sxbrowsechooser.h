#pragma once
// A modal picker of photos from the catalog's folders or from the extras
// (the installed and the user's extras folders, gathered under a virtual
// "Extras" folder): a thumbnail grid with a breadcrumb bar, "Browse..." for
// any folder on disk, a zoom slider that sets the column count, the
// "Extras" and "Folders" toggles, and "Cancel" / "Add as Layer". The grid,
// its model and the breadcrumbs belong to its controller. choose runs the
// chooser's own event loop and answers the chosen photos.
//
// Carried over between choosers: where the last one stood (for the life of
// the process) and the column count (in the settings).
//
// GUI thread only.

#include <QEventLoop>
#include <QList>
#include <QPointer>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/TessolModalFrame.h"

class QHBoxLayout;
class QWidget;
class SXBrowseChooserController;
class TessolButton;
class TessolGraphicsView;
class TessolLabel;
class TessolSmallBigSliderWidget;
class VXExploreFolder;
class VXPhotoLocation;

class SXBrowseChooser : public TessolModalFrame {
    Q_OBJECT
public:
    // The widgets of the chooser's body, by their object names.
    struct Ui {
        QWidget* body = nullptr;           // "SXBrowseChooser"
        QWidget* mTopWidget = nullptr;     // breadcrumbs and Browse...
        QWidget* mOptionsWidget = nullptr; // holds the controller's options bar
        TessolButton* mBrowse = nullptr;   // "Browse..."
        TessolGraphicsView* mGridView = nullptr;
        QWidget* mBottomWidget = nullptr; // zoom, Cancel, Add
        TessolLabel* mLabel = nullptr;    // "Zoom:"
        TessolSmallBigSliderWidget* mColumnCountSlider = nullptr;
        TessolButton* mCancelButton = nullptr;
        TessolButton* mAddButton = nullptr;
    };

    // The zoom slider's range (columns).
    static constexpr int32_t kMinColumns = 3;
    static constexpr int32_t kMaxColumns = 12;
    // The slider's maximum drops below kMaxColumns for narrow choosers: one
    // column per this many pixels of the chooser's width.
    static constexpr int32_t kPixelsPerColumn = 153;
    // Cells never get smaller than this (a view too narrow for its columns
    // keeps the cells it has).
    static constexpr int32_t kMinCellSide = 48;

    explicit SXBrowseChooser(QWidget* parent = nullptr);
    // Forgets the virtual Extras folder when this chooser made it, stores
    // where it stood and its column count, deletes its controller.
    ~SXBrowseChooser() override;

    // Shows the chooser where the last one closed (the start key for the
    // first one), runs until the user adds or cancels and fills locations
    // with the chosen photos (one reference each for the caller). True when
    // the user added, false (and nothing chosen) when cancelled.
    bool choose(const VXExploreKey& startKey, QList<VXPhotoLocation*>& locations);
    // Checks the toggle that fits the key (Extras for the Extras root and
    // anything inside the extras folders) and shows its folder.
    VXResult showLocation(const VXExploreKey& key);

    SXBrowseChooserController* controller() const { return mController; }
    const Ui& ui() const { return mUi; }
    TessolButton* foldersButton() const { return mFoldersButton; }
    TessolButton* extrasButton() const { return mExtrasButton; }
    VXExploreKey folderKey() const { return mFolderKey; }
    bool isRunning() const { return mEventLoop.isRunning(); }

    // Process-wide state: where the last chooser stood, and the key of the
    // virtual Extras folder (made once per catalog).
    static VXExploreKey lastChooserKey();
    static VXExploreKey extrasRootKey();
    // The chooser's size over a parent of that size (three quarters, each
    // quarter rounded), and the zoom slider's maximum for that width.
    static QSize frameSizeFor(const QSize& parentSize);
    static int32_t sliderMaximumFor(int32_t frameWidth);

public slots:
    void onAddLayer();
    void onBrowse();
    void onCancel();
    void onZoomSliderValueChanged(int value);
    void onFoldersClicked();
    void onExtrasClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void finish();
    // Cells as wide as the view's width allows for the column count.
    void fitCellsToColumns();

private:
    void setupUi();
    void prepareExtras();
    bool isExtrasLocation(const VXExploreKey& key) const;
    void setToggles(bool extras);

    Ui mUi;
    SXBrowseChooserController* mController = nullptr;
    bool mCancelled = false;
    bool mFinished = false; // Add, Cancel or the controller's close came
    QEventLoop mEventLoop;
    TessolButton* mFoldersButton = nullptr;
    TessolButton* mExtrasButton = nullptr;
    VXExploreKey mFolderKey;
    VXExploreFolder* mExtrasRoot = nullptr; // held only by the chooser that made it
};
