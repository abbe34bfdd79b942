/*
 * Runs the focus stacking dialog: the controls write into the manager's items object, the preview
 * is fused from it, and saving hands over to the manager's merge. Slider changes go through
 * syncRange() at once and restart a short single-shot timer, so a burst of them ends in one
 * updatePreview(). The filmstrip reads the same items through mCallbacks. While a merge runs,
 * mMerging keeps previews from starting. applyAction() drives these widgets from a JSON object,
 * and state() reports what they show.
 */
#include "brfocusstackdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "brfocusstackitems.h"
#include "brfocusstackmgr.h"
#include "brmergeinputs.h"
#include "sxsettings.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolSliders.h"

namespace {

// The range is set before the value because QSlider clamps a value to the range it has at that
// moment; its default maximum of 99 would cut a value of 100.
QSlider* focusSlider(int lo, int hi, int value, const char* name) {
    auto* s = new QSlider(Qt::Horizontal);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setObjectName(QLatin1String(name));
    return s;
}

} // namespace

BRFocusStackDlg::BRFocusStackDlg(BRFocusStackMgr* manager, QWidget* parent)
    : BRMergeDlgFrame(QStringLiteral("BRFocusStackDlg"), parent), mManager(manager),
      mItems(manager ? manager->items() : nullptr) {
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setWindowTitle(tr("Focus Stacking"));
    // Most callbacks capture this pointer instead of the dialog, so the items have to stay alive
    // for as long as the strip and its leader can call them.
    BRFocusStackItems* items = mItems;
    // The photo of a cell's key (-1 for none).
    auto indexOf = [items](const VXExploreKey& key) {
        // `items` is tested first in the condition, so without a manager the search ends at once
        // with -1 and the callbacks that require i >= 0 don't touch the null pointer.
        for (int32_t i = 0; items && key.isValid() && i < items->count(); ++i)
            if (items->item(i).photo.key == key) return i;
        return -1;
    };
    mCallbacks.isIncluded = [items, indexOf](const VXExploreKey& key) {
        const int32_t i = indexOf(key);
        return i >= 0 && items->item(i).included;
    };
    mCallbacks.setIncluded = [this](const QList<VXExploreKey>& keys, bool on) { setIncluded(keys, on); };
    mCallbacks.caption = [items, indexOf](const VXExploreKey& key) {
        const int32_t i = indexOf(key);
        return i >= 0 ? items->item(i).focusDistanceText() : QString();
    };
    mCallbacks.isReference = [items, indexOf](const VXExploreKey& key) {
        return items && indexOf(key) == items->referenceIndex();
    };
    mCallbacks.isActive = [items, indexOf](const VXExploreKey& key) {
        const int32_t i = indexOf(key);
        return i >= 0 && items->isActive(i);
    };
    // The proxies the fusion works on are the cells' pictures.
    mCallbacks.thumbnail = [items, indexOf](const VXExploreKey& key) {
        const int32_t i = indexOf(key);
        return i >= 0 && items->item(i).proxy ? VXQtImageUtils::createQImageFromVXImage(items->item(i).proxy)
                                              : QImage();
    };
    // The preview timer doesn't exist yet while this runs, so nothing in it may reach a slot that
    // starts the timer. It connects the controls at its end, after their first values are set.
    buildUi();
    mPreviewTimer = new QTimer(this);
    mPreviewTimer->setSingleShot(true);
    mPreviewTimer->setInterval(120);
    connect(mPreviewTimer, &QTimer::timeout, this, &BRFocusStackDlg::updatePreview);
}

