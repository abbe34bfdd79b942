/*
 * Edits a filter's nine balance settings through three sliders that show one range at a time.
 * mRange is the shared state: it picks the row that writeValue writes, updateFromBundle displays
 * and valueName names. A slider move passes through mEdit.begin, writeValue and then live or
 * commit, after which updateFromBundle redraws every control from the stored values. setup and
 * rebind take mRange from the filter, while setRange stores it there.
 */
#include "vxcorestackpanecolorbalance.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>

#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"

namespace {

constexpr const char* kBalanceClass = "VXCoreFilterColorBalance";

// Hue (0 ... 1), amount (0 ... 1) and brightness (-1 ... 1) per range.
VXCoreFilterColorBalance* balanceOf(const VXCoreStackItem* item) {
    return item ? item->filterAs<VXCoreFilterColorBalance>() : nullptr;
}

// Flattens the settings row by row, so a value sits at range * 3 + which; the brightness of the
// midtones is at 1 * 3 + 2 = 5. Without a filter the nine zeros remain, which lets
// updateFromBundle index the result unchecked.
std::vector<float> settingsOf(const VXCoreStackItem* item) {
    std::vector<float> v(9, 0.0f);
    if (VXCoreFilterColorBalance* balance = balanceOf(item)) {
        const QMatrix4x4 cells = balance->settings();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                v[size_t(row * 3 + column)] = cells(row, column);
    }
    return v;
}

// Slider positions: hue in degrees, amount and brightness in per cent.
int positionOf(int which, float value) {
    // Hue is a circle, so a stored 1.0 rounds to 360 and wraps to position 0, while 0.5 gives 180.
    // The other two only scale: -0.25 becomes -25.
    return which == 0 ? int(std::lround(value * 360.0f)) % 360 : int(std::lround(value * 100.0f));
}
float valueOf(int which, int position) {
    // The inverse of positionOf, with the position clamped first so that the filter gets no value
    // outside its range. Hue 90 is stored as 0.25, and 360 is stored as 0, the same hue.
    return which == 0   ? float(std::clamp(position, 0, 360) % 360) / 360.0f
           : which == 1 ? float(std::clamp(position, 0, 100)) / 100.0f
                        : float(std::clamp(position, -100, 100)) / 100.0f;
}

} // namespace

// Only the style row is bound by table. The sliders are connected in the constructor instead,
// because the setting each one writes changes with mRange.
QByteArray VXCoreStackPaneColorBalance::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterColorBalance", "item_type": "groupButtons"}
])");
}

// Subtracting the floor wraps the hue into one turn: 1.25 gives 0.25 and -0.25 gives 0.75. Values
// that are not finite become 0, since fromHsvF needs components from 0 to 1. The fixed 0.85 means
// the range's brightness setting does not show in the swatch, and an amount of 0 gives a plain
// grey.
QColor VXCoreStackPaneColorBalance::swatchColor(float hue, float amount) {
    const float h = std::isfinite(hue) ? hue - std::floor(hue) : 0.0f;
    const float a = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    return QColor::fromHsvF(qreal(h), qreal(a), 0.85);
}

