/*
 * Edits a three-by-four colour matrix one row at a time: the chosen output channel picks the row,
 * and four sliders show and write its cells in per cent. The binding table covers the style
 * buttons, while the sliders and channel buttons are wired by hand, because the cell a slider
 * stands for changes with the channel. Slider values pass through an edit that is begun, updated
 * live and committed, and updateFromBundle then reads the matrix back from the filter into the
 * controls. The channel is held both in the pane and in the filter, so setup and rebind take it
 * from the filter before refreshing.
 */
#include "vxcorestackpanechannelmixer.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>

#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"

namespace {

constexpr const char* kMixerClass = "VXCoreFilterChannelMixer";
// The sliders' ends, in per cent.
constexpr int kCellLimit = 200;

// Null in gives null out, so callers can chain it on mixerItem() and test the result once.
VXCoreFilterChannelMixer* mixerOf(const VXCoreStackItem* item) {
    return item ? item->filterAs<VXCoreFilterChannelMixer>() : nullptr;
}

// Three rows of red, green, blue and the constant.
std::vector<float> matrixOf(const VXCoreStackItem* item) {
    // Starts as the identity, where each output channel is made from its own source alone, and
    // stays so when there is no mixer. Cells lie row by row: blue's green source is at 2 * 4 + 1 =
    // 9.
    std::vector<float> m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    if (VXCoreFilterChannelMixer* mixer = mixerOf(item)) {
        const QMatrix4x4 cells = mixer->mixture();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                m[size_t(row * 4 + column)] = cells(row, column);
    }
    return m;
}

} // namespace

// The sliders have no entry here because no fixed key could name their cell; the constructor
// connects them instead.
QByteArray VXCoreStackPaneChannelMixer::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterChannelMixer", "item_type": "groupButtons"}
])");
}

void VXCoreStackPaneChannelMixer::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneChannelMixer"));
    pane->resize(212, 240);
    formLayout = paneLayout(pane, 2);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    irSwapButton = styleButton(styleGroupWidget, "irSwapButton", QStringLiteral("IR Swap"), true);
    bwInfraredButton = styleButton(styleGroupWidget, "bwInfraredButton", QStringLiteral("BW Infrared"), true);
    vividBlueButton = styleButton(styleGroupWidget, "vividBlueButton", QStringLiteral("Vivid Blue"), true);
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    span(formLayout, row++, styleGroupWidget);
    line1 = line(pane, "line1");
    span(formLayout, row++, line1);
    channelWidget = rowWidget(pane, "channelWidget", &channelLayout, 2);
    channelLabel = new TessolLabel(channelWidget);
    channelLabel->setObjectName(QStringLiteral("channelLabel"));
    channelLayout->addWidget(channelLabel);
    redChannelButton = toggle(channelWidget, "redChannelButton", 44);
    greenChannelButton = toggle(channelWidget, "greenChannelButton", 44);
    blueChannelButton = toggle(channelWidget, "blueChannelButton", 44);
    // A narrow padding: the row's three names and the pane's other rows
    // fit the panel beside its scroll bar.
    for (TessolButton* b : {redChannelButton, greenChannelButton, blueChannelButton})
        b->setHorizontalPadding(5);
    for (TessolButton* b : {redChannelButton, greenChannelButton, blueChannelButton})
        channelLayout->addWidget(b);
    markChosen(channelWidget);
    span(formLayout, row++, channelWidget);
    const char* names[] = {"redSlider", "greenSlider", "blueSlider", "constantSlider"};
    // Pointers to the form's own members, so the loop fills them in place. The order red, green,
    // blue, constant is also the matrix's column order, which sliders() repeats.
    TessolHSliderEditWidget** made[] = {&redSlider, &greenSlider, &blueSlider, &constantSlider};
    for (int i = 0; i < 4; ++i) {
        *made[i] = slider<TessolHSliderEditWidget>(pane, names[i]);
        (*made[i])->setRange(-kCellLimit, kCellLimit);
        span(formLayout, row++, *made[i]);
    }
    // The texts go in before the fitting calls below, which work on the buttons' texts.
    retranslateUi(pane);
    fitStyleTexts(styleGroupWidget, 0.9);
    fitToggleTexts({redChannelButton, greenChannelButton, blueChannelButton});
    styleGroupWidget->initialize();
}

