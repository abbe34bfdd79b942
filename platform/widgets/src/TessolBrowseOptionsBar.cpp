/*
 * Lays out a bar with back and forward buttons, a breadcrumb trail, a copy button, an item count
 * and a search field. Clicks on the buttons and crumbs are passed on as signals; the trail itself
 * changes when the owner calls methods such as setBreadcrumbs() or back(). Those end in
 * rebuildTrail(), which recreates the trail's widgets from mCrumbs and mAppendedText and then
 * calls fitTrail() to shorten them to the width at hand. fitTrail() recognises the widgets by the
 * object names rebuildTrail() gives them, so the two must be changed together.
 */
#include "vx/widgets/TessolBrowseOptionsBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <vector>

TessolBrowseOptionsBar::TessolBrowseOptionsBar(QWidget* parent) : TessolToolOptionsBar(parent) {
    setObjectName(QStringLiteral("TessolBrowseOptionsBar"));
    setOverflowEnabled(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(4);

    mLeft = new QToolButton(this);
    mLeft->setObjectName(QStringLiteral("mLeftButton"));
    mLeft->setArrowType(Qt::LeftArrow);
    mLeft->setAutoRaise(true);
    mLeft->setToolTip(tr("Back"));
    // Both arrows start disabled and wait for setNavigationButtonsEnabled().
    mLeft->setEnabled(false);
    mRight = new QToolButton(this);
    mRight->setObjectName(QStringLiteral("mRightButton"));
    mRight->setArrowType(Qt::RightArrow);
    mRight->setAutoRaise(true);
    mRight->setToolTip(tr("Forward"));
    mRight->setEnabled(false);
    connect(mLeft, &QToolButton::clicked, this, &TessolBrowseOptionsBar::leftButtonClicked);
    connect(mRight, &QToolButton::clicked, this, &TessolBrowseOptionsBar::rightButtonClicked);
    layout->addWidget(mLeft);
    layout->addWidget(mRight);

    mTrail = new QWidget(this);
    mTrail->setObjectName(QStringLiteral("mBreadcrumbs"));
    mTrailLayout = new QHBoxLayout(mTrail);
    mTrailLayout->setContentsMargins(0, 0, 0, 0);
    mTrailLayout->setSpacing(2);
    // The trail takes the room the others leave: in a narrow window its
    // crumbs are elided to fit it (fitTrail), never drawn over the item
    // count or the search field.
    mTrail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Lets eventFilter() see the trail's own resizes, which are what call for a new fit.
    mTrail->installEventFilter(this);
    layout->addWidget(mTrail, 1);

    mCopyToCatalog = new QPushButton(tr("Copy to Catalog"), this);
    mCopyToCatalog->setObjectName(QStringLiteral("mCopyToCatalogButton"));
    mCopyToCatalog->setVisible(false);
    connect(mCopyToCatalog, &QPushButton::clicked, this, &TessolBrowseOptionsBar::copyToCatalogClicked);
    layout->addWidget(mCopyToCatalog);

    mItemCount = new QLabel(this);
    mItemCount->setObjectName(QStringLiteral("mNumberOfItems"));
    mItemCount->setVisible(false);
    mItemCount->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    layout->addWidget(mItemCount);

    mSearch = new QLineEdit(this);
    mSearch->setObjectName(QStringLiteral("mSearchEdit"));
    mSearch->setPlaceholderText(tr("Search"));
    mSearch->setClearButtonEnabled(true);
    mSearch->setMaximumWidth(220);
    mSearch->setMinimumWidth(100);
    mSearch->setVisible(false);
    connect(mSearch, &QLineEdit::textChanged, this, &TessolBrowseOptionsBar::searchTextChanged);
    layout->addWidget(mSearch);
}

TessolBrowseOptionsBar::~TessolBrowseOptionsBar() = default;

void TessolBrowseOptionsBar::setSearchEditVisible(bool visible) {
    mSearch->setVisible(visible);
}
// isHidden() reflects what setSearchEditVisible() asked for. isVisible() would also be false while
// the bar or its window is not on screen.
bool TessolBrowseOptionsBar::isSearchEditVisible() const {
    return !mSearch->isHidden();
}
QString TessolBrowseOptionsBar::searchText() const {
    return mSearch->text();
}
void TessolBrowseOptionsBar::setCopyToCatalogVisible(bool visible) {
    mCopyToCatalog->setVisible(visible);
}
bool TessolBrowseOptionsBar::isCopyToCatalogVisible() const {
    return !mCopyToCatalog->isHidden();
}

// An empty text hides the label, so it takes no room in the bar.
void TessolBrowseOptionsBar::setNumberOfItemsText(const QString& text) {
    mItemCount->setText(text);
    mItemCount->setVisible(!text.isEmpty());
}
QString TessolBrowseOptionsBar::numberOfItemsText() const {
    return mItemCount->text();
}

void TessolBrowseOptionsBar::setEnsureAtLeastOneTabVisible(bool on) {
    if (on == mKeepLastCrumb) return;
    mKeepLastCrumb = on;
    rebuildTrail();
}

void TessolBrowseOptionsBar::setNavigationButtonsEnabled(bool left, bool right) {
    mLeft->setEnabled(left);
    mRight->setEnabled(right);
}
bool TessolBrowseOptionsBar::isLeftButtonEnabled() const {
    return mLeft->isEnabled();
}
bool TessolBrowseOptionsBar::isRightButtonEnabled() const {
    return mRight->isEnabled();
}

// The appended text belongs to the old trail and goes with it. reset() counts on this to clear
// both.
void TessolBrowseOptionsBar::setBreadcrumbs(const QList<Breadcrumb>& crumbs) {
    mCrumbs = crumbs;
    mAppendedText.clear();
    rebuildTrail();
}

void TessolBrowseOptionsBar::reset() {
    setBreadcrumbs({});
}

// An appended text survives this call and moves behind the new crumb.
void TessolBrowseOptionsBar::addBreadcrumb(const QString& text, const VXExploreKey& key) {
    mCrumbs.append({text, key});
    rebuildTrail();
}

// Drops the last crumb without sending a signal; on an empty trail it does nothing.
void TessolBrowseOptionsBar::back() {
    if (mCrumbs.isEmpty()) return;
    mCrumbs.removeLast();
    rebuildTrail();
}

// Replaces any earlier appended text instead of adding to it; an empty string removes it.
void TessolBrowseOptionsBar::appendText(const QString& text) {
    mAppendedText = text;
    rebuildTrail();
}

// The crumb buttons come through here too, so a click and a call from code send the same signal.
// An index outside the trail returns false.
bool TessolBrowseOptionsBar::clickBreadcrumb(int index) {
    if (index < 0 || index >= mCrumbs.size()) return false;
    emit breadcrumbClicked(mCrumbs.at(index).second);
    return true;
}

void TessolBrowseOptionsBar::rebuildTrail() {
    // The old crumbs go out of sight at once: their deletion waits for the
    // event loop, and under a dialog's own loop (the first-run page) they
    // stayed drawn beneath the new ones.
    while (QLayoutItem* item = mTrailLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deleted later because the rebuild may have been set off by a click on this very
            // button, whose handler is still running.
            w->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting that does not delete its widget; the
        // two are disposed of separately.
        delete item;
    }
    for (int i = 0; i < mCrumbs.size(); ++i) {
        if (i > 0) {
            // Separators get no object name, which is how fitTrail() tells them from crumbs and
            // the appended text.
            auto* sep = new QLabel(QStringLiteral("\u203a"), mTrail);
            mTrailLayout->addWidget(sep);
        }
        auto* button = new QToolButton(mTrail);
        button->setAutoRaise(true);
        button->setText(mCrumbs.at(i).first);
        // The prefix "mBreadcrumb" is 11 characters long, and fitTrail() reads the index from
        // position 11 on.
        button->setObjectName(QStringLiteral("mBreadcrumb%1").arg(i));
        // A fixed size makes the button as wide as its text needs, so fitTrail() controls the
        // width by choosing the text.
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Capturing the index is enough: the buttons are recreated whenever mCrumbs changes, so
        // the number stays in step with the list.
        connect(button, &QToolButton::clicked, this, [this, i] { clickBreadcrumb(i); });
        mTrailLayout->addWidget(button);
    }
    if (!mAppendedText.isEmpty()) {
        if (!mCrumbs.isEmpty()) mTrailLayout->addWidget(new QLabel(QStringLiteral("\u203a"), mTrail));
        auto* text = new QLabel(mAppendedText, mTrail);
        text->setObjectName(QStringLiteral("mAppendedText"));
        text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        mTrailLayout->addWidget(text);
    }
    // Takes up the spare width, keeping the crumbs together at the left.
    mTrailLayout->addStretch(1);
    fitTrail();
}

// Only watches the resize; the event is still handed on to the base class.
bool TessolBrowseOptionsBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mTrail && event->type() == QEvent::Resize) fitTrail();
    return TessolToolOptionsBar::eventFilter(watched, event);
}

