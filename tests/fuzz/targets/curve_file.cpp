// Curve XML files, read through the curve manager and evaluated as
// animations evaluate them.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Math/Curve.h"
#include "Math/CurveManager.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(curve_file) {
    const std::string path = Fuzz::putFile("curve.xml", data, size);
    CurveManager* curves = CurveManager::getManager();
    SharedPtr<Curve> curve;
    curves->getCurve(&curve, path);
    if (!curve.isNull()) {
        for (float t : {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.5f, 100.0f}) curve->evaluate(t);
        curve->getLastTime();
    }
    // Read afresh next time.
    curves->mCurves.erase(path);
    return 0;
}
