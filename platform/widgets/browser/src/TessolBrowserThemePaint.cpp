// How a browser theme draws a cell.

#include <QFontMetrics>
#include <QPainter>
#include <QRect>

#include "vx/widgets/browser/TessolBrowserTheme.h"

namespace {
// Every sub-theme name other than kLightTheme counts as dark, an empty or unknown one included, so
// the colours below need no third case.
bool dark(const TessolBrowserTheme& t) {
    return t.subTheme() != QLatin1String(TessolBrowserThemeFactory::kLightTheme);
}
// A visibility value other than the two named here shows nothing, hovered or not.
bool shows(int32_t when, bool hovered) {
    return when == kTessolLabelShowAlways || (when == kTessolLabelShowMouseOver && hovered);
}
} // namespace

QColor TessolBrowserTheme::backgroundColor() const {
    return dark(*this) ? QColor(38, 38, 38) : QColor(232, 232, 232);
}

// drawCell() fills the cell with this colour; backgroundColor() plays no part in drawing a cell.
QColor TessolBrowserTheme::cellColor() const {
    return dark(*this) ? QColor(56, 56, 56) : QColor(250, 250, 250);
}

QColor TessolBrowserTheme::textColor() const {
    return dark(*this) ? QColor(220, 220, 220) : QColor(30, 30, 30);
}

QColor TessolBrowserTheme::placeholderColor() const {
    return dark(*this) ? QColor(80, 80, 80) : QColor(205, 205, 205);
}

// Shrinks the cell by the padding and, when a bottom label is set, by one line of text plus 4
// pixels. A 100 by 100 cell with mSize 0 and a font 14 high gives 88 by 88, then 88 by 70. The
// test is on the label's type and not on its visibility, so the picture does not jump when a
// mouse-over label appears.
QRect TessolBrowserTheme::pictureRect(const QRect& cell) const {
    const int32_t pad = mSize == 1 ? 3 : 6;
    QRect r = cell.adjusted(pad, pad, -pad, -pad);
    if (mBottomLabel != kTessolLabelNone) {
        const int32_t text = QFontMetrics(mTextFont).height() + 4;
        // A low cell keeps its picture whole: with that 18 pixel line, a height of 36 or less sets
        // no room aside for the label.
        if (r.height() > 2 * text) r.setBottom(r.bottom() - text);
    }
    return r;
}

namespace {
constexpr int32_t kControl = 12; // a star, like, dislike or label box
constexpr int32_t kRotate = 16;  // a rotate arrow
constexpr int32_t kCheck = 16;   // a picker's check box
} // namespace

// The boxes are laid out from pictureRect(), so they move with the padding and the bottom label.
// An empty rectangle stands for a control that does not fit or is not known.
QRect TessolBrowserTheme::controlRect(const QRect& cell, int32_t control) const {
    const QRect pic = pictureRect(cell);
    if (control == kTessolControlCheck) {
        if (pic.width() < 2 * kCheck || pic.height() < 2 * kCheck) return {};
        return QRect(pic.left() + 3, pic.top() + 3, kCheck, kCheck);
    }
    if (control == kTessolControlRotateLeft || control == kTessolControlRotateRight) {
        // The top corners of the picture.
        if (pic.width() < 3 * kRotate || pic.height() < 2 * kRotate) return {};
        // QRect::right() is the last pixel inside, left + width - 1, hence the 2 here against the
        // 3 on the left. In a picture 100 wide from 0, the left arrow covers 3 to 18 and the right
        // one 81 to 96, so both keep 3 pixels free.
        const int32_t x = control == kTessolControlRotateLeft ? pic.left() + 3 : pic.right() - 2 - kRotate;
        return QRect(x, pic.top() + 3, kRotate, kRotate);
    }
    // A strip along the picture's bottom: five stars on the left; like,
    // dislike and the colour label on the right.
    if (pic.width() < 5 * kControl + 3 * (kControl + 2) + 10 || pic.height() < 2 * kControl) return {};
    // The strip needs 60 + 42 + 10 = 112 pixels of width, so its two groups cannot overlap: at
    // exactly 112 the fifth star ends at 62 and the like mark begins at 69. In a smaller picture
    // the whole strip is dropped.
    const int32_t y = pic.bottom() - kControl - 2;
    // A star's place is its distance from kTessolControlStar1, so the five star numbers have to
    // stay consecutive.
    if (control >= kTessolControlStar1 && control <= kTessolControlStar5)
        return QRect(pic.left() + 3 + (control - kTessolControlStar1) * kControl, y, kControl, kControl);
    const int32_t right = pic.right() - 2;
    if (control == kTessolControlLabel) return QRect(right - kControl, y, kControl, kControl);
    if (control == kTessolControlDislike) return QRect(right - 2 * kControl - 2, y, kControl, kControl);
    if (control == kTessolControlLike) return QRect(right - 3 * kControl - 4, y, kControl, kControl);
    return {};
}

