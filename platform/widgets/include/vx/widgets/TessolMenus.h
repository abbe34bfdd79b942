#pragma once
// Menus of the widget library: the styled menu, the pop-up menu button the
// panes' style rows use, and natural sorting of menu texts.

#include <QMenu>
#include <QString>
#include <QStringList>
#include <QToolButton>

// Gives a menu the library's look.
void VXWidgetsInitStyledMenu(QMenu* menu);
// A new menu with the library's look, a child of `parent`.
QMenu* VXWidgetsCreateStyledMenu(const QString& title, QWidget* parent);

// Compares two texts as a person reads them: case and accents do not count,
// digit runs compare as numbers ("Style 2" before "Style 10"); texts that are
// equal that way are ordered by their plain code points, so the order is
// total. Negative, zero or positive.
int VXWidgetsCompareStrings(const QString& a, const QString& b);
// Sorts with VXWidgetsCompareStrings (stable).
void VXWidgetsSortStringList(QStringList& list);
// Doubles every "&" so a text shows literally in a menu or on a button.
QString VXWidgetsEscapeMnemonic(const QString& text);

// A styled menu that tells whether it closed without a choice.
class TessolMenu : public QMenu {
    Q_OBJECT
public:
    explicit TessolMenu(QWidget* parent = nullptr);
    explicit TessolMenu(const QString& title, QWidget* parent = nullptr);

signals:
    // The menu closed and no action was triggered.
    void menuDismissed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool mTriggered = false;
};

// A button showing the current choice of its menu; a click opens the menu.
// Choosing an action shows its text (without mnemonics) on the button when
// showsChosenText is set (the default).
class TessolPopupMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit TessolPopupMenuButton(QWidget* parent = nullptr);
    void setMenu(QMenu* menu);
    void setShowsChosenText(bool on) { mShowChosen = on; }
    bool showsChosenText() const { return mShowChosen; }

signals:
    // Before the menu opens (owners rebuild it here).
    void aboutToShowMenu();
    void actionChosen(QAction* action);

private:
    bool mShowChosen = true;
};
