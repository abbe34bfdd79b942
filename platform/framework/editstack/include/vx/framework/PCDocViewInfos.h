#pragma once
// What the views that will show a document tell its builder: per view its
// render identifier, the largest size it draws at and a flag of the view
// controller's (passed through). The builder may prepare the stacks'
// reduced images for those sizes. Reference counted; filled on the GUI
// thread, then only read (by a loading job's thread).

#include <QSize>
#include <QString>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXCoreStackTypes.h"

class PCDocViewInfos : public CBaseCore {
public:
    struct Info {
        QString renderID;
        QSize maxViewSize;
        bool flag = false;
    };

    PCDocViewInfos() = default;
    void addInfo(const QString& renderID, const QSize& maxViewSize, bool flag) {
        mInfos.push_back(Info{renderID, maxViewSize, flag});
    }
    int32_t count() const { return int32_t(mInfos.size()); }
    // Null past the end.
    const Info* infoAt(int32_t index) const {
        return index >= 0 && size_t(index) < mInfos.size() ? &mInfos[size_t(index)] : nullptr;
    }
    // The largest view size of all (empty when there is no view).
    QSize maxViewSize() const {
        QSize size;
        for (const Info& info : mInfos)
            size = size.expandedTo(info.maxViewSize);
        return size;
    }

protected:
    ~PCDocViewInfos() override = default;

private:
    std::vector<Info> mInfos;
};
using PCDocViewInfosOwner = VXHandle<PCDocViewInfos*, VXCoreRelease<PCDocViewInfos>>;
