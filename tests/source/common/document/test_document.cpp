// The open document: unique layer names, opacity storage, names and titles,
// zoom stops, deleting and duplicating layers with their masks, mask
// previews, pixel access from several threads, lens information, the tool
// manager and the signal hub's messages.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QThread>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "LayerUndoObject.h"
#include "SXDoc.h"
#include "SXEmitter.h"
#include "SXToolManager.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFString.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXPreviewBugModel.h"
#include "vx/imaging/VXImagingBugModelSelector.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPreset.h"

namespace {

// One reference held by the test.
template <typename T> struct Ref {
    // Null in a default Ref, in which case the destructor releases nothing.
    T* p = nullptr;
    Ref() = default;
    // Takes over the reference that new or makeDoc() hands out and adds none, so the single
    // Release in the destructor balances it. A pointer the document merely lends, such as one from
    // layerForId(), must not be put in here.
    explicit Ref(T* ptr) : p(ptr) {}
    // Runs as well when an ASSERT_ macro leaves the test early, which a Release written at the end
    // of the test body would not.
    ~Ref() {
        if (p) p->Release();
    }
    // Two holders of one pointer would release the same reference twice.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* operator->() const { return p; }
    T* get() const { return p; }
};

// The same ownership for library images, which are released through a function instead of a
// method. It takes over the reference it is given and adds none.
struct Image {
    VXImageRef ref = nullptr;
    Image() = default;
    explicit Image(VXImageRef r) : ref(r) {}
    ~Image() { VXImageRelease(ref); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    // For calls that hand back an image through a pointer. The old image goes first, so one Image
    // can serve several requests in a row, and the null left behind means that a call which fails
    // without writing is read as "no image" and not as the image just released.
    VXImageRef* out() {
        VXImageRelease(ref);
        ref = nullptr;
        return &ref;
    }
};

// The log entries written while it lives.
class LogLines {
public:
    // The sink gets this object's address as its context, so the object has to stay where it is
    // while it listens; that is why copying is ruled out below. The destructor sets the sink to
    // null and does not put back an earlier one, so two of these must not be nested.
    LogLines() { VXLogSetSink(&LogLines::sink, this); }
    ~LogLines() { VXLogSetSink(nullptr, nullptr); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::vector<std::string> entries;

private:
    // Static because the log takes a plain function with a context pointer, which is cast back
    // here. The entry arrives as a view, and emplace_back makes a string of it that stays readable
    // after the log call has returned.
    static void sink(std::string_view entry, void* self) {
        static_cast<LogLines*>(self)->entries.emplace_back(entry);
    }
};

// A document of the given size with a library document of RGB planes plus
// transparency.
SXDoc* makeDoc(int32_t w = 64, int32_t h = 48, int32_t depth = 8) {
    // The caller gets the one reference that new makes and has to release it, mostly by way of
    // Ref. The tests go on using document() after the library document is released here, so the
    // SXDoc must be holding it by a reference of its own.
    auto* doc = new SXDoc;
    VXDocRef library =
        VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, depth, 4, kVXDensityUnitInch, 72, 72);
    doc->setDocument(library);
    VXDocRelease(library);
    return doc;
}

// Index -1 puts the layer at the end and 0 at the front, and the new layer becomes the target.
// EXPECT_ is used since ASSERT_ cannot stand in a function that returns a value; after a failure
// the id returned is not one to build on.
int32_t addLayer(SXDoc* doc, const char* name, int32_t index = -1, int32_t flags = 0) {
    int32_t id = 0;
    EXPECT_EQ(0, doc->createNewLayer(std::string(name), index, flags, nullptr, nullptr, &id));
    return id;
}

// Lists the names in index order with index 0 first, so an expected list can be compared with the
// layer order directly.
QStringList names(const SXDoc* doc) {
    QStringList out;
    for (SXLayer* layer : doc->layerArray())
        out << layer->name();
    return out;
}

// The caller owns the image returned and is expected to wrap it in an Image.
VXImageRef greyImage(int32_t w, int32_t h, uint8_t value, int32_t depth = 8) {
    VXImageRef image = nullptr;
    EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, 1, kVXColorSpaceGray, 0,
                                          kVXImageInterleaved, &image));
    VXImageFill(image, value);
    return image;
}

// The coordinates count from the image's own corner: for bounds that start at x = 10, sample (0,
// 0) is column 10 of the layer. One byte is read whatever the depth, so at 16 bits this suits
// values whose two bytes are equal, such as full white; sampleValue() further down reads whole
// samples.
uint8_t sampleAt(VXImageRef image, int32_t x, int32_t y, int32_t plane = 0) {
    const VXRect b = VXImageGetBounds(image);
    return *VXImageGetSamplePointer(image, b.x + x, b.y + y, plane);
}

// Collects every layer list message while it lives. The hub is by default the one shared by the
// whole process and outlives the test, and the lambda holds this object's address, so the
// connection has to be cut in the destructor or a later message would be written into a dead
// vector.
struct HubRecorder {
    std::vector<SXDocModelMsg> messages;
    QMetaObject::Connection connection;
    explicit HubRecorder(SXEmitter* hub = SXEmitter::instance()) {
        connection = QObject::connect(hub, &SXEmitter::docModel,
                                      [this](const SXDocModelMsg& m) { messages.push_back(m); });
    }
    ~HubRecorder() { QObject::disconnect(connection); }
};

} // namespace

// --- Names -----------------------------------------------------------------------

