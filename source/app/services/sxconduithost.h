#pragma once
// The main window's side of a conduit session (SXConduitHost): whether the
// window has finished launching, its modal state, bringing it forward,
// warnings over it, the documents it holds, the launch host and quitting
// or minimising at the end of a session. Made by the window when it starts
// its local server and installed in the shared conduit manager; it leaves
// the manager when the window goes.

#include <QObject>
#include <QPointer>

#include <memory>

#include "sxconduitneighbours.h"

class SXBrowseConduitAlbums;
class SXMainWindow;

class SXMainWindowConduitHost : public QObject, public SXConduitHost {
    Q_OBJECT
public:
    // A child of the window; installs itself in SXConduitMgr::instance().
    explicit SXMainWindowConduitHost(SXMainWindow* window);
    ~SXMainWindowConduitHost() override;

    bool hasFinishedLaunching() const override;
    bool isModalWindowOpen() const override;
    bool isBusy() const override;
    QString modalWindowName() const override;
    void bringToFront() override;
    void warning(const QString& title, const QString& text) override;
    int32_t launchHostKind() const override;
    int openDocumentCount() const override;
    void quitApplication() override;
    void trackMigrationInvoked() override;

private:
    QPointer<SXMainWindow> mWindow;
    // The hand-over's albums go through the browse module's albums pane.
    std::unique_ptr<SXBrowseConduitAlbums> mAlbums;
};
