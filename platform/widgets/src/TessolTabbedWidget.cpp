/*
 * Shows a row of checkable buttons above a stack of pages, each tab known by its name. mTabs holds
 * the order and state of the tabs; relayoutRow rebuilds the row from it, and fitTabTexts then
 * measures the buttons and shortens their texts where asked. Adding or removing a tab runs both in
 * that order, while showing, hiding and resizing need only the second. Selection goes through
 * selectTab, which keeps button, page and mSelected in step. Action buttons share the row but stay
 * outside the exclusive group, so they toggle independently.
 */
#include "vx/widgets/TessolTabbedWidget.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "vx/widgets/VXTheme.h"

namespace {

QString tabSheet() {
    // The unchecked state has a transparent bottom border as thick as the checked one, so
    // selecting a tab doesn't change its height.
    return VXWidgetsReplaceThemedProperties(QStringLiteral(
        "QToolButton { color: #a0a0a8; background: transparent; border: none; border-bottom: 2px solid "
        "transparent;"
        " padding: 6px 6px 5px 6px; }"
        "QToolButton:hover { color: THEME_TEXT_COLOR; }"
        "QToolButton:checked { color: THEME_TEXT_COLOR; border-bottom: 2px solid THEME_ACCENT_COLOR; }"
        "QToolButton:disabled { color: #5a5a60; }"));
}

} // namespace

TessolTabbedWidget::TessolTabbedWidget(QWidget* parent)
    : QWidget(parent), mRow(new QHBoxLayout), mStack(new QStackedWidget(this)),
      mGroup(new QButtonGroup(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* rowHolder = new QWidget(this);
    rowHolder->setObjectName(QStringLiteral("tabRow"));
    mRowHolder = rowHolder;
    rowHolder->setLayout(mRow);
    mRow->setContentsMargins(4, 0, 4, 0);
    mRow->setSpacing(2);
    mRow->addStretch(1);
    column->addWidget(rowHolder);
    column->addWidget(mStack, 1);
    // Checking one tab's button unchecks the previous one; selectTab relies on this and never
    // unchecks anything itself.
    mGroup->setExclusive(true);
}

void TessolTabbedWidget::setShortensTabTexts(bool on) {
    mShortens = on;
    // The row takes what the panel gives it (fitTabTexts shortens the
    // tabs): a row that asked for all of its tabs' width pushed the panel
    // wider than its place, and its first tab went under the tool strip.
    mRowHolder->setSizePolicy(on ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
    fitTabTexts();
}

void TessolTabbedWidget::setTabAlignment(int alignment) {
    mAlignment = alignment;
    relayoutRow();
}

TessolTabbedWidget::Tab* TessolTabbedWidget::find(const QString& name) {
    // The result points into mTabs, so use it only until a tab is added or removed.
    for (Tab& t : mTabs)
        if (t.name == name) return &t;
    return nullptr;
}

const TessolTabbedWidget::Tab* TessolTabbedWidget::find(const QString& name) const {
    for (const Tab& t : mTabs)
        if (t.name == name) return &t;
    return nullptr;
}

void TessolTabbedWidget::relayoutRow() {
    // Tabs first, a stretch, then the action buttons; centred tabs get a
    // stretch in front as well.
    while (mRow->count())
        delete mRow->takeAt(0); // layout items only; widgets stay children
    // Alignment 1 packs the tabs to the left. With any other value the stretches on both sides are
    // equal, which centres the tabs in the space the action buttons leave.
    if (mAlignment != 1) mRow->addStretch(1);
    for (const Tab& t : mTabs)
        mRow->addWidget(t.button);
    mRow->addStretch(1);
    for (QToolButton* b : mActions)
        mRow->addWidget(b);
}

bool TessolTabbedWidget::addTab(const QString& name, const QString& text, QWidget* page, bool flag,
                                const QKeySequence& shortcut, bool enabled) {
    if (name.isEmpty() || !page) return false;
    if (Tab* existing = find(name)) removeTab(existing->name);
    Tab tab;
    tab.name = name;
    tab.text = text;
    tab.page = page;
    tab.flag = flag;
    tab.button = new QToolButton(this);
    tab.button->setText(text);
    tab.button->setCheckable(true);
    tab.button->setAutoRaise(true);
    tab.button->setFocusPolicy(Qt::NoFocus);
    tab.button->setStyleSheet(tabSheet());
    tab.button->setEnabled(enabled);
    // A tab is as wide as its text; a row too narrow for all of them
    // shortens the texts (fitTabTexts), the whole one in the tooltip.
    tab.button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!shortcut.isEmpty()) tab.button->setShortcut(shortcut);
    mGroup->addButton(tab.button);
    // Several tabs may show the same page, which then sits in the stack once. removeTab looks for
    // other users before it lets the page go.
    if (mStack->indexOf(page) < 0) mStack->addWidget(page);
    // The lambda keeps its own copy of the name, so it doesn't depend on where the Tab lies in
    // mTabs.
    connect(tab.button, &QToolButton::clicked, this, [this, name] { selectTab(name); });
    mTabs.append(tab);
    relayoutRow();
    fitTabTexts();
    // The first tab added becomes the selected one, so tabSelected can fire from within addTab.
    if (mSelected.isEmpty()) selectTab(name);
    return true;
}

void TessolTabbedWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitTabTexts();
}