// The filmstrip controller and the leader were both given the address of mCallbacks. As a member
// it is destroyed only after this body, so both have to be let go here. The leader is released
// through its reference count, not deleted.
BRFocusStackDlg::~BRFocusStackDlg() {
    // The strip lets go of the leader (its timers stopped) before either goes.
    mFilmstrip->setLeader(nullptr);
    delete mFilmstrip;
    mLeader->cancelAndClear();
    mLeader->Release();
    // Kept whatever the dialog ended with, so a cancelled one remembers them.
    if (SXSettings* s = SXSettings::sharedInstance()) {
        // The combo box and the check box are child widgets, which the base class deletes after
        // this body, so they can still be read here.
        s->setFocusStackOpenIn(mOpenInCombo->currentIndex());
        s->setFocusStackLayeredOutput(mLayeredCheck->isChecked());
        s->save();
    }
}

void BRFocusStackDlg::releaseSharedView() {
    BRMergeDlgFrame::releaseSharedView(QStringLiteral("BRFocusStackDlg"));
}

// The controls are created without a parent; installing the layouts makes them children of the
// dialog or its side panel, which then own them.
void BRFocusStackDlg::buildUi() {
    const int32_t n = mItems ? mItems->count() : 0;
    QWidget* preview = previewArea();
    preview->setMinimumSize(640, 440);
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    mAlignCheck = new QCheckBox(tr("Align Photos"));
    mAlignCheck->setObjectName(QStringLiteral("mAlignCheck"));
    mAlignCheck->setChecked(mItems && mItems->alignEnabled());
    mLayeredCheck = new QCheckBox(tr("Layered Results"));
    mLayeredCheck->setObjectName(QStringLiteral("mLayeredCheck"));
    mLayeredCheck->setToolTip(tr("Save output as multiple layers with layer masks."));

    mFocusWarning = new QLabel;
    mFocusWarning->setObjectName(QStringLiteral("mWarnIcon"));
    mFocusWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    mFocusWarning->setToolTip(
        tr("Photos couldn\u2019t be sorted automatically based on focus depth metadata. "
           "The Depth of Field slider may show inconsistent results."));
    mFocusWarning->hide();
    mFocusWarning->setEnabled(false);
    mFocusSlider = new TessolHSliderEditWidget;
    mFocusSlider->setObjectName(QStringLiteral("sliderFocus"));
    mFocusSlider->setLabelText(tr("Depth of Field"));
    mFocusSlider->setSliderHandles(TessolHSliderBase::kHandleLower | TessolHSliderBase::kHandleUpper);
    // The handle positions are photo indexes: five photos give 0 to 4. The std::max keeps the
    // range valid at 0 to 0 when there are no photos.
    mFocusSlider->setRange(0, std::max(0, n - 1));
    mFocusSlider->setLowerValueAndBlockSignals(0);
    mFocusSlider->setUpperValueAndBlockSignals(std::max(0, n - 1));
    mFocusSlider->setToolTip(tr("The nearest and the farthest photo that take part"));
    mMaxButton = new QPushButton(tr("Max"));
    mMaxButton->setObjectName(QStringLiteral("mMaxButton"));

    const VXEffectsFocusParams defaults = mItems ? mItems->params() : VXEffectsFocusParams();
    mDespeckleSlider = focusSlider(0, 10, defaults.despeckle, "mDespeckleSlider");
    // The slider holds whole percents: a threshold of 0.25 shows as 25, and syncRange() divides it
    // by 100 again. Adding 0.5 rounds to the nearest step where the cast alone would cut off.
    mThresholdSlider = focusSlider(0, 100, int(defaults.threshold * 100 + 0.5f), "mThresholdSlider");
    mSensitivitySlider = focusSlider(1, 20, int(defaults.sensitivity + 0.5f), "mSensitivitySlider");

    mShowMasksButton = new QPushButton(tr("Show Masks"));
    mShowMasksButton->setObjectName(QStringLiteral("buttonToggleShowMasks"));
    mShowMasksButton->setToolTip(tr("Show which photo each part of the result is taken from."));

    mOpenInCombo = new QComboBox;
    mOpenInCombo->setObjectName(QStringLiteral("mOpenInCombo"));
    // Entry 0, 1, 2 is the stored value; the data names the module the
    // saved result opens in (none: browse stays).
    mOpenInCombo->addItem(tr("Develop"), VXQtStringFromCF(kVXKMFPluginIDDevelop));
    mOpenInCombo->addItem(tr("Effects"), VXQtStringFromCF(kVXKMFPluginIDChromix));
    mOpenInCombo->addItem(tr("Return to Browse"), QString());
    SXSettings* settings = SXSettings::sharedInstance();
    const int openIn = settings ? settings->focusStackOpenIn() : -1;
    // A stored index outside the list, and the -1 used without settings, fall back to the first
    // entry.
    mOpenInCombo->setCurrentIndex(openIn >= 0 && openIn < mOpenInCombo->count() ? openIn : 0);
    mLayeredCheck->setChecked(settings && settings->focusStackLayeredOutput());

    auto* controls = new QGridLayout;
    int row = 0;
    controls->addWidget(mAlignCheck, row++, 0, 1, 3);
    controls->addWidget(mLayeredCheck, row++, 0, 1, 3);
    auto* depthRow = new QHBoxLayout;
    depthRow->addWidget(mFocusSlider, 1);
    depthRow->addWidget(mMaxButton);
    depthRow->addWidget(mFocusWarning);
    controls->addLayout(depthRow, row++, 0, 1, 3);
    controls->addWidget(new QLabel(tr("Despeckle")), row, 0);
    controls->addWidget(mDespeckleSlider, row++, 1, 1, 2);
    controls->addWidget(new QLabel(tr("Threshold")), row, 0);
    controls->addWidget(mThresholdSlider, row++, 1, 1, 2);
    controls->addWidget(new QLabel(tr("Sensitivity")), row, 0);
    controls->addWidget(mSensitivitySlider, row++, 1, 1, 2);
    controls->addWidget(mShowMasksButton, row++, 0, 1, 3);
    controls->addWidget(new QLabel(tr("Open in:")), row, 0);
    controls->addWidget(mOpenInCombo, row++, 1, 1, 2);
    controls->setRowStretch(row, 1);
    auto* side = new QWidget;
    side->setLayout(controls);
    side->setFixedWidth(280);

    mFilmstrip = new BRFocusStackFilmstrip(this, this);
    // A failure is only logged and the dialog still opens, so code that uses controller() has to
    // allow for null, as the cell size below does.
    if (const VXResult err = mFilmstrip->initController(&mCallbacks)) VX_LOG_EVENT(err);
    mLeader = new BRFocusStackFilmstripLeader(&mCallbacks);
    mFilmstrip->setLeader(mLeader);
    mFilmstrip->widget()->setObjectName(QStringLiteral("graphicsView"));
    // One row of cells whose caption (the distance and the name) shows in
    // full under the picture, with room for the scroll bar.
    mFilmstrip->widget()->setFixedHeight(172);
    if (BRFocusStackFilmstripController* strip = mFilmstrip->controller())
        strip->setCellSize(QSize(150, 150));

    mPhotosLabel = new QLabel;
    mPhotosLabel->setObjectName(QStringLiteral("labelPhotos"));

    auto* top = new QHBoxLayout;
    top->addWidget(preview, 1);
    top->addWidget(side);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mPhotosLabel);
    buttons->addStretch(1);
    addCancelSave(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(mFilmstrip->widget());
    layout->addLayout(buttons);

    fillFilmstrip();
    connect(mAlignCheck, &QCheckBox::toggled, this, &BRFocusStackDlg::onAlignToggled);
    connect(mLayeredCheck, &QCheckBox::toggled, this, [] {});
    for (QSlider* s : {mDespeckleSlider, mThresholdSlider, mSensitivitySlider})
        connect(s, &QSlider::valueChanged, this, &BRFocusStackDlg::onControlChanged);
    // Live while a handle is dragged, and once more when it is let go.
    for (auto signal :
         {&TessolHSliderEditWidget::lowerValueChanging, &TessolHSliderEditWidget::lowerValueChanged,
          &TessolHSliderEditWidget::upperValueChanging, &TessolHSliderEditWidget::upperValueChanged})
        connect(mFocusSlider, signal, this, &BRFocusStackDlg::onControlChanged);
    connect(mMaxButton, &QPushButton::clicked, this, &BRFocusStackDlg::onMaxClicked);
    connect(mShowMasksButton, &QPushButton::clicked, this, &BRFocusStackDlg::onShowMasksClicked);
}

