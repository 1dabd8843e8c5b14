/*
 * Loads XNA-style curve XML and evaluates it with cubic Hermite interpolation. loadFromXmlNode
 * finds the Asset element, checks its type and takes the loop types and key text from its
 * children; _readKeys cuts that text into keys for addCurveKey. At evaluation, findSegment
 * supplies two keys and a fraction, which Hermite blends unless the first key is a step.
 */
#include "Math/CurveHermite.h"

#include "IO/XML.h"
#include "Utilities/Logger.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace Quendal {

bool HermiteCurve::loadFromXmlNode(xmlNode* root) {
    xmlNode* asset = root != nullptr ? root->children : nullptr;
    while (asset != nullptr && !XML::isElement(asset, "Asset")) asset = asset->next;
    // A document with no Asset element, or a null root, loads as an empty curve and is not an
    // error.
    if (asset == nullptr) return true;

    std::string type;
    if (!XML::ok(XML::readString(asset, "Type", type))) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "ERROR!  XML parsing error, node does not have 'Type' attribute!\n");
        return false;
    }
    if (type != "Framework:Curve") {
        Logger::printf("Quendal", Logger::SEV_ERROR, "ERROR!  XML is not Curve asset type!  It is %s.\n", type.c_str());
        return false;
    }

    for (xmlNode* child = asset->children; child != nullptr; child = child->next) {
        if (XML::isElement(child, "PreLoop")) {
            std::string text = _content(child);
            mPreLoop = curveLoopTypeFromString(text);
            Logger::printf("Quendal", Logger::SEV_DEBUG, "PreLoop -> got content! [%s] = preLoop[%d]\n", text.c_str(),
                           mPreLoop);
        } else if (XML::isElement(child, "PostLoop")) {
            std::string text = _content(child);
            mPostLoop = curveLoopTypeFromString(text);
            Logger::printf("Quendal", Logger::SEV_DEBUG, "PostLoop -> got content! [%s] = postLoop[%d]\n",
                           text.c_str(), mPostLoop);
        } else if (XML::isElement(child, "Keys")) {
            std::string text = _content(child);
            Logger::printf("Quendal", Logger::SEV_DEBUG, "Keys -> got content! [%s]\n", text.c_str());
            _readKeys(text);
        }
    }
    return true;
}

// Tokens are separated by any run of white space: hand-edited files wrap
// long key lists over several lines, which a single-space split would turn
// into empty tokens.
void HermiteCurve::_readKeys(const std::string& text) {
    std::vector<std::string> tokens;
    std::istringstream stream(text);
    std::string token;
    while (stream >> token) tokens.push_back(token);
    if (tokens.size() % 5 != 0) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "Curve keys text has %zu values, not five per key; the incomplete key is skipped\n",
                       tokens.size());
    }
    // Five tokens make a key: four numbers and a continuity word. With 7 tokens, one key is read
    // and the last two are dropped.
    for (size_t i = 0; i + 5 <= tokens.size(); i += 5) {
        float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // A token that is not a number leaves its 0 in place, and the key is still added.
        for (int j = 0; j < 4; ++j) std::sscanf(tokens[i + j].c_str(), "%f", &values[j]);
        addCurveKey(CurveKey(values[0], values[1], values[2], values[3],
                             CurveKey::curveContinuityFromString(tokens[i + 4])));
    }
}

float HermiteCurve::_evaluateCurve(float position, float offset) const {
    int previous = 0;
    int next = 0;
    float t = findSegment(position, previous, next);
    return offset + Hermite(mKeys[previous], mKeys[next], t);
}

float HermiteCurve::Hermite(const CurveKey& k0, const CurveKey& k1, float t) {
    // A step holds the first value for the whole segment and jumps at its very end.
    if (k0.getContinuity() == CC_STEP) return t >= 1.0f ? k1.getValue() : k0.getValue();
    float t2 = t * t;
    float t3 = t * t2;
    // At t = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125, so values 0 and 8 with an out tangent
    // of 4 and an in tangent of 0 give 4.5. Tangents are not scaled by the segment's length.
    return k0.getValue() * (2.0f * t3 - 3.0f * t2 + 1.0f) + k1.getValue() * (3.0f * t2 - 2.0f * t3) +
           k0.getTangentOut() * (t3 - 2.0f * t2 + t) + k1.getTangentIn() * (t3 - t2);
}

}  // namespace Quendal
