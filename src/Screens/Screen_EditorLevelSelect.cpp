/*
 * Lists the level images and subfolders of one level folder as buttons or icons, and opens the
 * picked level in the editor or the game. Control runs from loadPropertyList, which fills the
 * folder path, to enter, the layout callback, a file list request sent as a message, and the
 * answer, which builds the widgets. Moving into or out of a folder goes through ScreenSettings
 * with a new property list, so path and edit mode travel as properties. The level list and the
 * current index live in GameSettings and so outlast the screen.
 */
#include "Screens/Screen_EditorLevelSelect.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_IconList.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Sound/SoundManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/GameConstants.h"

#include <iterator>

namespace Tovik {

using Quendal::Color;
using Quendal::Property;
using Quendal::PropertyList;
using Quendal::ScreenCoord;
using Quendal::ScreenManager;
using Quendal::StringHelper;
using Quendal::Vector2;
using Quendal::Widget;

namespace {

const char* const kScreenEditorLevelSelectTag = "TOVIK";

// Gives null both for an unknown id and for a widget of another type, so callers need one check.
// The static_cast relies on the caller passing the type constant that belongs to T.
template <class T>
T* widgetOf(Quendal::WidgetManager* widgets, int id, unsigned type) {
    Widget* widget = widgets->getWidget(id);
    return widget != nullptr && widget->mWidgetType == type ? static_cast<T*>(widget) : nullptr;
}

}  // namespace

Screen_EditorLevelSelect::Screen_EditorLevelSelect()
    : ZQScreen(ST_EditorLevelSelect), Quendal::MessageReceiver(Quendal::MC_GENERAL) {}

Screen_EditorLevelSelect::~Screen_EditorLevelSelect() = default;

// Reads the format that _folderProperties writes: FolderSize, then Folder0, Folder1 and so on. A
// missing or zero FolderSize leaves the path empty, which means the top level folder.
void Screen_EditorLevelSelect::loadPropertyList(const PropertyList& props) {
    const Property* size = props.getValueForKey("FolderSize");
    if (size != nullptr && size->asInt() > 0) {
        for (int i = 0; i < size->asInt(); ++i) {
            const Property* folder = props.getValueForKey("Folder" + std::to_string(i));
            const std::string name = folder != nullptr ? folder->asString() : std::string();
            // The names become a path below the level folder.
            if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
                Quendal::Logger::printf(kScreenEditorLevelSelectTag, Quendal::Logger::SEV_ERROR,
                                        "level browser: folder %d \"%s\" refused\n", i, name.c_str());
                // One bad name drops the whole path, not just that part: with "a" and then "..",
                // the browser shows the top folder rather than "a".
                mFolders.clear();
                break;
            }
            mFolders.push_back(name);
        }
    }
    // Only the presence of the key counts; its value is not read.
    mEditMode = props.keyExists("EditMode");
}

void Screen_EditorLevelSelect::enter() {
    Quendal::Message pageView(Quendal::MC_GENERAL, MID_LogAnalyticsEvent);
    pageView.mProperties.setValueForKey("Event", "page_view");
    pageView.mProperties.setValueForKey("location", "screen_editor_level_select");
    Quendal::BroadcastManager::getInstancePtr()->messageTx(pageView);
    Quendal::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Quendal::makeCallback(this, &Screen_EditorLevelSelect::_finishedLoadingWidgets));
}

