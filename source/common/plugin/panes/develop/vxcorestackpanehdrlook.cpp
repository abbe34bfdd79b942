/*
 * Builds the HDR-look pane's controls and ties them to the stack item VXCoreFilterHDRLook through
 * a JSON table. The constructor makes the widgets; setup() then hands the bundle to the base
 * class, parses the table against it, takes away the rows an HDR-merge bundle does without, and
 * fills the controls from the bundle. rebind() repeats the base step and the refresh, but neither
 * parses the table nor touches the rows. The widget and label names in the table are the strings
 * the form uses, so a rename has to be made in both places.
 */
#include "vxcorestackpanehdrlook.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"
#include "vxdeveloppaneform.h"

// True while no bundle is bound; a merge bundle turns it off. supportsOpacity() returns this same
// answer, so the two cannot differ.
bool VXCoreStackPaneHDRLook::supportsBlending() const {
    return !bundle() || !bundle()->isHDRMerge();
}

// The style group's row has no key, unlike the slider rows. The sliders that setup() hides for a
// merge bundle still have their rows here, because the table is parsed before they are hidden.
QByteArray VXCoreStackPaneHDRLook::bindingTable() {
    return QByteArrayLiteral(R"(
[
 {"widget": "compressionSlider", "label": "compressionLabel", "stack_item": "VXCoreFilterHDRLook",
  "key": "HDRLookCompression", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "detailSlider", "label": "detailLabel", "stack_item": "VXCoreFilterHDRLook",
  "key": "HDRLookDetail", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "claritySlider", "label": "clarityLabel", "stack_item": "VXCoreFilterHDRLook",
  "key": "HDRLookClarity", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "highlightsSlider", "label": "highlightsLabel", "stack_item": "VXCoreFilterHDRLook",
  "key": "HDRLookHilights", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[175,175,175],[255,255,255]]},
 {"widget": "shadowsSlider", "label": "shadowsLabel", "stack_item": "VXCoreFilterHDRLook",
  "key": "HDRLookShadows", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[0,0,0],[80,80,80]]},
 {"widget": "vibranceSlider", "label": "vibranceLabel", "stack_item": "VXCoreFilterHDRLook",
  "key": "HDRLookVibrance", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[90,90,90],[191,119,50]]},
 {"widget": "glowSlider", "label": "glowLabel", "stack_item": "VXCoreFilterHDRLook",
  "key": "HDRLookGlow", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "grungeSlider", "label": "grungeLabel", "stack_item": "VXCoreFilterHDRLook",
  "key": "HDRLookGrunge", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterHDRLook", "item_type": "groupButtons"}
])");
}

void VXCoreStackPaneHDRLook::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxdevelopform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneHDRLook"));
    pane->resize(212, 354);
    formLayout = paneLayout(pane, 1);
    // Running row number: the order of the calls below is the order on screen, and a control put
    // in between needs no renumbering.
    int row = 0;
    styleGroupWidget = vxpaneform::styleGroup(pane, &horizontalLayout);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    naturalButton =
        vxpaneform::styleButton(styleGroupWidget, "naturalButton", QStringLiteral("Natural"), false);
    surrealButton =
        vxpaneform::styleButton(styleGroupWidget, "surrealButton", QStringLiteral("Surreal"), false);
    glowButton = vxpaneform::styleButton(styleGroupWidget, "glowButton", QStringLiteral("Glow"), false);
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    moreButton->setCheckable(true);
    span(formLayout, row++, styleGroupWidget);
    line1 = vxpaneform::line(pane, "line1");
    span(formLayout, row++, line1);
    compressionSlider = slider<TessolHSliderEditWidget>(pane, "compressionSlider");
    // The range comes first, so that the start value 100 lies inside it when it is set.
    compressionSlider->setRange(0, 1000);
    compressionSlider->setValue(100);
    span(formLayout, row++, compressionSlider);
    detailSlider = slider<TessolHSliderEditWidget>(pane, "detailSlider");
    // Moves the lower end alone; the upper end stays as the slider came.
    detailSlider->setMinimum(-100);
    span(formLayout, row++, detailSlider);
    claritySlider = slider<TessolHSliderEditWidget>(pane, "claritySlider");
    claritySlider->setMinimum(-100);
    span(formLayout, row++, claritySlider);
    line2 = vxpaneform::line(pane, "line2");
    span(formLayout, row++, line2);
    highlightsSlider = slider<TessolGradientHSliderEditWidget>(pane, "highlightsSlider");
    highlightsSlider->setRange(0, 1000);
    span(formLayout, row++, highlightsSlider);
    shadowsSlider = slider<TessolGradientHSliderEditWidget>(pane, "shadowsSlider");
    shadowsSlider->setMinimum(-100);
    span(formLayout, row++, shadowsSlider);
    line3 = vxpaneform::line(pane, "line3");
    span(formLayout, row++, line3);
    vibranceSlider = slider<TessolGradientHSliderEditWidget>(pane, "vibranceSlider");
    vibranceSlider->setRange(0, 1000);
    span(formLayout, row++, vibranceSlider);
    glowSlider = slider<TessolHSliderEditWidget>(pane, "glowSlider");
    glowSlider->setMinimum(-100);
    span(formLayout, row++, glowSlider);
    grungeSlider = slider<TessolHSliderEditWidget>(pane, "grungeSlider");
    grungeSlider->setMinimum(-100);
    span(formLayout, row++, grungeSlider);
    retranslateUi(pane);
    // Comes last, when the group's four buttons exist and have their texts.
    styleGroupWidget->initialize();
}

