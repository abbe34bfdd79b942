/*
 * Lets the user place, select, type, move and restyle text boxes on a photo, working on a copy of
 * the boxes held in mBoxes. A state of off, ready, selected or editing decides what the mouse, the
 * keys and the options bar do, and setState is where it changes. Changes to finished boxes are
 * made on a further copy and handed to commit, which writes the text bundle and pushes one undo
 * step; arrow-key nudges write the bundle directly. While a box is edited, a text widget holds its
 * text at screen scale, and the accept or cancel handler returns to selected or ready. Stack
 * changes reload mBoxes, except during the tool's own writes and an open edit.
 */
#include "SXTextToolCtrlr2.h"

#include "SXEyeDropperToolCtrlr2.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <memory>

#include "vx/core/VXLog.h"
#include "vx/framework/PCStackCmdBundleText.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewTransformLayer.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolTextToolEdit.h"
#include "sxsettings.h"

namespace {

using Grip = VXCoreViewTransformLayer::Grip;

// 0 is left, 2 is right, and any other value is centred. propertiesOf turns an alignment back into
// the same numbers.
Qt::Alignment alignmentOf(int32_t a) {
    return a == 0 ? Qt::AlignLeft : a == 2 ? Qt::AlignRight : Qt::AlignHCenter;
}

// Builds a box's text for measuring or changing. Text that names no font takes the default one,
// which depends on the image height, so callers must pass the photo's height and not the box's.
// The spacing is applied last because it formats the text already there; it is stored beside the
// HTML, and callers that only read or merge formats leave it at 0.
std::unique_ptr<QTextDocument> documentOf(const QString& html, double imageHeight, int32_t spacing = 0) {
    std::unique_ptr<QTextDocument> doc(VXCoreNewTextDocument());
    doc->setDefaultFont(VXCoreDefaultTextFont(imageHeight));
    doc->setDocumentMargin(0);
    VXCoreSetTextHTML(doc.get(), html);
    if (spacing != 0) VXCoreSetTextCharacterSpacing(doc.get(), spacing);
    return doc;
}

// Grows a box's frame to hold its text: wider (about its centre, within
// the image) up to the text's natural width, then taller to the laid-out
// height. Frames never shrink here: a frame the user made wider stays.
void fitFrame(VXCoreStackSettingsForTextElement* e, const QSizeF& size) {
    if (!e || size.isEmpty()) return;
    // The image only lends its resolution to the layout: 2835 dots a metre are 72 to the inch. The
    // layout does not own it, so it is declared before the document and outlives it.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(2835); // one point a pixel, as the stack lays out
    device.setDotsPerMeterY(2835);
    std::unique_ptr<QTextDocument> doc = documentOf(e->html, size.height(), e->characterSpacing);
    doc->documentLayout()->setPaintDevice(&device);
    QRectF f = e->frameIn(size);
    // The natural width is rounded up with two pixels to spare: 180.3 asks for 183.
    const double ideal = std::ceil(doc->idealWidth()) + 2;
    if (ideal > f.width()) {
        // Widening keeps the centre. A box at x 50, 100 wide, that needs 183 moves to x 8.5; the
        // width stops at the image's own.
        const double w = std::min(ideal, size.width());
        f = QRectF(f.center().x() - w / 2, f.y(), w, f.height());
    }
    // The width must be set before the height is read, since it decides where the lines break.
    doc->setTextWidth(f.width());
    const double h = std::ceil(doc->size().height());
    if (h > f.height()) f.setHeight(h);
    e->setFrameIn(f, size);
}

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

SXTextToolCtrlr2::SXTextToolCtrlr2() = default;

// The stack's listener calls into this tool, so it has to come off first. The editor is normally a
// child of the view: if the view has already deleted it, the guarded pointer is null and the
// delete does nothing.
SXTextToolCtrlr2::~SXTextToolCtrlr2() {
    if (mListened) mListened->removeListener(mListenerId);
    mListened = nullptr;
    delete mEditor.data();
}

// Without a controller the tool still loads its defaults and reports success; it just has no
// layer, and so no mouse or key input.
VXResult SXTextToolCtrlr2::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                VXCoreViewController* controller) {
    if (VXResult err = SXToolCtrlr2::Init(cursorChanger, host, controller)) return err;
    VXTextFontHelper::prime();
    loadStoredDefaults();
    if (!controller) return kVXNoErr;
    auto* layer = new VXCoreViewTextToolLayer;
    // Both callbacks hold a bare pointer to the tool, so the layer must not deliver events after
    // the tool is gone.
    layer->setMouseCB([this](QMouseEvent* event) { onMouse(event); });
    layer->setKeyCB([this](QKeyEvent* event) { onKey(event); });
    if (VXCoreView* view = controller->view()) layer->setFrame(SXToolLayerFrame(controller));
    setLayer(layer, QStringLiteral("Text Tool"));
    // Called on the base by name, so this class's SetEnabled, with its state changes and its first
    // box, does not run during set-up.
    SXToolCtrlr2::SetVisible(false);
    SXToolCtrlr2::SetEnabled(false);
    return kVXNoErr;
}

void SXTextToolCtrlr2::setUndoStack(KMFUndoStack* stack) {
    mUndoStack = stack;
}

// Clamped here, so boxes made from the defaults start with values in range.
void SXTextToolCtrlr2::setDefaults(const VXTextToolUiProperties& properties) {
    mDefaults = properties;
    mDefaults.clamp();
}

void SXTextToolCtrlr2::loadStoredDefaults() {
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    // Starts from the present defaults, so a value the store leaves alone stays as it is.
    VXTextToolUiProperties p = mDefaults;
    settings->textToolProperties(&p);
    // The store keeps working-space colours; the bar and the boxes' text
    // take display colours (whole 8-bit values, as the colour dialog gives).
    p.textColor = QColor(VXQtImageUtils::displayColorFromWorkingColor(p.textColor).rgba());
    p.backgroundColor = QColor(VXQtImageUtils::displayColorFromWorkingColor(p.backgroundColor).rgba());
    setDefaults(p);
}

// The reverse of loadStoredDefaults. The colours are converted in a copy, and mDefaults itself
// stays in display colours.
void SXTextToolCtrlr2::saveDefaults() {
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    VXTextToolUiProperties p = mDefaults;
    p.textColor = VXQtImageUtils::workingColorFromDisplayColor(p.textColor);
    p.backgroundColor = VXQtImageUtils::workingColorFromDisplayColor(p.backgroundColor);
    settings->setTextToolProperties(p);
}

// An open edit is accepted while the old document is still set, so the typed text is committed
// there and not into the new document.
void SXTextToolCtrlr2::setDocCtrlr(VXCoreStackDocCtrlr* controller) {
    if (controller != docCtrlr() && mState == kEditing) endEditing();
    SXToolCtrlr2::setDocCtrlr(controller);
}

