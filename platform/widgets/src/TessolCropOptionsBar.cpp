/*
 * Lays out the crop settings as one row of controls, reports user edits as signals, and moves
 * controls that do not fit into a pop-up behind a More button. TessolCropOptionsBar builds the row
 * and offers setters that change a control without reporting it, so a caller can push state in
 * without getting it back as an edit. TessolToolOptionsBar works only from the row's layout and
 * two dynamic properties, one for pinned controls and one for those hidden for lack of room.
 * Showing or resizing the bar runs fitControls(), which picks what leaves. showOverflow() lends
 * those controls to the pop-up, and the pop-up's Hide event brings them back and starts a new fit.
 */
#include "vx/widgets/TessolCropOptionsBar.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

namespace {

// The angle slider works in tenths of a degree.
constexpr int kAngleSteps = 10;

// The parent owns the button. The object name is set so the button can be found by name, since its
// text may be translated.
QToolButton* textButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(name);
    return button;
}

} // namespace

// Ranges and list entries are set before the matching connect calls, so the first value changes
// (the resolution box going from 0 up to its minimum of 1, a unit list selecting its first entry)
// are not reported as edits.
TessolCropOptionsBar::TessolCropOptionsBar(QWidget* parent) : TessolToolOptionsBar(parent) {
    setObjectName(QStringLiteral("TessolCropOptionsBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);

    mPresetButton = textButton(tr("Freeform"), QStringLiteral("mPresetButton"), this);
    mPresetButton->setPopupMode(QToolButton::InstantPopup);
    mMenu = new QMenu(mPresetButton);
    mPresetButton->setMenu(mMenu);
    // A pick in a category submenu arrives here too, because QMenu also emits triggered on the
    // menu that opened the submenu. Actions without data are labels only: they change nothing and
    // emit nothing.
    connect(mMenu, &QMenu::triggered, this, [this](QAction* action) {
        if (!action->data().isValid()) return;
        // The text changes before the signal goes out, so a slot that calls currentPreset()
        // already reads the new preset.
        mPresetButton->setText(action->text());
        emit presetChangedSignal(action);
    });

    mWidth = new QDoubleSpinBox(this);
    mHeight = new QDoubleSpinBox(this);
    for (QDoubleSpinBox* box : {mWidth, mHeight}) {
        box->setRange(0, 1000000);
        box->setDecimals(2);
        // Without keyboard tracking a typed number is reported once, on Enter or when the focus
        // leaves. With it, typing 250 would report 2, 25 and 250 in turn.
        box->setKeyboardTracking(false);
    }
    mWidth->setObjectName(QStringLiteral("mWidth"));
    mHeight->setObjectName(QStringLiteral("mHeight"));
    connect(mWidth, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &TessolCropOptionsBar::widthChangedSignal);
    connect(mHeight, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &TessolCropOptionsBar::heightChangedSignal);
    mFlip = textButton(QStringLiteral("\u21c4"), QStringLiteral("mFlip"), this);
    connect(mFlip, &QToolButton::clicked, this, &TessolCropOptionsBar::flipWidthHeightClickedSignal);

    mUnits = new QComboBox(this);
    mUnits->setObjectName(QStringLiteral("mUnits"));
    mUnits->addItems({tr("pixels"), tr("inches"), tr("cm"), tr("mm"), tr("percent")});
    connect(mUnits, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TessolCropOptionsBar::dimensionUnitsChangedSignal);

    mResolution = new QSpinBox(this);
    mResolution->setObjectName(QStringLiteral("mResolution"));
    mResolution->setRange(1, 100000);
    mResolution->setKeyboardTracking(false);
    connect(mResolution, qOverload<int>(&QSpinBox::valueChanged), this,
            &TessolCropOptionsBar::resolutionChangedSignal);
    mResolutionUnits = new QComboBox(this);
    mResolutionUnits->setObjectName(QStringLiteral("mResolutionUnits"));
    mResolutionUnits->addItems({tr("pixels/inch"), tr("pixels/cm")});
    connect(mResolutionUnits, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TessolCropOptionsBar::resolutionUnitsChangedSignal);

    mLevel = textButton(tr("Level"), QStringLiteral("mLevel"), this);
    mLevel->setCheckable(true);
    connect(mLevel, &QToolButton::clicked, this, &TessolCropOptionsBar::levelClickedSignal);

    mAngle = new QSlider(Qt::Horizontal, this);
    mAngle->setObjectName(QStringLiteral("mAngle"));
    // The slider holds whole tenths from -450 to 450, so 123 means 12.3 degrees.
    mAngle->setRange(-45 * kAngleSteps, 45 * kAngleSteps);
    mAngle->setMinimumWidth(120);
    // The field beside the slider shows the angle in degrees and takes a
    // typed one (a horizon measured elsewhere, an exact quarter of a degree
    // the slider's pixels cannot reach).
    mAngleField = new QDoubleSpinBox(this);
    mAngleField->setObjectName(QStringLiteral("mAngleField"));
    mAngleField->setRange(-45, 45);
    mAngleField->setDecimals(1);
    mAngleField->setSingleStep(0.1);
    mAngleField->setSuffix(QStringLiteral("\u00b0"));
    mAngleField->setKeyboardTracking(false);
    mAngleField->setToolTip(tr("Straighten angle"));
    // The field's signals are blocked because its valueChanged handler writes to the slider and
    // emits both angle signals. Unblocked, one slider step would be reported twice.
    auto showInField = [this](int v) {
        const QSignalBlocker block(mAngleField);
        mAngleField->setValue(double(v) / kAngleSteps);
    };
    // During a drag the moves are reported only as angleChangingSignal. The closing
    // angleChangedSignal comes once, from sliderReleased below.
    connect(mAngle, &QSlider::sliderMoved, this, [this, showInField](int v) {
        showInField(v);
        emit angleChangingSignal(double(v) / kAngleSteps);
    });
    connect(mAngle, &QSlider::sliderReleased, this,
            [this] { emit angleChangedSignal(double(mAngle->value()) / kAngleSteps); });
    // Arrow and page keys, the wheel and a click on the track move the
    // value without a drag: each such step is a whole change of its own.
    connect(mAngle, &QSlider::valueChanged, this, [this, showInField](int v) {
        showInField(v);
        // While dragging, valueChanged fires along with sliderMoved. Stopping here keeps a move
        // from being reported twice and from counting as a finished change.
        if (mAngle->isSliderDown()) return;
        emit angleChangingSignal(double(v) / kAngleSteps);
        emit angleChangedSignal(double(v) / kAngleSteps);
    });
    // A typed angle is a whole change: the slider follows it silently.
    connect(mAngleField, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this](double degrees) {
        {
            // The block ends with this inner scope, before the signals go out. It keeps the
            // slider's own handler from emitting the same pair, and angleValue(), which reads the
            // slider, is already up to date for the slots.
            const QSignalBlocker block(mAngle);
            mAngle->setValue(int(std::lround(degrees * kAngleSteps)));
        }
        emit angleChangingSignal(degrees);
        emit angleChangedSignal(degrees);
    });

    mRotateCCW = textButton(QStringLiteral("\u21b6"), QStringLiteral("mRotateCCW"), this);
    mRotateCW = textButton(QStringLiteral("\u21b7"), QStringLiteral("mRotateCW"), this);
    connect(mRotateCW, &QToolButton::clicked, this, &TessolCropOptionsBar::rotateDocumentCWClickedSignal);
    connect(mRotateCCW, &QToolButton::clicked, this, &TessolCropOptionsBar::rotateDocumentCCWClickedSignal);
    mCancel = textButton(tr("Cancel"), QStringLiteral("mCancel"), this);
    mApply = textButton(tr("Apply"), QStringLiteral("mApply"), this);
    connect(mCancel, &QToolButton::clicked, this, &TessolCropOptionsBar::cancelClickedSignal);
    connect(mApply, &QToolButton::clicked, this, &TessolCropOptionsBar::applyClickedSignal);
    // Apply and Cancel finish the crop: they stay on the bar while anything
    // else can make room for them.
    for (QToolButton* finish : {mCancel, mApply})
        finish->setProperty(kPinnedProperty, true);

    // The order of the row also decides what gives way first. Controls that are not pinned leave
    // from the right, so mRotateCW goes first and mPresetButton last; then mCancel goes, and
    // mApply stays. Moving a widget here changes that order.
    row->addWidget(mPresetButton);
    row->addWidget(new QLabel(tr("W"), this));
    row->addWidget(mWidth);
    row->addWidget(mFlip);
    row->addWidget(new QLabel(tr("H"), this));
    row->addWidget(mHeight);
    row->addWidget(mUnits);
    row->addWidget(mResolution);
    row->addWidget(mResolutionUnits);
    row->addWidget(mLevel);
    row->addWidget(mAngle);
    row->addWidget(mAngleField);
    row->addWidget(mRotateCCW);
    row->addWidget(mRotateCW);
    row->addStretch(1);
    row->addWidget(mCancel);
    row->addWidget(mApply);
    setTabFocusList({mWidth, mHeight, mUnits, mResolution, mResolutionUnits, mAngleField});
}

// Clearing deletes the actions the menu owns, so pointers returned earlier by addPreset() must not
// be used afterwards. The button keeps its text, and currentPreset() still returns the old label.
void TessolCropOptionsBar::clearPresetCombo() {
    mMenu->clear();
}

// The menu owns the returned action. The data must be a valid QVariant, or picking the preset does
// nothing.
QAction* TessolCropOptionsBar::addPreset(const QString& label, const QVariant& data) {
    QAction* action = mMenu->addAction(label);
    action->setData(data);
    return action;
}

void TessolCropOptionsBar::addSeparator() {
    mMenu->addSeparator();
}

// Labels and data are paired by index. With three labels and two data values, the third entry is
// listed but carries an invalid QVariant, so the triggered handler ignores it.
void TessolCropOptionsBar::addPresetCategory(const QString& label, const QStringList& labels,
                                             const QList<QVariant>& data) {
    QMenu* sub = mMenu->addMenu(label);
    for (int i = 0; i < labels.size(); ++i)
        sub->addAction(labels[i])->setData(i < data.size() ? data[i] : QVariant());
}

// Only the button's text changes. The label is not looked up in the menu, so it may be one that no
// preset has.
void TessolCropOptionsBar::setCurrentPresetAndBlockSignals(const QString& label) {
    mPresetButton->setText(label);
}

QString TessolCropOptionsBar::currentPreset() const {
    return mPresetButton->text();
}

// The box limits the value to 0 through 1000000 and rounds it to two decimals, so widthValue() can
// differ from what was passed: 12.346 reads back as 12.35.
void TessolCropOptionsBar::setWidthAndBlockSignals(double value) {
    const QSignalBlocker block(mWidth);
    mWidth->setValue(value);
}

void TessolCropOptionsBar::setHeightAndBlockSignals(double value) {
    const QSignalBlocker block(mHeight);
    mHeight->setValue(value);
}

// The position follows the order of the entries added in the constructor, from 0 for pixels to 4
// for percent; unitsPosition() returns the same numbers.
void TessolCropOptionsBar::setUnitsAndBlockSignals(int position) {
    const QSignalBlocker block(mUnits);
    mUnits->setCurrentIndex(position);
}

// The box keeps the value within 1 to 100000, so passing 0 leaves 1.
void TessolCropOptionsBar::setResolutionAndBlockSignals(int value) {
    const QSignalBlocker block(mResolution);
    mResolution->setValue(value);
}

void TessolCropOptionsBar::setResolutionUnitsAndBlockSignals(int position) {
    const QSignalBlocker block(mResolutionUnits);
    mResolutionUnits->setCurrentIndex(position);
}

// NaN and infinity have no defined rounding to an integer and become 0. The field is filled from
// the slider rather than from the argument, so both show the limited value: 60 degrees becomes 600
// steps, the slider stops at 450 and the field shows 45.0.
void TessolCropOptionsBar::setAngleAndBlockSignals(double degrees) {
    const QSignalBlocker block(mAngle);
    mAngle->setValue(std::isfinite(degrees) ? int(std::lround(degrees * kAngleSteps)) : 0);
    const QSignalBlocker blockField(mAngleField);
    mAngleField->setValue(double(mAngle->value()) / kAngleSteps);
}

// setChecked() does not emit clicked, so levelClickedSignal stays silent in any case; the block
// also holds back toggled.
void TessolCropOptionsBar::setLevelAndBlockSignals(bool on) {
    const QSignalBlocker block(mLevel);
    mLevel->setChecked(on);
}

bool TessolCropOptionsBar::isLevelChecked() const {
    return mLevel->isChecked();
}

double TessolCropOptionsBar::widthValue() const {
    return mWidth->value();
}
double TessolCropOptionsBar::heightValue() const {
    return mHeight->value();
}
int TessolCropOptionsBar::unitsPosition() const {
    return mUnits->currentIndex();
}
int TessolCropOptionsBar::resolutionValue() const {
    return mResolution->value();
}
int TessolCropOptionsBar::resolutionUnitsPosition() const {
    return mResolutionUnits->currentIndex();
}
double TessolCropOptionsBar::angleValue() const {
    return double(mAngle->value()) / kAngleSteps;
}

// A control hidden here without the overflow mark is skipped by controls(), so fitControls() does
// not bring it back by itself.
void TessolCropOptionsBar::setResolutionVisible(bool on) {
    mResolution->setVisible(on);
    mResolutionUnits->setVisible(on);
}

void TessolCropOptionsBar::setDimensionUnitsVisible(bool on) {
    mUnits->setVisible(on);
}

void TessolCropOptionsBar::enableWidthHeight(bool on) {
    mWidth->setEnabled(on);
    mHeight->setEnabled(on);
}

// The second button is mCancel. Both are switched together, which is why applyResetEnabled() can
// ask mApply alone.
void TessolCropOptionsBar::enableApplyReset(bool on) {
    mApply->setEnabled(on);
    mCancel->setEnabled(on);
}

void TessolCropOptionsBar::enableDimensionUnits(bool on) {
    mUnits->setEnabled(on);
}

void TessolCropOptionsBar::enableResolution(bool on) {
    mResolution->setEnabled(on);
    mResolutionUnits->setEnabled(on);
}

void TessolCropOptionsBar::enableFlipWidthHeight(bool on) {
    mFlip->setEnabled(on);
}

void TessolCropOptionsBar::enableDocumentRotation(bool on) {
    mRotateCW->setEnabled(on);
    mRotateCCW->setEnabled(on);
}

bool TessolCropOptionsBar::applyResetEnabled() const {
    return mApply->isEnabled();
}

// enableDocumentRotation() switches both turn buttons together, so one of them answers for the
// pair.
bool TessolCropOptionsBar::documentRotationEnabled() const {
    return mRotateCW->isEnabled();
}

// ---- Controls that do not fit -------------------------------------------------------------

namespace {
// Dynamic property that marks a control as hidden for lack of room. It tells such a control from
// one the bar hid on purpose, which must stay hidden.
const char* const kOverflowHidden = "toolOptionsOverflowHidden";

// The width the row's layout gives a widget when shown (its hint within
// its minimum and maximum sizes).
int shownWidth(const QWidget* w) {
    // Works from the hint because a hidden widget's current width says nothing about the room it
    // will need. A minimum of 120 with a hint of 84 counts as 120.
    return qBound(w->minimumWidth(), w->sizeHint().width(), w->maximumWidth());
}
int shownHeight(const QWidget* w) {
    return qBound(w->minimumHeight(), w->sizeHint().height(), w->maximumHeight());
}
} // namespace

bool TessolToolOptionsBar::isPinned(const QWidget* widget) {
    return qobject_cast<const QPushButton*>(widget) || widget->property(kPinnedProperty).toBool();
}

// Lists the controls that want a place in the bar, in row order, whether they are showing or
// waiting in the overflow. The More button is left out because its room is counted separately.
QList<TessolToolOptionsBar::Control> TessolToolOptionsBar::controls() const {
    QList<Control> list;
    auto* row = qobject_cast<QBoxLayout*>(layout());
    if (!row) return list;
    for (int i = 0; i < row->count(); ++i) {
        // The stretch has no widget and gives null here.
        QWidget* w = row->itemAt(i)->widget();
        if (!w || w == mMore) continue;
        // A control the bar's own logic hides is not one to show.
        if (w->isHidden() && !w->property(kOverflowHidden).toBool()) continue;
        list.append({w, i});
    }
    return list;
}

int TessolToolOptionsBar::fullWidth(const QList<Control>& list) const {
    auto* row = qobject_cast<QBoxLayout*>(layout());
    if (!row) return 0;
    const QMargins m = row->contentsMargins();
    // A layout's spacing can be negative when the style decides it for each pair of widgets, and
    // would then shrink the sum.
    const int spacing = qMax(0, row->spacing());
    // One spacing is counted after each control, the last included. Three controls of 50 with
    // spacing 6 and margins of 6 need 12 + 3 * 56 = 180.
    int width = m.left() + m.right();
    for (const Control& c : list)
        width += shownWidth(c.widget) + spacing;
    return width;
}

// The layout's own hint leaves out hidden controls. Asking for the width of the full set lets a
// parent with room to spare widen the bar again, so the controls come back.
QSize TessolToolOptionsBar::sizeHint() const {
    const QSize shown = TessolWidget::sizeHint();
    if (!mOverflowEnabled || !qobject_cast<QBoxLayout*>(layout())) return shown;
    return QSize(qMax(shown.width(), fullWidth(controls())), qMax(shown.height(), fullHeight()));
}

int TessolToolOptionsBar::fullHeight() const {
    // As high with controls behind the More button as without: the row
    // above the preview keeps its height as they come and go.
    auto* row = qobject_cast<QBoxLayout*>(layout());
    if (!row) return 0;
    int height = 0;
    for (const Control& c : controls())
        height = qMax(height, shownHeight(c.widget));
    const QMargins m = row->contentsMargins();
    return height + m.top() + m.bottom();
}

QSize TessolToolOptionsBar::minimumSizeHint() const {
    const QSize full = TessolWidget::minimumSizeHint();
    auto* row = qobject_cast<QBoxLayout*>(layout());
    if (!mOverflowEnabled || !row) return full;
    // The More button and the last push button.
    const QList<Control> list = controls();
    int width = 0;
    // Searching from the end finds the pinned control that fitControls() keeps to the last. With
    // nothing pinned the width stays 0.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (isPinned(it->widget)) {
            width = shownWidth(it->widget);
            break;
        }
    const QMargins m = row->contentsMargins();
    // fitControls() makes the button only when it is first needed; until then 28 is taken as its
    // width.
    const int more = mMore ? mMore->sizeHint().width() : 28;
    return QSize(m.left() + width + row->spacing() + more + m.right(), qMax(full.height(), fullHeight()));
}