TEST(DocumentNames, UniqueLayerNames) {
    // Longer than the 255 characters a name may have here, so that adding a number forces a cut:
    // 253 characters of the name and the two of " 1" make exactly 255.
    const QString longName(300, QLatin1Char('x'));
    // A free name comes back as it is, and the comparison minds case. Otherwise a number after
    // text and a space is taken as a counter and raised until the name is free: "Layer 3" gives
    // "Layer 4". Leading zeros are lost, so "Photo 007" first tries "Photo 7". A name that is only
    // a number, or whose number is too large, counts as text and gets " 1" added. An empty name
    // stays empty even when taken.
    struct Row {
        QString name;
        QStringList taken;
        QString expected;
    } rows[] = {
        {"Layer", {"Layer", "Layer 1"}, "Layer 2"},
        {"Layer 3", {"Layer 3"}, "Layer 4"},
        {"Layer 3", {"Layer 3", "Layer 4", "Layer 5"}, "Layer 6"},
        {"12", {"12"}, "12 1"},
        {" 5", {" 5"}, " 5 1"},
        {"Layer", {"Other"}, "Layer"},
        {"layer", {"Layer"}, "layer"},
        {"", {""}, ""},
        {"Photo 007", {"Photo 007"}, "Photo 7"},
        {"Photo 007", {"Photo 007", "Photo 7"}, "Photo 8"},
        {"Big 99999999999", {"Big 99999999999"}, "Big 99999999999 1"},
        // The working text holds 255 characters: the number is never cut off.
        {longName, {longName}, longName.left(253) + " 1"},
        {longName, {longName, longName.left(253) + " 1"}, longName.left(253) + " 2"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.expected, SXDoc::uniqueLayerName(r.name, r.taken)) << r.name.left(20).toStdString();
}

TEST(DocumentNames, InsertedLayersGetUniqueNames) {
    // The third layer finds "Layer" and "Layer 1" taken and becomes "Layer 2". The fourth asks for
    // "Layer 1", goes past 1 and 2 to "Layer 3", and stands first because it is inserted at index
    // 0.
    Ref<SXDoc> doc(makeDoc());
    addLayer(doc.get(), "Layer");
    addLayer(doc.get(), "Layer 1");
    addLayer(doc.get(), "Layer");
    addLayer(doc.get(), "Layer 1", 0);
    EXPECT_EQ((QStringList{"Layer 3", "Layer", "Layer 1", "Layer 2"}), names(doc.get()));
    // The library layers carry the same names, in the same order.
    for (int32_t i = 0; i < doc->layerCount(); ++i)
        EXPECT_EQ(doc->layerAtIndex(i)->documentLayer(), VXDocGetLayerAtIndex(doc->document(), i));
    EXPECT_EQ(1, doc->isModified());
}

TEST(DocumentNames, NameAndTitle) {
    // Even without a library document there is a name to show. While the document is untitled,
    // name() offers a name to save under, with the ending replaced by psd; once it is no longer
    // untitled, nameText() gives the file's name with its own ending.
    Ref<SXDoc> doc(new SXDoc);
    EXPECT_EQ("Untitled.psd", doc->name());
    VXDocRef library = VXDocCreateWithParams(VXRect{0, 0, 10, 10}, kVXColorSpaceRGB, 16, 3, 0, 72, 72);
    doc->setDocument(library);
    VXDocRelease(library);
    EXPECT_EQ("Untitled.psd", doc->name());
    VXDocSetName(doc->document(), "scan.tif");
    EXPECT_EQ("scan.psd", doc->name());
    // A dot at the very start does not begin an ending, so nothing is cut off and psd is added to
    // the whole name.
    VXDocSetName(doc->document(), ".hidden");
    EXPECT_EQ(".hidden.psd", doc->name());
    VXDocSetName(doc->document(), "scan.tif");
    // With a path set but the document still marked untitled, the file's name is not offered any
    // more. It takes setUntitled(false) as well before the name, format and ending of the file are
    // reported.
    VXDocSetPath(doc->document(), "/photos/scan.tif");
    EXPECT_EQ("Untitled.psd", doc->name());
    doc->setUntitled(false);
    EXPECT_EQ("scan.tif", doc->nameText());
    EXPECT_EQ(3, doc->fileFormatType()); // TIFF
    EXPECT_EQ("tif", doc->fileExtension());
    EXPECT_FALSE(doc->isLayeredFileType());

    VXDocSetName(doc->document(), "a.psd");
    VXCoreViewController controller;
    controller.setZoom(0.25);
    doc->setViewController(&controller);
    EXPECT_EQ("a.psd @ 25.0% 16-bit", doc->titleText());
    // An 8-bit file edited at 16 bits shows the file's depth.
    VXDocSetOptions(doc->document(), kVXDocOptionSave8Bit);
    doc->setOriginalDepth(8);
    EXPECT_EQ("a.psd @ 25.0% 8-bit", doc->titleText());
    // A "%2" in the name is text, not a place holder.
    VXDocSetName(doc->document(), "100%2.psd");
    EXPECT_EQ("100%2.psd @ 25.0% 8-bit", doc->titleText());
    // The controller was declared after the document and is therefore destroyed before it. The
    // document must let go of it here, or it would hold a dead pointer while it is being released
    // itself.
    doc->setViewController(nullptr);
}

TEST(DocumentNames, ZoomStops) {
    Ref<SXDoc> doc(makeDoc());
    // Without a view controller there is no zoom to speak of: the stop is 0 for each magnification
    // tried, and the fit magnification is 0 too.
    for (float m : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ(0u, doc->zoomStopForMagnification(m));
    EXPECT_EQ(0u, doc->zoomStop());
    EXPECT_EQ(0.0f, doc->fitMagnification());

    VXCoreViewController controller;
    doc->setViewController(&controller);
    controller.setZoom(1.0);
    EXPECT_EQ(kKMFZoomStop100, doc->zoomStop());
    // Half, quarter and full size have stops of their own, and 0 stands for fitting the window.
    // Anything else is "other", whether it lies between the stops, like 0.33, or above them, like
    // 2.0.
    struct Row {
        float m;
        uint32_t stop;
    } rows[] = {{0.5f, kKMFZoomStop50},  {0.25f, kKMFZoomStop25},    {1.0f, kKMFZoomStop100},
                {0.0f, kKMFZoomStopFit}, {0.33f, kKMFZoomStopOther}, {2.0f, kKMFZoomStopOther}};
    for (const Row& r : rows)
        EXPECT_EQ(r.stop, doc->zoomStopForMagnification(r.m)) << r.m;
    // While the view is fitted, that state wins over the number passed in: 0.5 was answered with
    // the 50% stop in the table above and is now answered with fit.
    controller.zoomToFit(false);
    EXPECT_EQ(kKMFZoomStopFit, doc->zoomStop());
    EXPECT_EQ(kKMFZoomStopFit, doc->zoomStopForMagnification(0.5f));
    // Setting a magnification ends the fitted state. The document's stop is then "other" although
    // the zoom is 0.5, so zoomStop() must not be taken for a lookup of the current magnification
    // in the table above.
    doc->zoomToMagnification(0.5f);
    EXPECT_DOUBLE_EQ(0.5, controller.zoom());
    EXPECT_EQ(kKMFZoomStopOther, doc->zoomStop());
    EXPECT_FLOAT_EQ(0.5f, doc->currentMagnification());
    doc->setViewController(nullptr);
}

// --- Layers ----------------------------------------------------------------------

TEST(DocumentLayers, OpacityIsStoredOutOf255) {
    Ref<SXDoc> doc(makeDoc());
    const int32_t id = addLayer(doc.get(), "Layer");
    SXLayer* layer = doc->layerForId(id);
    // The percentage is clamped to 0 to 100, scaled to 255 and rounded: 50 gives 127.5, stored as
    // 128. Reading back loses a little: 33 is stored as 84, and 84 * 100 / 255 is 32.94, which
    // layerOpacity() cuts to 32 and opacityPercentRounded() rounds to 33. Code that shows the
    // value a user typed needs the rounded one.
    struct Row {
        float percent;
        int32_t stored, readBack, rounded;
    } rows[] = {
        {50, 128, 50, 50}, {20, 51, 20, 20}, {100, 255, 100, 100}, {0, 0, 0, 0},
        {33, 84, 32, 33},  {1, 3, 1, 1},     {-5, 0, 0, 0},        {150, 255, 100, 100},
    };
    for (const Row& r : rows) {
        // Cleared for each row, so that the flag checked at the end of the loop was set by this
        // row's change and not by an earlier one.
        doc->setModified(false);
        doc->setLayerOpacity(id, r.percent, false);
        EXPECT_EQ(r.stored, VXLayerGetOpacity(layer->documentLayer())) << r.percent;
        EXPECT_EQ(r.readBack, doc->layerOpacity(id)) << r.percent;
        EXPECT_EQ(r.rounded, layer->opacityPercentRounded()) << r.percent;
        EXPECT_EQ(1, doc->isModified());
    }
    // Live changes leave the layer alone.
    doc->setLayerOpacityAtIndex(0, 10, true);
    EXPECT_EQ(255, VXLayerGetOpacity(layer->documentLayer()));
}

TEST(DocumentLayers, VisibilityFollowsItsSource) {
    Ref<SXDoc> doc(makeDoc());
    const int32_t id = addLayer(doc.get(), "Layer");
    // The last argument of setLayerVisible() says where the request comes from, and it decides
    // whether the layer obeys: 25 and -1 hide it, 7 and 0 do not. The document is marked as
    // modified in all four cases, so the flag is no proof that the visibility changed.
    struct Row {
        int32_t source;
        bool changes;
    } rows[] = {{7, false}, {25, true}, {-1, true}, {0, false}};
    for (const Row& r : rows) {
        // Makes the layer visible again with a source that is obeyed, so that each row starts from
        // the same state.
        doc->setLayerVisible(id, true, 25);
        doc->setModified(false);
        doc->setLayerVisible(id, false, r.source);
        EXPECT_EQ(!r.changes, doc->isLayerVisible(id)) << r.source;
        EXPECT_EQ(1, doc->isModified()) << r.source;
    }
    doc->setModified(false);
    // An id the document does not have is passed over without a code, leaves the modified flag
    // alone and reads as not visible.
    doc->setLayerVisible(id + 1000, false, 25);
    EXPECT_EQ(0, doc->isModified());
    EXPECT_FALSE(doc->isLayerVisible(id + 1000));
}

TEST(DocumentLayers, DeleteMovesTheTarget) {
    Ref<SXDoc> doc(makeDoc());
    const int32_t a = addLayer(doc.get(), "A"), b = addLayer(doc.get(), "B"), c = addLayer(doc.get(), "C");
    // A new layer becomes the target, so C is it after three insertions. Deleting the target hands
    // the role to the layer next to it, here B, while deleting another layer, like A, leaves the
    // target where it is.
    EXPECT_EQ(c, doc->targetLayerId());
    ASSERT_EQ(0, doc->deleteLayer(c));
    EXPECT_EQ(b, doc->targetLayerId());
    // The library document keeps a target of its own, which has to move together with the SXDoc's.
    EXPECT_EQ(doc->layerForId(b)->documentLayer(), VXDocGetTargetLayer(doc->document()));
    ASSERT_EQ(0, doc->deleteLayer(a));
    EXPECT_EQ(b, doc->targetLayerId());
    ASSERT_EQ(0, doc->deleteLayer(b));
    // With the last layer gone there is no target: -1 in the document, null in the library.
    // Deleting the same id a second time gives -1 and changes nothing.
    EXPECT_EQ(-1, doc->targetLayerId());
    EXPECT_EQ(nullptr, VXDocGetTargetLayer(doc->document()));
    EXPECT_EQ(0, VXDocGetLayerCount(doc->document()));
    EXPECT_EQ(-1, doc->deleteLayer(b));
}

TEST(DocumentLayers, IdsAndIndicesOutOfRangeGiveCodes) {
    Ref<SXDoc> doc(makeDoc());
    const int32_t id = addLayer(doc.get(), "A");
    // No layer has this id, as the document holds a single one.
    const int32_t absent = id + 5000;
    // A bad index is answered with id 0, not -1, whereas layerIndex() below answers an unknown id
    // with -1, since 0 is a valid index there.
    EXPECT_EQ(0, doc->layerIdAtIndex(1));
    EXPECT_EQ(0, doc->layerIdAtIndex(-3));
    EXPECT_EQ(nullptr, doc->layerAtIndex(7));
    // A target index out of range is ignored and the old target stays.
    doc->setTargetLayerIndex(7);
    EXPECT_EQ(id, doc->targetLayerId());
    EXPECT_EQ(-1, doc->layerIndex(absent));
    // The calls that change something report an unknown layer or mask with kVXErrBadLayerID. Those
    // that fetch pixels, look up masks or delete mostly answer with a plain -1, so a caller cannot
    // test for one code everywhere.
    EXPECT_EQ(kVXErrBadLayerID, doc->layerChanged(absent, VXRect{}, 2));
    EXPECT_EQ(kVXErrBadLayerID, doc->maskChanged(id, 999999, VXRect{}, 1));
    EXPECT_EQ(kVXErrBadLayerID, doc->setLayerId(absent, 3));
    EXPECT_EQ(kVXErrBadLayerID, doc->setLayerImage(absent, nullptr, VXRect{}));
    int32_t maskId = 0;
    // On failure the mask id is set to -1, so the 0 it started with does not survive to be
    // mistaken for an id.
    EXPECT_EQ(kVXErrBadLayerID, doc->ensureMask(absent, 0, nullptr, &maskId, false));
    EXPECT_EQ(-1, maskId);
    Image image;
    EXPECT_EQ(-1, doc->layerPixels(absent, 0, 0, image.out()));
    EXPECT_EQ(nullptr, image.ref);
    // The layer exists here but the reduced level does not: both 20 and a negative level are
    // refused.
    EXPECT_EQ(-1, doc->layerPixels(id, 20, 0, image.out()));
    EXPECT_EQ(-1, doc->layerPixels(id, -2, 1, image.out()));
    EXPECT_EQ(-1, doc->maskPixels(id, 12345, 0, 0, image.out()));
    EXPECT_EQ(-1, doc->combinedMaskPixels(absent, 0, VXRect{0, 0, 4, 4}, image.out()));
    EXPECT_EQ(-1, doc->deleteMask(absent, 0));
    EXPECT_EQ(-1, doc->deleteAllMasks(absent));
    EXPECT_EQ(-1, doc->maskId(id, 1));
    EXPECT_EQ(-1, doc->maskType(id, 424242));
    EXPECT_TRUE(doc->maskIds(absent).isEmpty());
    EXPECT_TRUE(VXRectEqual(VXRect{}, doc->layerBounds(absent)));
    std::deque<int32_t> made;
    EXPECT_EQ(kVXErrBadLayerID, doc->duplicateLayers(std::deque<int32_t>{absent}, &made));
    EXPECT_TRUE(made.empty());
    // Removing no layer counts as success, and the layer count below shows that nothing went.
    EXPECT_EQ(0, doc->removeLayer(nullptr, 9));
    EXPECT_EQ(1, doc->layerCount());
}

TEST(DocumentLayers, LayerBoundsAtLevels) {
    Ref<SXDoc> doc(makeDoc(200, 200));
    // Each figure is divided by 2 to the power of the level and rounded, halves away from zero: at
    // level 1, -3 gives -1.5 and so -2, 5 gives 3, 101 gives 51 and 99 gives 50. Level 2 is worked
    // out from full size and not from level 1: 101 / 4 is 25.25 and gives 25, where halving 51
    // would have given 26.
    VXRect rect{-3, 5, 101, 99};
    int32_t id = 0;
    ASSERT_EQ(0, doc->createNewLayer(QStringLiteral("L"), -1, 0, nullptr, &rect, &id));
    EXPECT_TRUE(VXRectEqual(rect, doc->layerBounds(id)));
    EXPECT_TRUE(VXRectEqual((VXRect{-2, 3, 51, 50}), doc->layerBoundsAtLevel(id, 1)));
    EXPECT_TRUE(VXRectEqual((VXRect{-1, 1, 25, 25}), doc->layerBoundsAtLevel(id, 2)));
}

TEST(DocumentLayers, DuplicatesGoInAtTheFirstIndexWithTheirMasks) {
    Ref<SXDoc> doc(makeDoc());
    const int32_t bottom = addLayer(doc.get(), "Bottom");
    const int32_t a = addLayer(doc.get(), "A");
    const int32_t b = addLayer(doc.get(), "B");
    SXLayer* layerA = doc->layerForId(a);
    // A brush mask with a painted corner, and a hidden mask.
    int32_t brushId = 0, hiddenId = 0;
    // Types 0 and 2, the brush mask and the hidden mask. Of these only the brush mask has a
    // counterpart in the library layer, which the checks further down rely on.
    ASSERT_EQ(0, doc->ensureMask(a, 0, nullptr, &brushId, false));
    ASSERT_EQ(0, doc->ensureMask(a, 2, nullptr, &hiddenId, false));
    Image brushPixels;
    ASSERT_EQ(0, doc->maskPixels(a, brushId, 0, kKMFPixelsWrite, brushPixels.out()));
    const VXRect corner{0, 0, 8, 8};
    // Paints 40 into the top left 8 by 8 samples only, so that the copied mask can be told from a
    // newly made one, which is white. The samples read later, (1, 1) and (2, 2), lie inside this
    // corner.
    VXImageFill(brushPixels.ref, 40, &corner);

    std::deque<int32_t> made;
    // A is the first layer listed and stands at index 1, so both copies go in there and push the
    // originals up by two. The names are made unique against the layers already present.
    ASSERT_EQ(0, doc->duplicateLayers(std::deque<int32_t>{a, b}, &made));
    ASSERT_EQ(2u, made.size());
    EXPECT_EQ((QStringList{"Bottom", "A 1", "B 1", "A", "B"}), names(doc.get()));
    // The copy of b was made first; the copy of a is the target.
    EXPECT_EQ(doc->layerIdAtIndex(2), made[0]);
    EXPECT_EQ(doc->layerIdAtIndex(1), made[1]);
    EXPECT_EQ(made[1], doc->targetLayerId());
    EXPECT_NE(a, made[1]);

    SXLayer* copyA = doc->layerForId(made[1]);
    ASSERT_EQ(2, copyA->maskCount());
    // The copied masks must be masks in their own right, with ids that differ from the originals',
    // since later calls find a mask by its id.
    for (int32_t type : {0, 2}) {
        SXMask* original = layerA->maskOfType(type);
        SXMask* copied = copyA->maskOfType(type);
        ASSERT_NE(nullptr, copied);
        EXPECT_NE(original->id(), copied->id());
        EXPECT_EQ(type, copied->type());
        EXPECT_EQ(kVXColorSpaceGray, VXImageGetColorSpaceType(copied->image()));
        EXPECT_EQ(sampleAt(original->image(), 1, 1), sampleAt(copied->image(), 1, 1));
    }
    EXPECT_EQ(40, sampleAt(copyA->maskOfType(0)->image(), 2, 2));
    // The copy's brush mask is in its library layer too, so a layered save
    // writes it.
    VXMaskRef libraryMask = VXLayerGetLayerMask(copyA->documentLayer());
    ASSERT_NE(nullptr, libraryMask);
    EXPECT_EQ(40, sampleAt(VXMaskGetImage(libraryMask), 2, 2));
    // Painting the copy's mask leaves the original's alone.
    Image copyPixels;
    ASSERT_EQ(0, doc->maskPixels(made[1], copyA->maskOfType(0)->id(), 0, kKMFPixelsWrite, copyPixels.out()));
    // Fills the whole mask, not just the corner. If the copy still shared its pixels with the
    // original, the 40 read next would have become 0.
    VXImageFill(copyPixels.ref, 0);
    EXPECT_EQ(40, sampleAt(layerA->maskOfType(0)->image(), 2, 2));

    // Deleting the original with its masks leaves the copy's.
    ASSERT_EQ(0, doc->deleteAllMasks(a));
    EXPECT_EQ(0, layerA->maskCount());
    EXPECT_EQ(nullptr, VXLayerGetLayerMask(layerA->documentLayer()));
    // layerA was only lent by the document and must not be used after this call.
    ASSERT_EQ(0, doc->deleteLayer(a));
    EXPECT_EQ(2, copyA->maskCount());
    // Only the brush mask goes, and with it the library layer's mask; the hidden mask is the one
    // id left in the list.
    ASSERT_EQ(0, doc->deleteMask(made[1], 0));
    EXPECT_EQ(nullptr, VXLayerGetLayerMask(copyA->documentLayer()));
    EXPECT_EQ(QList<int>{copyA->maskOfType(2)->id()}, doc->maskIds(made[1]));
    (void)bottom;
}

TEST(DocumentLayers, DuplicatesOfAnUnsortedListAreCopiesOfTheListedLayers) {
    Ref<SXDoc> doc(makeDoc());
    const int32_t a = addLayer(doc.get(), "A"), b = addLayer(doc.get(), "B"), c = addLayer(doc.get(), "C");
    QList<int> made;
    // The place comes from the first layer listed, B at index 1, and not from the lowest one.
    // Sorting the list beforehand would change both the place and the order of the copies.
    ASSERT_EQ(0, doc->duplicateLayers(QList<int>{b, a, c}, &made));
    // All copies go in at b's index, in the listed order.
    EXPECT_EQ((QStringList{"A", "B 1", "A 1", "C 1", "B", "C"}), names(doc.get()));
    EXPECT_EQ(3, made.size());
    int32_t single = 0;
    // "C 1" is already taken by the copy made above, so the counter goes on to 2.
    ASSERT_EQ(0, doc->duplicateLayer(c, &single));
    EXPECT_EQ("C 2", doc->layerNameText(single));
    EXPECT_EQ(single, doc->targetLayerId());
}

TEST(DocumentLayers, NewLayerFlagsAndPixels) {
    Ref<SXDoc> doc(makeDoc(32, 16));
    // Made without flags: no filter flag and no transparency. The second layer asks for both and
    // differs from this one in just those two points.
    const int32_t plain = addLayer(doc.get(), "Plain");
    const int32_t filter = addLayer(doc.get(), "Filter", -1, kKMFNewLayerFilter | kKMFNewLayerTransparent);
    EXPECT_FALSE(doc->layerForId(plain)->filterFlag());
    EXPECT_TRUE(doc->layerForId(filter)->filterFlag());
    EXPECT_EQ(0, VXLayerGetTransparency(doc->layerForId(plain)->documentLayer()));
    EXPECT_EQ(1, VXLayerGetTransparency(doc->layerForId(filter)->documentLayer()));
    EXPECT_TRUE(VXLayerGetDirty(doc->layerForId(filter)->documentLayer()));
    // Clears the flag in the document's layers together, without needing their ids.
    doc->clearLayerFilterFlags();
    EXPECT_FALSE(doc->layerForId(filter)->filterFlag());

    // A layer made from an image takes the image.
    Image grey(greyImage(32, 16, 90));
    Image rgb;
    ASSERT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 32, 16}, 8, 3, kVXColorSpaceRGB, 0,
                                          kVXImageInterleaved, rgb.out()));
    VXImageFill(rgb.ref, 90);
    int32_t fromImage = 0;
    // Index 0 puts this layer in front of the two others, which layerIndex() confirms below.
    ASSERT_EQ(0, doc->createNewLayer(QStringLiteral("Image"), 0, 0, rgb.ref, nullptr, &fromImage));
    Image pixels;
    ASSERT_EQ(0, doc->layerPixels(fromImage, 0, 0, pixels.out()));
    EXPECT_EQ(90, sampleAt(pixels.ref, 3, 3));
    EXPECT_EQ(0, doc->layerIndex(fromImage));

    // A document without a library document makes no layer.
    Ref<SXDoc> empty(new SXDoc);
    // A value that is no id, to show that a failing call writes 0 over it and does not leave the
    // variable as it was.
    int32_t none = 7;
    EXPECT_EQ(kVXErrNullObject, empty->createNewLayer(std::string("X"), -1, 0, nullptr, nullptr, &none));
    EXPECT_EQ(0, none);
    EXPECT_EQ(0, empty->layerCount());

    // The array is handed over with a reference that the caller has to release. Three ids are in
    // it: the two plain insertions and the layer made from the image.
    CFArrayRef ids = doc->layerIdArray();
    EXPECT_EQ(3, CFArrayGetCount(ids));
    CFRelease(ids);
}

