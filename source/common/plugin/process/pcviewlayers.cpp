/*
 * Builds the layers panel (a header that folds it, an options row, a scrolling list of panes and a
 * button strip) and ties it to a document. The panes, the binding and the selection live in
 * mLayerCtrlr; the panel forwards to it and keeps the widgets and the list's height in step.
 * buildPanel comes first, since attach makes its signal connections only when the list exists;
 * attach binds a document, rebuild follows its layers and detach undoes the binding. A pane picked
 * in the list goes through onTargetPaneChanged to the controller, while target changes from
 * outside come in through targetNodeChanged. Thumbnails are drawn on the controller's request
 * through the callback set in the constructor.
 */
#include "pcviewlayers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "pcpixelcreator.h"
#include "pcprocessswitches.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/VXTheme.h"
#include "vxcorestacklayerwidgets.h"
#include "vxcorestackpanelayer.h"
#include "vxcorestackpanelayerctrlr.h"
#include "vxmodulectrlr.h"

namespace {

constexpr int kMaxRows = 10;
const QString kThumbnailRender = QStringLiteral("layer_thumbnail");

// The panes' scroll area asks for the height of its panes (its maximum,
// set as they change): a plain scroll area keeps the hint its first, empty
// list gave.
class LayersListArea : public TessolScrollArea {
public:
    using TessolScrollArea::TessolScrollArea;
    QSize sizeHint() const override { return {TessolScrollArea::sizeHint().width(), maximumHeight()}; }
};

// A free function has no tr() of its own, so the translation context is spelled out and has to
// stay the one the translations are filed under.
QString layersText(const char* text) {
    return QCoreApplication::translate("PCViewLayers", text);
}

// The layer's own render into the thumbnail's box.
QPixmap layerThumbnail(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer, const QSize& box) {
    const VXRectF canvas = doc->canvasRectAt100();
    // A null pixmap means there is nothing to show. The canvas test also keeps the division below
    // away from zero.
    if (!layer || canvas.width < 1 || canvas.height < 1 || box.isEmpty()) return {};
    const int side = std::max(box.width(), box.height());
    // Twice the box's longer side, never above full size, so the smooth scaling below has pixels
    // to work from. A 6000 x 4000 canvas in a 40 x 40 box gives 80 / 6000 = 0.0133, a render of
    // about 80 x 53; a canvas no longer than 80 renders at 1.
    const float scale = float(std::min(1.0, side * 2.0 / std::max(canvas.width, canvas.height)));
    VXCoreStackCreateImageParams params(scale, kThumbnailRender);
    VXCoreImage* made = nullptr;
    if (doc->createSingleLayerImage(params, layer, &made) || !made) return {};
    const QImage image = PCPixelCreator::displayImage(made->vxImage());
    // The render comes with a reference that is given back here, before the null test, so that
    // both ways out have released it.
    made->Release();
    if (image.isNull()) return {};
    // Over a checkerboard: what the layer leaves clear shows as such.
    const QImage scaled = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The new image starts with undefined pixels; the opaque squares cover all of it, those at the
    // right and bottom edges being clipped.
    QImage shown(scaled.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&shown);
    // About six squares down the height: 26 pixels give squares of 4. The least size of 3 also
    // keeps the loops' step above zero for a very flat image.
    const int square = std::max(3, scaled.height() / 6);
    for (int y = 0; y < shown.height(); y += square)
        for (int x = 0; x < shown.width(); x += square)
            p.fillRect(x, y, square, square,
                       ((x / square + y / square) & 1) ? QColor(204, 204, 204) : Qt::white);
    p.drawImage(0, 0, scaled);
    // The painter has to let go of the image before it is converted.
    p.end();
    return QPixmap::fromImage(shown);
}

// The layer's mask (white shows the layer) into the thumbnail's box; a
// disabled mask is drawn faded.
QPixmap maskThumbnail(VXCoreStackLayer* layer, const QSize& box) {
    VXImageRef stored = layer ? layer->layerMask() : nullptr;
    VXCoreStackCtrlr* stack = layer ? layer->imageStackCtrlr() : nullptr;
    if (!stored) return {};
    // Turned as the layer shows.
    VXImageOwner shownMask;
    // A result other than zero means no turned mask was made, and the stored one is shown as it
    // lies. It is retained first because shownMask releases whatever it holds, while the layer
    // keeps its own reference.
    if (!stack || stack->createShownImage(stored, shownMask.out())) shownMask.reset(VXImageRetain(stored));
    VXImageRef mask = shownMask.get();
    const VXRect b = VXImageGetBounds(mask);
    if (b.width < 1 || b.height < 1) return {};
    // Every step-th pixel is enough for 40 pixels.
    const int step = std::max(1, std::max(b.width, b.height) / (std::max(box.width(), box.height()) * 2));
    // Rounded up, so a remainder still gets a pixel, yet the last sample stays inside the mask.
    // 6000 x 4000 for a 40 pixel box: step 6000 / 80 = 75, grey 80 x 54, and the last row read is
    // 53 * 75 = 3975, below 4000.
    QImage grey((b.width + step - 1) / step, (b.height + step - 1) / step, QImage::Format_Grayscale8);
    const int32_t depth = VXImageGetDepth(mask);
    const size_t col = size_t(VXImageGetColBytes(mask));
    for (int y = 0; y < grey.height(); ++y) {
        // Sample positions are in the mask's own coordinates, whose bounds need not begin at 0,
        // hence b.x and b.y.
        const uint8_t* row = VXImageGetSamplePointer(mask, b.x, b.y + y * step, 0);
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            const uint8_t* at = row + size_t(x) * size_t(step) * col;
            // 16 bit samples keep their high byte: 65535 becomes 255 and 32768 becomes 128.
            out[x] = depth == 16 ? uchar(*reinterpret_cast<const uint16_t*>(at) >> 8) : *at;
        }
    }
    QImage shown = grey.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
    // Drawn at 35 % over a transparent image, so the pane's background shows through and even
    // white parts look dimmed.
    if (!layer->layerMaskEnabled()) {
        QImage faded(shown.size(), QImage::Format_ARGB32);
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(0.35);
        p.drawImage(0, 0, shown);
        p.end();
        shown = faded;
    }
    return QPixmap::fromImage(shown);
}

} // namespace

