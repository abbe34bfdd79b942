/*
 * Provides two small button rows for tagging an item, one for a star rating and one for like or
 * dislike. Each widget holds its value in one member and derives the buttons' checked states from
 * it. A click updates the value, redraws the buttons and then emits the change signal; the setters
 * do the first two steps without emitting, so showing a stored value does not report it as a
 * user's change.
 */
#include "vx/widgets/browser/TessolTagWidgets.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

namespace {
QToolButton* makeButton(QWidget* parent, const QString& text, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setAutoRaise(true);
    // The widget decides the checked state; a click only reports.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

TessolRatingWidget::TessolRatingWidget(QWidget* parent) : QWidget(parent) {
    qRegisterMetaType<BrowserItemUserFlag>("BrowserItemUserFlag");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int32_t i = 0; i < kMaxRating; ++i) {
        mStars[i] = makeButton(this, QStringLiteral("\u2605"), QStringLiteral("star%1").arg(i + 1));
        connect(mStars[i], &QToolButton::clicked, this, [this, i] { starClicked(i + 1); });
        layout->addWidget(mStars[i]);
    }
    showRating();
}

void TessolRatingWidget::setRating(int32_t rating) {
    // Ratings out of range are clamped, so -1 shows no stars and a value above kMaxRating shows
    // all of them.
    mRating = std::clamp(rating, 0, kMaxRating);
    showRating();
}

QToolButton* TessolRatingWidget::starButton(int32_t stars) const {
    return stars >= 1 && stars <= kMaxRating ? mStars[stars - 1] : nullptr;
}

void TessolRatingWidget::starClicked(int32_t stars) {
    // Clicking the current rating clears it: at 3, star 3 gives 0, while at 5 the same star gives
    // 3.
    mRating = stars == mRating ? 0 : stars;
    // Qt has already toggled the clicked button by now. Going from 4 to 2, star 2 has just been
    // unchecked and must be checked again, so the states are set afresh from mRating.
    showRating();
    emit ratingChanged(mRating);
}

void TessolRatingWidget::showRating() {
    for (int32_t i = 0; i < kMaxRating; ++i)
        mStars[i]->setChecked(i < mRating);
}

TessolLikeDislikeWidget::TessolLikeDislikeWidget(QWidget* parent) : QWidget(parent) {
    qRegisterMetaType<BrowserItemUserFlag>("BrowserItemUserFlag");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mDislike = makeButton(this, tr("Dislike"), QStringLiteral("dislike"));
    mLike = makeButton(this, tr("Like"), QStringLiteral("like"));
    connect(mDislike, &QToolButton::clicked, this, [this] { choose(kBrowserItemUserFlagDisliked); });
    connect(mLike, &QToolButton::clicked, this, [this] { choose(kBrowserItemUserFlagLiked); });
    layout->addWidget(mDislike);
    layout->addWidget(mLike);
    showState();
}

void TessolLikeDislikeWidget::setState(BrowserItemUserFlag state) {
    mState = state;
    showState();
}

void TessolLikeDislikeWidget::choose(BrowserItemUserFlag state) {
    // Choosing the active state again returns to none; choosing the other one replaces it, so the
    // two cannot both be set.
    mState = mState == state ? kBrowserItemUserFlagNone : state;
    showState();
    emit likeDislikeStateChanged(mState);
}

void TessolLikeDislikeWidget::showState() {
    mLike->setChecked(mState == kBrowserItemUserFlagLiked);
    mDislike->setChecked(mState == kBrowserItemUserFlagDisliked);
}

#include "vx/widgets/browser/moc_TessolTagWidgets.cpp"
