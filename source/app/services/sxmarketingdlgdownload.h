#pragma once
// Fetches one web resource with an HTTP GET and hands the status and body to
// a completion callback; it knows nothing of the content. Started once,
// finished once; the owner deletes it (later) from inside the callback.
// GUI thread only: the reply arrives through the event loop.

#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

class SXMarketingDlgDownload : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(int status, const QByteArray& body)>;

    explicit SXMarketingDlgDownload(const QUrl& url, QObject* parent = nullptr);
    ~SXMarketingDlgDownload() override;

    void setCompletion(Completion completion) { mCompletion = std::move(completion); }
    void start();
    int status() const { return mStatus; }

public slots:
    void downloadFinished();

private:
    QUrl mUrl;
    QBuffer mBuffer;
    QNetworkAccessManager* mNetwork = nullptr;
    QNetworkRequest* mRequest = nullptr;
    QNetworkReply* mReply = nullptr;
    Completion mCompletion;
    int mStatus = 0;
};