// Paints back to front, so a later part covers an earlier one where they meet. No return lies
// between the outer save() and restore(), so the caller gets its pen, brush, font and hints back
// unchanged.
void TessolBrowserTheme::drawCell(QPainter* painter, const QRect& rect,
                                  const TessolBrowserCellInfo& cell) const {
    if (!painter || rect.isEmpty()) return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    QColor back = cellColor();
    // lighter() with a factor below 100 darkens. Hovering turns the dark cell's 56 into 70, while
    // the nearly white cell, with little room to brighten, goes slightly darker.
    if (cell.hovered) back = back.lighter(dark(*this) ? 125 : 97);
    painter->fillRect(rect, back);

    const QRect pic = pictureRect(rect);
    if (!cell.image.isNull()) {
        const QSize imageSize = cell.image.size();
        // Both modes keep the proportions and also enlarge small images. A 300 by 200 image in a
        // 90 by 90 area becomes 135 by 90 when expanding and 90 by 60 otherwise.
        QSize fitted = imageSize.scaled(pic.size(), mFittingType == 1 ? Qt::KeepAspectRatioByExpanding
                                                                      : Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(pic.center());
        painter->save();
        // An expanded image hangs over the area, by 45 pixels in that example, and the clip cuts
        // this off. The inner restore() lifts the clip again; otherwise the frame and the labels
        // would be cut to the picture too.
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
        // An outline drawn with a 1 pixel pen covers one pixel more than the rectangle's width and
        // height, hence the -1.
        painter->drawRect(pic.adjusted(0, 0, -1, -1));
        if (!cell.overlay.isNull()) {
            const QSize badge = cell.overlay.size().scaled(pic.size() / 2, Qt::KeepAspectRatio);
            QRect b(QPoint(0, 0), badge);
            b.moveCenter(pic.center());
            painter->drawImage(b, cell.overlay);
        }
    }

    if (cell.selected || cell.mostSelected) {
        // mostSelected wins over selected and works without it.
        const QColor frame = cell.mostSelected ? mSuperSelectedColor : mSelectedColor;
        painter->setPen(QPen(frame, cell.mostSelected ? 3 : 2));
        painter->setBrush(Qt::NoBrush);
        // The pen straddles the outline. In a 100 by 100 cell from 0 the outline runs from 1 to
        // 98, so the 3 pixel pen covers 0 to 2 and 97 to 99 and stays inside the cell.
        painter->drawRect(rect.adjusted(1, 1, -2, -2));
    }

    painter->setFont(mTextFont);
    painter->setPen(textColor());
    const QFontMetrics fm(mTextFont);
    if (shows(mShowBottomLabel, cell.hovered) && !cell.bottomText.isEmpty()) {
        // In the 100 by 100 example the picture ends at row 75, and the text gets 22 rows, from 77
        // to 98.
        const QRect textRect(rect.left() + 4, pic.bottom() + 2, rect.width() - 8,
                             rect.bottom() - pic.bottom() - 2);
        painter->drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter,
                          fm.elidedText(cell.bottomText, Qt::ElideMiddle, textRect.width()));
    }
    // The top labels have no strip of their own and lie over the picture's upper edge. Each is
    // elided to about half the cell's width, so two long texts do not run across each other.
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
        // Turn left and turn right: two arcs in the picture's top corners.
        painter->setPen(QPen(textColor(), 2));
        painter->setBrush(QColor(0, 0, 0, 90));
        const QRect l = controlRect(rect, kTessolControlRotateLeft).adjusted(1, 1, -1, -1);
        const QRect r = controlRect(rect, kTessolControlRotateRight).adjusted(1, 1, -1, -1);
        // Angles count in sixteenths of a degree, counter-clockwise when positive. Both arcs start
        // at 12 o'clock; the left one runs counter-clockwise to 3 o'clock, the right one, by its
        // negative span, clockwise to 9 o'clock.
        if (!l.isEmpty()) painter->drawArc(l, 90 * 16, 270 * 16);
        if (!r.isEmpty()) painter->drawArc(r, 90 * 16, -270 * 16);
    }
    // A rating or a like state keeps its marks in view when the mouse is elsewhere.
    const bool hasValues = cell.rating > 0 || cell.likeState > 0;
    if (cell.showMetaControls && (cell.hovered || hasValues)) {
        // Stars (filled up to the rating), like and dislike marks, and the
        // colour label's box. Unset controls show only while hovered.
        QFont glyphs = mTextFont;
        glyphs.setPixelSize(kControl - 1);
        painter->setFont(glyphs);
        const QColor on(255, 200, 40);
        const QColor off = textColor();
        for (int32_t star = kTessolControlStar1; star <= kTessolControlStar5; ++star) {
            // The rating is compared with the control's own number, so the star controls must be
            // numbered 1 to 5. A rating of 3 gives three filled stars, and two hollow ones join
            // them while hovered.
            const bool lit = cell.rating >= star;
            if (!lit && !cell.hovered) continue;
            painter->setPen(lit ? on : off);
            painter->drawText(controlRect(rect, star), Qt::AlignCenter,
                              QString(QChar(lit ? 0x2605 : 0x2606)));
        }
        const bool liked = cell.likeState == 2;
        const bool disliked = cell.likeState == 1;
        if (liked || cell.hovered) {
            painter->setPen(liked ? QColor(90, 200, 90) : off);
            painter->drawText(controlRect(rect, kTessolControlLike), Qt::AlignCenter, QString(QChar(0x2665)));
        }
        if (disliked || cell.hovered) {
            painter->setPen(disliked ? QColor(220, 80, 80) : off);
            painter->drawText(controlRect(rect, kTessolControlDislike), Qt::AlignCenter,
                              QString(QChar(0x2715)));
        }
        // Without the mouse over the cell, a set colour shows just as the bar painted above.
        if (cell.hovered) {
            const QRect box = controlRect(rect, kTessolControlLabel).adjusted(2, 2, -2, -2);
            painter->setPen(QPen(off, 1));
            painter->setBrush(cell.labelColor.isValid() ? QBrush(cell.labelColor) : QBrush(Qt::NoBrush));
            painter->drawRect(box);
        }
    }
    // Negative means no box, 0 an empty one and a positive value a ticked one.
    if (cell.checkBox >= 0) {
        // The picker's box: a light square, ticked when checked.
        const QRect box = controlRect(rect, kTessolControlCheck);
        if (!box.isEmpty()) {
            painter->setPen(QPen(QColor(30, 30, 30), 1));
            painter->setBrush(cell.checkBox ? mSuperSelectedColor : QColor(235, 235, 235));
            painter->drawRect(box.adjusted(0, 0, -1, -1));
            if (cell.checkBox) {
                painter->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                // In a box covering 0 to 15 the tick runs through (3, 7), (6, 11) and (12, 4).
                const QPolygon tick({QPoint(box.left() + 3, box.center().y()),
                                     QPoint(box.left() + 6, box.bottom() - 4),
                                     QPoint(box.right() - 3, box.top() + 4)});
                painter->drawPolyline(tick);
            }
        }
    }
    if (cell.duplicate) {
        // Imported before: a tag in the picture's top right corner.
        QFont small = mTextFont;
        small.setPixelSize(10);
        const QString text = QObject::tr("Imported");
        const QFontMetrics sm(small);
        // The tag is measured in its own small font. Its right edge is fixed, so a longer
        // translation widens it to the left.
        QRect tag(0, 0, sm.horizontalAdvance(text) + 8, sm.height() + 2);
        tag.moveTopRight(QPoint(pic.right() - 3, pic.top() + 3));
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 170));
        painter->drawRoundedRect(tag, 3, 3);
        painter->setFont(small);
        painter->setPen(QColor(255, 210, 90));
        painter->drawText(tag, Qt::AlignCenter, text);
    }
    // This disc follows the checked flag and is independent of checkBox.
    if (cell.checked) {
        painter->setBrush(mSuperSelectedColor);
        painter->setPen(Qt::NoPen);
        painter->drawEllipse(QRect(rect.right() - 18, rect.top() + 4, 14, 14));
    }
    painter->restore();
}
