/*
 * Runs the portrait retouch pane: sections for skin, face, eyes and mouth, each bound to its own
 * filter item, with a style row above them. Edits reach the items through the binding table or
 * resetSection; modelChanged and updateFromBundle then recompute which controls are enabled and
 * whether the automatic style still holds. The key's prefix decides which item is read, so
 * itemClassOf lies beneath the table, the resets and the enable rules. The face, eye and mouth
 * buttons share a single tool session, kept as the list of connections in mSession. That session
 * and the skin view have to end before the bundle is exchanged or the pane goes away.
 */
#include "vxcorestackpaneportrait.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFToolManager.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXCoreStackPortrait.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpaneitemdesc.h"
#include "vxcorestackpaneskinretouching.h"
#include "vxcorestackpanestyleform.h"
#include "vxmodulectrlr.h"
#include "vxpanecf.h"

namespace {

// The item of the face's retouch that keeps a key (VXCoreStackPortrait.h).
const char* itemClassOf(const char* key) {
    // The prefix alone decides, and what matches none of the three goes to the skin's item.
    // "EyeEnhancerDetail" gives the eye filter and "PortraitEnhancerShine" the skin filter. A key
    // with a new prefix would silently land in the skin's item unless it gets a line here.
    const QByteArray k(key);
    if (k.startsWith("EyeEnhancer")) return "VXCoreFilterEyeEnhancer";
    if (k.startsWith("MouthEnhancer")) return "VXCoreFilterMouthEnhancer";
    if (k.startsWith("FaceEnhancer")) return "VXCoreFilterFaceEnhancer";
    return "VXCoreFilterSkinEnhancer";
}

QString paneTr(const char* text) {
    return QCoreApplication::translate("VXCoreStackPanePortrait", text);
}

} // namespace

// Puts the table together as JSON text. Widget and label names must match those given in setupUi
// and retranslateUi. Nothing is escaped, so the names may hold no quotes or backslashes.
QByteArray VXCoreStackPanePortrait::bindingTable() {
    // The skin's, the face's, the eyes' and the mouth's settings each in
    // their item; the rows go section by section.
    QByteArray rows = "[";
    auto row = [&](const char* widget, const char* key, const char* type, const char* label) {
        // Rows is just "[" before the first row, so size 1 means no comma is due yet.
        if (rows.size() > 1) rows += ",\n";
        // For the skin's check box this gives {"widget": "skinCheckBox", "stack_item":
        // "VXCoreFilterSkinEnhancer", "key": "PortraitEnhancerEnabled", "item_type": "checkbox"}.
        // The item follows from the key, so callers can't pair a key with the wrong one.
        rows += QByteArray(R"({"widget": ")") + widget + R"(", "stack_item": ")" + itemClassOf(key) +
                R"(", "key": ")" + key + R"(", "item_type": ")" + type + '"';
        if (label) rows += QByteArray(R"(, "label": ")") + label + '"';
        // The QByteArray makes this a comparison of the text; two const char pointers would be
        // compared by address.
        if (QByteArray(type) == "sliderFloat") rows += R"(, "range": "Automatic")";
        rows += '}';
    };
    auto slider = [&](const char* widget, const char* key, const char* label) {
        row(widget, key, "sliderFloat", label);
    };
    row("skinCheckBox", "PortraitEnhancerEnabled", "checkbox", nullptr);
    slider("amountSlider", "PortraitEnhancerAmount", "amountLabel");
    row("methodComboBox", "PortraitEnhancerMethod", "combo", "methodLabel");
    slider("blemishesSlider", "PortraitEnhancerBlemishes", "blemishesLabel");
    slider("radiusHiSlider", "PortraitEnhancerRadiusHi", "radiusHiLabel");
    slider("radiusLoSlider", "PortraitEnhancerRadiusLo", "radiusLoLabel");
    slider("smoothingSlider", "PortraitEnhancerSmoothing", "smoothingLabel");
    slider("textureSlider", "PortraitEnhancerTexture", "textureLabel");
    slider("shineSlider", "PortraitEnhancerShine", "shineLabel");
    slider("evennessSlider", "PortraitEnhancerEvenness", "evennessLabel");
    slider("skinColorRangeSlider", "PortraitEnhancerSkinRange", "skinColorRangeLabel");
    row("faceCheckBox", "FaceEnhancerEnabled", "checkbox", nullptr);
    slider("fillLightSlider", "FaceEnhancerFillLight", "fillLightLabel");
    slider("slimFaceSlider", "FaceEnhancerSlimFace", "slimFaceLabel");
    slider("leftEyeSizeSlider", "FaceEnhancerLeftEyeSize", "leftEyeSizeLabel");
    slider("rightEyeSizeSlider", "FaceEnhancerRightEyeSize", "rightEyeSizeLabel");
    row("eyesCheckBox", "EyeEnhancerEnabled", "checkbox", nullptr);
    slider("eyeBrightnessSlider", "EyeEnhancerBrightness", "eyeBrightnessLabel");
    slider("eyeWhiteningSlider", "EyeEnhancerWhitening", "eyeWhiteningLabel");
    slider("detailSlider", "EyeEnhancerDetail", "detailLabel");
    slider("darkCirclesSlider", "EyeEnhancerDarkCircles", "darkCirclesLabel");
    slider("browEnhanceSlider", "EyeEnhancerBrowEnhance", "browEnhanceLabel");
    row("redEyeRemovalCheckBox", "EyeEnhancerRedEyeRemoval", "checkbox", nullptr);
    row("mouthCheckBox", "MouthEnhancerEnabled", "checkbox", nullptr);
    slider("mouthWhiteningSlider", "MouthEnhancerWhitening", "mouthWhiteningLabel");
    slider("vibranceSlider", "MouthEnhancerVibrance", "vibranceLabel");
    slider("brightnessSlider", "MouthEnhancerBrightness", "brightnessLabel");
    slider("hueSlider", "MouthEnhancerHue", "hueLabel");
    return rows + "]";
}

