/*
 * Decides whether a link may leave the program and hands accepted ones to SDL. canOpenURL and
 * openURL share one check, so they agree on a link's form and scheme. The first records every
 * question, the second only links that passed and that the desktop did not refuse.
 */
#include "LinkOpener.h"

#include "RecentHistory.h"

#include "Utilities/Logger.h"

#include <SDL2/SDL.h>

using Quendal::Logger;

namespace Tovik {

namespace {

const char* const kLinkOpenerTag = "Links";

// A link with bytes outside printable ASCII is not one the desktop should be
// handed, whatever its scheme.
bool isPrintableASCII(const std::string& url) {
    for (char c : url) {
        if (c <= ' ' || c > '~') return false;
    }
    return !url.empty();
}

}  // namespace

LinkOpener& LinkOpener::shared() {
    static LinkOpener opener;
    return opener;
}

bool LinkOpener::openable_internal(const std::string& url) const {
    const size_t colon = url.find("://");
    // "://x" has its colon at 0 and so no scheme; "mailto:a" lacks "://" and is refused even when
    // its scheme was marked.
    if (colon == std::string::npos || colon == 0 || !isPrintableASCII(url)) return false;
    const std::string scheme = url.substr(0, colon);
    return scheme == "http" || scheme == "https" || mOpenableSchemes.count(scheme) != 0;
}

bool LinkOpener::canOpenURL(const std::string& url) {
    keepRecent(mAsked, url);
    return openable_internal(url);
}

bool LinkOpener::openURL(const std::string& url) {
    if (!openable_internal(url)) {
        Logger::printf(kLinkOpenerTag, Logger::SEV_INFO, "link not openable here; dropped\n");
        return false;
    }
    // Headless stops the test before SDL is called, and the link still counts as opened.
    if (!mHeadless && SDL_OpenURL(url.c_str()) != 0) {
        Logger::printf(kLinkOpenerTag, Logger::SEV_WARN, "the desktop did not open %s: %s\n", url.c_str(),
                       SDL_GetError());
        return false;
    }
    keepRecent(mOpened, url);
    return true;
}

void LinkOpener::reset() {
    mOpenableSchemes.clear();
    mAsked.clear();
    mOpened.clear();
}

}  // namespace Tovik
