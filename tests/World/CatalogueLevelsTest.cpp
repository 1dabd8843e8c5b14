// The shipped catalogue as a campaign: every level the built database lists
// (the calendar's dated levels aside) has its terrain and objects on disk,
// painted at the play screen's portrait shape, and a scripted solution beside
// its levelpaint source that wins it, with the stars the script claims and no
// particle left inside terrain, while the level left alone is not won within
// the same time. Every pack world select lists holds ten levels.
//
// A run plays each level twice (with its script and without), once for the
// whole suite: the plays are cached, and each case reads the outcomes.
//
// The levels and packs still to be brought to that standard are named below;
// the suite fails on a catalogued level that is neither proven nor named, and
// on a named one that has become proven, so the lists only shrink.

#include "levelsim/LevelSim.h"

#include "Data/GameSettings.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Utilities/DatabaseManager.h"
#include "World/Fluids.h"
#include "World/GameState.h"
#include "World/WorldTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Tovik;
using namespace WorldTest;

namespace {

// The play screen's shape in cells: 320 x 480 points at four points a cell.
const int kPlayColumns = 80;
const int kPlayRows = 120;
const size_t kLevelsAPack = 10;

// Catalogued levels still painted as 80 x 48 strips, with no dig script:
// each is to be repainted at the play screen's shape, with a script beside
// its source, and then struck from here.
const std::set<std::string> kStillToRepaint = {};

// Listed packs that do not hold their ten levels yet.
const std::set<std::string> kPacksStillToFill = {};

struct CatalogueLevel {
    std::string name;  // the file's name under content/Tovik/Levels, no extension
    std::string pack;
};

struct ListedPack {
    std::string name;
    size_t levels = 0;
    int storyline = 0;
    int starsRequired = 0;
};

struct Catalogue {
    std::vector<CatalogueLevel> levels;
    std::vector<ListedPack> listedPacks;
    std::string error;
};

Catalogue readCatalogue() {
    Catalogue catalogue;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(TOVIK_BUILT_DATABASE, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        catalogue.error = std::string("cannot open ") + TOVIK_BUILT_DATABASE;
        sqlite3_close(db);
        return catalogue;
    }
    const auto rows = [&](const char* sql, auto&& row) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) != SQLITE_OK) {
            catalogue.error = sqlite3_errmsg(db);
            return;
        }
        while (sqlite3_step(query) == SQLITE_ROW) row(query);
        sqlite3_finalize(query);
    };
    const auto text = [](sqlite3_stmt* query, int column) {
        const unsigned char* value = sqlite3_column_text(query, column);
        return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    // Calendar levels (Type 2) are dated events, not the campaign.
    rows("SELECT Filename, PackName FROM LevelInfo WHERE Type != 2 ORDER BY ID", [&](sqlite3_stmt* query) {
        const std::string file = text(query, 0);
        catalogue.levels.push_back({.name = file.substr(file.rfind('/') + 1), .pack = text(query, 1)});
    });
    rows("SELECT p.PackName, (SELECT COUNT(*) FROM LevelInfo l WHERE l.PackName = p.PackName), p.Storyline, "
         "p.StarsRequired FROM LevelPackInfo p WHERE p.ID >= 0 AND p.IsLevelPack = 1 AND p.Hidden = 0 ORDER BY p.ID",
         [&](sqlite3_stmt* query) {
             catalogue.listedPacks.push_back({.name = text(query, 0),
                                              .levels = size_t(sqlite3_column_int(query, 1)),
                                              .storyline = sqlite3_column_int(query, 2),
                                              .starsRequired = sqlite3_column_int(query, 3)});
         });
    sqlite3_close(db);
    return catalogue;
}

std::string levelPath(const std::string& name, const char* extension) {
    return std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/" + name + extension;
}

std::string scriptPath(const std::string& name) {
    return std::string(TOVIK_SOURCE_DIR) + "/tools/levelpaint/sources/" + name + ".dig";
}

// Width and height from a PNG's header; false when it is no PNG.
bool pngSize(const std::string& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(signature, signature + 8, head) || std::string(reinterpret_cast<char*>(head + 12), 4) != "IHDR")
        return false;
    const auto word = [&](int at) { return int(head[at]) << 24 | int(head[at + 1]) << 16 | int(head[at + 2]) << 8 | int(head[at + 3]); };
    width = word(16);
    height = word(20);
    return true;
}

// A dig script and what it claims: "# proves: won by step <n> with <s> stars".
struct Proof {
    std::vector<LevelSim::ScriptTouch> touches;
    int steps = 0;
    int stars = -1;
    std::string error;
};

