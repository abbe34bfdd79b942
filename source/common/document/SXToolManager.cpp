/*
 * Makes tools on first request from a process-wide table of makers, and drives the busy cursor as
 * a small state machine. A tool, once made, is handed out again until it is destroyed. A busy wait
 * goes from idle to scheduled to shown, or straight to shown when there is no delay, and ending it
 * returns to idle from either state.
 */
#include "SXToolManager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace {

std::map<uint32_t, SXToolManager::ToolMaker>& makers() {
    static std::map<uint32_t, SXToolManager::ToolMaker> table;
    return table;
}

} // namespace

void SXToolManager::registerTool(uint32_t code, ToolMaker maker) {
    makers()[code] = std::move(maker);
}

SXToolManager::SXToolManager(QObject* parent) : QObject(parent) {}

// Tools made here are children of the manager and go with it.
SXToolManager::~SXToolManager() {
    endBusyWait();
}

VXResult SXToolManager::initialize(KMFHost* host) {
    mHost = host;
    return kVXNoErr;
}

QObject* SXToolManager::queryTool(uint32_t code) {
    auto found = mTools.find(code);
    // A QPointer turns null when its tool is deleted elsewhere, so a dead entry falls through and
    // the tool is made anew.
    if (found != mTools.end() && found->second) return found->second;
    auto maker = makers().find(code);
    if (maker == makers().end() || !maker->second) return nullptr;
    QObject* tool = maker->second(this);
    if (!tool) return nullptr;
    if (!tool->parent()) tool->setParent(this);
    mTools[code] = tool;
    return tool;
}

void SXToolManager::showBusyCursor() {
    if (qGuiApp) QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    mBusyState = kBusyShown;
}

void SXToolManager::beginBusyWait(int32_t delay) {
    if (mBusyState != kIdle) return;
    if (delay <= 0) {
        showBusyCursor();
        return;
    }
    mBusyState = kBusyScheduled;
    QMetaObject::invokeMethod(this, "OnBusyWaitStart", Qt::QueuedConnection, Q_ARG(int, int(delay)));
}

void SXToolManager::OnBusyWaitStart(int delay) {
    if (mBusyState != kBusyScheduled) return;
    const int generation = mBusyGeneration;
    QTimer::singleShot(delay, this, [this, generation] {
        // A wait that ended (or a newer one) meanwhile shows nothing.
        if (mBusyState == kBusyScheduled && generation == mBusyGeneration) showBusyCursor();
    });
}

void SXToolManager::endBusyWait() {
    if (mBusyState == kIdle) return;
    // Qt stacks override cursors, so one is popped only if this manager pushed it; a wait that was
    // still scheduled has none.
    if (mBusyState == kBusyShown && qGuiApp) QGuiApplication::restoreOverrideCursor();
    mBusyState = kIdle;
    ++mBusyGeneration;
}

void SXToolManager::setViewController(VXCoreViewController* controller) {
    if (controller == mViewController) return;
    mViewController = controller;
}