QList<QWidget*> TessolToolOptionsBar::overflowControls() const {
    return mOverflow;
}

// Null until the controls have failed to fit for the first time.
QAbstractButton* TessolToolOptionsBar::moreButton() const {
    return mMore;
}

void TessolToolOptionsBar::resizeEvent(QResizeEvent* event) {
    TessolWidget::resizeEvent(event);
    fitControls();
}

void TessolToolOptionsBar::showEvent(QShowEvent* event) {
    TessolWidget::showEvent(event);
    fitControls();
}

// Does nothing while the pop-up is open, because its controls are then outside the row and would
// be missing from the count. mFitting stops a nested call when showing or hiding controls resizes
// the bar.
void TessolToolOptionsBar::fitControls() {
    auto* row = qobject_cast<QBoxLayout*>(layout());
    if (!mOverflowEnabled || !row || mFitting || (mPopup && mPopup->isVisible())) return;
    mFitting = true;
    // The bar may be narrower than all its controls; it decides itself
    // which of them show.
    if (row->sizeConstraint() != QLayout::SetNoConstraint) {
        row->setSizeConstraint(QLayout::SetNoConstraint);
        // The minimum the layout set while it constrained the bar.
        setMinimumWidth(0);
    }
    const QList<Control> list = controls();
    const int spacing = qMax(0, row->spacing());
    int needed = fullWidth(list);
    QList<QWidget*> overflow;
    if (needed > width()) {
        if (!mMore) {
            mMore = new QToolButton(this);
            mMore->setObjectName(QStringLiteral("mMoreOptionsButton"));
            mMore->setText(QStringLiteral("\u00bb"));
            mMore->setToolTip(tr("More options"));
            mMore->setFocusPolicy(Qt::NoFocus);
            // The button is added once, at the end of the row, and afterwards only shown or
            // hidden.
            row->addWidget(mMore);
            connect(mMore, &QToolButton::clicked, this, &TessolToolOptionsBar::showOverflow);
        }
        // The More button needs room as well. With a width of 300, controls needing 340 and 30 for
        // the button, 370 is needed. Taking out a control of 66 leaves 304, still too much; the
        // next, of 36, leaves 268, and the loop stops with two controls out.
        needed += mMore->sizeHint().width() + spacing;
        // The order in which controls leave the bar: the others from the
        // last back, then the push buttons from the first on.
        QList<QWidget*> order;
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (!isPinned(it->widget)) order.append(it->widget);
        for (const Control& c : list)
            if (isPinned(c.widget)) order.append(c.widget);
        // The last entry is the last pinned control, or the first control of the row if none is
        // pinned. It stays even when the bar is too narrow for it.
        if (!order.isEmpty()) order.removeLast(); // one always stays
        for (QWidget* w : order) {
            if (needed <= width()) break;
            needed -= shownWidth(w) + spacing;
            overflow.append(w);
        }
    }
    for (const Control& c : list) {
        const bool out = overflow.contains(c.widget);
        // The mark goes with the hiding: controls() drops a hidden control that lacks it, and
        // later fits could then never bring that control back.
        c.widget->setProperty(kOverflowHidden, out);
        c.widget->setVisible(!out);
    }
    // The local list is in order of removal, mostly right to left. Rebuilding it in row order
    // gives the pop-up the bar's order and is what takeBackOverflow() relies on when it restores
    // positions.
    mOverflow.clear();
    for (const Control& c : list)
        if (overflow.contains(c.widget)) mOverflow.append(c.widget);
    if (mMore) mMore->setVisible(!mOverflow.isEmpty());
    mFitting = false;
}

