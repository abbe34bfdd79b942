#pragma once
// The preset browser's model: the preset store's categories and presets as
// the thumbnail-browser engine reads them. A category is a container whose
// scene lists its sub-categories, then its presets, each in the store's
// order (by name); the top level (the empty key) lists the top-level
// categories. Only categories the plug-in filter lets through are listed:
// with a filter, those that name one of its plug-in identifiers; without
// one, the user's own (no plug-in identifier). A preset browser lists
// preset categories; a filter browser the style categories (usage 3, the
// styles of settings panes and filters) instead. With a target photo a
// preset's cell shows the photo with the preset over its own settings,
// rendered on a worker (the placeholder shows until it is there); without
// one the cells show the placeholder image.
//
// A listener on the store reports preset and category changes as
// storeChanged, queued to the GUI thread. GUI thread only otherwise.

#include <QHash>
#include <QImage>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "vx/framework/VXNDService.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

class VXNDModelAdapter : public TessolBrowserModel {
    Q_OBJECT
public:
    // The item types of the adapter's keys (a category is a container).
    static constexpr int32_t kCategoryItemType = 1;
    static constexpr int32_t kPresetItemType = 2;

    // One listed row.
    struct Row {
        VXExploreKey key;
        QString id;
        QString name;
        bool category = false;
    };

    // On the shared store unless one is given (retained).
    explicit VXNDModelAdapter(QObject* parent = nullptr, VXNDService* service = nullptr);
    ~VXNDModelAdapter() override;

    static VXExploreKey categoryKey(const QString& categoryId);
    static VXExploreKey presetKey(const QString& presetId);
    static bool isCategoryKey(const VXExploreKey& key) {
        return key.isValid() && key.itemType() == kCategoryItemType;
    }
    static bool isPresetKey(const VXExploreKey& key) {
        return key.isValid() && key.itemType() == kPresetItemType;
    }

    QStringList pluginFilter() const { return mPluginFilter; }
    void setPluginFilter(const QStringList& ids) { mPluginFilter = ids; }
    // Whether style categories are listed instead of preset categories.
    bool listsStyles() const { return mListsStyles; }
    void setListsStyles(bool styles) { mListsStyles = styles; }
    bool acceptsCategory(const VXNDPresetCategory* category) const;

    // The rows of a category (the empty key: the top level). 1016 for a
    // category the store does not hold or the filter leaves out, 1026
    // without a store; failures are logged (not 1016 of a category gone
    // meanwhile) and rows keeps what was read.
    VXResult rowsOf(const VXExploreKey& category, QList<Row>* rows);
    // The name of a listed key (empty when it was never listed).
    QString nameOf(const VXExploreKey& key) const;
    // The category a listed key was listed under (empty: the top level).
    VXExploreKey listedUnder(const VXExploreKey& key) const;
    // The path of a category's names from the top ("Web/Small").
    QString categoryPath(const VXExploreKey& category) const;

    void setPlaceholderImage(const QImage& image) { mPlaceholder = image; }
    QImage placeholderImage() const { return mPlaceholder; }

    // The photo the presets' cells show (its catalog GUID and its stored
    // settings; an empty GUID: none). A new target drops the previews made
    // for the last one.
    void setTargetPhoto(const QString& guid, const QByteArray& settings);
    QString targetPhotoGuid() const { return mTargetGuid; }
    // The previews made for the current target so far.
    int32_t previewCount() const { return int32_t(mPreviews.size()); }
    // A preset's preview as made (null while it is not made, or when the
    // photo could not be rendered with it).
    QImage previewOf(const QString& presetId) const { return mPreviews.value(presetId); }

    VXNDService* service() const { return mService; }

    // The engine's model.
    bool isContainer(const VXExploreKey& key) override { return isCategoryKey(key); }
    VXResult createScene(const VXExploreKey& key, TessolBrowserControllerScene** scene) override;
    VXExploreKey parent(const VXExploreKey& key) override { return listedUnder(key); }
    QImage imageForItem(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                        const QSize& cellSize, bool anySize) override;
    QImage previewForFolder(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                            const QSize& cellSize, int32_t unused) override;
    QString labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) override;
    QString getTooltipByID(const VXExploreKey& key) override { return nameOf(key); }

signals:
    // The store saved or deleted a preset or category (queued).
    void storeChanged();

private:
    class Listener;
    struct Listed {
        QString name;
        VXExploreKey under;
    };
    QImage scaledPlaceholder(const QSize& size) const;
    // The preset's preview for the cell, or the placeholder while a worker
    // makes it.
    QImage presetPreview(const QString& presetId, const QSize& cellSize);
    void dropPreviews();

    VXNDService* mService = nullptr;
    Listener* mListener = nullptr;
    QStringList mPluginFilter;
    bool mListsStyles = false;
    QImage mPlaceholder;
    QHash<QString, Listed> mListed; // by key value and type
    QString mTargetGuid;
    QByteArray mTargetSettings;
    quint64 mTargetGeneration = 0; // counts targets and store changes
    struct PreviewSource;          // the target's decoded pixels, shared by the workers
    std::shared_ptr<PreviewSource> mSource;
    QHash<QString, QImage> mPreviews; // by preset id
    QSet<QString> mRendering;
};
