#pragma once
// Auto-mark: scores every photo of every group by the enabled auto-mark
// rules it meets (one point a rule) and marks the photos of a group that
// score below its best; a group whose best is 0 is left as it is, and no
// mark is ever cleared. Runs on a worker thread; reads the photos from the
// shared catalog and the edit records from the settings service.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

#include "sxautomarkrules.h"

class BRFindSimilarResults;
class BRFindSimilarResultsGroup;
class VXExploreBaseItem;

// What the rules read of one photo of a group, read once per group.
struct BRFindSimilarPhotoFacts {
    VXExploreBaseItem* item = nullptr; // borrowed for the scoring of the group
    VXQtPath path;
    int32_t itemType = 0;
    int32_t photoKind = 0; // the catalog's photo kind (2 raw)
    bool isPhoto = false;  // a catalog photo or version (not a video)
    bool hasMetadata = false;
    QDateTime modified; // the file's modification date
    QDateTime created;  // the file's creation date
    int64_t fileSize = 0;
    int32_t longerSide = 0;
    int32_t rating = 0;
    int32_t userFlag = 0;
    QString label;
    QString location;
    int32_t nimbrelState = 0;
    bool hasEditRecord = false;
    bool edited = false;
    QDateTime editDate; // the last change of the edit record
};

// The group values the comparing rules measure a photo against.
struct BRFindSimilarGroupMaxima {
    QDateTime latestModified;
    QDateTime earliestModified;
    QDateTime latestCreated;
    QDateTime latestEdit;
    int32_t largestSide = 0;
    int64_t largestFile = 0;
    int32_t highestRating = 0;
    static BRFindSimilarGroupMaxima of(const QList<BRFindSimilarPhotoFacts>& photos);
};

VXResult applyAutoMarkRules(BRFindSimilarResults* results, int32_t logLevel, const SXAutoMarkRuleList& rules,
                            VXProgress* progress);
VXResult scoreGroup(BRFindSimilarResultsGroup* group, const SXAutoMarkRuleList& rules, int32_t logLevel);
// Whether a photo meets one rule's preference within its group.
bool autoMarkRuleApplies(const BRFindSimilarGroupMaxima& group, const BRFindSimilarPhotoFacts& photo,
                         const SXAutoMarkRule& rule);
// Reads every photo of a group from the catalog (a failure is logged and
// the photo skipped) and calls the function with it; the last failing
// code, or 0.
VXResult forEachGroupPhoto(BRFindSimilarResultsGroup* group,
                           const std::function<void(VXExploreBaseItem*)>& function);
// The rules the user keeps (the settings' "AutoMarkRules"), or the built-in
// list when none are stored; none without the settings.
SXAutoMarkRuleList BRFindSimilarStoredRules();
// The facts of one photo read from the catalog.
BRFindSimilarPhotoFacts BRFindSimilarReadPhotoFacts(VXExploreBaseItem* item);
