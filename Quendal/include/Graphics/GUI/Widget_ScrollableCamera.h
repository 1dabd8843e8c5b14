#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"

#include <vector>

namespace Quendal {

class Camera;
class Node;
class Texture;
class Widget_Group;
class Widget_Label;

// A horizontal pager that moves a camera across a row of page anchors and
// keeps a row of page labels and groups in step with it; the label of the
// page in view wears the selected texture. Page i rests at offset -x_i, x_i
// being anchor i's local x. After a release it settles on the page the swipe
// points to. Takes fingers as the scroll set does, never fires, and draws
// only its labels.
//
// Nothing is owned: anchors, groups, labels and camera are the screen's and
// must outlive the pager. With no anchor update does nothing; equal anchors or
// a zero screen width leave the fractional index where it is.
class Widget_ScrollableCamera : public Widget {
public:
    Widget_ScrollableCamera(int id, Vector2 position, Vector2 size);

    // Out of line, where the texture type is complete.
    ~Widget_ScrollableCamera() override;

    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    // One anchor per page, in page order.
    void addPageNode(Node* anchor);
    void setCamera(Camera* camera) { mCamera = camera; }
    // Kept at homeX - offset.
    void addGroup(Widget_Group* group, int homeX);
    void addLabel(Widget_Label* label, int homeX);
    void setLabelTextures(SharedPtr<Texture> normal, SharedPtr<Texture> selected);
    int getIndex() const { return mIndex; }
    float getOffset() const { return mOffset; }

    FingerInfo* mFinger = nullptr;
    int mFingerId = -1;
    int mIndex = 0;
    float mFractionalIndex = 0.0f;
    int mTargetIndex = 0;
    int mState = 0;  // 0 idle, 1 dragging, 2 settling
    int mPageCount = 0;
    float mOffset = 0.0f;
    float mLastDelta = 0.0f;
    float mVelocity = 0.0f;
    float mFriction = 0.6f;
    std::vector<Node*> mPageNodes;
    std::vector<Widget_Group*> mGroups;
    std::vector<int> mGroupHomeX;
    std::vector<Widget_Label*> mLabels;
    std::vector<int> mLabelHomeX;
    Camera* mCamera = nullptr;
    SharedPtr<Texture> mLabelTexture;
    SharedPtr<Texture> mLabelSelectedTexture;

private:
    void _updateFinger(bool isDown);
    // Gives every label its texture: the selected one for page mIndex.
    void _updateSlider();
    void _releaseFinger(int fingerId);
    void _settle(float dt);
    void _updateFractionalIndex();
    void _placeFollowers();
    float _pageX(int index) const;
};

}  // namespace Quendal
