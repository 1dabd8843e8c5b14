#pragma once

#include "Flow/ZQScreen.h"
#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "Messaging/MessageReceiver.h"

#include <map>
#include <string>
#include <vector>

namespace Tovik {

class InteractiveObject;

// The level editor's object palette (511), pushed over the editor by its
// palette button. It asks the shell for the object definitions (1003 for
// "hs" under "/Content/Tovik/Objects"; the answer is 1004), builds a live
// preview of each, lays them out in rows on a page that scrolls vertically,
// and a tap on a preview adds a new object of that file to the editor and
// closes the palette. When the pick is a pipe the editor itself replaces the
// palette by the object editor and clears mCloseAfterPick, so the palette
// does not pop a second time.
//
// Previews are built inside the 1004 handler and live until exit. Main
// thread only.
class Screen_EditorObjectSelect : public ZQScreen, public Quendal::MessageReceiver {
public:
    enum WidgetId { W_CANVAS = 0, W_BACK = 1 };

    static constexpr const char* kLayout = "/Tovik/Data/SN_EditorObjectSelect.xml";
    static constexpr float kMargin = 4.0f;
    static constexpr float kScrollDecay = 0.95f;
    static constexpr float kViewWidth = 64.0f;

    // A definition that draws nothing by itself gets this sprite in the
    // palette, or it would show as an empty box.
    struct EditorSprite {
        const char* file;
        const char* spriteName;
        const char* spriteFile;  // a .sprite file, or null for the texture below
        const char* texture;
        Quendal::Vector2 size;   // divided by the loaded sprite's own size
        bool balloonScale;       // the object itself grows to (3, 3) first
        bool blue;
    };
    static std::vector<EditorSprite> editorSprites();

    // The rows' placement, apart from the objects: each box (the preview's
    // bounding box where it stands) gets the offset that moves it into its
    // row. Left to right from left + 4, rows of boxes 4 apart, a new row when
    // the next would pass right - 4; each box's bottom on the lowest line its
    // row has reached so far, so boxes already placed never move.
    static std::vector<Quendal::Vector2> layoutRows(const std::vector<Quendal::AABB>& boxes, float left, float right,
                                                    float top);

    Screen_EditorObjectSelect();
    ~Screen_EditorObjectSelect() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void touchDown(int touchId, Quendal::Vector2 position) override;
    void touchMoved(int touchId, Quendal::Vector2 position, Quendal::Vector2 lastPosition) override;
    void touchUp(int touchId, Quendal::Vector2 position) override;
    void backKeyPressed() override;
    void handleEvent(int id, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    bool messageRx(const Quendal::Message& message) override;

    void _buildPreviews(const Quendal::PropertyList& list);
    // A preview of one definition, or null when it is hidden from the
    // palette or has nothing to show.
    InteractiveObject* _makePreview(const std::string& path);
    void _addEditorSprite(InteractiveObject* object, const std::string& path);
    void _pick(const Quendal::Vector2& screenPoint);
    // Stops the view (and its scrolling) at either end of the page.
    void _keepViewOnPage();

    std::map<std::string, InteractiveObject*> mPreviews;
    Quendal::Vector2 mScrollVelocity;
    Quendal::Vector2 mCameraPos;
    Quendal::Vector2 mCameraSize;
    // The page the previews are laid out on: from the view's top at entry
    // (the rows hang under it) down to the lowest preview and a margin.
    float mPageTop = 0.0f;
    float mPageBottom = 0.0f;
    bool mCloseAfterPick = true;
};

}  // namespace Tovik
