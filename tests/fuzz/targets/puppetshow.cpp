// Story show scripts: the input is played as a show script, updated until it
// has loaded or failed (the hold its screen keeps on the incoming transition
// depends on that ending), then started, played for a few seconds of show
// time with every cue window it reaches, and drawn.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Flow/ParallaxPuppetShow.h"
#include "Graphics/ScreenCoord.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(puppetshow) {
    if (!Fuzz::setUpGL()) return 0;
    ScreenCoord::sScreenSize = Vector2(320, 480);
    const std::string path = Fuzz::putFile("fuzz.puppetshow", data, size);
    Tovik::ParallaxPuppetShow show;
    show.init(path);
    // Every root child takes one update; a script has far fewer than this.
    for (int i = 0; i < 4096 && !show.mLoaded && !show.mFailed; ++i) show.update(0.0f);
    if (!show.mLoaded) return 0;
    show.start();
    for (int frame = 0; frame < 40; ++frame) {
        show.update(0.25f);
        if (frame % 10 == 0) show.draw();
    }
    return 0;
}
