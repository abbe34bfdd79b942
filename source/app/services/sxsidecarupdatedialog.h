#pragma once
// The question put when a photo's sidecar was changed outside the
// application: take the settings from the sidecar, or rewrite the sidecar
// from the local settings, optionally for all further photos until the
// browse module clears the answer.
//
// askSidecarConflict may be called from any thread: a worker's call is
// carried over to the GUI thread (a blocking queued connection) and waits
// there for the answer. The interface may be busy (a modal window or the
// shared progress); the call then waits at most 100 ms and answers false,
// so the caller keeps the photo as it is and may ask again later.
//
// The one object is made by the services start-up with the main window as
// its parent (install); destroying it uninstalls it.

#include <QObject>
#include <QString>

#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class SXSidecarUpdateDialog : public QObject {
    Q_OBJECT
public:
    struct Params {
        QString name;
        bool result = false;
        bool useLocal = false;
        bool updateFromSidecar = false;
        bool applyToAll = false;
    };

    // What the question asks of the application; defaults ask the real
    // thing. The browse functions stay empty while the host has no browse
    // services.
    struct Hooks {
        std::function<bool()> alwaysUpdateFromSidecar; // the setting AlwaysUpdatePhotoSettingsFromSidecar
        std::function<bool()> interfaceBusy;           // a modal widget or the shared progress
        std::function<bool()> browseModuleCurrent;     // the browse or light-browse module is current
        std::function<bool()> greetingRunning;         // the start-up greeting is running
        std::function<VXResult(const QString& folder, VXExploreKey* key)> folderKey;
        std::function<bool(const VXExploreKey& folder)> isFolderInView;
        std::function<void(bool* useLocal, bool* updateFromSidecar)> sidecarChoice;
        std::function<void(bool useLocal, bool updateFromSidecar)> setSidecarChoice;
    };

    // How long a busy interface is waited for.
    static constexpr int kWaitMS = 100;

    explicit SXSidecarUpdateDialog(QObject* parent = nullptr);
    ~SXSidecarUpdateDialog() override;

    // Makes this the object askSidecarConflict uses.
    void install();
    static SXSidecarUpdateDialog* instance();
    void setHooks(const Hooks& hooks);

    // True when the caller may go on with the choices given (also when
    // nothing was asked and both are false); false when the question cannot
    // be put now.
    static bool askSidecarConflict(const QString& photoPath, bool* useLocal, bool* updateFromSidecar);

    // Shows the box (GUI thread); always false, the answer is in the flags.
    bool runQuestion(const QString& name, bool* useLocal, bool* updateFromSidecar, bool* applyToAll);
    VXExploreKey folderKey() const { return mFolderKey; }

signals:
    void runDialog(SXSidecarUpdateDialog::Params* params);

public slots:
    void onRunDialog(SXSidecarUpdateDialog::Params* params);

private:
    bool ask(const QString& photoPath, bool* useLocal, bool* updateFromSidecar);

    VXExploreKey mFolderKey;
    Hooks mHooks;
};
