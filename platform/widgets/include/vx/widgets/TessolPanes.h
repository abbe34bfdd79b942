#pragma once
// A column of panes, the content of the side panels. A pane has a header
// that collapses and expands it; in solo mode expanding one pane collapses
// the others. Panes can be made selectable (clicking a header marks the pane
// current) and moveable (dragging a wrapper's handle reorders the column).
//
// Every pane has a pane id (unique text, given at construction, may be
// replaced). A settings pane is a TessolPaneControlsWidget body without a
// header of its own, shown inside a TessolPane wrapper that draws the
// header (expand arrow, the left header widget, the name, the on/off switch,
// the right header widget) from the body's header state; wrapper and body
// share one pane id.

#include <QList>
#include <QStringList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "vx/widgets/TessolControls.h"

class QCheckBox;
class QDropEvent;
class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Any widget the column holds.
class TessolPaneBase : public TessolWidget {
    Q_OBJECT
public:
    explicit TessolPaneBase(QWidget* parent = nullptr);
    virtual QString paneTitle() const { return objectName(); }
    QString paneID() const { return mPaneID; }
    void setPaneID(const QString& id);

signals:
    // The user dragged this pane from one index of its column to another
    // (indices before the move).
    void paneMoved(int from, int to);

private:
    QString mPaneID;
};

// The body of a pane. Made with a title it also draws its own header above
// the controls given with setControls (the frame's panels); made with a
// parent only it is a bare body whose header a TessolPane draws, and its
// own layout is free for the pane's form.
class TessolPaneControlsWidget : public TessolPaneBase {
    Q_OBJECT
public:
    explicit TessolPaneControlsWidget(QWidget* parent = nullptr);
    explicit TessolPaneControlsWidget(const QString& title, QWidget* parent = nullptr);
    QString paneTitle() const override { return mTitle; }
    void setTitle(const QString& title);
    // The controls shown below the own header (the pane takes it).
    void setControls(QWidget* controls);
    QWidget* controls() const { return mControls; }
    bool hasOwnHeader() const { return mHeader != nullptr; }
    // The on/off switch the own header draws at its right end (null for a
    // bare body).
    QCheckBox* ownOnOffSwitch() const { return mOwnOnOff; }

    void setExpanded(bool expanded);
    bool isExpanded() const { return mExpanded; }
    // A pane that fits its rows grows (or shrinks, for a negative
    // increment) by the increment: its height becomes fixed at the present
    // height plus the increment (never below 0), and the column follows.
    void autoResizeHeightIncrement(int increment);

    // Header state (shown by the own header or by the wrapper).
    void setHeaderName(const QString& name);
    QString headerName() const { return mTitle; }
    void setHeaderNameEditable(bool editable);
    bool isHeaderNameEditable() const { return mNameEditable; }
    void setHeaderVisible(bool visible);
    bool isHeaderVisible() const { return mHeaderVisible; }
    // The user renamed the pane in the header (the wrapper calls this).
    void userRenamed(const QString& name);

    // The header's show-hide button (the wrapper's arrow and header
    // clicks); a pane with nothing to show turns it off.
    void setShowHideButtonEnabled(bool enabled);
    bool isShowHideButtonEnabled() const { return mShowHideEnabled; }
    // The pane was put into a column or shown there again (the wrapper
    // calls it); the base only has the header redrawn.
    virtual void activate();

    void setOnOffVisible(bool visible);
    bool isOnOffVisible() const { return mOnOffVisible; }
    void setOnOffEnabled(bool enabled);
    bool isOnOffEnabled() const { return mOnOffEnabled; }
    // Emits onOffChanged when the state changes.
    void setOnOffChecked(bool checked);
    void setOnOffCheckedAndBlockSignals(bool checked);
    bool isOnOffChecked() const { return mOnOff; }
    void setOnOffToolTip(const QString& tip);
    QString onOffToolTip() const { return mOnOffTip; }

