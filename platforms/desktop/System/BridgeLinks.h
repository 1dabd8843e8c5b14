#pragma once

#include <string>
#include <vector>

namespace Tovik {

// The outside addresses the shell opens for the game: its social page, the
// maker's redirect host (the paths after it are fixed by the game), the
// sibling game's store page and its URL schemes, and the publisher's pages.
// They are settings ("links" in shell.json); these are our own example hosts.
struct BridgeLinks {
    std::string redirectBase = "https://go.tovikgame.example";
    // The social network's application link to the game page, and the web
    // page shown in Russian.
    std::string socialAppProfile = "socialapp://profile/480215937";
    std::string socialRussianPage = "https://social.example/tovikgame.ru";
    std::string siblingStorePage = "https://store.example/app/tremblix3";
    std::string affiliateStoreLink = "https://affiliate.example/click?to=store.example%2Fapp%2Ftremblix3";
    std::string termsOfUse = "https://www.tovikgame.example/terms";
    std::string privacyPolicy = "https://www.tovikgame.example/privacy";
    std::string helpSite = "https://help.tovikgame.example";
    // Asked in order: the first the desktop can open means the game is there.
    std::vector<std::string> siblingSchemes = {"tremblix3://areyouthere", "tremblix3lite://areyouthere"};
};

}  // namespace Tovik
