/*
 * Gives a print pane its header controls: the constructor makes the reset button, and
 * createHeader() places it in a new header widget and registers that widget, while the on/off slot
 * does nothing until a subclass overrides it.
 */
#include "vxprintpane.h"

#include <QHBoxLayout>

#include "vx/widgets/TessolToolButton.h"

VXPrintPane::VXPrintPane(QWidget* parent, VXPrintDialog* dialog)
    : TessolPaneControlsWidget(nullptr), mDialog(dialog) {
    // The dialog's pane column adopts the pane.
    (void)parent;
    mResetButton = new TessolResetToolButton(nullptr);
    mResetButton->setToolTip(tr("Reset"));
    connect(this, &TessolPaneControlsWidget::onOffChanged, this, &VXPrintPane::onOffChangedSlot);
}

QWidget* VXPrintPane::createHeader() {
    auto* header = new QWidget(nullptr);
    header->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adding the parentless button to this layout makes the header its owner.
    layout->addWidget(mResetButton);
    setRightHeaderWidget(header);
    return header;
}

void VXPrintPane::onOffChangedSlot(bool on) {
    (void)on;
}

#include "moc_vxprintpane.cpp"
