#pragma once
// Find similar as the functional-test route drives it, until its window
// exists: a search from parameters as JSON over photos, a folder or the
// catalog, run through the search command under the modal progress, and
// the code and groups it answers. Only the test route exposes it; it
// changes nothing without being called. The analysis cache lives as long as
// the object, so a second search of one script reuses the first's analysis.
//
// The JSON is that of the search parameters, with these members beside it
// (all optional): "paths" (photo files: they join the catalog and are the
// photos searched, source 1), "folder" (a folder path: it joins the catalog
// and is the folder searched, source 3), "rules" ("defaults", "settings" for the user's stored rules or the
// defaults when none are stored, or an array
// of auto-mark rules in their stored form; none without it), "threads"
// (the pools' threads; every processor without it).
//
// GUI thread.

#include <QObject>
#include <QString>

class BRFindSimilarAlgorithmCache;

class BRFindSimilarScript : public QObject {
    Q_OBJECT
public:
    explicit BRFindSimilarScript(QObject* parent = nullptr);
    ~BRFindSimilarScript() override;

    // {"code": n, "cachedPhotos": n, "groups": [{"label", "paths", "keys",
    // "marks", "scores"}]} as JSON text; with code 0 only when the search
    // succeeded (1007 when cancelled, no groups).
    Q_INVOKABLE QString search(const QString& json);
    // Drops the analysis cache.
    Q_INVOKABLE void clearCache();
    // When the next modal progress begins a stage of that text: "cancel"
    // presses its Cancel button (the next search's pair tests wait for it,
    // at most 10 s, so a quick search cannot finish first), "grab" saves a
    // picture of the screen to `path` (PNG) a moment later, while the
    // progress shows.
    Q_INVOKABLE void atStage(const QString& stage, const QString& action, const QString& path = QString());

private:
    BRFindSimilarAlgorithmCache* mCache = nullptr;
    bool mHoldForCancel = false;
};
