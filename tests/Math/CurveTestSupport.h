#pragma once

#include "support/TempDir.h"

// Curves from XML text and binary collections in a temp folder, for the
// curve and curve manager tests.

#include "Containers/SharedPtr.h"
#include "Math/Curve.h"

#include <libxml/parser.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace CurveTestSupport {

// The curve a curve file with this text gives, or an empty handle.
inline Quendal::SharedPtr<Quendal::Curve> curveFromXml(const std::string& xml) {
    xmlDocPtr document = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (document == nullptr) return Quendal::SharedPtr<Quendal::Curve>();
    Quendal::SharedPtr<Quendal::Curve> curve(Quendal::Curve::loadFromXml(xmlDocGetRootElement(document)));
    xmlFreeDoc(document);
    return curve;
}

inline std::string linearXml(const std::string& type, const std::string& keys, const std::string& pre = "Constant",
                             const std::string& post = "Constant") {
    return "<Curve type=\"" + type + "\"><PreLoop value=\"" + pre + "\"/><PostLoop value=\"" + post +
           "\"/><Keys>" + keys + "</Keys></Curve>";
}

inline std::string hermiteXml(const std::string& keys, const std::string& pre = "Constant",
                              const std::string& post = "Constant") {
    return "<XnaContent><Asset Type=\"Framework:Curve\"><PreLoop>" + pre + "</PreLoop><PostLoop>" + post +
           "</PostLoop><Keys>" + keys + "</Keys></Asset></XnaContent>";
}

using TempDir = TestSupport::TempDir;

}  // namespace CurveTestSupport