void SXTextToolCtrlr2::setStackCtrlr(VXCoreStackCtrlr* controller) {
    // As with the document, the edit is finished against the old stack before the tool lets go of
    // it.
    if (controller != stackCtrlr() && mState == kEditing) endEditing();
    if (mListened) mListened->removeListener(mListenerId);
    mListened = nullptr;
    SXToolCtrlr2::setStackCtrlr(controller);
    if (!controller) {
        // Without a layer there is nothing to tell anyone.
        if (mBoxes.elements.size())
            VXLogWithParams(kVXLogInfo, "SXTextToolCtrlr2", 0, "setStackCtrlr() no layer: boxes dropped");
    } else {
        mListened = controller;
        // The tool's own writes need no reload. During an edit a reload would also throw away a
        // new box, which lives only in mBoxes until it is accepted.
        mListenerId = controller->addListener([this](const VXCoreStackChangeMsg&) {
            if (!mCommitting && mState != kEditing) reloadFromStack();
        });
    }
    // The selection belongs to the old stack's boxes. With the id already empty, reloadFromStack
    // leaves the state alone, so the selected state is ended after it.
    mCurrentId.clear();
    reloadFromStack();
    if (mState == kSelected) setState(kReady);
}

// Prefers the tool's own stack and falls back on the document's target. Null when neither is of
// the class that keeps text, which callers must expect.
PCStackCtrlr* SXTextToolCtrlr2::textStack() const {
    if (auto* stack = dynamic_cast<PCStackCtrlr*>(stackCtrlr())) return stack;
    return docCtrlr() ? dynamic_cast<PCStackCtrlr*>(docCtrlr()->targetStackCtrlr()) : nullptr;
}

// Null without a suitable stack, when there is no text bundle and `make` is false, or when making
// one fails. Plain reads pass false, so looking at a photo does not add a bundle to it.
VXCoreStackBundleText* SXTextToolCtrlr2::bundle(bool make) const {
    PCStackCtrlr* stack = textStack();
    if (!stack) return nullptr;
    VXCoreStackBundleText* text = stack->textBundle();
    if (!text && make && stack->makeTextBundle(&text)) return nullptr;
    return text;
}

// The size of the filtered image at 100 %, the space in which box frames are measured. It is empty
// without a stack, which addBox, duplicateBox and fitFrame test before they place anything.
QSizeF SXTextToolCtrlr2::imageSize() const {
    PCStackCtrlr* stack = textStack();
    if (!stack) return {};
    const VXRectF r = stack->filteredImageRectAt100();
    return {r.width, r.height};
}

// Replaces the working copy with the bundle's boxes, or with none. If the selected box is no
// longer among them, for instance after an undo, the tool goes back to ready.
void SXTextToolCtrlr2::reloadFromStack() {
    VXCoreStackBundleText* text = bundle(false);
    mBoxes = text ? text->textSettings() : VXCoreTextSettingsCollection();
    if (!mCurrentId.isEmpty() && !mBoxes.find(mCurrentId)) {
        mCurrentId.clear();
        if (mState == kSelected) setState(kReady);
    }
    showFrame();
    if (mState == kSelected) pushProperties();
}

// mCurrentId means something only while a box is selected or edited; any other state clears it.
// Code that needs the id after such a change must take a copy first. The bar is told afterwards,
// so it sees the new selection.
void SXTextToolCtrlr2::setState(int32_t state) {
    mState = state;
    if (state != kSelected && state != kEditing) mCurrentId.clear();
    showFrame();
    if (mToolBar) mToolBar->textToolStatusChanged(!mCurrentId.isEmpty());
}

void SXTextToolCtrlr2::showFrame() {
    auto* l = qobject_cast<VXCoreViewTextToolLayer*>(layer());
    if (!l) return;
    // During a drag the frame shown is mDragFrame, which reaches mBoxes only at the release. In
    // every state but selected an empty rectangle is passed.
    l->setFrameRect(mState == kSelected && !mCurrentId.isEmpty()
                        ? (mPressed ? mDragFrame : frameOf(mCurrentId))
                        : QRectF());
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
}

QRectF SXTextToolCtrlr2::frameOf(const QString& id) const {
    const VXCoreStackSettingsForTextElement* e = mBoxes.find(id);
    return e ? e->frameIn(imageSize()) : QRectF();
}

// The id goes in before setState, which draws the frame and tells the bar whether a box is
// current.
void SXTextToolCtrlr2::select(const QString& id) {
    mCurrentId = id;
    setState(kSelected);
    pushProperties();
}

// Reads the bar's values from the box's first character and first paragraph, so a box of mixed
// styles shows those of its beginning. What the text does not say stays at the defaults.
VXTextToolUiProperties SXTextToolCtrlr2::propertiesOf(const VXCoreStackSettingsForTextElement& e) const {
    VXTextToolUiProperties p = mDefaults;
    const std::unique_ptr<QTextDocument> doc = documentOf(e.html, imageSize().height());
    QTextCursor cursor(doc.get());
    // A cursor reports the format of the character before it, so it has to step past the first
    // one.
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextCharacter);
    const QTextCharFormat f = cursor.charFormat();
    const QFont font = f.font();
    p.fontFamily = font.family();
    // Qt gives -1 for a font whose size was set in pixels; the default size is kept then.
    p.fontSize = font.pointSizeF() > 0 ? font.pointSizeF() : p.fontSize;
    p.bold = font.bold();
    p.italic = font.italic();
    p.underline = f.fontUnderline();
    if (f.foreground().style() != Qt::NoBrush) p.textColor = f.foreground().color();
    const QTextBlockFormat first = doc->begin().blockFormat();
    // Qt holds proportional line heights in percent: 150 reads as 1.5. Other kinds of line height
    // show as 1.0.
    p.lineSpacing = first.lineHeightType() == QTextBlockFormat::ProportionalHeight && first.lineHeight() > 0
                        ? first.lineHeight() / 100.0
                        : 1.0;
    p.characterSpacing = e.characterSpacing;
    const Qt::Alignment a = first.alignment();
    p.alignment = (a & Qt::AlignRight) ? 2 : (a & Qt::AlignHCenter) ? 1 : 0;
    // Rounded, because in doubles 0.29 * 100 falls just under 29 and a plain cast would give 28.
    p.textOpacity = int32_t(std::lround(e.textOpacity * 100));
    p.backgroundFill = e.backgroundFill;
    p.backgroundColor = e.backgroundColor;
    p.backgroundOpacity = int32_t(std::lround(e.backgroundOpacity * 100));
    p.clamp();
    return p;
}

void SXTextToolCtrlr2::pushProperties() {
    const VXCoreStackSettingsForTextElement* e = mBoxes.find(mCurrentId);
    if (mToolBar && e) mToolBar->showTextProperties(propertiesOf(*e));
}

