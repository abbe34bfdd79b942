#include "vx/widgets/TessolContainers.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// A value control (combo box, spin box, slider) inside a scrolling pane
// takes the wheel only once it has the focus: a user scrolling the pane
// with the pointer passing over one scrolls on instead of changing its
// value. A click or Tab gives it the focus (it never takes it from the
// wheel) and then it turns as before. One filter on the application serves
// every TessolScrollArea.
class TessolValueWheelFilter : public QObject {
public:
    static void ensureInstalled() {
        static QPointer<TessolValueWheelFilter> filter;
        if (filter || !qApp) return;
        filter = new TessolValueWheelFilter(qApp);
        qApp->installEventFilter(filter);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Wheel && type != QEvent::Polish) || !watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        auto* widget = static_cast<QWidget*>(watched);
        if (!isValueControl(widget)) return QObject::eventFilter(watched, event);
        TessolScrollArea* area = scrollingAncestor(widget);
        if (!area) return QObject::eventFilter(watched, event);
        if (type == QEvent::Polish) {
            // No focus from the wheel (Qt gives it before any filter runs).
            if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
            return QObject::eventFilter(watched, event);
        }
        const auto* box = qobject_cast<QComboBox*>(widget);
        if (widget->hasFocus() || (box && box->view() && box->view()->isVisible()))
            return QObject::eventFilter(watched, event);
        if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
        QScrollBar* bar = static_cast<QWheelEvent*>(event)->angleDelta().y() == 0 &&
                                  area->horizontalScrollBar()->isVisible()
                              ? area->horizontalScrollBar()
                              : area->verticalScrollBar();
        QCoreApplication::sendEvent(bar, event);
        return true;
    }

private:
    using QObject::QObject;

    static bool isValueControl(QWidget* widget) {
        return qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
               (qobject_cast<QAbstractSlider*>(widget) && !qobject_cast<QScrollBar*>(widget));
    }

    // The nearest pane scroll area holding the widget inside its page.
    static TessolScrollArea* scrollingAncestor(QWidget* widget) {
        for (QWidget* w = widget->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
            if (auto* area = qobject_cast<TessolScrollArea*>(w)) return area;
        return nullptr;
    }
};

} // namespace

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

TessolScrollArea::TessolScrollArea(QWidget* parent) : QScrollArea(parent) {
    TessolValueWheelFilter::ensureInstalled();
    // A click on what in the panes takes no focus (a group button, a label,
    // the space between) gives the focus to the first widget around it that
    // takes it from a click: a scroll area by default. The panes' area would
    // then hold the keyboard and swallow the arrow keys meant for the grid
    // or the photo. The wheel scrolls it without the focus; its controls
    // still take the focus themselves.
    setFocusPolicy(Qt::NoFocus);
}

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
