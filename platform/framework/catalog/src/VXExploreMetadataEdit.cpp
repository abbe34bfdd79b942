// Metadata edits by edit code, the record merged over a selection with its
// mixed markers, the keyword hierarchy, and the XMP sidecar a metadata edit
// writes.

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "VXExploreMetadataStore.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/imageformats/VXMetaDataIO.h"

namespace {

using M = VXExploreMetadataProperties;

using TextEdit = VXExploreMetadataTextEdit;

// The text fields by edit code.
const std::vector<TextEdit> kTextEdits = {
    {3, &M::userComments},
    {4, &M::gps},
    {6, &M::jobTitle},
    {7, &M::contactAddress},
    {8, &M::contactCity},
    {9, &M::contactState},
    {10, &M::contactPostalCode},
    {11, &M::contactCountry},
    {12, &M::contactPhone},
    {13, &M::contactEmail},
    {14, &M::contactWebsite},
    {15, &M::headline},
    {16, &M::description},
    {17, &M::subjectCode},
    {18, &M::descriptionWriter},
    {19, &M::intellectualGenre},
    {20, &M::sceneCode},
    {21, &M::sublocation},
    {22, &M::locationCity},
    {23, &M::locationState},
    {29, &M::locationCountry},
    {30, &M::locationISOCountryCode},
    {31, &M::gpsAltitude},
    {32, &M::gpsDirection},
    {33, &M::title},
    {34, &M::jobIdentifier},
    {35, &M::instructions},
    {36, &M::creditLine},
    {37, &M::source},
    {38, &M::copyright},
    {39, &M::usageTerms},
    {40, &M::copyrightURL},
};

// Every text the merge compares (the edit texts and the read-only ones).
const QList<QString M::*>& mergedTexts() {
    // Built on the first call and kept. The label has no row in the edit table, since its edit
    // code has a case of its own, so it is added by hand to be merged like the other texts.
    static const QList<QString M::*> list = [] {
        QList<QString M::*> l;
        for (const TextEdit& t : kTextEdits)
            l << t.member;
        l << &M::make << &M::model << &M::lensMake << &M::lensModel << &M::colorProfile << &M::shutterSpeed
          << &M::apertureString << &M::focalLengthString << &M::exposureBias << &M::iso << &M::flash
          << &M::exposureProgram << &M::meteringMode << &M::whiteBalance << &M::cameraSN << &M::label;
        return l;
    }();
    return list;
}

// A single text becomes a list of one entry and is not split. A variant of another type gives an
// empty list, so a keyword set with such a value clears the keywords.
QStringList listOf(const QVariant& value) {
    if (value.type() == QVariant::StringList) return value.toStringList();
    if (value.type() == QVariant::String) return QStringList{value.toString()};
    return {};
}

// Trims, drops empty entries and keeps the first of equal ones, in the given order. Case counts: "
// Sea", "sea" and "Sea " become "Sea" and "sea".
QStringList cleaned(const QStringList& list) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& s : list) {
        const QString t = s.trimmed();
        if (t.isEmpty() || seen.contains(t)) continue;
        seen.insert(t);
        out << t;
    }
    return out;
}

// Text as XML 1.0 takes it: markup characters escaped; control characters
// other than tab and line breaks (which files' texts carry now and then,
// a camera's padding or an escape sequence) and characters XML refuses
// dropped, since one of them makes the whole packet unreadable; tab and
// line breaks as references, so an attribute keeps them.
QString xmlEscaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A character beyond the 16-bit range is two units. Both are copied at once and the index
        // moves past the second, which the next test would otherwise drop as a lone surrogate.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) continue;
        switch (u) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\t':
            out += QLatin1String("&#9;");
            break;
        case u'\n':
            out += QLatin1String("&#10;");
            break;
        case u'\r':
            out += QLatin1String("&#13;");
            break;
        default:
            if (u >= 0x20) out += c;
        }
    }
    return out;
}

} // namespace

const std::vector<VXExploreMetadataTextEdit>& VXExploreMetadataTextEdits() {
    return kTextEdits;
}

// Without clean the list is stored exactly as given, for callers that have already trimmed it and
// removed duplicates.
void VXExploreMetadataProperties::setKeywords(const QStringList& list, bool clean) {
    keywords = clean ? cleaned(list) : list;
}

void VXExploreMetadataProperties::setHierarchicalKeywords(const QStringList& list, bool clean) {
    QStringList in = list;
    // Condensing comes before cleaned() so that two spellings of one path meet as equals: "A | B"
    // and "A|B" both become "A|B" and one is kept. An entry of bars alone condenses to nothing and
    // is dropped.
    if (clean) {
        in.clear();
        for (const QString& k : list)
            in << VXExploreHierarchicalKeywordsModel::condenseHierarchicalKeyword(k);
        in = cleaned(in);
    }
    hierarchicalKeywords = in;
}

