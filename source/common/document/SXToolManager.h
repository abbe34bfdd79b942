#pragma once
// The tool manager of one document's view: it finds (and makes on first use)
// the tool of a four-character code, keeps the busy cursor and follows the
// view controller whose input the tools receive. Tools register a maker per
// code; a code without one has no tool.
//
// GUI thread only.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>

#include "vx/moduleframework/KMFToolManager.h"

class SXToolManager : public QObject, public KMFToolManager {
    Q_OBJECT
public:
    using ToolMaker = std::function<QObject*(SXToolManager* manager)>;
    // Registers the maker of a tool code (process-wide; a later maker of the
    // same code replaces the earlier one).
    static void registerTool(uint32_t code, ToolMaker maker);

    enum BusyState { kIdle = 0, kBusyScheduled = 1, kBusyShown = 2 };

    explicit SXToolManager(QObject* parent = nullptr);
    ~SXToolManager() override;

    VXResult initialize(KMFHost* host) override;
    QObject* queryTool(uint32_t code) override;
    void beginBusyWait(int32_t delay) override;
    void endBusyWait() override;
    void setViewController(VXCoreViewController* controller) override;

    KMFHost* host() const { return mHost; }
    VXCoreViewController* viewController() const { return mViewController; }
    BusyState busyState() const { return mBusyState; }

public slots:
    // Shows the busy cursor after the delay unless the wait ended before.
    void OnBusyWaitStart(int delay);

private:
    void showBusyCursor();

    KMFHost* mHost = nullptr;
    VXCoreViewController* mViewController = nullptr;
    std::map<uint32_t, QPointer<QObject>> mTools;
    BusyState mBusyState = kIdle;
    int mBusyGeneration = 0;
};
