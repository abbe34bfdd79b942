/*
 * Distributes a list of controls over as many horizontal rows as a given width needs. setControls
 * stores the list, and reflow computes a row number for each control, then rebuilds the row
 * layouts only if those numbers changed.
 */
#include "vx/widgets/TessolWrapRows.h"

#include <QHBoxLayout>
#include <QLayoutItem>
#include <QVBoxLayout>
#include <QWidget>

TessolWrapRows::TessolWrapRows(QVBoxLayout* rows, Align align, int spacing)
    : mRows(rows), mAlign(align), mSpacing(spacing) {}

void TessolWrapRows::setControls(const QList<QWidget*>& controls, int trailing) {
    mControls = controls;
    mTrailing = trailing;
    // Forgetting the old row numbers makes the next reflow rebuild for the new controls, even if
    // they fall into the same rows.
    mRowOf.clear();
}

bool TessolWrapRows::reflow(QWidget* owner, int room) {
    QList<int> rowOf;
    int row = 0;
    int used = 0;
    for (QWidget* w : std::as_const(mControls)) {
        // A hidden control takes no width but still gets an entry, so rowOf stays parallel to
        // mControls.
        if (!w->isVisibleTo(owner)) {
            rowOf << row;
            continue;
        }
        const int need = w->sizeHint().width();
        // With room 100, spacing 4 and widths 40, 50 and 30, the second ends at 94 and the third
        // would need 128, so it opens a new row. The used > 0 test lets a control wider than the
        // room have a row to itself.
        if (used > 0 && used + mSpacing + need > room) {
            ++row;
            used = 0;
        }
        used += (used > 0 ? mSpacing : 0) + need;
        rowOf << row;
    }
    if (rowOf == mRowOf) return false;
    mRowOf = rowOf;
    mRowsUsed = row + 1;
    // Row layouts are only ever added; surplus ones stay empty and are used again later.
    while (mRowLayouts.size() < mRowsUsed) {
        auto* next = new QHBoxLayout();
        next->setContentsMargins(0, 0, 0, 0);
        next->setSpacing(mSpacing);
        mRows->addLayout(next);
        mRowLayouts << next;
    }
    // Every row afresh: its spacers go, the controls stay the owner's.
    for (QHBoxLayout* r : std::as_const(mRowLayouts))
        while (QLayoutItem* item = r->takeAt(0))
            delete item;
    // With six controls and two trailing, this is 4. The stretch before the first trailing control
    // in a row pushes it and those after it to the far side.
    const int firstTrailing = int(mControls.size()) - mTrailing;
    for (int r = 0; r < mRowLayouts.size(); ++r) {
        QHBoxLayout* line = mRowLayouts[r];
        if (mAlign == Align::kCentered) line->addStretch(1);
        bool stretched = false;
        for (int i = 0; i < mControls.size(); ++i) {
            if (mRowOf[i] != r) continue;
            if (mAlign == Align::kLeft && i >= firstTrailing && !stretched) {
                line->addStretch(1);
                stretched = true;
            }
            line->addWidget(mControls[i]);
        }
        if (!stretched) line->addStretch(1);
    }
    return true;
}
