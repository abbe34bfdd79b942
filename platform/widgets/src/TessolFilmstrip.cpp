/*
 * Draws a horizontal row of square cells, marks the current one and turns a click into a change of
 * selection. The view reads count, current index and scroll offset from the strip, whose methods
 * ask it to repaint. Painting, clicking and centring compute the cell size by the same formula, so
 * a change to one must be made in the others.
 */
#include "vx/widgets/TessolFilmstrip.h"

#include <QMouseEvent>
#include <QPainter>

#include "vx/widgets/VXTheme.h"

namespace {
constexpr int kCell = 96;
constexpr int kGap = 6;
} // namespace

class TessolFilmstripView : public QWidget {
public:
    TessolFilmstripView(TessolFilmstrip* strip, QWidget* parent) : QWidget(parent), mStrip(strip) {
        setObjectName(QStringLiteral("TessolFilmstripView"));
        setMinimumHeight(0);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), VXThemeColors::background());
        if (!mStrip || mStrip->mCount == 0) {
            p.setPen(VXThemeColors::dimText());
            p.drawText(rect(), Qt::AlignCenter, QObject::tr("No photos to show"));
            return;
        }
        // A view 60 pixels high gives cells of 48 (60 less two gaps of 6); the size stays between
        // 8 and kCell.
        const int side = qMax(8, qMin(kCell, height() - 2 * kGap));
        for (int i = 0; i < mStrip->mCount; ++i) {
            const QRect cell(kGap + i * (side + kGap) - mStrip->mOffset, (height() - side) / 2, side, side);
            if (cell.right() < 0) continue;
            if (cell.left() > width()) break;
            p.fillRect(cell, VXThemeColors::panelBackground());
            if (i == mStrip->mCurrent) {
                p.setPen(QPen(VXThemeColors::accent(), 2));
                p.drawRect(cell.adjusted(1, 1, -1, -1));
            }
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (!mStrip || mStrip->mCount == 0) return;
        const int side = qMax(8, qMin(kCell, height() - 2 * kGap));
        // Inverse of the cell position in paintEvent(). A click in a gap counts for the cell to
        // its left: with side 96 and no offset, x = 104 gives (104 - 6) / 102 = 0.
        const int index = (e->pos().x() + mStrip->mOffset - kGap) / (side + kGap);
        if (index >= 0 && index < mStrip->mCount) mStrip->setCurrentIndex(index);
    }

private:
    TessolFilmstrip* mStrip;
};

TessolFilmstrip::TessolFilmstrip(QWidget* parent)
    : QObject(parent), mView(new TessolFilmstripView(this, parent)) {}

TessolFilmstrip::~TessolFilmstrip() = default;

QWidget* TessolFilmstrip::widget() const {
    return mView.data();
}

void TessolFilmstrip::setVisible(bool visible) {
    if (mView) mView->setVisible(visible);
}

bool TessolFilmstrip::isVisible() const {
    return mView && !mView->isHidden();
}

void TessolFilmstrip::setItemCount(int count) {
    mCount = qMax(0, count);
    // A shorter strip moves the selection to its last cell, or to -1 when empty, without emitting
    // currentIndexChanged().
    if (mCurrent >= mCount) mCurrent = mCount - 1;
    if (mView) mView->update();
}

void TessolFilmstrip::setCurrentIndex(int index) {
    if (index < -1 || index >= mCount || index == mCurrent) return;
    mCurrent = index;
    if (mView) mView->update();
    emit currentIndexChanged(index);
}

void TessolFilmstrip::centerSelectionHorizontally() {
    if (!mView || mCurrent < 0) {
        mOffset = 0;
        return;
    }
    const int side = qMax(8, qMin(kCell, mView->height() - 2 * kGap));
    const int centre = kGap + mCurrent * (side + kGap) + side / 2;
    const int total = kGap + mCount * (side + kGap);
    // Stops the scroll at both ends. Cell 5 of 20 in a 400-wide view with side 96 has its centre
    // at 564, giving 364 within 0 to 1646; the inner qMax pins a row shorter than the view to 0.
    mOffset = qBound(0, centre - mView->width() / 2, qMax(0, total - mView->width()));
    mView->update();
}