// The keys are handed over only when the list differs from the leader's. The refresh runs each
// time, because a cell's check box, caption or picture can change while the keys stay the same.
void BRFocusStackDlg::fillFilmstrip() {
    if (!mItems) return;
    QList<VXExploreKey> keys;
    for (int32_t i = 0; i < mItems->count(); ++i)
        keys << mItems->item(i).photo.key;
    if (keys != mLeader->keys()) mLeader->setKeys(keys);
    mLeader->refreshItems();
}

void BRFocusStackDlg::setIncluded(const QList<VXExploreKey>& keys, bool on) {
    if (!mItems) return;
    bool changed = false;
    // The call stands to the left of ||, so it runs for each matching photo. With `changed` first,
    // the short circuit would skip the remaining photos after the first one that changed.
    for (const VXExploreKey& key : keys)
        for (int32_t i = 0; i < mItems->count(); ++i)
            if (mItems->item(i).photo.key == key) changed = mItems->setIncluded(i, on) || changed;
    // A refused change (the last included photo) puts the box back too.
    fillFilmstrip();
    if (!changed) return;
    syncRange();
    mPreviewTimer->start();
}

void BRFocusStackDlg::showFocusWarning(bool show) {
    mFocusWarning->setVisible(show);
    mFocusWarning->setEnabled(show);
}

