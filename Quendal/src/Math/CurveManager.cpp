/*
 * Hands out shared curves by name, read either one per XML file or many at a time from binary
 * collections. Both routes queue the request under its path, start a read, and finish in a
 * completion handler that parses the data, empties the queue and runs the callbacks. Entries in
 * mCurves carry the id of their collection, or -1 for a curve file, and unloading goes by that id.
 * A collection is decoded completely before anything is registered, so a refused one leaves
 * mCurves as it was.
 */
#include "Math/CurveManager.h"

#include "IO/FileManager.h"
#include "Math/CurveBezier.h"
#include "Math/CurveBufferReader.h"
#include "Math/CurveHermite.h"
#include "Math/CurveLinear.h"
#include "Math/CurveTweenedLinear.h"
#include "Utilities/Logger.h"

#include <libxml/parser.h>

#include <climits>
#include <cstdio>
#include <iterator>

namespace Quendal {

CurveManager* CurveManager::_instance = nullptr;

namespace {

// The read callback's path may carry a device tag; the name asked for
// travels in the user data.
const char* const REQUESTED_PATH_KEY = "requestedPath";

// Gives the key under which the request was queued. Looking up the reported path instead would
// find no waiting request whenever the two differ.
std::string _requestedPath(const FileManager::ReadFileCallbackParameters* record) {
    if (record->userData != nullptr) {
        const Property* path = record->userData->getValueForKey(REQUESTED_PATH_KEY);
        if (path != nullptr) return path->asString();
    }
    return record->path;
}

PropertyList _userDataFor(const std::string& path) {
    PropertyList userData;
    userData.setValueForKey(REQUESTED_PATH_KEY, Property(path));
    return userData;
}

// Treats CLT_LINEAR as the highest valid number, so a loop type added behind it needs this bound
// raised. An unknown number is logged and replaced; it does not get the collection refused.
CurveLoopType _loopType(uint32_t stored, const char* which) {
    if (stored <= CLT_LINEAR) return static_cast<CurveLoopType>(stored);
    Logger::printf("Quendal", Logger::SEV_ERROR, "Curve collection: unknown %s loop type [%u]; constant used\n", which,
                   stored);
    return CLT_CONSTANT;
}

// One quantised field: 8 or 16 bits decoded with its record, else a float.
bool _readField(CurveBufferReader& in, unsigned flags, const CompressionRecord& record, float& out) {
    // The 8-bit flag wins if both are set. _quantisedKeySize tests in the same order, which keeps
    // the size check in step with the bytes consumed here.
    if (flags & Curve::WF_QUANTISE_8) {
        uint8_t q = 0;
        if (!in.read(q)) return false;
        out = record.decode(q, 255);
        return true;
    }
    if (flags & Curve::WF_QUANTISE_16) {
        uint16_t q = 0;
        if (!in.read(q)) return false;
        out = record.decode(q, 65535);
        return true;
    }
    return in.read(out);
}

// Bytes one key takes in _readQuantisedBody. With per-curve records a key is position and value
// alone: 2 x 1, 2 x 2 or 2 x 4 bytes. Otherwise two tangents and a continuity byte follow, giving
// 4 x 1 + 1 = 5 or 4 x 2 + 1 = 9. A field added there must be counted here.
unsigned _quantisedKeySize(unsigned flags) {
    if (flags & Curve::WF_PER_CURVE_RECORDS) {
        if (flags & Curve::WF_QUANTISE_8) return 2;
        if (flags & Curve::WF_QUANTISE_16) return 4;
        return 8;
    }
    return (flags & Curve::WF_QUANTISE_8) ? 5 : 9;
}

}  // namespace

CurveManager* CurveManager::getManager() {
    if (_instance == nullptr) _instance = new CurveManager();
    return _instance;
}

CurveManager::CurveManager() : mDefaultCurve(new LinearCurve()), mFileManager(FileManager::getInstancePtr()) {}

// Erases the entries with a negative collection id and keeps those that belong to a collection.
// Clearing mPendingCurves also drops the stored destination pointers, so a read completing later
// writes to none of them.
void CurveManager::_forgetCurveFilesForTesting() {
    for (auto it = mCurves.begin(); it != mCurves.end();) {
        it = it->second.collectionId < 0 ? mCurves.erase(it) : std::next(it);
    }
    mPendingCurves.clear();
    mDefaultCurve = SharedPtr<Curve>(new LinearCurve());
}

// Fills *destination at once, with the known curve or the default one, and overwrites it when a
// read delivers. The pointer is stored meanwhile, so it must stay valid until the request is
// answered or dropped.
void CurveManager::getCurve(SharedPtr<Curve>* destination, const std::string& path, SharedPtr<Callback> done) {
    auto known = mCurves.find(path);
    if (known != mCurves.end()) {
        *destination = known->second.curve;
        if (!done.isNull()) {
            CurveLoadedParameters parameters{path, known->second.curve};
            done->invoke(&parameters);
        }
        return;
    }
    // Tested before the insert, which would make the count positive in every case.
    bool alreadyReading = mPendingCurves.count(path) > 0;
    // Request and default curve are both in place before readFile, because the read completes
    // inside that call: a request queued afterwards would be missed, and a default assigned
    // afterwards would overwrite the loaded curve.
    mPendingCurves.insert({path, PendingCurveRequest{destination, done}});
    *destination = mDefaultCurve;
    if (alreadyReading) return;
    mFileManager->readFile(path, makeCallback(this, &CurveManager::_initCurveFileLoaded), _userDataFor(path),
                           FileManager::PP_PLATFORM_TAGS);
}

void CurveManager::_initCurveFileLoaded(void* readRecord) {
    auto* record = static_cast<FileManager::ReadFileCallbackParameters*>(readRecord);
    std::string path = _requestedPath(record);

    // Reads answer before readFile returns, so a failed read will never
    // complete: drop its requests rather than keep their destinations
    // (members of objects that may be gone by then) queued for ever. They
    // keep the default curve, and a later request reads the file again.
    if (record->buffer == nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Could not read curve file [%s]\n", path.c_str());
        mPendingCurves.erase(path);
        return;
    }

    SharedPtr<Curve> curve;
    // The name may have been registered since the request, for instance by a collection; that
    // curve is used and the file is not parsed.
    auto known = mCurves.find(path);
    if (known != mCurves.end()) {
        curve = known->second.curve;
    } else if (record->length <= static_cast<unsigned long>(INT_MAX)) {
        // xmlReadMemory takes its size as an int, hence the INT_MAX bound; a larger file leaves
        // the handle null and gets the default curve.
        xmlDocPtr document = xmlReadMemory(record->buffer, static_cast<int>(record->length), nullptr, nullptr,
                                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        xmlNodePtr root = document != nullptr ? xmlDocGetRootElement(document) : nullptr;
        if (root == nullptr) {
            std::printf("ERROR! no root element in XML\n");
        } else {
            curve = SharedPtr<Curve>(Curve::loadFromXml(root));
        }
        // The nodes go away with the document, so the curve must have copied what it needs from
        // root by now.
        if (document != nullptr) xmlFreeDoc(document);
    }
    delete[] record->buffer;
    record->buffer = nullptr;

    // Code that asked for a curve evaluates it every frame: a file without a
    // usable curve hands out the keyless default curve (value 0) rather than
    // an empty handle.
    if (curve.isNull()) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Curve file [%s] holds no usable curve\n", path.c_str());
        curve = mDefaultCurve;
    }

    // Requests are copied out and erased from the queue before any callback runs, since a callback
    // may call getCurve and change mPendingCurves. If it asks for this same path, the entry made
    // below answers it at once.
    std::vector<PendingCurveRequest> requests;
    auto range = mPendingCurves.equal_range(path);
    for (auto it = range.first; it != range.second; ++it) requests.push_back(it->second);
    mPendingCurves.erase(path);

    // An existing entry is left alone, so a collection's curve keeps its collection id. With no
    // request left, nothing is registered. A file without a usable curve is entered too, with the
    // default curve, so later requests do not read it again.
    if (mCurves.count(path) == 0 && !requests.empty()) mCurves[path] = CurveMapEntry{curve, -1};
    for (const PendingCurveRequest& request : requests) {
        *request.destination = curve;
        if (request.done.isNull()) continue;
        CurveLoadedParameters parameters{path, curve};
        request.done->invoke(&parameters);
    }
}

void CurveManager::loadCurveCollection(const std::string& path, SharedPtr<Callback> done) {
    bool alreadyReading = mPendingCollections.count(path) > 0;
    mPendingCollections.insert({path, done});
    if (alreadyReading) return;
    mFileManager->readFile(path, makeCallback(this, &CurveManager::_initCurveCollectionLoaded), _userDataFor(path),
                           FileManager::PP_PLATFORM_TAGS);
}

void CurveManager::_initCurveCollectionLoaded(void* readRecord) {
    auto* record = static_cast<FileManager::ReadFileCallbackParameters*>(readRecord);
    std::string path = _requestedPath(record);
    bool loaded = false;
    if (record->buffer == nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Could not read curve collection [%s]\n", path.c_str());
    } else if (record->length < 4 || record->length > UINT_MAX) {
        _refuse(path, "its size cannot be a collection");
    } else {
        uint32_t magic = 0;
        std::memcpy(&magic, record->buffer, 4);
        unsigned size = static_cast<unsigned>(record->length);
        if (magic == COLLECTION_MAGIC_V1) {
            loaded = _loadV1Collection(path, record->buffer, size) == 1;
        } else if (magic == COLLECTION_MAGIC_V2) {
            loaded = _loadV2Collection(path, record->buffer, size) == 1;
        } else {
            _refuse(path, "unknown magic");
        }
    }
    delete[] record->buffer;
    record->buffer = nullptr;

    // Copied and erased first, so a callback may request the same path and start a new read of its
    // own.
    std::vector<SharedPtr<Callback>> callbacks;
    auto range = mPendingCollections.equal_range(path);
    for (auto it = range.first; it != range.second; ++it) callbacks.push_back(it->second);
    mPendingCollections.erase(path);
    for (const SharedPtr<Callback>& done : callbacks) {
        if (done.isNull()) continue;
        CurveCollectionLoadedParameters parameters{path, loaded};
        done->invoke(&parameters);
    }
}

// Removes the first loaded collection with this path and the entries that still carry its id. A
// name since taken over by another collection carries the newer id and stays. An unknown path
// changes nothing.
void CurveManager::unloadCurveCollection(const std::string& path) {
    for (auto collection = mCollections.begin(); collection != mCollections.end(); ++collection) {
        if (collection->path != path || !collection->loaded) continue;
        for (auto it = mCurves.begin(); it != mCurves.end();) {
            if (it->second.collectionId == collection->id) {
                it = mCurves.erase(it);
            } else {
                ++it;
            }
        }
        mCollections.erase(collection);
        return;
    }
}

// Layout: magic, count, then for each curve a name, a 32-bit kind, a full body and, for tweened
// curves, a tween block. No memory is reserved from the count; one that is too high ends in a
// truncated record. A refusal returns 0, converted from the false of _refuse.
int CurveManager::_loadV1Collection(const std::string& path, const char* data, unsigned size) {
    CurveBufferReader in(data, size);
    uint32_t magic = 0;
    uint32_t count = 0;
    if (!in.read(magic) || !in.read(count)) return _refuse(path, "truncated header");
    std::vector<NamedCurve> curves;
    for (uint32_t i = 0; i < count; ++i) {
        NamedCurve named;
        uint32_t kind = 0;
        if (!in.readName(named.name) || !in.read(kind)) return _refuse(path, "truncated curve record");
        Curve* curve = _newCurveOfKind(kind);
        if (curve == nullptr) return _refuse(path, "unknown curve kind");
        // The shared handle takes the curve over before the body is read, so the early returns
        // below do not leak it.
        named.curve = SharedPtr<Curve>(curve);
        if (!_readFullBody(in, *curve)) return _refuse(path, "truncated curve body");
        if (kind == Curve::CK_TWEENED_LINEAR && !_readV1TweenSuffix(in, *curve)) {
            return _refuse(path, "truncated tween block");
        }
        curves.push_back(named);
    }
    if (in.getOffset() != size) return _refuse(path, "bytes left after the last curve");
    _registerCollection(path, curves);
    return 1;
}

// The flags word selects the key encoding for the whole file. Kind and selector take one byte
// each; the selector is stored for every curve but has meaning only with per-curve records.
int CurveManager::_loadV2Collection(const std::string& path, const char* data, unsigned size) {
    CurveBufferReader in(data, size);
    uint32_t magic = 0;
    uint32_t unused = 0;
    uint32_t count = 0;
    uint32_t flags = 0;
    if (!in.read(magic) || !in.read(unused) || !in.read(count) || !in.read(flags)) {
        return _refuse(path, "truncated header");
    }
    std::map<int, CompressionRecord> records;
    Decoding shared;
    shared.flags = flags;
    if (!_readV2Records(in, flags, records, shared)) return 0;

    bool perCurve = (flags & Curve::WF_PER_CURVE_RECORDS) != 0;
    bool full = (flags & 7u) == 0;
    // Record 3 is the time range shared by all curves of the file; ids 0 to 2 are value ranges. A
    // missing record is replaced by a default-constructed one.
    if (perCurve) shared.time = records.count(3) ? records[3] : CompressionRecord();
    std::vector<NamedCurve> curves;
    for (uint32_t i = 0; i < count; ++i) {
        NamedCurve named;
        uint8_t kind = 0;
        uint8_t selector = 0;
        if (!in.readName(named.name) || !in.read(kind) || !in.read(selector)) {
            return _refuse(path, "truncated curve record");
        }
        Curve* curve = _newCurveOfKind(kind);
        if (curve == nullptr) return _refuse(path, "unknown curve kind");
        named.curve = SharedPtr<Curve>(curve);
        // A fresh copy for each curve, so the value record chosen for one does not carry over to
        // the next.
        Decoding decoding = shared;
        if (perCurve) {
            if (selector < 1 || selector > 3) return _refuse(path, "unknown value-record selector");
            // Selectors count from 1 and record ids from 0: selector 2 picks record 1.
            int id = selector - 1;
            decoding.value = records.count(id) ? records[id] : CompressionRecord();
        }
        bool ok = full ? _readFullBody(in, *curve) : _readQuantisedBody(in, *curve, decoding);
        if (!ok) return _refuse(path, "truncated curve body");
        if (kind == Curve::CK_TWEENED_LINEAR && !_readV2TweenSuffix(in, *curve, full)) {
            return _refuse(path, "truncated tween block");
        }
        curves.push_back(named);
    }
    if (in.getOffset() != size) return _refuse(path, "bytes left after the last curve");
    _registerCollection(path, curves);
    return 1;
}

bool CurveManager::_readV2Records(CurveBufferReader& in, unsigned flags, std::map<int, CompressionRecord>& records,
                                  Decoding& shared) {
    if (flags & Curve::WF_PER_CURVE_RECORDS) {
        uint32_t count = 0;
        // A record is a one-byte id and two 4-byte limits. The product is formed in 64 bits
        // because 32 could wrap: 0x20000000 records need 0x120000000 bytes but would appear to
        // need 0x20000000. This check also covers the untested reads in the loop.
        if (!in.read(count) || !in.canRead(static_cast<uint64_t>(count) * 9)) {
            Logger::printf("Quendal", Logger::SEV_ERROR, "Curve collection: truncated compression records\n");
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t id = 0;
            CompressionRecord record;
            in.read(id);
            in.read(record.min);
            in.read(record.max);
            if (records.count(id) != 0) {
                Logger::printf("Quendal", Logger::SEV_ERROR,
                               "ERROR: Two compression records have the same id: [%d]\n", id);
                return false;
            }
            records[id] = record;
        }
        return true;
    }
    if (flags & (Curve::WF_QUANTISE_8 | Curve::WF_QUANTISE_16)) {
        if (!in.read(shared.value.min) || !in.read(shared.value.max) || !in.read(shared.time.min) ||
            !in.read(shared.time.max)) {
            Logger::printf("Quendal", Logger::SEV_ERROR, "Curve collection: truncated compression records\n");
            return false;
        }
    }
    return true;
}

Curve* CurveManager::_newCurveOfKind(unsigned kind) {
    switch (kind) {
        case Curve::CK_HERMITE:
            return new HermiteCurve();
        case Curve::CK_BEZIER:
            return new BezierCurve();
        case Curve::CK_LINEAR:
            return new LinearCurve();
        case Curve::CK_TWEENED_LINEAR:
            return new TweenedLinearCurve();
        default:
            return nullptr;
    }
}

bool CurveManager::_readFullBody(CurveBufferReader& in, Curve& curve) {
    uint32_t count = 0;
    if (!in.read(count)) return false;
    // The keys and the 16 bytes after them must be there before any storage is made.
    if (!in.canRead(static_cast<uint64_t>(count) * sizeof(CurveKey) + 16)) return false;
    curve.mKeys.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CurveKey key;
        // Keys are copied byte for byte, so changing the memory layout of CurveKey changes the
        // file format as well.
        in.readBytes(&key, sizeof(CurveKey));
        curve.mKeys.push_back(key);
    }
    uint32_t preLoop = 0;
    uint32_t postLoop = 0;
    in.read(preLoop);
    in.read(postLoop);
    in.read(curve.mTimeRange);
    in.read(curve.mInvTimeRange);
    curve.mPreLoop = _loopType(preLoop, "pre");
    curve.mPostLoop = _loopType(postLoop, "post");
    return true;
}

