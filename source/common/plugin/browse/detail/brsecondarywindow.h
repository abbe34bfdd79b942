#pragma once
// The browse module's second window ("dual mode"), meant for a second
// display: the main browse view's source on a grid, detail or compare page
// under an options bar. It holds no browse logic: its window controller
// (BRSecondaryWindowController) builds the page controllers on its widgets
// and hears everything the user does here. The window keeps the page
// switching, the footer controls that move with the page, its own
// shortcuts, the hand-over of every other key to the main window, the
// coupling of activation and minimising with the main window, and its
// stored geometry and state.
//
// GUI thread only.

#include <QDialog>
#include <QKeySequence>
#include <QList>
#include <QMap>

#include "vx/widgets/TessolViewModeWidget.h"

class BRGridView;
class BRSecondaryWindowController;
class QShortcut;
class TessolBrowseOptionsBar;
class TessolButton;
class TessolCheckBox;
class TessolColorButton;
class TessolComboBox;
class TessolLikeDislikeWidget;
class TessolMainWindow;
class TessolRatingWidget;
class TessolSmallBigSliderWidget;
class VXCoreView;
struct BRSecondaryWindowForm;

class BRSecondaryWindow : public QDialog {
    Q_OBJECT
public:
    using ViewMode = TessolViewModeWidget::ViewMode;
    // The form's width; the window grows past it when a footer needs more.
    static constexpr int kMinimumWidth = 800;

    // widget: the application's main window (a TessolMainWindow). The
    // dialog's own parent is a hidden parentless widget, so the window is a
    // top-level window of its own on any screen.
    explicit BRSecondaryWindow(QWidget* widget);
    ~BRSecondaryWindow() override;

    // The application's screens' available rectangles, in its screen order,
    // and the index of the screen `widget` is on (0 when none is found): what
    // the placement rule is given.
    static QList<QRect> availableScreens();
    static int screenIndexOf(QWidget* widget);

    void setController(BRSecondaryWindowController* controller) { mController = controller; }
    BRSecondaryWindowController* controller() const { return mController; }
    TessolMainWindow* mainWindow() const { return mMainWindow; }

    TessolBrowseOptionsBar* optionsBar() const;
    BRGridView* gridView() const;
    TessolSmallBigSliderWidget* gridZoomSlider() const;
    VXCoreView* detailView() const;
    TessolSmallBigSliderWidget* detailZoomSlider() const;
    TessolRatingWidget* detailRatingWidget() const;
    TessolLikeDislikeWidget* detailLikeDislikeWidget() const;
    TessolColorButton* detailColorButton() const;
    VXCoreView* compareView() const;
    TessolSmallBigSliderWidget* compareZoomSlider() const;
    TessolRatingWidget* compareRatingWidget() const;
    TessolLikeDislikeWidget* compareLikeDislikeWidget() const;
    TessolColorButton* compareColorButton() const;
    TessolCheckBox* compareLockPanAndZoomCheckBox() const;
    TessolButton* compareMatchAllButton() const;
    TessolViewModeWidget* viewModeWidget() const;
    TessolComboBox* previewModeComboBox() const;
    QWidget* previewModeWidget() const;
    bool isGridViewShown() const;
    bool isDetailViewShown() const;
    bool isCompareViewShown() const;

    // Hides every view-mode button but those of the listed modes (the map
    // button stays hidden).
    void setAvailableViewModes(const QList<int>& modes);
    // Selects the index without the box's own signal, then tells the
    // controller once (onPreviewModeIndexChanged).
    void setPreviewModeIndex(int index);
    void saveWindowGeometry();
    void restoreWindowGeometry();
    bool geometryRestored() const { return mGeometryRestored; }

    // The window's shortcuts in creation order, and the keys they hold
    // while the window is shown.
    const QList<QShortcut*>& shortcuts() const { return mShortcuts; }
    bool ownsShortcutKey(const QKeySequence& sequence) const { return mShortcutKeys.contains(sequence); }

    // The preview modes of the combo box's indexes and back (index 0 fast
    // 1, index 1 accurate 2; anything else: mode 0, index 0).
    static int previewModeForIndex(int index);
    static int indexForPreviewMode(int mode);

public slots:
    virtual void onViewModeChanged(TessolViewModeWidget::ViewMode mode);
    virtual void onStackedWidgetCurrentChanged(int index);
    virtual void onPreviewModeIndexChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setupShortcuts();
    // id: the configurable command the shortcut stands for (its key follows
    // the user's choice for it), -1 for a key of the window's own.
    void addShortcut(const QKeySequence& sequence, std::function<void()> action, int id = -1);
    // The shortcut manager applies the user's keys while the window is shown.
    void registerShortcuts();
    void unregisterShortcuts();
    void fillShortcutKeys();
    void initPreviewModeFromSettings();
    void onViewModeShortcut(ViewMode mode);
    // A key press on the window that none of its shortcuts takes.
    bool forwardKey(QKeyEvent* event);

    BRSecondaryWindowForm* mForm = nullptr;
    TessolMainWindow* mMainWindow = nullptr;
    BRSecondaryWindowController* mController = nullptr;
    bool mFirstShowPending = true;
    bool mGeometryRestored = false;
    QList<QShortcut*> mShortcuts;
    QMap<QKeySequence, QShortcut*> mShortcutKeys;
    // The command identifier of each of mShortcuts (same order; -1: none).
    QList<int> mShortcutIds;
    QMetaObject::Connection mShortcutsChanged;
    // The hidden parentless widget the dialog hangs on (deleted with us).
    QWidget* mHiddenParent = nullptr;
};
