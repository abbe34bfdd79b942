// Batch descriptions: the dictionary, the XML property list and the batch
// preset carry every stored field; reading is forgiving; the preset model
// lists stored presets.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include "qt_pump.h"
#include "batch_fixture.h"
#include "sxbatchcf.h"
#include "sxbatchparams.h"
#include "sxbatchpreset.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFRef.h"

using batchtest::makeRule;
using batchtest::makeStep;

namespace {

// Owns the reference a new SXBatchParams starts with and releases it at the end of the scope, also
// when an ASSERT leaves the test early.
struct ParamsRef {
    SXBatchParams* p = new SXBatchParams;
    ~ParamsRef() { p->Release(); }
    SXBatchParams* operator->() const { return p; }
};

// A batch with every stored field away from its default.
void fill(SXBatchParams* p) {
    // A space, #, ? and % have their own meaning in URLs, so a path that was stored as a URL
    // without escaping would not come back the same.
    p->sourcePath = VXQtPath("/photos/in #1", true);
    p->destPath = VXQtPath("/photos/out?%", true);
    p->fileType = kSXBatchTypeJPEG;
    p->quality = 77;
    p->colorProfileName = "Adobe RGB (1998)";
    p->existingFiles = 1;
    p->includeSubfolders = true;
    p->destMode = 1;
    p->matchSourceFolders = true;
    p->subfolderName = "sub";
    p->putInSubfolder = true;
    p->showFilesWhenDone = true;
    p->nameRulesEnabled = true;
    SXBatchNameRule* a = makeRule(SXBatchNameRule::kText, "pre-");
    SXBatchNameRule* b = makeRule(SXBatchNameRule::kSerialNumber, "0003", 3);
    // The batch holds its own references to the rules: they are still read long after the two
    // releases below. The steps further down work the same way.
    p->setNameRules({a, b});
    a->Release();
    b->Release();
    // The length is given because the data starts with a zero byte, where a C string would end:
    // two bytes and the eight of "settings" make 10.
    SXBatchStep* s1 = makeStep("test.halve", QByteArray("\x00\x01settings", 10));
    s1->presetCategory = "resize";
    s1->presetName = "Half";
    s1->presetType = 2;
    // This step has empty settings. After reading it must still have a preset object, which
    // expectSameStored checks before it looks inside.
    SXBatchStep* s2 = makeStep("test.mark", QByteArray(), 1);
    p->addStep(s1);
    p->addStep(s2);
    s1->Release();
    s2->Release();
}

// The size checks are ASSERTs so that the loops never index past the shorter list. An ASSERT
// leaves this function only; the calling test goes on.
void expectSameStored(SXBatchParams* a, SXBatchParams* b) {
    EXPECT_EQ(a->sourcePath.toString(), b->sourcePath.toString());
    EXPECT_EQ(a->destPath.toString(), b->destPath.toString());
    EXPECT_EQ(a->fileType, b->fileType);
    EXPECT_EQ(a->quality, b->quality);
    EXPECT_EQ(a->colorProfileName, b->colorProfileName);
    EXPECT_EQ(a->existingFiles, b->existingFiles);
    EXPECT_EQ(a->includeSubfolders, b->includeSubfolders);
    EXPECT_EQ(a->destMode, b->destMode);
    EXPECT_EQ(a->matchSourceFolders, b->matchSourceFolders);
    EXPECT_EQ(a->subfolderName, b->subfolderName);
    EXPECT_EQ(a->putInSubfolder, b->putInSubfolder);
    EXPECT_EQ(a->showFilesWhenDone, b->showFilesWhenDone);
    EXPECT_EQ(a->nameRulesEnabled, b->nameRulesEnabled);
    ASSERT_EQ(a->nameRules().size(), b->nameRules().size());
    for (int i = 0; i < a->nameRules().size(); ++i)
        EXPECT_TRUE(*a->nameRules()[i] == *b->nameRules()[i]);
    ASSERT_EQ(a->steps().size(), b->steps().size());
    for (int i = 0; i < a->steps().size(); ++i) {
        SXBatchStep* x = a->steps()[i];
        SXBatchStep* y = b->steps()[i];
        EXPECT_EQ(x->pluginId, y->pluginId);
        EXPECT_EQ(x->editStep, y->editStep);
        EXPECT_EQ(x->presetCategory, y->presetCategory);
        EXPECT_EQ(x->presetName, y->presetName);
        EXPECT_EQ(x->presetType, y->presetType);
        ASSERT_TRUE(y->preset());
        EXPECT_EQ(x->preset()->settingsData(), y->preset()->settingsData());
    }
}

} // namespace