// Writes `next` to the bundle as one undo step and makes it the working copy. Answers true only
// when the bundle was changed. `moved` names the box whose move the step records and stays empty
// for other changes.
bool SXTextToolCtrlr2::commit(const VXCoreTextSettingsCollection& next, const QString& text,
                              const QString& moved) {
    PCStackCtrlr* stack = textStack();
    VXCoreStackBundleText* target = bundle(true);
    if (!stack || !target) return false;
    // Compared with the bundle and not with mBoxes, because mBoxes may already hold values from an
    // edit that were never written. When nothing differs no step is pushed, but the working copy
    // still takes `next`.
    if (next.toString() == target->textSettings().toString()) {
        mBoxes = next;
        return false;
    }
    // Keeps the stack listener from reloading mBoxes while the bundle is written. Nothing between
    // here and the reset may return early, or later stack changes would go unseen.
    mCommitting = true;
    std::unique_ptr<VXCoreStackCmdBundleChange> cmd;
    // A copy, because `before` points into it and must stay valid until its rectangle has been
    // read.
    const VXCoreTextSettingsCollection current = target->textSettings();
    const VXCoreStackSettingsForTextElement* before = moved.isEmpty() ? nullptr : current.find(moved);
    const VXCoreStackSettingsForTextElement* after = next.find(moved);
    // Only a box found both before and after counts as moved; otherwise the step is a plain bundle
    // change.
    if (before && after) {
        const auto rectOf = [](const QRectF& r) {
            return VXRectFMake(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
        };
        auto* move = new PCStackCmdBundleText(stack, target->group(), target);
        move->setOldRect(rectOf(before->relativeRect));
        move->setNewRect(rectOf(after->relativeRect));
        // Undo and redo show the box selected where it goes (while the tool
        // is on and not editing another box).
        QPointer<SXTextToolCtrlr2> tool(this);
        // The command can outlive the tool on the undo stack, so the callback holds a guarded
        // pointer and its own copy of the id. The box is looked up as well, since it may have been
        // deleted by then.
        move->setMoveCallback([tool, moved](const VXRectF&) {
            if (tool && (tool->mState == kReady || tool->mState == kSelected) && tool->mBoxes.find(moved))
                tool->select(moved);
        });
        cmd.reset(move);
    } else {
        cmd = std::make_unique<VXCoreStackCmdBundleChange>(stack, target->group(), target);
    }
    // The old settings are read before the write and the new ones after it. In any other order the
    // step would lack one of the two sides that undo and redo switch between.
    cmd->loadOrigInfoFromBundle();
    target->setTextSettings(next);
    cmd->loadInfoFromBundle();
    // The bundle already holds the change when the command is pushed, and a Qt undo stack runs
    // redo on push; the command is marked as applied before that happens.
    cmd->setApplied(true);
    cmd->setText(text);
    // The undo stack takes ownership. Without one the unique_ptr deletes the command, and the
    // change stays without a step.
    if (mUndoStack) mUndoStack->push(cmd.release());
    // Updated before the callback below, so code called from there finds the new boxes in the
    // tool.
    mBoxes = next;
    mCommitting = false;
    if (mChanged) mChanged();
    showFrame();
    return true;
}

// ---- enabling ---------------------------------------------------------------------------

void SXTextToolCtrlr2::OrderIn() {
    SXToolCtrlr2::OrderIn();
    reloadFromStack();
}

void SXTextToolCtrlr2::OrderOut() {
    // Leaving the tool accepts the open edit and so keeps the typed text. It has to happen before
    // the base takes the tool out.
    endEditing();
    mPressed = false;
    SXToolCtrlr2::OrderOut();
}

// Turning off accepts an open edit before the state changes, because onEditAccepted ignores a
// signal that comes in any state but editing. Turning on a tool that is on already changes
// nothing, so its selection stays.
void SXTextToolCtrlr2::SetEnabled(bool on) {
    SXToolCtrlr2::SetEnabled(on);
    if (!on) {
        if (mState == kEditing) endEditing();
        setState(kOff);
        return;
    }
    if (mState != kOff) return;
    reloadFromStack();
    setState(kReady);
    // A photo without text gets a box to type into at once.
    if (mBoxes.elements.empty() && textStack() && !imageSize().isEmpty())
        addBox(QPointF(std::nan(""), std::nan("")));
}

// With a grip of -1 none of the cases match and the text cursor stays. Opposite corners share a
// shape, since they stretch along the same diagonal.
void SXTextToolCtrlr2::UpdateCursor() {
    if (!IsEnabled() || !cursorChanger()) return;
    Qt::CursorShape shape = Qt::IBeamCursor;
    if (mGrip == Grip::kInside)
        shape = mPressed ? Qt::ClosedHandCursor : Qt::SizeAllCursor;
    else if (mGrip == Grip::kTop || mGrip == Grip::kBottom)
        shape = Qt::SizeVerCursor;
    else if (mGrip == Grip::kLeft || mGrip == Grip::kRight)
        shape = Qt::SizeHorCursor;
    else if (mGrip == Grip::kTopLeft || mGrip == Grip::kBottomRight)
        shape = Qt::SizeFDiagCursor;
    else if (mGrip == Grip::kTopRight || mGrip == Grip::kBottomLeft)
        shape = Qt::SizeBDiagCursor;
    cursorChanger()->SetCursor(QCursor(shape));
}

// ---- boxes ------------------------------------------------------------------------------

bool SXTextToolCtrlr2::addBox(const QPointF& centre) {
    // Puts a box with a placeholder word straight into the editor and writes no box to the bundle.
    // Cancelling it or accepting it empty only takes it out of mBoxes; any other accept makes the
    // "Text Added" step.
    const QSizeF size = imageSize();
    if (size.isEmpty() || !bundle(true)) return false;
    VXCoreStackSettingsForTextElement e;
    e.id = newId();
    // A copy, so the size worked out from the photo for this box does not become the user's
    // default.
    VXTextToolUiProperties p = mDefaults;
    // A first box's type is a tenth of the photo's height, unless the user
    // chose a size.
    if (!mDefaultsChosen)
        p.fontSize = std::clamp(std::round(size.height() / 10.0), p.kMinFontSize, p.kMaxFontSize);
    std::unique_ptr<QTextDocument> doc = documentOf(QString(), size.height());
    QTextCursor cursor(doc.get());
    QTextBlockFormat block;
    block.setAlignment(alignmentOf(p.alignment));
    if (p.lineSpacing != 1.0)
        block.setLineHeight(p.lineSpacing * 100.0, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat chars;
    chars.setFontFamily(p.fontFamily);
    // Qt looks at the list of families ahead of the single family, so both get the same name.
    chars.setFontFamilies({p.fontFamily});
    chars.setFontPointSize(p.fontSize);
    chars.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
    chars.setFontItalic(p.italic);
    if (p.underline) chars.setFontUnderline(true);
    chars.setForeground(p.textColor);
    cursor.insertText(QStringLiteral("Text"), chars);
    e.html = doc->toHtml();
    // Eight times the type size wide, up to 60 % of the photo, and 1.6 times high. On a photo 1000
    // wide, type of 60 gives 480 x 96 and type of 100 gives 600 x 160, as long as kMinimumBoxSize
    // is not larger.
    const double w = std::max(kMinimumBoxSize, std::min(size.width() * 0.6, p.fontSize * 8.0));
    const double h = std::max(kMinimumBoxSize, p.fontSize * 1.6);
    QPointF c = centre;
    // A centre that is no number, as SetEnabled passes for the first box, means the middle of the
    // photo.
    if (!std::isfinite(c.x()) || !std::isfinite(c.y())) c = QPointF(size.width() / 2, size.height() / 2);
    e.setFrameIn(QRectF(c.x() - w / 2, c.y() - h / 2, w, h), size);
    e.textOpacity = p.textOpacity / 100.0;
    e.backgroundFill = p.backgroundFill;
    e.backgroundColor = p.backgroundColor;
    e.backgroundOpacity = p.backgroundOpacity / 100.0;
    e.characterSpacing = p.characterSpacing;
    // Starting from -1 gives a first box the order 0. Later boxes go one above the highest: after
    // 0 and 3 comes 4.
    int32_t top = -1;
    for (const VXCoreStackSettingsForTextElement& b : mBoxes.elements)
        top = std::max(top, b.zOrder);
    e.zOrder = top + 1;
    // The box exists in the tool only until its edit is accepted.
    mBoxes.elements.push_back(e);
    // Set before the editor opens: placeEditor hands the flag to the editor, and the accept and
    // cancel handlers use it to tell a new box from one the bundle knows.
    mEditingNew = true;
    mCurrentId = e.id;
    mEdited = e;
    setState(kEditing);
    placeEditor();
    return true;
}

// Opens a box that exists already. Refused for an unknown id and while the tool is off; an edit
// still open on another box is accepted first.
bool SXTextToolCtrlr2::editBox(const QString& id) {
    const VXCoreStackSettingsForTextElement* e = mBoxes.find(id);
    if (!e || mState == kOff) return false;
    if (mState == kEditing) endEditing();
    mEditingNew = false;
    mCurrentId = id;
    mEdited = *e;
    setState(kEditing);
    placeEditor();
    return true;
}

double SXTextToolCtrlr2::editorScale() const {
    // Points of the photo (a pixel each at 100 %) to the screen's points:
    // the view's local points per photo pixel, then local pixels to points.
    VXCoreViewController* c = viewController();
    VXCoreView* view = c ? c->view() : nullptr;
    if (!c || !view) return 1.0;
    // Measured over 1000 photo pixels, which keeps the rounding at either end small. If they span
    // 500 local points the scale per pixel is 0.5, and at 96 dots per inch the result is 0.5 * 72
    // / 96 = 0.375. The absolute value serves a view that runs the other way.
    const QPointF a = c->riToLocal(QPointF(0, 0)), b = c->riToLocal(QPointF(1000, 0));
    const double perPixel = std::abs(b.x() - a.x()) / 1000.0;
    const double dpi = view->logicalDpiY() > 0 ? view->logicalDpiY() : 96.0;
    // Never zero, because onEditAccepted divides by the scale.
    return perPixel > 0 ? perPixel * 72.0 / dpi : 1.0;
}

// Shows the current box in the text widget: the stack's own drawing of it is switched off, its
// text is scaled to the screen, and the widget is filled, placed and started. The baseline for the
// later comparison is taken last.
void SXTextToolCtrlr2::placeEditor() {
    VXCoreViewController* c = viewController();
    VXCoreView* view = c ? c->view() : nullptr;
    const VXCoreStackSettingsForTextElement* e = mBoxes.find(mCurrentId);
    if (!e) return;
    // The editor is made once and used again for later edits. The signals are connected only here,
    // or each accept would be handled more than once.
    if (!mEditor && view) {
        mEditor = new TessolTextToolEdit(view);
        // The bar's controls take the focus without ending the edit.
        mEditor->setKeepsEditingFor([this](QWidget* focused) {
            // The widget behind mToolBar is found by a cast. Without a bar, or with one that is no
            // widget, no focus change counts as staying in the edit.
            auto* bar = dynamic_cast<QWidget*>(mToolBar);
            return bar && focused && (focused == bar || bar->isAncestorOf(focused));
        });
        connect(mEditor, &TessolTextToolEdit::editAccepted, this, &SXTextToolCtrlr2::onEditAccepted);
        connect(mEditor, &TessolTextToolEdit::editCanceled, this, &SXTextToolCtrlr2::onEditCanceled);
    } else if (!mEditor) {
        // No view (a test of the tool alone): an editor of its own.
        mEditor = new TessolTextToolEdit();
        connect(mEditor, &TessolTextToolEdit::editAccepted, this, &SXTextToolCtrlr2::onEditAccepted);
        connect(mEditor, &TessolTextToolEdit::editCanceled, this, &SXTextToolCtrlr2::onEditCanceled);
    }
    // The stack leaves the box out while the editor shows it.
    if (VXCoreStackBundleText* text = bundle(false)) {
        text->setTextAreaShown(mCurrentId, false);
        if (mChanged) mChanged();
    }
    // Kept for the whole edit. Sizes set from the bar are multiplied by it and the accept divides
    // by it, so it must stay the value that scaled this text, even if the view zooms meanwhile.
    mEditScale = editorScale();
    const QSizeF size = imageSize();
    const QRectF frame = e->frameIn(size);
    // The scaling is done on a document of its own, so the box's HTML stays in the photo's points.
    // At a scale of 0.375 type of 40 shows as 15.
    std::unique_ptr<QTextDocument> doc = documentOf(e->html, size.height());
    VXCoreScaleTextFontSizes(doc.get(), mEditScale);
    mEditor->document()->setDefaultFont(doc->defaultFont());
    mEditor->setHtml(doc->toHtml());
    mEditor->document()->setDocumentMargin(0);
    // Comes after setHtml, which replaces the text that the spacing is applied to.
    if (e->characterSpacing != 0) VXCoreSetTextCharacterSpacing(mEditor->document(), e->characterSpacing);
    if (c) {
        const QPointF tl = c->riToLocal(frame.topLeft()), br = c->riToLocal(frame.bottomRight());
        // normalized() puts the corners right when the view's mapping swaps them, and
        // toAlignedRect rounds outwards, so the widget covers the whole frame.
        mEditor->setGeometry(QRectF(tl, br).normalized().toAlignedRect());
    } else {
        mEditor->resize(QSizeF(frame.width() * mEditScale, frame.height() * mEditScale).toSize());
    }
    mEditor->beginEditing(mEditingNew);
    // Read back from the widget, since the HTML it writes is not the box's text letter for letter.
    // Comparing the widget's output with its own earlier output shows whether anything was really
    // changed.
    mEditBaseline = mEditor->document()->toHtml();
    if (mToolBar) mToolBar->showTextProperties(propertiesOf(*e));
}

// Accepts the edit and does not cancel it. The editor's signal leads to onEditAccepted, which
// takes the tool out of the editing state before the caller goes on.
void SXTextToolCtrlr2::endEditing() {
    if (mState == kEditing && mEditor && mEditor->isEditing()) mEditor->accept();
}

// Brings the editor's text back into the box and commits it. Unchanged, emptied and overlong text
// each take a way of their own, and a signal outside an edit is ignored.
void SXTextToolCtrlr2::onEditAccepted() {
    if (mState != kEditing) return;
    const QString id = mCurrentId;
    // mBoxes already holds the opacity, background and spacing set from the bar during the edit,
    // so they go into the same step, even when no character changed.
    VXCoreTextSettingsCollection next = mBoxes;
    VXCoreStackSettingsForTextElement* e = next.find(id);
    // A new box does not take this short way. Even an untouched placeholder has to be stored from
    // the editor and have its frame fitted.
    if (e && mEditor && !mEditingNew && mEditor->document()->toHtml() == mEditBaseline) {
        // Not a character changed: the box keeps its HTML as it was (sizes
        // are not taken through the screen's scale and back).
        e->html = mEdited.html;
    } else if (e && mEditor) {
        // Scaled back in a clone, because a change to the editor's own document would show in the
        // widget. With a scale of 0.375, type of 15 becomes 40 again.
        std::unique_ptr<QTextDocument> doc(mEditor->document()->clone());
        VXCoreScaleTextFontSizes(doc.get(), 1.0 / mEditScale);
        if (doc->toPlainText().trimmed().isEmpty()) {
            // An emptied box goes.
            next.elements.erase(std::remove_if(next.elements.begin(), next.elements.end(),
                                               [&](const auto& b) { return b.id == id; }),
                                next.elements.end());
            e = nullptr;
        } else if (!e->setHTML(doc->toHtml())) {
            e->html = mEdited.html; // too long: the box keeps its text
        } else {
            fitFrame(e, imageSize());
        }
    }
    // The box is shown again before commit, so the render that commit sets off includes it.
    if (VXCoreStackBundleText* text = bundle(false)) text->setTextAreaShown(id, true);
    const bool added = mEditingNew;
    mEditingNew = false;
    if (!e && added) {
        // addBox appended the new box at the end, and the bundle never had it, so taking the last
        // element off is enough and no undo step is due.
        mBoxes.elements.pop_back();
        setState(kReady);
        if (mChanged) mChanged();
        return;
    }
    const bool wrote = commit(next, e ? (added ? QStringLiteral("Text Added") : QStringLiteral("Text Edited"))
                                      : QStringLiteral("Text Deleted"));
    // commit calls mChanged only when it wrote something. Otherwise the box shown again above
    // still needs a render.
    if (!wrote && mChanged) mChanged();
    if (e) {
        select(id);
    } else {
        setState(kReady);
    }
}

// A cancel pushes no undo step. A new box is only taken out of mBoxes, as the bundle never held
// it; an existing one is shown by the stack again and stays selected.
void SXTextToolCtrlr2::onEditCanceled() {
    if (mState != kEditing) return;
    const QString id = mCurrentId;
    if (VXCoreStackBundleText* text = bundle(false)) text->setTextAreaShown(id, true);
    if (mEditingNew) {
        mBoxes.elements.erase(std::remove_if(mBoxes.elements.begin(), mBoxes.elements.end(),
                                             [&](const auto& b) { return b.id == id; }),
                              mBoxes.elements.end());
        mEditingNew = false;
        setState(kReady);
    } else {
        select(id);
    }
    if (mChanged) mChanged();
}

bool SXTextToolCtrlr2::deleteBox(const QString& id) {
    // Refused during an edit, because mBoxes may then hold a box that has not been accepted, and a
    // commit would write it.
    if (mState == kEditing || !mBoxes.find(id)) return false;
    VXCoreTextSettingsCollection next = mBoxes;
    next.elements.erase(
        std::remove_if(next.elements.begin(), next.elements.end(), [&](const auto& b) { return b.id == id; }),
        next.elements.end());
    // Comes after the erasing on purpose: `id` may be a reference to mCurrentId, as when
    // deleteCurrentText calls, and setState clears that.
    if (mCurrentId == id) setState(kReady);
    return commit(next, QStringLiteral("Text Deleted"));
}

bool SXTextToolCtrlr2::duplicateBox(const QString& id) {
    const VXCoreStackSettingsForTextElement* source = mBoxes.find(id);
    if (mState == kEditing || !source) return false;
    const QSizeF size = imageSize();
    if (size.isEmpty()) return false;
    VXCoreTextSettingsCollection next = mBoxes;
    VXCoreStackSettingsForTextElement copy = source->detachedCopy();
    copy.id = newId();
    // Twenty photo pixels to the right and down, so the copy does not lie exactly over its source.
    copy.setFrameIn(source->frameIn(size).translated(20, 20), size);
    int32_t top = 0;
    for (const VXCoreStackSettingsForTextElement& b : next.elements)
        top = std::max(top, b.zOrder);
    // The copy goes in front of every other box, not just in front of its source.
    copy.zOrder = top + 1;
    next.elements.push_back(copy);
    const bool wrote = commit(next, QStringLiteral("Text Duplicated"));
    // Selected only after the commit, because the copy is not in mBoxes before that.
    if (wrote) select(copy.id);
    return wrote;
}

namespace {
// The box directly above (up) or below the one of `id` in z-order.
const VXCoreStackSettingsForTextElement* neighbour(const VXCoreTextSettingsCollection& c, const QString& id,
                                                   bool up) {
    const std::vector<const VXCoreStackSettingsForTextElement*> order = c.inZOrder();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i]->id == id) {
            // With the order A, B, C the box above B is C and the one below is A; above C there is
            // none. An unknown id gives null too.
            if (up) return i + 1 < order.size() ? order[i + 1] : nullptr;
            return i > 0 ? order[i - 1] : nullptr;
        }
    return nullptr;
}
} // namespace

