/*
 * Drives the HDR dialog around one edit stack, mStack, whose base image is the merged preview. A
 * change of deghosting, alignment, reference, base or included photos goes to the manager's items
 * and through remerge, which builds a new stack and carries the edits over; a change of look or in
 * a pane only renders again. render turns the stack's output into mRendered and showPreview puts
 * it on screen with or without the ghost marks. Panes, undo steps and the change listener refer to
 * the current stack, so they are detached or re-bound before an old one is released.
 */
#include "brhdrdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QScreen>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "brhdritems.h"
#include "brhdrmgr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "brhdroverlay.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolPanes.h"
#include "vxcorestackpanecolortone.h"
#include "vxcorestackpane.h"
#include "vxcorestackpanectrlr.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpanehdrlook.h"

namespace {

// 16-bit RGB pixels to a display image (the render is in the display's
// sRGB already).
QImage toQImage(VXImageRef image) {
    // A null image gives a null QImage, which callers can test with isNull().
    if (!image) return {};
    const int w = VXImageGetWidth(image), h = VXImageGetHeight(image);
    const int planes = VXImageGetNumPlanes(image);
    const bool sixteen = VXImageGetPlaneBytes(image) == 2;
    // The bounds need not begin at 0, so rows are addressed from b.x and b.y while the output
    // counts from zero.
    const VXRect b = VXImageGetBounds(image);
    const size_t col = VXImageGetColBytes(image);
    QImage out(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* row = out.scanLine(y);
        for (int c = 0; c < 3; ++c) {
            // An image with fewer than three planes repeats its last one: a grey image supplies
            // plane 0 for red, green and blue.
            const uint8_t* p = VXImageGetSamplePointer(image, b.x, b.y + y, std::min(c, planes - 1));
            if (!p) continue;
            for (int x = 0; x < w; ++x) {
                const uint8_t* s = p + size_t(x) * col;
                // Sixteen-bit samples keep their high byte: 65535 becomes 255, 32768 becomes 128
                // and anything below 256 becomes 0.
                row[x * 3 + c] = sixteen ? uchar(*reinterpret_cast<const uint16_t*>(s) >> 8) : *s;
            }
        }
    }
    return out;
}

// The lambda captures nothing and returns the base class pointer, so panes of different classes
// fit the one Factory type in installPanes' table.
template <class Pane> VXCoreStackPaneInfo::Factory factoryOf() {
    return [] { return static_cast<VXCoreStackPane*>(new Pane()); };
}

} // namespace

BRHDRDlg::BRHDRDlg(BRHDRMgr* manager, QWidget* parent)
    : BRMergeDlgFrame(QStringLiteral("BRHDRDlg"), parent), mManager(manager) {
    setWindowTitle(tr("Create HDR"));
    // The lambdas below keep this pointer, so the manager's items must stay the same object for as
    // long as the filmstrip can ask for captions, marks or thumbnails.
    BRHDRItems* items = mManager->items();
    mFunctions.caption = [items](const VXExploreKey& key) {
        const QString text = items->itemMetaData(key).text;
        // A photo without exposure text gets no caption at all, not a bare unit; a text of "2"
        // reads "2 EV".
        return text.isEmpty() ? text : text + QStringLiteral(" EV");
    };
    mFunctions.isIncluded = [items](const VXExploreKey& key) {
        BRHDRItem* i = items->item(key);
        return i && i->included;
    };
    mFunctions.setIncluded = [this](const QList<VXExploreKey>& keys, bool on) { setIncluded(keys, on); };
    mFunctions.isReference = [items](const VXExploreKey& key) { return items->itemMetaData(key).reference; };
    mFunctions.thumbnail = [items](const VXExploreKey& key) {
        BRHDRItem* i = items->item(key);
        return i ? toQImage(i->workingImage()) : QImage();
    };
    // Picking a photo only remembers it; nothing changes in the merge until the button is pressed.
    // The null check is there because the strip receives these functions before buildUi makes the
    // button.
    mFunctions.picked = [this](const VXExploreKey& key) {
        mCurrent = key;
        if (mReference) mReference->setEnabled(true);
    };
    buildUi();
    // The ghost marks: a tool layer of the view, hidden until Show Ghosting.
    mOverlay = new BRHDROverlay(viewController(), this);
    mOverlay->setEnabled(false);
    mOverlay->setVisible(false);
    viewController()->addToolLayer(mOverlay, QStringLiteral("BRHDR Tool"));
}

