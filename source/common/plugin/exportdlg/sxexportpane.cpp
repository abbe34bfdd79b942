/*
 * Gives the export panes a common reset button, header and access to the dialog's state. The
 * constructor creates the button without a parent, and createHeader later places it in the header,
 * which then owns it. The queries also work without a dialog, falling back to one item, no photo
 * and the manager's log level.
 */
#include "sxexportpane.h"

#include <QHBoxLayout>

#include "sxexportdlg2.h"
#include "sxexportmgr.h"
#include "vx/widgets/TessolToolButton.h"

SXExportPane::SXExportPane(TessolPane* frame, SXExportDlg2* dialog) : TessolPaneControlsWidget(nullptr) {
    (void)frame;
    mDialog = dialog;
    setObjectName(QStringLiteral("SXExportPane"));
    mResetButton = new TessolResetToolButton(nullptr);
    mResetButton->setObjectName(QStringLiteral("resetButton"));
    // The slot is virtual, so once construction is done the derived pane's override runs.
    connect(this, &TessolPaneControlsWidget::onOffChanged, this, &SXExportPane::onOffChangedSlot);
}

QWidget* SXExportPane::createHeader() {
    auto* header = new QWidget();
    header->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mResetButton);
    return header;
}

void SXExportPane::setPaneAvailable(bool available) {
    // The switch is cleared silently and not remembered: a pane made unavailable and then
    // available again stays off.
    if (!available && isOnOffChecked()) {
        const bool blocked = blockSignals(true);
        setOnOffCheckedAndBlockSignals(false);
        blockSignals(blocked);
    }
    setOnOffEnabled(available);
    setEnabled(available && isOnOffChecked());
    mResetButton->setEnabled(available);
}

int SXExportPane::exportItemCount() const {
    return mDialog ? mDialog->exportItemCount() : 1;
}

SXExportPhoto* SXExportPane::currentPhoto() const {
    return mDialog ? mDialog->currentPhoto() : nullptr;
}

bool SXExportPane::isLoggingEnabled() const {
    return mDialog ? mDialog->isLoggingEnabled() : SXExportMgr::exportLogLevel() != 0;
}

QWidget* SXExportPane::messageParent() {
    if (QWidget* main = SXExportMgr::mainWindow()) return main;
    return window();
}

#include "moc_sxexportpane.cpp"
