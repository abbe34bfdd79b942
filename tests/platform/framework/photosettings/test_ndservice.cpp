// The non-destructive settings service against real SQLite files: settings
// per photo and key, presets, sidecars through a resolver, listener masks,
// and refusal of a damaged database.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <mutex>
#include <string>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXSQLiteDatabase.h"
#include "file_fixture.h"

namespace {

// A file that can't be opened reads as empty. The callers compare with contents that aren't empty,
// so a missing file fails their check.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the missing parent folders first, so tests can lay out a tree file by file. It returns
// void because ASSERT_TRUE needs that; a failure ends this function but not the calling test. The
// file is flushed and closed when f goes out of scope, before the service looks at it.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Photos by GUID in one folder: "<guid>.jpg".
class FolderResolver : public IVXNDSidecarPathResolver {
public:
    explicit FolderResolver(const QString& folder) : mFolder(folder) {}
    // Every GUID counts as local, so no photo is left out of sidecar handling on that ground.
    bool isLocalPhoto(const QString&) override { return true; }
    // The sidecar sits beside its photo and shares its base name; only the extension differs.
    // Nothing is looked up on disk, so a path is returned for photos that don't exist too.
    VXResult sidecarPathForGuid(const QString& guid, VXQtPath* path, bool* changed) override {
        *path = VXQtPath(mFolder + "/" + guid + "." + VXNDService::kSidecarExtension);
        *changed = false;
        return kVXNoErr;
    }
    // The reverse of pathForGuid: "photos/g2.jpg" gives "g2". The two must agree, or settings read
    // from a sidecar would be stored for another photo.
    VXResult guidForPath(const VXQtPath& path, QString* guid) override {
        *guid = path.baseName();
        return kVXNoErr;
    }
    VXResult pathForGuid(const QString& guid, VXQtPath* path) override {
        *path = VXQtPath(mFolder + "/" + guid + ".jpg");
        return kVXNoErr;
    }

private:
    QString mFolder;
};

// Keeps the type of each record in the order of arrival. A message may carry several records, so
// the length of the list is the number of records, not of messages.
class Recorder : public IVXNDServiceListener {
public:
    void messageReceived(const VXNDServiceMsg& message) override {
        for (const VXNDServiceRecord& r : message.records)
            types.append(r.type);
    }
    QList<int32_t> types;
};

// The caller owns the returned parameters and releases them. The tests that reopen a database pass
// the same object to initialize() a second time, so they release it only at the end.
VXNDServiceParams* makeParams(const QString& dir, bool sidecars) {
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(dir + "/NDService", true));
    params->setUserPresetFileLocation(VXQtPath(dir + "/Presets", true));
    params->setFactoryPresetFileLocation(VXQtPath(dir + "/Factory", true));
    params->setWriteSidecarFiles(sidecars);
    auto* resolver = new FolderResolver(dir + "/photos");
    params->setSidecarPathResolver(resolver);
    // Drops the reference from the creation; from here on the parameters are what keeps the
    // resolver alive for the service.
    resolver->Release();
    return params;
}

} // namespace

