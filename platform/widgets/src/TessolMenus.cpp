/*
 * Provides accent-blind natural string ordering, the shared menu style, and three widgets built on
 * menus: a menu that reports being closed without a choice, a button that opens a menu and can
 * show the chosen entry, and a menu filled from an item model. The model menu is refilled whenever
 * it is about to show, so it reads the rows as they are at that moment. A chosen row comes back
 * through activated() as a model index. Choices on sub-menu titles take a path of their own
 * through triggerTitleAt().
 */
#include "vx/widgets/TessolMenus.h"

#include <QMouseEvent>
#include <QShowEvent>

#include <algorithm>

#include "vx/widgets/VXTheme.h"

namespace {

// The letter without its accents, folded: "É" reads as "e".
QString foldForCompare(const QString& text) {
    // Form D splits a precomposed letter into its base letter and combining marks. Without it "É"
    // would be a single letter character and the category test below would let the accent through.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining &&
            c.category() != QChar::Mark_Enclosing)
            out.append(c);
    return out.toCaseFolded();
}

// Walks both texts together and returns -1, 0 or 1. Digit runs compare by value and other
// characters by UTF-16 code, so "img9" comes before "img10", and "img007" equals "img7" here.
int compareNatural(const QString& a, const QString& b) {
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Digit runs compare by value: skip leading zeros, then the
            // longer run is larger, then digit by digit.
            int ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            int si = i, sj = j;
            // Stops one short of the end, so a run of zeros keeps one digit: "000" shrinks to "0"
            // and equals "0" instead of becoming an empty run.
            while (si < ei - 1 && a[si] == QLatin1Char('0'))
                ++si;
            while (sj < ej - 1 && b[sj] == QLatin1Char('0'))
                ++sj;
            // The runs are never converted to a number, so a run of any length compares without
            // overflow.
            if ((ei - si) != (ej - sj)) return (ei - si) < (ej - sj) ? -1 : 1;
            for (int k = 0; k < ei - si; ++k)
                if (a[si + k] != b[sj + k]) return a[si + k].digitValue() < b[sj + k].digitValue() ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i].unicode() < b[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    // One text ran out first and the one with something left is larger: "img" comes before "img2".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

} // namespace

// Returns 0 only for identical strings. "File 2" and "file 2" tie once folded, then the plain
// comparison puts "File 2" first because "F" has the lower code.
int VXWidgetsCompareStrings(const QString& a, const QString& b) {
    if (int c = compareNatural(foldForCompare(a), foldForCompare(b))) return c;
    // Equal when read: a fixed order still, so sorting is repeatable.
    return QString::compare(a, b, Qt::CaseSensitive) < 0 ? -1 : (a == b ? 0 : 1);
}

void VXWidgetsSortStringList(QStringList& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const QString& a, const QString& b) { return VXWidgetsCompareStrings(a, b) < 0; });
}

// "Cut & Paste" becomes "Cut && Paste", which a menu shows with one ampersand. Apply it once to
// raw text; a second pass would double the ampersands again.
QString VXWidgetsEscapeMnemonic(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

void VXWidgetsInitStyledMenu(QMenu* menu) {
    if (!menu) return;
    // An entry that is off says why in its tooltip; a menu hides tooltips
    // unless told (entries without one of their own show none).
    menu->setToolTipsVisible(true);
    menu->setStyleSheet(VXWidgetsReplaceThemedProperties(QStringLiteral(
        "QMenu { background-color: THEME_HEADER_BACKGROUND_COLOR; color: THEME_TEXT_COLOR; border: 1px solid "
        "THEME_BORDER_COLOR; }"
        "QMenu::item:selected { background-color: THEME_ACCENT_COLOR; }"
        "QMenu::item:disabled { color: #77777d; }"
        "QMenu::separator { height: 1px; background: THEME_BORDER_COLOR; margin: 3px 6px; }")));
}

QMenu* VXWidgetsCreateStyledMenu(const QString& title, QWidget* parent) {
    auto* menu = new QMenu(title, parent);
    VXWidgetsInitStyledMenu(menu);
    return menu;
}

TessolMenu::TessolMenu(QWidget* parent) : QMenu(parent) {
    VXWidgetsInitStyledMenu(this);
    connect(this, &QMenu::triggered, this, [this] { mTriggered = true; });
}

TessolMenu::TessolMenu(const QString& title, QWidget* parent) : TessolMenu(parent) {
    setTitle(title);
}

void TessolMenu::showEvent(QShowEvent* event) {
    // Each showing starts without a choice; otherwise one made earlier would hide a later
    // dismissal.
    mTriggered = false;
    QMenu::showEvent(event);
}

void TessolMenu::hideEvent(QHideEvent* event) {
    QMenu::hideEvent(event);
    // QMenu hides before it emits triggered; look once the event loop has
    // delivered the choice.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The visibility test covers a menu that was opened again before this queued call ran:
            // it is not dismissed.
            if (!mTriggered && !isVisible()) emit menuDismissed();
        },
        Qt::QueuedConnection);
}

