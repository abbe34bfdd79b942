// The module host interface: every other name a module uses reaches the one
// operation of its meaning, and a host that does not provide an operation
// answers 1025, null or false instead of success.

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

#include "vx/imaging/VXImagingTypes.h"
#include "vx/moduleframework/KMFHost.h"

namespace {

// A host that records which canonical operations were reached.
class RecordingHost : public KMFHost {
public:
    // The override answers null, as do the other pointer operations here; the table below compares
    // only what was recorded, so nothing may use the returned pointer.
    QWidget* mainWindow() override {
        calls << "mainWindow";
        return nullptr;
    }
    void updateWindowTitle() override { calls << "updateWindowTitle"; }
    // The index goes into the entry so that two aliases of the same operation can be told apart:
    // browserWidget() must give "viewForViewIndex:0" and centralView() "viewForViewIndex:1".
    QWidget* viewForViewIndex(KMFViewIndex index) override {
        calls << QStringLiteral("viewForViewIndex:%1").arg(index);
        return nullptr;
    }
    VXCoreViewController* viewController() override {
        calls << "viewController";
        return nullptr;
    }
    void selectLeftTab(const QString& name) override { calls << "selectLeftTab:" + name; }
    bool ensureLeftTabSelected(const QString& name) override {
        calls << "ensureLeftTabSelected:" + name;
        return true;
    }
    // QString::arg() takes the bool as an integer, so true is recorded as "1" and false as "0";
    // the expected strings rely on that.
    void setSecondaryWindowVisible(bool on) override {
        calls << QStringLiteral("setSecondaryWindowVisible:%1").arg(on);
    }
    bool isSecondaryWindowVisible() override {
        calls << "isSecondaryWindowVisible";
        return true;
    }
    // Both numbers are recorded in parameter order, so addModuleButton(nullptr, 2, 0) must give
    // "insertToolWellButton:2:0"; an alias that swapped them would give ":0:2". The button pointer
    // is not recorded.
    void insertToolWellButton(TessolToolButton*, int well, int position) override {
        calls << QStringLiteral("insertToolWellButton:%1:%2").arg(well).arg(position);
    }
    bool toolButtonLabelsVisible() override {
        calls << "toolButtonLabelsVisible";
        return false;
    }
    void setPreviewEnabled(bool on) override { calls << QStringLiteral("setPreviewEnabled:%1").arg(on); }
    bool isPreviewEnabled() override {
        calls << "isPreviewEnabled";
        return true;
    }
    void setMaskOverlayVisible(bool on) override {
        calls << QStringLiteral("setMaskOverlayVisible:%1").arg(on);
    }
    void setClippingMaskVisible(bool on) override {
        calls << QStringLiteral("setClippingMaskVisible:%1").arg(on);
    }
    void toggleSoftProof() override { calls << "toggleSoftProof"; }
    void trackFeature(const QString& f) override { calls << "trackFeature:" + f; }
    // Ends nothing and hands back no document; the recorded mode shows that endSession(2) and
    // endModule(1) pass their argument on unchanged.
    KMFDoc* endEditSession(int mode) override {
        calls << QStringLiteral("endEditSession:%1").arg(mode);
        return nullptr;
    }
    IVXPreferences* settingsWrapper() override {
        calls << "settingsWrapper";
        return nullptr;
    }
    void setProcessingState(int state) override {
        calls << QStringLiteral("setProcessingState:%1").arg(state);
    }
    int addEnvironmentPage(const QString& name, QWidget*) override {
        calls << "addEnvironmentPage:" + name;
        return 0;
    }
    // Entries stand in call order. Rows are compared with the whole list, so an alias that reaches
    // no operation, or a second recorded one, fails as well as one that reaches the wrong one.
    QStringList calls;
};

} // namespace

