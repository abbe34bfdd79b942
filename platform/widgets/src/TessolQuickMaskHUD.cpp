/*
 * Shows the painting instructions in a HUD panel, above a row with a "Don't show again" box and
 * the Apply and Done buttons. The panel does no mask work and stores no choice: each control's
 * signal is forwarded to the owner as a signal of the panel.
 */
#include "vx/widgets/TessolQuickMaskHUD.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Uses a fixed translation context, as a free function has no tr().
QString quickMaskHudTr(const char* text) {
    return QCoreApplication::translate("TessolQuickMaskHUD", text);
}
} // namespace

TessolQuickMaskHUD::TessolQuickMaskHUD(QWidget* parent)
    : TessolHUDPanel(QStringLiteral("TessolQuickMaskHUD"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 6, 6);
    layout->setSpacing(6);
    mMessage = new QLabel(messageText(), this);
    mMessage->setObjectName(QStringLiteral("hudMessageLabel"));
    mMessage->setWordWrap(true);
    // The text wraps, so without a minimum width the layout could squeeze it into a tall, narrow
    // column.
    mMessage->setMinimumWidth(260);
    layout->addWidget(mMessage);
    // Created without a parent; addLayout below hands it to the outer layout, which then owns it.
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    mDontShow = new QCheckBox(quickMaskHudTr("Don't show again"), this);
    mDontShow->setObjectName(QStringLiteral("dontShowHUDButton"));
    mDontShow->setStyleSheet(QStringLiteral("QCheckBox { color: white; }"));
    row->addWidget(mDontShow, 1);
    mApply = new QPushButton(quickMaskHudTr("Apply"), this);
    mApply->setObjectName(QStringLiteral("applyButton"));
    mApply->setToolTip(quickMaskHudTr("Build the mask from the strokes"));
    row->addWidget(mApply);
    mDone = new QPushButton(quickMaskHudTr("Done"), this);
    mDone->setObjectName(QStringLiteral("doneButton"));
    mDone->setToolTip(quickMaskHudTr("Use the mask and refine it with the Refine Brush"));
    row->addWidget(mDone);
    layout->addLayout(row);
    connect(mApply, &QPushButton::clicked, this, &TessolQuickMaskHUD::applyClicked);
    connect(mDone, &QPushButton::clicked, this, &TessolQuickMaskHUD::doneClicked);
    // toggled also fires when code changes the box, not just on a click.
    connect(mDontShow, &QCheckBox::toggled, this, &TessolQuickMaskHUD::dontShowToggled);
}

QString TessolQuickMaskHUD::messageText() {
    return quickMaskHudTr("Paint Keep strokes (green) over what to keep and Drop strokes (red) over what to "
                          "leave out; Alt swaps the two. Then click Apply, and add strokes and Apply again "
                          "to improve the mask.");
}

QString TessolQuickMaskHUD::message() const {
    return mMessage->text();
}

#include "vx/widgets/moc_TessolQuickMaskHUD.cpp"