void VXExploreMetadataProperties::setArtists(const QStringList& list, bool clean) {
    artists = clean ? cleaned(list) : list;
}

// Brings a path to its one stored spelling, which the other methods compare by: " Places || Rome "
// becomes "Places|Rome". White space inside a level, as in "New York", is kept. A text without any
// level gives an empty string.
QString VXExploreHierarchicalKeywordsModel::condenseHierarchicalKeyword(const QString& keyword) {
    // Most keywords are stored condensed: no white space beside a "|" or at
    // the ends, no empty level. Those are returned as they are.
    const int n = int(keyword.size());
    // This pass only tests and allocates nothing. The first misplaced bar or blank ends it and
    // sends the keyword to the split below; an empty text goes there too.
    bool condensed = n > 0;
    for (int i = 0; i < n && condensed; ++i) {
        const QChar c = keyword[i];
        if (c == QChar('|'))
            condensed = i > 0 && i + 1 < n && keyword[i + 1] != QChar('|') && !keyword[i + 1].isSpace() &&
                        !keyword[i - 1].isSpace();
        else if (c.isSpace())
            condensed = i > 0 && i + 1 < n;
    }
    if (condensed) return keyword;
    QStringList levels;
    for (const QString& level : keyword.split(QChar('|'))) {
        const QString t = level.trimmed();
        if (!t.isEmpty()) levels << t;
    }
    return levels.join(QChar('|'));
}

// The last level of the path: "Places|Rome" gives "Rome". Without a bar lastIndexOf() returns -1,
// so the cut starts at 0 and the whole keyword comes back.
QString VXExploreHierarchicalKeywordsModel::leaf(const QString& keyword) {
    const QString c = condenseHierarchicalKeyword(keyword);
    return c.mid(c.lastIndexOf(QChar('|')) + 1);
}

QString VXExploreHierarchicalKeywordsModel::formatHierarchicalKeyword(const QString& keyword) {
    return condenseHierarchicalKeyword(keyword).split(QChar('|')).join(QStringLiteral(" > "));
}

// Matches any level of a path, not just its last, and respects case. A wanted text that holds a
// bar matches nothing, because the levels it is compared with have none.
bool VXExploreHierarchicalKeywordsModel::keywordInHierarchicalList(const QString& keyword,
                                                                   const QStringList& hierarchicalKeywords) {
    const QString wanted = keyword.trimmed();
    if (wanted.isEmpty()) return false;
    for (const QString& k : hierarchicalKeywords)
        if (condenseHierarchicalKeyword(k).split(QChar('|')).contains(wanted)) return true;
    return false;
}

VXExploreHierarchicalKeywordsModel::VXExploreHierarchicalKeywordsModel(VXExploreService* service,
                                                                       const QStringList& paths)
    : mService(service), mPaths(paths) {}

VXResult VXExploreHierarchicalKeywordsModel::add(const QString& path, bool notify) {
    const QString c = condenseHierarchicalKeyword(path);
    if (!mService) return kVXErrCatalogUnavailable;
    // The service goes first: if it refuses the keyword, the list held here stays as it was.
    if (VXResult err = mService->addKeyword(c, notify)) return err;
    // The index may be out of date after a removal, so it is brought up to date before mWhole is
    // asked.
    buildIndex();
    // mWhole holds the listed paths alone, not their ancestors. With just "Places|Rome" listed,
    // adding "Places" therefore still appends it as an entry of its own.
    if (!mWhole.contains(c)) {
        mPaths.append(c);
        indexPath(c);
    }
    return kVXNoErr;
}

VXResult VXExploreHierarchicalKeywordsModel::remove(const QString& path) {
    const QString c = condenseHierarchicalKeyword(path);
    if (!mService) return kVXErrCatalogUnavailable;
    if (VXResult err = mService->removeKeyword(c, true)) return err;
    // Only entries equal to the path leave this list; longer paths below it stay.
    mPaths.removeAll(c);
    // An ancestor may have been held by this path alone: made again at the
    // next lookup.
    mIndexed = false;
    return kVXNoErr;
}

// Adds a path and all its ancestors to the lookup sets. It is const because lookups fill the index
// on demand.
void VXExploreHierarchicalKeywordsModel::indexPath(const QString& path) const {
    mWhole.insert(path);
    // For "A|B|C" the bars are found at 1 and 3, giving the heads "A" and "A|B"; the search then
    // returns -1, which takes the whole path as the last head and ends the loop. Searching from 1
    // relies on a path that does not begin with a bar.
    for (int end = 0; end >= 0;) {
        end = path.indexOf(QChar('|'), end + 1);
        const QString head = end < 0 ? path : path.left(end);
        mHeads.insert(head);
        // The first spelling met in the list's order.
        const QString folded = head.toCaseFolded();
        if (!mFoldedHeads.contains(folded)) mFoldedHeads.insert(folded, head);
    }
}

