#pragma once
// What the catalog knows across its photos' metadata: the camera bodies it
// has seen. Asked on any thread; every answer is read from the catalog at the
// call.

#include <QString>
#include <QStringList>

class QObject;
class QStringListModel;

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreItem.h"

class VXExploreService;

class VXExploreMetadataModel {
public:
    // Borrows the service for its own lifetime (the caller holds a reference).
    explicit VXExploreMetadataModel(VXExploreService* service) : mService(service) {}

    // Every camera body of the catalog's photos that names a model, as
    // "model||serial" (serial empty when the photo gives none), each once, in
    // model then serial order. 1063 without a usable catalog.
    VXResult cameraSNs(QStringList* cameras) const;

    // The authors, camera models and lens models of the catalog's photos,
    // each once, sorted case-sensitively; 1063 without a usable catalog.
    VXResult authors(QStringList* authors) const;
    VXResult cameras(QStringList* cameras) const;
    VXResult lenses(QStringList* lenses) const;
    // A list model of every keyword of the catalog's photos for a keyword
    // completer, each in its shown form ("Animals > Dogs"), sorted ignoring
    // case; owned by the parent. Empty without a usable catalog (logged).
    QStringListModel* makeAutocompleteModel(QObject* parent) const;

    // The camera body's serial number in a photo's metadata (empty: none).
    static QString cameraSerialNumber(const VXExploreMetadata& metadata);

private:
    VXExploreService* mService;
};