TEST(BatchParams, EveryStoredFieldRoundTripsThroughDictionaryXmlAndPreset) {
    ParamsRef written;
    fill(written.p);
    // These three are moved off their defaults as well, so that the checks after reading can tell
    // a field that was not stored from one that was.
    written->quiet = true;
    written->load16Bit = false;
    written->rawOutputType = kSXBatchTypeTIFF;

    // Dictionary.
    CFRef<CFMutableDictionaryRef> dict(SXBatchCF::createDictionary());
    ASSERT_EQ(written->toDictionary(dict.get()), 0);
    ParamsRef fromDict;
    ASSERT_EQ(fromDict->fromDictionary(dict.get()), 0);
    expectSameStored(written.p, fromDict.p);
    // What the dictionary does not carry keeps its default.
    EXPECT_FALSE(fromDict->quiet);
    EXPECT_TRUE(fromDict->load16Bit);
    EXPECT_EQ(fromDict->rawOutputType, kSXBatchTypePSD);

    // XML property list.
    QByteArray xml;
    ASSERT_EQ(written->toXMLData(&xml), 0);
    // The output has to be the text form of a property list; a binary one would begin with
    // "bplist".
    EXPECT_TRUE(xml.startsWith("<?xml"));
    ParamsRef fromXml;
    ASSERT_EQ(fromXml->fromXMLData(xml), 0);
    expectSameStored(written.p, fromXml.p);

    // A batch preset stored and loaded back through the preset store.
    QTemporaryDir root;
    VXPresetManager store(root.path().toStdString(), ".vxbatch");
    SXBatchPreset preset;
    preset.setName("Web");
    preset.setDescription("Half size for the web");
    // The preset gets the dictionary that was already checked above, so a difference found below
    // comes from storing or loading the preset.
    preset.setBatchInfo(dict.get());
    ASSERT_EQ(store.savePreset(SXBatchPreset::kCategory, preset, "Web"), 0);
    SXBatchPresetFactory factory;
    std::unique_ptr<VXPreset> loaded = store.loadPreset(SXBatchPreset::kCategory, factory, "Web");
    ASSERT_TRUE(loaded);
    // The store returns the base type; the cast shows that the factory made a batch preset.
    auto* batch = dynamic_cast<SXBatchPreset*>(loaded.get());
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->description(), "Half size for the web");
    ParamsRef fromPreset;
    ASSERT_EQ(fromPreset->fromDictionary(batch->batchInfo()), 0);
    expectSameStored(written.p, fromPreset.p);
    // A name that is no single path component names no preset.
    EXPECT_FALSE(store.loadPreset(SXBatchPreset::kCategory, factory, "../Web"));
    // The category is checked as well as the name: ".." as a category would lead out of the
    // store's folder.
    EXPECT_NE(store.savePreset("..", preset, "Web"), 0);
}

TEST(BatchParams, OptionalKeysAndRepeatedReads) {
    ParamsRef empty;
    CFRef<CFMutableDictionaryRef> dict(SXBatchCF::createDictionary());
    ASSERT_EQ(empty->toDictionary(dict.get()), 0);
    // Empty rules and an empty source path leave their keys out, while "steps" is written even
    // when there are none. A reader has to accept both.
    EXPECT_FALSE(SXBatchCF::hasKey(dict.get(), "name_rules"));
    EXPECT_FALSE(SXBatchCF::hasKey(dict.get(), "source_path"));
    CFArrayRef steps = SXBatchCF::arrayValue(dict.get(), "steps");
    ASSERT_TRUE(steps);
    EXPECT_EQ(CFArrayGetCount(steps), 0);

    // Reading a dictionary twice appends its rules and steps again.
    ParamsRef full;
    fill(full.p);
    CFRef<CFMutableDictionaryRef> fullDict(SXBatchCF::createDictionary());
    full->toDictionary(fullDict.get());
    ParamsRef twice;
    twice->fromDictionary(fullDict.get());
    twice->fromDictionary(fullDict.get());
    // fill() adds two steps and two rules, so two reads make four of each. To replace a
    // description instead of extending it, read into a new object.
    EXPECT_EQ(twice->steps().size(), 4);
    EXPECT_EQ(twice->nameRules().size(), 4);
}

