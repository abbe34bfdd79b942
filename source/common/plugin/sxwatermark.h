#pragma once
// The watermark module: a module plug-in without a view of its own that
// adds a logo to a document as a new layer named "Watermark". Batch
// processing applies it through the module framework's apply call; an
// activation flagged as a batch run applies it to the host's target
// document and leaves the module again at once. The plug-in manager makes
// it under every host configuration.
//
// Its settings come from a module preset whose data is an XML property
// list: "size", "inset", "opacity", "location" (integers, percent and the
// 3 x 3 grid place of the watermark preset) and "file_bookmark" (the logo
// file's bookmark). The logo is placed by the watermark preset's rule.
//
// GUI thread, like every module.

#include <QObject>

#include <cstdint>
#include <memory>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/moduleframework/KMFPluginInterface.h"

class KMFDoc;
class KMFHost;
class KMFPreset;
class KMFSettings;
class VXBookmark;
struct VXProgress;

// The module's settings, read from a preset's dictionary.
class SXWatermarkPreset : public CBaseCore {
public:
    SXWatermarkPreset();

    // Takes "size", "inset", "opacity" and "location" (0 when missing or
    // not a whole number) and the logo's bookmark from "file_bookmark"
    // (none when missing; the bookmark's code when it cannot be read).
    VXResult initWithPresetData(CFDictionaryRef data);
    // The values kept (not retained): the four integers and the
    // bookmark's own dictionary.
    CFDictionaryRef presetData() const { return mData; }

    int32_t size() const { return intValue("size"); }
    int32_t inset() const { return intValue("inset"); }
    int32_t opacity() const { return intValue("opacity"); }
    int32_t location() const { return intValue("location"); }
    VXBookmark* bookmark() const { return mBookmark; } // not retained; null when none

protected:
    ~SXWatermarkPreset() override;

private:
    int32_t intValue(const char* key) const;

    CFMutableDictionaryRef mData = nullptr;
    VXBookmark* mBookmark = nullptr;
};

// Makes empty watermark presets for the preset manager.
class SXWatermarkPresetFactory {
public:
    virtual ~SXWatermarkPresetFactory() = default;
    // A new preset with one reference for the caller.
    virtual SXWatermarkPreset* createPreset() const;
};

class SXWatermark {
public:
    // The layer the watermark is drawn into.
    static const char* layerName() { return "Watermark"; }

    // Adds the preset's logo to the document as a new top layer named
    // "Watermark" at the preset's opacity; the target layer stays the one
    // it was. The logo is brought to the document's colour profile and
    // depth. On any failure the document is left as it was (no empty
    // layer) and the first failing code is returned: 1026 without a
    // document or preset, 1005 for preset data that is not a property-list
    // dictionary, 1016 for a preset without a logo, 1201 for a logo file
    // that is missing, the reader's code for one it cannot read, 1007 when
    // the progress was cancelled.
    static VXResult applyToDoc(KMFDoc* doc, KMFPreset* preset, VXProgress* progress);
};

class SXWatermarkPlugin : public QObject, public KMFPluginInterface {
    Q_OBJECT
public:
    SXWatermarkPlugin();
    ~SXWatermarkPlugin() override;

    // The one module object of the process, made on first use and never
    // freed (what the plug-in manager makes under every configuration).
    static KMFPluginInterface* builtInModule();

    int pluginInfo(KMFPluginInfo& info) override;
    int startup(KMFHost* host, KMFSettings* settings) override;
    int shutdown() override { return kVXNoErr; }
    // A batch activation applies the run's preset to the host's target
    // document and leaves the module at once: with apply when the
    // watermark was added, with cancel when it was not (so a failure never
    // marks the document as changed). Other activations do nothing.
    int activate(KMFRunInfo& runInfo) override;
    int deactivate(KMFRunInfo&, KMFExitMode) override { return kVXNoErr; }
    int apply(KMFBatchInfo& batch) override;
    int canSwitchPersonality(bool& allowed) override;
    int switchPersonality(KMFRunInfo&) override { return kVXErrNotSupported; }
    int makeCurrentNonDestructiveSettings(CFDataRef& data) override;
    bool canBackgroundExport() override { return false; }
    int createNativeDoc(VXDoc*& doc) override;

    KMFHost* host() const { return mHost; }

private:
    KMFHost* mHost = nullptr; // lent
    std::unique_ptr<KMFSettings> mSettings;
};
