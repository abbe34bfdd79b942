/*
 * Builds a panel that shows one photo's file and camera facts as captioned text lines, with a row
 * for rating, like state and colour label, and a list view for a settings model. The setters write
 * straight into the labels, and the text getters read those labels back, so the labels are the
 * only store for that text. Rating, like state and colour label are normalised into members before
 * they are drawn. Widgets passed in can stand in for the read-outs of the user row. Resizes and
 * layout requests both lead to the code that moves the like control between the first and second
 * row as the width allows.
 */
#include "vx/widgets/TessolInfoNavigator.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QPixmap>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The captions of the lines, in the order of TessolInfoNavigator::Line.
const char* const kCaptions[TessolInfoNavigator::kLineCount] = {
    QT_TRANSLATE_NOOP("TessolInfoNavigator", "Type"),
    QT_TRANSLATE_NOOP("TessolInfoNavigator", "Camera"),
    QT_TRANSLATE_NOOP("TessolInfoNavigator", "Lens"),
    QT_TRANSLATE_NOOP("TessolInfoNavigator", "Captured"),
    QT_TRANSLATE_NOOP("TessolInfoNavigator", "Location"),
    QT_TRANSLATE_NOOP("TessolInfoNavigator", "Status"),
    QT_TRANSLATE_NOOP("TessolInfoNavigator", "ISO"),
    QT_TRANSLATE_NOOP("TessolInfoNavigator", "Shutter"),
    QT_TRANSLATE_NOOP("TessolInfoNavigator", "Aperture"),
    QT_TRANSLATE_NOOP("TessolInfoNavigator", "Exposure"),
    QT_TRANSLATE_NOOP("TessolInfoNavigator", "Dimensions"),
    QT_TRANSLATE_NOOP("TessolInfoNavigator", "Profile"),
    QT_TRANSLATE_NOOP("TessolInfoNavigator", "File Size"),
};

// Indexed by Line just as kCaptions is, so a new line needs an entry at the same position in both
// tables. An entry left out at the end would still compile and leave a null pointer there.
const char* const kObjectNames[TessolInfoNavigator::kLineCount] = {
    "fileType", "camera",   "lens",     "captureDate", "gps",          "status",  "iso",
    "shutter",  "aperture", "exposure", "dimensions",  "colorProfile", "fileSize"};

// The swatch colour of a colour label; invalid for a name without one.
QColor labelSwatch(const QString& label) {
    // Names are compared without regard to case, so "red" and "RED" both give (214, 56, 56). They
    // are matched untranslated, so callers must pass the English name.
    static const struct {
        const char* name;
        QRgb rgb;
    } kLabels[] = {{"Red", qRgb(214, 56, 56)},
                   {"Yellow", qRgb(230, 196, 40)},
                   {"Green", qRgb(72, 170, 72)},
                   {"Blue", qRgb(60, 120, 220)},
                   {"Purple", qRgb(150, 80, 190)}};
    for (const auto& l : kLabels)
        if (label.compare(QLatin1String(l.name), Qt::CaseInsensitive) == 0) return QColor(l.rgb);
    // A default-built QColor is invalid, which setColorLabel takes as "draw no swatch". An empty
    // name ends up here as well.
    return QColor();
}

} // namespace