// RecordingHost overrides none of the aliases called here, so each call runs the inherited alias
// and comes back to the recorder by virtual dispatch. A new alias needs a row here, and a new
// target operation also needs a recording override above.
TEST(KMFHost, AliasesReachTheOperationOfTheirMeaning) {
    RecordingHost host;
    struct Row {
        // A void signature drops the result, which lets aliases returning pointers, bools, ints or
        // nothing share one table. The lambdas hold the host by reference, so it has to be
        // declared before the rows.
        std::function<void()> call;
        const char* reached;
    } rows[] = {
        {[&] { host.mainWidget(); }, "mainWindow"},
        {[&] { host.mainWindowWidget(); }, "mainWindow"},
        {[&] { host.refreshTitle(); }, "updateWindowTitle"},
        {[&] { host.browserWidget(); }, "viewForViewIndex:0"},
        {[&] { host.centralView(); }, "viewForViewIndex:1"},
        {[&] { host.mainViewController(); }, "viewController"},
        {[&] { host.coreViewController(); }, "viewController"},
        {[&] { host.selectTab("Browse"); }, "selectLeftTab:Browse"},
        {[&] { host.showTab("Presets"); }, "ensureLeftTabSelected:Presets"},
        {[&] { host.showSecondaryDisplay(true); }, "setSecondaryWindowVisible:1"},
        {[&] { host.setDualModeShown(false); }, "setSecondaryWindowVisible:0"},
        {[&] { host.isDualModeShown(); }, "isSecondaryWindowVisible"},
        {[&] { host.isSecondaryWindowShown(); }, "isSecondaryWindowVisible"},
        {[&] { host.addModuleButton(nullptr, 2, 0); }, "insertToolWellButton:2:0"},
        {[&] { host.bumperLabelsShown(); }, "toolButtonLabelsVisible"},
        {[&] { host.toolWellButtonLabelsVisible(); }, "toolButtonLabelsVisible"},
        {[&] { host.setPreviewOn(false); }, "setPreviewEnabled:0"},
        {[&] { host.setPreviewMode(true); }, "setPreviewEnabled:1"},
        {[&] { host.isPreviewShown(); }, "isPreviewEnabled"},
        {[&] { host.setMaskPreviewMode(true); }, "setMaskOverlayVisible:1"},
        {[&] { host.setClippingView(true); }, "setClippingMaskVisible:1"},
        {[&] { host.toggleSoftProofing(); }, "toggleSoftProof"},
        {[&] { host.trackEvent("a"); }, "trackFeature:a"},
        {[&] { host.trackModule("m"); }, "trackFeature:m"},
        {[&] { host.trackAnalyticsEvent("e"); }, "trackFeature:e"},
        {[&] { host.endSession(2); }, "endEditSession:2"},
        {[&] { host.endModule(1); }, "endEditSession:1"},
        {[&] { host.preferences(); }, "settingsWrapper"},
        {[&] { host.settingsObject(); }, "settingsWrapper"},
        {[&] { host.setModuleMode(3); }, "setProcessingState:3"},
        {[&] { host.addModuleView("Env", nullptr); }, "addEnvironmentPage:Env"},
    };
    for (const Row& r : rows) {
        // The host is shared by all rows. Without clearing, the second row would see "mainWindow"
        // twice and fail although its alias is right.
        host.calls.clear();
        r.call();
        EXPECT_EQ(host.calls, QStringList{r.reached});
    }
}

// Uses the base class itself, so it fixes the answers a host inherits for operations it does not
// override. Changing one of these defaults changes what modules see from such hosts.
TEST(KMFHost, OperationsAHostDoesNotProvideAnswerNeutrallyNotSuccess) {
    KMFHost host; // provides nothing
    EXPECT_EQ(host.mainWindow(), nullptr);
    EXPECT_EQ(host.connectDisplayModeButton(), kVXErrNotSupported);
    EXPECT_EQ(host.showPreferences(-1), kVXErrNotSupported);
    EXPECT_EQ(host.showLogFile(), kVXErrNotSupported);
    EXPECT_EQ(host.addEnvironmentPage("Env", nullptr), kVXErrNotSupported);
    // The refusal is -1 here, not kVXErrNotSupported, so a caller has to test for the value that
    // belongs to the operation.
    EXPECT_EQ(host.addControlsWidget(nullptr), -1);
    EXPECT_EQ(host.backupData(), kVXErrNotSupported);
    EXPECT_EQ(host.restoreData(), kVXErrNotSupported);
    EXPECT_EQ(host.saveDocument(nullptr, false), kVXErrNotSupported);
    EXPECT_EQ(host.saveTargetDocumentWithPreset(nullptr), kVXErrNotSupported);
    EXPECT_EQ(host.exportPhotos({}, true, true), kVXErrNotSupported);
    // A marker that is not null and is never dereferenced. It makes the null check after the call
    // meaningful: createDocument() has to clear the output itself even though it refuses.
    KMFDoc* doc = reinterpret_cast<KMFDoc*>(0x1);
    const VXRect bounds{0, 0, 16, 16};
    EXPECT_EQ(host.createDocument(bounds, 0, nullptr, 8, 3, 1, 72, 72, &doc), kVXErrNotSupported);
    EXPECT_EQ(doc, nullptr);
    EXPECT_FALSE(host.setDisplayMode(kVXPreviewDisplayModeSplitH, true));
    // The refused split mode above must leave no trace: the mode still reads as single.
    EXPECT_EQ(host.displayMode(), kVXPreviewDisplayModeSingle);
    EXPECT_FALSE(host.isAnalyticsEnabled());
    EXPECT_FALSE(host.ensureLeftTabSelected("Browse"));
    EXPECT_TRUE(host.selectedLeftTabName().isEmpty());
    EXPECT_EQ(host.lastEditFolder(), nullptr);
    EXPECT_EQ(host.targetDocument(), nullptr);
    // A count answers 0 rather than an error code, which a caller would take for a number of
    // documents.
    EXPECT_EQ(host.documentCount(), 0);
    // The preset colours need no host.
    EXPECT_EQ(host.blackColor(), QColor(0, 0, 0));
    EXPECT_EQ(host.lightGrayColor(), QColor(128, 128, 128));
    EXPECT_EQ(host.darkGrayBackgroundColor(), QColor(20, 20, 20));
    EXPECT_EQ(host.whiteColor(), QColor(255, 255, 255));
    // Calling again (the log says it once) answers the same.
    EXPECT_EQ(host.showPreferences(5), kVXErrNotSupported);
}
