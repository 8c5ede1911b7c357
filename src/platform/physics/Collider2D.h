#pragma once
// Colliders: box, circle, polygon and edge chain, each a Box2D fixture on the body of its
// own object or of the nearest parent with a Rigidbody2D (or on a static body of its own).
// Each has an offset, an isTrigger flag and the enabled flag of every component; it
// reports the tag of its scene object. Disabling a collider, or deactivating or destroying
// its object, reports OnTriggerExit for every trigger contact it still has, to both sides
// that still exist; re-enabling it reports fresh enters for what it overlaps.
#include <string_view>
#include <vector>

#include "../core/Component.h"
#include "../math/Vec.h"

class b2Fixture;
class b2Body;

namespace vm {

class Rigidbody2D;

class Collider2D : public Component {
public:
    // Editor-set values, read when the fixture is made.
    Vec2 offset;
    bool isTrigger = false;

    // The tag of this collider's scene object.
    std::string_view tag() const;
    Rigidbody2D* attachedRigidbody() const;
    // Rebuilds the fixture after its shape values changed.
    void Refresh();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // Adds this collider's fixture(s) to `body`, with points relative to the body.
    virtual void BuildShape(b2Body* body, Vec2 offsetInBody) = 0;
    void AddFixture(b2Body* body, const void* b2shape);

private:
    friend class PhysicsWorld;
    void Create();
    void Release();
    std::vector<b2Fixture*> fixtures_;
    b2Body* ownStaticBody_ = nullptr;  // when no Rigidbody2D is found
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

// An open chain through a list of points. Giving it a new list rebuilds its fixture.
class EdgeCollider2D : public Collider2D {
public:
    void SetPoints(const std::vector<Vec2>& points);
    const std::vector<Vec2>& points() const { return points_; }
    size_t pointCount() const { return points_.size(); }

protected:
    void BuildShape(b2Body* body, Vec2 offsetInBody) override;

private:
    std::vector<Vec2> points_;
};

}  // namespace vm
