// The browse controller's time-lapse: the selected photos (at least two),
// the reference photo (the most selected, else the first), the options
// dialog, and the build beside the reference photo under a name of its own.
// GUI thread.

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

#include "brcontroller.h"
#include "sxtimelapse.h"
#include "sxtimelapsedlg.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// The movie's path beside the reference photo; empty when the photo's
// file is unknown.
QString moviePathFor(const VXExploreKey& reference, const SXTimelapseParams& params) {
    SXTimelapsePhotoFacts facts;
    // Any nonzero result counts as a failure. An unreadable photo or one without a path gives an
    // empty string, and both callers then answer kVXErrNotFound instead of starting a build.
    if (SXTimelapse::readPhotoFacts(reference, &facts) || facts.path.isEmpty()) return QString();
    return SXTimelapse::uniqueMoviePath(facts.path, params);
}

VXExploreKey keyForPath(const QString& path) {
    VXExploreKey key;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    // A relative path is resolved against the working directory first, so the catalog lookup and
    // the fallback key below name the same file.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (catalog && !catalog->isShutDown() && catalog->keyFromPath(VXQtPath(absolute), &key) == kVXNoErr &&
        key.isValid())
        return key;
    // A path the catalog cannot resolve still gets a key, so this function reports no failure of
    // its own. An unusable reference shows up later, when moviePathFor reads its facts.
    return VXExploreKey(absolute, VXExploreKey::kOriginClient);
}

// The photos among the keys (videos and other items are left out).
QList<VXExploreKey> photosOf(const QList<VXExploreKey>& keys) {
    QList<VXExploreKey> photos;
    for (const VXExploreKey& key : keys) {
        SXTimelapsePhotoFacts facts;
        // The facts themselves are dropped; only the success of the read decides. The order of the
        // selection is kept, which matters because the first key may become the reference.
        if (SXTimelapse::readPhotoFacts(key, &facts) == kVXNoErr) photos << key;
    }
    return photos;
}

} // namespace

VXResult BRController::createTimelapse() {
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    const QList<VXExploreKey> keys = photosOf(supportedSelectionKeys());
    // The count is taken after the filter: two videos and one photo selected leave one key, and
    // the user gets the warning.
    if (keys.size() < 2) {
        TessolMessageBox::warning(parent, tr("Time-Lapse"),
                                  tr("There are not enough photos to create a Time-Lapse."));
        return 1106;
    }
    VXExploreKey reference = mostSelectedKey();
    // The most selected item may be a video that the filter dropped. Taking the first key instead
    // is possible because at least two are left here.
    if (!reference.isValid() || !keys.contains(reference)) reference = keys.first();
    SXTimelapseParams params;
    if (!SXTimelapseDlg::runTimelapseDialog(reference, keys, &params, parent)) return kVXErrCancelled;
    // The path is worked out after the dialog, since the movie's name depends on the chosen
    // parameters.
    params.outputFile = moviePathFor(reference, params);
    if (params.outputFile.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound);
    return SXTimelapse::start(reference, keys, params, parent, mHost ? mHost->backgroundTaskMgr() : nullptr,
                              {});
}

void BRController::onTimelapse() {
    createTimelapse();
}

QString BRController::createTimelapse(const QStringList& paths, const QString& referencePath,
                                      const QString& paramsJson) {
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    QList<VXExploreKey> keys;
    for (const QString& path : paths)
        keys << keyForPath(path);
    // An empty reference path falls back to the first photo. A given one is used as it stands and
    // need not be among the paths.
    const VXExploreKey reference =
        keyForPath(referencePath.isEmpty() && !paths.isEmpty() ? paths.first() : referencePath);
    // QJsonObject keeps its keys sorted, so result 0 with path a.mov reads
    // {"path":"a.mov","result":0}.
    auto answer = [](VXResult result, const QString& path) {
        QJsonObject o;
        o.insert("result", int(result));
        o.insert("path", path);
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    };
    SXTimelapseParams params;
    if (paramsJson.isEmpty()) {
        if (!SXTimelapseDlg::runTimelapseDialog(reference, keys, &params, parent))
            return answer(kVXErrCancelled, QString());
    } else if (VXResult err = params.fromJsonBytes(paramsJson.toUtf8())) {
        return answer(err, QString());
    }
    // Set after the JSON is read, so an output file named there is replaced by the path beside the
    // reference photo.
    params.outputFile = moviePathFor(reference, params);
    if (params.outputFile.isEmpty()) return answer(kVXErrNotFound, QString());
    // The answer waits for the build, in the foreground or the background.
    auto outcome = std::make_shared<std::pair<VXResult, QString>>(-1, QString());
    QEventLoop loop;
    const VXResult started =
        SXTimelapse::start(reference, keys, params, parent, mHost ? mHost->backgroundTaskMgr() : nullptr,
                           [outcome, &loop](VXResult result, const QString& path) {
                               *outcome = {result, path};
                               loop.quit();
                           });
    // The -1 in the outcome means that the callback has not reported yet. Once it has, its result
    // counts rather than the one start returned.
    if (started && outcome->first == -1) return answer(started, QString());
    // The callback may already have run inside start. A quit before exec has no effect in Qt, so
    // entering the loop then would wait for a second call that may never come.
    if (outcome->first == -1) loop.exec();
    return answer(outcome->first, outcome->second);
}