TEST(BatchParams, UnreadableDescriptionsChangeNothing) {
    const QByteArray inputs[] = {
        QByteArray("not a property list"),
        QByteArray(
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>"),
        QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>quality</key>"),
        // Values of the wrong type read as defaults; a rules entry that is
        // no dictionary is skipped.
        QByteArray(
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>quality</key><string>high</string>"
            "<key>name_rules</key><array><string>x</string></array><key>steps</key><integer>3</integer>"
            "</dict></plist>"),
    };
    // Each input returns 0, so the status does not tell a caller that nothing was read. The filled
    // batch starts with two steps, two rules and quality 77, which makes any change visible.
    for (const QByteArray& input : inputs) {
        ParamsRef p;
        fill(p.p);
        const int quality = p->quality;
        EXPECT_EQ(p->fromXMLData(input), 0);
        EXPECT_EQ(p->steps().size(), 2);
        EXPECT_EQ(p->nameRules().size(), 2);
        // This input alone is a readable dictionary. Its quality is a string and reads as 0 in
        // place of 77, while its rules and steps add nothing to the two already there.
        if (input.contains("<string>high</string>"))
            EXPECT_EQ(p->quality, 0);
        else
            EXPECT_EQ(p->quality, quality);
    }
}

TEST(BatchParams, OutputFolderAndSourceKind) {
    ParamsRef p;
    p->sourcePath = VXQtPath("/in", true);
    p->subfolderName = "web";
    p->putInSubfolder = true;
    EXPECT_EQ(p->outputFolder().toString(), "/in"); // no destination: the source, without subfolder
    p->destPath = VXQtPath("/out", true);
    EXPECT_EQ(p->outputFolder().toString(), "/out/web");
    p->subfolderName.clear();
    EXPECT_EQ(p->outputFolder().toString(), "/out");
    // Modes 1 and 2 give the source folder even though a destination is still set, so destPath
    // counts in mode 0 only.
    for (int mode : {1, 2}) {
        p->destMode = mode;
        EXPECT_EQ(p->outputFolder().toString(), "/in");
    }

    EXPECT_EQ(p->sourceKind(), -1);
    auto* source = new SXBatchSource;
    p->setSource(source);
    source->Release();
    // A source without items is as undecided as no source at all; the first item added turns the
    // answer into 1.
    EXPECT_EQ(p->sourceKind(), -1);
    VXPhotoLocation* photo = VXPhotoLocation::createWithPath(VXQtPath("/in/a.jpg"));
    source->addItem(photo);
    photo->Release();
    EXPECT_EQ(p->sourceKind(), 1);
    // A kind set directly goes before the one the items imply: the photo is still in the list, yet
    // the answer changes from 1 to 0.
    source->kind = 0;
    EXPECT_EQ(p->sourceKind(), 0);
}

TEST(BatchParams, PresetModelListsNamesWithoutExtensionAndDescriptionsAsToolTips) {
    QTemporaryDir root;
    VXPresetManager store(root.path().toStdString(), ".vxbatch");
    SXBatchPreset preset;
    preset.setDescription("Shrinks for mail");
    ASSERT_EQ(store.savePreset(SXBatchPreset::kCategory, preset, "Mail"), 0);
    const QString folder = root.path() + "/" + SXBatchPreset::kCategory;
    // A JPEG under a preset's extension: the model still has to list it, but can find no
    // description in it.
    batchtest::writeImage(folder + "/broken.vxbatch", kVXImageFormatJPEG, 4, 4); // no preset inside
    SXBatchPresetFactory factory;
    SXBatchPresetModel model(&store, &factory);
    const QModelIndex parent = model.setRootPath(folder);
    // QFileSystemModel reads a folder on another thread and delivers the rows through the event
    // loop, so the count stays too low until the loop has run.
    scalora_test::pumpUntil([&] { return model.rowCount(parent) >= 2; }, 10000);
    ASSERT_EQ(model.rowCount(parent), 2);
    QStringList names;
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const QString name = model.data(index, Qt::DisplayRole).toString();
        names << name;
        EXPECT_FALSE(model.data(index, Qt::DecorationRole).isValid());
        const QString tip = model.data(index, Qt::ToolTipRole).toString();
        // "Mail" shows its stored description. The unreadable file falls back to the tip of the
        // plain file model, which is called by its qualified name to get past the override.
        if (name == "Mail")
            EXPECT_EQ(tip, "Shrinks for mail");
        else
            EXPECT_EQ(tip, model.QFileSystemModel::data(index, Qt::ToolTipRole).toString());
    }
    // The order of the model's rows is not part of this test. QString compares by character code,
    // so the capital M sorts before the small b.
    names.sort();
    EXPECT_EQ(names, QStringList({"Mail", "broken"}));
}
