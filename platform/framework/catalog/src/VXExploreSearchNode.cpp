// Search criteria, nodes and their stored form, sort parameters and the
// sorted result view.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <tuple>
#include <utility>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXNaturalString.h"
#include "vx/framework/VXExploreService.h"

// ---------------------------------------------------------------- params

bool VXExploreSearchParams::isUserCriteriaEmpty() const {
    // A list of texts counts as unset when each entry's text is empty, so one blank name row with
    // a match mode chosen is still no criterion. An empty list passes as well, since all_of over
    // nothing is true.
    auto noText = [](const QList<QPair<QString, int32_t>>& list) {
        return std::all_of(list.begin(), list.end(), [](const auto& p) { return p.first.isEmpty(); });
    };
    // Each field is tested against its own unset value: negative for width and height, the Any
    // constants for the choices, an invalid date for the four dates. Settings that only shape the
    // search, such as itemTypes, catalog, searchType or keywordOperator, are not tested, so params
    // holding nothing else still count as empty. A new user criterion has to be added here as
    // well.
    return noText(names) && noText(filePaths) && description.isEmpty() && everything.isEmpty() &&
           focalLength.isEmpty() && aperture.isEmpty() && author.isEmpty() && camera.isEmpty() &&
           iso.isEmpty() && lens.isEmpty() && shutterSpeed.isEmpty() && width < 0 && height < 0 &&
           orientation == kVXExploreOrientationAny && timeOfDay == kVXExploreTimeAny && ndeSettings == 0 &&
           publishedToService == kVXExplorePublishedAny && hierarchicalKeywords.isEmpty() && !hasRating &&
           userFlags.isEmpty() && labels.isEmpty() && !captureDateStart.isValid() &&
           !captureDateEnd.isValid() && !modifiedDateStart.isValid() && !modifiedDateEnd.isValid() &&
           fileType == kVXExploreFileTypeAny && !favoriteOnly;
}

// Without a rating criterion any star count passes. With rating 3, LessOrEqual accepts 3 and below
// and GreaterOrEqual accepts 3 and above; any other compare value falls to the default and asks
// for exactly 3.
bool VXExploreSearchParams::ratingSatisfied(int32_t stars) const {
    if (!hasRating) return true;
    switch (ratingCompare) {
    case kVXExploreCompareLessOrEqual:
        return stars <= rating;
    case kVXExploreCompareGreaterOrEqual:
        return stars >= rating;
    default:
        return stars == rating;
    }
}

// Compares the settings as well as the user's criteria. rating and ratingCompare count only while
// hasRating is set, so leftover values from a rating that was switched off do not make two
// searches differ.
bool VXExploreSearchParams::operator==(const VXExploreSearchParams& o) const {
    return itemTypes == o.itemTypes && fileType == o.fileType && names == o.names &&
           filePaths == o.filePaths && description == o.description && everything == o.everything &&
           focalLength == o.focalLength && aperture == o.aperture && author == o.author &&
           camera == o.camera && iso == o.iso && lens == o.lens && shutterSpeed == o.shutterSpeed &&
           width == o.width && widthCompare == o.widthCompare && height == o.height &&
           heightCompare == o.heightCompare && orientation == o.orientation && timeOfDay == o.timeOfDay &&
           ndeSettings == o.ndeSettings && publishedToService == o.publishedToService &&
           hierarchicalKeywords == o.hierarchicalKeywords && keywordOperator == o.keywordOperator &&
           hasRating == o.hasRating &&
           (!hasRating || (rating == o.rating && ratingCompare == o.ratingCompare)) &&
           userFlags == o.userFlags && labels == o.labels && captureDateStart == o.captureDateStart &&
           captureDateEnd == o.captureDateEnd && dateRangeType == o.dateRangeType &&
           modifiedDateStart == o.modifiedDateStart && modifiedDateEnd == o.modifiedDateEnd &&
           favoriteOnly == o.favoriteOnly && catalog == o.catalog && nimbrelState == o.nimbrelState &&
           searchType == o.searchType && persistSearch == o.persistSearch &&
           groupRawPlusJpg == o.groupRawPlusJpg;
}

// ---------------------------------------------------------------- node

VXExploreSearchNode::~VXExploreSearchNode() {
    // A node holds one reference on each of its two links. Releasing them here lets a child live
    // on if somebody else still holds it.
    if (mRight) mRight->Release();
    if (mLeftNode) mLeftNode->Release();
}

namespace {

// Whether target is node or lies below it (through either link).
bool reaches(const VXExploreSearchNode* node, const VXExploreSearchNode* target) {
    // Walks the right links in a loop and recurses only into left links, so a long right chain
    // costs no stack. A null node reaches nothing, which is why clearing a link passes the check
    // in the setters.
    for (const VXExploreSearchNode* n = node; n; n = n->rightNode()) {
        if (n == target) return true;
        if (n->leftNode() && reaches(n->leftNode(), target)) return true;
    }
    return false;
}

} // namespace

// The node takes its own reference on the new child, and the caller keeps the one it had. Passing
// null clears the link.
void VXExploreSearchNode::setRightNode(VXExploreSearchNode* node) {
    if (node == mRight) return;
    // A tree never loops: a node cannot lie below itself.
    VX_SOFT_ASSERT(!reaches(node, this), return );
    // AddRef comes before Release because the new node may hang below the old one and be kept
    // alive by it alone. Releasing first could destroy the node about to be stored.
    if (node) node->AddRef();
    if (mRight) mRight->Release();
    mRight = node;
}

void VXExploreSearchNode::setLeftNode(VXExploreSearchNode* node) {
    if (node == mLeftNode) return;
    VX_SOFT_ASSERT(!reaches(node, this), return );
    // Same order as in setRightNode: hold the new child before letting go of the old one.
    if (node) node->AddRef();
    if (mLeftNode) mLeftNode->Release();
    mLeftNode = node;
}

// Covers the whole tree: the loop follows the right links and each left link is asked recursively,
// so a single criterion anywhere makes the result false. Parents, album and operation are not
// looked at.
bool VXExploreSearchNode::isUserCriteriaEmpty() const {
    for (const VXExploreSearchNode* n = this; n; n = n->mRight) {
        if (!n->mLeft.isUserCriteriaEmpty()) return false;
        if (n->mLeftNode && !n->mLeftNode->isUserCriteriaEmpty()) return false;
    }
    return true;
}

// The caller owns the returned node through the reference it was created with. Criteria and scope
// are copied by value and both subtrees are cloned, so changing the copy's nodes leaves this tree
// alone. A new member has to be copied here too.
VXExploreSearchNode* VXExploreSearchNode::deepCopy() const {
    auto* copy = new VXExploreSearchNode();
    copy->mLeft = mLeft;
    copy->mOperation = mOperation;
    copy->mParents = mParents;
    copy->mSubfolders = mSubfolders;
    copy->mAlbum = mAlbum;
    copy->mSubAlbums = mSubAlbums;
    copy->mThreads = mThreads;
    if (mRight) {
        VXExploreSearchNode* right = mRight->deepCopy();
        copy->setRightNode(right);
        // setRightNode took its own reference, so the one from deepCopy is given up here. Without
        // this the copied child would never be freed.
        right->Release();
    }
    if (mLeftNode) {
        VXExploreSearchNode* left = mLeftNode->deepCopy();
        copy->setLeftNode(left);
        left->Release();
    }
    return copy;
}

