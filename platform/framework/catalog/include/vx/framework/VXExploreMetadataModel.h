#pragma once
// What the catalog knows across its photos' metadata: the camera bodies it
// has seen and the keywords its photos carry. Asked on any thread; every
// answer is read from the catalog at the call. The keyword completion model
// belongs to the thread that makes it (the GUI thread).

#include <QString>
#include <QStringListModel>
#include <QStringList>

class QObject;
class QStringListModel;

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreItem.h"

class VXExploreService;

// The known keywords as a list model for a completer; refresh() reads them
// again (the catalog gains keywords while the model lives).
class VXExploreKeywordsModelAdapter : public QStringListModel {
public:
    explicit VXExploreKeywordsModelAdapter(VXExploreService* service, QObject* parent = nullptr);
    // 0, or the catalog's failure (the list is then left as it was).
    VXResult refresh();

private:
    VXExploreService* mService;
};

class VXExploreMetadataModel {
public:
    // Borrows the service for its own lifetime (the caller holds a reference).
    explicit VXExploreMetadataModel(VXExploreService* service) : mService(service) {}

    // Every camera body of the catalog's photos that names a model, as
    // "model||serial" (serial empty when the photo gives none), each once, in
    // model then serial order. 1063 without a usable catalog.
    VXResult cameraSNs(QStringList* cameras) const;

    // A snapshot of the master keyword list (empty without a usable
    // catalog); its add and remove go to this catalog.
    VXExploreHierarchicalKeywordsModel getHierarchicalKeywordsModelCopy() const;
    // A new model of the catalog's keywords, filled; the caller owns it.
    VXExploreKeywordsModelAdapter* makeAutocompleteModel() const;
    // The authors, camera models and lens models of the catalog's photos,
    // each once, sorted case-sensitively; 1063 without a usable catalog.
    VXResult authors(QStringList* authors) const;
    VXResult cameras(QStringList* cameras) const;
    VXResult lenses(QStringList* lenses) const;
    // A list model of every keyword of the catalog's photos for a search
    // completer, each level in its shown form ("Animals > Dogs"), sorted
    // ignoring case; owned by the parent. Empty without a usable catalog
    // (logged).
    QStringListModel* makeShownKeywordsModel(QObject* parent) const;
    // The same list as it stands now (a field that outlives a snapshot
    // reads it again).
    QStringList shownKeywords() const;

    // The camera body's serial number in a photo's metadata (empty: none).
    static QString cameraSerialNumber(const VXExploreMetadata& metadata);

private:
    VXExploreService* mService;
};
