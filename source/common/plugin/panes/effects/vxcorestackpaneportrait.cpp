#include "vxcorestackpaneportrait.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFToolManager.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpanestyleform.h"
#include "vxmodulectrlr.h"
#include "vxpanecf.h"

namespace {

constexpr char kPortraitFilter[] = "VXCoreFilterPortraitEnhancer";

QString paneTr(const char* text) {
    return QCoreApplication::translate("VXCoreStackPanePortrait", text);
}

} // namespace

QByteArray VXCoreStackPanePortrait::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "skinCheckBox", "stack_item": "VXCoreFilterPortraitEnhancer", "key": "PortraitEnhancerEnabled",
  "item_type": "checkbox"},
 {"widget": "blemishesSlider", "label": "blemishesLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "PortraitEnhancerBlemishes", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "smoothingSlider", "label": "smoothingLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "PortraitEnhancerSmoothing", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "shineSlider", "label": "shineLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "PortraitEnhancerShine", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "skinColorRangeSlider", "label": "skinColorRangeLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "PortraitEnhancerSkinRange", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "eyesCheckBox", "stack_item": "VXCoreFilterPortraitEnhancer", "key": "EyeEnhancerEnabled",
  "item_type": "checkbox"},
 {"widget": "eyeBrightnessSlider", "label": "eyeBrightnessLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "EyeEnhancerBrightness", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "eyeWhiteningSlider", "label": "eyeWhiteningLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "EyeEnhancerWhitening", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "mouthCheckBox", "stack_item": "VXCoreFilterPortraitEnhancer", "key": "MouthEnhancerEnabled",
  "item_type": "checkbox"},
 {"widget": "mouthWhiteningSlider", "label": "mouthWhiteningLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "MouthEnhancerWhitening", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "vibranceSlider", "label": "vibranceLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "MouthEnhancerVibrance", "item_type": "sliderFloat", "range": "Automatic"}
])");
}

QList<const char*> VXCoreStackPanePortrait::sectionKeys(Section section) {
    switch (section) {
    case kSkin:
        return {"PortraitEnhancerBlemishes", "PortraitEnhancerSmoothing", "PortraitEnhancerShine",
                "PortraitEnhancerSkinRange"};
    case kEyes:
        return {"EyeEnhancerBrightness", "EyeEnhancerWhitening"};
    case kMouth:
        return {"MouthEnhancerWhitening", "MouthEnhancerVibrance"};
    }
    return {};
}

void VXCoreStackPanePortrait::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPanePortrait"));
    pane->resize(244, 420);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    auto head = [&](const char* name, QHBoxLayout** layout, TessolCheckBox** box, const char* boxName,
                    TessolToolButton** tool, const char* toolName, TessolResetToolButton** reset,
                    const char* resetName) {
        QWidget* w = rowWidget(pane, name, layout, 2);
        *box = new TessolCheckBox(w);
        (*box)->setObjectName(QLatin1String(boxName));
        (*layout)->addWidget(*box);
        (*layout)->addStretch(1);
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
    widget_2 = head("widget_2", &horizontalLayout_1, &skinCheckBox, "skinCheckBox", nullptr, nullptr,
                    &skinResetButton, "skinResetButton");
    add(&blemishesSlider, "blemishesSlider");
    add(&smoothingSlider, "smoothingSlider");
    add(&shineSlider, "shineSlider");
    add(&skinColorRangeSlider, "skinColorRangeSlider");
    span(formLayout, row++, line(pane, "line1"));
    widget = head("widget", &horizontalLayout_3, &eyesCheckBox, "eyesCheckBox", &eyeToolButton,
                  "eyeToolButton", &eyesResetButton, "eyesResetButton");
    add(&eyeBrightnessSlider, "eyeBrightnessSlider");
    add(&eyeWhiteningSlider, "eyeWhiteningSlider");
    span(formLayout, row++, line(pane, "line2"));
    widget_4 = head("widget_4", &horizontalLayout_4, &mouthCheckBox, "mouthCheckBox", &mouthToolButton,
                    "mouthToolButton", &mouthResetButton, "mouthResetButton");
    add(&mouthWhiteningSlider, "mouthWhiteningSlider");
    add(&vibranceSlider, "vibranceSlider");
    retranslateUi(pane);
}