// Lists the float settings that resetSection puts back. The sections' on/off switches are left
// out, so a reset doesn't turn a section off or on; the skin's method and red-eye removal aren't
// floats and are handled there separately. A new slider needs its key here too, or a reset will
// pass over it.
QList<const char*> VXCoreStackPanePortrait::sectionKeys(Section section) {
    switch (section) {
    case kSkin:
        return {"PortraitEnhancerAmount",   "PortraitEnhancerBlemishes", "PortraitEnhancerRadiusHi",
                "PortraitEnhancerRadiusLo", "PortraitEnhancerSmoothing", "PortraitEnhancerTexture",
                "PortraitEnhancerShine",    "PortraitEnhancerEvenness",  "PortraitEnhancerSkinRange"};
    case kFace:
        return {"FaceEnhancerFillLight", "FaceEnhancerSlimFace", "FaceEnhancerLeftEyeSize",
                "FaceEnhancerRightEyeSize"};
    case kEyes:
        return {"EyeEnhancerBrightness", "EyeEnhancerWhitening", "EyeEnhancerDetail",
                "EyeEnhancerDarkCircles", "EyeEnhancerBrowEnhance"};
    case kMouth:
        return {"MouthEnhancerWhitening", "MouthEnhancerVibrance", "MouthEnhancerBrightness",
                "MouthEnhancerHue"};
    }
    // Reached for a value outside the enum; resetSection takes the empty list as nothing to do.
    return {};
}

void VXCoreStackPanePortrait::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPanePortrait"));
    pane->resize(244, 760);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    // Builds a section's heading: check box at the left, then the optional tool button and the
    // reset button at the right. The out parameters fill the form's fields, and row is captured by
    // reference so that headings and sliders count on in the same form.
    auto head = [&](const char* name, QHBoxLayout** layout, TessolCheckBox** box, const char* boxName,
                    TessolToolButton** tool, const char* toolName, TessolResetToolButton** reset,
                    const char* resetName) {
        QWidget* w = rowWidget(pane, name, layout, 2);
        *box = new TessolCheckBox(w);
        (*box)->setObjectName(QLatin1String(boxName));
        (*layout)->addWidget(*box);
        (*layout)->addStretch(1);
        // The skin section passes null here, as it has no tool to place anything on the photo.
        if (tool) {
            *tool = new TessolToolButton(w);
            (*tool)->setObjectName(QLatin1String(toolName));
            (*tool)->setCheckable(true);
            (*tool)->setMinimumHeight(24);
            (*tool)->setToolButtonStyle(Qt::ToolButtonTextOnly);
            (*layout)->addWidget(*tool);
        }
        *reset = new TessolResetToolButton(w);
        (*reset)->setObjectName(QLatin1String(resetName));
        (*layout)->addWidget(*reset);
        span(formLayout, row++, w);
        return w;
    };
    auto add = [&](TessolHSliderEditWidget** s, const char* name) {
        *s = slider<TessolHSliderEditWidget>(pane, name);
        span(formLayout, row++, *s);
    };
    // The style row: the styles menu and the automatic style.
    autoColorWidget = rowWidget(pane, "autoColorWidget", &hLayoutAutoTone_2, 3);
    hLayoutAutoTone_2->setObjectName(QStringLiteral("hLayoutAutoTone_2"));
    styleLabel = new TessolLabel(autoColorWidget);
    styleLabel->setObjectName(QStringLiteral("styleLabel"));
    hLayoutAutoTone_2->addWidget(styleLabel);
    styleMenuPopup = new TessolPopupMenuButton(autoColorWidget);
    styleMenuPopup->setObjectName(QStringLiteral("styleMenuPopup"));
    // The button's text is set by onUpdateSelectedStyle, which adds the "*" and the name
    // "Default"; the menu's own choice must not overwrite it.
    styleMenuPopup->setShowsChosenText(false);
    styleMenuPopup->setPopupMode(QToolButton::InstantPopup);
    styleMenuPopup->setMinimumHeight(22);
    styleMenuPopup->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hLayoutAutoTone_2->addWidget(styleMenuPopup, 1);
    btnAutoStyle = new TessolButton(autoColorWidget);
    btnAutoStyle->setObjectName(QStringLiteral("btnAutoStyle"));
    btnAutoStyle->setCheckable(true);
    btnAutoStyle->setMinimumSize(40, 20);
    hLayoutAutoTone_2->addWidget(btnAutoStyle);
    span(formLayout, row++, autoColorWidget);
    span(formLayout, row++, line(pane, "line0"));
    widget_2 = head("widget_2", &horizontalLayout_1, &skinCheckBox, "skinCheckBox", nullptr, nullptr,
                    &skinResetButton, "skinResetButton");
    add(&amountSlider, "amountSlider");
    detailsAdvancedWidget = new TessolAdvancedWidget(pane);
    detailsAdvancedWidget->setObjectName(QStringLiteral("detailsAdvancedWidget"));
    span(formLayout, row++, detailsAdvancedWidget);
    widget_5 = rowWidget(pane, "widget_5", &horizontalLayout_2, 2);
    methodLabel = new TessolLabel(widget_5);
    methodLabel->setObjectName(QStringLiteral("methodLabel"));
    methodLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalLayout_2->addWidget(methodLabel);
    methodComboBox = new TessolComboBox(widget_5);
    methodComboBox->setObjectName(QStringLiteral("methodComboBox"));
    methodComboBox->setComboStyle(0);
    methodComboBox->addItem(QString());
    methodComboBox->addItem(QString());
    // The entries' stored values: 0 is "Surface Blur" and 1 "Frequency Separation".
    // showSkinControls takes a value other than 0 for the second.
    methodComboBox->setProperty("MenuEntry0", QStringLiteral("0"));
    methodComboBox->setProperty("MenuEntry1", QStringLiteral("1"));
    horizontalLayout_2->addWidget(methodComboBox);
    horizontalLayout_2->addStretch(1);
    span(formLayout, row++, widget_5);
    add(&blemishesSlider, "blemishesSlider");
    add(&radiusHiSlider, "radiusHiSlider");
    add(&radiusLoSlider, "radiusLoSlider");
    add(&smoothingSlider, "smoothingSlider");
    add(&textureSlider, "textureSlider");
    add(&shineSlider, "shineSlider");
    add(&evennessSlider, "evennessSlider");
    add(&skinColorRangeSlider, "skinColorRangeSlider");
    span(formLayout, row++, line(pane, "line3"));
    widget_3 = head("widget_3", &horizontalLayout_5, &faceCheckBox, "faceCheckBox", &faceToolButton,
                    "faceToolButton", &faceResetButton, "faceResetButton");
    add(&fillLightSlider, "fillLightSlider");
    add(&slimFaceSlider, "slimFaceSlider");
    // The right eye's slider comes first because it is labelled "Left Eye Size", so the pane reads
    // left above right.
    add(&rightEyeSizeSlider, "rightEyeSizeSlider");
    add(&leftEyeSizeSlider, "leftEyeSizeSlider");
    span(formLayout, row++, line(pane, "line1"));
    widget = head("widget", &horizontalLayout_3, &eyesCheckBox, "eyesCheckBox", &eyeToolButton,
                  "eyeToolButton", &eyesResetButton, "eyesResetButton");
    add(&eyeBrightnessSlider, "eyeBrightnessSlider");
    add(&eyeWhiteningSlider, "eyeWhiteningSlider");
    add(&detailSlider, "detailSlider");
    add(&darkCirclesSlider, "darkCirclesSlider");
    add(&browEnhanceSlider, "browEnhanceSlider");
    redEyeRemovalCheckBox = new TessolCheckBox(pane);
    redEyeRemovalCheckBox->setObjectName(QStringLiteral("redEyeRemovalCheckBox"));
    redEyeRemovalCheckBox->setMinimumHeight(22);
    formLayout->setWidget(row++, QFormLayout::FieldRole, redEyeRemovalCheckBox);
    span(formLayout, row++, line(pane, "line2"));
    widget_4 = head("widget_4", &horizontalLayout_4, &mouthCheckBox, "mouthCheckBox", &mouthToolButton,
                    "mouthToolButton", &mouthResetButton, "mouthResetButton");
    add(&mouthWhiteningSlider, "mouthWhiteningSlider");
    add(&vibranceSlider, "vibranceSlider");
    add(&brightnessSlider, "brightnessSlider");
    add(&hueSlider, "hueSlider");
    // Last, since it sets the method menu's texts by index and needs the two entries to exist.
    retranslateUi(pane);
}