void VXExploreHierarchicalKeywordsModel::buildIndex() const {
    // Every lookup calls this first, and it costs nothing while the index is current. All three
    // sets are emptied before a rebuild, or the ancestors of a removed path would linger.
    if (mIndexed) return;
    mWhole.clear();
    mHeads.clear();
    mFoldedHeads.clear();
    for (const QString& entry : mPaths)
        indexPath(entry);
    mIndexed = true;
}

// Tells whether the list holds the keyword as an entry or as an ancestor of one, and gives the
// list's spelling. With "Places|Rome" listed, "places | rome" gives "Places|Rome" and "places"
// gives "Places". When nothing matches, form still receives the condensed keyword; it may be null.
bool VXExploreHierarchicalKeywordsModel::normalizeKeywordToMKL(const QString& keyword, QString* form) const {
    const QString wanted = condenseHierarchicalKeyword(keyword);
    if (form) *form = wanted;
    if (wanted.isEmpty()) return false;
    buildIndex();
    // The exact spelling wins over one in another case.
    if (mHeads.contains(wanted)) return true;
    const auto it = mFoldedHeads.constFind(wanted.toCaseFolded());
    if (it == mFoldedHeads.constEnd()) return false;
    if (form) *form = it.value();
    return true;
}

bool VXExploreHierarchicalKeywordsModel::isHierarchicalKeyword(const QString& path) {
    return condenseHierarchicalKeyword(path).contains(QChar('|'));
}

// Separates a photo's two keyword lists into whole paths and plain words. Paths "Places|Rome" with
// the flat list "Places", "Rome", "Sunset" give that one path and the plain word "Sunset", since
// the other two are merely its levels. Duplicates are dropped, and either output may be null.
void VXExploreHierarchicalKeywordsModel::splitPhotoKeywords(const QStringList& flat,
                                                            const QStringList& hierarchical,
                                                            QStringList* paths, QStringList* plain) {
    QStringList p, f;
    // levels holds the parts of the hierarchical list's paths and makes equal flat words
    // disappear. heldLevels holds the parts of paths found in the flat list itself and makes equal
    // words into paths.
    QSet<QString> seenPaths, levels, heldLevels, seenPlain;
    auto addPath = [&](const QString& keyword, QSet<QString>* levelsOf) {
        const QString c = condenseHierarchicalKeyword(keyword);
        if (c.isEmpty() || seenPaths.contains(c)) return;
        seenPaths.insert(c);
        p << c;
        for (const QString& level : c.split(QChar('|')))
            levelsOf->insert(level);
    };
    for (const QString& k : hierarchical)
        addPath(k, &levels);
    // Whole paths are taken before single words, wherever they stand, so that heldLevels is
    // complete when the last loop asks it. The flat list "Rome", "Places|Rome" thus yields the
    // paths "Places|Rome" and "Rome".
    for (const QString& k : flat)
        if (k.contains(QChar('|'))) addPath(k, &heldLevels);
    for (const QString& k : flat) {
        if (k.contains(QChar('|'))) continue;
        const QString t = k.trimmed();
        if (t.isEmpty() || levels.contains(t) || seenPlain.contains(t)) continue;
        seenPlain.insert(t);
        // A flat list that holds whole paths lists each keyword as given:
        // a word beside them that is one of their levels is a keyword of
        // its own, kept as a path so that it stays one.
        if (heldLevels.contains(t))
            addPath(t, &levels);
        else
            f << t;
    }
    if (paths) *paths = p;
    if (plain) *plain = f;
}

// Makes the flat list that other programs read: every level of every path, then the plain words,
// each once. When an order is given, it only arranges the result and adds nothing to it.
QStringList VXExploreHierarchicalKeywordsModel::flatKeywords(const QStringList& paths,
                                                             const QStringList& plain,
                                                             const QStringList& order) {
    QStringList made;
    QSet<QString> held;
    auto add = [&](const QString& keyword) {
        // The cap is applied while collecting, before any reordering, so once the paths have
        // filled the list the plain words are what falls away.
        if (keyword.isEmpty() || held.contains(keyword) || made.size() >= kVXExploreMaxKeywords) return;
        held.insert(keyword);
        made << keyword;
    };
    for (const QString& path : paths)
        for (const QString& level : condenseHierarchicalKeyword(path).split(QChar('|'), Qt::SkipEmptyParts))
            add(level);
    for (const QString& k : plain)
        add(k.trimmed());
    if (order.isEmpty()) return made;
    // The keywords the list had keep their places (a whole path gives its
    // levels where it stood); new ones follow.
    QStringList out;
    // The path "Places|Rome" and the plain word "Sunset", with the old order "Sunset", "Rome",
    // give "Sunset", "Rome", "Places". An old word that is no longer held is passed over, which is
    // how removed keywords leave the list.
    QSet<QString> placed;
    for (const QString& k : order)
        for (const QString& level : condenseHierarchicalKeyword(k).split(QChar('|'), Qt::SkipEmptyParts))
            if (held.contains(level) && !placed.contains(level)) {
                placed.insert(level);
                out << level;
            }
    for (const QString& k : std::as_const(made))
        if (!placed.contains(k)) out << k;
    return out;
}