TessolInfoNavigator::TessolInfoNavigator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TessolInfoNavigator"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    mFileName = new QLabel(this);
    mFileName->setObjectName(QStringLiteral("fileName"));
    QFont bold = mFileName->font();
    bold.setBold(true);
    mFileName->setFont(bold);
    // A long name must not widen the panes column.
    mFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mFileName->setWordWrap(true);
    layout->addWidget(mFileName);

    auto* form = new QFormLayout();
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(2);
    form->setLabelAlignment(Qt::AlignRight);
    // The index ties caption, value and object name together; the setters later address the same
    // labels through the Line constants.
    for (int i = 0; i < kLineCount; ++i) {
        auto* caption = mCaptions[i] = new QLabel(tr(kCaptions[i]), this);
        caption->setEnabled(false); // drawn in the theme's dimmer text colour
        mValues[i] = new QLabel(this);
        mValues[i]->setObjectName(QString::fromLatin1(kObjectNames[i]));
        mValues[i]->setWordWrap(true);
        // Plain text keeps metadata that happens to contain angle brackets from being read as rich
        // text.
        mValues[i]->setTextFormat(Qt::PlainText);
        form->addRow(caption, mValues[i]);
    }
    layout->addLayout(form);

    mUserMetadata = new QWidget(this);
    mUserMetadata->setObjectName(QStringLiteral("userMetadata"));
    auto* rows = new QVBoxLayout(mUserMetadata);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    auto* user = mUserRow = new QHBoxLayout();
    rows->addLayout(user);
    mSecondUserRow = new QHBoxLayout();
    // The stretch stays behind whatever is inserted at index 0, which holds the like control to
    // the left when it moves down here.
    mSecondUserRow->addStretch(1);
    rows->addLayout(mSecondUserRow);
    mRatingLabel = new QLabel(mUserMetadata);
    mRatingLabel->setObjectName(QStringLiteral("rating"));
    mLikeLabel = new QLabel(mUserMetadata);
    mLikeLabel->setObjectName(QStringLiteral("likeDislike"));
    mColorLabel = new QLabel(mUserMetadata);
    mColorLabel->setObjectName(QStringLiteral("colorLabel"));
    user->addWidget(mRatingLabel);
    user->addWidget(mLikeLabel);
    // Tracks the widget that currently stands for the like state, read-out or control, so that
    // placeLikeDislike can move either one.
    mLikeControl = mLikeLabel;
    // Besides pushing the colour label to the right, this stretch marks the place where
    // placeLikeDislike puts the like control back. It must stay the first spacer in the row.
    user->addStretch(1);
    mColorSwatch = new QLabel(mUserMetadata);
    user->addWidget(mColorSwatch);
    user->addWidget(mColorLabel);
    layout->addWidget(mUserMetadata);

    mSettingsView = new QListView(this);
    mSettingsView->setObjectName(QStringLiteral("photoSettings"));
    mSettingsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mSettingsView->setFixedHeight(120);
    mSettingsView->setVisible(false);
    layout->addWidget(mSettingsView);
    layout->addStretch(1);
    showRating();
}

// Resets the texts and the stored rating, like state and label, leaving five outline stars. The
// settings model, the visibility of the user row and any controls placed in it are not touched.
void TessolInfoNavigator::clear() {
    mFileName->clear();
    for (QLabel* value : mValues)
        value->clear();
    // setFileType may have turned this caption into "Duration", which must not carry over to the
    // next file.
    mCaptions[kLineExposure]->setText(tr(kCaptions[kLineExposure]));
    mLabel.clear();
    mRating = 0;
    mLikeDislike = 0;
    mColorLabel->clear();
    mColorSwatch->clear();
    mLikeLabel->clear();
    showRating();
}

