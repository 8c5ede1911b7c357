// The hangar ("Menus/players") and the career screen ("Menus/progress"), laid out from
// assets/hangar.json. The menu builder makes the panels with their title and back button;
// this fills them by path. Without the menus (a scene built for tests or for a run alone)
// it makes a bare canvas and the two panels, hidden, so the controllers still have their
// elements.
#include <algorithm>
#include <string>
#include <vector>

#include "Assets.h"
#include "Builders.h"
#include "HangarArt.h"
#include "MenuArt.h"
#include "platform/core/SceneObject.h"
#include "platform/render/ProceduralArt.h"
#include "platform/ui/UI.h"
#include "progress/AuraUpdater.h"
#include "progress/PlayerUpgradeManager.h"
#include "progress/ProgressBarController.h"
#include "progress/ProgressController.h"
#include "progress/ShopController.h"

namespace vm {

namespace {

// ---- small scene-side widgets ----------------------------------------------------------

// Centres the active children side by side (texts by their laid-out width, others by
// their rect), so a button's label, icon and price sit together whichever are shown.
class CentredRow : public Component {
  public:
    // Gap between neighbours, in the units of the row's own rect.
    float spacing = 10;
    // Two passes over the same children: the first sums the widths, the second places the centres
    // from left to right. With widths 100 and 40 and a spacing of 10 the total is 150, so x starts
    // at -75 and the centres land at -25 and 55. Doing this each frame picks up changed texts and
    // switched children without any notice from their owner.
    void LateUpdate() override {
        float total = 0;
        int n = 0;
        ForEach([&](UIRect&, float w) {
            total += w;
            ++n;
        });
        // Gaps lie only between elements: a single one adds none, and an empty row must not
        // subtract one.
        if (n > 1) total += spacing * float(n - 1);
        float x = -total * 0.5f;
        ForEach([&](UIRect& r, float w) {
            // This is the x of the element's centre, so it fits children with a centred anchor and
            // pivot. Their y is left as built.
            r.anchoredPosition.x = x + w * 0.5f;
            x += w + spacing;
        });
    }