    // Widgets beside the name (the pane keeps them; the wrapper shows them).
    void setLeftHeaderWidget(QWidget* widget);
    void setRightHeaderWidget(QWidget* widget);
    QWidget* leftHeaderWidget() const { return mLeft; }
    QWidget* rightHeaderWidget() const { return mRight; }

signals:
    void expandedChanged(bool expanded);
    void headerClicked();
    void onOffChanged(bool on);
    // The user finished editing the header name.
    void headerNameChanged(const QString& name);
    // Any header state changed (the wrapper redraws).
    void headerStateChanged();

private:
    void buildOwnHeader();
    void refreshOwnHeader();

    QString mTitle;
    QToolButton* mHeader = nullptr;
    QCheckBox* mOwnOnOff = nullptr; // the own header's switch
    QVBoxLayout* mLayout = nullptr;
    QWidget* mControls = nullptr;
    bool mExpanded = true;
    bool mNameEditable = false;
    bool mHeaderVisible = true;
    bool mOnOffVisible = false;
    bool mShowHideEnabled = true;
    bool mOnOffEnabled = true;
    bool mOnOff = true;
    QString mOnOffTip;
    QPointer<QWidget> mLeft;
    QPointer<QWidget> mRight;
};

// How a wrapper's frame is drawn (its border style while not selected,
// and its selected border style while selected).
enum TessolPaneBorderStyle {
    kTessolPaneBorderNone = 0,
    kTessolPaneBorderPlain = 1,
    // The selected pane shows what the module works on: the accent frame.
    kTessolPaneBorderTarget = 2,
    kTessolPaneBorderThin = 3,
    // The selected pane, while the module works on something else (a
    // filter of its layer): a dim dashed frame.
    kTessolPaneBorderOffTarget = 4,
};

// The wrapper of one settings pane in a column: header and body, a
// selection frame and a move handle.
class TessolPane : public TessolPaneBase {
    Q_OBJECT
public:
    explicit TessolPane(QWidget* parent = nullptr);
    // 0 the settings look; 1 a list row (the header bar's background is the
    // pane's, the frame is the border style's; a click anywhere on the bar
    // selects the pane, an editable name is edited after a double click on
    // it).
    void setPaneStyle(int style);
    int paneStyle() const { return mPaneStyle; }
    void setBorderStyle(int style);
    int borderStyle() const { return mBorderStyle; }
    void setSelectedBorderStyle(int style);
    int selectedBorderStyle() const { return mSelectedBorderStyle; }
    // Drops of these mime types (none by default) are taken and reported
    // with dropAtIndex; everything else is refused.
    void setAcceptableMimeTypes(const QStringList& types);
    QStringList acceptableMimeTypes() const { return mMimeTypes; }
    // The header bar (its context menu, for instance).
    QWidget* headerWidget() const { return mHeaderBar; }
    // Takes the body (reparented); the wrapper takes the body's pane id.
    void setBody(TessolPaneControlsWidget* body);
    TessolPaneControlsWidget* body() const { return mBody; }
    QString paneTitle() const override;
    // Header widgets; they also become the body's.
    void setLeftHeaderWidget(QWidget* widget);
    void setRightHeaderWidget(QWidget* widget);
    QWidget* leftHeaderWidget() const;
    QWidget* rightHeaderWidget() const;

    void setExpanded(bool expanded);
    bool isExpanded() const;
    void setSelectable(bool selectable) { mSelectable = selectable; }
    bool isSelectable() const { return mSelectable; }
    void setSelected(bool selected);
    bool isSelected() const { return mSelected; }
    void setSelectionVisible(bool visible);
    bool isSelectionVisible() const { return mSelectionVisible; }
    void setMoveable(bool moveable);
    bool isMoveable() const { return mMoveable; }

    // Header parts (tests and the frame reach them here).
    QLineEdit* nameEdit() const { return mNameEdit; }
    QCheckBox* onOffSwitch() const { return mOnOffBox; }
    QToolButton* expandButton() const { return mExpandButton; }

signals:
    // The header was clicked (selection).
    void paneClicked(TessolPane* pane);
    // A drop of an acceptable type on the pane; index: the pane's index in
    // its column (-1 outside one).
    void dropAtIndex(QDropEvent* event, int index);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshHeader();
    bool acceptsMime(const class QMimeData* mime) const;

