#pragma once
// What a preset saved from the edit module keeps: one checkable row per
// group of settings the target layer's stack holds (Develop, Local
// Adjustments, Portrait, Effects, Sky...), all checked at first, and the
// save-preset dialog of the edit module, which keeps its place and size
// ("SavePresetDlgGeometry").
//
// GUI thread only.

#include <QStandardItemModel>

#include "vx/core/VXResult.h"
#include "vx/widgets/TessolNDPresetDialogs.h"

class PCStackCtrlr;
class QSettings;

class VXCoreStackPresetSettingModel : public QStandardItemModel {
    Q_OBJECT
public:
    explicit VXCoreStackPresetSettingModel(QObject* parent = nullptr);
    // The rows of the stack's groups that hold settings (with bundles).
    void load(PCStackCtrlr* stack);
    QStringList checkedGroups() const;
    QStringList groups() const;
    // The archive of the stack's checked groups (a copy of the stack
    // without the others); 1005 without a stack, 1007 when nothing is
    // checked.
    VXResult createArchive(PCStackCtrlr* stack, QByteArray* archive) const;
    static QString groupName(const QString& groupClassID);
};

class PCSavePresetDialog : public TessolNDSavePresetDialog {
    Q_OBJECT
public:
    // `store` keeps the geometry (may be null).
    PCSavePresetDialog(QWidget* parent, QSettings* store);
    void done(int result) override;
    static constexpr const char* kGeometryKey = "SavePresetDlgGeometry";

private:
    QSettings* mStore;
};
