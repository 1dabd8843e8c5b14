#pragma once

#include <string>

namespace Tovik {

// The digests and ciphers the service clients ask of the platform, on
// OpenSSL's EVP calls. Byte strings travel as std::string; every call that can
// fail answers false (or an empty text) and leaves a "[Crypto]" log line.
class Crypto {
public:
    // 32 upper-case hexadecimal digits.
    static std::string md5Hex(const std::string& bytes);
    // The 20-byte digest.
    static std::string hmacSha1(const std::string& key, const std::string& bytes);

    // AES-128 in ECB mode without padding: the input must be a whole number of
    // 16-byte blocks and the key exactly 16 bytes.
    static bool aes128Ecb(bool encrypt, const std::string& key, const std::string& input, std::string& output);
    // AES-256 in CBC mode with PKCS#7 padding: key of 32 bytes, iv of 16.
    static bool aes256Cbc(bool encrypt, const std::string& key, const std::string& iv, const std::string& input,
                          std::string& output);

    // Standard alphabet with "=" padding, no line breaks.
    static std::string base64Encode(const std::string& bytes);
    // Refuses anything that is not well-formed Base64 (whitespace is skipped).
    static bool base64Decode(const std::string& text, std::string& bytes);

    static bool randomBytes(size_t count, std::string& bytes);
    // A random (version 4) UUID, upper-case as the platform writes them.
    static std::string uuid();

    static std::string hex(const std::string& bytes, bool upperCase);
};

}  // namespace Tovik
