/*
 * Keys, six painted pictures and a folder badge are made once in the constructor, and later calls
 * answer from them. createScene turns the key list into scene items in the same order, so a test
 * can find a cell's key by its index in allKeys(). imageForItem asks the cache first and on a miss
 * queues a resize and returns a null image, so a picture can only appear on a later call. Until
 * setCache supplies a cache, those lookups come back null.
 */
#pragma once
// A model for the browser engine's tests and benchmark: a flat container of
// photo keys (and, when asked, some folders first) whose images come from
// the engine's resized-image cache; a missing image is handed to the cache
// for resizing from a stand-in "decoded" photo, as a real model hands it the
// preview service's image.

#include <QColor>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <vector>

#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserModel.h"
#include "vx/widgets/browser/TessolBrowserRenderContext.h"

class FakeBrowserModel : public TessolBrowserModel {
public:
    explicit FakeBrowserModel(int32_t photos, int32_t folders = 0) {
        for (int32_t i = 0; i < folders; ++i)
            mKeys.append(VXExploreKey(QStringLiteral("folder-%1").arg(i, 3, 10, QChar('0')), 0, 1));
        for (int32_t i = 0; i < photos; ++i)
            mKeys.append(VXExploreKey(QStringLiteral("photo-%1").arg(i, 6, 10, QChar('0')), 0, 2));
        // A few stand-in photos, landscape and portrait, shared by all keys.
        for (int32_t i = 0; i < 6; ++i) {
            // Pictures 2 and 5 are portrait (300 x 400), the other four landscape (400 x 300).
            const bool portrait = i % 3 == 2;
            QImage img(portrait ? 300 : 400, portrait ? 400 : 300, QImage::Format_RGB32);
            QPainter p(&img);
            // The hue steps by 57 degrees (0, 57, 114, 171, 228, 285), so the six pictures differ
            // in colour.
            const QColor a = QColor::fromHsv((i * 57) % 360, 200, 230);
            QLinearGradient g(0, 0, img.width(), img.height());
            g.setColorAt(0, a);
            g.setColorAt(1, a.darker(220));
            p.fillRect(img.rect(), g);
            p.setPen(QPen(Qt::white, 6));
            p.drawEllipse(img.rect().center(), img.width() / 5, img.width() / 5);
            mSources.push_back(img);
        }
        mBadge = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
        mBadge.fill(Qt::transparent);
        QPainter p(&mBadge);
        p.setBrush(QColor(230, 180, 60));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRect(2, 8, 28, 20), 3, 3);
        p.drawRect(QRect(2, 5, 12, 5));
    }
    ~FakeBrowserModel() override { setCache(nullptr); }

    void setCache(TessolBrowserCache* cache) {
        // Taking the new reference before dropping the old one keeps the cache alive when the same
        // one is set again. Null just gives up the held reference, as the destructor does.
        if (cache) cache->AddRef();
        if (mCache) mCache->Release();
        mCache = cache;
    }
    const QList<VXExploreKey>& allKeys() const { return mKeys; }

    VXResult createScene(const VXExploreKey& key, TessolBrowserControllerScene** scene) override {
        *scene = nullptr;
        // This one key is the failure case, with the scene pointer left null; other keys yield the
        // full list.
        if (key.value() == QLatin1String("missing")) return kVXErrNotFound;
        auto* s = new TessolBrowserControllerScene();
        for (const VXExploreKey& k : mKeys) {
            TessolBrowserModelItem* item =
                k.itemType() == 1 ? static_cast<TessolBrowserModelItem*>(new TessolBrowserModelItemFolder())
                                  : new TessolBrowserModelItemFile();
            item->setKey(k);
            s->push_back(item);
            // Drops the reference held here since new, once the scene has the item.
            item->Release();
        }
        *scene = s;
        return kVXNoErr;
    }
    QImage imageForItem(const VXExploreKey& key, TessolBrowserRenderContext* rc, const QSize& cellSize,
                        bool anySize) override {
        Q_UNUSED(anySize);
        // Counted before the cache check, so hits, misses and calls without a cache all add one.
        lookups.fetch_add(1);
        if (!mCache) return {};
        int32_t serial = 0;
        bool stale = false;
        QImage img = mCache->get(key, cellSize, rc, &serial, &stale, 10);
        // A cell may be painted again while its resize is pending; the waiting check keeps it from
        // being queued twice.
        if (img.isNull() && !mCache->waiting(key, cellSize, 0, rc, QString()))
            mCache->queuePreviewForResize(key, sourceFor(key), cellSize, 0, QString(), rc);
        return img;
    }
    QImage previewForFolder(const VXExploreKey& key, TessolBrowserRenderContext* rc, const QSize& cellSize,
                            int32_t) override {
        Q_UNUSED(key);
        Q_UNUSED(rc);
        Q_UNUSED(cellSize);
        return {};
    }
    QImage overlayForItem(const VXExploreKey& key) override {
        return key.itemType() == 1 ? mBadge : QImage();
    }
    QString labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) override {
        // mid() cuts off the key's prefix, 7 characters for "folder-" and 6 for "photo-":
        // "photo-000012" gives "IMG_000012.jpg".
        if (type == kTessolLabelFilename)
            return key.itemType() == 1 ? QStringLiteral("Folder %1").arg(key.value().mid(7))
                                       : QStringLiteral("IMG_%1.jpg").arg(key.value().mid(6));
        if (type == kTessolLabelRatingsAndLabel) return QStringLiteral("***");
        return {};
    }
    QImage sourceFor(const VXExploreKey& key) const {
        // Picked by hash, so a key gets the same picture each time it is asked for.
        return mSources[size_t(qHash(key.value()) % mSources.size())];
    }

    std::atomic<int64_t> lookups{0};

private:
    QList<VXExploreKey> mKeys;
    std::vector<QImage> mSources;
    QImage mBadge;
    TessolBrowserCache* mCache = nullptr;
};
