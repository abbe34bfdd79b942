#include "sxbrowsechoosercontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>

#include "brbreadcrumbmgr.h"
#include "brfolderpreviewdiscoverythread.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brviewlocation.h"
#include "sxassetmgr.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/widgets/browser/TessolProcessDirCmd.h"

namespace {

SXBrowseChooserController::ExtrasFolderProvider& extrasProvider() {
    static SXBrowseChooserController::ExtrasFolderProvider provider;
    return provider;
}

// Whether the path is the folder or lies inside it (a whole-component test:
// "/a/Extras2" is not inside "/a/Extras").
bool pathInsideFolder(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString p = QDir::cleanPath(path);
    const QString f = QDir::cleanPath(folder);
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

} // namespace

QStringList SXBrowseChooserController::extrasSubfolderNames() {
    return {QStringLiteral("Backgrounds"), QStringLiteral("Textures"), QStringLiteral("Borders")};
}

void SXBrowseChooserController::setExtrasFolderProvider(ExtrasFolderProvider provider) {
    extrasProvider() = std::move(provider);
}

VXQtPath SXBrowseChooserController::extrasFolder(bool user) {
    if (extrasProvider()) return extrasProvider()(user);
    return SXAssetMgr::instance()->extrasFolder(user);
}

SXBrowseChooserController::SXBrowseChooserController() {
    mCatalog = VXExploreService::sharedInstanceAddRef();
}

SXBrowseChooserController::~SXBrowseChooserController() {
    if (mPreviewSvc) {
        mPreviewSvc->removeListener(this);
        mPreviewSvc->Release();
        mPreviewSvc = nullptr;
    }
    if (mGrid) mGrid->openLatencyLog();
    if (mModel) mModel->shutdown();
    if (mGrid) {
        mGrid->shutdownController();
        mGrid->Release();
        mGrid = nullptr;
    }
    delete mModel;
    mModel = nullptr;
    delete mBreadcrumbs;
    mBreadcrumbs = nullptr;
    if (mSecondarySearchNode) mSecondarySearchNode->Release();
    if (mViewLocation) mViewLocation->Release();
    if (mCatalog) mCatalog->Release();
}

void SXBrowseChooserController::setUp(TessolGraphicsView* view, QWidget* optionsWidget, int32_t columns,
                                      TessolBrowserTheme* theme, QWidget* parentWidget) {
    view->setGridMode(1);

    mPreviewSvc = VXPreviewSvc::sharedInstanceAddRef();
    if (mPreviewSvc) {
        mClientId = mPreviewSvc->registerClient(QString::fromLatin1(kClientName));
        mPreviewSvc->addListener(this);
    }

    mModel = new BRModelAdaptor();
    mModel->setClientIds(mClientId, -1);
    // Folder cells show a photo from inside them; the extras roots are the
    // model's as well (it hides their small copies).
    mModel->setShowFolderPreviews(true);
    mModel->setExtrasFolderProvider([](bool user) { return SXBrowseChooserController::extrasFolder(user); });
    mModel->activate();

    // The grid is reference counted: the controller holds it (no QObject
    // parent, so the chooser's widgets never delete it behind its back).
    (void)parentWidget;
    mGrid = new BRGridController(this, columns, view, mModel, nullptr);
    mGrid->initController(false);
    mGrid->activate();
    mGrid->setNumColumns(columns);
    mGrid->setCellStyle(theme);
    // No metadata badges, rotate control or drags: the chooser only picks,
    // and without drags there is no reordering either.
    mGrid->setShowMetadataControls(false);
    mGrid->setShowRotateControl(false);
    mGrid->setEnableDrags(false);

    // A double click or Return: a folder opens, a photo is chosen.
    connect(mGrid, &TessolBrowserController::itemActivated, this, &SXBrowseChooserController::onDoubleClick);

    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (view->scene() != mGrid->scene()) view->setScene(mGrid->scene());

    mOptionsBar = new TessolBrowseOptionsBar(optionsWidget);
    mOptionsBar->setNumberOfItemsText(QString());
    connect(mOptionsBar, &TessolBrowseOptionsBar::breadcrumbClicked, this,
            &SXBrowseChooserController::jumpToDirSlot);
    connect(mOptionsBar, &TessolBrowseOptionsBar::leftButtonClicked, this,
            &SXBrowseChooserController::onLeftArrowClicked);
    connect(mOptionsBar, &TessolBrowseOptionsBar::rightButtonClicked, this,
            &SXBrowseChooserController::onRightArrowClicked);

    mBreadcrumbs = new BRBreadcrumbMgr(nullptr, mOptionsBar, mCatalog);
    mBreadcrumbs->setSupportFolderProvider(
        [](bool user) { return SXBrowseChooserController::extrasFolder(user); });

    auto* layout = new QVBoxLayout(optionsWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mOptionsBar);
    mOptionsBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Not the bar's keep-the-last-crumb mode: it gives the earlier crumbs no
    // width even when the bar has room, and the chooser's trail is short.
    mOptionsBar->show();
    // The chooser browses; it neither searches nor copies to the catalog.
    mOptionsBar->setSearchEditVisible(false);
    mOptionsBar->setCopyToCatalogButtonVisible(false);
}

VXResult SXBrowseChooserController::showDirectory(const VXExploreKey& key, bool extras) {
    if (!mModel || !mGrid) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (!key.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mCatalog) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    const VXExploreSortParams kept = mModel->sortParams();

    VXQtPath path;
    if (VXResult err = mCatalog->pathFromKey(key, &path)) return VX_LOG_EVENT(err);

    const QString pathText = path.toString();
    const bool inInstalled = pathInsideFolder(pathText, extrasFolder(false).toString());
    const bool inUser = pathInsideFolder(pathText, extrasFolder(true).toString());
    const bool extrasMode = inInstalled || inUser || extras;
    if (inUser) ensureExtrasSubfolders();

    VXExploreKey shownKey = key;
    if (!path.isEmpty()) {
        // The folder as it is on disk now. A folder that cannot be read
        // leaves the grid as it was.
        TessolProcessDirCmd scan{VXQtPathFilter()};
        if (VXResult err = scan.process(path, mModel, shownKey)) return VX_LOG_EVENT(err);
        if (!shownKey.isValid()) shownKey = key;
    }

    mCurrentKey = shownKey;
    mExtrasMode = extrasMode;
    if (mBreadcrumbs) mBreadcrumbs->setExtras(extrasMode);

    if (extrasMode) {
        VXExploreSortParams byName = kept;
        byName.setSortType(VXExploreSortParams::kSortFileName);
        mModel->setSortParams(byName);
    }
    VXResult result = kVXNoErr;
    if (path.isEmpty()) {
        // A virtual folder (the Extras root) has no place for a search to
        // look in: its scene is the folders it holds, as the model lists
        // them.
        mGrid->setCurrentContainer(mCurrentKey);
        TessolBrowserControllerScene* scene = nullptr;
        result = mModel->createScene(mCurrentKey, &scene);
        if (!result) mGrid->attachScene(scene, true);
        if (scene) scene->Release();
    } else {
        result = mGrid->openContainer(mCurrentKey);
    }
    mModel->setSortParams(kept);
    if (result) VX_LOG_EVENT(result);

    // The folders shown get a photo for their cells in the background.
    QList<VXExploreKey> folders;
    for (const VXExploreKey& k : mGrid->keys()) {
        if (k.itemType() == kVXExploreItemFolder) folders.append(k);
        if (folders.size() >= kMaxFoldersToDiscover) break;
    }
    if (!folders.isEmpty() && BRFolderPreviewDiscoveryThread::existingInstance())
        BRFolderPreviewDiscoveryThread::discover(folders);

    if (mBreadcrumbs) {
        if (extras && path.isEmpty())
            mBreadcrumbs->setSingleBreadcrumb(BRBreadcrumbMgr::extrasRootText());
        else
            mBreadcrumbs->updateBreadcrumbs(BRBreadcrumbMgr::kSourceFolder, mCurrentKey);
    }
    return result;
}

void SXBrowseChooserController::ensureExtrasSubfolders() {
    const QString root = extrasFolder(true).toString();
    if (root.isEmpty()) return;
    QDir dir(root);
    for (const QString& name : extrasSubfolderNames()) {
        if (dir.exists(name)) continue;
        if (!dir.mkdir(name))
            VXLogWithParams(kVXLogError, nullptr, kVXErrFileWrite,
                            "SXBrowseChooserController: cannot make %s",
                            QDir::toNativeSeparators(dir.filePath(name)).toUtf8().constData());
    }
}

QList<VXPhotoLocation*> SXBrowseChooserController::selectedPhotoLocations() {
    QList<VXPhotoLocation*> locations;
    if (!mGrid) return locations;
    for (const VXExploreKey& key : mGrid->selectionKeys()) {
        const int type = key.itemType();
        if (type == 1 || type == 3 || type == 5) continue; // folders and albums are not photos
        VXPhotoLocation* location = nullptr;
        if (VXPhotoLocationFactory::initialize(key, &location) == kVXNoErr && location) {
            if (location->isFile())
                locations.append(location);
            else
                location->Release();
        }
    }
    return locations;
}

void SXBrowseChooserController::setSortParams(const VXExploreSortParams& params) {
    if (mModel) mModel->setSortParams(params);
}

VXExploreSearchNode* SXBrowseChooserController::searchNode() {
    auto* node = new VXExploreSearchNode();
    node->setParent(mCurrentKey);
    VXExploreSearchParams& params = node->leftParams();
    params.setTypes({kVXExploreItemPhoto, kVXExploreItemVersion, kVXExploreItemFolder});
    if (mExtrasMode) {
        params.addName(QStringLiteral("Small"), kVXExploreMatchNotContains);
        params.addName(QStringLiteral("LUTs"), kVXExploreMatchNotContains);
    }
    return node;
}

void SXBrowseChooserController::applySearchNode(VXExploreSearchNode* node) {
    if (node) node->AddRef();
    if (mSecondarySearchNode) mSecondarySearchNode->Release();
    mSecondarySearchNode = node;
}

BRViewLocation* SXBrowseChooserController::viewLocation() {
    if (!mViewLocation) mViewLocation = new BRViewLocation();
    mViewLocation->setKeyAndType(mCurrentKey, 1);
    return mViewLocation;
}

void SXBrowseChooserController::jumpToDirSlot(VXExploreKey key) {
    // The current crumb, and the "Extras" crumb, go back to the extras root.
    const bool current = key == mCurrentKey || (mBreadcrumbs && key == mBreadcrumbs->extrasKey());
    if ((current || !key.isValid()) && mExtrasMode && mExtrasRootKey.isValid()) {
        showDirectory(mExtrasRootKey, true);
        return;
    }
    if (!key.isValid()) return;
    showDirectory(key, false);
}

void SXBrowseChooserController::onDoubleClick(VXExploreKey key) {
    if (mModel && key.isValid() && mModel->isContainer(key)) {
        showDirectory(key, false);
        return;
    }
    emit close();
}

void SXBrowseChooserController::sendArrowKey(int key) {
    if (!mGrid) return;
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString());
    mGrid->keyPressed(&event);
}

void SXBrowseChooserController::onLeftArrowClicked() {
    sendArrowKey(Qt::Key_Left);
}

void SXBrowseChooserController::onRightArrowClicked() {
    sendArrowKey(Qt::Key_Right);
}

void SXBrowseChooserController::previewReady(const VXExploreKey& key, int32_t serial) {
    // The service's thread: the grid is told on the GUI thread, unless the
    // controller has gone meanwhile.
    QPointer<SXBrowseChooserController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, key, serial] {
            if (self) self->deliverPreview(key, serial);
        },
        Qt::QueuedConnection);
}

void SXBrowseChooserController::deliverPreview(const VXExploreKey& key, int32_t serial) {
    if (!mGrid) return;
    BRGridPreviewInfo info;
    info.key = key;
    info.serial = serial;
    info.jobFlags = BRGridControllerBase::kJobFlagThumbnail;
    mGrid->onNewImageReady(info);
}

#include "moc_sxbrowsechoosercontroller.cpp"
