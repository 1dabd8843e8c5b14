#pragma once

namespace Tovik {

// The in-game notification layer (notices, subtitles). So far only the font
// refresh the language switch asks of it.
class NotificationSingleton {
public:
    static NotificationSingleton& getInstance();

    // Reloads the fonts of every notification kind; nothing to reload yet.
    void reloadFont();

private:
    NotificationSingleton() = default;
};

}  // namespace Tovik
