/*
 * Takes one demo asset through download, rename and finish against the fixture's service, and
 * reads the outcome from the library folder. The download lands under the listing's file name, the
 * rename moves it to the final name, and finishing clears the byte count. What a stop deletes
 * depends on how many of these steps have run.
 */
#include "ContentServiceTestSupport.h"

#include "Classes/ValmoranDemoAssetManager.h"

using namespace ContentServiceTestSupport;
using namespace Tovik;

namespace {

class ValmoranDemoAssetManagerTest : public ContentServiceFixture {};

TEST_F(ValmoranDemoAssetManagerTest, APlainFileArrivesIsRenamedAndAStopDeletesIt) {
    const std::string body(30000, 'v');
    service.serve(ValmoranDemoAssetManager::kAssetName, {.body = body});
    service.setListing(listingBody({{.name = ValmoranDemoAssetManager::kAssetName, .fileName = "demo.bin",
                                     .size = static_cast<int64_t>(body.size())}}));
    ValmoranDemoAssetManager demo(library.path());
    // Unreachable: nothing is asked.
    demo.downloadAsset(ValmoranDemoAssetManager::kAssetName);
    pumpFor(0.1);
    EXPECT_TRUE(service.targets().empty());

    // The same request went nowhere before this call, so the reachability status alone decides
    // whether the service is asked.
    demo.setReachabilityStatus(2);
    demo.downloadAsset(ValmoranDemoAssetManager::kAssetName);
    ASSERT_TRUE(pumpUntil([&] { return demo.numBytesForDownload() > 0 && demo.assetManager()->pendingDownloads() == 0; }));
    EXPECT_EQ(demo.numBytesForDownload(), static_cast<int64_t>(body.size()));
    EXPECT_EQ(IOTestSupport::readBytes(library / "demo.bin"), body);
    EXPECT_FALSE(demo.checkIfDownloadedFileIsComplete());

    // A stop while bytes are counted deletes the downloaded file.
    demo.stopAllDownloads();
    EXPECT_FALSE(exists(library / "demo.bin"));

    demo.downloadAsset(ValmoranDemoAssetManager::kAssetName);
    ASSERT_TRUE(pumpUntil([&] { return exists(library / "demo.bin") && demo.assetManager()->pendingDownloads() == 0; }));
    // With only demo.bin in place the completeness check was false above; it turns true once the
    // file has its final name.
    demo.renameDownloadedFile();
    EXPECT_TRUE(demo.checkIfDownloadedFileIsComplete());
    EXPECT_EQ(IOTestSupport::readBytes(library / ValmoranDemoAssetManager::kFinalName), body);
    // Finishing sets the byte count back to 0, and that count is what made the earlier stop delete
    // the file.
    demo.finishDownload();
    EXPECT_EQ(demo.numBytesForDownload(), 0);
    // Once finished, a stop keeps the renamed file.
    demo.stopAllDownloads();
    EXPECT_TRUE(demo.checkIfDownloadedFileIsComplete());
}

}  // namespace
