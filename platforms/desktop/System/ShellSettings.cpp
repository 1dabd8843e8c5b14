/*
 * Fills a ShellSettings from the command line and from JSON settings files. parseArguments takes
 * the bare flags itself and hands every other option, with the word after it, to setValue,
 * stopping at the first one refused. loadText writes only the keys present with the expected type,
 * so files can be layered: loadFiles reads the bundle's file and then the user's, and the later
 * value wins. The bundle folder is itself set by an option, so the options have to be parsed
 * before loadFiles is called.
 */
#include "ShellSettings.h"

#include "Utilities/Logger.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using Quendal::Logger;

namespace Tovik {

namespace {

const char* const kShellSettingsTag = "Shell";

// The whole text must be a number in low..high: no digits at all or "12x" is refused, and out is
// written only on success. A number too large for long comes back from strtol as its limit, which
// the range check then refuses.
bool readInt(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high) return false;
    out = int(value);
    return true;
}

// The range test is written as a negation so that "nan", which strtof accepts, is refused too:
// every comparison with it is false. The default 0 can't be given as an option, only left in
// place.
bool readScale(const char* text, float& out) {
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text || *end != '\0' || !(value >= 1.0f && value <= 4.0f)) return false;
    out = value;
    return true;
}

// False means an unknown key or a refused value, and the field then keeps what it had. Options
// holding plain text take the value as it stands, with no check that a path exists.
bool setValue(ShellSettings& s, const std::string& key, const char* value) {
    if (key == "--frames") return readInt(value, 1, 100000000, s.frames);
    if (key == "--dump-frame") s.dumpFrame = value;
    else if (key == "--device") {
        if (std::strcmp(value, "phone") != 0 && std::strcmp(value, "pad") != 0) return false;
        s.device = value;
    } else if (key == "--scale") return readScale(value, s.scale);
    else if (key == "--machine") s.machine = value;
    else if (key == "--memory-mb") return readInt(value, 0, 1 << 24, s.memoryMB);
    else if (key == "--bundle") s.bundle = value;
    else if (key == "--user-dir") s.userDir = value;
    else if (key == "--cloud-dir") s.cloudDir = value;
    else if (key == "--pictures-dir") s.picturesDir = value;
    else if (key == "--lang") s.lang = value;
    else if (key == "--log-level") return readInt(value, 0, 5, s.logLevel);
    else if (key == "--launch-push-uri") {
        // Kept apart from the text so that an empty URI still counts as a launch from a
        // notification.
        s.launchRemote = true;
        s.launchPushURI = value;
    } else if (key == "--launch-local-push-uri") {
        s.launchLocal = true;
        s.launchLocalPushURI = value;
    } else if (key == "--open-url") {
        s.openURL = value;
    } else if (key == "--script") {
        s.scriptFile = value;
    } else if (key == "--dev-remote") {
        s.developerRemoteFolder = value;
    } else if (key == "--asset-root") {
        s.assetRootOption = value;
    } else {
        return false;
    }
    return true;
}

// A missing key or one of another type leaves out alone, which is what lets a second file override
// only the keys it names. An empty text is still a text and replaces the earlier value.
void readString(const nlohmann::json& object, const char* key, std::string& out) {
    auto found = object.find(key);
    if (found != object.end() && found->is_string()) out = found->get<std::string>();
}

// An array replaces the list whole; its entries that are not texts are skipped.
void readStrings(const nlohmann::json& object, const char* key, std::vector<std::string>& out) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_array()) return;
    // Cleared only once the key is known to hold an array: "[]" empties the list, while an absent
    // key keeps it. ["a", 5, "b"] gives "a" and "b".
    out.clear();
    for (const auto& entry : *found) {
        if (entry.is_string()) out.push_back(entry.get<std::string>());
    }
}

// Merges link by link: a user file whose "links" names only "helpSite" keeps the bundle's other
// links. "siblingSchemes" is the exception, being replaced as a whole.
void readLinks(const nlohmann::json& root, BridgeLinks& links) {
    auto found = root.find("links");
    if (found == root.end() || !found->is_object()) return;
    const nlohmann::json& object = *found;
    readString(object, "redirectBase", links.redirectBase);
    readString(object, "socialAppProfile", links.socialAppProfile);
    readString(object, "socialRussianPage", links.socialRussianPage);
    readString(object, "siblingStorePage", links.siblingStorePage);
    readString(object, "affiliateStoreLink", links.affiliateStoreLink);
    readString(object, "termsOfUse", links.termsOfUse);
    readString(object, "privacyPolicy", links.privacyPolicy);
    readString(object, "helpSite", links.helpSite);
    readStrings(object, "siblingSchemes", links.siblingSchemes);
}

void readSocial(const nlohmann::json& root, SocialSettings& social) {
    auto found = root.find("social");
    if (found == root.end() || !found->is_object()) return;
    const nlohmann::json& object = *found;
    readString(object, "pageId", social.pageId);
    readString(object, "appId", social.appId);
    readString(object, "appNamespace", social.appNamespace);
    readString(object, "objectPageHost", social.objectPageHost);
    readString(object, "iconPicture", social.iconPicture);
    readString(object, "storePage", social.storePage);
    auto account = object.find("account");
    if (account != object.end() && account->is_string()) {
        social.account = account->get<std::string>();
        // Records that the key was given, even as an empty text, which readString could not tell
        // the caller. A later file without "account" leaves both fields as they are.
        social.accountSet = true;
    }
}

}  // namespace

