// tovik: the game in a window (or, with --headless, on an offscreen surface).
//
//   tovik [--headless] [--frames N] [--dump-frame out.png] [--device phone|pad] [--scale 1|2]
//         [--machine NAME] [--memory-mb N] [--bundle DIR] [--user-dir DIR] [--lang es_ES]
//         [--log-level 0..5] [--launch-push-uri URI] [--launch-local-push-uri URI]
//         [--open-url URL] [--script FILE] [--log-messages] [--pictures-dir DIR] [--asset-root URL]
//
// --log-messages prints every engine message the shell handles, the replies
// it broadcasts while handling it (indented under it) and its verdict.
//
// A script (see System/ShellScript.h) with a bad line stops the run before
// the first frame with "script:LINE: reason" and exit code 2; a script that
// fails while playing ends the run with exit code 1.
//
// At the end it prints the screen stack ("stack: [519]"), so a script can
// tell where the run ended, the frames drawn and the display refreshes passed
// (a refresh draws no frame while the game is inactive), and whether the
// player's database is open ("database 1000: open").

#include "Classes/ContentScriptChild.h"
#include "Graphics/FrameCapture.h"
#include "Platform/HttpClient.h"
#include "Platform/MainQueue.h"
#include "System/App.h"
#include "System/ShellScript.h"
#include "System/ShellSettings.h"
#include "Utilities/ContentScriptProcess.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // A content script's process: this program again, started by the game
    // (Quendal::ContentScriptProcess), before anything of the game is made.
    if (argc > 1 && std::strcmp(argv[1], Quendal::ContentScriptProcess::kArgument) == 0)
        return Tovik::runContentScriptChild(argc, argv);
    // This thread is the main queue's; libcurl is set up here, before any
    // service thread can start a transfer.
    Tovik::MainQueue::shared().makeCurrentThreadMain();
    Tovik::HttpClient::initialiseLibrary();
    Tovik::ShellSettings settings;
    settings.bundle = TOVIK_DEFAULT_BUNDLE;
    if (!Tovik::ShellSettings::parseArguments(argc, argv, settings)) {
        std::fprintf(stderr, "usage: tovik [--headless] [--frames N] [--dump-frame out.png] [--device phone|pad] "
                             "[--scale S] [--machine NAME] [--memory-mb N] [--bundle DIR] [--user-dir DIR] "
                             "[--lang LL_CC] [--log-level N] [--launch-push-uri URI] [--launch-local-push-uri URI] [--open-url URL] "
                             "[--script FILE] [--log-messages] [--pictures-dir DIR] [--asset-root URL]\n");
        return 2;
    }
    Tovik::ShellScript script;
    if (!settings.scriptFile.empty() && !script.load(settings.scriptFile)) {
        std::fprintf(stderr, "%s\n", script.error().c_str());
        return 2;
    }
    int result = 1;
    {
        Tovik::App app(settings);
        if (!settings.dumpFrame.empty()) {
            const std::string path = settings.dumpFrame;
            // The frames as the window shows them: opaque.
            app.setLastFrameHook([path](int width, int height) {
                if (!Quendal::FrameCapture::writeFramebufferPng(path, width, height, true)) {
                    Quendal::Logger::printf("Shell", Quendal::Logger::SEV_ERROR, "could not write %s\n", path.c_str());
                }
            });
        }
        app.setFrameWriter([](const std::string& path, int width, int height) {
            if (!Quendal::FrameCapture::writeFramebufferPng(path, width, height, true)) {
                Quendal::Logger::printf("Shell", Quendal::Logger::SEV_ERROR, "could not write %s\n", path.c_str());
            }
        });
        if (!settings.scriptFile.empty()) app.setScript(script);
        if (app.start()) {
            result = app.run();
            // The run's summary is read back from the output it shares with
            // the libraries' own messages on standard error at exit: emptied
            // first, the buffer holds the summary's lines whole, so none is
            // cut by a message written between two halves of it.
            std::fflush(stdout);
            std::printf("%s\n", Tovik::App::describeStack().c_str());
            std::printf("frames: %d\n", app.framesDrawn());
            if (app.longestFrameGapDuringScripts() > 0.0)
                std::printf("longest frame gap during content scripts: %.3f s\n", app.longestFrameGapDuringScripts());
            std::printf("refreshes: %d\n", app.refreshes());
            const bool open = Quendal::DatabaseManager::_getDatabase(Quendal::MAIN_DATABASE_ID) != nullptr;
            std::printf("database %d: %s\n", Quendal::MAIN_DATABASE_ID, open ? "open" : "closed");
            // The player's database closes with the run; a connection left to
            // the static map's destruction would be memory lost at exit.
            Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
        }
    }
    return result;
}
