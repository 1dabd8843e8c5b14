#pragma once

#include "Containers/SharedPtr.h"
#include "Flow/ZQScreen.h"
#include "IO/FileManager.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Messaging/MessageReceiver.h"
#include "Utilities/PropertyList.h"
#include "World/LevelFileModel.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Quendal {
class Texture;
}

namespace Tovik {

class Generator;
class InteractiveObject;
class Pipe;
class Portal;
class World;

// The level editor (508), a developer screen of the game itself. It loads one
// level into a World in editor mode and shows it under a free camera: a drag
// pans, two fingers zoom, a tap selects; with a selection the same gestures
// move and twist the selected objects. The toolbar (10 to 33, four pages
// sliding vertically) groups, links, ghosts, duplicates, orders, deletes and
// lays path pieces; save (14) writes the level object file and its group file
// into the user store and asks the shell (1005) to copy them to the remote
// folder; test play (2) saves to metaTemp.xml and plays it (513). LOAD (15)
// and back drop the session's edits: when the level holds edits not saved
// (what a save would write differs from what the last load or save left),
// they ask first (a yes/no dialogue, 506) and go on only on yes. So does a
// close of the program's window, which the shell hands to holdWindowClose.
//
// Every editable object has an ObjectData record, in draw and save order.
// Links that the objects cannot hold themselves (a receiving spout's outgoing
// connections, a switch's targets) live in the record; every other link lives
// in the objects and is read back out of them when saving.
//
// Files: Screen_Editor.cpp (entry, loading, new objects, frame, camera,
// drawing), Screen_EditorEditing.cpp (selection and editing operations),
// Screen_EditorSave.cpp (the save and test play). Main thread only.
class Screen_Editor : public ZQScreen, public Quendal::MessageReceiver {
public:
    enum WidgetId {
        W_CANVAS = 0,
        W_BACK = 1,
        W_TEST_PLAY = 2,
        W_NEXT_PAGE = 3,
        W_PREVIOUS_PAGE = 4,
        W_PALETTE = 10,
        W_DELETE = 11,
        W_TO_FRONT = 12,
        W_TO_BACK = 13,
        W_SAVE = 14,
        W_RELOAD = 15,
        W_LINK = 20,
        W_DUPLICATE = 21,
        W_SNAP = 22,
        W_GHOST = 23,
        W_GROUP = 24,
        W_SELECT_ALL = 30,
        W_PATH_PIECES = 31,
        W_EDIT_OBJECT = 32,
        W_LABEL = 1000,
    };

    enum BatchMode {
        BM_IDLE = 0,
        BM_PATH = 2,
        BM_DUPLICATE = 3,
    };

    struct SpoutConnection {
        std::string mName;
        float mProbability = 1.0f;
    };

    struct ObjectData {
        std::string mFilename;
        InteractiveObject* mObject = nullptr;  // owned by the world's object list
        Quendal::PropertyList mProperties;
        Quendal::PropertyList mDefaultProperties;
        bool mSelectable = true;  // false: ghosted
        std::vector<SpoutConnection> mSpoutConnections;
        std::set<std::string> mConnectedObjects;
        bool mPathIsPointList = false;
        bool mPathEditorDefault = false;
        std::vector<Quendal::Vector2> mPathPoints;  // object space
        // Links the file gave it to objects kept unread: written back as
        // read (LevelFileModel::Object::keptLinks).
        std::vector<std::pair<std::string, std::string>> mKeptLinks;
        // A goal's: the names its doors had when the level loaded (none for
        // a goal placed since), by which the links SAVE does not make
        // itself name them (LevelFileModel::renames).
        std::vector<std::string> mDoorNamesAsRead;
    };

    // A goal as the next load meets it, in the order a save writes them: a
    // record's or one kept unread, with the names the load gives its doors.
    struct GoalOnLoad {
        const ObjectData* record = nullptr;
        const LevelFileModel::KeptObject* kept = nullptr;
        std::vector<std::string> doorNames = {};
    };

