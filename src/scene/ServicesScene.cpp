// The platform services: the desktop's local clients (unless a test installed its own),
// the game-services controller with the eighteen identifiers, the rewarded video, sharing,
// and the services' own screens, all from assets/services.json.
#include <string>

#include "Assets.h"
#include "Builders.h"
#include "MenuArt.h"
#include "platform/app/Report.h"
#include "platform/core/Log.h"
#include "platform/services/LocalServices.h"
#include "platform/storage/Storage.h"
#include "platform/ui/UI.h"
#include "services/AddAuraController.h"
#include "services/AdsManager.h"
#include "services/ServicesOverlay.h"
#include "services/ShareManager.h"
#include "services/StoreServicesManager.h"

namespace vm {

namespace {

// ReadLook replaces every default here with a value from the file, so a new field needs a read
// there as well.
struct OverlayLook {
    int sortingOrder = 60;
    Color backdrop, panel, title, text, locked, unlocked, button, buttonText, secondary, note;
    float titleSize = 64, rowSize = 34, rowHeight = 50, noteSeconds = 2;
};

OverlayLook ReadLook(const AssetFile& f) {
    const auto& o = f.Object(f.root(), "", "overlay");
    OverlayLook l;
    l.sortingOrder = f.Int(o, "overlay", "sortingOrder");
    l.backdrop = f.ColorOf(o, "overlay", "backdrop");
    l.panel = f.ColorOf(o, "overlay", "panel");
    l.title = f.ColorOf(o, "overlay", "title");
    l.text = f.ColorOf(o, "overlay", "text");
    l.locked = f.ColorOf(o, "overlay", "locked");
    l.unlocked = f.ColorOf(o, "overlay", "unlocked");
    l.button = f.ColorOf(o, "overlay", "button");
    l.buttonText = f.ColorOf(o, "overlay", "buttonText");
    l.secondary = f.ColorOf(o, "overlay", "secondary");
    l.note = f.ColorOf(o, "overlay", "note");
    l.titleSize = f.FloatAbove(o, "overlay", "titleSize", 0);
    l.rowSize = f.FloatAbove(o, "overlay", "rowSize", 0);
    l.rowHeight = f.FloatAbove(o, "overlay", "rowHeight", 0);
    l.noteSeconds = f.FloatAbove(o, "overlay", "noteSeconds", 0);
    return l;
}

// One anchor serves as both anchorMin and anchorMax, so a caller gives a point to hang from and a
// fixed size. Elements that should fill their parent use Stretch instead.
UIRect* Place(SceneObject& o, Vec2 anchor, Vec2 pivot, Vec2 position, Vec2 size) {
    auto* r = o.AddComponent<UIRect>();
    r->anchorMin = r->anchorMax = anchor;
    r->pivot = pivot;
    r->anchoredPosition = position;
    r->sizeDelta = size;
    return r;
}

// `touches` decides whether the image takes part in hit testing. Backdrops and buttons pass true;
// icons, rows and the share note pass false.
Image* Fill(SceneObject& o, Color c, bool touches) {
    auto* i = o.AddComponent<Image>();
    i->color = c;
    i->raycastTarget = touches;
    return i;
}

// Returns the Text so that BuildOverlay can hand the changing ones to the overlay.
Text* Label(SceneObject& o, const std::string& s, float size, bool bold, Color c,
            Text::Align align = Text::Align::Center) {
    auto* t = o.AddComponent<Text>();
    t->text = s;
    t->fontSize = size;
    t->bold = bold;
    t->color = c;
    t->align = align;
    return t;
}

Button* MakeButton(SceneObject& parent, const char* name, const std::string& text,
                   const OverlayLook& l, Vec2 anchor, Vec2 pivot, Vec2 position,
                   bool secondary = false) {
    SceneObject& b = *parent.scene().CreateObject(name, &parent);
    Place(b, anchor, pivot, position, {300, 96});
    // The secondary look swaps both colours together: its fill goes with the ordinary text colour,
    // the main fill with buttonText.
    auto* img = Fill(b, secondary ? l.secondary : l.button, true);
    img->sprite = MenuArt::Get("pill");
    img->border = MenuArt::BorderOf("pill");
    auto* btn = b.AddComponent<Button>();
    btn->targetGraphic = img;
    SceneObject& t = *parent.scene().CreateObject("Label", &b);
    t.AddComponent<UIRect>()->Stretch();
    Label(t, text, 44, true, secondary ? l.text : l.buttonText);
    return btn;
}

// A full-screen panel that takes every touch, with a title and a close button.
SceneObject& ListPanel(SceneObject& canvas, const char* name, const char* title,
                       const OverlayLook& l, Ref<ServicesOverlay> overlay) {
    SceneObject& p = *canvas.scene().CreateObject(name, &canvas);
    p.AddComponent<UIRect>()->Stretch();
    Fill(p, l.backdrop, true);
    SceneObject& t = *canvas.scene().CreateObject("Title", &p);
    Place(t, {0.5f, 1}, {0.5f, 1}, {0, -30}, {1400, 90});
    Label(t, title, l.titleSize, true, l.title);
    Button* close = MakeButton(p, "Close", "Close", l, {0.5f, 0}, {0.5f, 0}, {0, 24});
    // Both list panels share this handler, so closing does not depend on which one is open.
    close->onClick.Add([overlay] {
        if (auto* o = overlay.Get()) o->CloseLists();
    });
    // The panel stays hidden while BuildOverlay adds its rows, until the services ask for a list.
    p.SetActive(false);
    return p;
}

// A comma goes in wherever the number of digits still to come is a multiple of three: 25000 has
// three left after "25" and becomes "25,000". The i > 0 test keeps 100 from starting with a comma.
// The value must not be negative, since a minus sign would count as a digit.
std::string Thousands(int32_t v) {
    const std::string digits = std::to_string(v);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

void BuildOverlay(Scene& scene, const OverlayLook& l, const StoreServicesManager& ids,
                  const AssetFile& file, LocalServices& local, bool askToSignIn) {
    // Builds the screens that stand in for the platform's own: two lists, the video, the share
    // note and the sign-in question. The overlay gets pointers to the parts it changes, and the
    // local clients get callbacks leading to the overlay. The identifiers in `ids` must be filled
    // in beforehand, because they are copied into the lists here.
    SceneObject& canvas = *scene.CreateObject("ServicesCanvas");
    canvas.AddComponent<Canvas>()->sortingOrder = l.sortingOrder;
    auto* overlay = canvas.AddComponent<ServicesOverlay>();
    // The callbacks below hold this Ref and test it on each call, since the buttons and local
    // clients keep them beyond this function.
    Ref<ServicesOverlay> self(overlay);
    overlay->services = &local;
    overlay->lockedColor = l.locked;
    overlay->unlockedColor = l.unlocked;
    overlay->noteSeconds = l.noteSeconds;

    // Titles from the file are optional: an identifier with no entry, or with one that is not a
    // string, gets the fallback built from its threshold.
    const auto& names = file.Object(file.root(), "", "names");
    auto nameOf = [&](const std::string& id, const std::string& fallback) {
        auto it = names.find(id);
        return it != names.end() && it->is_string() ? it->get<std::string>() : fallback;
    };
    for (const auto& t : StoreServicesManager::DistanceAchievements()) {
        // t.id is a pointer to a member, so the table says which field of the manager holds the
        // identifier and `ids` supplies its value.
        const std::string& id = ids.*t.id;
        overlay->achievements.push_back(
            {id, nameOf(id, "Distance " + Thousands(t.requiredScore)),
             "Fly more than " + Thousands(t.requiredScore) + " m in all"});
    }
    for (const auto& t : StoreServicesManager::ScoreAchievements()) {
        const std::string& id = ids.*t.id;
        overlay->achievements.push_back(
            {id, nameOf(id, "Score " + Thousands(t.requiredScore)),
             "Score more than " + Thousands(t.requiredScore) + " in one run"});
    }
    overlay->achievements.push_back({ids.ACHIEVEMENT_ROCKET_PURCHASED_ID,
                                     nameOf(ids.ACHIEVEMENT_ROCKET_PURCHASED_ID, "New Wings"),
                                     "Buy a rocket in the hangar"});
    overlay->leaderboards = {
        {ids.LEADERBOARD_BEST_SCORE_ID, nameOf(ids.LEADERBOARD_BEST_SCORE_ID, "Best Score"),
         "your best score"},
        {ids.LEADERBOARD_TOTAL_DISTANCE_ID,
         nameOf(ids.LEADERBOARD_TOTAL_DISTANCE_ID, "Total Distance"), "metres flown in all"},
    };

    SceneObject& ach = ListPanel(canvas, "Achievements", "Achievements", l, self);
    overlay->achievementsPanel = &ach;
    // Each turn adds one state label, so achievementStates[i] belongs to achievements[i]. The
    // title takes up 30 to 120 units below the top and the rows begin at 130; with a rowHeight of
    // 50 they start at 130, 180, 230 and so on.
    for (size_t i = 0; i < overlay->achievements.size(); ++i) {
        const auto& e = overlay->achievements[i];
        SceneObject& row = *scene.CreateObject("Row" + std::to_string(i + 1), &ach);
        Place(row, {0.5f, 1}, {0.5f, 1}, {0, -130 - l.rowHeight * static_cast<float>(i)},
              {1400, l.rowHeight});
        SceneObject& name = *scene.CreateObject("Name", &row);
        Place(name, {0, 0.5f}, {0, 0.5f}, {20, 0}, {380, l.rowHeight});
        Label(name, e.title, l.rowSize, true, l.text, Text::Align::Left);
        SceneObject& detail = *scene.CreateObject("Detail", &row);
        // The columns share a row 1400 wide: name from 20 to 400, detail from 410 to 1110, and the
        // state from 1140 to 1380, measured from the right edge.
        Place(detail, {0, 0.5f}, {0, 0.5f}, {410, 0}, {700, l.rowHeight});
        Label(detail, e.detail, l.rowSize, false, l.text, Text::Align::Left);
        SceneObject& state = *scene.CreateObject("State", &row);
        Place(state, {1, 0.5f}, {1, 0.5f}, {-20, 0}, {240, l.rowHeight});
        overlay->achievementStates.push_back(
            Label(state, "Locked", l.rowSize, true, l.locked, Text::Align::Right));
    }

    SceneObject& lb = ListPanel(canvas, "Leaderboards", "Leaderboards", l, self);
    overlay->leaderboardsPanel = &lb;
    // The two rows are centred at 120 and -60; at 150 high they leave a gap of 30.
    // leaderboardValues follows the order of leaderboards, as the states do above.
    for (size_t i = 0; i < overlay->leaderboards.size(); ++i) {
        const auto& e = overlay->leaderboards[i];
        SceneObject& row = *scene.CreateObject("Row" + std::to_string(i + 1), &lb);
        Place(row, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 120 - 180.f * static_cast<float>(i)},
              {1100, 150});
        Fill(row, l.panel, false);
        SceneObject& name = *scene.CreateObject("Name", &row);
        Place(name, {0, 0.5f}, {0, 0.5f}, {40, 20}, {600, 70});
        Label(name, e.title, 52, true, l.text, Text::Align::Left);
        SceneObject& detail = *scene.CreateObject("Detail", &row);
        Place(detail, {0, 0.5f}, {0, 0.5f}, {40, -38}, {600, 50});
        Label(detail, e.detail, l.rowSize, false, l.locked, Text::Align::Left);
        SceneObject& value = *scene.CreateObject("Value", &row);
        Place(value, {1, 0.5f}, {1, 0.5f}, {-40, 0}, {420, 90});
        overlay->leaderboardValues.push_back(
            Label(value, "-", 72, true, l.unlocked, Text::Align::Right));
    }

    // The rewarded-video stand-in.
    SceneObject& video = *scene.CreateObject("Video", &canvas);
    video.AddComponent<UIRect>()->Stretch();
    // Opaque and touchable, so nothing beneath can be seen or pressed while the video shows.
    Fill(video, Color{0, 0, 0, 1}, true);
    SceneObject& vt = *scene.CreateObject("Title", &video);
    Place(vt, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 260}, {1400, 90});
    Label(vt, "Rewarded video", l.titleSize, true, l.title);
    SceneObject& cd = *scene.CreateObject("Countdown", &video);
    Place(cd, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {600, 260});
    overlay->countdown = Label(cd, "5", 220, true, l.unlocked);
    SceneObject& hint = *scene.CreateObject("Hint", &video);
    Place(hint, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -180}, {1400, 60});
    Label(hint, "Watch to the end to earn the reward", l.rowSize + 6, false, l.text);
    Button* closeVideo = MakeButton(video, "Close", "Close", l, {1, 1}, {1, 1}, {-40, -40});
    closeVideo->onClick.Add([self] {
        if (auto* o = self.Get()) o->CloseVideo();
    });
    video.SetActive(false);
    overlay->videoPanel = &video;