BRHDRDlg::~BRHDRDlg() {
    // The undo steps refer to the stack's bundles; the panes to their
    // bundles: both go before the stack.
    if (mUndo) mUndo->clear();
    // No change message may arrive from here on, as the listener would reach for panes that are
    // being taken down.
    listen(nullptr);
    for (VXCoreStackPaneCtrlr*& panes : mPanes)
        if (panes) {
            panes->clearPanes();
            panes->Release();
            panes = nullptr;
        }
    // The strip lets go of its leader and is deleted first; only then is the dialog's reference to
    // the leader given up.
    if (mFilmstrip) mFilmstrip->setLeader(nullptr);
    delete mFilmstrip;
    if (mLeader) mLeader->Release();
    if (mStack) mStack->Release();
}

void BRHDRDlg::releaseSharedView() {
    BRMergeDlgFrame::releaseSharedView(QStringLiteral("BRHDRDlg"));
}

void BRHDRDlg::buildUi() {
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    QWidget* preview = previewArea();
    preview->setMinimumSize(640, 420);
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    top->addWidget(preview, 1);

    auto* side = new QVBoxLayout();
    auto* form = new QFormLayout();
    mLook = new QComboBox(this);
    mLook->setObjectName(QStringLiteral("mDefaultLookCombo"));
    mLook->addItems(BRHDRMgr::lookNames());
    form->addRow(tr("Default Look"), mLook);
    mDeghost = new QComboBox(this);
    mDeghost->setObjectName(QStringLiteral("mDeghostingCombo"));
    mDeghost->addItems({tr("Off"), tr("Low"), tr("Medium"), tr("High"), tr("Very High")});
    form->addRow(tr("Deghosting"), mDeghost);
    mShowGhosting = new QCheckBox(tr("Show Ghosting"), this);
    mShowGhosting->setObjectName(QStringLiteral("mShowGhostingCheck"));
    form->addRow(QString(), mShowGhosting);
    mAlign = new QCheckBox(tr("Align"), this);
    mAlign->setObjectName(QStringLiteral("mAlignCheck"));
    form->addRow(QString(), mAlign);
    mOpenIn = new QComboBox(this);
    mOpenIn->setObjectName(QStringLiteral("mOpenInCombo"));
    mOpenIn->addItems({tr("Develop"), tr("Effects"), tr("None")});
    form->addRow(tr("Open in"), mOpenIn);
    // The choice is hidden, not left out, so setup, setOpenIn and state can use the combo without
    // asking whether it exists. The form's label does not follow its field and is hidden
    // separately.
    mOpenIn->setVisible(mManager->showOpenIn());
    if (!mManager->showOpenIn()) form->labelForField(mOpenIn)->setVisible(false);
    side->addLayout(form);

    // The edit module's own panes, each in a tab of its own.
    mTabs = new QTabWidget(this);
    mTabs->setObjectName(QStringLiteral("tabWidget"));
    mTabs->setMinimumWidth(300);
    // Builds a scrolling tab around an empty pane list and returns the list; installPanes later
    // puts the edit pane into it.
    auto makeTab = [this](const QString& name, const QString& panesName, const QString& text) {
        auto* scroll = new QScrollArea(mTabs);
        scroll->setObjectName(name);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* panes = new TessolPanes(scroll);
        panes->setObjectName(panesName);
        scroll->setWidget(panes);
        mTabs->addTab(scroll, text);
        return panes;
    };
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    mTonePanes = makeTab(QStringLiteral("toneSrollArea"), QStringLiteral("tonePanes"), tr("Tone && Color"));
    mHdrPanes = makeTab(QStringLiteral("hdrScrollArea"), QStringLiteral("hdrPanes"), tr("HDR Look"));
    mTabs->setCurrentIndex(0);
    // Hidden tabs go with installPanes doing nothing: without controls no panes are made.
    mTabs->setVisible(mManager->showControls());
    side->addWidget(mTabs, 1);
    mUndo = new KMFUndoStack(this);
    // The panes' steps undone and redone with the keys the edit module uses.
    auto* undo = new QShortcut(VXKeySequence::kUndo, this);
    connect(undo, &QShortcut::activated, mUndo, &QUndoStack::undo);
    auto* redo = new QShortcut(VXKeySequence::kRedo, this);
    connect(redo, &QShortcut::activated, mUndo, &QUndoStack::redo);
    top->addLayout(side);
    outer->addLayout(top, 1);

    mFilmstrip = new BRMergeFilmstrip(this, this);
    // The strip gets the address of mFunctions, a member, so the functions stay reachable after
    // the constructor returns.
    mFilmstrip->initController(&mFunctions);
    auto* stripRow = new QHBoxLayout();
    stripRow->addWidget(mFilmstrip->widget(), 1);
    auto* stripSide = new QVBoxLayout();
    mRange = new QLabel(this);
    mRange->setObjectName(QStringLiteral("mRangeLabel"));
    stripSide->addWidget(mRange);
    mReference = new QPushButton(tr("Set as Reference"), this);
    mReference->setObjectName(QStringLiteral("mReferenceButton"));
    stripSide->addWidget(mReference);
    stripSide->addStretch(1);
    stripRow->addLayout(stripSide);
    outer->addLayout(stripRow);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    addCancelSave(buttons);
    outer->addLayout(buttons);

    // A choice however made (a click, a key, a test's answer) takes effect;
    // setting the controls from the settings does not.
    connect(mLook, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (!mUpdating) setLook(i);
    });
    connect(mDeghost, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (!mUpdating) setDeghostLevel(i);
    });
    connect(mShowGhosting, &QCheckBox::toggled, this, [this](bool on) {
        if (!mUpdating) setShowGhosting(on);
    });
    connect(mAlign, &QCheckBox::toggled, this, [this](bool on) {
        if (!mUpdating) setAlign(on);
    });
    connect(mOpenIn, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (!mUpdating) setOpenIn(i);
    });
    // mCurrent is read at the moment of the click, so the button acts on the photo picked last.
    connect(mReference, &QPushButton::clicked, this, [this] { setReference(mCurrent); });
    resize(1180, 820);
}

