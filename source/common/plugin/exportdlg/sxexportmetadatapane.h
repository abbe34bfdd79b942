#pragma once
// The "Metadata" pane: which groups of metadata go into the exported files,
// whether metadata the application does not manage is stripped, and which
// metadata preset is applied. While any group is left out, the unmanaged
// XMP is stripped too (it could carry the same values, GPS among them).

#include <array>

#include "sxexportpane.h"

class TessolCheckBox;
class TessolComboBox;
class SXExportMetadata;

class SXExportMetadataPane : public SXExportPane {
    Q_OBJECT
public:
    enum Group {
        kKeywords,
        kDescription,
        kRatingsLabels,
        kGPS,
        kUserComment,
        kCameraInfo,
        kIPTCContact,
        kIPTCContent,
        kIPTCImage,
        kIPTCStatus,
        kIPTCCopyright,
        kGroupCount
    };

    SXExportMetadataPane(TessolPane* frame, SXExportDlg2* dialog);

    QWidget* createHeader() override;
    void loadParams(SXExportParams2* params) override;
    void saveParams(SXExportParams2* params) override;
    bool validate() override { return true; }
    void setPaneEnabled(bool enabled) override;

    TessolCheckBox* groupBox(Group group) const { return mGroups[group]; }
    TessolCheckBox* allMetadataBox() const { return mAllMetadata; }
    TessolCheckBox* removeXMPBox() const { return mRemoveXMP; }
    TessolComboBox* presetsBox() const { return mStylesComboBox; }

public slots:
    void onResetClicked();
    void onExpandedChanged(bool expanded);
    void onOffChangedSlot(bool on) override;
    void onAllMetadata(int state);
    void onMetadataCheckbox(int state);
    void onStyleChanged(int index);

private:
    void applyXMPRule();
    static std::array<bool*, kGroupCount> flags(SXExportMetadata* m);

    std::array<TessolCheckBox*, kGroupCount> mGroups{};
    TessolCheckBox* mAllMetadata;
    TessolCheckBox* mRemoveXMP;
    TessolComboBox* mStylesComboBox;
    bool mLoading = false;
    bool mPaneEnabled = true;
};