void VXCoreStackPaneColorBalance::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneColorBalance"));
    pane->resize(212, 220);
    formLayout = paneLayout(pane, 2);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    warmCoolButton = styleButton(styleGroupWidget, "warmCoolButton", QStringLiteral("Warm Cool"), true);
    watermelonButton = styleButton(styleGroupWidget, "watermelonButton", QStringLiteral("Watermelon"), true);
    seafoamButton = styleButton(styleGroupWidget, "seafoamButton", QStringLiteral("Seafoam Shadows"), true);
    // Qualified because the member moreButton hides the helper of the same name inside this
    // struct; the hueSlider call below is qualified for the same reason.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    span(formLayout, row++, styleGroupWidget);
    line1 = line(pane, "line1");
    span(formLayout, row++, line1);
    rangeWidget = rowWidget(pane, "rangeWidget", &rangeLayout, 1);
    shadowsButton = toggle(rangeWidget, "shadowsButton", 40);
    midtonesButton = toggle(rangeWidget, "midtonesButton", 40);
    highlightsButton = toggle(rangeWidget, "highlightsButton", 40);
    // A narrow padding: the row's three names and the pane's other rows
    // fit the panel beside its scroll bar.
    for (TessolButton* b : {shadowsButton, midtonesButton, highlightsButton})
        b->setHorizontalPadding(5);
    for (TessolButton* b : {shadowsButton, midtonesButton, highlightsButton})
        rangeLayout->addWidget(b);
    swatchButton = new TessolColorButton(rangeWidget);
    swatchButton->setObjectName(QStringLiteral("swatchButton"));
    swatchButton->setFixedSize(18, 18);
    swatchButton->setFocusPolicy(Qt::NoFocus);
    rangeLayout->addWidget(swatchButton);
    markChosen(rangeWidget);
    span(formLayout, row++, rangeWidget);
    hueSlider = vxpaneform::hueSlider<TessolGradientHSliderEditWidget>(pane, "hueSlider");
    span(formLayout, row++, hueSlider);
    amountSlider = slider<TessolHSliderEditWidget>(pane, "amountSlider");
    amountSlider->setRange(0, 100);
    span(formLayout, row++, amountSlider);
    brightnessSlider = slider<TessolGradientHSliderEditWidget>(pane, "brightnessSlider");
    // Must agree with the limits valueOf clamps to, or part of the slider's travel would have no
    // effect.
    brightnessSlider->setRange(-100, 100);
    brightnessSlider->setGradientColors(QList<QColor>{QColor(0, 0, 0), QColor(255, 255, 255)});
    span(formLayout, row++, brightnessSlider);
    // Has to come after all the controls are created, as it uses their pointers without checking
    // them.
    retranslateUi(pane);
    // Three long style names: a smaller text and narrow side margins keep
    // the row inside the panel beside its scroll bar.
    fitStyleTexts(styleGroupWidget, 0.8);
    moreButton->setMinimumWidth(36);
    formLayout->setContentsMargins(6, 9, 6, 12);
    fitToggleTexts({shadowsButton, midtonesButton, highlightsButton});
    styleGroupWidget->initialize();
}

void VXCoreStackPaneColorBalance::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    // Form is no QObject and has no tr of its own. Naming the pane's class as the context keeps
    // these texts together with those the pane translates through its own tr.
    auto tr = [](const char* text) {
        return QCoreApplication::translate("VXCoreStackPaneColorBalance", text);
    };
    pane->setWindowTitle(tr("Color Balance"));
    warmCoolButton->setToolTip(tr("Warm highlights over cool shadows"));
    watermelonButton->setToolTip(tr("Pink highlights over green shadows"));
    seafoamButton->setToolTip(tr("Sea-green shadows"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    shadowsButton->setText(tr("Shadows"));
    midtonesButton->setText(tr("Midtones"));
    highlightsButton->setText(tr("Highlights"));
    swatchButton->setToolTip(tr("The tint of the range"));
    label(hueSlider, tr("Hue"), "hueLabel", tr("The hue of the tint"));
    label(amountSlider, tr("Amount"), "amountLabel", tr("How strongly the range is tinted"));
    label(brightnessSlider, tr("Brightness"), "brightnessLabel", tr("Lightens or darkens the range"));
}

VXCoreStackPaneColorBalance::VXCoreStackPaneColorBalance(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    const std::pair<TessolButton*, int> ranges[] = {{mForm->shadowsButton, kShadows},
                                                    {mForm->midtonesButton, kMidtones},
                                                    {mForm->highlightsButton, kHighlights}};
    for (const auto& [button, r] : ranges) {
        // A plain copy, because a structured binding cannot be captured by a lambda in C++17.
        const int range = r;
        connect(button, &QAbstractButton::clicked, this, [this, range] { setRange(range); });
    }
    // The swatch shows the tint; picking is the sliders'.
    mForm->swatchButton->setEnabled(false);
    const auto s = sliders();
    for (int which = 0; which < 3; ++which) {
        // Runs while the slider is moving: the value is written and shown, but nothing is
        // committed until valueChanged arrives.
        connect(s[which], &TessolHSliderEditWidgetBase::valueChanging, this, [this, which](int v) {
            if (!balanceItem()) return;
            mEdit.begin();
            writeValue(which, v);
            mEdit.live();
            updateFromBundle();
        });
        connect(s[which], &TessolHSliderEditWidgetBase::valueChanged, this, [this, which](int v) {
            if (!balanceItem()) return;
            // Called here as well, so that this handler does not rely on a valueChanging having
            // come before it.
            mEdit.begin();
            writeValue(which, v);
            mEdit.commit(valueName(which), QString::number(v));
            updateFromBundle();
        });
        // Resets the shown range's value only, by writing position 0. The name is built when it is
        // asked for, so it follows mRange.
        mEdit.bindResetLabel(
            s[which]->label(), [this] { return balanceItem() != nullptr; },
            [this, which] { writeValue(which, 0); },
            [this, which] { return tr("Reset %1").arg(valueName(which)); });
    }
}

VXCoreStackPaneColorBalance::~VXCoreStackPaneColorBalance() {
    // Frees only the struct of pointers; the widgets are children in the pane's Qt tree and are
    // destroyed with it.
    delete mForm;
}

// The order is the filter's column order, hue, amount, brightness, so an index into this array
// also serves as `which` in writeValue and valueName.
std::array<TessolHSliderEditWidgetBase*, 3> VXCoreStackPaneColorBalance::sliders() const {
    return {mForm->hueSlider, mForm->amountSlider, mForm->brightnessSlider};
}

VXCoreStackItem* VXCoreStackPaneColorBalance::balanceItem() const {
    return bundle() ? bundle()->stackItemWithClassID(QString::fromLatin1(kBalanceClass)) : nullptr;
}

QString VXCoreStackPaneColorBalance::valueName(int which) const {
    // Ordered like the Range enum, not like the buttons on screen. With mRange 2 and which 0 the
    // result is "Shadows Hue".
    const QString ranges[] = {tr("Highlights"), tr("Midtones"), tr("Shadows")};
    const QString values[] = {tr("Hue"), tr("Amount"), tr("Brightness")};
    return tr("%1 %2").arg(ranges[mRange], values[which]);
}

// Changes one setting and leaves history and redrawing to the caller, so it belongs between
// mEdit.begin and a live or commit. Hue position 90 with the shadows shown writes 0.25 to row 2,
// column 0.
void VXCoreStackPaneColorBalance::writeValue(int which, int position) {
    VXCoreFilterColorBalance* balance = balanceOf(balanceItem());
    if (!balance || which < 0 || which > 2) return;
    balance->setSetting(mRange, which, valueOf(which, position));
}

void VXCoreStackPaneColorBalance::setRange(int range) {
    if (range < 0 || range > 2) return;
    // Comes before mRange changes, because an edit still open for the old range would otherwise go
    // on writing to the new one.
    mEdit.cancel();
    mRange = range;
    // Which range a pane shows changes no pixel: no history entry.
    if (VXCoreFilterColorBalance* balance = balanceOf(balanceItem())) balance->setRange(range);
    updateFromBundle();
}

VXResult VXCoreStackPaneColorBalance::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // A bundle without the balance item is no error: the table is not bound and updateFromBundle
    // disables the controls. A cancelled result is passed on without being logged.
    if (balanceItem())
        if (VXResult err = parseBindingJson(bundle(), bindingTable()))
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXCoreFilterColorBalance* balance = balanceOf(balanceItem())) mRange = balance->range();
    return updateFromBundle();
}

