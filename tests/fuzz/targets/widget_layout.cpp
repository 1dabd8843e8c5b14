// Screen layouts: the input is built into a widget manager as a screen's
// layout (following any base layout it names), then its widgets are touched,
// updated and drawn once.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(widget_layout) {
    if (!Fuzz::setUpGL()) return 0;
    static bool fontAdded = false;
    if (!fontAdded) {
        FontManager::getInstancePtr()->mTexturePath = "/Fonts/";
        FontManager::getInstancePtr()->addFont("normal", "/Fonts/blocks.fnt");
        ScreenCoord::sScreenSize = Vector2(320, 480);
        ScreenCoord::sRealScreenConvert = Vector2(6.3f, 6.3f);
        fontAdded = true;
    }
    const std::string path = Fuzz::putFile("layout.xml", data, size);
    WidgetManager manager(nullptr, ScreenCoord::sScreenSize);
    WidgetHelper::loadWidgetsXML(path, &manager, SharedPtr<Callback>());
    manager.touchDown(1, Vector2(160, 240));
    manager.update(1.0f / 60);
    manager.touchUp(1, Vector2(160, 240));
    manager.update(1.0f / 60);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    manager.drawAll(batch);
    batch.flush();
    return 0;
}
