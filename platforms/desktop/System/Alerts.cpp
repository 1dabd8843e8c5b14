/*
 * Puts a question to the player and reports the chosen button. show() gets the button from
 * ask_internal, which tries a scripted answer, then falls back on cancel if nobody can be asked,
 * and otherwise opens SDL's box. The answer is recorded and logged before the callback is posted.
 */
#include "Alerts.h"

#include "Platform/MainQueue.h"
#include "Utilities/Logger.h"

#include <SDL2/SDL.h>

#include <algorithm>

using Quendal::Logger;

namespace Tovik {

Alerts& Alerts::shared() {
    static Alerts alerts;
    return alerts;
}

Alerts::Alerts(MainQueue* mainQueue) : mMainQueue(mainQueue != nullptr ? *mainQueue : MainQueue::shared()) {}

int Alerts::ask_internal(const Alert& alert) {
    const int count = int(alert.buttons.size());
    // With two buttons a cancelButton of 5 becomes 1; with no buttons the answer is -1.
    const int cancel = count == 0 ? -1 : std::clamp(alert.cancelButton, 0, count - 1);
    const int scripted = mNextAnswer;
    // Used up even when out of range, so it cannot answer a later alert.
    mNextAnswer = -1;
    if (scripted >= 0 && scripted < count) return scripted;
    if (mWindow == nullptr || count == 0) return cancel;
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (int i = 0; i < count; ++i) {
        Uint32 flags = i == cancel ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0;
        // The last button answers Return; a lone button gets both key flags.
        if (i == count - 1) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        buttons.push_back({flags, i, alert.buttons[size_t(i)].c_str()});
    }
    const SDL_MessageBoxData data = {SDL_MESSAGEBOX_INFORMATION, mWindow, alert.title.c_str(), alert.message.c_str(),
                                     count, buttons.data(), nullptr};
    int pressed = cancel;
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0 || pressed >= count) {
        Logger::printf("Shell", Logger::SEV_WARN, "alert \"%s\" not answered: %s\n", alert.title.c_str(), SDL_GetError());
        pressed = cancel;
    }
    return pressed;
}

void Alerts::show(const Alert& alert, Answer answer) {
    const int button = ask_internal(alert);
    mRecorded.push_back(Record{alert, button});
    Logger::printf("Shell", Logger::SEV_INFO, "alert \"%s\" answered with button %d\n", alert.title.c_str(), button);
    mMainQueue.post([answer, button] {
        if (answer) answer(button);
    });
}

}  // namespace Tovik
