/*
 * Lays out, hit-tests and paints a group's header row: a bold label on the left and up to
 * kMaxElements button-like elements at the right end. An element is shown when it has text, and
 * elementRect() alone decides where it stands, so painting and clicking agree. The header stores
 * no row geometry; callers pass the row rectangle each time and must use the same one for painting
 * and for hit tests.
 */
#include "vx/widgets/browser/TessolSimilarGroupHeader.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

// Element numbers start at 1 while the array starts at 0. Any number out of range gives null,
// which lets the getters take the 0 that elementAt() returns for a miss.
const TessolSimilarGroupHeader::Element* TessolSimilarGroupHeader::element(int32_t number) const {
    return number >= 1 && number <= kMaxElements ? &mElements[size_t(number - 1)] : nullptr;
}

void TessolSimilarGroupHeader::setElementText(int32_t element, const QString& text,
                                              const QString& rejectText) {
    // Numbers out of range are ignored. Setting an empty text hides the element, and the shown
    // elements with lower numbers then move right to fill its place.
    if (element < 1 || element > kMaxElements) return;
    mElements[size_t(element - 1)].text = text;
    mElements[size_t(element - 1)].rejectText = rejectText;
}

void TessolSimilarGroupHeader::setElementEnabled(int32_t element, bool enabled) {
    if (element >= 1 && element <= kMaxElements) mElements[size_t(element - 1)].enabled = enabled;
}

bool TessolSimilarGroupHeader::isElementEnabled(int32_t number) const {
    const Element* e = element(number);
    // An element without text counts as disabled whatever its flag says, since it is not shown.
    return e && e->enabled && !e->text.isEmpty();
}

void TessolSimilarGroupHeader::setElementMode(int32_t element, int32_t mode) {
    // Mode 1 selects the reject text; any other value is stored as 0.
    if (element >= 1 && element <= kMaxElements) mElements[size_t(element - 1)].mode = mode == 1 ? 1 : 0;
}

int32_t TessolSimilarGroupHeader::elementMode(int32_t number) const {
    const Element* e = element(number);
    return e ? e->mode : 0;
}

QString TessolSimilarGroupHeader::elementText(int32_t number) const {
    const Element* e = element(number);
    if (!e) return {};
    // Mode 1 falls back to the normal text when no reject text was given, so a shown element does
    // not lose its caption.
    return e->mode == 1 && !e->rejectText.isEmpty() ? e->rejectText : e->text;
}

int32_t TessolSimilarGroupHeader::elementCount() const {
    int32_t count = 0;
    for (const Element& e : mElements)
        if (!e.text.isEmpty()) ++count;
    return count;
}

QRect TessolSimilarGroupHeader::elementRect(const QRect& row, int32_t number) const {
    const Element* e = element(number);
    if (!e || e->text.isEmpty()) return {};
    // Shown elements after this one stand between it and the right end.
    int32_t after = 0;
    for (int32_t n = number + 1; n <= kMaxElements; ++n)
        if (!mElements[size_t(n - 1)].text.isEmpty()) ++after;
    // Places are counted from the right end. With elements 1 and 3 shown and 2 empty, element 3
    // has none after it and stands at the margin, and element 1 is moved left by one width and one
    // gap. QRect::right() is the last pixel inside, hence the + 1 below.
    const int32_t right = row.right() - kMargin - after * (kElementWidth + kElementGap);
    return QRect(right - kElementWidth + 1, row.top() + 4, kElementWidth, row.height() - 8);
}

int32_t TessolSimilarGroupHeader::elementAt(const QRect& row, const QPoint& point) const {
    for (int32_t n = 1; n <= kMaxElements; ++n)
        if (elementRect(row, n).contains(point)) return n;
    return 0;
}

int32_t TessolSimilarGroupHeader::elementClicked(const QRect& row, const QPoint& point) const {
    const int32_t n = elementAt(row, point);
    // A point in a gap or on the label gives n = 0, which is not enabled, so misses and disabled
    // elements both return 0.
    return isElementEnabled(n) ? n : 0;
}

void TessolSimilarGroupHeader::paint(QPainter* painter, const QRect& row, const QPalette& palette,
                                     const QFont& font) const {
    painter->save();
    painter->fillRect(row, palette.color(QPalette::AlternateBase).darker(115));
    painter->setPen(palette.color(QPalette::Text));
    QFont bold = font;
    bold.setBold(true);
    painter->setFont(bold);
    // The label keeps clear of the first element.
    int32_t labelRight = row.right();
    // Lower numbers stand further left, so the first element found with a rectangle is the
    // leftmost and bounds the label.
    for (int32_t n = 1; n <= kMaxElements; ++n) {
        const QRect b = elementRect(row, n);
        if (!b.isEmpty()) {
            labelRight = b.left() - kElementGap;
            break;
        }
    }
    // The width is held at 0 or more when the elements leave no room for the label; longer labels
    // are elided to fit.
    const QRect text(row.left() + 8, row.top(), std::max(0, labelRight - row.left() - 8), row.height());
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(bold).elidedText(mLabel, Qt::ElideRight, text.width()));
    painter->setFont(font);
    for (int32_t n = 1; n <= kMaxElements; ++n) {
        const QRect b = elementRect(row, n);
        if (b.isEmpty()) continue;
        painter->setPen(palette.color(QPalette::Mid));
        painter->setBrush(palette.color(QPalette::Button));
        painter->drawRoundedRect(b, 3, 3);
        painter->setPen(isElementEnabled(n) ? palette.color(QPalette::ButtonText)
                                            : palette.color(QPalette::Disabled, QPalette::ButtonText));
        painter->drawText(b, Qt::AlignCenter, elementText(n));
    }
    painter->restore();
}
