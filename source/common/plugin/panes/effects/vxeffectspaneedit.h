#pragma once
// Private: the direct edit of the effect panes whose controls write into a
// parameter the binding table cannot name (one cell of the channel mixer's
// matrix, one range of the colour balance, a tint colour, a blur centre):
// the first movement takes the bundle's settings from before and begins
// the live update, each movement re-renders, the end of the gesture pushes
// one command pushed as already applied; a cancelled gesture puts the
// settings from before back and records nothing. A command still open when
// the edit goes is deleted, never pushed.

#include <QString>
#include <cstdint>
#include <functional>

class VXCoreStackCmdBundleChange;
class QByteArray;
class QComboBox;
class TessolLabel;
class VXCoreStackPane;
struct VXCoreStackPaneBindInfo;

class VXEffectsPaneEdit {
public:
    explicit VXEffectsPaneEdit(VXCoreStackPane* pane) : mPane(pane) {}
    ~VXEffectsPaneEdit();
    VXEffectsPaneEdit(const VXEffectsPaneEdit&) = delete;
    VXEffectsPaneEdit& operator=(const VXEffectsPaneEdit&) = delete;

    bool isOpen() const { return mCmd != nullptr; }
    // Opens the gesture (once) with the settings the bundle holds now.
    void begin();
    // Re-renders the movement just written (opening the gesture first).
    void live();
    // Ends the gesture: one entry "<name> <value>" (a `name` alone when the
    // value is empty); nothing when no gesture was open and `openIfNeeded`
    // is false. True when an entry was pushed.
    bool commit(const QString& name, const QString& value, bool openIfNeeded = true);
    // Ends the gesture without an entry, the settings from before restored.
    void cancel();

    // A label's gestures on a value the pane writes itself: a hold shows
    // the default (`write` puts it into the bundle) until released and
    // records nothing; a double-click writes it as one entry `text()`
    // names. The pane's updateFromBundle shows the result. Does nothing
    // while `enabled()` answers false.
    void bindResetLabel(TessolLabel* label, std::function<bool()> enabled, std::function<void()> write,
                        std::function<QString()> text);

private:
    VXCoreStackPane* mPane = nullptr;
    VXCoreStackCmdBundleChange* mCmd = nullptr;
};

namespace vxeffectspane {

// The set-up of a pane whose controls the binding table binds: the base
// set-up, the table, the first refresh; the first failing code (logged
// unless it is a cancel).
int32_t setUpBound(VXCoreStackPane* pane, const VXCoreStackPaneBindInfo& info, const QByteArray& table);

// The glow's eight blend modes as a combo lists them.
void addGlowModes(QComboBox* combo);

} // namespace vxeffectspane
