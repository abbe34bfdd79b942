/*
 * Builds a column of collapsible panes with headers. A body holds the state that a header shows,
 * such as title, switch and expansion; it either has a header of its own or sits in a wrapper that
 * shows one for it. Input on the wrapper's header goes to the body, which stores it and signals,
 * and the wrapper then reads the state back. The column keeps its pane list in layout order,
 * tracks one selection and, in solo mode, closes the other panes when one opens.
 */
#include "vx/widgets/TessolPanes.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/VXTheme.h"

namespace {

QString headerSheet() {
    return VXWidgetsReplaceThemedProperties(
        QStringLiteral("QToolButton { background-color: THEME_HEADER_BACKGROUND_COLOR; color: "
                       "THEME_TEXT_COLOR; border: none;"
                       " border-bottom: 1px solid THEME_BORDER_COLOR; padding: 5px; text-align: left; }"));
}

} // namespace

// --- Pane base ----------------------------------------------------------------

TessolPaneBase::TessolPaneBase(QWidget* parent)
    : TessolWidget(parent), mPaneID(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

// An empty id is ignored, so the one generated at construction stays. Uniqueness is not checked:
// paneWithID returns the first match in the column.
void TessolPaneBase::setPaneID(const QString& id) {
    if (!id.isEmpty()) mPaneID = id;
}

// --- Pane body ----------------------------------------------------------------

TessolPaneControlsWidget::TessolPaneControlsWidget(QWidget* parent) : TessolPaneBase(parent) {}

// Only this constructor builds a header inside the body. With the other one the header is left to
// a wrapper, which is why the methods below test mHeader first.
TessolPaneControlsWidget::TessolPaneControlsWidget(const QString& title, QWidget* parent)
    : TessolPaneBase(parent), mTitle(title) {
    buildOwnHeader();
}

void TessolPaneControlsWidget::buildOwnHeader() {
    mLayout = new QVBoxLayout(this);
    mHeader = new QToolButton(this);
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(0);
    mHeader->setText(mTitle);
    mHeader->setCheckable(true);
    mHeader->setChecked(true);
    mHeader->setArrowType(Qt::DownArrow);
    mHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mHeader->setFocusPolicy(Qt::NoFocus);
    mHeader->setStyleSheet(headerSheet());
    mLayout->addWidget(mHeader);
    // The button has already toggled when clicked arrives, so checked is the wanted state. The
    // signal comes from user clicks and not from setChecked, so setExpanded can set the button
    // without coming back here.
    connect(mHeader, &QToolButton::clicked, this, [this](bool checked) {
        emit headerClicked();
        setExpanded(checked);
    });
    // The switch sits inside the header bar, at its right end.
    auto* row = new QHBoxLayout(mHeader);
    row->setContentsMargins(0, 0, 6, 0);
    row->addStretch(1);
    mOwnOnOff = new QCheckBox(mHeader);
    mOwnOnOff->setObjectName(QStringLiteral("paneOnOffSwitch"));
    mOwnOnOff->setFocusPolicy(Qt::NoFocus);
    mOwnOnOff->setToolTip(tr("Turn on or off"));
    mOwnOnOff->setVisible(false);
    row->addWidget(mOwnOnOff);
    connect(mOwnOnOff, &QCheckBox::clicked, this, [this](bool on) { setOnOffChecked(on); });
}

// Copies the stored state into the own header's widgets. The members are the source and the
// widgets only show them, so a setter stores its value first and then calls this.
void TessolPaneControlsWidget::refreshOwnHeader() {
    if (!mHeader) return;
    mHeader->setText(mTitle);
    mHeader->setVisible(mHeaderVisible);
    if (!mOwnOnOff) return;
    mOwnOnOff->setVisible(mOnOffVisible);
    mOwnOnOff->setEnabled(mOnOffEnabled);
    mOwnOnOff->setChecked(mOnOff);
    mOwnOnOff->setToolTip(mOnOffTip.isEmpty() ? tr("Turn on or off") : mOnOffTip);
}

void TessolPaneControlsWidget::setTitle(const QString& title) {
    setHeaderName(title);
}

// The layout makes the controls a child of the body, and a later call schedules the old ones for
// deletion. Null just empties the body. New controls take on the current expansion, so a collapsed
// body stays closed.
void TessolPaneControlsWidget::setControls(QWidget* controls) {
    if (!mLayout) {
        // A bare body has no layout of its own to hold the controls.
        mLayout = new QVBoxLayout(this);
        mLayout->setContentsMargins(0, 0, 0, 0);
        mLayout->setSpacing(0);
    }
    if (mControls) {
        mLayout->removeWidget(mControls);
        // Deferred deletion allows this call to come from a slot that the old controls triggered.
        mControls->deleteLater();
    }
    mControls = controls;
    if (controls) {
        mLayout->addWidget(controls);
        controls->setVisible(mExpanded);
    }
}

// The widgets are brought in line even when the state is unchanged, but the signal goes out only
// on a real change. That is what ends the chain between body, wrapper and column.
void TessolPaneControlsWidget::setExpanded(bool expanded) {
    if (mHeader) {
        mHeader->setChecked(expanded);
        mHeader->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    }
    if (mControls) mControls->setVisible(expanded);
    if (mExpanded == expanded) return;
    // Stored before the signal, because the wrapper reads isExpanded() while handling it.
    mExpanded = expanded;
    emit expandedChanged(expanded);
}

// Adds to the present height and fixes the result, so the layout no longer stretches the body.
// From 200, an increment of 30 gives 230, and one of -250 stops at 0.
void TessolPaneControlsWidget::autoResizeHeightIncrement(int increment) {
    if (increment == 0) return;
    setFixedHeight(std::max(0, height() + increment));
    updateGeometry();
}

// A rename by code updates the headers but does not emit headerNameChanged; that signal is kept
// for userRenamed.
void TessolPaneControlsWidget::setHeaderName(const QString& name) {
    if (mTitle == name) return;
    mTitle = name;
    refreshOwnHeader();
    emit headerStateChanged();
}

void TessolPaneControlsWidget::setHeaderNameEditable(bool editable) {
    mNameEditable = editable;
    emit headerStateChanged();
}

void TessolPaneControlsWidget::setHeaderVisible(bool visible) {
    mHeaderVisible = visible;
    refreshOwnHeader();
    emit headerStateChanged();
}

// Takes a name typed into a header. With the title "Sky", typing " Sky " counts as no change after
// trimming, while " Sea " is stored and announced as "Sea". The refused cases still signal the
// state so that a wrapper can put the old name back.
void TessolPaneControlsWidget::userRenamed(const QString& name) {
    const QString trimmed = name.trimmed();
    // An emptied name is no rename: the header shows the name again.
    if (!mNameEditable || trimmed.isEmpty() || trimmed == mTitle) {
        emit headerStateChanged();
        return;
    }
    mTitle = trimmed;
    refreshOwnHeader();
    emit headerStateChanged();
    emit headerNameChanged(trimmed);
}

void TessolPaneControlsWidget::setShowHideButtonEnabled(bool enabled) {
    if (mShowHideEnabled == enabled) return;
    mShowHideEnabled = enabled;
    if (mHeader) mHeader->setEnabled(enabled);
    emit headerStateChanged();
}

// Changes nothing itself; the signal makes a connected wrapper read the whole header state again.
void TessolPaneControlsWidget::activate() {
    emit headerStateChanged();
}

void TessolPaneControlsWidget::setOnOffVisible(bool visible) {
    mOnOffVisible = visible;
    refreshOwnHeader();
    emit headerStateChanged();
}

void TessolPaneControlsWidget::setOnOffToolTip(const QString& tip) {
    mOnOffTip = tip;
    refreshOwnHeader();
    emit headerStateChanged();
}

void TessolPaneControlsWidget::setOnOffEnabled(bool enabled) {
    mOnOffEnabled = enabled;
    refreshOwnHeader();
    emit headerStateChanged();
}

// The equality test keeps a switch that merely reflects the state from announcing it again.
// Listeners of onOffChanged run last, when both kinds of header already show the new value.
void TessolPaneControlsWidget::setOnOffChecked(bool checked) {
    if (mOnOff == checked) return;
    mOnOff = checked;
    refreshOwnHeader();
    emit headerStateChanged();
    emit onOffChanged(checked);
}

void TessolPaneControlsWidget::setOnOffCheckedAndBlockSignals(bool checked) {
    mOnOff = checked;
    refreshOwnHeader();
    // The wrapper still has to show it; only the change signal stays quiet.
    emit headerStateChanged();
}

// Only stores the widget. TessolPane::setBody places it in the header bar, and
// TessolPane::setLeftHeaderWidget calls back here to keep the two in step.
void TessolPaneControlsWidget::setLeftHeaderWidget(QWidget* widget) {
    mLeft = widget;
    emit headerStateChanged();
}

void TessolPaneControlsWidget::setRightHeaderWidget(QWidget* widget) {
    mRight = widget;
    // The own header shows it before its switch.
    if (mHeader && widget)
        if (auto* row = qobject_cast<QHBoxLayout*>(mHeader->layout())) {
            widget->setParent(mHeader);
            // At first the row holds the stretch at 0 and the switch at 1, so the widget goes in
            // at 1 and the switch moves to 2.
            row->insertWidget(row->indexOf(mOwnOnOff), widget);
            widget->show();
        }
    emit headerStateChanged();
}

// --- Wrapper ------------------------------------------------------------------

TessolPane::TessolPane(QWidget* parent)
    : TessolPaneBase(parent), mHeaderBar(new QWidget(this)), mHeaderLayout(new QHBoxLayout(mHeaderBar)),
      mExpandButton(new QToolButton(mHeaderBar)), mNameEdit(new QLineEdit(mHeaderBar)),
      mOnOffBox(new QCheckBox(mHeaderBar)), mLayout(new QVBoxLayout(this)) {
    // The margin of one pixel leaves room for the frame that paintEvent draws along the edge;
    // without it the children would cover the line.
    mLayout->setContentsMargins(1, 1, 1, 1);
    mLayout->setSpacing(0);
    mLayout->addWidget(mHeaderBar);
    mHeaderBar->setAutoFillBackground(true);
    // The leading dot limits the background rule to plain QWidget objects, so the buttons and the
    // name field in the bar do not take it.
    mHeaderBar->setStyleSheet(VXWidgetsReplaceThemedProperties(
        QStringLiteral(".QWidget { background-color: THEME_HEADER_BACKGROUND_COLOR; }"
                       "QLineEdit { background: transparent; border: none; color: THEME_TEXT_COLOR; }")));
    mHeaderLayout->setContentsMargins(4, 2, 4, 2);
    mHeaderLayout->setSpacing(4);
    mExpandButton->setArrowType(Qt::DownArrow);
    mExpandButton->setAutoRaise(true);
    mExpandButton->setFocusPolicy(Qt::NoFocus);
    mNameEdit->setReadOnly(true);
    mNameEdit->setFrame(false);
    mNameEdit->setFocusPolicy(Qt::ClickFocus);
    mOnOffBox->setFocusPolicy(Qt::NoFocus);
    mOnOffBox->setToolTip(tr("Turn on or off"));
    mHeaderLayout->addWidget(mExpandButton);
    mHeaderLayout->addWidget(mNameEdit, 1);
    mHeaderLayout->addWidget(mOnOffBox);
    connect(mExpandButton, &QToolButton::clicked, this, [this] { setExpanded(!isExpanded()); });
    // As in the own header, clicked and not toggled: refreshHeader calls setChecked, and that must
    // not be taken for user input.
    connect(mOnOffBox, &QCheckBox::clicked, this, [this](bool on) {
        if (mBody) mBody->setOnOffChecked(on);
    });
    connect(mNameEdit, &QLineEdit::editingFinished, this, [this] {
        // The name is handed over while the field is still editable, because the refresh after an
        // edit in a list row makes it read-only.
        if (mBody && !mNameEdit->isReadOnly()) mBody->userRenamed(mNameEdit->text());
        if (mEditingName) {
            // Cleared before the focus is given up, since losing focus can emit editingFinished
            // again and would otherwise enter this branch twice. The refresh comes last because it
            // leaves a focused field's text alone.
            mEditingName = false;
            mNameEdit->clearFocus();
            refreshHeader();
        }
    });
    refreshHeader();
}

// Style 1 is the list row look. Besides the colors it changes how names are edited, whether the
// arrow shows and whether a selected pane gets the default frame.
void TessolPane::setPaneStyle(int style) {
    mPaneStyle = style;
    refreshHeader();
    if (style == 1)
        mHeaderBar->setStyleSheet(VXWidgetsReplaceThemedProperties(
            QStringLiteral(".QWidget { background-color: THEME_PANE_BACKGROUND_COLOR; }"
                           "QLineEdit { background: transparent; border: none; color: THEME_TEXT_COLOR; }")));
    update();
}

void TessolPane::setBorderStyle(int style) {
    if (mBorderStyle == style) return;
    mBorderStyle = style;
    update();
}

void TessolPane::setSelectedBorderStyle(int style) {
    if (mSelectedBorderStyle == style) return;
    mSelectedBorderStyle = style;
    update();
}

// An empty list turns drops off altogether.
void TessolPane::setAcceptableMimeTypes(const QStringList& types) {
    mMimeTypes = types;
    setAcceptDrops(!types.isEmpty());
}

// One matching format is enough. Entering, moving and dropping share this test, so a drag that was
// shown as welcome is also taken.
bool TessolPane::acceptsMime(const QMimeData* mime) const {
    if (!mime) return false;
    for (const QString& type : mMimeTypes)
        if (mime->hasFormat(type)) return true;
    return false;
}

void TessolPane::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsMime(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TessolPane::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsMime(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Reports the drop together with this pane's index in the nearest column above it, or -1 when
// there is none. The event lives only as long as this call, so receivers must read it through a
// direct connection.
void TessolPane::dropEvent(QDropEvent* event) {
    if (!acceptsMime(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    int index = -1;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* panes = qobject_cast<TessolPanes*>(w)) {
            index = panes->indexOfPane(this);
            break;
        }
    emit dropAtIndex(event, index);
}

// Replaces the body. The old one is disconnected, so that its signals no longer alter this header,
// and taken out of the layout, but it is not deleted. A null body leaves the header bar hidden.
void TessolPane::setBody(TessolPaneControlsWidget* body) {
    if (mBody) {
        disconnect(mBody, nullptr, this, nullptr);
        mLayout->removeWidget(mBody);
    }
    mBody = body;
    if (!body) return refreshHeader();
    // The wrapper takes over the body's id, so looking up that id in the column finds the wrapper.
    setPaneID(body->paneID());
    body->setParent(this);
    mLayout->addWidget(body);
    body->setVisible(body->isExpanded());
    connect(body, &TessolPaneControlsWidget::headerStateChanged, this, &TessolPane::refreshHeader);
    // The whole body is hidden on collapse, not just its controls, so that only the header bar
    // takes up room.
    connect(body, &TessolPaneControlsWidget::expandedChanged, this, [this](bool expanded) {
        if (mBody) mBody->setVisible(expanded);
        refreshHeader();
    });
    if (body->leftHeaderWidget()) setLeftHeaderWidget(body->leftHeaderWidget());
    if (body->rightHeaderWidget()) setRightHeaderWidget(body->rightHeaderWidget());
    body->activate();
    refreshHeader();
}

QString TessolPane::paneTitle() const {
    return mBody ? mBody->paneTitle() : QString();
}

void TessolPane::setLeftHeaderWidget(QWidget* widget) {
    if (mLeft == widget) return;
    if (mLeft) mHeaderLayout->removeWidget(mLeft);
    mLeft = widget;
    if (widget) {
        widget->setParent(mHeaderBar);
        // Index 1 lies between the arrow at 0 and the name.
        mHeaderLayout->insertWidget(1, widget);
        widget->show();
    }
    // The comparison skips the call when the body already holds this widget, as it does when
    // setBody passes the body's own one in.
    if (mBody && mBody->leftHeaderWidget() != widget) mBody->setLeftHeaderWidget(widget);
}

// Here the widget goes to the far end, after the switch, whereas a body's own header puts it
// before the switch.
void TessolPane::setRightHeaderWidget(QWidget* widget) {
    if (mRight == widget) return;
    if (mRight) mHeaderLayout->removeWidget(mRight);
    mRight = widget;
    if (widget) {
        widget->setParent(mHeaderBar);
        mHeaderLayout->addWidget(widget);
        widget->show();
    }
    if (mBody && mBody->rightHeaderWidget() != widget) mBody->setRightHeaderWidget(widget);
}

QWidget* TessolPane::leftHeaderWidget() const {
    return mLeft;
}

QWidget* TessolPane::rightHeaderWidget() const {
    return mRight;
}

// The body owns the state, and its signal shows or hides it. Without a body this only refreshes
// the header, and isExpanded() stays false.
void TessolPane::setExpanded(bool expanded) {
    if (mBody) mBody->setExpanded(expanded);
    refreshHeader();
}

bool TessolPane::isExpanded() const {
    return mBody ? mBody->isExpanded() : false;
}

void TessolPane::setSelected(bool selected) {
    if (mSelected == selected) return;
    mSelected = selected;
    update();
}

void TessolPane::setSelectionVisible(bool visible) {
    mSelectionVisible = visible;
    update();
}

void TessolPane::setMoveable(bool moveable) {
    mMoveable = moveable;
    // The header is the handle; the controls keep their own cursors.
    mHeaderBar->setCursor(moveable ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

// The one place where the body's state reaches the header bar. It may run at any time and often:
// the calls here emit none of the signals through which user input is read.
void TessolPane::refreshHeader() {
    if (!mBody) {
        mHeaderBar->setVisible(false);
        return;
    }
    mHeaderBar->setVisible(mBody->isHeaderVisible());
    // A focused field is left alone, so a refresh caused by something else does not overwrite what
    // is being typed.
    if (!mNameEdit->hasFocus()) mNameEdit->setText(mBody->headerName());
    // A list row's name is edited only after a double click on it.
    mNameEdit->setReadOnly(!mBody->isHeaderNameEditable() || (mPaneStyle == 1 && !mEditingName));
    // A name that cannot be edited is part of the header bar: a click on
    // it reaches the pane.
    mNameEdit->setAttribute(Qt::WA_TransparentForMouseEvents, mNameEdit->isReadOnly());
    mOnOffBox->setVisible(mBody->isOnOffVisible());
    mOnOffBox->setEnabled(mBody->isOnOffEnabled());
    mOnOffBox->setChecked(mBody->isOnOffChecked());
    mOnOffBox->setToolTip(mBody->onOffToolTip().isEmpty() ? tr("Turn on or off") : mBody->onOffToolTip());
    mExpandButton->setArrowType(mBody->isExpanded() ? Qt::DownArrow : Qt::RightArrow);
    mExpandButton->setEnabled(mBody->isShowHideButtonEnabled());
    // A list row that does not open shows no arrow.
    mExpandButton->setVisible(mPaneStyle != 1 || mBody->isShowHideButtonEnabled());
}

void TessolPane::showEvent(QShowEvent* event) {
    TessolPaneBase::showEvent(event);
    if (mBody) mBody->activate();
}

// Records where the press began, for the release to judge. Selection follows from paneClicked on
// the press, while opening and moving wait for the release.
void TessolPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        mDragging = mMoveable;
        mDragStartY = event->pos().y();
        mPressedOnHeader = mHeaderBar->isVisible() && mHeaderBar->geometry().contains(event->pos());
        emit paneClicked(this);
    }
    TessolPaneBase::mousePressEvent(event);
}

void TessolPane::mouseDoubleClickEvent(QMouseEvent* event) {
    TessolPaneBase::mouseDoubleClickEvent(event);
    if (mPaneStyle != 1 || !mBody || !mBody->isHeaderNameEditable() || event->button() != Qt::LeftButton)
        return;
    // A read-only name lets the mouse through to the pane, so the double click arrives here and
    // has to be compared with the field's place in pane coordinates.
    const QRect name(mNameEdit->mapTo(this, QPoint(0, 0)), mNameEdit->size());
    if (!name.contains(event->pos())) return;
    // The flag must be set before the refresh, which then makes the field writable; only after
    // that does it take the focus.
    mEditingName = true;
    refreshHeader();
    mNameEdit->setFocus(Qt::MouseFocusReason);
    mNameEdit->selectAll();
}

void TessolPane::mouseMoveEvent(QMouseEvent* event) {
    TessolPaneBase::mouseMoveEvent(event);
}

void TessolPane::mouseReleaseEvent(QMouseEvent* event) {
    TessolPaneBase::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Only vertical travel counts, as the column runs downward. Pressed at y = 20, a release at 23
    // is still a click and one at 24 is a drop. The two outcomes exclude each other, so a drag
    // never toggles the pane.
    const bool inPlace = std::abs(event->pos().y() - mDragStartY) < 4;
    const bool headerClick = mPressedOnHeader && inPlace && mHeaderBar->geometry().contains(event->pos());
    const bool dropped = mDragging && !inPlace;
    // Reset before anything is emitted, so slots find no press still pending.
    mPressedOnHeader = false;
    mDragging = false;
    auto* panes = [this]() -> TessolPanes* {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* p = qobject_cast<TessolPanes*>(w)) return p;
        return nullptr;
    }();
    // A click on the header (its name, the bar around it) opens or closes
    // the pane, as its arrow does (where clicks select panes, it selects
    // too).
    if (headerClick && mBody && mBody->isShowHideButtonEnabled()) setExpanded(!isExpanded());
    if (!dropped || !panes) return;
    // Where the pane was dropped: the index of the pane under the release
    // point among the column's panes.
    const int from = panes->indexOfPane(this);
    const QPoint at = mapTo(panes, event->pos());
    // The target is the first pane whose middle lies below the release point, or the count when
    // there is none. With three panes 100 high and 1 apart, the middles are at 49, 150 and 251, so
    // pane 0 released at y = 200 gives to = 2. In movePane's terms that means in front of pane 2,
    // and it ends at index 1.
    int to = panes->paneCount();
    for (int i = 0; i < panes->paneCount(); ++i) {
        TessolPaneBase* p = panes->paneAt(i);
        const QRect r(p->mapTo(panes, QPoint(0, 0)), p->size());
        if (at.y() < r.center().y()) {
            to = i;
            break;
        }
    }
    // In front of itself and in front of its next neighbor are both the place the pane already
    // has.
    if (from < 0 || to == from || to == from + 1) return;
    emit paneMoved(from, to);
}

void TessolPane::paintEvent(QPaintEvent* event) {
    TessolPaneBase::paintEvent(event);
    // The selected style applies only while the selection is also visible; otherwise the pane is
    // drawn with its normal border.
    const int style = mSelected && mSelectionVisible ? mSelectedBorderStyle : mBorderStyle;
    QPen pen;
    switch (style) {
    case kTessolPaneBorderPlain:
        pen = QPen(VXTheme::BORDER_COLOR, 1);
        break;
    case kTessolPaneBorderTarget:
        pen = QPen(VXThemeColors::accent(), 1);
        break;
    case kTessolPaneBorderThin:
        pen = QPen(VXTheme::BORDER_COLOR.darker(130), 1);
        break;
    case kTessolPaneBorderOffTarget:
        pen = QPen(VXThemeColors::accent().darker(170), 1, Qt::DashLine);
        break;
    default:
        // The settings look: only a selected pane is framed.
        if (!mSelected || !mSelectionVisible || mPaneStyle == 1) return;
        pen = QPen(VXThemeColors::accent(), 1);
        break;
    }
    QPainter p(this);
    p.setPen(pen);
    // A one pixel outline covers one pixel more than the rectangle's size. In a pane 100 wide, a
    // width of 99 puts the right edge on the last column, 99.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// --- Column -------------------------------------------------------------------

TessolPanes::TessolPanes(QWidget* parent) : QWidget(parent), mLayout(new QVBoxLayout(this)) {
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(1);
    // The stretch stays last and keeps the panes at the top. With nothing else in the layout, a
    // pane has the same index there as in mPanes.
    mLayout->addStretch(1);
}

TessolPanes::~TessolPanes() {
    // The base destructor deletes the child panes after mPanes is gone. Still connected, their
    // destroyed signals would run a handler that uses the dead list.
    for (TessolPaneBase* pane : std::as_const(mPanes))
        disconnect(pane, &QObject::destroyed, this, nullptr);
}

// Wires a pane to the column. For a wrapper it connects the body held at this moment, so the body
// must be set before the wrapper is added.
void TessolPanes::connectPane(TessolPaneBase* pane) {
    TessolPaneControlsWidget* body = qobject_cast<TessolPaneControlsWidget*>(pane);
    auto* wrapper = qobject_cast<TessolPane*>(pane);
    if (wrapper) body = wrapper->body();
    if (body) {
        // Closing the others emits expandedChanged(false), which returns at the first test, so
        // this does not recurse.
        connect(body, &TessolPaneControlsWidget::expandedChanged, this, [this, body](bool expanded) {
            if (!mSolo || !expanded) return;
            for (int i = 0; i < mPanes.size(); ++i)
                if (TessolPaneControlsWidget* c = controlsWidgetAtIndex(i); c && c != body)
                    c->setExpanded(false);
        });
        connect(body, &TessolPaneControlsWidget::headerClicked, this, [this, pane] {
            if (mSelectable) setSelectedPane(pane);
        });
    }
    if (wrapper) {
        // Selection works if either the column or the pane allows it. A press on the pane already
        // selected is reported as a refocus instead of a change.
        connect(wrapper, &TessolPane::paneClicked, this, [this](TessolPane* p) {
            if (!mSelectable && !p->isSelectable()) return;
            if (mSelected == p) {
                emit targetPaneRefocus(p);
                return;
            }
            setSelectedPane(p);
            // Asked again because a slot of selectedPaneChanged may have moved the selection
            // meanwhile.
            if (mSelected == p) emit targetPaneChanged(p);
        });
        // A move has to be allowed twice: the pane's own setting starts the drag, and the column's
        // lets the signal through. The column only reports it and does not reorder here.
        connect(wrapper, &TessolPaneBase::paneMoved, this, [this](int from, int to) {
            if (mMoveable) emit paneMoved(from, to);
        });
    }
}

int TessolPanes::addControlsWidget(TessolPaneControlsWidget* pane) {
    return addPane(pane);
}

bool TessolPanes::removeControlsWidget(TessolPaneBase* pane) {
    return removePane(pane);
}

// Acts on bodies added directly. One inside a wrapper is not in the list itself and is left as it
// is.
void TessolPanes::setPaneVisible(TessolPaneControlsWidget* pane, bool visible) {
    if (pane && mPanes.contains(pane)) pane->setVisible(visible);
}

int TessolPanes::addPane(TessolPaneBase* pane) {
    return insertPane(pane, mPanes.size(), false);
}

// Returns the index used, or -1 for null or a pane already present. An index out of range is
// clamped: with three panes, 9 becomes 3, still ahead of the stretch.
int TessolPanes::insertPane(TessolPaneBase* pane, int index, bool) {
    if (!pane || mPanes.contains(pane)) return -1;
    index = std::clamp(index, 0, int(mPanes.size()));
    // Before the closing stretch.
    mLayout->insertWidget(index, pane);
    mPanes.insert(index, pane);
    connectPane(pane);
    // A pane its owner deletes leaves the column: the list never holds a
    // pane that is gone (a later lookup by id would read freed memory).
    connect(pane, &QObject::destroyed, this, [this, pane] {
        // Only the QObject part of the pane is left by now, so the pointer serves as an address to
        // compare and must not be called through.
        mPanes.removeAll(pane);
        if (mSelected == pane) {
            mSelected = nullptr;
            emit selectedPaneChanged(nullptr);
        }
    });
    pane->show();
    return index;
}

// Takes the pane out and hides it without deleting it. It remains a child of the column until the
// caller reparents or deletes it.
bool TessolPanes::removePane(TessolPaneBase* pane) {
    if (!pane || !mPanes.removeOne(pane)) return false;
    // Drops all the column's connections to the pane, including the one for destroyed. A wrapper's
    // body was connected separately and needs its own call.
    disconnect(pane, nullptr, this, nullptr);
    if (auto* wrapper = qobject_cast<TessolPane*>(pane); wrapper && wrapper->body())
        disconnect(wrapper->body(), nullptr, this, nullptr);
    mLayout->removeWidget(pane);
    pane->hide();
    if (mSelected == pane) {
        mSelected = nullptr;
        emit selectedPaneChanged(nullptr);
    }
    return true;
}

// The index counts panes as they stand before the move. Of five panes, moving pane 1 to 3 puts it
// at 2, moving pane 3 to 1 puts it at 1, and 9 means the last place, 4. Staying put counts as
// success.
bool TessolPanes::movePane(TessolPaneBase* pane, int index, bool) {
    const int from = mPanes.indexOf(pane);
    if (from < 0 || index < 0) return false;
    // In front of the pane now at index; past the end: last.
    int to = index >= mPanes.size() ? mPanes.size() - 1 : (index > from ? index - 1 : index);
    if (to == from) return true;
    mPanes.move(from, to);
    // Taken out first, so that the insert index means the same in the layout as in the list.
    mLayout->removeWidget(pane);
    mLayout->insertWidget(to, pane);
    return true;
}

TessolPaneBase* TessolPanes::paneWithID(const QString& id) const {
    if (id.isEmpty()) return nullptr;
    for (TessolPaneBase* p : mPanes)
        if (p->paneID() == id) return p;
    return nullptr;
}

// Gives null for an index out of range and for a wrapper without a body, so callers must test the
// result.
TessolPaneControlsWidget* TessolPanes::controlsWidgetAtIndex(int index) const {
    TessolPaneBase* p = mPanes.value(index);
    if (auto* wrapper = qobject_cast<TessolPane*>(p)) return wrapper->body();
    return qobject_cast<TessolPaneControlsWidget*>(p);
}

TessolPaneControlsWidget* TessolPanes::controlsWidgetWithPaneID(const QString& id) const {
    TessolPaneBase* p = paneWithID(id);
    return p ? controlsWidgetAtIndex(mPanes.indexOf(p)) : nullptr;
}

// Null clears the selection; a pane from outside the column is ignored. Only wrappers show that
// they are selected, while a bare body is merely recorded. The new selection is stored before a
// pane is opened, and the signal comes last.
void TessolPanes::setSelectedPane(TessolPaneBase* pane) {
    if (pane && !mPanes.contains(pane)) return;
    if (mSelected == pane) return;
    if (auto* old = qobject_cast<TessolPane*>(mSelected)) old->setSelected(false);
    mSelected = pane;
    if (auto* now = qobject_cast<TessolPane*>(pane)) {
        now->setSelected(true);
        if (mExpandSelected) now->setExpanded(true);
    }
    emit selectedPaneChanged(pane);
}

QScrollArea* TessolPanes::scrollArea() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
    return nullptr;
}

void TessolPanes::ensurePaneVisible(TessolPaneBase* pane) {
    if (!pane || !mPanes.contains(pane)) return;
    QScrollArea* area = scrollArea();
    if (!area) return;
    // A pane just inserted has no place yet until the column is laid out.
    if (QLayout* l = layout()) l->activate();
    // The scroll area's widget may be a holder around the column, and its layout has to run too
    // before the pane's position can be trusted.
    if (QWidget* content = area->widget(); content && content->layout()) content->layout()->activate();
    area->ensureWidgetVisible(pane, 0, 0);
}

// If pane 0 is closed and panes 1 and 2 are open, 1 stays open and 2 closes. Turning the mode off
// reopens nothing.
void TessolPanes::setSoloPaneEnabled(bool on) {
    mSolo = on;
    if (!on) return;
    // Keep the first expanded pane open, collapse the rest.
    bool kept = false;
    for (int i = 0; i < mPanes.size(); ++i)
        if (TessolPaneControlsWidget* c = controlsWidgetAtIndex(i)) {
            if (c->isExpanded() && !kept)
                kept = true;
            else
                c->setExpanded(false);
        }
}

#include "vx/widgets/moc_TessolPanes.cpp"
