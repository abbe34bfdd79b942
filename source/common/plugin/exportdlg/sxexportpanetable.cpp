// The option panes of the export dialog, in the order they are shown.
#include "sxexportfiletypepane.h"
#include "sxexportlocationpane.h"
#include "sxexportnamepane.h"
#include "sxexportpane.h"
#include "sxexportmetadatapane.h"
#include "sxexportresizepane.h"
#include "sxexportsharpeningpane.h"
#include "sxexportwatermarkpane.h"

namespace {

// Every instantiation has the function type that SXExportPaneSlot::create expects, so the table
// can hold plain pointers to them.
template <typename Pane> SXExportPane* make(TessolPane* frame, SXExportDlg2* dialog) {
    return new Pane(frame, dialog);
}

} // namespace

const std::array<SXExportPaneSlot, kSXExportPaneCount>& sxExportPaneTable() {
    // Rows must stay in the order of SXExportPaneIndex: kSXExportPaneResize is 3, so export.resize
    // is the fourth row. A missing row would still compile and leave a slot with null pointers at
    // the end.
    static const std::array<SXExportPaneSlot, kSXExportPaneCount> table = {{
        {"export.name", &make<SXExportNamePane>},
        {"export.location", &make<SXExportLocationPane>},
        {"export.filetype", &make<SXExportFileTypePane>},
        {"export.resize", &make<SXExportResizePane>},
        {"export.sharpening", &make<SXExportSharpeningPane>},
        {"export.metadata", &make<SXExportMetadataPane>},
        {"export.watermark", &make<SXExportWatermarkPane>},
    }};
    return table;
}

const std::array<SXExportPaneIndex, kSXExportPaneCount>& sxExportPaneCallOrder() {
    // Each index must appear once, or a pane would be skipped or handled twice. The name pane is
    // shown first but comes fourth here, after location, file type and resize.
    static const std::array<SXExportPaneIndex, kSXExportPaneCount> order = {
        kSXExportPaneLocation,  kSXExportPaneFileType, kSXExportPaneResize,    kSXExportPaneName,
        kSXExportPaneWatermark, kSXExportPaneMetadata, kSXExportPaneSharpening};
    return order;
}