    // The note after a share.
    SceneObject& note = *scene.CreateObject("Note", &canvas);
    Place(note, {0.5f, 0}, {0.5f, 0}, {0, 160}, {640, 100});
    // The note takes no touches, so the screen beneath stays usable while it is up.
    Fill(note, l.note, false);
    SceneObject& nt = *scene.CreateObject("Text", &note);
    nt.AddComponent<UIRect>()->Stretch();
    overlay->noteText = Label(nt, "", 44, true, l.text);
    note.SetActive(false);
    overlay->notePanel = &note;

    // The local clients only announce these requests; showing something is up to the overlay. Once
    // the Ref is empty they do nothing.
    local.games().onShowAchievements = [self] {
        if (auto* o = self.Get()) o->OpenAchievements();
    };
    local.games().onShowLeaderboards = [self] {
        if (auto* o = self.Get()) o->OpenLeaderboards();
    };
    local.system().onNote = [self](const std::string& text) {
        if (auto* o = self.Get()) o->ShowNote(text);
    };
    // The sign-in question.
    SceneObject& ask = *scene.CreateObject("SignIn", &canvas);
    ask.AddComponent<UIRect>()->Stretch();
    // The dimmed backdrop takes touches, so the screens beneath do not react until the question is
    // answered.
    Fill(ask, Color{0, 0, 0, 0.66f}, true);
    SceneObject& box = *scene.CreateObject("Holder", &ask);
    Place(box, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 460});
    Fill(box, l.panel, true);
    SceneObject& at = *scene.CreateObject("Title", &box);
    Place(at, {0.5f, 1}, {0.5f, 1}, {0, -40}, {900, 80});
    Label(at, "Sign in", l.titleSize, true, l.title);
    SceneObject& am = *scene.CreateObject("Message", &box);
    Place(am, {0.5f, 1}, {0.5f, 1}, {0, -150}, {920, 120});
    overlay->signInMessage = Label(am, "", l.rowSize + 8, false, l.text);
    // The buttons are 300 wide with centres at 180 and -180, which leaves 60 between them.
    Button* yes = MakeButton(box, "SignInButton", "Sign in", l, {0.5f, 0}, {0.5f, 0}, {180, 40});
    Button* no =
        MakeButton(box, "CancelButton", "Cancel", l, {0.5f, 0}, {0.5f, 0}, {-180, 40}, true);
    yes->onClick.Add([self] {
        if (auto* o = self.Get()) o->AnswerSignIn(true);
    });
    no->onClick.Add([self] {
        if (auto* o = self.Get()) o->AnswerSignIn(false);
    });
    ask.SetActive(false);
    overlay->signInPanel = &ask;

    // Nobody would answer the question in a piloted or scripted run: there an
    // interactive sign-in simply succeeds.
    if (askToSignIn)
        local.games().onAskSignIn = [self](const std::string& player,
                                           std::function<void(bool)> answer) {
            // The answer is given on both paths, so a sign-in is not left waiting: with no overlay
            // to ask, it counts as a yes.
            if (auto* o = self.Get())
                o->AskSignIn(player, std::move(answer));
            else
                answer(true);
        };
    // Passes on the overlay's own result, or false when there is no overlay to take the key.
    local.onBackKey = [self] {
        auto* o = self.Get();
        return o && o->BackKey();
    };
}