void TessolToolOptionsBar::showOverflow() {
    if (mOverflow.isEmpty()) return;
    if (!mPopup) {
        mPopup = new QFrame(this, Qt::Popup);
        mPopup->setObjectName(QStringLiteral("mMoreOptionsPopup"));
        static_cast<QFrame*>(mPopup)->setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(mPopup);
        column->setContentsMargins(8, 8, 8, 8);
        // Watching for Hide covers each way the pop-up can close, a click outside it as well as
        // closeOverflow().
        mPopup->installEventFilter(this);
    }
    auto* column = static_cast<QVBoxLayout*>(mPopup->layout());
    // The places are noted before any control moves, because adding one to the column takes it out
    // of the row and shifts those after it. Of two controls at 12 and 13, the second would
    // otherwise be noted as 12.
    if (auto* row = qobject_cast<QBoxLayout*>(layout()))
        for (QWidget* w : mOverflow)
            w->setProperty("toolOptionsIndex", row->indexOf(w));
    // The controls move into the pop-up while it shows, with their
    // connections, and come back to their places when it closes.
    for (QWidget* w : mOverflow) {
        column->addWidget(w, 0, Qt::AlignLeft);
        w->setProperty(kOverflowHidden, false);
        w->show();
        // A button's click is the end of what the pop-up was opened for
        // (Apply, a turn, Level): it closes, and with it its hold on the
        // keyboard, so the module's shortcuts work again.
        auto* tool = qobject_cast<QToolButton*>(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        // A button with a menu, such as the preset button, must leave the pop-up open, since its
        // click opens that menu. The unique connection keeps repeated openings from stacking up.
        // It stays after the control returns to the bar, where closeOverflow() finds no open
        // pop-up and does nothing.
        if (button && !(tool && tool->menu()))
            connect(button, &QAbstractButton::clicked, this, &TessolToolOptionsBar::closeOverflow,
                    Qt::UniqueConnection);
    }
    // The size must be settled before the move, which uses the width to line up the pop-up's right
    // edge with that of the More button. With the button's corner at x = 900 and a width of 200,
    // the pop-up starts at 700.
    mPopup->adjustSize();
    const QPoint below = mMore ? mMore->mapToGlobal(QPoint(mMore->width(), mMore->height())) : QPoint();
    mPopup->move(below.x() - mPopup->width(), below.y());
    mPopup->show();
}

// Hiding is enough: the event filter sees it and puts the controls back in the row.
void TessolToolOptionsBar::closeOverflow() {
    if (mPopup && mPopup->isVisible()) mPopup->hide();
}

void TessolToolOptionsBar::hideEvent(QHideEvent* event) {
    // The pop-up is a window of its own: a bar that goes (another tool,
    // another module) takes it along rather than leave it over the photo.
    closeOverflow();
    TessolWidget::hideEvent(event);
}

bool TessolToolOptionsBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mPopup && event->type() == QEvent::Hide) takeBackOverflow();
    return TessolWidget::eventFilter(watched, event);
}

// Returns the borrowed controls hidden and marked, as they were before the pop-up opened. Which of
// them then show is left to the next fit.
void TessolToolOptionsBar::takeBackOverflow() {
    auto* row = qobject_cast<QBoxLayout*>(layout());
    if (!row || !mPopup) return;
    // Back in the bar's order, before the More button.
    for (QWidget* w : mOverflow) {
        // Going through mOverflow in row order makes the noted places right again one by one: the
        // control from 12 goes in first, so 13 is correct for the next.
        const int at = w->property("toolOptionsIndex").toInt();
        w->setProperty(kOverflowHidden, true);
        // An explicit hide keeps the layout from showing the control when it is inserted into the
        // visible bar.
        w->hide();
        row->insertWidget(qMin(at, row->count()), w);
    }
    // The fit waits for the event loop because fitControls() returns at once while the pop-up
    // counts as visible. With the bar as context, the call is dropped if the bar is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { fitControls(); });
}

#include "vx/widgets/moc_TessolCropOptionsBar.cpp"
