/*
 * Turns what the catalog service holds about photos into string lists and Qt list models. The text
 * queries share sortedTexts, which checks the output pointer and the service before it fetches and
 * sorts, and shownKeywords builds display text on top of it. With the service absent or shut down,
 * the methods returning VXResult that query it report an error, while shownKeywords gives an empty
 * list.
 */
#include "vx/framework/VXExploreMetadataModel.h"

#include <QStringListModel>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

QString VXExploreMetadataModel::cameraSerialNumber(const VXExploreMetadata& metadata) {
    return metadata.cameraSN;
}

VXResult VXExploreMetadataModel::cameraSNs(QStringList* cameras) const {
    if (!cameras) return VX_LOG_EVENT(kVXErrNullObject);
    cameras->clear();
    if (!mService || mService->isShutDown()) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QList<QPair<QString, QString>> bodies;
    if (VXResult err = mService->cameraBodies(&bodies)) return err;
    // Entries keep the service's order, and a pair ("A", "7") becomes "A||7".
    for (const auto& body : bodies)
        cameras->append(body.first + QStringLiteral("||") + body.second);
    return kVXNoErr;
}

VXExploreKeywordsModelAdapter::VXExploreKeywordsModelAdapter(VXExploreService* service, QObject* parent)
    : QStringListModel(parent), mService(service) {}

VXResult VXExploreKeywordsModelAdapter::refresh() {
    if (!mService || mService->isShutDown()) return kVXErrCatalogUnavailable;
    QStringList keywords;
    if (VXResult err = mService->keywordList(&keywords)) return err;
    // setStringList resets the model, which makes attached views lose their selection, so an
    // unchanged list is not set again.
    if (keywords != stringList()) setStringList(keywords);
    return kVXNoErr;
}

VXExploreHierarchicalKeywordsModel VXExploreMetadataModel::getHierarchicalKeywordsModelCopy() const {
    QStringList paths;
    // With no usable service the model is still built, from an empty path list.
    if (mService && !mService->isShutDown()) VX_LOG_EVENT(mService->masterKeywords(&paths));
    return VXExploreHierarchicalKeywordsModel(mService, paths);
}

VXExploreKeywordsModelAdapter* VXExploreMetadataModel::makeAutocompleteModel() const {
    auto* model = new VXExploreKeywordsModelAdapter(mService);
    // A failed refresh is not reported: the caller then gets a model without strings and can call
    // refresh on it later.
    model->refresh();
    return model;
}

namespace {

VXResult sortedTexts(VXExploreService* service, VXExploreService::MetadataTextField field,
                     QStringList* texts) {
    if (!texts) return VX_LOG_EVENT(kVXErrNullObject);
    texts->clear();
    if (!service || service->isShutDown()) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    if (VXResult err = service->metadataTexts(field, texts)) return err;
    // QString's operator< compares code units, so upper case sorts first: "B" comes before "a".
    std::sort(texts->begin(), texts->end());
    return kVXNoErr;
}

} // namespace

VXResult VXExploreMetadataModel::authors(QStringList* authors) const {
    return sortedTexts(mService, VXExploreService::kTextAuthors, authors);
}

VXResult VXExploreMetadataModel::cameras(QStringList* cameras) const {
    return sortedTexts(mService, VXExploreService::kTextCameras, cameras);
}

VXResult VXExploreMetadataModel::lenses(QStringList* lenses) const {
    return sortedTexts(mService, VXExploreService::kTextLenses, lenses);
}

QStringList VXExploreMetadataModel::shownKeywords() const {
    QStringList shown;
    QStringList keywords;
    if (sortedTexts(mService, VXExploreService::kTextKeywords, &keywords) == kVXNoErr) {
        for (const QString& k : VXExploreHierarchicalKeywordsModel::expand(keywords))
            shown.append(VXExploreHierarchicalKeywordsModel::formatHierarchicalKeyword(k));
        // Different keywords can format to the same text. The comparison is case-sensitive, so
        // "Cat" and "cat" both stay and end up side by side after the sort below.
        shown.removeDuplicates();
        std::sort(shown.begin(), shown.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    }
    return shown;
}

QStringListModel* VXExploreMetadataModel::makeShownKeywordsModel(QObject* parent) const {
    // The model holds a snapshot and does not follow later keyword changes.
    return new QStringListModel(shownKeywords(), parent);
}
