/*
 * Runs an HDR merge or a folder batch and packs the outcome into compact JSON text. Each call
 * builds its own manager on the stack, so these methods carry no state from one call to the next;
 * what they share is the controller pointer, which may be null.
 */
#include "brhdrscript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "brcontroller.h"
#include "brhdrbatchmgr.h"
#include "brhdrmgr.h"
#include "vx/moduleframework/KMFHost.h"

namespace {

QString answer(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

QString BRHDRScript::createHdr(const QStringList& paths, const QString& actionsJson) {
    KMFHost* host = mController ? mController->host() : nullptr;
    BRHDRMgr manager(true, true);
    manager.setHost(host);
    manager.setBrowseController(mController);
    QJsonObject o;
    VXResult result = manager.setPhotoPaths(paths);
    if (result == kVXNoErr) {
        // Text that does not parse as a JSON array gives an empty array here, so malformed actions
        // become an empty script.
        manager.setScript(QJsonDocument::fromJson(actionsJson.toUtf8()).array());
        result = manager.createHdr(host ? host->mainWindow() : nullptr,
                                   mController ? mController->hdrCompletion() : BRHDRMgr::Completion());
        o = manager.scriptState();
    }
    // Inserted after scriptState, so these three values replace equal keys in it; when
    // setPhotoPaths fails they are the whole answer.
    o.insert("result", int(result));
    o.insert("path", manager.resultPath());
    o.insert("key", manager.resultKey().value());
    return answer(o);
}

QString BRHDRScript::runBatch(const QStringList& folderPaths) {
    BRHDRBatchMgr batch;
    KMFHost* host = mController ? mController->host() : nullptr;
    batch.setHost(host);
    batch.setFolderPaths(folderPaths);
    const VXResult result = batch.runBatch();
    QJsonArray created;
    for (const VXQtPath& path : batch.mCreatedPaths)
        created.append(path.toString());
    if (mController && !created.isEmpty()) mController->updateSearch();
    QJsonObject o;
    o.insert("result", int(result));
    o.insert("created", created);
    o.insert("log", QJsonArray::fromStringList(batch.logLines()));
    o.insert("found", batch.jobsFound());
    o.insert("succeeded", batch.jobsSucceeded());
    o.insert("failed", batch.jobsFailed());
    return answer(o);
}