// Starts at 1 to pass over the program's name. On false, the options before the bad one have
// already been written to out.
bool ShellSettings::parseArguments(int argc, const char* const* argv, ShellSettings& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--headless") {
            out.headless = true;
            continue;
        }
        if (key == "--log-messages") {
            out.logMessages = true;
            continue;
        }
        if (key == "--dev") {
            out.developer = true;
            continue;
        }
        // An option that needs a value fails when it is the last word. The next word is taken as
        // the value whatever it looks like, so "--script --headless" names a script "--headless"
        // and doesn't set the flag.
        if (i + 1 >= argc || !setValue(out, key, argv[i + 1])) {
            Logger::printf(kShellSettingsTag, Logger::SEV_ERROR, "unknown option or bad value: %s\n", key.c_str());
            return false;
        }
        // Steps over the value; the loop's own increment then moves on to the next option.
        ++i;
    }
    return true;
}

bool ShellSettings::loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened counts as absent, and the current values stand. An empty file
    // does get parsed, and fails as not being JSON.
    if (!in) return true;
    std::stringstream text;
    text << in.rdbuf();
    return loadText(text.str(), path);
}

bool ShellSettings::loadText(const std::string& text, const std::string& name) {
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value and is refused before any field changes. Past that check the load succeeds even if
    // single keys are ignored.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Logger::printf(kShellSettingsTag, Logger::SEV_ERROR, "settings file %s is not a JSON object; ignored\n",
                       name.c_str());
        return false;
    }
    readString(root, "analyticsEndpoint", analyticsEndpoint);
    readString(root, "analyticsAppKey", analyticsAppKey);
    readString(root, "analyticsSecret", analyticsSecret);
    readString(root, "trackerAppId", trackerAppId);
    readString(root, "audienceCustomerNumber", audienceCustomerNumber);
    readString(root, "audiencePublisherSecret", audiencePublisherSecret);
    readString(root, "reachabilityHost", reachabilityHost);
    readString(root, "adPublisherId", adPublisherId);
    readString(root, "adLaunchZone", adLaunchZone);
    readString(root, "adBootZone", adBootZone);
    readString(root, "adStoryEndZone", adStoryEndZone);
    readString(root, "cloudFolder", cloudFolder);
    readString(root, "gameServicesAlias", gameServicesAlias);
    readStrings(root, "adOfferWallZones", adOfferWallZones);
    auto levelZones = root.find("adLevelZones");
    if (levelZones != root.end() && levelZones->is_object()) {
        // Unlike "links", this object replaces the earlier zones whole: {"1001": "z"} leaves just
        // storyline 1001, even if an earlier file named 1000.
        adLevelZones.clear();
        // Only the three storylines that have their own zone are read.
        for (int storyline : {1000, 1001, 1002}) {
            std::string zone;
            readString(*levelZones, std::to_string(storyline).c_str(), zone);
            // A missing, mistyped or empty zone gets no entry, so a storyline found in the map has
            // a zone text.
            if (!zone.empty()) adLevelZones[storyline] = zone;
        }
    }
    auto developerMode = root.find("developer");
    // The "--dev" option writes this same field, so whichever is applied last decides.
    if (developerMode != root.end() && developerMode->is_boolean()) developer = developerMode->get<bool>();
    readString(root, "developerRemoteFolder", developerRemoteFolder);
    readString(root, "developerTweakFile", developerTweakFile);
    auto guided = root.find("guidedAccess");
    if (guided != root.end() && guided->is_boolean()) guidedAccess = guided->get<bool>();
    readLinks(root, links);
    readStrings(root, "saveImageHosts", saveImageHosts);
    readString(root, "trustedAuthorities", trustedAuthorities);
    auto noProgress = root.find("networkNoProgressSeconds");
    if (noProgress != root.end() && noProgress->is_number()) {
        const double seconds = noProgress->get<double>();
        // A value outside the range, such as 0.05 or 0, is logged and the earlier setting stays;
        // the rest of the file is still read.
        if (seconds >= 0.1 && seconds <= 600.0) {
            networkNoProgressSeconds = seconds;
        } else {
            Logger::printf(kShellSettingsTag, Logger::SEV_ERROR,
                           "networkNoProgressSeconds %g is outside 0.1 to 600; ignored\n", seconds);
        }
    }
    readSocial(root, social);
    auto store = root.find("referralStore");
    if (store != root.end() && store->is_object()) {
        readString(*store, "bootstrapUrl", storeBootstrapUrl);
        readString(*store, "configUrl", storeConfigUrl);
        readString(*store, "defaultStoreUrl", storeDefaultUrl);
        readString(*store, "keyId", storeKeyId);
        readString(*store, "secret", storeSecret);
    }
    auto promoter = root.find("promoter");
    if (promoter != root.end() && promoter->is_object()) {
        readString(*promoter, "endpoint", promoterEndpoint);
        readString(*promoter, "errorDomainPrefix", promoterErrorDomainPrefix);
    }
    auto delivery = root.find("assetDelivery");
    if (delivery != root.end() && delivery->is_object()) {
        // Goes to assetRoot, not assetRootOption, so assetDeliveryRoot() can prefer the command
        // line even though the files are read later.
        readString(*delivery, "root", assetRoot);
        readString(*delivery, "probeHost", assetProbeHost);
    }
    return true;
}

// The results of loadFile are not looked at, so a malformed bundle file doesn't keep the user's
// file from being read.
void ShellSettings::loadFiles() {
    if (!bundle.empty()) loadFile(bundle + "/shell.json");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Only an absolute path is used; with XDG_CONFIG_HOME "conf" and HOME "/home/u" the file read
    // is /home/u/.config/tovik/shell.json. An absolute XDG_CONFIG_HOME rules out the HOME folder,
    // even if it holds no settings file.
    if (config != nullptr && config[0] == '/') {
        loadFile(std::string(config) + "/tovik/shell.json");
    } else if (home != nullptr && home[0] == '/') {
        loadFile(std::string(home) + "/.config/tovik/shell.json");
    }
}

}  // namespace Tovik
