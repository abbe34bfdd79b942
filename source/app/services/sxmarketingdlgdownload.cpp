#include "sxmarketingdlgdownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

SXMarketingDlgDownload::SXMarketingDlgDownload(const QUrl& url, QObject* parent)
    : QObject(parent), mUrl(url), mNetwork(new QNetworkAccessManager) {}

SXMarketingDlgDownload::~SXMarketingDlgDownload() {
    delete mRequest;
    delete mReply;
    delete mNetwork;
}

void SXMarketingDlgDownload::start() {
    delete mRequest;
    mRequest = new QNetworkRequest(mUrl);
    // A message is a small JSON text: a redirect may stay on the same
    // scheme's safe side only, never down from https to http.
    mRequest->setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!mBuffer.isOpen()) mBuffer.open(QIODevice::ReadWrite);
    mReply = mNetwork->get(*mRequest);
    connect(mReply, &QNetworkReply::finished, this, &SXMarketingDlgDownload::downloadFinished);
}

void SXMarketingDlgDownload::downloadFinished() {
    if (!mReply) return;
    disconnect(mReply, &QNetworkReply::finished, this, &SXMarketingDlgDownload::downloadFinished);
    mStatus = mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (mBuffer.isOpen()) {
        if (mReply->error() == QNetworkReply::NoError && mStatus == 200) mBuffer.write(mReply->readAll());
        mBuffer.close();
    }
    if (mCompletion) mCompletion(mStatus, mBuffer.data());
}

#include "moc_sxmarketingdlgdownload.cpp"