VXResult VXCoreStackPaneColorBalance::rebind(const VXCoreStackPaneBindInfo& info) {
    // The running edit belongs to the old bundle, so it is ended before the base class switches to
    // the new one.
    mEdit.cancel();
    if (VXResult err = VXCoreStackPane::rebind(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXCoreFilterColorBalance* balance = balanceOf(balanceItem())) mRange = balance->range();
    return info.bundle ? updateFromBundle() : kVXNoErr;
}

VXResult VXCoreStackPaneColorBalance::updateFromBundle() {
    // The result is kept and returned at the end, so the pane's own controls are refreshed even
    // when the base class reports an error.
    const VXResult result = VXCoreStackPane::updateFromBundle();
    VXCoreStackItem* item = balanceItem();
    const std::vector<float> v = settingsOf(item);
    const auto s = sliders();
    for (int which = 0; which < 3; ++which) {
        // Signals are blocked because the slider handlers call this method; an unblocked update
        // could come back as a new edit.
        s[which]->setValueAndBlockSignals(positionOf(which, v[size_t(mRange * 3 + which)]));
        s[which]->setEnabled(item != nullptr);
    }
    mForm->swatchButton->setColor(swatchColor(v[size_t(mRange * 3)], v[size_t(mRange * 3 + 1)]));
    const std::pair<TessolButton*, int> ranges[] = {{mForm->shadowsButton, kShadows},
                                                    {mForm->midtonesButton, kMidtones},
                                                    {mForm->highlightsButton, kHighlights}};
    for (const auto& [button, r] : ranges) {
        // setChecked does not emit clicked, so this does not lead back into setRange.
        button->setChecked(r == mRange);
        button->setEnabled(item != nullptr);
    }
    return result;
}

#include "moc_vxcorestackpanecolorbalance.cpp"
