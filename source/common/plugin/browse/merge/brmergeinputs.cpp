/*
 * Decides before a merge starts whether its photos are large enough and the computer has the
 * memory, and puts merge error codes into words for the user. Each kind of merge has a rule with
 * its title, its name as used inside a sentence, its smallest side and its bytes per pixel.
 * BRMergeCheckInputs tests the sizes first, then the memory estimate, and turns a problem into a
 * log line, a text for the caller if wanted and, unless quiet, a message box. Nothing is kept
 * between calls.
 */
#include "brmergeinputs.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <algorithm>

#include "SXDocMemoryCheck.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXResult.h"
#include "vx/rawprocessing/VXRawMergeHDR.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// Free functions have no class to give them a translation context, so the texts here share this
// fixed one; renaming it would lose their translations.
QString tr(const char* text) {
    return QCoreApplication::translate("BRMergeInputs", text);
}

} // namespace

// The rule is built at each call, so its texts follow the translator installed at that time. The
// merge's name includes its article because it is placed in sentences such as "Creating %1 needs".
BRMergeInputRule BRMergeHDRRule() {
    // Per pixel of every bracket: its decode (up to 16-bit RGB, 6 bytes),
    // its linear light and display planes in float (16), its 8-bit grey
    // for the alignment (1); per pixel of the result, once: the radiance
    // (12), the ghost map (1) and the saved 16-bit layer (6), counted here
    // on each bracket's share.
    return {tr("HDR"), tr("an HDR photo"), VXRawMergeHDR::kMinSide, 6 + 16 + 1 + 7};
}

// Ten photos of 24 million pixels count as 240 million x 21 bytes, about 5 GB.
BRMergeInputRule BRMergeFocusStackRule() {
    // Each photo's 16-bit layer (6), its mask and focus measure (3), the
    // aligned copy (6) and its share of the fused result (6).
    return {tr("Focus Stack"), tr("a focus stack"), 64, 21};
}

BRMergeInputRule BRMergePanoramaRule() {
    // Each photo's decode (6), its warped copy on the projection (8 with
    // its mask), the blender's bands of it (12) and its share of the
    // result (6).
    return {tr("Panorama"), tr("a panorama"), 64, 32};
}

// The 0 is a switch, not a cost: BRMergeEstimateMemory then counts the largest photo instead of
// the sum of all.
BRMergeInputRule BRMergeTimeLapseRule() {
    // One frame at a time is decoded and scaled to the movie: the photos'
    // bytes are not held together (counted as one photo's, below).
    return {tr("Time-Lapse"), tr("a Time-Lapse"), 16, 0};
}

QString BRMergeSizeProblem(const BRMergeInputRule& rule, const QList<BRMergeInputPhoto>& photos) {
    QStringList small;
    // A photo with a width or height of 0 or less is passed over here, so unknown sizes do not
    // block a merge. The shorter side decides: with a minimum of 64, a photo of 4000 x 60 is too
    // small.
    for (const BRMergeInputPhoto& p : photos)
        if (p.width > 0 && p.height > 0 && std::min(p.width, p.height) < rule.minSide)
            small << tr("\"%1\" (%2 x %3 pixels)").arg(p.name).arg(p.width).arg(p.height);
    if (small.isEmpty()) return {};
    const int shown = 3;
    QString list = QStringList(small.mid(0, shown)).join(tr(", "));
    // Five small photos give three names and " and 2 more", which keeps the message box short.
    if (small.size() > shown) list += tr(" and %1 more").arg(small.size() - shown);
    // The list and the verb go in with one two-text arg call, which fills both places in a single
    // pass, so a percent sign inside the list is not taken for a place marker.
    return tr("Creating %1 needs photos at least %2 x %2 pixels; %3 %4 smaller. Choose larger photos and try "
              "again.")
        .arg(rule.merge)
        .arg(rule.minSide)
        .arg(list, small.size() == 1 ? tr("is") : tr("are"));
}

