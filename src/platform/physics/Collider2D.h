#pragma once
// Colliders: box, circle, polygon and edge chain, each a Box2D fixture on the body of its
// own object or of the nearest parent with a Rigidbody2D (or on a static body of its own).
// Each has an offset, an isTrigger flag and the enabled flag of every component; it
// reports the tag of its scene object. Disabling a collider, or deactivating or destroying
// its object, reports OnTriggerExit for every trigger contact it still has, to both sides
// that still exist; re-enabling it reports fresh enters for what it overlaps.
#include <cstdint>
#include <string_view>
#include <vector>

#include "../core/Component.h"
#include "../core/ShiftList.h"
#include "../math/Quat.h"
#include "../math/Vec.h"

class b2Fixture;
class b2Body;
struct b2Vec2;

namespace vm {

class Rigidbody2D;

class Collider2D : public Component {
  public:
    // Editor-set values, read when the fixture is made.
    Vec2 offset;
    bool isTrigger = false;

    // The tag of this collider's scene object.
    std::string_view tag() const;
    // The body the fixtures sit on, or null when the collider has a static body of its own
    // (or no fixture yet).
    Rigidbody2D* attachedRigidbody() const;
    // Rebuilds the fixture after its shape values changed. Contacts that still overlap go on
    // without a new enter; those that no longer do report their exit after the next step.
    void Refresh();
    // True while the collider is in the world (enabled, with a world to be in); it has no
    // fixture while its shape is empty or invalid.
    bool inWorld() const { return created_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  protected:
    // Adds this collider's fixture(s) to `body`, with points relative to the body.
    // `offsetInBody` is `offset` mapped into the body's frame.
    virtual void BuildShape(b2Body* body, Vec2 offsetInBody) = 0;
    // `b2shape` is a b2Shape*.
    void AddFixture(b2Body* body, const void* b2shape);
    // The same fixture, not filed in the collider's list.
    b2Fixture* MakeFixture(b2Body* body, const void* b2shape);
    // A point of this collider's object (its local space, offset not added) in the body's
    // frame: object scale and rotation, and the pose relative to the body, applied.
    Vec2 PointInBody(Vec2 local) const;
    // The larger of the object's absolute x and y scales (for radii).
    float ScaleFactor() const;
    // A convex polygon from points already in the body's frame; checked first (at most 8
    // points, not degenerate), with a warning and no fixture when it fails.
    void AddPolygon(b2Body* body, const Vec2* bodyPoints, size_t count);
    // Names this collider in warnings.
    void WarnShape(const char* what) const;

  private:
    friend class PhysicsWorld;
    friend class Rigidbody2D;
    friend class EdgeCollider2D;  // replaces parts of its fixture list in place
    void Create();
    void Release();
    // The Rigidbody2D whose body this collider belongs on: its own object's or the nearest
    // parent's with a body; null for an own static body.
    Rigidbody2D* FindRigidbody() const;
    // Replaces the fixtures, keeping the contact records of this collider.
    void Rebuild();
    void BuildFixtures();
    // Reads the frame of the body's owner from the transforms, for PointInBody.
    void ReadBodyFrame();
    void DestroyFixtures();
    void DestroyFixture(b2Fixture* f);
    // Whether the object's scale, parent, or pose on a parent's body changed since the build.
    bool ShapeStale() const;
    // Brings the fixtures up to date after ShapeStale: onto another body when the object
    // was moved under a different one, else rebuilt where they are.
    void Restore();
    // An edge chain's chunks are cut at the front and grown at the back (EdgeCollider2D).
    ShiftList<b2Fixture*> fixtures_;
    b2Body* ownStaticBody_ = nullptr;  // when no Rigidbody2D is found
    b2Body* body_ = nullptr;           // the body the fixtures sit on
    bool created_ = false;
    bool onOtherObject_ = false;  // the body belongs to a parent object
    int registryIndex_ = -1;
    // What the fixtures were built from.
    const Transform* builtParent_ = nullptr;
    Vec3 builtScale_{1, 1, 1};
    Vec3 builtLocalPosition_;
    Quat builtLocalRotation_;
    // The own static body's pose as last synced (world position, degrees).
    Vec2 syncedPosition_;
    float syncedAngle_ = 0;
    // The transform's change counter when the pose and shape were last checked.
    uint64_t checkedChange_ = 0;
    // Set while BuildShape runs: the body's frame (position, cos, sin).
    float bodyX_ = 0, bodyY_ = 0, bodyC_ = 1, bodyS_ = 0;
};

class BoxCollider2D : public Collider2D {
  public:
    Vec2 size{1, 1};

  protected:
    void BuildShape(b2Body* body, Vec2 offsetInBody) override;
};

class CircleCollider2D : public Collider2D {
  public:
    float radius = 0.5f;

  protected:
    void BuildShape(b2Body* body, Vec2 offsetInBody) override;
};

// A convex polygon (up to 8 points, counter-clockwise or clockwise).
class PolygonCollider2D : public Collider2D {
  public:
    std::vector<Vec2> points;

