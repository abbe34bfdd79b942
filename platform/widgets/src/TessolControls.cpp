/*
 * The common controls of the widget library: labels, check boxes, buttons, combo boxes, a progress
 * strip, number and text fields, fonts and a dimming overlay. The value controls tell preview from
 * result: valueChanging is sent while the user is still choosing or typing, valueChanged once it
 * is settled. Setters ending in AndBlockSignals change a control without its signals, so code can
 * load values without setting off the handlers for user edits. The styled push buttons share one
 * style sheet builder, and the combo boxes share a base that tracks whether the list is open.
 */
#include "vx/widgets/TessolControls.h"

#include <iterator>

#include <QSignalBlocker>

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QEvent>

#include <QAbstractItemView>
#include <QApplication>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "vx/widgets/VXTheme.h"

namespace {

QString pushButtonSheet(const QColor& fill, const QColor& text, int horizontalPadding = 14) {
    // Each arg() call fills the lowest markers still open, so the calls must follow the numbers:
    // four colours for %1 to %4, the padding for %5, then the two checked shades for %6 and %7.
    // The THEME_ names are replaced after that. Rule order matters as well: a later rule wins over
    // an equally specific earlier one, so pressed shows over checked and disabled over both.
    return VXWidgetsReplaceThemedProperties(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid THEME_BORDER_COLOR;"
                       " border-radius: 4px; padding: 3px %5px; min-height: 18px; }"
                       "QPushButton:hover { background-color: %3; }"
                       // A checkable button shows when it is on.
                       "QPushButton:checked { background-color: %6; color: #ffffff; }"
                       "QPushButton:checked:hover { background-color: %7; }"
                       "QPushButton:pressed { background-color: THEME_ACCENT_COLOR; }"
                       "QPushButton:disabled { color: #77777d; background-color: %4; }")
            .arg(fill.name(), text.name(), fill.lighter(125).name(), fill.darker(120).name())
            .arg(horizontalPadding)
            .arg(VXThemeColors::accent().darker(140).name(), VXThemeColors::accent().darker(120).name()));
}

} // namespace

TessolWidget::TessolWidget(QWidget* parent) : QWidget(parent) {}

// Null entries are dropped, then neighbours are linked in pairs: a, b, c gives a to b and b to c.
// A new list replaces the old one.
void TessolWidget::setTabFocusList(const QList<QWidget*>& widgets) {
    mTabList.clear();
    for (QWidget* w : widgets)
        if (w) mTabList.append(w);
    for (int i = 1; i < mTabList.size(); ++i)
        QWidget::setTabOrder(mTabList[i - 1], mTabList[i]);
}

// The list holds guarded pointers, so widgets deleted since it was set are left out.
QList<QWidget*> TessolWidget::tabFocusList() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& w : mTabList)
        if (w) out.append(w);
    return out;
}

// With mChildrenOnly set, Tab moves round the listed widgets that can take the focus at the
// moment; otherwise Qt's normal order applies.
bool TessolWidget::focusNextPrevChild(bool next) {
    if (!mChildrenOnly) return QWidget::focusNextPrevChild(next);
    QList<QWidget*> chain;
    for (QWidget* w : tabFocusList())
        if (w->isEnabled() && w->isVisibleTo(this) && w->focusPolicy() != Qt::NoFocus) chain.append(w);
    // Nothing here can take the focus, so Qt decides. This also keeps the modulo below from
    // dividing by zero.
    if (chain.isEmpty()) return QWidget::focusNextPrevChild(next);
    // Wrap around inside the widget instead of leaving it.
    int at = chain.indexOf(QApplication::focusWidget());
    // Adding size - 1 steps back without a negative index: with four widgets, back from 0 is (0 +
    // 3) % 4 = 3. If the focus is outside the chain, forward enters at the first widget and
    // backward at the last.
    at = at < 0 ? (next ? 0 : chain.size() - 1) : (at + (next ? 1 : chain.size() - 1)) % chain.size();
    chain[at]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

TessolLabel::TessolLabel(QWidget* parent) : QLabel(parent) {}

TessolLabel::TessolLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

// Style 4 makes the text bold; any other value takes bold off again.
void TessolLabel::setLabelStyle(int style) {
    mStyle = style;
    QFont f = font();
    f.setBold(style == 4);
    setFont(f);
}

// Switching the feature off in the middle of a hold ends it, so a listener that saw the press also
// gets the release.
void TessolLabel::enableHoldMousePress(bool enable) {
    if (!enable) endHold();
    mHoldEnabled = enable;
}

// mHeld limits this to one release signal per press, whichever comes first: the mouse release,
// hiding or switching off.
void TessolLabel::endHold() {
    if (!mHeld) return;
    mHeld = false;
    emit holdLabelReleased();
}

void TessolLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (!mHoldEnabled || event->button() != Qt::LeftButton || mHeld) return;
    mHeld = true;
    emit holdLabelPressed();
}

void TessolLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    endHold();
    // The hold ends even when the mouse is let go outside the label, but that does not count as a
    // click. The release of a double click arrives here too, so clicked follows the double-click
    // signals.
    if (rect().contains(event->pos())) emit clicked();
}

void TessolLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is not a hold (the default handler
    // would treat it as a press): a hold would show the default while the
    // double click resets it.
    if (event->button() != Qt::LeftButton) return QLabel::mouseDoubleClickEvent(event);
    event->accept();
    emit doubleClicked();
    emit labelDoubleClicked();
}

void TessolLabel::hideEvent(QHideEvent* event) {
    // A label hidden while held never sees the release; end the hold so the
    // shown default does not stay.
    endHold();
    QLabel::hideEvent(event);
}

TessolCheckBoxBase::TessolCheckBoxBase(QWidget* parent) : QCheckBox(parent) {
    // QCheckBox::clicked comes from the user and not from setChecked(), so changes made by code do
    // not send valueChanged.
    connect(this, &QCheckBox::clicked, this, [this] { emit valueChanged(isChecked()); });
}

// Puts back the earlier blocking state instead of simply unblocking, so a caller that had already
// blocked the signals keeps them blocked.
void TessolCheckBoxBase::setCheckStateAndBlockSignals(Qt::CheckState state) {
    const bool was = blockSignals(true);
    setCheckState(state);
    blockSignals(was);
}

void TessolCheckBoxBase::setCheckedAndBlockSignals(bool checked) {
    setCheckStateAndBlockSignals(checked ? Qt::Checked : Qt::Unchecked);
}

TessolCheckBox::TessolCheckBox(QWidget* parent) : TessolCheckBoxBase(parent) {}

TessolCheckBox::TessolCheckBox(const QString& text, QWidget* parent) : TessolCheckBoxBase(parent) {
    setText(text);
}

TessolButton::TessolButton(QWidget* parent) : QPushButton(parent) {
    setStyleSheet(pushButtonSheet(QColor(62, 62, 68), VXThemeColors::text()));
}

TessolButton::TessolButton(const QString& text, QWidget* parent) : TessolButton(parent) {
    setText(text);
}

// Builds the whole sheet anew in the plain button's colours; a negative padding counts as 0.
void TessolButton::setHorizontalPadding(int pixels) {
    setStyleSheet(pushButtonSheet(QColor(62, 62, 68), VXThemeColors::text(), std::max(0, pixels)));
}

TessolTakePictureButton::TessolTakePictureButton(QWidget* parent) : TessolButton(parent) {
    setMinimumSize(72, 72);
    setIconSize(QSize(66, 66));
    setCheckable(false);
}

QSize TessolTakePictureButton::sizeHint() const {
    return QSize(72, 72);
}

