#pragma once
// The find-similar commands: BRFindSimilarCmd runs a whole search on its
// own thread (cataloguing the search folder first when the parameters name
// one, then the mode's algorithm, then auto-mark) while the GUI thread
// waits in the shared modal progress "Grouping Similar Photos";
// BRFindSimilarAutomarkCmd applies the auto-mark rules again to results
// that exist, under "Applying Auto Mark Rules". Each `execute` is called on
// the GUI thread and returns once its command has finished; the finished
// command is deleted on the global thread pool (a DeleteTask), so large
// caches and results are not freed on the GUI thread.
//
// The analysis cache belongs to the caller: an empty slot receives the
// command's cache (also after a failed or cancelled run), a cache handed in
// stays the caller's.

#include <QRunnable>
#include <QThread>

#include <cstdint>

#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"

#include "brfindsimilarparams.h"
#include "sxautomarkrules.h"

class BRFindSimilarAlgorithm;
class BRFindSimilarAlgorithmCache;
class BRFindSimilarResults;
class QWidget;

class BRFindSimilarCmd : public QThread {
    Q_OBJECT
public:
    BRFindSimilarCmd(const BRFindSimilarParams& params, const SXAutoMarkRuleList& rules);
    ~BRFindSimilarCmd() override;

    // The whole search under the modal progress. `cache` in and out,
    // `results` out (a new reference when the code is 0).
    static VXResult execute(QWidget* parent, const BRFindSimilarParams& params,
                            const SXAutoMarkRuleList& rules, BRFindSimilarAlgorithmCache** cache,
                            BRFindSimilarResults** results);

    // The search itself on the caller's thread, reporting to `progress`
    // (the worker's body; tests and tools call it directly).
    VXResult search(VXProgress* progress);
    // Catalogues the search folder (`parent_key`).
    VXResult exploreFolder(VXProgress* progress);

    VXResult result() const { return mResult; }
    BRFindSimilarResults* results() const { return mResults; }
    BRFindSimilarAlgorithmCache* cache() const { return mCache; }
    // Gives the command a reference to the caller's cache.
    void setCache(BRFindSimilarAlgorithmCache* cache);

signals:
    void resultsAvailable();

protected:
    void run() override;

private:
    BRFindSimilarParams mParams;
    VXProgress* mProgress = nullptr;
    VXResult mResult = kVXNoErr;
    BRFindSimilarResults* mResults = nullptr;
    int32_t mProgressID = 0;
    BRFindSimilarAlgorithmCache* mCache = nullptr;
    SXAutoMarkRuleList mRules;
    BRFindSimilarAlgorithm* mAlgorithm = nullptr;
};

class BRFindSimilarAutomarkCmd : public QThread {
    Q_OBJECT
public:
    BRFindSimilarAutomarkCmd(const BRFindSimilarParams& params, const SXAutoMarkRuleList& rules,
                             BRFindSimilarResults* results);
    ~BRFindSimilarAutomarkCmd() override;

    // Always 0.
    static VXResult execute(QWidget* parent, const BRFindSimilarParams& params,
                            const SXAutoMarkRuleList& rules, BRFindSimilarResults* results);
    // The worker's body on the caller's thread.
    VXResult apply(VXProgress* progress);
    VXResult result() const { return mResult; }

signals:
    void resultsAvailable();

protected:
    void run() override;

private:
    BRFindSimilarParams mParams;
    VXProgress* mProgress = nullptr;
    VXResult mResult = kVXNoErr;
    BRFindSimilarResults* mResults = nullptr;
    int32_t mProgressID = 0;
    SXAutoMarkRuleList mRules;
};

// Deletes one finished command on a pool thread.
class DeleteTask : public QRunnable {
public:
    explicit DeleteTask(QThread* command) : mCommand(command) { setAutoDelete(true); }
    void run() override { delete mCommand; }

private:
    QThread* mCommand;
};
