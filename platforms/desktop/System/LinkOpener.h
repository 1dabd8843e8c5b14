#pragma once

#include <set>
#include <string>
#include <vector>

namespace Tovik {

// Opens outside links for the shell, as the phone's application object does.
// In a window a link goes to the desktop's browser through SDL_OpenURL;
// headless nothing is opened, only recorded. The desktop cannot ask whether an
// application handles a scheme, so only "http" and "https" and the schemes
// marked openable count as openable; any other link is refused.
class LinkOpener {
public:
    static LinkOpener& shared();

    void setHeadless(bool headless) { mHeadless = headless; }
    // "scheme" without "://": links of it count as openable from now on.
    void addOpenableScheme(const std::string& scheme) { mOpenableSchemes.insert(scheme); }

    bool canOpenURL(const std::string& url);
    // False, with nothing opened, for a link that is not openable or that the
    // desktop refused.
    bool openURL(const std::string& url);

    // The links asked about and the links opened, in order, the latest 256 of each.
    const std::vector<std::string>& asked() const { return mAsked; }
    const std::vector<std::string>& opened() const { return mOpened; }
    // Forgets the records and the marked schemes.
    void reset();

private:
    bool openable_internal(const std::string& url) const;

    bool mHeadless = true;
    std::set<std::string> mOpenableSchemes;
    std::vector<std::string> mAsked;
    std::vector<std::string> mOpened;
};

}  // namespace Tovik
