// How a browser theme draws a cell.

#include <QFontMetrics>
#include <QPainter>
#include <QRect>

#include "vx/widgets/browser/TessolBrowserTheme.h"

namespace {
bool dark(const TessolBrowserTheme& t) {
    return t.subTheme() != QLatin1String(TessolBrowserThemeFactory::kLightTheme);
}
bool shows(int32_t when, bool hovered) {
    return when == kTessolLabelShowAlways || (when == kTessolLabelShowMouseOver && hovered);
}
} // namespace

QColor TessolBrowserTheme::backgroundColor() const {
    return dark(*this) ? QColor(38, 38, 38) : QColor(232, 232, 232);
}

QColor TessolBrowserTheme::cellColor() const {
    return dark(*this) ? QColor(56, 56, 56) : QColor(250, 250, 250);
}

QColor TessolBrowserTheme::textColor() const {
    return dark(*this) ? QColor(220, 220, 220) : QColor(30, 30, 30);
}

QColor TessolBrowserTheme::placeholderColor() const {
    return dark(*this) ? QColor(80, 80, 80) : QColor(205, 205, 205);
}

QRect TessolBrowserTheme::pictureRect(const QRect& cell) const {
    const int32_t pad = mSize == 1 ? 3 : 6;
    QRect r = cell.adjusted(pad, pad, -pad, -pad);
    if (mBottomLabel != kTessolLabelNone) {
        const int32_t text = QFontMetrics(mTextFont).height() + 4;
        if (r.height() > 2 * text) r.setBottom(r.bottom() - text);
    }
    return r;
}

void TessolBrowserTheme::drawCell(QPainter* painter, const QRect& rect,
                                  const TessolBrowserCellInfo& cell) const {
    if (!painter || rect.isEmpty()) return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    QColor back = cellColor();
    if (cell.hovered) back = back.lighter(dark(*this) ? 125 : 97);
    painter->fillRect(rect, back);

    const QRect pic = pictureRect(rect);
    if (!cell.image.isNull()) {
        const QSize imageSize = cell.image.size();
        QSize fitted = imageSize.scaled(pic.size(), mFittingType == 1 ? Qt::KeepAspectRatioByExpanding
                                                                      : Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(pic.center());
        painter->save();
        painter->setClipRect(pic);
        painter->drawImage(target, cell.image);
        painter->restore();
        if (!cell.overlay.isNull()) {
            const QSize badge =
                cell.overlay.size().scaled(QSize(pic.width() / 3, pic.height() / 3), Qt::KeepAspectRatio);
            painter->drawImage(QRect(QPoint(target.left() + 2, target.bottom() - badge.height() - 1), badge),
                               cell.overlay);
        }
    } else {
        // The placeholder: the picture area framed, with the badge when the
        // item has one (folders, albums).
        painter->setPen(QPen(placeholderColor(), 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(pic.adjusted(0, 0, -1, -1));
        if (!cell.overlay.isNull()) {
            const QSize badge = cell.overlay.size().scaled(pic.size() / 2, Qt::KeepAspectRatio);
            QRect b(QPoint(0, 0), badge);
            b.moveCenter(pic.center());
            painter->drawImage(b, cell.overlay);
        }
    }

    if (cell.selected || cell.mostSelected) {
        const QColor frame = cell.mostSelected ? mSuperSelectedColor : mSelectedColor;
        painter->setPen(QPen(frame, cell.mostSelected ? 3 : 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(1, 1, -2, -2));
    }

    painter->setFont(mTextFont);
    painter->setPen(textColor());
    const QFontMetrics fm(mTextFont);
    if (shows(mShowBottomLabel, cell.hovered) && !cell.bottomText.isEmpty()) {
        const QRect textRect(rect.left() + 4, pic.bottom() + 2, rect.width() - 8,
                             rect.bottom() - pic.bottom() - 2);
        painter->drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter,
                          fm.elidedText(cell.bottomText, Qt::ElideMiddle, textRect.width()));
    }
    const int32_t top = rect.top() + 2;
    if (shows(mShowLeftLabel, cell.hovered) && !cell.leftText.isEmpty())
        painter->drawText(QRect(rect.left() + 4, top, rect.width() / 2 - 4, fm.height()), Qt::AlignLeft,
                          fm.elidedText(cell.leftText, Qt::ElideRight, rect.width() / 2 - 4));
    if (shows(mShowRightLabel, cell.hovered) && !cell.rightText.isEmpty())
        painter->drawText(QRect(rect.center().x(), top, rect.width() / 2 - 4, fm.height()), Qt::AlignRight,
                          fm.elidedText(cell.rightText, Qt::ElideRight, rect.width() / 2 - 4));
    if (cell.labelColor.isValid()) {
        // The colour label: a bar along the cell's bottom edge.
        painter->fillRect(QRect(rect.left() + 3, rect.bottom() - 4, rect.width() - 6, 3), cell.labelColor);
    }
    if (cell.showRotate && cell.hovered && mShowRotateArrows) {
        // Turn left and turn right: two arcs in the picture's bottom corners.
        painter->setPen(QPen(textColor(), 2));
        painter->setBrush(Qt::NoBrush);
        const int32_t d = 14;
        painter->drawArc(QRect(pic.left() + 4, pic.bottom() - d - 4, d, d), 90 * 16, 270 * 16);
        painter->drawArc(QRect(pic.right() - d - 4, pic.bottom() - d - 4, d, d), 180 * 16, -270 * 16);
    }
    if (cell.checked) {
        painter->setBrush(mSuperSelectedColor);
        painter->setPen(Qt::NoPen);
        painter->drawEllipse(QRect(rect.right() - 18, rect.top() + 4, 14, 14));
    }
    painter->restore();
}
