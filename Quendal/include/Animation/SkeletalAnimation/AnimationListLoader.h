#pragma once

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

#include <set>
#include <string>
#include <vector>

namespace Quendal {

class XMLDocument;

// Reads an animation list together with the chain of base lists it names
// ("baseAnimationList" on the root), the named list first. When the chain
// ends (a list without a base, or one that cannot be read) the callback
// receives the loader itself; reads answer at once, so that happens before
// _loadAnimationList returns. The receiver parses the documents and deletes
// the loader.
//
// A chain that comes back to a list it has read already would never end:
// the loader keeps the paths it has asked for and stops there instead.
class AnimationListLoader {
public:
    // One list of the chain: the file's bytes and the document parsed from them.
    class AnimationListDocument {
    public:
        AnimationListDocument() = default;
        ~AnimationListDocument();

        // Takes ownership of buffer and parses it; a buffer that is not an
        // "AnimationList" leaves mXMLDocument null.
        void attachBufer(char* buffer, unsigned long length);

        char* mBuffer = nullptr;
        unsigned long mLength = 0;
        XMLDocument* mXMLDocument = nullptr;

    private:
        AnimationListDocument(const AnimationListDocument&) = delete;
        AnimationListDocument& operator=(const AnimationListDocument&) = delete;
        void _release();
    };

    explicit AnimationListLoader(SharedPtr<Callback> done) : mCallback(done) {}
    ~AnimationListLoader();

    void _loadAnimationList(const std::string& path);
    void _animationListLoaded(void* readAnswer);

    // The named list first, then its base, the base's base and so on.
    std::vector<AnimationListDocument*> mDocuments;
    SharedPtr<Callback> mCallback;

private:
    AnimationListLoader(const AnimationListLoader&) = delete;
    AnimationListLoader& operator=(const AnimationListLoader&) = delete;

    void _finish();

    std::set<std::string> mRequestedPaths;
};

}  // namespace Quendal
