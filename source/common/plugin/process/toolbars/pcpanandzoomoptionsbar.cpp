/*
 * Sets the preview magnification from a percent slider or a menu of zoom stops, and shows the one
 * the palette reports. A control change becomes one of the bar's own signals, whose slot in the
 * same class calls the palette or the module view. The way back runs through refreshZoom and
 * updateZoomStop, which write both controls with signals blocked, so a refresh does not set the
 * zoom again. The bar counts in percent and the palette in factors: 50 here is 0.5 there.
 */
#include "pcpanandzoomoptionsbar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

#include "ivxmoduleview.h"
#include "pcemitter.h"
#include "pctoolcontroller.h"
#include "vx/moduleframework/KMFToolManager.h"
#include "vxmodulectrlr.h"

namespace {

struct StopEntry {
    const char* text;
    uint32_t code;
};
// The choices of the stop menu, in menu order.
const StopEntry kStops[] = {
    {QT_TRANSLATE_NOOP("PCPanAndZoomOptionsBar", "Fit"), KMFToolCode("zFit")},
    {QT_TRANSLATE_NOOP("PCPanAndZoomOptionsBar", "100%"), KMFToolCode("z100")},
    {QT_TRANSLATE_NOOP("PCPanAndZoomOptionsBar", "50%"), KMFToolCode("z50p")},
    {QT_TRANSLATE_NOOP("PCPanAndZoomOptionsBar", "25%"), KMFToolCode("z25p")},
    {QT_TRANSLATE_NOOP("PCPanAndZoomOptionsBar", "Actual Pixels"), KMFToolCode("zAct")},
    {QT_TRANSLATE_NOOP("PCPanAndZoomOptionsBar", "Other"), KMFToolCode("zOth")},
};

bool videoZoomsSmoothly() {
    // This build draws the preview the same way on every video card; the
    // finer steps of some cards are never chosen.
    return false;
}

} // namespace

PCPanAndZoomOptionsBar::PCPanAndZoomOptionsBar(IVXModuleCtrlr* moduleCtrlr, QWidget* parent)
    : PCToolOptionsBar(moduleCtrlr, 9, parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    mSlider = new QSlider(Qt::Horizontal, this);
    mSlider->setObjectName(QStringLiteral("mZoomSlider"));
    // The range is set before the connects below: raising the minimum from 0 to 2 moves a new
    // slider's value, and that change must not reach the view as a zoom.
    mSlider->setRange(kMinimumPercent, kMaximumPercent);
    mStops = new QComboBox(this);
    mStops->setObjectName(QStringLiteral("mZoomStops"));
    for (const StopEntry& entry : kStops)
        mStops->addItem(tr(entry.text), QVariant::fromValue(entry.code));
    layout->addWidget(mSlider, 1);
    layout->addWidget(mStops);
    // With the slider's default tracking a drag fires both signals, so each step reaches
    // onZoomValueChanged by both routes.
    connect(mSlider, &QSlider::sliderMoved, this, [this](int value) { emit zoomValueChanging(value); });
    connect(mSlider, &QSlider::valueChanged, this, [this](int value) { emit zoomValueChanged(value); });
    // activated fires only for a user's choice, and also when the current entry is picked again,
    // so Fit can be applied twice in a row.
    connect(mStops, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { emit zoomStopChanged(mStops->itemData(index).toUInt()); });
    connect(this, &PCPanAndZoomOptionsBar::zoomValueChanging, this,
            &PCPanAndZoomOptionsBar::onZoomValueChanged);
    connect(this, &PCPanAndZoomOptionsBar::zoomValueChanged, this,
            &PCPanAndZoomOptionsBar::onZoomValueChanged);
    connect(this, &PCPanAndZoomOptionsBar::zoomStopChanged, this, &PCPanAndZoomOptionsBar::onZoomStopChanged);
    // The view's zoom-stop changes reach the bar for its whole life, not
    // only while its tool is current.
    if (emitter())
        connect(emitter(), &PCEmitter::zoomStopChanged, this, &PCPanAndZoomOptionsBar::updateZoomStop,
                Qt::UniqueConnection);
    refreshZoom();
}

PCPanAndZoomOptionsBar::~PCPanAndZoomOptionsBar() = default;

