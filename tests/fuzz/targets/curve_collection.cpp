// Binary curve collections, read through the curve manager; every curve
// they register is evaluated, then the collection is unloaded again.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Math/Curve.h"
#include "Math/CurveManager.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(curve_collection) {
    const std::string path = Fuzz::putFile("curves.bin", data, size);
    CurveManager* curves = CurveManager::getManager();
    curves->loadCurveCollection(path);
    for (const auto& entry : curves->mCurves) {
        const SharedPtr<Curve>& curve = entry.second.curve;
        if (curve.isNull()) continue;
        for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 3.0f}) curve->evaluate(t);
    }
    curves->unloadCurveCollection(path);
    return 0;
}
