/*
 * Drives the browse chooser from script in two ways. One entry point opens a chooser itself,
 * blocks in its loop and returns what was chosen. The other only stores an answer, which the
 * arming call later takes and attaches to a chooser opened elsewhere. Both rely on a timer that
 * polls until the chooser runs, since nothing can be selected before its loop starts. The stored
 * answer sits in one static slot, so it has to be queued before the chooser is armed.
 */
#include "sxbrowsechooserscript.h"

#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValue>
#include <QElapsedTimer>
#include <QTimer>

#include "brgridcontroller.h"
#include "sxbrowsechooser.h"
#include "sxbrowsechoosercontroller.h"
#include "sxmainwindow.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPath.h"

#include <QFileInfo>
#include <QPointer>
#include <optional>

QScriptValue SXBrowseChooserScriptChoose(QScriptContext* context, QScriptEngine* engine) {
    QScriptValue result = engine->newObject();
    const QString folder = context->argument(0).toString();
    // A missing second argument means add; only an explicit false value cancels.
    const bool add = context->argumentCount() < 2 || context->argument(1).toBool();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreKey key;
    // A null catalog becomes an error code here, so both failures leave through the same branch,
    // with no paths property in the result.
    VXResult err = catalog ? catalog->discoverFolder(VXQtPath(folder, true), &key) : kVXErrCatalogUnavailable;
    if (err) {
        VXLogEvent(err, __FILE__, __LINE__);
        result.setProperty("added", false);
        result.setProperty("error", err);
        return result;
    }
    SXBrowseChooser chooser(SXMainWindow::instance());
    // Once the chooser's own loop runs and its grid holds the folder's
    // photos (they arrive after the loop starts; on a busy machine later):
    // select all, then add or cancel. A folder that shows nothing within
    // ten seconds is taken as it is.
    QTimer poll;
    poll.setInterval(10);
    QElapsedTimer running;
    // Capturing locals by reference works because choose() below blocks in this same function
    // while the timer ticks.
    QObject::connect(&poll, &QTimer::timeout, &chooser, [&chooser, &poll, &running, add] {
        if (!chooser.isRunning()) return;
        // The ten seconds count from the first tick that finds the chooser running, so slow
        // start-up does not use them up.
        if (!running.isValid()) running.start();
        BRGridController* grid = chooser.controller()->gridController();
        // Cancelling skips this wait, as an empty grid makes no difference to it.
        if (add && grid && grid->itemCount() == 0 && running.elapsed() < 10000) return;
        // Stopped before acting, so an event loop run by the add or cancel cannot bring a second
        // tick in here.
        poll.stop();
        if (grid) grid->selectAllBrowseItems();
        if (add)
            chooser.onAddLayer();
        else
            chooser.onCancel();
    });
    poll.start();
    QList<VXPhotoLocation*> chosen;
    const bool added = chooser.choose(key, chosen);
    QScriptValue paths = engine->newArray(uint(chosen.size()));
    for (int i = 0; i < chosen.size(); ++i) {
        paths.setProperty(quint32(i), chosen[i]->path().toString());
        // The path is copied into the script array first, because this gives up the reference held
        // through the list.
        chosen[i]->Release();
    }
    result.setProperty("added", added);
    result.setProperty("paths", paths);
    result.setProperty("error", 0);
    return result;
}

namespace {
struct ChooserAnswer {
    bool all = true;
    QStringList names;
    bool add = true;
};
// Holds at most one answer; empty means nothing is queued.
std::optional<ChooserAnswer>& queuedAnswer() {
    static std::optional<ChooserAnswer> answer;
    return answer;
}
} // namespace

QScriptValue SXBrowseChooserScriptAnswer(QScriptContext* context, QScriptEngine*) {
    ChooserAnswer answer;
    const QScriptValue names = context->argument(0);
    // Null or a missing argument selects everything, while an empty array gives all = false with
    // no names and so an empty selection.
    answer.all = names.isNull() || names.isUndefined();
    if (!answer.all)
        for (quint32 i = 0, n = names.property("length").toUInt32(); i < n; ++i)
            answer.names << names.property(i).toString();
    answer.add = context->argumentCount() < 2 || context->argument(1).toBool();
    // Replaces an answer that was queued but not yet taken.
    queuedAnswer() = answer;
    return QScriptValue(true);
}

void SXBrowseChooserScriptArm(SXBrowseChooser* chooser) {
    if (!chooser || !queuedAnswer()) return;
    // The slot is emptied as the answer is taken, so a chooser armed afterwards finds nothing and
    // is left alone.
    const ChooserAnswer answer = *std::exchange(queuedAnswer(), std::nullopt);
    auto* poll = new QTimer(chooser);
    poll->setInterval(20);
    // On the heap because it must outlive this call and be shared by the ticks; it is deleted with
    // the timer, which the chooser owns.
    auto* running = new QElapsedTimer;
    QPointer<SXBrowseChooser> guard(chooser);
    QObject::connect(poll, &QTimer::destroyed, [running] { delete running; });
    QObject::connect(poll, &QTimer::timeout, chooser, [guard, poll, running, answer] {
        // Answered as a user would: once the chooser shows.
        if (!guard || !guard->isRunning() || !guard->isVisible()) return;
        if (!running->isValid()) running->start();
        // With 20 ms ticks the chooser has been showing for about 15 of them before it is
        // answered.
        if (running->elapsed() < 300) return;
        BRGridController* grid = guard->controller()->gridController();
        // The folder's photos arrive after the loop starts; one that shows
        // nothing within ten seconds is taken as it is.
        if (answer.add && grid && grid->itemCount() == 0 && running->elapsed() < 10000) return;
        poll->stop();
        if (grid && answer.all) grid->selectAllBrowseItems();
        if (grid && !answer.all) {
            QList<VXExploreKey> keys;
            VXExploreService* catalog = VXExploreService::sharedInstance();
            const QString folder = guard->controller()->currentKey().isValid() && catalog
                                       ? [&] {
                                             VXQtPath path;
                                             catalog->pathFromKey(guard->controller()->currentKey(), &path);
                                             return path.toString();
                                         }()
                                       : QString();
            // Each name is joined to the chooser's current folder: "a.jpg" in "/trip" is looked up
            // as "/trip/a.jpg". Names that yield no valid key are left out of the selection.
            for (const QString& name : answer.names) {
                VXExploreKey key;
                if (catalog && !catalog->keyFromPath(VXQtPath(folder + QLatin1Char('/') + name), &key) &&
                    key.isValid())
                    keys << key;
            }
            grid->onSetSelection(keys, 0);
        }
        if (answer.add)
            guard->onAddLayer();
        else
            guard->onCancel();
    });
    poll->start();
}
