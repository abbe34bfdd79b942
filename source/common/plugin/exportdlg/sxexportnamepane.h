#pragma once
// The "Naming" pane: the file-name rules of a preset (pattern of text and
// tokens, extension case, start number and the rename preset they came
// from), edited in the rename widget; the switch turns renaming on or off.

#include "sxexportpane.h"

class SXRenameWidget;

class SXExportNamePane : public SXExportPane {
    Q_OBJECT
public:
    SXExportNamePane(TessolPane* frame, SXExportDlg2* dialog);
    ~SXExportNamePane() override;

    QWidget* createHeader() override;
    void loadParams(SXExportParams2* params) override;
    void saveParams(SXExportParams2* params) override;
    bool validate() override;
    void setPaneEnabled(bool enabled) override;
    void setFileType(int32_t fileType);
    void updateExample();

    SXRenameWidget* renameWidget() const { return mRenameWidget; }
    int exampleUpdates() const { return mExampleUpdates; }

public slots:
    void onExpandedChanged(bool expanded);
    void onReset();
    void onOffChangedSlot(bool on) override;

private:
    SXRenameWidget* mRenameWidget;
    bool mLoading = false;
    int32_t mFileType = 0;
    bool mPaneEnabled = true;
    int mExampleUpdates = 0;
};
