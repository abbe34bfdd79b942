/*
 * Gathers several tool buttons behind one button with a drop-down menu. A member is hidden and
 * stands in the menu as an action whose trigger clicks it, and its toggles flow back into this
 * button's own checked state. Members and actions are paired by index, so the two lists must grow
 * together.
 */
#include "vx/widgets/TessolNestedToolButton.h"

#include <QAction>
#include <QMenu>

TessolNestedToolButton::TessolNestedToolButton(const QImage& image, QWidget* parent)
    : TessolToolButton(image, parent) {
    setCheckable(true);
}

void TessolNestedToolButton::setupPopupMenu() {
    if (mMenu) return;
    mMenu = new QMenu(this);
    setMenu(mMenu);
    setPopupMode(QToolButton::MenuButtonPopup);
}

void TessolNestedToolButton::addToolButton(QAbstractButton* button) {
    if (!button || mMembers.contains(button)) return;
    setupPopupMenu();
    mMembers.append(button);
    button->hide();
    auto* action = new QAction(button->text(), this);
    action->setToolTip(button->toolTip());
    // The member's keys act through the entry: a hidden button takes none.
    action->setShortcut(button->shortcut());
    action->setShortcutContext(Qt::WindowShortcut);
    button->setShortcut(QKeySequence());
    // The action can outlive the member, so the handler holds a guarded pointer and tests the
    // enabled state anew at the trigger.
    QPointer<QAbstractButton> member(button);
    connect(action, &QAction::triggered, this, [this, member] {
        if (!member || !member->isEnabled()) return;
        mCurrent = member;
        member->click();
    });
    connect(button, &QAbstractButton::toggled, this, [this] { syncChecked(); });
    mMenu->addAction(action);
    // A window shortcut works through a widget in that window, so the button carries the action as
    // well.
    addAction(action);
    mActions.append(action);
    syncChecked();
}

QList<QAbstractButton*> TessolNestedToolButton::toolButtons() const {
    QList<QAbstractButton*> list;
    for (const QPointer<QAbstractButton>& b : mMembers)
        if (b) list.append(b);
    return list;
}

QAction* TessolNestedToolButton::actionFor(QAbstractButton* button) const {
    const int index = mMembers.indexOf(button);
    return index < 0 ? nullptr : mActions.value(index);
}

void TessolNestedToolButton::syncChecked() {
    bool any = false;
    for (int i = 0; i < mMembers.size(); ++i) {
        QAbstractButton* b = mMembers.at(i);
        // A deleted member leaves a null entry, so later indexes still match their actions.
        if (!b) continue;
        if (b->isChecked()) any = true;
        if (QAction* a = mActions.value(i)) a->setEnabled(b->isEnabled());
    }
    if (isChecked() != any) setChecked(any);
}
