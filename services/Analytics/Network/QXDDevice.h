#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace Tovik {

class UserDefaults;

// The device identifiers the analytics client sends, none of them read from
// the hardware:
// - machineIdentifier: the machine text the shell configured (its settings'
//   machine name), never uname's;
// - macAddress: an installation id in the form of a hardware address, six
//   random bytes written "XX:XX:XX:XX:XX:XX", made once and kept in the user
//   folder's defaults, so it is stable for the installation and means
//   nothing outside it;
// - vendorIdentifier: a random UUID kept beside it;
// - macInfo: QXDChange of macAddress, worked out once per run.
// When the defaults cannot be written the ids are not used at all (a value
// that changed every run would be worse than none): the answers are empty
// and the request leaves "m_token" out. That is logged once per run.
class QXDDevice {
public:
    static const char* const kInstallationAddressKey;  // "QXDInstallationAddress"
    static const char* const kVendorIdentifierKey;     // "QXDVendorIdentifier"

    // The device of the standard user defaults; first asked for on the main thread.
    static QXDDevice& currentDevice();

    explicit QXDDevice(UserDefaults& defaults);

    std::string machineIdentifier();
    // True for the first phones and players' machine texts.
    bool isFirstGeneration();
    std::optional<std::string> macAddress();
    std::optional<std::string> macInfo();
    std::optional<std::string> vendorIdentifier();

private:
    std::optional<std::string> keptValue_internal(const char* key, const std::string& fresh);

    UserDefaults& mDefaults;
    std::mutex mMutex;
    bool mStoreFailed = false;
    bool mMacInfoMade = false;
    std::optional<std::string> mMacInfo;
};

}  // namespace Tovik