// The keywords as the master keyword list sees them, paths before plain words, without the single
// levels that flat lists repeat.
QStringList VXExploreHierarchicalKeywordsModel::photoKeywords(const QStringList& flat,
                                                              const QStringList& hierarchical) {
    QStringList paths, plain;
    splitPhotoKeywords(flat, hierarchical, &paths, &plain);
    return paths + plain;
}

// Brings both lists of a record into step and reports whether anything changed. A record whose
// only keyword is the flat entry "Places|Rome" ends with that path in the hierarchical list and
// "Places", "Rome" in the flat one.
bool VXExploreMetadataNormalizeKeywords(VXExploreMetadata* m) {
    if (!m || (m->keywords.isEmpty() && m->hierarchicalKeywords.isEmpty())) return false;
    using H = VXExploreHierarchicalKeywordsModel;
    QStringList paths, plain;
    H::splitPhotoKeywords(m->keywords, m->hierarchicalKeywords, &paths, &plain);
    // Cut before the flat list is made, so that list draws its levels from the kept paths alone.
    if (paths.size() > kVXExploreMaxKeywords) paths.erase(paths.begin() + kVXExploreMaxKeywords, paths.end());
    QStringList flat = H::flatKeywords(paths, plain, m->keywords);
    const bool changed = paths != m->hierarchicalKeywords || flat != m->keywords;
    if (changed) {
        m->hierarchicalKeywords = paths;
        m->keywords = flat;
    }
    return changed;
}

// Lists every path with all its ancestors, each once: "Places|Italy|Rome" adds "Places",
// "Places|Italy" and the path itself. The result is sorted without regard to case, so the order of
// the input is lost.
QStringList VXExploreHierarchicalKeywordsModel::expand(const QStringList& keywords) {
    QSet<QString> seen;
    QStringList out;
    for (const QString& k : keywords) {
        const QStringList levels = condenseHierarchicalKeyword(k).split(QChar('|'), Qt::SkipEmptyParts);
        for (int i = 1; i <= levels.size(); ++i) {
            const QString path = QStringList(levels.mid(0, i)).join(QChar('|'));
            if (!seen.contains(path)) {
                seen.insert(path);
                out << path;
            }
        }
    }
    out.sort(Qt::CaseInsensitive);
    return out;
}

