#include "vx/widgets/TessolPanes.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/VXTheme.h"

TessolPaneBase::TessolPaneBase(QWidget* parent) : QWidget(parent) {}

TessolPaneControlsWidget::TessolPaneControlsWidget(const QString& title, QWidget* parent)
    : TessolPaneBase(parent), mTitle(title), mHeader(new QToolButton(this)), mLayout(new QVBoxLayout(this)) {
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(0);
    mHeader->setText(title);
    mHeader->setCheckable(true);
    mHeader->setChecked(true);
    mHeader->setArrowType(Qt::DownArrow);
    mHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mHeader->setFocusPolicy(Qt::NoFocus);
    mHeader->setStyleSheet(VXWidgetsReplaceThemedProperties(
        QStringLiteral("QToolButton { background-color: THEME_HEADER_BACKGROUND_COLOR; color: "
                       "THEME_TEXT_COLOR; border: none;"
                       " border-bottom: 1px solid THEME_BORDER_COLOR; padding: 5px; text-align: left; }")));
    mLayout->addWidget(mHeader);
    connect(mHeader, &QToolButton::clicked, this, [this](bool checked) {
        emit headerClicked();
        setExpanded(checked);
    });
}

void TessolPaneControlsWidget::setTitle(const QString& title) {
    mTitle = title;
    mHeader->setText(title);
}

void TessolPaneControlsWidget::setControls(QWidget* controls) {
    if (mControls) {
        mLayout->removeWidget(mControls);
        mControls->deleteLater();
    }
    mControls = controls;
    if (controls) {
        mLayout->addWidget(controls);
        controls->setVisible(mExpanded);
    }
}

void TessolPaneControlsWidget::setExpanded(bool expanded) {
    mHeader->setChecked(expanded);
    mHeader->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    if (mControls) mControls->setVisible(expanded);
    if (mExpanded == expanded) return;
    mExpanded = expanded;
    emit expandedChanged(expanded);
}

TessolPanes::TessolPanes(QWidget* parent) : QWidget(parent), mLayout(new QVBoxLayout(this)) {
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(1);
    mLayout->addStretch(1);
}

void TessolPanes::connectPane(TessolPaneControlsWidget* pane) {
    connect(pane, &TessolPaneControlsWidget::expandedChanged, this, [this, pane](bool expanded) {
        if (!mSolo || !expanded) return;
        for (TessolPaneBase* other : mPanes)
            if (auto* c = qobject_cast<TessolPaneControlsWidget*>(other); c && c != pane)
                c->setExpanded(false);
    });
    connect(pane, &TessolPaneControlsWidget::headerClicked, this, [this, pane] {
        if (mSelectable) mSelected = pane;
    });
}

int TessolPanes::addControlsWidget(TessolPaneControlsWidget* pane) {
    if (!pane || mPanes.contains(pane)) return -1;
    const int index = addPane(pane);
    connectPane(pane);
    return index;
}

bool TessolPanes::removeControlsWidget(TessolPaneControlsWidget* pane) {
    if (!pane || !mPanes.contains(pane)) return false;
    disconnect(pane, nullptr, this, nullptr);
    return removePane(pane);
}

void TessolPanes::setPaneVisible(TessolPaneControlsWidget* pane, bool visible) {
    if (pane && mPanes.contains(pane)) pane->setVisible(visible);
}

int TessolPanes::addPane(TessolPaneBase* pane) {
    if (!pane || mPanes.contains(pane)) return -1;
    // Before the closing stretch.
    mLayout->insertWidget(mLayout->count() - 1, pane);
    mPanes.append(pane);
    pane->show();
    return mPanes.size() - 1;
}

bool TessolPanes::removePane(TessolPaneBase* pane) {
    if (!pane || !mPanes.removeOne(pane)) return false;
    mLayout->removeWidget(pane);
    pane->hide();
    if (mSelected == pane) mSelected = nullptr;
    return true;
}

TessolPaneControlsWidget* TessolPanes::controlsWidgetAtIndex(int index) const {
    return qobject_cast<TessolPaneControlsWidget*>(mPanes.value(index));
}

void TessolPanes::setSoloPaneEnabled(bool on) {
    mSolo = on;
    if (!on) return;
    // Keep the first expanded pane open, collapse the rest.
    bool kept = false;
    for (TessolPaneBase* p : mPanes)
        if (auto* c = qobject_cast<TessolPaneControlsWidget*>(p)) {
            if (c->isExpanded() && !kept)
                kept = true;
            else
                c->setExpanded(false);
        }
}
