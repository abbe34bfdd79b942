// The Preferences dialog in the real application, driven through the test
// route: the toolbar button opens it (its script waits inside the modal
// dialog), a second script looks at it, asks for a second dialog, tries a
// resolution below the limit and presses OK.
#include <gtest/gtest.h>

#include <QSettings>

#include <QThread>

#include <future>

#include "apphost.h"
#include "apptestfiles.h"

TEST(ScaloraPreferences, OpensFiveTabsOneAtATimeChecksThenStores) {
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    auto opened = std::async(std::launch::async, [] {
        return AppHost::runScript("open.js",
                                  "SXMainWindow.findChild('mPrefsButton').click();\nsuccess = true;\n",
                                  AppHost::testToken());
    });
    const QString inspect = QStringLiteral(R"JS(
var d = SXMainWindow.findChild('SXPreferencesDialog');
if (d) {
  var pages = ['generalTab', 'filesTab', 'pluginsTab', 'systemTab', 'servicePrefsTab', 'nimbrelTab', 'autoMarkTab'];
  var shown = [];
  for (var i = 0; i < pages.length; ++i) if (d.findChild(pages[i])) shown.push(pages[i]);
  SXMainWindow.findChild('mPrefsButton').click();
  var dialogs = SXMainWindow.findChildren('SXPreferencesDialog').length;
  d.findChild('resolutionFilesLineEdit').text = '71';
  d.findChild('mDropbox').checked = false;
  d.accept();
  var open = d.visible;
  d.findChild('resolutionFilesLineEdit').text = '300';
  d.accept();
  kTestCase = shown.join(',') + '|' + dialogs + '|' + open + '|' + d.visible;
  success = true;
}
)JS");
    QMap<QString, QString> looked;
    // The first script runs the dialog's modal loop; the second is served
    // inside it once the dialog is up.
    for (int attempt = 0; attempt < 100 && looked.value("Success") != "2"; ++attempt) {
        if (attempt) QThread::msleep(100);
        looked = AppHost::runScript("inspect.js", inspect, AppHost::testToken());
    }
    EXPECT_EQ(looked.value("Test Case"),
              "generalTab,filesTab,pluginsTab,systemTab,servicePrefsTab|1|true|false");
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(opened.get().value("Success"), "2");
    const QString log = AppHost::logText();
    EXPECT_TRUE(log.contains("The resolution must be equal to or greater than 72 ppi.")) << log.toStdString();
    // Written to the store on the accepted OK; the file follows when the
    // store syncs on the application's event loop, which a loaded machine
    // can hold back for seconds (5 s was once too little in a fresh root
    // building beside other builds).
    const QString iniPath = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini";
    QStringList hidden;
    for (int attempt = 0; attempt < 300 && hidden != QStringList{"Dropbox"}; ++attempt) {
        if (attempt) QThread::msleep(100);
        hidden = QSettings(iniPath, QSettings::IniFormat).value("SourcesToHide").toStringList();
    }
    EXPECT_EQ(hidden, QStringList{"Dropbox"});
}

// Edit > Preferences... in each language: the dialog's title and its own
// buttons in the application's translation, OK and Cancel in the toolkit's
// (Debian's Qt translations). Before, the dialog was English in all ten
// languages apart from the toolkit's two buttons.
TEST(ScaloraPreferences, TheDialogSpeaksTheStartsLanguage) {
    const struct {
        const char* option;
        const char* texts; // title | Choose... | Reset | OK, Cancel as the button box orders them
    } rows[] = {
        {"--german", "Voreinstellungen|Auswählen...|Zurücksetzen|OK,Abbrechen"},
        {"--spanish", "Preferencias|Elegir...|Restablecer|Aceptar,Cancelar"},
        {"--french", "Préférences|Choisir...|Réinitialiser|OK,Annuler"},
        {"--italian", "Preferenze|Scegli...|Reimposta|OK,Annulla"},
        {"--japanese", "環境設定|選択...|リセット|OK,キャンセル"},
        {"--korean", "환경 설정|선택...|재설정|확인,취소"},
        {"--dutch", "Voorkeuren|Kiezen...|Herstellen|OK,Annuleren"},
        {"--portuguese", "Preferências|Escolher...|Redefinir|OK,Cancelar"},
        {"--russian", "Параметры|Выбрать...|Сбросить|OK,Отмена"},
        {"--chinese", "首选项|选择...|重置|确定,取消"},
    };
    const QString inspect = QStringLiteral(R"JS(
var d = SXMainWindow.findChild('SXPreferencesDialog');
if (d && d.visible) {
  var buttons = [];
  var all = d.findChild('mButtonBox').findChildren('');
  for (var i = 0; i < all.length; ++i)
    if (String(all[i]).indexOf('QPushButton') === 0 && all[i].visible) buttons.push(all[i].text.replace('&', ''));
  kTestCase = [d.windowTitle, d.findChild('mChooseDefaultBrowseLocationButton').text,
               d.findChild('mResetDefaultBrowseLocationButton').text, buttons.join(',')].join('|');
  d.reject();
  success = true;
}
)JS");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        apptest::freshProfile();
        AppHost app({QString::fromLatin1(row.option)});
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        auto opened = std::async(std::launch::async, [] {
            return AppHost::runScript("open.js",
                                      "SXMainWindow.findChild('mPrefsButton').click();\nsuccess = true;\n",
                                      AppHost::testToken());
        });
        QMap<QString, QString> looked;
        for (int attempt = 0; attempt < 100 && looked.value("Success") != "2"; ++attempt) {
            if (attempt) QThread::msleep(100);
            looked = AppHost::runScript("inspect.js", inspect, AppHost::testToken());
        }
        EXPECT_EQ(looked.value("Test Case").toStdString(), row.texts);
        ASSERT_EQ(opened.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        apptest::quit(app);
    }
    // The next test meets an English new user.
    apptest::freshProfile();
}
