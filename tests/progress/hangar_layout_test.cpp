// The hangar and career screens in the real game scene at the screen shapes a phone may
// have, from 4:3 to 21:9: every text and button lies on the screen, and no two of them
// overlap unless one holds the other. Texts are measured by their laid-out glyphs, not by
// their rects, so a label that runs into its neighbour is caught.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UI.h"
#include "progress/PlayerUpgradeManager.h"
#include "progress/ShopController.h"
#include "support/GameHarness.h"

using namespace vm;

namespace {

struct Block {
    std::string path;
    SceneObject* obj;
    Rect rect;       // pixels
    float room = 0;  // for a text: the width of its own box, pixels
};

bool IsAncestor(const SceneObject* a, const SceneObject* b) {
    for (const Transform* t = b->transform().parent(); t; t = t->parent())
        if (&t->gameObject() == a) return true;
    return false;
}

bool Overlap(const Rect& a, const Rect& b) {
    const float e = 0.5f;  // touching edges are fine
    return a.xMin() + e < b.xMax() && b.xMin() + e < a.xMax() && a.yMin() + e < b.yMax() &&
           b.yMin() + e < a.yMax();
}

// The drawn extent of a text inside its rect.
Rect TextExtent(const Text& t, const UIRect& r) {
    const Rect box = r.screenRect();
    const float unit = r.sizeDelta.x > 0 ? box.width / r.sizeDelta.x : 1.f;
    const float w = t.preferredWidth() * unit, h = t.preferredHeight() * unit;
    float x = box.x + (box.width - w) * 0.5f;
    if (t.align == Text::Align::Left) x = box.x;
    if (t.align == Text::Align::Right) x = box.xMax() - w;
    return {x, box.y + (box.height - h) * 0.5f, w, h};
}

void Collect(SceneObject& o, const std::string& path, std::vector<Block>& out) {
    if (!o.activeInHierarchy()) return;
    auto* r = o.GetComponent<UIRect>();
    if (r) {
        if (auto* t = o.GetComponent<Text>(); t && !t->text.empty())
            out.push_back({path, &o, TextExtent(*t, *r), r->screenRect().width});
        else if (o.GetComponent<Selectable>())
            out.push_back({path, &o, r->screenRect()});
    }
    for (Transform* c : o.transform().children())
        Collect(c->gameObject(), path + "/" + c->gameObject().name(), out);
}

void ExpectTidy(Scene& scene, const char* panel, const std::string& what, int w, int h) {
    SceneObject* p = scene.Find(std::string("Menus/") + panel);
    ASSERT_NE(p, nullptr) << panel;
    std::vector<Block> blocks;
    Collect(*p, panel, blocks);
    ASSERT_GT(blocks.size(), 3u) << what;
    for (const Block& b : blocks) {
        EXPECT_GT(b.rect.width, 0.f) << b.path << " " << what;
        if (b.room > 0) {
            EXPECT_LE(b.rect.width, b.room + 2) << b.path << " is wider than its box " << what;
        }
        EXPECT_TRUE(b.rect.xMin() >= 0 && b.rect.yMin() >= 0 && b.rect.xMax() <= float(w) &&
                    b.rect.yMax() <= float(h))
            << b.path << " leaves the " << w << "x" << h << " screen " << what;
    }
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t j = i + 1; j < blocks.size(); ++j) {
            const Block &a = blocks[i], &b = blocks[j];
            if (IsAncestor(a.obj, b.obj) || IsAncestor(b.obj, a.obj)) continue;
            EXPECT_FALSE(Overlap(a.rect, b.rect))
                << a.path << " overlaps " << b.path << " at " << w << "x" << h << " " << what;
        }
}

TEST(HangarLayout, FitsEveryScreenShapeInEveryState) {
    const std::pair<int, int> screens[] = {
        {1024, 768},  {1280, 960},  {1280, 720},  {1920, 1080},
        {2400, 1080}, {2560, 1080}, {3200, 1440},
    };
    for (auto [w, h] : screens) {
        test::HarnessOptions o;
        o.screenWidth = w;
        o.screenHeight = h;
        test::GameHarness game(o);
        game.Frames(2);
        for (const char* other : {"players", "progress"})
            game.scene().Find(std::string("Menus/") + other)->SetActive(false);
        SceneObject* players = game.scene().Find("Menus/players");
        players->SetActive(true);
        auto* shop = ShopController::Instance.Get();
        ASSERT_TRUE(shop && shop->shopData);
        shop->shopData->totalAura = 999999;  // a long balance still fits its chip
        shop->UpdateAuraCount();
        // The flown rocket, a locked one (with its price), the last one, a bought one.
        const struct {
            int32_t shown;
            bool bought;
            const char* what;
        } states[] = {
            {0, true, "selected"}, {2, false, "locked"}, {3, false, "last"}, {1, true, "bought"}};
        for (const auto& s : states) {
            shop->shopData->selectedAnyRocket = s.shown;
            shop->rocketsData->items[size_t(s.shown)]->ifBought = s.bought || s.shown == 0;
            PlayerUpgradeManager::Instance->UpdateData();
            game.Frames(1);  // rows arrange themselves before drawing
            ExpectTidy(game.scene(), "players", s.what, w, h);
        }
        players->SetActive(false);
        game.scene().Find("Menus/progress")->SetActive(true);
        game.Frames(1);
        ExpectTidy(game.scene(), "progress", "career", w, h);
    }
}

}  // namespace
