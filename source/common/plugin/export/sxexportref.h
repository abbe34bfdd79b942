#pragma once
// Ownership of the export engine's reference-counted records (presets,
// sub-presets, actions, photos, results): an SXExportOwner holds one
// reference and releases it when it goes, so no code path releases by hand.

#include "vx/core/VXHandle.h"

template <typename T> void SXExportRelease(T* object) {
    if (object) object->Release();
}
template <typename T> using SXExportOwner = VXHandle<T*, SXExportRelease<T>>;

// Adds a reference and hands the object back (null stays null).
template <typename T> T* SXExportRetain(T* object) {
    if (object) object->AddRef();
    return object;
}