TEST(NDService, SettingsPerPhotoAndKeySurviveAReopen) {
    const QString dir = testfiles::tempRoot("nd-");
    VXNDServiceParams* params = makeParams(dir, false);
    ASSERT_EQ(VXNDService::initialize(params), kVXNoErr);
    // Takes a reference of the test's own, which is needed because the service is still called
    // after its shutdown. It is given back with Release() below.
    VXNDService* service = VXNDService::sharedInstanceAddRef();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(QFileInfo::exists(dir + "/NDService/NDService.db"));

    VXNDSettingsWrapper* settings = nullptr;
    // Without the create flag, a photo that has no settings is not an error: the call succeeds and
    // hands back a null pointer.
    ASSERT_EQ(service->getSettingForPhotoCopy("g1", &settings, QString(), false), kVXNoErr);
    EXPECT_EQ(settings, nullptr);
    // With the create flag the same question gives a wrapper with an empty archive, so the caller
    // always has an object to work on.
    ASSERT_EQ(service->getSettingForPhotoCopy("g1", &settings, QString(), true), kVXNoErr);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->archive().isEmpty());
    settings->Release();
    // The explicit length of 9 (5 for "stack", 1 for the zero, 3 for "one") keeps the bytes after
    // the zero. The same value is compared after the reopen, which shows that archives are stored
    // as bytes and not as text.
    ASSERT_EQ(service->setSettingForPhoto("g1", QByteArray("stack\0one", 9), QString(), "edit"), kVXNoErr);
    // An empty key means the default settings. Those under "portrait" are stored beside them, and
    // neither write replaces the other.
    ASSERT_EQ(service->setSettingForPhoto("g1", "other", "portrait", "edit"), kVXNoErr);
    ASSERT_EQ(service->shutdown(), kVXNoErr);
    VXNDSettingsWrapper* none = nullptr;
    // A closed service refuses the call with an error, so it can't be mistaken for a photo without
    // settings.
    EXPECT_EQ(service->getSettingForPhotoCopy("g1", &none, QString(), false), kVXErrCatalogUnavailable);
    service->Release();
    VXNDService::setSharedInstance(nullptr);

    ASSERT_EQ(VXNDService::initialize(params), kVXNoErr);
    // This pointer is borrowed from the shared instance, so unlike the first one it is not
    // released here.
    service = VXNDService::sharedInstance();
    ASSERT_EQ(service->getSettingForPhotoCopy("g1", &settings, QString(), false), kVXNoErr);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->archive(), QByteArray("stack\0one", 9));
    settings->Release();
    ASSERT_EQ(service->getSettingForPhotoCopy("g1", &settings, "portrait", false), kVXNoErr);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->archive(), QByteArray("other"));
    settings->Release();
    // Removes the photo's settings under every key, not just the default one.
    ASSERT_EQ(service->removeSettingsForPhoto("g1", "deletePhoto"), kVXNoErr);
    // The pointer still holds the address of the wrapper released above, so the null checked next
    // must have been written by this call.
    ASSERT_EQ(service->getSettingForPhotoCopy("g1", &settings, QString(), false), kVXNoErr);
    EXPECT_EQ(settings, nullptr);

    // Empty GUIDs are refused.
    EXPECT_EQ(service->getSettingForPhotoCopy(QString(), &settings, QString(), true), kVXErrBadArgument);
    EXPECT_EQ(service->setSettingForPhoto(QString(), "x", QString(), QString()), kVXErrBadArgument);
    EXPECT_EQ(service->removeSettingsForPhoto(QString(), QString()), kVXErrBadArgument);
    EXPECT_EQ(service->deletePreset(QString(), true, QString()), kVXErrBadArgument);
    service->shutdown();
    VXNDService::setSharedInstance(nullptr);
    params->Release();
}

// Writes of a batch are committed together: each is read back on the
// writing thread at once, all survive a reopen, a batch inside another
// leaves the commit to the outer one, and each write still tells the
// listeners. A batch on a service that is shut down does nothing.
TEST(NDService, AWriteBatchCommitsItsWritesTogether) {
    const QString dir = testfiles::tempRoot("nd-");
    VXNDServiceParams* params = makeParams(dir, false);
    ASSERT_EQ(VXNDService::initialize(params), kVXNoErr);
    VXNDService* service = VXNDService::sharedInstance();
    auto* recorder = new Recorder();
    service->addListener(recorder, VXNDServiceMsg::kCategoryPhotoSettings);
    // Stored before the batch begins, so that the inner batch has committed settings to remove.
    ASSERT_EQ(service->setSettingForPhoto("gone", "old", QString(), QString()), kVXNoErr);
    {
        // The braces limit the batch's lifetime: it has ended before the listener is checked and
        // the service is shut down.
        VXNDService::WriteBatch batch(service);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(service->setSettingForPhoto(QStringLiteral("g%1").arg(i), QByteArray::number(i),
                                                  QString(), QString()),
                      kVXNoErr);
        {
            VXNDService::WriteBatch inner(service);
            ASSERT_EQ(service->removeSettingForPhoto("gone", QString(), QString()), kVXNoErr);
            // Reports success although nothing is final yet: the removal is committed together
            // with the writes of the outer batch.
            EXPECT_EQ(inner.commit(), kVXNoErr);
        }
        // Read before any commit of the outer batch, on the thread that is writing. Photo "g3" was
        // stored with the number 3 as text, so "3" is expected.
        VXNDSettingsWrapper* read = nullptr;
        ASSERT_EQ(service->getSettingForPhotoCopy("g3", &read, QString(), false), kVXNoErr);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->archive(), QByteArray("3"));
        read->Release();
        EXPECT_EQ(batch.commit(), kVXNoErr);
        // A second commit has nothing left to do and still answers with success.
        EXPECT_EQ(batch.commit(), kVXNoErr); // once only
    }
    // One record for storing "gone", five for "g0" to "g4" and one for the removal in the inner
    // batch make 7. Batching changes when writes are committed, not how many records the listeners
    // get.
    EXPECT_EQ(recorder->types.size(), 7);
    service->removeListener(recorder);
    recorder->Release();
    ASSERT_EQ(service->shutdown(), kVXNoErr);
    {
        // The batch can be made and committed on a closed service without an error, while the
        // write inside it is refused. Code that uses a batch must therefore check each write and
        // not rely on commit() alone.
        VXNDService::WriteBatch closed(service);
        EXPECT_EQ(service->setSettingForPhoto("g9", "x", QString(), QString()), kVXErrCatalogUnavailable);
        EXPECT_EQ(closed.commit(), kVXNoErr);
    }
    // The local pointer is only borrowed, so it isn't used after this line until it has been
    // fetched again from the new instance.
    VXNDService::setSharedInstance(nullptr);
    ASSERT_EQ(VXNDService::initialize(params), kVXNoErr);
    service = VXNDService::sharedInstance();
    for (int i = 0; i < 5; ++i) {
        VXNDSettingsWrapper* read = nullptr;
        ASSERT_EQ(service->getSettingForPhotoCopy(QStringLiteral("g%1").arg(i), &read, QString(), false),
                  kVXNoErr);
        ASSERT_NE(read, nullptr) << i;
        EXPECT_EQ(read->archive(), QByteArray::number(i));
        read->Release();
    }
    VXNDSettingsWrapper* gone = nullptr;
    // The removal was made in the inner batch, so its absence after the reopen shows that the
    // outer commit carried it to the file.
    ASSERT_EQ(service->getSettingForPhotoCopy("gone", &gone, QString(), false), kVXNoErr);
    EXPECT_EQ(gone, nullptr);
    service->shutdown();
    VXNDService::setSharedInstance(nullptr);
    params->Release();
}