  private:
    // Calls f for the children that take part: active, with a UIRect and, if they carry a Text,
    // with a non-empty one. Both passes must see the same set and the same widths, so the filter
    // lives here alone and f must change nothing that decides them.
    template <typename F>
    void ForEach(F&& f) {
        for (Transform* c : transform().children()) {
            SceneObject& o = c->gameObject();
            if (!o.activeSelf()) continue;
            auto* r = o.GetComponent<UIRect>();
            if (!r) continue;
            float w = r->sizeDelta.x;
            // A text counts by its words instead of its rect, or the empty margins of a wide rect
            // would push the icon and the price away. The floor of 1 keeps the width above zero.
            if (auto* t = o.GetComponent<Text>()) {
                if (t->text.empty()) continue;
                w = std::max(t->preferredWidth(), 1.f);
            }
            // The child's own scale is applied here because positions are in the parent's units: a
            // width of 200 at scale 0.5 takes up 100.
            f(*r, w * o.transform().localScale().x);
        }
    }
};

// The row of dots under the rocket: one per rocket, the shown one lit.
class HangarDots : public Component {
  public:
    // Index i stands for rocket i. Filled once, when the panel is built, and checked for null on
    // each use.
    std::vector<Ref<Image>> dots;
    Color normal, active;
    void LateUpdate() override {
        auto* shop = ShopController::Instance.Get();
        // -1 matches no dot, so all of them take the normal colour while there is no shop or it
        // has no data.
        const int32_t at = shop && shop->shopData ? shop->shopData->selectedAnyRocket : -1;
        for (size_t i = 0; i < dots.size(); ++i)
            if (auto* d = dots[i].Get()) d->color = int32_t(i) == at ? active : normal;
    }
};

// Rewrites the career screen whenever it is shown: the record's own refreshes come at the
// end of a run, so a rocket bought or chosen in the hangar since then would show late.
class CareerRefresh : public Component {
  public:
    // Runs on each activation of the panel and looks the controller up anew. Without a controller,
    // or before its data is there, the texts keep what they show.
    void OnEnable() override {
        if (auto* c = ProgressController::Instance.Get(); c && c->data) c->UpdateText();
    }
};

// ---- look --------------------------------------------------------------------------------

// A rect in its parent: the anchor point "at" (the centre unless given), a pivot that
// follows the anchor unless given, the position from it and the size.
struct Box {
    Vec2 pos, size;
    Vec2 at{0.5f, 0.5f}, pivot{0.5f, 0.5f};
};

struct TextBox {
    Box box;
    float fontSize = 40;
};

// The values the builders take from hangar.json, filled once by LoadLook. The object lives only
// while BuildHangar runs, so whatever a component needs later is copied into it, as the bar and
// dot colours are.
struct Look {
    Color backdrop, card, cardLine, row, text, dim, accent, gold, aura, track, current, navigator,
        navigatorIcon, lockedShade, lockBadge, dot, dotActive, halo;
    // Hangar.
    Box balance;
    float balanceIcon = 0, balanceFont = 0;
    Vec2 balanceInset;  // the value's margins: left (past the icon) and right
    Box stage, picture;
    float lockBadgeSize = 0;
    // Both arrows share navX: the left one is built at -navX and the right one at navX.
    float navX = 0, navY = 0, navSize = 0, navIcon = 0;
    // dotsY counts from the lower edge of the stage, so the dots follow when the stage is moved or
    // resized.
    float dotsY = 0, dotSize = 0, dotGap = 0;
    TextBox name, description;
    Box stats;
    // The y of the speed row, then that of the agility row; LoadLook insists on exactly two.
    std::vector<float> barRows;
    Vec2 barSize;
    // The x values do not all mean the same point: barIconX is a centre, labelX, trackX and valueX
    // are left edges, and upgradeX is a right edge. BuildBar turns the edges into centres.
    float barIconX = 0, barIcon = 0, labelX = 0, labelWidth = 0, labelSize = 0, trackX = 0;
    Vec2 trackSize;
    float valueX = 0, valueWidth = 0, valueSize = 0, upgradeX = 0, upgradeWidth = 0,
          upgradeSize = 0;
    Color better, worse;
    Box purchase;
    // contentScale enlarges the whole content of the button: the label through its transform, the
    // icon and the price through their sizes.
    float contentScale = 1, purchaseFont = 0, purchaseIcon = 0, purchaseGap = 0;
    // Career.
    Box careerCard, careerRocket;
    TextBox rankCaption, rank;
    std::string rankCaptionText;
    Box medal;
    TextBox rockets;
    std::string rocketsLabel;
    Vec2 statsPos;
    float statsWidth = 0, statsRowHeight = 0, statsGap = 0, statsFont = 0, statsValueSize = 0,
          statsPadding = 0;
};

// Reads a size and reports it through Fail unless both parts are above 0. The test is a negated
// "both greater", so a NaN is caught as well.
Vec2 Positive(const AssetFile& f, const nlohmann::json& o, const std::string& p, const char* k) {
    const Vec2 v = f.Vec2Of(o, p, k);
    if (!(v.x > 0 && v.y > 0)) f.Fail(p, k, "both sizes must be greater than 0");
    return v;
}

// Reads pos and size in any case, at and pivot only where the file has them; otherwise Box's
// centred defaults stand.
Box ReadBox(const AssetFile& f, const nlohmann::json& o, const std::string& p, const char* k) {
    const auto& b = f.Object(o, p, k);
    // The full path, such as "hangar.balance", goes along with each read so that an error can name
    // the place. At the root p is empty and no leading dot may appear.
    const std::string path = p.empty() ? k : p + "." + k;
    Box box{f.Vec2Of(b, path, "pos"), Positive(f, b, path, "size")};
    auto unit = [&](const char* field) {
        const Vec2 v = f.Vec2Of(b, path, field);
        if (v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) f.Fail(path, field, "must lie in [0, 1]");
        return v;
    };
    // The order counts: "at" sets the pivot too, and a "pivot" field then replaces only that. With
    // "at" (0, 1) alone, anchor and pivot are both (0, 1), and pos is the offset between that
    // corner of the parent and the same corner of the box.
    if (b.contains("at")) box.at = box.pivot = unit("at");
    if (b.contains("pivot")) box.pivot = unit("pivot");
    return box;
}

// The font size sits in the same JSON object as the box. Unlike ReadBox, this joins p and k with a
// dot in every case, so p must not be empty.
TextBox ReadTextBox(const AssetFile& f, const nlohmann::json& o, const std::string& p,
                    const char* k) {
    const std::string path = p + "." + k;
    return {ReadBox(f, o, p, k), f.FloatAbove(f.Object(o, p, k), path, "fontSize", 0)};
}

// Turns the whole file into a Look. Range checks happen here at the point of reading; the builders
// use the numbers as they come, so a new field with a limit needs its check in this function.
Look LoadLook(const AssetFile& f) {
    Look l;
    const auto& c = f.Object(f.root(), "", "colors");
    // A table of key and target, so a new colour takes a field in Look and a row here. The
    // pointers lead into l, which outlives the loop.
    struct {
        const char* key;
        Color* out;
    } colors[] = {{"backdrop", &l.backdrop},
                  {"card", &l.card},
                  {"cardLine", &l.cardLine},
                  {"row", &l.row},
                  {"text", &l.text},
                  {"dim", &l.dim},
                  {"accent", &l.accent},
                  {"gold", &l.gold},
                  {"aura", &l.aura},
                  {"track", &l.track},
                  {"current", &l.current},
                  {"navigator", &l.navigator},
                  {"navigatorIcon", &l.navigatorIcon},
                  {"lockedShade", &l.lockedShade},
                  {"lockBadge", &l.lockBadge},
                  {"dot", &l.dot},
                  {"dotActive", &l.dotActive},
                  {"halo", &l.halo}};
    for (auto& e : colors) *e.out = f.ColorOf(c, "colors", e.key);

    const auto& h = f.Object(f.root(), "", "hangar");
    l.balance = ReadBox(f, h, "hangar", "balance");
    // h is const, and nlohmann's const operator[] must not be given a key that is absent. ReadBox
    // has already fetched this object through f.Object, so it has to stay first. The same holds
    // for "rankCaption" and "rockets" below.
    l.balanceIcon = f.FloatAbove(h["balance"], "hangar.balance", "icon", 0);
    l.balanceFont = f.FloatAbove(h["balance"], "hangar.balance", "fontSize", 0);
    l.balanceInset = f.Vec2Of(h["balance"], "hangar.balance", "inset");
    // The value gets what the two insets leave. A balance 300 wide with insets 70 and 20 keeps 210
    // for the digits; insets adding up to 300 or more are reported.
    if (l.balanceInset.x < 0 || l.balanceInset.y < 0 ||
        l.balanceInset.x + l.balanceInset.y >= l.balance.size.x)
        f.Fail("hangar.balance", "inset", "must be at least 0 and leave room for the value");
    l.stage = ReadBox(f, h, "hangar", "stage");
    l.picture = ReadBox(f, h, "hangar", "picture");
    l.lockBadgeSize = f.FloatAbove(h, "hangar", "lockBadge", 0);
    const auto& nav = f.Object(h, "hangar", "navigator");
    l.navX = f.Float(nav, "hangar.navigator", "x");
    l.navY = f.Float(nav, "hangar.navigator", "y");
    l.navSize = f.FloatAbove(nav, "hangar.navigator", "size", 0);
    l.navIcon = f.FloatAbove(nav, "hangar.navigator", "icon", 0);
    const auto& dots = f.Object(h, "hangar", "dots");
    l.dotsY = f.Float(dots, "hangar.dots", "y");
    l.dotSize = f.FloatAbove(dots, "hangar.dots", "size", 0);
    l.dotGap = f.FloatAtLeast(dots, "hangar.dots", "gap", 0);
    l.name = ReadTextBox(f, h, "hangar", "name");
    l.description = ReadTextBox(f, h, "hangar", "description");
    l.stats = ReadBox(f, h, "hangar", "stats");
    const auto& bars = f.Object(h, "hangar", "bars");
    const std::string bp = "hangar.bars";
    const auto& rows = f.Array(bars, bp, "rows", 2);
    // BuildHangarPanel reads barRows[0] and barRows[1] by index, so neither fewer nor more entries
    // will do.
    if (rows.size() != 2) f.Fail(bp, "rows", "must hold the speed and the agility row");
    for (const auto& r : rows) {
        // For a string, get<float> would throw the library's own error, which does not know the
        // path in this file, so the type is tested first.
        if (!r.is_number()) f.Fail(bp, "rows", "must be numbers");
        l.barRows.push_back(r.get<float>());
    }
    l.barSize = Positive(f, bars, bp, "size");
    l.barIconX = f.Float(bars, bp, "iconX");
    l.barIcon = f.FloatAbove(bars, bp, "icon", 0);
    l.labelX = f.Float(bars, bp, "labelX");
    l.labelWidth = f.FloatAbove(bars, bp, "labelWidth", 0);
    l.labelSize = f.FloatAbove(bars, bp, "labelSize", 0);
    l.trackX = f.Float(bars, bp, "trackX");
    l.trackSize = Positive(f, bars, bp, "trackSize");
    l.valueX = f.Float(bars, bp, "valueX");
    l.valueWidth = f.FloatAbove(bars, bp, "valueWidth", 0);
    l.valueSize = f.FloatAbove(bars, bp, "valueSize", 0);
    l.upgradeX = f.Float(bars, bp, "upgradeX");
    l.upgradeWidth = f.FloatAbove(bars, bp, "upgradeWidth", 0);
    l.upgradeSize = f.FloatAbove(bars, bp, "upgradeSize", 0);
    l.better = f.ColorOf(bars, bp, "betterColor");
    l.worse = f.ColorOf(bars, bp, "worseColor");
    l.purchase = ReadBox(f, h, "hangar", "purchase");
    const auto& pu = f.Object(h, "hangar", "purchase");
    l.contentScale = f.FloatAbove(pu, "hangar.purchase", "contentScale", 0);
    l.purchaseFont = f.FloatAbove(pu, "hangar.purchase", "fontSize", 0);
    l.purchaseIcon = f.FloatAbove(pu, "hangar.purchase", "icon", 0);
    l.purchaseGap = f.FloatAtLeast(pu, "hangar.purchase", "gap", 0);

    const auto& cr = f.Object(f.root(), "", "career");
    l.careerCard = ReadBox(f, cr, "career", "card");
    l.careerRocket = ReadBox(f, cr, "career", "rocket");
    l.rankCaption = ReadTextBox(f, cr, "career", "rankCaption");
    l.rankCaptionText = f.String(cr["rankCaption"], "career.rankCaption", "text");
    l.rank = ReadTextBox(f, cr, "career", "rank");
    const auto& medal = f.Object(cr, "career", "medal");
    // The medal is square and has a single size in the file, so it is put together by hand and
    // keeps the centred anchor and pivot.
    const float ms = f.FloatAbove(medal, "career.medal", "size", 0);
    l.medal = {f.Vec2Of(medal, "career.medal", "pos"), {ms, ms}};
    l.rockets = ReadTextBox(f, cr, "career", "rockets");
    l.rocketsLabel = f.String(cr["rockets"], "career.rockets", "label");
    const auto& st = f.Object(cr, "career", "stats");
    l.statsPos = f.Vec2Of(st, "career.stats", "pos");
    l.statsWidth = f.FloatAbove(st, "career.stats", "width", 0);
    l.statsRowHeight = f.FloatAbove(st, "career.stats", "rowHeight", 0);
    l.statsGap = f.FloatAtLeast(st, "career.stats", "gap", 0);
    l.statsFont = f.FloatAbove(st, "career.stats", "fontSize", 0);
    l.statsValueSize = f.FloatAbove(st, "career.stats", "valueSize", 0);
    // Padding, like the gaps, may be 0, while sizes and fonts must be greater.
    l.statsPadding = f.FloatAtLeast(st, "career.stats", "padding", 0);
    return l;
}

// ---- element helpers -----------------------------------------------------------------

SceneObject& Child(SceneObject& parent, const char* name, Vec2 pos, Vec2 size) {
    // The object goes into the parent's own scene, so callers need not pass one.
    SceneObject& o = *parent.scene().CreateObject(name, &parent);
    auto* r = o.AddComponent<UIRect>();
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return o;
}

// Only this overload applies "at" and "pivot". Callers that pass pos and size apart, Label among
// them, leave the rect's anchor and pivot as UIRect sets them.
SceneObject& Child(SceneObject& parent, const char* name, const Box& b) {
    SceneObject& o = Child(parent, name, b.pos, b.size);
    auto* r = o.GetComponent<UIRect>();
    r->anchorMin = r->anchorMax = b.at;
    r->pivot = b.pivot;
    return o;
}

Image* AddImage(SceneObject& o, Color color, Sprite sprite = {}) {
    auto* i = o.AddComponent<Image>();
    i->color = color;
    i->sprite = std::move(sprite);
    // Decoration must not catch clicks meant for a button around it, so images start with this
    // off. AddButton and Panel turn it on again for theirs.
    i->raycastTarget = false;
    return i;
}

// A rounded box at any size, as the menus draw theirs: nine-slice with corners of
// `radius` units.
Image* AddPanel(SceneObject& o, Color color, float radius) {
    auto* i = AddImage(o, color, MenuArt::Get("panel"));
    i->border = MenuArt::BorderOf("panel");
    // Scales the sprite's corner to the wanted radius. The panel art has a border of 32, so a
    // radius of 36 gives 1.125 and a radius of 16 gives 0.5. It relies on the border not being 0.
    i->borderScale = radius / i->border.left;
    return i;
}

Text* AddText(SceneObject& o, float size, bool bold, Color color, Text::Align align,
              std::string text = {}) {
    auto* t = o.AddComponent<Text>();
    t->fontSize = size;
    t->bold = bold;
    t->color = color;
    t->align = align;
    t->text = std::move(text);
    return t;
}

Text* Label(SceneObject& parent, const char* name, const TextBox& tb, bool bold, Color color,
            Text::Align align = Text::Align::Center, std::string text = {}) {
    return AddText(Child(parent, name, tb.box.pos, tb.box.size), tb.fontSize, bold, color, align,
                   std::move(text));
}

// A button whose image the colour set tints (its own colour stays white).
Button* AddButton(SceneObject& o, float radius, ColorBlock colors) {
    auto* img = AddPanel(o, Color::White(), radius);
    img->raycastTarget = true;
    auto* b = o.AddComponent<Button>();
    b->targetGraphic = img;
    b->colors = colors;
    return b;
}

// Derives the state colours channel by channel: 15% brighter when highlighted, 20% darker when
// pressed, and when disabled 30% darker with 35% of the alpha. Nothing is clamped here, so a
// channel of 0.9 becomes 1.035 when highlighted.
ColorBlock Tinted(Color normal) {
    ColorBlock c;
    c.normalColor = normal;
    c.highlightedColor = normal * Color{1.15f, 1.15f, 1.15f, 1};
    c.pressedColor = normal * Color{0.8f, 0.8f, 0.8f, 1};
    c.selectedColor = normal;
    c.disabledColor = normal * Color{0.7f, 0.7f, 0.7f, 0.35f};
    return c;
}

// ---- panels --------------------------------------------------------------------------

SceneObject& Panel(Scene& scene, SceneObject& menus, const char* name, const Look& look) {
    // A panel that already exists is returned as it is: it gets no second backdrop, and its active
    // state is not touched.
    if (SceneObject* p = menus.Find(name)) return *p;
    SceneObject& p = *scene.CreateObject(name, &menus);
    p.AddComponent<UIRect>()->Stretch();
    // The backdrop takes raycasts so that a click between the elements does not reach whatever
    // lies behind the panel.
    AddImage(p, look.backdrop)->raycastTarget = true;
    p.SetActive(false);
    return p;
}

// Builds one stat row, with the controller added last, once the children are there. The controller
// is handed two colours but no references to the fills or texts, so treat the child names as part
// of its interface.
void BuildBar(SceneObject& bar, const Look& l, const char* icon, const char* label) {
    AddImage(Child(bar, "Icon", {l.barIconX, 0}, {l.barIcon, l.barIcon}), l.accent,
             HangarArt::Get(icon));
    // Left edge plus half the width gives the centre: with labelX 100 and a width of 80 the rect
    // is centred at 140, and its left-aligned text starts at 100.
    AddText(Child(bar, "Label", {l.labelX + l.labelWidth * 0.5f, 0}, {l.labelWidth, l.barSize.y}),
            l.labelSize, true, l.dim, Text::Align::Left, label);
    SceneObject& track = Child(bar, "Progress", {l.trackX + l.trackSize.x * 0.5f, 0}, l.trackSize);
    // A radius of half the height makes the ends of the track round; both fills use the same one
    // so that their ends match.
    AddPanel(track, l.track, l.trackSize.y * 0.5f);
    // Both fills are made with no width, so neither shows a length until one is set.
    AddPanel(Child(track, "Current", {}, {0, l.trackSize.y}), l.current, l.trackSize.y * 0.5f);
    AddPanel(Child(track, "Upgraded", {}, {0, l.trackSize.y}), l.better, l.trackSize.y * 0.5f);
    AddText(Child(bar, "Value", {l.valueX + l.valueWidth * 0.5f, 0}, {l.valueWidth, l.barSize.y}),
            l.valueSize, true, l.text, Text::Align::Left);
    // upgradeX is the right edge, so half the width is taken off: with 300 and a width of 60 the
    // centre is 270, and the right-aligned text ends at 300.
    AddText(Child(bar, "UpgradeValue", {l.upgradeX - l.upgradeWidth * 0.5f, 0},
                  {l.upgradeWidth, l.barSize.y}),
            l.upgradeSize, true, l.better, Text::Align::Right);
    auto* c = bar.AddComponent<ProgressBarController>();
    c->betterColor = l.better;
    c->worseColor = l.worse;
}

// Builds the elements first and the PlayerUpgradeManager after them, because the manager is given
// pointers to them. The click handlers come last, since they in turn need the manager.
void BuildHangarPanel(Scene& scene, SceneContext& ctx, SceneObject& menus, SceneObject& panel,
                      const Look& l) {
    // The wallet, where a player looks for it before spending.
    // Drawn as on the home screen: the aura at the left, the value starting just after it.
    SceneObject& balance = Child(panel, "Balance", l.balance);
    AddPanel(balance, l.card, l.balance.size.y * 0.5f);
    const float left = l.balanceInset.x, right = l.balanceInset.y;
    // The x is counted from the left edge and then moved to the centre. With a balance 300 wide
    // and a left inset of 70 the icon sits at 42 - 150 = -108, which is 42 units in from the edge.
    AddImage(Child(balance, "AuraIcon", {left * 0.6f - l.balance.size.x * 0.5f, 0},
                   {l.balanceIcon, l.balanceIcon}),
             l.gold, MenuArt::Get("aura"));
    // The value's rect fills the space between the insets, so its centre shifts by half their
    // difference. With a width of 300 and insets 70 and 20 it is 210 wide around x = 25, from -80
    // to 130. The "0" stands until the updater writes a number.
    balance.AddComponent<AuraUpdater>()->auraText =
        AddText(Child(balance, "Value", {(left - right) * 0.5f, 0},
                      {l.balance.size.x - left - right, l.balance.size.y}),
                l.balanceFont, true, l.gold, Text::Align::Left, "0");

    // The stage: a soft light behind the rocket.
    SceneObject& stage = Child(panel, "Stage", l.stage.pos, l.stage.size);
    AddPanel(stage, l.card, 36);
    AddImage(Child(stage, "Halo", {}, {l.stage.size.x * 0.9f, l.stage.size.y * 0.95f}), l.halo,
             ProceduralArt::MakeSprite("glow"));
    SceneObject& picture = Child(panel, "Picture", l.picture.pos, l.picture.size);
    // No sprite is set here; the image goes to the manager as playerPlaceHolder.
    auto* placeholder = AddImage(picture, Color::White());
    placeholder->preserveAspect = true;
    // Same position, size and corner radius as the stage, so the shade covers it edge to edge. The
    // badge is a child of it, so one switch shows or hides both.
    SceneObject& locked = Child(panel, "Locked", l.stage.pos, l.stage.size);
    AddPanel(locked, l.lockedShade, 36);
    SceneObject& badge = Child(locked, "Badge", {}, {l.lockBadgeSize, l.lockBadgeSize});
    AddPanel(badge, l.lockBadge, l.lockBadgeSize * 0.5f);
    AddImage(Child(badge, "Icon", {}, {l.lockBadgeSize * 0.6f, l.lockBadgeSize * 0.6f}), l.text,
             HangarArt::Get("lock"));

    // Page dots under the stage.
    SceneObject& dots = Child(panel, "Dots", {0, l.stage.pos.y - l.stage.size.y * 0.5f + l.dotsY},
                              {l.stage.size.x, l.dotSize});
    auto* pager = dots.AddComponent<HangarDots>();
    pager->normal = l.dot;
    pager->active = l.dotActive;
    const size_t n = ctx.rockets.size();
    // The test for zero keeps n - 1 from wrapping round to a huge unsigned number when there are
    // no rockets.
    const float span = float(n) * l.dotSize + float(n ? n - 1 : 0) * l.dotGap;
    for (size_t i = 0; i < n; ++i) {
        // Centres of the dots, symmetrical about the middle: three dots of size 10 with a gap of 6
        // span 42 and sit at -16, 0 and 16.
        const float x = -span * 0.5f + l.dotSize * 0.5f + float(i) * (l.dotSize + l.dotGap);
        SceneObject& d = Child(dots, "Dot", {x, 0}, {l.dotSize, l.dotSize});
        // Pushed in the order of ctx.rockets. HangarDots compares this index with the shop's
        // selectedAnyRocket, so both must count the rockets alike.
        pager->dots.emplace_back(AddPanel(d, l.dot, l.dotSize * 0.5f));
    }

    // Makes one round arrow button and returns its object, which is needed twice later: as a field
    // of the manager and to bind the click.
    auto navigator = [&](const char* name, float x, const char* icon) -> SceneObject& {
        SceneObject& o = Child(panel, name, {x, l.navY}, {l.navSize, l.navSize});
        AddButton(o, l.navSize * 0.5f, Tinted(l.navigator));
        AddImage(Child(o, "Icon", {}, {l.navIcon, l.navIcon}), l.navigatorIcon,
                 HangarArt::Get(icon));
        return o;
    };
    SceneObject& prev = navigator("Previous", -l.navX, "chevronLeft");
    SceneObject& next = navigator("Next", l.navX, "chevronRight");

    Text* name = Label(panel, "Name", l.name, true, l.text);
    Text* desc = Label(panel, "Description", l.description, false, l.dim);

    SceneObject& stats = Child(panel, "Stats", l.stats.pos, l.stats.size);
    AddPanel(stats, l.card, 28);
    // The rows are children of the panel, not of the "Stats" card, so barRows holds heights
    // relative to the panel, and moving the card does not move them.
    SceneObject& speed = Child(panel, "Speed", {0, l.barRows[0]}, l.barSize);
    BuildBar(speed, l, "speed", "SPEED");
    SceneObject& agility = Child(panel, "Agility", {0, l.barRows[1]}, l.barSize);
    BuildBar(agility, l, "agility", "AGILITY");

    // The select / unlock button. The label keeps its fixed size in every state, so it is
    // scaled to read at the screen's type size.
    SceneObject& purchase = Child(panel, "Purchase", l.purchase.pos, l.purchase.size);
    Button* purchaseBtn = AddButton(purchase, l.purchase.size.y * 0.5f, ColorBlock{});
    // Places the label, the icon and the price made below, skipping those that are switched off or
    // empty.
    purchase.AddComponent<CentredRow>()->spacing = l.purchaseGap;
    SceneObject& label = Child(
        purchase, "PurchaseText", {},
        {PlayerUpgradeManager::kPurchaseTextWidth, PlayerUpgradeManager::kPurchaseTextHeight});
    // The scale enlarges the letters along with the rect. CentredRow takes the same scale into
    // account, so the row stays centred.
    label.transform().SetLocalScale({l.contentScale, l.contentScale, 1});
    AddText(label, l.purchaseFont, true, l.text, Text::Align::Center);
    // The icon and the price have no scale of their own, so the factor goes into their sizes and
    // font. With a font of 30 and a factor of 1.5 the price is set at 45, the size at which the
    // scaled label appears.
    const float k = l.contentScale;
    AddImage(Child(purchase, "AuraIcon", {}, {l.purchaseIcon * k, l.purchaseIcon * k}), l.text,
             MenuArt::Get("aura"));
    AddText(
        Child(purchase, "AuraNeeded", {}, {120 * k, PlayerUpgradeManager::kPurchaseTextHeight * k}),
        l.purchaseFont * k, true, l.text, Text::Align::Center);

    // The manager gets an object of its own outside the panel, so hiding the panel does not
    // deactivate it.
    auto* m = scene.CreateObject("PlayerUpgradeManager")->AddComponent<PlayerUpgradeManager>();
    m->canvas = &menus;
    m->speed = &speed;
    m->agility = &agility;
    // One object serves as both the button and its container here.
    m->purchaseBtn = &purchase;
    m->purchaseBtnContainer = &purchase;
    m->lockedPanel = &locked;
    m->playerPlaceHolder = placeholder;
    m->playerName = name;
    m->playerDesc = desc;
    m->alertBoxTemplate = ctx.FindTemplate("alertBox");
    m->confirmBoxTemplate = ctx.FindTemplate("confirmBox");
    m->playerLeftNavigator = &prev;
    m->playerRightNavigator = &next;
    // The handlers keep this Ref instead of the raw pointer: they ask it on each click and do
    // nothing if it gives null.
    Ref<PlayerUpgradeManager> self(m);
    // Ties a button to a method of the manager. The object must already have a Button, as those
    // from navigator do, because the component is used without a test.
    auto bind = [self](SceneObject& o, void (PlayerUpgradeManager::*fn)()) {
        o.GetComponent<Button>()->onClick.Add([self, fn] {
            if (auto* p = self.Get()) (p->*fn)();
        });
    };
    bind(prev, &PlayerUpgradeManager::PreviousPlayer);
    bind(next, &PlayerUpgradeManager::NextPlayer);
    purchaseBtn->onClick.Add([self] {
        if (auto* p = self.Get()) p->OnRocketPurchaseClicked();
    });
}

// Builds the career screen and hands its picture and texts to the ProgressController, which must
// exist by then. Without one the panel gets no contents.
void BuildCareerPanel(SceneObject& panel, const Look& l) {
    auto* career = ProgressController::Instance.Get();
    if (!career) return;
    panel.AddComponent<CareerRefresh>();
    AddPanel(Child(panel, "Card", l.careerCard.pos, l.careerCard.size), l.card, 36);
    auto* rocket =
        AddImage(Child(panel, "Rocket", l.careerRocket.pos, l.careerRocket.size), Color::White());
    rocket->preserveAspect = true;
    career->selectedRocket = rocket;
    Label(panel, "RankCaption", l.rankCaption, true, l.dim, Text::Align::Center, l.rankCaptionText);
    career->rankText = Label(panel, "Rank", l.rank, true, l.gold);
    AddImage(Child(panel, "Medal", l.medal.pos, l.medal.size), l.gold, MenuArt::Get("medal"));
    SceneObject& rockets = Child(panel, "Rockets", l.rockets.box.pos, l.rockets.box.size);
    AddPanel(rockets, l.row, l.rockets.box.size.y * 0.5f);
    const float pad = l.statsPadding;
    // Label and value share this one rect, aligned to opposite sides. A box 600 wide with a
    // padding of 20 leaves 560.
    const Vec2 rocketsInner{l.rockets.box.size.x - pad * 2, l.rockets.box.size.y};
    AddText(Child(rockets, "Label", {}, rocketsInner), l.rockets.fontSize, false, l.dim,
            Text::Align::Left, l.rocketsLabel);
    career->rocketText = AddText(Child(rockets, "Value", {}, rocketsInner), l.statsValueSize, true,
                                 l.text, Text::Align::Right);

    // Ties a child's name and label to the controller's field for its value, so a new statistic
    // takes one more row here. The order in the table is the order on screen, from the top.
    struct Row {
        const char* name;
        const char* label;
        Ref<Text> ProgressController::*field;
    } rows[] = {
        {"BestScore", "Best score", &ProgressController::bestScoreText},
        {"BestDistance", "Best distance", &ProgressController::bestDistanceTravelledText},
        {"GamesPlayed", "Games played", &ProgressController::gamesPlayedText},
        {"TotalScore", "Total score", &ProgressController::totalScoreText},
        {"TotalDistance", "Total distance", &ProgressController::totalDistanceText},
        {"MissilesDodged", "Missiles dodged", &ProgressController::missilesDodgedText},
        {"AurasCollected", "Auras collected", &ProgressController::auraCollectedText},
        {"RocksSmashed", "Rocks smashed", &ProgressController::rockSmashedText},
        {"NearDeath", "Near misses", &ProgressController::nearDeathText},
    };
    const float count = float(std::size(rows));
    // Nine rows of 50 with gaps of 10 give 450 + 80 = 530. The first centre is then at 265 - 25 =
    // 240, each next one 60 lower, and the last at -240, so the list is centred on statsPos.
    const float height = count * l.statsRowHeight + (count - 1) * l.statsGap;
    SceneObject& list = Child(panel, "Stats", l.statsPos, {l.statsWidth, height});
    float y = height * 0.5f - l.statsRowHeight * 0.5f;
    const Vec2 inner{l.statsWidth - pad * 2, l.statsRowHeight};
    for (const Row& r : rows) {
        SceneObject& row = Child(list, r.name, {0, y}, {l.statsWidth, l.statsRowHeight});
        AddPanel(row, l.row, 18);
        AddText(Child(row, "Label", {}, inner), l.statsFont, false, l.dim, Text::Align::Left,
                r.label);
        // Writes through the member pointer, so the controller's own reference now leads to this
        // row's text.
        career->*r.field = AddText(Child(row, "Value", {}, inner), l.statsValueSize, true, l.text,
                                   Text::Align::Right);
        y -= l.statsRowHeight + l.statsGap;
    }
}

}  // namespace

// Entry point: reads the layout in full before touching the scene, then fills both panels. ctx
// supplies the rockets, which fix the number of dots, and the templates of the dialog boxes. The
// ProgressController has to be in place before the call.
void BuildHangar(Scene& scene, SceneContext& ctx) {
    const AssetFile file("hangar.json");
    const Look look = LoadLook(file);
    SceneObject* menus = scene.Find("Menus");
    if (!menus) {
        menus = scene.CreateObject("Menus");
        menus->AddComponent<Canvas>()->sortingOrder = 20;
        menus->AddComponent<UIRect>()->Stretch();
    }
    BuildHangarPanel(scene, ctx, *menus, Panel(scene, *menus, "players", look), look);
    BuildCareerPanel(Panel(scene, *menus, "progress", look), look);
}

}  // namespace vm
