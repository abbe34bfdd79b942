/*
 * Ties the host's rating, like/dislike and color label controls to the photos they act on. A
 * change in a control goes to its slot, which asks the controller for the target keys and passes
 * the new value on to it. The other way, updateMetadataGUISignal reaches onUpdateMetadataGUI()
 * through a queued connection and sets the controls. Color takes a longer path: the button opens a
 * menu, and the chosen action arrives in onColorWidgetChanged().
 */
#include "brcommonmetadatacontroller.h"

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSignalBlocker>

#include "brcontroller.h"
#include "brutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/browser/TessolTagWidgets.h"

namespace {
// One runner shared by all controllers, built on first use. While it is empty, the color menu is
// shown at the cursor.
BRCommonMetadataController::MenuRunner& menuRunner() {
    static BRCommonMetadataController::MenuRunner runner;
    return runner;
}
} // namespace

BRCommonMetadataController::BRCommonMetadataController(BRController* controller)
    : QObject(nullptr), mController(controller) {
    qRegisterMetaType<BrowserItemUserFlag>("BrowserItemUserFlag");
    // The widgets are refreshed after the event that asked for it.
    connect(this, &BRCommonMetadataController::updateMetadataGUISignal, this,
            &BRCommonMetadataController::onUpdateMetadataGUI, Qt::QueuedConnection);
}

BRCommonMetadataController::~BRCommonMetadataController() {
    disconnectWidgets();
}

void BRCommonMetadataController::setMenuRunner(MenuRunner runner) {
    menuRunner() = std::move(runner);
}

void BRCommonMetadataController::connectWidgets() {
    if (mConnected) return;
    KMFHost* host = mController ? mController->host() : nullptr;
    if (host) {
        // A host without one of the widgets leaves it out.
        if (TessolRatingWidget* rating = host->ratingWidget())
            mRatingConnection = connect(rating, &TessolRatingWidget::ratingChanged, this,
                                        &BRCommonMetadataController::onRatingWidgetChanged);
        if (TessolLikeDislikeWidget* like = host->likeDislikeWidget())
            mLikeConnection = connect(like, &TessolLikeDislikeWidget::likeDislikeStateChanged, this,
                                      &BRCommonMetadataController::onLikeDislikeWidgetChanged);
        if (TessolColorButton* color = host->colorLabelButton())
            mColorConnection = connect(color, &QAbstractButton::pressed, this,
                                       &BRCommonMetadataController::onColorButtonPressed);
    }
    // Set even if no host or widget was found, so a later call does nothing until
    // disconnectWidgets() has run.
    mConnected = true;
}

void BRCommonMetadataController::disconnectWidgets() {
    if (!mConnected) return;
    // A handle that was never set, because the host lacks that widget, is harmless here:
    // disconnect() just returns false.
    disconnect(mRatingConnection);
    disconnect(mLikeConnection);
    disconnect(mColorConnection);
    mConnected = false;
}

// With no target photos the new rating is dropped and nothing is written.
void BRCommonMetadataController::onRatingWidgetChanged(int rating) {
    if (!mController) return;
    const QList<VXExploreKey> keys = mController->targetKeys(false, true);
    if (!keys.isEmpty()) mController->setRating(keys, rating);
}

void BRCommonMetadataController::onLikeDislikeWidgetChanged(BrowserItemUserFlag state) {
    if (!mController) return;
    const QList<VXExploreKey> keys = mController->targetKeys(false, true);
    if (!keys.isEmpty()) mController->setLikeState(keys, int32_t(state));
}

void BRCommonMetadataController::onColorButtonPressed() {
    KMFHost* host = mController ? mController->host() : nullptr;
    KMFFilmstrip* filmstrip = host ? host->filmstrip() : nullptr;
    VXExploreKey key = filmstrip ? filmstrip->currentKey(nullptr) : VXExploreKey();
    // The grid, where these controls are bound, has no filmstrip: its most
    // selected photo is the one the menu ticks.
    if (!key.isValid() && mController) key = mController->mostSelectedKey();
    if (!key.isValid()) return;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return;
    VXExplorePhoto* photo = nullptr;
    const VXResult err = catalog->readPhotoCopy(key, &photo);
    // A cancelled read ends quietly; other errors are logged. No menu opens without a photo, as
    // its metadata is needed to build the entries.
    if (err != kVXNoErr || !photo) {
        if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
        if (photo) photo->Release();
        return;
    }
    VXExploreMetadataCopy* metadata = photo->metadataCopy();
    QMenu* menu = VXWidgetsCreateStyledMenu(tr("Color"), host->mainWindow());
    BRUtils::addColorLabelMenu(menu, this, SLOT(onColorWidgetChanged()), metadata, true, true);
    // The metadata and photo are needed only while the menu is filled, so both are released before
    // it runs and may stay open for long.
    if (metadata) metadata->Release();
    photo->Release();
    VXShortcutManager* shortcuts = VXShortcutManager::instance();
    if (shortcuts) shortcuts->registerMenu(menu);
    QAction* chosen = nullptr;
    if (menuRunner())
        chosen = menuRunner()(menu);
    else
        chosen = menu->exec(QCursor::pos());
    // The runner may stand in for the click itself: the action's trigger
    // reaches onColorWidgetChanged either way.
    if (chosen && menuRunner()) chosen->trigger();
    // Paired with registerMenu() above, and done while the menu still exists.
    if (shortcuts) shortcuts->unregisterMenu(menu);
    // Deletion waits for the event loop, so the menu and its actions outlive any slot still
    // running for the chosen action.
    menu->deleteLater();
}

void BRCommonMetadataController::onColorWidgetChanged() {
    if (!mController) return;
    const QList<VXExploreKey> keys = mController->targetKeys(false, true);
    // sender() is set only while a signal is being delivered, so a plain call of this slot finds
    // no action and does nothing. The label is taken from the action's "label" property, not from
    // its visible text.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action || keys.isEmpty()) return;
    const QString label = action->property("label").toString();
    // The button takes the new color only if the controller reports success; otherwise it keeps
    // the one it shows.
    if (mController->setColorLabel(keys, label)) paintColorButton(label);
}

// Each control is optional, so a missing one is skipped and the others are still set. The user
// flag is converted first, as the like/dislike widget has its own state values.
void BRCommonMetadataController::onUpdateMetadataGUI(int rating, int userFlag, const QString& label) {
    KMFHost* host = mController ? mController->host() : nullptr;
    if (!host) return;
    if (TessolRatingWidget* widget = host->ratingWidget()) widget->setRating(rating);
    if (TessolLikeDislikeWidget* widget = host->likeDislikeWidget())
        widget->setState(BrowserItemUserFlag(BRUtils::userFlagToLikeDislikeState(userFlag)));
    paintColorButton(label);
}

void BRCommonMetadataController::paintColorButton(const QString& label) {
    KMFHost* host = mController ? mController->host() : nullptr;
    TessolColorButton* button = host ? host->colorLabelButton() : nullptr;
    if (!button) return;
    // Keeps the button from emitting signals while its colors are changed from code.
    const QSignalBlocker blocker(button);
    // "None" names no label here whatever the language.
    const QColor color =
        label.isEmpty() || label == QLatin1String("None") ? QColor() : BRUtils::colorForLabel(label);
    // Both states get the same color, so checking the button does not change the label shown. For
    // an empty label or "None" that is an invalid QColor, meaning no color.
    button->setCheckedColor(color);
    button->setUncheckedColor(color);
    button->update();
}

#include "moc_brcommonmetadatacontroller.cpp"
