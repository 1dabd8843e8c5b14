#pragma once

namespace Tovik {

class QXNReferralStoreViewController;

// Told when the player closes the store; the owner takes the store away (the
// store never removes itself).
class QXNReferralStoreViewControllerDelegate {
public:
    virtual ~QXNReferralStoreViewControllerDelegate() = default;
    virtual void referralStoreViewControllerDidFinish(QXNReferralStoreViewController& store) = 0;
};

}  // namespace Tovik
