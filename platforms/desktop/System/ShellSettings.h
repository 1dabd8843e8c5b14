#pragma once

#include "BridgeLinks.h"
#include "SocialSettings.h"

#include <map>
#include <string>
#include <vector>

namespace Tovik {

// What the shell is told at start-up: the command line and the settings file
// "shell.json". The file holds the outside services' keys so that none of them
// is written into the program; it is read from beside the content (the bundle)
// and then from $XDG_CONFIG_HOME/tovik/shell.json, whose keys win. Keys are
// never logged.
struct ShellSettings {
    // Command line.
    bool headless = false;
    int frames = 0;          // stop after this many frames; 0 runs until the window closes
    std::string dumpFrame;   // PNG of the last frame drawn
    std::string device = "phone";  // "phone" or "pad"
    float scale = 0.0f;            // 0: 2 when the display fits it, else 1
    std::string machine = "desktop";
    int memoryMB = -1;             // -1: the machine's own
    std::string bundle;            // the folder holding "Content" and "shell.json"
    std::string userDir;           // the user store; empty: $XDG_DATA_HOME/tovik
    std::string lang;              // "es_ES" in place of the environment's locale
    int logLevel = -1;             // -1: the boot's own minimum severity
    // A launch from a notification: present, and its "PushCommandURI" (may be empty).
    bool launchRemote = false;
    std::string launchPushURI;
    bool launchLocal = false;
    std::string launchLocalPushURI;
    // Opened once the application first becomes active.
    std::string openURL;
    // A play script run on the stepped clock (see ShellScript).
    std::string scriptFile;
    // Prints each engine message the shell handles, its replies and verdict.
    bool logMessages = false;
    // The folder standing for the cloud key-value store ("--cloud-dir", which
    // wins over the file's "cloudFolder"); both empty: no store.
    std::string cloudDir;
    std::string cloudFolder;
    const std::string& cloudStoreFolder() const { return cloudDir.empty() ? cloudFolder : cloudDir; }
    // Where saved pictures go, in place of $XDG_PICTURES_DIR (a "Tovik" folder under it).
    std::string picturesDir;
    // Developer mode ("developer"): F9 opens the level browser, F10 the
    // debug menu, F11 and F12 the test screens. Off, the keys do nothing.
    bool developer = false;
    // A folder standing for the remote folder's root ("developerRemoteFolder"):
    // its files override the bundle's; empty: none.
    std::string developerRemoteFolder;
    // The tweak file polled there, relative to the root ("developerTweakFile").
    std::string developerTweakFile = "Content/Tovik/Data/tweakables.csv";
    // The asset-delivery service's root: "--asset-root", else "root" of the
    // file's "assetDelivery"; empty: no service, nothing goes on the network.
    std::string assetRootOption;
    std::string assetRoot;
    // "probeHost" of "assetDelivery": the host whose reachability gates downloads.
    std::string assetProbeHost;

    // Settings file.
    std::string analyticsEndpoint;  // empty: the analytics client's own
    std::string analyticsAppKey;
    std::string analyticsSecret;
    std::string trackerAppId;
    std::string audienceCustomerNumber;
    std::string audiencePublisherSecret;
    std::string reachabilityHost;
    std::string adPublisherId;
    std::string adLaunchZone;
    std::string adBootZone;
    std::string adStoryEndZone;
    // The end-of-story interstitial's zone by storyline ("adLevelZones":
    // {"1000": "...", ...}) and the offer wall's seven zones ("adOfferWallZones").
    std::map<int, std::string> adLevelZones;
    std::vector<std::string> adOfferWallZones;
    // The achievements service's player; empty: $USER.
    std::string gameServicesAlias;
    // The only hosts a picture link may name, reached over https.
    std::vector<std::string> saveImageHosts;
    // A PEM file of the certificate authorities https peers are checked
    // against in place of the system's (a pinned set, a test's own); empty:
    // the system's. Peers are verified either way.
    std::string trustedAuthorities;
    // Seconds a download may go without a byte arriving before it fails
    // ("networkNoProgressSeconds", 0.1 to 600); 0: the transport's own.
    double networkNoProgressSeconds = 0.0;
    // The outside links ("links": an object of texts, "siblingSchemes" an array).
    BridgeLinks links;
    // The device starts in guided access.
    bool guidedAccess = false;
    // The social network: page, application and the feed post's addresses.
    SocialSettings social;
    // The referral store's addresses and key ("referralStore": an object of texts).
    std::string storeBootstrapUrl;
    std::string storeConfigUrl;
    std::string storeDefaultUrl;
    std::string storeKeyId;
    std::string storeSecret;
    // The promoter's endpoint and error-domain prefix ("promoter").
    std::string promoterEndpoint;
    std::string promoterErrorDomainPrefix;

    // False, with a logged reason, on an unknown option or a bad value.
    static bool parseArguments(int argc, const char* const* argv, ShellSettings& out);
    // Reads the keys the file holds over the current values; an absent file is
    // not an error, a malformed one is logged and changes nothing.
    bool loadFile(const std::string& path);
    // The same for the file's text; name is only for the log.
    bool loadText(const std::string& text, const std::string& name);
    // bundle/shell.json, then the user's configuration file.
    void loadFiles();
    // The root in force: the command line's over the files'.
    const std::string& assetDeliveryRoot() const { return assetRootOption.empty() ? assetRoot : assetRootOption; }
};

}  // namespace Tovik
