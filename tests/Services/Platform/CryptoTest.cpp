/*
 * Checks the digests, AES modes, Base64 and UUIDs of Crypto. Digests, cipher text and Base64 are
 * compared with fixture files made by the openssl command line, so an error made alike in both
 * directions cannot cancel itself out. Ciphers and Base64 are then also turned back into their
 * input. Malformed input must give false, and a refused cipher call must leave the output string
 * alone.
 */
#include "Platform/Crypto.h"

#include "ServicesTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

using Tovik::Crypto;
using TestSupport::readFixture;

namespace {

// Reads two digits at a time; an odd digit at the end is dropped, and std::stoi throws if a pair
// does not start with a hex digit.
std::string unhex(const std::string& digits) {
    std::string bytes;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string upper(std::string text) {
    // The cast to unsigned char matters: toupper is undefined for negative values other than EOF.
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

const std::string kKey128 = unhex("000102030405060708090a0b0c0d0e0f");
const std::string kKey256 = unhex("00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210");
const std::string kIv = unhex("0f0e0d0c0b0a09080706050403020100");

}  // namespace

TEST(CryptoTest, DigestsMatchTheOpensslCommandLine) {
    const std::string message = readFixture("crypto/message.txt");
    ASSERT_FALSE(message.empty());
    std::string md5 = readFixture("crypto/message.md5");
    // Cuts the line end the fixture file carries, which would otherwise break the comparison.
    md5.erase(md5.find_last_not_of("\n") + 1);
    EXPECT_EQ(Crypto::md5Hex(message), upper(md5));
    EXPECT_EQ(Crypto::hmacSha1("tovik-key", message), readFixture("crypto/message.hmac-sha1"));
}

TEST(CryptoTest, AesMatchesTheOpensslCommandLineBothWays) {
    const std::string blocks = readFixture("crypto/blocks.bin");
    const std::string message = readFixture("crypto/message.txt");
    std::string out;
    ASSERT_TRUE(Crypto::aes128Ecb(true, kKey128, blocks, out));
    EXPECT_EQ(out, readFixture("crypto/blocks.aes128ecb"));
    // Input and output are the same string here and in the CBC call below, so both functions must
    // cope with being called in place.
    ASSERT_TRUE(Crypto::aes128Ecb(false, kKey128, out, out));
    EXPECT_EQ(out, blocks);

    ASSERT_TRUE(Crypto::aes256Cbc(true, kKey256, kIv, message, out));
    EXPECT_EQ(out, readFixture("crypto/message.aes256cbc"));
    ASSERT_TRUE(Crypto::aes256Cbc(false, kKey256, kIv, out, out));
    EXPECT_EQ(out, message);
}

TEST(CryptoTest, AesRefusesWhatItCannotProcess) {
    std::string out = "untouched";
    EXPECT_FALSE(Crypto::aes128Ecb(true, kKey128, std::string(17, 'x'), out));  // not whole blocks
    EXPECT_FALSE(Crypto::aes128Ecb(true, "short", std::string(16, 'x'), out));
    // A wrong key leaves the padding unreadable: a failure, not garbage.
    std::string cipher = readFixture("crypto/message.aes256cbc");
    // One changed bit in the key is enough. Key, vector and cipher text are constant, so the
    // result is the same on each run.
    std::string wrongKey = kKey256;
    wrongKey[0] ^= 1;
    EXPECT_FALSE(Crypto::aes256Cbc(false, wrongKey, kIv, cipher, out));
    // Checked once after all the refusals, since none of them may write to out.
    EXPECT_EQ(out, "untouched");
}

TEST(CryptoTest, Base64MatchesTheOpensslCommandLineAndRefusesMalformedText) {
    const std::string message = readFixture("crypto/message.txt");
    EXPECT_EQ(Crypto::base64Encode(message), readFixture("crypto/message.base64"));
    std::string decoded;
    ASSERT_TRUE(Crypto::base64Decode(readFixture("crypto/message.base64"), decoded));
    EXPECT_EQ(decoded, message);
    // Covers each remainder of three: 1 and 4 bytes end in two padding signs, 2 bytes in one, 0
    // and 3 in none.
    for (size_t length : {0, 1, 2, 3, 4}) {
        std::string bytes = message.substr(0, length);
        ASSERT_TRUE(Crypto::base64Decode(Crypto::base64Encode(bytes), decoded));
        EXPECT_EQ(decoded, bytes) << "length " << length;
    }
    // In order: a length that is no multiple of four, data after padding, a character outside the
    // alphabet, and padding at the start.
    for (const char* bad : {"abc", "ab=c", "a$cd", "=abc"}) EXPECT_FALSE(Crypto::base64Decode(bad, decoded)) << bad;
}

TEST(CryptoTest, UuidsAreVersionFourAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string uuid = Crypto::uuid();
        // Fatal, because the checks below index into the string. With groups of 8, 4, 4, 4 and 12
        // digits, the version stands at 14 and the variant at 19.
        ASSERT_EQ(uuid.size(), 36u);
        EXPECT_EQ(uuid[14], '4');
        EXPECT_NE(std::string("89AB").find(uuid[19]), std::string::npos) << uuid;
        EXPECT_EQ(uuid, upper(uuid));
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 50u);
}
