#pragma once
// Open requests for the document-manager tests and benches: photos opened as
// themselves, without the edit-options question.

#include <QStringList>

#include <cstdint>

#include "SXDocEditOptions.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPath.h"

namespace docmgrtest {

// Adds `paths` to `info` with `action` and no use of saved edit options.
inline void fillRequest(SXOpenInfo& info, const QStringList& paths,
                        int32_t action = SXDocEditOptions::kActionEditOriginal) {
    for (const QString& p : paths) {
        VXPhotoLocation* l = VXPhotoLocation::createWithPath(VXQtPath(p));
        info.appendPhoto(l);
        l->Release();
    }
    info.useSavedEditOptions = false;
    info.setAction(action);
}

} // namespace docmgrtest
