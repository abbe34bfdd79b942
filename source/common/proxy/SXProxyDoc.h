#pragma once
// Reads the host document through the proxy link on its own thread while
// the GUI thread runs the shared modal progress, and writes the result back.

#include <QThread>

#include <vector>

#include "CProxyPluginAPI.h"
#include "vx/document/VXDoc.h"

class SXProxyDoc : public QThread {
    Q_OBJECT
public:
    SXProxyDoc(CProxyPluginAPI* api, int32_t hostID);
    ~SXProxyDoc() override;

    // Reads the host document and hands it out retained. With `modal` the
    // read runs on this thread under the shared progress (unless a progress
    // already runs), else on the calling thread.
    VXResult load(VXDocRef* outDoc, bool modal);
    VXResult writeBack(VXDocRef doc, bool createLayers);
    // The file-based host's JPEG result of an image (with its profile).
    static VXResult encodeJpeg(VXImageRef image, VXColorProfileRef profile, std::vector<uint8_t>* out);
    // A three-state mask made an ordinary one on private pixels; see the
    // source for the mapping.
    static VXResult convertTrimaskToPlain(VXMaskRef mask);

    int32_t mHostTargetLayerID = -1;
    int32_t mLayerBelowTargetID = -1;
    int32_t mLayerAboveTargetID = -1;
    int32_t mDocTargetLayerID = -1;

protected:
    void run() override;

private:
    VXResult read(CProxyPluginAPI::Progress* progress);

    VXDocRef mDoc = nullptr;
    CProxyPluginAPI* mApi = nullptr;
    VXResult mResult = kVXNoErr;
    bool mExpand8Bit = true;
    int32_t mHostID = 0;
};