// Applies one edit to a record and returns whether the code was known. A null record, a code out
// of range or one with neither a case nor a table row returns false and changes nothing.
bool VXExploreMetadataApplyEdit(int32_t code, const QVariant& value, VXExploreMetadataProperties* m) {
    if (!m || code < 0 || code > kVXMetadataEditLast) return false;
    switch (code) {
    case kVXMetadataEditKeywordsAdd:
    case kVXMetadataEditKeywordsSet:
    case kVXMetadataEditKeywordsRemove: {
        // The stored keywords are the paths; the flat list files carry holds
        // their single levels and the plain keywords of other programs (a
        // set drops those). Flat entries holding a whole path, as lists
        // written before have them, count as paths.
        using H = VXExploreHierarchicalKeywordsModel;
        QStringList paths, plain;
        if (code != kVXMetadataEditKeywordsSet)
            H::splitPhotoKeywords(m->keywords, m->hierarchicalKeywords, &paths, &plain);
        if (code == kVXMetadataEditKeywordsRemove) {
            QSet<QString> gone;
            // Matching is by the whole condensed entry: removing "Places" leaves "Places|Rome" in
            // place.
            for (const QString& k : listOf(value))
                gone.insert(H::condenseHierarchicalKeyword(k));
            auto drop = [&gone](QStringList* list) {
                list->erase(std::remove_if(list->begin(), list->end(),
                                           [&gone](const QString& k) { return gone.contains(k); }),
                            list->end());
            };
            drop(&paths);
            drop(&plain);
            m->setHierarchicalKeywords(paths, false);
        } else {
            // The existing paths come first, so they keep their order and a repeated keyword is
            // dropped from the new ones. For a set, paths is still empty here and the given list
            // replaces everything.
            m->setHierarchicalKeywords(paths + listOf(value), true);
        }
        // This must follow the path update, since the flat words are derived from the paths just
        // stored, while m->keywords still supplies the old order. Removing "Places|Rome" beside
        // "Places|Oslo" takes out "Rome" but keeps "Places", which the other path still holds.
        m->setKeywords(H::flatKeywords(m->hierarchicalKeywords, plain, m->keywords), false);
        return true;
    }
    case kVXMetadataEditArtists:
        // The artists arrive as one text: "A, B" is split at the comma and trimmed into two
        // entries.
        m->setArtists(value.toString().split(QChar(','), Qt::SkipEmptyParts), true);
        return true;
    case kVXMetadataEditRating:
        // A value that is not a number converts to 0, which the XMP packet leaves out as no
        // rating.
        m->setRating(value.toInt());
        return true;
    case kVXMetadataEditLabel:
        if (value.toString().isEmpty())
            m->setLabelToNull();
        else
            m->setLabel(value.toString());
        return true;
    case kVXMetadataEditUserFlag:
        m->setUserFlag(value.toInt());
        return true;
    case kVXMetadataEditCaptureDate:
    case kVXMetadataEditCaptureDate2:
        m->setCaptureDate(value.toDateTime());
        return true;
    case kVXMetadataEditTemplate:
        m->setMetadataTemplateGUID(value.toString().toStdString());
        return true;
    default:
        break;
    }
    // The remaining codes are plain texts, looked up in the table and stored through the member
    // pointer, so a new text field needs a row there and no case here.
    for (const TextEdit& t : kTextEdits) {
        if (t.code == code) {
            m->*t.member = value.toString();
            return true;
        }
    }
    return false;
}

// The counterpart of VXExploreMetadataApplyEdit() for reading. All three keyword codes give the
// stored paths, not the flat list, and an unknown code gives an invalid variant.
QVariant VXExploreMetadataEditValue(int32_t code, const VXExploreMetadataProperties& m) {
    switch (code) {
    case kVXMetadataEditKeywordsAdd:
    case kVXMetadataEditKeywordsRemove:
    case kVXMetadataEditKeywordsSet:
        return m.hierarchicalKeywords;
    case kVXMetadataEditArtists:
        return m.artists;
    case kVXMetadataEditRating:
        return m.rating;
    case kVXMetadataEditLabel:
        return m.label;
    case kVXMetadataEditUserFlag:
        return m.userFlag;
    case kVXMetadataEditCaptureDate:
    case kVXMetadataEditCaptureDate2:
        return m.captureDate;
    case kVXMetadataEditTemplate:
        return QString::fromStdString(m.metadataTemplateGUID);
    default:
        break;
    }
    for (const TextEdit& t : kTextEdits)
        if (t.code == code) return m.*t.member;
    return QVariant();
}

void VXExploreMetadataMergeInto(VXExploreMetadataProperties* into, const VXExploreMetadataProperties& r) {
    // The target must not be null and must already hold a record, since its values are what the
    // next record is compared with.
    M& out = *into;
    static const QString mixed = QString::fromLatin1(M::kMixed);
    for (QString M::*member : mergedTexts())
        if (out.*member != r.*member) out.*member = mixed;
    // A marker stays once set, because later values differ from it and set it again: ratings 3, 5,
    // 3 become mixed at the second record and remain so at the third.
    auto number = [](int32_t* to, int32_t other) {
        if (*to != other) *to = M::kMixedNumber;
    };
    number(&out.rating, r.rating);
    number(&out.userFlag, r.userFlag);
    number(&out.orientation, r.orientation);
    number(&out.cameraOrientation, r.cameraOrientation);
    number(&out.colorProfileEnum, r.colorProfileEnum);
    // Width and height are one fact: if either differs, both become -1, so a size is never put
    // together from two photos.
    if (out.width != r.width || out.height != r.height) out.width = out.height = -1;
    if (out.captureDate != r.captureDate) out.captureDate = M::mixedDate();
    if (out.changedDate != r.changedDate) out.changedDate = M::mixedDate();
    if (out.focusDistanceMetres != r.focusDistanceMetres) out.focusDistanceMetres = -1;
    if (out.artists != r.artists) out.artists = QStringList{mixed};
    if (out.metadataTemplateGUID != r.metadataTemplateGUID) out.metadataTemplateGUID = M::kMixed;
    // Keywords: those every photo has, in the first photo's order. Lists
    // that lose nothing are left as they are.
    auto common = [](QStringList* list, const QStringList& other) {
        // Equal lists return before a set is built. Otherwise "Sea", "Boat", "Sun" merged with
        // "Sun", "Sea" leaves "Sea", "Sun"; keywords get no mixed marker.
        if (*list == other) return;
        // A set of the other list: linear, whatever the lists' lengths.
        const QSet<QString> theirs(other.begin(), other.end());
        QStringList kept;
        for (const QString& k : qAsConst(*list))
            if (theirs.contains(k)) kept << k;
        if (kept.size() != list->size()) *list = kept;
    };
    common(&out.keywords, r.keywords);
    common(&out.hierarchicalKeywords, r.hierarchicalKeywords);
}