void VXCoreStackPanePortrait::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    pane->setWindowTitle(paneTr("Portrait"));
    styleLabel->setText(paneTr("Style"));
    styleLabel->setToolTip(paneTr("Set the style"));
    styleMenuPopup->setText(paneTr("Default"));
    styleMenuPopup->setToolTip(paneTr("Set the style"));
    btnAutoStyle->setText(paneTr("Auto"));
    skinCheckBox->setText(paneTr("Skin:"));
    label(amountSlider, paneTr("Retouching"), "amountLabel", paneTr("Adjust the amount of skin retouching"));
    detailsAdvancedWidget->setText(paneTr("Details"));
    methodComboBox->setItemText(0, paneTr("Surface Blur"));
    methodComboBox->setItemText(1, paneTr("Frequency Separation"));
    label(blemishesSlider, paneTr("Blemishes"), "blemishesLabel",
          paneTr("Reduces blemishes like acne, pores and fine lines like concealer"));
    label(radiusHiSlider, paneTr("Detail"), "radiusHiLabel", paneTr("Add detail to skin texture"));
    // Shares its label "Smoothing" with smoothingSlider below. The two belong to different
    // methods, and showSkinControls never shows them together.
    label(radiusLoSlider, paneTr("Smoothing"), "radiusLoLabel", paneTr("Smoothes the skin like foundation"));
    label(smoothingSlider, paneTr("Smoothing"), "smoothingLabel",
          paneTr("Smoothes the skin like foundation"));
    label(textureSlider, paneTr("Texture"), "textureLabel", paneTr("Adjust the amount of skin texture"));
    label(shineSlider, paneTr("Shine"), "shineLabel", paneTr("Reduces shine like powder"));
    label(evennessSlider, paneTr("Evenness"), "evennessLabel",
          paneTr("Evens out the hue of the skin to reduce red blotches or green shadows"));
    label(skinColorRangeSlider, paneTr("Range"), "skinColorRangeLabel",
          paneTr("Adjust the range of the skin color selection"));
    faceCheckBox->setText(paneTr("Face:"));
    label(fillLightSlider, paneTr("Brightness"), "fillLightLabel", paneTr("Lighten or darken the face"));
    label(slimFaceSlider, paneTr("Slim Face"), "slimFaceLabel", paneTr("Slim the face"));
    // The labels run crosswise to the keys: the photo's right eye is the
    // subject's left one.
    label(rightEyeSizeSlider, paneTr("Left Eye Size"), "rightEyeSizeLabel", paneTr("Enlarge the right eye"));
    label(leftEyeSizeSlider, paneTr("Right Eye Size"), "leftEyeSizeLabel", paneTr("Enlarge the left eye"));
    eyesCheckBox->setText(paneTr("Eyes:"));
    faceToolButton->setText(paneTr("Face Box"));
    faceToolButton->setToolTip(paneTr("Adjust the face box"));
    eyeToolButton->setText(paneTr("Eye"));
    eyeToolButton->setToolTip(paneTr("Eye Tool"));
    label(eyeBrightnessSlider, paneTr("Brightness"), "eyeBrightnessLabel",
          paneTr("Adjust the amount of eye brightness"));
    label(eyeWhiteningSlider, paneTr("Whitening"), "eyeWhiteningLabel",
          paneTr("Adjust the amount of eye whitening"));
    label(detailSlider, paneTr("Detail"), "detailLabel", paneTr("Adjust the amount of iris detail"));
    label(darkCirclesSlider, paneTr("Dark Circles"), "darkCirclesLabel",
          paneTr("Reduce dark circles under the eyes"));
    label(browEnhanceSlider, paneTr("Brow Enhance"), "browEnhanceLabel", paneTr("Enhance eye brows"));
    redEyeRemovalCheckBox->setText(paneTr("Auto Red Eye Removal"));
    redEyeRemovalCheckBox->setToolTip(paneTr("Reduce the amount of red in the pupil"));
    mouthCheckBox->setText(paneTr("Mouth:"));
    mouthToolButton->setText(paneTr("Mouth"));
    mouthToolButton->setToolTip(paneTr("Mouth Tool"));
    label(mouthWhiteningSlider, paneTr("Teeth Whitening"), "mouthWhiteningLabel",
          paneTr("Adjust the amount of teeth whitening"));
    label(vibranceSlider, paneTr("Lip Vibrance"), "vibranceLabel",
          paneTr("Adjust the amount of lip vibrance"));
    label(brightnessSlider, paneTr("Lip Brightness"), "brightnessLabel",
          paneTr("Adjust the amount of lip brightness"));
    label(hueSlider, paneTr("Lip Hue"), "hueLabel", paneTr("Adjust the lip hue"));
}