// Runs once the layout load reports back, with result pointing to an int that is 1 on success. On
// failure no list is requested, so no entries get built.
void Screen_EditorLevelSelect::_finishedLoadingWidgets(void* result) {
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Quendal::Logger::printf(kScreenEditorLevelSelectTag, Quendal::Logger::SEV_ERROR,
                                "level browser: layout %s did not load\n", kLayout);
        return;
    }
    if (auto* title = widgetOf<Quendal::Widget_Label>(mWidgetMgr, W_TITLE, Quendal::WT_LABEL)) {
        title->setTileAnimation(TK::LINES_TILE_SPEED);
    }
    // Both textures must exist before the request goes out, because the answer leads to
    // _buildList, which puts them on the buttons.
    mFolderTexture = Quendal::static_pointer_cast<Quendal::Texture>(Quendal::createProgrammaticSolidColorTexture2D(
        "FOLDER_TEX", 8, 8, Color(86, 255, 245, 255), Quendal::TIMC_R8G8B8A8));
    mFileTexture = Quendal::static_pointer_cast<Quendal::Texture>(Quendal::createProgrammaticSolidColorTexture2D(
        "FILE_TEX", 8, 8, Color(67, 255, 169, 255), Quendal::TIMC_R8G8B8A8));

    // With folders "a" and "b" the request asks for "/Content/Tovik/Levels/a/b" and the label
    // shows "a/b/".
    std::string dir = "/Content/Tovik/Levels";
    std::string shown;
    for (const std::string& folder : mFolders) {
        dir += "/" + folder;
        shown += folder + "/";
    }
    // Set before sending, so that an answer delivered while messageTx is still running is not
    // turned away.
    mAwaitingList = true;
    Quendal::Message request(Quendal::MC_GENERAL, MID_RequestDevFileList);
    request.mProperties.setValueForKey("dir", dir);
    request.mProperties.setValueForKey("extension", "png");
    Quendal::BroadcastManager::getInstancePtr()->messageTx(request);

    // Carries the choice over from the previous browser screen: _folderProperties adds EditMode
    // when play was not chosen, and here that switches the toggle off again.
    if (mEditMode) {
        if (auto* toggle = widgetOf<Quendal::Widget_Toggle>(mWidgetMgr, W_PLAY_TOGGLE, Quendal::WT_TOGGLE)) {
            toggle->setOn(false);
        }
    }
    if (!shown.empty()) {
        if (auto* label = widgetOf<Quendal::Widget_Label>(mWidgetMgr, W_FOLDER_TEXT, Quendal::WT_LABEL)) {
            label->setText(shown);
        }
    }
}

bool Screen_EditorLevelSelect::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx("Screen_EditorLevelSelect", message);
    // A list nobody here asked for is another tool's (the object palette's,
    // with this browser still beneath the level editor): pass it on.
    if (message.mID != MID_NotifyDevFileList || !mAwaitingList) return false;
    _gotFileList(message.mProperties);
    return true;
}

// Sorts the names into levels and subfolders, then builds the widgets. The answer holds "count"
// and the names under the keys "0", "1" and so on; without a count the lists end up empty.
void Screen_EditorLevelSelect::_gotFileList(const PropertyList& answer) {
    // Only the answer to our own request: a second list would add a second
    // set of buttons under the same ids.
    if (!mAwaitingList) return;
    mAwaitingList = false;
    GameSettings::mLevelList.clear();
    mSubFolders.clear();
    const Property* countValue = answer.getValueForKey("count");
    const int count = countValue != nullptr ? countValue->asInt() : 0;
    for (int i = 0; i < count; ++i) {
        const Property* entry = answer.getValueForKey(std::to_string(i));
        if (entry == nullptr) break;  // a count beyond the names given
        const std::string name = StringHelper::removePath(entry->asString());
        if (name.empty() || name == "." || name == "..") continue;
        // A name without an extension is taken for a folder. The test counts on getExtension
        // handing back the whole name when there is no dot: "cave.png" gives "png" and is a level,
        // "cave" gives "cave" and is not.
        if (StringHelper::getExtension(name) != name) {
            // Level paths start at "/Tovik/Levels/", without the "/Content" prefix used in the
            // request.
            std::string path = "/Tovik/Levels/";
            for (const std::string& folder : mFolders) path += folder + "/";
            GameSettings::mLevelList.push_back(path + name);
            continue;
        }
        // The answer may name the listed folder itself.
        bool own = name == "Levels";
        for (const std::string& folder : mFolders) own = own || folder == name;
        if (!own) mSubFolders.push_back(name);
    }
    _buildList();
}

