#pragma once

namespace Tovik {

// What the main menu's boot does for notices, subtitles and voice lines, in
// its order: the notification layer hooked into the screen manager (post
// update, post draw, touch first responder) and the achievement manager's
// notice hook; the subtitle hook on the sound manager; every old kind cleared
// and the "standard" and "hd_assets" kinds registered with their layouts and
// entrance curves; the voice controller on "VoiceInfo" with the boot's event
// thresholds. Safe to call again: it replaces what an earlier call set.
void setUpNotificationsAndVoice();

// Only its last part: the voice controller on "VoiceInfo" with the boot's
// event thresholds. The boot's last step runs it on each of its calls; the
// notices and their hooks stay as the earlier step set them.
void setUpVoice();

}  // namespace Tovik
