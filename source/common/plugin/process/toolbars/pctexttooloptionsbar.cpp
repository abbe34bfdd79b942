/*
 * Passes the background-colour dropper's checked state to the text tool registered with the bar,
 * and cuts the emitter's connections when the bar is destroyed.
 */
#include "pctexttooloptionsbar.h"

PCTextToolOptionsBar::PCTextToolOptionsBar(IVXModuleCtrlr* moduleCtrlr, QWidget* parent)
    : TessolTextToolOptionsBar(parent), mLinks(moduleCtrlr) {
    setObjectName(QStringLiteral("PCTextToolOptionsBar"));
    connect(backgroundColorDropper(), &QAbstractButton::clicked, this,
            &PCTextToolOptionsBar::onBackgroundColorDropperClickedSlot);
}

PCTextToolOptionsBar::~PCTextToolOptionsBar() {
    mLinks.cutEmitter(this);
}

void PCTextToolOptionsBar::onBackgroundColorDropperClickedSlot(bool checked) {
    // Without a registered text tool the click goes no further.
    if (IVXTextToolBarToTextToolController* text = textToolController())
        text->setBackgroundColorEyeDropperActive(checked);
}

#include "moc_pctexttooloptionsbar.cpp"
