#pragma once
// The base of the export dialog's option panes. A pane is the body of a
// collapsible TessolPane in the dialog's column; it never keeps a preset:
// it reads one only inside loadParams and writes one only inside
// saveParams. Every user change that alters what saveParams would write is
// reported with paramsChanged(), after which the dialog stores every pane
// into the current preset.
//
// The panes come from one table (sxExportPaneTable), in the order they are
// shown.

#include <array>

#include "vx/widgets/TessolPanes.h"

class QWidget;
class SXExportDlg2;
class SXExportParams2;
class SXExportPhoto;
class TessolPane;
class TessolResetToolButton;

class SXExportPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    // The frame is the TessolPane that will hold the pane (it reparents the
    // pane when the pane becomes its body); the dialog may be null in tests.
    SXExportPane(TessolPane* frame, SXExportDlg2* dialog);

    // Called each time the dialog is shown.
    virtual void activate() {}
    // The header part beside the pane's name: the reset button.
    virtual QWidget* createHeader();
    // Fills the controls from the preset without reporting a change.
    virtual void loadParams(SXExportParams2* params) = 0;
    // Writes the controls into the preset; marks it (or its sub-preset)
    // changed only where a value differs.
    virtual void saveParams(SXExportParams2* params) = 0;
    // True when the pane's settings allow an export; otherwise the pane has
    // told the user why. A pane that does not say so blocks the export.
    virtual bool validate() { return false; }
    // The dialog's enable state of the pane (the current preset's row is
    // checked, or no row).
    virtual void setPaneEnabled(bool enabled) { setEnabled(enabled); }
    // An option that cannot apply to the preset (e.g. while it exports the
    // originals): the switch goes off silently and cannot be turned on.
    void setPaneAvailable(bool available);

    TessolResetToolButton* resetButton() const { return mResetButton; }
    SXExportDlg2* dialog() const { return mDialog; }
    // The dialog is being destroyed: a pane deleted after it (as its child)
    // gives the neutral answers from then on.
    void detachDialog() { mDialog = nullptr; }

signals:
    void paramsChanged();

public slots:
    virtual void onOffChangedSlot(bool on) { (void)on; }

protected:
    // The dialog's operations; neutral answers without a dialog.
    int exportItemCount() const;
    SXExportPhoto* currentPhoto() const;
    bool isLoggingEnabled() const;
    // The parent of the pane's message boxes.
    QWidget* messageParent();

    SXExportDlg2* mDialog = nullptr;
    TessolResetToolButton* mResetButton = nullptr;
};

// One slot of the pane column. A slot without a factory is reserved: the
// dialog shows nothing for it.
struct SXExportPaneSlot {
    const char* id;
    SXExportPane* (*create)(TessolPane* frame, SXExportDlg2* dialog);
};

enum SXExportPaneIndex {
    kSXExportPaneName = 0,
    kSXExportPaneLocation,
    kSXExportPaneFileType,
    kSXExportPaneResize,
    kSXExportPaneSharpening,
    kSXExportPaneMetadata,
    kSXExportPaneWatermark,
    kSXExportPaneCount
};

// The panes in display order.
const std::array<SXExportPaneSlot, kSXExportPaneCount>& sxExportPaneTable();
// The order in which the dialog loads, stores, validates and activates
// them.
const std::array<SXExportPaneIndex, kSXExportPaneCount>& sxExportPaneCallOrder();
