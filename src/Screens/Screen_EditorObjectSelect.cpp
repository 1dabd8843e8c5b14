/*
 * Shows the object definitions of the level editor as live previews on a page that scrolls, and
 * hands a tapped one to the editor. Entering sets the camera and the page limits and then asks for
 * the file list. The answer, taken in messageRx, fills mPreviews, places the previews in rows and
 * lowers the page's end to fit them. From then on canvas drags set a scroll velocity that update
 * spends on the camera, draw shows what the camera sees, and a tap is turned into world
 * coordinates and tested against the preview boxes. The map owns the previews, and mClosing keeps
 * the screen from being popped twice.
 */
#include "Screens/Screen_EditorObjectSelect.h"

#include "Data/GameMessages.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/InteractiveObject.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Screen_Editor.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>

namespace Tovik {

using Quendal::AABB;
using Quendal::Color;
using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::Sprite;
using Quendal::Vector2;

namespace {

// The shipped definitions that draw nothing by themselves: the soft bodies
// draw their skin as a mesh (the sprite in the file is hidden), the pipes
// draw their path, the algae area covers the terrain. In the palette each
// shows a sprite or texture of the bundle, sized in object units.
const Screen_EditorObjectSelect::EditorSprite kEditorSprites[] = {
    {.file = "/Tovik/Objects/waterballoon.hs", .spriteName = "balloon",
     .spriteFile = "/Tovik/Objects/balloon_skin.sprite", .texture = nullptr, .size = Vector2(2, 2),
     .balloonScale = false, .blue = false},
    {.file = "/Tovik/Objects/temperatureball.hs", .spriteName = "balloon",
     .spriteFile = "/Tovik/Objects/ball_cold.sprite", .texture = nullptr, .size = Vector2(3, 3),
     .balloonScale = false, .blue = false},
    {.file = "/Tovik/Objects/temperatureball_hot.hs", .spriteName = "balloon",
     .spriteFile = "/Tovik/Objects/ball_hot.sprite", .texture = nullptr, .size = Vector2(3, 3),
     .balloonScale = false, .blue = false},
    {.file = "/Tovik/Objects/floater.hs", .spriteName = "balloon", .spriteFile = "/Tovik/Objects/floater_skin.sprite",
     .texture = nullptr, .size = Vector2(3, 3), .balloonScale = false, .blue = false},
    {.file = "/Tovik/Objects/pipe.hs", .spriteName = "editor_img", .spriteFile = nullptr,
     .texture = "/Tovik/Textures/pipes_texture.png", .size = Vector2(2, 1.8f), .balloonScale = false, .blue = false},
    {.file = "/Tovik/Objects/pipe_smooth.hs", .spriteName = "editor_img", .spriteFile = nullptr,
     .texture = "/Tovik/Textures/pipe_tube.png", .size = Vector2(2, 1.8f), .balloonScale = false, .blue = false},
    {.file = "/Tovik/Objects/algae_hider.hs", .spriteName = "editor_img", .spriteFile = nullptr,
     .texture = "/Tovik/Textures/world_algae_dot_1.png", .size = Vector2(4, 3), .balloonScale = false,
     .blue = false},
};

}  // namespace

// Returns offsets rather than positions, one per box and in the same order, so callers can match
// them by index. With top 48, rowTop starts at 44: a box 6 high puts the base at 34 and stands
// from 34 to 40. One 2 high then shares that base, and one 10 high lowers it to 30, while the
// first two stay at 34.
std::vector<Vector2> Screen_EditorObjectSelect::layoutRows(const std::vector<AABB>& boxes, float left, float right,
                                                          float top) {
    std::vector<Vector2> out;
    out.reserve(boxes.size());
    float x = left + kMargin;
    float rowTop = top - kMargin;
    float base = top - kMargin;
    for (const AABB& box : boxes) {
        const float w = box.Max.X - box.Min.X;
        const float h = box.Max.Y - box.Min.Y;
        // A box may end exactly on the right margin. With edges at -32 and 32 a row runs from -28
        // to 28, so a box 56 wide still fits. A wider one wraps even when it is first in its row,
        // and then reaches past the margin.
        if (x + w > right - kMargin) {
            base -= kMargin;
            x = left + kMargin;
            rowTop = base;
        }
        // The base only ever goes down, and only when this box is taller than the room the row has
        // so far. It is settled before the offset is taken, so the box that lowers it already
        // stands on the new line.
        if (h + kMargin > rowTop - base) base = rowTop - h - kMargin;
        // Subtracting the box's own minimum makes the lower left corner land on (x, base),
        // wherever the box lies around its object's origin.
        out.push_back(Vector2(x - box.Min.X, base - box.Min.Y));
        x += w + kMargin;
    }
    return out;
}

Screen_EditorObjectSelect::Screen_EditorObjectSelect()
    : ZQScreen(ST_EditorObjectSelect), Quendal::MessageReceiver(Quendal::MC_GENERAL) {
    mWidgetMgr->mMultiTouch = true;
}

Screen_EditorObjectSelect::~Screen_EditorObjectSelect() {
    // Previews still in the map are deleted here, which covers a screen destroyed without exit.
    // After exit the map is empty and this does nothing.
    for (auto& entry : mPreviews) delete entry.second;
}

void Screen_EditorObjectSelect::loadPropertyList(const PropertyList&) {}

void Screen_EditorObjectSelect::enter() {
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    mCameraPos = Vector2(0.0f, 0.0f);
    // The width is fixed in world units and the height follows the screen's shape: a 640 by 960
    // screen gives a view of 64 by 96.
    mCameraSize = Vector2(kViewWidth, kViewWidth * screen.Y / screen.X);
    mPageTop = mCameraPos.Y + mCameraSize.Y / 2.0f;
    // The page starts with no height, which pins the camera at its start until previews push the
    // bottom down.
    mPageBottom = mPageTop;
    Quendal::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr, Quendal::SharedPtr<Quendal::Callback>());
    Quendal::Message request(Quendal::MC_GENERAL, MID_RequestDevFileList);
    request.mProperties.setValueForKey("extension", "hs");
    request.mProperties.setValueForKey("dir", "/Content/Tovik/Objects");
    // Sent last, because the handler of the answer lays out from the camera and page values set
    // above.
    Quendal::BroadcastManager::getInstancePtr()->messageTx(request);
}

