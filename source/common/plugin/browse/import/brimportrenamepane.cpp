/*
 * Shows and edits a set of rename rules for an import, keeping the pane's on/off header, the
 * shared rename widget and the live example in step. Data goes in through setParams and comes back
 * through updateParams, which is also where an empty name is refused. An edit in the widget or a
 * flip of the header switch leaves as the one signal paramsChanged. The item count and sample
 * extension are cached here and pushed to the widget together by applyRenameContext.
 */
#include "brimportrenamepane.h"

#include <QFileInfo>
#include <QVBoxLayout>
#include <QVariant>

#include "SXRenameSettings.h"
#include "SXRenameWidget.h"
#include "brimportparams.h"
#include "brimportpresetmgr.h"
#include "sxrenamerules.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/widgets/TessolMessageBox.h"

BRImportRenamePane::BRImportRenamePane(QWidget* parent) : TessolPaneControlsWidget(tr("Rename"), parent) {
    setObjectName(QStringLiteral("BRImportRenamePane"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(8, 4, 8, 8);
    mRenameWidget = new SXRenameWidget(QByteArray(SXRenameRules::kFileNamingCategory), body);
    layout->addWidget(mRenameWidget);
    SXRenameRules* defaults = new SXRenameRules();
    mRenameWidget->setRenameRules(defaults); // the start number shows 1
    defaults->Release();
    setControls(body);
    setOnOffVisible(true);
    setOnOffChecked(false);
    // Connected last, so the setup above sends no paramsChanged to the dialog.
    connect(mRenameWidget, &SXRenameWidget::paramsChanged, this, &BRImportRenamePane::paramsChanged);
    connect(this, &TessolPaneControlsWidget::onOffChanged, this, &BRImportRenamePane::paramsChanged);
}

void BRImportRenamePane::setParams(BRImportParams* params, bool switchOn) {
    if (!params) return;
    // Parameters without rename rules show new rules (start number 1), as
    // a new user's first dialog does; the parameters stay as they are.
    SXRenameRules* rules = params->renameRulesIfAny();
    SXRenameRules* shown = rules ? rules : new SXRenameRules();
    mRenameWidget->setRenameRules(shown);
    (void)switchOn;
    setOnOffCheckedAndBlockSignals(shown->mEnabled);
    // Only the temporary rules made above are released; rules found in params still belong to
    // params.
    if (!rules) shown->Release();
}

bool BRImportRenamePane::updateParams(BRImportParams* params, bool forPreset) {
    if (!params) return false;
    // The rules are written before the pattern is checked, so params hold the widget's values even
    // when the answer is false.
    SXRenameRules* rules = params->renameRules();
    mRenameWidget->getRenameRules(rules);
    rules->mEnabled = isOnOffChecked();
    // A preset may keep an empty pattern, and a pane that is off needs none.
    if (forPreset || !rules->mEnabled || !mRenameWidget->getPattern().isEmpty()) return true;
    TessolMessageBox::warning(window(), tr("Name Field is Empty"), tr("The file name field is empty."));
    return false;
}

void BRImportRenamePane::loadPrefs(IAddPhotosPrefs* prefs) {
    QVariant v;
    // Without a stored value the pane keeps its present expansion.
    if (prefs && prefs->getValue(BRImportPrefs::kGroupRename, QStringLiteral("PaneExpanded"), &v))
        setExpanded(v.toBool());
}

void BRImportRenamePane::savePrefs(IAddPhotosPrefs* prefs) {
    if (prefs) prefs->setValue(BRImportPrefs::kGroupRename, QStringLiteral("PaneExpanded"), isExpanded());
}

void BRImportRenamePane::setSampleItem(VXExploreBaseItem* item) {
    mRenameWidget->setSampleItem(item);
    // The example shows the extension the import gives the file ("Lower
    // Case" or "Capitalize" of the card's own).
    mSampleExtension =
        item ? QFileInfo(item->name().isEmpty() ? item->path().toString() : item->name()).suffix().toLower()
             : QString();
    applyRenameContext();
}

void BRImportRenamePane::setItemCount(int32_t count) {
    // The count starts at 0, so setting 0 on a new pane redraws nothing.
    if (count == mItemCount) return;
    mItemCount = count;
    applyRenameContext();
}

void BRImportRenamePane::applyRenameContext() {
    SXRenameSettings settings;
    settings.itemCount = mItemCount;
    settings.extension = mSampleExtension;
    mRenameWidget->setRenameContext(settings);
    mRenameWidget->updatePreview();
}
