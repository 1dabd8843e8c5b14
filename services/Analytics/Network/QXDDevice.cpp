/*
 * Hands out the installation's ids, with both stored ids going through keptValue_internal, which
 * reads the defaults first and stores a new value only when there is none. macInfo builds on
 * macAddress and is cached. One mutex guards the cache and the failure flag that both ids share.
 */
#include "Analytics/Network/QXDDevice.h"

#include "Analytics/Network/DataChangeHelper.h"
#include "Platform/Crypto.h"
#include "Platform/ServiceEnvironment.h"
#include "Platform/ServiceLog.h"
#include "Platform/UserDefaults.h"

#include <cstdio>

namespace Tovik {

const char* const QXDDevice::kInstallationAddressKey = "QXDInstallationAddress";
const char* const QXDDevice::kVendorIdentifierKey = "QXDVendorIdentifier";

namespace {

// Six digit pairs, five colons and the final null make the 18 characters of the buffer. The bytes
// are read as unsigned because a signed 0xAB would print as FFFFFFAB. Failed randomness gives an
// empty text, which keptValue_internal treats as nothing to store.
std::string randomAddress() {
    std::string bytes;
    if (!Crypto::randomBytes(6, bytes)) return std::string();
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    char text[18];
    snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return text;
}

}  // namespace

QXDDevice& QXDDevice::currentDevice() {
    static QXDDevice device(UserDefaults::standard());
    return device;
}

QXDDevice::QXDDevice(UserDefaults& defaults) : mDefaults(defaults) {}

std::string QXDDevice::machineIdentifier() { return ServiceEnvironment::shared().machine; }

bool QXDDevice::isFirstGeneration() {
    std::string machine = machineIdentifier();
    return machine == "iPhone1,1" || machine == "iPhone1,2" || machine == "iPod1,1";
}

// A stored value wins over fresh, which callers make on each call. Reading and writing under one
// lock gives two first callers the same id.
std::optional<std::string> QXDDevice::keptValue_internal(const char* key, const std::string& fresh) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mStoreFailed) return std::nullopt;
    std::string kept = mDefaults.stringForKey(key);
    if (!kept.empty()) return kept;
    if (!fresh.empty()) {
        mDefaults.setString(key, fresh);
        if (mDefaults.synchronize()) return fresh;
        mDefaults.removeObject(key);
    }
    // From here on both keys answer empty, even one that was stored earlier.
    mStoreFailed = true;
    ServiceLog::log("QXDDevice", "no installation id can be kept in %s; requests go without \"m_token\"",
                    mDefaults.path().c_str());
    return std::nullopt;
}

std::optional<std::string> QXDDevice::macAddress() { return keptValue_internal(kInstallationAddressKey, randomAddress()); }

std::optional<std::string> QXDDevice::vendorIdentifier() { return keptValue_internal(kVendorIdentifierKey, Crypto::uuid()); }

std::optional<std::string> QXDDevice::macInfo() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mMacInfoMade) return mMacInfo;
    }
    // Called without the lock, because macAddress takes the same non-recursive mutex and would
    // deadlock.
    std::optional<std::string> info = DataChangeHelper::QXDChange(macAddress());
    std::lock_guard<std::mutex> lock(mMutex);
    // A flag of its own lets an empty result count as worked out too.
    mMacInfoMade = true;
    mMacInfo = info;
    return mMacInfo;
}

}  // namespace Tovik
