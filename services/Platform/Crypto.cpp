/*
 * Turns byte strings into digests, cipher text, Base64 and random identifiers through OpenSSL.
 * Both AES calls check their sizes first and then share runCipher(), which owns the OpenSSL
 * context for the length of one call. Results are built in a local string and moved to the
 * caller's output only on success, so a failed call leaves that output as it was. uuid() is put
 * together from randomBytes() and hex().
 */
#include "Platform/Crypto.h"

#include "Platform/ServiceLog.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>

namespace Tovik {

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

struct CipherCall {
    const EVP_CIPHER* cipher;
    bool encrypt;
    bool padding;
    const std::string& key;
    const std::string* iv;
};

// The key and iv go to OpenSSL as bare pointers, and it reads as many bytes as the cipher needs,
// so callers have to check both lengths first.
bool runCipher(const CipherCall& call, const std::string& input, std::string& output) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context) return false;
    const unsigned char* key = reinterpret_cast<const unsigned char*>(call.key.data());
    const unsigned char* iv = call.iv ? reinterpret_cast<const unsigned char*>(call.iv->data()) : nullptr;
    if (EVP_CipherInit_ex(context.get(), call.cipher, nullptr, key, iv, call.encrypt ? 1 : 0) != 1) return false;
    EVP_CIPHER_CTX_set_padding(context.get(), call.padding ? 1 : 0);
    // Padding can add up to one block, so the buffer has a block to spare: 16 bytes of input
    // encrypt to 32 in CBC mode.
    std::string result(input.size() + EVP_CIPHER_block_size(call.cipher), '\0');
    int written = 0;
    int last = 0;
    unsigned char* out = reinterpret_cast<unsigned char*>(result.data());
    if (EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1)
        return false;
    // When decrypting with padding, a wrong key or damaged input usually shows here, as padding
    // that does not parse. The last block goes straight after what the update wrote.
    if (EVP_CipherFinal_ex(context.get(), out + written, &last) != 1) return false;
    result.resize(written + last);
    output = std::move(result);
    return true;
}

}  // namespace

std::string Crypto::hex(const std::string& bytes, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    // Taken as unsigned so that a byte above 0x7F cannot give a negative index: 0xAB reads digits
    // 10 and 11.
    for (unsigned char c : bytes) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 15]);
    }
    return text;
}

std::string Crypto::md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        ServiceLog::log("Crypto", "MD5 failed");
        return std::string();
    }
    return hex(std::string(reinterpret_cast<char*>(digest), length), true);
}

std::string Crypto::hmacSha1(const std::string& key, const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
             bytes.size(), digest, &length) == nullptr) {
        ServiceLog::log("Crypto", "HMAC-SHA1 failed");
        return std::string();
    }
    return std::string(reinterpret_cast<char*>(digest), length);
}

bool Crypto::aes128Ecb(bool encrypt, const std::string& key, const std::string& input, std::string& output) {
    if (key.size() != 16 || input.size() % 16 != 0) {
        ServiceLog::log("Crypto", "AES-128-ECB needs a 16-byte key and whole blocks (key %zu, input %zu bytes)",
                        key.size(), input.size());
        return false;
    }
    // ECB uses no iv, hence the null pointer.
    return runCipher({EVP_aes_128_ecb(), encrypt, false, key, nullptr}, input, output);
}

bool Crypto::aes256Cbc(bool encrypt, const std::string& key, const std::string& iv, const std::string& input,
                       std::string& output) {
    if (key.size() != 32 || iv.size() != 16) {
        ServiceLog::log("Crypto", "AES-256-CBC needs a 32-byte key and a 16-byte iv (key %zu, iv %zu bytes)",
                        key.size(), iv.size());
        return false;
    }
    if (!runCipher({EVP_aes_256_cbc(), encrypt, true, key, &iv}, input, output)) {
        ServiceLog::log("Crypto", "AES-256-CBC %s failed", encrypt ? "encryption" : "decryption");
        return false;
    }
    return true;
}

std::string Crypto::base64Encode(const std::string& bytes) {
    // Each started group of 3 bytes takes 4 characters, and EVP_EncodeBlock adds a closing zero
    // byte: 5 bytes need 4 * 2 + 1 = 9, and the resize below cuts that to 8.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                 reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(length);
    return text;
}

bool Crypto::base64Decode(const std::string& text, std::string& bytes) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') compact.push_back(c);
    if (compact.size() % 4 != 0) return false;
    std::string result(compact.size() / 4 * 3, '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(result.data()),
                                 reinterpret_cast<const unsigned char*>(compact.data()), static_cast<int>(compact.size()));
    if (length < 0) return false;
    // EVP_DecodeBlock counts the padding as zero bytes and does not reject "="
    // inside the text; both are checked here.
    size_t padding = 0;
    while (padding < compact.size() && padding < 2 && compact[compact.size() - 1 - padding] == '=') ++padding;
    // An "=" before the counted tail is refused: "TQ=A" ends in no padding, yet has one at index
    // 2. With no "=" at all, find() gives npos, which is never below the size.
    if (compact.find('=') < compact.size() - padding) return false;
    // "TQ==" decodes to a length of 3 with 2 of padding, which leaves the single byte "M".
    result.resize(length - padding);
    bytes = std::move(result);
    return true;
}

bool Crypto::randomBytes(size_t count, std::string& bytes) {
    std::string result(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(result.data()), static_cast<int>(count)) != 1) {
        ServiceLog::log("Crypto", "no random bytes available");
        return false;
    }
    bytes = std::move(result);
    return true;
}

std::string Crypto::uuid() {
    std::string bytes;
    if (!randomBytes(16, bytes)) return std::string();
    // The high half of byte 6 becomes the version, 4: 0xAB turns into 0x4B.
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 become 10, the standard variant, so its first digit is 8, 9, A or
    // B.
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
    std::string digits = hex(bytes, true);
    return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" + digits.substr(16, 4) +
           "-" + digits.substr(20);
}

}  // namespace Tovik
