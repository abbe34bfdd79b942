// The edit module bases' tests need a widget application (the shared
// progress, the option bars and the panes column are widgets).
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "sxhostconfig.h"

namespace {

// The edit module is the full suite's: every test starts under the suite's
// host configuration, whatever product an earlier test loaded (a test that
// needs another product loads it itself). Without this the palette's tests
// passed or failed by the order in which the linker placed the files.
class SuiteConfigPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        if (SXHostConfig::sharedInstance()->loadFromText("<------,01,03,00,------>") != 0) {
            std::fputs("The suite's host configuration does not load\n", stderr);
            std::abort();
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SuiteConfigPerTest);
    return RUN_ALL_TESTS();
}
