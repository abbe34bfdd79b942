#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <QTranslator>

#include <cstdio>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // English texts with a count take their singular from the application's
    // English plural forms, as a start in English loads them ("1 Photo").
    QTranslator plurals;
    if (plurals.load(QStringLiteral(SCALORA_ENGLISH_PLURALS)))
        QCoreApplication::installTranslator(&plurals);
    else
        std::fprintf(stderr, "tests: the English plural forms %s are missing\n", SCALORA_ENGLISH_PLURALS);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
