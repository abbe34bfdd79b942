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
// The settings store of the product of a name, or of the product that owns
// a module id; null when the product registry knows none. The caller owns
// the store.
KMFSettings* createSettingsForProductName(const QString& name);
KMFSettings* createSettingsForPluginID(const QString& pluginID);
// A photo or video key (what module buttons and switches can take along).
bool isAnalog(VXExploreService* service, const VXExploreKey& key);

template <class T> void releaseIfSet(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

} // namespace SXPluginInternal
