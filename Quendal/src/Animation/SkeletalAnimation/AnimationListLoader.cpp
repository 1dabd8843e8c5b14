/*
 * Reads an animation list and then, file by file, the chain of base lists named in
 * baseAnimationList, collecting the parsed documents in mDocuments with the derived list ahead of
 * its base. The next file is requested from the read callback of the one before. Success and
 * failure both end in _finish, which passes the loader to mCallback, so the receiver gets whatever
 * was collected up to then.
 */
#include "Animation/SkeletalAnimation/AnimationListLoader.h"

#include "IO/FileManager.h"
#include "IO/XMLDocument.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

namespace Quendal {

namespace {

const char* kRootName = "AnimationList";
const char* kBaseAttribute = "baseAnimationList";

}  // namespace

AnimationListLoader::AnimationListDocument::~AnimationListDocument() { _release(); }

void AnimationListLoader::AnimationListDocument::_release() {
    // The document was built from the buffer, so it goes first.
    delete mXMLDocument;
    mXMLDocument = nullptr;
    delete[] mBuffer;
    mBuffer = nullptr;
    mLength = 0;
}

// Takes ownership of the buffer even if parsing fails; a null mXMLDocument afterwards is the sign
// of refusal.
void AnimationListLoader::AnimationListDocument::attachBufer(char* buffer, unsigned long length) {
    _release();
    mBuffer = buffer;
    mLength = length;
    if (buffer == nullptr || length == 0) return;
    mXMLDocument = new XMLDocument(buffer, length, kRootName);
    if (mXMLDocument->mXMLDocument != nullptr) return;
    delete mXMLDocument;
    mXMLDocument = nullptr;
}

AnimationListLoader::~AnimationListLoader() {
    for (AnimationListDocument* document : mDocuments) delete document;
}

void AnimationListLoader::_loadAnimationList(const std::string& path) {
    if (!StringHelper::isSafeVirtualPath(path)) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Animation list \"%s\" refused: not a content path\n",
                       path.c_str());
        _finish();
        return;
    }
    // Paths stay in the set once requested, so a list A based on B based on A stops at the second
    // A, with both documents kept.
    if (!mRequestedPaths.insert(path).second) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "Animation list \"%s\" is its own base further down the chain; the chain ends there\n",
                       path.c_str());
        _finish();
        return;
    }
    PropertyList userData;
    userData.setValueForKey("path", Property(path));
    FileManager::getInstancePtr()->readFile(path, makeCallback(this, &AnimationListLoader::_animationListLoaded),
                                            userData, FileManager::PP_PLATFORM_TAGS);
}

void AnimationListLoader::_animationListLoaded(void* readAnswer) {
    auto* answer = static_cast<FileManager::ReadFileCallbackParameters*>(readAnswer);
    if (answer->result != FileManager::RC_SUCCESS || answer->buffer == nullptr) {
        // Deleting null does nothing, so a failed read and a missing buffer can share this exit.
        delete[] answer->buffer;
        Logger::printf("Quendal", Logger::SEV_ERROR, "Animation list \"%s\" not found\n", answer->path.c_str());
        _finish();
        return;
    }
    AnimationListDocument* document = new AnimationListDocument();
    document->attachBufer(answer->buffer, answer->length);
    if (document->mXMLDocument == nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Animation list \"%s\" refused: no \"%s\" root\n",
                       answer->path.c_str(), kRootName);
        delete document;
        _finish();
        return;
    }
    // Stored before the base is followed, so this list survives a base that cannot be loaded.
    mDocuments.push_back(document);
    Property base;
    if (document->mXMLDocument->getRootIterator().getAttribute(kBaseAttribute, base)) {
        // Return at once afterwards: the call may reach _finish before it comes back, and this
        // loader may then be deleted.
        _loadAnimationList(base.asString());
        return;
    }
    _finish();
}

void AnimationListLoader::_finish() {
    // The receiver usually deletes this loader from inside the call: keep
    // the callback alive on the stack and touch no member afterwards.
    SharedPtr<Callback> done = mCallback;
    if (done) done->invoke(this);
}

}  // namespace Quendal
