#pragma once
// The navigator's quick-tag widgets: a row of five stars for the rating and
// a like / dislike pair for the like state. A click is the user's change and
// is signalled; setting a value from the photo shown signals nothing.
//
// GUI thread only.

#include <QWidget>

#include <cstdint>

#include "vx/widgets/browser/BItemMetadataParams.h"

class QToolButton;

class TessolRatingWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int32_t kMaxRating = 5;

    explicit TessolRatingWidget(QWidget* parent = nullptr);
    int32_t rating() const { return mRating; }
    // Shows 0 ... 5 stars (clamped); signals nothing.
    void setRating(int32_t rating);
    // The star buttons, 1 ... 5 (tests click them).
    QToolButton* starButton(int32_t stars) const;

signals:
    // A click on star n gives n; a click on the highest lit star clears the
    // rating (0).
    void ratingChanged(int rating);

private:
    void starClicked(int32_t stars);
    void showRating();

    int32_t mRating = 0;
    QToolButton* mStars[kMaxRating] = {};
};

class TessolLikeDislikeWidget : public QWidget {
    Q_OBJECT
public:
    explicit TessolLikeDislikeWidget(QWidget* parent = nullptr);
    BrowserItemUserFlag state() const { return mState; }
    // Shows the state; signals nothing.
    void setState(BrowserItemUserFlag state);
    QToolButton* likeButton() const { return mLike; }
    QToolButton* dislikeButton() const { return mDislike; }

signals:
    // Like or dislike toggles that state on, or off again (neither).
    void likeDislikeStateChanged(BrowserItemUserFlag state);

private:
    void choose(BrowserItemUserFlag state);
    void showState();

    BrowserItemUserFlag mState = kBrowserItemUserFlagNone;
    QToolButton* mLike = nullptr;
    QToolButton* mDislike = nullptr;
};