TEST(NDService, ListenersGetOnlyTheCategoriesOfTheirMask) {
    const QString dir = testfiles::tempRoot("nd-");
    VXNDServiceParams* params = makeParams(dir, false);
    auto* service = new VXNDService();
    ASSERT_EQ(service->open(params), kVXNoErr);
    auto* photos = new Recorder();
    auto* presets = new Recorder();
    auto* all = new Recorder();
    service->addListener(photos, VXNDServiceMsg::kCategoryPhotoSettings);
    service->addListener(presets, VXNDServiceMsg::kCategoryPresets);
    // Without a mask, the listener gets the records of both categories used in this test.
    service->addListener(all);
    service->addListener(all, 0); // a zero mask registers nothing new

    ASSERT_EQ(service->setSettingForPhoto("g", "a", QString(), QString()), kVXNoErr);
    ASSERT_EQ(service->addPreset("p1", "Warm", "Color", "x", false), kVXNoErr);
    ASSERT_EQ(service->deletePreset("p1", false, QString()), kVXNoErr);
    // Deleting the preset a second time fails, and a failed call sends nothing: neither list below
    // has an entry for it.
    EXPECT_EQ(service->deletePreset("p1", false, QString()), kVXErrNotFound);
    ASSERT_EQ(service->removeSettingsForPhoto("g", "deletePhoto"), kVXNoErr);
    // Removed before the last write, so this listener must miss a record that the unmasked one
    // still gets.
    service->removeListener(photos);
    ASSERT_EQ(service->setSettingForPhoto("g", "b", QString(), QString()), kVXNoErr);

    // Five calls succeeded. The unmasked listener has one record for each, in the order of the
    // calls; the other two have only those of their own category, and the photo listener lacks the
    // last one because it was removed before it.
    EXPECT_EQ(photos->types, (QList<int32_t>{203, 208}));
    EXPECT_EQ(presets->types, (QList<int32_t>{201, 202}));
    EXPECT_EQ(all->types, (QList<int32_t>{203, 201, 202, 208, 203}));
    photos->Release();
    presets->Release();
    all->Release();
    service->shutdown();
    service->Release();
    params->Release();
}

