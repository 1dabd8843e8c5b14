#pragma once

#include "Interactive/InteractiveObject.h"

#include <string>
#include <vector>

namespace Quendal {
class ParticleSet;
}  // namespace Quendal

namespace Tovik {

// A floating soft body: a ring of point masses, one per vertex of collision
// shape 0, held in shape by springs along its edges and inside it and by a
// pull of every point toward where the rigid rest shape would put it. Fluid
// pressing on its underside lifts it; fluid particles inside it are pushed
// out and push its edges in turn. Its picture is a textured triangle strip
// stretched over the moving points.
//
// Why shape matching on top of springs: edge springs alone let a ring fold
// flat under the fluid's weight, and enough internal springs to prevent it
// would make every file list dozens; the pull toward the matched rest shape
// keeps any outline convex-ish with none, and the springs only add give.
//
// The points live in the engine's ParticleSet, created by _initFinished with
// capacity exactly the vertex count of shape 0; the World's floater
// collisions read slots 0 to capacity - 1 as the outline in order. A floater
// whose file has no shape never gets points: it updates and draws as a plain
// object. The spring, target and draw arrays are sized at load; a step and a
// draw allocate nothing.
class Floater : public InteractiveObject {
public:
    // One spring between two points. The rest length is -1 until
    // _updateSpringDs measures it on the scaled rest shape.
    struct InternalSpring {
        int pointA;
        int pointB;
        float restLength;
        float stiffness;
        float damping;
    };

    Floater(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~Floater() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void drawBackground(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) override;
    void draw(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& absorbed) override;
    void _initFromXML(xmlDocPtr document, xmlNodePtr root) override;
    void _initFinished() override;
    void _updateGlobalShape(bool reset) override;

    // Not with collectibles or star seeds; the World asks before colliding.
    virtual bool shouldCollideWithInteractiveObject(InteractiveObject* other);
    // The mesh (when the body has springs), then the foreground sprites of
    // the layer.
    virtual void _draw(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth);

    // Every point's motion becomes exactly impulse; earlier motion is dropped.
    void addImpulse(Quendal::Vector2 impulse);
    // The fluid-contact response for a particle inside the body.
    void _handleCollision(Fluids* fluids, const ParticleDescription& particle, int shapeIndex);
    // Rest lengths from the local shape at the current world scale.
    void _updateSpringDs();
    // Position, velocity and angle of the object from its points.
    void _derivePositionAndAngle();
    // A point's turn brought to the side of point 0's turn when the two lie
    // more than pi apart across the wrap.
    static float _alignedTurn(float theta, float first);
    void _drawSprite(Quendal::SpriteBatch* batch, int spriteIndex, int batchLayer);

    // Null until _initFinished, and for a floater without shapes.
    Quendal::ParticleSet* getPointMasses() const { return mPointMasses; }

    Quendal::ParticleSet* mPointMasses;  // owned
    std::vector<InternalSpring> mSprings;
    std::vector<Quendal::Vector2> mUVs;
    std::vector<unsigned> mVertIndices;
    std::vector<Quendal::Vector2> mDrawPositions;
    std::vector<Quendal::Vector2> mDrawUVs;
    std::vector<Quendal::Vector2> mTargets;

    float mPointMass;
    float mEdgeSpringK;
    float mEdgeSpringDamping;
    float mShapeMatchingK;
    float mShapeMatchingDamping;
    float mBuoyancyScalar;
    float mBuoyancyFactorMin;
    float mCollisionFrictionFluid;
    float mCollisionElasticityFluid;
    float mCollisionFrictionWorld;
    float mCollisionElasticityWorld;
    // Summed by fluid contacts since the last update.
    float mFluidContactWeight;
    bool mDrawInBackground;

private:
    void _readInternalSprings(const Quendal::PropertyList& properties);
    void _dropBadInternalSprings(int pointCount);
    void _applySpringForces();
    void _applyShapeMatching();
    // The key each internal spring came from, for load-time warnings only.
    std::vector<std::string> mSpringKeys;
};

}  // namespace Tovik
