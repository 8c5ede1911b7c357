/*
 * Tests the object tuning and the objects built by the scene code. The loader gets the shipped
 * JSON first, then copies with one field broken or a section removed, which must raise AssetError.
 * The fixture tests inspect instantiated templates and the rocket's zones without running further
 * frames, checking the tags, bodies and triggers that contacts depend on.
 */
#include "scene/ObjectsScene.h"

#include <fstream>
#include <sstream>

#include "ObjectsFixture.h"

namespace vm::test {
namespace {

// Raw text of the shipped file, altered below so that each bad version differs from it in one
// place.
std::string ShippedTuning() {
    std::ifstream f(AssetDir() + "/objects.json");
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(ObjectsTuningTest, ShippedFileLoadsWithItsValues) {
    const ObjectsTuning t = LoadObjectsTuning(AssetFile("objects.json"));
    EXPECT_GT(t.missile.factor, 1.f);  // a missile must catch the rocket up
    EXPECT_GT(t.missile.rotationRate, 0.f);
    // The zone test further down checks the same order on the built colliders.
    EXPECT_GT(t.rocketZones.collectorRadius, t.rocketZones.pickupRadius);
    EXPECT_FALSE(t.asteroid.colors.empty());
}

TEST(ObjectsTuningTest, BadValuesNameTheFileTheFieldAndTheRule) {
    struct Case {
        const char* pointer;  // JSON pointer of the field to break
        nlohmann::json value;
        const char* where;
    } cases[] = {
        {"/missile/factor", 0, "missile.factor"},
        {"/missile/rotationRate", -1, "missile.rotationRate"},
        {"/missile/size", nlohmann::json::array({1, 0}), "missile.size"},
        {"/meteor/trail/time", "slow", "meteor.trail.time"},
        {"/asteroid/colors", nlohmann::json::array(), "asteroid.colors"},
        {"/asteroid/colors/1", "not a colour", "asteroid.colors[1]"},
        {"/rocketZones/collectorRadius", 1.0, "rocketZones.collectorRadius"},
    };
    const nlohmann::json good = nlohmann::json::parse(ShippedTuning());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        nlohmann::json bad = good;
        // operator[] with a pointer creates a missing key instead of failing, so a field renamed
        // in the shipped file must be renamed in the table too, or its case no longer breaks that
        // field.
        bad[nlohmann::json::json_pointer(c.pointer)] = c.value;
        try {
            LoadObjectsTuning(AssetFile("objects.json", bad.dump()));
            // This records a failure without throwing, so the remaining cases still run. An
            // exception other than AssetError would leave the loop and fail the test.
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("assets/objects.json"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.where), std::string::npos) << msg;
        }
    }
    // A section left out is refused as well, not filled with defaults.
    nlohmann::json missing = good;
    missing.erase("shield");
    EXPECT_THROW(LoadObjectsTuning(AssetFile("objects.json", missing.dump())), AssetError);
}

class ObjectTemplatesTest : public ObjectsWorld {};

TEST_F(ObjectTemplatesTest, TemplatesCarryTheirTagsPoolersAndColliders) {
    struct Case {
        const char* name;
        const char* tag;
        bool pooled;
        bool trigger;
    } cases[] = {
        {"aura", "Aura", true, true},
        {"shield", "Shield", true, true},
        {"asteroid", "Obstacle", true, false},
        {"missile", "Missile", true, false},
        {"missileDisabler", "MissileDisabler", true, true},
        {"missileBase", "Untagged", true, true},
        {"meteor", "Meteor", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No frame runs in this loop, so objects placed on the same spot do not collide.
        SceneObject* o = scene().Instantiate(T(c.name), {0, -300, 0});
        EXPECT_EQ(o->tag(), c.tag);
        EXPECT_EQ(o->GetComponent<ObjectPooler>() != nullptr, c.pooled);
        auto* col = o->GetComponentInChildren<Collider2D>();
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->isTrigger, c.trigger);
        if (!c.trigger) {
            // Moving hazards meet the static cave walls only with a dynamic body.
            auto* rb = o->GetComponent<Rigidbody2D>();
            ASSERT_NE(rb, nullptr);
            EXPECT_EQ(rb->bodyType, BodyType::Dynamic);
            EXPECT_EQ(rb->gravityScale, 0.f);
        }
    }
    EXPECT_NE(ctx->FindTemplate("indicator"), nullptr);
}

TEST_F(ObjectTemplatesTest, RocketZonesAreUntaggedTriggersLargestLast) {
    const char* names[] = {"ShieldZone", "PickupZone", "CollectorZone"};
    // Starting at 0 also demands a positive first radius. Growth is checked in array order, so the
    // names must stay listed smallest first.
    float last = 0;
    for (const char* n : names) {
        SCOPED_TRACE(n);
        SceneObject* z = rocket->Find(n);
        ASSERT_NE(z, nullptr);
        EXPECT_NE(z->tag(), "Player");  // a base's zone must see one entry per rocket
        auto* c = z->GetComponent<CircleCollider2D>();
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->isTrigger);
        EXPECT_GT(c->radius, last);
        last = c->radius;
    }
}

}  // namespace
}  // namespace vm::test