TEST(NDService, SidecarsAreWrittenReadBackAndRemoved) {
    const QString dir = testfiles::tempRoot("nd-");
    QDir().mkpath(dir + "/photos");
    // The contents don't matter. The file is there so that the removal of sidecars can be seen to
    // spare the photo beside them.
    write(dir + "/photos/g2.jpg", "jpeg");
    VXNDServiceParams* params = makeParams(dir, true);
    auto* service = new VXNDService();
    ASSERT_EQ(service->open(params), kVXNoErr);
    // The sidecar is written as part of this call; no separate update is needed before it is read
    // below.
    ASSERT_EQ(service->setSettingForPhoto("g2", "first", QString(), QString()), kVXNoErr);
    const QString sidecar = dir + "/photos/g2." + VXNDService::kSidecarExtension;
    EXPECT_EQ(readAll(sidecar), QByteArray("first"));

    // Starts as true so that the false expected next can only come from the call.
    bool updated = true;
    ASSERT_EQ(service->updateFromSidecarByPhotoPath(VXQtPath(dir + "/photos/g2.jpg"), &updated), kVXNoErr);
    EXPECT_FALSE(updated); // same as stored
    // Stands for another program changing the sidecar. The stored settings still say "first", so
    // the next update finds a difference and takes over the contents of the file.
    write(sidecar, "edited elsewhere");
    ASSERT_EQ(service->updateFromSidecarByPhotoPath(VXQtPath(dir + "/photos/g2.jpg"), &updated), kVXNoErr);
    EXPECT_TRUE(updated);
    VXNDSettingsWrapper* settings = nullptr;
    ASSERT_EQ(service->getSettingForPhotoCopy("g2", &settings, QString(), false), kVXNoErr);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->archive(), QByteArray("edited elsewhere"));
    settings->Release();

    // Deletes the sidecar files themselves, yet leaves the photos in the same folder alone.
    ASSERT_EQ(service->deleteAllSidecarMetadata(), kVXNoErr);
    EXPECT_FALSE(QFileInfo::exists(sidecar));
    EXPECT_TRUE(QFileInfo::exists(dir + "/photos/g2.jpg"));
    EXPECT_EQ(service->updateFromSidecarByPhotoPath(VXQtPath(), &updated), kVXErrBadArgument);
    service->shutdown();
    service->Release();
    params->Release();
}

// With the edit module's key set, a photo's edits are the settings under
// it, else the default ones (older builds); its sidecar carries them, and a
// sidecar changed elsewhere comes back under that key.
TEST(NDService, EditsUnderTheEditKeyComeFirstAndGoIntoTheSidecar) {
    const QString dir = testfiles::tempRoot("nd-");
    QDir().mkpath(dir + "/photos");
    // One photo with default settings only, one with settings under several keys and one with
    // none.
    for (const char* name : {"old", "both", "none"})
        write(dir + "/photos/" + name + ".jpg", "jpeg");
    VXNDServiceParams* params = makeParams(dir, true);
    // Names the key whose settings count as a photo's edits. It has to be set before the service
    // is opened with these parameters.
    params->setEditSettingsKey("module");
    auto* service = new VXNDService();
    ASSERT_EQ(service->open(params), kVXNoErr);
    ASSERT_EQ(service->setSettingForPhoto("old", "older edits", QString(), QString()), kVXNoErr);
    ASSERT_EQ(service->setSettingForPhoto("both", "module edits", "module", QString()), kVXNoErr);
    // The default settings are written after those under the edit key on purpose: if the sidecar
    // simply took the latest write, it would now hold "older edits".
    ASSERT_EQ(service->setSettingForPhoto("both", "older edits", QString(), QString()), kVXNoErr);
    ASSERT_EQ(service->setSettingForPhoto("both", "another module's", "other", QString()), kVXNoErr);
    // Gives "key=archive", or "null" when there are no edits, so that one comparison shows both
    // which key was chosen and what it holds. The wrapper is a copy owned by the caller and is
    // released here.
    const auto edits = [&](const QString& guid, bool create) {
        VXNDSettingsWrapper* w = nullptr;
        EXPECT_EQ(service->getEditSettingsForPhotoCopy(guid, &w, create), kVXNoErr);
        const QString text = w ? w->key() + "=" + QString::fromLatin1(w->archive()) : QString("null");
        if (w) w->Release();
        return text;
    };
    // Nothing is stored under "module" for this photo, so the default settings are used and the
    // wrapper names the key they came from.
    EXPECT_EQ(edits("old", false), "default=older edits");
    EXPECT_EQ(edits("both", false), "module=module edits");
    EXPECT_EQ(edits("none", false), "null");
    // New edits are made under the edit key, not the default one, and start with an empty archive.
    EXPECT_EQ(edits("none", true), "module=");
    const QString sidecar = dir + "/photos/both." + VXNDService::kSidecarExtension;
    // Written again under the default key, the module's edits stay in it.
    EXPECT_EQ(readAll(sidecar), QByteArray("module edits"));
    EXPECT_EQ(readAll(dir + "/photos/old." + VXNDService::kSidecarExtension), QByteArray("older edits"));
    // An explicit update makes the same choice of key as the writes above did.
    ASSERT_EQ(service->updateSidecar("both", true), kVXNoErr);
    EXPECT_EQ(readAll(sidecar), QByteArray("module edits"));

    // The sidecar is compared with the settings under the edit key. Compared with the default ones
    // it would always look changed for this photo.
    bool updated = true;
    ASSERT_EQ(service->updateFromSidecarByPhotoPath(VXQtPath(dir + "/photos/both.jpg"), &updated), kVXNoErr);
    EXPECT_FALSE(updated);
    write(sidecar, "edited elsewhere");
    ASSERT_EQ(service->updateFromSidecarByPhotoPath(VXQtPath(dir + "/photos/both.jpg"), &updated), kVXNoErr);
    EXPECT_TRUE(updated);
    EXPECT_EQ(edits("both", false), "module=edited elsewhere");
    // The text from the sidecar went into the edit key alone; the settings under the other two
    // keys are as they were stored.
    QMap<QString, QByteArray> all;
    ASSERT_EQ(service->getAllSettingsForPhoto("both", &all), kVXNoErr);
    EXPECT_EQ(all.value("default"), QByteArray("older edits"));
    EXPECT_EQ(all.value("other"), QByteArray("another module's"));
    service->shutdown();
    service->Release();
    params->Release();
}