TEST(DocumentLayers, WritablePixelsArePrivateAndDirty) {
    Ref<SXDoc> doc(makeDoc(16, 16));
    const int32_t a = addLayer(doc.get(), "A");
    int32_t copy = 0;
    ASSERT_EQ(0, doc->duplicateLayer(a, &copy));
    // Cleared by hand, so that the dirty mark found after the write request can only come from
    // that request.
    VXLayerSetDirty(doc->layerForId(copy)->documentLayer(), false);
    Image original, shared, writable;
    ASSERT_EQ(0, doc->layerPixels(a, 0, kKMFPixelsRead, original.out()));
    ASSERT_EQ(0, doc->layerPixels(copy, 0, kKMFPixelsRead, shared.out()));
    EXPECT_EQ(original.ref, shared.ref); // a copy shares its pixels until it writes
    // The request for writing, not the first write, is what separates the copy from the original.
    // The fill that follows goes straight to the image's memory, where the document could no
    // longer step in.
    ASSERT_EQ(0, doc->layerPixels(copy, 0, kKMFPixelsWrite, writable.out()));
    EXPECT_NE(original.ref, writable.ref);
    EXPECT_TRUE(VXLayerGetDirty(doc->layerForId(copy)->documentLayer()));
    VXImageFill(writable.ref, 200);
    // A layer made without an image starts out with samples of 0, so a 200 here would mean that
    // the fill had reached the original.
    EXPECT_EQ(0, sampleAt(original.ref, 0, 0));
    // Reduced levels of the written layer still come from level 0.
    doc->layerChanged(copy, VXRect{}, kKMFChangeAll);
    Image level1;
    ASSERT_EQ(0, doc->layerPixels(copy, 1, kKMFPixelsRead, level1.out()));
    EXPECT_EQ(200, sampleAt(level1.ref, 2, 2));
}

