// The crop-preset service: its categories as the crop tool and the resize
// panes read them, the custom entry, the selection, and the user's sizes
// kept in a file that a damaged copy or a failed write never loses.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "log_capture.h"
#include "vx/moduleframework/KMFCropPresets.h"

namespace {

struct CropPresets : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/sub/CropPresets.json"; }
};

KMFCropToolData size(const char* name, float w, float h, int32_t units) {
    return KMFCropToolData(QString::fromUtf8(name), kKMFCropModeFixedSize, w, h, units);
}

} // namespace

TEST_F(CropPresets, CategoriesAndTheCustomCategoryLayout) {
    KMFCropPresets presets(path());
    QMap<QString, QStringList> all;
    presets.presetMap(true, &all);
    EXPECT_EQ(QStringList({"Freeform"}), all.value("Freeform"));
    EXPECT_TRUE(all.contains("Ratio"));
    EXPECT_TRUE(all.value("Ratio").contains("Original Ratio"));
    // Without user sizes "Custom" holds the manage entry and the custom entry.
    EXPECT_EQ(QStringList({"Manage Custom Sizes", "Custom"}), all.value("Custom"));
    EXPECT_TRUE(presets.isManageCustomSizesEntry("Custom", 0));
    EXPECT_FALSE(presets.isManageCustomSizesEntry("Custom", 1));
    EXPECT_FALSE(presets.isManageCustomSizesEntry("Ratio", 0));
    // The edit module's crop sees no sizes.
    QMap<QString, QStringList> plain;
    presets.presetMap(false, &plain);
    EXPECT_EQ(QStringList({"Freeform", "Ratio"}), plain.keys());

    QString category;
    int index = -1;
    KMFCropToolData* custom = presets.customPresetData(&category, &index);
    ASSERT_NE(nullptr, custom);
    EXPECT_EQ("Custom", category);
    EXPECT_EQ(1, index);
    EXPECT_EQ(custom, presets.presetData("Custom", 1));
    EXPECT_EQ(nullptr, presets.presetData("Custom", 2));
    EXPECT_EQ(nullptr, presets.presetData("Custom", -1));
    EXPECT_EQ(nullptr, presets.presetData("Nothing", 0));
}

TEST_F(CropPresets, NamesOfUnitsAndPresets) {
    EXPECT_EQ(QStringList({"pixels", "inches", "cm", "mm", "percent"}),
              KMFCropPresets::GetDimensionUnitNames());
    const struct {
        int32_t code;
        const char* name;
    } rows[] = {{100, "pixels"}, {200, "inches"}, {300, "cm"}, {350, "mm"}, {400, "percent"}, {150, ""}};
    for (const auto& row : rows) {
        EXPECT_EQ(QString::fromLatin1(row.name), KMFCropPresets::GetDimensionUnitName(row.code)) << row.code;
        EXPECT_EQ(row.name[0] ? row.code : -1, KMFCropPresets::dimensionUnitForName(row.name)) << row.code;
    }
    KMFCropToolData data;
    EXPECT_TRUE(data.setDimensionUnits(QStringLiteral("mm")));
    EXPECT_EQ(350, data.dimensionUnits());
    EXPECT_FALSE(data.setDimensionUnits(QStringLiteral("furlongs")));
    EXPECT_EQ(350, data.dimensionUnits());
    EXPECT_EQ("None", KMFCropPresets::GetPresetName("None"));
    EXPECT_EQ("Manage Custom Sizes...", KMFCropPresets::GetPresetName("Manage Custom Sizes"));
}

