// The rest of a level load after the terrain: the object file with the
// level's properties, regions and objects, the objects' load reports and the
// end of the load.

#include "World/World.h"

#include "Data/GameSettings.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Particles/RibbonParticleSet.h"
#include "IO/FileManager.h"
#include "IO/XML.h"
#include "Interactive/InteractiveObject.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"
#include "World/GameState.h"
#include "World/Grid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Tovik {

using Quendal::FileManager;
using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::Vector2;

namespace {

const char* const kLoadTag = "SVK";

std::string attribute(xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return std::string();
    std::string out(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

bool isElement(xmlNodePtr node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

bool parseCell(const std::string& text, GridCell& cell) {
    return std::sscanf(text.c_str(), "%i,%i", &cell.X, &cell.Y) == 2;
}

}  // namespace

void World::loadLevelMetaFile() {
    FileManager::getInstancePtr()->readFile(mLevelXmlName,
                                            Quendal::makeCallback(this, &World::loadLevelMetaFileCallback),
                                            PropertyList(), FileManager::PP_EXACT_NAME);
}

void World::loadLevelMetaFileCallback(void* parameters) {
    const FileManager::ReadFileCallbackParameters& read =
        *static_cast<FileManager::ReadFileCallbackParameters*>(parameters);
    std::unique_ptr<char[]> buffer(read.buffer);

    xmlDocPtr document = nullptr;
    xmlNodePtr root = nullptr;
    if (read.result == FileManager::RC_SUCCESS && buffer) {
        root = Quendal::XML::loadDocMemory(buffer.get(), read.length, "Objects", document);
    } else {
        Logger::printf(kLoadTag, Logger::SEV_ERROR, "level object file '%s' not found\n", mLevelXmlName.c_str());
    }
    buffer.reset();

    GameSettings::currentLevelIsBonusInWorld = false;
    mPendingObjects = 1;
    mGoals.clear();
    if (root != nullptr) {
        for (xmlNodePtr child = root->children; child != nullptr; child = child->next) {
            if (isElement(child, "Region")) {
                _readRegion(child);
            } else if (isElement(child, "Properties")) {
                Quendal::XML::parsePropertyList(child, mLevelProperties);
                const Quendal::Property* bonus = mLevelProperties.getValueForKey("BonusLevel");
                if (bonus != nullptr) {
                    mBonusLevel = bonus->asInt() == 1;
                    GameSettings::currentLevelIsBonusInWorld = mBonusLevel;
                }
            } else if (isElement(child, "Object")) {
                _readObject(child);
            }
        }
    }
    _applyRegionVelocities();
    if (document != nullptr) xmlFreeDoc(document);
    mPendingObjects -= 1;
    loadLevelPart2();
}

void World::_readRegion(xmlNodePtr node) {
    RegionInfo region;
    if (!parseCell(attribute(node, "tlCell"), region.topLeft) ||
        !parseCell(attribute(node, "brCell"), region.bottomRight)) {
        Logger::printf(kLoadTag, Logger::SEV_ERROR, "level '%s': a region without its two cells is skipped\n",
                       mLevelXmlName.c_str());
        return;
    }
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (isElement(child, "Properties")) Quendal::XML::parsePropertyList(child, region.properties);
    }
    mRegions.push_back(region);
}

void World::_readObject(xmlNodePtr node) {
    std::string name = attribute(node, "name");
    if (name.empty()) name = std::to_string(mObjects.size());
    Vector2 position;
    PropertyList properties;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (isElement(child, "GridLocation")) {
            GridCell cell;
            if (parseCell(attribute(child, "value"), cell)) position = mGrid->getCellPos(cell);
        } else if (isElement(child, "AbsoluteLocation")) {
            std::sscanf(attribute(child, "value").c_str(), "%f %f", &position.X, &position.Y);
        } else if (isElement(child, "Properties")) {
            Quendal::XML::parsePropertyList(child, properties);
        }
    }
    const Quendal::Property* type = properties.getValueForKey("Type");
    const Quendal::Property* file = properties.getValueForKey("Filename");
    const Quendal::Property* angle = properties.getValueForKey("Angle");
    const std::string fileName = file != nullptr ? file->asString() : std::string();
    const float radians = angle != nullptr ? angle->asFloat() * 0.017453292f : 0.0f;
    const Vector2 scale(mGrid->mCellWidthAbs, mGrid->mCellHeightAbs);

    InteractiveObject* object = InteractiveObject::createObjectForType(
        type != nullptr ? type->asString() : std::string(), position, radians, scale, mFluids);
    mPendingObjects += 1;
    object->setName(name);
    object->mWorld = this;
    mObjects.push_back(object);
    object->init(fileName, properties, Quendal::makeCallback(this, &World::interactiveObjectLoaded));
}

// A region gives the particles of its fluid inside it a start velocity.
void World::_applyRegionVelocities() {
    if (mFluids == nullptr || mGrid == nullptr) return;
    for (const RegionInfo& region : mRegions) {
        const Quendal::Property* type = region.properties.getValueForKey("FluidType");
        const Quendal::Property* velocity = region.properties.getValueForKey("InitialVelocity");
        const int fluid = type != nullptr ? TK::stringToFluidType(type->asString()) : TK::FT_Water;
        const Vector2 v = velocity != nullptr ? velocity->asVector2() : Vector2();
        const Vector2 half(mGrid->mHalfCellWidth, mGrid->mHalfCellHeight);
        const Vector2 a = mGrid->getCellPos(region.topLeft) - half;
        const Vector2 b = mGrid->getCellPos(region.bottomRight) + half;
        const Vector2 low(std::min(a.X, b.X), std::min(a.Y, b.Y));
        const Vector2 high(std::max(a.X, b.X), std::max(a.Y, b.Y));
        Quendal::FluidParticleSet* set = mFluids->getParticlesForFluid(fluid);
        if (set == nullptr) continue;
        for (int i = 0; i <= set->mHighestIndex && i < set->mCapacity; ++i) {
            const Vector2& p = set->mPos[size_t(i)];
            if (!set->mAlive[size_t(i)] || p.X < low.X || p.X > high.X || p.Y < low.Y || p.Y > high.Y) continue;
            set->mOldPos[size_t(i)] = p - v * TK::PhysicsUpdateRate;
        }
    }
}

void World::interactiveObjectLoaded(void* parameters) {
    const InteractiveObject::LoadedCallbackParameters& loaded =
        *static_cast<InteractiveObject::LoadedCallbackParameters*>(parameters);
    InteractiveObject* object = loaded.object;
    Logger::printf(kLoadTag, Logger::SEV_DEBUG, "got object: %s\n", object->mObjectFile.c_str());
    if (loaded.result != 1) {
        Logger::printf(kLoadTag, Logger::SEV_ERROR,
                       "Failed to load Interactive Object!!! deleting object and continuing...\n");
        auto it = std::find(mObjects.begin(), mObjects.end(), object);
        if (it != mObjects.end()) mObjects.erase(it);
        _forgetObject(object);
    }
    mPendingObjects -= 1;
    _levelDoneLoadingCheck();
}

void World::_levelDoneLoadingCheck() {
    if (mPendingObjects != 0) return;
    loadLevelDone();
    if (mLoadedCallback) mLoadedCallback->invoke(nullptr);
}

void World::loadLevelPart2() {
    mDiggableMaterials.assign(1, TK::MT_Dirt);
    mCoalGlowColors = {Quendal::Color(255, 218, 148, 255), Quendal::Color(255, 167, 0, 255),
                       Quendal::Color(150, 10, 0, 255)};
    delete mEffectParticles;
    delete mTopParticles;
    delete mCoalGlowParticles;
    delete mBlowRibbons;
    delete mSuckRibbons;
    mEffectParticles = new Quendal::ParticleSet(200);
    mTopParticles = new Quendal::ParticleSet(100);
    mCoalGlowParticles = new Quendal::ParticleSet(15);
    mBlowRibbons = new Quendal::RibbonParticleSet<10>(100);
    mBlowRibbons->mIntegrator.mDamping = 0.02f;
    mSuckRibbons = new Quendal::RibbonParticleSet<10>(100);
    mSuckRibbons->mIntegrator.mDamping = -0.02f;
    mTouchQueue.clear();
    mTouchOwners.clear();
    _levelDoneLoadingCheck();
}

void World::loadLevelDone() {
    if (!mRequirements.empty()) mGameState->setAdditionalRequirements(mRequirements);
}

}  // namespace Tovik
