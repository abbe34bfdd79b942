/*
 * Copies chosen groups of metadata fields from one record to a fresh one, with a set of byte flags
 * saying which groups are wanted. Fields of a group that is not asked for stay at their defaults
 * in the result. Camera texts, capture date and orientation belong to no group, so they are left
 * out even when all() supplies the flags.
 */
#include "vx/framework/VXExploreMetadataBlocks.h"

#include <algorithm>
#include <initializer_list>

namespace {

using M = VXExploreMetadataProperties;
using TextMember = QString M::*;

// Pointers to members let each group be a plain list of fields; a new text field joins a group by
// one more entry.
void copyTexts(const M& from, M* to, std::initializer_list<TextMember> members) {
    for (TextMember member : members)
        to->*member = from.*member;
}

} // namespace

VXExploreMetadataBlocks VXExploreMetadataBlocks::all() {
    VXExploreMetadataBlocks b;
    std::fill(std::begin(b.flags), std::end(b.flags), uint8_t(1));
    return b;
}

bool VXExploreMetadataBlocks::any() const {
    return std::any_of(std::begin(flags), std::end(flags), [](uint8_t f) { return f != 0; });
}

// Compares the bytes themselves, while any() counts every non-zero byte as set, so flags should be
// stored as 0 or 1, as all() does.
bool VXExploreMetadataBlocks::operator==(const VXExploreMetadataBlocks& o) const {
    return std::equal(std::begin(flags), std::end(flags), std::begin(o.flags));
}

VXExploreMetadataProperties VXExploreMetadataCopyBlocks(const VXExploreMetadataProperties& from,
                                                        const VXExploreMetadataBlocks& blocks) {
    M to;
    // The two lists go together: keyword code reads them as a pair, the flat one holding the
    // single levels of the paths.
    if (blocks.has(VXExploreMetadataBlocks::kKeywords)) {
        to.keywords = from.keywords;
        to.hierarchicalKeywords = from.hierarchicalKeywords;
    }
    if (blocks.has(VXExploreMetadataBlocks::kDescription)) to.description = from.description;
    if (blocks.has(VXExploreMetadataBlocks::kRating)) to.rating = from.rating;
    if (blocks.has(VXExploreMetadataBlocks::kLabel)) to.label = from.label;
    if (blocks.has(VXExploreMetadataBlocks::kUserFlag)) to.userFlag = from.userFlag;
    if (blocks.has(VXExploreMetadataBlocks::kCreator)) {
        to.artists = from.artists;
        copyTexts(from, &to,
                  {&M::jobTitle, &M::contactAddress, &M::contactCity, &M::contactState, &M::contactPostalCode,
                   &M::contactCountry, &M::contactPhone, &M::contactEmail, &M::contactWebsite});
    }
    if (blocks.has(VXExploreMetadataBlocks::kContent))
        copyTexts(from, &to, {&M::headline, &M::subjectCode, &M::descriptionWriter});
    if (blocks.has(VXExploreMetadataBlocks::kImage))
        copyTexts(from, &to,
                  {&M::intellectualGenre, &M::sceneCode, &M::sublocation, &M::locationCity, &M::locationState,
                   &M::locationCountry, &M::locationISOCountryCode});
    if (blocks.has(VXExploreMetadataBlocks::kStatus))
        copyTexts(from, &to, {&M::title, &M::jobIdentifier, &M::instructions, &M::creditLine, &M::source});
    if (blocks.has(VXExploreMetadataBlocks::kCopyright))
        copyTexts(from, &to, {&M::copyright, &M::copyrightURL, &M::usageTerms});
    if (blocks.has(VXExploreMetadataBlocks::kGpsAndComments))
        copyTexts(from, &to, {&M::gps, &M::userComments});
    return to;
}
