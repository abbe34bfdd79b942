#pragma once
// The style preview controller of the window's filter browser: it answers
// the browser's request for the card of the filter under the pointer with
// what the effect filters' bundle information says of it (name,
// description, keywords, thumbnail copyright, class id) and shows the card;
// a filter it does not know gets the "Undefined" card. The window makes one
// while it sets up its filter browser and keeps it as long as itself.
//
// GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>

#include "vx/widgets/TessolFilterStylePreview.h"

class IVXHostConfig;
class TessolFilterBrowser;

// What the card tells of one effect filter.
struct CXStylePreviewInfo {
    QString classID;
    QString name;   // in the user's language
    QString nameEN; // what the browser names the filter by
    QString description;
    QString thumbnailCopyright;
    QStringList keywords;
};

class CXStylePreviewCtrlr : public QObject {
    Q_OBJECT
public:
    // `browser` is the filter browser served (a TessolFilterBrowser; any
    // other object gets a card and no connection); `height` the card's
    // least height. Under the HDR product (`config`) only the HDR
    // product's eight filters are described.
    CXStylePreviewCtrlr(QObject* browser, int height, const IVXHostConfig* config = nullptr);
    ~CXStylePreviewCtrlr() override;

    // Reads the style infos of the supported filters from the edit stack's
    // effects group (a class without bundle information is left out; a
    // class met twice keeps its first info).
    void loadStyleInfos();

    const QStringList& supportedIDs() const { return mSupportedIDs; }
    const std::map<QString, CXStylePreviewInfo>& styleInfos() const { return mStyleInfos; }
    TessolFilterStylePreview* preview() const { return mPreview.data(); }

public slots:
    // Completes the options of the filter the browser names (by its English
    // name) and shows the card for them.
    void getOptionsFromBundle(TessolFilterStylePreview::Options& options);

private:
    QPointer<TessolFilterStylePreview> mPreview;
    QPointer<TessolFilterBrowser> mBrowser;
    std::map<QString, CXStylePreviewInfo> mStyleInfos; // by class id
    QStringList mSupportedIDs;
};