VXExploreMetadataProperties VXExploreMetadataMerge(const QList<VXExploreMetadataProperties>& records) {
    if (records.isEmpty()) return VXExploreMetadataProperties();
    // The first record is the starting point. Merging it into a default record instead would mark
    // each field it fills as mixed.
    VXExploreMetadataProperties out = records.first();
    for (int i = 1; i < records.size(); ++i)
        VXExploreMetadataMergeInto(&out, records[i]);
    return out;
}

VXResult VXExploreService::mergedMetadata(const QList<VXExploreKey>& keys,
                                          VXExploreMetadataProperties* merged) {
    if (!merged) return VX_LOG_EVENT(kVXErrNullObject);
    *merged = VXExploreMetadataProperties();
    // Each record is merged as it is read: a large selection is never held
    // as a list of records.
    VXExploreMetadataProperties out;
    // The first record is swapped in whole, for it has nothing to be compared with yet. If no
    // record is read, the result is a default one, and after an error the caller's record also
    // stays at its defaults.
    bool first = true;
    if (VXResult err = readMetadataRows(keys, [&](VXExploreMetadataProperties& r) {
            if (first)
                std::swap(out, r);
            else
                VXExploreMetadataMergeInto(&out, r);
            first = false;
        }))
        return err;
    *merged = std::move(out);
    return kVXNoErr;
}

// ---------------------------------------------------------------- sidecar

