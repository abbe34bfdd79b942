/*
 * Warning boxes with a tick box for not being shown again, all run through one shared path. A
 * dialog's runDialog calls runBox, which uses the installed runner if there is one and the modal
 * exec otherwise. OK gives 0 and any other answer gives 1. The tick is taken over only after OK:
 * two of the dialogs store it as a preference, while the flatten dialog keeps it in a member.
 */
#include "GXWarningDialogs.h"

#include <QApplication>
#include <QCheckBox>

#include "MXPrefs.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"

namespace {

// Empty until setRunner fills it; being static, one runner serves every box.
GXWarningBox::Runner& runner() {
    static GXWarningBox::Runner r;
    return r;
}

QString productName() { return QString::fromStdString(VXCFStringToStd(kVXProductGrowix)); }

}  // namespace

GXWarningBox::GXWarningBox(QWidget* parent, const QString& text, const QString& detail) : QMessageBox(parent) {
    setWindowTitle(productName());
    setIcon(QMessageBox::Warning);
    setText(text);
    if (!detail.isEmpty()) setInformativeText(detail);
    setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    mDontShow = new QCheckBox(tr("Don't show this again"), this);
    // Ticked from the start, so a plain OK silences the warning unless the user clears the tick
    // first.
    mDontShow->setChecked(true);
    setCheckBox(mDontShow);
}

bool GXWarningBox::isDontShowMeThisAgainChecked() const { return mDontShow && mDontShow->isChecked(); }

void GXWarningBox::setDontShowMeThisAgainChecked(bool on) {
    if (mDontShow) mDontShow->setChecked(on);
}

int GXWarningBox::runBox() {
    // The runner's answer stands in for the pressed button, so it has to be QMessageBox::Ok for
    // runDialog to go on.
    if (runner()) return runner()(*this);
    return exec();
}

void GXWarningBox::setRunner(Runner r) { runner() = std::move(r); }

GWFlattenDialog::GWFlattenDialog(QWidget* parent)
    : GXWarningBox(parent, tr("Scalora needs to flatten this document before applying the Gallery Wrap feature."),
                   tr("If you choose to flatten this document, individual layers will be merged and lost. You may "
                      "undo this operation.")) {}

int GWFlattenDialog::runDialog() {
    if (runBox() != QMessageBox::Ok) return 1;
    mDontShowAgain = isDontShowMeThisAgainChecked();
    return 0;
}

TileWarningDialog::TileWarningDialog(QWidget* parent)
    : GXWarningBox(parent, tr("When using tiling do not use the borderless printing option on your printer."),
                   tr("This may result in gaps in your mosaic. If you want borderless prints, use a larger paper "
                      "size and trim the edges manually. See the user guide for more details.")) {}

int TileWarningDialog::runDialog() {
    if (runBox() != QMessageBox::Ok) return 1;
    MXPrefs().setBool(CFSTR("TileDontWarnPref"), isDontShowMeThisAgainChecked());
    return 0;
}

GWPreviewWarning::GWPreviewWarning(QWidget* parent)
    : GXWarningBox(parent, tr("Scalora will not preview gallery wrap wings when tiling is turned on."), QString()) {}

int GWPreviewWarning::runDialog() {
    if (runBox() != QMessageBox::Ok) return 1;
    MXPrefs().setBool(CFSTR("GWPreviewDontWarnPref"), isDontShowMeThisAgainChecked());
    return 0;
}

void GWPreviewWarning::showIfNeeded(bool wrapOn, bool wrapWasOn, bool tilingOn, bool tilingWasOn) {
    if (!wrapOn || !tilingOn) return;
    // Only a switch that has just gone on warns: wrap already on and tiling newly on shows the
    // box, both on before shows nothing.
    if (!((wrapOn && !wrapWasOn) || (tilingOn && !tilingWasOn))) return;
    bool dontWarn = false;
    MXPrefs().getBool(CFSTR("GWPreviewDontWarnPref"), &dontWarn, false);
    if (dontWarn) return;
    GWPreviewWarning box(QApplication::activeWindow());
    // The answer is not needed here; Cancel merely leaves the preference unwritten, so the box can
    // come again.
    box.runDialog();
}
