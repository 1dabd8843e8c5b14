#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Tovik {

// System alerts: a title, a message, a cancel button (index 0) and other
// buttons (1, 2, ...). The desktop has no modal system alert that a headless
// run could answer, so an alert is kept as the one showing until something
// answers it (a test, a tool) and its dismissal callback then hears the
// button's index. A new alert replaces one still showing, which is dismissed
// as cancelled. Main thread only.
class Alerts {
public:
    struct Alert {
        std::string title;
        std::string message;
        std::string cancelButton;
        std::vector<std::string> otherButtons;
        std::function<void(int buttonIndex)> willDismiss;
    };

    static Alerts& shared();

    void show(Alert alert);
    bool isShowing() const { return mShowing; }
    // The alert showing; meaningful only while isShowing().
    const Alert& current() const { return mCurrent; }
    int shownCount() const { return mShownCount; }
    // False when nothing shows or the index names no button.
    bool answer(int buttonIndex);
    // Forgets the alert without answering it (tests).
    void reset();

private:
    Alert mCurrent;
    bool mShowing = false;
    int mShownCount = 0;
};

}  // namespace Tovik
