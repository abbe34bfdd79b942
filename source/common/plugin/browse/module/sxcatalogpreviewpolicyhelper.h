#pragma once
// The preview-size policies a cataloged folder can have, with the names the
// user sees (the folders pane's preview-size menu and its check marks read
// them). The values are the catalog's EVXExploreCatalogPreviewPolicy.

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class SXCatalogPreviewPolicyHelper {
public:
    using Policy = std::pair<int32_t, QString>;

    // Clears `out` and appends (policy, translated name) in menu order:
    // 1 "Minimal", 2 "Medium", 3 "Standard Sized". The names are translated
    // once, on the first call from any thread, and kept.
    static void policies(std::vector<Policy>& out);
};
