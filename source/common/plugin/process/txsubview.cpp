/*
 * Keeps three things in step: the strip of face buttons, the portrait group's two lists (bundles
 * and found faces) and the retouch panes. attach builds the strip and starts listening to the
 * stack, createOverallPane fills strip and panes through populate, and clear takes the buttons
 * down again. Clicks, the context menu and the drawing session change the stack through the pane
 * controller and undoable commands, and stackModelDidChange then brings lists and buttons into
 * line. mFaceButtons is the shared state: an entry owns one reference on its face.
 */
#include "txsubview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>

#include <memory>
#include <thread>
#include <utility>

#include "pccontroller.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackPortrait.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFToolManager.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolbar.h"
#include "vx/widgets/VXTheme.h"
#include "vxcorestackpanectrlr.h"
#include "vxcorestackpaneoverallsettings.h"
#include "vxcorestackpaneportrait.h"
#include "vxcorestackpanestack.h"
#include "vxmodulectrlr.h"

namespace {

constexpr int kFaceButtonSize = 32;
constexpr int kFaceIconSize = 30;

QString subViewTr(const char* text) {
    return QCoreApplication::translate("TXSubView", text);
}

VXResult logged(VXResult err) {
    // Success and cancellation pass through unlogged, so a return can be wrapped in this without
    // testing the code first.
    return err && err != kVXErrCancelled ? VX_LOG_EVENT(err) : err;
}

PCStackCtrlr* pcStackOf(IVXModuleCtrlr* controller) {
    // Null stands for three cases alike: no controller, a controller without a stack, and a stack
    // of another type.
    return controller ? dynamic_cast<PCStackCtrlr*>(controller->stackCtrlr()) : nullptr;
}

// The face button's look: transparent, a thin frame in `border` when
// checked.
QString faceButtonStyle(const char* border) {
    // The theme name replaces %1 before the themed properties are resolved, so the resolver sees
    // it in the finished sheet. The unchecked state keeps a transparent 1px border so that
    // checking a button does not shift its icon.
    return VXWidgetsReplaceThemedProperties(
        QStringLiteral("TessolToolButton { background-color: transparent; margin: 0px; border-radius: 2px; "
                       "border: 1px solid transparent; padding: 1px; }"
                       "TessolToolButton:checked { border: 1px solid %1; }")
            .arg(QLatin1String(border)));
}

// The face's thumbnail, 30 x 30 device-independent pixels.
QIcon faceIcon(const VXCoreStackBundlePortrait* face, qreal ratio) {
    QIcon icon;
    VXImageRef thumb = face ? face->thumbImage() : nullptr;
    if (!thumb) return icon;
    QImage image = VXQtImageUtils::createQImageFromVXImage(thumb);
    if (image.isNull()) return icon;
    // Physical pixels, rounded to nearest: a ratio of 1.5 gives 45, and 1.25 gives 37.5, which
    // becomes 38. The ratio set on the image below makes Qt draw it at about 30 units again
    // instead of at its pixel size.
    const int side = int(kFaceIconSize * ratio + 0.5);
    image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(ratio);
    const QPixmap pixmap = QPixmap::fromImage(image);
    icon.addPixmap(pixmap, QIcon::Normal);
    // The same pixmap is given for the disabled state, otherwise Qt would derive a greyed one.
    icon.addPixmap(pixmap, QIcon::Disabled);
    return icon;
}

} // namespace

// --- TXSubViewDeleteFaceCmd --------------------------------------------------

TXSubViewDeleteFaceCmd::TXSubViewDeleteFaceCmd(TXSubView* subView, VXCoreStackBundlePortrait* face)
    : mSubView(subView), mFace(face) {
    setText(QCoreApplication::translate("TXSubViewDeleteFaceCmd", "Delete Face"));
    // The command can sit on the undo stack long after the strip has dropped the face, so it holds
    // its own references. They keep mFace usable for an undo after redo has taken its button away.
    if (mSubView) mSubView->AddRef();
    if (mFace) mFace->AddRef();
}

TXSubViewDeleteFaceCmd::~TXSubViewDeleteFaceCmd() {
    if (mFace) mFace->Release();
    if (mSubView) mSubView->Release();
}

void TXSubViewDeleteFaceCmd::redo() {
    if (!mSubView || !mFace) return;
    // This call gives up the strip's reference; the command's own keeps the face alive for the
    // group call that follows.
    mSubView->removeFaceButton(mFace);
    if (VXCoreStackGroupPortrait* group = mSubView->portraitGroup()) group->removeFace(mFace);
}

