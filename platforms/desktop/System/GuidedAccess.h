#pragma once

namespace Tovik {

// The single-application mode a parent or a shop can lock the device in. The
// desktop has none of its own: it starts from the settings ("guidedAccess" in
// shell.json), and a key or a play script switches it. Every change is posted
// on the default notification centre under kStatusDidChangeNotification,
// synchronously on the main thread, as the system posts it.
class GuidedAccess {
public:
    static constexpr const char* kStatusDidChangeNotification = "UIAccessibilityGuidedAccessStatusDidChangeNotification";

    static GuidedAccess& shared();

    bool isEnabled() const { return mEnabled; }
    // Posts only when the state changes.
    void setEnabled(bool enabled);
    void toggle() { setEnabled(!mEnabled); }

private:
    bool mEnabled = false;
};

}  // namespace Tovik
