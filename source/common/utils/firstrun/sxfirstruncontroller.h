#pragma once
// The first-run experience of each module. A stateless factory tells
// whether a module's first run is due (shouldShow) and makes the module's
// controller (create); the browse module's controller shows the "Getting
// Started" springboard and carries out the choice in the browse module,
// the edit and resize modules' controllers only clear their setting, and
// the HDR module's does nothing.
//
// The settings live in the group "ShowFirstRun" ("ShowFirstRunBrowse",
// "ShowFirstRunEdit", "ShowFirstRunResize"), on until the first run has
// been seen. GUI thread only.

#include <QObject>
#include <QString>

#include "vx/core/CBaseCore.h"

class VXToolsForGreetings;

class IVXFirstRunController : public QObject, public CBaseCore {
    Q_OBJECT
public:
    IVXFirstRunController(int productId, const QString& moduleId, VXToolsForGreetings* greetings);

    // requested: the user asked for it (false at start-up).
    virtual void showFirstRun(bool requested) = 0;
    virtual void clearFirstRunFlag() = 0;

    int productId() const { return mProductId; }
    QString moduleId() const { return mModuleId; }
    VXToolsForGreetings* greetings() const { return mGreetings; }

protected:
    ~IVXFirstRunController() override = default;

private:
    VXToolsForGreetings* mGreetings = nullptr; // not owned, may be null
    int mProductId = 0;
    QString mModuleId;
};

class SXFirstRunControllerBrowse : public IVXFirstRunController {
    Q_OBJECT
public:
    using IVXFirstRunController::IVXFirstRunController;
    void showFirstRun(bool requested) override;
    void clearFirstRunFlag() override;

    // Carries out a springboard choice in the browse module (1 catalog and
    // browse, 2 browse, 3 edit the photo, 4 edit the sample photo); 0, a
    // close without a choice, carries out nothing. The result of the
    // browse module's step (0 when it ran or nothing was to run).
    static int carryOut(int choice, const QString& path);
};

class SXFirstRunControllerEdit : public IVXFirstRunController {
    Q_OBJECT
public:
    using IVXFirstRunController::IVXFirstRunController;
    void showFirstRun(bool) override {}
    void clearFirstRunFlag() override;
};

class SXFirstRunControllerResize : public SXFirstRunControllerEdit {
    Q_OBJECT
public:
    using SXFirstRunControllerEdit::SXFirstRunControllerEdit;
    void clearFirstRunFlag() override;
};

class SXFirstRunControllerHDR : public SXFirstRunControllerEdit {
    Q_OBJECT
public:
    using SXFirstRunControllerEdit::SXFirstRunControllerEdit;
    void clearFirstRunFlag() override {}
};

namespace SXFirstRunController {
// A new controller with one reference (the caller releases it), or null
// for a product and module without a first run.
IVXFirstRunController* create(int productId, const QString& moduleId, VXToolsForGreetings* greetings);
// Whether the module's first run is due (force: the user asked for it).
bool shouldShow(int productId, const QString& moduleId, bool force);
} // namespace SXFirstRunController
