#pragma once
// Publishing selected photos and videos to a gallery of the photo-sharing
// service: the browse Publish command, the context menu's "Publish to
// SmugMug..." and the main window's Share entry "SmugMug" come here with
// the selected catalog keys. The publish dialog signs the user in and
// chooses the gallery, size and metadata option; the upload then runs as a
// background job, whose failures come back here when it has ended and are
// told in one message. One instance, made at the main window's start-up;
// GUI thread.

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXExploreKey.h"

class KMFHost;
class QWidget;
class VXAuthorize;
class VXRemoteAlbum;
class VXRemoteContainer;

using BRPublishErrorList = QList<VXBackgroundTaskProgressError>;
Q_DECLARE_METATYPE(BRPublishErrorList)

class BRPublishController : public QObject {
    Q_OBJECT
public:
    // Usage events.
    static constexpr const char* kVXAnalyticsSmugMugOpen = "SmugMugOpen";
    static constexpr const char* kVXAnalyticsSmugMugPublish = "SmugMugPublish";
    static constexpr const char* kVXAnalyticsSmugMugPublishCount = "SmugMugPublishCount";

    static BRPublishController* instance();

    // The whole request: the dialog on the window, then the job on the
    // host's background task manager. 0; nothing happens for no keys.
    int32_t showPublishDialog(const QList<VXExploreKey>& keys, QWidget* mainWindow, KMFHost* host);
    // A new authorisation of the service, not signed in (the caller owns
    // it); null when the service is not configured.
    VXAuthorize* createAuthorization();
    // "Create Gallery" with the account's folders: true with *album (the
    // caller releases it) when one was made.
    bool createGallery(QWidget* parent, VXAuthorize* authorize, const QList<VXRemoteContainer*>& folders,
                       VXRemoteAlbum** album);

    // The message of a job's failures: the one failure's message and code,
    // or how many there were.
    static QString errorReportText(const BRPublishErrorList& errors);
    // What the user can do about a failure of that code, in words (empty
    // when there is nothing to add); the report ends with it when every
    // item failed the same way.
    static QString reasonFor(int32_t code);

    // Stops the publish jobs: one still waiting never starts, a running one
    // finishes the item it is uploading and stops there (what went up is
    // recorded). False when none was ever started.
    bool cancelPublishing();

    // Tests: whether the network is up (default: the service's address is
    // reachable as far as the network object knows).
    static void setNetworkCheck(std::function<bool()> check);

signals:
    void publishErrors(const BRPublishErrorList& errors);
    // Every job's end, with its errors (none when all went).
    void publishFinished(const BRPublishErrorList& errors);

public slots:
    void onPublishErrors(const BRPublishErrorList& errors);

private:
    BRPublishController();
    bool networkReachable() const;

    QWidget* mMainWindow = nullptr;
    int32_t mClientID = 0;
    QPointer<VXBackgroundTaskMgr> mTasks;
};
