/*
 * Builds and tears down a one-row strip of photo cells from a borrowed view, a model and a
 * controller that refuses selection. The strip itself fetches no pictures: they come from
 * whichever leader setLeader installs, and prefetchThumbnails only passes photos on to that
 * leader. The view may be null, so the calls that use it test it first.
 */
#include "vxrecentfilmstrip.h"

#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"
#include "vx/widgets/browser/TessolFilmstripModel.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vxrecentfilmstripleader.h"

namespace {
// The strip repaints at most this often after changes.
constexpr int32_t kUpdateTimerMs = 200;
// The compact strip's view mode and theme.
constexpr int32_t kGridModeStrip = 2;
constexpr int32_t kThemeImplementation = 6;
} // namespace

VXRecentFilmstripController::VXRecentFilmstripController(TessolGraphicsView* view,
                                                         TessolFilmstripModel* model, QObject* parent)
    : TessolFilmstripController(view, model, true, parent) {
    // Nothing in the recent strip is selected by the user.
    setSelectionChangePolicy([](int32_t) { return false; });
}

void VXRecentFilmstripController::rightClickSlot(const QPoint& globalPos) {
    Q_UNUSED(globalPos);
}

void VXRecentFilmstripController::shiftRightClickSlot(const QPoint& globalPos) {
    Q_UNUSED(globalPos);
}

VXRecentFilmstrip::VXRecentFilmstrip(TessolGraphicsView* view, QObject* parent)
    : QObject(parent), mView(view), mModel(new TessolFilmstripModel()) {
    if (mView) mView->setGridMode(kGridModeStrip);
    mController = new VXRecentFilmstripController(mView, mModel, this);
    mController->setUpdateTimer(kUpdateTimerMs);
    TessolBrowserTheme* theme = TessolBrowserTheme::createDefaultTheme();
    theme->setImplementation(kThemeImplementation);
    mController->setCellStyle(theme);
    // Drops the reference this function got from createDefaultTheme, once the controller has been
    // given the theme.
    theme->Release();
    QString profile;
    if (mView && SXUtils::getMonitorColorProfile(mView, &profile) == kVXNoErr)
        mController->setDisplayProfile(profile);
}

VXRecentFilmstrip::~VXRecentFilmstrip() {
    mView = nullptr;
    // The controller was built on the model, so it is deleted first and never outlives it.
    delete mController;
    mController = nullptr;
    delete mModel;
    mModel = nullptr;
}

VXExploreKey VXRecentFilmstrip::keyAt(const QPoint& position) const {
    if (!mController || !mView) return {};
    // The cast gives null both for an empty spot and for a graphics item of another class, and
    // both end in an empty key.
    BrowserItem* item = dynamic_cast<BrowserItem*>(mView->itemAt(position));
    return item ? item->getCacheKey() : VXExploreKey();
}

void VXRecentFilmstrip::setLeader(IFilmstripLeader* leader) {
    // Timers stop while the old leader is still set, so that none fires during the change to no
    // leader.
    if (!leader && mController) mController->stopAllTimers();
    mLeader = dynamic_cast<VXRecentFilmstripLeader*>(leader);
    if (mController)
        mController->setLeader(leader); // the model takes it too
    else
        mModel->setLeader(leader);
}

void VXRecentFilmstrip::setVisible(bool visible) {
    if (mView) mView->setVisible(visible);
    if (!visible && mModel) mModel->clearLocalResizedImageCache();
}

VXResult VXRecentFilmstrip::prefetchThumbnails(const QString& displayProfile,
                                               const QList<VXExploreKey>& keys) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || !mLeader) return VX_LOG_EVENT(kVXErrNullObject);
    for (const VXExploreKey& key : keys) {
        VXExplorePhoto* photo = nullptr;
        // A key that cannot be read is skipped and the rest still go on. The result therefore says
        // only that a catalog and a leader were there, not that each photo was requested. The
        // reference from readPhotoCopy is released in the same pass.
        if (catalog->readPhotoCopy(key, &photo) == kVXNoErr && photo) {
            mLeader->requestThumbnail(photo, QSize(800, 600), displayProfile);
            photo->Release();
        }
    }
    return kVXNoErr;
}

#include "moc_vxrecentfilmstrip.cpp"
