/*
 * Turns a stack's non-empty groups into checkable rows and builds an archive from the groups whose
 * rows are still checked. Each row stores its group's class ID beside the translated label, and
 * the later steps go by that ID, so the language of the label has no effect on them. The rows are
 * a picture of the stack at load time: a group added afterwards has no row and is left out of the
 * archive.
 */
#include "vxcorestackpresetsettingmodel.h"

#include <QCoreApplication>
#include <QSettings>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFData.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"

namespace {
// Holds the class ID, clear of the roles Qt uses for a row's text and check state.
constexpr int kGroupRole = Qt::UserRole + 1;
}

VXCoreStackPresetSettingModel::VXCoreStackPresetSettingModel(QObject* parent) : QStandardItemModel(parent) {}

QString VXCoreStackPresetSettingModel::groupName(const QString& id) {
    auto text = [](const char* t) { return QCoreApplication::translate("VXCoreStackPresetSettingModel", t); };
    if (id == QLatin1String(PCModel::kGroupDevelop)) return text("Develop");
    if (id == QLatin1String(PCModel::kGroupAdjustment)) return text("Local Adjustments");
    if (id == QLatin1String(PCModel::kGroupPortrait)) return text("Portrait");
    if (id == QLatin1String(PCModel::kGroupEffects)) return text("Effects");
    if (id == QLatin1String(PCModel::kGroupSky)) return text("Sky");
    if (id == QLatin1String(PCModel::kGroupLayer)) return text("Layer");
    if (id == QLatin1String(PCModel::kGroupOverallSettings)) return text("Overall Settings");
    // An ID without a label here is shown as it stands.
    return id;
}

void VXCoreStackPresetSettingModel::load(PCStackCtrlr* stack) {
    // Emptied before the null check, so loading a null stack leaves no rows of an earlier one.
    clear();
    if (!stack) return;
    for (int32_t i = 0; i < stack->groupCount(); ++i) {
        VXCoreStackGroup* group = stack->groupAtIndex(i);
        if (!group || group->bundleCount() == 0) continue;
        auto* item = new QStandardItem(groupName(group->classID()));
        item->setCheckable(true);
        item->setCheckState(Qt::Checked);
        item->setEditable(false);
        item->setData(group->classID(), kGroupRole);
        appendRow(item);
    }
}

QStringList VXCoreStackPresetSettingModel::groups() const {
    QStringList ids;
    for (int r = 0; r < rowCount(); ++r)
        ids << item(r)->data(kGroupRole).toString();
    return ids;
}

QStringList VXCoreStackPresetSettingModel::checkedGroups() const {
    QStringList ids;
    for (int r = 0; r < rowCount(); ++r)
        if (item(r)->checkState() == Qt::Checked) ids << item(r)->data(kGroupRole).toString();
    return ids;
}

VXResult VXCoreStackPresetSettingModel::createArchive(PCStackCtrlr* stack, QByteArray* archive) const {
    if (!stack || !archive) return VX_LOG_EVENT(kVXErrBadArgument);
    const QStringList keep = checkedGroups();
    // Returned unlogged, and before any copy is made.
    if (keep.isEmpty()) return kVXErrCancelled;
    VXCoreStackCtrlr* copy = nullptr;
    if (VXResult err = stack->createCopy(&copy, false)) return VX_LOG_EVENT(err);
    VXCoreStackCtrlrOwner owner(copy);
    // Runs from the end so that a removal cannot shift the groups still to be visited: taking out
    // 2 of 0 to 3 leaves 0 and 1 in place.
    for (int32_t i = copy->groupCount() - 1; i >= 0; --i) {
        VXCoreStackGroup* group = copy->groupAtIndex(i);
        if (group && !keep.contains(group->classID())) copy->removeGroup(group);
    }
    CFDataRef data = nullptr;
    if (VXResult err = copy->createArchive(nullptr, data)) {
        // A failing call may still have handed over data, which is released here too.
        if (data) CFRelease(data);
        return VX_LOG_EVENT(err);
    }
    if (!data) return VX_LOG_EVENT(kVXErrNullObject);
    *archive = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
    // The QByteArray made its own copy of the bytes, so the data can go.
    CFRelease(data);
    return kVXNoErr;
}

#include "moc_vxcorestackpresetsettingmodel.cpp"