bool CurveManager::_readQuantisedBody(CurveBufferReader& in, Curve& curve, const Decoding& decoding) {
    uint32_t count = 0;
    if (!in.read(count)) return false;
    if (!in.canRead(static_cast<uint64_t>(count) * _quantisedKeySize(decoding.flags))) return false;
    bool perCurve = (decoding.flags & Curve::WF_PER_CURVE_RECORDS) != 0;
    curve.mKeys.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CurveKey key;
        _readField(in, decoding.flags, decoding.time, key.mPosition);
        _readField(in, decoding.flags, decoding.value, key.mValue);
        if (!perCurve) {
            int8_t continuity = 0;
            // Tangents share the value record; only the position is decoded with the time record.
            _readField(in, decoding.flags, decoding.value, key.mTangentIn);
            _readField(in, decoding.flags, decoding.value, key.mTangentOut);
            in.read(continuity);
            key.mContinuity = continuity;
        }
        curve.mKeys.push_back(key);
    }
    return true;
}

// Takes 12 bytes per key: first all value changes and durations, then all 32-bit easing types. It
// must run after the body, whose keys give the count, and only on a curve made as
// CK_TWEENED_LINEAR.
bool CurveManager::_readV1TweenSuffix(CurveBufferReader& in, Curve& curve) {
    auto& tweened = static_cast<TweenedLinearCurve&>(curve);
    unsigned count = curve.mKeys.size();
    if (!in.canRead(static_cast<uint64_t>(count) * 12)) return false;
    tweened.mDurations.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        in.read(tweened.mDurations[i].valueChange);
        in.read(tweened.mDurations[i].duration);
    }
    for (unsigned i = 0; i < count; ++i) {
        uint32_t type = 0;
        in.read(type);
        tweened.mEasingFunctions.push_back(Tweens::getEasingFunctionForTweenType(static_cast<int>(type)));
    }
    return true;
}