bool VXExploreSearchNode::operator==(const VXExploreSearchNode& o) const {
    // mThreads is neither compared here nor written by nodeToJson, though deepCopy carries it
    // over. Two nodes that differ only in it are equal.
    if (!(mLeft == o.mLeft && mOperation == o.mOperation && mParents == o.mParents &&
          mSubfolders == o.mSubfolders && mAlbum == o.mAlbum && mSubAlbums == o.mSubAlbums))
        return false;
    auto same = [](const VXExploreSearchNode* a, const VXExploreSearchNode* b) {
        // Two missing children are equal and a missing one never equals a present one. Only when
        // both exist are the subtrees compared by content, recursively.
        return (!a || !b) ? a == b : *a == *b;
    };
    return same(mRight, o.mRight) && same(mLeftNode, o.mLeftNode);
}

// ---------------------------------------------------------------- stored form
// {"version": 2, "node": {...}}. Every key a node may carry is listed here;
// a key outside the lists refuses the whole record, so a record written by
// a newer build is never half understood.

namespace {

using TextPairs = QList<QPair<QString, int32_t>>;

QJsonArray pairsToJson(const TextPairs& pairs) {
    QJsonArray a;
    // Each pair becomes an object with exactly the keys that Reader::pairs accepts, so the names
    // here and there must change together.
    for (const auto& p : pairs)
        a.append(QJsonObject{{"text", p.first}, {"match", p.second}});
    return a;
}

QJsonArray intsToJson(const QList<int32_t>& list) {
    QJsonArray a;
    for (int32_t v : list)
        a.append(v);
    return a;
}

QJsonArray keysToJson(const QList<VXExploreKey>& keys) {
    QJsonArray a;
    for (const VXExploreKey& k : keys)
        a.append(k.toVariant().toString());
    return a;
}

QString dateText(const QDateTime& d) {
    // Dates are stored in UTC with milliseconds, so the text does not depend on the time zone of
    // the machine that wrote it. Reader::date parses the same format.
    return d.isValid() ? d.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// The criteria's text fields under their stored names, read and written alike.
const std::pair<const char*, QString VXExploreSearchParams::*> kTextFields[] = {
    {"description", &VXExploreSearchParams::description},
    {"everything", &VXExploreSearchParams::everything},
    {"focalLength", &VXExploreSearchParams::focalLength},
    {"aperture", &VXExploreSearchParams::aperture},
    {"author", &VXExploreSearchParams::author},
    {"camera", &VXExploreSearchParams::camera},
    {"iso", &VXExploreSearchParams::iso},
    {"lens", &VXExploreSearchParams::lens},
    {"shutterSpeed", &VXExploreSearchParams::shutterSpeed}};

// Writes only what differs from the unset state, so criteria without any setting become an empty
// object. Reader::params starts from a default VXExploreSearchParams and fills in what it finds,
// so an omitted key has to mean the default. A key added here must also enter the reader's list of
// known keys, or the record is refused on loading.
QJsonObject paramsToJson(const VXExploreSearchParams& p) {
    QJsonObject o;
    const VXExploreSearchParams none;
    if (!p.itemTypes.isEmpty()) o["types"] = intsToJson(p.itemTypes);
    if (p.fileType != none.fileType) o["fileType"] = p.fileType;
    if (!p.names.isEmpty()) o["names"] = pairsToJson(p.names);
    if (!p.filePaths.isEmpty()) o["filePaths"] = pairsToJson(p.filePaths);
    for (const auto& t : kTextFields)
        if (!(p.*t.second).isEmpty()) o[t.first] = p.*t.second;
    // A size and its comparison travel together as a two-element array, for example [1920,
    // widthCompare]. A negative size means unset, and then the comparison is not stored either.
    if (p.width >= 0) o["width"] = QJsonArray{p.width, p.widthCompare};
    if (p.height >= 0) o["height"] = QJsonArray{p.height, p.heightCompare};
    if (p.orientation) o["orientation"] = p.orientation;
    if (p.timeOfDay) o["timeOfDay"] = p.timeOfDay;
    if (p.ndeSettings) o["ndeSettings"] = p.ndeSettings;
    if (p.publishedToService != kVXExplorePublishedAny) o["publishedToService"] = p.publishedToService;
    // The operator has no effect without keywords, so it is written only along with them.
    if (!p.hierarchicalKeywords.isEmpty()) {
        o["keywords"] = QJsonArray::fromStringList(p.hierarchicalKeywords);
        o["keywordOperator"] = p.keywordOperator;
    }
    // hasRating has no key of its own: the presence of "rating" stands for it, and the reader sets
    // the flag when it meets the key.
    if (p.hasRating) o["rating"] = QJsonArray{p.rating, p.ratingCompare};
    if (!p.userFlags.isEmpty()) o["userFlags"] = intsToJson(p.userFlags);
    if (!p.labels.isEmpty()) o["labels"] = QJsonArray::fromStringList(p.labels);
    if (p.captureDateStart.isValid()) o["captureStart"] = dateText(p.captureDateStart);
    if (p.captureDateEnd.isValid()) o["captureEnd"] = dateText(p.captureDateEnd);
    if (p.dateRangeType != 0) o["dateRangeType"] = p.dateRangeType;
    if (p.modifiedDateStart.isValid()) o["modifiedStart"] = dateText(p.modifiedDateStart);
    if (p.modifiedDateEnd.isValid()) o["modifiedEnd"] = dateText(p.modifiedDateEnd);
    if (p.favoriteOnly) o["favoriteOnly"] = true;
    if (p.catalog) o["catalog"] = true;
    if (p.nimbrelState) o["nimbrelState"] = p.nimbrelState;
    if (p.searchType) o["searchType"] = p.searchType;
    // The flag is stored only when it is off, the reverse of the other booleans here, so a record
    // without the key leaves the reader's default in place.
    if (!p.persistSearch) o["persistSearch"] = false;
    if (p.groupRawPlusJpg) o["groupRawPlusJpg"] = true;
    return o;
}

QJsonObject nodeToJson(const VXExploreSearchNode& n) {
    QJsonObject o;
    // "params" is written even when it is an empty object, because Reader::node refuses a node
    // that lacks it.
    o["params"] = paramsToJson(n.getLeftParams());
    if (n.operation() != VXExploreSearchNode::kOperationNone) o["operation"] = n.operation();
    if (!n.parents().isEmpty()) o["parents"] = keysToJson(n.parents());
    if (n.includeSubfolders()) o["subfolders"] = true;
    if (n.album().isValid()) o["album"] = n.album().toVariant().toString();
    if (n.includeSubAlbums()) o["subAlbums"] = true;
    // Children are nested whole, so the JSON has the shape of the tree. The operation and scope of
    // each node stay with that node.
    if (n.rightNode()) o["right"] = nodeToJson(*n.rightNode());
    if (n.leftNode()) o["left"] = nodeToJson(*n.leftNode());
    return o;
}

// A reader that refuses anything unexpected: a key it does not know, a
// value of the wrong type, a number out of its range.
class Reader {
public:
    explicit Reader(int32_t version) : mVersion(version) {}
    // Once false it stays false. The reading methods go on and return a neutral value such as 0 or
    // an empty text after a refusal, so what they return means something only if ok still holds at
    // the end.
    bool ok = true;

    // The first thing refused, in words (empty while nothing was).
    QString problem;

    // Returns ok rather than plain true, so it also answers false when something was refused
    // earlier. Only the first unknown key is put into words; later ones leave problem as it is.
    bool onlyKeys(const QJsonObject& o, const QSet<QString>& known) {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!known.contains(it.key())) {
                if (problem.isEmpty())
                    problem = QStringLiteral("the rule \"%1\" is not known to this version").arg(it.key());
                return fail();
            }
        return ok;
    }
    // Accepts whole numbers from lo to hi, both included. JSON has a single number type, so 4.0
    // reads as 4, while 4.5 is refused and so is the text "4". The comma in the return runs fail()
    // first and then yields 0.
    int32_t integer(const QJsonValue& v, int32_t lo, int32_t hi) {
        if (!v.isDouble()) return fail(), 0;
        const double d = v.toDouble();
        if (d != static_cast<double>(static_cast<int64_t>(d)) || d < lo || d > hi) return fail(), 0;
        return static_cast<int32_t>(d);
    }
    QString text(const QJsonValue& v) {
        if (!v.isString()) return fail(), QString();
        return v.toString();
    }
    bool boolean(const QJsonValue& v) {
        if (!v.isBool()) return fail(), false;
        return v.toBool();
    }
    QJsonArray array(const QJsonValue& v) {
        if (!v.isArray()) return fail(), QJsonArray();
        return v.toArray();
    }
    QJsonObject object(const QJsonValue& v) {
        if (!v.isObject()) return fail(), QJsonObject();
        return v.toObject();
    }
    // An element that is refused still adds a 0 to the list. That does no harm, because ok is then
    // false and the whole record is dropped.
    QList<int32_t> integers(const QJsonValue& v, int32_t lo, int32_t hi) {
        QList<int32_t> out;
        for (const QJsonValue& e : array(v))
            out.append(integer(e, lo, hi));
        return out;
    }
    QStringList texts(const QJsonValue& v) {
        QStringList out;
        for (const QJsonValue& e : array(v))
            out.append(text(e));
        return out;
    }
    TextPairs pairs(const QJsonValue& v) {
        TextPairs out;
        for (const QJsonValue& e : array(v)) {
            const QJsonObject o = object(e);
            // Both keys are required too: value() gives an undefined value for a missing one,
            // which text() and integer() refuse.
            if (!onlyKeys(o, {"text", "match"})) break;
            out.append({text(o.value("text")), integer(o.value("match"), 0, kVXExploreMatchNotContains)});
        }
        return out;
    }
    QDateTime date(const QJsonValue& v) {
        const QDateTime d = QDateTime::fromString(text(v), Qt::ISODateWithMs);
        // An empty or unparsable text gives an invalid date, and that refuses the record. A date
        // that is not set has to be left out instead of stored empty.
        if (!d.isValid()) fail();
        return d;
    }
    VXExploreKey key(const QJsonValue& v) {
        const VXExploreKey k = VXExploreKey::fromVariant(text(v));
        if (!k.isValid()) fail();
        return k;
    }
    // Reads the [number, compare] arrays that paramsToJson writes for width, height and rating.
    // The limits apply to the number only, and an array of any other length is refused.
    std::pair<int32_t, int32_t> numberAndCompare(const QJsonValue& v, int32_t lo, int32_t hi) {
        const QJsonArray a = array(v);
        if (a.size() != 2) return fail(), std::pair<int32_t, int32_t>{0, 0};
        const int32_t n = integer(a[0], lo, hi);
        const int32_t c = integer(a[1], 0, kVXExploreCompareGreaterOrEqual);
        // The range check above only bounds the value; this one insists on one of the three
        // comparisons that are known.
        if (c != kVXExploreCompareEqual && c != kVXExploreCompareLessOrEqual &&
            c != kVXExploreCompareGreaterOrEqual)
            fail();
        return {n, c};
    }

    VXExploreSearchParams params(const QJsonObject& o) {
        VXExploreSearchParams p;
        static const QSet<QString> known = {"types",
                                            "fileType",
                                            "names",
                                            "filePaths",
                                            "description",
                                            "everything",
                                            "focalLength",
                                            "aperture",
                                            "author",
                                            "camera",
                                            "iso",
                                            "lens",
                                            "shutterSpeed",
                                            "width",
                                            "height",
                                            "orientation",
                                            "timeOfDay",
                                            "ndeSettings",
                                            "publishedToService",
                                            "keywords",
                                            "keywordOperator",
                                            "rating",
                                            "userFlags",
                                            "labels",
                                            "captureStart",
                                            "captureEnd",
                                            "dateRangeType",
                                            "modifiedStart",
                                            "modifiedEnd",
                                            "favoriteOnly",
                                            "catalog",
                                            "persistSearch",
                                            "groupRawPlusJpg",
                                            "nimbrelState",
                                            "searchType"};
        // The key names of a version 1 record: four of today's names are taken out and the two
        // older ones put in. It is built once, on the first call, from the set above, so a key
        // added to that set is accepted in version 1 records as well unless it is removed here.
        static const QSet<QString> knownFirst = [] {
            QSet<QString> k = known;
            k.remove("ndeSettings");
            k.remove("publishedToService");
            k.remove("nimbrelState");
            k.remove("searchType");
            return k + QSet<QString>{"editSettings", "published"};
        }();
        // A version 1 record with "ndeSettings" is refused, and so is a version 2 record with
        // "editSettings". That is why the old and new keys for one setting never meet further
        // down.
        if (!onlyKeys(o, mVersion == 1 ? knownFirst : known)) return p;
        if (o.contains("types")) {
            p.itemTypes = integers(o["types"], 0, 100);
            // Photos, versions and videos; the date albums also name smart
            // albums (they search the kinds their pane shows).
            for (int32_t t : p.itemTypes)
                if (t != kVXExploreItemPhoto && t != kVXExploreItemVersion && t != kVXExploreItemVideo &&
                    t != kVXExploreItemSmartAlbum)
                    fail();
        }
        if (o.contains("fileType")) p.fileType = integer(o["fileType"], 0, 1000);
        if (o.contains("names")) p.names = pairs(o["names"]);
        if (o.contains("filePaths")) p.filePaths = pairs(o["filePaths"]);
        // The same table drives writing and reading, so a text field added to it needs only its
        // name in the known set to be stored and loaded.
        for (const auto& t : kTextFields)
            if (o.contains(t.first)) p.*t.second = text(o[t.first]);
        if (o.contains("width")) std::tie(p.width, p.widthCompare) = numberAndCompare(o["width"], 0, 1 << 30);
        if (o.contains("height"))
            std::tie(p.height, p.heightCompare) = numberAndCompare(o["height"], 0, 1 << 30);
        if (o.contains("orientation"))
            p.orientation = integer(o["orientation"], 0, kVXExploreOrientationSquare);
        if (o.contains("timeOfDay")) p.timeOfDay = integer(o["timeOfDay"], 0, kVXExploreTimeNight);
        if (o.contains("ndeSettings")) {
            p.ndeSettings = integer(o["ndeSettings"], 0, kVXExploreSettingsKinds | kVXExploreSettingsNone);
            // The lowest bit is not allowed, so an odd number is refused even when it lies within
            // the range.
            if (p.ndeSettings & 1) fail();
        }
        if (o.contains("publishedToService"))
            p.publishedToService =
                integer(o["publishedToService"], kVXExplorePublishedNot, kVXExplorePublishedSmugMug);
        // Version 1 noted yes (1) or no (2) for both: some settings or none,
        // published or not.
        if (o.contains("editSettings")) {
            const int32_t yesNo = integer(o["editSettings"], 0, 2);
            // The old answer 0 meant neither yes nor no and becomes 0, which isUserCriteriaEmpty
            // counts as no criterion. 1 becomes the value for any settings and 2 the value for
            // none.
            p.ndeSettings = yesNo == 1 ? kVXExploreSettingsAny : yesNo == 2 ? kVXExploreSettingsNone : 0;
        }
        if (o.contains("published")) {
            const int32_t yesNo = integer(o["published"], 0, 2);
            p.publishedToService = yesNo == 1   ? kVXExplorePublishedSmugMug
                                   : yesNo == 2 ? kVXExplorePublishedNot
                                                : kVXExplorePublishedAny;
        }
        if (o.contains("keywords")) p.hierarchicalKeywords = texts(o["keywords"]);
        if (o.contains("keywordOperator"))
            p.keywordOperator =
                integer(o["keywordOperator"], kVXExploreKeywordContains, kVXExploreKeywordOrBelow);
        if (o.contains("rating")) {
            // The key's presence alone turns the rating criterion on. The number may run from -1
            // to 5.
            p.hasRating = true;
            std::tie(p.rating, p.ratingCompare) = numberAndCompare(o["rating"], -1, 5);
        }
        if (o.contains("userFlags")) p.userFlags = integers(o["userFlags"], 0, 4);
        if (o.contains("labels")) p.labels = texts(o["labels"]);
        if (o.contains("captureStart")) p.captureDateStart = date(o["captureStart"]);
        if (o.contains("captureEnd")) p.captureDateEnd = date(o["captureEnd"]);
        if (o.contains("dateRangeType")) p.dateRangeType = integer(o["dateRangeType"], 0, 5);
        if (o.contains("modifiedStart")) p.modifiedDateStart = date(o["modifiedStart"]);
        if (o.contains("modifiedEnd")) p.modifiedDateEnd = date(o["modifiedEnd"]);
        if (o.contains("favoriteOnly")) p.favoriteOnly = boolean(o["favoriteOnly"]);
        if (o.contains("catalog")) p.catalog = boolean(o["catalog"]);
        if (o.contains("nimbrelState")) {
            p.nimbrelState = integer(o["nimbrelState"], 0, kVXExploreNimbrelStateSynced);
            // Only two values are valid, 0 and Synced. Anything between them passes the range
            // check and is stopped here.
            if (p.nimbrelState != 0 && p.nimbrelState != kVXExploreNimbrelStateSynced) fail();
        }
        if (o.contains("searchType")) p.searchType = integer(o["searchType"], 0, 1);
        if (o.contains("persistSearch")) p.persistSearch = boolean(o["persistSearch"]);
        if (o.contains("groupRawPlusJpg")) p.groupRawPlusJpg = boolean(o["groupRawPlusJpg"]);
        // Reached when a value was refused and no key has been named yet. Each key is read again
        // on its own by a fresh Reader of the same version. For {"iso": "100", "rating": [9, 0]}
        // the probe of "iso" succeeds and the one of "rating" fails, since 9 is above 5, so
        // "rating" is the rule named to the user.
        if (!ok && problem.isEmpty() && !mProbe) {
            // Which rule holds the value: each one read alone.
            for (auto it = o.begin(); it != o.end(); ++it) {
                Reader probe(mVersion);
                // Keeps the probe from starting probes of its own. Without it a refused single key
                // would call params on itself again without end.
                probe.mProbe = true;
                probe.params(QJsonObject{{it.key(), it.value()}});
                if (!probe.ok) {
                    problem = QStringLiteral("the rule \"%1\" holds a value this version does not read")
                                  .arg(it.key());
                    break;
                }
            }
        }
        return p;
    }

    // A new node, or null when the record is refused. depth bounds a chain
    // from outside, so a hostile record cannot exhaust the stack.
    VXExploreSearchNode* node(const QJsonObject& o, int depth) {
        // The root has depth 0 and both links add one, so nodes down to depth 64 are read and the
        // next level is refused.
        if (depth > 64) return fail(), nullptr;
        if (!onlyKeys(
                o, {"params", "operation", "parents", "subfolders", "album", "subAlbums", "right", "left"}))
            return nullptr;
        // The owner releases the node on each early return below. Only the release() at the end
        // hands the reference to the caller.
        VXExploreSearchNodeOwner n(new VXExploreSearchNode());
        // A missing "params" gives an undefined value, which object() refuses, so each node has to
        // carry the key.
        n.get()->setLeftParams(params(object(o.value("params"))));
        if (o.contains("operation"))
            n.get()->setOperation(static_cast<VXExploreSearchNode::SearchOperation>(
                integer(o["operation"], 0, VXExploreSearchNode::kOperationAny)));
        if (o.contains("parents")) {
            QList<VXExploreKey> parents;
            for (const QJsonValue& v : array(o["parents"]))
                parents.append(key(v));
            n.get()->setParents(parents);
        }
        if (o.contains("subfolders")) n.get()->setIncludeSubfolders(boolean(o["subfolders"]));
        if (o.contains("album")) n.get()->setAlbum(key(o["album"]));
        if (o.contains("subAlbums")) n.get()->setIncludeSubAlbums(boolean(o["subAlbums"]));
        if (o.contains("right")) {
            VXExploreSearchNodeOwner right(node(object(o["right"]), depth + 1));
            if (!right) return fail(), nullptr;
            // setRightNode takes its own reference; the local owner drops its one at the end of
            // the block, which leaves the parent as the only holder.
            n.get()->setRightNode(right.get());
        }
        if (o.contains("left")) {
            VXExploreSearchNodeOwner left(node(object(o["left"]), depth + 1));
            if (!left) return fail(), nullptr;
            n.get()->setLeftNode(left.get());
        }
        // The readers above only clear ok and carry on, so this is where a bad value in the scope
        // or criteria finally turns into null. The half-filled node is then freed by its owner.
        return ok ? n.release() : nullptr;
    }

private:
    bool fail() {
        // Returns false so that boolean readers can pass it straight on; the others discard it
        // with the comma operator.
        ok = false;
        return false;
    }
    int32_t mVersion;
    bool mProbe = false; // reading one rule alone to find the one refused
};

} // namespace

