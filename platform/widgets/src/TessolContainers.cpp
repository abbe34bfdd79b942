#include "vx/widgets/TessolContainers.h"

TessolDrawer::TessolDrawer(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
}

TessolStackedWidget::TessolStackedWidget(QWidget* parent) : QStackedWidget(parent) {
    connect(this, &QStackedWidget::currentChanged, this, [this] {
        if (mAdjust) updateGeometry();
    });
}

void TessolStackedWidget::setAdjustsSizeToCurrentPage(bool on) {
    mAdjust = on;
    updateGeometry();
}

QSize TessolStackedWidget::sizeHint() const {
    if (mAdjust && currentWidget()) return currentWidget()->sizeHint();
    return QStackedWidget::sizeHint();
}

QSize TessolStackedWidget::minimumSizeHint() const {
    if (mAdjust && currentWidget()) return currentWidget()->minimumSizeHint();
    return QStackedWidget::minimumSizeHint();
}

TessolScrollArea::TessolScrollArea(QWidget* parent) : QScrollArea(parent) {}

VXSplitter::VXSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {}

TessolHSplitter::TessolHSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {}

int TessolHSplitter::receiverIndex(int except) const {
    int best = -1;
    int bestStretch = -1;
    for (int i = 0; i < count(); ++i) {
        if (i == except) continue;
        const QSizePolicy sp = widget(i)->sizePolicy();
        const int stretch = sp.horizontalStretch();
        if (stretch > bestStretch) {
            best = i;
            bestStretch = stretch;
        }
    }
    return best;
}

void TessolHSplitter::collapseWidget(QWidget* w) {
    const int index = indexOf(w);
    if (index < 0) return;
    QList<int> s = sizes();
    if (s[index] == 0) return;
    mRemembered[w] = s[index];
    const int to = receiverIndex(index);
    if (to >= 0) s[to] += s[index];
    s[index] = 0;
    setSizes(s);
}

void TessolHSplitter::expandWidget(QWidget* w) {
    const int index = indexOf(w);
    if (index < 0) return;
    QList<int> s = sizes();
    if (s[index] > 0) return;
    int want = mRemembered.value(w, 0);
    if (want <= 0) want = qMax(w->minimumWidth(), w->sizeHint().width());
    const int from = receiverIndex(index);
    // The middle widget gives the room; the splitter keeps every widget at
    // its minimum when the window is too small for all of them.
    if (from >= 0) s[from] = qMax(0, s[from] - want);
    s[index] = want;
    setSizes(s);
}

bool TessolHSplitter::isWidgetCollapsed(QWidget* w) const {
    const int index = indexOf(w);
    return index >= 0 && sizes().value(index) == 0;
}

#include "vx/widgets/moc_TessolContainers.cpp"