// Keeps the report's "services" entry up to date: the mode, whether the player is signed
// in, the cloud reads and writes, and the videos. Written only when something changed.
class ServicesRecorder : public Component {
  public:
    std::string mode;
    Ref<StoreServicesManager> manager;
    Ref<AdsManager> ads;
    // Takes a snapshot of both managers and compares it with the last one written. A manager that
    // is gone counts as zeros and false.
    void LateUpdate() override {
        auto* m = manager.Get();
        auto* a = ads.Get();
        State now{m ? m->counts : StoreServicesManager::Counts{}, m && m->IsAuthenticated(),
                  a ? a->videosShown() : 0, a ? a->rewardsEarned() : 0,
                  a && a->mobileAdsInitialized};
        // written_ is needed for the first frame: a snapshot of zeros equals the default last_,
        // and without the flag the entry would be missing until something happened.
        if (written_ && now == last_) return;
        written_ = true;
        last_ = now;
        // The assignment replaces the whole entry, so a new value must be added both here and to
        // State.
        Report::data()["services"] = {
            {"mode", mode},
            {"signedIn", now.signedIn},
            {"signIns", now.counts.signIns},
            {"cloudReads", now.counts.cloudReads},
            {"cloudMerges", now.counts.cloudMerges},
            {"cloudWrites", now.counts.cloudWrites},
            {"cloudSaved", now.counts.cloudSaved},
            {"adsInitialised", now.adsReady},
            {"videosShown", now.shown},
            {"rewardsEarned", now.rewards},
        };
    }

