/*
 * Drives the hangar and career panels through their buttons and checks what the labels show, what
 * the records in memory hold and what the save file keeps. Open writes a save and builds a scene
 * over it; a test then presses buttons and looks at the outcome. Controllers are reached through
 * their Instance pointers, so one scene exists at a time, and references taken from it end with
 * the next Open or Restart. Two tests cover the bar, the number format and the colour parser
 * without that scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgressWorld.h"
#include "menus/AlertMessageController.h"
#include "menus/ConfirmMessageController.h"
#include "progress/PlayerUpgradeManager.h"
#include "progress/ProgressBarController.h"

using namespace vm;

namespace {

// The hangar and the career screen as the game builds them (no menus: the builder makes
// its own canvas), over a data folder that outlives the scene, so a restart is a new scene
// over the same files.
class Hangar : public ::testing::Test {
  protected:
    // Rockets (speed, agility): Ember 24/0.45 bought, Swift 28/0.5, Kestrel 30/0.65,
    // Nova 36/0.55, Zephyr 40/0.7; ranges 18..36 and 0.3..0.7 from rockets.json.
    void Open(int32_t flown, int32_t shown, int32_t balance, std::vector<bool> bought = {}) {
        // The sample's shop record and bought flags are replaced below, but its career record
        // stays: 12 runs and 25000 m in all.
        GameData g = test::SampleGame(5);
        // Ember counts as bought whatever the list says, and a rocket past the end of a short list
        // is locked, so an empty list leaves only Ember.
        for (size_t i = 0; i < g.rocketsData->items.size(); ++i)
            g.rocketsData->items[i]->ifBought = i == 0 || (i < bought.size() && bought[i]);
        *g.shopData = ShopData{flown, shown, balance};
        OpenWith(g);
    }
    void OpenWith(const GameData& g) {
        // The old scene is gone before the file is written, so nothing it does while closing can
        // land on top of the new save.
        scene.reset();
        Storage::Write(SaveDataController::savePath, EncodeGameData(g));
        Build();
    }
    // A new game over the same data folder.
    void Restart() {
        // The save is left as the last scene wrote it, so what the new scene shows has been
        // through the file.
        scene.reset();
        Build();
    }
    // The order matters: the rocket templates are in the context before the builders get it, and
    // both panels are active when the first frame runs the start-up.
    void Build() {
        scene = std::make_unique<Scene>();
        services = scene->CreateObject("services")->AddComponent<test::CountingServices>();
        ctx = scene->EmplaceSystem<SceneContext>();
        auto all = test::FiveRockets();
        for (size_t i = 0; i < all.size(); ++i) {
            RocketTemplate t;
            t.data = all[i];
            t.sprite.uv = Rect{float(i), 0, 1, 1};  // tells the pictures apart
            t.tint = Color{1, 1.f - 0.1f * float(i), 1, 1};
            ctx->rockets.push_back(std::move(t));
        }
        BuildProgress(*scene, *ctx);
        BuildScoring(*scene, *ctx);
        BuildHangar(*scene, *ctx);
        // Shown, as the screen flow shows a panel.
        scene->Find("Menus/players")->SetActive(true);
        scene->Find("Menus/progress")->SetActive(true);
        scene->Frame(1.f / 60.f);
        // Taken after the start-up frame, so cloud writes made while opening do not count in
        // Writes().
        writesAtStart = services->cloudWrites;
    }
    // Reads the file back from storage instead of looking at the live records; a missing file and
    // one that does not decode both give nullopt.
    std::optional<SaveFile> SavedFile() const {
        auto bytes = Storage::Read(SaveDataController::savePath);
        if (!bytes) return std::nullopt;
        auto r = DecodeSave(*bytes);
        if (!r.ok()) return std::nullopt;
        return r.value;
    }

    // These helpers look the objects up on each call, so they follow the scene that the latest
    // Build made.
    ShopController& wallet() { return *ShopController::Instance.Get(); }
    ProgressController& career() { return *ProgressController::Instance.Get(); }
    PlayerUpgradeManager& hangar() { return *PlayerUpgradeManager::Instance.Get(); }
    ShopData& shop() { return *wallet().shopData; }
    RocketSaveData& entry(size_t i) { return *wallet().rocketsData->items[i]; }
    SceneObject& Find(const std::string& path) {
        SceneObject* o = scene->Find("Menus/" + path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    Text& TextAt(const std::string& path) { return *Find(path).GetComponent<Text>(); }
    Button& ButtonAt(const std::string& path) { return *Find(path).GetComponent<Button>(); }
    UIRect& RectAt(const std::string& path) { return *Find(path).GetComponent<UIRect>(); }
    std::string Purchase(const char* part) {
        return TextAt(std::string("players/Purchase/") + part).text;
    }
    // Searches everything below Menus for one kind of component, which is how tests see the
    // message boxes a button opens. The scene owns what the pointers refer to.
    template <typename T>
    std::vector<T*> Boxes() {
        std::vector<T*> out;
        scene->Find("Menus")->GetComponentsInChildren<T>(out, true);
        return out;
    }
    std::vector<std::string> AlertTexts() {
        std::vector<std::string> out;
        for (auto* a : Boxes<AlertMessageController>())
            out.push_back(a->gameObject().GetComponentInChildren<Text>(true)->text);
        return out;
    }
    // Each Build makes new services and takes a new baseline, so a loop that opens the hangar for
    // each case starts at zero each time.
    int Writes() const { return services->cloudWrites - writesAtStart; }
    static Color Html(const char* s) {
        Color c;
        EXPECT_TRUE(PlayerUpgradeManager::ParseHtmlColor(s, c)) << s;
        return c;
    }
    // Checks one look of the purchase button: normal, pressed and selected share a colour and only
    // the highlight differs. The label's rect must stay 135 x 50 whatever the text.
    void ExpectButton(const char* normal, const char* highlighted, const char* label) {
        const ColorBlock& c = ButtonAt("players/Purchase").colors;
        EXPECT_EQ(c.normalColor, Html(normal)) << label;
        EXPECT_EQ(c.pressedColor, Html(normal)) << label;
        EXPECT_EQ(c.selectedColor, Html(normal)) << label;
        EXPECT_EQ(c.highlightedColor, Html(highlighted)) << label;
        EXPECT_EQ(Purchase("PurchaseText"), label);
        EXPECT_EQ(RectAt("players/Purchase/PurchaseText").sizeDelta, (Vec2{135, 50}));
    }

    // Declared ahead of the scene because members are destroyed in reverse order: the scene closes
    // while its folder is still there.
    test::TempDir dir;
    std::unique_ptr<Scene> scene;
    // This pointer and the next refer to objects the scene owns; Build sets them again for each
    // new scene.
    SceneContext* ctx = nullptr;
    test::CountingServices* services = nullptr;
    int writesAtStart = 0;
};

TEST_F(Hangar, ShowsTheFlownRocketAsSelectedWithNoDifference) {
    Open(0, 0, 50);
    EXPECT_EQ(TextAt("players/Name").text, "Ember");
    EXPECT_EQ(TextAt("players/Description").text, "A steady first rocket.");
    ExpectButton("#1CC021", "#179E1C", "Selected");
    EXPECT_FALSE(Find("players/Purchase/AuraIcon").activeSelf());
    EXPECT_EQ(Purchase("AuraNeeded"), "");
    EXPECT_FALSE(Find("players/Locked").activeSelf());
    // A rocket compared with itself counts as better, so a zero difference reads +0 in betterColor
    // beside a segment of no width.
    for (const char* bar : {"players/Speed", "players/Agility"}) {
        const auto* c = Find(bar).GetComponent<ProgressBarController>();
        Text& up = TextAt(std::string(bar) + "/UpgradeValue");
        EXPECT_EQ(up.text, "+0") << bar;
        EXPECT_EQ(up.color, c->betterColor) << bar;
        EXPECT_EQ(RectAt(std::string(bar) + "/Progress/Upgraded").sizeDelta.x, 0.f) << bar;
    }
    // 24 x 3.6 = 86.4, and an agility of 0.45 lies (0.45 - 0.3) / (0.7 - 0.3) = 37.5 % of the way
    // through its range.
    EXPECT_EQ(TextAt("players/Speed/Value").text, "86.4 kmph");
    EXPECT_EQ(TextAt("players/Agility/Value").text, "37.5 %");
    EXPECT_EQ(TextAt("players/Balance/Value").text, "50");
    // Pressing "Selected" does nothing: no box, no write.
    ButtonAt("players/Purchase").Click();
    EXPECT_TRUE(Boxes<ConfirmMessageController>().empty());
    EXPECT_EQ(Writes(), 0);
}

TEST_F(Hangar, ComparesTheShownRocketWithTheFlownOne) {
    // In the first row 30 x 3.6 = 108 against 24 x 3.6 = 86.4 gives +21.6, and 87.5 - 37.5 gives
    // +50. The third row has differences of opposite sign, so the two bars must be compared
    // separately.
    const struct {
        int32_t flown, shown;
        const char *speed, *speedUp, *agility, *agilityUp;
    } cases[] = {
        {0, 2, "108 kmph", "+21.6", "87.5 %", "+50"},   // faster and more agile
        {2, 1, "100.8 kmph", "-7.2", "50 %", "-37.5"},  // slower and less agile
        {3, 2, "108 kmph", "-21.6", "87.5 %", "+25"},   // slower but more agile
        {0, 4, "144 kmph", "+57.6", "100 %", "+62.5"},  // the top of both ranges
    };
    const float len = 440;  // the track's length in hangar.json
    for (const auto& c : cases) {
        Open(c.flown, c.shown, 0, {true, true, true, true, true});
        EXPECT_EQ(TextAt("players/Speed/Value").text, c.speed) << c.shown;
        EXPECT_EQ(TextAt("players/Speed/UpgradeValue").text, c.speedUp) << c.shown;
        EXPECT_EQ(TextAt("players/Agility/Value").text, c.agility) << c.shown;
        EXPECT_EQ(TextAt("players/Agility/UpgradeValue").text, c.agilityUp) << c.shown;

        const RocketData& shown = ctx->rockets[size_t(c.shown)].data;
        const RocketData& flown = ctx->rockets[size_t(c.flown)].data;
        // The expected widths use the wallet's own normalised speeds, so this part checks how the
        // bar divides its track and not the range itself.
        const float nShown = wallet().GetSpeedNormalized(shown.speed);
        const float nFlown = wallet().GetSpeedNormalized(flown.speed);
        // The current segment ends at the lower of the two; the difference follows it.
        UIRect& current = RectAt("players/Speed/Progress/Current");
        UIRect& diff = RectAt("players/Speed/Progress/Upgraded");
        EXPECT_NEAR(current.sizeDelta.x, len * std::min(nShown, nFlown), 1e-3) << c.shown;
        EXPECT_NEAR(diff.sizeDelta.x, len * std::fabs(nShown - nFlown), 1e-3) << c.shown;
        EXPECT_NEAR(diff.anchoredPosition.x, current.sizeDelta.x, 1e-3) << c.shown;
        const auto* bar = Find("players/Speed").GetComponent<ProgressBarController>();
        const Color tone = nShown >= nFlown ? bar->betterColor : bar->worseColor;
        EXPECT_EQ(TextAt("players/Speed/UpgradeValue").color, tone) << c.shown;
        EXPECT_EQ(Find("players/Speed/Progress/Upgraded").GetComponent<Image>()->color, tone);
    }
}

TEST_F(Hangar, PictureShowsTheTemplateInItsTint) {
    Open(0, 2, 0);
    // The tint changes after the screen was built and before the switch to rocket 3, so the new
    // colour shows only if the picture reads the template at the switch.
    ctx->rockets[3].tint = Color{1, 0.5f, 0.25f, 1};
    hangar().NextPlayer();
    const Image& picture = *Find("players/Picture").GetComponent<Image>();
    EXPECT_EQ(picture.sprite.uv.x, 3.f);  // the fixture tells pictures apart by uv
    EXPECT_EQ(picture.color, (Color{1, 0.5f, 0.25f, 1}));
    EXPECT_TRUE(Find("players/Locked").activeSelf());
}

TEST_F(Hangar, FirstAndLastRocket) {
    Open(0, 0, 0);
    Button& prev = ButtonAt("players/Previous");
    EXPECT_FALSE(prev.interactable);
    prev.Click();
    // The button already ignores a press while it is not interactable; the direct call shows that
    // the manager stops at index 0 by itself too.
    hangar().PreviousPlayer();
    EXPECT_EQ(shop().selectedAnyRocket, 0);

    for (int i = 0; i < 4; ++i) ButtonAt("players/Next").Click();
    EXPECT_EQ(shop().selectedAnyRocket, 4);
    EXPECT_EQ(TextAt("players/Name").text, "Zephyr");
    EXPECT_TRUE(prev.interactable);
    EXPECT_TRUE(AlertTexts().empty());

    // Next stays usable on the last rocket, because pressing it there is what brings up the
    // message; the index stays at 4.
    ButtonAt("players/Next").Click();
    EXPECT_TRUE(ButtonAt("players/Next").interactable);
    EXPECT_EQ(shop().selectedAnyRocket, 4);
    EXPECT_EQ(TextAt("players/Name").text, "Zephyr");
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"New spaceships coming soon..."});
    // Browsing alone writes nothing.
    EXPECT_EQ(Writes(), 0);

    prev.Click();
    EXPECT_EQ(shop().selectedAnyRocket, 3);
    EXPECT_EQ(TextAt("players/Name").text, "Nova");
}

TEST_F(Hangar, LockedRocketShowsItsPrice) {
    // Nova costs 3000 and the balance is 0, yet the button still offers the unlock.
    Open(0, 3, 0);
    ExpectButton("#F67A61", "#F55D3E", "Unlock for");
    EXPECT_TRUE(Find("players/Purchase/AuraIcon").activeSelf());
    EXPECT_EQ(Purchase("AuraNeeded"), "3000");
    EXPECT_TRUE(Find("players/Locked").activeSelf());
}

TEST_F(Hangar, UnlockNeedsTheWholePrice) {
    const struct {
        int32_t balance;
        bool unlocks;
    } cases[] = {{400, true}, {399, false}};
    // The box opens in both cases with no alert up; the balance decides when the positive button
    // is pressed. 400 covers the price exactly and leaves 0, while 399 is one short.
    for (const auto& c : cases) {
        Open(0, 1, c.balance);  // Swift costs 400
        ButtonAt("players/Purchase").Click();
        auto boxes = Boxes<ConfirmMessageController>();
        ASSERT_EQ(boxes.size(), 1u);
        ConfirmMessageController& box = *boxes[0];
        EXPECT_EQ(box.confirmTitle->text, "Confirm Unlock?");
        EXPECT_EQ(box.confirmMsg->text, "Use 400 Auras to unlock Swift spaceship.");
        EXPECT_EQ(box.positiveBtn->GetComponentInChildren<Text>(true)->text, "Unlock");
        EXPECT_EQ(box.negativeBtn->GetComponentInChildren<Text>(true)->text, "Cancel");
        EXPECT_TRUE(AlertTexts().empty());

        box.positiveBtn->GetComponent<Button>()->Click();
        const auto& reports = services->reports;
        // The counting services add a "rocket" entry when a purchase is reported. Their list is
        // new for each case, so nothing carries over from the one before.
        const bool reported = !reports.empty() && reports.back().first == "rocket";
        // Buying also makes the rocket the flown one, so the button goes straight from the price
        // to Selected with no second press.
        if (c.unlocks) {
            EXPECT_EQ(shop().totalAura, 0);
            EXPECT_TRUE(entry(1).ifBought);
            EXPECT_EQ(shop().selectedRocket, 1);
            ExpectButton("#1CC021", "#179E1C", "Selected");
            EXPECT_FALSE(Find("players/Locked").activeSelf());
            EXPECT_FALSE(Find("players/Purchase/AuraIcon").activeSelf());
            EXPECT_EQ(TextAt("players/Balance/Value").text, "0");
            EXPECT_TRUE(reported);
            EXPECT_TRUE(AlertTexts().empty());
            auto saved = SavedFile();
            ASSERT_TRUE(saved);
            EXPECT_EQ(saved->game.shopData->totalAura, 0);
            EXPECT_EQ(saved->game.shopData->selectedRocket, 1);
            EXPECT_TRUE(saved->game.rocketsData->items[1]->ifBought);
        } else {
            // A refused unlock leaves the balance, the bought flag and the flown rocket as they
            // were and sends no cloud write.
            EXPECT_EQ(AlertTexts(), std::vector<std::string>{"Not Enough Aura"});
            EXPECT_EQ(shop().totalAura, 399);
            EXPECT_FALSE(entry(1).ifBought);
            EXPECT_EQ(shop().selectedRocket, 0);
            EXPECT_EQ(Purchase("PurchaseText"), "Unlock for");
            EXPECT_FALSE(reported);
            EXPECT_EQ(Writes(), 0);
        }
    }
}

TEST_F(Hangar, CancellingTheUnlockChangesNothing) {
    // 1000 is more than Swift's 400, so the rocket stays locked because of Cancel and not for lack
    // of aura.
    Open(0, 1, 1000);
    ButtonAt("players/Purchase").Click();
    auto boxes = Boxes<ConfirmMessageController>();
    ASSERT_EQ(boxes.size(), 1u);
    boxes[0]->negativeBtn->GetComponent<Button>()->Click();
    // Half a second of frames gives the box time to close and be removed before the scene is
    // searched.
    for (int i = 0; i < 30; ++i) scene->Frame(1.f / 60.f);
    EXPECT_TRUE(Boxes<ConfirmMessageController>().empty());
    EXPECT_EQ(shop().totalAura, 1000);
    EXPECT_FALSE(entry(1).ifBought);
    EXPECT_EQ(Writes(), 0);
}

TEST_F(Hangar, SelectingABoughtRocketNeedsNoBox) {
    // Kestrel costs 1200 and the balance is 10, so this also shows that a bought rocket is not
    // charged for again.
    Open(0, 2, 10, {true, false, true});
    ExpectButton("#191D32", "#151829", "Select");
    EXPECT_FALSE(Find("players/Purchase/AuraIcon").activeSelf());
    EXPECT_EQ(Purchase("AuraNeeded"), "");
    ButtonAt("players/Purchase").Click();
    EXPECT_TRUE(Boxes<ConfirmMessageController>().empty());
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_EQ(shop().selectedRocket, 2);
    EXPECT_EQ(shop().totalAura, 10);
    ExpectButton("#1CC021", "#179E1C", "Selected");
    // One press gives one write, made by the press itself: no frame has run since.
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(SavedFile()->game.shopData->selectedRocket, 2);
}

TEST_F(Hangar, SelectionAndUnlockSurviveARestart) {
    // The steps end with Swift both flown and shown and with 500 - 400 = 100 left.
    Open(0, 0, 500, {true, false, true});
    ButtonAt("players/Next").Click();
    ButtonAt("players/Next").Click();
    ButtonAt("players/Purchase").Click();  // select Kestrel (bought)
    ButtonAt("players/Previous").Click();
    ButtonAt("players/Purchase").Click();  // unlock Swift for 400
    // Selecting Kestrel opened no box, so the first one found is Swift's.
    Boxes<ConfirmMessageController>()[0]->positiveBtn->GetComponent<Button>()->Click();
    ASSERT_EQ(shop().selectedRocket, 1);

    Restart();
    EXPECT_EQ(shop().selectedRocket, 1);
    EXPECT_EQ(shop().selectedAnyRocket, 1);
    EXPECT_EQ(shop().totalAura, 100);
    EXPECT_TRUE(entry(1).ifBought);
    EXPECT_TRUE(entry(2).ifBought);
    EXPECT_EQ(TextAt("players/Name").text, "Swift");
    EXPECT_EQ(Purchase("PurchaseText"), "Selected");
    EXPECT_EQ(TextAt("players/Balance/Value").text, "100");
    // Compared by address: the wallet hands out the template held in the new scene's context, not
    // a copy.
    EXPECT_EQ(wallet().GetSelectedRocket(), &ctx->rockets[1]);
}

TEST_F(Hangar, CareerScreenShowsTheRecordAndRank) {
    // Total distances of 19999, 60000 and 1200000 lead to the three ranks. Within each filled
    // record the nine figures all differ, so a row wired to the wrong field shows.
    const struct {
        ProgressData record;
        const char* rank;
    } cases[] = {
        {ProgressData{}, "Trainee"},
        {ProgressData{5000, 4200, 12, 30000, 19999, 7, 320, 9, 14}, "Trainee"},
        {ProgressData{9100, 8800, 40, 200000, 60000, 30, 900, 41, 77}, "Engineer"},
        {ProgressData{123456, 99999, 999, 7654321, 1200000, 500, 12000, 800, 1500}, "Commander"},
    };
    for (const auto& c : cases) {
        GameData g = test::SampleGame(5);
        *g.progressData = c.record;
        // Unlike Open, this keeps the sample's own shop record and bought flags, so rocket 1 is
        // flown and two are bought.
        OpenWith(g);
        const ProgressData& r = c.record;
        EXPECT_EQ(TextAt("progress/Rank").text, c.rank);
        const std::pair<const char*, std::string> rows[] = {
            {"Rockets", "2"},  // Ember and Swift are bought in the sample
            {"Stats/BestScore", std::to_string(r.bestScore)},
            {"Stats/BestDistance", std::to_string(r.bestDistanceTravelled) + " m"},
            {"Stats/GamesPlayed", std::to_string(r.gamesPlayed)},
            {"Stats/TotalScore", std::to_string(r.totalScore)},
            {"Stats/TotalDistance", std::to_string(r.totalDistance) + " m"},
            {"Stats/MissilesDodged", std::to_string(r.missileDodged)},
            {"Stats/AurasCollected", std::to_string(r.auraCollected)},
            {"Stats/RocksSmashed", std::to_string(r.rockSmashed)},
            {"Stats/NearDeath", std::to_string(r.nearDeath)},
        };
        for (const auto& [path, text] : rows)
            EXPECT_EQ(TextAt(std::string("progress/") + path + "/Value").text, text)
                << path << " for " << c.rank;
        // The flown rocket (index 1 in the sample) in its tint.
        const Image& rocket = *Find("progress/Rocket").GetComponent<Image>();
        EXPECT_EQ(rocket.sprite.uv.x, 1.f);
        EXPECT_EQ(rocket.color, ctx->rockets[1].tint);
    }
}

TEST_F(Hangar, CareerScreenFollowsARunAndAReset) {
    Open(0, 0, 0);  // a record of 12 runs, 25000 m in all: "Recruit"
    EXPECT_EQ(TextAt("progress/Rank").text, "Recruit");
    // 25000 + 35000 = 60000 m, exactly where Engineer begins. No frame runs before the checks, so
    // the call itself has to rewrite the labels.
    career().UpdateProgress(PerGameData{1500, 35000, 2, 10, 1, 3});
    EXPECT_EQ(TextAt("progress/Rank").text, "Engineer");
    EXPECT_EQ(TextAt("progress/Stats/BestDistance/Value").text, "35000 m");
    EXPECT_EQ(TextAt("progress/Stats/TotalDistance/Value").text, "60000 m");
    EXPECT_EQ(TextAt("progress/Stats/GamesPlayed/Value").text, "13");
    // The reset rewrites the labels as well. The rocket count reads 1 because Open left only Ember
    // bought, and clearing the career record does not take it away.
    career().ResetProgressData();
    EXPECT_EQ(TextAt("progress/Rank").text, "Trainee");
    EXPECT_EQ(TextAt("progress/Stats/BestDistance/Value").text, "0 m");
    EXPECT_EQ(TextAt("progress/Stats/TotalDistance/Value").text, "0 m");
    EXPECT_EQ(TextAt("progress/Stats/BestScore/Value").text, "0");
    EXPECT_EQ(TextAt("progress/Rockets/Value").text, "1");
}

TEST(ProgressBar, SegmentsAndDifference) {
    Scene scene;
    SceneObject* bar = scene.CreateObject("Bar");
    bar->AddComponent<UIRect>();
    // Gives each part a rect of its own; the names used below match the paths of the bars on the
    // hangar screen.
    auto make = [&](const char* name, SceneObject* parent) {
        SceneObject* o = scene.CreateObject(name, parent);
        o->AddComponent<UIRect>();
        return o;
    };
    SceneObject* track = make("Progress", bar);
    track->GetComponent<UIRect>()->sizeDelta = {400, 20};
    make("Current", track);
    make("Upgraded", track)->AddComponent<Image>();
    make("Value", bar)->AddComponent<Text>();
    make("UpgradeValue", bar)->AddComponent<Text>();
    // Added once its parts exist. The test hands it colours but no pointers to the parts, so it
    // has to find them itself.
    auto* c = bar->AddComponent<ProgressBarController>();
    c->betterColor = Color{0, 1, 0, 1};
    c->worseColor = Color{1, 0, 0, 1};

    // On the 400 wide track, 0.5 with -0.2 gives (0.5 - 0.2) x 400 = 120 and then 0.2 x 400 = 80
    // for the loss. The last row reaches 400 + 100 = 500.
    const struct {
        float current, upgrade;
        float currentWidth, diffWidth;
        const char* upgradeText;
        bool better;
    } cases[] = {
        {0.5f, 0.2f, 200, 80, "+8", true},
        {0.5f, -0.2f, 120, 80, "-8", false},
        {0.3f, 0.f, 120, 0, "+0", true},
        {1.f, 0.25f, 400, 100, "+1", true},  // past the end: not clamped
    };
    // One bar serves all the cases, so each call must replace the widths, texts and colours the
    // previous one left.
    for (const auto& k : cases) {
        // The bar puts the plus in front itself, so it is taken off here; a minus belongs to the
        // number and is passed on.
        const std::string u = k.upgradeText[0] == '+' ? k.upgradeText + 1 : k.upgradeText;
        c->UpdateProgress("12 kmph", u, k.current, k.upgrade);
        UIRect* cur = bar->Find("Progress/Current")->GetComponent<UIRect>();
        UIRect* diff = bar->Find("Progress/Upgraded")->GetComponent<UIRect>();
        EXPECT_NEAR(cur->sizeDelta.x, k.currentWidth, 1e-3) << k.current << " " << k.upgrade;
        EXPECT_NEAR(diff->sizeDelta.x, k.diffWidth, 1e-3) << k.current << " " << k.upgrade;
        EXPECT_EQ(cur->sizeDelta.y, 20.f);
        EXPECT_EQ(diff->sizeDelta.y, 20.f);
        Text* up = bar->Find("UpgradeValue")->GetComponent<Text>();
        EXPECT_EQ(up->text, k.upgradeText);
        const Color tone = k.better ? c->betterColor : c->worseColor;
        EXPECT_EQ(up->color, tone);
        EXPECT_EQ(bar->Find("Progress/Upgraded")->GetComponent<Image>()->color, tone);
        EXPECT_EQ(bar->Find("Value")->GetComponent<Text>()->text, "12 kmph");
    }
    EXPECT_FLOAT_EQ(ProgressBarController::CalculateDeltaSize(400, 0.25f), 100);
}

TEST(HangarFormat, GeneralNumbersAndHtmlColours) {
    // Seven significant digits are kept: 12.345678 becomes 12.34568 and 1234567.8 becomes 1234568.
    // Negative zero loses its sign, while a tiny negative number keeps it and turns to exponent
    // form.
    const std::pair<double, const char*> numbers[] = {
        {86.4, "86.4"}, {-7.2, "-7.2"},     {0, "0"},
        {-0.0, "0"},    {100, "100"},       {1234567.8, "1234568"},
        {0.5, "0.5"},   {-1e-12, "-1e-12"}, {12.345678, "12.34568"},
    };
    for (auto [v, s] : numbers) EXPECT_EQ(PlayerUpgradeManager::FormatGeneral(v), s) << v;
    // Widened directly, 0.65f is about 0.649999976; AsWritten gives the double nearest to the
    // decimal as typed.
    EXPECT_DOUBLE_EQ(PlayerUpgradeManager::AsWritten(0.65f), 0.65);

    Color c;
    // Each pair of hex digits is one channel, so 1C is 28 and C0 is 192. Alpha is 1 unless a
    // fourth pair gives it, as 80 gives 128 / 255 below, and lower-case digits are read too.
    ASSERT_TRUE(PlayerUpgradeManager::ParseHtmlColor("#1CC021", c));
    EXPECT_EQ(c, (Color{28 / 255.f, 192 / 255.f, 33 / 255.f, 1}));
    ASSERT_TRUE(PlayerUpgradeManager::ParseHtmlColor("#f55d3e80", c));
    EXPECT_EQ(c, (Color{245 / 255.f, 93 / 255.f, 62 / 255.f, 128 / 255.f}));
    // A missing #, five or seven digits, and G, which is no hex digit, are all refused.
    for (const char* bad : {"", "1CC021", "#1CC02", "#1CC02G", "#1CC0211"})
        EXPECT_FALSE(PlayerUpgradeManager::ParseHtmlColor(bad, c)) << bad;
}

}  // namespace

namespace {

TEST_F(Hangar, OneHangarAndAPositionOutOfRangeShowsNothingNew) {
    Open(0, 1, 0);
    PlayerUpgradeManager* first = &hangar();
    SceneObject* extra = scene->CreateObject("SecondHangar");
    // A Ref reads as empty once its object is destroyed, so it can show that the second hangar's
    // object went within a single frame.
    Ref<SceneObject> extraRef = extra;
    extra->AddComponent<PlayerUpgradeManager>();
    scene->Frame(1.f / 60.f);
    EXPECT_EQ(&hangar(), first);
    EXPECT_FALSE(extraRef);

    // With five rockets the valid positions are 0 to 4. For a position just outside either end
    // UpdateData leaves the screen alone, so Swift and its unlock label stay.
    for (int32_t bad : {-1, 5}) {
        shop().selectedAnyRocket = bad;
        hangar().UpdateData();
        EXPECT_EQ(TextAt("players/Name").text, "Swift") << bad;
        EXPECT_EQ(Purchase("PurchaseText"), "Unlock for") << bad;
    }
}

}  // namespace
