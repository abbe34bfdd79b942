// The browse library's tests run with a GUI application on the offscreen
// platform: menus and the shared progress are widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

namespace {

// Tests of many classes share this program: each test starts with no window
// an earlier one left open (an error box shown without a parent, a dialog
// its test never answered), as it would in a program of its own.
class CloseLeftWindows : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CloseLeftWindows);
    return RUN_ALL_TESTS();
}