  private:
    struct State {
        StoreServicesManager::Counts counts;
        bool signedIn = false;
        int shown = 0, rewards = 0;
        bool adsReady = false;
        // The defaulted comparison covers each field, so one added to State takes part in the
        // change test by itself.
        bool operator==(const State&) const = default;
    };
    State last_;
    bool written_ = false;
};

// The aura offer on the "ad" screen: under the screen's title, a line and a button that
// opens the offer; the screen's placeholder for "no video" gives way to it.
void BuildAdScreen(Scene& scene, const OverlayLook& l, AddAuraController& offer) {
    // Without the ad screen's content there is nothing to attach to, and the offer is left out.
    SceneObject* content = scene.Find("Menus/ad/Content");
    if (!content) return;
    // These paths lie beside Content, so the new Icon made inside Content is not the one hidden
    // here.
    for (const char* placeholder : {"Menus/ad/Icon", "Menus/ad/Hint"})
        if (SceneObject* p = scene.Find(placeholder)) p->SetActive(false);
    SceneObject& icon = *scene.CreateObject("Icon", content);
    Place(icon, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 110}, {200, 200});
    Fill(icon, l.unlocked, false)->sprite = MenuArt::Get("video");
    SceneObject& line = *scene.CreateObject("Message", content);
    Place(line, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -50}, {1200, 70});
    // The amount comes from the constant, so the sentence follows a change to it.
    Label(line, "Watch a short video to earn " + std::to_string(AdsManager::kAuraReward) + " auras",
          l.rowSize + 10, false, l.text);
    SceneObject& b = *scene.CreateObject("Watch", content);
    Place(b, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -220}, {480, 130});
    auto* img = Fill(b, l.button, true);
    img->sprite = MenuArt::Get("pill");
    img->border = MenuArt::BorderOf("pill");
    auto* btn = b.AddComponent<Button>();
    btn->targetGraphic = img;
    SceneObject& t = *scene.CreateObject("Label", &b);
    t.AddComponent<UIRect>()->Stretch();
    Label(t, "WATCH", 52, true, l.buttonText);
    Ref<AddAuraController> ref(&offer);
    btn->onClick.Add([ref] {
        if (auto* o = ref.Get()) o->AddAura();
    });
}