// Creates one button per entry, folders first and then levels, and ends in text mode. The ids
// follow that order: with 3 folders, level 2 has the id W_FIRST_ENTRY + 5, and handleEvent undoes
// the same sum.
void Screen_EditorLevelSelect::_buildList() {
    const float w = ScreenCoord::sScreenSize.X;
    const float h = ScreenCoord::sScreenSize.Y;
    const int folders = int(mSubFolders.size());
    const int n = folders + int(GameSettings::mLevelList.size());
    auto* group = widgetOf<Quendal::Widget_Group>(mWidgetMgr, W_LIST_GROUP, Quendal::WT_GROUP);
    auto* icons = widgetOf<Quendal::Widget_IconList>(mWidgetMgr, W_ICONS, Quendal::WT_ICON_LIST);
    if (group == nullptr) {
        Quendal::Logger::printf(kScreenEditorLevelSelectTag, Quendal::Logger::SEV_ERROR,
                                "level browser: %s lacks group 220\n", kLayout);
        return;
    }
    // Position and height grow with the entry count, at 0.075 of the screen height per row. For 10
    // entries the centre lies at (0.05 + 0.75 - 0.15) / 2 = 0.325 h and the group is 1.05 h tall.
    group->setLocalPosition(Vector2(0.5f * w, (0.05f * h + 0.075f * float(n) * h - 0.15f * h) / 2.0f));
    group->setBaseSize(Vector2(group->mBaseSize.X, h * (0.075f * float(n) + 0.3f)));

    auto addEntry = [&](int k, const std::string& caption, const Quendal::SharedPtr<Quendal::Texture>& texture,
                        const Color& color) {
        auto* button = new Quendal::Widget_PushButton(W_FIRST_ENTRY + k, Vector2(0.5f * w, 0.075f * float(k) * h),
                                                      Vector2(0.8f * w, 0.05f * h), texture, false, caption, "normal");
        button->mColor = color;
        button->setLayer(group->getLayer());
        // Buttons start hidden; _showEntries reveals them once the scroll widget is in place.
        button->mVisible = false;
        mWidgetMgr->addWidget(button, 2);
        group->addWidget(button);
    };
    // _showEntries and handleEvent use this count as the upper bound for entry ids.
    mEntryCount = n;
    for (int i = 0; i < folders; ++i) addEntry(i, mSubFolders[size_t(i)], mFolderTexture, Color(173, 212, 243, 255));
    int j = 0;
    for (auto it = GameSettings::mLevelList.begin(); it != GameSettings::mLevelList.end(); ++it, ++j) {
        // The icon gets the plain level index without the folder offset, matching how handleEvent
        // stores valInt1 directly.
        if (icons != nullptr) icons->addIcon(*it, j);
        const std::string caption = StringHelper::removeExtension(StringHelper::removePath(*it));
        // Tints the level that was opened last, if the index still refers to one in this list.
        const bool last = j == GameSettings::currentLevelIndex;
        addEntry(folders + j, caption, mFileTexture, last ? Color(243, 219, 173, 255) : Color::White);
    }

    auto* scroll = new Quendal::Widget_ScrollableGroup(W_SCROLL, Vector2(0.5f * w, 0.5f * h), Vector2(w, h));
    scroll->setGroup(group);
    scroll->setDirectionMask(Vector2(0.0f, 1.0f));
    mWidgetMgr->addWidget(scroll, 2);
    scroll->snapTo(Vector2(0.0f, -1.0f));
    scroll->mVisible = false;
    // Replaces the default scroll position by the last opened level. The widget lookup guards
    // against an index beyond the current list.
    if (GameSettings::currentLevelIndex != -1 &&
        mWidgetMgr->getWidget(W_FIRST_ENTRY + folders + GameSettings::currentLevelIndex) != nullptr) {
        scroll->snapTo(W_FIRST_ENTRY + folders + GameSettings::currentLevelIndex);
    }

    if (icons != nullptr) icons->mVisible = false;
    auto* viewSwitch = widgetOf<Quendal::Widget_PushButton>(mWidgetMgr, W_VIEW_SWITCH, Quendal::WT_PUSH_BUTTON);
    if (viewSwitch != nullptr) viewSwitch->setEnabled(true);
    group->mVisible = true;
    scroll->mVisible = true;
    _showEntries(true);
    if (viewSwitch != nullptr) {
        // The caption names the view a press would switch to, not the one on display.
        viewSwitch->mCaption = "ICONS";
        viewSwitch->_resizeFont();
    }
    mTextMode = true;
}

void Screen_EditorLevelSelect::_showEntries(bool visible) {
    for (int k = 0; k < mEntryCount; ++k) {
        if (Widget* entry = mWidgetMgr->getWidget(W_FIRST_ENTRY + k)) entry->mVisible = visible;
    }
}

// Flips between text list and icons. The entry buttons are switched one by one in addition to
// their group and scroll widget.
void Screen_EditorLevelSelect::_switchView() {
    const bool showText = !mTextMode;
    for (int id : {int(W_LIST_GROUP), int(W_SCROLL)}) {
        if (Widget* widget = mWidgetMgr->getWidget(id)) widget->mVisible = showText;
    }
    _showEntries(showText);
    if (Widget* icons = mWidgetMgr->getWidget(W_ICONS)) icons->mVisible = !showText;
    if (auto* viewSwitch = widgetOf<Quendal::Widget_PushButton>(mWidgetMgr, W_VIEW_SWITCH, Quendal::WT_PUSH_BUTTON)) {
        viewSwitch->mCaption = showText ? "ICONS" : "TEXT";
        viewSwitch->_resizeFont();
    }
    mTextMode = showText;
}

// Without a toggle in the layout this is false, so levels open in the editor.
bool Screen_EditorLevelSelect::_playChosen() {
    auto* toggle = widgetOf<Quendal::Widget_Toggle>(mWidgetMgr, W_PLAY_TOGGLE, Quendal::WT_TOGGLE);
    return toggle != nullptr && toggle->isOn();
}