// The pixel requests of rendering threads meet the GUI thread's changes of
// the layer list and of layer images: every request either finds its layer
// and gets an image that stays valid, or gets -1.
TEST(DocumentLayers, LayerPixelsFromSeveralThreads) {
    Ref<SXDoc> doc(makeDoc(256, 256));
    // Used by the test's own thread only. The renderers read the ids from the atomic array below,
    // because a plain vector must not be read while another thread writes to it.
    std::vector<int32_t> ids;
    for (const char* n : {"A", "B", "C"})
        ids.push_back(addLayer(doc.get(), n));
    for (int32_t id : ids) {
        Image fill(nullptr);
        ASSERT_EQ(0, doc->layerPixels(id, 0, kKMFPixelsWrite, fill.out()));
        // Uniform layers keep the check simple: a reduced level of a layer that is 60 throughout
        // is 60 as well, so the renderers can compare one sample at any level.
        VXImageFill(fill.ref, 60);
    }
    // The ids the renderers ask for; the GUI thread replaces them as it
    // deletes and makes layers.
    std::array<std::atomic<int32_t>, 3> live;
    for (size_t i = 0; i < live.size(); ++i)
        live[i] = ids[i];
    // Results are gathered in atomics and checked after the threads have joined, which keeps test
    // macros out of the renderers.
    std::atomic<bool> stop{false};
    std::atomic<int32_t> failures{0}, served{0}, lastError{0};
    std::vector<std::thread> renderers;
    for (int32_t t = 0; t < 4; ++t) {
        // The thread's number is captured by value because the loop variable changes, and then
        // ends, while the threads are running.
        renderers.emplace_back([&, t] {
            int32_t n = 0;
            while (!stop.load()) {
                const int32_t id = live[size_t(n % 3)].load();
                // Each renderer walks through levels 0 to 3, shifted by its number, so that at the
                // same step the four ask for different levels: at n = 0 they ask for 0, 1, 2 and
                // 3.
                const int32_t level = (n + t) % 4;
                VXImageRef image = nullptr;
                const VXResult err = doc->layerPixels(id, level, kKMFPixelsRead, &image);
                ++n;
                // The id may have been read just before its layer was deleted. Both signs are
                // needed for that to pass as normal: -1 together with an image would still be
                // counted as a failure.
                if (err == -1 && !image) continue; // the layer was deleted meanwhile
                if (err || !image) {
                    failures++;
                    lastError = err;
                    continue;
                }
                const uint8_t v = sampleAt(image, 0, 0);
                // The layers are 60 or, after their image was replaced, 120. Any other value means
                // that pixels were read that belong to neither image.
                if (v != 60 && v != 120) {
                    failures++;
                    // Shifted by 10000 to tell a wrong sample from an error code in the final
                    // message: a sample of 7 would be reported as 10007.
                    lastError = 10000 + v;
                }
                // Each image served carries a reference for the renderer, which keeps it valid
                // even if the layer is deleted in between; it has to be given back here.
                VXImageRelease(image);
                served++;
            }
        });
    }
    // The GUI thread: new images for the layers, dropped levels, layers
    // made and deleted.
    Image replacement, original;
    ASSERT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 256, 256}, 8, 3, kVXColorSpaceRGB, 0,
                                          kVXImageInterleaved, replacement.out()));
    VXImageFill(replacement.ref, 120);
    ASSERT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 256, 256}, 8, 3, kVXColorSpaceRGB, 0,
                                          kVXImageInterleaved, original.out()));
    VXImageFill(original.ref, 60);
    // The operation follows i % 4 and the layer i % 3. As 3 and 4 have no common factor, every
    // operation meets every layer once in 12 rounds.
    for (int32_t i = 0; i < 200; ++i) {
        const int32_t id = ids[size_t(i % 3)];
        switch (i % 4) {
        case 0:
            doc->setLayerImage(id, replacement.ref, VXRect{0, 0, 256, 256});
            break;
        case 1:
            doc->layerChanged(id, VXRect{}, kKMFChangeAll);
            break;
        case 2: {
            // Goes in at index 0, so the indices of the three listed layers shift and shift back
            // while the renderers are looking for them by id.
            const int32_t extra = addLayer(doc.get(), "Extra", 0);
            doc->deleteLayer(extra);
            break;
        }
        default: {
            // A listed layer goes and comes back under a new id.
            doc->deleteLayer(id);
            int32_t again = 0;
            doc->createNewLayer(std::string("Again"), -1, 0, original.ref, nullptr, &again);
            ids[size_t(i % 3)] = again;
            live[size_t(i % 3)] = again;
            break;
        }
        }
        std::this_thread::yield();
    }
    // On a loaded machine the renderers may not have run at all yet: they
    // are given time to be served before they stop.
    for (int wait = 0; wait < 1000 && served.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The threads use the document and the local atomics by reference, so they must have ended
    // before the test goes on to its end.
    stop = true;
    for (auto& r : renderers)
        r.join();
    EXPECT_EQ(0, failures.load()) << "last: " << lastError.load();
    // Without this the test would also pass if no renderer had received a single image.
    EXPECT_GT(served.load(), 0);
}

// --- Masks -----------------------------------------------------------------------

TEST(DocumentMasks, MasksOfEachType) {
    Ref<SXDoc> doc(new SXDoc);
    // At 16 bits and 100 by 50, so that the masks made below can be seen to take their size and
    // depth from the document.
    VXDocRef library = VXDocCreateWithParams(VXRect{0, 0, 100, 50}, kVXColorSpaceRGB, 16, 4, 0, 72, 72);
    doc->setDocument(library);
    VXDocRelease(library);
    const int32_t id = addLayer(doc.get(), "L");
    SXLayer* layer = doc->layerForId(id);
    EXPECT_EQ(0, layer->maskCount());
    EXPECT_EQ(nullptr, VXLayerGetLayerMask(layer->documentLayer()));

    // The brush mask, type 0, is left for later because it brings a library mask along. Made
    // without an image, a mask covers the whole layer with one plane of full white, so it hides
    // nothing.
    for (int32_t type : {1, 2}) {
        SXMask* mask = nullptr;
        ASSERT_EQ(0, layer->CreateMaskWithType(type, nullptr, &mask, false));
        ASSERT_NE(nullptr, mask);
        EXPECT_EQ(type, mask->type());
        EXPECT_TRUE(VXRectEqual((VXRect{0, 0, 100, 50}), VXImageGetBounds(mask->image())));
        EXPECT_EQ(16, VXImageGetDepth(mask->image()));
        EXPECT_EQ(1, VXImageGetNumPlanes(mask->image()));
        EXPECT_EQ(255, sampleAt(mask->image(), 99, 49));
        // A layer holds one mask of each type: asking again succeeds and hands back the mask
        // already there.
        SXMask* again = nullptr;
        ASSERT_EQ(0, layer->CreateMaskWithType(type, nullptr, &again, false));
        EXPECT_EQ(mask, again);
    }
    // A pointer that is neither null nor usable, to show that the refused type 3 overwrites it
    // with null.
    SXMask* none = reinterpret_cast<SXMask*>(1);
    EXPECT_EQ(-1, layer->CreateMaskWithType(3, nullptr, &none, false));
    EXPECT_EQ(nullptr, none);
    // The brush mask comes with a library mask.
    int32_t brushId = 0;
    ASSERT_EQ(0, doc->ensureMask(id, 0, nullptr, &brushId, false));
    EXPECT_NE(nullptr, VXLayerGetLayerMask(layer->documentLayer()));
    EXPECT_EQ(3, layer->maskCount());
    EXPECT_EQ(layer->maskIds(), doc->maskIds(id));
    EXPECT_EQ(0, doc->maskType(id, brushId));
    EXPECT_EQ(brushId, doc->maskIdOfType(id, 0));
    // A layer made from a library layer that has a mask gets its brush mask.
    SXLayer* copy = nullptr;
    // The copy comes with a reference for the caller, released after the count. All three masks
    // are copied, the two that live only in memory included.
    ASSERT_EQ(0, layer->CreateCopy(&copy));
    EXPECT_EQ(3, copy->maskCount());
    copy->Release();
    ASSERT_EQ(0, layer->RemoveAllMasks(true));
    EXPECT_EQ(0, layer->maskCount());
    EXPECT_EQ(nullptr, VXLayerGetLayerMask(layer->documentLayer()));
    // Without a library mask the in-memory masks still go.
    SXMask* bug = nullptr;
    ASSERT_EQ(0, layer->CreateMaskWithType(1, nullptr, &bug, false));
    ASSERT_EQ(0, layer->RemoveAllMasks(true));
    EXPECT_EQ(0, layer->maskCount());
}

// The bug mask is set to one coverage over the whole layer, and the reduced
// levels made from the old pixels go with them; a value that is neither
// "reveal" nor "hide", or a mask without pixels, is refused with one log line.
TEST(DocumentMasks, TheBugMaskTakesOneCoverageAndRefusesOthers) {
    Ref<SXMask> mask(new SXMask);
    // The size matters for the samples read later: (0, 0) and (39, 19) are opposite corners, so
    // both together show that the fill covers the whole mask.
    ASSERT_EQ(0, mask->initWithRect(VXRect{0, 0, 40, 20}, 8, SXMask::kTypeBug, false));
    Image level1;
    // Asking for level 1 makes it. It has to be in use before the coverage changes, or finding it
    // gone afterwards would prove nothing.
    ASSERT_EQ(0, mask->dataSource()->GetImageAtLevel(1, 0, level1.out()));
    ASSERT_TRUE(mask->dataSource()->levelInUse(1));

    // Coverage 0 hides and fills with 0; coverage 1 reveals and fills with 255.
    ASSERT_EQ(0, mask->configureBugMask(0));
    EXPECT_EQ(0, sampleAt(mask->image(), 0, 0));
    EXPECT_EQ(0, sampleAt(mask->image(), 39, 19));
    EXPECT_FALSE(mask->dataSource()->levelInUse(1)) << "a level of the old coverage was kept";
    ASSERT_EQ(0, mask->configureBugMask(1));
    EXPECT_EQ(255, sampleAt(mask->image(), 0, 0));
    EXPECT_EQ(255, sampleAt(mask->image(), 39, 19));

    struct Case {
        const char* name;
        bool withImage;
        int32_t coverage;
        VXResult expected;
    } cases[] = {
        {"coverage above reveal", true, 2, kVXErrBadArgument},
        {"negative coverage", true, -1, kVXErrBadArgument},
        {"no pixels yet", false, 1, kVXErrNullObject},
    };
    for (const Case& c : cases) {
        Ref<SXMask> target(new SXMask);
        if (c.withImage) {
            ASSERT_EQ(0, target->initWithRect(VXRect{0, 0, 4, 4}, 8, SXMask::kTypeBug, false));
            // Starts the mask at 0, because a refused value that was applied all the same would go
            // unnoticed on a mask that was already white.
            ASSERT_EQ(0, target->configureBugMask(0));
        }
        // Listening starts only now, so that lines written while the mask was being set up do not
        // add to the count.
        LogLines log;
        EXPECT_EQ(c.expected, target->configureBugMask(c.coverage)) << c.name;
        // Ends the test if there is no entry, since entries[0] is read next.
        ASSERT_EQ(1u, log.entries.size()) << c.name;
        EXPECT_NE(std::string::npos, log.entries[0].find("SXMask::configureBugMask() ")) << log.entries[0];
        if (c.withImage) {
            EXPECT_EQ(0, sampleAt(target->image(), 3, 3)) << c.name << ": the pixels changed";
        }
    }
}

TEST(DocumentLayers, InitializeMakesTheImageAndTakesTheFilesMips) {
    // A layer cannot be set up without a library layer. The object itself stays valid after the
    // failure and still has to be released.
    auto* empty = new SXLayer;
    EXPECT_EQ(kVXErrInternal, empty->Initialize(nullptr, false));
    empty->Release();

    // A library layer without an image gets a blank one and a source over it.
    VXLayerRef library = VXLayerCreateWithParams("L", kVXColorSpaceRGB, 8, VXRect{2, 3, 30, 20}, 1, 0);
    Image half(nullptr), quarter(nullptr);
    ASSERT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 15, 10}, 8, 4, kVXColorSpaceRGB, 1,
                                          kVXImageInterleaved, half.out()));
    ASSERT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 8, 5}, 8, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved,
                                          quarter.out()));
    // The place in the list is the level, so slot 0 is left null for the full-size image. The
    // sizes follow from 30 by 20: half is 15 by 10, a quarter is 7.5 by 5 and rounds to 8 by 5.
    VXLayerSetMips(library, {nullptr, half.ref, quarter.ref});
    auto* layer = new SXLayer;
    ASSERT_EQ(0, layer->Initialize(library, false));
    ASSERT_NE(nullptr, VXLayerGetImage(library));
    EXPECT_TRUE(VXRectEqual((VXRect{2, 3, 30, 20}), layer->imageBounds()));
    EXPECT_TRUE(layer->dataSource()->levelInUse(0));
    EXPECT_EQ(0, layer->maskCount());
    // The file's mips became levels 1 and 2 and left the library layer.
    EXPECT_TRUE(layer->dataSource()->levelInUse(2));
    EXPECT_TRUE(VXLayerGetMips(library).empty());
    Image level2;
    ASSERT_EQ(0, layer->imageAtLevel(2, 0, level2.out()));
    // The very image from the file is handed out, which shows that the level was taken over and
    // not worked out again from the blank level 0.
    EXPECT_EQ(quarter.ref, level2.ref);
    // The id is passed on to the library layer, so both sides can be matched by it.
    layer->setId(4242);
    EXPECT_EQ(4242, VXLayerGetID(library));
    // The layer and the library layer each have a reference of their own here, and both are given
    // back.
    layer->Release();
    VXLayerRelease(library);
}