PCViewLayers::PCViewLayers(QObject* parent)
    : QObject(parent), mLayerCtrlr(new VXCoreStackPaneLayerCtrlr(this)) {
    // The callback holds a bare `this`. That holds up because the destructor deletes the
    // controller before anything else of the panel goes.
    mLayerCtrlr->setThumbnailRenderer(
        [this](VXCoreStackLayer* layer, const QSize& size, QPixmap* layerPixmap, QPixmap* maskPixmap) {
            renderThumbnails(layer, size, layerPixmap, maskPixmap);
        });
}

PCViewLayers::~PCViewLayers() {
    // The controller and every pane it holds first: their wrappers live in
    // the list below, which would take the panes with it.
    delete mLayerCtrlr;
    mLayerCtrlr = nullptr;
    // The container belongs to the widget it was built in, not to this object, so it needs its own
    // delete, which takes the header, the list and the strips with it.
    if (mContainer) delete mContainer.data();
}

// Works once: a second call, or one without a parent, changes nothing. `position` counts only when
// the parent has a vertical box layout; under any other the container is just a child widget that
// nobody places.
void PCViewLayers::buildPanel(QWidget* parent, int position) {
    if (mContainer || !parent) return;
    auto* container = new QWidget(parent);
    container->setObjectName(QStringLiteral("PCViewLayers"));
    // The panel asks for the height of its panes (up to kMaxRows) and the
    // tabs below take the rest; in a short window its list gives way (down
    // to one pane, scrolling), never the strip under it.
    container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The leading dot limits the rule to plain QWidgets, here the container and mBody; the
    // controls inside are subclasses and keep their own look.
    container->setStyleSheet(
        QStringLiteral(".QWidget { background-color: %1; }").arg(VXTheme::PANE_BACKGROUND_COLOR.name()));
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mHeader = new QToolButton(container);
    mHeader->setObjectName(QStringLiteral("mLayersHeader"));
    mHeader->setText(layersText("Layers"));
    mHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mHeader->setArrowType(Qt::DownArrow);
    mHeader->setAutoRaise(true);
    mHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mHeader->setFont(TessolFont::largeFont());
    mHeader->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: none; padding: 3px; "
                                          "text-align: left; }")
                               .arg(VXTheme::PANE_HEADER_BACKGROUND_COLOR.name()));
    connect(mHeader, &QToolButton::clicked, this, [this] { setExpanded(!mExpanded); });
    layout->addWidget(mHeader);
    mBody = new QWidget(container);
    auto* body = new QVBoxLayout(mBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    mOptions = new VXCoreStackPaneLayerOptionsWidget(mBody);
    mOptions->setObjectName(QStringLiteral("mLayersOptionsWidget"));
    mOptions->setLayerCtrlr(mLayerCtrlr);
    body->addWidget(mOptions);
    mScrollArea = new LayersListArea(mBody);
    mScrollArea->setObjectName(QStringLiteral("mLayersPanesScrollArea"));
    mScrollArea->setWidgetResizable(true);
    mScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With this policy the size hint is the upper limit and the list may shrink below it.
    // LayersListArea answers its maximum height as the hint, so updateListHeight steers both with
    // one value.
    mScrollArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    mPanes = new TessolPanes(mScrollArea);
    mPanes->setObjectName(QStringLiteral("mLayersPanes"));
    mPanes->setPanesSelectable(true);
    mScrollArea->setWidget(mPanes);
    // A pane that opens (its blending options, its mask) or closes asks
    // its list for a new layout: the list's height follows.
    mPanes->installEventFilter(this);
    body->addWidget(mScrollArea);
    mButtons = new VXCoreStackPaneLayerButtonsWidget(mBody);
    mButtons->setObjectName(QStringLiteral("mLayersButtonsWidget"));
    mButtons->setLayerCtrlr(mLayerCtrlr);
    body->addWidget(mButtons);
    layout->addWidget(mBody);
    if (auto* parentLayout = qobject_cast<QVBoxLayout*>(parent->layout()))
        parentLayout->insertWidget(position, container, 0);
    mContainer = container;
    mLayerCtrlr->setPanes(mPanes);
    updateListHeight();
}

