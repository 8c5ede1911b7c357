/*
 * Checks that the pool is a set of fixed rings, one per tag, filled by AddPools and then handed
 * out in turn. GetPooledObject activates the next object of a ring and moves on, while
 * ReturnToPool on the object's ObjectPooler deactivates it and puts it back under the holder
 * without changing its turn. A caller can therefore receive an object that is still in use once
 * the ring has gone round. The fixture gives each test its own scene, holder and pool.
 */
#include "cave/ObjectPool.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cave/ObjectPooler.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"

using namespace vm;

namespace {
Template Pooled(const std::string& name) {
    return Template{name, [](SceneObject& o) { o.AddComponent<ObjectPooler>(); }};
}

struct Pool : ::testing::Test {
    Scene scene;
    // Members are initialised in the order declared: the holder needs the scene, and the pool
    // needs the holder.
    SceneObject* holder = scene.CreateObject("holder");
    ObjectPool pool{holder};
    // Random picks between templates start from the same state in each test, whatever ran before.
    void SetUp() override { Random::Seed(5); }
};
}  // namespace

TEST_F(Pool, RingHandsOutInCreationOrderWhetherOrNotReturned) {
    pool.AddPools({{"rock", 3, Pooled("rock")}});
    const auto ring = pool.RingObjects("rock");
    ASSERT_EQ(ring.size(), 3u);
    for (SceneObject* o : ring) {
        EXPECT_FALSE(o->activeSelf());
        EXPECT_EQ(o->transform().parent(), &holder->transform());
        // The pooler knows its holder, which is why ReturnToPool needs no argument.
        EXPECT_EQ(o->GetComponent<ObjectPooler>()->pool.Get(), holder);
    }
    for (bool returnFirst : {false, true}) {
        SceneObject* a = pool.GetPooledObject("rock");
        SceneObject* b = pool.GetPooledObject("rock");
        // The turn is now at object 2. A pool that preferred returned objects would give a again
        // as c, and the check against ring[2] would fail.
        if (returnFirst) a->GetComponent<ObjectPooler>()->ReturnToPool();
        SceneObject* c = pool.GetPooledObject("rock");
        SceneObject* d = pool.GetPooledObject("rock");
        EXPECT_EQ(a, ring[0]);
        EXPECT_EQ(b, ring[1]);
        EXPECT_EQ(c, ring[2]);
        EXPECT_EQ(d, ring[0]);  // returned or not, the ring alone decides
        EXPECT_TRUE(d->activeSelf());
        // Put the head back on object 1 for the next round.
        pool.GetPooledObject("rock");
        // Four objects were taken above and two here: six steps round a ring of three end at
        // object 0, so the second round can expect the same order.
        pool.GetPooledObject("rock");
    }
}

TEST_F(Pool, ReturningParksWithoutReorderingAndHandingOutKeepsPlacement) {
    pool.AddPools({{"rock", 2, Pooled("rock")}});
    SceneObject* parent = scene.CreateObject("placed");
    SceneObject* a = pool.GetPooledObject("rock");
    a->transform().SetParent(&parent->transform());
    a->transform().SetPosition({7, 8, 0});
    a->GetComponent<ObjectPooler>()->ReturnToPool();
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform().parent(), &holder->transform());
    EXPECT_EQ(a->transform().position(), (Vec3{7, 8, 0}));
    EXPECT_NE(pool.GetPooledObject("rock"), a);  // the returned object is not favoured
    // Object 1 comes round again where it was left; the pool never moves what it hands out.
    SceneObject* again = pool.GetPooledObject("rock");
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->transform().position(), (Vec3{7, 8, 0}));
    // Handing out an object that is already active leaves it in place.
    SceneObject* b = pool.GetPooledObject("rock");
    b->transform().SetPosition({1, 2, 0});
    // With two objects in the ring, b was object 1, this call takes object 0, and the next one
    // reaches b again although it was never returned.
    pool.GetPooledObject("rock");
    EXPECT_EQ(pool.GetPooledObject("rock"), b);
    EXPECT_EQ(b->transform().position(), (Vec3{1, 2, 0}));
}

TEST_F(Pool, NothingIsCreatedAfterAddPools) {
    pool.AddPools({{"a", 4, Pooled("a")}, {"b", 2, Pooled("b")}});
    // Counted after AddPools, so the holder and the six pooled objects are already included.
    const size_t objects = scene.objectCount();
    // Even i takes from "b" and odd i from "a", 50 times each, so both rings go round many times
    // with only some objects returned.
    for (int i = 0; i < 100; ++i) {
        SceneObject* o = pool.GetPooledObject(i % 2 ? "a" : "b");
        if (i % 3 == 0) o->GetComponent<ObjectPooler>()->ReturnToPool();
    }
    // A frame gives any creation or removal put off until then the chance to show in the count.
    scene.Frame(1.f / 60.f);
    EXPECT_EQ(scene.objectCount(), objects);
    EXPECT_EQ(pool.pools.size(), 2u);
}

TEST_F(Pool, TemplateArraysMixAtRandomAndOneTemplateMakesCopies) {
    // Sixty picks make it all but certain that both templates turn up, and the fixed seed makes
    // the outcome repeatable.
    pool.AddPools(
        {{"mix", 60, std::vector<Template>{Pooled("x"), Pooled("y")}}, {"one", 5, Pooled("z")}});
    std::set<std::string> names;
    for (SceneObject* o : pool.RingObjects("mix")) names.insert(o->name());
    EXPECT_EQ(names, (std::set<std::string>{"x(Clone)", "y(Clone)"}));
    for (SceneObject* o : pool.RingObjects("one")) EXPECT_EQ(o->name(), "z(Clone)");
}

TEST_F(Pool, BadRequestsAndDeclarationsAreReportedNotFatal) {
    LogCapture log;
    // A bad entry doesn't stop the ones after it. For the repeated tag the first declaration wins,
    // so the ring holds a copy of d and not of d2.
    pool.AddPools({{"empty", 0, Pooled("e")},
                   {"missing", 3, Template{}},
                   {"dup", 1, Pooled("d")},
                   {"dup", 1, Pooled("d2")}});
    EXPECT_EQ(pool.GetPooledObject("empty"), nullptr);
    EXPECT_EQ(pool.GetPooledObject("missing"), nullptr);
    EXPECT_TRUE(log.Contains("no template for \"missing\""));
    EXPECT_TRUE(log.Contains("\"dup\" is declared twice"));
    EXPECT_EQ(pool.RingObjects("dup").front()->name(), "d(Clone)");
    EXPECT_EQ(pool.GetPooledObject("never"), nullptr);
    EXPECT_TRUE(log.Contains("no pool is tagged \"never\""));
}

TEST_F(Pool, ASecondAddPoolsReplacesTheRings) {
    pool.AddPools({{"a", 2, Pooled("a")}});
    pool.AddPools({{"b", 1, Pooled("b")}});
    // Asking the size of a tag that is no longer declared gives 0, the same as for an empty ring.
    EXPECT_EQ(pool.RingSize("a"), 0u);
    EXPECT_EQ(pool.RingSize("b"), 1u);
}
