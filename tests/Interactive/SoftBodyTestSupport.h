#pragma once

// Soft bodies made without a definition file: a shape, properties, then the
// end of a load (world shapes built, _initFinished), as the loader runs it.

#include "Interactive/InteractiveObject.h"
#include "Utilities/PropertyList.h"
#include "World/World.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SoftBodyTest {

typedef std::vector<std::pair<std::string, std::string>> Keys;

inline Quendal::PropertyList props(const Keys& keys) {
    Quendal::PropertyList list;
    for (const auto& k : keys) list.setValueForKey(k.first, Quendal::Property(k.second));
    return list;
}

// Corners clockwise with y up, so the edge normals point out.
inline std::vector<Quendal::Vector2> square(float half) {
    return {Quendal::Vector2(-half, -half), Quendal::Vector2(-half, half), Quendal::Vector2(half, half),
            Quendal::Vector2(half, -half)};
}

template <typename Body>
std::unique_ptr<Body> loaded(const std::vector<Quendal::Vector2>& shape, const Keys& keys,
                             const Quendal::Vector2& position = Quendal::Vector2(),
                             const Quendal::Vector2& scale = Quendal::Vector2(1.0f, 1.0f)) {
    std::unique_ptr<Body> body(new Body(position, 0.0f, scale));
    if (!shape.empty()) body->addShape(shape);
    body->setProperties(props(keys));
    body->updateShapes();
    body->_initFinished();
    return body;
}

// Every report a balloon makes, in order.
struct BalloonReports {
    void record(void* parameters) {
        const auto& r = *static_cast<Tovik::World::WaterBalloonCallbackParameters*>(parameters);
        reasons.push_back(r.reason);
        fluids.push_back(r.fluidTypes);
    }
    Quendal::SharedPtr<Quendal::Callback> callback() { return Quendal::makeCallback(this, &BalloonReports::record); }
    std::vector<int> reasons;
    std::vector<std::vector<int>> fluids;
};

}  // namespace SoftBodyTest
