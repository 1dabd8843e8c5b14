#pragma once

#include "Containers/SharedPtr.h"
#include "Flow/ZQScreen.h"
#include "Messaging/MessageReceiver.h"

#include <string>
#include <vector>

namespace Quendal {
class Texture;
}

namespace Tovik {

// The level browser of the developer tools (509): the level images (".png")
// of one folder below the level folder and its sub-folders, as a scrolling
// list of text buttons (401 + i, folders first) or an icon grid (210). A
// folder opens a new browser one level deeper, the back key goes one level
// up (at the top, to the world select); a level plays (513) or opens in the
// editor (508) as toggle 300 says. The names come from the shell's answer
// (1004) to the file-list request (1003) the screen sends once its layout is
// in; GameSettings::currentLevelIndex carries the last level opened across
// browsers, which tint and scroll to it.
//
// Opened only through ScreenSettings::goEditorLevelSelect.
class Screen_EditorLevelSelect : public ZQScreen, public Quendal::MessageReceiver {
public:
    enum WidgetId {
        W_TITLE = 10,
        W_BACK = 100,
        W_FOLDER_TEXT = 200,
        W_ICONS = 210,
        W_LIST_GROUP = 220,
        W_PLAY_TOGGLE = 300,
        W_VIEW_SWITCH = 310,
        W_SCROLL = 400,
        // One id a button from here on, folders first, however many the
        // answer names: nothing of the layout lies above it.
        W_FIRST_ENTRY = 401,
    };

    static constexpr const char* kLayout = "/Tovik/Data/SN_EditorLevelSelect.xml";

    Screen_EditorLevelSelect();
    ~Screen_EditorLevelSelect() override;

    void loadPropertyList(const Quendal::PropertyList& props) override;
    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    bool messageRx(const Quendal::Message& message) override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    void backKeyPressed() override;

    void _finishedLoadingWidgets(void* result);
    void _gotFileList(const Quendal::PropertyList& answer);
    void _buildList();
    void _switchView();
    void _showEntries(bool visible);
    void _openLevel();
    // "Folder0".. and "FolderSize" of the path, and "EditMode" 1 while toggle 300 is off.
    Quendal::PropertyList _folderProperties(const std::vector<std::string>& folders, bool withEditMode);
    bool _playChosen();

    std::vector<std::string> mFolders;
    std::vector<std::string> mSubFolders;
    bool mEditMode = false;
    bool mTextMode = false;
    bool mOpenLevel = false;
    bool mLeaving = false;
    bool mAwaitingList = false;  // our 1003 is out
    int mEntryCount = 0;         // buttons from W_FIRST_ENTRY on
    Quendal::SharedPtr<Quendal::Texture> mFolderTexture;
    Quendal::SharedPtr<Quendal::Texture> mFileTexture;
};

}  // namespace Tovik
