/*
 * Encrypts and decrypts bytes with AES through Crypto, and turns identifiers into hexadecimal text
 * under a key picked out of the network settings. For an identifier, obscuringKey makes the key,
 * then QXDChange fills, enciphers and writes the digits. The Base64 pair wraps changeData and
 * revertData, which bring key and iv to the cipher's sizes through fitted. A failure at any step
 * comes back as an empty optional.
 */
#include "Analytics/Network/DataChangeHelper.h"

#include "Analytics/Network/QXDNetworkSettings.h"
#include "Platform/Crypto.h"
#include "Platform/ServiceLog.h"

namespace Tovik {

namespace {

// Cuts first, then fills with zeros, so exactly length bytes come back whatever the input's size.
std::string fitted(const std::string& bytes, size_t length) {
    std::string out = bytes.substr(0, length);
    out.resize(length, '\0');
    return out;
}

}  // namespace

// A set bit i in the mask drops entry i of the table, so exactly four of the mask's low 20 bits
// must be set to leave 16. key is written only on success.
bool DataChangeHelper::obscuringKey(std::string& key) {
    QXDNetworkSettings settings = QXDNetworkSettings::shared();
    if (settings.obscuringTable.size() != 20) return false;
    std::string made;
    for (size_t i = 0; i < 20; ++i)
        if (!(settings.obscuringMask & (1u << i))) made.push_back(settings.obscuringTable[i]);
    if (made.size() != 16) return false;
    key = std::move(made);
    return true;
}

std::optional<std::string> DataChangeHelper::QXDChange(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string key;
    if (!obscuringKey(key)) {
        ServiceLog::log("DataChangeHelper", "the obscuring key settings do not make a 16-byte key");
        return std::nullopt;
    }
    std::string filled = *text;
    // Rounds up to whole blocks: 17 bytes give (17 + 15) / 16 * 16 = 32, while 16 stay 16.
    filled.resize((filled.size() + 15) / 16 * 16, '\0');
    std::string out;
    if (!Crypto::aes128Ecb(true, key, filled, out)) return std::nullopt;
    return Crypto::hex(out, false);
}

std::optional<std::string> DataChangeHelper::changeData(const std::string& data, const std::string& key,
                                                        const std::string& iv) {
    std::string out;
    if (!Crypto::aes256Cbc(true, fitted(key, 32), fitted(iv, 16), data, out)) {
        ServiceLog::log("DataChangeHelper", "[ERROR] failed to encrypt|CCCryptoStatus: %d", -1);
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> DataChangeHelper::revertData(const std::string& data, const std::string& key,
                                                        const std::string& iv) {
    std::string out;
    if (!Crypto::aes256Cbc(false, fitted(key, 32), fitted(iv, 16), data, out)) {
        ServiceLog::log("DataChangeHelper", "[ERROR] failed to decrypt|CCCryptoStatus: %d", -1);
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> DataChangeHelper::changeBase64String(const std::string& text, const std::string& keyText) {
    // revertBase64String passes the same empty iv; the two must agree for a text to come back.
    std::optional<std::string> changed = changeData(text, keyText, std::string());
    if (!changed) return std::nullopt;
    return Crypto::base64Encode(*changed);
}

std::optional<std::string> DataChangeHelper::revertBase64String(const std::string& base64, const std::string& keyText) {
    std::string bytes;
    if (!Crypto::base64Decode(base64, bytes)) return std::nullopt;
    return revertData(bytes, keyText, std::string());
}

}  // namespace Tovik
