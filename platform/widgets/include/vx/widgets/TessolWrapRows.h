#pragma once
// A row of controls (buttons, tab buttons) that never cuts a word: the shown
// controls go in their order, as many on a row as fit whole at their size
// hints, the next on a new row. A language with long words (German
// "Zusammenfügen", Russian "Гистограмма") takes two rows where English
// takes one. The owner calls reflow() from its resize and layout-request
// events.
//
// GUI thread only.

#include <QList>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

class TessolWrapRows {
public:
    enum class Align {
        kCentered, // each row's controls in its middle
        kLeft,     // leading controls at the left, trailing ones at the right
    };
    // The rows live in `rows`, the owner's vertical layout; `spacing`
    // parts the controls of a row.
    TessolWrapRows(QVBoxLayout* rows, Align align, int spacing);
    // The controls in their order; the last `trailing` ones stand at the
    // right end of their row (kLeft).
    void setControls(const QList<QWidget*>& controls, int trailing = 0);
    // Places the controls `owner` shows for `room` pixels of width; true
    // when they moved.
    bool reflow(QWidget* owner, int room);
    int rowCount() const { return mRowsUsed; }

private:
    QVBoxLayout* mRows;
    Align mAlign;
    int mSpacing;
    QList<QWidget*> mControls;
    int mTrailing = 0;
    QList<QHBoxLayout*> mRowLayouts;
    QList<int> mRowOf; // each control's row, as last placed
    int mRowsUsed = 1;
};
