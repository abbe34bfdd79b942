#pragma once
// The application's clipboard for photo settings: the copy commands put an
// archive of edit-stack settings here and the paste commands read it back.
// One process-wide instance, created while the main window initialises and
// released by the shutdown; in between, instance() makes a new one on
// demand. Creation and release are serialised; the data itself is read and
// written on the GUI thread.

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFData.h"

class SXCopyPasteBuffer : public CBaseCore {
public:
    // Creates the instance (when there is none); 0.
    static VXResult createInstance();
    // The instance with one added reference for the caller (created when
    // there is none); null when it could not be made.
    static SXCopyPasteBuffer* instance();
    // The instance without a reference and without creating it.
    static SXCopyPasteBuffer* existingInstance();
    // Releases the instance: 0, or 1026 when there was none.
    static VXResult releaseInstance();

    bool hasData() const { return mData != nullptr; }
    // The data with one added reference, or null.
    CFDataRef data() const;
    // Keeps `data` (retained; null clears) and lets the old data go.
    void setData(CFDataRef data);

protected:
    SXCopyPasteBuffer() = default;
    ~SXCopyPasteBuffer() override;

private:
    CFDataRef mData = nullptr;
};