// The user's sizes are saved, read back by a new service, and the unusable
// ones never enter the list.
TEST_F(CropPresets, CustomSizesPersistAndRefuseUnusableRows) {
    {
        KMFCropPresets presets(path());
        QSignalSpy updates(&presets, &KMFCropPresets::UpdatePresets);
        EXPECT_EQ(0, presets.setCustomPresets({size("Poster", 24, 36, 200), size("", 1, 1, 100),
                                               size("Zero", 0, 5, 100), size("Custom", 2, 2, 100),
                                               size("Odd unit", 2, 2, 123), size("Card", 85, 55, 350)}));
        EXPECT_EQ(1, updates.count());
        QMap<QString, QStringList> all;
        presets.presetMap(true, &all);
        EXPECT_EQ(QStringList({"Poster", "Card", "Manage Custom Sizes", "Custom"}), all.value("Custom"));
        EXPECT_TRUE(presets.isManageCustomSizesEntry("Custom", 2));
    }
    KMFCropPresets again(path());
    const QList<KMFCropToolData> sizes = again.customPresets();
    ASSERT_EQ(2, sizes.size());
    EXPECT_EQ(size("Poster", 24, 36, 200), sizes[0]);
    EXPECT_EQ(size("Card", 85, 55, 350), sizes[1]);
}

TEST_F(CropPresets, AnUnreadableFileIsKeptAsideAndNotLost) {
    QDir().mkpath(dir.path() + "/sub");
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ this is not json");
    }
    scalora_test::LogCapture log;
    KMFCropPresets presets(path());
    EXPECT_TRUE(presets.customPresets().isEmpty());
    EXPECT_TRUE(log.contains("cannot be read"));
    QFile aside(path() + ".unreadable");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray("{ this is not json"), aside.readAll());
    // Saving replaces the damaged file; the copy aside stays.
    EXPECT_EQ(0, presets.setCustomPresets({size("Poster", 24, 36, 200)}));
    EXPECT_TRUE(QFile::exists(path() + ".unreadable"));
    EXPECT_EQ(1, KMFCropPresets(path()).customPresets().size());
}

TEST_F(CropPresets, AFailedWriteIsReportedAndTheListKept) {
    // A file where the folder should be: the save cannot succeed.
    QFile blocker(dir.path() + "/sub");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    KMFCropPresets presets(path());
    scalora_test::LogCapture log;
    EXPECT_EQ(kVXErrFileWrite, presets.setCustomPresets({size("Poster", 24, 36, 200)}));
    EXPECT_EQ(1, log.count("Could not write"));
    EXPECT_EQ(1, presets.customPresets().size());
}

TEST_F(CropPresets, SelectionFollowsSelect) {
    KMFCropPresets presets(path());
    EXPECT_FALSE(presets.hasSelection());
    QString category = "unchanged";
    int index = -7;
    EXPECT_FALSE(presets.selection(&category, &index));
    EXPECT_EQ("unchanged", category);
    EXPECT_EQ(nullptr, presets.currentPreset(&category, &index));

    presets.select("Ratio", "2 x 3", 0, 0, 100);
    ASSERT_TRUE(presets.selection(&category, &index));
    EXPECT_EQ("Ratio", category);
    EXPECT_EQ("2 x 3", presets.currentPreset(&category, &index)->name());

    // Selecting the custom entry stores the size typed.
    presets.select("Custom", "Custom", 1000, 1500, 100);
    KMFCropToolData* current = presets.currentPreset(&category, &index);
    ASSERT_NE(nullptr, current);
    EXPECT_EQ(presets.customPresetData(nullptr, nullptr), current);
    EXPECT_EQ(1000.f, current->horizontalValue());
    EXPECT_EQ(1500.f, current->verticalValue());
    EXPECT_EQ(kKMFCropModeFixedSize, current->cropMode());

    // Unknown names and the manage entry select nothing.
    for (const char* name : {"No such size", "Manage Custom Sizes"}) {
        presets.select("Custom", name, 1, 1, 100);
        EXPECT_FALSE(presets.hasSelection()) << name;
    }
    // Replacing the custom list drops a selection that pointed into it.
    presets.select("Custom", "Custom", 10, 10, 100);
    presets.setCustomPresets({size("Poster", 24, 36, 200)});
    EXPECT_FALSE(presets.hasSelection());
    // The custom entry keeps its size across the rebuild.
    EXPECT_EQ(10.f, presets.customPresetData(nullptr, nullptr)->horizontalValue());

    presets.setOriginalSize(3000, 2000, 100);
    EXPECT_EQ(3000.f, presets.presetData("Ratio", 0)->horizontalValue());
}