// Works from the full texts each time, so letters come back when the row grows. Example with
// margins of 4 and 4 and spacing 2: visible tabs 60 and 90 wide need 62 + 92 = 154. In a widget
// 120 wide there is room for 112, so at least 42 pixels must go.
void TessolTabbedWidget::fitTabTexts() {
    QList<Tab*> shown;
    for (Tab& t : mTabs) {
        t.button->setText(t.text);
        t.button->setToolTip(QString());
        if (t.visible) shown << &t;
    }
    const QMargins m = mRow->contentsMargins();
    int actions = 0;
    // isVisibleTo gives the state a button would have if this widget were shown, so the sum is
    // also right before the first show.
    for (QToolButton* b : mActions)
        if (b->isVisibleTo(this)) actions += b->sizeHint().width() + mRow->spacing();
    int needed = 0;
    for (const Tab* t : shown)
        needed += t->button->sizeHint().width() + mRow->spacing();
    // The whole row counts the hidden tabs and buttons too: a panel sized to
    // it stays put while they come and go.
    int whole = m.left() + m.right();
    // Size hints still reflect the full texts here, as shortening comes later. The reported width
    // therefore doesn't depend on how narrow the row is now.
    for (const Tab& t : mTabs)
        whole += t.button->sizeHint().width() + mRow->spacing();
    for (QToolButton* b : mActions)
        whole += b->sizeHint().width() + mRow->spacing();
    if (mTabs.isEmpty() && mActions.isEmpty()) whole = 0;
    // Emitted only on a change, so repeated resizing doesn't signal again and again. An empty row
    // reports 0, not its bare margins.
    if (whole != mWholeRowWidth) {
        mWholeRowWidth = whole;
        emit wholeRowWidthChanged(whole);
    }
    if (!mShortens || shown.isEmpty() || width() <= 0) return;
    const int room = width() - m.left() - m.right() - actions;
    // Letters come off the widest text until the row fits (or every text
    // is down to a few letters).
    for (int guard = 0; needed > room && guard < 400; ++guard) {
        Tab* widest = nullptr;
        int widestText = 0;
        for (Tab* t : shown) {
            const int w = t->button->fontMetrics().horizontalAdvance(t->button->text());
            if (w > widestText) widest = t, widestText = w;
        }
        // Once the widest text is no wider than two letters and an ellipsis, no other text is
        // wider either, so there is nothing left worth cutting.
        if (!widest ||
            widestText <= widest->button->fontMetrics().horizontalAdvance(QStringLiteral("Ab\u2026")))
            break;
        const int before = widest->button->sizeHint().width();
        // Cuts from the full text, not the one on the button, so ellipses don't pile up. The
        // target is 4 pixels below the present width: a text of 80 is elided to fit 76, and the
        // next round may pick another tab.
        widest->button->setText(
            widest->button->fontMetrics().elidedText(widest->text, Qt::ElideRight, widestText - 4));
        widest->button->setToolTip(widest->text);
        // Subtracts what the button really lost: a hint going from 90 to 85 lowers the need by 5.
        needed -= before - widest->button->sizeHint().width();
    }
}