void TXSubViewDeleteFaceCmd::undo() {
    if (!mSubView || !mFace) return;
    mSubView->addFaceButton(mFace, -1);
    if (VXCoreStackGroupPortrait* group = mSubView->portraitGroup()) group->insertFoundFace(mFace, -1);
}

// A face drawn with "Add Face" enters the strip and the found faces; undo
// takes it out of both (the delete command the other way round).
class TXSubViewAddFaceCmd : public TXSubViewDeleteFaceCmd {
public:
    using TXSubViewDeleteFaceCmd::TXSubViewDeleteFaceCmd;
    // The base calls are qualified on purpose: a plain undo() would dispatch to the override
    // below, and a plain redo() there back to this one, without end.
    void redo() override { TXSubViewDeleteFaceCmd::undo(); }
    void undo() override { TXSubViewDeleteFaceCmd::redo(); }
};

// --- TXSubView ----------------------------------------------------------------

TXSubView::TXSubView() {
    mPersonaId = VXQtStringFromCF(kVXKMFPluginIDTovani);
    mGroupId = QString::fromLatin1(PCModel::kGroupPortrait);
    mTabIndex = 3;
    // Both sheets are built once and kept as strings, which lets updateTargetStyles compare a
    // button's current sheet with them.
    mButtonStyle = faceButtonStyle("THEME_PANE_SELECTED_BORDER_COLOR");
    mButtonStyleAlt = faceButtonStyle("THEME_ACCENT_COLOR");
}

TXSubView::~TXSubView() {
    // The listener holds a bare `this`, so it is withdrawn before the members it uses go.
    listenToStack(nullptr);
    for (auto& [button, face] : mFaceButtons)
        if (face) face->Release();
    mFaceButtons.clear();
    // The session is a child of the face tool, not of this object, and its callback uses `this`.
    // Deleting it here also runs its end callback, which releases the face being drawn.
    if (mAddFaceContext) delete mAddFaceContext.data();
}

VXCoreStackGroupPortrait* TXSubView::portraitGroup() const {
    PCStackCtrlr* stack = pcStackOf(mController);
    return stack ? stack->portraitGroup() : nullptr;
}

bool TXSubView::isPortraitBundle(const VXCoreStackBundle* bundle) const {
    return bundle && bundle->classID() == QLatin1String(PCModel::kBundlePortrait);
}

VXResult TXSubView::attach(TessolPanes* headerPanes, TessolPanes* panes, IVXModuleCtrlr* controller) {
    // The base goes first because the pane members used below are set up by then; on failure no
    // strip is built and no listener is added.
    if (VXResult err = PCSubView::attach(headerPanes, panes, controller)) return logged(err);
    if (mPanes) mPanes->setPanesMoveable(false);
    mPaneCtrlr->ordered = false;
    mPaneCtrlr->autoSelect = false;
    if (VXCoreStackPaneInfo* info = mPaneCtrlr->registerPane(
            QString::fromLatin1(PCModel::kBundlePortrait),
            [] { return static_cast<VXCoreStackPane*>(new VXCoreStackPanePortrait()); }, true, true)) {
        if (info->name.isEmpty()) info->name = QCoreApplication::translate("PCView", "Portrait");
        info->listed = false; // faces come from the photo or the face tool, not from a picker
    }
    buildFaceStrip(mHeaderPanes);
    // The strip and this button are held by guarded pointers, so a second attach finds them and
    // adds no duplicate, while one whose header was destroyed makes them again.
    if (!mAddFaceButton && mFaceToolbar) {
        auto* add = new TessolToolButton(mFaceToolbar);
        add->setObjectName(QStringLiteral("mAddFaceButton"));
        add->setIcon(QIcon(QStringLiteral(":/VXWidgets/ToolButtons/AddFace.png")));
        add->setIconSize(QSize(kFaceIconSize, kFaceIconSize));
        add->setFixedSize(kFaceButtonSize, kFaceButtonSize);
        add->setCheckable(false);
        add->setToolTip(subViewTr("Add Face"));
        // Slot 0 stays with "Add Face", which is why stackModelDidChange inserts a new face at 1.
        mFaceToolbar->insertButtonAt(0, add);
        mAddFaceButton = add;
    }
    mToolController = controller ? controller->toolController() : nullptr;
    mEmitter = controller ? controller->emitter() : nullptr;
    listenToStack(controller ? controller->stackCtrlr() : nullptr);
    return kVXNoErr;
}