// Easing types take one byte here. A full file stores a count and the durations before them, so 3
// keys need 4 + 3 x 9 = 31 bytes. A quantised file stores the types alone, and the durations are
// derived from the keys already decoded.
bool CurveManager::_readV2TweenSuffix(CurveBufferReader& in, Curve& curve, bool full) {
    auto& tweened = static_cast<TweenedLinearCurve&>(curve);
    unsigned count = curve.mKeys.size();
    if (full) {
        // The stored duration count repeats the key count; the keys decide.
        if (!in.skip(4) || !in.canRead(static_cast<uint64_t>(count) * 9)) return false;
        tweened.mDurations.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            in.read(tweened.mDurations[i].valueChange);
            in.read(tweened.mDurations[i].duration);
        }
    } else {
        if (!in.canRead(count)) return false;
        tweened._computeDurations();
    }
    for (unsigned i = 0; i < count; ++i) {
        uint8_t type = 0;
        in.read(type);
        tweened.mEasingFunctions.push_back(Tweens::getEasingFunctionForTweenType(type));
    }
    return true;
}

bool CurveManager::_refuse(const std::string& path, const char* reason) {
    Logger::printf("Quendal", Logger::SEV_ERROR, "Curve collection [%s] refused: %s\n", path.c_str(), reason);
    return false;
}

// A name already in mCurves is replaced, whether it came from a file or another collection. Within
// one collection the last of several equal names wins.
void CurveManager::_registerCollection(const std::string& path, const std::vector<NamedCurve>& curves) {
    CurveCollection collection;
    collection.path = path;
    collection.id = mNextCollectionId++;
    mCollections.push_back(collection);
    for (const NamedCurve& named : curves) mCurves[named.name] = CurveMapEntry{named.curve, collection.id};
    mCollections.back().loaded = true;
}

}  // namespace Quendal
