/*
 * Lines up widgets in one direction and keeps the checkable buttons among them in a single button
 * group, exclusive at first. mItems mirrors the layout index for index, so inserting and removing
 * must change both together. Appending is an insert at the end, and inserting a widget that is
 * already there goes through removeItem first. A separate small frame class draws a horizontal
 * rule.
 */
#include "vx/widgets/TessolToolbar.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>

TessolToolbar::TessolToolbar(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), mOrientation(orientation),
      mLayout(new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight,
                             this)),
      mGroup(new QButtonGroup(this)) {
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(0);
    mLayout->setAlignment(orientation == Qt::Vertical ? Qt::AlignTop | Qt::AlignHCenter
                                                      : Qt::AlignLeft | Qt::AlignVCenter);
    mGroup->setExclusive(true);
    setSizePolicy(orientation == Qt::Vertical ? QSizePolicy::Preferred : QSizePolicy::Minimum,
                  orientation == Qt::Vertical ? QSizePolicy::Minimum : QSizePolicy::Preferred);
}

void TessolToolbar::addButton(QWidget* button) {
    insertButtonAt(mItems.size(), button);
}

void TessolToolbar::insertButtonAt(int position, QWidget* button) {
    if (!button) return;
    // A widget already in the bar is moved, not listed twice. Clamping comes after the removal
    // because the list is then shorter: with three items, re-adding one at position 3 clamps to 2,
    // the new end.
    if (mItems.contains(button)) removeItem(button);
    position = qBound(0, position, mItems.size());
    mLayout->insertWidget(position, button);
    mItems.insert(position, button);
    // Checkability is read only here, so a button made checkable after insertion stays outside the
    // group.
    if (auto* b = qobject_cast<QAbstractButton*>(button); b && b->isCheckable()) mGroup->addButton(b);
    button->show();
    updateGeometry();
}

// The widget is hidden but not deleted, and keeps its parent, so it can be inserted again. Null or
// a widget not in the bar gives false and changes nothing.
bool TessolToolbar::removeItem(QWidget* item) {
    if (!item || !mItems.removeOne(item)) return false;
    if (auto* b = qobject_cast<QAbstractButton*>(item)) mGroup->removeButton(b);
    mLayout->removeWidget(item);
    item->hide();
    updateGeometry();
    return true;
}

QList<QWidget*> TessolToolbar::items() const {
    return mItems;
}

int TessolToolbar::count() const {
    return mItems.size();
}

void TessolToolbar::setExclusive(bool exclusive) {
    mGroup->setExclusive(exclusive);
}

void TessolToolbar::setSpacing(int spacing) {
    mLayout->setSpacing(spacing);
}

bool TessolToolbar::isExclusive() const {
    return mGroup->exclusive();
}

TessolHThickLine::TessolHThickLine(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("TessolHThickLine"));
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Plain);
    setLineWidth(2);
    setFixedHeight(6);
    setStyleSheet(QStringLiteral("color: rgb(70, 70, 70);"));
}

#include "vx/widgets/moc_TessolToolbar.cpp"