VXResult BRHDRDlg::setup() {
    BRHDRItems* items = mManager->items();
    // The preview merge has to be done before setup; without its image there is nothing to build a
    // stack on.
    if (!items->mergedImage()) return VX_LOG_EVENT(kVXErrNullObject);
    PCStackCtrlr* stack = nullptr;
    if (VXResult err = BRHDRMgr::createLookStack(items->mergedImage(), &stack)) return err;
    mStack = stack;
    SXSettings* settings = SXSettings::sharedInstance();
    const int look = settings ? settings->hdrDefaultLook() : 0;
    const int openIn = settings ? settings->hdrOpenIn() : -1;
    // While the flag is set the change handlers stay silent. Without it, filling in the controls
    // would start merges and write the settings back.
    mUpdating = true;
    mLook->setCurrentIndex(look >= 0 && look < 4 ? look : 0);
    mDeghost->setCurrentIndex(std::clamp(items->ghostLevel(), 0, 4));
    mAlign->setChecked(items->align());
    // A stored choice outside 0 to 2, such as the -1 used without settings, shows the first entry.
    mOpenIn->setCurrentIndex(openIn >= 0 && openIn <= 2 ? openIn : 0);
    mUpdating = false;
    BRHDRMgr::applyDefaultLook(mStack, look, items->mergeLevel());
    // A pane that cannot be made leaves the dialog without it, not without
    // the merge.
    if (VXResult err = installPanes(); err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    // Listening starts after the look and the panes are in place, so setting them up does not
    // schedule renders ahead of the one below.
    listen(mStack);

    mLeader = new BRMergeFilmstripLeader(&mFunctions);
    // The keys go in before the strip sees the leader, and the base can be selected only once the
    // strip has its photos.
    mLeader->setKeys(items->keys());
    mFilmstrip->setLeader(mLeader);
    mCurrent = items->baseKey();
    mFilmstrip->selectKey(mCurrent);
    updateRange();
    reloadGhostMap();
    render();
    return 0;
}

QString BRHDRDlg::openInPluginId() const {
    // Without the choice (the single-purpose product) the result opens in
    // the edit module's Effects.
    if (!mManager->showOpenIn()) return VXQtStringFromCF(kVXKMFPluginIDChromix);
    switch (mOpenIn->currentIndex()) {
    case 0:
        return VXQtStringFromCF(kVXKMFPluginIDDevelop);
    case 1:
        return VXQtStringFromCF(kVXKMFPluginIDChromix);
    // "None" answers an empty id: there is no module to open the result in.
    default:
        return {};
    }
}

void BRHDRDlg::setLook(int index) {
    if (index < 0 || index > 3) return;
    // When the call does not come from the combo, as in applyAction, the combo is brought into
    // line here. The flag stops its handler from calling setLook a second time; the other setters
    // use the same pattern.
    if (mLook->currentIndex() != index) {
        mUpdating = true;
        mLook->setCurrentIndex(index);
        mUpdating = false;
    }
    // The index travels with the choice: translated names never decide.
    if (SXSettings* s = SXSettings::sharedInstance()) s->setHDRDefaultLook(index);
    // Set at once, as a look is: no undo step.
    BRHDRMgr::applyDefaultLook(mStack, index, mManager->items()->mergeLevel());
    // The look changes values in the two bundles, so the sliders are read anew. It works on the
    // merged image, which stays as it is, and a render without a merge is enough.
    refreshPanes();
    render();
}

void BRHDRDlg::setDeghostLevel(int level) {
    level = std::clamp(level, 0, 4);
    if (mDeghost->currentIndex() != level) {
        mUpdating = true;
        mDeghost->setCurrentIndex(level);
        mUpdating = false;
    }
    // Deghosting happens inside the merge, so the new level shows only after merging again. Levels
    // outside 0 to 4 were brought to the nearest end above.
    mManager->items()->setGhostLevel(level);
    remerge();
}

void BRHDRDlg::setAlign(bool on) {
    if (mAlign->isChecked() != on) {
        mUpdating = true;
        mAlign->setChecked(on);
        mUpdating = false;
    }
    mManager->items()->setAlign(on);
    remerge();
}

void BRHDRDlg::setShowGhosting(bool on) {
    if (mShowGhosting->isChecked() != on) {
        mUpdating = true;
        mShowGhosting->setChecked(on);
        mUpdating = false;
    }
    showPreview();
}

void BRHDRDlg::setIncluded(const QList<VXExploreKey>& keys, bool on) {
    BRHDRItems* items = mManager->items();
    const int before = items->includedCount();
    items->setIncluded(keys, on);
    if (mLeader) mLeader->refreshItems();
    updateRange();
    // The keys are switched in the same direction, so an equal count is taken to mean that nothing
    // changed, and the merge is saved.
    if (items->includedCount() != before) remerge();
}

void BRHDRDlg::setReference(const VXExploreKey& key) {
    BRHDRItems* items = mManager->items();
    if (!items->item(key)) return;
    // Compared before setReference, since afterwards the two would be equal and the merge would be
    // skipped.
    const bool changed = items->reference() != items->item(key);
    items->setReference(key);
    if (mLeader) mLeader->refreshItems();
    updateRange();
    // Ghost reduction keeps the reference's light where things moved.
    if (changed) remerge();
}

void BRHDRDlg::setBaseKey(const VXExploreKey& key) {
    BRHDRItems* items = mManager->items();
    // An unknown key, or the photo that is the base already, costs no merge.
    if (!items->item(key) || key == items->baseKey()) return;
    items->setBaseKey(key);
    mCurrent = key;
    if (mFilmstrip) mFilmstrip->selectKey(key);
    remerge();
}

void BRHDRDlg::setOpenIn(int index) {
    if (index < 0 || index > 2) return;
    if (mOpenIn->currentIndex() != index) {
        mUpdating = true;
        mOpenIn->setCurrentIndex(index);
        mUpdating = false;
    }
}

// Merges the preview again and moves the dialog over to a stack built on the new image. The
// control values travel as an archive taken from the old stack and loaded into the new one. If the
// merge or the new stack fails, mStack and its panes stay as they were, so the dialog goes on with
// the old preview.
VXResult BRHDRDlg::remerge() {
    const VXResult err = mManager->runPreviewMerge(this, false);
    if (err) {
        mManager->showError(this, err);
        return err;
    }
    ++mMerges;
    // The new light under the same look and control values.
    CFDataRef archive = nullptr;
    if (VXResult e = mStack->createArchive(nullptr, archive)) return VX_LOG_EVENT(e);
    CFRef<CFDataRef> held(archive);
    PCStackCtrlr* stack = nullptr;
    if (VXResult e = BRHDRMgr::createLookStack(mManager->items()->mergedImage(), &stack)) return e;
    // A failed load is logged and not fatal: the new merge is still shown, without the
    // carried-over values.
    if (VXResult e = stack->loadArchive(archive)) VX_LOG_EVENT(e);
    // The steps undo edits of the old stack's bundles: they go with it.
    mUndo->clear();
    // Detached while the old stack is still alive, because listen removes the listener from the
    // stack it was added to.
    listen(nullptr);
    PCStackCtrlr* old = mStack;
    // installPanes binds to mStack, so the member changes first. The old stack is released only
    // after the panes have moved, as until then they point at its bundles.
    mStack = stack;
    if (VXResult e = installPanes(); e && e != kVXErrCancelled) VX_LOG_EVENT(e);
    old->Release();
    listen(mStack);
    reloadGhostMap();
    render();
    return 0;
}

void BRHDRDlg::render() {
    if (!mStack) return;
    VXCoreImage* out = nullptr;
    const VXResult err =
        mStack->createImage(VXCoreStackCreateImageParams(1.0f, QStringLiteral("HDRPreview")), &out);
    // Takes ownership before the error check, so an image handed out along with an error is
    // released too.
    VXCoreImageOwner held(out);
    if (err || !out) {
        VX_LOG_EVENT(err ? err : kVXErrNullObject);
        return;
    }
    ++mRenders;
    // The stack renders in its working space: shown through sRGB, as the
    // saved photo is.
    VXImageRef rendered = out->vxImage();
    // Owns the converted copy until the end of the function; toQImage copies the pixels out before
    // that.
    VXImageOwner shown;
    VXColorProfileOwner srgb;
    VXColorProfileRef working = mStack->colorProfile();
    // The copy supplies a target of the right size and layout for the conversion. The steps stop
    // at the first that fails, or when the working profile is sRGB already, and the unconverted
    // render is shown then.
    if (working && VXColorProfileCreateWithName(kVXColorProfileDisplayNameSRGB, srgb.out()) == kVXNoErr &&
        !VXColorProfileEqual(working, srgb.get()) && VXImageCreateCopy(rendered, shown.out()) == kVXNoErr &&
        VXColorProfileConvertProfile2(working, srgb.get(), rendered, shown.get(), VXImageGetBounds(rendered),
                                      0, 0) == kVXNoErr)
        rendered = shown.get();
    mRendered = toQImage(rendered);
    showPreview();
}

void BRHDRDlg::reloadGhostMap() {
    if (VXResult err = mOverlay->loadGhostMap(mManager->items()->ghostMap())) VX_LOG_EVENT(err);
}

// Switching the marks needs neither merge nor render: the view gets the plain mRendered in both
// cases and the overlay layer draws the marks above it. mShown keeps the picture as the user sees
// it, marks included.
void BRHDRDlg::showPreview() {
    const bool ghosts = mShowGhosting->isChecked();
    mShown = ghosts ? mOverlay->markedImage(mRendered) : mRendered;
    // The overlay covers the render pixel for pixel from its top left corner, so it has to follow
    // when the render's size changes.
    mOverlay->setOverlayRect(QRectF(QPointF(0, 0), QSizeF(mRendered.size())));
    mOverlay->setEnabled(ghosts);
    mOverlay->setVisible(ghosts);
    if (!ghosts) mOverlay->setOverlayImage(QImage());
    // Before a first successful render there is no picture to hand over, and the view is left
    // alone.
    if (!mRendered.isNull()) setPreviewImage(mRendered);
}

void BRHDRDlg::updateRange() {
    BRHDRItems* items = mManager->items();
    // tr() fills %n with the number of photos, then the two arg calls fill %1 and %2 in that
    // order. Five photos with four included and a range of 6 read "4 of 5 photos, 6.0 EV Range",
    // with the decimal mark of the user's locale.
    mRange->setText(tr("%1 of %n photos, %2 EV Range", nullptr, int(items->size()))
                        .arg(items->includedCount())
                        .arg(QLocale().toString(double(items->evRange()), 'f', 1)));
}

// Makes the two panes on the first call and re-binds them to mStack's bundles on later ones. An
// error in one tab does not keep the other from being tried; the first error is the one returned.
VXResult BRHDRDlg::installPanes() {
    if (!mStack || !mManager->showControls()) return kVXNoErr;
    struct Tab {
        const char* group;
        const char* bundle;
        TessolPanes* list;
        bool ordered;
        QString plugin;
        VXCoreStackPaneInfo::Factory factory;
    } const tabs[2] = {
        {PCModel::kGroupDevelop, PCModel::kBundleColorTone, mTonePanes, true,
         VXQtStringFromCF(kVXKMFPluginIDDevelop), factoryOf<VXCoreStackPaneColorTone>()},
        {PCModel::kGroupEffects, PCModel::kBundleHDRLook, mHdrPanes, false,
         VXQtStringFromCF(kVXKMFPluginIDChromix), factoryOf<VXCoreStackPaneHDRLook>()},
    };
    VXResult first = kVXNoErr;
    for (int i = 0; i < 2; ++i) {
        const Tab& t = tabs[i];
        VXCoreStackBundle* bundle = mStack->findBundle(QString::fromLatin1(t.bundle));
        if (!bundle) {
            if (!first) first = VX_LOG_EVENT(kVXErrNotFound);
            continue;
        }
        // A reference to the array's slot, so a controller made below is kept for the next call
        // and for the destructor.
        VXCoreStackPaneCtrlr*& panes = mPanes[i];
        if (!panes) {
            panes = new VXCoreStackPaneCtrlr();
            panes->rebindPanes(nullptr);
            // Undo stack, list, stack and factory are all set before createPaneForBundle, which is
            // the step that puts them to use.
            panes->undoStack = mUndo;
            panes->groupID = QString::fromLatin1(t.group);
            panes->paneList = t.list;
            panes->ordered = t.ordered;
            panes->pluginID = t.plugin;
            panes->stackCtrlr = mStack;
            panes->registerPane(QString::fromLatin1(t.bundle), t.factory, false, false);
            VXResult err = panes->createPaneForBundle(bundle, -1, true);
            if (err && !first) first = err;
            continue;
        }
        // Re-bound to the new stack's bundle: the pane stays where it is,
        // open or closed, scrolled as it was.
        panes->stackCtrlr = mStack;
        // The controller can be without a pane when an earlier attempt failed; it is then created
        // now instead of re-bound.
        VXResult err = panes->paneCount() > 0 ? panes->rebindPaneAtIndex(0, bundle)
                                              : panes->createPaneForBundle(bundle, -1, true);
        if (err && !first) first = err;
    }
    // The merge's look lives in these two bundles: here they can be reset
    // and switched off, not removed.
    for (VXCoreStackPaneCtrlr* panes : mPanes)
        if (panes)
            for (int32_t i = 0; i < panes->paneCount(); ++i)
                if (VXCoreStackPane* pane = panes->paneAtIndex(i); pane && pane->removeButton())
                    pane->removeButton()->hide();
    return first;
}

void BRHDRDlg::listen(PCStackCtrlr* stack) {
    // At most one listener is registered at a time. It is removed from mListened, the stack it was
    // added to, whatever mStack points to by then. -1 means that none is registered.
    if (mListened && mListener >= 0) mListened->removeListener(mListener);
    mListened = stack;
    mListener = -1;
    if (!stack) return;
    // A pane's change (a drag's live steps, an undo, a redo) re-renders the
    // look once the events in hand are done; a changed bundle's pane shows
    // its settings (an undo brings the old values back into the sliders).
    mListener = stack->addListener([this](const VXCoreStackChangeMsg& msg) {
        const char* bundles[2] = {PCModel::kBundleColorTone, PCModel::kBundleHDRLook};
        for (const VXCoreStackChangeMsg::Change& change : msg.changes())
            for (int i = 0; i < 2; ++i) {
                // Looked up anew for each change, since mStack may have been replaced. The ids
                // decide which pane the message concerns, and an empty id is left out so that it
                // cannot match a bundle whose id is empty too.
                VXCoreStackBundle* bundle =
                    mStack ? mStack->findBundle(QString::fromLatin1(bundles[i])) : nullptr;
                if (mPanes[i] && bundle && !change.uniqueID.isEmpty() &&
                    change.uniqueID == bundle->uniqueID())
                    mPanes[i]->refreshPaneForBundle(bundle);
            }
        scheduleRender();
    });
}

// Makes the panes show their bundles' present values after the code, not the user, has changed
// them.
void BRHDRDlg::refreshPanes() {
    if (!mStack) return;
    const char* bundles[2] = {PCModel::kBundleColorTone, PCModel::kBundleHDRLook};
    for (int i = 0; i < 2; ++i)
        if (mPanes[i])
            if (VXCoreStackBundle* bundle = mStack->findBundle(QString::fromLatin1(bundles[i])))
                mPanes[i]->refreshPaneForBundle(bundle);
}

// Gathers a burst of changes into one render: ten messages handled before control returns to the
// event loop set one timer. The flag is cleared before render(), so a change arriving during the
// render schedules the next one and is not lost.
void BRHDRDlg::scheduleRender() {
    if (mRenderPending) return;
    mRenderPending = true;
    QTimer::singleShot(0, this, [this] {
        mRenderPending = false;
        render();
    });
}

// Runs on save and on cancel alike, so the choices and the window's place are kept even when no
// photo is written.
void BRHDRDlg::storeSettings() {
    SXSettings* s = SXSettings::sharedInstance();
    if (!s) return;
    s->setHDRDeghosting(mDeghost->currentIndex());
    s->setHDRAlign(mAlign->isChecked());
    s->setHDRDefaultLook(mLook->currentIndex());
    // A hidden combo says nothing about the user's wish, so the stored choice is left untouched.
    if (mManager->showOpenIn()) s->setHDROpenIn(mOpenIn->currentIndex());
    s->setHDRDlgGeometry(saveGeometry());
}

// Writes the photo and closes the dialog only when that worked. The path may be changed by
// ensureWritableFolder before it reaches runSave.
VXResult BRHDRDlg::save() {
    storeSettings();
    QString path = mManager->savePath();
    // A folder that takes no file asks for another place, until one does or
    // the user gives up.
    if (!path.isEmpty() &&
        !ensureWritableFolder(&path, tr("HDR"),
                              tr("You do not have write permissions for the destination folder.  Please "
                                 "choose an alternate place to save the HDR output."),
                              tr("Choose an alternate place to save the HDR output")))
        return kVXErrCancelled;
    if (path.isEmpty()) {
        mManager->showError(this, kVXErrNotFound);
        return kVXErrNotFound;
    }
    const VXResult err = mManager->runSave(this, path, mStack);
    mSaveResult = err;
    if (err) {
        // The merge stays; the user may try again or cancel.
        mManager->showError(this, err);
        // The previews were dropped for the save: load them again.
        mManager->runPreviewMerge(this, false);
        return err;
    }
    mSaved = true;
    // The base class is called directly because the dialog's own accept() does nothing once mSaved
    // is set.
    QDialog::accept();
    return 0;
}

// Accepting means saving here. The dialog closes from inside save(), so after a failed save it
// stays open for another try.
void BRHDRDlg::accept() {
    if (!mSaved) save();
}

void BRHDRDlg::reject() {
    storeSettings();
    QDialog::reject();
}

// Carries out one action per object, and the first key in this order wins: with both "look" and
// "align" present only the look is set. False means an unknown action, a value out of range or a
// failed grab; true means the action was started, not that its merge or save succeeded.
bool BRHDRDlg::applyAction(const QJsonObject& a) {
    BRHDRItems* items = mManager->items();
    // Turns a position in the items into its key. A missing, non-numeric or out-of-range value
    // gives an empty key, which the callers reject.
    const auto keyAt = [items](const QJsonValue& v) {
        const int i = v.toInt(-1);
        return i >= 0 && i < items->size() ? items->itemAt(i)->key : VXExploreKey();
    };
    if (a.contains("look")) {
        const int index = a.value("look").toInt(-1);
        if (index < 0 || index > 3) return false;
        setLook(index);
    } else if (a.contains("deghost")) {
        const int level = a.value("deghost").toInt(-1);
        if (level < 0 || level > 4) return false;
        setDeghostLevel(level);
    } else if (a.contains("align")) {
        setAlign(a.value("align").toBool());
    } else if (a.contains("showGhosting")) {
        setShowGhosting(a.value("showGhosting").toBool());
    } else if (a.contains("exclude") || a.contains("include")) {
        const bool on = a.contains("include");
        const VXExploreKey key = keyAt(a.value(on ? "include" : "exclude"));
        if (!key.isValid()) return false;
        setIncluded({key}, on);
    } else if (a.contains("reference")) {
        const VXExploreKey key = keyAt(a.value("reference"));
        if (!key.isValid()) return false;
        setReference(key);
    } else if (a.contains("open")) {
        const VXExploreKey key = keyAt(a.value("open"));
        if (!key.isValid()) return false;
        setBaseKey(key);
    } else if (a.contains("openIn")) {
        const int index = a.value("openIn").toInt(-1);
        if (index < 0 || index > 2) return false;
        setOpenIn(index);
    } else if (a.contains("grab")) {
        // Lets waiting paints and a scheduled render run first, so the picture shows the present
        // state.
        QCoreApplication::processEvents();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || !screen->grabWindow(0).save(a.value("grab").toString(), "PNG")) return false;
    } else if (a.contains("save")) {
        save();
    } else if (a.contains("cancel")) {
        reject();
    } else {
        return false;
    }
    return true;
}