TEST(DocumentMasks, CombinedMasksAndPreviews) {
    Ref<SXDoc> doc(makeDoc(40, 20));
    const int32_t id = addLayer(doc.get(), "L");
    SXLayer* layer = doc->layerForId(id);
    // Not null on purpose: success without a mask has to be told by a null written by the call.
    VXImageRef preview = reinterpret_cast<VXImageRef>(1);
    // Without masks: success and no image.
    ASSERT_EQ(0, layer->maskPreviewImage(0, &preview));
    EXPECT_EQ(nullptr, preview);

    int32_t brushId = 0, bugId = 0;
    Image brushImage(greyImage(40, 20, 255));
    const VXRect left{0, 0, 20, 20};
    // Columns 0 to 19 get 100 and columns 20 to 39 stay at 255, so that a sample's value tells
    // which half it came from.
    VXImageFill(brushImage.ref, 100, &left);
    ASSERT_EQ(0, doc->ensureMask(id, 0, brushImage.ref, &brushId, false));
    Image combined;
    // The part asked for starts at column 10 and the result keeps that origin. Its sample 0 is
    // therefore column 10 and reads 100, and its sample 15 is column 25 and reads 255.
    ASSERT_EQ(0, doc->combinedMaskPixels(id, 0, VXRect{10, 0, 20, 20}, combined.out()));
    EXPECT_TRUE(VXRectEqual((VXRect{10, 0, 20, 20}), VXImageGetBounds(combined.ref)));
    EXPECT_EQ(100, sampleAt(combined.ref, 0, 0));
    EXPECT_EQ(255, sampleAt(combined.ref, 15, 0));

    // A bug mask at half strength is merged with the brush mask.
    ASSERT_EQ(0, doc->ensureMask(id, 1, nullptr, &bugId, false));
    Image bug;
    ASSERT_EQ(0, doc->maskPixels(id, bugId, 0, kKMFPixelsRead, bug.out()));
    VXImageFill(bug.ref, 128);
    ASSERT_EQ(0, doc->combinedMaskPixels(id, 0, VXRect{0, 0, 40, 20}, combined.out()));
    // Two masks are multiplied as fractions of 255: 128 * 100 is 12800, and with 127 added for
    // rounding the division gives 50. In the right half the brush mask is 255, so the bug mask's
    // 128 comes through unchanged.
    EXPECT_EQ((128 * 100 + 127) / 255, sampleAt(combined.ref, 5, 5));
    EXPECT_EQ(128, sampleAt(combined.ref, 30, 5));

    ASSERT_EQ(0, layer->maskPreviewImage(0, &preview));
    ASSERT_NE(nullptr, preview);
    // The preview is a picture to show: the combined mask is repeated in the three colour planes,
    // and the fourth is fully opaque.
    EXPECT_EQ(4, VXImageGetNumPlanes(preview));
    for (int32_t p = 0; p < 3; ++p)
        EXPECT_EQ(sampleAt(combined.ref, 5, 5), sampleAt(preview, 5, 5, p));
    EXPECT_EQ(255, sampleAt(preview, 5, 5, 3));
    EXPECT_EQ(128, sampleAt(preview, 30, 5, 1));
    // The preview is held in a plain variable, so each image received has to be released before
    // the next call writes over the pointer.
    VXImageRelease(preview);

    // A preview at a reduced level is the level's size.
    ASSERT_EQ(0, layer->maskPreviewImage(1, &preview));
    ASSERT_NE(nullptr, preview);
    EXPECT_EQ(20, VXImageGetWidth(preview));
    VXImageRelease(preview);

    // Mask changes refresh the mask's reduced levels.
    Image level1;
    ASSERT_EQ(0, doc->maskPixels(id, bugId, 1, kKMFPixelsRead, level1.out()));
    EXPECT_EQ(128, sampleAt(level1.ref, 1, 1));
    VXImageFill(bug.ref, 10);
    // The level image fetched before is kept and read again without a new request: its pixels are
    // refreshed in place, so whoever still holds a reduced level sees the change from 128 to 10.
    ASSERT_EQ(0, doc->maskChanged(id, bugId, VXRect{0, 0, 40, 20}, kKMFChangeThumbnail));
    EXPECT_EQ(10, sampleAt(level1.ref, 1, 1));
    Image copied;
    // A request for a copy gives an image of its own with the current pixels, where the other two
    // modes can hand out the mask's image itself.
    ASSERT_EQ(0, doc->maskPixels(id, bugId, 0, kKMFPixelsCopy, copied.out()));
    EXPECT_NE(bug.ref, copied.ref);
    EXPECT_EQ(10, sampleAt(copied.ref, 0, 0));
}

// --- Smart layers ------------------------------------------------------------------

TEST(DocumentSmart, SmartItemsAndTheirNames) {
    Ref<SXDoc> doc(makeDoc(8, 8));
    const int32_t id = addLayer(doc.get(), "Photo");
    SXLayer* layer = doc->layerForId(id);
    EXPECT_FALSE(doc->isSmartLayer(id));
    ASSERT_EQ(0, layer->convertToSmart());
    EXPECT_TRUE(doc->isSmartLayer(id));
    EXPECT_EQ("Photo - Smart Layer", layer->displayText());
    VXLayerSmartInfoRef before = layer->smartInfoCopy();
    ASSERT_EQ(0, layer->convertToSmart()); // already smart: nothing changes
    VXLayerSmartInfoRelease(before);

    // The reader is shared by all smart items of the process and decides from the first settings
    // byte: bit 1 for develop, bit 2 for effects. It has to be in place before items are made,
    // because their names come from it.
    SXLayerSmartItem::setSettingsReader([](const std::vector<uint8_t>& data, bool* develop, bool* effects) {
        *develop = !data.empty() && (data[0] & 1);
        *effects = !data.empty() && (data[0] & 2);
    });
    // With both bits set the name lists both and the effects plug-in is chosen. With neither set
    // the item falls back to develop.
    struct Row {
        uint8_t flags;
        const char* name;
        CFStringRef plugin;
    } rows[] = {{1, "Develop", kVXKMFPluginIDDevelop},
                {2, "Effects", kVXKMFPluginIDChromix},
                {3, "Develop / Effects", kVXKMFPluginIDChromix},
                {0, "Develop", kVXKMFPluginIDDevelop}};
    for (const Row& r : rows) {
        auto* item = new SXLayerSmartItem;
        VXLayerSmartItemRef handle = VXLayerSmartItemCreate("com.example.edit", {r.flags}, {}, true);
        // The item and the layer keep references of their own to what they are given, so the
        // test's handle and item are released as soon as they are passed on.
        item->setItemHandle(handle);
        VXLayerSmartItemRelease(handle);
        ASSERT_EQ(0, layer->insertSmartItemAt(item, -1));
        item->Release();
        // Index -1 appended the item, so the newest is the last one.
        SXLayerSmartItem* added = layer->smartItemAt(layer->smartItemCount() - 1);
        EXPECT_EQ(r.name, added->name());
        EXPECT_EQ(QString::fromUtf8(CFStringGetCStringPtr(r.plugin, kCFStringEncodingUTF8)),
                  added->pluginId());
        EXPECT_EQ("com.example.edit", added->itemPluginId());
        // The item points back to the layer that holds it.
        EXPECT_EQ(layer, added->parentItem());
    }
    // Put back to empty, or the tests that follow in this process would still run with this
    // reader.
    SXLayerSmartItem::setSettingsReader({});
    EXPECT_EQ(4, layer->childCount());
    layer->setSmartItemVisibleAt(0, false);
    EXPECT_FALSE(layer->smartItemAt(0)->isVisible());
    ASSERT_EQ(0, layer->removeSmartItemAt(0));
    EXPECT_EQ(3, layer->smartItemCount());
    // Three items are left, so 10 is out of range; the code is the same as for an unknown layer.
    EXPECT_EQ(kVXErrBadLayerID, layer->removeSmartItemAt(10));
    bool found = false;
    EXPECT_EQ(1, layer->indexOfChild(layer->smartItemAt(1), &found));
    EXPECT_TRUE(found);
}

// --- Lens ---------------------------------------------------------------------------

TEST(DocumentLens, LensInformation) {
    Ref<SXDoc> doc(makeDoc(8, 8));
    KMFLensInfo info;
    // Without metadata there is nothing to read the lens from. The call reports the same error as
    // a document without a library document.
    VXDocSetMetaData(doc->document(), nullptr);
    EXPECT_EQ(kVXErrNullObject, doc->lensInfo(&info));
    Ref<SXDoc> noDocument(new SXDoc);
    EXPECT_EQ(kVXErrNullObject, noDocument->lensInfo(&info));

    VXMetaDataRef md = nullptr;
    ASSERT_EQ(0, VXMetaDataCreate(&md));
    // The texts are untidy on purpose. Spaces at the end are cut, and a make repeated at the front
    // of the camera model is removed before the model is reported or sent to the matcher.
    VXMetaDataSetCameraTexts(md, "Canon ", "Canon EOS R5\0", "RF24-105mm F4 L IS USM  ");
    VXMetaDataSetLensMake(md, "Canon");
    VXMetaDataSetAperture(md, 5.6f);
    // A fraction: 425 / 100 is 4.25. The crop factor asked for below is the 35 mm figure divided
    // by it, 34 / 4.25 = 8.
    VXMetaDataSetFocalLength(md, 425, 100);
    VXMetaDataSetFocalLength35mm(md, 34.0f);
    VXDocSetMetaData(doc->document(), md);
    VXMetaDataRelease(md);

    std::string askedLens;
    // The matcher is shared by the process and holds a reference to a local string, so it must be
    // replaced before this test ends. The name it writes takes the place of the one from the file.
    SXDoc::setLensMatcher([&askedLens](const SXDoc::LensQuery& q, std::string* name) {
        askedLens = q.lensModel;
        EXPECT_EQ("EOS R5", q.cameraModel);
        EXPECT_NEAR(8.0f, q.cropFactor, 0.01f);
        *name = "Canon RF 24-105mm f/4L IS USM";
        return VXResult(kVXNoErr);
    });
    ASSERT_EQ(0, doc->lensInfo(&info));
    EXPECT_EQ("Canon", info.cameraMake);
    EXPECT_EQ("EOS R5", info.cameraModel);
    EXPECT_EQ("Canon", info.lensMake);
    EXPECT_EQ("RF24-105mm F4 L IS USM", askedLens);
    EXPECT_EQ("Canon RF 24-105mm f/4L IS USM", info.lensModel);
    EXPECT_FLOAT_EQ(5.6f, info.aperture);
    EXPECT_FLOAT_EQ(4.25f, info.focalLength);
    EXPECT_FLOAT_EQ(34.0f, info.focalLength35mm);

    // A failing lens database leaves the file's lens name.
    SXDoc::setLensMatcher([](const SXDoc::LensQuery&, std::string*) { return VXResult(kVXErrNotSupported); });
    ASSERT_EQ(0, doc->lensInfo(&info));
    // With the matcher failing, the call still succeeds and gives the text exactly as stored, the
    // spaces at its end included; only the matcher's query has them cut.
    EXPECT_EQ("RF24-105mm F4 L IS USM  ", info.lensModel);
    SXDoc::setLensMatcher({});
}

// --- Tool manager -----------------------------------------------------------------

