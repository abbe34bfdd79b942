#pragma once
// The counts and check states of the keywords pane, worked out on a thread
// of their own: for every keyword the photos of the view carry, how many of
// them carry it, how many selected ones do, and whether all, some or none
// of the selection does. A photo counts once per keyword, however often its
// lists name it; selected photos outside the view never count. A cancelled
// run emits nothing.

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QThread>

#include <atomic>

#include "vx/framework/VXExploreKey.h"

class VXExploreService;

struct BRKeywordsStatsEntry {
    int32_t count = 0;
    int32_t selectedCount = 0;
    int32_t state = 1; // 1 none of the selection, 2 all of it, 3 some
    bool operator==(const BRKeywordsStatsEntry& o) const {
        return count == o.count && selectedCount == o.selectedCount && state == o.state;
    }
};
Q_DECLARE_METATYPE(BRKeywordsStatsEntry)
using BRKeywordsStats = QMap<QString, BRKeywordsStatsEntry>;

class BRKeywordsStatsTask : public QThread {
    Q_OBJECT
public:
    // Copies both lists; the service is the shared one when null.
    BRKeywordsStatsTask(const QList<VXExploreKey>& viewKeys, const QList<VXExploreKey>& selectionKeys,
                        VXExploreService* service = nullptr);
    ~BRKeywordsStatsTask() override;
    void cancel() { mCancelled = true; }
    // The work of run, on the caller's thread; false when cancelled.
    bool compute(BRKeywordsStats* stats);
    // The keywords one photo counts for ("A|B|", each once).
    static QStringList photoKeywords(const QStringList& flat, const QStringList& hierarchical);

signals:
    void keywordStatsReady(const BRKeywordsStats& stats);

protected:
    void run() override;

private:
    QList<VXExploreKey> mViewKeys;
    QList<VXExploreKey> mSelectionKeys;
    VXExploreService* mService = nullptr;
    std::atomic<bool> mCancelled{false};
};