void TXSubView::buildFaceStrip(QWidget* parent) {
    if (!parent || mFaceScrollArea) return;
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("mFaceScrollArea"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // 32 + 18 = 50 units high. The height is fixed and the vertical bar is off, so a long strip
    // can scroll sideways only.
    area->setFixedHeight(kFaceButtonSize + 18);
    auto* strip = new QWidget(area);
    strip->setObjectName(QStringLiteral("mFaceStrip"));
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    // The same stretch and spacer stand on both sides of the toolbar, which centres a strip
    // shorter than the area.
    layout->addStretch(100);
    layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mFaceToolbar = new TessolHToolbar(strip);
    mFaceToolbar->setObjectName(QStringLiteral("mFaceToolbar"));
    mFaceToolbar->setExclusive(false);
    mFaceToolbar->setSpacing(2);
    layout->addWidget(mFaceToolbar);
    layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addStretch(100);
    area->setWidget(strip);
    mFaceScrollArea = area;
}

void TXSubView::listenToStack(VXCoreStackCtrlr* stack) {
    // Attaching again to the same stack must not register a second listener, or each change would
    // be handled twice. A null stack just withdraws the present listener, and an ID of 0 means
    // none is registered.
    if (stack == mListenedStack) return;
    if (mListenedStack && mListenerID) mListenedStack->removeListener(mListenerID);
    mListenedStack = stack;
    mListenerID = 0;
    if (stack)
        mListenerID =
            stack->addListener([this](const VXCoreStackChangeMsg& msg) { stackModelDidChange(msg); });
}

VXResult TXSubView::createOverallPane(bool) {
    // The argument is ignored and the base is given false in every case.
    if (VXResult err = PCSubView::createOverallPane(false)) return logged(err);
    // The pane may be asked for again while the strip is filled; populating twice would ask for
    // the faces' panes a second time.
    if (mPopulated) return kVXNoErr;
    return populate();
}

VXResult TXSubView::populate() {
    PCStackCtrlr* stack = pcStackOf(mController);
    // No stack at all is an ordinary state, but a stack that is not a PCStackCtrlr is logged as
    // kVXErrNullObject. Neither case sets mPopulated, so a later createOverallPane tries again.
    if (!stack) {
        // No photo: an empty strip (the header stays, without faces).
        return mController && mController->stackCtrlr() ? VX_LOG_EVENT(kVXErrNullObject) : kVXNoErr;
    }
    // Only a group the photo has: making one here would change the
    // settings of every photo shown (they would count as edited).
    VXCoreStackGroupPortrait* group = stack->portraitGroup();
    // A photo without the group still counts as populated: the strip is simply empty of faces.
    if (!group) {
        mGroupIsPreset = false;
        mPopulated = true;
        updateHeaderButtons();
        return kVXNoErr;
    }
    // Bundles come before found faces, so the retouched ones lead the strip. A pane that fails is
    // logged and the loop goes on, so its face still gets a button.
    for (VXCoreStackBundlePortrait* face : group->faceBundles()) {
        if (VXResult err = mPaneCtrlr->createPaneForBundle(face, -1, true)) logged(err);
        addFaceButton(face, -1);
        setFaceChecked(face, true);
    }
    for (int32_t i = 0; i < group->foundFaceCount(); ++i)
        if (VXCoreStackBundlePortrait* face = group->faceAtIndex(i)) {
            addFaceButton(face, -1);
            setFaceChecked(face, false);
        }
    // A group a preset brought is made anew on every rebuild.
    mGroupIsPreset = group->isPreset();
    mPopulated = true;
    updateHeaderButtons();
    updateTargetStyles();
    return kVXNoErr;
}

VXResult TXSubView::clear() {
    // Listening stops first, so that changes reported during the teardown cannot put buttons back.
    listenToStack(nullptr);
    while (!mFaceButtons.empty()) {
        auto it = mFaceButtons.begin();
        TessolToolButton* button = it->first;
        VXCoreStackBundlePortrait* face = it->second;
        // The entry leaves the map before its button and face are let go, so the map holds no
        // pointer to a face whose reference is gone. The button itself is deleted later, since one
        // of its own signals may still be running.
        mFaceButtons.erase(it);
        if (mFaceToolbar) mFaceToolbar->removeItem(button);
        if (face) face->Release();
        button->deleteLater();
    }
    return PCSubView::clear();
}

VXResult TXSubView::rebuild(bool recreate) {
    // The flag is what the last populate recorded, not a fresh look at the group. makeAnew runs
    // ahead of the base rebuild, and its failure ends the call before the base is reached.
    if (mGroupIsPreset)
        if (VXResult err = makeAnew()) return err;
    return logged(PCSubView::rebuild(recreate));
}

VXResult TXSubView::insertPane(VXCoreStackBundle* bundle, int index, bool insertNow) {
    // Without a PCController no pane is made, yet the answer is kVXNoErr; the log is the only
    // trace of it.
    if (!dynamic_cast<PCController*>(mController)) {
        VX_LOG_EVENT(kVXErrNullObject);
        return kVXNoErr;
    }
    if (VXResult err = PCSubView::insertPane(bundle, index, insertNow)) return logged(err);
    didInsertPane(bundle);
    // The retouch tool goes with a face's pane.
    if (mToolController && !mToolController->isPortraitToolCurrent() && mEmitter)
        QMetaObject::invokeMethod(mEmitter.data(), "selectPortraitTool");
    return kVXNoErr;
}

void TXSubView::didInsertPane(VXCoreStackBundle* bundle) {
    auto* edit = dynamic_cast<PCController*>(mController);
    if (!edit) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    // A face the stack keeps out of its lists has no category to show.
    if (!bundle || bundle->hasFlag(kVXCoreStackFlagHidden) || !mController->stackCtrlr()) return;
    edit->showFilterCategory(VXCoreStackPaneBundleTraitsFor(mGroupId, bundle->classID()).categoryName);
}

// The header binds the overall-settings bundle and shows the face strip in
// place of the filter controls.
static VXCoreStackPaneOverallSettingsBindInfo
headerBindInfo(IVXModuleCtrlr* controller, VXCoreStackPaneCtrlr* paneCtrlr, QWidget* strip) {
    // bind and rebindHeader both get their data from here, so the two cannot drift apart. Without
    // a stack the bundle stays null, but the strip is still handed over.
    PCStackCtrlr* stack = pcStackOf(controller);
    VXCoreStackPaneOverallSettingsBindInfo info;
    info.usesFilterPicker = false;
    info.moduleCtrlr = controller;
    info.undoStack = controller ? controller->undoStack() : nullptr;
    info.stackCtrlr = stack;
    info.bundle = stack ? stack->overallSettingsBundle() : nullptr;
    info.paneCtrlr = paneCtrlr;
    info.replacement = strip;
    return info;
}

TessolPaneControlsWidget* TXSubView::makeOverallSettingsPane(VXCoreStackPaneCtrlr* paneCtrlr) {
    auto* pane = new VXCoreStackPaneOverallSettings();
    pane->setObjectName(QStringLiteral("TXSubViewHeader"));
    // A failed bind is logged and the pane is returned all the same, so the caller gets a header
    // in either case.
    if (VXResult err = pane->bind(headerBindInfo(mController, paneCtrlr, mFaceScrollArea))) logged(err);
    // The pane is the connection's context: when it is destroyed the connection goes too, so a
    // later header does not make one click start two drawings.
    if (mAddFaceButton)
        QObject::connect(mAddFaceButton.data(), &QAbstractButton::clicked, pane, [this] { addFace(); });
    return pane;
}

void TXSubView::rebindOverallSettingsPane(VXCoreStackPaneCtrlr* paneCtrlr) {
    // The pane object stays the same here, so its "Add Face" connection still holds and must not
    // be made again.
    if (auto* pane = dynamic_cast<VXCoreStackPaneOverallSettings*>(mOverallPane))
        if (VXResult err = pane->rebindHeader(headerBindInfo(mController, paneCtrlr, mFaceScrollArea)))
            logged(err);
}

void TXSubView::addFaceButton(VXCoreStackBundlePortrait* face, int index) {
    // populate, findFaces, the commands and the stack listener may each offer a face that is
    // already listed. Stopping here keeps one button and one reference per face.
    if (!face || !mFaceToolbar || buttonOf(face)) return;
    auto* button = new TessolToolButton(mFaceToolbar);
    button->setObjectName(QStringLiteral("faceButton"));
    button->setFixedSize(kFaceButtonSize, kFaceButtonSize);
    button->setIconSize(QSize(kFaceIconSize, kFaceIconSize));
    button->setCheckable(true);
    button->setStyleSheet(mButtonStyle);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    button->setIcon(faceIcon(face, mFaceToolbar->devicePixelRatioF()));
    button->setToolTip(face->displayName());
    QObject::connect(button, &QAbstractButton::clicked, button, [this, button] { onFaceClicked(button); });
    QObject::connect(button, &QWidget::customContextMenuRequested, button,
                     [this, button](const QPoint& pos) { showFaceContextMenu(button, pos); });
    // "Add Face" stands first; -1 appends.
    if (index < 0)
        mFaceToolbar->addButton(button);
    else
        mFaceToolbar->insertButtonAt(index, button);
    button->show();
    // Matched by the Release in removeFaceButton, clear or the destructor, whichever takes the
    // entry out.
    face->AddRef();
    mFaceButtons.emplace(button, face);
}

void TXSubView::removeFaceButton(VXCoreStackBundlePortrait* face) {
    TessolToolButton* button = buttonOf(face);
    if (!button) return;
    // The button lives on until the event loop deletes it, so it is cut off from onFaceClicked
    // now.
    QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
    if (mFaceToolbar) mFaceToolbar->removeItem(button);
    mFaceButtons.erase(button);
    face->Release();
    // The button may be the one whose menu asked for this.
    button->deleteLater();
}

TessolToolButton* TXSubView::addFaceButtonWidget() const {
    return mAddFaceButton.data();
}

QScrollArea* TXSubView::faceScrollArea() const {
    return mFaceScrollArea.data();
}

QList<TessolToolButton*> TXSubView::faceButtons() const {
    QList<TessolToolButton*> buttons;
    if (!mFaceToolbar) return buttons;
    // The map is ordered by pointer value, so the visible order has to come from the toolbar. The
    // map lookup then leaves "Add Face" out.
    for (QWidget* item : mFaceToolbar->items())
        if (auto* button = qobject_cast<TessolToolButton*>(item); button && mFaceButtons.count(button))
            buttons << button;
    return buttons;
}

VXCoreStackBundlePortrait* TXSubView::faceOf(TessolToolButton* button) const {
    auto it = mFaceButtons.find(button);
    return it == mFaceButtons.end() ? nullptr : it->second;
}

TessolToolButton* TXSubView::buttonOf(const VXCoreStackBundlePortrait* face) const {
    for (const auto& [button, f] : mFaceButtons)
        if (f == face) return button;
    return nullptr;
}

VXCoreStackBundlePortrait* TXSubView::faceWithUniqueID(const QString& uniqueID) const {
    // Change messages carry only an ID, so the face must be searched for. Buttons come first
    // because a face that has left the bundles and is not yet back among the found ones can still
    // be reached through its button.
    for (const auto& [button, face] : mFaceButtons)
        if (face && face->uniqueID() == uniqueID) return face;
    if (VXCoreStackGroupPortrait* group = portraitGroup()) {
        for (VXCoreStackBundlePortrait* face : group->faceBundles())
            if (face->uniqueID() == uniqueID) return face;
        for (int32_t i = 0; i < group->foundFaceCount(); ++i)
            if (VXCoreStackBundlePortrait* face = group->faceAtIndex(i); face && face->uniqueID() == uniqueID)
                return face;
    }
    return nullptr;
}

void TXSubView::setFaceChecked(VXCoreStackBundlePortrait* face, bool checked) {
    TessolToolButton* button = buttonOf(face);
    if (!button) return;
    // Keeps the programmatic change from emitting toggled. The previous blocking state is restored
    // rather than a plain false, so a block set by a caller survives.
    const bool blocked = button->blockSignals(true);
    button->setChecked(checked);
    button->blockSignals(blocked);
    if (!face->displayName().isEmpty() && button->toolTip() != face->displayName())
        button->setToolTip(face->displayName());
}

void TXSubView::updateTargetStyles() {
    PCStackCtrlr* stack = pcStackOf(mController);
    // With no target the pointer is null and matches no face, so the buttons all get the plain
    // border.
    VXCoreStackBundle* target = stack ? stack->targetBundle() : nullptr;
    for (const auto& [button, face] : mFaceButtons) {
        const QString& style = face == target ? mButtonStyleAlt : mButtonStyle;
        // Setting a style sheet makes Qt restyle the widget even when the text is the same, so
        // equal sheets are skipped.
        if (button->styleSheet() != style) button->setStyleSheet(style);
    }
}

void TXSubView::refreshFaceIcons() {
    const qreal ratio = mFaceToolbar ? mFaceToolbar->devicePixelRatioF() : 1.0;
    for (const auto& [button, face] : mFaceButtons) {
        button->setIcon(faceIcon(face, ratio));
        // The checked state is passed back unchanged; the call is made for its other effect,
        // bringing the tool tip up to the face's present name.
        setFaceChecked(face, button->isChecked());
    }
}

VXResult TXSubView::findFaces() {
    PCStackCtrlr* stack = pcStackOf(mController);
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    // Must be read before makePortraitGroup, as afterwards there is a group either way and
    // dropIfUnused could not tell a new one from the photo's own.
    const bool hadGroup = stack->portraitGroup() != nullptr;
    VXCoreStackGroup* made = nullptr;
    if (VXResult err = stack->makePortraitGroup(&made)) return logged(err);
    VXCoreStackGroupPortrait* group = stack->portraitGroup();
    if (!group) return VX_LOG_EVENT(kVXErrInternal);
    // A search that finds nothing leaves the photo's settings as they were.
    auto dropIfUnused = [&] {
        if (!hadGroup && group->bundleCount() == 0 && group->foundFaceCount() == 0)
            VX_LOG_EVENT(stack->removeGroup(group));
    };
    const int32_t before = group->foundFaceCount();
    // The search runs beside the modal progress, which the user may cancel.
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // The progress manager is shared: if another task is already using it, the search runs
    // directly on this thread and leaves that display alone.
    const bool showsProgress = !progress->progressRunning() && QCoreApplication::instance();
    auto cancelled = [progress] { return progress->cancelled(); };
    VXResult found = kVXNoErr;
    int32_t added = 0;
    auto search = [&] {
        found = group->findFaces(
            stack, [&](float) { return !cancelled(); }, &added);
    };
    if (showsProgress) {
        progress->beginProgress(QApplication::activeWindow(), 0);
        progress->setCancelEnabled(true);
        progress->setCancelButtonVisible(true);
        progress->setTitle(subViewTr("Finding Faces..."));
        std::thread worker;
        // The worker ends the progress itself once the search is over, which lets the GUI thread
        // go on to the join. `found` is read only after that join, so it needs no lock.
        if (VXThreads::tryStart(&worker, "finding faces", [&] {
                search();
                progress->endProgress();
            })) {
            progress->runProgressIndeterminate(subViewTr("Finding Faces..."));
            worker.join();
        } else {
            // No thread could be started, so the progress is closed and the search runs here,
            // blocking until it is done.
            progress->endProgress();
            search();
        }
    } else {
        search();
    }
    if (found) {
        dropIfUnused();
        return logged(found);
    }
    if (before > 0 || group->foundFaceCount() == 0) {
        dropIfUnused();
        return kVXNoErr;
    }
    // Going from 0 to 3 found faces adds three unchecked buttons, in the group's order.
    for (int32_t i = 0; i < group->foundFaceCount(); ++i)
        if (VXCoreStackBundlePortrait* face = group->faceAtIndex(i)) {
            addFaceButton(face, -1);
            setFaceChecked(face, false);
        }
    // The first face is opened only when nothing is being retouched, so a photo that already has
    // panes does not gain another.
    if (mPaneCtrlr->paneCount() == 0)
        if (VXCoreStackBundlePortrait* first = group->faceAtIndex(0)) selectFace(first);
    return kVXNoErr;
}

void TXSubView::selectFace(VXCoreStackBundlePortrait* face) {
    if (!face) return;
    VXCoreStackGroupPortrait* group = portraitGroup();
    // Neither the button nor the found list is touched here; stackModelDidChange updates both when
    // the stack reports the insertion.
    if (VXResult err = mPaneCtrlr->addBundle(QString::fromLatin1(PCModel::kBundlePortrait), group, face))
        logged(err);
}

void TXSubView::onFaceClicked(TessolToolButton* button) {
    VXCoreStackBundlePortrait* face = faceOf(button);
    if (!face) return;
    // Qt toggles a checkable button before it emits clicked, so checked here means the face was
    // unchecked until this click.
    if (button->isChecked()) {
        selectFace(face);
        return;
    }
    // A face button cannot be unchecked by a click: the face it shows is
    // being retouched, and the click makes it the target.
    const bool blocked = button->blockSignals(true);
    button->setChecked(true);
    button->blockSignals(blocked);
    PCStackCtrlr* stack = pcStackOf(mController);
    if (stack && stack->targetBundle() != face && mController) mController->setTargetBundle(face);
    updateTargetStyles();
}

QMenu* TXSubView::createFaceMenu(TessolToolButton* button, QWidget* parent) {
    if (!faceOf(button)) return nullptr;
    QMenu* menu = VXWidgetsCreateStyledMenu(QString(), parent);
    QAction* remove = menu->addAction(subViewTr("Delete Face"));
    // The button can be deleted while the menu still exists, so the action holds a guarded pointer
    // and does nothing once it is null.
    QPointer<TessolToolButton> guarded(button);
    QObject::connect(remove, &QAction::triggered, menu, [this, guarded] {
        if (guarded) deleteFace(guarded.data());
    });
    return menu;
}

void TXSubView::showFaceContextMenu(TessolToolButton* button, const QPoint& pos) {
    QMenu* menu = createFaceMenu(button, mFaceToolbar);
    if (!menu) return;
    // exec runs its own event loop, so "Delete Face" may have removed the button by the time it
    // returns; afterwards only the menu is touched.
    menu->exec(button->mapToGlobal(pos));
    menu->deleteLater();
}

void TXSubView::deleteFace(TessolToolButton* button) {
    VXCoreStackBundlePortrait* face = faceOf(button);
    KMFUndoStack* undo = mController ? mController->undoStack() : nullptr;
    if (!face || !undo) return;
    // The command keeps the face while the macro removes it everywhere.
    VXCoreStackBundlePortraitOwner keep(face);
    face->AddRef();
    undo->beginMacro(QCoreApplication::translate("TXSubViewDeleteFaceCmd", "Delete Face"));
    // A face that is merely found has no pane and skips this step. For a bundle the order matters:
    // its removal is reported to stackModelDidChange, which lists the face as found, and the
    // command pushed next takes out that entry and the button. The other way round, the face would
    // come back into the found list.
    if (mPaneCtrlr->findPaneForNode(face, nullptr))
        if (VXResult err = mPaneCtrlr->deleteBundle(face)) logged(err);
    undo->push(new TXSubViewDeleteFaceCmd(this, face));
    undo->endMacro();
}

void TXAddFaceSession::onFaceAdded(VXRectF face) {
    // One box per drawing.
    disconnect(sender(), SIGNAL(faceAdded(VXRectF)), this, SLOT(onFaceAdded(VXRectF)));
    if (mAdded) mAdded(face);
}

void TXAddFaceSession::onSessionCleared() {
    disconnect(sender(), SIGNAL(clearOneShotToolSession()), this, SLOT(onSessionCleared()));
    // The end callback runs now, not when the event loop gets to the deletion; the destructor's
    // own finish then finds nothing left to do.
    finish();
    deleteLater();
}

void TXAddFaceSession::finish() {
    mAdded = nullptr;
    // finish can run twice, from the slot and from the destructor. Emptying mEnded before the call
    // means the face is released once, even if the callback leads back here.
    if (auto ended = std::exchange(mEnded, nullptr)) ended();
}

void TXSubView::addFace() {
    PCStackCtrlr* stack = pcStackOf(mController);
    VXCoreStackGroupPortrait* group = stack ? stack->portraitGroup() : nullptr;
    QObject* faceTool = mToolController ? mToolController->faceTool() : nullptr;
    if (!group || !faceTool || !mEmitter) {
        // Without a photo's portrait group or the face tool there is no face to add.
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    const VXCoreStackBundleInfo* info =
        stack->bundleInfoWithClassID(group, QString::fromLatin1(PCModel::kBundlePortrait));
    VXCoreStackBundle* created = nullptr;
    // A class the stack has no info for is treated as kVXErrNotFound. On success the new bundle
    // arrives with a reference that this method must pass on or release.
    if (VXResult err = info ? VXCoreStackCtrlr::createBundleInstance(info, created) : kVXErrNotFound) {
        logged(err);
        return;
    }
    auto* face = dynamic_cast<VXCoreStackBundlePortrait*>(created);
    if (!face) {
        if (created) created->Release();
        VX_LOG_EVENT(kVXErrInternal);
        return;
    }
    // Outside the group until its box is drawn (the face tool tells a new
    // face by that).
    if (face->uniqueID().isEmpty()) face->setUniqueID(stack->newNodeID());
    // A drawing still running ends with the new one.
    if (mAddFaceContext) delete mAddFaceContext.data();
    // The session is a child of the tool and may be destroyed along with it. This pointer is null
    // by then, so the end callback skips the call and just releases the face.
    QPointer<QObject> tool(faceTool);
    auto* session = new TXAddFaceSession(
        faceTool,
        [this, face](VXRectF rect) {
            VXCoreStackGroupPortrait* faces = portraitGroup();
            KMFUndoStack* undo = mController ? mController->undoStack() : nullptr;
            if (!faces || !undo) return;
            // If the mask fails, no command is pushed: the face stays out of the group and is
            // released when the session ends.
            if (VXResult err = face->addFaceMask(rect)) {
                logged(err);
                return;
            }
            // Named as the found faces are.
            face->setDisplayName(QStringLiteral("Face %1").arg(int32_t(faces->faceBundles().size()) +
                                                               faces->foundFaceCount() + 1));
            // The number counts both lists: with two bundles and one found face the new one is
            // "Face 4", and the step reads "Change Face 4 - Add Face".
            undo->beginMacro(subViewTr("Change %1 - Add Face").arg(face->displayName()));
            // The command first lists the face as found and gives it a button, then selectFace
            // turns it into a bundle. Undo runs a macro backwards, so the bundle goes before the
            // button and the found entry do.
            undo->push(new TXSubViewAddFaceCmd(this, face));
            selectFace(face);
            undo->endMacro();
        },
        [face, tool] {
            if (tool) QMetaObject::invokeMethod(tool.data(), "endFaceEdit", Qt::DirectConnection);
            // Gives up the reference from creation. If the face was added, the command has its
            // own; if the drawing was abandoned, this lets the face go.
            face->Release();
        });
    mAddFaceContext = session;
    // The emitter is known here just as a QObject, so signals and slots are matched by text at run
    // time; a changed signature would still compile but no longer connect.
    QObject::connect(mEmitter.data(), SIGNAL(faceAdded(VXRectF)), session, SLOT(onFaceAdded(VXRectF)));
    QObject::connect(mEmitter.data(), SIGNAL(clearOneShotToolSession()), session, SLOT(onSessionCleared()));
    // The face tool draws the new face's box.
    VXCoreStackBundle* asBundle = face;
    mToolController->beginOneShotTool(kVXModuleToolFace);
    // The argument is the address of a local variable, so the call has to be direct and finish
    // before this method returns. The variable has the base pointer type because the type name
    // must fit what is stored there.
    QMetaObject::invokeMethod(faceTool, "setOverlayBundle", Qt::DirectConnection,
                              QGenericArgument("VXCoreStackBundle*", &asBundle));
    QMetaObject::invokeMethod(faceTool, "setOverlayFace", Qt::DirectConnection);
}

void TXSubView::stackModelDidChange(const VXCoreStackChangeMsg& msg) {
    VXCoreStackGroupPortrait* group = portraitGroup();
    if (!group) return;
    // Applying a snapshot differs from a single edit in two ways below: a removed face loses its
    // button instead of becoming a found one, and an inserted face does not load its automatic
    // defaults.
    const bool snapshot = msg.name() == QLatin1String(PCStackCtrlr::kApplySnapShotMsg);
    bool settings = false;
    for (const VXCoreStackChangeMsg::Change& change : msg.changes()) {
        // A removed bundle's change names no group; face bundles live in
        // the portrait group only.
        if ((!change.groupClassID.isEmpty() &&
             change.groupClassID != QLatin1String(PCModel::kGroupPortrait)) ||
            change.classID != QLatin1String(PCModel::kBundlePortrait))
            continue;
        VXCoreStackBundlePortrait* face = faceWithUniqueID(change.uniqueID);
        if (!face) continue;
        if (change.kind == VXCoreStackChangeMsg::kChangeRemoved) {
            if (snapshot) {
                removeFaceButton(face);
                face->resetFeatures();
                continue;
            }
            face->resetFeatures();
            // Back among the found faces the face keeps its button, now unchecked, and another
            // click can make it a bundle again.
            group->insertFoundFace(face, -1);
            setFaceChecked(face, false);
        } else if (change.kind == VXCoreStackChangeMsg::kChangeInserted) {
            // A face is either a bundle or a found face; left in both lists it would be counted
            // twice when the next drawn face is numbered.
            group->removeFace(face);
            if (!buttonOf(face)) addFaceButton(face, 1);
            if (snapshot) {
                for (int32_t i = 0; i < group->foundFaceCount(); ++i)
                    if (VXCoreStackBundlePortrait* found = group->faceAtIndex(i); found && !buttonOf(found))
                        addFaceButton(found, -1);
            } else {
                face->loadAutoDefault();
            }
            setFaceChecked(face, true);
        } else if (change.kind == VXCoreStackChangeMsg::kChangeSettings) {
            // Only noted here, so that many changed settings in one message lead to a single
            // refresh of the icons after the loop.
            settings = true;
        }
    }
    if (settings) refreshFaceIcons();
    updateTargetStyles();
}
