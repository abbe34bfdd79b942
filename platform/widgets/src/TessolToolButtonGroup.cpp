/*
 * Buttons that offer a choice by id, directly or through a menu, with a preview on hover, and a
 * group that shows which id is selected. A button announces a preview with valueChanging(), takes
 * it back with dismissMenu(), and commits with valueChanged() or, from a menu, triggerMenu(). The
 * group stores the selection and marks its buttons with their signals blocked, so showing a
 * selection does not look like a click.
 */
#include "vx/widgets/TessolToolButtonGroup.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/VXTheme.h"

// Clearing first deletes the actions the menu owns, so pointers to earlier entries must not be
// kept. The id stored as action data is what the hover and trigger handlers read back.
void VXWidgetsFillMenu(QMenu* menu, const TessolToolButtonMenu& entries) {
    if (!menu) return;
    menu->clear();
    for (const TessolToolButtonMenuEntry& e : entries) {
        if (e.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(e.text());
        a->setCheckable(true);
        a->setEnabled(e.isEnabled());
        a->setChecked(e.isChecked());
        a->setData(e.uuid());
    }
}

TessolToolButtonItem::TessolToolButtonItem(QWidget* parent) : TessolToolButton(parent) {
    connect(this, &QToolButton::clicked, this, [this] {
        if (hasMenu()) return;
        // Reset before the signal: otherwise leaving the button later would emit dismissMenu() and
        // take back the choice just made.
        mPreviewing = false;
        emit valueChanged(mUUID);
    });
}

void TessolToolButtonItem::setModified(bool modified) {
    if (mModified == modified) return;
    mModified = modified;
    update();
}

// The entry menu is created on first use and not set through setMenu(), so InstantPopup alone
// already marks a menu button.
bool TessolToolButtonItem::hasMenu() const {
    return menu() != nullptr || popupMode() == QToolButton::InstantPopup;
}

void TessolToolButtonItem::enterEvent(QEvent* event) {
    TessolToolButton::enterEvent(event);
    // Mouse tracking serves as the switch for hover previews. Menu buttons preview through their
    // entries instead.
    if (hasMenu() || !hasMouseTracking() || !isEnabled() || mUUID.isEmpty()) return;
    mPreviewing = true;
    emit valueChanging(mUUID);
}

void TessolToolButtonItem::leaveEvent(QEvent* event) {
    TessolToolButton::leaveEvent(event);
    if (!mPreviewing) return;
    mPreviewing = false;
    // An empty id means that nothing was chosen; the menu's trigger handler passes the chosen id.
    emit dismissMenu(QString());
}

// The menu and its connections are made once, while the entries are requested anew on each call.
void TessolToolButtonItem::buildEntryMenu() {
    if (!mEntryMenu) {
        mEntryMenu = new TessolMenu(this);
        connect(mEntryMenu, &QMenu::hovered, this, [this](QAction* a) {
            if (a && !a->isSeparator() && a->isEnabled()) emit valueChanging(a->data().toString());
        });
        connect(mEntryMenu, &QMenu::triggered, this, [this](QAction* a) {
            if (!a) return;
            // The preview is taken back first, so the choice is applied to
            // the settings from before the menu opened.
            emit dismissMenu(a->data().toString());
            emit triggerMenu(a);
        });
        connect(mEntryMenu, &TessolMenu::menuDismissed, this, [this] { emit dismissMenu(QString()); });
    }
    TessolToolButtonMenu entries;
    // Receivers fill a local list through its address, so they must be connected directly; a
    // queued call would run after the list is gone.
    emit createArrayMenu(&entries);
    VXWidgetsFillMenu(mEntryMenu, entries);
}

void TessolToolButtonItem::openEntryMenu() {
    buildEntryMenu();
    mEntryMenu->exec(mapToGlobal(QPoint(0, height())));
}

// exec() returns when the menu closes, so the button looks pressed for just that long. The base
// handler is skipped, and no click starts.
void TessolToolButtonItem::mousePressEvent(QMouseEvent* event) {
    if (hasMenu() && event->button() == Qt::LeftButton && isEnabled()) {
        setDown(true);
        openEntryMenu();
        setDown(false);
        event->accept();
        return;
    }
    TessolToolButton::mousePressEvent(event);
}

void TessolToolButtonItem::paintEvent(QPaintEvent* event) {
    if (!mModified) return TessolToolButton::paintEvent(event);
    // The text with the modified mark, drawn without changing the text the
    // owner matches styles by.
    const QString plain = text();
    const bool was = blockSignals(true);
    setText(plain + QStringLiteral("*"));
    TessolToolButton::paintEvent(event);
    setText(plain);
    blockSignals(was);
}

TessolToolButtonGroup::TessolToolButtonGroup(QWidget* parent) : QWidget(parent) {}

// Layout order comes first, then direct children outside the layout. May be called again after
// buttons change; it reapplies the selection and clears the modified marks.
void TessolToolButtonGroup::initialize() {
    mButtons.clear();
    if (QLayout* l = layout()) {
        for (int i = 0; i < l->count(); ++i)
            if (auto* b = qobject_cast<TessolToolButtonItem*>(l->itemAt(i)->widget())) mButtons.append(b);
    }
    for (TessolToolButtonItem* b : findChildren<TessolToolButtonItem*>(QString(), Qt::FindDirectChildrenOnly))
        if (!mButtons.contains(b)) mButtons.append(b);
    setSelectedID(mSelected, false);
}

TessolToolButtonItem* TessolToolButtonGroup::buttonWithID(const QString& uuid) const {
    // Keeps an empty id from matching a button that was given none.
    if (uuid.isEmpty()) return nullptr;
    for (TessolToolButtonItem* b : mButtons)
        if (b->uuid() == uuid) return b;
    return nullptr;
}

void TessolToolButtonGroup::setSelectedID(const QString& uuid, bool modified) {
    TessolToolButtonItem* chosen = buttonWithID(uuid);
    // An id without a button clears the selection. Menu buttons are skipped below, so they keep
    // their own look.
    mSelected = chosen ? uuid : QString();
    for (TessolToolButtonItem* b : mButtons) {
        if (b->hasMenu()) continue;
        // A button that is not checkable applies its style and stays up;
        // a changed style still shows on it.
        const bool was = b->blockSignals(true);
        b->setChecked(b == chosen && b->isCheckable());
        b->blockSignals(was);
        b->setModified(b == chosen && modified);
    }
}

#include "vx/widgets/moc_TessolToolButtonGroup.cpp"
