/*
 * Shows the photos of a merge as a strip of cells and carries the user's clicks back to the
 * dialog. The leader, the edit handler and the controller hold the same pointer to the dialog's
 * item functions and call through it when asked, so the dialog stays the one place that knows what
 * is included. Pictures and labels come from the leader, check boxes from the controller, and
 * changes go back through the edit handler. The result view and the edit handler are reference
 * counted, while the strip may be deleted with its parent widget, so the wrapper tests it before
 * use.
 */
#include "brmergefilmstrip.h"

#include <QFileInfo>
#include <QPainter>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolFilmstrip.h"
#include "vx/widgets/browser/TessolFilmstripModel.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

// ---- edit handler

VXResult BRMergeItemEditHandler::applyMetadata(const QList<VXExploreKey>& keys,
                                               const BItemMetadataParams& edit, bool) {
    if (mFunctions && mFunctions->applyMetadata && !keys.isEmpty()) mFunctions->applyMetadata(keys, edit);
    // The dialog's function returns nothing, so the caller is told of success whether or not an
    // edit was passed on.
    return 0;
}

VXResult BRMergeItemEditHandler::setItemsChecked(const QList<VXExploreKey>& keys, bool checked) {
    if (!mFunctions || !mFunctions->setIncluded) return 0;
    // setIncluded returns nothing, so the outcome is read back through isIncluded. One differing
    // photo fails the whole call, though others may have changed: excluding A and B when B has to
    // stay leaves A excluded, B still true, and kVXErrCancelled as the result.
    mFunctions->setIncluded(keys, checked);
    // A change the dialog refused (the last included photo) leaves the
    // cells' boxes as they were.
    if (mFunctions->isIncluded)
        for (const VXExploreKey& key : keys)
            if (mFunctions->isIncluded(key) != checked) return kVXErrCancelled;
    return 0;
}

// ---- leader

BRMergeFilmstripLeader::BRMergeFilmstripLeader(const BRMergeItemFunctions* functions)
    : mFunctions(functions), mView(new VXExploreResultView()),
      mEditHandler(new BRMergeItemEditHandler(functions)) {}

BRMergeFilmstripLeader::~BRMergeFilmstripLeader() {
    // The references dropped below are the edit handler's from construction and the one held on
    // the current view; Release, not delete, because others may still hold either object.
    cancelAndClear();
    mEditHandler->Release();
    mView->Release();
}

void BRMergeFilmstripLeader::setResultView(VXExploreResultView* view) {
    // Ignoring null keeps mView set for the leader's whole life; the other methods use it without
    // a test.
    if (!view) return;
    // The new reference before the old is dropped: the same view stays alive.
    view->AddRef();
    mView->Release();
    mView = view;
    if (mListener) mListener->filmstripRefresh();
}

void BRMergeFilmstripLeader::setKeys(const QList<VXExploreKey>& keys) {
    // The current view is changed in place, so anyone else holding a view given to setResultView
    // sees the new keys too.
    mView->setSortedResultList(keys);
    if (mListener) mListener->filmstripRefresh();
}

QList<VXExploreKey> BRMergeFilmstripLeader::keys() const {
    return mView->keys();
}

void BRMergeFilmstripLeader::refreshItems() {
    if (!mListener) return;
    for (const VXExploreKey& key : mView->keys()) {
        mListener->filmstripItemChanged(key);
        mListener->filmstripMetadataChanged(key);
    }
}

void BRMergeFilmstripLeader::cancelAndClear() {
    // Needed when the dialog's pixels change: a cached picture is otherwise reused for as long as
    // the leader lives.
    mThumbnails.clear();
}

QImage BRMergeFilmstripLeader::imageForItem(const VXExploreKey& key, const QSize& size,
                                            TessolBrowserRenderContext*, bool, bool& valid, int32_t& serial) {
    serial = 0;
    valid = false;
    // A key that has left the view gets no picture, even while its thumbnail is still cached.
    if (!key.isValid() || !mView->contains(key)) return {};
    QImage image = mThumbnails.value(key);
    if (image.isNull()) {
        // The merge's own preview pixels: no second decode of the photo.
        image = mFunctions && mFunctions->thumbnail ? mFunctions->thumbnail(key) : QImage();
        // Nothing is cached for a missing picture, and valid stays false, so a later request asks
        // the dialog again.
        if (image.isNull()) return {};
        const QSize box = size.isValid() && !size.isEmpty() ? size : QSize(256, 256);
        // Fits inside the box with the proportions kept: 1024 x 512 pixels in a 256 x 256 box
        // become 256 x 128. The cache is by key alone, so the size of the first request holds
        // until cancelAndClear.
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        mThumbnails.insert(key, image);
    }
    valid = true;
    // Dimming comes after the cache and works on a copy, so a photo taken back into the merge
    // shows at full strength without being scaled again.
    if (!mFunctions || !mFunctions->isActive || mFunctions->isActive(key)) return image;
    // A photo the merge leaves out now: its picture at 40 % over black.
    QImage dimmed(image.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the black must be laid down first. At 40 % over it,
    // a channel value of 200 comes out as 80.
    dimmed.fill(Qt::black);
    QPainter painter(&dimmed);
    painter.setOpacity(0.4);
    painter.drawImage(0, 0, image);
    painter.end();
    return dimmed;
}

QString BRMergeFilmstripLeader::labelForItem(const VXExploreKey& key, TessolBrowserLabelType) {
    if (!key.isValid()) return {};
    const QString name = QFileInfo(getObjectPathByID(key).toString()).fileName();
    QString caption = mFunctions && mFunctions->caption ? mFunctions->caption(key) : QString();
    if (mFunctions && mFunctions->isReference && mFunctions->isReference(key))
        caption = caption.isEmpty() ? QStringLiteral("\u2605") : QStringLiteral("\u2605 ") + caption;
    // A reference captioned "1.25 m" with the file a.jpg reads as the star, "1.25 m", two spaces,
    // "a.jpg"; without a caption the star stands alone before the name, and a plain photo shows
    // just its name.
    return caption.isEmpty() ? name : caption + QStringLiteral("  ") + name;
}

VXQtPath BRMergeFilmstripLeader::getObjectPathByID(const VXExploreKey& key) {
    // A client key carries the path itself as its value; other keys are looked up in the catalog,
    // and without a catalog service the path stays empty.
    if (key.origin() == VXExploreKey::kOriginClient) return VXQtPath(key.value());
    VXQtPath path;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) catalog->pathForKey(key, &path);
    return path;
}

