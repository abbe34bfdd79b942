/*
 * Turns a JSON request into search parameters, catalog keys and auto-mark rules, runs the search
 * command and writes its groups back as JSON. The cache pointer is passed by address to every
 * search, so what one run leaves there serves the next until clearCache() releases it. atStage()
 * has to be called before search(), which returns only when the command is done; a "cancel"
 * request also sets a flag that the next search uses up.
 */
#include "brfindsimilarscript.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <memory>
#include <QMutexLocker>
#include <QPixmap>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "vx/widgets/TessolProgressMgr.h"

#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

#include "brfindsimilaralgorithm.h"
#include "brfindsimilaralgorithmcache.h"
#include "brfindsimilarautomark.h"
#include "brfindsimilarcmd.h"
#include "brfindsimilarresults.h"

namespace {

// The catalog key of a file's item, catalogued when it is new.
VXExploreKey catalogKey(VXExploreService* catalog, const QString& path, bool folder) {
    VXExploreKey key;
    const VXResult err =
        folder ? catalog->makeFolder(VXQtPath(path, true), &key) : catalog->makePhoto(VXQtPath(path), &key);
    if (err) return VXExploreKey();
    VXExploreBaseItem* item = nullptr;
    // The item is read back so that the key returned is the one it carries; if that read fails,
    // the key just made is used.
    if (catalog->readCopy(key, 64, &item) || !item) return key;
    const VXExploreKey stored = item->key();
    item->Release();
    return stored;
}

} // namespace

BRFindSimilarScript::BRFindSimilarScript(QObject* parent) : QObject(parent) {}

BRFindSimilarScript::~BRFindSimilarScript() {
    clearCache();
}

void BRFindSimilarScript::clearCache() {
    if (mCache) mCache->Release();
    mCache = nullptr;
}

void BRFindSimilarScript::atStage(const QString& stage, const QString& action, const QString& path) {
    TessolProgressMgr* mgr = TessolProgressMgr::sharedInstance();
    // Set at once rather than when the stage begins, because search() must install its hook before
    // the command starts.
    if (action == QLatin1String("cancel")) mHoldForCancel = true;
    // The handler has to disconnect itself, but its connection exists only after connect()
    // returns; the shared pointer lets the lambda see the value filled in later.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(mgr, &TessolProgressMgr::stageBegun, this, [=](const QString& text) {
        // Other stages leave the handler waiting; the first match disconnects it, so it acts once.
        if (text != stage) return;
        disconnect(*connection);
        if (action == QLatin1String("cancel")) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible())
                    // The Cancel button, as the user presses it.
                    for (QPushButton* button : dialog->findChildren<QPushButton*>())
                        button->click();
        } else if (action == QLatin1String("grab")) {
            // A moment for the dialog to draw its new stage.
            QTimer::singleShot(400, this, [path] {
                if (QScreen* screen = QApplication::primaryScreen()) screen->grabWindow(0).save(path, "PNG");
            });
        }
    });
}

QString BRFindSimilarScript::search(const QString& json) {
    QJsonObject reply;
    const QJsonObject in = QJsonDocument::fromJson(json.toUtf8()).object();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) {
        reply.insert("code", kVXErrCatalogUnavailable);
        return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    }
    BRFindSimilarParams params = BRFindSimilarParams::fromJson(in);
    params.threadCount = in.value("threads").toInt(VXProcessGetNumProcessors());
    // These members override what fromJson() read. When both "paths" and "folder" are given, the
    // folder is handled last and sets the source type.
    if (in.contains("paths")) {
        params.source_type = BRFindSimilarParams::kSourcePhotos;
        params.photos.clear();
        for (const QJsonValue& v : in.value("paths").toArray()) {
            const VXExploreKey key = catalogKey(catalog, v.toString(), false);
            if (key.isValid()) params.photos.append(key);
        }
    }
    if (in.contains("folder")) {
        params.source_type = BRFindSimilarParams::kSourceFolder;
        params.parent_key = catalogKey(catalog, in.value("folder").toString(), true);
    }
    SXAutoMarkRuleList rules;
    // toString() gives an empty string for an array or a missing member, so both reach the last
    // branch, where a missing member yields no rules. Rules that fail to parse are left out.
    if (in.value("rules").toString() == QLatin1String("defaults")) {
        rules = SXAutoMarkRules::defaults();
    } else if (in.value("rules").toString() == QLatin1String("settings")) {
        rules = BRFindSimilarStoredRules();
    } else {
        for (const QJsonValue& v : in.value("rules").toArray()) {
            SXAutoMarkRule rule;
            if (rule.fromJson(v.toObject())) rules.append(rule);
        }
    }
    BRFindSimilarResults* results = nullptr;
    if (mHoldForCancel) {
        TessolProgressMgr* mgr = TessolProgressMgr::sharedInstance();
        BRFindSimilarAlgorithm::setPairHookForTests([mgr](const VXExploreKey&, const VXExploreKey&) {
            // Each pair test waits up to 1000 times 10 ms, that is 10 s, and goes on as soon as
            // the progress is cancelled.
            for (int i = 0; i < 1000 && !mgr->cancelled(); ++i)
                QThread::msleep(10);
        });
    }
    const VXResult code =
        BRFindSimilarCmd::execute(QApplication::activeWindow(), params, rules, &mCache, &results);
    // The hook and the flag are cleared whatever the code, so that later searches run without the
    // wait.
    if (mHoldForCancel) BRFindSimilarAlgorithm::setPairHookForTests(nullptr);
    mHoldForCancel = false;
    reply.insert("code", code);
    if (mCache) {
        QMutexLocker lock(&mCache->mutex);
        // The approximate cache is counted by its analysed photos, any other by its capture times.
        // Without a cache the reply has no "cachedPhotos" member.
        auto* approximate = dynamic_cast<BRFindSimilarAlgorithmApproximateCache*>(mCache);
        reply.insert("cachedPhotos",
                     approximate ? approximate->analysed.size() : mCache->captureTimes.size());
    }
    QJsonArray groups;
    if (results) {
        // groups() hands out pointers without references, so the results are released only after
        // the last group has been read.
        for (BRFindSimilarResultsGroup* group : results->groups()) {
            QJsonObject g;
            g.insert("label", group->groupLabel());
            // The four arrays run in parallel: index i in each of them means the same photo.
            QJsonArray paths, keys, marks, scores;
            for (const VXExploreKey& key : group->photoKeys()) {
                VXQtPath path;
                catalog->pathForKey(key, &path);
                paths.append(path.toString());
                keys.append(key.toVariant().toString());
                marks.append(group->isMarked(key));
                scores.append(group->score(key));
            }
            g.insert("paths", paths);
            g.insert("keys", keys);
            g.insert("marks", marks);
            g.insert("scores", scores);
            groups.append(g);
        }
        results->Release();
    }
    reply.insert("groups", groups);
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}
