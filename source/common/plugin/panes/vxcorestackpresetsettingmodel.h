#pragma once
// What a preset saved from an edit stack keeps: one checkable row per group
// of settings the stack holds (Develop, Local Adjustments, Portrait,
// Effects, Sky...), all checked at first, and the archive of the checked
// groups. The save-preset dialogs of the edit module and of browse show it.
//
// GUI thread only.

#include <QStandardItemModel>

#include "vx/core/VXResult.h"

class PCStackCtrlr;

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
