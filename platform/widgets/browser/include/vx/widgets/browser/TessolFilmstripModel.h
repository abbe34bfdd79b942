#pragma once
// The model of a filmstrip: it shows what its leader (IFilmstripLeader)
// lends it. The set is the leader's result view; images, labels and item
// questions go to the leader; photo overrides (an edited image shown in
// place of the photo's preview) are kept here as in every browser model.
//
// GUI thread only.

#include "vx/widgets/browser/IFilmstripLeader.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

class VXNDPresetWrapper;

class TessolFilmstripModel : public TessolBrowserModel {
    Q_OBJECT
public:
    explicit TessolFilmstripModel(QObject* parent = nullptr);
    ~TessolFilmstripModel() override;

    // The leader (retained; null detaches).
    void setLeader(IFilmstripLeader* leader);
    IFilmstripLeader* leader() const { return mLeader; }

    // The leader's result view as a scene (the key is not used): one
    // reference for the caller; an empty scene without leader or view.
    VXResult createScene(const VXExploreKey& key, TessolBrowserControllerScene** scene) override;
    QImage imageForItem(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                        const QSize& cellSize, bool anySize) override;
    QString labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) override;
    bool isContainer(const VXExploreKey& key) override;
    VXExploreKey parent(const VXExploreKey& key) override;
    VXQtPath getObjectPathByID(const VXExploreKey& key) override;
    VXExploreKey getObjectIDByPath(const VXQtPath& path) override;

    // Photo settings shown in place of a photo's preview: the settings
    // object is opaque here; 1025 (a filmstrip of the program renders
    // settings through its leader).
    VXResult setSettingsForPhoto(const VXExploreKey& key, VXNDPresetWrapper* settings);
    VXResult setPhotoThumbnail(const VXExploreKey& key, VXNDPresetWrapper* settings);
    using TessolBrowserModel::setPhotoThumbnail;
    // Forgets the key's override and asks for its image again.
    void clearPhotoThumbnail(const VXExploreKey& key);
    void reprocessPreview(const VXExploreKey& key, TessolBrowserRenderContext* renderContext);

private:
    IFilmstripLeader* mLeader = nullptr;
};
