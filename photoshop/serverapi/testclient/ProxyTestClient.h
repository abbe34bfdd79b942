#pragma once
// A stand-in for the filter plug-in in tests and benchmarks, kept for what
// the real plug-in (photoshop/proxy, tried through the test host) never
// plays: file-based hosts, layered and masked documents of other products,
// and a misbehaving peer. It connects to
// the application's proxy port with CRemotePluginAPI, polls "server_info",
// sends "run_plugin" and serves a synthetic one-layer document (any size,
// 8 or 16 bits, RGBA) on its message stream from a thread of its own. It
// records every request it serves, keeps the pixels written back, and can
// be told to misbehave, so tests see what the application does with a
// faulty peer.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CRemotePluginAPI.h"
#include "CRunInfo.h"
#include "vx/imaging/VXImagingTypes.h"

class ProxyTestClient {
public:
    // Ways to misbehave while serving.
    enum class Fault {
        None,
        WrongTileBounds, // the reply's tile is one pixel wider
        ShortTileData,   // one byte fewer than the tile holds
        HugeTileClaim,   // claims a tile far beyond the image with no data
        WrongPlanes,     // one plane too many
        DropOnTile,      // closes the link when the first tile is asked
    };
    struct Options {
        int32_t width = 301;
        int32_t height = 203;
        int32_t depth = 16;
        int32_t inTile = 64;
        int32_t outTile = 96;
        int32_t layerID = 7;
        bool withProfile = true;
        bool withMask = false;
        // More than one name: a layered document, layers bottom up with ids
        // layerID, layerID + 1, ... (the top one is the target); every
        // layer serves the same samples.
        std::vector<std::string> layerNames;
        Fault fault = Fault::None;
        // A file-based host: with contents it serves "get_doc_file_path",
        // "get_doc_file_contents" and takes "save_jpeg_data".
        std::string filePath;
        std::vector<uint8_t> fileContents;
    };

    explicit ProxyTestClient(const Options& options);
    ~ProxyTestClient();

    // Finds the application's port in the product registry (or takes the one
    // given) and connects both streams.
    VXResult connect(uint16_t port = 0);
    // Polls "server_info" every 250 ms until "ready_to_run" (at most
    // maxPolls times); -128 when the application is in use.
    VXResult waitUntilReady(int maxPolls);
    int polls() const { return mPolls; }
    double meanPollIntervalMs() const { return mMeanPollMs; }
    // Starts the message thread, then sends "run_plugin".
    VXResult runPlugin(CRunInfo* runInfo);
    // Waits until "proxy_finished" came or the link broke; false on time-out.
    bool waitFinished(int timeoutMs);
    bool finished() const { return mFinished.load(); }
    int32_t pluginResult() const { return mPluginResult.load(); }
    CRemotePluginAPI* api() const { return mApi; }
    void disconnect();

    // The commands served, in order.
    std::vector<std::string> commands() const;
    // The commands served after the last tile read (the finishing sequence,
    // with repeated tile writes folded into one entry).
    std::vector<std::string> finishingSequence() const;
    int countOf(const std::string& command) const;

    // Answer this command with "result" -1 (at most `times` times, -1 always).
    void failCommand(const std::string& command, int times = -1);
    void setFault(Fault fault) { mFault = fault; }

    // The host's sample (in the host's range: 0 ... 32768 at 16 bits).
    uint32_t hostSample(int32_t x, int32_t y, int32_t plane) const;
    // The sample written back for the layer, or -1 when none was.
    int64_t writtenSample(int32_t x, int32_t y, int32_t plane) const;
    int tilesWritten() const { return mTilesWritten.load(); }
    // The body of the last "save_jpeg_data".
    std::vector<uint8_t> jpegReceived() const;
    // The smallest rectangle holding every layer tile written back (empty
    // when none was).
    VXRect writtenBounds() const;
    // The settings the application handed back with the last
    // "run_completed" (the run description's scripting parameters), for the
    // host to keep and send with its next run.
    std::vector<uint8_t> settingsReturned() const;
    const Options& options() const { return mOptions; }

private:
    void serve();
    void handle(CHTTPMessage* request, CHTTPMessage* response);

    Options mOptions;
    CRemotePluginAPI* mApi = nullptr;
    std::thread mThread;
    std::atomic<bool> mFinished{false};
    std::atomic<int32_t> mPluginResult{1};
    std::atomic<int> mTilesWritten{0};
    std::atomic<Fault> mFault{Fault::None};
    mutable std::mutex mLock;
    std::condition_variable mCond;
    std::vector<std::string> mCommands;
    std::map<std::string, int> mFailures;
    std::vector<uint16_t> mWritten;
    std::vector<uint8_t> mJpeg;
    std::vector<uint8_t> mSettingsReturned;
    VXRect mWrittenBounds{0, 0, 0, 0};
    std::vector<uint8_t> mWrittenSet;
    int32_t mTransactionType = 0;
    int32_t mTransactionKind = 0;
    int mPolls = 0;
    double mMeanPollMs = 0;
};