void VXCoreStackPaneHDRLook::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxdevelopform::label;
    // The context name is part of the key a translation is found by; under another name Qt falls
    // back to the English text given here.
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneHDRLook", text); };
    pane->setWindowTitle(tr("HDR Look"));
    naturalButton->setToolTip(tr("Natural"));
    surrealButton->setToolTip(tr("Surreal"));
    glowButton->setToolTip(tr("Glow"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    label(compressionSlider, tr("Compression"), "compressionLabel",
          tr("Compresses the tonal scale to reveal highlight and shadow detail"));
    label(detailSlider, tr("Detail"), "detailLabel",
          tr("Enhances the small details by increasing the micro contrast"));
    // The blank at the end of the tooltip belongs to the translation key too, so trimming it would
    // part the text from an existing translation.
    label(claritySlider, tr("Clarity"), "clarityLabel", tr("Increase the clarity or global contrast "));
    label(highlightsSlider, tr("Highlights"), "highlightsLabel",
          tr("Recover details in the bright highlights like clouds"));
    label(shadowsSlider, tr("Shadows"), "shadowsLabel", tr("Reveal details in the deep shadows"));
    label(vibranceSlider, tr("Vibrance"), "vibranceLabel", tr("Adjusts the vibrance of muted colors"));
    label(glowSlider, tr("Glow"), "glowLabel", tr("Add a bright glow "));
    label(grungeSlider, tr("Grunge"), "grungeLabel", tr("Add a dark, gritty look"));
}

VXCoreStackPaneHDRLook::VXCoreStackPaneHDRLook(QWidget* parent) : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
}

// Frees the struct of pointers alone. Widgets parented to the pane are deleted by Qt along with
// it.
VXCoreStackPaneHDRLook::~VXCoreStackPaneHDRLook() {
    delete mForm;
}

VXResult VXCoreStackPaneHDRLook::setup(const VXCoreStackPaneBindInfo& info) {
    // A cancel goes up to the caller unlogged; other errors pass through VX_LOG_EVENT on their
    // way. The same pattern follows each step below.
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = parseBindingJson(bundle(), bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (bundle() && bundle()->isHDRMerge()) {
        // The merge dialog's bundle: the bindings stay, the rows go.
        for (QWidget* w :
             {static_cast<QWidget*>(mForm->vibranceSlider), static_cast<QWidget*>(mForm->highlightsSlider),
              static_cast<QWidget*>(mForm->shadowsSlider), static_cast<QWidget*>(mForm->line3)}) {
            // Hiding takes the widget off the screen, and removeWidget() takes it out of the
            // layout without deleting it, so the form's pointers stay valid for the bindings.
            // Compression, detail, clarity, glow and grunge remain, with line2 between the two
            // groups.
            w->hide();
            mForm->formLayout->removeWidget(w);
        }
    }
    if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

// A call without a bundle ends after the base class's part: there is nothing to read the controls
// from.
VXResult VXCoreStackPaneHDRLook::rebind(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::rebind(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // A refresh that fails is the caller's to know.
    if (info.bundle)
        if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

#include "moc_vxcorestackpanehdrlook.cpp"