TEST(NDService, PresetsAreIngestedAndAPresetIdNeverReachesOutsideItsFolder) {
    const QString dir = testfiles::tempRoot("nd-");
    // A preset file holds the name on its first line, the category on the second and the archive
    // after that. The identifier is the file's base name, here "f1".
    write(dir + "/Factory/f1.vxpreset", "Factory One\nBasics\nARCHIVE1");
    write(dir + "/Presets/u1.vxpreset", "Mine\nFavourites\nARCHIVE2");
    // With a single line there is neither a category nor an archive. The file is passed over, and
    // the ingestion still succeeds with the other presets.
    write(dir + "/Presets/broken.vxpreset", "no lines");
    write(dir + "/outside.vxpreset", "keep me");
    VXNDServiceParams* params = makeParams(dir, false);
    auto* service = new VXNDService();
    ASSERT_EQ(service->open(params), kVXNoErr);
    ASSERT_EQ(service->ingestPresets(true), kVXNoErr);
    QStringList ids;
    ASSERT_EQ(service->presetIDs(&ids), kVXNoErr);
    EXPECT_EQ(ids, (QStringList{"f1", "u1"}));
    // With the second argument true, the preset's file in the user folder is deleted along with
    // its record. Had the file stayed, a later ingestion would bring the preset back.
    ASSERT_EQ(service->deletePreset("u1", true, QString()), kVXNoErr);
    EXPECT_FALSE(QFileInfo::exists(dir + "/Presets/u1.vxpreset"));
    // Appended to the user preset folder, this identifier would lead to "outside.vxpreset" one
    // level up, the file written above. The service accepts it as a record.
    ASSERT_EQ(service->addPreset("../outside", "Odd", "", "x", false), kVXNoErr);
    // The record can be deleted, so the call succeeds, but the file outside the preset folder must
    // stay.
    ASSERT_EQ(service->deletePreset("../outside", true, QString()), kVXNoErr);
    EXPECT_TRUE(QFileInfo::exists(dir + "/outside.vxpreset"));
    service->shutdown();
    service->Release();
    params->Release();
}

