#pragma once
// Containers of the frame: the bumper drawers, stacked widgets that can take
// the size of their current page, scroll areas, and the two splitters.

#include <QFrame>
#include <QList>
#include <QMap>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>

// A narrow strip at a window edge that holds tool wells.
class TessolDrawer : public QFrame {
    Q_OBJECT
public:
    explicit TessolDrawer(QWidget* parent = nullptr);
};

class TessolStackedWidget : public QStackedWidget {
    Q_OBJECT
public:
    explicit TessolStackedWidget(QWidget* parent = nullptr);
    // When on, the stack's size hints are those of its current page, so a
    // small page does not take the room of a large one.
    void setAdjustsSizeToCurrentPage(bool on);
    bool adjustsSizeToCurrentPage() const { return mAdjust; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    bool mAdjust = false;
};

// The scroll area of the panes. The wheel over a combo box, spin box or
// slider in it scrolls the area unless that control has the focus (the
// controls take the focus from a click or Tab, never from the wheel). The
// area itself never takes the focus: a click in it leaves the keyboard
// where it was unless the widget clicked takes it.
class TessolScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit TessolScrollArea(QWidget* parent = nullptr);
};

// The splitter between the views and the filmstrip.
class VXSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit VXSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);
    explicit VXSplitter(QWidget* parent = nullptr) : VXSplitter(Qt::Vertical, parent) {}
};

// The splitter of the side panels: a panel can be collapsed to nothing and
// expanded again to the size it had.
class TessolHSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit TessolHSplitter(QWidget* parent = nullptr);
    // Collapses the widget to size 0 (remembering its size) and gives the room
    // to the widget with the largest stretch, the middle one.
    void collapseWidget(QWidget* widget);
    // Gives the widget back its remembered size (or its minimum width).
    void expandWidget(QWidget* widget);
    bool isWidgetCollapsed(QWidget* widget) const;

private:
    int receiverIndex(int except) const;
    QMap<QWidget*, int> mRemembered;
};