QByteArray VXExploreSearchNode::createData() const {
    // The record carries the current version whatever version the node was loaded from. A version
    // 1 search that is loaded and stored again is therefore written with the current key names.
    QJsonObject root{{"version", kDataVersion}, {"node", nodeToJson(*this)}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

VXResult VXExploreSearchNode::loadJson(const QByteArray& data) {
    return loadJson(data, nullptr);
}

// Turns a stored record into this node in three stages: parse the JSON, check the envelope and its
// version, then read the tree. On any failure the node keeps what it had. why is optional; it is
// emptied first, so after success it holds no text, and after a refusal it holds a phrase meant
// for the user.
VXResult VXExploreSearchNode::loadJson(const QByteArray& data, QString* why) {
    if (why) why->clear();
    auto refused = [why](const QString& text) {
        if (why) *why = text;
    };
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        VXLogWithParams(kVXLogError, "VXExploreSearchNode", kVXErrBadArgument,
                        "A stored search is not a search record (%s).", qPrintable(error.errorString()));
        refused(QStringLiteral("its search is not a search this version can read"));
        return kVXErrBadArgument;
    }
    const QJsonObject root = doc.object();
    const QJsonValue version = root.value("version");
    // The envelope must hold exactly "version" and "node", and the version has to be a whole
    // number from 1 up. Version 1.5, a text "2" or a third key beside the two is refused.
    if (!version.isDouble() || version.toDouble() < 1 ||
        version.toDouble() != static_cast<int>(version.toDouble()) || root.size() != 2 ||
        !root.value("node").isObject()) {
        VXLogWithParams(kVXLogError, "VXExploreSearchNode", kVXErrBadArgument,
                        "A stored search has no version or no node.");
        refused(QStringLiteral("its search is not a search this version can read"));
        return kVXErrBadArgument;
    }
    // Checked before the node is read. A newer record would probably also fail on an unknown key,
    // and the user would then be told about a strange rule instead of the newer version.
    if (version.toInt() > kDataVersion) {
        VXLogWithParams(kVXLogError, "VXExploreSearchNode", kVXErrDatabaseTooNew,
                        "A stored search has version %d; this version reads up to %d.", version.toInt(),
                        kDataVersion);
        refused(QStringLiteral("its search was saved by a newer version"));
        return kVXErrDatabaseTooNew;
    }
    Reader reader(version.toInt());
    VXExploreSearchNodeOwner read(reader.node(root.value("node").toObject(), 0));
    if (!read || !reader.ok) {
        VXLogWithParams(kVXLogError, "VXExploreSearchNode", kVXErrBadArgument,
                        "A stored search holds a field or value this version does not know (%s).",
                        qPrintable(reader.problem));
        refused(reader.problem.isEmpty()
                    ? QStringLiteral("its search holds a rule this version does not read")
                    : reader.problem);
        return kVXErrBadArgument;
    }
    // Only a complete record replaces the node.
    VXExploreSearchNode* n = read.get();
    mLeft = n->mLeft;
    mOperation = n->mOperation;
    mParents = n->mParents;
    mSubfolders = n->mSubfolders;
    mAlbum = n->mAlbum;
    mSubAlbums = n->mSubAlbums;
    // The setters take references of their own on the subtrees just read, so these survive when
    // the temporary node is freed on return. A link that the record lacks is null here and clears
    // the old child.
    setRightNode(n->mRight);
    setLeftNode(n->mLeftNode);
    return kVXNoErr;
}

// ---------------------------------------------------------------- smart album

VXExploreSearchNode* VXExploreSmartAlbum::searchNode() const {
    // Null stands both for an album without a query and for one whose query cannot be read. The
    // second case has been logged by loadJson.
    if (query().isEmpty()) return nullptr;
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    if (node.get()->loadJson(query().toUtf8())) return nullptr;
    return node.release();
}

void VXExploreSmartAlbum::setSearchNode(const VXExploreSearchNode* node) {
    // A null node empties the query, which searchNode in turn reads as no search.
    setQuery(node ? QString::fromUtf8(node->createData()) : QString());
}

// ---------------------------------------------------------------- sort

void VXExploreSortParams::setSortType(int32_t type) {
    // A value outside the enum is logged and the current sort type stays. The range test relies on
    // kSortLabel being the first and kSortCustom the last value.
    if (type < kSortLabel || type > kSortCustom) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return;
    }
    mType = static_cast<SortType>(type);
}