TEST(DocumentTools, ToolManagerMakesToolsOnceAndKeepsTheBusyCursor) {
    Ref<SXDoc> doc(makeDoc(8, 8));
    // A code without a tool gives null, before the tool manager has been fetched and after.
    EXPECT_EQ(nullptr, doc->queryTool(KMFFourCharCode("PTun")));
    auto* manager = static_cast<SXToolManager*>(doc->toolManager());
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(manager, doc->toolManager());
    QObject* tool = doc->queryTool(KMFFourCharCode("PTpz"));
    ASSERT_NE(nullptr, tool);
    // Asking again returns the tool made before, and the count stays at 1.
    EXPECT_EQ(tool, doc->queryTool(KMFFourCharCode("PTpz")));
    EXPECT_EQ(1, manager->toolCount());
    EXPECT_EQ(nullptr, doc->queryTool(KMFFourCharCode("PTun")));

    // A delay of 0 shows the cursor at once, without waiting for the event loop.
    doc->beginBusyCursor(0);
    EXPECT_EQ(SXToolManager::kBusyShown, manager->busyState());
    ASSERT_NE(nullptr, QGuiApplication::overrideCursor());
    EXPECT_EQ(Qt::BusyCursor, QGuiApplication::overrideCursor()->shape());
    doc->beginBusyCursor(0); // only from idle: one cursor to restore
    doc->endBusyCursor();
    EXPECT_EQ(SXToolManager::kBusyIdle, manager->busyState());
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
    // A delayed wait that ends first never shows the cursor.
    doc->beginBusyCursor(20);
    EXPECT_EQ(SXToolManager::kBusyPending, manager->busyState());
    QCoreApplication::processEvents();
    doc->endBusyCursor();
    // Sleeps past the delay given above and then runs the event loop, so that a timer left armed
    // by endBusyCursor() would have its chance to fire and show the cursor.
    QThread::msleep(40);
    QCoreApplication::processEvents();
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());

    VXCoreViewController controller;
    // The tool manager exists by now, so the controller has to be passed on to it. It is taken
    // back at the end because it is destroyed before the document.
    doc->setViewController(&controller);
    EXPECT_EQ(&controller, manager->viewController());
    doc->setViewController(nullptr);
}

// --- Undo records -------------------------------------------------------------------

TEST(DocumentUndo, ImageParamsReadTheLayoutAndWhiteFillsEveryRow) {
    // Table: bounds, depth, planes, transparency, layout.
    const struct {
        // The rows differ in layout, depth and transparency, and the second has its corner at (2,
        // 1) and not at zero, so a fill or a reading that assumes an origin of zero would show.
        VXRect bounds;
        int32_t depth, planes, transparency, layout;
    } rows[] = {{{0, 0, 5, 3}, 8, 3, 0, kVXImageInterleaved},
                {{2, 1, 4, 6}, 16, 4, 1, kVXImageInterleaved},
                {{0, 0, 7, 2}, 8, 1, 0, kVXImagePlanar}};
    for (const auto& row : rows) {
        VXImageRef image = nullptr;
        ASSERT_EQ(kVXNoErr, VXImageCreateWithParams2(row.bounds, row.depth, row.planes, kVXColorSpaceRGB,
                                                     row.transparency, row.layout, &image));
        const VXImageParams p = readImageParams(image);
        EXPECT_EQ(p.width, row.bounds.width);
        EXPECT_EQ(p.height, row.bounds.height);
        EXPECT_TRUE(VXRectEqual(p.bounds, row.bounds));
        EXPECT_EQ(p.depth, row.depth);
        EXPECT_EQ(p.numPlanes, row.planes);
        EXPECT_EQ(p.loPlane, 0);
        // The planes are given as first and last, both included: 0 to 2 for three planes. Without
        // an image the count is 0, which makes the last one -1, as checked below.
        EXPECT_EQ(p.hiPlane, row.planes - 1);
        EXPECT_EQ(p.transparency, row.transparency);
        EXPECT_EQ(p.planeBytes, row.depth / 8);
        // Taken from the image and not worked out from the width, because a row may be longer than
        // its samples need.
        EXPECT_EQ(p.rowBytes, int32_t(VXImageGetRowBytes(image)));
        EXPECT_EQ(p.type, row.layout);
        EXPECT_EQ(p.padding, 0);
        EXPECT_DOUBLE_EQ(p.rate, 1.0);
        EXPECT_EQ(p.imageID, int32_t(VXImageGetID(image)));
        // White: every sample of every row, transparency included.
        fillImageWhite(image);
        // VXImageGetSamplePointer() takes coordinates within the image's bounds, so both loops
        // start at the corner of the bounds.
        for (int32_t y = row.bounds.y; y < row.bounds.y + row.bounds.height; ++y)
            for (int32_t x = row.bounds.x; x < row.bounds.x + row.bounds.width; ++x)
                for (int32_t plane = 0; plane < row.planes; ++plane) {
                    const uint8_t* s = VXImageGetSamplePointer(image, x, y, plane);
                    ASSERT_NE(s, nullptr);
                    // Each byte is checked, so at 16 bits the sample has to be 65535 and not
                    // merely 255.
                    for (int32_t b = 0; b < p.planeBytes; ++b)
                        ASSERT_EQ(s[b], 255) << x << "," << y << " plane " << plane;
                }
        VXImageRelease(image);
    }
    const VXImageParams none = readImageParams(nullptr);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.hiPlane, -1);
    fillImageWhite(nullptr); // nothing happens
}

TEST(DocumentUndo, LayerRecordsHoldIndexAndBrushMask) {
    Ref<SXDoc> doc(makeDoc(8, 8));
    const int32_t a = addLayer(doc.get(), "A");
    addLayer(doc.get(), "B");
    int32_t brush = 0;
    ASSERT_EQ(0, doc->ensureMask(a, 0, nullptr, &brush, false));
    // A record needs both an index that is not negative and a document.
    EXPECT_EQ(nullptr, LayerUndoObject::create(-1, doc.get()));
    EXPECT_EQ(nullptr, LayerUndoObject::create(0, nullptr));
    // The id in the middle belongs to no layer and is left out without a gap, so the second record
    // is that of layer B.
    std::vector<LayerUndoObject*> records =
        LayerUndoObject::createForQueue({a, 9999999, doc->layerIdAtIndex(1)}, doc.get());
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(0, records[0]->layerIndex());
    EXPECT_NE(nullptr, records[0]->maskImage(0));
    EXPECT_EQ(1, records[1]->layerIndex());
    EXPECT_EQ(nullptr, records[1]->maskImage(0));
    {
        // Masks in slots 0 and 2 are kept under 0 and 2 only; a layer the
        // document does not have leaves a record of its index alone.
        int32_t hidden = 0;
        ASSERT_EQ(0, doc->ensureMask(a, 2, nullptr, &hidden, false));
        std::vector<LayerUndoObject*> more = LayerUndoObject::createForLayers({0, -1, 5}, doc.get());
        ASSERT_EQ(2u, more.size());
        EXPECT_NE(nullptr, more[0]->maskImage(0));
        EXPECT_EQ(nullptr, more[0]->maskImage(1));
        EXPECT_NE(nullptr, more[0]->maskImage(2));
        EXPECT_NE(more[0]->maskImage(2), doc->layerAtIndex(0)->maskOfType(2)->image()) << "a copy";
        EXPECT_EQ(5, more[1]->layerIndex());
        EXPECT_EQ(nullptr, more[1]->maskImage(0));
        // Where the list of indices above kept a record for index 5, a list of ids drops an id the
        // document does not know.
        EXPECT_TRUE(LayerUndoObject::createForLayerIds({9999999}, doc.get()).empty());
        LayerUndoObject::releaseAll(more);
    }
    // The value comes first and the key second: 42 is stored under 7.
    records[0]->setValue(42, 7);
    EXPECT_EQ(42, records[0]->value(7).toInt());
    std::deque<int32_t> made;
    // Connected only now, after the masks and records are made, so that it sees nothing but the
    // messages of the duplication.
    HubRecorder hub;
    // Index 2 is the end of the two layers, so the copies follow the originals in the order of the
    // records. Both are announced by one pair of messages with a row count of 2, not by a pair for
    // each layer.
    ASSERT_EQ(0, doc->duplicateLayerRecords(records, 2, true, &made));
    EXPECT_EQ(2u, made.size());
    EXPECT_EQ((QStringList{"A", "B", "A 1", "B 1"}), names(doc.get()));
    ASSERT_EQ(2u, hub.messages.size());
    EXPECT_EQ(2, hub.messages[1].rowCount);
    EXPECT_TRUE(hub.messages[1].flag);
    LayerUndoObject::releaseAll(records);
    // Gives a record whose layer image has been turned into a single grey plane. The caller owns
    // it and releases it.
    LayerUndoObject* grey = doc->makeLayerUndoWithGrayCopy(1);
    ASSERT_NE(nullptr, grey);
    EXPECT_EQ(1, VXImageGetNumPlanes(grey->layerImage()));
    grey->Release();
}

// --- Signal hub ----------------------------------------------------------------------

TEST(SignalHub, InsertionNoticeIsTwoMessagesInOrder) {
    Ref<SXDoc> doc(makeDoc(8, 8));
    addLayer(doc.get(), "A");
    HubRecorder hub;
    // createNewLayer does not notify; insertLayer with notify does.
    addLayer(doc.get(), "B");
    EXPECT_TRUE(hub.messages.empty());
    VXLayerRef libraryLayer = VXLayerCreateWithParams("C", kVXColorSpaceRGB, 8, VXRect{0, 0, 8, 8}, 1, 0);
    auto* layer = new SXLayer;
    ASSERT_EQ(0, layer->Initialize(libraryLayer, false));
    VXLayerRelease(libraryLayer);
    // The layer is initialised before it goes in, and the document keeps a reference of its own,
    // so the test's one can be released straight after.
    ASSERT_EQ(0, doc->insertLayer(layer, 1, true, 0));
    layer->Release();
    // Ends the test on a wrong count, because the two messages are bound by reference next.
    ASSERT_EQ(2u, hub.messages.size());
    const SXDocModelMsg& first = hub.messages[0];
    const SXDocModelMsg& second = hub.messages[1];
    EXPECT_EQ(kSXDocModelRowsWillBeInserted, first.kind);
    EXPECT_EQ(kSXDocModelRowsInserted, second.kind);
    for (const SXDocModelMsg& m : hub.messages) {
        // The id tells receivers which document is meant, as messages for all open documents go
        // through the same hub.
        EXPECT_EQ(doc->docId(), m.docId);
        EXPECT_EQ(1, m.firstRow);
        EXPECT_EQ(-1, m.otherRow);
        EXPECT_EQ(0, m.value);
        EXPECT_EQ(1, m.rowCount);
        EXPECT_FALSE(m.flag);
    }
    // An index past the end appends and reports the end.
    VXLayerRef another = VXLayerCreateWithParams("D", kVXColorSpaceRGB, 8, VXRect{0, 0, 8, 8}, 1, 0);
    auto* last = new SXLayer;
    ASSERT_EQ(0, last->Initialize(another, false));
    VXLayerRelease(another);
    ASSERT_EQ(0, doc->insertLayer(last, 99, true, 0));
    last->Release();
    // The list held A, C and B, so the layer asked for at 99 went in at 3, and that place is
    // reported in its stead.
    EXPECT_EQ(3, hub.messages.back().firstRow);
}

