/*
 * Shows a strip of checkable buttons, one per view mode, of which at most one is checked. One
 * number serves as table row, button id, mButtons index and ViewMode value, so all lookups go
 * through button(), which answers null for a mode out of range.
 */
#include "vx/widgets/TessolViewModeWidget.h"

#include <QButtonGroup>
#include <QHBoxLayout>

#include "vx/widgets/TessolToolButton.h"

TessolViewModeWidget::TessolViewModeWidget(QWidget* parent)
    : QWidget(parent), mGroup(new QButtonGroup(this)) {
    // Registered under both spellings, so that code naming the type with or without its class can
    // find it, as queued connections do by name.
    qRegisterMetaType<TessolViewModeWidget::ViewMode>("ViewMode");
    qRegisterMetaType<TessolViewModeWidget::ViewMode>("TessolViewModeWidget::ViewMode");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The rows must stand in the order of the ViewMode values, because the loop index is cast to
    // ViewMode when a button is clicked.
    const struct {
        TessolIcons::Glyph glyph;
        const char* tip;
    } rows[kViewModeCount] = {
        {TessolIcons::kViewGrid, QT_TR_NOOP("Grid")},
        {TessolIcons::kViewDetail, QT_TR_NOOP("Detail")},
        {TessolIcons::kViewFilmstrip, QT_TR_NOOP("Filmstrip")},
        {TessolIcons::kViewCompare, QT_TR_NOOP("Compare")},
        {TessolIcons::kViewMap, QT_TR_NOOP("Map")},
    };
    mGroup->setExclusive(true);
    for (int i = 0; i < kViewModeCount; ++i) {
        auto* b = new TessolToolButton(rows[i].glyph, this);
        b->setCheckable(true);
        b->setIconSize(QSize(18, 18));
        b->setToolTip(tr(rows[i].tip));
        b->setObjectName(QStringLiteral("viewMode%1").arg(i));
        layout->addWidget(b);
        mGroup->addButton(b, i);
        mButtons[i] = b;
        connect(b, &TessolToolButton::clicked, this,
                [this, i] { emit viewModeButtonClicked(static_cast<ViewMode>(i)); });
    }
}

TessolToolButton* TessolViewModeWidget::button(ViewMode mode) const {
    return mode >= 0 && mode < kViewModeCount ? mButtons[mode] : nullptr;
}

void TessolViewModeWidget::setViewModeButtonVisible(ViewMode mode, bool visible) {
    if (TessolToolButton* b = button(mode)) b->setVisible(visible);
}

bool TessolViewModeWidget::isViewModeButtonVisible(ViewMode mode) const {
    TessolToolButton* b = button(mode);
    // isHidden reads the button's own state, so a button still counts as visible while the window
    // around it is not shown.
    return b && !b->isHidden();
}

void TessolViewModeWidget::setViewModeButtonChecked(ViewMode mode, bool emitSignal) {
    TessolToolButton* b = button(mode);
    if (!b) return;
    b->setChecked(true);
    // setChecked does not raise clicked, so the signal has to be emitted by hand, and it goes out
    // even if the mode was already checked.
    if (emitSignal) emit viewModeButtonClicked(mode);
}

void TessolViewModeWidget::setViewModeButtonEnabled(ViewMode mode, bool enabled) {
    if (TessolToolButton* b = button(mode)) b->setEnabled(enabled);
}

// Gives -1 while no button is checked.
int TessolViewModeWidget::checkedViewMode() const {
    return mGroup->checkedId();
}

#include "vx/widgets/moc_TessolViewModeWidget.cpp"