BRMergeMemoryEstimate BRMergeEstimateMemory(const BRMergeInputRule& rule,
                                            const QList<BRMergeInputPhoto>& photos) {
    BRMergeMemoryEstimate e;
    double pixels = 0, largest = 0;
    for (const BRMergeInputPhoto& p : photos) {
        // Negative sides count as 0, and the product is formed in double, where large sides cannot
        // overflow an integer.
        const double n = double(std::max<int64_t>(0, p.width)) * double(std::max<int64_t>(0, p.height));
        pixels += n;
        largest = std::max(largest, n);
    }
    // A merge that holds one photo at a time (a movie) needs one decode.
    const double bytes = rule.bytesPerPixel > 0 ? pixels * rule.bytesPerPixel : largest * 6.0 * 3.0;
    // Converting a double beyond the 64-bit range is undefined, so anything near the limit of
    // about 1.84e19 becomes the largest value instead.
    e.neededBytes = bytes >= 1.8e19 ? UINT64_MAX : uint64_t(bytes);
    SXDocReadMemory(&e.available, &e.total);
    // With no known pixels there is nothing to judge, so the estimate goes back with its initial
    // decision and no text.
    if (e.neededBytes == 0) return e;
    const QString needed = SXDocMemoryInWords(e.neededBytes);
    // Needing more than the whole memory is refused outright, as closing programs could not help.
    // A total of 0 means no figure was read, and the test is skipped; the available figure below
    // is treated the same way.
    if (e.total && e.neededBytes > e.total) {
        e.decision = BRMergeMemoryDecision::kRefuse;
        e.text = tr("Creating %1 from these %2 photos needs about %3 of memory, and this computer has %4 in "
                    "all. Choose fewer or smaller photos.")
                     .arg(rule.merge)
                     .arg(photos.size())
                     .arg(needed, SXDocMemoryInWords(e.total));
    } else if (e.available && e.neededBytes / 100 * 100 > e.available / 100 * kSXDocMemoryAskShare) {
        // The share is a percentage of the available memory. Dividing by 100 before multiplying
        // keeps the product from overflowing, at the cost of rounding down by less than 100 bytes.
        e.decision = BRMergeMemoryDecision::kAsk;
        e.text = tr("Creating %1 from these %2 photos needs about %3 of memory; this computer has %4 "
                    "available. The computer may slow down, and the merge may still fail. Create it anyway?")
                     .arg(rule.merge)
                     .arg(photos.size())
                     .arg(needed, SXDocMemoryInWords(e.available));
    }
    return e;
}

// Codes with the same remedy share one text, so each message can tell the user what to do. `merge`
// is the name with its article, as in the rules.
QString BRMergeFailureText(const QString& merge, int32_t code) {
    switch (code) {
    case kVXErrNoMemory:
    case kVXErrImageTooLarge:
        return tr("There was not enough memory to create %1. Choose fewer or smaller photos, or close other "
                  "programs, and try again.")
            .arg(merge);
    case kVXErrSystemObject:
    case kVXErrNoWorker:
        return tr("The computer could not start the work needed to create %1 (too many programs or tasks are "
                  "running). Close some of them and try again.")
            .arg(merge);
    case kVXErrFileOpen:
    case kVXErrFormatCorrupt:
    case kVXErrFormatUnknown:
    case kVXErrNoWorkingFolder:
        return tr("One of the photos could not be read: it may have been moved, or it is damaged or of a "
                  "kind this program does not read. Check the photos and try again.");
    case kVXErrFileWrite:
        return tr(
            "The result could not be saved: the folder is read-only or the disk is full. Free some space "
            "or choose another folder, and try again.");
    case kVXErrOutOfSpace:
        return tr("The disk is full. Free some space and try again.");
    case kVXErrUnsupportedDepth:
    case kVXErrUnsupportedMode:
        return tr("One of the photos is of a colour mode or bit depth %1 cannot be made from. Choose RGB "
                  "photos and try again.")
            .arg(merge);
    case kVXErrInternal:
        return tr("These photos could not be combined into %1: they differ too much in size or content. "
                  "Choose photos of the same scene and size, and try again.")
            .arg(merge);
    default:
        // The code is shown because no case above explains it, which lets the user's report be
        // matched with the log.
        return tr("Something unexpected stopped the creation of %1 (code %2); the log tells more. Try again, "
                  "perhaps with fewer photos.")
            .arg(merge)
            .arg(code);
    }
}

bool BRMergeCheckInputs(QWidget* parent, const BRMergeInputRule& rule, const QList<BRMergeInputPhoto>& photos,
                        bool quiet, QString* why) {
    if (why) why->clear();
    const QString small = BRMergeSizeProblem(rule, photos);
    if (!small.isEmpty()) {
        // The text is passed as an argument to "%s", since photo names in it may contain percent
        // signs that a format would interpret.
        VXLogWithParams(kVXLogInfo, "BRMergeInputs", kVXErrBadArgument, "%s", small.toUtf8().constData());
        if (why) *why = small;
        if (!quiet) TessolMessageBox::warning(parent, rule.title, small, QMessageBox::Ok);
        return false;
    }
    const BRMergeMemoryEstimate e = BRMergeEstimateMemory(rule, photos);
    if (e.decision == BRMergeMemoryDecision::kGo) return true;
    VXLogWithParams(kVXLogInfo, "BRMergeInputs",
                    e.decision == BRMergeMemoryDecision::kRefuse ? kVXErrNoMemory : 0, "%s",
                    e.text.toUtf8().constData());
    // The text is handed over before the question is asked, so `why` is filled even when the user
    // answers Yes and the result is true.
    if (why) *why = e.text;
    if (e.decision == BRMergeMemoryDecision::kRefuse) {
        if (!quiet) TessolMessageBox::warning(parent, rule.title, e.text, QMessageBox::Ok);
        return false;
    }
    // In quiet mode nobody can be asked, so a merge that needs consent counts as declined; the
    // caller can tell from `why`.
    if (quiet) return false;
    // Only an explicit Yes starts the merge; any other result of the box counts as No.
    const bool yes =
        TessolMessageBox::question(parent, rule.title, e.text, QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No) == QMessageBox::Yes;
    VXLog("Large merge %s: %s", yes ? "started" : "not started", rule.title.toUtf8().constData());
    return yes;
}