// Asks isHidden() because isVisible() is also false while the dialog itself isn't on screen, even
// when the warning has been switched on.
bool BRFocusStackDlg::focusWarningShown() const {
    return !mFocusWarning->isHidden();
}

// Read when saving and when the settings are stored; the choice has no part in the preview, so
// toggling the box doesn't start one.
bool BRFocusStackDlg::layeredResults() const {
    return mLayeredCheck->isChecked();
}

// Empty for "Return to Browse", whose entry carries no module id.
QString BRFocusStackDlg::openInPluginId() const {
    return mOpenInCombo->currentData().toString();
}

void BRFocusStackDlg::showEvent(QShowEvent* event) {
    BRMergeDlgFrame::showEvent(event);
    // The zero timer lets the show event finish before the fusing starts, since that blocks the
    // GUI thread.
    if (mPreviewCount == 0) QTimer::singleShot(0, this, &BRFocusStackDlg::updatePreview);
}

// Copies the controls' state into the items. The preview and the save both call it first, so they
// work with what the controls show even if a timer is still pending.
void BRFocusStackDlg::syncRange() {
    if (!mItems) return;
    mItems->setDepthRange(mFocusSlider->lowerValue(), mFocusSlider->upperValue());
    VXEffectsFocusParams& p = mItems->params();
    p.despeckle = mDespeckleSlider->value();
    p.threshold = float(mThresholdSlider->value()) / 100.0f;
    p.sensitivity = float(mSensitivitySlider->value());
    int32_t included = 0;
    for (int32_t i = 0; i < mItems->count(); ++i)
        included += mItems->item(i).included ? 1 : 0;
    // tr() puts the total in for %n and picks the plural form, then arg() fills %1: five photos
    // with one left out read "4 of 5 Photos".
    mPhotosLabel->setText(tr("%1 of %n Photos", nullptr, int(mItems->count())).arg(included));
    // The cells of photos that left or joined the range show it.
    QList<bool> active;
    for (int32_t i = 0; i < mItems->count(); ++i)
        active << mItems->isActive(i);
    // Compared with the states last shown, so dragging a slider that leaves the set of active
    // photos alone doesn't refresh the strip on each step.
    if (active != mShownActive) {
        mShownActive = active;
        mLeader->refreshItems();
    }
}