    QStringList mMimeTypes;
    int mPaneStyle = 0;
    // A list row's name being edited.
    bool mEditingName = false;
    int mBorderStyle = kTessolPaneBorderNone;
    int mSelectedBorderStyle = kTessolPaneBorderTarget;
    QWidget* mHeaderBar;
    QHBoxLayout* mHeaderLayout;
    QToolButton* mExpandButton;
    QLineEdit* mNameEdit;
    QCheckBox* mOnOffBox;
    QVBoxLayout* mLayout;
    QPointer<TessolPaneControlsWidget> mBody;
    QPointer<QWidget> mLeft;
    QPointer<QWidget> mRight;
    bool mSelectable = false;
    bool mSelected = false;
    bool mSelectionVisible = true;
    bool mMoveable = false;
    bool mDragging = false;
    int mDragStartY = 0;
    // A press on the header bar of a pane that is not selected by clicks:
    // its release in place opens or closes the pane.
    bool mPressedOnHeader = false;
};

// The column; it scrolls in the scroll area it is put in.
class TessolPanes : public QWidget {
    Q_OBJECT
public:
    explicit TessolPanes(QWidget* parent = nullptr);
    // The panes it holds, its children, go with it; their going no longer
    // reaches the list.
    ~TessolPanes() override;

    // Appends a controls pane; answers its index (-1 for null or a pane the
    // column holds already).
    int addControlsWidget(TessolPaneControlsWidget* pane);
    // Takes it out (hidden, not deleted); false when not held.
    bool removeControlsWidget(TessolPaneBase* pane);
    void setPaneVisible(TessolPaneControlsWidget* pane, bool visible);
    // Any other pane widget.
    int addPane(TessolPaneBase* pane);
    // At an index (clamped to 0..count); answers the index, -1 for null or a
    // pane held already. animate: reserved for an animated insert.
    int insertPane(TessolPaneBase* pane, int index, bool animate = false);
    bool removePane(TessolPaneBase* pane);
    // Moves a held pane in front of the pane now at index (the end when
    // index >= count). False when not held or index < 0.
    bool movePane(TessolPaneBase* pane, int index, bool animate = false);

    int paneCount() const { return mPanes.size(); }
    TessolPaneBase* paneAt(int index) const { return mPanes.value(index); }
    int indexOfPane(TessolPaneBase* pane) const { return mPanes.indexOf(pane); }
    TessolPaneBase* paneWithID(const QString& id) const;
    // The body at an index: the pane itself, or a wrapper's body.
    TessolPaneControlsWidget* controlsWidgetAtIndex(int index) const;
    TessolPaneControlsWidget* controlsWidgetWithPaneID(const QString& id) const;

    void setSoloPaneEnabled(bool on);
    bool isSoloPaneEnabled() const { return mSolo; }
    void setPanesSelectable(bool on) { mSelectable = on; }
    bool panesSelectable() const { return mSelectable; }
    TessolPaneBase* selectedPane() const { return mSelected; }
    TessolPaneBase* getSelectedPane() const { return mSelected; }
    // A held pane or null; emits selectedPaneChanged when it changes.
    void setSelectedPane(TessolPaneBase* pane);
    // A pane that becomes selected opens.
    void setExpandSelectedPanes(bool on) { mExpandSelected = on; }
    bool expandSelectedPanes() const { return mExpandSelected; }
    void setPanesMoveable(bool on) { mMoveable = on; }
    bool arePanesMoveable() const { return mMoveable; }
    // Scrolls the scroll area the column sits in (the nearest one around
    // it) so the pane shows; nothing without one.
    void ensurePaneVisible(TessolPaneBase* pane);
    QScrollArea* scrollArea() const;

signals:
    void selectedPaneChanged(TessolPaneBase* pane);
    // A click made another pane the selected one (after
    // selectedPaneChanged), or landed on the selected one.
    void targetPaneChanged(TessolPaneBase* pane);
    void targetPaneRefocus(TessolPaneBase* pane);
    // A pane was dragged to a new index (indices before the move).
    void paneMoved(int from, int to);

private:
    void connectPane(TessolPaneBase* pane);

    QVBoxLayout* mLayout;
    QList<TessolPaneBase*> mPanes;
    bool mSolo = false;
    bool mSelectable = false;
    bool mMoveable = false;
    bool mExpandSelected = false;
    TessolPaneBase* mSelected = nullptr;
};