// A category line "usage;type;plug-in;name[;hidden]" files the preset in that
// category, made once and found again on the next start, so the modules
// that list a category's presets see shipped presets; reading the folders
// again replaces the presets instead of adding them twice.
TEST(NDService, IngestedPresetsJoinTheCategoryTheirFileNamesOnce) {
    const QString dir = testfiles::tempRoot("nd-");
    // The fields stand for usage 3, type "export_style", plug-in "export.styles" and name
    // "Export". The last one hides the category.
    write(dir + "/Factory/web.vxpreset", "For the Web\n3;export_style;export.styles;Export;hidden\n{}");
    // The blanks around the type must be dropped. Otherwise this line would name a type of its own
    // and a second category would appear.
    write(dir + "/Factory/tiff.vxpreset", "TIFF\n3; export_style ;export.styles;Export;hidden\n{}");
    write(dir + "/Factory/damaged.vxpreset", "only a name");
    // A second line without semicolons doesn't describe a category in this form: the preset is
    // stored, but no category is made for it.
    write(dir + "/Factory/plain.vxpreset", "Plain\nBasics\nARCHIVE");
    write(dir + "/Presets/mine.vxpreset",
          "For the Web\n3;export_style;export.styles;Export;hidden\n{\"q\":1}");
    VXNDServiceParams* params = makeParams(dir, false);
    auto* service = new VXNDService();
    ASSERT_EQ(service->open(params), kVXNoErr);
    // The first round passes true and the second false. Both must end with the same categories and
    // presets, so neither way of reading adds anything twice.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_EQ(service->ingestPresets(start == 0), kVXNoErr);
        std::vector<VXNDCategoryOwner> categories;
        ASSERT_EQ(service->categoriesCopy(&categories), kVXNoErr);
        // Three files carry the category line, and "plain" has a different one. They share a
        // single category, in the second round as well.
        ASSERT_EQ(categories.size(), 1u);
        const VXNDPresetCategory* category = categories[0].get();
        EXPECT_EQ(category->usage(), 3);
        EXPECT_EQ(category->type(), "export_style");
        EXPECT_EQ(category->name(), "Export");
        EXPECT_EQ(category->pluginIDs(), QStringList{"export.styles"});
        // The hidden mark applies to the category only; the presets in it remain visible, as
        // checked for "web" below.
        EXPECT_FALSE(category->isVisibleToUser());
        std::vector<VXNDPresetOwner> members;
        ASSERT_EQ(service->presetsByCategoryCopy(category->getUUID(), &members), kVXNoErr);
        // Each entry is identifier, name, 1 for a factory preset or 0 for a user's, and usage. For
        // example, "web For the Web 1 3" is the shipped preset, with its usage taken from the
        // category line.
        QStringList seen;
        for (const VXNDPresetOwner& m : members)
            seen << QStringLiteral("%1 %2 %3 %4")
                        .arg(m.get()->getUUID(), m.get()->name())
                        .arg(m.get()->isFactory())
                        .arg(m.get()->usage());
        seen.sort();
        // The user's preset of the same name is a preset of its own.
        EXPECT_EQ(seen, (QStringList{"mine For the Web 0 3", "tiff TIFF 1 3", "web For the Web 1 3"}));
        VXNDPresetOwner web;
        ASSERT_EQ(service->getPresetCopy("web", web.out()), kVXNoErr);
        EXPECT_EQ(web.get()->pluginIDs(), QStringList{"export.styles"});
        EXPECT_TRUE(web.get()->isVisibleToUser());
        QStringList ids;
        ASSERT_EQ(service->presetIDs(&ids), kVXNoErr);
        // "plain" is listed here although it is in no category, and "damaged" is missing because
        // it was never stored.
        ids.sort();
        EXPECT_EQ(ids, (QStringList{"mine", "plain", "tiff", "web"}));
    }
    service->shutdown();
    service->Release();
    params->Release();
}

TEST(NDService, PresetsFromAnotherFolderBecomeUserPresetsThatSurviveAFullIngestion) {
    const QString dir = testfiles::tempRoot("nd-");
    write(dir + "/Unpacked/r1.vxpreset", "Raw One\nPackage\nARCHIVE3");
    write(dir + "/Unpacked/broken.vxpreset", "no lines");
    VXNDServiceParams* params = makeParams(dir, false);
    auto* service = new VXNDService();
    ASSERT_EQ(service->open(params), kVXNoErr);
    // The readable preset is taken; the unreadable one makes the answer a failure.
    EXPECT_EQ(service->ingestPresets(VXQtPath(dir + "/Unpacked", true), true, true), kVXErrUnreadable);
    EXPECT_TRUE(QFileInfo::exists(dir + "/Presets/r1.vxpreset"));
    // With the source gone, the ingestion that follows can find the preset only as the copy made
    // in the user folder.
    QDir(dir + "/Unpacked").removeRecursively();
    // This reads the configured folders anew. A preset that had been entered in the database
    // without a file in the user folder would be lost here.
    ASSERT_EQ(service->ingestPresets(true), kVXNoErr);
    QStringList ids;
    ASSERT_EQ(service->presetIDs(&ids), kVXNoErr);
    EXPECT_EQ(ids, (QStringList{"r1"}));
    // A folder that doesn't exist is a bad argument, which keeps it apart from a folder with an
    // unreadable preset in it.
    EXPECT_EQ(service->ingestPresets(VXQtPath(dir + "/Missing", true), true, true), kVXErrBadArgument);
    service->shutdown();
    service->Release();
    params->Release();
}

