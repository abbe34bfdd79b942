// The translation files against their sources and the table: a text that
// would stay English in every language fails here rather than in a user's
// window.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <utility>

namespace {

// Runs a script of the source tree; its exit code and what it said.
std::pair<int, QString> runScript(const QString& script, const QStringList& arguments) {
    const QString root = qEnvironmentVariable("SCALORA_SOURCE_DIR");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("python3"), QStringList{root + "/scripts/" + script} + arguments);
    if (!process.waitForFinished(180000)) return {-1, QStringLiteral("did not finish")};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

} // namespace

// The files hold every row of the table in every language, no text counts
// with "(s)" or puts a new count in with %1, every text with a count has its
// English forms, and no language lacks a text German has.
TEST(Translations, TheFilesHoldTheTableAndItsRules) {
    const auto [code, said] = runScript(QStringLiteral("apply-translations"), {QStringLiteral("--check")});
    EXPECT_EQ(code, 0) << said.toStdString();
}

// Every text a file gives to a translation helper of its own is in that
// helper's context (before, the browse right-click menu's and the layer
// strip's texts were in no translation file at all).
TEST(Translations, EveryTextGivenToAHelperIsExtracted) {
    const QString file =
        qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/source/app/Localization/Stratix_de.ts";
    const auto [code, said] =
        runScript(QStringLiteral("translation-helpers"), {QStringLiteral("--check"), file});
    EXPECT_EQ(code, 0) << said.toStdString();
}
