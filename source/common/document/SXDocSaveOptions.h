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
    // The flatten choice belongs to the one save it was made for: a copy
    // starts without it and an assigned record keeps its own, so every road
    // that hands the options on (the document manager's save task, a retry
    // elsewhere) passes it to the writer explicitly.
    SXDocSaveOptions(const SXDocSaveOptions& other) { *this = other; }
    SXDocSaveOptions& operator=(const SXDocSaveOptions& other) {
        if (this == &other) return *this;
        askForLocation = other.askForLocation;
        saveAsNewFile = other.saveAsNewFile;
        allowLocationStep = other.allowLocationStep;
        quality = other.quality;
        preset = other.preset;
        presetUsage = other.presetUsage;
        directSave = other.directSave;
        fileType = other.fileType;
        convertProfile = other.convertProfile;
        pluginManagerOption = other.pluginManagerOption;
        setColorProfile(other.colorProfile);
        profileFromDocument = other.profileFromDocument;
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

    // The names other parts of the application use for the same fields.
    bool& showSaveDialog() { return askForLocation; }
    bool& askFormatOptions() { return saveAsNewFile; }
    bool& flatten() { return flatCopy; }
    bool& saveLayered() { return directSave; }
    int32_t& fileFormat() { return fileType; }
    bool& convertColorProfile() { return convertProfile; }
    bool& cancelled() { return nothingWritten; }
    bool showSaveDialog() const { return askForLocation; }
    bool askFormatOptions() const { return saveAsNewFile; }
    bool flatten() const { return flatCopy; }
    bool saveLayered() const { return directSave; }
    int32_t fileFormat() const { return fileType; }
    bool convertColorProfile() const { return convertProfile; }
    bool cancelled() const { return nothingWritten; }

    bool askForLocation = false; // ask for a location, as Save As does
    bool saveAsNewFile = false;  // write a new file; a save as asks for the format's options
    // Lets a document whose state needs it go through the location step
    // together with askForLocation; carried unchanged.
    bool allowLocationStep = false;
    // JPEG quality 1 ... 100. A format-options dialog that was cancelled
    // reports -1: every writer treats a quality below 0 as "cancelled" and
    // writes nothing (the save answers 1007).
    int32_t quality = 100;
    // A flattened (one-layer) copy; the document keeps its path and state.
    // Not copied with the record (see above).
    bool flatCopy = false;
    VXNDPresetWrapper* preset = nullptr; // settings to bake in (not owned); null for none
    int32_t presetUsage = 0;             // what the save is for (1 a module's save); never a quality
    bool directSave = false;             // exportToPath writes the document's own pixels
    int32_t fileType = 0;                // image-format type code (2 JPEG, 3 TIFF, 4 PSD, 7 PSB, 8 PNG ...)
    bool convertProfile = false;
    bool pluginManagerOption = false;         // set by the plug-in manager from its caller; carried unchanged
    VXColorProfileRef colorProfile = nullptr; // one reference held
    bool profileFromDocument = false;         // colorProfile is the document's own (set by the save task)
    bool embedProfile = false;
    bool nothingWritten = false; // set by the main window's save when no file name was chosen
};
