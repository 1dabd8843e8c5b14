#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace Quendal {

// A listener registered on something that outlives it (a character's
// animation manager, the voice controller) holds one of these, as a member of
// the object the callback calls: when that object ends, the handle ends and
// takes the registration with it. Nothing has to be looked up again in a
// destructor, where a virtual call answers for the base class and the thing
// registered on may already have been replaced by another at the same place.
//
// Either side may go first. The host keeps a Registration::Lifeline and hands
// a weak reference to every handle it gives out; once the host is gone (its
// lifeline with it) a handle revokes nothing. Single-threaded, as every
// engine and game object is.
class Registration {
public:
    // What a host owns for as long as its registrations may be revoked.
    using Lifeline = std::shared_ptr<const bool>;
    static Lifeline makeLifeline() { return std::make_shared<const bool>(true); }

    Registration() = default;
    Registration(const Lifeline& host, std::function<void()> revoke) : mHost(host), mRevoke(std::move(revoke)) {}
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    Registration(Registration&& other) noexcept { _take(other); }
    Registration& operator=(Registration&& other) noexcept {
        if (this != &other) {
            revoke();
            _take(other);
        }
        return *this;
    }
    ~Registration() { revoke(); }

    // Undoes the registration now, when its host is still there; afterwards
    // the handle holds nothing. Safe to call again.
    void revoke() {
        std::function<void()> revoke = std::move(mRevoke);
        mRevoke = nullptr;
        const bool hostAlive = !mHost.expired();
        mHost.reset();
        if (hostAlive && revoke) revoke();
    }

    // True while the registration stands and its host is there.
    bool isActive() const { return mRevoke != nullptr && !mHost.expired(); }

private:
    void _take(Registration& other) {
        mHost = std::move(other.mHost);
        mRevoke = std::move(other.mRevoke);
        other.mHost.reset();
        other.mRevoke = nullptr;
    }

    std::weak_ptr<const bool> mHost;
    std::function<void()> mRevoke;
};

}  // namespace Quendal