Proof readProof(const std::string& name) {
    Proof proof;
    const std::string path = scriptPath(name);
    if (!LevelSim::readDigScript(path, proof.touches, proof.error)) return proof;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (std::sscanf(line.c_str(), "# proves: won by step %d with %d stars", &proof.steps, &proof.stars) == 2) break;
    }
    if (proof.steps <= 0 || proof.stars < 0)
        proof.error = path + ": no \"# proves: won by step <n> with <s> stars\" line";
    else if (!proof.touches.empty() && proof.touches.back().step > proof.steps)
        proof.error = path + ": a touch after the step it claims the win by";
    return proof;
}

// One headless play of a level.
struct Outcome {
    bool loaded = false;
    int columns = 0;
    int rows = 0;
    int failedObjects = 0;
    int wonAtStep = 0;  // 0: not won
    bool lost = false;
    int stars = 0;  // at the win
    int particlesInTerrain = 0;
};

int particlesInTerrain(World& world) {
    int inside = 0;
    const Quendal::AABB& bounds = world.mBounds;
    for (int fluid = 0; fluid < TK::NumFluidTypes; ++fluid) {
        const Quendal::FluidParticleSet& set = *world.mFluids->getParticlesForFluid(fluid);
        for (int i = 0; i <= set.mHighestIndex && i < set.mCapacity; ++i) {
            if (!set.mAlive[size_t(i)]) continue;
            const Quendal::Vector2& p = set.mPos[size_t(i)];
            // A drop thrown out of the level is in no cell (the lookup would clamp it into the border).
            if (p.X < bounds.Min.X || p.X > bounds.Max.X || p.Y < bounds.Min.Y || p.Y > bounds.Max.Y) continue;
            // A cell of the terrain's outline is partly open: a particle
            // there is inside only on the solid side of its segment.
            const GridCell c = world.mGrid->getCellForPos(p);
            const World::MaterialInfo& m = world.mMaterialGrid->mData[c.X + c.Y * world.mMaterialGrid->mWidth];
            if (m.mCollisionStatus == World::CS_EDGE) {
                Quendal::Vector2 u = m.mSegmentEnd - m.mSegmentStart;
                if (u.length() > 1e-8f) u = u / u.length();
                inside += (p - m.mSegmentStart).dot(Quendal::Vector2(-u.Y, u.X)) < 0.0f;
                continue;
            }
            inside += world.getMaterialForPosition(p) != TK::MT_Empty;
        }
    }
    return inside;
}

// Plays the level for steps fixed steps (ending at the win), touching as the
// script says; the objects write to a copy of the built database, as the
// game's do to the player's.
Outcome play(const std::string& name, const std::vector<LevelSim::ScriptTouch>& touches, int steps) {
    Outcome outcome;
    const std::string database = uniquePath("catalogue-" + name, ".db");
    std::error_code error;
    std::filesystem::copy_file(TOVIK_BUILT_DATABASE, database, error);
    if (error || !Quendal::DatabaseManager::openDatabase(database, Quendal::MAIN_DATABASE_ID)) return outcome;
    std::srand(1);
    {
        std::unique_ptr<World> world(new World(0.8f, 90));
        DoneCounter done;
        world->loadLevel("/Tovik/Levels/" + name + ".png", done.callback());
        outcome.loaded = done.calls == 1 && world->mGrid != nullptr && world->mGameState != nullptr;
        if (outcome.loaded) {
            outcome.failedObjects = world->mFailedObjectLoads;
            size_t next = 0;
            Quendal::Vector2 previous;
            for (int step = 1; step <= steps && outcome.wonAtStep == 0 && !outcome.lost; ++step) {
                for (; next < touches.size() && touches[next].step == step; ++next) {
                    const LevelSim::ScriptTouch& touch = touches[next];
                    if (touch.kind == LevelSim::ScriptTouch::DOWN) world->handleTouchDown(1, touch.position);
                    if (touch.kind == LevelSim::ScriptTouch::MOVE) world->handleTouchMoved(1, touch.position, previous);
                    if (touch.kind == LevelSim::ScriptTouch::UP) world->handleTouchUp(1, touch.position);
                    previous = touch.position;
                }
                playFrames(*world, 1);
                if (world->mGameState->isGameWon()) outcome.wonAtStep = step;
                outcome.lost = world->mGameState->isGameOver();
            }
            outcome.stars = world->mGameState->getNumSecondaryGoalSuccesses(-1);
            outcome.particlesInTerrain = particlesInTerrain(*world);
        }
    }
    Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
    GameSettings::resetToDefaults();
    std::filesystem::remove(database, error);
    return outcome;
}

// Both plays of a proven level.
struct Proven {
    Proof proof;
    Outcome solved;
    Outcome leftAlone;
};

class CatalogueLevelsTest : public WorldGLTest {
protected:
    static const Catalogue& catalogue() {
        static const Catalogue read = readCatalogue();
        return read;
    }

    static bool hasScript(const std::string& name) { return std::filesystem::exists(scriptPath(name)); }