void PCPanAndZoomOptionsBar::setupZoomSliderValues() {
    mSlider->setSingleStep(videoZoomsSmoothly() ? 1 : 5);
    mSlider->setPageStep(videoZoomsSmoothly() ? 10 : 25);
}

// Guards refreshZoom and the slots, which use toolController() without a further null check.
bool PCPanAndZoomOptionsBar::documentOpen() const {
    return moduleCtrlr() && moduleCtrlr()->docCtrlr() && moduleCtrlr()->toolController();
}

double PCPanAndZoomOptionsBar::zoomValue() const {
    return mSlider->value();
}

VXPreviewZoomStop PCPanAndZoomOptionsBar::zoomStop() const {
    return mStops->currentData().toUInt();
}

void PCPanAndZoomOptionsBar::setZoomValueAndBlockSignals(double percent) {
    // Rounds to whole percent, 33.4 to 33, and the slider clamps to 2..400. With signals blocked,
    // the rounded number stays in the control and does not replace the exact magnification.
    const QSignalBlocker block(mSlider);
    mSlider->setValue(int(std::lround(percent)));
}

void PCPanAndZoomOptionsBar::setZoomStopAndBlockSignals(VXPreviewZoomStop stop) {
    const QSignalBlocker block(mStops);
    // A code missing from the menu, such as zFil, gives index -1 and leaves the current entry
    // selected.
    const int index = mStops->findData(QVariant::fromValue(stop));
    if (index >= 0) mStops->setCurrentIndex(index);
}

void PCPanAndZoomOptionsBar::show(VXPreviewZoomStop stop, double percent) {
    setZoomValueAndBlockSignals(percent);
    setZoomStopAndBlockSignals(stop);
}

void PCPanAndZoomOptionsBar::refreshZoom() {
    if (!documentOpen()) return;
    IVXModuleToolCtrlr* palette = moduleCtrlr()->toolController();
    const float m = palette->currentMagnification();
    show(palette->zoomStopForMagnification(m), m * 100.0);
}

void PCPanAndZoomOptionsBar::onZoomValueChanged(double percent) {
    if (!documentOpen()) return;
    moduleCtrlr()->toolController()->setMagnification(float(percent / 100.0));
    // The slider starts at 2, so 0 does not come from it. Zero asks for fit, as in
    // onZoomStopChanged, and the controls are read back to show the magnification that results.
    if (percent == 0.0) refreshZoom();
}

void PCPanAndZoomOptionsBar::onZoomStopChanged(VXPreviewZoomStop stop) {
    if (!documentOpen()) return;
    auto* view = qobject_cast<IVXModuleView*>(moduleCtrlr()->view());
    IVXModuleToolCtrlr* palette = moduleCtrlr()->toolController();
    // A module without a module view of its own zooms its core view
    // directly (what the view's slots do).
    if (stop == KMFToolCode("z100") || stop == KMFToolCode("z25p") || stop == KMFToolCode("z50p") ||
        stop == KMFToolCode("zAct")) {
        if (view)
            view->setPreviewZoomSlot(stop);
        else
            palette->setMagnification(stop == KMFToolCode("z50p")   ? 0.5f
                                      : stop == KMFToolCode("z25p") ? 0.25f
                                                                    : 1.0f);
        // Shows the chosen stop itself: z100 and zAct both give 1.0 in the fallback above, so the
        // magnification could not tell them apart.
        if (documentOpen()) show(stop, palette->currentMagnification() * 100.0);
    } else if (stop == KMFToolCode("zFit") || stop == KMFToolCode("zOth")) {
        if (view)
            view->zoomFitSlot();
        else
            palette->setMagnification(0.0f);
        // The stop keeps the user's choice; the value shows where fit went.
        setZoomValueAndBlockSignals(palette->currentMagnification() * 100.0);
    }
}

void PCPanAndZoomOptionsBar::updateZoomStop(VXPreviewZoomStop stop) {
    if (!documentOpen()) return;
    IVXModuleToolCtrlr* palette = moduleCtrlr()->toolController();
    const float m = palette->currentMagnification();
    // These two codes are replaced by the stop the palette finds for its current magnification;
    // others are shown as given.
    if (stop == KMFToolCode("zFil") || stop == KMFToolCode("zOth"))
        stop = palette->zoomStopForMagnification(m);
    show(stop, m * 100.0);
}

#include "moc_pcpanandzoomoptionsbar.cpp"