// Draws the round button entirely by itself, so the style sheet from TessolButton has no effect on
// its look.
void TessolTakePictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The margin leaves room for the 3-pixel pen, half of which falls outside the ellipse. At 72
    // by 72 the side is 68 and the ring starts at 2, so the rim reaches out to 0.5 and is not cut
    // off.
    const int side = std::min(width(), height()) - 4;
    const QRectF ring((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const bool down = isDown() || isChecked();
    const QColor rim = isEnabled() ? VXThemeColors::accent() : QColor(90, 90, 96);
    QColor face = isEnabled() ? QColor(62, 62, 68) : QColor(48, 48, 52);
    if (down) face = rim.darker(160);
    painter.setPen(QPen(rim, 3));
    painter.setBrush(face);
    painter.drawEllipse(ring);
    painter.setPen(isEnabled() ? VXThemeColors::text() : QColor(120, 120, 126));
    painter.drawText(ring, Qt::AlignCenter, text());
}

TessolCloseCancelButton::TessolCloseCancelButton(QWidget* parent) : TessolButton(parent) {}

TessolSaveButton::TessolSaveButton(QWidget* parent) : TessolButton(parent) {
    // Replaces the sheet the TessolButton constructor has just set.
    setStyleSheet(pushButtonSheet(VXThemeColors::accent().darker(115), Qt::white));
}

TessolResetAllButton::TessolResetAllButton(QWidget* parent) : TessolButton(parent) {}

namespace {

// With no current entry a combo box shows its placeholder text (the
// platform's combo box draws nothing there).
class ComboPlaceholderPainter : public QObject {
public:
    using QObject::QObject;
    // Steps in only for a paint event of a non-editable box with no current entry and a
    // placeholder to show. It then paints the box itself and returns true, which keeps the normal
    // painting from covering it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (event->type() != QEvent::Paint || !combo || combo->currentIndex() >= 0 ||
            combo->placeholderText().isEmpty() || combo->isEditable())
            return false;
        QStylePainter painter(combo);
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = false;
        opt.frame = combo->hasFrame();
        opt.subControls = QStyle::SC_All;
        opt.currentText = combo->placeholderText();
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        // Changed after the frame is drawn, so only the placeholder text takes the disabled shade.
        opt.palette.setColor(QPalette::ButtonText,
                             combo->palette().color(QPalette::Disabled, QPalette::ButtonText));
        painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
        return true;
    }
};

} // namespace

TessolComboBoxBase::TessolComboBoxBase(QWidget* parent) : QComboBox(parent) {
    installEventFilter(new ComboPlaceholderPainter(this));
    // Moving through the entries is a preview only while the list is open.
    connect(this, qOverload<int>(&QComboBox::highlighted), this, [this](int index) {
        if (mPopupShown) emit valueChanging(index);
    });
    // activated is sent for the user's choice and not for setCurrentIndex(). It also comes when
    // the present entry is chosen again, so valueChanged does not prove a new index.
    connect(this, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { emit valueChanged(index); });
}

void TessolComboBoxBase::setCurrentIndexAndBlockSignals(int index) {
    const bool was = blockSignals(true);
    setCurrentIndex(index);
    blockSignals(was);
}

// Makes the list wide enough for its longest entry even when the box is narrow. A text 100 wide
// with a 16-pixel icon counts 100 + 16 + 6 = 122 and gives a minimum of 146.
void TessolComboBoxBase::adjustMinimumViewWidth() {
    const QFontMetrics metrics(view() ? view()->font() : font());
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        const int icon = itemIcon(i).isNull() ? 0 : iconSize().width() + 6;
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)) + icon);
    }
    if (view()) view()->setMinimumWidth(widest + 24);
}

// The width is measured before aboutToShowPopup, so entries a slot adds there are not part of it.
// The flag is set before the list opens, so that highlights sent during the opening already count
// as previews.
void TessolComboBoxBase::showPopup() {
    if (mAutoAdjustViewWidth) adjustMinimumViewWidth();
    emit aboutToShowPopup();
    mPopupShown = true;
    QComboBox::showPopup();
}

// May be called when no list is open; the flag makes sure hidingPopup is sent once per opening,
// after the list has closed.
void TessolComboBoxBase::hidePopup() {
    QComboBox::hidePopup();
    if (!mPopupShown) return;
    mPopupShown = false;
    emit hidingPopup();
}

TessolComboBox::TessolComboBox(QWidget* parent) : TessolComboBoxBase(parent) {
    setComboStyle(0);
}

