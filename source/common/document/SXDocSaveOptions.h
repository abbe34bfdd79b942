#pragma once
// The options of one document save (a plain record, copied by value). The
// document's own save, the document manager's file operation, the main
// window's save and the batch processor all read and fill it.

#include <cstdint>

#include "vx/imaging/VXColorProfile.h"

class VXNDPresetWrapper;

class SXDocSaveOptions {
public:
    SXDocSaveOptions() = default;
    SXDocSaveOptions(const SXDocSaveOptions& other) { *this = other; }
    SXDocSaveOptions& operator=(const SXDocSaveOptions& other) {
        if (this == &other) return *this;
        askForLocation = other.askForLocation;
        saveAsNewFile = other.saveAsNewFile;
        quality = other.quality;
        flatCopy = other.flatCopy;
        preset = other.preset;
        presetUsage = other.presetUsage;
        directSave = other.directSave;
        fileType = other.fileType;
        convertProfile = other.convertProfile;
        setColorProfile(other.colorProfile);
        embedProfile = other.embedProfile;
        nothingWritten = other.nothingWritten;
        return *this;
    }
    ~SXDocSaveOptions() { VXColorProfileRelease(colorProfile); }

    // Retains the new profile and releases the old one (null allowed).
    void setColorProfile(VXColorProfileRef profile) {
        VXColorProfileRef old = colorProfile;
        colorProfile = profile ? VXColorProfileRetain(profile) : nullptr;
        VXColorProfileRelease(old);
    }

    bool askForLocation = false; // ask for a location, as Save As does
    bool saveAsNewFile = false;  // write a new file
    // JPEG quality 1 ... 100. A format-options dialog that was cancelled
    // reports -1: every writer treats a quality below 0 as "cancelled" and
    // writes nothing (the save answers 1007).
    int32_t quality = 100;
    bool flatCopy = false;               // a flattened copy; the document keeps its path and state
    VXNDPresetWrapper* preset = nullptr; // settings to bake in (not owned); null for none
    int32_t presetUsage = 0;             // what the save is for (1 a module's save); never a quality
    bool directSave = false;             // exportToPath writes the document's own pixels
    int32_t fileType = 0;                // image-format type code (2 JPEG, 3 TIFF, 4 PSD, 7 PSB, 8 PNG ...)
    bool convertProfile = false;
    VXColorProfileRef colorProfile = nullptr; // one reference held
    bool embedProfile = false;
    bool nothingWritten = false; // set by the main window's save when no file name was chosen
};
