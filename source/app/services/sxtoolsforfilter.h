#pragma once
// What the catalog's search asks the application about a photo: the kinds
// of edits its settings hold (the criterion on kinds of edits). The catalog
// gets tools objects from the factory, which the start-up hands to it.

#include <QString>

#include <cstdint>
#include <memory>

#include "vx/core/VXResult.h"

class SXToolsForFilter {
public:
    virtual ~SXToolsForFilter() = default;
    // The mask is written in every case: 0 and 1063 without a settings
    // service; 2 when the photo has no settings or they could not be read;
    // else the bits of the kinds present (0 for an empty stack).
    VXResult editSettingsMask(const QString& guid, uint32_t* mask);
};

class SXToolsForFilterFactory {
public:
    virtual ~SXToolsForFilterFactory() = default;
    std::unique_ptr<SXToolsForFilter> create();
};