bool TessolTabbedWidget::removeTab(const QString& name) {
    for (int i = 0; i < mTabs.size(); ++i) {
        if (mTabs[i].name != name) continue;
        Tab tab = mTabs.takeAt(i);
        mGroup->removeButton(tab.button);
        delete tab.button;
        bool shared = false;
        for (const Tab& t : mTabs)
            shared = shared || t.page == tab.page;
        // QStackedWidget::removeWidget doesn't delete the page, and clearing the parent leaves it
        // without an owner. The caller must delete it or give it a new parent.
        if (!shared && mStack->indexOf(tab.page) >= 0) {
            mStack->removeWidget(tab.page);
            tab.page->setParent(nullptr);
        }
        relayoutRow();
        fitTabTexts();
        if (mSelected == name) {
            // Cleared first, so with no visible tab left the selection stays empty and the next
            // tab added is selected.
            mSelected.clear();
            for (const Tab& t : mTabs)
                if (t.visible) {
                    selectTab(t.name);
                    break;
                }
        }
        return true;
    }
    return false;
}

void TessolTabbedWidget::setTabVisible(const QString& name, bool visible) {
    // Action buttons are looked up before tabs, so a name used by both means the action button.
    // Hiding one never touches the selection.
    if (QToolButton* action = mActions.value(name)) {
        action->setVisible(visible);
        fitTabTexts();
        return;
    }
    Tab* tab = find(name);
    if (!tab) return;
    tab->visible = visible;
    tab->button->setVisible(visible);
    fitTabTexts();
    // Hiding the selected tab moves the selection to the first visible one in tab order; if there
    // is none, it stays as it was.
    if (!visible && mSelected == name)
        for (const Tab& t : mTabs)
            if (t.visible) {
                selectTab(t.name);
                break;
            }
}

bool TessolTabbedWidget::isTabVisible(const QString& name) const {
    // isHidden reflects the button's own setting, whereas isVisible would also be false while the
    // whole widget is off screen.
    if (QToolButton* action = mActions.value(name)) return !action->isHidden();
    const Tab* tab = find(name);
    return tab && tab->visible;
}

bool TessolTabbedWidget::isTabSelected(const QString& name) const {
    return !name.isEmpty() && mSelected == name;
}

void TessolTabbedWidget::selectTab(const QString& name) {
    Tab* tab = find(name);
    if (!tab) return;
    // Button and page are set before the early return, so selecting the current tab again brings
    // both back in line without a second tabSelected.
    tab->button->setChecked(true);
    mStack->setCurrentWidget(tab->page);
    if (mSelected == name) return;
    // Stored before the signal, so slots that ask for the selected tab get the new name.
    mSelected = name;
    emit tabSelected(name);
}

QString TessolTabbedWidget::getSelectedTabName() const {
    return mSelected;
}

QStringList TessolTabbedWidget::tabNames() const {
    QStringList names;
    for (const Tab& t : mTabs)
        names << t.name;
    return names;
}

QWidget* TessolTabbedWidget::pageForTab(const QString& name) const {
    const Tab* tab = find(name);
    return tab ? tab->page : nullptr;
}

bool TessolTabbedWidget::tabFlag(const QString& name) const {
    const Tab* tab = find(name);
    return tab && tab->flag;
}

QString TessolTabbedWidget::tabText(const QString& name) const {
    const Tab* tab = find(name);
    return tab ? tab->text : QString();
}

QAbstractButton* TessolTabbedWidget::tabButton(const QString& name) const {
    const Tab* tab = find(name);
    return tab ? tab->button : nullptr;
}

QAbstractButton* TessolTabbedWidget::addActionButton(const QString& name, const QString& toolTip,
                                                     bool checked, QObject* target, const char* slot) {
    // A name already in use returns the existing button and ignores the other arguments; an empty
    // name gives null.
    if (name.isEmpty() || mActions.contains(name)) return mActions.value(name);
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setToolTip(toolTip);
    b->setCheckable(true);
    b->setChecked(checked);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setText(QStringLiteral("i"));
    b->setStyleSheet(tabSheet());
    // Connected after setChecked, so the initial state doesn't call the slot. The slot is a string
    // from the SLOT macro and may take the bool or nothing.
    if (target && slot) connect(b, SIGNAL(toggled(bool)), target, slot);
    mActions.insert(name, b);
    relayoutRow();
    fitTabTexts();
    return b;
}

QAbstractButton* TessolTabbedWidget::actionButton(const QString& name) const {
    return mActions.value(name);
}

#include "vx/widgets/moc_TessolTabbedWidget.cpp"