  protected:
    void BuildShape(b2Body* body, Vec2 offsetInBody) override;
};

// An open chain through a list of points (offset added), blocking from both sides. Points
// closer than Box2D's slop to the previous one, and points that are not finite, are
// skipped; with fewer than 2 points left there is no fixture.
//
// The chain is kept as a run of chunks of a few edges each; neighbours share their end
// point and see each other's points as ghost vertices, so the joins collide as one chain.
// A new list that is the old one with points dropped at the front and added at the back
// (a treadmill) replaces only the chunks it touches, and a chunk dropped whole is rewritten
// in place as a new one of the same length rather than destroyed and made again; any other
// list rebuilds them all.
class EdgeCollider2D : public Collider2D {
  public:
    // When set, the chunks a shift rewrites in place move their broad-phase proxies (the
    // bulk of a shift's cost) at the start of the next physics step rather than at once, or
    // earlier, before anything else changes the physics world. Box2D sees the same changes
    // in the same order either way; the work only falls in the next frame's step. For a
    // chain shifted far from anything that moves, such as a treadmill's two walls, which
    // then split their work between two frames.
    bool deferBroadPhaseMoves = false;

    void SetPoints(const std::vector<Vec2>& points);
    void SetPoints(const Vec2* points, size_t count);
    // The same for a list known to be the current one with `dropped` points taken off the
    // front and the points past the old ones added at the back: only the added points are
    // read and no search for the overlap is made.
    void ShiftPoints(const std::vector<Vec2>& points, size_t dropped);
    void ShiftPoints(const Vec2* points, size_t count, size_t dropped);
    const std::vector<Vec2>& points() const {
        pointsCopy_.assign(points_.begin(), points_.end());
        return pointsCopy_;
    }
    size_t pointCount() const { return points_.size(); }
    // Box2D fixtures of the chain (one per chunk; for tests and benchmarks).
    size_t fixtureCount() const { return fixtures_.size(); }

  protected:
    void BuildShape(b2Body* body, Vec2 offsetInBody) override;

  private:
    // Points first..last, counted from the first point of the last whole build (built_[0]
    // is point builtBase_); chunk i is the chain fixture fixtures_[i].
    struct Chunk {
        int64_t first, last;
    };
    // next_ := points_ in the body's frame, skipped points left out.
    void TakePoints();
    // Appends points_[i] to next_ unless it is skipped; false when it is not finite.
    bool TakePoint(size_t i);
    // Whether the fixtures were built as they would be now (same frame, same trigger flag),
    // so that a shift of the list may replace only the chunks it touches.
    bool Shiftable() const;
    // Updates the chunks from built_ to next_ when next_ is a shift of built_; false when
    // it is not (nothing changed then).
    bool ShiftChunks();
    // Updates the chunks when next_ is the n points the fixtures were built from (built_
    // or, taken over, next_ itself) with the first k dropped and points added at the back.
    void ApplyShift(int k, int n);
    // Chunks for the edges of next_[first..last], appended to newChunks_ / newFixtures_.
    void BuildRange(int first, int last);
    // A Box2D chain through `pts` (body frame) with the given ghost vertices.
    b2Fixture* MakeChain(std::vector<b2Vec2>& pts, b2Vec2 prev, b2Vec2 next);
    void DestroyChunk(size_t i);
    // Rewrites a spare chunk of the same length as the edges of next_[first..last] (points
    // and ghosts) and files it as a new chunk; false when there is none.
    bool ReuseSpare(int first, int last, b2Vec2 prev, b2Vec2 next);
    // Edges per chunk: few enough that a shift rebuilds little, enough that chunks are few.
    static constexpr int kChunkEdges = 16;
    // A last chunk shorter than this is rebuilt with the points added after it, so that
    // chunks stay few when points come one at a time.
    static constexpr int kShortChunkEdges = 4;
    // The lists are cut at the front and grown at the back, so that a shift copies only the
    // points it adds.
    ShiftList<Vec2> points_;
    mutable std::vector<Vec2> pointsCopy_;  // what points() hands out
    ShiftList<Vec2> built_, next_;          // body-frame points: of the fixtures, of the update
    // The source of each: its index in points_ plus sourceBase_, the points dropped from the
    // front since the last whole list.
    ShiftList<uint64_t> builtSource_, nextSource_;
    uint64_t sourceBase_ = 0;
    int64_t builtBase_ = 0, nextBase_ = 0;  // the numbers of built_[0] and next_[0]
    ShiftList<Chunk> chunks_, newChunks_;
    ShiftList<b2Fixture*> newFixtures_;
    // Chunks dropped by a shift, while the new ones are built.
    struct Spare {
        b2Fixture* chunk;
        int edges;
    };
    std::vector<Spare> spares_;
    bool pointsTaken_ = false;  // next_ already holds points_ for the next BuildShape
};

}  // namespace vm
