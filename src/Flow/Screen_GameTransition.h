#pragma once

#include "Flow/ZQScreen.h"
#include "Graphics/GUI/Widget.h"
#include "Messaging/MessageReceiver.h"

namespace Tovik {

// The loading screen between storylines (built for 534). It covers the
// screen with the storyline's layout for two frames, then announces itself
// (MID_GameTransitionKept) and, when pushed with "UnloadCharacters" 1, frees
// what the old storyline held so the next one loads into that memory: the
// hero's actor (1000), the voice line, the whole sound system and six
// texture atlases, then says so (MID_GameTransitionUnloaded). Afterwards it
// stays on the stack drawing nothing until the next screen change; it never
// navigates on by itself.
//
// It reports screen id 530, not 534: a search for 534 never finds it.
//
// Frames are counted only while no screen transition runs, so the two
// frames of layout are the first two after the cover has lifted.
class Screen_GameTransition : public ZQScreen, public Quendal::MessageReceiver {
public:
    static constexpr const char* kLayout = "/Tovik/Data/SN_GameTransition.xml";
    static constexpr const char* kLayoutZorb = "/Tovik/Data/SN_GameTransition_zorb.xml";
    // The screen id it reports.
    static const unsigned kReportedId = 530;
    // The counted frame on which it announces and unloads (the third).
    static const int kAnnounceFrame = 2;
    // The atlases of the storyline being left.
    static const char* const kUnloadedAtlases[6];

    Screen_GameTransition();
    ~Screen_GameTransition() override;

    void enter() override;
    void exit() override;
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    bool messageRx(const Quendal::Message& message) override;

    void _finishedLoadingWidgets(void* result);
    void _unload();

    // Set while the unload runs.
    bool mUnloading = false;
    bool mUnloadCharacters = false;
    int mFrameCounter = 0;
};

}  // namespace Tovik
