#pragma once

#include <optional>
#include <string>

namespace Tovik {

// The client's obscuring step and its AES helpers (class operations only).
class DataChangeHelper {
public:
    // Obscures an identifier before it travels: the UTF-8 bytes zero-filled
    // to a whole number of 16-byte blocks (a multiple of 16, 0 included,
    // stays), AES-128-ECB without padding under the obscuring key, written as
    // lower-case hexadecimal. Nothing for nothing, and nothing when the key
    // cannot be made or the cipher fails. This hides identifiers from casual
    // readers of the traffic; it is not encryption anyone can rely on.
    static std::optional<std::string> QXDChange(const std::optional<std::string>& text);

    // AES-256-CBC with PKCS#7 padding: the key is the first 32 bytes of key
    // (zero-filled when shorter), the iv the first 16 of iv (zeros when none).
    static std::optional<std::string> changeData(const std::string& data, const std::string& key, const std::string& iv);
    static std::optional<std::string> revertData(const std::string& data, const std::string& key, const std::string& iv);
    // changeData of a text under a key text, as Base64; and back to the text.
    static std::optional<std::string> changeBase64String(const std::string& text, const std::string& keyText);
    static std::optional<std::string> revertBase64String(const std::string& base64, const std::string& keyText);

    // The 16-byte key from the settings' table and mask; false when they do not make one.
    static bool obscuringKey(std::string& key);
};

}  // namespace Tovik