// bringForward leans on this answer: true means that both the box and its neighbour exist, so it
// uses the two lookups unchecked. sendBackward does the same with its own test.
bool SXTextToolCtrlr2::canBringForward(const QString& id) const {
    return (mState == kReady || mState == kSelected) && neighbour(mBoxes, id, true);
}
bool SXTextToolCtrlr2::canSendBackward(const QString& id) const {
    return (mState == kReady || mState == kSelected) && neighbour(mBoxes, id, false);
}

bool SXTextToolCtrlr2::bringForward(const QString& id) {
    if (!canBringForward(id)) return false;
    VXCoreTextSettingsCollection next = mBoxes;
    VXCoreStackSettingsForTextElement* a = next.find(id);
    VXCoreStackSettingsForTextElement* b = next.find(neighbour(mBoxes, id, true)->id);
    // Swapping the two orders moves the box by one place and leaves the others alone: 2 and 5
    // become 5 and 2.
    std::swap(a->zOrder, b->zOrder);
    // Boxes with equal orders would swap without effect, so this one is raised: 3 and 3 become 4
    // and 3.
    if (a->zOrder == b->zOrder) ++a->zOrder;
    return commit(next, QStringLiteral("Text Reordered"));
}

bool SXTextToolCtrlr2::sendBackward(const QString& id) {
    if (!canSendBackward(id)) return false;
    VXCoreTextSettingsCollection next = mBoxes;
    VXCoreStackSettingsForTextElement* a = next.find(id);
    VXCoreStackSettingsForTextElement* b = next.find(neighbour(mBoxes, id, false)->id);
    std::swap(a->zOrder, b->zOrder);
    // The mirror of bringForward: equal orders 3 and 3 become 2 and 3. An order can go below zero
    // this way.
    if (a->zOrder == b->zOrder) --a->zOrder;
    return commit(next, QStringLiteral("Text Reordered"));
}