void TessolInfoNavigator::setFileName(const QString& name) {
    mFileName->setText(name);
}
void TessolInfoNavigator::setFileType(const QString& type) {
    // The comparison below is exact and case-sensitive: "MOV" switches the caption, "mov" does
    // not. Only the caption changes, so setExposure may be called before or after.
    mValues[kLineFileType]->setText(type);
    // A video's exposure line holds its running time.
    mCaptions[kLineExposure]->setText(type == QLatin1String("MOV") ? tr("Duration")
                                                                   : tr(kCaptions[kLineExposure]));
}
void TessolInfoNavigator::setCameraMakeModel(const QString& text) {
    mValues[kLineCamera]->setText(text);
}
void TessolInfoNavigator::setFocalLengthAndLens(const QString& text) {
    mValues[kLineLens]->setText(text);
}
void TessolInfoNavigator::setCaptureDateTime(const QString& text) {
    mValues[kLineCaptureDate]->setText(text);
}
void TessolInfoNavigator::setCloudStatus(const QString& text) {
    mValues[kLineStatus]->setText(text);
}
void TessolInfoNavigator::setISO(const QString& text) {
    mValues[kLineISO]->setText(text);
}
void TessolInfoNavigator::setShutterSpeed(const QString& text) {
    mValues[kLineShutterSpeed]->setText(text);
}
void TessolInfoNavigator::setAperture(const QString& text) {
    mValues[kLineAperture]->setText(text);
}
void TessolInfoNavigator::setExposure(const QString& text) {
    mValues[kLineExposure]->setText(text);
}
void TessolInfoNavigator::setDimensions(const QString& text) {
    mValues[kLineDimensions]->setText(text);
}
void TessolInfoNavigator::setGPS(const QString& text) {
    mValues[kLineGPS]->setText(text);
}
void TessolInfoNavigator::setColorProfile(const QString& text) {
    mValues[kLineColorProfile]->setText(text);
}
void TessolInfoNavigator::setFileSize(const QString& text) {
    mValues[kLineFileSize]->setText(text);
}

void TessolInfoNavigator::showUserMetadataWidgets(bool show) {
    mUserMetadata->setVisible(show);
}
bool TessolInfoNavigator::userMetadataWidgetsShown() const {
    // isHidden reports the row's own flag. isVisible would also be false whenever the panel itself
    // is not on screen.
    return !mUserMetadata->isHidden();
}

void TessolInfoNavigator::setColorLabel(const QString& label) {
    // "None" in any case counts as no label, so mLabel is empty for both spellings of that state.
    // A name outside the swatch table keeps its text but gets no square.
    const bool none = label.isEmpty() || label.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0;
    mLabel = none ? QString() : label;
    mColorLabel->setText(mLabel);
    const QColor swatch = labelSwatch(mLabel);
    if (swatch.isValid()) {
        QPixmap square(10, 10);
        square.fill(swatch);
        mColorSwatch->setPixmap(square);
    } else {
        mColorSwatch->clear();
    }
}

QColor TessolInfoNavigator::labelColor(const QString& label) {
    return labelSwatch(label);
}

void TessolInfoNavigator::setUserMetadataControls(QWidget* rating, QWidget* likeDislike,
                                                  QWidget* colorLabel) {
    // Each control where its read-out stands; the label's name stays beside
    // the colour control.
    const auto replace = [this](QLabel* readOut, QWidget* control) {
        // A null control leaves that read-out in use, so callers can replace just some of the
        // three.
        if (!control) return;
        control->setParent(mUserMetadata);
        // The like read-out may already have been moved to the second row by a narrow panel, so
        // its row has to be looked up.
        QHBoxLayout* row = mUserRow->indexOf(readOut) >= 0 ? mUserRow : mSecondUserRow;
        row->insertWidget(row->indexOf(readOut), control);
        // The hidden read-out stays in its layout, takes no room there and still receives text
        // from the setters.
        readOut->hide();
        // Changing a widget's parent hides it, so it has to be shown again explicitly.
        control->show();
    };
    replace(mRatingLabel, rating);
    replace(mLikeLabel, likeDislike);
    replace(mColorSwatch, colorLabel);
    // Must come before placeLikeDislike, which would otherwise measure and move the hidden
    // read-out.
    if (likeDislike) mLikeControl = likeDislike;
    placeLikeDislike();
}

void TessolInfoNavigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLikeDislike();
}

bool TessolInfoNavigator::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A control of the user row that changed its words asks for a new
    // layout here, the panel's.
    if (event->type() == QEvent::LayoutRequest) placeLikeDislike();
    return handled;
}