TEST(SignalHub, MessageKindsAndSignalOrder) {
    SXEmitter* hub = SXEmitter::instance();
    EXPECT_EQ(hub, SXEmitter::instance());
    HubRecorder recorder;
    hub->notifyLayersInserted(7, 2, 3, true);
    hub->notifyLayersWillBeRemoved(7, 1, 1);
    hub->notifyLayersRemoved(7, 1, 1);
    hub->notifyLayerList(7, QList<int32_t>{4, 5});
    ASSERT_EQ(5u, recorder.messages.size());
    // An insertion sends kinds 3 and 4 in one call, before and after. A removal is split over two
    // calls, kinds 1 and 2, which the caller has to make in that order around the change. Kind 5
    // carries a list of rows.
    const int kinds[] = {3, 4, 1, 2, 5};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(kinds[i], recorder.messages[i].kind) << i;
    // The flag passed in travels only with the message sent after the insertion; the one before it
    // says false.
    EXPECT_FALSE(recorder.messages[0].flag);
    EXPECT_TRUE(recorder.messages[1].flag);
    EXPECT_EQ(3, recorder.messages[1].rowCount);
    EXPECT_EQ((QList<int32_t>{4, 5}), recorder.messages[4].rows);

    SXDocModelMsg msg(3, 1, 2, 0, 4);
    msg.rows = {9};
    // set() replaces the numbers but leaves the list of rows alone, so a message that is used
    // again keeps its old list unless that is cleared separately.
    msg.set(1, 5, 6, 0, 7);
    EXPECT_EQ(1, msg.kind);
    EXPECT_EQ(7, msg.rowCount);
    EXPECT_EQ(QList<int32_t>{9}, msg.rows);

    // The meta-object keeps the declared order: 56 signals, 0 to 55.
    const QMetaObject* mo = hub->metaObject();
    // The count of methods inherited from QObject. Adding it makes the indices below count from
    // the hub's own first signal.
    const int offset = mo->methodOffset();
    const char* expected[] = {"imagesReady()", "docModel(SXDocModelMsg)", "leftSidePanelExpanded(bool)",
                              "rightSidePanelExpanded(bool)"};
    // The first and last signals and two between: a signal inserted, removed or moved in the
    // declaration shifts at least one of them or changes the count checked below.
    const int indices[] = {0, 9, 54, 55};
    for (int i = 0; i < 4; ++i) {
        const QMetaMethod m = mo->method(offset + indices[i]);
        EXPECT_EQ(QMetaMethod::Signal, m.methodType());
        EXPECT_EQ(QByteArray(expected[i]), m.methodSignature()) << indices[i];
    }
    int signalCount = 0;
    for (int i = offset; i < mo->methodCount(); ++i)
        if (mo->method(i).methodType() == QMetaMethod::Signal) ++signalCount;
    EXPECT_EQ(56, signalCount);
}

TEST(SignalHub, QueuedReceiversGetACopyAndTargetMayBeNull) {
    // A hub of its own, so that receivers connected to the shared one are not reached by this
    // test.
    SXEmitter hub;
    std::vector<SXDocModelMsg> got;
    QObject receiver;
    QObject::connect(
        &hub, &SXEmitter::docModel, &receiver, [&got](const SXDocModelMsg& m) { got.push_back(m); },
        Qt::QueuedConnection);
    {
        // Lives only in this block. With a queued connection the argument is copied when the
        // signal is sent, and the copy is what the receiver gets once the event loop runs.
        SXDocModelMsg msg(3, 11, 0, 0, 1);
        hub.emitDocModel(msg);
    } // the sender's message is gone before the receiver runs
    QCoreApplication::processEvents();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(11, got[0].docId);

    bool targetSeen = false;
    // Neither null nor a real document, so that the null found at the end must have come through
    // the signal.
    SXDoc* target = reinterpret_cast<SXDoc*>(1);
    QObject::connect(&hub, &SXEmitter::targetDocumentChanged, [&](SXDoc* d) {
        targetSeen = true;
        target = d;
    });
    hub.emitTargetDocumentChanged(nullptr);
    EXPECT_TRUE(targetSeen);
    EXPECT_EQ(nullptr, target);
}

TEST(SignalHub, NoReceiverRunsOnceTheHubGoes) {
    auto* hub = new SXEmitter;
    int calls = 0;
    // A QObject sends destroyed() from its base destructor, which would normally raise the count
    // to 2 on delete. The count staying at 1 means that the hub has cut its connections before
    // that point, so no receiver is called with a half-destroyed hub.
    QObject::connect(hub, &QObject::destroyed, [&calls] { ++calls; });
    QObject::connect(hub, &SXEmitter::refresh, [&calls] { ++calls; });
    emit hub->refresh();
    EXPECT_EQ(1, calls);
    delete hub;
    EXPECT_EQ(1, calls);
}

// --- Composite, copies and metadata ---------------------------------------------------

namespace {

// Unlike sampleAt() this reads the full sample at 16 bits. The two bytes are copied out and not
// read through a cast pointer, which avoids relying on alignment.
int32_t sampleValue(VXImageRef image, int32_t x, int32_t y, int32_t plane) {
    const VXRect b = VXImageGetBounds(image);
    const uint8_t* p = VXImageGetSamplePointer(image, b.x + x, b.y + y, plane);
    if (VXImageGetDepth(image) == 16) {
        uint16_t v = 0;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    return *p;
}

// Every colour sample of two images of one size.
bool sameColour(VXImageRef a, VXImageRef b, QString* where) {
    // Positions count from each image's own corner, so two images that differ only in origin are
    // equal. Three planes are compared and transparency is left out; the first difference ends the
    // search and is described in the text handed back.
    const VXRect ab = VXImageGetBounds(a), bb = VXImageGetBounds(b);
    if (ab.width != bb.width || ab.height != bb.height || VXImageGetDepth(a) != VXImageGetDepth(b)) {
        *where = QStringLiteral("size or depth");
        return false;
    }
    for (int32_t y = 0; y < ab.height; ++y)
        for (int32_t x = 0; x < ab.width; ++x)
            for (int32_t plane = 0; plane < 3; ++plane)
                if (sampleValue(a, x, y, plane) != sampleValue(b, x, y, plane)) {
                    *where = QStringLiteral("%1,%2 plane %3").arg(x).arg(y).arg(plane);
                    return false;
                }
    return true;
}

// One value throughout the layer, so a single sample tells which layer shows. The checks compare
// with the layers' own images and not with the value passed in, so it does not matter what the
// fill makes of it at 16 bits.
int32_t addFilledLayer(SXDoc* doc, int32_t w, int32_t h, int32_t depth, uint8_t value) {
    Image rgb;
    EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, 3, kVXColorSpaceRGB, 0,
                                          kVXImageInterleaved, rgb.out()));
    VXImageFill(rgb.ref, value);
    int32_t id = 0;
    EXPECT_EQ(0, doc->createNewLayer(QStringLiteral("Layer"), -1, 0, rgb.ref, nullptr, &id));
    return id;
}

} // namespace

// The document's composite is the library's flatten of its layers as the
// document holds them: hidden layers left out, masks applied, at the
// document's depth.
TEST(DocumentComposite, CompositePixelsEqualTheLibrarysFlatten) {
    struct Case {
        const char* name;
        int32_t depth;
        bool hideTop;
        bool maskTop;
    };
    const Case cases[] = {
        {"plain 8-bit", 8, false, false},       {"hidden top 8-bit", 8, true, false},
        {"masked top 8-bit", 8, false, true},   {"plain 16-bit", 16, false, false},
        {"hidden top 16-bit", 16, true, false}, {"masked top 16-bit", 16, false, true},
    };
    constexpr int32_t w = 16, h = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<SXDoc> doc(makeDoc(w, h, c.depth));
        const int32_t a = addFilledLayer(doc.get(), w, h, c.depth, 60);
        const int32_t b = addFilledLayer(doc.get(), w, h, c.depth, 200);

        // Which layer shows with both visible is the library's order.
        Image both;
        ASSERT_EQ(0, doc->createCompositePixels(nullptr, both.out()));
        VXImageRef imageA = VXLayerGetImage(doc->layerForId(a)->documentLayer());
        VXImageRef imageB = VXLayerGetImage(doc->layerForId(b)->documentLayer());
        const bool bOnTop = sampleValue(both.ref, 0, 0, 0) == sampleValue(imageB, 0, 0, 0);
        SXLayer* top = doc->layerForId(bOnTop ? b : a);
        VXImageRef topImage = bOnTop ? imageB : imageA;
        VXImageRef bottomImage = bOnTop ? imageA : imageB;
        // Makes sure that the composite shows one of the two layers and not a mixture, on which
        // the guess above would rest.
        ASSERT_EQ(sampleValue(both.ref, 0, 0, 0), sampleValue(topImage, 0, 0, 0));

        if (c.hideTop) top->setVisible(false, -1, false);
        if (c.maskTop) {
            // The left half masked out, the right half shown.
            Image mask;
            ASSERT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, w, h}, c.depth, 1, kVXColorSpaceGray, 0,
                                                  kVXImageInterleaved, mask.out()));
            VXImageFill(mask.ref, 255);
            const VXRect left{0, 0, w / 2, h};
            // Columns 0 to 7 become 0 and columns 8 to 15 stay at 255.
            VXImageFill(mask.ref, 0, &left);
            int32_t maskId = 0;
            ASSERT_EQ(0, doc->ensureMask(top->id(), 0, mask.ref, &maskId, false));
        }

        Image composite;
        ASSERT_EQ(0, doc->createCompositePixels(nullptr, composite.out()));
        Image flattened;
        ASSERT_EQ(0, VXDocCreateFlattenedImage(doc->document(), flattened.out()));
        QString where;
        EXPECT_TRUE(sameColour(composite.ref, flattened.ref, &where)) << where.toStdString();
        EXPECT_EQ(c.depth, VXImageGetDepth(composite.ref));
        // The composite has to be an image of its own, even when a single layer covers everything;
        // writing to it must not reach the layer.
        EXPECT_NE(composite.ref, topImage);

        const int32_t shown = sampleValue(topImage, 0, 0, 0);
        const int32_t under = sampleValue(bottomImage, 0, 0, 0);
        // The left edge shows the lower layer if the top one is hidden or masked out there. The
        // right edge, checked next, lies in the open half of the mask, so there only hiding
        // uncovers the lower layer.
        EXPECT_EQ(c.hideTop || c.maskTop ? under : shown, sampleValue(composite.ref, 0, 0, 1));
        EXPECT_EQ(c.hideTop ? under : shown, sampleValue(composite.ref, w - 1, h - 1, 1));
    }

    Ref<SXDoc> none(new SXDoc);
    Image out;
    EXPECT_EQ(kVXErrNullObject, none->createCompositePixels(nullptr, out.out()));
    EXPECT_EQ(nullptr, out.ref);
}

