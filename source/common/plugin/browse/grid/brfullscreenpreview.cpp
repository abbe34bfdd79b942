/*
 * Builds a toolbar area above a contents area and keeps the whole laid over the parent widget. The
 * constructor makes the areas first, then placeOverParent() gives each a layout, raises the window
 * and starts watching the parent; from then on eventFilter() applies placement() again when the
 * parent is resized. The area layouts are made only when there is a parent at construction;
 * without them the add methods just reparent the widget.
 */
#include "brfullscreenpreview.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

#include "vx/widgets/VXTheme.h"

BRFullscreenPreview::BRFullscreenPreview(QWidget* parent) : QWidget(parent), mUi(new Form) {
    setupUi();
    setAttribute(Qt::WA_StyledBackground); // the style sheet paints the background
    setStyleSheet(
        QStringLiteral("background-color: %1").arg(VXTheme::toString(VXTheme::PANE_BACKGROUND_COLOR)));
    placeOverParent();
}

// Frees only the struct of pointers; the areas and the layout are children of this window, and Qt
// deletes them with it.
BRFullscreenPreview::~BRFullscreenPreview() {
    delete mUi;
}

void BRFullscreenPreview::setupUi() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BRFullscreenPreview"));
    resize(1044, 780);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
    setSizePolicy(policy);
    mUi->verticalLayout = new QVBoxLayout(this);
    mUi->verticalLayout->setSpacing(0);
    mUi->verticalLayout->setContentsMargins(0, 0, 0, 0);
    mUi->mToolbar = new QWidget(this);
    mUi->mToolbar->setObjectName(QStringLiteral("mToolbar"));
    mUi->verticalLayout->addWidget(mUi->mToolbar);
    mUi->mFullscreenPreviewContents = new QWidget(this);
    mUi->mFullscreenPreviewContents->setObjectName(QStringLiteral("mFullscreenPreviewContents"));
    policy.setHeightForWidth(mUi->mFullscreenPreviewContents->sizePolicy().hasHeightForWidth());
    mUi->mFullscreenPreviewContents->setSizePolicy(policy);
    mUi->mFullscreenPreviewContents->setMinimumSize(QSize(0, 0));
    mUi->mFullscreenPreviewContents->setMaximumSize(QSize(16777215, 16777215));
    mUi->verticalLayout->addWidget(mUi->mFullscreenPreviewContents);
    // Index 1 is the contents area; the toolbar keeps stretch 0, so extra height goes to the
    // contents.
    mUi->verticalLayout->setStretch(1, 100);
    setWindowTitle(QCoreApplication::translate("BRFullscreenPreview", "Form"));
    QMetaObject::connectSlotsByName(this);
}

int BRFullscreenPreview::screenXOffset(int availableX, qreal devicePixelRatio) {
    if (!(devicePixelRatio > 0)) return availableX;
    return int(std::lround(availableX / devicePixelRatio));
}

void BRFullscreenPreview::placeOverParent() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    for (QWidget* area : {mUi->mFullscreenPreviewContents, mUi->mToolbar}) {
        auto* layout = new QHBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    raise();
    // The parent's resize events are not sent to its children, so this window has to filter the
    // parent to see them.
    parent->installEventFilter(this);
    setGeometry(placement());
}

// Needs a parent: placeOverParent() returns early without one, and eventFilter() gets here only
// for an event of the parent.
QRect BRFullscreenPreview::placement() {
    const QRect g = parentWidget()->geometry();
#ifdef Q_OS_WIN
    // A child window there is placed in the screen's scaled coordinates.
    int xOffset = 0;
    if (QScreen* screen = this->screen())
        xOffset = screenXOffset(screen->availableGeometry().x(), screen->devicePixelRatio());
    const QPoint mapped = mapFromGlobal(g.topLeft());
    return QRect(xOffset + mapped.x(), mapped.y(), g.width(), g.height());
#else
    // Child coordinates start at the parent's top left corner, so the parent's own position is
    // left out: a parent at (0, 40) sized 1200 by 800 gives (0, 0, 1200, 800).
    return QRect(0, 0, g.width(), g.height());
#endif
}

bool BRFullscreenPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(placement());
    return QWidget::eventFilter(watched, event);
}

QSize BRFullscreenPreview::sizeHint() const {
    if (QWidget* parent = parentWidget()) return parent->geometry().size();
    return QWidget::sizeHint();
}

void BRFullscreenPreview::addContentsWidget(QWidget* widget) {
    if (!widget) return;
    widget->setParent(mUi->mFullscreenPreviewContents);
    if (QLayout* layout = mUi->mFullscreenPreviewContents->layout()) layout->addWidget(widget);
}

void BRFullscreenPreview::addToolbarWidget(QWidget* widget) {
    if (!widget) return;
    widget->setParent(mUi->mToolbar);
    if (QLayout* layout = mUi->mToolbar->layout()) layout->addWidget(widget);
}

void BRFullscreenPreview::removeContentsWidget(QWidget* widget) {
    // Leaving the layout does not change ownership: until it is reparented, the widget is still
    // deleted with this window.
    if (QLayout* layout = mUi->mFullscreenPreviewContents->layout()) layout->removeWidget(widget);
}

void BRFullscreenPreview::removeToolbarWidget(QWidget* widget) {
    if (QLayout* layout = mUi->mToolbar->layout()) layout->removeWidget(widget);
}

void BRFullscreenPreview::setToolbarVisible(bool visible) {
    mUi->mToolbar->setVisible(visible);
}

QWidget* BRFullscreenPreview::toolbarArea() const {
    return mUi->mToolbar;
}

QWidget* BRFullscreenPreview::contentsArea() const {
    return mUi->mFullscreenPreviewContents;
}