VXCoreStackPanePortrait::VXCoreStackPanePortrait(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    // The form has to be complete before the connections below, which take their senders from it.
    mForm->setupUi(this);
    vxeffectspane::setToolIcon(mForm->eyeToolButton, "Eye.png");
    vxeffectspane::setToolIcon(mForm->mouthToolButton, "Mouth.png");
    connect(mForm->skinResetButton, &QAbstractButton::clicked, this,
            &VXCoreStackPanePortrait::onSkinResetButton);
    // One menu object serves for the pane's lifetime; its entries are filled in again by
    // onAboutToShowStylesMenu, so the connections to the menu stay valid.
    mStyleMenu = new TessolMenu(this);
    mStyleMenu->setObjectName(QStringLiteral("portraitStyleMenu"));
    connect(mStyleMenu, &QMenu::aboutToShow, this, &VXCoreStackPanePortrait::onAboutToShowStylesMenu);
    connect(mStyleMenu, &QMenu::aboutToHide, this, &VXCoreStackPanePortrait::onAboutToHideStylesMenu);
    connect(mStyleMenu, &QMenu::hovered, this, [this](QAction* action) {
        // Hovering previews an enabled style; commands preview nothing.
        if (action && action->isEnabled() && !action->isSeparator())
            onStyleChanging(action->data().toString());
    });
    connect(mStyleMenu, &QMenu::triggered, this, &VXCoreStackPanePortrait::onTriggeredStylesMenu);
    mForm->styleMenuPopup->setMenu(mStyleMenu);
    connect(mForm->btnAutoStyle, &QAbstractButton::clicked, this,
            &VXCoreStackPanePortrait::onAutoStyleButton);
    connect(mForm->faceResetButton, &QAbstractButton::clicked, this,
            &VXCoreStackPanePortrait::onFaceResetButton);
    connect(mForm->faceCheckBox, &QAbstractButton::clicked, this, [this] { enableControls(); });
    // The bound controls write the filter before each change's announce:
    // the enable and show rules read it then.
    // A change leaves the automatic style (the style's name gains its "*").
    connect(this, &VXCoreStackPane::modelChanged, this, [this] {
        // Runs for a change to a bound control, so switching the method, for example, swaps the
        // skin sliders at once.
        enableControls();
        onStyleUpdateButtonTextIfModified();
    });
    connect(mForm->detailsAdvancedWidget, &TessolAdvancedWidget::expandedChanged, this,
            &VXCoreStackPanePortrait::onDetailsExpandedChanged);
    connect(mForm->eyesResetButton, &QAbstractButton::clicked, this,
            &VXCoreStackPanePortrait::onEyesResetButton);
    connect(mForm->mouthResetButton, &QAbstractButton::clicked, this,
            &VXCoreStackPanePortrait::onMouthResetButton);
    // After the bound path has written the box's value.
    connect(mForm->skinCheckBox, &QAbstractButton::clicked, this, [this] { enableControls(); });
    connect(mForm->eyesCheckBox, &QAbstractButton::clicked, this, &VXCoreStackPanePortrait::onEyesCheckBox);
    connect(mForm->mouthCheckBox, &QAbstractButton::clicked, this, &VXCoreStackPanePortrait::onMouthCheckBox);
    connect(mForm->faceToolButton, &QAbstractButton::clicked, this,
            &VXCoreStackPanePortrait::onFaceToolButtonClicked);
    connect(mForm->eyeToolButton, &QAbstractButton::clicked, this,
            &VXCoreStackPanePortrait::onEyeToolButtonClicked);
    connect(mForm->mouthToolButton, &QAbstractButton::clicked, this,
            &VXCoreStackPanePortrait::onMouthToolButtonClicked);
    // The range slider's events now also pass through this pane's eventFilter, which turns the
    // skin view on and off. The destructor takes the filters off again.
    VXCoreStackPaneSkinRetouching::watchSkinRange(this, mForm->skinColorRangeSlider);
}

// The order matters: endFaceSession unchecks buttons it finds through mForm, and eventFilter reads
// mForm too, so the session and the event filters end before the form is deleted. The skin view is
// switched off directly on the bundle, without the notification showSkinView would send from a
// pane that is going away.
VXCoreStackPanePortrait::~VXCoreStackPanePortrait() {
    endFaceSession(true);
    if (auto* face = dynamic_cast<VXCoreStackBundlePortrait*>(bundle())) face->setShowSkin(false);
    mForm->skinColorRangeSlider->slider()->removeEventFilter(this);
    mForm->skinColorRangeSlider->lineEdit()->removeEventFilter(this);
    delete mForm;
}