// The items, the photo count and the strip follow at once; only the costly fusing waits for the
// timer, which start() sets back to its full interval.
void BRFocusStackDlg::onControlChanged() {
    syncRange();
    mPreviewTimer->start();
}

void BRFocusStackDlg::onAlignToggled(bool on) {
    if (!mItems) return;
    mItems->setAlignEnabled(on);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs on the GUI thread whether the box was checked or cleared, so the dialog doesn't respond
    // until it returns. After an error the strip and the preview are still brought up to date.
    const VXResult err = mItems->alignImages(nullptr);
    QApplication::restoreOverrideCursor();
    if (err) VX_LOG_EVENT(err);
    fillFilmstrip();
    mPreviewTimer->start();
}

// Both handles move with their signals blocked, so no slot sees a range that is only half changed.
// The work the slot would have done is therefore called here, once for both.
void BRFocusStackDlg::onMaxClicked() {
    mFocusSlider->setLowerValueAndBlockSignals(mFocusSlider->minimum());
    mFocusSlider->setUpperValueAndBlockSignals(mFocusSlider->maximum());
    syncRange();
    mPreviewTimer->start();
}

void BRFocusStackDlg::onShowMasksClicked() {
    if (!mItems) return;
    mItems->setShowMasks(!mItems->showMasks());
    // The text names what the next click does, so it reads "Hide Masks" while masks are shown.
    mShowMasksButton->setText(mItems->showMasks() ? tr("Hide Masks") : tr("Show Masks"));
    mPreviewTimer->start();
}

void BRFocusStackDlg::updatePreview() {
    // A timer or queued call can still arrive if events are processed during the merge; it is
    // dropped here without counting as a preview.
    if (!mItems || mMerging) return;
    // Direct callers may arrive with the timer still running; without the stop it would fuse the
    // same state a second time.
    mPreviewTimer->stop();
    syncRange();
    VXImageOwner fused;
    if (mItems->activeCount() > 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const VXResult err = mItems->fusePreview(fused.out(), nullptr, nullptr);
        QApplication::restoreOverrideCursor();
        if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    }
    // Counted even when the fusing failed or no photo was active, so showEvent() and applyAction()
    // don't take the next preview for the first one.
    ++mPreviewCount;
    // No photo in the range shows nothing.
    setPreviewImage(fused ? VXQtImageUtils::createQImageFromVXImage(fused) : QImage());
}

// Replaces the base behaviour so that whatever accepts the dialog has to save first; it closes
// only after a successful merge.
void BRFocusStackDlg::accept() {
    onSave();
}

void BRFocusStackDlg::onSave() {
    if (!mManager) return;
    QString path = mManager->outputPath();
    if (path.isEmpty()) {
        // No reference photo to name the result after: said, and the
        // dialog stays open as after a failed merge.
        mSaveResult = VX_LOG_EVENT(kVXErrNotFound);
        showSaveError();
        return;
    }
    // The path goes in by address because choosing another folder can change it. On false the save
    // ends here, and the dialog stays open.
    if (!ensureWritableFolder(&path, tr("Focus Stack"),
                              tr("You do not have write permissions for the destination folder.  Please "
                                 "choose an alternate place to save the Focus Stack output."),
                              tr("Choose an alternate place to save the Focus Stack output")))
        return;
    // Disabled during the merge so that a click handled while it runs can't start a second save.
    saveButton()->setEnabled(false);
    // The settings as the controls show them now, then no preview while
    // the merge renders.
    syncRange();
    // Remembers a preview that was still waiting, since stopping the timer discards it. If the
    // merge fails or is cancelled the dialog stays open, and that preview is started again.
    const bool previewDue = mPreviewTimer->isActive();
    mPreviewTimer->stop();
    mMerging = true;
    mSaveResult = mManager->merge(this, layeredResults(), path);
    mMerging = false;
    saveButton()->setEnabled(true);
    if (mSaveResult != 0 && previewDue) mPreviewTimer->start();
    if (mSaveResult == 0) {
        // The base version is named explicitly: this class's accept() would call onSave() again
        // and repeat the merge.
        QDialog::accept();
        return;
    }
    // A cancelled merge returns to the open dialog without an error box.
    if (mSaveResult == kVXErrCancelled) return;
    showSaveError();
}

