/*
 * Copies a fixed table of preview-size values and names into the caller's vector, which the caller
 * may then change freely. The names keep the language of the first call, so a translator has to be
 * installed before that.
 */
#include "sxcatalogpreviewpolicyhelper.h"

#include <QCoreApplication>

#include "vx/framework/VXExploreItem.h"

void SXCatalogPreviewPolicyHelper::policies(std::vector<Policy>& out) {
    // A function-local static: its first initialisation is safe against
    // concurrent first calls.
    static const std::vector<Policy> kPolicies = {
        {kVXExploreCatalogPreviewMinimal,
         QCoreApplication::translate("SXCatalogPreviewPolicyHelper", "Minimal")},
        {kVXExploreCatalogPreviewMedium,
         QCoreApplication::translate("SXCatalogPreviewPolicyHelper", "Medium")},
        {kVXExploreCatalogPreviewStandard,
         QCoreApplication::translate("SXCatalogPreviewPolicyHelper", "Standard Sized")},
    };
    out.clear();
    out.insert(out.end(), kPolicies.begin(), kPolicies.end());
}
