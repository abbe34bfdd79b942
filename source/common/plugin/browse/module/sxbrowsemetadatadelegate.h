#pragma once
// The metadata delegate of browse items: it answers a thumbnail browser
// (a filmstrip) with what a cell shows of an item: rating, like state,
// colour label and the badges (layered, version, edited, migrated from the
// catalog application, cloud-synced, video). It reads the item from the
// catalog and asks its info source (the filmstrip leader that made it) for
// what only the owner knows.
//
// It keeps the browser controllers it serves and, while it listens, has
// them read an item's metadata again when the catalog reports a change of
// it. The catalog reports on its notifier thread; the controllers are asked
// on the GUI thread.
//
// Reference counted; GUI thread (fillMetadata may be called from any
// thread: it takes no lock of its own).

#include <QList>

#include <cstdint>

#include "vx/widgets/browser/IFilmstripLeader.h"

class BRModelAdaptor;
class IBrowseMetadataInfo;
class TessolBrowserController;

class SXBrowseMetadataDelegate : public TessolBrowserMetadataDelegate {
public:
    // The catalog message-bus listener of a delegate (defined in the source).
    class Listener;

    // The priority the filmstrip leaders give their delegates' listeners.
    static constexpr int32_t kListenerPriority = 100;
    // A catalog key without an item.
    static constexpr VXResult kErrNoItem = 1030;

    // listenerPriority: passed with the listener when it is registered with
    // the catalog; info: the owner that answers the badge questions (not
    // owned, may be null). Not listening, no controllers.
    explicit SXBrowseMetadataDelegate(int32_t listenerPriority = kListenerPriority,
                                      IBrowseMetadataInfo* info = nullptr);
    // The form the grid's filmstrip leader uses: the model is not needed
    // (items are read from the catalog); the controllers are served.
    SXBrowseMetadataDelegate(int32_t listenerPriority, IBrowseMetadataInfo* info, BRModelAdaptor* model,
                             const QList<TessolBrowserController*>& controllers);

    // Fills `params` with the item's values. 1063 without a catalog service,
    // 1030 when the key has no item, the catalog's read code otherwise
    // (logged unless 1007); values of steps that do not run stay as the
    // record had them.
    VXResult fillMetadata(const VXExploreKey& key, BItemMetadataParams* params);
    // The browser's question: fillMetadata.
    VXResult metadataForItem(const VXExploreKey& key, BItemMetadataParams* params) override;

    // The controllers served (not owned). add appends (also a second time);
    // remove takes every occurrence out.
    void addController(TessolBrowserController* controller);
    void removeController(TessolBrowserController* controller);
    QList<TessolBrowserController*> controllers() const { return mControllers; }

    // Registers a catalog listener for this delegate (once); every change
    // record then has each controller, in list order, read the record's key
    // again (TessolBrowserController::updateItemMetaData) on the GUI thread.
    void startListening();
    // Unregisters and releases the listener; no controller is asked after
    // this returns.
    void stopListening();
    bool isListening() const { return mListener != nullptr; }

    // The owner's badge answers for the key (false without an info source).
    bool hasPhotoSettings(const VXExploreKey& key) const;
    bool hasGroupedJpg(const VXExploreKey& key) const;
    bool photoSettingsFlag(const VXExploreKey& key) const;

    int32_t listenerPriority() const { return mListenerPriority; }
    IBrowseMetadataInfo* info() const { return mInfo; }

protected:
    // Stops listening (a registered listener never outlives its delegate).
    ~SXBrowseMetadataDelegate() override;

private:
    friend class Listener;
    // The GUI thread's half of a change: each controller reads each key.
    void refreshControllers(const QList<VXExploreKey>& keys);

    int32_t mListenerPriority;
    IBrowseMetadataInfo* mInfo;
    QList<TessolBrowserController*> mControllers;
    Listener* mListener = nullptr;
};