    // The levels with a script; each played once a run, by the first case that asks.
    static std::map<std::string, Proven>& provenLevels() {
        static std::map<std::string, Proven> levels;
        static bool played = false;
        if (played) return levels;
        played = true;
        for (const CatalogueLevel& level : catalogue().levels) {
            if (!hasScript(level.name) || levels.count(level.name) != 0) continue;
            Proven& proven = levels[level.name];
            proven.proof = readProof(level.name);
            if (!proven.proof.error.empty()) continue;
            proven.solved = play(level.name, proven.proof.touches, proven.proof.steps);
            proven.leftAlone = play(level.name, {}, proven.proof.steps);
        }
        return levels;
    }
};

TEST_F(CatalogueLevelsTest, EveryLevelIsProvenOrStillToRepaint) {
    const Catalogue& read = catalogue();
    ASSERT_EQ("", read.error);
    ASSERT_FALSE(read.levels.empty());
    std::set<std::string> catalogued;
    for (const CatalogueLevel& level : read.levels) {
        catalogued.insert(level.name);
        const bool named = kStillToRepaint.count(level.name) != 0;
        EXPECT_NE(named, hasScript(level.name))
            << level.name << (named ? ": has its script now; strike it from the list still to repaint"
                                    : ": catalogued with no dig script beside its source");
    }
    for (const std::string& name : kStillToRepaint) EXPECT_EQ(1u, catalogued.count(name)) << name << " is not catalogued";
}

TEST_F(CatalogueLevelsTest, EveryListedPackHoldsTenLevels) {
    const Catalogue& read = catalogue();
    ASSERT_EQ("", read.error);
    ASSERT_FALSE(read.listedPacks.empty());
    for (const ListedPack& pack : read.listedPacks) {
        if (kPacksStillToFill.count(pack.name) != 0) {
            EXPECT_LT(pack.levels, kLevelsAPack) << pack.name << " is full now; strike it from the packs still to fill";
            continue;
        }
        EXPECT_EQ(kLevelsAPack, pack.levels) << pack.name;
    }
}

TEST_F(CatalogueLevelsTest, EveryProvenLevelFillsThePlayScreen) {
    for (const CatalogueLevel& level : catalogue().levels) {
        if (!hasScript(level.name)) continue;
        SCOPED_TRACE(level.name);
        EXPECT_TRUE(std::filesystem::exists(levelPath(level.name, ".xml")));
        int width = 0, height = 0;
        ASSERT_TRUE(pngSize(levelPath(level.name, ".png"), width, height));
        EXPECT_EQ(kPlayColumns, width);
        EXPECT_EQ(kPlayRows, height);
    }
}

TEST_F(CatalogueLevelsTest, EveryScriptWinsItsLevelWithTheStarsItClaims) {
    for (const auto& [name, proven] : provenLevels()) {
        SCOPED_TRACE(name);
        ASSERT_EQ("", proven.proof.error);
        ASSERT_TRUE(proven.solved.loaded);
        EXPECT_EQ(0, proven.solved.failedObjects);
        EXPECT_FALSE(proven.solved.lost);
        EXPECT_GT(proven.solved.wonAtStep, 0) << "not won by step " << proven.proof.steps;
        EXPECT_EQ(proven.proof.stars, proven.solved.stars);
        EXPECT_EQ(0, proven.solved.particlesInTerrain);
    }
}

TEST_F(CatalogueLevelsTest, NoLevelIsWonWithoutItsScript) {
    for (const auto& [name, proven] : provenLevels()) {
        SCOPED_TRACE(name);
        ASSERT_EQ("", proven.proof.error);
        ASSERT_TRUE(proven.leftAlone.loaded);
        EXPECT_EQ(0, proven.leftAlone.wonAtStep) << "won at step " << proven.leftAlone.wonAtStep << " with no touch";
        EXPECT_EQ(0, proven.leftAlone.particlesInTerrain);
    }
}

// A player who takes two stars a level (or every star a level has, when it
// has fewer) opens each listed pack of a story with the packs listed before
// it. A level's stars are those its script proves reachable; a level with no
// script yet counts none.
TEST_F(CatalogueLevelsTest, TwoStarsALevelOpenEveryListedPack) {
    const Catalogue& read = catalogue();
    ASSERT_EQ("", read.error);
    std::map<std::string, int> packStars;
    for (const CatalogueLevel& level : read.levels) {
        const auto proven = provenLevels().find(level.name);
        if (proven != provenLevels().end()) packStars[level.pack] += std::min(2, proven->second.proof.stars);
    }
    std::map<int, int> storyStars;
    for (const ListedPack& pack : read.listedPacks) {
        EXPECT_GE(storyStars[pack.storyline], pack.starsRequired)
            << pack.name << " asks " << pack.starsRequired << " stars; the packs before it give "
            << storyStars[pack.storyline] << " at two a level";
        storyStars[pack.storyline] += packStars[pack.name];
    }
}

}  // namespace