    struct SelectedObjData {
        Quendal::Vector2 mGrabOffset;
        Quendal::Vector2 mStartPosition;
        float mStartAngle = 0.0f;
    };

    static constexpr const char* kLayout = "/Tovik/Data/SN_Editor.xml";
    static constexpr float kToolbarSlideTime = 0.15f;
    // The most pieces one PATH press lays. Two ends far apart once laid
    // thousands, one object each: the editor froze for seconds and the level
    // file grew by most of a megabyte. A row across a whole level takes a
    // few dozen.
    static constexpr int kMaxPathPieces = 256;

    Screen_Editor();
    ~Screen_Editor() override;

    void enter() override;
    void exit() override {}
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void touchDown(int touchId, Quendal::Vector2 position) override;
    void touchMoved(int touchId, Quendal::Vector2 position, Quendal::Vector2 lastPosition) override;
    void touchUp(int touchId, Quendal::Vector2 position) override;
    void backKeyPressed() override;
    // The program's window is being closed. With edits not saved, asks as
    // back does and returns true: the close waits for the answer, and a yes
    // calls quit once the question has gone; a no keeps the level and the
    // program. While a question is already up the close waits for it and
    // asks nothing more. False, with nothing to drop: the close goes on.
    bool holdWindowClose(std::function<void()> quit);
    void accelerometerChanged(float x, float y, float z) override;
    void handleEvent(int id, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    // The answer to the unsaved-edits question (1014 and 1015 with its "ID").
    bool messageRx(const Quendal::Message& message) override;

    void loadLevel(const std::string& levelImage, const std::string& metaFile);
    void addObject(std::string objectFile);
    InteractiveObject* getObjectByName(const std::string& name);

    // Selection and editing (Screen_EditorEditing.cpp).
    void selectObject(InteractiveObject* object, bool withGroup);
    bool selectObject(Quendal::Vector2 point, InteractiveObject* after);
    void removeObject(InteractiveObject* object);
    void overridePointListForObject(InteractiveObject* object, const std::vector<Quendal::Vector2>& points);

    // Saving (Screen_EditorSave.cpp). False when the level file could not be
    // written, or its group file could not be written or an old one removed;
    // the developer gets a notice and the files keep what they had.
    // wroteEditorData tells whether a group file was written.
    bool saveLevel(std::string path, bool& wroteEditorData);
    bool saveEditorMetafile(std::string path);
    // The record the writer works from, built from the records and the world.
    LevelFileModel _levelFileModel();
    // The goals, and their doors' names, as the next load meets them.
    std::vector<GoalOnLoad> _goalsOnLoad() const;
    // The goals' doors by the names the next load gives them.
    std::map<InteractiveObject*, std::string> _goalDoorNamesOnLoad() const;
    // Each name a goal's door was read under, to its name on the next load
    // ("" for one gone with its goal).
    std::map<std::string, std::string> _doorRenames() const;
    // Every name a link the editor holds may name, to the name the save
    // writes it under ("" for a target gone): a live object's own name, a
    // live goal's door and a door read with the level (its goal's, live or
    // kept unread) by the name the next load gives it, an object deleted in
    // this session "". Held links are written through it, and the links of
    // what is kept unread follow it (LevelFileModel::renames).
    std::map<std::string, std::string> _linkNamesOnSave() const;
    // Every name an object, a goal's door or a link of the level uses, kept
    // unread or live: a new object taking one would take its links over.
    std::set<std::string> _namesInUse() const;
    // Drops the groups with no member left, live or kept unread; takes group
    // index out.
    void _dropEmptyGroups();
    void _eraseGroup(size_t index);
    // Writes the level file and its group file; false when the level file was
    // not written. Each failure is a notice. emptyWhenNone: see
    // LevelFileModel::writeEditorData.
    bool _writeLevel(const std::string& path, LevelFileModel::Write& editorData, bool emptyWhenNone);
    void _notice(const std::string& text);
    // After a load: a notice when the level file did not parse, or when
    // objects of it made nothing (kept as read, written back by a save).
    void _noticeWhatWasNotRead();
    // What the notices say of objects sharing a name; "" when none do.
    static std::string _sharedNamesText(const LevelFileModel& model);
    // Before a save or test play: a notice naming the goals, live or kept
    // unread, with a door no generator of model lights (such a level is won
    // at once).
    void _noticeGoalsWithoutGenerator(const LevelFileModel& model);
    static constexpr float kNoticeSeconds = 4.0f;

    // Leaving the level: LOAD reloads it, back goes to the browser, the
    // window's close ends the program.
    enum LeaveAction { LA_NONE = 0, LA_BACK = 1, LA_RELOAD = 2, LA_CLOSE = 3 };
    static constexpr int kUnsavedDialogueId = 508;
    // Remembers what a save would write now as the saved state.
    void _markSaved();
    bool _hasUnsavedEdits();
    // With edits not saved, asks before action and returns true; the yes
    // does it once the question has gone.
    bool _askBeforeDropping(LeaveAction action);
    void _leave(LeaveAction action);

    // The grid's width for a screen: 120 columns per screen height, at least 90.
    static int gridWidthFor(const Quendal::Vector2& screenSize);

    // Internal operations, one per action.
    void _finishedLoadingWidgets(void* result);
    void _levelLoaded(void* parameters);
    void _gotDefaultProperties(void* parameters);
    void _gotNewObjectDefaults(void* parameters);
    void _drawNewPipePath(Pipe* pipe);
    void _gotEditorData(void* parameters);
    void _readEditorData(Quendal::FileManager::ReadFileCallbackParameters& read);
    void _continueBatch(InteractiveObject* object);
    void _pageToolbar(int direction);
    void _updateToolbar(float dt);
    void _save();
    void _testPlay();
    void _reload();
    void _handleCanvasEvent(const Quendal::Widget::WidgetActionRet& ret);
    void _camera(const Quendal::Widget::WidgetActionRet& ret);
    void _toggleLink();
    void _toggleGoalLink(Portal* goal, Generator* generator);
    void _paste();
    void _toggleSnap();
    void _toggleGroup();
    void _toggleGhost();
    void _editObject();
    void _pressTrack(InteractiveObject* firstPiece);
    void _deleteSelection();
    void _order(bool toFront);
    void _selectAll();
    void _selectGroupMembers(InteractiveObject* object);
    // Selects object afresh (its start values reset), kept once in mSelectionOrder.
    void _addToSelection(InteractiveObject* object);
    void _deselectGroupMembers(InteractiveObject* object);
    void _showHideLinkButton();
    void _showHideObjectEdit();
    void _updateObjectLabel();
    void _refreshWidgets();
    void _updateSelectionOriginalValues();
    Quendal::Vector2 _snapPosition(const Quendal::Vector2& p) const;
    Quendal::Color _getObjectHilightColor(InteractiveObject* object) const;
    ObjectData* _getObject(InteractiveObject* object);
    // The objects the world makes with an object when a level loads (a
    // goal's doors), and the other way round the object that makes this one,
    // or null. Such an object is edited through its maker: a tap selects the
    // maker, and it goes only with it.
    std::vector<InteractiveObject*> _madeWith(InteractiveObject* object) const;
    InteractiveObject* _madeBy(InteractiveObject* object) const;
    // Takes one object and its record out, with every link to it.
    void _removeRecord(InteractiveObject* object);
    ObjectData* _getObjectByName(const std::string& name);
    void _getObjectDataCopy(size_t index, ObjectData& out) const;
    void _drawPath(InteractiveObject* object, const ObjectData& data);
    void _drawSelection();
    void _drawLine(const Quendal::Vector2& from, const Quendal::Vector2& to, float width, const Quendal::Color& color);
    void _placeObject(InteractiveObject* object, const Quendal::Vector2& position, float angle, bool force);
    // Moves what the world made with object along with it, from where object
    // stood (from, fromAngle) to where it stands now.
    void _moveMadeWith(InteractiveObject* object, const Quendal::Vector2& from, float fromAngle);
    void _setEnabled(int id, bool enabled);
    std::string _freshName(const std::string& prefix);
    // name is an object kept unread (its definition did not load).
    bool _isKeptUnread(const std::string& name) const;
    // The objects kept unread whose "Type" is of kind (an InteractiveObject type).
    std::vector<const LevelFileModel::KeptObject*> _keptUnreadOfKind(int kind) const;
    // A link to target reaches what the editor keeps unread: an object kept
    // unread, or one such an object makes when it is read (a goal's doors).
    bool _linksToKeptUnread(const std::string& target) const;

    World* mWorld = nullptr;
    Quendal::Vector2 mCameraPos;
    Quendal::Vector2 mCameraSize{64.0f, 96.0f};
    Quendal::SharedPtr<Quendal::Texture> mBackgroundTexture;
    Quendal::SharedPtr<Quendal::Texture> mLineTexture;
    std::string mLevelPath;
    int mBatchMode = BM_IDLE;
    std::vector<Quendal::Vector2> mBatchPositions;
    std::vector<float> mBatchAngles;
    std::vector<std::string> mBatchFiles;
    std::vector<InteractiveObject*> mBatchSources;
    float mPathAngle = 0.0f;
    int mBatchIndex = -1;
    std::string mPathKind = "locking";
    bool mBatchDone = false;
    bool mIsTop = true;
    std::vector<ObjectData> mObjectData;
    std::map<InteractiveObject*, SelectedObjData> mSelection;
    // The selection in the order it was made: the label and the link roles
    // read it, the map above is ordered by identity.
    std::vector<InteractiveObject*> mSelectionOrder;
    float mRotationAccum = 0.0f;
    bool mRotated = false;
    Quendal::Vector2 mGrabCentroidOffset;
    bool mLoaded = false;
    int mNextObjectNumber = 1;
    std::vector<std::string> mFolders;
    float mToolbarTimer = 0.0f;
    int mToolbarPage = 1;
    float mToolbarSlide = 0.0f;
    float mToolbarDirection = 1.0f;
    bool mSnap = false;
    std::vector<std::set<InteractiveObject*>> mGroups;
    // Each group's members the editor cannot show (an object kept unread, a
    // door of a goal kept unread), by their names as read, index for index
    // with mGroups (a group past its end has none): written back with their
    // group, following their door as any link.
    std::vector<std::vector<std::string>> mKeptGroupMembers;
    // A group file of this level exists somewhere the next load looks (the
    // remote folder, the user store, the bundle): it was read, or a save
    // wrote one. Removing only the user store's copy would let another copy
    // bring the deleted groups back, so a save without groups then writes,
    // and sends on, an empty one.
    bool mGroupFileSeen = false;
    std::vector<Quendal::Color> mGroupColors;
    bool mHiddenWhenCovered = true;
    bool mHiddenBeforeQuestion = true;  // mHiddenWhenCovered before the question, given back by its answer
    bool mLeaving = false;
    // LevelFileModel::text at the last load or save.
    std::string mSavedText;
    // Every name a goal's door had when the level loaded, the goals kept
    // unread's too: a link SAVE does not make to one gone is taken out.
    std::set<std::string> mLevelDoorNamesAsRead;
    // The objects deleted in this session: a link to one kept as read (an
    // object kept unread holds it) is dropped by the save, or it would reach
    // whatever next took the name.
    std::set<std::string> mDeletedNames;
    LeaveAction mAskedAction = LA_NONE;    // waiting for the question's answer
    LeaveAction mConfirmedAction = LA_NONE;  // answered yes; done when on top again
    // What a yes to the window's close calls: the shell's own quit.
    std::function<void()> mQuitProgram;
    // The object a definition answer is for while addObject runs.
    std::string mPendingNewFile;
};

}  // namespace Tovik