// Works out the full width of each part, takes the excess away in stages, then sets texts,
// tooltips and visibility in one pass. It starts from the full texts each time, so a widened
// window brings shortened or hidden crumbs back.
void TessolBrowseOptionsBar::fitTrail() {
    // The parts of the trail in order: crumbs and the appended text (each
    // with its full text) and the separators before them.
    struct Part {
        QWidget* widget = nullptr;
        // The separator in front of this part, null for the first one.
        QLabel* separator = nullptr;
        QString full;
        int padding = 0; // the widget's width beyond its text
        int width = 0;   // the width given
    };
    std::vector<Part> parts;
    QLabel* separator = nullptr;
    for (int i = 0; i < mTrailLayout->count(); ++i) {
        QWidget* w = mTrailLayout->itemAt(i)->widget();
        // The closing stretch has no widget and is skipped.
        if (!w) continue;
        auto* label = qobject_cast<QLabel*>(w);
        const bool crumb = w->objectName().startsWith(QLatin1String("mBreadcrumb"));
        if (!crumb && w->objectName() != QLatin1String("mAppendedText")) {
            // Kept until the next crumb or text in the layout claims it.
            separator = label;
            continue;
        }
        Part part;
        part.widget = w;
        part.separator = separator;
        separator = nullptr;
        const int index = w->objectName().mid(11).toInt();
        part.full = crumb ? mCrumbs.value(index).first : mAppendedText;
        const QString shown = crumb ? static_cast<QToolButton*>(w)->text() : label->text();
        // Measured against the text shown now, which may already be elided, so the padding comes
        // out right whatever the last fit did.
        part.padding = std::max(0, w->sizeHint().width() - w->fontMetrics().horizontalAdvance(shown));
        part.width = part.padding + w->fontMetrics().horizontalAdvance(part.full);
        parts.push_back(part);
    }
    if (parts.empty()) return;
    const int spacing = std::max(0, mTrailLayout->spacing());
    int needed = 0;
    for (const Part& p : parts) {
        needed += p.width + spacing;
        if (p.separator) needed += p.separator->sizeHint().width() + spacing;
    }
    // Too long: the earlier crumbs give way first (down to an ellipsis,
    // then out of sight, the root first), then the last part is elided in
    // its middle.
    int excess = needed - mTrail->width();

    std::vector<bool> hidden(parts.size(), false);
    const QString ellipsis = QStringLiteral("\u2026");
    // The last part is left out, since it names the current place. Example: three crumbs 60 wide
    // with padding 10, ellipsis 10, separators 5 and spacing 2 need 3 * 62 + 2 * 7 = 200. In a
    // trail of 120 the excess is 80; the first two shrink to 20 each, giving 40 apiece, and the
    // last keeps its full text.
    for (size_t i = 0; excess > 0 && i + 1 < parts.size(); ++i) {
        Part& p = parts[i];
        const int least = p.padding + p.widget->fontMetrics().horizontalAdvance(ellipsis);
        const int give = std::min(excess, std::max(0, p.width - least));
        p.width -= give;
        excess -= give;
    }
    // Same crumbs in a trail of 100: the excess is 100 and shrinking leaves 20. Hiding the root
    // frees 20 + 2 for itself and 5 + 2 for its separator, so the excess falls to -9 and the
    // second crumb stays as an ellipsis.
    for (size_t i = 0; excess > 0 && i + 1 < parts.size(); ++i) {
        hidden[i] = true;
        excess -= parts[i].width + spacing;
        // The separator after a hidden crumb goes with it.
        if (QLabel* after = parts[i + 1].separator) excess -= after->sizeHint().width() + spacing;
    }
    // Never goes below the padding, so the room left for text cannot become negative.
    if (excess > 0) parts.back().width = std::max(parts.back().padding, parts.back().width - excess);
    for (size_t i = 0; i < parts.size(); ++i) {
        Part& p = parts[i];
        const QFontMetrics metrics = p.widget->fontMetrics();
        const int room = std::max(0, p.width - p.padding);
        const QString text = room >= metrics.horizontalAdvance(p.full)
                                 ? p.full
                                 : metrics.elidedText(p.full, Qt::ElideMiddle, room);
        if (auto* button = qobject_cast<QToolButton*>(p.widget))
            button->setText(text);
        else
            static_cast<QLabel*>(p.widget)->setText(text);
        // A shortened part offers its full text as a tooltip; one shown in full gets none.
        p.widget->setToolTip(text == p.full ? QString() : p.full);
        p.widget->setVisible(!hidden[i]);
        // The separator behind a hidden crumb goes too, so the trail does not begin with a stray
        // mark.
        if (i + 1 < parts.size() && parts[i + 1].separator) parts[i + 1].separator->setVisible(!hidden[i]);
    }
}

#include "vx/widgets/moc_TessolBrowseOptionsBar.cpp"