// ---- the bar ----------------------------------------------------------------------------

void SXTextToolCtrlr2::applyToWholeBox(VXCoreStackSettingsForTextElement* e, const VXTextToolUiProperties& p,
                                       int32_t changed) const {
    using B = TessolTextToolOptionsBar;
    std::unique_ptr<QTextDocument> doc = documentOf(e->html, imageSize().height());
    QTextCursor cursor(doc.get());
    cursor.select(QTextCursor::Document);
    // Only the properties named in `changed` are set, and merging leaves the others as they are. A
    // box of mixed fonts made bold keeps its mixed fonts.
    QTextCharFormat f;
    if (changed & B::kFontFamily) {
        f.setFontFamily(p.fontFamily);
        f.setFontFamilies({p.fontFamily});
    }
    if (changed & B::kFontSize) f.setFontPointSize(p.fontSize);
    if (changed & B::kBold) f.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
    if (changed & B::kItalic) f.setFontItalic(p.italic);
    if (changed & B::kUnderline) f.setFontUnderline(p.underline);
    if (changed & B::kTextColor) f.setForeground(p.textColor);
    cursor.mergeCharFormat(f);
    if (changed & (B::kAlignment | B::kLineSpacing)) {
        QTextBlockFormat block;
        if (changed & B::kAlignment) block.setAlignment(alignmentOf(p.alignment));
        if (changed & B::kLineSpacing)
            block.setLineHeight(p.lineSpacing * 100.0, QTextBlockFormat::ProportionalHeight);
        cursor.mergeBlockFormat(block);
    }
    e->setHTML(doc->toHtml());
    // Opacity, background and spacing are values of the box and not of its HTML, so they are set
    // on the element directly.
    if (changed & B::kTextOpacity) e->textOpacity = p.textOpacity / 100.0;
    if (changed & B::kBackgroundFill) e->backgroundFill = p.backgroundFill;
    if (changed & B::kBackgroundColor) e->backgroundColor = p.backgroundColor;
    if (changed & B::kBackgroundOpacity) e->backgroundOpacity = p.backgroundOpacity / 100.0;
    if (changed & B::kCharacterSpacing) e->characterSpacing = p.characterSpacing;
}