// Takes the error from mSaveResult, so a caller has to set that first. The call returns only once
// the box is closed.
void BRFocusStackDlg::showSaveError() {
    // The dialog stays open, so the user can change something and try
    // again or cancel.
    TessolMessageBox box(this);
    box.setWindowTitle(tr("Focus Stack Error"));
    box.setText(BRMergeFailureText(BRMergeFocusStackRule().merge, mSaveResult));
    box.setIcon(QMessageBox::Warning);
    box.addButton(QMessageBox::Ok);
    box.exec();
}

// Handles one action per object: the first key that matches in the chain is used and others are
// ignored. An unknown key, a bad photo index, a cell that can't be found or an unknown module id
// returns false and records no step.
bool BRFocusStackDlg::applyAction(const QJsonObject& a) {
    // A step comes after the first preview, as a user's does.
    if (mPreviewCount == 0 && mItems) updatePreview();
    if (a.contains("align")) {
        mAlignCheck->setChecked(a.value("align").toBool());
    } else if (a.contains("layered")) {
        mLayeredCheck->setChecked(a.value("layered").toBool());
    } else if (a.contains("range")) {
        // To go from 0-1 to 3-4, the upper handle first moves to the maximum, the lower can then
        // reach 3, and the upper comes back to 4. Missing array entries read as 0.
        const QJsonArray r = a.value("range").toArray();
        // The handles keep their order: the far one out of the way first.
        mFocusSlider->setUpperValue(mFocusSlider->maximum());
        mFocusSlider->setLowerValue(r.at(0).toInt());
        mFocusSlider->setUpperValue(r.at(1).toInt());
    } else if (a.contains("max")) {
        mMaxButton->click();
    } else if (a.contains("despeckle")) {
        mDespeckleSlider->setValue(a.value("despeckle").toInt());
    } else if (a.contains("threshold")) {
        mThresholdSlider->setValue(a.value("threshold").toInt());
    } else if (a.contains("sensitivity")) {
        mSensitivitySlider->setValue(a.value("sensitivity").toInt());
    } else if (a.contains("showMasks")) {
        // The button toggles, so it is clicked only when the wanted state differs from the present
        // one.
        if (mItems && mItems->showMasks() != a.value("showMasks").toBool()) mShowMasksButton->click();
    } else if (a.contains("exclude") || a.contains("include")) {
        const bool include = a.contains("include");
        const int32_t i = a.value(include ? "include" : "exclude").toInt();
        if (!mItems || i < 0 || i >= mItems->count()) return false;
        // The cell's check box, as a click on it acts.
        const VXExploreKey key = mItems->item(i).photo.key;
        BRFocusStackFilmstripController* strip = mFilmstrip->controller();
        if (!strip) return false;
        // The strip lays its cells out on its own timer after the dialog shows.
        QElapsedTimer waited;
        waited.start();
        BrowserItem* cell = nullptr;
        // Events have to be processed here, or the strip's layout timer could not fire and the
        // cell would never appear. The wait gives up after five seconds.
        while (!(cell = strip->browserItemForKey(key)) && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!cell) return false;
        // The click flips the box, so a cell already in the wanted state is left alone. True is
        // returned for the click even if the dialog refuses the change, as it does for the last
        // included photo.
        if ((cell->metadata().checked == 1) != include)
            strip->itemControlClicked(cell, kTessolControlCheck, QCursor::pos());
    } else if (a.contains("openIn")) {
        const int index = mOpenInCombo->findData(a.value("openIn").toString());
        if (index < 0) return false;
        mOpenInCombo->setCurrentIndex(index);
    } else if (a.contains("grab")) {
        // A waiting preview is made now and pending events are handled, so that the repaint can
        // reach the screen before it is captured.
        if (mPreviewTimer->isActive()) updatePreview();
        QApplication::processEvents();
        if (QScreen* screen = QApplication::primaryScreen())
            screen->grabWindow(0).save(a.value("grab").toString(), "PNG");
    } else if (a.contains("save")) {
        if (mPreviewTimer->isActive()) updatePreview();
        // The click runs onSave() directly, so the merge, and an error box if there is one, are
        // over when this returns.
        saveButton()->click();
    } else if (a.contains("cancel")) {
        reject();
    } else {
        return false;
    }
    // Makes a waiting preview at once, so the entry recorded below belongs to this step and not to
    // the picture before it.
    if (mPreviewTimer->isActive()) updatePreview();
    const QImage shown = displayedPreview();
    // Each successful step adds one entry: "none" without a picture, otherwise a hash of its bytes
    // in hex. Equal bytes give equal entries, which shows whether a step changed the preview.
    mStepPreviews << (shown.isNull()
                          ? QStringLiteral("none")
                          : QString::number(qHashBits(shown.constBits(), size_t(shown.sizeInBytes())), 16));
    return true;
}

