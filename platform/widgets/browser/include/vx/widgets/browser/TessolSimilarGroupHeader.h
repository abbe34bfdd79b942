#pragma once
// The header cell of a group of photos found alike: the group's label
// across the grid's width, and the group's action elements at its right
// end, each a button with its own text, enabled state and form. The owner
// names the elements (a normal and a reject form of each text), decides
// which are enabled and which form shows (setElementMode: 0 the normal
// form, 1 the reject form), and carries an element's action out when a
// click lands on it (elementClicked answers the element, 0 for none).
//
// A value: one header may draw every group's row in turn. GUI thread.

#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>

class QPainter;

class TessolSimilarGroupHeader {
public:
    // Elements are numbered 1 to kMaxElements, laid out from the left in
    // number order, the last at the right end of the row.
    static constexpr int32_t kMaxElements = 4;
    static constexpr int32_t kElementWidth = 110;
    static constexpr int32_t kElementGap = 6;
    static constexpr int32_t kMargin = 6;

    void setLabel(const QString& label) { mLabel = label; }
    QString label() const { return mLabel; }

    // The element's texts; an empty reject form shows the normal one.
    // An element without a text is not shown (and takes no clicks).
    void setElementText(int32_t element, const QString& text, const QString& rejectText = {});
    void setElementEnabled(int32_t element, bool enabled);
    bool isElementEnabled(int32_t element) const;
    // 0 the normal form, 1 the reject form; other values count as 0.
    void setElementMode(int32_t element, int32_t mode);
    int32_t elementMode(int32_t element) const;
    // The text the element shows in its form now (empty: not shown).
    QString elementText(int32_t element) const;
    int32_t elementCount() const;

    // Where an element lies in a header row (empty when not shown).
    QRect elementRect(const QRect& row, int32_t element) const;
    // The shown element under a point of the row, 0 for none.
    int32_t elementAt(const QRect& row, const QPoint& point) const;
    // The element a click at the point acts on: an enabled one, else 0.
    int32_t elementClicked(const QRect& row, const QPoint& point) const;

    // Draws the row: the background, the label (bold) and the elements.
    void paint(QPainter* painter, const QRect& row, const QPalette& palette, const QFont& font) const;

private:
    struct Element {
        QString text, rejectText;
        bool enabled = true;
        int32_t mode = 0;
    };
    const Element* element(int32_t number) const;

    QString mLabel;
    std::array<Element, kMaxElements> mElements;
};