// An invitation to the game from the credits screen: a round share button opposite the
// back button.
void BuildInviteButton(Scene& scene, const OverlayLook& l) {
    // A scene without the credits screen gets no invite button.
    SceneObject* credits = scene.Find("Menus/credits");
    if (!credits) return;
    SceneObject& b = *scene.CreateObject("Invite", credits);
    Place(b, {1, 1}, {1, 1}, {-44, -44}, {112, 112});
    auto* img = Fill(b, l.secondary, true);
    img->sprite = MenuArt::Get("pill");
    img->border = MenuArt::BorderOf("pill");
    auto* btn = b.AddComponent<Button>();
    btn->targetGraphic = img;
    SceneObject& icon = *scene.CreateObject("Icon", &b);
    Place(icon, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {58, 58});
    // The icon is kept out of hit testing, leaving the button's own image as the target.
    Fill(icon, l.text, false)->sprite = MenuArt::Get("share");
    btn->onClick.Add([] {
        // The manager is looked up at the moment of the tap, so the button holds no pointer to it
        // and does nothing when there is none.
        if (auto* share = ShareManager::Instance.Get()) share->ShareAppLink();
    });
}

}  // namespace

// Sets up the services in an order that matters: the clients first, then the managers on inactive
// objects with their settings, then the screens that use them, and last the activation that wakes
// the managers.
void BuildServices(Scene& scene, SceneContext& ctx) {
    const AssetFile file("services.json");
    const auto& s = file.Object(file.root(), "", "settings");
    // An empty value is reported as an error of the file, naming the setting.
    auto setting = [&](const char* name) {
        std::string v = file.String(s, "settings", name);
        if (v.empty()) file.Fail("settings", name, "must not be empty");
        return v;
    };

    LocalServices* local = nullptr;
    // `local` stays null when clients are already installed; the overlay is then not built and the
    // report's mode reads "installed".
    if (!Services::installed()) {
        // A mode that does not parse falls back to Default, and modes other than Default are
        // logged.
        ServicesMode mode = ParseServicesMode(ctx.options.services).value_or(ServicesMode::Default);
        local = scene.EmplaceSystem<LocalServices>(Storage::DataDir(), ctx.options.cloudDir, mode);
        if (mode != ServicesMode::Default)
            Log::Debug(std::string("Local services: ") + ServicesModeName(mode));
    }

    SceneObject& obj = *scene.CreateObject("StoreServicesManager");
    // The identifiers are set before the component wakes: it signs in at once.
    obj.SetActive(false);
    auto* m = obj.AddComponent<StoreServicesManager>();
    m->LEADERBOARD_TOTAL_DISTANCE_ID = setting("LEADERBOARD_TOTAL_DISTANCE_ID");
    m->LEADERBOARD_BEST_SCORE_ID = setting("LEADERBOARD_BEST_SCORE_ID");
    // Both tables are handled alike apart from the key's prefix: a distance entry with a
    // requiredScore of 1000 reads "ACHIEVEMENT_DISTANCE_1000_ID". The digits are plain, without
    // the commas Thousands adds. An entry added to either table therefore needs its setting in the
    // file.
    for (const auto* table : {&StoreServicesManager::DistanceAchievements(),
                              &StoreServicesManager::ScoreAchievements()})
        for (const auto& t : *table) {
            // The prefix is chosen by comparing addresses, so DistanceAchievements() has to return
            // the same table object on each call.
            const std::string key =
                (table == &StoreServicesManager::DistanceAchievements() ? "ACHIEVEMENT_DISTANCE_"
                                                                        : "ACHIEVEMENT_SCORE_") +
                std::to_string(t.requiredScore) + "_ID";
            m->*t.id = setting(key.c_str());
        }
    m->ACHIEVEMENT_ROCKET_PURCHASED_ID = setting("ACHIEVEMENT_ROCKET_PURCHASED_ID");

    // Read even when no overlay is built, because the ad screen and the invite button use the same
    // colours and sizes.
    const OverlayLook look = ReadLook(file);
    if (local)
        BuildOverlay(scene, look, *m, file, *local,
                     ctx.options.pilot == "none" && ctx.options.scriptPath.empty());

    SceneObject& adsObj = *scene.CreateObject("AdsManager");
    // Kept inactive for the same reason as the object above: both components get their settings
    // before they wake.
    adsObj.SetActive(false);
    auto* ads = adsObj.AddComponent<AdsManager>();
    ads->APP_ID = setting("APP_ID");
    ads->EXTRA_LIFE_ID = setting("EXTRA_LIFE_ID");
    auto* aura = adsObj.AddComponent<AddAuraController>();
    aura->confirmBoxTemplate = ctx.FindTemplate("confirmBox");
    aura->canvas = scene.Find("Menus");
    BuildAdScreen(scene, look, *aura);

    // An existing ShareManager is kept and just given the link. A new one must have set Instance
    // by the time it is added, as the next line goes through it.
    if (!ShareManager::Instance) scene.CreateObject("ShareManager")->AddComponent<ShareManager>();
    ShareManager::Instance->STORE_LINK = setting("STORE_LINK");
    BuildInviteButton(scene, look);

    // Sits on the still inactive manager object, so its fields are filled before its first
    // LateUpdate.
    auto* recorder = obj.AddComponent<ServicesRecorder>();
    recorder->mode = local ? ServicesModeName(local->mode()) : "installed";
    recorder->manager = m;
    recorder->ads = ads;

    // By now the overlay's callbacks are in place, so a sign-in started on waking can already put
    // its question on the screen.
    obj.SetActive(true);
    adsObj.SetActive(true);
}

}  // namespace vm
