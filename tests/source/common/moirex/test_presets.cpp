/*
 * Runs a model's preset library against a real folder tree in the temporary directory and checks
 * changes in up to three places: the returned code, the files on disk and the model's own tree.
 * The fixture points its model at a root named after the test, and the cases hand the folder
 * dictionaries from addPresetFolder back to the calls that add, rename, move and delete. A second
 * model then loads the same root, and its tree must equal the first one's. Steps inside a case
 * build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "moirex_test_util.h"
#include "vx/core/TessolFileUtils.h"

using namespace moirextest;
namespace fs = std::filesystem;

namespace {

// The test framework builds a new fixture for each case, so model and root start fresh every time.
// The member m is constructed before SetUp runs and learns its folder there.
class PresetLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        VXLocaleSetDefaultLanguageCode(kVXLocaleLanguageCodeEN);
        clearPrefs();
        root = tempDir() + "/presets-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Wiped here as well as in TearDown: a run that crashed would leave presets behind, and
        // the comparison of disk and tree would count them. The root is not created again, so the
        // library has to make the folders it needs.
        fs::remove_all(root);
        m->setPresetsFolder(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // Builds the path without asking the model, so a wrong path inside the model shows up. For
    // example, file("Prints", "Tiny") gives root + "/Prints/Tiny.VXResize".
    std::string file(const std::string& folder, const std::string& name) const {
        return root + "/" + folder + "/" + name + ".VXResize";
    }
    // The returned reference owns the string. Used as a temporary in a call, it lives until the
    // whole expression ends, which is long enough for the callee to read it.
    static CFRef<CFStringRef> cf(const std::string& s) {
        return CFRef<CFStringRef>(VXCFStringCreateFromStd(s));
    }
    // The tree as folder -> sorted preset names.
    static std::vector<std::pair<std::string, std::set<std::string>>> treeOf(const GXModel* model) {
        // A vector of pairs rather than a map, so that two entries for one folder stay visible and
        // the model's order is kept.
        std::vector<std::pair<std::string, std::set<std::string>>> out;
        CFRef<CFArrayRef> entries(model->presetEntries());
        for (CFIndex i = 0; i < CFArrayGetCount(entries); ++i) {
            auto entry = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(entries, i));
            std::set<std::string> names;
            auto children = static_cast<CFArrayRef>(CFDictionaryGetValue(entry, CFSTR("children")));
            // An entry may have no children array. The pointer is tested before the count because
            // CFArrayGetCount must not be given null, and such an entry ends up with an empty set.
            for (CFIndex j = 0; children && j < CFArrayGetCount(children); ++j)
                names.insert(VXCFStringToStd(static_cast<CFStringRef>(CFArrayGetValueAtIndex(children, j))));
            // A name listed twice would show here as a count mismatch.
            EXPECT_EQ(static_cast<CFIndex>(names.size()), children ? CFArrayGetCount(children) : 0);
            out.emplace_back(VXCFStringToStd(MXDictGetString(entry, CFSTR("name"))), names);
        }
        return out;
    }
    // What a fresh model finds on disk equals what this model's tree says.
    void expectDiskMatchesTree() {
        ModelUnderTest fresh;
        fresh->setPresetsFolder(root);
        // A failed ASSERT leaves only this helper; the calling test carries on with its next step.
        ASSERT_EQ(fresh->loadPresetTree(), kVXNoErr);
        auto mine = treeOf(m.model.get());
        // Only this model's list is sorted, because its folders may stand in the order they were
        // added, such as Prints before Canvas. The freshly loaded tree is compared as it comes, so
        // loadPresetTree has to deliver the folders sorted by name.
        std::sort(mine.begin(), mine.end());
        EXPECT_EQ(treeOf(fresh.model.get()), mine);
    }

    ModelUnderTest m;
    std::string root;
};

} // namespace

// One long sequence on two folders, in which each step starts from the files and entries the
// earlier ones left. Inserting or moving a step changes what the later checks expect.
TEST_F(PresetLibraryTest, SurvivesAddRenameMoveAndDelete) {
    CFMutableDictionaryRef prints = m->addPresetFolder(CFSTR("Prints"));
    CFMutableDictionaryRef canvas = m->addPresetFolder(CFSTR("Canvas"));
    ASSERT_NE(prints, nullptr);
    ASSERT_NE(canvas, nullptr);
    // Compares pointers, not contents: asking for an existing folder must return the same
    // dictionary, so handles taken earlier stay usable.
    EXPECT_EQ(m->addPresetFolder(CFSTR("Prints")), prints); // one entry per folder
    EXPECT_TRUE(m->presetFolderExists(CFSTR("Prints")));
    EXPECT_FALSE(m->presetFolderExists(CFSTR("Posters")));

    // Add from the current settings.
    ASSERT_EQ(m->setTargetWidth(16, kMXUnitInches), kVXNoErr);
    // The last argument names a file to import from. With null the model's own settings are saved,
    // here the width of 16 inches set just above.
    ASSERT_EQ(m->addPreset(prints, "16 inch", "Ann", "wide print", nullptr), kVXNoErr);
    ASSERT_EQ(m->addPreset(prints, "Small", nullptr, nullptr, ""), kVXNoErr);
    EXPECT_TRUE(m->presetExists(prints, "16 inch"));
    CFStringRef author = nullptr, description = nullptr;
    // Both strings come back owned by the caller, hence the two releases below.
    ASSERT_EQ(m->readPresetInfo(prints, CFSTR("16 inch"), &author, &description), kVXNoErr);
    EXPECT_EQ(VXCFStringToStd(author), "Ann");
    EXPECT_EQ(VXCFStringToStd(description), "wide print");
    CFRelease(author);
    CFRelease(description);
    // A preset without an author answers null.
    author = CFSTR("untouched");
    // The output starts with a non-null marker, so a null afterwards proves that the call wrote
    // it.
    ASSERT_EQ(m->readPresetInfo(prints, CFSTR("Small"), &author, nullptr), kVXNoErr);
    EXPECT_EQ(author, nullptr);
    // A preset that does not exist leaves the outputs untouched.
    author = CFSTR("untouched");
    EXPECT_EQ(m->readPresetInfo(prints, CFSTR("Nothing"), &author, nullptr), kVXNoErr);
    // A missing preset also returns kVXNoErr, so the code alone cannot tell a caller that nothing
    // was read; outputs need a starting value. The check compares pointers and relies on equal
    // CFSTR literals being one object.
    EXPECT_EQ(author, CFSTR("untouched"));
    // Adding over an existing preset overwrites it and lists it once.
    ASSERT_EQ(m->addPreset(prints, "Small", "Bob", nullptr, nullptr), kVXNoErr);
    expectDiskMatchesTree();

    // Add from a file.
    ASSERT_EQ(m->addPreset(canvas, "Gallery", nullptr, nullptr,
                           (std::string(SCALORA_PRESET_FIXTURES) + "/Canvas 16x20.VXResize").c_str()),
              kVXNoErr);
    expectDiskMatchesTree();

    // Rename.
    ASSERT_EQ(m->renamePreset(prints, CFSTR("Small"), "Tiny"), kVXNoErr);
    EXPECT_FALSE(fs::exists(file("Prints", "Small")));
    EXPECT_TRUE(fs::exists(file("Prints", "Tiny")));
    expectDiskMatchesTree();
    // Renaming onto another preset replaces it: one file, one entry.
    ASSERT_EQ(m->renamePreset(prints, CFSTR("Tiny"), "16 inch"), kVXNoErr);
    ASSERT_EQ(m->readPresetInfo(prints, CFSTR("16 inch"), &author, nullptr), kVXNoErr);
    // File names alone could not show which preset survived. Small was last saved by Bob and 16
    // inch by Ann, so Bob proves that the renamed file replaced the old contents.
    EXPECT_EQ(VXCFStringToStd(author), "Bob");
    CFRelease(author);
    expectDiskMatchesTree();

    // Move to another folder with a new author.
    ASSERT_EQ(m->updatePreset(prints, CFSTR("16 inch"), canvas, "16 inch", "Cy", nullptr), kVXNoErr);
    EXPECT_FALSE(fs::exists(file("Prints", "16 inch")));
    ASSERT_EQ(m->readPresetInfo(canvas, CFSTR("16 inch"), &author, nullptr), kVXNoErr);
    EXPECT_EQ(VXCFStringToStd(author), "Cy");
    CFRelease(author);
    expectDiskMatchesTree();
    // Change in place under a new name.
    ASSERT_EQ(m->updatePreset(canvas, CFSTR("16 inch"), canvas, "Sixteen", nullptr, "renamed"), kVXNoErr);
    expectDiskMatchesTree();
    // The moved preset still applies.
    ModelUnderTest other;
    // This file began as Small, saved again by Bob while the target was 16 inches wide, and then
    // went through Tiny and 16 inch to Sixteen. The 4800 pixels expected below are 16 inches at
    // 300 per inch.
    ASSERT_EQ(other->applyPresetFile(file("Canvas", "Sixteen")), kVXNoErr);
    EXPECT_EQ(other->targetPixelWidth(), 4800u);

    // Delete.
    ASSERT_EQ(m->deletePreset(canvas, CFSTR("Gallery")), kVXNoErr);
    EXPECT_FALSE(fs::exists(file("Canvas", "Gallery")));
    EXPECT_EQ(m->deletePreset(canvas, CFSTR("Gallery")), kVXNoErr); // already gone: no error
    expectDiskMatchesTree();
    // Prints holds no presets any more, since its last one moved to Canvas, so the directory
    // itself can go. The handle is not used after this call.
    ASSERT_EQ(m->deletePresetFolder(prints), kVXNoErr);
    EXPECT_FALSE(fs::exists(root + "/Prints"));
    expectDiskMatchesTree();
    ASSERT_EQ(treeOf(m.model.get()).size(), 1u);
}

// Covers the cases in which a rename that clears its target first would destroy the one good file:
// source and target are the same, or the source is missing.
TEST_F(PresetLibraryTest, RenameNeverLosesAPreset) {
    CFMutableDictionaryRef folder = m->addPresetFolder(CFSTR("Prints"));
    ASSERT_EQ(m->addPreset(folder, "Keep", "Ann", nullptr, nullptr), kVXNoErr);
    // To its own name: nothing happens, the file stays.
    EXPECT_EQ(m->renamePreset(folder, CFSTR("Keep"), "Keep"), kVXNoErr);
    EXPECT_TRUE(fs::exists(file("Prints", "Keep")));
    // From a missing source: refused before the target is touched.
    EXPECT_EQ(m->renamePreset(folder, CFSTR("Missing"), "Keep"), ENOENT);
    EXPECT_TRUE(fs::exists(file("Prints", "Keep")));
    CFStringRef author = nullptr;
    // Ann as author shows that the contents survived the refused rename, not just a file of that
    // name.
    ASSERT_EQ(m->readPresetInfo(folder, CFSTR("Keep"), &author, nullptr), kVXNoErr);
    EXPECT_EQ(VXCFStringToStd(author), "Ann");
    CFRelease(author);
    expectDiskMatchesTree();
    // Moving onto itself keeps the file too.
    EXPECT_EQ(m->updatePreset(folder, CFSTR("Keep"), folder, "Keep", "Bo", nullptr), kVXNoErr);
    EXPECT_TRUE(fs::exists(file("Prints", "Keep")));
    // No temporary files are left beside the presets.
    int count = 0;
    for (const auto& e : fs::directory_iterator(root + "/Prints")) {
        ++count;
        EXPECT_EQ(e.path().extension(), ".VXResize") << e.path();
    }
    EXPECT_EQ(count, 1);
}

// Sends each bad name through every call that takes one, both as the new name and as the existing
// one. The preset Good is a valid partner in those calls, so a refusal can only come from the bad
// name.
TEST_F(PresetLibraryTest, NamesThatWouldLeaveTheFolderAreRefused) {
    CFMutableDictionaryRef folder = m->addPresetFolder(CFSTR("Prints"));
    ASSERT_EQ(m->addPreset(folder, "Good", nullptr, nullptr, nullptr), kVXNoErr);
    // Covers dot names, both kinds of slash, a hidden name, control characters, an absolute path
    // and a name longer than the 255 bytes that common file systems take.
    const std::string bad[] = {"",    ".",     "..",   "../escape",          "a/b", "a\\b", ".hidden",
                               "x\n", "tab\t", "/abs", std::string(300, 'n')};
    for (const auto& name : bad) {
        EXPECT_EQ(m->addPreset(folder, name.c_str(), nullptr, nullptr, nullptr), kVXErrBadArgument) << name;
        EXPECT_EQ(m->renamePreset(folder, CFSTR("Good"), name.c_str()), kVXErrBadArgument) << name;
        EXPECT_EQ(m->renamePreset(folder, cf(name), "Other"), kVXErrBadArgument) << name;
        EXPECT_EQ(m->updatePreset(folder, CFSTR("Good"), folder, name.c_str(), nullptr, nullptr),
                  kVXErrBadArgument);
        EXPECT_EQ(m->deletePreset(folder, cf(name)), kVXErrBadArgument) << name;
        // The two queries have no error code to return, so a bad name simply does not exist for
        // them.
        EXPECT_FALSE(m->presetExists(folder, name.c_str()));
        EXPECT_EQ(m->addPresetFolder(cf(name)), nullptr) << name;
        EXPECT_FALSE(m->presetFolderExists(cf(name)));
    }
    // A preset name is measured with its extension and the room the file
    // needs while it is written: 240 bytes are too many, 239 are taken.
    EXPECT_EQ(m->addPreset(folder, std::string(240, 'n').c_str(), nullptr, nullptr, nullptr),
              kVXErrBadArgument);
    // With the 9 bytes of ".VXResize" this makes 248 and leaves 7 of 255 bytes for the writing
    // step; 240 letters would leave 6.
    std::string longest(239, 'n');
    EXPECT_EQ(m->addPreset(folder, longest.c_str(), nullptr, nullptr, nullptr), kVXNoErr);
    // Names that are not strings are refused too.
    int32_t one = 1;
    // A number passed off as a string: the library has to check the type before it calls any
    // string function on it.
    CFRef<CFNumberRef> number(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &one));
    EXPECT_EQ(m->addPresetFolder(reinterpret_cast<CFStringRef>(number.get())), nullptr);
    EXPECT_EQ(m->deletePreset(folder, reinterpret_cast<CFStringRef>(number.get())), kVXErrBadArgument);
    // A folder entry whose name escapes is refused as well.
    CFRef<CFMutableDictionaryRef> evil(newDict());
    // Built by hand, so the name never went through addPresetFolder. Joined to the root it would
    // point at the parent directory, which is why calls must check the entry's name again when
    // they use it.
    CFDictionarySetValue(evil, CFSTR("name"), CFSTR(".."));
    EXPECT_EQ(m->addPreset(evil, "x", nullptr, nullptr, nullptr), kVXErrBadArgument);
    EXPECT_EQ(m->deletePresetFolder(evil), kVXErrBadArgument);
    // Nothing was written outside the folder.
    EXPECT_TRUE(fs::exists(file("Prints", "Good")));
    EXPECT_FALSE(fs::exists(root + "/x.VXResize"));
    EXPECT_FALSE(fs::exists(tempDir() + "/escape.VXResize"));
}

TEST_F(PresetLibraryTest, FailuresReportAndWriteNothing) {
    CFMutableDictionaryRef folder = m->addPresetFolder(CFSTR("Prints"));
    const std::string fixtures = SCALORA_PRESET_FIXTURES;
    // The rows fail at different stages, with a code for each: a file that cannot be opened, a
    // property list that is refused, and text that does not parse.
    struct Row {
        std::string source;
        VXResult result;
    } rows[] = {
        {tempDir() + "/no-such-file.VXResize", kVXErrUnreadable},
        {fixtures + "/array-root.VXResize", kVXErrBadArgument},
        {fixtures + "/README.md", kVXErrNoMemory}, // not a property list
    };
    for (const auto& r : rows) {
        EXPECT_EQ(m->addPreset(folder, "Imported", nullptr, nullptr, r.source.c_str()), r.result) << r.source;
        EXPECT_FALSE(fs::exists(file("Prints", "Imported")));
    }
    expectDiskMatchesTree();
    // Changing a preset that is not there.
    EXPECT_EQ(m->updatePreset(folder, CFSTR("Missing"), folder, "New", nullptr, nullptr), kVXErrUnreadable);
    // A preset file that is no preset.
    fs::copy_file(fixtures + "/array-root.VXResize", file("Prints", "Broken"));
    // Broken was copied in behind the model's back, so the tree does not list it; the call still
    // finds it because it goes to the file. The source may be removed only once the new file is
    // written, so here it stays.
    EXPECT_EQ(m->updatePreset(folder, CFSTR("Broken"), folder, "Fixed", nullptr, nullptr), kVXErrBadArgument);
    EXPECT_TRUE(fs::exists(file("Prints", "Broken")));
    EXPECT_FALSE(fs::exists(file("Prints", "Fixed")));
}

TEST_F(PresetLibraryTest, DeletingAFolderWithOtherFilesKeepsIt) {
    CFMutableDictionaryRef folder = m->addPresetFolder(CFSTR("Mixed"));
    ASSERT_EQ(m->addPreset(folder, "One", nullptr, nullptr, nullptr), kVXNoErr);
    ASSERT_EQ(m->addPreset(folder, "Two", nullptr, nullptr, nullptr), kVXNoErr);
    // The stream is a temporary and closes at the end of the statement, so the note is on disk
    // before the folder is deleted.
    std::ofstream(root + "/Mixed/notes.txt") << "keep me";
    // Success is reported although the directory remains. A caller that needs to know whether the
    // folder is gone has to look at the tree.
    ASSERT_EQ(m->deletePresetFolder(folder), kVXNoErr);
    EXPECT_FALSE(fs::exists(file("Mixed", "One")));
    EXPECT_FALSE(fs::exists(file("Mixed", "Two")));
    EXPECT_TRUE(fs::exists(root + "/Mixed/notes.txt"));
    EXPECT_EQ(treeOf(m.model.get()).size(), 1u); // the entry stays
}

TEST_F(PresetLibraryTest, DefaultFolderIsTheProductsPresetsFolder) {
    std::string folder = MXUserPresetsFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(fs::path(folder).filename(), "Presets");
    // The returned folder must already exist, so callers can use it without creating it.
    EXPECT_TRUE(fs::is_directory(folder));
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data) {
        // A search that may match only at position 0 is a test for "starts with". It is skipped
        // when the variable is not set, because the folder then has another base.
        EXPECT_EQ(folder.rfind(data, 0), 0u) << folder;
    }
    // The counterpart to the refused names: a space inside a name is allowed.
    EXPECT_EQ(MXCheckPathComponent("fine name"), kVXNoErr);
}
