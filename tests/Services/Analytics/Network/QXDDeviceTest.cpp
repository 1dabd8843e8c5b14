/*
 * Checks that a device's ids persist in the user defaults of one folder, differ between folders
 * and are withheld when they cannot be stored, and that text is obscured and encrypted as
 * expected. The device works on the UserDefaults it is given, and macInfo matches the address
 * passed through QXDChange. The machine text and the obscuring table and mask come from shared
 * settings, so the tests that change them save a copy first and put it back at the end.
 */
#include "Analytics/Network/DataChangeHelper.h"
#include "Analytics/Network/QXDDevice.h"
#include "Analytics/Network/QXDNetworkSettings.h"
#include "Platform/ServiceEnvironment.h"
#include "Platform/UserDefaults.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Tovik;
using TestSupport::TempDir;

namespace {

// The hardware addresses of this machine's network interfaces.
std::vector<std::string> interfaceAddresses() {
    std::vector<std::string> found;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable directory from throwing; the list then
    // just comes back empty or short.
    for (std::filesystem::directory_iterator it("/sys/class/net", ec), end; !ec && it != end; it.increment(ec)) {
        std::ifstream in(it->path() / "address");
        std::string address;
        if (in >> address) {
            // Upper case matches the form looksLikeAddress demands, so that the comparison with
            // the id is not decided by letter case.
            for (char& ch : address) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
            found.push_back(address);
        }
    }
    return found;
}

// "XX:XX:XX:XX:XX:XX" in upper-case hexadecimal.
bool looksLikeAddress(const std::string& text) {
    if (text.size() != 17) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Six pairs and five colons make 17 characters, with the colons at indexes 2, 5, 8, 11 and
        // 14, where i % 3 is 2.
        bool colon = i % 3 == 2;
        if (colon != (text[i] == ':')) return false;
        if (!colon && !isxdigit(static_cast<unsigned char>(text[i]))) return false;
        if (!colon && islower(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

}  // namespace

TEST(QXDDeviceTest, InstallationIdIsKeptPerUserFolderAndIsNoHardwareAddress) {
    TempDir first, second;
    std::string idOfFirstRun, vendorOfFirstRun;
    {
        // The inner scope ends the first run: both objects are gone before the same file is opened
        // again, so matching ids must have outlived them.
        UserDefaults defaults(first / "defaults.json");
        QXDDevice device(defaults);
        idOfFirstRun = device.macAddress().value_or("");
        vendorOfFirstRun = device.vendorIdentifier().value_or("");
    }
    EXPECT_TRUE(looksLikeAddress(idOfFirstRun)) << idOfFirstRun;
    EXPECT_EQ(vendorOfFirstRun.size(), 36u);
    {
        UserDefaults defaults(first / "defaults.json");
        QXDDevice device(defaults);
        EXPECT_EQ(device.macAddress().value_or(""), idOfFirstRun) << "a second run on the same user folder";
        EXPECT_EQ(device.vendorIdentifier().value_or(""), vendorOfFirstRun);
        std::optional<std::string> info = device.macInfo();
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(*info, DataChangeHelper::QXDChange(idOfFirstRun).value());
    }
    UserDefaults other(second / "defaults.json");
    EXPECT_NE(QXDDevice(other).macAddress().value_or(""), idOfFirstRun) << "another user folder";
    for (const std::string& hardware : interfaceAddresses()) EXPECT_NE(idOfFirstRun, hardware);
}

TEST(QXDDeviceTest, UnwritableStoreLeavesTheIdOut) {
    TempDir folder;
    // A file where the defaults' folder should be: no write can succeed.
    UserDefaults defaults(folder.write("blocker", "x") + "/defaults.json");
    QXDDevice device(defaults);
    // An id that cannot be kept would differ on the next run, so none is given out, and the key is
    // not left in the defaults either.
    EXPECT_FALSE(device.macAddress().has_value());
    EXPECT_FALSE(device.macInfo().has_value());
    EXPECT_FALSE(device.vendorIdentifier().has_value());
    EXPECT_FALSE(defaults.hasKey(QXDDevice::kInstallationAddressKey));
}

TEST(QXDDeviceTest, MachineIdentifierIsTheConfiguredText) {
    ServiceEnvironment saved = ServiceEnvironment::shared();
    struct Case {
        const char* machine;
        bool firstGeneration;
    };
    const Case cases[] = {{"iPhone1,2", true}, {"iPod1,1", true}, {"Desktop1,1", false}, {"", false}};
    for (const Case& c : cases) {
        ServiceEnvironment environment = saved;
        environment.machine = c.machine;
        ServiceEnvironment::setShared(environment);
        TempDir folder;
        UserDefaults defaults(folder / "d.json");
        QXDDevice device(defaults);
        EXPECT_EQ(device.machineIdentifier(), c.machine);
        EXPECT_EQ(device.isFirstGeneration(), c.firstGeneration) << c.machine;
    }
    ServiceEnvironment::setShared(saved);
}

TEST(DataChangeHelperTest, ObscuringLengthsAndAKnownAnswer) {
    QXDNetworkSettings saved = QXDNetworkSettings::shared();
    QXDNetworkSettings settings;
    settings.obscuringTable = "TovikDummyObscure20!";
    // Each set bit drops the table character at its position: 20 characters less four leave the 16
    // that an AES-128 key needs.
    settings.obscuringMask = 0x20421;  // leaves out positions 0, 5, 10 and 17
    QXDNetworkSettings::setShared(settings);
    struct Case {
        const char* name;
        std::string text;
        size_t digits;
    };
    // Text is filled up to whole 16-byte blocks and each byte gives two digits: 17 bytes take two
    // blocks and 64 digits, 36 bytes three blocks and 96. Exactly 16 bytes stay at one block, with
    // no extra one for padding.
    const Case cases[] = {
        {.name = "empty", .text = "", .digits = 0},
        {.name = "16 bytes", .text = std::string(16, 'a'), .digits = 32},
        {.name = "17 bytes", .text = std::string(17, 'a'), .digits = 64},
        {.name = "a UUID", .text = "01234567-89AB-CDEF-0123-456789ABCDEF", .digits = 96},
    };
    for (const Case& c : cases) {
        std::optional<std::string> changed = DataChangeHelper::QXDChange(c.text);
        ASSERT_TRUE(changed.has_value()) << c.name;
        EXPECT_EQ(changed->size(), c.digits) << c.name;
        EXPECT_EQ(changed->find_first_not_of("0123456789abcdef"), std::string::npos) << c.name;
    }
    // Worked out with openssl enc -aes-128-ecb -nopad under "ovikummybscure0!".
    EXPECT_EQ(DataChangeHelper::QXDChange(std::string("0123456789abcdef")).value(), "f9ac42da36556aa4b0cfbc71f9a6953b");
    EXPECT_EQ(DataChangeHelper::QXDChange(std::string("AB:CD")).value(), "099c3206f8cad2a5a786c2e09a001bd5");
    // No text gives no value, unlike empty text, which gives an empty result.
    EXPECT_FALSE(DataChangeHelper::QXDChange(std::nullopt).has_value());

    settings.obscuringMask = 0x1;  // leaves 19 bytes: no AES-128 key
    QXDNetworkSettings::setShared(settings);
    EXPECT_FALSE(DataChangeHelper::QXDChange(std::string("x")).has_value());
    QXDNetworkSettings::setShared(saved);
}

TEST(DataChangeHelperTest, AesRoundTripAndRefusals) {
    // This key has 9 characters and the one further down 40, neither of them an AES key length;
    // both are accepted, and reverting with the same text works.
    std::optional<std::string> changed = DataChangeHelper::changeBase64String("a secret line", "short key");
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(DataChangeHelper::revertBase64String(*changed, "short key").value_or(""), "a secret line");
    EXPECT_FALSE(DataChangeHelper::revertBase64String(*changed, "another key").has_value());
    EXPECT_FALSE(DataChangeHelper::revertBase64String("not base64!", "short key").has_value());
    std::optional<std::string> data = DataChangeHelper::changeData("bytes", std::string(40, 'k'), "iv");
    ASSERT_TRUE(data.has_value());
    // Five bytes fill up to one 16-byte block, with nothing stored beside it.
    EXPECT_EQ(data->size(), 16u);
    EXPECT_EQ(DataChangeHelper::revertData(*data, std::string(40, 'k'), "iv").value_or(""), "bytes");
}
