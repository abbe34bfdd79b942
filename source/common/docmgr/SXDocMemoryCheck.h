#pragma once
// Whether a photo fits in memory, decided from its file's header before it
// is decoded. Opening a photo in a module costs more than its decoded
// pixels: the decode itself, the module's document (a new user edits a copy
// at 16 bits, twice the bytes of an 8-bit file), a whole-size copy while it
// is converted to the chosen colour profile (or, for a PSD without a
// composite, while its layers are merged), and the module's rendering. A
// 30000 x 30000 RGB PNG (2.7 GB of pixels) took the resize module to 9.5 GB
// resident, so the estimate counts four copies of the decoded pixels.
//
// Above kSXDocMemoryAskShare of the memory the system can still give, the
// user is asked; above the hard limit (the machine's physical memory, or for
// one copy the imaging library's byte limit, VXImageMaxBytes) the photo is
// refused and nothing is decoded.

#include <QString>

#include <cstdint>
#include <functional>

#include "vx/imageformats/VXImageFormat.h"

constexpr uint64_t kSXDocMemoryCopies = 4;
// Share, in percent, of the available memory above which the user is asked.
constexpr uint64_t kSXDocMemoryAskShare = 75;

struct SXDocMemoryEstimate {
    uint64_t imageBytes = 0;  // one decoded copy; 0 when the header could not tell
    uint64_t neededBytes = 0; // all copies opening it takes
};
SXDocMemoryEstimate SXDocEstimateMemory(const VXImageFormatImageInfo& info);

enum class SXDocMemoryDecision { kOpen, kAsk, kRefuse };
// The decision for an estimate against the memory the system can still give
// (available), its physical memory (total) and the byte limit of one image
// (imageLimit). Unknown memory (0) never refuses or asks on its own account.
SXDocMemoryDecision SXDocDecideMemory(const SXDocMemoryEstimate& estimate, uint64_t available, uint64_t total,
                                      uint64_t imageLimit);

// "10.2 GB", "850 MB": a size as the user reads it (decimal units, as file
// managers show them).
QString SXDocMemoryInWords(uint64_t bytes);

// The machine's memory: available and total bytes. Replaceable so the
// decision can be tried against other machines; an empty probe restores the
// system's (/proc/meminfo, capped by the process's address-space limit and its
// control group's memory limit).
using SXDocMemoryProbe = std::function<void(uint64_t* available, uint64_t* total)>;
void SXDocSetMemoryProbe(SXDocMemoryProbe probe);
void SXDocReadMemory(uint64_t* available, uint64_t* total);
