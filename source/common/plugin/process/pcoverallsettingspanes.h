#pragma once
// The arrangement of settings panes in one tab of a module view (the edit
// view's persona tabs, the resize view's "Resize" tab): a short column of
// panes at the top for adding settings, and below it a scrolling column of
// the settings panes themselves, which takes all extra height.

#include <QString>

class QWidget;
class TessolPanes;
class TessolScrollArea;

// The four widgets of one tab; they belong to their Qt parents, the record
// to the view that asked for it.
struct OverallSettingsPanes {
    QWidget* container = nullptr;
    TessolPanes* addPanes = nullptr;
    TessolPanes* panes = nullptr;
    TessolScrollArea* scrollArea = nullptr;
};

// Builds the tab's widgets under `parent`; the columns are named
// "mOverallSettingsAddPanes" and "mOverallSettingsPanes" followed by
// `tabSuffix`.
OverallSettingsPanes& setupOverallSettingsPanes(OverallSettingsPanes& record, QWidget* parent,
                                                const QString& tabSuffix);
