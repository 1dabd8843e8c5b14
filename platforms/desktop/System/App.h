#pragma once

#include "AppLifecycle.h"
#include "ShellScript.h"
#include "ShellSettings.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quendal {
struct AABB;
struct Color;
}

namespace Tovik {

class Clock;
class FakeReachability;
class ShellScriptPlayer;
class EAGLView;
class SDLGLContext;
class TouchInput;
class TovikGameAppDelegate;
class TovikGameViewController;
class WebView;

// The application object: makes the window, the view, the view controller and
// the application delegate, calls their start-up operations in the order the
// phone's system would, then runs the frame loop until the window closes or
// the asked number of frames has been drawn. Headless, the loop runs on a
// stepped clock of 1/60 s a refresh.
class App {
public:
    explicit App(const ShellSettings& settings);
    ~App();

    // False when the window cannot be made or the user folder is unusable.
    bool start();
    // Runs to the end; the process's exit code.
    int run();
    // One display refresh: events, then a frame when one is due. False once
    // the loop should end.
    bool refresh();

    // Plays the script from the first refresh on; the run ends with it, with
    // exit code 1 when it fails.
    void setScript(const ShellScript& script);
    // Writes the frame drawn next as a PNG, through the writer the program
    // gives, and prints the path with the stack that frame shows. Several
    // asked before one frame are all written from it.
    void dumpNextFrame(const std::string& path);
    // Prints, with the frame drawn next, every shown widget of each screen on
    // the stack (printWidgets), so a layout can be checked against the screen
    // in the frame that was pictured.
    void listWidgetsNextFrame();
    // "widget SCREEN ID KIND LEFT TOP RIGHT BOTTOM CAPTIONED SCROLLS" a line,
    // boxes in points, from the bottom screen up; widgets under a hidden one
    // are left out. CAPTIONED: 1 for a button or label with text to read;
    // SCROLLS: 1 for a widget held by a scrolling container. A label with
    // text or a button with a caption goes on with "text R G B A LEFT TOP
    // RIGHT BOTTOM LINE": the colour the text is drawn with, the rectangle it
    // covers and the height of one of its lines, so that a picture can be
    // read for the text's size and its contrast with what is behind it.
    // A label with text is followed by "says SCREEN ID TEXT", its text on
    // one line (a line break as the two characters "\n").
    static void printWidgets();
    void setFrameWriter(std::function<void(const std::string& path, int width, int height)> writer) {
        mFrameWriter = std::move(writer);
    }

    // Called just before the last frame is shown, while its pixels can be read.
    void setLastFrameHook(std::function<void(int width, int height)> hook) { mLastFrameHook = std::move(hook); }

    // Frames the game went through; headless, most of them were not
    // rasterised (GLContext::frameWanted), the last one always is.
    int framesDrawn() const { return mFramesDrawn; }
    // The longest wait between two drawn frames while a content script's
    // process ran, in seconds (0 when none ran): what the player saw of it.
    double longestFrameGapDuringScripts() const { return mLongestScriptGap; }
    // Display refreshes the run went through, with or without a frame.
    int refreshes() const { return mRefreshes; }
    // The user's Library folder, once start() has made it.
    const std::string& libraryFolder() const { return mLibrary; }
    TovikGameViewController* viewController() const { return mViewController.get(); }
    TovikGameAppDelegate* appDelegate() const { return mAppDelegate.get(); }
    AppLifecycle* lifecycle() const { return mLifecycle.get(); }
    // The events of the window and the device other than touches: lifecycle,
    // low memory, the back key and the arrow keys' tilt.
    void handleDeviceEvent(const SDL_Event& event);
    // Escape, the keyboard's back key and the mouse's back button stand for
    // the phone's back key (held keys repeat nothing).
    static bool isBackKey(const SDL_Event& event);
    // F9 to F12 in developer mode: the level browser in edit mode, the debug
    // menu's version view, and the two test screens.
    void developerKey(SDL_Keycode key);
    // The reading the arrow keys have tilted to, from lying flat face up.
    static void tiltForKey(SDL_Keycode key, float& x, float& y, float& z);
    // "stack: [519]" and the like: the screen ids from the bottom.
    static std::string describeStack();
    // Where a picture dumped with the widgets listed has its twin drawn
    // without the labels' and buttons' texts: "shot.png", "shot_behind_text.png".
    static std::string behindTextPath(const std::string& path);
    // And its third, that twin with the texts drawn over it, after everything
    // else: "shot_texts_over.png". Where a text's pixels differ between the
    // frame and this one, something is drawn over the text.
    static std::string textsOverPath(const std::string& path);

    // The play script's "network" line: its first use installs a provider of
    // the script's own in place of the machine's, for the rest of the run.
    static void setScriptNetworkStatus(std::shared_ptr<FakeReachability>& scriptNetwork, int status);

    // $XDG_DATA_HOME/tovik, else ~/.local/share/tovik; empty when neither is set.
    static std::string defaultUserDir();
    // Makes the folder and its parents; false, logged, when it cannot.
    static bool makeFolderWithParents(const std::string& path);

private:
    // While the referral store is the root it takes the touches; true when it took this one.
    bool storeTouch_internal(const SDL_Event& event);
    void armFrameHook_internal();
    // A text's part of a "widget" line: its colour, where it is drawn and one line's height.
    static void printText_internal(const Quendal::Color& color, const Quendal::AABB& box, float line);
    // A label's text as a "says" line prints it: line breaks written out, tabs as blanks.
    static std::string oneLine_internal(const std::string& text);
    // The twins of the picture dumped at path.
    void drawBehindText_internal(const std::string& path, int width, int height);
    static std::function<std::unique_ptr<WebView>()> makeStoreWebView_internal(bool headless);

    ShellSettings mSettings;
    std::string mLibrary;
    bool mSDLStarted = false;
    bool mQuit = false;
    bool mScriptLastFrameDue = false;    // the next frame is the finished script's last one
    bool mScriptLastFrameDrawn = false;
    bool mScriptTerminatePending = false;  // a script's quit waits for its last frame
    std::vector<std::string> mPendingDumps;  // to be written from the next frame drawn
    bool mWidgetsPending = false;  // the widgets to be listed with the next frame drawn
    bool mFrameHookArmed = false;  // the context's hook will serve the two above
    int mDumpWaits = 0;  // refreshes a finished script has waited for its dumps
    int mFramesDrawn = 0;
    double mLongestScriptGap = 0.0;
    std::chrono::steady_clock::time_point mLastFrameAt;
    int mRefreshes = 0;
    std::unique_ptr<Clock> mClock;
    std::shared_ptr<SDLGLContext> mContext;
    std::unique_ptr<EAGLView> mView;
    std::unique_ptr<TovikGameViewController> mViewController;
    std::unique_ptr<TovikGameAppDelegate> mAppDelegate;
    std::unique_ptr<TouchInput> mTouchInput;
    std::unique_ptr<AppLifecycle> mLifecycle;
    bool mOpenURLDelivered = false;
    float mTiltX = 0.0f;
    float mTiltY = -1.0f;
    float mTiltZ = 0.0f;
    int mExitCode = 0;
    std::unique_ptr<ShellScriptPlayer> mScriptPlayer;
    std::shared_ptr<FakeReachability> mScriptNetwork;
    std::function<void(int, int)> mLastFrameHook;
    std::function<void(const std::string&, int, int)> mFrameWriter;
};

}  // namespace Tovik
