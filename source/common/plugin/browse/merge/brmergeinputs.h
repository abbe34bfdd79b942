#pragma once
// What every merge (HDR, focus stacking, panorama, time-lapse) asks of its
// photos before any of them is decoded, from the sizes their headers give:
// each at least the size the merge's algorithms work on (alignment
// pyramids, feature search), and all of them together within the memory
// the system can give. A merge holds several full-size copies of every
// photo at once (the decode, its working planes in floating point, the
// aligned copies, the result), so a set of large photos can need many times
// their decoded bytes; above kSXDocMemoryAskShare of the available memory
// the user is asked, above all of it the merge is refused, in words that
// say what it needs.

#include <QList>
#include <QString>

#include <cstdint>

class QWidget;

struct BRMergeInputPhoto {
    QString name;      // as the user knows it (the file name)
    int64_t width = 0; // as the header tells; 0: unknown
    int64_t height = 0;
};

struct BRMergeInputRule {
    QString title;       // the merge's boxes' title ("HDR", "Focus Stack", ...)
    QString merge;       // the merge in a sentence ("an HDR photo", "a focus stack", ...)
    int32_t minSide = 1; // the shorter side of every photo at least
    // The bytes the merge holds at once for each pixel of every photo (all
    // its copies together).
    double bytesPerPixel = 3;
};

// The per-merge rules (the minimum sizes are what their algorithms need:
// the HDR alignment's bitmaps halve a frame until 16 pixels remain, the
// focus stack's and panorama's searches need room for their pyramids and
// feature patches, a movie frame is at least a codec block).
BRMergeInputRule BRMergeHDRRule();
BRMergeInputRule BRMergeFocusStackRule();
BRMergeInputRule BRMergePanoramaRule();
BRMergeInputRule BRMergeTimeLapseRule();

// The sentence that says why these photos are too small for the merge, or
// an empty one.
QString BRMergeSizeProblem(const BRMergeInputRule& rule, const QList<BRMergeInputPhoto>& photos);

enum class BRMergeMemoryDecision { kGo, kAsk, kRefuse };
struct BRMergeMemoryEstimate {
    uint64_t neededBytes = 0;
    uint64_t available = 0, total = 0; // the system's, as SXDocReadMemory tells
    BRMergeMemoryDecision decision = BRMergeMemoryDecision::kGo;
    QString text; // the question or the refusal, empty for kGo
};
BRMergeMemoryEstimate BRMergeEstimateMemory(const BRMergeInputRule& rule,
                                            const QList<BRMergeInputPhoto>& photos);

// What a merge's failure code means to its user: what happened and what to
// do, in words (`merge` as in the rules: "an HDR photo"). Every merge's
// error box says this, never a bare code.
QString BRMergeFailureText(const QString& merge, int32_t code);

// The whole check, before any decode: a size problem or a refusal is told
// (a warning) and answers false; a question is asked through the message
// box (the dialog seam answers it in tests) and answers the user's Yes.
// `quiet` (batches): nothing is shown, *why gets the sentence, a question
// counts as a refusal.
bool BRMergeCheckInputs(QWidget* parent, const BRMergeInputRule& rule, const QList<BRMergeInputPhoto>& photos,
                        bool quiet = false, QString* why = nullptr);
