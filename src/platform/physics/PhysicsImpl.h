#pragma once
// Inside of the physics world, shared by the world, the bodies and the colliders.
//
// Contacts are kept per pair of colliders, not per Box2D contact: a chain collider has one
// Box2D contact per edge it touches, and the pair must enter once however many edges touch.
// An enter is queued when the first contact of a pair starts touching (during the step) and
// dispatched after the step; a pair whose contacts all stopped touching reports its exit
// after the step too. A collider that leaves the world drops its pairs at once and reports
// their exits then, since its components may not be there after the next step.
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "../core/Ref.h"
#include "Collider2D.h"
#include "Physics2D.h"
#include "Rigidbody2D.h"

namespace vm {

struct PhysicsWorld::Impl : b2ContactListener {
    struct Pair {
        Handle a, b;  // a < b
        Ref<Collider2D> ra, rb;
        int touching = 0;  // Box2D contacts of this pair that touch
        bool entered = false;
        bool sensor = false;
    };
    struct Contact {
        Ref<Collider2D> a, b;
        bool sensor = false;
    };

    explicit Impl(Scene& s);

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    int FindPair(Handle a, Handle b) const;
    // The pairs are found through an open-addressing table of their indices, rebuilt when
    // the list is compacted (indices move then) and grown with the list.
    void IndexPair(size_t i);
    void ReindexPairs();
    // Moves every pair of `c` out of the record, queueing the exits of the trigger pairs
    // that had entered; FlushExits reports them.
    void DropPairsOf(const Collider2D* c);
    void FlushExits();
    void DispatchEnters();
    // Ends the pairs that no longer touch.
    void SweepPairs();
    // Calls the hook on the live components of `self`'s object, passing `other`; stops when
    // either collider is gone. With requireLive, `self` must itself still be in the world.
    void Deliver(const Ref<Collider2D>& self, const Ref<Collider2D>& other, int kind,
                 bool requireLive);

    // The phases of a step, in order: bodies follow transforms the game wrote, own static
    // bodies and rescaled colliders follow theirs, move targets become velocities, (Box2D
    // steps), and poses go back to the transforms.
    void SyncMovedBodies();
    void SyncColliders();
    void ApplyMoves(float dt);
    void WritePosesBack();

    // The bodies that take part in steps, in the order of `bodies`: made again after a body
    // was added, removed, enabled or disabled (pooled objects are parked, bodies are many).
    const std::vector<Rigidbody2D*>& EnabledBodies();
    void AddBody(Rigidbody2D* rb);
    // After the body of `rb` was enabled or disabled in Box2D.
    void NoteBodyEnabled(Rigidbody2D* rb);
    void RemoveBody(Rigidbody2D* rb);
    void AddCollider(Collider2D* c);
    void RemoveCollider(Collider2D* c);

    Scene* scene;
    b2World world{b2Vec2(0.f, 0.f)};
    bool inStep = false;
    std::vector<Rigidbody2D*> bodies;  // every body made (Awake to OnDestroy)
    // Whether each of `bodies` is enabled in Box2D, kept beside it: making enabledBodies
    // again then reads one short list instead of every parked body.
    std::vector<uint8_t> bodyEnabled;
    std::vector<Rigidbody2D*> enabledBodies;
    bool enabledBodiesStale = true;
    // Moves asked of disabled bodies since the last step: dropped in the next one.
    bool strayMoves = false;
    std::vector<Collider2D*> colliders;  // every collider with fixtures
    std::vector<Pair> pairs;
    std::vector<int32_t> pairTable;  // -1: empty; a power of two, over twice the pairs
    std::vector<Contact> enters, dispatching;
    std::vector<Contact> exits;
    bool flushing = false;
    // Chain parts rewritten in place (EdgeCollider2D) whose broad-phase proxies have yet to
    // follow, in order. They move before anything else changes the broad phase (every
    // fixture, body and step call here flushes them first), so Box2D sees the same changes
    // in the same order as if they had moved at once.
    std::vector<b2Fixture*> pendingChainMoves;
    size_t pendingHead = 0, pendingProxy = 0;  // the next proxy to move: fixture, child
    void FlushChainMoves() {
        if (!pendingChainMoves.empty()) MovePendingChains(SIZE_MAX);
    }
    // Moves up to `count` of the waiting proxies, in order.
    void MovePendingChains(size_t count);
    // Box2D's b2Body::DestroyFixture and b2World::DestroyBody, minding the lists above.
    void DestroyFixture(b2Fixture* f);
    void DestroyBody(b2Body* b);
    // Chain parts moved since the last step. Box2D queries the broad phase around every
    // moved proxy at the next step, to pair it with what it now overlaps; a moved part far
    // from any body it could collide with would find only its own body's proxies, which
    // Box2D skips, so its proxies are taken out of that round beforehand (one query per
    // part instead of one per edge). The pairs found are the same, in the same order.
    std::vector<b2Fixture*> movedChains;
    void SkipLonelyChainQueries();
    // Whether a dynamic body other than `body` has a proxy whose fat box overlaps `box`, by
    // the enabled bodies' own proxies; -1 when that cannot be told so (bodies the registry
    // does not know of, or too many to look at) and the tree is to be asked.
    int DynamicCompany(const b2AABB& box, const b2Body* body);
    size_t ownStaticBodies = 0;  // colliders' own static bodies in the world
    std::vector<b2Fixture*> lonelyChains;      // scratch of SkipLonelyChainQueries
    std::vector<b2Vec2> scratch;               // chain points
    std::vector<Collider2D*> colliderScratch;  // a body's colliders, used before any hook runs
};

enum ContactKind { kCollisionEnter = 0, kTriggerEnter = 1, kTriggerExit = 2 };

// Box2D's solver iterations per step (its recommended values).
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

}  // namespace vm