// The bar's values become the defaults for the next box in every state. After that they go to the
// open editor's selection or, as one undo step, to the whole selected box; in the ready state they
// go no further.
void SXTextToolCtrlr2::textPropertiesChanged(const VXTextToolUiProperties& properties, int32_t changed) {
    using B = TessolTextToolOptionsBar;
    VXTextToolUiProperties p = properties;
    p.clamp();
    mDefaults = p;
    saveDefaults();
    // From here on addBox keeps the chosen size and no longer takes a tenth of the photo's height.
    if (changed & B::kFontSize) mDefaultsChosen = true;
    if (mState == kEditing && mEditor) {
        if (changed & B::kFontFamily) mEditor->setFontFamilyOfSelection(p.fontFamily);
        // The editor's text is at screen scale, so the size is scaled as placeEditor scaled the
        // text: 40 at 0.375 is set as 15.
        if (changed & B::kFontSize) mEditor->setFontPointSizeOfSelection(p.fontSize * mEditScale);
        if (changed & B::kBold) mEditor->setBoldOfSelection(p.bold);
        if (changed & B::kItalic) mEditor->setItalicOfSelection(p.italic);
        if (changed & B::kUnderline) mEditor->setUnderlineOfSelection(p.underline);
        if (changed & B::kLineSpacing) mEditor->setLineSpacingOfParagraphs(p.lineSpacing);
        if (changed & B::kTextColor) mEditor->setColorOfSelection(p.textColor);
        if (changed & B::kAlignment) mEditor->setAlignmentOfParagraphs(alignmentOf(p.alignment));
        // The box's own values go with the edit's step.
        if (VXCoreStackSettingsForTextElement* e = mBoxes.find(mCurrentId)) {
            if (changed & B::kTextOpacity) e->textOpacity = p.textOpacity / 100.0;
            if (changed & B::kBackgroundFill) e->backgroundFill = p.backgroundFill;
            if (changed & B::kBackgroundColor) e->backgroundColor = p.backgroundColor;
            if (changed & B::kBackgroundOpacity) e->backgroundOpacity = p.backgroundOpacity / 100.0;
            // The spacing is the whole box's: the editor shows it at once.
            if (changed & B::kCharacterSpacing) {
                e->characterSpacing = p.characterSpacing;
                VXCoreSetTextCharacterSpacing(mEditor->document(), e->characterSpacing);
            }
        }
        // The bar may have the focus now; giving it back lets the user type on.
        mEditor->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (mState != kSelected || mCurrentId.isEmpty()) return;
    VXCoreTextSettingsCollection next = mBoxes;
    VXCoreStackSettingsForTextElement* e = next.find(mCurrentId);
    if (!e) return;
    applyToWholeBox(e, p, changed);
    // Larger type may need a larger frame. Since fitFrame only grows a frame, smaller type leaves
    // it as it was.
    fitFrame(e, imageSize());
    commit(next, QStringLiteral("Text Edited"));
}

void SXTextToolCtrlr2::duplicateCurrentText() {
    if (mState == kSelected) duplicateBox(mCurrentId);
}

void SXTextToolCtrlr2::deleteCurrentText() {
    if (mState == kSelected) deleteBox(mCurrentId);
}

// Only arms the dropper. The next left press in onMouse takes the colour and disarms it.
void SXTextToolCtrlr2::setBackgroundColorEyeDropperActive(bool active) {
    mDropperActive = active;
}

// The colour becomes the default and switches the fill on, since a background colour does not show
// without it.
void SXTextToolCtrlr2::pickBackgroundColor(const QColor& color) {
    mDefaults.backgroundColor = color;
    mDefaults.backgroundFill = true;
    saveDefaults();
    // Accepting the edit leaves the box selected unless it was emptied, so the colour then goes on
    // as an undo step of its own. With no box left, only the bar is brought up to date.
    if (mState == kEditing) endEditing();
    if (mState != kSelected || mCurrentId.isEmpty()) {
        if (mToolBar) mToolBar->showTextProperties(mDefaults);
        return;
    }
    VXCoreTextSettingsCollection next = mBoxes;
    VXCoreStackSettingsForTextElement* e = next.find(mCurrentId);
    if (!e) return;
    e->backgroundColor = color;
    e->backgroundFill = true;
    commit(next, QStringLiteral("Text Edited"));
    // Looked up again, because `e` points into the local copy while commit has given mBoxes its
    // own.
    if (mToolBar)
        if (const VXCoreStackSettingsForTextElement* now = mBoxes.find(mCurrentId))
            mToolBar->showTextProperties(propertiesOf(*now));
}

// ---- input ------------------------------------------------------------------------------

QPointF SXTextToolCtrlr2::toImage(const QPointF& local) const {
    VXCoreViewController* c = viewController();
    // Without a controller the point is taken as an image pixel already.
    if (!c) return local;
    return c->worldToRI(c->localToWorld(c->pointToPix(local)));
}

QString SXTextToolCtrlr2::hitBox(const QPointF& image) const {
    const QSizeF size = imageSize();
    // Walked from the top of the z-order down, so where boxes overlap the one in front is hit.
    const std::vector<const VXCoreStackSettingsForTextElement*> order = mBoxes.inZOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if ((*it)->frameIn(size).contains(image)) return (*it)->id;
    return QString();
}

// Builds the entries for one box. An empty reason means the entry can be used. Each action keeps
// its own copy of the id, so it can run after the list was made.
std::vector<SXTextToolCtrlr2::MenuEntry> SXTextToolCtrlr2::contextEntries(const QString& id) {
    // Every entry acts on the box that was right-clicked, selected or not.
    const bool usable = mState == kReady || mState == kSelected;
    const QString busy = usable ? QString() : tr("Finish the text being edited first");
    // Called only when the move is not possible, and names the first reason that fits: an open
    // edit, then a single box, then a box already at that end.
    auto reorder = [&](bool forward) {
        if (!busy.isEmpty()) return busy;
        if (mBoxes.elements.size() < 2)
            return tr("The photo has one text box: there is nothing to move it past");
        return forward ? tr("The box is in front of every other box already")
                       : tr("The box is behind every other box already");
    };
    std::vector<MenuEntry> entries;
    entries.push_back({tr("Delete"), busy, [this, id] { return deleteBox(id); }});
    entries.push_back({tr("Duplicate"), busy, [this, id] { return duplicateBox(id); }});
    entries.push_back({tr("Bring Forward"), canBringForward(id) ? QString() : reorder(true),
                       [this, id] { return bringForward(id); }});
    entries.push_back({tr("Send Backward"), canSendBackward(id) ? QString() : reorder(false),
                       [this, id] { return sendBackward(id); }});
    return entries;
}

QString SXTextToolCtrlr2::hitBoxAt(const QPointF& local) const {
    return mState == kOff ? QString() : hitBox(toImage(local));
}

// An entry that is off is given as its text, a bar and the reason, for instance "Delete|Finish the
// text being edited first". triggerContextEntry expects the text without the reason and runs only
// entries that are on.
QStringList SXTextToolCtrlr2::contextMenuEntries(const QPointF& local) {
    const QString id = hitBoxAt(local);
    QStringList texts;
    if (id.isEmpty()) return texts;
    for (const MenuEntry& e : contextEntries(id))
        texts << (e.whyOff.isEmpty() ? e.text : e.text + QLatin1Char('|') + e.whyOff);
    return texts;
}

bool SXTextToolCtrlr2::triggerContextEntry(const QPointF& local, const QString& text) {
    const QString id = hitBoxAt(local);
    if (id.isEmpty()) return false;
    for (const MenuEntry& e : contextEntries(id))
        if (e.text == text && e.whyOff.isEmpty()) return e.run();
    return false;
}

void SXTextToolCtrlr2::showContextMenu(const QString& id, const QPoint& global) {
    std::unique_ptr<QMenu> menu(VXWidgetsCreateStyledMenu(QString(), nullptr));
    // An entry that is off says why when the pointer rests on it.
    menu->setToolTipsVisible(true);
    // Runs parallel to `actions`: the action at an index belongs to the entry at the same index,
    // which is how the choice finds its function below.
    const std::vector<MenuEntry> entries = contextEntries(id);
    std::vector<QAction*> actions;
    for (const MenuEntry& e : entries) {
        QAction* action = menu->addAction(e.text);
        action->setEnabled(e.whyOff.isEmpty());
        if (!e.whyOff.isEmpty()) action->setToolTip(e.whyOff);
        actions.push_back(action);
    }
    // exec waits for the choice and gives null when the menu is dismissed. The actions belong to
    // the menu, which lives until the function ends.
    QAction* chosen = menu->exec(global);
    for (size_t i = 0; i < actions.size(); ++i)
        if (chosen && chosen == actions[i]) entries[i].run();
}

// A press picks a grip, a box or an empty place; moves change only mDragFrame; the release commits
// the new frame as one step or opens the editor. mGrip, mPressImage and mPressFrame carry the drag
// from one event to the next.
void SXTextToolCtrlr2::onMouse(QMouseEvent* event) {
    if (!event || mState == kOff) return;
    VXCoreViewController* c = viewController();
    auto* l = qobject_cast<VXCoreViewTextToolLayer*>(layer());
    const QPointF image = toImage(event->localPos());
    const QSizeF size = imageSize();
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
        if (event->button() != Qt::LeftButton) return;
        const QString id = hitBox(image);
        if (!id.isEmpty()) editBox(id);
        return;
    }
    case QEvent::MouseButtonPress: {
        if (mState == kEditing) {
            // A click outside the editor ends the edit; nothing else.
            endEditing();
            return;
        }
        if (mDropperActive && event->button() == Qt::LeftButton) {
            // The background dropper: the colour under the pointer fills
            // the selected box's background (and is the next box's).
            mDropperActive = false;
            if (auto* bar = dynamic_cast<TessolTextToolOptionsBar*>(mToolBar))
                bar->setBackgroundColorEyeDropperChecked(false);
            QColor picked;
            if (SXEyeDropperToolCtrlr2::sampleView(c, event->localPos(), &picked))
                pickBackgroundColor(picked);
            if (mToolBar) mToolBar->textToolStatusChanged(!mCurrentId.isEmpty());
            return;
        }
        const QString hit = hitBox(image);
        if (event->button() == Qt::RightButton) {
            if (!hit.isEmpty()) showContextMenu(hit, event->globalPos());
            return;
        }
        if (event->button() != Qt::LeftButton) return;
        mGrip = -1;
        if (mState == kSelected && l && c) {
            // Only corners and sides are taken from this test. The inside is left to hitBox, so a
            // press can still choose another box lying in front of the selected one, while the
            // selected box's handles win over any box beneath them.
            const int g = l->hitTest(*c, event->localPos());
            if (g >= Grip::kTopLeft && g <= Grip::kLeft) mGrip = g;
        }
        const bool onCurrent = mState == kSelected && hit == mCurrentId && !hit.isEmpty();
        if (mGrip < 0 && !hit.isEmpty()) {
            if (!onCurrent) select(hit);
            mGrip = Grip::kInside;
        }
        if (mGrip < 0) {
            // Outside every box: the first click deselects, the next one
            // places a new box.
            if (mState == kSelected)
                setState(kReady);
            else
                addBox(image);
            return;
        }
        mPressed = true;
        mPressImage = image;
        mPressFrame = mDragFrame = frameOf(mCurrentId);
        // Holds more than its name says: it is true when this press selected the box and also once
        // the pointer has moved. Either keeps the release from opening the editor.
        mDeselectedByPress = !onCurrent; // a press that selected does not edit on release
        UpdateCursor();
        return;
    }
    case QEvent::MouseMove: {
        if (!mPressed) {
            if (l && c && mState == kSelected) {
                const int g = l->hitTest(*c, event->localPos());
                // Here the inside counts as a grip as well, since it has a cursor of its own. The
                // next press sets the grip anew.
                mGrip = g >= Grip::kTopLeft && g <= Grip::kInside ? g : -1;
                UpdateCursor();
            }
            return;
        }
        // Measured from the press and applied to the frame as it was then, so steps do not add up
        // and a frame held at its minimum recovers when the pointer comes back.
        const QPointF d = image - mPressImage;
        QRectF r = mPressFrame;
        const double minimum = kMinimumBoxSize;
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        switch (mGrip) {
        case Grip::kInside:
            r.translate(d);
            break;
        default: {
            const bool left = mGrip == Grip::kTopLeft || mGrip == Grip::kBottomLeft || mGrip == Grip::kLeft;
            const bool right =
                mGrip == Grip::kTopRight || mGrip == Grip::kBottomRight || mGrip == Grip::kRight;
            const bool top = mGrip == Grip::kTopLeft || mGrip == Grip::kTopRight || mGrip == Grip::kTop;
            const bool bottom =
                mGrip == Grip::kBottomLeft || mGrip == Grip::kBottomRight || mGrip == Grip::kBottom;
            // The dragged side stops at the minimum distance from the opposite one, so a frame
            // cannot turn inside out. With a minimum of 20 and the right side at 200, the left
            // side stops at 180.
            if (left) r.setLeft(std::min(r.left() + d.x(), r.right() - minimum));
            if (right) r.setRight(std::max(r.right() + d.x(), r.left() + minimum));
            if (top) r.setTop(std::min(r.top() + d.y(), r.bottom() - minimum));
            if (bottom) r.setBottom(std::max(r.bottom() + d.y(), r.top() + minimum));
            if (shift && (left || right) && (top || bottom) && mPressFrame.height() > 0) {
                // Proportions kept from the wider change.
                const double ratio = mPressFrame.width() / mPressFrame.height();
                // The larger of the two changes is used for both sides. From 200 x 100, a corner
                // dragged to 300 x 120 gives a factor of 1.5 and a frame of 300 x 150. The sides
                // opposite the grip stay in place.
                const double s = std::max(r.width() / mPressFrame.width(), r.height() / mPressFrame.height());
                const double w = std::max(minimum, mPressFrame.width() * s), h = std::max(minimum, w / ratio);
                if (left)
                    r.setLeft(r.right() - w);
                else
                    r.setRight(r.left() + w);
                if (top)
                    r.setTop(r.bottom() - h);
                else
                    r.setBottom(r.top() + h);
            }
        }
        }
        if (std::hypot(d.x(), d.y()) > 0) mDeselectedByPress = true;
        mDragFrame = r;
        showFrame();
        return;
    }
    case QEvent::MouseButtonRelease: {
        if (!mPressed) return;
        mPressed = false;
        const bool moved = mDragFrame != mPressFrame;
        // Has to be read before mGrip is cleared on the next line.
        const bool edit = !mDeselectedByPress && mGrip == Grip::kInside;
        mGrip = -1;
        UpdateCursor();
        if (moved) {
            VXCoreTextSettingsCollection next = mBoxes;
            if (VXCoreStackSettingsForTextElement* e = next.find(mCurrentId)) {
                // Whole pixels.
                const QRectF whole(std::round(mDragFrame.x()), std::round(mDragFrame.y()),
                                   std::round(mDragFrame.width()), std::round(mDragFrame.height()));
                e->setFrameIn(whole, size);
                // Passing the id makes commit use its move command, whose undo and redo select the
                // box again.
                commit(next, QStringLiteral("Text Move"), mCurrentId);
            }
        } else if (edit) {
            editBox(mCurrentId);
            return;
        }
        // mPressed is off by now, so the frame drawn is the stored one and no longer the dragged
        // one.
        showFrame();
        return;
    }
    default:
        return;
    }
}