// Whatever the style, neither a click nor Tab gives the box the focus.
void TessolComboBox::setComboStyle(int style) {
    mStyle = style;
    setFocusPolicy(Qt::NoFocus);
}

TessolSortComboBox::TessolSortComboBox(QWidget* parent) : TessolComboBox(parent) {
    // The order must match kSortTypes, which turns an index into a sort type.
    for (const char* text : {QT_TR_NOOP("Filename"), QT_TR_NOOP("Capture Date"), QT_TR_NOOP("Modified Date"),
                             QT_TR_NOOP("Rating"), QT_TR_NOOP("File Size"), QT_TR_NOOP("File Type")})
        addItem(tr(text));
    setToolTip(tr("Sort order"));
}

// Returns early when nothing changes, so the custom entry cannot be added twice.
void TessolSortComboBox::enableCustomSort(bool enable) {
    if (enable == mCustom) return;
    mCustom = enable;
    if (enable)
        addItem(tr("Custom"));
    else
        removeItem(findText(tr("Custom")));
}

namespace {
// The standard items in the order the box lists them, by sort type; the
// custom item follows them while it is offered.
constexpr int32_t kSortTypes[] = {4, 3, 2, 7, 5, 6};
// The first index past the standard entries, where the custom one goes.
constexpr int kStandardSortItems = int(std::size(kSortTypes));
constexpr int32_t kSortCustomType = 8;
} // namespace

// Index 0 gives 4 and index 5 gives 6. Index 6 gives 8 while the custom entry is offered; anything
// outside the list gives -1.
int32_t TessolSortComboBox::sortTypeAt(int index) const {
    if (index < 0 || index >= count()) return -1;
    if (index < kStandardSortItems) return kSortTypes[index];
    return mCustom && index == findText(tr("Custom")) ? kSortCustomType : -1;
}

// Selects without signals: type 7 goes to index 3. Type 8 first adds the custom entry if it is not
// there yet, and a later standard type leaves that entry in the list. An unknown type changes
// nothing.
void TessolSortComboBox::setSortType(int32_t type) {
    int index = -1;
    for (int i = 0; i < kStandardSortItems; ++i)
        if (kSortTypes[i] == type) index = i;
    if (type == kSortCustomType) {
        enableCustomSort(true);
        index = findText(tr("Custom"));
    }
    if (index < 0) return;
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

namespace {

// A stop mark: a small square in the text colour.
QIcon backgroundStopIcon(const QColor& color) {
    // 24 by 24 real pixels with a ratio of 2 give a 12 by 12 icon that stays sharp on dense
    // screens. The drawing below uses the 12-unit coordinates, where 2.5 plus 7 leaves 2.5 on each
    // side.
    QPixmap mark(QSize(12, 12) * 2);
    mark.setDevicePixelRatio(2);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(2.5, 2.5, 7, 7), 1.2, 1.2);
    return QIcon(mark);
}

} // namespace

TessolBackgroundProgressWidget::TessolBackgroundProgressWidget(QWidget* parent)
    : QWidget(parent), mBar(new QProgressBar(this)), mLabel(new QLabel(this)), mStop(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    mBar->setMaximumHeight(6);
    mBar->setTextVisible(false);
    mBar->setMinimumWidth(40);
    mStop->setObjectName(QStringLiteral("mBackgroundStop"));
    mStop->setAutoRaise(true);
    mStop->setIcon(backgroundStopIcon(VXThemeColors::text()));
    mStop->setIconSize(QSize(12, 12));
    mStop->setToolTip(tr("Stop"));
    mStop->setAccessibleName(tr("Stop"));
    mStop->setFocusPolicy(Qt::NoFocus);
    connect(mStop, &QToolButton::clicked, this, [this] {
        mStop->setEnabled(false); // until the next report
        emit progressCanceled();
    });
    layout->addWidget(mLabel);
    layout->addWidget(mBar);
    layout->addWidget(mStop);
    // Starts with its parts hidden until the first setProgress().
    clearProgress();
}

