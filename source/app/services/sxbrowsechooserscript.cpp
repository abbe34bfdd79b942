#include "sxbrowsechooserscript.h"

#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValue>
#include <QTimer>

#include "brgridcontroller.h"
#include "sxbrowsechooser.h"
#include "sxbrowsechoosercontroller.h"
#include "sxmainwindow.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"

QScriptValue SXBrowseChooserScriptChoose(QScriptContext* context, QScriptEngine* engine) {
    QScriptValue result = engine->newObject();
    const QString folder = context->argument(0).toString();
    const bool add = context->argumentCount() < 2 || context->argument(1).toBool();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreKey key;
    VXResult err = catalog ? catalog->discoverFolder(VXQtPath(folder, true), &key) : kVXErrCatalogUnavailable;
    if (err) {
        VXLogEvent(err, __FILE__, __LINE__);
        result.setProperty("added", false);
        result.setProperty("error", err);
        return result;
    }
    SXBrowseChooser chooser(SXMainWindow::instance());
    // Once the chooser's own loop runs (its folder is shown): select all,
    // then add or cancel.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &chooser, [&chooser, &poll, add] {
        if (!chooser.isRunning()) return;
        poll.stop();
        if (BRGridController* grid = chooser.controller()->gridController()) grid->selectAllBrowseItems();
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
        chosen[i]->Release();
    }
    result.setProperty("added", added);
    result.setProperty("paths", paths);
    result.setProperty("error", 0);
    return result;
}
