// A legacy effects preset of older generations in the suite, as a new user
// meets it: a texture of the user's own extras ("Canvas 02" in "Canvas"),
// the preset imported through Import Presets... of browse's Presets tab,
// then applied to a photo in the edit module. Its older photo filter
// (angle and x/y position) shows as a gradient position, its older
// texturizer (named by the file "Canvas 02.jpg") shows the user's texture.

#include "editmoduleroad.h"

#include <QDir>
#include <QFile>
#include <QImage>

using namespace apptest;

namespace {

// The value a pane's control shows, as the panes' script reports it.
QString shown(const char* pane, const char* control) {
    return ask(QString("PCPanes.controlState('%1', '%2')").arg(pane, control));
}

} // namespace

TEST(LegacyPresetsApp, AnImportedOlderPresetShowsItsPositionAndTextureInTheEffectPanes) {
    freshProfile();
    const QString photos = folderUnderTmp("legacy-presets-photos");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    // The user's own texture, where the Extras Manager puts an imported one.
    const QString textures = qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/" + AppHost::productName() +
                             "/Textures/Large/Canvas";
    ASSERT_TRUE(QDir().mkpath(textures));
    QImage canvas(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            canvas.setPixel(x, y, ((x / 4 + y / 4) % 2) ? qRgb(210, 190, 150) : qRgb(120, 100, 70));
    ASSERT_TRUE(canvas.save(textures + "/Canvas 02.jpg", "JPEG", 90));
    const QString legacy = copyLegacyPreset("legacy-presets-files");
    ASSERT_FALSE(legacy.isEmpty());

    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    ASSERT_EQ(ask("PresetBrowser.showTab()"), "true");
    ASSERT_TRUE(ask("PresetBrowser.menuEntries().join('|')").contains("importPresets"))
        << ask("PresetBrowser.menuEntries().join('|')").toStdString();
    ask("(SXMainWindow.files.answerDialogs([]), SXMainWindow.files.takeShownDialogs())");
    ask("SXMainWindow.files.answerValueDialogs([[" + quoted(legacy) + "]])");
    EXPECT_EQ(ask("PresetBrowser.triggerMenuEntry('importPresets')"), "0")
        << AppHost::logText().toStdString();
    EXPECT_TRUE(ask("SXMainWindow.files.takeShownDialogs().join('|')").endsWith("Preset Import"));

    enterEdit(jpeg);
    ASSERT_EQ(ask("PresetBrowser.showTab()"), "true");
    ASSERT_EQ(ask("PresetBrowser.enterCategory('Imported Presets')"), "true")
        << ask("PresetBrowser.categories().join('|')").toStdString();
    ASSERT_EQ(ask("PresetBrowser.apply('Upgraded Filters')"), "0") << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("PCPlugin.effectsPanes().join(',')",
                        "PCBundleLensFlare,PCBundleNoiseReduction,PCBundlePhotoFilter,PCBundleSkinRetouching,"
                        "PCBundleSharpening,PCBundleSunshine,PCBundleTextures,PCBundleToneEnhancer,"
                        "PCBundleVignette,PCBundleVintage"))
        << ask("PCPlugin.effectsPanes().join(',')").toStdString();

    // The older photo filter: graduated, angle 90 and (10, 30) projected
    // onto distance 30, its own transition; no stock position is alike.
    const struct {
        const char* control;
        const char* starts;
    } photoFilter[] = {
        {"filterTypeComboBox", "value=1 "}, {"distanceSlider", "value=30 "}, {"rotationSlider", "value=90 "},
        {"transitionSlider", "value=40 "},  {"polarizerSlider", "value=0 "},
    };
    for (const auto& c : photoFilter)
        EXPECT_TRUE(shown("VXCoreStackPanePhotoFilter", c.control).startsWith(c.starts))
            << c.control << ": " << shown("VXCoreStackPanePhotoFilter", c.control).toStdString();
    EXPECT_TRUE(shown("VXCoreStackPanePhotoFilter", "positionCombo").endsWith("text=Custom"))
        << shown("VXCoreStackPanePhotoFilter", "positionCombo").toStdString();
    // The older texturizer found the user's texture by its file name.
    EXPECT_TRUE(shown("VXCoreStackPaneTextures", "categoryComboBox").endsWith("text=Canvas"))
        << shown("VXCoreStackPaneTextures", "categoryComboBox").toStdString();
    EXPECT_TRUE(shown("VXCoreStackPaneTextures", "textureComboBox").endsWith("text=Canvas 02"))
        << shown("VXCoreStackPaneTextures", "textureComboBox").toStdString();
    EXPECT_TRUE(shown("VXCoreStackPaneTextures", "opacitySlider").startsWith("value=60 "))
        << shown("VXCoreStackPaneTextures", "opacitySlider").toStdString();
    const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (!dir.isEmpty())
        for (const char* pane : {"VXCoreStackPanePhotoFilter", "VXCoreStackPaneTextures"})
            EXPECT_EQ(ask(QString("PCPanes.grabPane('%1', ").arg(pane) +
                          quoted(dir + "/pane-" + pane + ".png") + ")"),
                      "true");
    backToBrowse();
    quit(app);
}