QJsonObject BRHDRDlg::state() const {
    BRHDRItems* items = mManager->items();
    QJsonObject o;
    o.insert("look", mLook->currentIndex());
    o.insert("deghost", mDeghost->currentIndex());
    o.insert("align", mAlign->isChecked());
    o.insert("showGhosting", mShowGhosting->isChecked());
    o.insert("openIn", mOpenIn->currentIndex());
    // Asks whether the combo would show inside this dialog, which also holds while the dialog
    // itself is not on screen.
    o.insert("openInShown", mOpenIn->isVisibleTo(this));
    o.insert("range", mRange->text());
    o.insert("merges", mMerges);
    o.insert("renders", mRenders);
    o.insert("saveResult", int(mSaveResult));
    QJsonArray brackets;
    for (int i = 0; i < items->size(); ++i) {
        BRHDRItem* item = items->itemAt(i);
        QJsonObject b;
        b.insert("path", item->path);
        b.insert("included", item->included);
        b.insert("reference", item->isReference);
        b.insert("base", item->key == items->baseKey());
        b.insert("caption", mFunctions.caption(item->key));
        brackets.append(b);
    }
    o.insert("brackets", brackets);
    // The share of the preview the ghost map marks (0 with deghosting off).
    double marked = 0;
    if (VXImageRef ghost = items->ghostMap()) {
        const int w = VXImageGetWidth(ghost), h = VXImageGetHeight(ghost);
        size_t on = 0;
        for (int y = 0; y < h; ++y)
            if (const uint8_t* g = VXImageGetSamplePointer(ghost, 0, y, 0))
                for (int x = 0; x < w; ++x)
                    on += g[x] ? 1 : 0;
        // Any nonzero sample counts as marked. On a map of 200 by 100 with 500 such samples the
        // share is 500 / 20000 = 0.025. The size is multiplied as double, so a large map cannot
        // overflow int, and an empty one gives 0.
        marked = w > 0 && h > 0 ? double(on) / (double(w) * h) : 0;
    }
    o.insert("ghostShare", marked);
    return o;
}