// Null `commands` leaves the panel inactive and unbound. The undo stack, the module and the
// binding are set before rebindLayerPanes, which makes the panes from them. A cancelled rebind is
// no error and isn't logged.
void PCViewLayers::attach(IVXCoreStackLayerCommands* commands, IVXModuleCtrlr* module) {
    mLayerCtrlr->setUndoStack(module ? module->undoStack() : nullptr);
    mLayerCtrlr->setModuleController(module);
    mLayerCtrlr->setActive(commands != nullptr);
    mLayerCtrlr->bind(commands);
    if (VXResult err = mLayerCtrlr->rebindLayerPanes(); err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    if (mPanes) {
        mPanes->setPanesMoveable(true);
        // Connected after the panes are made, so that on a first attach a target set meanwhile
        // doesn't come back as a selection by the user. The unique connection keeps a repeated
        // attach from running the slots twice.
        connect(mPanes, &TessolPanes::targetPaneChanged, this, &PCViewLayers::onTargetPaneChanged,
                Qt::UniqueConnection);
        connect(mPanes, &TessolPanes::targetPaneRefocus, this, &PCViewLayers::onTargetPaneRefocus,
                Qt::UniqueConnection);
        mLayerCtrlr->attachLayerPanes();
    }
    if (mOptions) mOptions->setLayerCtrlr(mLayerCtrlr);
    if (mButtons) mButtons->setLayerCtrlr(mLayerCtrlr);
    updateListHeight();
    refreshControls();
}

// The signals are cut first, so panes going away can't select a layer, and the panes are released
// while the controller is still bound. Only then is the binding dropped. The widgets stay for the
// next attach.
void PCViewLayers::detach() {
    if (mPanes) {
        disconnect(mPanes, &TessolPanes::targetPaneChanged, this, &PCViewLayers::onTargetPaneChanged);
        disconnect(mPanes, &TessolPanes::targetPaneRefocus, this, &PCViewLayers::onTargetPaneRefocus);
    }
    mLayerCtrlr->detachLayerPanes();
    mLayerCtrlr->releaseLayerPanes();
    mLayerCtrlr->setActive(false);
    mLayerCtrlr->bind(nullptr);
    mLayerCtrlr->setModuleController(nullptr);
    updateListHeight();
    refreshControls();
}

// Empties the list only: the binding and the signal connections stay, so a later rebuild can fill
// it again.
void PCViewLayers::clear() {
    mLayerCtrlr->releaseLayerPanes();
    updateListHeight();
    refreshControls();
}

void PCViewLayers::rebuild() {
    mLayerCtrlr->refreshLayers();
    // Covers panes that aren't attached yet although a document is bound; without a binding there
    // is nothing to attach to.
    if (mPanes && !mLayerCtrlr->panesAttached() && mLayerCtrlr->isBound()) mLayerCtrlr->attachLayerPanes();
    // Another target layer brings its own stack's target.
    markCurrentTarget();
    updateListHeight();
    refreshControls();
}

bool PCViewLayers::eventFilter(QObject* watched, QEvent* event) {
    // One change can post several layout requests; the flag folds them into one update. It is put
    // off to the event loop because a filter sees the event before mPanes has handled it. The
    // event itself is passed on.
    if (watched == mPanes && event->type() == QEvent::LayoutRequest && !mHeightQueued) {
        mHeightQueued = true;
        QTimer::singleShot(0, this, [this] {
            mHeightQueued = false;
            updateListHeight();
        });
    }
    return QObject::eventFilter(watched, event);
}

// Brings the existing panes up to date with their bundles. Layers added or removed need rebuild()
// instead.
void PCViewLayers::refreshPanes() {
    for (int i = 0; i < mLayerCtrlr->layerPaneCount(); ++i)
        mLayerCtrlr->layerPaneAt(i)->updateFromBundle();
}

void PCViewLayers::markCurrentTarget() {
    if (!mLayerCtrlr->isActive() || !mLayerCtrlr->panesAttached()) return;
    VXCoreStackDocCtrlr* doc = mLayerCtrlr->docCtrlr();
    VXCoreStackCtrlr* stack = doc ? doc->targetStackCtrlr() : nullptr;
    // A null node is passed on too, when there is no document, no target stack or no target bundle
    // in it, so that an old mark isn't left standing.
    mLayerCtrlr->targetNodeChanged(stack ? stack->targetBundle() : nullptr);
}

void PCViewLayers::aboutToChangeTarget(const VXCoreStackNode* node) {
    if (mLayerCtrlr->isActive()) mLayerCtrlr->targetBundleChanged(node);
}

void PCViewLayers::targetNodeChanged(const VXCoreStackNode* node) {
    if (mLayerCtrlr->isActive()) mLayerCtrlr->targetNodeChanged(node);
}

void PCViewLayers::renderThumbnails(VXCoreStackLayer* layer, const QSize& size, QPixmap* layerPixmap,
                                    QPixmap* maskPixmap) {
    VXCoreStackDocCtrlr* doc = mLayerCtrlr->docCtrlr();
    // On this way out the caller's pixmaps are left untouched. The switch is read at each call, so
    // turning thumbnails off works at once.
    if (!doc || !layer || !processModuleSwitches().paneThumbnails.load()) return;
    // Counts the requests that passed the checks above, even where a pixmap turns out null, as for
    // a layer without a mask.
    ++mThumbnailRenders;
    *layerPixmap = layerThumbnail(doc, layer, size);
    *maskPixmap = maskThumbnail(layer, size);
}

void PCViewLayers::updateLayerThumbnails(VXCoreStackLayer* layer) {
    mLayerCtrlr->updateLayerThumbnail(layer);
}

void PCViewLayers::updateThumbnails() {
    mLayerCtrlr->updateThumbnails();
}

void PCViewLayers::onTargetPaneChanged(TessolPaneBase* pane) {
    if (!pane) return;
    // The list hands over a general pane; its ID leads to the layer's pane and so to the layer. A
    // pane without a layer selects nothing, but the controls are still refreshed.
    VXCoreStackPaneLayer* layerPane = mLayerCtrlr->layerPaneWithID(pane->paneID());
    if (VXCoreStackLayer* layer = layerPane ? layerPane->layer() : nullptr) {
        if (VXResult err = mLayerCtrlr->selectLayer(layer); err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    }
    refreshControls();
}

void PCViewLayers::onTargetPaneRefocus(TessolPaneBase* pane) {
    if (!pane || !mLayerCtrlr->layerPaneWithID(pane->paneID())) return;
    // Through the module, which tells the panel (and the tools) of it.
    if (IVXModuleCtrlr* module = mLayerCtrlr->moduleController())
        module->setTargetBundle(nullptr);
    else
        mLayerCtrlr->markTarget(true);
    refreshControls();
}

void PCViewLayers::refreshControls() {
    if (mOptions) mOptions->updateFromLayer();
    if (mButtons) mButtons->updateState();
}

// Sets the list's greatest height from its panes. With rows of 30 and spacing 2, twelve collapsed
// panes give 10 * 30 + 11 * 2 = 322. With one of them opened to 150 it is 150 + 30 + 3 * 2 = 186,
// room for that pane and one neighbour. The frame is added to either.
void PCViewLayers::updateListHeight() {
    if (!mScrollArea || !mPanes) return;
    // Up to kMaxRows collapsed panes; one opened pane and one more.
    const int count = mPanes->paneCount();
    const int spacing = mPanes->layout() ? mPanes->layout()->spacing() : 0;
    TessolPaneBase* first = mPanes->paneAt(0);
    const int row = first ? first->sizeHint().height() : 0;
    int tall = 0;
    // The tallest opened pane counts. One marked expanded whose hint is no more than a pixel above
    // a row has nothing unfolded and is treated as collapsed.
    for (int i = 0; i < count; ++i)
        if (auto* wrapper = qobject_cast<TessolPane*>(mPanes->paneAt(i));
            wrapper && wrapper->isExpanded() && wrapper->sizeHint().height() > row + 1)
            tall = std::max(tall, wrapper->sizeHint().height());
    int height = 0;
    if (tall > 0) {
        const int n = std::min(count, 2);
        height = tall + (n - 1) * row + (n + 1) * spacing;
    } else {
        const int n = std::min(count, kMaxRows);
        height = n * row + (n + 1) * spacing;
    }
    height = std::max(height, row) + 2 * mScrollArea->frameWidth();
    // At most the panes; in a short window the list takes less (and
    // scrolls), never more than the layout gives it: a fixed minimum would
    // push it under the strip below.
    mScrollArea->setMinimumHeight(0);
    // The floor of 24 keeps a strip of the list visible when it has no panes.
    mScrollArea->setMaximumHeight(std::max(height, 24));
    // The hint has changed along with the maximum, so the layout is told to ask for it again.
    mScrollArea->updateGeometry();
}

void PCViewLayers::setExpanded(bool expanded) {
    mExpanded = expanded;
    // Hiding mBody takes the options, the list and the buttons along; the header stays, as it is
    // what unfolds them again.
    if (mBody) mBody->setVisible(expanded);
    if (mHeader) mHeader->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
}

bool PCViewLayers::isShown() const {
    // isHidden() tells only of the container's own setting: a panel whose window isn't on screen
    // yet still counts as shown, and so does a folded one.
    return mContainer && !mContainer->isHidden();
}

void PCViewLayers::setVisible(bool visible) {
    if (mContainer) mContainer->setVisible(visible);
}

// The height the list asks for, not the one it has: in a short window the layout may give it less.
int PCViewLayers::listHeight() const {
    return mScrollArea ? mScrollArea->maximumHeight() : 0;
}
