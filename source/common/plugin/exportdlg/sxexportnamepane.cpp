/*
 * Connects the rename widget to the export's naming rules and keeps its example name current.
 * Loading hands the rules to the widget and refreshes the example; saving reads them back and
 * marks a changed preset or switch. The example depends on the file type, the item count and the
 * current photo, so a change of file type has to come through setFileType.
 */
#include "sxexportnamepane.h"

#include <QVBoxLayout>

#include "SXRenameSettings.h"
#include "SXRenameWidget.h"
#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "sxrenamerules.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolToolButton.h"

SXExportNamePane::SXExportNamePane(TessolPane* frame, SXExportDlg2* dialog) : SXExportPane(frame, dialog) {
    setObjectName(QStringLiteral("SXExportNamePane"));
    setMaximumHeight(200);
    setWindowTitle(tr("Naming"));
    setHeaderName(tr("Naming"));
    mRenameWidget = new SXRenameWidget(QByteArray(SXRenameRules::kFileNamingCategory), nullptr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mRenameWidget);
    setTabFocusChildrenOnly(true);
    setOnOffVisible(true);
    connect(this, &TessolPaneControlsWidget::expandedChanged, this, &SXExportNamePane::onExpandedChanged);
    connect(mRenameWidget, &SXRenameWidget::paramsChanged, this, &SXExportPane::paramsChanged);
    // Runs while the pane is still being built, so a dialog passed in must already be able to
    // answer exportItemCount() and currentPhoto().
    onReset();
}

SXExportNamePane::~SXExportNamePane() = default; // the rename widget goes with the layout

QWidget* SXExportNamePane::createHeader() {
    QWidget* header = SXExportPane::createHeader();
    connect(mResetButton, &QToolButton::clicked, this, &SXExportNamePane::onReset);
    return header;
}

void SXExportNamePane::updateExample() {
    SXRenameSettings settings;
    settings.fileType = mFileType;
    settings.itemCount = exportItemCount();
    settings.exportPhoto = currentPhoto();
    mRenameWidget->setRenameContext(settings);
    mRenameWidget->updatePreview();
    ++mExampleUpdates;
}

void SXExportNamePane::setFileType(int32_t fileType) {
    if (fileType == mFileType) return;
    mFileType = fileType;
    updateExample();
}

void SXExportNamePane::setPaneEnabled(bool enabled) {
    mPaneEnabled = enabled;
    setOnOffEnabled(enabled);
    // The body and the reset button need both the pane and its switch on. With the pane enabled
    // and the switch off, only the switch can be used.
    const bool on = enabled && isOnOffChecked();
    setEnabled(on);
    mResetButton->setEnabled(on);
}

void SXExportNamePane::onOffChangedSlot(bool checked) {
    const bool on = mPaneEnabled && checked;
    setEnabled(on);
    mResetButton->setEnabled(on);
    emit paramsChanged();
}

void SXExportNamePane::onExpandedChanged(bool) {
    if (!mLoading) emit paramsChanged();
}

void SXExportNamePane::loadParams(SXExportParams2* p) {
    SXRenameRules* rules = p->renameRules();
    // Set directly and not through setFileType, which would refresh the example with the previous
    // rules still in the widget; the single refresh comes at the end.
    mFileType = p->mFileType;
    setOnOffCheckedAndBlockSignals(rules->mEnabled);
    // The previous blocking state is kept and put back, so a block set by the caller survives this
    // call.
    const bool blocked = blockSignals(true);
    setPaneEnabled(rules->mEnabled);
    blockSignals(blocked);
    mLoading = true;
    setExpanded(rules->mExpanded);
    mLoading = false;
    // The preset id kept in the export settings wins over the one in the rules, and has to be in
    // place before the widget reads them.
    rules->mStyleUuid = p->mRenameRulesStyleGuid;
    mRenameWidget->setRenameRules(rules);
    updateExample();
}

void SXExportNamePane::saveParams(SXExportParams2* p) {
    SXRenameRules* rules = p->renameRules();
    mRenameWidget->getRenameRules(rules);
    const QByteArray style = mRenameWidget->getStyleGuid();
    if (p->mRenameRulesStyleGuid != style) {
        p->mRenameRulesStyleGuid = style;
        rules->mChanged = true;
    }
    if (rules->mEnabled != isOnOffChecked()) {
        rules->mEnabled = isOnOffChecked();
        rules->mChanged = true;
    }
    rules->mExpanded = isExpanded();
}

bool SXExportNamePane::validate() {
    if (!mRenameWidget->getPattern().isEmpty()) return true;
    TessolMessageBox::warning(messageParent(), tr("Name Field is Empty"),
                              tr("The file name field is empty."));
    return false;
}

// Loads default rules but keeps the switch, the folding and mFileType, so the example is still
// shown for the chosen format.
void SXExportNamePane::onReset() {
    SXExportOwner<SXRenameRules> rules(new SXRenameRules());
    rules.get()->mEnabled = isOnOffChecked();
    rules.get()->mExpanded = isExpanded();
    setOnOffCheckedAndBlockSignals(rules.get()->mEnabled);
    const bool blocked = blockSignals(true);
    setPaneEnabled(rules.get()->mEnabled);
    blockSignals(blocked);
    mRenameWidget->setRenameRules(rules.get());
    updateExample();
    emit paramsChanged();
}

#include "moc_sxexportnamepane.cpp"