// The change is positive to show the skin view, negative to hide it and 0 for an event that has
// nothing to do with it. The event is passed on in each case, so the slider and its edit field
// still react to it.
bool VXCoreStackPanePortrait::eventFilter(QObject* watched, QEvent* event) {
    if (const int change =
            VXCoreStackPaneSkinRetouching::skinViewChange(mForm->skinColorRangeSlider, watched, event))
        showSkinView(change > 0);
    return VXCoreStackPane::eventFilter(watched, event);
}

// Notifies only when setShowSkin returns true, which spares a redraw of the stack when there is
// nothing to show. A bundle of another class is ignored.
void VXCoreStackPanePortrait::showSkinView(bool on) {
    auto* face = dynamic_cast<VXCoreStackBundlePortrait*>(bundle());
    if (face && face->setShowSkin(on)) notifyStackChanged(false);
}

// Binds first, then sets up the style row. A non-zero result ends the method before the styles are
// touched.
VXResult VXCoreStackPanePortrait::setup(const VXCoreStackPaneBindInfo& info) {
    const VXResult result = vxeffectspane::setUpBound(this, info, bindingTable());
    // The method's label is blank on the form; its entries still say what
    // changed.
    if (VXCoreStackPaneItemDesc* desc = itemDescForWidget(mForm->methodComboBox))
        desc->labelTextOverride = paneTr("Method");
    if (result) return result;
    // The default style's identifier comes with the list.
    styleList();
    // Needs mDefaultStyleID, which styleList has just stored; called earlier, it would find the ID
    // empty and show the automatic style as off.
    onStyleUpdateButtonTextIfModified();
    return kVXNoErr;
}

// ---- styles

void VXCoreStackPanePortrait::fixUpStyle(CFMutableDictionaryRef style, const VXCoreStackBundle* face) {
    VXCoreStackBundlePortrait::fixUpStyle(style, face);
}

// The base class makes the dictionary; it is then adjusted in place to the current face, and the
// same object is returned. What the caller has to do with it is therefore what the base class asks
// for.
CFMutableDictionaryRef VXCoreStackPanePortrait::applyPreset(VXNDPresetWrapper* style) {
    CFMutableDictionaryRef dict = VXCoreStackPane::applyPreset(style);
    fixUpStyle(dict, bundle());
    return dict;
}

// Shows the default style under the name "Default" and notes its ID in mDefaultStyleID, which the
// Auto button and the reset rely on. If the default style were called "Natural", the entries
// "Natural*", "Default" and "Soft" would become "Default*" and "Soft", with the first one's ID
// noted. When no entry matches, the list has no renamed entry and the ID keeps its earlier value.
TessolToolButtonMenu VXCoreStackPanePortrait::styleList() {
    TessolToolButtonMenu entries = VXCoreStackPane::styleList();
    const QString name = defaultStyleName();
    TessolToolButtonMenu out;
    bool found = false;
    // The first entry of the default style's name is "Default"; other
    // entries named so would read the same and go.
    for (const TessolToolButtonMenuEntry& entry : entries) {
        const QString text = entry.text();
        // The name may carry a "*" for a modified style, so both forms count as a match. The flag
        // found keeps a later entry of the same name from replacing the ID.
        if (!found && (text == name || text == name + QLatin1Char('*'))) {
            found = true;
            mDefaultStyleID = entry.uuid();
            // The entry is const, so a copy is renamed. Its ID stays, and choosing "Default" still
            // selects the real style.
            TessolToolButtonMenuEntry shown = entry;
            shown.setText(text.endsWith(QLatin1Char('*')) ? paneTr("Default") + QLatin1Char('*')
                                                          : paneTr("Default"));
            out.append(shown);
        } else if (text == QLatin1String("Default") || text.startsWith(QLatin1String("Default*"))) {
            continue;
        } else {
            out.append(entry);
        }
    }
    return out;
}

// The base class goes first, as its own text for the button would otherwise replace this one. An
// empty name leaves the text alone.
void VXCoreStackPanePortrait::onUpdateSelectedStyle(const QString& styleID, const QString& styleName,
                                                    bool modified) {
    VXCoreStackPane::onUpdateSelectedStyle(styleID, styleName, modified);
    if (styleName.isEmpty()) return;
    // A name that begins with "Default*" is cut back to "Default" here; the star is added below
    // from modified, so it can't appear twice.
    const QString shown = styleID == mDefaultStyleID || styleName.startsWith(QLatin1String("Default*"))
                              ? paneTr("Default")
                              : styleName;
    // Both parts go into a single arg call, so a style name that itself contains something like
    // "%2" isn't filled in again. A modified default style gives "Default*".
    mForm->styleMenuPopup->setText(paneTr("%1%2").arg(shown, modified ? QStringLiteral("*") : QString()));
}

// Each check of the style's name also updates the Auto button, so the two can't drift apart.
void VXCoreStackPanePortrait::onStyleUpdateButtonTextIfModified(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackPane::onStyleUpdateButtonTextIfModified(desc);
    setAutoStyleButton();
}

// True while the face has the default style without changes. As long as no default style is known
// the answer is false, even if the bundle's own ID is empty as well.
bool VXCoreStackPanePortrait::isAutoDefault() const {
    const VXCoreStackBundle* b = bundle();
    return b && !mDefaultStyleID.isEmpty() && !styleModified() && b->presetStyleID() == mDefaultStyleID;
}

void VXCoreStackPanePortrait::setAutoStyleButton() {
    const bool on = isAutoDefault();
    // setChecked doesn't emit clicked, so this doesn't lead back into onAutoStyleButton.
    mForm->btnAutoStyle->setChecked(on);
    mForm->btnAutoStyle->setText(on ? paneTr("Auto On") : paneTr("Auto Off"));
}

