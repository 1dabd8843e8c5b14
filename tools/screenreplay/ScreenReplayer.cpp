/*
 * Drives the static ScreenManager through a script and turns what happens into one text line per
 * frame. run sets the manager up, performs each frame's actions, then updates and draws. During
 * those calls the manager calls back into the loaders, the hook and the screens, which add entries
 * through record; screenEvent may answer an event by performing another action at once, nested
 * inside the manager's call. Since the manager's state is global, only one replay can run at a
 * time.
 */
#include "ScreenReplayer.h"

#include "ReplayScreen.h"
#include "ReplayTransition.h"

#include "Graphics/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Utilities/Callback.h"

#include <cstdio>

using namespace Quendal;

namespace ScreenReplay {

// One scripted loader, registered as a member callback.
struct ScreenReplayer::LoaderSlot {
    ScreenReplayer* replayer;
    Loader loader;

    bool knows(unsigned name) const {
        // This has to come before the empty-list test, or a null loader, which has no names
        // either, would claim every name.
        if (!loader.makesScreens) return false;
        if (loader.names.empty()) return true;
        for (unsigned known : loader.names) {
            if (known == name) return true;
        }
        return false;
    }

    void load(void* data) {
        ScreenLoaderParameters* parameters = static_cast<ScreenLoaderParameters*>(data);
        // For an unknown name parameters->screen stays as it came in, and the trace entry below
        // reports on that pointer.
        if (knows(parameters->name)) parameters->screen = replayer->_makeScreen(parameters->name);
        if (replayer->mScript->traceLoaders) {
            replayer->record("loader " + std::to_string(loader.priority) + " asked for " +
                             std::to_string(parameters->name) + (parameters->screen != nullptr ? ": made" : ": none"));
        }
    }
};

// Constructor and destructor are defined here because LoaderSlot is incomplete in the header, and
// unique_ptr needs the full type to delete a slot.
ScreenReplayer::ScreenReplayer() {}

ScreenReplayer::~ScreenReplayer() {}

std::vector<std::string> ScreenReplayer::run(const Script& script) {
    // Has to be read before _setUp overwrites it with the script's size.
    const Vector2 savedScreenSize = ScreenCoord::sScreenSize;
    _setUp(script);
    std::vector<std::string> lines;
    for (size_t i = 0; i < script.frames.size(); ++i) {
        // Entries belong to a single frame: they gather during its actions, update and draw, and
        // _frameLine reads them before the next frame clears them.
        mEntries.clear();
        const Frame& frame = script.frames[i];
        for (const Action& action : frame.actions) _perform(action);
        ScreenManager::update(frame.dt);
        ScreenManager::draw(DM_ALL);
        lines.push_back(_frameLine(i + 1));
    }
    // The last line is already built, so screens deleted by the reset below leave no entries.
    mRecording = false;
    ScreenManager::_resetForTesting();
    ScreenCoord::sScreenSize = savedScreenSize;
    // The script belongs to the caller and may be gone after this call. With null here,
    // screenEvent returns early and tracesDraw answers false.
    mScript = nullptr;
    return lines;
}

void ScreenReplayer::_setUp(const Script& script) {
    // The reset comes first because the layer count, loaders and hook are set on the manager after
    // it.
    ScreenManager::_resetForTesting();
    mScript = &script;
    mRecording = true;
    mEntries.clear();
    mLoaders.clear();
    mInstanceCounts.clear();
    // One mark per trigger, at the same index; screenEvent relies on the sizes matching.
    mTriggerFired.assign(script.triggers.size(), false);
    ScreenCoord::sScreenSize = script.screenSize;
    ScreenManager::mLayerCount = script.layerCount;
    for (const Loader& loader : script.loaders) {
        // Each slot has its own heap allocation, so the address given to makeCallback stays the
        // same when mLoaders grows.
        mLoaders.push_back(std::unique_ptr<LoaderSlot>(new LoaderSlot{this, loader}));
        ScreenManager::addScreenLoader(makeCallback(mLoaders.back().get(), &LoaderSlot::load), loader.priority);
    }
    TransitionLoader::mTransitionFunctions.push_back(makeCallback(this, &ScreenReplayer::_makeTransition));
    if (script.hook != 0) {
        ScreenManager::mTouchFirstResponderCallback = makeCallback(this, &ScreenReplayer::_firstResponder);
    }
}

// Counts screens per name over the whole run and never counts down, so the third screen named 7 is
// "7#3" even if the earlier ones are deleted. The replayer keeps no pointer to the new screen and
// doesn't delete it.
ReplayScreen* ScreenReplayer::_makeScreen(unsigned name) {
    int count = 1;
    bool found = false;
    for (auto& entry : mInstanceCounts) {
        if (entry.first != name) continue;
        count = ++entry.second;
        found = true;
    }
    if (!found) mInstanceCounts.push_back(std::make_pair(name, 1));
    std::string label = std::to_string(name);
    if (count > 1) label.append("#").append(std::to_string(count));
    ReplayScreen* screen = new ReplayScreen(name, label, *this);
    // Rules apply in script order, so a later rule for the same name and flag wins.
    for (const FlagRule& rule : mScript->rules) {
        if (rule.name == name) screen->setFlag(rule.flag, rule.value);
    }
    return screen;
}

void ScreenReplayer::_makeTransition(void* data) {
    TransitionLoaderParameters* parameters = static_cast<TransitionLoaderParameters*>(data);
    // Requests for other ids leave the parameters untouched.
    if (parameters->id == ReplayTransition::TT_REPLAY) parameters->transition = new ReplayTransition(*this);
}

void ScreenReplayer::_firstResponder(void* data) {
    TouchFirstResponderParameters* touch = static_cast<TouchFirstResponderParameters*>(data);
    static const char* const kinds[] = {"down", "moved", "up"};
    char text[96];
    std::snprintf(text, sizeof(text), "hook %s %d %g,%g", kinds[touch->type % 3], touch->touchId, touch->position.X,
                  touch->position.Y);
    record(text);
    // Hook 1 consumes the touch and hook 2 clears the mark; both have recorded it by now.
    touch->consumed = mScript->hook == 1;
}

void ScreenReplayer::record(const std::string& entry) {
    if (mRecording) mEntries.push_back(entry);
}

void ScreenReplayer::screenEvent(ReplayScreen& screen, TriggerEvent event) {
    if (mScript == nullptr) return;
    for (size_t i = 0; i < mScript->triggers.size(); ++i) {
        const Trigger& trigger = mScript->triggers[i];
        if (mTriggerFired[i] || trigger.name != screen.mName || trigger.event != event) continue;
        // Marked before performing, because the action can lead back here: with "on 5 enter push
        // 5", a nested enter would otherwise fire the same trigger again. The mark belongs to the
        // trigger, not the screen, so a second screen of that name doesn't fire it either.
        mTriggerFired[i] = true;
        _perform(trigger.action);
    }
}

void ScreenReplayer::_perform(const Action& action) {
    switch (action.kind) {
        case AK_PUSH: ScreenManager::pushScreen(action.name, action.properties); break;
        case AK_SWAP: ScreenManager::swapScreen(action.name, action.properties); break;
        case AK_POP: ScreenManager::popScreen(false); break;
        case AK_FORCED_POP: ScreenManager::popScreen(true); break;
        case AK_POP_ALL: ScreenManager::popAllScreens(); break;
        case AK_BEGIN: ScreenManager::beginScreenChanges(action.value); break;
        case AK_COMMIT: ScreenManager::commitScreenChanges(); break;
        case AK_COMMIT_TRANSITIONS:
            if (action.properties.empty()) {
                ScreenManager::commitScreenChanges(action.transitionIds, action.duration);
            } else {
                ScreenManager::commitScreenChanges(action.transitionIds, action.duration, action.properties);
            }
            break;
        // The entry is made after the skip returns, so calls recorded during the skip come before
        // it.
        case AK_SKIP: record(ScreenManager::skipTransitionToNextScreen() ? "skip: true" : "skip: false"); break;
        // Only raises the manager's flag; no screen is told at this point.
        case AK_BACK: ScreenManager::mBackKeyPressed = true; break;
        case AK_TOUCH_DOWN: ScreenManager::touchDown(action.value, action.position); break;
        case AK_TOUCH_MOVE: ScreenManager::touchMoved(action.value, action.position, action.lastPosition); break;
        case AK_TOUCH_UP: ScreenManager::touchUp(action.value, action.position); break;
        case AK_ACCEL:
            ScreenManager::accelerometerChanged(action.accel[0], action.accel[1], action.accel[2]);
            break;
        case AK_SET_FLAG: {
            // The cast relies on the script's loaders making nothing but ReplayScreen objects. A
            // name that isn't found becomes an entry and the replay goes on.
            ReplayScreen* screen = static_cast<ReplayScreen*>(ScreenManager::getScreenWithName(action.name));
            if (screen != nullptr) screen->setFlag(action.flag, action.value != 0);
            else record("set: no screen " + std::to_string(action.name));
            break;
        }
    }
}

// index counts from 1. A frame in which screen 5 is updated on top gives "frame 2: 5 update top |
// stack [5]", and one with no entries and no screens gives "frame 3: | stack []".
std::string ScreenReplayer::_frameLine(size_t index) const {
    std::string line = "frame " + std::to_string(index) + ":";
    for (size_t i = 0; i < mEntries.size(); ++i) line.append(i == 0 ? " " : ", ").append(mEntries[i]);
    line += " | stack [";
    for (size_t i = 0; i < ScreenManager::mScreenStack.size(); ++i) {
        if (i > 0) line += " ";
        line += static_cast<ReplayScreen*>(ScreenManager::mScreenStack[i])->mLabel;
    }
    line += "]";
    if (ScreenManager::isTransitioning()) {
        line.append(" | transitions ")
            .append(std::to_string(ScreenManager::mTransitions.size()))
            .append(" phase ")
            .append(std::to_string(ScreenManager::mCurrentTransitionPhase));
    }
    return line;
}

}  // namespace ScreenReplay
