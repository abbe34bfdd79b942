#pragma once
// Mask-bug presets: one bug model a file, kept under "BugModel" in the
// preset's dictionary (the model's own dictionary, VXPreviewBugModel). The
// mask-bug tool reads the shipped ones from the machine's common folder and
// writes the user's into the user's ("MaskBug" in each, extension
// ".maskbug").
//
// Nothing here is locked; a preset belongs to one thread at a time.

#include <memory>

#include "vx/core/VXPreset.h"
#include "vx/corefoundation/CFRef.h"

class SXMaskBugPreset : public VXPreset {
public:
    static constexpr const char* kBugModelKey = "BugModel";
    static constexpr const char* kFolderName = "MaskBug";
    static constexpr const char* kExtension = ".maskbug";
    static constexpr const char* kFactoryCategory = "FactoryPresets";

    // The base's keys, then "BugModel", which is kept again in the preset
    // data (a value that is no dictionary is dropped: bugModel() answers
    // null).
    VXResult initWithPresetData(CFDictionaryRef data) override;
    // Borrowed; null when the preset holds none.
    CFDictionaryRef bugModel() const;
    // Retains the dictionary; null removes it.
    void setBugModel(CFDictionaryRef model);
    // A bug preset keeps nothing outside itself.
    void deletePreset() override {}
};

class SXMaskBugPresetFactory : public VXPresetFactory {
public:
    std::unique_ptr<VXPreset> createPreset() const override;
};