void TessolInfoNavigator::placeLikeDislike() {
    if (!mLikeControl || !mUserRow) return;
    // What the first row needs with the like control in it: its own
    // preferred width (the spacing the style gives included), and the like
    // control's with one more spacing when it is below.
    const bool isBelow = mSecondUserRow->indexOf(mLikeControl) >= 0;
    int needed = mUserRow->sizeHint().width();
    // A hidden control takes no width in either row, so nothing is added for it. For example, a
    // first row of 150, a like control of 60 and a spacing of 6 need 216, the same total as when
    // the control stands in that row, so the answer does not flip after a move.
    if (isBelow && !mLikeControl->isHidden())
        needed += mLikeControl->sizeHint().width() + std::max(0, mUserRow->spacing());
    // The panel's own width, not the row's: the row is laid out after this
    // resize has been handled.
    int available = width();
    // With the margins of 4 on each side, a panel 220 wide leaves 212; a need of 216 then puts the
    // control below.
    if (QLayout* own = layout()) available -= own->contentsMargins().left() + own->contentsMargins().right();
    const bool below = needed > available;
    // Moving the control can itself cause another layout request, and returning when the place is
    // already right ends that cycle.
    if (below == isBelow) return;
    if (below) {
        mUserRow->removeWidget(mLikeControl);
        mSecondUserRow->insertWidget(0, mLikeControl);
    } else {
        mSecondUserRow->removeWidget(mLikeControl);
        // Back beside the stars, before the stretch.
        int at = 0;
        // With the plain read-outs, the rating is at 0 and the stretch at 1, so the like label
        // returns to index 1. Hidden read-outs still count as items, which is why the index is
        // searched for and not fixed.
        for (int i = 0; i < mUserRow->count(); ++i)
            if (mUserRow->itemAt(i)->spacerItem()) {
                at = i;
                break;
            }
        mUserRow->insertWidget(at, mLikeControl);
    }
}

void TessolInfoNavigator::setUserRating(int32_t rating) {
    // Any negative value becomes -1, meaning rejected, and values above 5 become 5: -3 gives -1, 7
    // gives 5.
    mRating = rating < 0 ? -1 : std::min(rating, 5);
    showRating();
}

void TessolInfoNavigator::setLikeDislike(int32_t state) {
    // 2 is liked and 1 is disliked; any other value becomes 0 and shows no text.
    mLikeDislike = state == 1 || state == 2 ? state : 0;
    mLikeLabel->setText(mLikeDislike == 2 ? tr("Liked") : mLikeDislike == 1 ? tr("Disliked") : QString());
}

void TessolInfoNavigator::showRating() {
    if (mRating < 0) {
        mRatingLabel->setText(tr("Rejected"));
        return;
    }
    QString stars;
    // A rating of 3 gives three filled stars and then two outlined ones; 0 gives five outlined.
    for (int i = 1; i <= 5; ++i)
        stars += i <= mRating ? QChar(0x2605) : QChar(0x2606);
    mRatingLabel->setText(stars);
}

void TessolInfoNavigator::setPhotoSettingsModel(QAbstractItemModel* model) {
    QAbstractItemModel* previous = mModel;
    if (model == previous) return;
    // A model without a parent becomes the panel's child and is destroyed with it; one that has a
    // parent stays with that owner.
    if (model && !model->parent()) model->setParent(this);
    mModel = model;
    // The view is switched over before the old model is scheduled for deletion, so it no longer
    // uses that model. A null model just detaches the current one.
    mSettingsView->setModel(model);
    // Only a model the panel took over is the panel's to delete.
    if (previous && previous->parent() == this) previous->deleteLater();
}

QString TessolInfoNavigator::fileName() const {
    return mFileName->text();
}

QString TessolInfoNavigator::lineCaption(Line line) const {
    // A value outside the table, kLineCount included, yields an empty string instead of reading
    // past the array.
    return line >= 0 && line < kLineCount ? mCaptions[line]->text() : QString();
}

QString TessolInfoNavigator::lineText(Line line) const {
    return line >= 0 && line < kLineCount ? mValues[line]->text() : QString();
}

#include "vx/widgets/moc_TessolInfoNavigator.cpp"
