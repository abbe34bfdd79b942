// Every test program runs under tests/isolate (ctest starts it so), which
// gives it a HOME, XDG folders and a temporary folder of its own. Started
// directly, its tests read empty folder variables: they wrote their files
// at the file system's root ("/photos", "/Trash", "/Varnel"), which the
// application's start-up then catalogued in other tests' runs, and an
// application they started kept its records in the user's own profile,
// where the test never looked. Such a run stops before its first test and
// says how to start it.

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ScaloraIsolationCheck : public ::testing::Environment {
public:
    void SetUp() override {
        const char* tmp = std::getenv("SCALORA_TEST_TMP");
        if (tmp == nullptr || *tmp == '\0')
            GTEST_FAIL() << "This test program runs under tests/isolate, which gives it folders of its own: "
                            "tests/isolate <program> [--gtest_filter=...], or ctest.";
    }
};

[[maybe_unused]] ::testing::Environment* const scaloraIsolationCheck =
    ::testing::AddGlobalTestEnvironment(new ScaloraIsolationCheck);

} // namespace
