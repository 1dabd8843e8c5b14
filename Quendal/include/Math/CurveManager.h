#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Curve.h"
#include "Math/CurveCompressionRecord.h"
#include "Utilities/Callback.h"

#include <map>
#include <string>
#include <vector>

namespace Quendal {

class CurveBufferReader;
class FileManager;

// What a getCurve callback receives.
struct CurveLoadedParameters {
    std::string name;  // the requested path or name
    SharedPtr<Curve> curve;
};

// What a loadCurveCollection callback receives.
struct CurveCollectionLoadedParameters {
    std::string path;
    bool loaded = false;  // read and accepted
};

// The one place that turns curve files into shared curves and keeps them by
// name: single curves from their own XML file (kept under the path asked
// for), and many at once from binary curve collections (kept under the names
// stored in the collection), which can be unloaded again.
//
// Binary collection, version 1 (little-endian, unaligned):
//   u32 magic 0xC081EC54, u32 curve count, then per curve: u32 name length L
//   (terminator included), the name, u32 kind (Curve::Kind), the full body
//   (u32 key count n, n 24-byte keys, u32 pre-loop, u32 post-loop, f32 time
//   range, f32 inverse range); tweened-linear curves add n {f32 value change,
//   f32 duration} and n u32 easing types.
// Version 2: u32 magic 0xC081EC55, u32 unused, u32 curve count, u32 flags
//   (Curve::WriteFlags); with per-curve records a u32 count r and r records
//   {u8 id, f32 min, f32 max}, else with quantising flags the value then the
//   time record {f32 min, f32 max}. Per curve: name as above, u8 kind, u8
//   value-record selector (1 to 3 pick the records 0 to 2; positions use record
//   3), then the body the flags select (see Curve::getWriteSize).
//
// Curves remember which collection they came from by the collection's id,
// which never changes, rather than by its place in the list of collections:
// places shift when an earlier collection is unloaded, ids do not.
class CurveManager {
public:
    static const uint32_t COLLECTION_MAGIC_V1 = 0xC081EC54;
    static const uint32_t COLLECTION_MAGIC_V2 = 0xC081EC55;

    struct CurveMapEntry {
        SharedPtr<Curve> curve;
        int collectionId = -1;  // -1 for a curve read from its own XML file
    };

    struct CurveCollection {
        std::string path;
        bool loaded = false;
        int id = 0;
    };

    struct PendingCurveRequest {
        SharedPtr<Curve>* destination;
        SharedPtr<Callback> done;
    };

    static CurveManager* getManager();

    // A known curve is stored into *destination, and done told, at once.
    // Otherwise the file at path is read (once, however many ask while it is
    // read). *destination holds the keyless default curve until the curve
    // arrives and keeps it when the file cannot be read or holds no curve;
    // it must stay valid until the request completes.
    void getCurve(SharedPtr<Curve>* destination, const std::string& path,
                  SharedPtr<Callback> done = SharedPtr<Callback>());

    // Reads a binary collection (again, when it was loaded before) and
    // registers its curves under their names; done receives
    // CurveCollectionLoadedParameters.
    void loadCurveCollection(const std::string& path, SharedPtr<Callback> done = SharedPtr<Callback>());

    // Forgets the curves of the oldest loaded collection read from path;
    // holders of its curves keep them.
    void unloadCurveCollection(const std::string& path);

    // Back to the manager of a fresh process for the curves read from their
    // own files: every one forgotten (holders keep theirs), every request
    // still waiting for a read dropped, and a new default curve (a caller may
    // have changed the old one's loops). Collections stay: skeletons load and
    // unload theirs in pairs across tests.
    void _forgetCurveFilesForTesting();

    void _initCurveFileLoaded(void* readRecord);
    void _initCurveCollectionLoaded(void* readRecord);
    // 1 when the collection was read and registered, 0 when it was refused.
    int _loadV1Collection(const std::string& path, const char* data, unsigned size);
    int _loadV2Collection(const std::string& path, const char* data, unsigned size);

    SharedPtr<Curve> mDefaultCurve;
    std::map<std::string, CurveMapEntry> mCurves;
    std::vector<CurveCollection> mCollections;
    FileManager* mFileManager;
    std::multimap<std::string, PendingCurveRequest> mPendingCurves;
    std::multimap<std::string, SharedPtr<Callback>> mPendingCollections;

private:
    struct NamedCurve {
        std::string name;
        SharedPtr<Curve> curve;
    };

    // The records a version 2 curve decodes its fields with.
    struct Decoding {
        unsigned flags = 0;
        CompressionRecord time;
        CompressionRecord value;
    };

    CurveManager();
    CurveManager(const CurveManager&) = delete;
    CurveManager& operator=(const CurveManager&) = delete;

    static Curve* _newCurveOfKind(unsigned kind);
    static bool _readFullBody(CurveBufferReader& in, Curve& curve);
    static bool _readV1TweenSuffix(CurveBufferReader& in, Curve& curve);
    static bool _readV2TweenSuffix(CurveBufferReader& in, Curve& curve, bool full);
    static bool _readQuantisedBody(CurveBufferReader& in, Curve& curve, const Decoding& decoding);
    static bool _readV2Records(CurveBufferReader& in, unsigned flags, std::map<int, CompressionRecord>& records,
                               Decoding& shared);
    static bool _refuse(const std::string& path, const char* reason);
    void _registerCollection(const std::string& path, const std::vector<NamedCurve>& curves);

    static CurveManager* _instance;
    int mNextCollectionId = 0;
};

}  // namespace Quendal
