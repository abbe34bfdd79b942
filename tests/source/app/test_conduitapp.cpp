// The conduit commands in the real application: "app_ready_to_run" follows
// the window's launch, and "send_meta" on a real photo writes its sidecar,
// fills the migration cache and merges a virtual copy's sidecar into the
// catalog (which then deletes it).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "apphost.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXLink.h"
#include "vx/ipc/VXSocket.h"

namespace {

// One "layers" request with string parameters and an optional dictionary
// body; the reply's content (retained, the caller releases) or null.
CFDictionaryRef conduit(const char* command, const QMap<QString, QString>& params = {},
                        CFDictionaryRef body = nullptr, int* error = nullptr) {
    uint16_t port = 0;
    int err =
        VXProductGetIPCPort2(VXProductGetProduct(kVXProductGrowix, nullptr), kVXIPCChannelInstance, &port);
    VXSocketRef socket = VXSocketCreate();
    VXStreamRef stream = VXStreamCreateForSocket(socket);
    if (!err) err = VXSocketSetAddressHostName(socket, "127.0.0.1", port);
    if (!err) err = VXSocketSetTimeouts(socket, 60, 60);
    if (!err) err = VXSocketOpen(socket);
    CFRef<CFStringRef> cmd(VXCFStringCreateFromStd(command));
    VXHttpMessageRef req = VXHttpMessageCreateRequest(CFSTR("layers"), cmd);
    VXHttpMessageRef resp = VXHttpMessageCreateResponse();
    for (auto it = params.begin(); it != params.end(); ++it)
        VXHttpMessageAddParamString(req, it.key().toUtf8().constData(), it.value().toUtf8().constData());
    if (body) VXHttpMessageSetContent(req, body);
    if (!err) err = VXHttpMessageWrite(req, stream);
    if (!err) err = VXHttpMessageRead(resp, stream);
    CFDictionaryRef content = err ? nullptr : VXHttpMessageGetContent(resp);
    if (content) CFRetain(content);
    VXHttpMessageRelease(req);
    VXHttpMessageRelease(resp);
    VXStreamRelease(stream);
    VXSocketRelease(socket);
    if (error) *error = err;
    return content;
}

CFDictionaryRef dict(std::initializer_list<std::pair<const char*, const char*>> strings) {
    CFMutableDictionaryRef d = VXLinkDictCreate();
    for (const auto& e : strings) {
        CFRef<CFStringRef> v(VXCFStringCreateFromStd(e.second));
        VXLinkDictSetValue(d, e.first, v);
    }
    return d;
}

QString findFile(const QString& root, const QString& name) {
    QDirIterator it(root, {name}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

} // namespace

TEST(ScaloraConduit, ReadyToRunFollowsTheLaunchAndSendMetaReachesCatalogAndCache) {
    const QString folder = qEnvironmentVariable("SCALORA_TEST_TMP") + "/photos";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString photo = folder + "/cat.jpg";
    ASSERT_TRUE(
        QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg", photo));

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    // The window answers whether it has finished launching; it does so a
    // little after the server answers.
    int32_t ready = -1, status = -1;
    QElapsedTimer t;
    t.start();
    while (ready != 1 && t.elapsed() < 30000) {
        CFDictionaryRef reply = conduit("check_conduit_status");
        if (reply) {
            ready = VXLinkDictGetInt(reply, "app_ready_to_run", -1);
            status = VXLinkDictGetInt(reply, "conduit_status", -1);
            EXPECT_EQ(VXLinkDictGetInt(reply, "result", 0), 0);
            CFRelease(reply);
        }
        if (ready != 1) QThread::msleep(100);
    }
    ASSERT_EQ(ready, 1) << AppHost::logText().toStdString();
    EXPECT_EQ(status, 0);

    // A photo's metadata: the sidecar beside it, the body in the cache.
    CFDictionaryRef exif = dict({{"Make", "Canon"}, {"Model", "EOS R5"}});
    CFMutableDictionaryRef plain = VXLinkDictCreate();
    VXLinkDictSetValue(plain, "exif", exif);
    int err = -1;
    CFDictionaryRef reply = conduit("send_meta", {{"path", photo}}, plain, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(reply ? VXLinkDictGetInt(reply, "result", 0) : 0, 0);
    if (reply) CFRelease(reply);
    EXPECT_TRUE(QFile::exists(folder + "/cat.varnelx"));
    const QString mapping = findFile(qEnvironmentVariable("XDG_DATA_HOME"), "mapping.xml");
    ASSERT_FALSE(mapping.isEmpty());
    QFile m(mapping);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_TRUE(m.readAll().contains(("<path>" + photo + "</path>").toUtf8()));
    const QString meta = findFile(qEnvironmentVariable("XDG_DATA_HOME"), "cat.varnelmeta");
    ASSERT_FALSE(meta.isEmpty());

    // A virtual copy: its sidecar is merged into its new version and goes.
    CFDictionaryRef crs = dict({{"lrId", "VC-1"}});
    CFMutableDictionaryRef copy = VXLinkDictCreate();
    VXLinkDictSetValue(copy, "exif", exif);
    VXLinkDictSetValue(copy, "crs", crs);
    reply = conduit("send_meta", {{"path", photo}}, copy, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(reply ? VXLinkDictGetInt(reply, "result", 0) : 0, 0);
    if (reply) CFRelease(reply);
    EXPECT_FALSE(QFile::exists(folder + "/cat-versionVC-1.varnelx"));
    EXPECT_FALSE(findFile(qEnvironmentVariable("XDG_DATA_HOME"), "cat-VC-1.varnelmeta").isEmpty());
    for (CFTypeRef r : {CFTypeRef(exif), CFTypeRef(plain), CFTypeRef(crs), CFTypeRef(copy)})
        CFRelease(r);

    auto bye = AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    EXPECT_EQ(bye.value("Success"), "2");
    EXPECT_TRUE(app.waitForExit(30000));
}