void BRMergeFilmstripLeader::openKey(const VXExploreKey& key) {
    if (mFunctions && mFunctions->picked && key.isValid()) mFunctions->picked(key);
}

// ---- controller

BRMergeFilmstripController::BRMergeFilmstripController(const BRMergeItemFunctions* functions,
                                                       TessolGraphicsView* view, TessolFilmstripModel* model,
                                                       QObject* parent)
    : TessolFilmstripController(view, model, false, parent), mFunctions(functions) {
    // Exactly one photo stays selected: it is the one the dialog works on.
    setSelectionChangePolicy([this](int32_t) { return mSwapping || selectionKeys().size() == 1; });
}

void BRMergeFilmstripController::setBrowserItemMetaData(BrowserItem* item, bool force) {
    if (!item) return;
    // A merge's cell has its check box only: no stars, like or rotate
    // controls (they would edit the photos, not the merge). A strip whose
    // dialog edits the photos themselves (find similar) shows them with
    // the photo's own.
    const bool metadata = mFunctions && mFunctions->metadata;
    item->setShowMetaDataControls(metadata);
    item->setShowRotateControl(false);
    BItemMetadataParams params;
    const VXExploreKey key = item->getCacheKey();
    if (metadata) {
        BItemMetadataParams known;
        // The answer goes into a separate object and three fields are copied, so whatever the
        // dialog writes into `checked` cannot reach the box, and a false answer leaves the
        // defaults.
        if (mFunctions->metadata(key, &known)) {
            params.rating = known.rating;
            params.likeState = known.likeState;
            params.value = known.value;
        }
    }
    params.checked = mFunctions && mFunctions->isIncluded ? (mFunctions->isIncluded(key) ? 1 : 0) : 1;
    item->setMetadata(params);
    item->updateText(force);
}

void BRMergeFilmstripController::selectKey(const VXExploreKey& key) {
    if (!key.isValid()) return;
    // Between the two calls below no photo is selected, which the policy set in the constructor
    // would refuse; the flag lets both steps through. It must be cleared afterwards, or later
    // clicks could break the one-photo rule.
    mSwapping = true;
    selectBrowseItems(selectionKeys(), false, 0);
    selectBrowseItem(key, true, 1);
    mSwapping = false;
}

// ---- wrapper

BRMergeFilmstrip::BRMergeFilmstrip(QWidget* parentWidget, QObject* parent)
    : QObject(parent), mStrip(new TessolFilmstrip(parentWidget)) {
    if (TessolGraphicsView* view = mStrip->view()) {
        view->setObjectName(QStringLiteral("mView"));
        view->setFrameShape(QFrame::NoFrame);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view->setMinimumHeight(120);
    }
}

BRMergeFilmstrip::~BRMergeFilmstrip() {
    // The parent widget may have deleted the strip already; the QPointer is then null and nothing
    // is left to do.
    if (!mStrip) return;
    // Stops the timers and detaches the leader while the strip and its controller still exist.
    setLeader(nullptr);
    delete mStrip;
}

VXResult BRMergeFilmstrip::initController(const BRMergeItemFunctions* functions) {
    if (!mStrip) return kVXErrNullObject;
    const VXResult err =
        mStrip->initController([functions](TessolGraphicsView* view, TessolFilmstripModel* model,
                                           QObject* parent) -> TessolFilmstripController* {
            // The lambda holds the pointer, not a copy of the functions, so a function the dialog
            // sets later is still picked up.
            return new BRMergeFilmstripController(functions, view, model, parent);
        });
    if (err) return err;
    if (auto* c = controller()) {
        c->setUpdateTimer(200);
        // Every cell says what it is under its picture: the caption the
        // dialog gives (an exposure offset) and the name.
        TessolBrowserTheme* theme = TessolBrowserTheme::createDefaultTheme();
        theme->setBottomLabel(kTessolLabelFilename);
        theme->setShowBottomLabel(kTessolLabelShowAlways);
        c->setCellStyle(theme);
        theme->Release();
    }
    return 0;
}

void BRMergeFilmstrip::setLeader(IFilmstripLeader* leader) {
    if (!mStrip) return;
    // Timers stop while the old leader is still attached, so none fires in the middle of the
    // change.
    if (!leader)
        if (auto* c = controller()) c->stopAllTimers();
    mStrip->setLeader(leader);
}

void BRMergeFilmstrip::selectKey(const VXExploreKey& key) {
    if (auto* c = controller()) c->selectKey(key);
}

BRMergeFilmstripController* BRMergeFilmstrip::controller() const {
    // The cast relies on initController's factory, which makes the strip's controller of this
    // type.
    return mStrip ? static_cast<BRMergeFilmstripController*>(mStrip->controller()) : nullptr;
}

QWidget* BRMergeFilmstrip::widget() const {
    return mStrip ? mStrip->widget() : nullptr;
}