// The counterpart of loadPropertyList. EditMode is left out when play is chosen, since the reader
// checks only whether the key exists.
PropertyList Screen_EditorLevelSelect::_folderProperties(const std::vector<std::string>& folders, bool withEditMode) {
    PropertyList props;
    for (size_t i = 0; i < folders.size(); ++i) props.setValueForKey("Folder" + std::to_string(i), folders[i]);
    props.setValueForKey("FolderSize", int(folders.size()));
    if (withEditMode && !_playChosen()) props.setValueForKey("EditMode", 1);
    return props;
}

void Screen_EditorLevelSelect::handleEvent(int widgetId, const Widget::WidgetActionRet& ret, Widget*) {
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    if (widgetId == W_VIEW_SWITCH) {
        _switchView();
    } else if (widgetId == W_ICONS) {
        if (sound->isMusicPlaying()) sound->stopMusic();
        GameSettings::currentLevelIndex = ret.valInt1;
        // Only marks the request; update carries it out on its next call, outside the widget
        // event.
        mOpenLevel = true;
    } else if (widgetId == W_BACK) {
        backKeyPressed();
    } else if (widgetId >= W_FIRST_ENTRY && widgetId - W_FIRST_ENTRY < mEntryCount) {
        const int i = widgetId - W_FIRST_ENTRY;
        const int folders = int(mSubFolders.size());
        if (i < folders) {
            // The index counts within one folder's list, so it means nothing in the next folder.
            GameSettings::currentLevelIndex = -1;
            mFolders.push_back(mSubFolders[size_t(i)]);
            ScreenSettings::goEditorLevelSelect(_folderProperties(mFolders, true));
        } else if (i - folders < int(GameSettings::mLevelList.size())) {
            if (sound->isMusicPlaying()) sound->stopMusic();
            GameSettings::currentLevelIndex = i - folders;
            mOpenLevel = true;
        }
    }
}

void Screen_EditorLevelSelect::update(float dt, bool) {
    if (mOpenLevel) _openLevel();
    mWidgetMgr->update(dt);
}

void Screen_EditorLevelSelect::_openLevel() {
    mOpenLevel = false;
    const int index = GameSettings::currentLevelIndex;
    // Checked before popAllScreens, so a bad index leaves the current screens standing.
    if (index < 0 || index >= int(GameSettings::mLevelList.size())) {
        Quendal::Logger::printf(kScreenEditorLevelSelectTag, Quendal::Logger::SEV_ERROR,
                                "level browser: no level %d to open\n", index);
        return;
    }
    PropertyList props = _folderProperties(mFolders, false);
    // The index is the position in mLevelList, the same order in which _buildList numbered the
    // levels.
    props.setValueForKey("Level", *std::next(GameSettings::mLevelList.begin(), index));
    props.setValueForKey("CameraSize", Vector2(64.0f, 96.0f));
    props.setValueForKey("CameraPos", Vector2(0.0f, 0.0f));
    GameSettings::currentLevelIsBonus = false;
    GameSettings::currentLevelIsSecret = false;
    GameSettings::currentLevelName = "NULL";
    ScreenManager::popAllScreens();
    ScreenManager::pushScreen(_playChosen() ? ST_Game : ST_Editor, props);
    PropertyList transition;
    transition.setValueForKey(Quendal::Transition::tk_pauseLength, TK::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH);
    transition.setValueForKey(Quendal::Transition::tk_irisTextureName, "/Tovik/Textures/ui_iris.webp");
    ScreenManager::commitScreenChanges(Quendal::TT_IRIS, TK::DEFAULT_TRANSITION_FADE_LENGTH, transition);
}

void Screen_EditorLevelSelect::draw(int layer) {
    if (layer == 0) return;
    _drawWidgets();
}

void Screen_EditorLevelSelect::backKeyPressed() {
    // Further back presses are ignored once leaving has begun, so only one screen change is
    // requested.
    if (mLeaving) return;
    mLeaving = true;
    GameSettings::currentLevelIndex = -1;
    if (mFolders.empty()) {
        ScreenSettings::goChapterSelect(false, PropertyList());
        return;
    }
    // The path is not empty here, so end() - 1 is valid. From "a/b" this leads to "a", and from
    // "a" to the top folder.
    std::vector<std::string> up(mFolders.begin(), mFolders.end() - 1);
    ScreenSettings::goEditorLevelSelect(_folderProperties(up, true));
}

}  // namespace Tovik
