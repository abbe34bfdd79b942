#pragma once
// One batch apply of a module to one document (and the module's resized
// image of a document): what the plug-in manager hands to
// KMFPluginInterface::apply and createResizeImage. The caller keeps every
// object alive for the length of the call; nothing here is retained.

#include <QString>

#include <cstdint>

class KMFDoc;
class KMFPreset;
class KMFSettings;
struct VXProgress;

struct KMFBatchInfo {
    KMFDoc* document = nullptr;
    KMFPreset* preset = nullptr;
    VXProgress* progress = nullptr;
    KMFSettings* settings = nullptr;
    QString personalityID;
    QString outputFolder;
    QString colorProfileName;
    int32_t threads = 0;
};