void VXCoreStackPanePortrait::onAutoStyleButton() {
    // Once in the default style the button only keeps its look.
    if (!isAutoDefault() && !mDefaultStyleID.isEmpty()) {
        // Applies the style as a preview and then commits it, the same two steps as hovering over
        // and choosing a style in the menu.
        onStyleChanging(mDefaultStyleID);
        onStyleChangedWithLabel(mDefaultStyleID, paneTr("Auto"));
    }
    // The click has already toggled the checkable button by itself. In the default style it would
    // now look switched off, so the state is set again from the bundle.
    setAutoStyleButton();
}

// Without a known default style the base class does its own reset. Otherwise this is the Auto
// button's path with another label, and it runs even if the default style is already in use.
void VXCoreStackPanePortrait::onResetClicked() {
    if (mDefaultStyleID.isEmpty()) {
        VXCoreStackPane::onResetClicked();
        return;
    }
    // Back to the default style, one entry.
    onStyleChanging(mDefaultStyleID);
    onStyleChangedWithLabel(mDefaultStyleID, paneTr("Reset"));
}

void VXCoreStackPanePortrait::onAboutToShowStylesMenu() {
    populateStyleMenu(mStyleMenu);
    // Notes which style is checked as the menu opens. A command chosen from the menu may delete or
    // rename styles, and onTriggeredStylesMenu then needs to know which one the face had. Stays
    // empty when no entry is checked.
    mCheckedStyleID.clear();
    for (QAction* action : mStyleMenu->actions())
        if (action->isChecked()) mCheckedStyleID = action->data().toString();
}

void VXCoreStackPanePortrait::onAboutToHideStylesMenu() {
    // A preview nobody chose is taken back (a choice has taken it over).
    onStyleMenuDismissed(QString());
}

void VXCoreStackPanePortrait::onTriggeredStylesMenu(QAction* action) {
    if (!action) return;
    QString name = action->text();
    // Drops the mark for the keyboard shortcut, so "&Soft" is passed on as "Soft".
    name.remove(QLatin1Char('&'));
    // A false result means the entry was a style and not a command; it becomes the style to look
    // for next time and nothing else is left to do.
    if (!onStyleMenuTriggeredWithName(action, name)) {
        mCheckedStyleID = action->data().toString();
        return;
    }
    // A style command ran: when the style the face was in is gone, the
    // face goes back to the default style.
    bool present = mCheckedStyleID.isEmpty();
    // Asks for the list anew, since the command may have changed it; the call also renews
    // mDefaultStyleID before a possible reset. If no style was checked, present is already true
    // and the face is left as it is.
    for (const TessolToolButtonMenuEntry& entry : styleList())
        if (entry.uuid() == mCheckedStyleID) present = true;
    if (!present) {
        mCheckedStyleID.clear();
        onResetClicked();
    }
}

// The tool session and the skin view both work on bundle(), so they are ended while it is still
// the old one. Done afterwards, the old bundle would keep showing its skin view.
VXResult VXCoreStackPanePortrait::rebind(const VXCoreStackPaneBindInfo& info) {
    endFaceSession(true);
    showSkinView(false);
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

VXResult VXCoreStackPanePortrait::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    // The base class has refreshed the bound widgets; which of them are enabled or visible depends
    // on several values together and is worked out here. The result returned is still the base
    // class's.
    enableControls();
    // The style's name and the automatic style follow undo and redo.
    onStyleUpdateButtonTextIfModified();
    return result;
}

// Finds the item that keeps the key by its prefix alone, without checking that the item has such a
// key. Null when there is no bundle or the item isn't in it, so callers must test the result.
VXCoreStackItem* VXCoreStackPanePortrait::filter(const char* key) const {
    VXCoreStackBundle* b = bundle();
    return b ? b->stackItemWithClassID(QString::fromLatin1(itemClassOf(key))) : nullptr;
}

// Sets the enabled state of the sections' controls from the four switches. The four check boxes
// themselves aren't touched here, since a section switched off could otherwise not be switched on
// again.
void VXCoreStackPanePortrait::enableControls() {
    // Read from the filters, never from the widgets.
    auto on = [this](const char* key, bool fallback) {
        // A missing item counts as off whatever the fallback says; the fallback is for an item
        // that gives no value of its own.
        VXCoreStackItem* item = filter(key);
        return item && item->paramBool(key, fallback);
    };
    // Only its presence matters: it later enables the three tool buttons, which need a face but no
    // section that is on.
    VXCoreStackItem* item = filter("PortraitEnhancerEnabled");
    const bool skin = on("PortraitEnhancerEnabled", true);
    const bool face = on("FaceEnhancerEnabled", true);
    const bool eyes = on("EyeEnhancerEnabled", true);
    const bool mouth = on("MouthEnhancerEnabled", true);
    const Form& f = *mForm;
    for (QWidget* w : std::initializer_list<QWidget*>{
             f.skinResetButton, f.amountSlider, f.detailsAdvancedWidget, f.methodComboBox, f.blemishesSlider,
             f.radiusHiSlider, f.radiusLoSlider, f.smoothingSlider, f.textureSlider, f.shineSlider,
             f.evennessSlider, f.skinColorRangeSlider})
        w->setEnabled(skin);
    for (QWidget* w : std::initializer_list<QWidget*>{f.faceResetButton, f.fillLightSlider, f.slimFaceSlider})
        w->setEnabled(face);
    // An eye's size changes only an eye that is placed.
    f.leftEyeSizeSlider->setEnabled(face && on("EyeEnhancerLeftEnabled", false));
    // The slider belongs to the face section, but whether the eye is placed is kept in the eyes'
    // item. Both have to agree, so switching off the eyes section doesn't disable the size.
    f.rightEyeSizeSlider->setEnabled(face && on("EyeEnhancerRightEnabled", false));
    for (QWidget* w : std::initializer_list<QWidget*>{
             f.eyesResetButton, f.eyeBrightnessSlider, f.eyeWhiteningSlider, f.detailSlider,
             f.darkCirclesSlider, f.browEnhanceSlider, f.redEyeRemovalCheckBox})
        w->setEnabled(eyes);
    // Teeth whitening is missing from this list because it has the extra condition below.
    for (QWidget* w : std::initializer_list<QWidget*>{f.mouthResetButton, f.vibranceSlider,
                                                      f.brightnessSlider, f.hueSlider})
        w->setEnabled(mouth);
    // A mouth placed closed shows no teeth.
    f.mouthWhiteningSlider->setEnabled(mouth && !on("MouthEnhancerMouthClosed", false));
    // The tools place the eyes and the mouth whatever the sections show.
    f.faceToolButton->setEnabled(item != nullptr);
    f.eyeToolButton->setEnabled(item != nullptr);
    f.mouthToolButton->setEnabled(item != nullptr);
    // Visibility is decided apart from the enabled state, and the method that drives it may just
    // have changed.
    showSkinControls();
}

