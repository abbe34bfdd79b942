// Feeds outside bytes to the edit-stack archive readers: the stack's own
// loader, the settings reader without a stack and the preset merge. What
// must hold for any input: no crash; data that is not an archive leaves
// the stack as it was; an accepted one writes back an archive that loads
// again and writes the same bytes.

#include <cstddef>
#include <cstdint>

#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFRef<CFDataRef> input(CFDataCreate(nullptr, data, CFIndex(size)));
    if (!input) return 0;

    VXRect rect{0, 0, 4000, 3000};
    PCStackSettings* settings = nullptr;
    if (PCStackDocCtrlr::availableSettings(input.get(), rect, &settings) == kVXNoErr) {
        if (rect.width < 0 || rect.height < 0) __builtin_trap();
        settings->Release();
    }

    PCStackCtrlrOwner stack(new PCStackCtrlr());
    CFDataRef before = nullptr;
    if (stack.get()->createArchive(nullptr, before) != kVXNoErr) __builtin_trap();
    CFRef<CFDataRef> beforeOwner(before);
    const VXResult loaded = stack.get()->loadArchive(input.get());
    if (loaded == kVXErrUnreadable) {
        CFDataRef after = nullptr;
        stack.get()->createArchive(nullptr, after);
        CFRef<CFDataRef> afterOwner(after);
        if (!after || !CFEqual(before, after)) __builtin_trap();
    } else if (loaded == kVXNoErr) {
        CFDataRef written = nullptr;
        if (stack.get()->createArchive(nullptr, written) != kVXNoErr) __builtin_trap();
        CFRef<CFDataRef> writtenOwner(written);
        PCStackCtrlrOwner again(new PCStackCtrlr());
        if (again.get()->loadArchive(written) != kVXNoErr) __builtin_trap();
        CFDataRef rewritten = nullptr;
        again.get()->createArchive(nullptr, rewritten);
        CFRef<CFDataRef> rewrittenOwner(rewritten);
        if (!rewritten || !CFEqual(written, rewritten)) __builtin_trap();
    }

    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    if (doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 64, 48}, 1) != kVXNoErr) __builtin_trap();
    doc.get()->mergeArchive(0, input.get());
    return 0;
}