// Acts only while a box is selected. A key not handled here returns before accept(), so the event
// is not marked as used.
void SXTextToolCtrlr2::onKey(QKeyEvent* event) {
    if (!event || event->type() != QEvent::KeyPress || mState != kSelected) return;
    VXCoreViewController* c = viewController();
    // One step on the screen whatever the zoom: at a magnification of 0.25 a nudge is 4 photo
    // pixels, at 2 it is half a pixel.
    const double step = c && c->effectiveMag() > 0 ? 1.0 / c->effectiveMag() : 1.0;
    QPointF d;
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        deleteBox(mCurrentId);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        setState(kReady);
        break;
    case Qt::Key_Left:
        d = QPointF(-step, 0);
        break;
    case Qt::Key_Right:
        d = QPointF(step, 0);
        break;
    case Qt::Key_Up:
        d = QPointF(0, -step);
        break;
    case Qt::Key_Down:
        d = QPointF(0, step);
        break;
    default:
        return;
    }
    // Deleting and deselecting leave `d` null and skip this part; by then mCurrentId may be empty.
    if (!d.isNull()) {
        // Nudges reach the stack at once but make no step of their own.
        VXCoreStackSettingsForTextElement* e = mBoxes.find(mCurrentId);
        VXCoreStackBundleText* text = bundle(false);
        if (e && text) {
            e->setFrameIn(e->frameIn(imageSize()).translated(d), imageSize());
            // Keeps the listener from reloading mBoxes while it is being written from, and while
            // `e` still points into it.
            mCommitting = true;
            text->setTextSettings(mBoxes);
            mCommitting = false;
            if (mChanged) mChanged();
            showFrame();
        }
    }
    event->accept();
}

#include "moc_SXTextToolCtrlr2.cpp"