TEST(NDService, ADamagedDatabaseIsRefusedAndLeftAsItWas) {
    const QString dir = testfiles::tempRoot("nd-");
    const QString file = dir + "/NDService/NDService.db";
    // 3000 equal bytes don't start with the header of an SQLite file, so this can't be taken for
    // an empty or new database.
    write(file, QByteArray(3000, '\x5a'));
    const QByteArray before = readAll(file);
    VXNDServiceParams* params = makeParams(dir, false);
    // Clears whatever was shared before, so that the null checked below shows that the failed
    // initialize() published no service.
    VXNDService::setSharedInstance(nullptr);
    EXPECT_EQ(VXNDService::initialize(params), kVXErrDatabaseCorrupt);
    EXPECT_EQ(VXNDService::sharedInstance(), nullptr);
    // The file must be the same byte for byte: it is neither repaired nor replaced by a new one,
    // so whatever can still be recovered from it is kept.
    EXPECT_EQ(readAll(file), before);
    bool passed = true;
    // The call succeeds because the check itself could be carried out. Its verdict is in passed,
    // so callers have to look at both.
    EXPECT_EQ(VXNDService::verifyDatabase(VXQtPath(dir + "/NDService", true), &passed), kVXNoErr);
    EXPECT_FALSE(passed);
    // Missing parameters and parameters without a database location are told apart by their error
    // codes.
    EXPECT_EQ(VXNDService::initialize(nullptr), kVXErrNullObject);
    auto* noLocation = new VXNDServiceParams();
    EXPECT_EQ(VXNDService::initialize(noLocation), kVXErrBadArgument);
    noLocation->Release();
    params->Release();
}

TEST(NDService, AnOlderDatabaseIsConvertedAtOpenKeepingItsSettings) {
    const QString dir = testfiles::tempRoot("nd-");
    QDir().mkpath(dir + "/NDService");
    // Makes a database with the tables of the first version, as a starting point for the
    // conversion.
    ASSERT_EQ(VXNDService::buildDatabaseAtVersion(VXQtPath(dir + "/NDService", true), 1), kVXNoErr);
    {
        // The connection lives in a block of its own, so it is closed before the service opens the
        // same file and changes its tables.
        VXSQLiteDatabase db;
        int32_t version = 0;
        bool created = false;
        ASSERT_EQ(
            db.open(dir + "/NDService/NDService.db", {{2, "SELECT 1"}}, false, "test", &version, &created),
            kVXNoErr);
        // Still the first version after this open, so any conversion seen later was done by the
        // service.
        EXPECT_EQ(version, 1);
        // The row is inserted by SQL because no service may open the file yet: opening it would
        // convert it first.
        VXSQLiteStatement s =
            db.prepare("INSERT INTO photo_settings(guid, key, archive, modified) VALUES(?, ?, ?, ?)");
        s.bind(1, QStringLiteral("old")).bind(2, QStringLiteral("default")).bind(3, QByteArray("kept"));
        s.bind(4, QStringLiteral("2020-01-01T00:00:00.000Z"));
        ASSERT_EQ(s.exec(), kVXNoErr);
    }
    // The sink is a lambda without captures, handed over as a plain function, so it can reach only
    // static variables. The mutex is there for log entries that arrive from more than one thread.
    static std::vector<std::string> lines;
    static std::mutex linesLock;
    VXLogSetSink(
        [](std::string_view entry, void*) {
            std::lock_guard<std::mutex> lock(linesLock);
            lines.emplace_back(entry);
        },
        nullptr);
    VXNDServiceParams* params = makeParams(dir, false);
    auto* service = new VXNDService();
    ASSERT_EQ(service->open(params), kVXNoErr);
    // The sink is taken out before the lines are searched, which is why the loop below reads them
    // without the lock.
    VXLogSetSink(nullptr, nullptr);
    bool logged = false;
    // The target comes from latestVersion(), so the expected text follows when a further version
    // is added. It is searched for as part of a line, because a log entry can hold more than the
    // message.
    const std::string converted =
        "converted from version 1 to version " + std::to_string(VXNDService::latestVersion());
    for (const std::string& l : lines)
        logged |= l.find(converted) != std::string::npos;
    EXPECT_TRUE(logged);
    VXNDSettingsWrapper* settings = nullptr;
    ASSERT_EQ(service->getSettingForPhotoCopy("old", &settings, QString(), false), kVXNoErr);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->archive(), QByteArray("kept"));
    settings->Release();
    ASSERT_EQ(service->deleteAllSidecarMetadata(), kVXNoErr); // the table of the second version is there
    service->shutdown();
    service->Release();
    params->Release();
}