TessolPopupMenuButton::TessolPopupMenuButton(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void TessolPopupMenuButton::setMenu(QMenu* menu) {
    // Cuts the old menu's signals to this button, so a replaced menu no longer reports here, and
    // setting the same menu twice does not report a choice twice.
    if (QMenu* old = this->menu()) disconnect(old, nullptr, this, nullptr);
    QToolButton::setMenu(menu);
    if (!menu) return;
    connect(menu, &QMenu::aboutToShow, this, &TessolPopupMenuButton::aboutToShowMenu);
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        if (mShowChosen && action) {
            QString text = action->text();
            // Escaped ampersands are parked on a control character while the mnemonic marks are
            // removed, then put back still doubled, since button text reads mnemonics too: "&Save
            // && Close" becomes "Save && Close".
            text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
            text.remove(QLatin1Char('&'));
            text.replace(QLatin1Char('\x01'), QStringLiteral("&&"));
            setText(text);
        }
        emit actionChosen(action);
    });
}

void TessolPopupMenuButton::popupMenu() {
    QMenu* m = menu();
    if (!m) return;
    emit aboutToShowMenu();
    const QPoint at = mOpensBelow ? QPoint(0, height()) : QPoint(0, 0);
    m->popup(mapToGlobal(at));
}

namespace {

// A release over a sub-menu's title triggers the title's action when the
// model menu lets titles be chosen (QMenu itself only opens the sub-menu),
// and closes the whole chain of menus as a chosen entry does.
bool triggerTitleAt(QMenu* menu, const QPoint& pos) {
    QAction* action = menu->actionAt(pos);
    if (!action || !action->menu() || !action->isEnabled() || !action->property("tessolTitleEntry").toBool())
        return false;
    // Hiding queues the dismissal check of TessolMenu::hideEvent(), and the trigger follows before
    // the event loop runs, so that check finds a choice made.
    for (QWidget* w = menu; w; w = w->parentWidget())
        if (auto* m = qobject_cast<QMenu*>(w)) m->hide();
    action->trigger();
    return true;
}

// A mouse release goes to the menu under the pointer, so sub-menus need the same title handling
// that TessolModelMenu has at the top level.
class TitleMenu : public QMenu {
public:
    TitleMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && triggerTitleAt(this, event->pos())) return;
        QMenu::mouseReleaseEvent(event);
    }
};

} // namespace

TessolModelMenu::TessolModelMenu(int menuStyle, QWidget* parent) : TessolMenu(parent), mMenuStyle(menuStyle) {
    // Entries live only until the next opening, so do not keep pointers to the actions or
    // sub-menus.
    connect(this, &QMenu::aboutToShow, this, &TessolModelMenu::rebuild);
}

// Fills at once as well, so the entries exist before the first opening. A null model leaves the
// menu empty.
void TessolModelMenu::setModel(QAbstractItemModel* model) {
    mModel = model;
    rebuild();
}

void TessolModelMenu::rebuild() {
    // Sub-menus are children of this menu; clear() drops the actions only.
    for (QMenu* sub : findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        sub->deleteLater();
    clear();
    if (mModel) fill(this, QModelIndex());
}

void TessolModelMenu::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && triggerTitleAt(this, event->pos())) return;
    TessolMenu::mouseReleaseEvent(event);
}

void TessolModelMenu::fill(QMenu* menu, const QModelIndex& parent) {
    const int rows = mModel->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = mModel->index(row, 0, parent);
        const QString text = VXWidgetsEscapeMnemonic(index.data(Qt::DisplayRole).toString());
        const bool enabled = mModel->flags(index).testFlag(Qt::ItemIsEnabled);
        // Follows its row if the model changes while the menu is open. If the row is removed, the
        // index turns invalid and report() emits nothing.
        const QPersistentModelIndex persistent(index);
        auto report = [this, persistent] {
            if (persistent.isValid()) emit activated(QModelIndex(persistent));
        };
        if (mModel->rowCount(index) > 0) {
            // Sub-menus of any depth get this menu as parent, not the menu that holds them; the
            // direct-children search in rebuild() depends on that to find them all.
            auto* sub = new TitleMenu(text, this);
            VXWidgetsInitStyledMenu(sub);
            // QMenu passes its enabled state on to its menu action, so the title is greyed out and
            // triggerTitleAt() refuses it.
            sub->setEnabled(enabled);
            fill(sub, index);
            QAction* title = menu->addMenu(sub);
            if (!mEntryName.isEmpty()) title->setObjectName(mEntryName);
            if (mTitleTriggering) {
                // The mark triggerTitleAt() looks for; without it a release on the title gets
                // QMenu's normal handling.
                title->setProperty("tessolTitleEntry", true);
                connect(title, &QAction::triggered, this, report);
            }
            continue;
        }
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        if (!mEntryName.isEmpty()) action->setObjectName(mEntryName);
        connect(action, &QAction::triggered, this, report);
    }
}

#include "vx/widgets/moc_TessolMenus.cpp"
