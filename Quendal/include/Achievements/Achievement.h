#pragma once

#include <string>

namespace Quendal {

// One row of the achievements table as the game uses it. The descriptions
// are text keys looked up through the text manager.
struct Achievement {
    std::string mID;
    std::string mPreEarnedDescription;
    std::string mEarnedDescription;
    std::string mSocialDescription;
    std::string mImage;  // image folder + the table's image name
    float mPercentComplete = 0.0f;
    int mPoints = 0;
    bool mHidden = false;
};

}  // namespace Quendal
