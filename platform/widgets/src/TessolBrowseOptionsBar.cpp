#include "vx/widgets/TessolBrowseOptionsBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TessolBrowseOptionsBar::TessolBrowseOptionsBar(QWidget* parent) : TessolToolOptionsBar(parent) {
    setObjectName(QStringLiteral("TessolBrowseOptionsBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(4);

    mLeft = new QToolButton(this);
    mLeft->setObjectName(QStringLiteral("mLeftButton"));
    mLeft->setArrowType(Qt::LeftArrow);
    mLeft->setAutoRaise(true);
    mLeft->setToolTip(tr("Back"));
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
    // crumbs are cut, never the item count or the search field (unless the
    // last crumb is to stay readable: setEnsureAtLeastOneTabVisible).
    mTrail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
    mTrail->setSizePolicy(on ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Preferred);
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

void TessolBrowseOptionsBar::setBreadcrumbs(const QList<Breadcrumb>& crumbs) {
    mCrumbs = crumbs;
    mAppendedText.clear();
    rebuildTrail();
}

void TessolBrowseOptionsBar::reset() {
    setBreadcrumbs({});
}

void TessolBrowseOptionsBar::addBreadcrumb(const QString& text, const VXExploreKey& key) {
    mCrumbs.append({text, key});
    rebuildTrail();
}

void TessolBrowseOptionsBar::back() {
    if (mCrumbs.isEmpty()) return;
    mCrumbs.removeLast();
    rebuildTrail();
}

void TessolBrowseOptionsBar::appendText(const QString& text) {
    mAppendedText = text;
    rebuildTrail();
}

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
            w->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < mCrumbs.size(); ++i) {
        if (i > 0) {
            auto* sep = new QLabel(QStringLiteral("\u203a"), mTrail);
            mTrailLayout->addWidget(sep);
        }
        auto* button = new QToolButton(mTrail);
        button->setAutoRaise(true);
        button->setText(mCrumbs.at(i).first);
        button->setObjectName(QStringLiteral("mBreadcrumb%1").arg(i));
        // Earlier crumbs may shrink to nothing; the last keeps its width.
        if (mKeepLastCrumb)
            button->setSizePolicy(i + 1 < mCrumbs.size() ? QSizePolicy::Ignored : QSizePolicy::Minimum,
                                  QSizePolicy::Fixed);
        connect(button, &QToolButton::clicked, this, [this, i] { clickBreadcrumb(i); });
        mTrailLayout->addWidget(button);
    }
    if (!mAppendedText.isEmpty()) {
        if (!mCrumbs.isEmpty()) mTrailLayout->addWidget(new QLabel(QStringLiteral("\u203a"), mTrail));
        auto* text = new QLabel(mAppendedText, mTrail);
        text->setObjectName(QStringLiteral("mAppendedText"));
        mTrailLayout->addWidget(text);
    }
    mTrailLayout->addStretch(1);
}

#include "vx/widgets/moc_TessolBrowseOptionsBar.cpp"