void VXCoreStackPanePortrait::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    pane->setWindowTitle(paneTr("Portrait"));
    skinCheckBox->setText(paneTr("Skin:"));
    label(blemishesSlider, paneTr("Blemishes"), "blemishesLabel",
          paneTr("Reduces blemishes like acne, pores and fine lines like concealer"));
    label(smoothingSlider, paneTr("Smoothing"), "smoothingLabel",
          paneTr("Smoothes the skin like foundation"));
    label(shineSlider, paneTr("Shine"), "shineLabel", paneTr("Reduces shine like powder"));
    label(skinColorRangeSlider, paneTr("Range"), "skinColorRangeLabel",
          paneTr("Adjust the range of the skin color selection"));
    eyesCheckBox->setText(paneTr("Eyes:"));
    eyeToolButton->setText(paneTr("Eye"));
    eyeToolButton->setToolTip(paneTr("Eye Tool"));
    label(eyeBrightnessSlider, paneTr("Brightness"), "eyeBrightnessLabel",
          paneTr("Adjust the amount of eye brightness"));
    label(eyeWhiteningSlider, paneTr("Whitening"), "eyeWhiteningLabel",
          paneTr("Adjust the amount of eye whitening"));
    mouthCheckBox->setText(paneTr("Mouth:"));
    mouthToolButton->setText(paneTr("Mouth"));
    mouthToolButton->setToolTip(paneTr("Mouth Tool"));
    label(mouthWhiteningSlider, paneTr("Teeth Whitening"), "mouthWhiteningLabel",
          paneTr("Adjust the amount of teeth whitening"));
    label(vibranceSlider, paneTr("Lip Vibrance"), "vibranceLabel",
          paneTr("Adjust the amount of lip vibrance"));
}

VXCoreStackPanePortrait::VXCoreStackPanePortrait(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    connect(mForm->skinResetButton, &QAbstractButton::clicked, this,
            &VXCoreStackPanePortrait::onSkinResetButton);
    connect(mForm->eyesResetButton, &QAbstractButton::clicked, this,
            &VXCoreStackPanePortrait::onEyesResetButton);
    connect(mForm->mouthResetButton, &QAbstractButton::clicked, this,
            &VXCoreStackPanePortrait::onMouthResetButton);
    // After the bound path has written the box's value.
    connect(mForm->skinCheckBox, &QAbstractButton::clicked, this, [this] { enableControls(); });
    connect(mForm->eyesCheckBox, &QAbstractButton::clicked, this, &VXCoreStackPanePortrait::onEyesCheckBox);
    connect(mForm->mouthCheckBox, &QAbstractButton::clicked, this, &VXCoreStackPanePortrait::onMouthCheckBox);
    connect(mForm->eyeToolButton, &QAbstractButton::clicked, this,
            &VXCoreStackPanePortrait::onEyeToolButtonClicked);
    connect(mForm->mouthToolButton, &QAbstractButton::clicked, this,
            &VXCoreStackPanePortrait::onMouthToolButtonClicked);
}

VXCoreStackPanePortrait::~VXCoreStackPanePortrait() {
    endFaceSession(true);
    delete mForm;
}

VXResult VXCoreStackPanePortrait::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

VXResult VXCoreStackPanePortrait::rebind(const VXCoreStackPaneBindInfo& info) {
    endFaceSession(true);
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

VXResult VXCoreStackPanePortrait::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    enableControls();
    return result;
}

VXCoreStackItem* VXCoreStackPanePortrait::filter() const {
    VXCoreStackBundle* b = bundle();
    return b ? b->stackItemWithClassID(QString::fromLatin1(kPortraitFilter)) : nullptr;
}

void VXCoreStackPanePortrait::enableControls() {
    VXCoreStackItem* item = filter();
    const bool skin = item && item->paramBool("PortraitEnhancerEnabled", true);
    const bool eyes = item && item->paramBool("EyeEnhancerEnabled", true);
    const bool mouth = item && item->paramBool("MouthEnhancerEnabled", true);
    for (QWidget* w : std::initializer_list<QWidget*>{mForm->skinResetButton, mForm->blemishesSlider,
                                                      mForm->smoothingSlider, mForm->shineSlider,
                                                      mForm->skinColorRangeSlider})
        w->setEnabled(skin);
    for (QWidget* w : std::initializer_list<QWidget*>{mForm->eyesResetButton, mForm->eyeBrightnessSlider,
                                                      mForm->eyeWhiteningSlider})
        w->setEnabled(eyes);
    for (QWidget* w : std::initializer_list<QWidget*>{mForm->mouthResetButton, mForm->mouthWhiteningSlider,
                                                      mForm->vibranceSlider})
        w->setEnabled(mouth);
    // The tools place the eyes and the mouth whatever the sections show.
    mForm->eyeToolButton->setEnabled(item != nullptr);
    mForm->mouthToolButton->setEnabled(item != nullptr);
}

