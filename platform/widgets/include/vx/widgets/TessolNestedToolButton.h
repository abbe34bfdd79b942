#pragma once
// A tool button that stands for a group of tool buttons: a click acts as
// its default member would (the caller maps the click), the drop-down menu
// beside it holds one entry per member, and choosing an entry clicks that
// member. The members themselves stay out of sight; the group button shows
// itself checked while one of them is checked, and a member's shortcut
// works while the group button is shown.
//
// GUI thread only.

#include <QList>
#include <QPointer>

#include "vx/widgets/TessolToolButton.h"

class QAction;
class QMenu;

class TessolNestedToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolNestedToolButton(const QImage& image, QWidget* parent = nullptr);

    // Makes the drop-down menu (once); its entries come with addToolButton.
    void setupPopupMenu();
    // Adds a member: hidden, one menu entry with its text and shortcut.
    void addToolButton(QAbstractButton* button);
    QList<QAbstractButton*> toolButtons() const;
    void setDefaultToolButton(QAbstractButton* button) { mDefault = button; }
    QAbstractButton* defaultToolButton() const { return mDefault; }
    void setCurrentToolButton(QAbstractButton* button) { mCurrent = button; }
    QAbstractButton* currentToolButton() const { return mCurrent; }
    // The menu entry of a member (null when it is none).
    QAction* actionFor(QAbstractButton* button) const;

protected:
    // The checked look follows the members, not the group button's clicks.
    void nextCheckState() override {}

private:
    void syncChecked();

    QMenu* mMenu = nullptr;
    QList<QPointer<QAbstractButton>> mMembers;
    QList<QAction*> mActions;
    QPointer<QAbstractButton> mDefault;
    QPointer<QAbstractButton> mCurrent;
};
