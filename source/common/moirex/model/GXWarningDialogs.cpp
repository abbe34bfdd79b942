/*
 * Puts up three OK/Cancel warnings built on one shared message box and turns the answer into 0 for
 * OK and 1 for anything else. The state of the don't-show-again box counts only after OK: two of
 * the dialogs then write it to the preferences, while the flatten dialog holds it for its caller.
 * The preview notice also has a static entry point that reads its stored preference before
 * building the box.
 */
#include "GXWarningDialogs.h"

#include <QApplication>

#include "MXPrefs.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/widgets/TessolApplication.h"

GXWarningBox::GXWarningBox(QWidget* parent, const QString& text, const QString& detail)
    : TessolMessageBox(QMessageBox::Warning, QString::fromStdString(VXCFStringToStd(kVXProductGrowix)), text,
                       QMessageBox::Ok | QMessageBox::Cancel, parent) {
    if (!detail.isEmpty()) setInformativeText(detail);
    // Because the box starts ticked, an OK without touching it counts as a request not to be
    // warned again.
    setDontShowMeThisAgain(true);
}

GWFlattenDialog::GWFlattenDialog(QWidget* parent)
    : GXWarningBox(
          parent, tr("Scalora needs to flatten this document before applying the Gallery Wrap feature."),
          tr("If you choose to flatten this document, individual layers will be merged and lost. You may "
             "undo this operation.")) {}

int GWFlattenDialog::runDialog() {
    if (exec() != QMessageBox::Ok) return 1;
    mDontShowAgain = isDontShowMeThisAgainChecked();
    return 0;
}

TileWarningDialog::TileWarningDialog(QWidget* parent)
    : GXWarningBox(
          parent, tr("When using tiling do not use the borderless printing option on your printer."),
          tr("This may result in gaps in your mosaic. If you want borderless prints, use a larger paper "
             "size and trim the edges manually. See the user guide for more details.")) {}

int TileWarningDialog::runDialog() {
    if (exec() != QMessageBox::Ok) return 1;
    MXPrefs().setBool(CFSTR("TileDontWarnPref"), isDontShowMeThisAgainChecked());
    return 0;
}

GWPreviewWarning::GWPreviewWarning(QWidget* parent)
    : GXWarningBox(parent, tr("Scalora will not preview gallery wrap wings when tiling is turned on."),
                   QString()) {}

int GWPreviewWarning::runDialog() {
    if (exec() != QMessageBox::Ok) return 1;
    MXPrefs().setBool(CFSTR("GWPreviewDontWarnPref"), isDontShowMeThisAgainChecked());
    return 0;
}

// Going from wrap on and tiling off to both on shows the box; both on before and after does not.
// The answer from runDialog is dropped, so Cancel undoes neither switch and merely leaves the
// preference unwritten.
void GWPreviewWarning::showIfNeeded(bool wrapOn, bool wrapWasOn, bool tilingOn, bool tilingWasOn) {
    if (!wrapOn || !tilingOn) return;
    if (wrapWasOn && tilingWasOn) return; // nothing was switched on
    bool dontWarn = false;
    MXPrefs().getBool(CFSTR("GWPreviewDontWarnPref"), &dontWarn, false);
    if (dontWarn) return;
    GWPreviewWarning box(TessolApplication::dialogParent());
    box.runDialog();
}

#include "moc_GXWarningDialogs.cpp"
