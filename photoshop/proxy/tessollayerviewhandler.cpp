/*
 * Sorts the host's layers into those above and those below the target and, on two hosts, reduces a
 * side to one merged copy. run() drives it: collectLayers() lists the layers top down,
 * splitAroundTarget() fills the two sides, and mergeSide() duplicates, merges and moves one side
 * at a time. New layers are told from the user's own by comparing layer IDs with a list taken
 * beforehand, so the order of these steps matters. The destructor relies on ownsMerged and
 * targetLayerID to undo the work, also after a run that failed halfway.
 */
#include "tessollayerviewhandler.h"

#include <algorithm>

#include "ps_host_context.h"
#include "ps_proxy_host.h"
#include "vx/core/VXLog.h"

namespace mxps {

namespace {

constexpr const char* kLayerViewSource = "shared/common/tessollayerviewhandler";
constexpr const char* kAboveMarker = "--vx-layer_above--";
constexpr const char* kBelowMarker = "--vx-layer_below--";
// Photoshop names the hidden divider that closes a layer group this way; readLayers() takes a
// section boundary with another name for a group's start.
constexpr const char* kGroupEndName = "</Layer group>";

VXResult logged(VXResult err, int line) {
    if (err) VXLogError("VXImaging", err, kLayerViewSource, line);
    return err;
}

bool knownID(const std::vector<TessolLayerViewHandler::LayerEntry>& known, int32_t id) {
    return std::any_of(known.begin(), known.end(), [id](const auto& e) { return e.layerID == id; });
}

// The layers of host index 1 and up, top down; `skip` leaves out entries
// already known (an empty list skips nothing).
VXResult readLayers(const std::vector<TessolLayerViewHandler::LayerEntry>* skip,
                    std::vector<TessolLayerViewHandler::LayerEntry>& out, int32_t targetID,
                    int32_t* targetIndex, int32_t* targetLayerID, const int lines[5]) {
    int32_t count = 0;
    if (VXResult err = PSGetLayerCount(count)) return logged(err, lines[0]);
    for (int32_t index = 1; index <= count; ++index) {
        TessolLayerViewHandler::LayerEntry e;
        if (VXResult err = PSGetLayerIDAtIndex(index, e.layerID)) return logged(err, lines[1]);
        if (VXResult err = PSIsLayerVisible(e.visible, e.layerID)) return logged(err, lines[2]);
        if (VXResult err = PSIsLayerSectionBoundary(e.sectionBoundary, e.layerID))
            return logged(err, lines[3]);
        if (VXResult err = PSGetLayerName(e.name, e.layerID)) return logged(err, lines[4]);
        e.kind = e.sectionBoundary ? (e.name == kGroupEndName ? TessolLayerViewHandler::kKindGroupEnd
                                                              : TessolLayerViewHandler::kKindGroupStart)
                                   : TessolLayerViewHandler::kKindLayer;
        // Filtering by ID is what finds freshly made copies: with known IDs 5 and 8 and host IDs
        // 5, 9, 8, just 9 is kept.
        if (skip && !skip->empty() && knownID(*skip, e.layerID)) continue;
        if (targetIndex && e.layerID == targetID) {
            e.target = true;
            *targetLayerID = e.layerID;
            *targetIndex = index;
        }
        // Host indices rise from the bottom, so inserting at the front turns 1, 2, 3 into the
        // top-down order 3, 2, 1.
        out.insert(out.begin(), e);
    }
    return 0;
}

} // namespace

TessolLayerViewHandler::TessolLayerViewHandler() {
    PSGetLayerName(targetName, -1);
}

TessolLayerViewHandler::~TessolLayerViewHandler() {
    // Deletion comes first and the selection last, so the target ends up selected whatever the
    // deletions did to the selection. An ID of -1 means the target was not found, and nothing is
    // selected then.
    if (above.ownsMerged) deleteLayers(above.merged);
    if (below.ownsMerged) deleteLayers(below.merged);
    if (targetLayerID != -1) PSSelectLayer(targetLayerID);
}

VXResult TessolLayerViewHandler::run(bool withTarget) {
    includeTarget = withTarget;
    if (VXResult err = collectLayers()) return logged(err, 44);
    // Taken before mergeSide() makes copies: a layer whose ID is missing here counts as new.
    std::vector<LayerEntry> known = allLayers;
    if (VXResult err = splitAroundTarget()) return logged(err, 49);
    const PICode host = HostContext().hostSignature;
    // On other hosts nothing is duplicated; a side then gets a name and ID just from a marker
    // layer found by splitAroundTarget().
    if (host == PIFourCC("8BIM") || host == PIFourCC("vxUn")) {
        if (VXResult err = mergeSide(above, known)) return logged(err, 54);
        // Without this the merged layer of the upper side would be taken for one of the lower
        // side's copies.
        known.insert(known.end(), above.merged.begin(), above.merged.end());
        if (VXResult err = mergeSide(below, known)) return logged(err, 61);
    }
    return PSSelectLayer(targetLayerID);
}

VXResult TessolLayerViewHandler::collectLayers() {
    int32_t count = 0, target = -1;
    if (VXResult err = PSGetLayerCount(count)) return logged(err, 185);
    if (VXResult err = PSGetTargetLayerID(target)) return logged(err, 188);
    int32_t backgroundID = -1;
    // Index 0 holds the background; a failed query means there is none and is no error. The entry
    // goes in first, and readLayers() then inserts in front of it, which leaves it last.
    if (PSGetLayerIDAtIndex(0, backgroundID) == 0 && count >= 1) {
        LayerEntry bg;
        bg.layerID = backgroundID;
        if (VXResult err = PSIsLayerVisible(bg.visible, bg.layerID)) return logged(err, 197);
        bg.background = true;
        PSGetLayerName(bg.name, bg.layerID);
        if (bg.layerID == target) {
            bg.target = true;
            targetLayerID = bg.layerID;
            targetIndex = 0;
        }
        allLayers.insert(allLayers.begin(), bg);
        hasBackground = true;
    }
    static const int kLines[5] = {185, 215, 221, 225, 229};
    return readLayers(nullptr, allLayers, target, &targetIndex, &targetLayerID, kLines);
}

VXResult TessolLayerViewHandler::collectNewLayers(const std::vector<LayerEntry>& known,
                                                  std::vector<LayerEntry>& out) {
    static const int kLines[5] = {125, 135, 141, 145, 149};
    return readLayers(&known, out, -1, nullptr, nullptr, kLines);
}

VXResult TessolLayerViewHandler::splitAroundTarget() {
    bool beforeTarget = true, groupVisible = false, groupStartedAbove = false,
         groupedTargetOrGroupBelow = false, inGroup = false;
    int32_t targetPosition = -1, lastAbove = -1, lastBelow = -1;
    for (size_t i = 0; i < allLayers.size(); ++i) {
        LayerEntry& e = allLayers[i];
        if (e.kind == kKindGroupStart) {
            groupVisible = e.visible;
            inGroup = true;
            if (beforeTarget)
                groupStartedAbove = true;
            else
                groupedTargetOrGroupBelow = true;
            continue;
        }
        if (e.kind == kKindGroupEnd) {
            inGroup = false;
            continue;
        }
        if (inGroup) {
            e.kind = kKindInGroup;
            e.visible = e.visible && groupVisible;
        }
        if (e.target) {
            beforeTarget = false;
            targetPosition = int32_t(i);
            if (e.kind == kKindInGroup) groupedTargetOrGroupBelow = true;
        } else if (e.visible) {
            LayerSet& side = beforeTarget ? above : below;
            (beforeTarget ? lastAbove : lastBelow) = int32_t(i);
            side.layers.push_back(e);
            if (e.name == (beforeTarget ? kAboveMarker : kBelowMarker)) {
                side.name = e.name;
                side.layerID = e.layerID;
            }
            // Forces a copy even when the background is the side's one layer, so it does not stand
            // for the side itself.
            if (e.background) side.needsMerge = true;
        }
    }
    // The upper side is merged even with one layer when a group starts above the target and
    // something lies between. With a group's start at 0, a layer at 1, the group's end at 2 and
    // the target at 3, lastAbove is 1 and 3 - 1 is more than 1.
    if (lastAbove != -1 && targetPosition - lastAbove > 1 && groupStartedAbove) above.needsMerge = true;
    if (lastBelow != -1 || includeTarget) {
        if (includeTarget) {
            if (targetPosition >= 0) below.layers.push_back(allLayers[size_t(targetPosition)]);
            below.needsMerge = true;
        } else if (lastBelow - targetPosition > 1 && groupedTargetOrGroupBelow) {
            below.needsMerge = true;
        }
    }
    // A target at host index 3 gives 4 for the upper side, and for the lower side 3 with a
    // background or 2 without.
    above.destinationIndex = targetIndex + 1;
    below.destinationIndex = targetIndex + (hasBackground ? 1 : 0) - 1;
    return 0;
}

VXResult TessolLayerViewHandler::mergeSide(LayerSet& set, const std::vector<LayerEntry>& known) {
    if (set.layers.empty()) return 0;
    // The user's layer stands for the side itself; ownsMerged stays false, so the destructor
    // leaves it alone.
    if (set.layers.size() == 1 && !set.needsMerge) {
        set.name = set.layers.front().name;
        set.layerID = set.layers.front().layerID;
        return 0;
    }
    if (VXResult err = selectLayers(set.layers)) return logged(err, 426);
    if (VXResult err = PSDuplicateTargetLayer(std::string())) return logged(err, 429);
    std::vector<LayerEntry> copies;
    VXResult err = collectNewLayers(known, copies);
    // The copies exist from here on: the handler owns them even when a later
    // step fails, so that its end deletes them.
    set.merged = copies;
    set.ownsMerged = !copies.empty();
    if (err) return logged(err, 435);
    if ((err = selectLayers(copies))) return logged(err, 438);
    if (copies.size() > 1) {
        try {
            PSDescriptorHolder result;
            PIErr32 e =
                PSActionControlSuite()->Play(result.out(), PIFourCC("Mrg2"), nullptr, kPIDialogSilent);
            if (e) return logged(PSWiden(e), 442);
        } catch (...) {
            return logged(-1, 442);
        }
    }
    LayerEntry m;
    VXResult d = PSGetTargetLayerID(m.layerID);
    if (d) logged(d, 472);
    if (!d && (d = PSIsLayerVisible(m.visible, m.layerID))) logged(d, 477);
    if (!d && (d = PSIsLayerSectionBoundary(m.sectionBoundary, m.layerID))) logged(d, 482);
    if (!d && (d = PSGetLayerName(m.name, m.layerID))) logged(d, 486);
    if (d) return logged(d, 450);
    // After the merge only the merged layer is left of the copies.
    set.merged.clear();
    set.merged.push_back(m);
    set.ownsMerged = true;
    if ((err = PSMoveLayerToIndex(m.layerID, set.destinationIndex))) return logged(err, 454);
    set.name = set.merged.front().name;
    set.layerID = set.merged.front().layerID;
    return 0;
}

VXResult TessolLayerViewHandler::selectLayers(const std::vector<LayerEntry>& list) {
    for (size_t i = 0; i < list.size(); ++i)
        if (VXResult err = i == 0 ? PSSelectLayer(list[i].layerID) : PSAddLayerToSelection(list[i].layerID))
            return err;
    return 0;
}

VXResult TessolLayerViewHandler::deleteLayers(std::vector<LayerEntry>& list) {
    VXResult all = 0;
    // Codes are OR-ed so one failure does not keep the other layers from being deleted; the result
    // shows that something failed, not what.
    for (const LayerEntry& e : list)
        all |= PSDeleteLayer(e.layerID);
    list.clear();
    return all;
}

} // namespace mxps