// Reads the widgets and items without changing them. Without items the photo counts are 0 and the
// "included" list is empty.
QJsonObject BRFocusStackDlg::state() const {
    QJsonObject o;
    o.insert("align", mAlignCheck->isChecked());
    o.insert("layered", mLayeredCheck->isChecked());
    o.insert("openIn", mOpenInCombo->currentIndex());
    o.insert("openInText", mOpenInCombo->currentText());
    o.insert("near", mFocusSlider->lowerValue());
    o.insert("far", mFocusSlider->upperValue());
    o.insert("warningShown", focusWarningShown());
    o.insert("previews", mPreviewCount);
    o.insert("stepPreviews", QJsonArray::fromStringList(mStepPreviews));
    o.insert("showMasks", mItems && mItems->showMasks());
    o.insert("showMasksText", mShowMasksButton->text());
    o.insert("photos", mPhotosLabel->text());
    o.insert("active", mItems ? mItems->activeCount() : 0);
    QJsonArray included;
    for (int32_t i = 0; mItems && i < mItems->count(); ++i)
        included.append(mItems->item(i).included);
    o.insert("included", included);
    // The filmstrip's cells as they show: caption, box and picture.
    QJsonArray cells;
    BRFocusStackFilmstripController* strip = mFilmstrip->controller();
    for (const VXExploreKey& key : mLeader->keys()) {
        BrowserItem* cell = strip ? strip->browserItemForKey(key) : nullptr;
        QJsonObject c;
        c.insert("label", mLeader->labelForItem(key, kTessolLabelFilename));
        // -1 marks a key that has no cell in the strip, for example before the layout has run, and
        // keeps it apart from an unchecked box.
        c.insert("checked", cell ? cell->metadata().checked : -1);
        c.insert("picture", strip && !strip->imageForKey(key).isNull());
        c.insert("metaControls", cell && cell->showMetaDataControls());
        // The picture's mean grey (a photo left out shows dimmed).
        const QImage picture = strip ? strip->imageForKey(key) : QImage();
        // Summed in 64 bits because a 32-bit total could overflow above about 8.4 million white
        // pixels (255 each). Half black and half white gives 127.5; an empty picture gives 0
        // instead of a division by zero.
        qint64 sum = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                sum += qGray(picture.pixel(x, y));
        const qint64 pixels = qint64(picture.width()) * picture.height();
        c.insert("pictureLevel", pixels ? double(sum) / double(pixels) : 0.0);
        cells.append(c);
    }
    o.insert("cells", cells);
    return o;
}
