#pragma once
// Tool bars: a row or column of buttons (and other widgets) that the frame's
// tool wells are made of. Buttons may form an exclusive group (one checked
// at a time), which is on by default, as tool selections are exclusive.

#include <QFrame>
#include <QList>
#include <QWidget>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;

class TessolToolbar : public QWidget {
    Q_OBJECT
public:
    TessolToolbar(Qt::Orientation orientation, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return mOrientation; }
    // Appends a button or other widget; the bar becomes its parent.
    void addButton(QWidget* button);
    // Inserts at a position (clamped to the bar's ends).
    void insertButtonAt(int position, QWidget* button);
    // Takes a widget out of the bar (it is hidden, not deleted); false when
    // the bar does not hold it.
    bool removeItem(QWidget* item);
    // The widgets of the bar in order.
    QList<QWidget*> items() const;
    int count() const;

    void setExclusive(bool exclusive);
    bool isExclusive() const;
    // The room between the bar's items.
    void setSpacing(int spacing);
    QButtonGroup* buttonGroup() const { return mGroup; }

private:
    Qt::Orientation mOrientation;
    QBoxLayout* mLayout;
    QButtonGroup* mGroup;
    QList<QWidget*> mItems;
};

class TessolVToolbar : public TessolToolbar {
    Q_OBJECT
public:
    explicit TessolVToolbar(QWidget* parent = nullptr) : TessolToolbar(Qt::Vertical, parent) {}
};

class TessolHToolbar : public TessolToolbar {
    Q_OBJECT
public:
    explicit TessolHToolbar(QWidget* parent = nullptr) : TessolToolbar(Qt::Horizontal, parent) {}
};

// A thick horizontal line between groups of a vertical tool bar; the tool
// wells take it out with the group above it.
class TessolHThickLine : public QFrame {
    Q_OBJECT
public:
    explicit TessolHThickLine(QWidget* parent = nullptr);
};
