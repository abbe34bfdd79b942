#pragma once
// A place in an edit stack: the filter group (edit-module personality) and
// the filters below it, outermost first. Modules are asked to show a stack
// path; the group id decides which personality owns it.

#include <QString>
#include <QStringList>

class VXCoreStackPath {
public:
    VXCoreStackPath() = default;
    explicit VXCoreStackPath(const QString& groupID, const QStringList& filterIDs = {})
        : mGroupID(groupID), mFilterIDs(filterIDs) {}

    QString groupID() const { return mGroupID; }
    QStringList filterIDs() const { return mFilterIDs; }
    bool isEmpty() const { return mGroupID.isEmpty() && mFilterIDs.isEmpty(); }

    bool operator==(const VXCoreStackPath& other) const {
        return mGroupID == other.mGroupID && mFilterIDs == other.mFilterIDs;
    }
    bool operator!=(const VXCoreStackPath& other) const { return !(*this == other); }

private:
    QString mGroupID;
    QStringList mFilterIDs;
};
