#pragma once
// Menus of the widget library: the styled menu, the pop-up menu button the
// panes' style rows use, and natural sorting of menu texts.

#include <QAbstractItemModel>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QPointer>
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
    // Where popupMenu opens the menu: below the button (the default) or
    // over it, its first entry on the button.
    void setMenuOpensBelow(bool below) { mOpensBelow = below; }
    bool menuOpensBelow() const { return mOpensBelow; }
    // Opens the menu at once without waiting for it to close (an item
    // editor opens it as soon as it shows).
    void popupMenu();

signals:
    // Before the menu opens (owners rebuild it here).
    void aboutToShowMenu();
    void actionChosen(QAction* action);

private:
    bool mShowChosen = true;
    bool mOpensBelow = true;
};

// A menu over an item model: every row of the model's top level is an
// entry; a row with children is a sub-menu of them (recursively). The
// entries are made again from the model each time the menu opens, so the
// menu follows the model. Choosing an entry reports the model's index.
// With title triggering on, a sub-menu's own title is an entry too: a click
// on it (or triggering its action) reports the row that holds the sub-menu.
class TessolModelMenu : public TessolMenu {
    Q_OBJECT
public:
    // menuStyle 0: the library's plain menu look (the only style so far).
    explicit TessolModelMenu(int menuStyle = 0, QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return mModel; }
    int menuStyle() const { return mMenuStyle; }
    void setTitleTriggering(bool on) { mTitleTriggering = on; }
    bool titleTriggering() const { return mTitleTriggering; }
    // The object name every entry's action gets (sub-menu titles too), so
    // that scripts find them; empty by default.
    void setEntryObjectName(const QString& name) { mEntryName = name; }
    // Makes the entries from the model now (also done when it opens).
    void rebuild();

signals:
    void activated(const QModelIndex& index);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fill(QMenu* menu, const QModelIndex& parent);

    QPointer<QAbstractItemModel> mModel;
    int mMenuStyle = 0;
    bool mTitleTriggering = false;
    QString mEntryName;
};