// A negative percentage shows a busy bar, which Qt draws for the range 0 to 0; a value over 100 is
// shown as 100. Every report sets the range anew, so the bar can switch between the two, and makes
// the stop button clickable again.
void TessolBackgroundProgressWidget::setProgress(int percent, const QString& text, bool cancelable) {
    if (percent < 0)
        mBar->setRange(0, 0);
    else {
        mBar->setRange(0, 100);
        mBar->setValue(qMin(percent, 100));
    }
    mLabel->setText(text);
    mLabel->setVisible(!text.isEmpty());
    mBar->setVisible(true);
    mStop->setVisible(cancelable);
    mStop->setEnabled(true);
}

void TessolBackgroundProgressWidget::clearProgress() {
    mBar->setVisible(false);
    mLabel->setVisible(false);
    mStop->setVisible(false);
    // A click on Stop disabled the button; it is made ready here for the next task.
    mStop->setEnabled(true);
}

TessolDoubleLineEdit::TessolDoubleLineEdit(QWidget* parent) : QLineEdit(parent) {
    showValue();
    // textEdited fires for typing only. The preview is clamped to the range, but mValue stays as
    // it is until the edit is finished.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const double v = QLocale().toDouble(text.trimmed(), &ok);
        if (ok && std::isfinite(v)) emit valueChanging(std::clamp(v, mMin, mMax));
    });
    connect(this, &QLineEdit::editingFinished, this, [this] { finishEditing(); });
}

// Written as a negation so that NaN is refused as well, since comparisons with it are false. The
// present value is pulled into the new range without a signal: 50 in a range of 0 to 10 becomes
// 10.
bool TessolDoubleLineEdit::setRange(double minimum, double maximum) {
    if (!(minimum <= maximum)) return false;
    mMin = minimum;
    mMax = maximum;
    setValueAndBlockSignals(mValue);
    return true;
}

// Affects the display only; mValue keeps its full precision.
void TessolDoubleLineEdit::setDecimals(int decimals) {
    mDecimals = std::clamp(decimals, 0, 10);
    showValue();
}

// Compares after clamping: at a maximum of 100 already reached, setValue(150) sends nothing.
void TessolDoubleLineEdit::setValue(double value) {
    const double before = mValue;
    setValueAndBlockSignals(value);
    if (mValue != before) emit valueChanged(mValue);
}

void TessolDoubleLineEdit::setValueAndBlockSignals(double value) {
    // NaN and infinity are ignored and the old value is shown again. std::clamp needs mMin <=
    // mMax, which setRange() checks.
    if (std::isfinite(value)) mValue = std::clamp(value, mMin, mMax);
    showValue();
}

void TessolDoubleLineEdit::showValue() {
    const bool was = blockSignals(true);
    setText(QLocale().toString(mValue, 'f', mDecimals));
    blockSignals(was);
}

void TessolDoubleLineEdit::finishEditing() {
    // Text left as shown keeps the exact value: a rounded 2.67 read back
    // would change 2.6667 (and the pixels it stands for) on a mere tab.
    if (text() == QLocale().toString(mValue, 'f', mDecimals)) return;
    bool ok = false;
    const double v = QLocale().toDouble(text().trimmed(), &ok);
    // Text that is no finite number is thrown away and the last good value comes back.
    if (!ok || !std::isfinite(v)) {
        showValue();
        return;
    }
    // Return and the focus leaving both finish an edit; the second finds
    // the value unchanged and stays quiet.
    setValue(v);
    showValue();
}

// Family and other traits follow the application font while the size is fixed. The other fonts
// start from this one, so a change here other than to the size reaches them too.
QFont TessolFont::mainFont() {
    QFont f = QApplication::font();
    f.setPointSizeF(9.0);
    return f;
}

QFont TessolFont::fontPlus() {
    QFont f = mainFont();
    f.setPointSizeF(10.0);
    return f;
}

QFont TessolFont::largeFont() {
    QFont f = mainFont();
    f.setPointSizeF(11.0);
    return f;
}

QFont TessolFont::smallFont() {
    QFont f = mainFont();
    f.setPointSizeF(8.0);
    return f;
}

