#include "pcviewlayers.h"

#include <QApplication>

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "pcpixelcreator.h"
#include "pcprocessswitches.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackLayerCmd.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/VXTheme.h"
#include "vxcorestacklayerwidgets.h"
#include "vxcorestackpanelayerctrlr.h"

namespace {

constexpr int kThumbnail = 40;
constexpr int kRowHeight = 48;
constexpr int kMaxRows = 10;
const QString kThumbnailRender = QStringLiteral("PCViewLayersThumbnail");

// The rows' scroll area asks for the height of its rows (its maximum, set
// as they change): a plain scroll area keeps the hint its first, empty
// list gave.
class LayersListArea : public TessolScrollArea {
public:
    using TessolScrollArea::TessolScrollArea;
    QSize sizeHint() const override { return {TessolScrollArea::sizeHint().width(), maximumHeight()}; }
};

QString layersText(const char* text) {
    return QCoreApplication::translate("PCViewLayers", text);
}

// The layer's own render into the thumbnail's box.
QPixmap layerThumbnail(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer) {
    const VXRectF canvas = doc->canvasRectAt100();
    if (!layer || canvas.width < 1 || canvas.height < 1) return {};
    const float scale = float(std::min(1.0, kThumbnail * 2.0 / std::max(canvas.width, canvas.height)));
    VXCoreStackCreateImageParams params(scale, kThumbnailRender);
    VXCoreImage* made = nullptr;
    if (doc->createSingleLayerImage(params, layer, &made) || !made) return {};
    const QImage image = PCPixelCreator::displayImage(made->vxImage());
    made->Release();
    if (image.isNull()) return {};
    return QPixmap::fromImage(
        image.scaled(kThumbnail, kThumbnail, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The layer's mask (white shows the layer) into the thumbnail's box; a
// disabled mask is drawn faded.
QPixmap maskThumbnail(VXCoreStackLayer* layer) {
    VXImageRef stored = layer ? layer->layerMask() : nullptr;
    VXCoreStackCtrlr* stack = layer ? layer->imageStackCtrlr() : nullptr;
    if (!stored) return {};
    // Turned as the layer shows.
    VXImageOwner shownMask;
    if (!stack || stack->createShownImage(stored, shownMask.out())) shownMask.reset(VXImageRetain(stored));
    VXImageRef mask = shownMask.get();
    const VXRect b = VXImageGetBounds(mask);
    if (b.width < 1 || b.height < 1) return {};
    // Every step-th pixel is enough for 40 pixels.
    const int step = std::max(1, std::max(b.width, b.height) / (kThumbnail * 2));
    QImage grey((b.width + step - 1) / step, (b.height + step - 1) / step, QImage::Format_Grayscale8);
    const int32_t depth = VXImageGetDepth(mask);
    const size_t col = size_t(VXImageGetColBytes(mask));
    for (int y = 0; y < grey.height(); ++y) {
        const uint8_t* row = VXImageGetSamplePointer(mask, b.x, b.y + y * step, 0);
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            const uint8_t* at = row + size_t(x) * size_t(step) * col;
            out[x] = depth == 16 ? uchar(*reinterpret_cast<const uint16_t*>(at) >> 8) : *at;
        }
    }
    QImage shown = grey.scaled(kThumbnail, kThumbnail, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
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
    : QObject(parent), mLayerCtrlr(new VXCoreStackPaneLayerCtrlr(this)) {}

PCViewLayers::~PCViewLayers() {
    if (mContainer) delete mContainer.data();
}

void PCViewLayers::buildPanel(QWidget* parent, int position) {
    if (mContainer || !parent) return;
    auto* container = new QWidget(parent);
    container->setObjectName(QStringLiteral("PCViewLayers"));
    // The panel asks for the height of its rows (up to kMaxRows) and the
    // tabs below take the rest; in a short window its list gives way (down
    // to one row, scrolling), never the strip under it.
    container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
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
    mScrollArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    mList = new QWidget(mScrollArea);
    mList->setObjectName(QStringLiteral("mLayersPanes"));
    mListLayout = new QVBoxLayout(mList);
    mListLayout->setContentsMargins(0, 0, 0, 0);
    mListLayout->setSpacing(1);
    mListLayout->addStretch(1);
    mScrollArea->setWidget(mList);
    body->addWidget(mScrollArea);
    mButtons = new VXCoreStackPaneLayerButtonsWidget(mBody);
    mButtons->setObjectName(QStringLiteral("mLayersButtonsWidget"));
    mButtons->setLayerCtrlr(mLayerCtrlr);
    body->addWidget(mButtons);
    layout->addWidget(mBody);
    if (auto* parentLayout = qobject_cast<QVBoxLayout*>(parent->layout()))
        parentLayout->insertWidget(position, container, 0);
    mContainer = container;
    updateListHeight();
}

void PCViewLayers::attach(IVXCoreStackLayerCommands* commands) {
    mLayerCtrlr->bind(commands);
    refreshControls();
}

void PCViewLayers::detach() {
    clear();
    attach(nullptr);
}

void PCViewLayers::clear() {
    for (Row& row : mRows)
        delete row.widget;
    mRows.clear();
    updateListHeight();
    refreshControls();
}

void PCViewLayers::rebuild() {
    for (Row& row : mRows)
        delete row.widget;
    mRows.clear();
    mLayerCtrlr->refreshLayers();
    VXCoreStackDocCtrlr* doc = mLayerCtrlr->docCtrlr();
    if (doc && mList) {
        for (VXCoreStackLayer* layer : mLayerCtrlr->layers()) {
            Row row;
            row.layer = layer;
            row.widget = new QWidget(mList);
            row.widget->setObjectName(QStringLiteral("layerRow"));
            row.widget->setFixedHeight(kRowHeight);
            row.widget->setAutoFillBackground(true);
            row.widget->setAcceptDrops(true);
            row.widget->setContextMenuPolicy(Qt::CustomContextMenu);
            QWidget* rowWidget = row.widget;
            connect(
                row.widget, &QWidget::customContextMenuRequested, this,
                [this, rowWidget](const QPoint& at) { mLayerCtrlr->onShowLayersContextMenu(rowWidget, at); });
            auto* h = new QHBoxLayout(row.widget);
            h->setContentsMargins(6, 4, 6, 4);
            h->setSpacing(6);
            row.eye = new QCheckBox(row.widget);
            row.eye->setObjectName(QStringLiteral("layerVisible"));
            row.eye->setToolTip(layersText("Show or hide the layer"));
            row.eye->setChecked(layer->enabled());
            h->addWidget(row.eye);
            row.thumbnail = new QLabel(row.widget);
            row.thumbnail->setFixedSize(kThumbnail, kThumbnail);
            row.thumbnail->setAlignment(Qt::AlignCenter);
            h->addWidget(row.thumbnail);
            if (layer->layerMask()) {
                row.mask = new QLabel(row.widget);
                row.mask->setObjectName(QStringLiteral("layerMask"));
                row.mask->setFixedSize(kThumbnail, kThumbnail);
                row.mask->setAlignment(Qt::AlignCenter);
                row.mask->setToolTip(layer->layerMaskEnabled() ? layersText("Layer mask")
                                                               : layersText("Layer mask (off)"));
                h->addWidget(row.mask);
            }
            renderThumbnails(row, doc);
            row.name = new QLabel(layer->name().isEmpty() ? layersText("Layer") : layer->name(), row.widget);
            row.name->setObjectName(QStringLiteral("layerName"));
            h->addWidget(row.name, 1);
            row.widget->installEventFilter(this);
            row.thumbnail->installEventFilter(this);
            if (row.mask) row.mask->installEventFilter(this);
            row.name->installEventFilter(this);
            VXCoreStackLayer* target = layer;
            connect(row.eye, &QCheckBox::clicked, this,
                    [this, target](bool on) { mLayerCtrlr->setLayerVisible(target, on); });
            mListLayout->insertWidget(mListLayout->count() - 1, row.widget);
            mRows.append(row);
        }
    }
    updateListHeight();
    refreshControls();
}

void PCViewLayers::renderThumbnails(Row& row, VXCoreStackDocCtrlr* doc) {
    if (!processModuleSwitches().paneThumbnails.load()) {
        row.thumbnail->setPixmap(QPixmap());
        if (row.mask) row.mask->setPixmap(QPixmap());
        return;
    }
    ++mThumbnailRenders;
    row.thumbnail->setPixmap(layerThumbnail(doc, row.layer));
    if (row.mask) row.mask->setPixmap(maskThumbnail(row.layer));
}

void PCViewLayers::updateLayerThumbnails(VXCoreStackLayer* layer) {
    VXCoreStackDocCtrlr* doc = mLayerCtrlr->docCtrlr();
    if (!doc || !layer) return;
    for (Row& row : mRows)
        if (row.layer == layer) renderThumbnails(row, doc);
}

QPixmap PCViewLayers::rowThumbnail(int row) const {
    if (row < 0 || row >= mRows.size() || !mRows[row].thumbnail) return {};
    return mRows[row].thumbnail->pixmap(Qt::ReturnByValue);
}

void PCViewLayers::refreshControls() {
    VXCoreStackLayer* target = mLayerCtrlr->targetLayer();
    // The target layer's row in the accent colour (a style sheet: the
    // panel's own sheet paints every plain widget).
    for (Row& row : mRows)
        row.widget->setStyleSheet(QStringLiteral("QWidget#layerRow { background-color: %1; }")
                                      .arg((row.layer == target ? VXTheme::ACCENT_COLOR.darker(160)
                                                                : VXTheme::PANE_BACKGROUND_COLOR)
                                               .name()));
    if (mOptions) mOptions->updateFromLayer();
    if (mButtons) mButtons->updateState();
}

void PCViewLayers::updateListHeight() {
    if (!mScrollArea) return;
    const int n = std::min(int(mRows.size()), kMaxRows);
    const int spacing = mListLayout ? mListLayout->spacing() : 0;
    const int height =
        std::max(kRowHeight, n * kRowHeight + (n + 1) * spacing) + 2 * mScrollArea->frameWidth();
    // At most the rows; in a short window the list takes less (and
    // scrolls), never more than the layout gives it: a fixed minimum would
    // push it under the strip below.
    mScrollArea->setMinimumHeight(0);
    mScrollArea->setMaximumHeight(height);
    mScrollArea->updateGeometry();
}

void PCViewLayers::setExpanded(bool expanded) {
    mExpanded = expanded;
    if (mBody) mBody->setVisible(expanded);
    if (mHeader) mHeader->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
}

bool PCViewLayers::isShown() const {
    return mContainer && !mContainer->isHidden();
}

void PCViewLayers::setVisible(bool visible) {
    if (mContainer) mContainer->setVisible(visible);
}

int PCViewLayers::rowAt(const QPoint& globalPos) const {
    for (int i = 0; i < mRows.size(); ++i) {
        QWidget* w = mRows[i].widget;
        if (w && w->isVisible() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(globalPos))
            return i;
    }
    return -1;
}

bool PCViewLayers::eventFilter(QObject* watched, QEvent* event) {
    if (!mLayerCtrlr->isBound()) return QObject::eventFilter(watched, event);
    int rowIndex = -1;
    for (int i = 0; i < mRows.size(); ++i)
        if (watched == mRows[i].widget || watched == mRows[i].thumbnail || watched == mRows[i].name ||
            (mRows[i].mask && watched == mRows[i].mask))
            rowIndex = i;
    if (rowIndex < 0) return QObject::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Catalog photos only.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (VXCoreStackPaneLayerCtrlr::acceptsDrop(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!VXCoreStackPaneLayerCtrlr::acceptsDrop(drop->mimeData())) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        mLayerCtrlr->dropOnRow(drop->mimeData(), rowIndex);
        return true;
    }
    case QEvent::MouseButtonPress:
        // A right click opens the layer menu for the target layer as it is:
        // it chooses no layer (a new target rebuilds the rows, the pressed
        // one among them, while Qt still has the menu's event to deliver
        // to it).
        if (mouse->button() != Qt::LeftButton) {
            mDragRow = -1;
            break;
        }
        // A click targets the layer; a drag from it moves the layer.
        mDragRow = rowIndex;
        mDragStart = mouse->globalPos();
        mDragging = false;
        mLayerCtrlr->selectLayer(mRows[rowIndex].layer);
        return true;
    case QEvent::MouseButtonDblClick:
        // A double click on a colour-fill layer changes its colour.
        if (mouse->button() == Qt::LeftButton && mRows[rowIndex].layer &&
            mRows[rowIndex].layer->isColorFillLayer()) {
            mLayerCtrlr->selectLayer(mRows[rowIndex].layer);
            if (mLayerCtrlr->canRun(VXCoreStackPaneLayerCtrlr::Command::EditColorFill))
                mLayerCtrlr->run(VXCoreStackPaneLayerCtrlr::Command::EditColorFill);
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (mDragRow >= 0 && (mouse->buttons() & Qt::LeftButton) && !mDragging &&
            (mouse->globalPos() - mDragStart).manhattanLength() >= QApplication::startDragDistance()) {
            mDragging = true;
            if (QWidget* w = mRows[mDragRow].widget) w->setCursor(Qt::ClosedHandCursor);
        }
        return mDragging;
    case QEvent::MouseButtonRelease: {
        const int from = std::exchange(mDragRow, -1);
        if (!std::exchange(mDragging, false) || from < 0 || from >= mRows.size()) break;
        if (QWidget* w = mRows[from].widget) w->unsetCursor();
        const int to = rowAt(mouse->globalPos());
        if (to >= 0 && to != from) mLayerCtrlr->moveLayer(from, to);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool PCViewLayers::dragRow(int from, int to) {
    if (from < 0 || from >= mRows.size() || to < 0 || to >= mRows.size()) return false;
    QWidget* source = mRows[from].widget;
    QWidget* target = mRows[to].widget;
    if (!source || !target || !source->isVisible() || !target->isVisible()) return false;
    const QPoint start(source->width() / 2, source->height() / 2);
    const QPoint end =
        source->mapFromGlobal(target->mapToGlobal(QPoint(target->width() / 2, target->height() / 2)));
    QMouseEvent press(QEvent::MouseButtonPress, start, source->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(source, &press);
    QMouseEvent move(QEvent::MouseMove, end, source->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(source, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, end, source->mapToGlobal(end), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(source, &release);
    return true;
}

QStringList PCViewLayers::rowNames() const {
    QStringList names;
    for (const Row& row : mRows)
        names << row.name->text();
    return names;
}

int PCViewLayers::targetRow() const {
    VXCoreStackLayer* target = mLayerCtrlr->targetLayer();
    for (int i = 0; i < mRows.size(); ++i)
        if (target && mRows[i].layer == target) return i;
    return -1;
}

QList<bool> PCViewLayers::rowVisibility() const {
    QList<bool> shown;
    for (const Row& row : mRows)
        shown << row.eye->isChecked();
    return shown;
}

QStringList PCViewLayers::rowMasks() const {
    QStringList masks;
    for (const Row& row : mRows)
        masks << (!row.mask                                    ? QString()
                  : row.layer && row.layer->layerMaskEnabled() ? QStringLiteral("mask")
                                                               : QStringLiteral("mask off"));
    return masks;
}

int PCViewLayers::listHeight() const {
    return mScrollArea ? mScrollArea->maximumHeight() : 0;
}

bool PCViewLayers::clickRow(int row) {
    if (row < 0 || row >= mRows.size()) return false;
    return mLayerCtrlr->selectLayer(mRows[row].layer) == kVXNoErr;
}

bool PCViewLayers::doubleClickRow(int row) {
    if (row < 0 || row >= mRows.size() || !mRows[row].name) return false;
    QWidget* name = mRows[row].name;
    const QPoint at(name->width() / 2, name->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, name->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(name, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, name->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(name, &release);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, name->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(name, &twice);
    return true;
}

bool PCViewLayers::clickEye(int row) {
    if (row < 0 || row >= mRows.size()) return false;
    mRows[row].eye->click();
    return true;
}

QWidget* PCViewLayers::rowWidget(int row) const {
    return row >= 0 && row < mRows.size() ? mRows[row].widget : nullptr;
}
