#pragma once
// The metadata blocks a metadata preset can keep: eleven one-byte flags, one
// per group of descriptive fields, as the save-preset dialog lets the user
// pick them. copyMetadataBlocks copies only the fields of the selected
// blocks of one record into a fresh one.
//
// The blocks follow the IPTC Core panels where there is one:
//   keywords         the flat and the hierarchical keywords
//   description      the description (caption)
//   rating, label, user flag   one field each
//   creator          the artists and the creator's contact (job title,
//                    address, city, state, postal code, country, phone,
//                    e-mail, website)
//   content          headline, subject code, description writer
//   image            intellectual genre, scene code, sublocation and the
//                    location's city, state, country and ISO country code
//   status           title, job identifier, instructions, credit line,
//                    source
//   copyright        copyright notice, copyright URL, usage terms
//   GPS and comments the position and the user comment

#include <cstdint>

#include "vx/framework/VXExploreItem.h"

struct VXExploreMetadataBlocks {
    enum Block : int {
        kKeywords = 0,
        kDescription,
        kRating,
        kLabel,
        kUserFlag,
        kCreator,
        kContent,
        kImage,
        kStatus,
        kCopyright,
        kGpsAndComments,
        kCount
    };
    uint8_t flags[kCount] = {};

    // Every block selected.
    static VXExploreMetadataBlocks all();
    bool has(int block) const { return block >= 0 && block < kCount && flags[block] != 0; }
    void set(int block, bool on) {
        if (block >= 0 && block < kCount) flags[block] = on ? 1 : 0;
    }
    bool any() const;
    bool operator==(const VXExploreMetadataBlocks& o) const;
};
static_assert(sizeof(VXExploreMetadataBlocks) == VXExploreMetadataBlocks::kCount,
              "one byte per metadata block");

// A record holding only the fields of the selected blocks of `from`; every
// other field keeps its empty value.
VXExploreMetadataProperties VXExploreMetadataCopyBlocks(const VXExploreMetadataProperties& from,
                                                        const VXExploreMetadataBlocks& blocks);