// Settings a newer version of the program left for a photo: a key of the
// edit key's name with a higher version; other modules' keys, older
// versions and the edit key itself are not.
TEST(NDService, ANewerVersionOfTheEditKeyIsFoundAmongAPhotosSettings) {
    // The number at the end is compared as a number: 12 is newer than 5, though as text "12" sorts
    // before "5". A name without a number ranks below the same name with 1. A different name never
    // matches, whatever its number, and an empty key on either side gives false.
    const struct {
        const char* stored;
        const char* own;
        bool newer;
    } keys[] = {
        {"com.tessolsoftware.kmf.processplugin6", "com.tessolsoftware.kmf.processplugin5", true},
        {"com.tessolsoftware.kmf.processplugin12", "com.tessolsoftware.kmf.processplugin5", true},
        {"com.tessolsoftware.kmf.processplugin5", "com.tessolsoftware.kmf.processplugin5", false},
        {"com.tessolsoftware.kmf.processplugin4", "com.tessolsoftware.kmf.processplugin5", false},
        {"com.tessolsoftware.kmf.effectsstandalone1", "com.tessolsoftware.kmf.effectsstandalone", true},
        {"com.tessolsoftware.kmf.effectsstandalone", "com.tessolsoftware.kmf.effectsstandalone1", false},
        {"com.tessolsoftware.kmf.portraitstandalone2", "com.tessolsoftware.kmf.processplugin5", false},
        {"default", "com.tessolsoftware.kmf.processplugin5", false},
        {"", "com.tessolsoftware.kmf.processplugin5", false},
        {"7", "", false},
    };
    for (const auto& k : keys)
        EXPECT_EQ(VXNDService::isNewerSettingsKey(k.stored, k.own), k.newer) << k.stored << " / " << k.own;

    const QString dir = testfiles::tempRoot("nd-newer-");
    VXNDServiceParams* params = makeParams(dir, false);
    params->setEditSettingsKey("com.tessolsoftware.kmf.processplugin5");
    ASSERT_EQ(VXNDService::initialize(params), kVXNoErr);
    VXNDService* service = VXNDService::sharedInstance();
    ASSERT_NE(service, nullptr);
    // Starts as true, so the false for a photo without settings must have been written by the
    // call.
    bool newer = true;
    ASSERT_EQ(service->getNewerTypeExistsForPhoto("g1", &newer), kVXNoErr);
    EXPECT_FALSE(newer); // no settings at all
    ASSERT_EQ(service->setSettingForPhoto("g1", "mine", "com.tessolsoftware.kmf.processplugin5", "edit"),
              kVXNoErr);
    // Another module's key beside the photo's own edits: neither its presence nor its number may
    // count as a newer version.
    ASSERT_EQ(service->setSettingForPhoto("g1", "face", "com.tessolsoftware.kmf.portraitstandalone1", "edit"),
              kVXNoErr);
    ASSERT_EQ(service->getNewerTypeExistsForPhoto("g1", &newer), kVXNoErr);
    EXPECT_FALSE(newer);
    // The name matches the edit key and 6 is higher than 5. The photo's own settings are still
    // stored, so one newer key among several is enough for the answer to turn true.
    ASSERT_EQ(service->setSettingForPhoto("g1", "later", "com.tessolsoftware.kmf.processplugin6", "edit"),
              kVXNoErr);
    ASSERT_EQ(service->getNewerTypeExistsForPhoto("g1", &newer), kVXNoErr);
    EXPECT_TRUE(newer);
    EXPECT_EQ(service->getNewerTypeExistsForPhoto(QString(), &newer), kVXErrBadArgument);
    service->shutdown();
    VXNDService::setSharedInstance(nullptr);
    params->Release();
}
