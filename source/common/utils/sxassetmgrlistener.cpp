/*
 * Turns batches of asset messages into calls on the sync service. registerOn puts a listener on
 * the bus, which then delivers to messagesReceived; that method checks the service once per batch
 * and handles the messages in order. The kRoots table supplies what a message lacks: which folder
 * is a kind's root rather than a category, and which support type its small copy has. Failures are
 * logged and do not stop the rest of the batch.
 */
#include "sxassetmgrlistener.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "vx/core/VXLog.h"
#include "vx/framework/VXNimbrel.h"

namespace {

// The folder (relative to the product's or the user's support folder) that
// holds a kind's categories, by standard support type.
struct RootRow {
    int32_t supportType;
    const char* root;
    int32_t small;
};

// A row's last number is the support type of the small copy, 0 where the kind has none. A type
// without a row gets no root check and no small type.
constexpr RootRow kRoots[] = {
    {6, "Borders/Large", 5},      {8, "Textures/Large", 7},  {9, "Backgrounds", 0},
    {20, "Color Tables", 0},      {21, "Custom Brushes", 0}, {22, "Watermarks", 0},
    {24, "Sun Flares/Large", 23}, {26, "Skies/Large", 25},
};

const RootRow* listenerRoot(int32_t supportType) {
    for (const RootRow& r : kRoots)
        if (r.supportType == supportType) return &r;
    return nullptr;
}

// Success and cancellation stay out of the log, so callers can pass every result through
// unconditionally.
void listenerLog(VXResult err, const char* what, const VXQtPath& path) {
    if (err == kVXNoErr || err == kVXErrCancelled) return;
    VXLogWithParams(kVXLogError, "sxassetmgrlistener", err, "%s %s", what, qUtf8Printable(path.toString()));
}

constexpr int32_t kBackgrounds = 9;
constexpr int32_t kChangeKindExtra = 1100;
constexpr int32_t kChangeActionChanged = 110;

} // namespace

SXAssetMgrListener* SXAssetMgrListener::registerOn(VXMessageBus<KMFAssetMessage>* bus) {
    if (!bus) return nullptr;
    auto* listener = new SXAssetMgrListener;
    bus->addListener(listener, VXMessageBus<KMFAssetMessage>::kAllCategories, kIntervalMs);
    // Drops the reference that came with new. The returned pointer is therefore only borrowed and
    // must not be released by the caller.
    listener->Release(); // the bus holds it
    return listener;
}

// For type 8 a path ending in /Textures/Large is the root and gives false, while
// /Textures/Large/Paper gives true.
bool SXAssetMgrListener::isCategoryFolder(int32_t supportType, const VXQtPath& folder) {
    const RootRow* row = listenerRoot(supportType);
    if (!row) return true;
    // Whole components only: a folder named like the root's last part
    // elsewhere is a category.
    const QString path = QDir::cleanPath(folder.toString());
    // The leading slash makes the match start at a component: "/My Backgrounds" does not end with
    // "/Backgrounds".
    const QString root = QLatin1Char('/') + QLatin1String(row->root);
    return !path.endsWith(root);
}

int32_t SXAssetMgrListener::smallSupportType(int32_t supportType) {
    const RootRow* row = listenerRoot(supportType);
    return row ? row->small : 0;
}

void SXAssetMgrListener::messagesReceived(const QList<KMFAssetMessage>& messages) {
    VXNimbrel* service = VXNimbrel::sharedInstance();
    // One check covers the whole batch; dropped messages are not kept for when syncing is turned
    // on again.
    if (!service || !service->isActive() || !service->syncExtras()) return;
    for (const KMFAssetMessage& message : messages) {
        const int32_t type = message.assetType;
        VXNimbrelExtraParams params;
        params.path = message.path;
        params.supportType = type;
        params.origin = message.user ? kVXNimbrelOriginUser : kVXNimbrelOriginFactory;
        params.assetType = VXNimbrel::translateAssetType(type);
        switch (message.kind) {
        case KMFAssetMessage::kAssetAdded: {
            const QFileInfo file(message.path.toString());
            const VXQtPath folder(file.absolutePath(), true);
            // A small asset lies one level deeper, so its category is the parent of its folder:
            // Paper/Small/a.jpg gives "Paper". Other assets take their own folder's name, and one
            // lying directly in the root gets no category.
            if (VXNimbrel::isSmallAssetType(type))
                params.category = QFileInfo(file.absolutePath()).dir().dirName();
            else if (isCategoryFolder(type, folder))
                params.category = QFileInfo(file.absolutePath()).fileName();
            if (type != kBackgrounds) {
                const QString small =
                    QDir(file.absolutePath()).filePath(QStringLiteral("Small/") + file.fileName());
                // The small copy has the same file name in a Small subfolder; it is reported only
                // if it exists at this moment, otherwise both small fields keep their defaults.
                if (QFileInfo(small).isFile()) {
                    params.smallPath = VXQtPath(small);
                    params.smallSupportType = smallSupportType(type);
                }
            }
            listenerLog(service->storeExtra(params), "Could not store the extra", message.path);
            break;
        }
        case KMFAssetMessage::kAssetRemoved:
            // Only the small type is given here; the small path and the category stay unset for a
            // removal.
            params.smallSupportType = smallSupportType(type);
            listenerLog(service->deleteExtra(params), "Could not delete the extra", message.path);
            break;
        // A removed category is sent as a single change record carrying the folder's name, not as
        // a deletion for each extra in it.
        case KMFAssetMessage::kCategoryRemoved: {
            VXNimbrelChange change;
            change.clientGuid = service->clientGUID();
            change.created = QDateTime::currentDateTime();
            change.kind = kChangeKindExtra;
            change.action = kChangeActionChanged;
            change.assetType = params.assetType;
            change.fileName = message.path.filename();
            listenerLog(service->storeMessages({change}, false), "Could not record the change of",
                        message.path);
            break;
        }
        default:
            break; // a new category folder: nothing to send
        }
    }
}