QFont TessolFont::extraLargeFont() {
    QFont f = mainFont();
    f.setPointSizeF(12.0);
    return f;
}

QFont TessolFont::extraSmallFont() {
    QFont f = mainFont();
    f.setPointSizeF(7.0);
    return f;
}

QFont TessolFont::boldFont() {
    QFont f = mainFont();
    f.setBold(true);
    return f;
}

// ---------------------------------------------------------------- TessolLineEdit

TessolLineEditBase::TessolLineEditBase(QWidget* parent) : QLineEdit(parent) {}

// Turns the keypad's period into the decimal point of the widget's locale, so that with a German
// one it types a comma. The period on the main keys is left alone, as are read-only fields and
// those with mIgnoreLocaleSeparator set.
void TessolLineEditBase::keyPressEvent(QKeyEvent* event) {
    const QChar point = locale().decimalPoint();
    if (!mIgnoreLocaleSeparator && !isReadOnly() && event->key() == Qt::Key_Period &&
        (event->modifiers() & Qt::KeypadModifier) && point != QLatin1Char('.')) {
        insert(QString(point));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TessolLineEdit::TessolLineEdit(QWidget* parent) : TessolLineEditBase(parent) {
    setBorderStyle(0);
}

// Style 0 has no frame; any other value draws one.
void TessolLineEdit::setBorderStyle(int style) {
    mBorderStyle = style;
    setFrame(style != 0);
}

// ---------------------------------------------------------------- TessolSearchEdit

TessolSearchEdit::TessolSearchEdit(QWidget* parent) : TessolLineEdit(parent) {
    // Overrides the frameless style the TessolLineEdit constructor has set.
    setBorderStyle(1);
    setPlaceholderText(tr("Search"));
    setClearButtonEnabled(true);
}

// ---------------------------------------------------------------- TessolAdvancedWidget

TessolAdvancedWidget::TessolAdvancedWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mButton = new QToolButton(this);
    mButton->setObjectName(QStringLiteral("advancedButton"));
    mButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mButton->setAutoRaise(true);
    layout->addWidget(mButton);
    layout->addStretch(1);
    connect(mButton, &QToolButton::clicked, this, [this] { setExpanded(!mExpanded); });
    refresh();
}

void TessolAdvancedWidget::setText(const QString& text) {
    mButton->setText(text);
}

QString TessolAdvancedWidget::text() const {
    return mButton->text();
}

// The widget holds only the header button. Whoever owns the content shows or hides it on
// expandedChanged, which is sent for real changes only and after the arrow has turned.
void TessolAdvancedWidget::setExpanded(bool expanded) {
    if (expanded == mExpanded) return;
    mExpanded = expanded;
    refresh();
    emit expandedChanged(expanded);
}

void TessolAdvancedWidget::refresh() {
    mButton->setArrowType(mExpanded ? Qt::DownArrow : Qt::RightArrow);
}

// ---------------------------------------------------------------- TessolModalBackground

TessolModalBackground::TessolModalBackground(QWidget* window) : QWidget(window ? window->window() : nullptr) {
    // Works on the top-level window, whichever of its widgets was passed in. With null there is no
    // window, and showBackground() does nothing.
    mWindow = window ? window->window() : nullptr;
    setObjectName(QStringLiteral("TessolModalBackground"));
    // The overlay takes the mouse itself, which keeps clicks from the widgets it covers.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    if (mWindow) mWindow->installEventFilter(this);
}

// The size is taken afresh because eventFilter() ignores resizes while the overlay is hidden.
// raise() puts it above widgets added to the window since.
void TessolModalBackground::showBackground() {
    if (!mWindow) return;
    setGeometry(mWindow->rect());
    raise();
    show();
}

void TessolModalBackground::hideBackground() {
    hide();
}

bool TessolModalBackground::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mWindow && event->type() == QEvent::Resize && isVisible()) setGeometry(mWindow->rect());
    return QWidget::eventFilter(watched, event);
}

void TessolModalBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Black at an alpha of 110 out of 255, about 43 percent, so the window stays visible but
    // dimmed.
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}

#include "vx/widgets/moc_TessolControls.cpp"