TEST(DocumentComposite, ShallowCopyHoldsTheVeryLayers) {
    Ref<SXDoc> doc(makeDoc(8, 8));
    addFilledLayer(doc.get(), 8, 8, 8, 10);
    addFilledLayer(doc.get(), 8, 8, 8, 20);
    // The caller owns the document returned and releases it, but it holds the same layer objects:
    // a change to one of them shows in both documents. Where that must not happen, copyDocument()
    // is the one to use.
    VXDocRef shallow = doc->shallowCopyDocument();
    ASSERT_NE(nullptr, shallow);
    ASSERT_EQ(2, VXDocGetLayerCount(shallow));
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(VXDocGetLayerAtIndex(doc->document(), i), VXDocGetLayerAtIndex(shallow, i));
    EXPECT_TRUE(VXRectEqual(VXDocGetBounds(doc->document()), VXDocGetBounds(shallow)));
    // A deep copy has layers of its own.
    VXDocRef deep = doc->copyDocument();
    ASSERT_NE(nullptr, deep);
    EXPECT_NE(VXDocGetLayerAtIndex(doc->document(), 0), VXDocGetLayerAtIndex(deep, 0));
    VXDocRelease(deep);
    // Releasing the copy leaves the document's layers alone.
    VXDocRelease(shallow);
    EXPECT_EQ(2, doc->layerCount());
    EXPECT_NE(nullptr, VXLayerGetImage(doc->layerAtIndex(0)->documentLayer()));

    Ref<SXDoc> none(new SXDoc);
    EXPECT_EQ(nullptr, none->shallowCopyDocument());
}

TEST(DocumentMetadata, MergeKeepsTheDocumentsOwnValuesTheOtherLacks) {
    Ref<SXDoc> doc(makeDoc(8, 8));
    Ref<SXDoc> other(makeDoc(8, 8));
    // Both are only lent by their documents and are not released here.
    VXMetaDataRef mine = VXDocGetMetaData(doc->document());
    VXMetaDataRef theirs = VXDocGetMetaData(other->document());
    ASSERT_NE(nullptr, mine);
    ASSERT_NE(nullptr, theirs);
    // Rating is set in both documents with different values and Label in this one alone, so the
    // merge has one clash and one value to keep.
    VXMetaDataSetRawXMP(
        mine,
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="2" xmp:Label="Mine"/></rdf:RDF></x:xmpmeta>)");
    VXMetaDataSetRawXMP(
        theirs,
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="5"/></rdf:RDF></x:xmpmeta>)");

    ASSERT_EQ(0, doc->mergeMetadataFrom(other.get()));
    // Kept as a string of its own, to be compared again after the merge with a document that has
    // nothing to give.
    const std::string merged = VXMetaDataGetRawXMP(mine);
    EXPECT_NE(std::string::npos, merged.find("Mine")) << merged;         // only this document had it
    EXPECT_NE(std::string::npos, merged.find("Rating=\"5\"")) << merged; // the other's value wins
    EXPECT_EQ(std::string::npos, merged.find("Rating=\"2\"")) << merged;
    // The other document is not touched.
    EXPECT_EQ(std::string::npos, std::string(VXMetaDataGetRawXMP(theirs)).find("Mine"));

    // No document at all is an error, while a document without a library document is accepted on
    // either side and counts as nothing to do.
    EXPECT_EQ(-1, doc->mergeMetadataFrom(nullptr));
    Ref<SXDoc> bare(new SXDoc);
    EXPECT_EQ(0, doc->mergeMetadataFrom(bare.get()));
    EXPECT_EQ(merged, VXMetaDataGetRawXMP(mine));
    EXPECT_EQ(0, bare->mergeMetadataFrom(doc.get()));
}

TEST(DocumentSmart, SmartItemPresetsAndLayerPoints) {
    // The length is given because the settings are bytes, not text: one byte of value 1 and the
    // eight letters make 9.
    auto* preset = new KMFPreset(QByteArray("\x01settings", 9));
    preset->setExtendedData("extended");
    Ref<SXLayerSmartItem> item(new SXLayerSmartItem);
    // An item without data yields no preset, and it cannot take settings until initFromPreset()
    // has told it the plug-in they belong to. That call in turn refuses a missing preset and an
    // empty plug-in id.
    EXPECT_EQ(nullptr, item->presetFromItem());
    EXPECT_EQ(kVXErrNullObject, item->setPresetData(preset));
    EXPECT_EQ(kVXErrBadArgument, item->initFromPreset(QStringLiteral("com.example.edit"), nullptr));
    EXPECT_EQ(kVXErrBadArgument, item->initFromPreset(QString(), preset));
    ASSERT_EQ(0, item->initFromPreset(QStringLiteral("com.example.edit"), preset));
    EXPECT_EQ(QStringLiteral("com.example.edit"), item->itemPluginId());
    EXPECT_TRUE(item->isVisible());
    // A new preset made from the item's data, which the caller owns and releases.
    KMFPreset* back = item->presetFromItem();
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(preset->settingsData(), back->settingsData());
    EXPECT_EQ(QByteArray("extended"), back->extendedData());
    back->Release();

    auto* next = new KMFPreset(QByteArray("other"));
    // Replaces the settings and the extended data together. The new preset has no extended data,
    // so the old text must be gone and not linger beside the new settings.
    ASSERT_EQ(0, item->setPresetData(next));
    back = item->presetFromItem();
    EXPECT_EQ(QByteArray("other"), back->settingsData());
    EXPECT_TRUE(back->extendedData().isEmpty());
    back->Release();
    next->Release();
    preset->Release();

    Ref<SXDoc> doc(makeDoc(32, 16));
    SXLayer* layer = doc->layerForId(addLayer(doc.get(), "L"));
    ASSERT_EQ(0, layer->setOrigin(5, 3));
    EXPECT_EQ(QPoint(5, 3), layer->origin());
    // The layer's origin is subtracted: 10 - 5 is 5 and 10 - 3 is 7.
    EXPECT_EQ(QPoint(5, 7), layer->toLayerPoint(QPoint(10, 10)));
    // The orientation passed in is not kept; the layer goes on reporting the identity.
    layer->setOrientation(VXOrientation{1, 2, 0, 1, 1, 0});
    EXPECT_TRUE(VXOrientationEqual(VXOrientationIdentity, layer->orientation()));
}

// A library layer that carries the mask-bug tool's model comes back with its
// bug mask; copies of the library layer keep the model.
TEST(DocumentMasks, MaskBugSelectorGivesTheLayerItsBugMask) {
    CFMutableDictionaryRef model = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(model, CFSTR("Model"), CFSTR("Sky"));

    VXLayerRef library = VXLayerCreateWithParams("L", kVXColorSpaceRGB, 16, VXRect{0, 0, 20, 10}, 1, 0);
    VXLayerSetMaskBugSelectorDict(library, model);
    CFRelease(model);
    // The same pointer comes back after the test has released its reference, so the library layer
    // shares the dictionary and does not copy it. From here on the pointer is good only for as
    // long as a layer holds it.
    EXPECT_EQ(model, VXLayerGetMaskBugSelectorDict(library));

    auto* layer = new SXLayer;
    ASSERT_EQ(0, layer->Initialize(library, false));
    SXMask* bug = layer->maskOfType(SXMask::kTypeBug);
    ASSERT_NE(nullptr, bug);
    // The mask takes the depth of the library layer.
    EXPECT_EQ(16, VXImageGetDepth(bug->image()));
    EXPECT_EQ(nullptr, layer->maskOfType(SXMask::kTypeBrush));
    EXPECT_EQ(nullptr, VXLayerGetLayerMask(library)); // bug masks live in memory only

    SXLayer* copy = nullptr;
    ASSERT_EQ(0, layer->CreateCopy(&copy));
    // The copy's library layer refers to the same model, and its bug mask is there without a
    // further call.
    EXPECT_EQ(model, VXLayerGetMaskBugSelectorDict(copy->documentLayer()));
    EXPECT_NE(nullptr, copy->maskOfType(SXMask::kTypeBug));
    copy->Release();
    layer->Release();

    // Without a model: no bug mask.
    VXLayerSetMaskBugSelectorDict(library, nullptr);
    auto* plain = new SXLayer;
    ASSERT_EQ(0, plain->Initialize(library, false));
    EXPECT_EQ(nullptr, plain->maskOfType(SXMask::kTypeBug));
    plain->Release();
    VXLayerRelease(library);

    // The selector keeps its own copy of the model.
    VXImagingBugModelSelectorOwner selector(VXImagingBugModelSelectorCreate());
    ASSERT_TRUE(selector);
    // A new selector has no dictionary, and setting it up without one is refused.
    EXPECT_EQ(nullptr, VXImagingBugModelSelectorGetDictionary(selector));
    EXPECT_EQ(kVXErrNullObject, VXImagingBugModelSelectorInitWithDictionary(selector, nullptr));
}

// A stored bug model is rendered into the bug mask; one that cannot be read
// leaves the mask open.
TEST(DocumentMasks, AStoredBugModelShapesTheBugMask) {
    // Both cases store the same shape and differ in opacity alone. The second value lies outside
    // the allowed range, so the stored bug is not used and the mask remains white below as well as
    // above.
    struct Case {
        const char* what;
        double opacity;
        uint16_t below; // the mask under the band
    } cases[] = {{"a graduated bug", 1.0, 0}, {"an opacity out of range", 2.0, 65535}};
    for (const Case& c : cases) {
        VXPreviewBugModelRef bug = nullptr;
        ASSERT_EQ(kVXNoErr, VXPreviewBugModelCreate(&bug));
        VXPreviewBugModelSetBugShape(bug, kVXBugShapeLinear);
        VXPreviewBugModelSetVertExtentPercent(bug, 0.0f);
        CFDictionaryRef one = VXPreviewBugModelCreateDictionaryFromModel(bug);
        VXPreviewBugModelRelease(bug);
        // The dictionary made from the model is copied so that its opacity can be replaced, which
        // allows a value to be stored that the model itself need not have accepted.
        CFMutableDictionaryRef entry = CFDictionaryCreateMutableCopy(nullptr, 0, one);
        CFRelease(one);
        CFNumberRef opacity = CFNumberCreate(nullptr, kCFNumberFloat64Type, &c.opacity);
        CFDictionarySetValue(entry, CFSTR("Opacity"), opacity);
        CFRelease(opacity);
        CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        // Each container keeps a reference to what is put in, so every part is released as soon as
        // it has been added.
        CFArrayAppendValue(list, entry);
        CFRelease(entry);
        CFMutableDictionaryRef model = CFDictionaryCreateMutable(
            kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        CFDictionarySetValue(model, CFSTR("Bugs"), list);
        CFRelease(list);
        VXLayerRef library = VXLayerCreateWithParams("L", kVXColorSpaceRGB, 16, VXRect{0, 0, 20, 10}, 1, 0);
        VXLayerSetMaskBugSelectorDict(library, model);
        CFRelease(model);
        auto* layer = new SXLayer;
        // An unreadable bug is no reason to refuse the layer: the set-up succeeds in both cases
        // and a bug mask exists afterwards.
        ASSERT_EQ(0, layer->Initialize(library, false)) << c.what;
        SXMask* mask = layer->maskOfType(SXMask::kTypeBug);
        ASSERT_NE(nullptr, mask) << c.what;
        // Single samples from rows 2 and 8 of the ten, one above and one below the band. The
        // variables are 16 bits wide to match the mask's depth, where fully open is 65535.
        uint16_t above = 0, below = 0;
        VXImageRead2(mask->image(), VXRect{5, 2, 1, 1}, 0, -1, &above, 0, 0);
        VXImageRead2(mask->image(), VXRect{5, 8, 1, 1}, 0, -1, &below, 0, 0);
        EXPECT_EQ(65535, above) << c.what;
        EXPECT_EQ(c.below, below) << c.what;
        layer->Release();
        VXLayerRelease(library);
    }
}