void Screen_EditorObjectSelect::exit() {
    for (auto& entry : mPreviews) delete entry.second;
    // The pointers must leave the map once deleted, or the destructor would delete them again.
    mPreviews.clear();
}

bool Screen_EditorObjectSelect::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx("Screen_EditorObjectSelect", message);
    if (message.mID != MID_NotifyDevFileList) return false;
    _buildPreviews(message.mProperties);
    return true;
}

std::vector<Screen_EditorObjectSelect::EditorSprite> Screen_EditorObjectSelect::editorSprites() {
    return std::vector<EditorSprite>(std::begin(kEditorSprites), std::end(kEditorSprites));
}

// Looks the path up by exact match in kEditorSprites. An object whose path is not listed is left
// as it is.
void Screen_EditorObjectSelect::_addEditorSprite(InteractiveObject* object, const std::string& path) {
    for (const EditorSprite& entry : kEditorSprites) {
        if (path != entry.file) continue;
        if (entry.balloonScale) {
            object->setLocalScale(Vector2(3.0f, 3.0f));
            object->_updateGlobalShape(true);
        }
        Sprite* sprite = nullptr;
        if (entry.spriteFile != nullptr) {
            sprite = new Sprite(entry.spriteName, Vector2(0, 0), 0.0f, Vector2(1, 1), 0);
            sprite->loadFromXML(entry.spriteFile, Quendal::SharedPtr<Quendal::Callback>());
        } else {
            sprite = new Sprite(entry.spriteName, Quendal::TextureManager::getManager()->getTexture(entry.texture),
                                Vector2(0, 0), Vector2(1, 1), 0.0f, "IDLE", 0);
        }
        // The table gives the size wanted in the palette, so the scale is that size over the
        // sprite's own: a sprite 4 by 4 with a wanted size of 2 by 2 gets 0.5 on both axes.
        const Vector2 size = sprite->getCurrentSize();
        // A sprite whose file is missing has no size: it keeps scale (1, 1)
        // rather than dividing by zero, and the object still has no box.
        const Vector2 scale(size.X != 0.0f ? entry.size.X / size.X : 1.0f,
                            size.Y != 0.0f ? entry.size.Y / size.Y : 1.0f);
        if (entry.blue) sprite->mColor = Color(0, 0, 255, 255);
        object->addSprite(sprite, Vector2(0, 0), 0.0f, scale, true, InteractiveObject::DL_BACK);
        // Recomputed so that the bounding box takes in the new sprite, since the caller rejects an
        // object without a valid box.
        object->_updateGlobalShape(true);
        return;
    }
}