namespace {

// The XMP packet of the record: one rdf:Description with the properties
// the catalog reads back from sidecars.
std::string xmpPacket(const M& m) {
    // props collects attributes for the start tag of rdf:Description, and elements collects what
    // goes inside it; they are joined only at the end.
    QString props;
    QString elements;
    // An empty value writes nothing at all. The sidecar merge depends on this: a cleared field is
    // one that the previous packet has and the new one lacks.
    auto attr = [&](const char* name, const QString& value) {
        if (!value.isEmpty()) props += QString("\n   %1=\"%2\"").arg(name, xmlEscaped(value));
    };
    auto alt = [&](const char* name, const QString& value) {
        if (value.isEmpty()) return;
        // Name and value go in by a single arg() call, so a "%1" in the user's text is not taken
        // for a place marker.
        elements += QString("\n   <%1><rdf:Alt><rdf:li xml:lang=\"x-default\">%2</rdf:li></rdf:Alt></%1>")
                        .arg(name, xmlEscaped(value));
    };
    // The kind is the RDF container: "Seq" where order matters, as for creators, and "Bag" where
    // it does not.
    auto bag = [&](const char* name, const char* kind, const QStringList& values) {
        if (values.isEmpty()) return;
        QString items;
        for (const QString& v : values)
            items += "<rdf:li>" + xmlEscaped(v) + "</rdf:li>";
        elements += QString("\n   <%1><rdf:%2>%3</rdf:%2></%1>").arg(name, kind, items);
    };
    if (m.rating != 0) attr("xmp:Rating", QString::number(m.rating));
    attr("xmp:Label", m.label);
    // Only these two states are written; any other flag value leaves the property out.
    if (m.userFlag == kVXMetaDataUserFlagLiked) attr("xmpDM:good", "True");
    if (m.userFlag == kVXMetaDataUserFlagDisliked) attr("xmpDM:good", "False");
    // A capture time without a zone (a camera's clock) stays local time
    // without one, as XMP allows; a time of a known zone keeps it.
    if (m.captureDate.isValid())
        attr("photoshop:DateCreated", m.captureDate.timeSpec() == Qt::LocalTime
                                          ? m.captureDate.toString(Qt::ISODate)
                                          : m.captureDate.toUTC().toString(Qt::ISODate));
    attr("photoshop:Headline", m.headline);
    attr("photoshop:City", m.locationCity);
    attr("photoshop:State", m.locationState);
    attr("photoshop:Country", m.locationCountry);
    attr("photoshop:Credit", m.creditLine);
    attr("photoshop:Source", m.source);
    attr("photoshop:Instructions", m.instructions);
    attr("photoshop:AuthorsPosition", m.jobTitle);
    attr("photoshop:CaptionWriter", m.descriptionWriter);
    attr("photoshop:TransmissionReference", m.jobIdentifier);
    attr("Iptc4xmpCore:Location", m.sublocation);
    attr("Iptc4xmpCore:CountryCode", m.locationISOCountryCode);
    attr("Iptc4xmpCore:IntellectualGenre", m.intellectualGenre);
    attr("xmpRights:WebStatement", m.copyrightURL);
    alt("dc:title", m.title);
    alt("dc:description", m.description);
    alt("dc:rights", m.copyright);
    alt("xmpRights:UsageTerms", m.usageTerms);
    alt("exif:UserComment", m.userComments);
    bag("dc:creator", "Seq", m.artists);
    // Programs that know no paths read the single levels from dc:subject.
    QStringList paths, plain;
    // The record's flat list may itself hold whole paths, so both lists are sorted out first. A
    // lone flat entry "Places|Rome" is then written as "Places" and "Rome" in dc:subject and as
    // the path in lr:hierarchicalSubject.
    VXExploreHierarchicalKeywordsModel::splitPhotoKeywords(m.keywords, m.hierarchicalKeywords, &paths,
                                                           &plain);
    bag("dc:subject", "Bag", VXExploreHierarchicalKeywordsModel::flatKeywords(paths, plain, m.keywords));
    bag("lr:hierarchicalSubject", "Bag", paths);
    // The codes are kept as one text with ", " between them and written as separate items, so "A1,
    // B2" gives two.
    bag("Iptc4xmpCore:SubjectCode", "Bag", m.subjectCode.split(", ", Qt::SkipEmptyParts));
    bag("Iptc4xmpCore:Scene", "Bag", m.sceneCode.split(", ", Qt::SkipEmptyParts));
    // The contact fields are attributes of a single element, which is written only if at least one
    // of them has a value.
    QString contact;
    auto ci = [&](const char* name, const QString& value) {
        if (!value.isEmpty()) contact += QString(" Iptc4xmpCore:%1=\"%2\"").arg(name, xmlEscaped(value));
    };
    ci("CiAdrExtadr", m.contactAddress);
    ci("CiAdrCity", m.contactCity);
    ci("CiAdrRegion", m.contactState);
    ci("CiAdrPcode", m.contactPostalCode);
    ci("CiAdrCtry", m.contactCountry);
    ci("CiTelWork", m.contactPhone);
    ci("CiEmailWork", m.contactEmail);
    ci("CiUrlWork", m.contactWebsite);
    if (!contact.isEmpty()) elements += "\n   <Iptc4xmpCore:CreatorContactInfo" + contact + "/>";
    // Every prefix used above is declared here; a property with a new prefix needs its own xmlns
    // entry, or an XML parser refuses the packet. The bytes in the begin attribute are the UTF-8
    // byte order mark, by which XMP readers recognise the encoding.
    const QString packet = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                           "  <rdf:Description rdf:about=\"\"\n"
                           "   xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                           "   xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                           "   xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
                           "   xmlns:Iptc4xmpCore=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\"\n"
                           "   xmlns:xmpRights=\"http://ns.adobe.com/xap/1.0/rights/\"\n"
                           "   xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\"\n"
                           "   xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
                           "   xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\"" +
                           props + ">" + elements +
                           "\n  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return packet.toStdString();
}

} // namespace

std::string VXExploreMetadataCreateXMPPacket(const VXExploreMetadataProperties& properties) {
    return xmpPacket(properties);
}

VXResult VXExploreMetadataWriteSidecar(const std::string& imagePath,
                                       const VXExploreMetadataProperties& properties,
                                       const VXExploreMetadataProperties* previous) {
    if (imagePath.empty()) return VX_LOG_EVENT(kVXErrBadArgument);
    const std::string sidecar = VXMetaDataSidecarPathForImage(imagePath);
    // The sidecar's path serves as both target and base, so a file already there is merged with
    // the new values before it is replaced.
    return VXExploreMetadataWriteSidecarFile(sidecar, sidecar, properties, previous);
}

