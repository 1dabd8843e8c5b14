#pragma once

// The main content's archive as the content service lists and serves it to
// the shell program tests, and what its scripts add to the player's database.

#include "ProgramRuns.h"

#include "IO/IOTestSupport.h"
#include "Services/AssetDelivery/AssetDeliveryTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ContentArchiveListings {

// The script's path in the archive, under the user store's "VOSK/Content".
inline const char* const kScriptPath = "Tovik/Data/UpdateScripts/update_content.sql";

// Small enough to download at once on WiFi at the launch; its description
// names the script in the archive and a retired file to delete.
inline void serveContentArchive(AssetDeliveryTestSupport::AssetService& service, const TestSupport::TempDir& dir,
                                const std::string& script) {
    const std::string description =
        "<?xml version=\"1.0\"?>\n<ArchiveDescription><Files><SQLScripts>"
        "<Script databaseKey=\"1000\" path=\"" + std::string(kScriptPath) + "\"/></SQLScripts></Files>"
        "<DeleteFiles><DeleteFile path=\"retired.bin\" relative=\"1\"/></DeleteFiles></ArchiveDescription>\n";
    ASSERT_TRUE(IOTestSupport::writeZip(dir / "hd.zip", {{"archive_desc.xml", description, true},
                                                         {"Content/" + std::string(kScriptPath), script, true}}));
    const std::string body = IOTestSupport::readBytes(dir / "hd.zip");
    std::filesystem::remove(dir / "hd.zip");
    service.serve("hd", {.body = body});
    service.setListing("{\"result\":{\"data\":[{\"asset\":\"hd\",\"fileName\":\"hd.zip\","
                       "\"assetVersion\":\"1.0\",\"fileSize\":" + std::to_string(body.size()) +
                       ",\"fileSizeUncompressed\":" + std::to_string(4 * body.size() + script.size()) + "}]}}");
}

// The voice lines whose file names start "zz": what the archives' scripts
// of the tests add; -1 when the database cannot be read.
inline long long contentLines(const std::string& database) {
    return ProgramRuns::queryNumber(database, "SELECT count(*) FROM VoiceInfo WHERE Filename LIKE 'zz%'");
}

}  // namespace ContentArchiveListings