// With the details closed none of these controls shows. Open, the method menu, blemishes and shine
// show for both methods. Method 0 adds smoothing, evenness and range; method 1 adds the two radius
// sliders and texture. A missing item counts as method 0.
void VXCoreStackPanePortrait::showSkinControls() {
    VXCoreStackItem* item = filter("PortraitEnhancerMethod");
    const bool details = mDetailsExpanded;
    const bool separation = item && item->paramInt("PortraitEnhancerMethod", 0) != 0;
    const Form& f = *mForm;
    for (QWidget* w : std::initializer_list<QWidget*>{f.methodComboBox, f.blemishesSlider, f.shineSlider})
        w->setVisible(details);
    for (QWidget* w : std::initializer_list<QWidget*>{f.radiusLoSlider, f.radiusHiSlider, f.textureSlider})
        w->setVisible(details && separation);
    for (QWidget* w :
         std::initializer_list<QWidget*>{f.smoothingSlider, f.evennessSlider, f.skinColorRangeSlider})
        w->setVisible(details && !separation);
}

void VXCoreStackPanePortrait::onDetailsExpandedChanged(bool expanded) {
    // The state is kept in the pane and not in the bundle, so opening the details makes no entry
    // and survives a refresh.
    mDetailsExpanded = expanded;
    showSkinControls();
}

// Puts one section back to its filter's defaults as a single edit. It first collects what differs,
// so a section already at its defaults opens no edit and leaves no entry.
void VXCoreStackPanePortrait::resetSection(Section section) {
    // The section's keys are all in its own item.
    const QList<const char*> keys = sectionKeys(section);
    VXCoreStackItem* item = keys.isEmpty() ? nullptr : filter(keys.first());
    if (!item) return;
    // The filter's defaults for the section's keys; nothing when they hold
    // them already.
    QList<std::pair<const char*, float>> changes;
    for (const char* key : keys) {
        CFTypeRef def = vxpanecf::get(item->paramInfoWithKey(key), "FilterParameterDefault");
        // A key for which the filter states no default keeps its value.
        if (!def) continue;
        // The cast to float comes before the comparison. A double such as 0.1 would never equal
        // the same number stored as a float, and the key would count as changed at each reset.
        const float value = float(vxpanecf::toDouble(def, 0));
        // The default is also the fallback, so a key the item doesn't hold isn't taken for a
        // change.
        if (item->paramFloat(key, value) != value) changes.append({key, value});
    }
    // The skin's method is a choice among two, not an amount; red-eye
    // removal a switch.
    const bool method = section == kSkin && item->paramInt("PortraitEnhancerMethod", 0) != 0;
    const bool redEye = section == kEyes && item->paramBool("EyeEnhancerRedEyeRemoval");
    if (changes.isEmpty() && !method && !redEye) return;
    // The edit opens before the first value is written, so the values before the reset belong to
    // it. The writes follow, live() comes after them, and commit closes the edit.
    mEdit.begin();
    for (const auto& [key, value] : changes)
        item->setParamFloat(key, value);
    if (method) item->setParamInt("PortraitEnhancerMethod", 0);
    if (redEye) item->setParamBool("EyeEnhancerRedEyeRemoval", false);
    mEdit.live();
    // The callback puts the section's own text on the command, which lets the entry say what was
    // reset.
    mEdit.commit([section](VXCoreStackCmdBundleChange* cmd) {
        switch (section) {
        case kSkin:
            cmd->setValueTextResetSkin();
            break;
        case kEyes:
            cmd->setValueTextResetEyes();
            break;
        case kMouth:
            cmd->setValueTextResetMouth();
            break;
        case kFace:
            cmd->setValueTextResetFace();
            break;
        }
    });
    // The values went straight into the item, so the sliders still show the old ones. The refresh
    // also swaps the skin sliders when the method has changed.
    updateFromBundle();
}

void VXCoreStackPanePortrait::onSkinResetButton() {
    resetSection(kSkin);
}

void VXCoreStackPanePortrait::onFaceResetButton() {
    resetSection(kFace);
}

void VXCoreStackPanePortrait::onEyesResetButton() {
    resetSection(kEyes);
}

void VXCoreStackPanePortrait::onMouthResetButton() {
    resetSection(kMouth);
}

// Connected in addition to the bound path, so the item already holds the new value when it is read
// here. With one eye placed the tool doesn't start by itself.
void VXCoreStackPanePortrait::onEyesCheckBox() {
    enableControls();
    VXCoreStackItem* item = filter("EyeEnhancerEnabled");
    // Switched on with no eye placed: the eye tool starts.
    if (item && item->paramBool("EyeEnhancerEnabled", true) && !item->paramBool("EyeEnhancerLeftEnabled") &&
        !item->paramBool("EyeEnhancerRightEnabled")) {
        // setChecked emits no clicked signal, hence the direct call that starts the tool.
        mForm->eyeToolButton->setChecked(true);
        onEyeToolButtonClicked(true);
    }
}

