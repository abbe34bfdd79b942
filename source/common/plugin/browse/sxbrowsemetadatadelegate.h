#pragma once
// The metadata delegate of browse items: it answers a thumbnail browser
// (a filmstrip) with what a cell shows of an item's metadata (rating, like
// state, colour label), read from the catalog through the browse model,
// and asks its info source (the filmstrip leader) for what only the owner
// knows (edit settings, a grouped JPEG). Reference counted; GUI thread.
//
// Built as far as the filmstrip leader needs it: the list of browser
// controllers it serves and the catalog listener that refreshes them are
// not part of it yet.

#include <QList>

#include <cstdint>

#include "vx/widgets/browser/IFilmstripLeader.h"

class BRModelAdaptor;
class IBrowseMetadataInfo;
class TessolBrowserController;

class SXBrowseMetadataDelegate : public TessolBrowserMetadataDelegate {
public:
    // listenerPriority: the priority its catalog listener will have;
    // info: the owner that answers the badge questions (not owned).
    SXBrowseMetadataDelegate(int32_t listenerPriority, IBrowseMetadataInfo* info, BRModelAdaptor* model,
                             const QList<TessolBrowserController*>& controllers);

    // The item's rating, like state and colour label; 1016 when the catalog
    // has no metadata for the key (yet), 1026 without a model.
    VXResult metadataForItem(const VXExploreKey& key, BItemMetadataParams* params) override;
    // The owner's badge answers for the key (false without an info source).
    bool hasPhotoSettings(const VXExploreKey& key) const;
    bool hasGroupedJpg(const VXExploreKey& key) const;
    bool photoSettingsFlag(const VXExploreKey& key) const;

    int32_t listenerPriority() const { return mListenerPriority; }
    IBrowseMetadataInfo* info() const { return mInfo; }
    QList<TessolBrowserController*> controllers() const { return mControllers; }

protected:
    ~SXBrowseMetadataDelegate() override = default;

private:
    int32_t mListenerPriority;
    IBrowseMetadataInfo* mInfo;
    BRModelAdaptor* mModel;
    QList<TessolBrowserController*> mControllers;
};
