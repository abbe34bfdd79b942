#pragma once
// The cloud-sync control centre's pop-up panel: a status line, upload
// progress, the turbo switch for publishing, the storage in use with a
// coloured bar, links to the mobile apps and buttons for the getting-started
// guide and the account page. It keeps no state of the service: the control
// centre fills it with updateStatus.

#include <QDialog>
#include <QMap>
#include <QString>

#include <cstdint>

class QProgressBar;
class TessolButton;
class TessolLabel;

// The status the control centre keeps and hands to the panel.
struct SXNimbrelStatus {
    bool enabled = false;
    bool versionTooOld = false;
    bool online = false;
    bool loggedIn = false;
    bool loginFailed = false;
    bool ready = false;
    bool paused = false;
    int32_t totalUploads = 0;
    int32_t remainingUploads = 0;
    int32_t syncing = 0;
    bool storageKnown = false;
    int64_t storageUsed = 0;  // MB
    int64_t storageQuota = 0; // MB
    QString topDebugText;
    QString debugText;
};

class SXSyncControlCenterDlg : public QDialog {
    Q_OBJECT
public:
    // The storage bar's chunk styles.
    static const char* const kStorageOkChunk;
    static const char* const kStorageLowChunk;

    explicit SXSyncControlCenterDlg(QWidget* parent = nullptr);

    // Shows a status; a non-empty message replaces the computed status line.
    void updateStatus(const SXNimbrelStatus& status, const QString& message);

    // The parts the tests and the control centre read.
    QString statusMessage() const;
    QString uploadingText() const;
    QString storageText() const;
    QProgressBar* statusBar() const { return mStatusBar; }
    QProgressBar* storageBar() const { return mStorageBar; }
    TessolButton* turboButton() const { return mTurbo; }

signals:
    // The getting-started guide, shown even when photos were published.
    void learnRequested();
    // The account page of the sync service.
    void accountRequested();

private:
    void build();
    void onTurboClicked();

    QMap<bool, QString> mTurboText;
    TessolLabel* mDebugTopText = nullptr;
    TessolLabel* mLabel = nullptr;
    TessolLabel* mStatusMessage = nullptr;
    QProgressBar* mStatusBar = nullptr;
    TessolButton* mTurbo = nullptr;
    TessolLabel* mUploadingText = nullptr;
    TessolLabel* mStorageLabel = nullptr;
    QProgressBar* mStorageBar = nullptr;
    TessolLabel* mStorageText = nullptr;
    TessolButton* mAppleLink = nullptr;
    TessolButton* mAndroidLink = nullptr;
    TessolButton* mLearnBtn = nullptr;
    TessolButton* mAccountBtn = nullptr;
    TessolLabel* mDebugText = nullptr;
};
