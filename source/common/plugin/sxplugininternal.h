#pragma once
// Helpers shared by the plug-in manager's source files.

#include <QByteArray>
#include <QString>

#include "vx/corefoundation/CFBase.h"
#include "vx/framework/VXExploreKey.h"

class KMFSettings;
class VXExploreService;

namespace SXPluginInternal {

QString qs(CFStringRef text);
QByteArray productCategory();
// A photo or video key (what module buttons and switches can take along).
bool isAnalog(VXExploreService* service, const VXExploreKey& key);

template <class T> void releaseIfSet(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

} // namespace SXPluginInternal