// Both modes order letters without regard to case; they differ in ties. "img1" and "IMG1" compare
// as 0 when insensitive, because both are folded first, while the sensitive form puts "IMG1" first
// by its final plain comparison.
int NaturalStringCompare(const QString& a, const QString& b, Qt::CaseSensitivity cs) {
    if (cs == Qt::CaseSensitive) return VXExploreNaturalCompare(a, b);
    return VXExploreNaturalCompare(a.toCaseFolded(), b.toCaseFolded());
}

void NaturalStringSort(QStringList* list, Qt::CaseSensitivity cs) {
    if (!list) return;
    // A stable sort keeps texts that compare as 0, such as "a" and "A" in the insensitive mode, in
    // the order they came in.
    std::stable_sort(list->begin(), list->end(),
                     [cs](const QString& a, const QString& b) { return NaturalStringCompare(a, b, cs) < 0; });
}

// Returns -1, 0 or 1, and 0 only for identical strings, which gives a sort a fixed order. Digit
// runs compare by value: for "img9" and "img10" the runs have lengths 1 and 2, so "img9" comes
// first. No number is ever built, so a run may be of any length without overflow.
int VXExploreNaturalCompare(const QString& a, const QString& b) {
    const QChar* p = a.constData();
    const QChar* pe = p + a.size();
    const QChar* q = b.constData();
    const QChar* qe = q + b.size();
    while (p < pe && q < qe) {
        if (p->isDigit() && q->isDigit()) {
            // Compare the runs of digits as numbers: skip leading zeros,
            // then the longer run is larger, then digit by digit.
            const QChar* ps = p;
            const QChar* qs = q;
            while (ps < pe && *ps == QChar('0'))
                ++ps;
            while (qs < qe && *qs == QChar('0'))
                ++qs;
            const QChar* pn = ps;
            const QChar* qn = qs;
            while (pn < pe && pn->isDigit())
                ++pn;
            while (qn < qe && qn->isDigit())
                ++qn;
            // With the leading zeros gone, more digits mean a larger number. Runs of only zeros
            // have length 0 here, so "0" and "00" count as equal at this point.
            if ((pn - ps) != (qn - qs)) return (pn - ps) < (qn - qs) ? -1 : 1;
            // Equally long runs differ at the first unequal digit. digitValue is used because
            // isDigit also accepts the decimal digits of other scripts.
            for (; ps < pn; ++ps, ++qs)
                if (ps->digitValue() != qs->digitValue()) return ps->digitValue() < qs->digitValue() ? -1 : 1;
            p = pn;
            q = qn;
            continue;
        }
        // Also reached when only one side is at a digit; the digit then compares as an ordinary
        // character.
        const QChar lp = p->toCaseFolded();
        const QChar lq = q->toCaseFolded();
        if (lp != lq) return lp.unicode() < lq.unicode() ? -1 : 1;
        ++p;
        ++q;
    }
    // One string is a prefix of the other up to case and leading zeros, and the longer one comes
    // later.
    if (p < pe) return 1;
    if (q < qe) return -1;
    // Equal but for case or leading zeros: a fixed order all the same.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Any change to the rules of VXExploreNaturalCompare has to be made here as well, or names sorted
// by the database and rows sorted in memory would end up in different orders.
int VXExploreNaturalCompareUtf8(std::string_view a, std::string_view b) {
    // The steps of VXExploreNaturalCompare, byte by byte, while the bytes
    // met are ASCII: there the case folding is tolower and the final order
    // that of the bytes. At the first other byte (or one that could carry
    // on a run of digits) the QString form decides from the start, so the
    // two forms always agree. SQLite calls this for every comparison of a
    // large sort: it reads each byte once.
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto other = [](std::string_view t, size_t at) {
        return at < t.size() && static_cast<unsigned char>(t[at]) >= 0x80;
    };
    auto general = [&] {
        return VXExploreNaturalCompare(QString::fromUtf8(a.data(), static_cast<int>(a.size())),
                                       QString::fromUtf8(b.data(), static_cast<int>(b.size())));
    };
    size_t i = 0, j = 0;
    const size_t na = a.size(), nb = b.size();
    while (i < na && j < nb) {
        // Tested only at the positions reached. "abc" against "abd" is settled at the third byte,
        // and a non-ASCII byte further on would never cause a conversion.
        if (other(a, i) || other(b, j)) return general();
        if (digit(a[i]) && digit(b[j])) {
            size_t ps = i, qs = j;
            while (ps < na && a[ps] == '0')
                ++ps;
            while (qs < nb && b[qs] == '0')
                ++qs;
            size_t pn = ps, qn = qs;
            while (pn < na && digit(a[pn]))
                ++pn;
            while (qn < nb && digit(b[qn]))
                ++qn;
            // Another script's digit may continue the run.
            if (other(a, pn) || other(b, qn)) return general();
            if (pn - ps != qn - qs) return pn - ps < qn - qs ? -1 : 1;
            for (; ps < pn; ++ps, ++qs)
                if (a[ps] != b[qs]) return a[ps] < b[qs] ? -1 : 1;
            i = pn;
            j = qn;
            continue;
        }
        const char lp = fold(a[i]), lq = fold(b[j]);
        // Both bytes are ASCII here, so the order by byte is the order by UTF-16 unit that the
        // QString form uses.
        if (lp != lq) return static_cast<unsigned char>(lp) < static_cast<unsigned char>(lq) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < na) return 1;
    if (j < nb) return -1;
    // The loop has passed over both texts completely, so both are pure ASCII and differ at most in
    // case or leading zeros. The byte order then equals that of QString::compare.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---------------------------------------------------------------- result view

namespace {

// Nulls first; numbers as numbers, texts as texts ignoring case.
int compareValues(const QVariant& a, const QVariant& b) {
    // Two nulls are equal, so the comparison goes on to the name or id. Null comes before any
    // value in ascending order and after it in descending order.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    // Sort texts (labels, ISO dates, extensions) compare ignoring case;
    // only names count digits as numbers.
    if (a.type() == QVariant::String || b.type() == QVariant::String) {
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // One floating-point side is enough to compare both as doubles. Reading 2.5 as an integer
    // would lose the fraction.
    if (a.type() == QVariant::Double || b.type() == QVariant::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // What is left is compared as 64-bit integers, without the rounding that a double brings to
    // very large values.
    const qint64 x = a.toLongLong(), y = b.toLongLong();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

bool VXExploreResultView::rowLess(const VXExploreResultRow& a, const VXExploreResultRow& b,
                                  const VXExploreSortParams& p) {
    // Folders first unless they are mixed with files; folders always by name.
    if (!p.macStyle() && a.folder != b.folder) return a.folder;
    int c = 0;
    // A custom order goes by the position value alone and then by id; names play no part in it.
    if (p.sortType() == VXExploreSortParams::kSortCustom) {
        c = compareValues(a.sortValue, b.sortValue);
    } else {
        // The value is skipped between two folders and when sorting by file name, which leaves c
        // at 0 and lets the name decide. Equal values, such as two files with the same rating, are
        // settled by name as well.
        if (!(a.folder && b.folder) && p.sortType() != VXExploreSortParams::kSortFileName)
            c = compareValues(a.sortValue, b.sortValue);
        if (c == 0) c = VXExploreNaturalCompare(a.name, b.name);
    }
    // The id is the last resort, so two rows compare as equal only when their ids match too.
    if (c == 0) c = a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
    // Descending tests c > 0 instead of negating "less". Equal rows then give false both ways, as
    // the standard sorting functions require.
    return p.ascending() ? c < 0 : c > 0;
}

// Builds the key on demand from the shared guids buffer, where a row keeps only an offset and a
// length. The index is not checked, so callers have to stay within rows.
VXExploreKey VXExploreSearchRows::keyAt(size_t index) const {
    const Row& r = rows[index];
    VXExploreKey k(QString::fromUtf8(guids.data() + r.guidOffset, r.guidLength), VXExploreKey::kOriginCatalog,
                   r.itemType);
    k.setGuid(true);
    return k;
}

// Gives the answer of keyAt(index) == key without building a key, which counts when a long result
// is searched. Origin, GUID flag and item type are compared first because they are cheap.
bool VXExploreSearchRows::hasKey(size_t index, const VXExploreKey& key) const {
    const Row& r = rows[index];
    if (key.origin() != VXExploreKey::kOriginCatalog || !key.isGuid() || key.itemType() != r.itemType)
        return false;
    const char* guid = guids.data() + r.guidOffset;
    const int length = r.guidLength;
    const QString value = key.value();
    // GUIDs are ASCII: compared as they are, without making a string.
    if (std::all_of(guid, guid + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return value == QLatin1String(guid, length);
    return value == QString::fromUtf8(guid, length);
}

namespace {

// Expands the compact rows into full ones. Names and sort values stay empty until readRowsLocked
// fetches them. partners is keyed by row index, and a row without an entry gets an invalid key.
std::vector<VXExploreResultRow> rowsWithKeys(const VXExploreSearchRows& search) {
    std::vector<VXExploreResultRow> rows(search.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        VXExploreResultRow& r = rows[i];
        r.key = search.keyAt(i);
        r.id = search.rows[i].id;
        r.folder = search.rows[i].itemType == kVXExploreItemFolder;
        r.partner = search.partners.value(static_cast<int32_t>(i));
    }
    return rows;
}

} // namespace

// A search result is kept in its compact form until something has to change or sort it. From then
// on mRows is the one in use and mSearch is empty. The caller must hold mLock, and a second call
// does nothing.
void VXExploreResultView::makeRowsLocked() {
    if (!mFromSearch) return;
    mRows = rowsWithKeys(mSearch);
    mSearch = VXExploreSearchRows();
    mFromSearch = false;
    rowsChangedLocked();
}

// Must run whenever rows are added, removed, moved or given another key, since mIndex stores
// positions. The index is rebuilt by the next lookup that needs it.
void VXExploreResultView::rowsChangedLocked() {
    mIndexValid = false;
    mIndex.clear();
}

// Returns the first row with the key, or -1. The method is const yet may fill mIndex, so the
// caller must hold mLock even though it only reads.
int32_t VXExploreResultView::indexOfLocked(const VXExploreKey& key) const {
    const size_t n = mFromSearch ? mSearch.rows.size() : mRows.size();
    auto matches = [&](size_t i) { return mFromSearch ? mSearch.hasKey(i, key) : mRows[i].key == key; };
    // Below this a walk costs less than the index.
    constexpr size_t kIndexFrom = 32;
    if (n >= kIndexFrom) {
        if (!mIndexValid) {
            mIndex.clear();
            mIndex.reserve(static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                const QString text =
                    mFromSearch ? QString::fromUtf8(mSearch.guids.data() + mSearch.rows[i].guidOffset,
                                                    mSearch.rows[i].guidLength)
                                : mRows[i].key.value();
                // Keeps the first position of a text that occurs more than once, so the index
                // agrees with the walk from the front.
                if (!mIndex.contains(text)) mIndex.insert(text, static_cast<int32_t>(i));
            }
            mIndexValid = true;
        }
        const auto it = mIndex.constFind(key.value());
        // No row has the key's text: none has the key.
        if (it == mIndex.constEnd()) return -1;
        // The first row with the text is the first with the key, unless keys
        // of one text differ in origin or type: then the walk decides.
        if (matches(static_cast<size_t>(*it))) return *it;
    }
    // The plain walk serves short lists, and also long ones where the indexed row has the right
    // text but another origin or type.
    for (size_t i = 0; i < n; ++i)
        if (matches(i)) return static_cast<int32_t>(i);
    return -1;
}

int32_t VXExploreResultView::count() const {
    QMutexLocker lock(&mLock);
    return static_cast<int32_t>(mFromSearch ? mSearch.rows.size() : mRows.size());
}

// An index outside the rows gives an invalid key, which itemAtCopy uses to detect a bad index.
VXExploreKey VXExploreResultView::keyAt(int32_t index) const {
    QMutexLocker lock(&mLock);
    if (index < 0 || index >= static_cast<int32_t>(mFromSearch ? mSearch.rows.size() : mRows.size()))
        return VXExploreKey();
    return mFromSearch ? mSearch.keyAt(static_cast<size_t>(index)) : mRows[static_cast<size_t>(index)].key;
}

QList<VXExploreKey> VXExploreResultView::keys() const {
    QMutexLocker lock(&mLock);
    QList<VXExploreKey> out;
    // The compact form is read as it is, so asking for the keys does not expand the rows.
    if (mFromSearch) {
        out.reserve(static_cast<int>(mSearch.rows.size()));
        for (size_t i = 0; i < mSearch.rows.size(); ++i)
            out.append(mSearch.keyAt(i));
        return out;
    }
    out.reserve(static_cast<int>(mRows.size()));
    for (const VXExploreResultRow& r : mRows)
        out.append(r.key);
    return out;
}

int32_t VXExploreResultView::indexOf(const VXExploreKey& key) const {
    QMutexLocker lock(&mLock);
    return indexOfLocked(key);
}

VXResult VXExploreResultView::itemAtCopy(int32_t index, VXExploreBaseItem** item) const {
    if (!item) return VX_LOG_EVENT(kVXErrNullObject);
    *item = nullptr;
    // keyAt takes the lock and drops it again, so the catalog is read without holding mLock. Other
    // threads can use the view meanwhile, and the row may have moved by the time the item arrives.
    const VXExploreKey key = keyAt(index);
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    return service->readCopy(key, 0, item);
}

VXExploreSortParams VXExploreResultView::sortParams() const {
    QMutexLocker lock(&mLock);
    return mParams;
}

namespace {

// The row an item sorts by, read from the item itself.
VXExploreResultRow rowOfItem(VXExploreBaseItem* item, const VXExploreSortParams& p) {
    VXExploreResultRow row;
    row.key = item->key();
    row.name = item->name();
    row.folder = item->type() == kVXExploreItemFolder;
    const VXExploreMetadata& m = item->metadata();
    switch (p.sortType()) {
    case VXExploreSortParams::kSortLabel:
        // An unlabelled item gets a null value, not an empty text, and so sorts before any label
        // when ascending.
        row.sortValue = m.label.isEmpty() ? QVariant() : QVariant(m.label);
        break;
    case VXExploreSortParams::kSortDateCreated:
        // UTC text of fixed layout sorts in time order when compared as text, which is how
        // compareValues treats it. An invalid date becomes null.
        row.sortValue = item->dateCreated().isValid()
                            ? QVariant(item->dateCreated().toUTC().toString(Qt::ISODateWithMs))
                            : QVariant();
        break;
    case VXExploreSortParams::kSortDateModified:
        row.sortValue = item->fileModified().isValid()
                            ? QVariant(item->fileModified().toUTC().toString(Qt::ISODateWithMs))
                            : QVariant();
        break;
    case VXExploreSortParams::kSortDateCaptured:
        row.sortValue = m.captureDate.isValid() ? QVariant(m.captureDate.toUTC().toString(Qt::ISODateWithMs))
                                                : QVariant();
        break;
    case VXExploreSortParams::kSortRating:
        row.sortValue = QVariant(static_cast<qlonglong>(m.rating));
        break;
    case VXExploreSortParams::kSortFileType: {
        // The extension is what follows the last dot, in lower case: "a.b.JPG" gives "jpg". A name
        // without a dot gets an empty text.
        const int dot = row.name.lastIndexOf('.');
        row.sortValue = dot < 0 ? QVariant(QString()) : QVariant(row.name.mid(dot + 1).toLower());
        break;
    }
    // File name and custom order need no value here: the first uses row.name, and in the second
    // add() puts the row at the end.
    default:
        break;
    }
    return row;
}

} // namespace

VXResult VXExploreResultView::add(VXExploreBaseItem* item, const VXExploreSortParams& params, bool* added,
                                  int32_t* displaced) {
    // The outputs get their defaults before any check, so a caller may read them even after an
    // error. Both pointers are optional.
    if (added) *added = false;
    if (displaced) *displaced = -1;
    if (!item) return VX_LOG_EVENT(kVXErrNullObject);
    QMutexLocker lock(&mLock);
    // The compact form is expanded first because a row can only be inserted into mRows.
    rowsChangedLocked();
    makeRowsLocked();
    // Rows are ordered by their names here: a search's rows get theirs now.
    readRowsLocked(params.sortType() == mParams.sortType() ? nullptr : &params);
    // Set only after the values were read, because the line above compares the new column with the
    // old one in mParams.
    mParams = params;
    VXExploreResultRow row = rowOfItem(item, params);
    bool wasThere = false;
    // The catalog's id orders equal rows; a row already here keeps its own.
    for (size_t i = 0; i < mRows.size(); ++i) {
        if (mRows[i].key == row.key) {
            wasThere = true;
            // An item already listed is taken out and put in again at the place its new data calls
            // for. It keeps its id, so ties fall as before, and its partner, which the item itself
            // does not carry. displaced reports where it stood before the removal.
            row.id = mRows[i].id;
            row.partner = mRows[i].partner;
            if (displaced) *displaced = static_cast<int32_t>(i);
            mRows.erase(mRows.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    // A row that is new to the view gets an id above all others. With ids 4, 9 and 7 it becomes
    // 10, so an ascending sort puts it after rows that are otherwise equal.
    if (row.id == 0) {
        qint64 top = 0;
        for (const VXExploreResultRow& r : mRows)
            top = std::max(top, r.id);
        row.id = top + 1;
    }
    // A custom order has no value to place the row by, so it goes to the end.
    if (params.sortType() == VXExploreSortParams::kSortCustom) {
        mRows.push_back(std::move(row));
    } else {
        // The binary search counts on mRows already being in rowLess order for params, and finds
        // the first row that belongs after the new one.
        auto at = std::upper_bound(
            mRows.begin(), mRows.end(), row,
            [&](const VXExploreResultRow& a, const VXExploreResultRow& b) { return rowLess(a, b, params); });
        mRows.insert(at, std::move(row));
    }
    if (added) *added = !wasThere;
    return kVXNoErr;
}

bool VXExploreResultView::remove(const VXExploreKey& key) {
    QMutexLocker lock(&mLock);
    rowsChangedLocked();
    makeRowsLocked();
    for (size_t i = 0; i < mRows.size(); ++i) {
        if (mRows[i].key == key) {
            mRows.erase(mRows.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    // The key may belong to the partner grouped under a row. Then only the grouping is undone and
    // the row itself stays, so the count does not change although the result is true.
    for (VXExploreResultRow& r : mRows)
        if (r.partner == key) {
            r.partner = VXExploreKey();
            return true;
        }
    return false;
}

// Replaces the key in place, both as a row's own key and as a partner, in each row that has it.
// Positions stay as they are, but the index goes by key text and so has to be dropped.
bool VXExploreResultView::rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    QMutexLocker lock(&mLock);
    rowsChangedLocked();
    makeRowsLocked();
    bool found = false;
    for (VXExploreResultRow& r : mRows) {
        if (r.key == oldKey) {
            r.key = newKey;
            found = true;
        }
        if (r.partner == oldKey) {
            r.partner = newKey;
            found = true;
        }
    }
    return found;
}

VXExploreKey VXExploreResultView::groupedJpgKeyForRawKey(const VXExploreKey& raw) const {
    QMutexLocker lock(&mLock);
    const int32_t i = indexOfLocked(raw);
    // Invalid when the raw key is not in the view; a row without a partner also ends in an invalid
    // key below.
    if (i < 0) return VXExploreKey();
    return mFromSearch ? mSearch.partners.value(i) : mRows[static_cast<size_t>(i)].partner;
}

VXExploreKey VXExploreResultView::groupedRawKeyForJpgKey(const VXExploreKey& jpg) const {
    QMutexLocker lock(&mLock);
    // Rows without a partner hold an invalid key, so an invalid argument would otherwise match the
    // first of them.
    if (!jpg.isValid()) return VXExploreKey();
    if (mFromSearch) {
        // The first row in order that has it.
        int32_t first = -1;
        for (auto it = mSearch.partners.constBegin(); it != mSearch.partners.constEnd(); ++it)
            if (it.value() == jpg && (first < 0 || it.key() < first)) first = it.key();
        return first < 0 ? VXExploreKey() : mSearch.keyAt(static_cast<size_t>(first));
    }
    for (const VXExploreResultRow& r : mRows)
        if (r.partner == jpg) return r.key;
    return VXExploreKey();
}

// Sorts in place by a column, reading from the catalog only what the rows still lack. The order of
// steps matters: the rows are expanded first, the old column is compared before mParams is
// replaced, and the values are in place before rowLess runs.
VXResult VXExploreResultView::sort(const VXExploreSortParams& params, uint32_t flags) {
    (void)flags;
    QMutexLocker lock(&mLock);
    rowsChangedLocked();
    makeRowsLocked();
    const bool custom = params.sortType() == VXExploreSortParams::kSortCustom;
    // A user order may have changed since it was read: read it again.
    const bool sameColumn = params.sortType() == mParams.sortType() && !custom;
    mParams = params;
    // Without a parent view a custom order is the rows' own.
    if (custom && !params.parentViewKey().isValid()) return kVXNoErr;
    // The rows carry the values of the column they were searched by;
    // another column needs the catalog's values, read for all rows in one
    // statement with the names when the view has none yet.
    readRowsLocked(sameColumn ? nullptr : &params);
    // rowLess is meant to leave no ties except between rows with equal ids; for those the stable
    // sort keeps the present order.
    std::stable_sort(
        mRows.begin(), mRows.end(),
        [&](const VXExploreResultRow& a, const VXExploreResultRow& b) { return rowLess(a, b, params); });
    return kVXNoErr;
}

// Replaces the content with keys in the order given and marks that order as custom. The ids run
// from 1 upwards, so the given order also decides ties in a later ascending sort. Names and values
// are unknown and get read when first needed.
void VXExploreResultView::setSortedResultList(const QList<VXExploreKey>& keys) {
    QMutexLocker lock(&mLock);
    rowsChangedLocked();
    std::vector<VXExploreResultRow> rows;
    rows.reserve(static_cast<size_t>(keys.size()));
    qint64 id = 0;
    for (const VXExploreKey& k : keys) {
        VXExploreResultRow r;
        r.key = k;
        r.id = ++id;
        rows.push_back(std::move(r));
    }
    mRows = std::move(rows);
    mSearch = VXExploreSearchRows();
    mFromSearch = false;
    mParams.setSortType(VXExploreSortParams::kSortCustom);
    mNamesRead = false;
    mValuesRead = false;
}

// Takes rows that are complete and already in order; nothing is sorted or checked here. Marking
// names and values as read means the catalog is not asked again for this column, so the caller
// must have filled both in.
void VXExploreResultView::setRows(std::vector<VXExploreResultRow> rows, const VXExploreSortParams& params) {
    QMutexLocker lock(&mLock);
    rowsChangedLocked();
    mRows = std::move(rows);
    mSearch = VXExploreSearchRows();
    mFromSearch = false;
    mParams = params;
    mNamesRead = true;
    mValuesRead = true;
}

// Keeps a search result in its compact form, which makes showing a large result cheap. The rows
// count as ordered by params, while names and values are marked unread and fetched by the first
// add or sort.
void VXExploreResultView::setRows(VXExploreSearchRows rows, const VXExploreSortParams& params) {
    QMutexLocker lock(&mLock);
    rowsChangedLocked();
    mSearch = std::move(rows);
    mFromSearch = true;
    mRows.clear();
    mParams = params;
    mNamesRead = false;
    mValuesRead = false;
}

// Fetches names, sort values or both for all rows, as far as they are missing. A given params
// forces its column to be read even if values are present; null means the current column, and only
// if its values were never read. The caller must hold mLock.
void VXExploreResultView::readRowsLocked(const VXExploreSortParams* params) {
    const bool names = !mNamesRead;
    // Rows of a search carry no sort values until they are first needed.
    const VXExploreSortParams* column = params ? params : (mValuesRead ? nullptr : &mParams);
    if (!names && !column) return;
    // Without a catalog the rows keep what they have.
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return;
    // The service fills in mRows, so a compact result has to be expanded before the call.
    makeRowsLocked();
    // The flags change only on success. After a failure the names or values still count as unread,
    // and the next add or sort tries again.
    if (service->readRowValues(&mRows, column, names) == kVXNoErr) { // logs its own failures
        mNamesRead = true;
        if (column) mValuesRead = true;
    }
}

// Returns a copy the caller may keep without the lock. A search result is expanded for the copy
// alone, and the view keeps its compact form; such rows come without names and sort values.
std::vector<VXExploreResultRow> VXExploreResultView::rows() const {
    QMutexLocker lock(&mLock);
    return mFromSearch ? rowsWithKeys(mSearch) : mRows;
}

// ---------------------------------------------------------------- filter

bool VXExploreFilter::matchAdvanced(VXExploreSearchNode* node, VXExploreBaseItem* item, bool checkScope,
                                    bool checkCriteria, IVXExploreToolsForFilter* tools) {
    return matchAdvanced(node, item, checkScope, checkCriteria, tools, nullptr);
}

bool VXExploreFilter::matchAdvanced(VXExploreSearchNode* node, VXExploreBaseItem* item, bool checkScope,
                                    bool checkCriteria, IVXExploreToolsForFilter* tools, VXResult* error) {
    (void)checkScope;
    (void)checkCriteria;
    (void)tools;
    // error separates the two meanings of false: kVXNoErr with false says the item does not match,
    // or that node or item was null, while any other code says the question could not be answered.
    if (error) *error = kVXNoErr;
    if (!node || !item) return false;
    VXExploreService* service = VXExploreService::sharedInstance();
    bool matches = false;
    // The catalog answers the match by the item's key. Without a service the result is
    // kVXErrCatalogUnavailable, which is logged and reported like any other failure.
    const VXResult err =
        service ? service->matchesSearchNode(node, item->key(), &matches) : kVXErrCatalogUnavailable;
    if (err) {
        VX_LOG_EVENT(err);
        if (error) *error = err;
        return false;
    }
    return matches;
}
