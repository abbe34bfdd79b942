#pragma once
// A tab row over a stack of pages, with tabs addressed by name. One page may
// stand under several tabs: it is held once and shown for each of them, so
// switching between those tabs never reparents it. Action buttons (toggles
// placed at the end of the tab row) are addressed by name like tabs.

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QResizeEvent;
class QButtonGroup;
class QHBoxLayout;
class QStackedWidget;
class QToolButton;

class TessolTabbedWidget : public QWidget {
    Q_OBJECT
public:
    explicit TessolTabbedWidget(QWidget* parent = nullptr);

    // 1 the tabs start at the left; other values centre them.
    void setTabAlignment(int alignment);
    // A row whose tabs may outgrow its panel (tabs that come and go): it
    // asks for no more width than the panel gives it and shortens the
    // widest tab texts to fit (fitTabTexts). Off: the row is as wide as
    // its tabs.
    void setShortensTabTexts(bool on);
    int tabAlignment() const { return mAlignment; }
    // The width the row needs to show every tab's whole text and every
    // action button, hidden ones included, its margins included. The panel
    // that holds a shortening row can grow to it (wholeRowWidthChanged), so
    // that texts are shortened only where the panel cannot grow, and stay
    // whole and in place as tabs come and go.
    int wholeRowWidth() const { return mWholeRowWidth; }

    // Adds a tab showing page (the widget takes it; a page already shown by
    // another tab is shared). flag is kept with the tab (tabFlag); enabled
    // false adds the tab disabled. A name already used replaces that tab's
    // text and page. False for an empty name or a null page.
    bool addTab(const QString& name, const QString& text, QWidget* page, bool flag,
                const QKeySequence& shortcut = QKeySequence(), bool enabled = true);
    // Removes the tab; its page is removed too unless another tab shows it
    // (the page is given back unparented, not deleted). False when unknown.
    bool removeTab(const QString& name);
    // Shows or hides a tab or action button. Hiding the selected tab selects
    // the first visible one.
    void setTabVisible(const QString& name, bool visible);
    bool isTabVisible(const QString& name) const;
    bool isTabSelected(const QString& name) const;
    // Selects a tab (also a hidden one: it is selected but stays hidden);
    // unknown names change nothing.
    void selectTab(const QString& name);
    QString getSelectedTabName() const;
    QStringList tabNames() const;
    QWidget* pageForTab(const QString& name) const;
    bool tabFlag(const QString& name) const;
    QString tabText(const QString& name) const;
    // The tab's button (it shows the text shortened when the row is short of
    // room); null for an unknown name.
    QAbstractButton* tabButton(const QString& name) const;

    // A checkable button at the end of the tab row; toggling it calls the
    // target's slot (a SLOT() signature taking a bool, or none).
    QAbstractButton* addActionButton(const QString& name, const QString& toolTip, bool checked,
                                     QObject* target, const char* slot);
    QAbstractButton* actionButton(const QString& name) const;

signals:
    void tabSelected(const QString& name);
    // A tab or action button was added or removed, or a text changed.
    void wholeRowWidthChanged(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Tab {
        QString name;
        QString text; // the whole text (the button may show it shortened)
        QToolButton* button = nullptr;
        QWidget* page = nullptr;
        bool flag = false;
        bool visible = true;
    };
    Tab* find(const QString& name);
    const Tab* find(const QString& name) const;
    void relayoutRow();
    // A row narrower than its tabs shortens their texts (an ellipsis at the
    // end of each), the widest first, so every tab keeps its start and the
    // row never asks for more than the panel has.
    void fitTabTexts();

    int mAlignment = 1;
    bool mShortens = false;
    int mWholeRowWidth = 0;
    QWidget* mRowHolder = nullptr;
    QHBoxLayout* mRow;
    QStackedWidget* mStack;
    QButtonGroup* mGroup;
    QList<Tab> mTabs;
    QMap<QString, QToolButton*> mActions;
    QString mSelected;
};