// Produces the sidecar's bytes without writing a file. The base file is only read, and an empty
// base path is treated like a file that cannot be opened, which starts a fresh sidecar.
VXResult VXExploreMetadataSidecarPacket(const std::string& basePath,
                                        const VXExploreMetadataProperties& properties,
                                        const VXExploreMetadataProperties* previous, std::string* sidecar) {
    if (!sidecar) return VX_LOG_EVENT(kVXErrBadArgument);
    const std::string packet = xmpPacket(properties);
    VXMetaDataOwner metadata;
    // A sidecar already there keeps what the catalog does not hold; the
    // catalog's values replace its own, and a field the catalog held before
    // and holds no more (a rating cleared, a title emptied) leaves it.
    const VXResult read =
        basePath.empty() ? kVXErrFileOpen : VXMetaDataReadXMPSidecarFile(basePath, metadata.out());
    if (read == kVXNoErr) {
        std::string merged;
        // With a previous record the merge can tell a cleared field from one the catalog never
        // held. A rating that went from 4 to 0 is in the old packet and missing from the new one;
        // without a previous record an empty text is passed instead.
        if (VXResult err = VXMetaDataMergeXMP(packet, metadata.get(), &merged,
                                              previous ? xmpPacket(*previous) : std::string()))
            return err;
        VXMetaDataSetRawXMP(metadata.get(), merged);
    } else if (read == kVXErrFileOpen) {
        if (VXResult err = VXMetaDataCreate(metadata.out())) return VX_LOG_EVENT(err);
        VXMetaDataSetRawXMP(metadata.get(), packet);
    } else {
        // A sidecar that does not parse is not replaced by a partial one.
        return read;
    }
    // The sidecar keeps the photo's turn (a photo rotated in the catalog
    // shows turned wherever its sidecar is read); the packet leaves the
    // orientation out, as files written from it carry their own pixels'.
    if (properties.orientation >= 1 && properties.orientation <= 8)
        VXMetaDataSetOrientation(metadata.get(), properties.orientation);
    // Serialised last, so that it takes in the orientation as well as the XMP set above. An
    // orientation outside 1 to 8, such as 0, skips that step.
    return VXMetaDataXMPSidecarPacket(metadata.get(), sidecar);
}

// Base and target are separate, so a sidecar can be built from one file and stored as another. The
// packet is complete before the target is written, so a base that does not parse or a failed merge
// leaves the target untouched.
VXResult VXExploreMetadataWriteSidecarFile(const std::string& sidecarPath, const std::string& basePath,
                                           const VXExploreMetadataProperties& properties,
                                           const VXExploreMetadataProperties* previous) {
    if (sidecarPath.empty()) return VX_LOG_EVENT(kVXErrBadArgument);
    std::string sidecar;
    if (VXResult err = VXExploreMetadataSidecarPacket(basePath, properties, previous, &sidecar)) return err;
    return VXMetaDataWriteXMPSidecarPacket(sidecar, sidecarPath);
}

// The update of a metadata edit: the catalog first, then the sidecar.
VXResult VXExploreService::updateWithSidecar(VXExploreBaseItem* item, uint32_t fieldMask,
                                             const QString& context, bool* catalogWritten) {
    // The sidecar bit is handled by this method and kept from update(). The properties bit is
    // always added, so the catalog stores the same metadata that goes into the sidecar.
    const uint32_t mask =
        (fieldMask & ~static_cast<uint32_t>(kVXExploreWriteSidecar)) | kVXExploreWriteProperties;
    // The record as stored before: what this update clears goes from the
    // sidecar too.
    std::optional<VXExploreMetadataProperties> before;
    {
        VXExploreBaseItem* stored = nullptr;
        // This has to come before update(), after which the stored record already has the new
        // values. If the read fails, before stays empty and the sidecar is merged without a
        // previous record.
        if (readCopy(item->key(), 0, &stored) == kVXNoErr && stored) {
            if (stored->hasMetadata()) {
                // The lock lives in this inner block so that it is released before Release() may
                // destroy the item.
                VXExploreItemLocker lock(stored);
                before = stored->metadata();
            }
            stored->Release();
        }
    }
    // If the catalog refuses the edit, the sidecar is not touched. An error from a later step is
    // returned although the catalog already holds the edit.
    if (VXResult err = update(item, mask, context, catalogWritten)) return err;
    // Versions and albums have no file of their own: their edits live in the
    // catalog only.
    if (item->path().isEmpty() || item->type() == kVXExploreItemFolder) return kVXNoErr;
    VXExploreMetadataProperties m;
    {
        // The metadata is copied under the lock and the file is written from the copy, so the item
        // is not locked during disk work.
        VXExploreItemLocker lock(item);
        m = item->metadata();
    }
    const std::string image = item->path().toString().toStdString();
    if (VXResult err = VXExploreMetadataWriteSidecar(image, m, before ? &*before : nullptr)) return err;
    // The catalog is in step with what it wrote: the sidecar's new time is
    // not a change from outside (see checkSidecarConflict).
    const QString sidecar = QString::fromStdString(VXMetaDataSidecarPathForImage(image));
    // The time is read from the file after the write, as an earlier reading would be the old one.
    // The result of this step becomes the result of the whole update.
    return fastForwardMetafiles(VXQtPath(sidecar), QFileInfo(sidecar).lastModified());
}