// Follows the same pattern as the eyes with a single flag: switched on with no mouth placed, the
// section starts the mouth tool. Switching it off just updates the controls.
void VXCoreStackPanePortrait::onMouthCheckBox() {
    enableControls();
    VXCoreStackItem* item = filter("MouthEnhancerEnabled");
    if (item && item->paramBool("MouthEnhancerEnabled", true) &&
        !item->paramBool("MouthEnhancerMouthEnabled")) {
        mForm->mouthToolButton->setChecked(true);
        onMouthToolButtonClicked(true);
    }
}

// The part numbers are 0 for the face, 1 for the eyes and 2 for the mouth; they index both arrays
// in startFaceTool.
void VXCoreStackPanePortrait::onFaceToolButtonClicked(bool checked) {
    if (checked)
        startFaceTool(0);
    else
        stopFaceTool();
}

void VXCoreStackPanePortrait::onEyeToolButtonClicked(bool checked) {
    if (checked)
        startFaceTool(1);
    else
        stopFaceTool();
}

void VXCoreStackPanePortrait::onMouthToolButtonClicked(bool checked) {
    if (checked)
        startFaceTool(2);
    else
        stopFaceTool();
}

// Ends the pane's side first. That drops the connections, so a clearOneShotToolSession signal
// during endOneShotTool no longer reaches this pane and the edit isn't ended twice.
void VXCoreStackPanePortrait::stopFaceTool() {
    // The button clicked off ends the session as Escape does (the mouth's
    // panel has no Done).
    if (mSession.isEmpty()) return;
    endFaceSession(true);
    IVXModuleCtrlr* module = host();
    if (IVXModuleToolCtrlr* tools = module ? module->toolController() : nullptr) tools->endOneShotTool();
}

// Starts the face tool for one part and listens to the module until the session is over. It also
// serves for moving from one tool button to another, in which case the running session is dropped
// first.
void VXCoreStackPanePortrait::startFaceTool(int part) {
    IVXModuleCtrlr* module = host();
    IVXModuleToolCtrlr* tools = module ? module->toolController() : nullptr;
    QObject* face = tools ? tools->faceTool() : nullptr;
    QObject* hub = module ? module->emitter() : nullptr;
    if (!face || !hub) {
        static bool logged = false;
        // Logged once per run of the program, however often the button is pressed.
        if (!std::exchange(logged, true)) VX_LOG_EVENT(kVXErrNotSupported);
        // The click has checked the button already; without a tool it has to come up again.
        mForm->faceToolButton->setChecked(false);
        mForm->eyeToolButton->setChecked(false);
        mForm->mouthToolButton->setChecked(false);
        return;
    }
    // The face first, then the session: the end of a running session (this
    // pane's other tool included) clears what it had, not what comes now.
    endFaceSession(false);
    // The old connections are gone at this point, so a clear signal sent while the new session
    // begins can't end it.
    tools->beginOneShotTool(kVXModuleToolFace);
    VXCoreStackBundle* faceBundle = bundle();
    // The slot is found by name and the type text must match its parameter. The argument is the
    // address of a local pointer, which holds because a direct call returns before faceBundle goes
    // out of scope.
    QMetaObject::invokeMethod(face, "setOverlayBundle", Qt::DirectConnection,
                              QGenericArgument("VXCoreStackBundle*", &faceBundle));
    static const char* const overlays[] = {"setOverlayFace", "setOverlayEyes", "setOverlayMouth"};
    TessolToolButton* const buttons[] = {mForm->faceToolButton, mForm->eyeToolButton, mForm->mouthToolButton};
    // Keeps the index inside the two arrays of three.
    part = std::clamp(part, 0, 2);
    QMetaObject::invokeMethod(face, overlays[part], Qt::DirectConnection);
    // endFaceSession has unchecked all three buttons, so the one in use is checked again.
    buttons[part]->setChecked(true);
    // The hub is a plain QObject here, so its signals are connected by name and a misspelling
    // shows up at run time, not when compiling. The connections are kept because a non-empty
    // mSession is also the sign that a session is running.
    mSession << connect(hub, SIGNAL(clearOneShotToolSession()), this, SLOT(onClearOneShotToolSession()));
    mSession << connect(hub, SIGNAL(faceFeaturesAdded()), this, SLOT(onFaceFeaturesAdded()));
}

// Ends what this pane holds of the session and, if endEdit is set, the tool's edit as well.
// Calling it twice does no harm: the second time the list is empty and it stops after unchecking
// the buttons.
void VXCoreStackPanePortrait::endFaceSession(bool endEdit) {
    // Read before the list is cleared, since afterwards nothing would tell that a session was
    // running.
    const bool running = !mSession.isEmpty();
    for (const QMetaObject::Connection& c : mSession)
        disconnect(c);
    mSession.clear();
    mForm->faceToolButton->setChecked(false);
    mForm->eyeToolButton->setChecked(false);
    mForm->mouthToolButton->setChecked(false);
    if (!running || !endEdit) return;
    IVXModuleCtrlr* module = host();
    IVXModuleToolCtrlr* tools = module ? module->toolController() : nullptr;
    if (QObject* face = tools ? tools->faceTool() : nullptr)
        QMetaObject::invokeMethod(face, "endFaceEdit", Qt::DirectConnection);
}

// The session was ended from the module's side, so endOneShotTool isn't called here as it is in
// stopFaceTool.
void VXCoreStackPanePortrait::onClearOneShotToolSession() {
    endFaceSession(true);
}

void VXCoreStackPanePortrait::onFaceFeaturesAdded() {
    // Eyes or a mouth just placed can enable controls such as the eye sizes, and the refresh reads
    // those flags again. The session keeps running.
    updateFromBundle();
}

#include "moc_vxcorestackpaneportrait.cpp"