// The caller owns the object returned. On both null paths it has already been deleted here.
InteractiveObject* Screen_EditorObjectSelect::_makePreview(const std::string& path) {
    auto* object = new InteractiveObject(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false);
    PropertyList properties;
    properties.setValueForKey("IgnoreVacuum", 1);
    object->init(path, properties, Quendal::SharedPtr<Quendal::Callback>());
    if (object->mIgnoreInEditorObjectSelect) {
        delete object;
        return nullptr;
    }
    // Has to come before the box check: a definition that draws nothing by itself gets its box
    // from this sprite.
    _addEditorSprite(object, path);
    object->_updateGlobalShape(true);
    if (!object->mBoundingBox.Valid) {
        Logger::printf("SVK", Logger::SEV_ERROR, "invalid AABB!\n");
        delete object;
        return nullptr;
    }
    return object;
}

// Reads a list holding "count" and the names under the keys "0" to count - 1. A missing or
// non-positive count leaves the page empty, and a missing entry is logged and skipped.
void Screen_EditorObjectSelect::_buildPreviews(const PropertyList& list) {
    const Quendal::Property* countValue = list.getValueForKey("count");
    const int count = countValue != nullptr ? countValue->asInt() : 0;
    if (count <= 0) return;
    const float left = mCameraPos.X - mCameraSize.X / 2.0f;
    const float right = mCameraPos.X + mCameraSize.X / 2.0f;
    const float top = mCameraPos.Y + mCameraSize.Y / 2.0f;
    // These two run in step, so an index means the same object in both and in the offsets. The map
    // can't serve for this, as it is sorted by path and not by list order.
    std::vector<InteractiveObject*> placed;
    std::vector<AABB> boxes;
    for (int i = 0; i < count; ++i) {
        const Quendal::Property* name = list.getValueForKey(std::to_string(i));
        if (name == nullptr) {
            Logger::printf("SVK", Logger::SEV_ERROR, "object palette: file list has no entry %d\n", i);
            continue;
        }
        // The listing names the folder's folders too (the level browser opens
        // them): one read as a definition failed on every visit.
        if (Quendal::StringHelper::getExtension(name->asString()) != ".hs") continue;
        // The folder is dropped and a fixed one put in front, so a file listed from two places
        // gives the same key, in the form the sprite table uses.
        const std::string path = "/Tovik/Objects/" + Quendal::StringHelper::removePath(name->asString());
        if (mPreviews.count(path) != 0) continue;  // listed twice: bundle and remote folder
        InteractiveObject* object = _makePreview(path);
        if (object == nullptr) continue;
        mPreviews[path] = object;
        placed.push_back(object);
        boxes.push_back(object->mBoundingBox);
    }
    // One pass over the boxes in list order: the layout never moves a placed one.
    const std::vector<Vector2> offsets = layoutRows(boxes, left, right, top);
    for (size_t i = 0; i < placed.size(); ++i) {
        // The offset can serve as the position because _makePreview creates the object at (0, 0).
        placed[i]->setLocalPosition(offsets[i]);
        placed[i]->_applyConstraints();
        // The box must be brought up to date after the move: the page bottom below, the tap test
        // and the culling in draw all read it.
        placed[i]->_updateGlobalShape(false);
        const Vector2 centre = placed[i]->mBoundingBox.getCenter();
        Logger::printf("SVK", Logger::SEV_DEBUG, "palette: %s at %.1f %.1f (%zu shapes)\n",
                       placed[i]->mObjectFile.c_str(), double(centre.X), double(centre.Y),
                       placed[i]->_bodyShapeCount());
        mPageBottom = std::min(mPageBottom, placed[i]->mBoundingBox.Min.Y - kMargin);
    }
}

void Screen_EditorObjectSelect::update(float dt, bool) {
    mWidgetMgr->update(dt);
    mCameraPos.Y += mScrollVelocity.Y;
    // The velocity is a distance per update call, not per second. It halves in about 14 calls, and
    // a fling left alone travels about 20 times its first step.
    mScrollVelocity = mScrollVelocity * kScrollDecay;
    _keepViewOnPage();
}

// Past either end of the page there is only the darkened level: a fling
// left there the developer looking at an empty screen with no way back but
// to guess the way.
void Screen_EditorObjectSelect::_keepViewOnPage() {
    const float half = mCameraSize.Y / 2.0f;
    const float highest = mPageTop - half;
    // The camera position is the centre of the view, hence the half heights. For a view 96 high
    // with the page top at 48, highest is 0. A page ending at -100 lets the centre go down to -52.
    // One ending at -20 would give 28, above highest, and std::clamp needs its low bound not to
    // exceed the high one, so the minimum holds the view at 0.
    const float lowest = std::min(highest, mPageBottom + half);
    const float kept = std::clamp(mCameraPos.Y, lowest, highest);
    if (kept == mCameraPos.Y) return;
    mCameraPos.Y = kept;
    // Without this the leftover velocity would go on pushing against the end of the page in later
    // updates.
    mScrollVelocity.Y = 0.0f;
}