void VXCoreStackPaneChannelMixer::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    auto tr = [](const char* text) {
        return QCoreApplication::translate("VXCoreStackPaneChannelMixer", text);
    };
    pane->setWindowTitle(tr("Channel Mixer"));
    irSwapButton->setToolTip(tr("Swaps red and blue for a false-colour infrared look"));
    bwInfraredButton->setToolTip(tr("A black and white infrared look: green foliage turns bright"));
    vividBlueButton->setToolTip(tr("Deepens blue skies"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    channelLabel->setText(tr("Output"));
    channelLabel->setToolTip(tr("The output channel the sliders make"));
    redChannelButton->setText(tr("Red"));
    greenChannelButton->setText(tr("Green"));
    blueChannelButton->setText(tr("Blue"));
    label(redSlider, tr("Red"), "redLabel", tr("How much of the red source goes into the output channel"));
    label(greenSlider, tr("Green"), "greenLabel",
          tr("How much of the green source goes into the output channel"));
    label(blueSlider, tr("Blue"), "blueLabel",
          tr("How much of the blue source goes into the output channel"));
    label(constantSlider, tr("Constant"), "constantLabel", tr("Lightens or darkens the output channel"));
}

VXCoreStackPaneChannelMixer::VXCoreStackPaneChannelMixer(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    const TessolButton* buttons[] = {mForm->redChannelButton, mForm->greenChannelButton,
                                     mForm->blueChannelButton};
    // The listener is on clicked, which setChecked does not emit, so the refresh can set the check
    // marks without coming back into setChannel.
    for (int c = 0; c < 3; ++c)
        connect(buttons[c], &QAbstractButton::clicked, this, [this, c] { setChannel(c); });
    const auto s = sliders();
    for (int source = 0; source < 4; ++source) {
        // Values during a drag are written and shown live but not committed; the commit waits for
        // valueChanged.
        connect(s[source], &TessolHSliderEditWidgetBase::valueChanging, this, [this, source](int v) {
            if (!mixerItem()) return;
            mEdit.begin();
            writeCell(source, v);
            mEdit.live();
        });
        connect(s[source], &TessolHSliderEditWidgetBase::valueChanged, this, [this, source](int v) {
            if (!mixerItem()) return;
            mEdit.begin(); // a typed value arrives without live values
            writeCell(source, v);
            // The name is built at the moment of the commit, so it carries the channel shown then,
            // for example "Green Channel Blue".
            mEdit.commit(cellName(source), QString::number(v));
            updateFromBundle();
        });
        // The lambdas read mChannel when they run, not when they are made, so the default follows
        // the channel shown. With green chosen, the four cells go to 0, 100, 0 and 0 per cent,
        // which is green's row of the identity.
        mEdit.bindResetLabel(
            s[source]->label(), [this] { return mixerItem() != nullptr; },
            [this, source] { writeCell(source, source == mChannel ? 100 : 0); },
            [this, source] { return tr("Reset %1").arg(cellName(source)); });
    }
}

// The form is a plain set of pointers, so this frees the set and not the widgets it points to.
VXCoreStackPaneChannelMixer::~VXCoreStackPaneChannelMixer() {
    delete mForm;
}

// The position in this array is the source number that writeCell, cellName and the matrix columns
// use; reordering it would send values to the wrong cells.
std::array<TessolHSliderEditWidget*, 4> VXCoreStackPaneChannelMixer::sliders() const {
    return {mForm->redSlider, mForm->greenSlider, mForm->blueSlider, mForm->constantSlider};
}

VXCoreStackItem* VXCoreStackPaneChannelMixer::mixerItem() const {
    return bundle() ? bundle()->stackItemWithClassID(QString::fromLatin1(kMixerClass)) : nullptr;
}

QString VXCoreStackPaneChannelMixer::cellName(int source) const {
    const QString channels[] = {tr("Red"), tr("Green"), tr("Blue")};
    const QString sources[] = {tr("Red"), tr("Green"), tr("Blue"), tr("Constant")};
    return tr("%1 Channel %2").arg(channels[mChannel], sources[source]);
}

// Writes one cell of the shown channel's row and does nothing without a mixer or for a source
// outside 0 to 3. Per cent becomes a factor: -35 is stored as -0.35, and 250 is first held to 200
// and stored as 2.0. It opens no edit itself, so the slider handlers begin one beforehand.
void VXCoreStackPaneChannelMixer::writeCell(int source, int percent) {
    VXCoreFilterChannelMixer* mixer = mixerOf(mixerItem());
    if (!mixer || source < 0 || source > 3) return;
    mixer->setMixture(mChannel, source, float(std::clamp(percent, -kCellLimit, kCellLimit)) / 100.0f);
}

int VXCoreStackPaneChannelMixer::channel() const {
    return mChannel;
}

void VXCoreStackPaneChannelMixer::setChannel(int channel) {
    // mChannel indexes the channel names and the matrix rows, so other numbers are refused.
    if (channel < 0 || channel > 2) return;
    // An open edit belongs to the old channel's row, so it is dropped before mChannel moves on.
    mEdit.cancel();
    mChannel = channel;
    // The channel a pane shows is kept with the filter, outside the undo
    // history: it changes no pixel.
    if (VXCoreFilterChannelMixer* mixer = mixerOf(mixerItem())) mixer->setChannel(channel);
    // Also sets the check marks from mChannel again, so clicking the button of the channel already
    // shown leaves it checked.
    updateFromBundle();
}

VXResult VXCoreStackPaneChannelMixer::setup(const VXCoreStackPaneBindInfo& info) {
    // A cancelled result is handed on without logging; other errors are logged on the way out.
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (mixerItem())
        if (VXResult err = parseBindingJson(bundle(), bindingTable()))
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // Taken before the refresh, which uses mChannel to choose the row. Without a mixer the pane
    // keeps the channel it has.
    if (VXCoreFilterChannelMixer* mixer = mixerOf(mixerItem())) mChannel = mixer->channel();
    return updateFromBundle();
}

VXResult VXCoreStackPaneChannelMixer::rebind(const VXCoreStackPaneBindInfo& info) {
    // Done before the base class rebinds, while the pane still has the bundle the edit was begun
    // on.
    mEdit.cancel();
    if (VXResult err = VXCoreStackPane::rebind(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXCoreFilterChannelMixer* mixer = mixerOf(mixerItem())) mChannel = mixer->channel();
    // Without a bundle the rebind succeeds and the controls are left as they were.
    return info.bundle ? updateFromBundle() : kVXNoErr;
}

VXResult VXCoreStackPaneChannelMixer::updateFromBundle() {
    // The base result is kept and returned at the end, so a failure there does not stop the
    // sliders and buttons from being refreshed.
    const VXResult result = VXCoreStackPane::updateFromBundle();
    VXCoreStackItem* item = mixerItem();
    const std::vector<float> m = matrixOf(item);
    const auto s = sliders();
    for (int source = 0; source < 4; ++source) {
        const float v = m[size_t(mChannel * 4 + source)];
        // Factors turn into whole per cent: 0.333 shows as 33, and 2.5 shows as 200 although the
        // filter keeps 2.5. A value that is not finite shows as 0, since rounding it to an integer
        // has no defined result. Signals are blocked because valueChanged would write the rounded
        // value back and record an entry.
        s[source]->setValueAndBlockSignals(
            std::isfinite(v) ? std::clamp(int(std::lround(v * 100.0f)), -kCellLimit, kCellLimit) : 0);
        s[source]->setEnabled(item != nullptr);
    }
    TessolButton* buttons[] = {mForm->redChannelButton, mForm->greenChannelButton, mForm->blueChannelButton};
    for (int c = 0; c < 3; ++c) {
        buttons[c]->setChecked(c == mChannel);
        buttons[c]->setEnabled(item != nullptr);
    }
    return result;
}

#include "moc_vxcorestackpanechannelmixer.cpp"