void VXCoreStackPanePortrait::resetSection(Section section) {
    VXCoreStackItem* item = filter();
    if (!item) return;
    // The filter's defaults for the section's keys; nothing when they hold
    // them already.
    QList<std::pair<const char*, float>> changes;
    for (const char* key : sectionKeys(section)) {
        CFTypeRef def = vxpanecf::get(item->paramInfoWithKey(key), "FilterParameterDefault");
        if (!def) continue;
        const float value = float(vxpanecf::toDouble(def, 0));
        if (item->paramFloat(key, value) != value) changes.append({key, value});
    }
    if (changes.isEmpty()) return;
    mEdit.begin();
    for (const auto& [key, value] : changes)
        item->setParamFloat(key, value);
    mEdit.live();
    const char* names[] = {"Reset Skin", "Reset Eyes", "Reset Mouth"};
    mEdit.commit(paneTr(names[section]), QString());
    updateFromBundle();
}

void VXCoreStackPanePortrait::onSkinResetButton() {
    resetSection(kSkin);
}

void VXCoreStackPanePortrait::onEyesResetButton() {
    resetSection(kEyes);
}

void VXCoreStackPanePortrait::onMouthResetButton() {
    resetSection(kMouth);
}

void VXCoreStackPanePortrait::onEyesCheckBox() {
    enableControls();
    VXCoreStackItem* item = filter();
    // Switched on with no eye placed: the eye tool starts.
    if (item && item->paramBool("EyeEnhancerEnabled", true) && !item->paramBool("EyeEnhancerLeftEnabled") &&
        !item->paramBool("EyeEnhancerRightEnabled")) {
        mForm->eyeToolButton->setChecked(true);
        onEyeToolButtonClicked(true);
    }
}

void VXCoreStackPanePortrait::onMouthCheckBox() {
    enableControls();
    VXCoreStackItem* item = filter();
    if (item && item->paramBool("MouthEnhancerEnabled", true) &&
        !item->paramBool("MouthEnhancerMouthEnabled")) {
        mForm->mouthToolButton->setChecked(true);
        onMouthToolButtonClicked(true);
    }
}

void VXCoreStackPanePortrait::onEyeToolButtonClicked(bool checked) {
    if (checked) startFaceTool(1);
}

void VXCoreStackPanePortrait::onMouthToolButtonClicked(bool checked) {
    if (checked) startFaceTool(2);
}

void VXCoreStackPanePortrait::startFaceTool(int part) {
    IVXModuleCtrlr* module = host();
    IVXModuleToolCtrlr* tools = module ? module->toolController() : nullptr;
    QObject* face = tools ? tools->faceTool() : nullptr;
    QObject* hub = module ? module->emitter() : nullptr;
    if (!face || !hub) {
        static bool logged = false;
        if (!std::exchange(logged, true)) VX_LOG_EVENT(kVXErrNotSupported);
        mForm->eyeToolButton->setChecked(false);
        mForm->mouthToolButton->setChecked(false);
        return;
    }
    // The face first, then the session: the end of a running session (this
    // pane's other tool included) clears what it had, not what comes now.
    endFaceSession(false);
    tools->beginOneShotTool(kVXModuleToolFace);
    VXCoreStackBundle* faceBundle = bundle();
    QMetaObject::invokeMethod(face, "setOverlayBundle", Qt::DirectConnection,
                              QGenericArgument("VXCoreStackBundle*", &faceBundle));
    QMetaObject::invokeMethod(face, part == 1 ? "setOverlayEyes" : "setOverlayMouth", Qt::DirectConnection);
    (part == 1 ? mForm->eyeToolButton : mForm->mouthToolButton)->setChecked(true);
    mSession << connect(hub, SIGNAL(clearOneShotToolSession()), this, SLOT(onClearOneShotToolSession()));
    mSession << connect(hub, SIGNAL(faceFeaturesAdded()), this, SLOT(onFaceFeaturesAdded()));
}

void VXCoreStackPanePortrait::endFaceSession(bool endEdit) {
    const bool running = !mSession.isEmpty();
    for (const QMetaObject::Connection& c : mSession)
        disconnect(c);
    mSession.clear();
    mForm->eyeToolButton->setChecked(false);
    mForm->mouthToolButton->setChecked(false);
    if (!running || !endEdit) return;
    IVXModuleCtrlr* module = host();
    IVXModuleToolCtrlr* tools = module ? module->toolController() : nullptr;
    if (QObject* face = tools ? tools->faceTool() : nullptr)
        QMetaObject::invokeMethod(face, "endFaceEdit", Qt::DirectConnection);
}

void VXCoreStackPanePortrait::onClearOneShotToolSession() {
    endFaceSession(true);
}

void VXCoreStackPanePortrait::onFaceFeaturesAdded() {
    updateFromBundle();
}

#include "moc_vxcorestackpaneportrait.cpp"