// Adds the first preview, in path order, whose box holds the point. A tap between previews does
// nothing.
void Screen_EditorObjectSelect::_pick(const Vector2& screenPoint) {
    const Vector2 q = _cameraScreenToWorld(screenPoint, mCameraPos, mCameraSize);
    for (auto& [path, object] : mPreviews) {
        if (!object->mBoundingBox.contains(q)) continue;
        auto* editor = dynamic_cast<Screen_Editor*>(Quendal::ScreenManager::getScreenWithName(ST_Editor));
        if (editor == nullptr) {
            Logger::printf("SVK", Logger::SEV_ERROR, "object palette: no level editor for %s\n", path.c_str());
            return;
        }
        // A copy: a pipe makes the editor replace this screen, and the map
        // must not be read after that.
        const std::string picked = path;
        editor->addObject(picked);
        // Tested after addObject, because that call can clear mCloseAfterPick.
        if (mCloseAfterPick && !mClosing) {
            mClosing = true;
            Quendal::ScreenManager::popScreen(false);
            Quendal::ScreenManager::commitScreenChanges();
        }
        return;
    }
}

void Screen_EditorObjectSelect::handleEvent(int id, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget*) {
    if (id == W_BACK) {
        backKeyPressed();
        return;
    }
    if (id != W_CANVAS) return;
    if (ret.valInt1 == Quendal::Widget_Canvas::CE_TAP) {
        _pick(Vector2(ret.valFloat1, ret.valFloat2));
    } else if (ret.valInt1 == Quendal::Widget_Canvas::CE_DRAG) {
        // Turns a screen distance into world units: 10 on a screen 960 high with a view 96 high is
        // 1 unit per update. The value replaces the old velocity, so the latest drag event decides
        // the speed, and the camera itself moves in update.
        mScrollVelocity.Y = ret.valFloat2 / Quendal::ScreenCoord::sScreenSize.Y * mCameraSize.Y;
    }
}

void Screen_EditorObjectSelect::touchDown(int touchId, Vector2 position) {
    // A touch stops a running fling. It is cleared before the base class handles the touch, so a
    // velocity set during that handling would survive.
    mScrollVelocity = Vector2(0.0f, 0.0f);
    ZQScreen::touchDown(touchId, position);
}

void Screen_EditorObjectSelect::touchMoved(int touchId, Vector2 position, Vector2 lastPosition) {
    ZQScreen::touchMoved(touchId, position, lastPosition);
}

void Screen_EditorObjectSelect::touchUp(int touchId, Vector2 position) { ZQScreen::touchUp(touchId, position); }

void Screen_EditorObjectSelect::backKeyPressed() {
    // A back press after a pick that already closed the palette must not pop the screen beneath it
    // as well.
    if (mClosing) return;
    mClosing = true;
    Quendal::ScreenManager::popScreen(false);
    Quendal::ScreenManager::commitScreenChanges();
}

void Screen_EditorObjectSelect::draw(int layer) {
    if (layer == 1) {
        _drawWidgets();
        return;
    }
    if (layer != 0) return;
    _drawCameraBackdrop(mCameraPos, mCameraSize, Color(0, 0, 0, 200));
    const AABB view(mCameraPos - mCameraSize * 0.5f, mCameraPos + mCameraSize * 0.5f);
    // One pass per draw layer over all visible previews, flushed in turn, so a higher layer of one
    // preview is drawn after the lower layers of its neighbours.
    for (int drawLayer = 0; drawLayer < 3; ++drawLayer) {
        mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        for (auto& entry : mPreviews) {
            InteractiveObject* object = entry.second;
            if (!object->mBoundingBox.intersects(view)) continue;
            object->drawBackground(&mSpriteBatch, InteractiveObject::DrawLayer(drawLayer), false, 0.2f);
            object->draw(&mSpriteBatch, InteractiveObject::DrawLayer(drawLayer), false, 0.2f);
        }
        mSpriteBatch.flush();
    }
    // The outlines get a batch of their own after the three passes, which puts them on top of the
    // previews.
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    for (auto& entry : mPreviews) {
        if (entry.second->mBoundingBox.intersects(view)) entry.second->debugDrawAABB(&mSpriteBatch, Color::Red, 0.2f);
    }
    mSpriteBatch.flush();
}

}  // namespace Tovik
