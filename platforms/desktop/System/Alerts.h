#pragma once

#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

namespace Tovik {

class MainQueue;

// The shell's alert boxes: a title, a message and buttons, the player's
// answer (a button index) handed back on the main queue, never inside show().
// In a window the box is SDL's own message box, modal over the game; headless
// there is nobody to ask, so the answer is the alert's cancel button, or the
// one the play script chose with "alert-answer N" for the next alert. Every
// alert is recorded with its answer, so a test or a run's log can tell what
// the player was asked.
class Alerts {
public:
    struct Alert {
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
        int cancelButton = 0;
    };
    struct Record {
        Alert alert;
        int answer = -1;
    };
    typedef std::function<void(int button)> Answer;

    static Alerts& shared();

    // mainQueue null: the shared one.
    explicit Alerts(MainQueue* mainQueue = nullptr);

    // Null: headless.
    void setWindow(SDL_Window* window) { mWindow = window; }
    // The next alert's answer; out of the alert's range, its cancel button is taken.
    void setNextAnswer(int button) { mNextAnswer = button; }
    void show(const Alert& alert, Answer answer);

    const std::vector<Record>& recorded() const { return mRecorded; }
    void clearRecorded() { mRecorded.clear(); }

private:
    int ask_internal(const Alert& alert);

    MainQueue& mMainQueue;
    SDL_Window* mWindow = nullptr;
    int mNextAnswer = -1;
    std::vector<Record> mRecorded;
};

}  // namespace Tovik
