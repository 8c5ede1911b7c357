// The score keeper, the head-up display with its floating labels, the modal box templates
// and the loading panels, all laid out and coloured from assets/ui.json.
#include <string>

#include "Assets.h"
#include "Builders.h"
#include "menus/AlertMessageController.h"
#include "menus/ConfirmMessageController.h"
#include "menus/LoadingRing.h"
#include "platform/ui/UI.h"
#include "scoring/InGameUIController.h"
#include "scoring/ScoreController.h"
#include "services/ShareManager.h"

namespace vm {

namespace {

// Where a box sits in its parent. AddRect copies the five fields unchanged into a UIRect. The
// defaults give a point of no size at the parent's centre. Several builders below fill it with a
// brace list by position, and every field is a Vec2, so changing their order would still compile
// but swap, say, pivot and position.
struct RectLook {
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f}, position{}, size{};
};

// A text's place and style without its string, which is set elsewhere.
struct TextLook {
    RectLook rect;
    float fontSize = 40;
    bool bold = false;
    Color color;
};

// The values of ui.json as plain data, filled once by LoadUiLook. Each template keeps its own
// copy, so boxes can be built later without the file. A new field must also be read in LoadUiLook,
// or it keeps the default given here.
struct UiLook {
    int hudSortingOrder = 10;
    RectLook plateRect;
    Color plateColor;
    TextLook distance, secondary;
    RectLook labelsRect;
    float labelSpacing = 0, labelPadding = 0;
    float labelHeight = 0, labelFontSize = 0;
    bool labelBold = false;

    // Colours and sizes from here on serve the modal boxes; the loading panels share the backdrop,
    // panel and accent colours with the alert and confirm boxes.
    Color backdrop, panel, accent, titleColor, textColor;
    float accentHeight = 0, titleSize = 0, messageSize = 0;
    Vec2 alertSize, confirmSize;
    RectLook alertMessageRect, confirmTitleRect, confirmMessageRect;
    Vec2 buttonSize;
    float buttonBottom = 0, buttonGap = 0, buttonFontSize = 0;
    Color positive, positiveText, negative, negativeText;
    std::string okText;
    Vec2 loadingSize, loadingSmallSize;
    // Ring sizes of the large and the small loading panel; the filled fraction, 0 to 1, is common
    // to both.
    float ring = 0, smallRing = 0, ringFill = 0;
};

RectLook ReadRect(const AssetFile& f, const nlohmann::json& obj, const std::string& path,
                  const char* field) {
    const auto& r = f.Object(obj, path, field);
    // The path only names the place in an error: "hud.plate" and "rect" give "hud.plate.rect".
    const std::string p = path + "." + field;
    RectLook out;
    out.anchorMin = f.Vec2Of(r, p, "anchorMin");
    out.anchorMax = f.Vec2Of(r, p, "anchorMax");
    out.pivot = f.Vec2Of(r, p, "pivot");
    out.position = f.Vec2Of(r, p, "position");
    out.size = f.Vec2Of(r, p, "size");
    // Anchors and pivot are fractions of a box, so all six numbers must lie in [0, 1], both ends
    // included. Position and size are left unchecked, so a size of 0 or below is accepted here,
    // unlike in PositiveSize.
    for (const Vec2* v : {&out.anchorMin, &out.anchorMax, &out.pivot})
        if (v->x < 0 || v->x > 1 || v->y < 0 || v->y > 1)
            f.Fail(p, "anchorMin/anchorMax/pivot", "must lie in [0, 1]");
    return out;
}

Vec2 PositiveSize(const AssetFile& f, const nlohmann::json& obj, const std::string& path,
                  const char* field) {
    Vec2 v = f.Vec2Of(obj, path, field);
    // Written as a negated "both above 0" so that a NaN would be refused as well.
    if (!(v.x > 0 && v.y > 0)) f.Fail(path, field, "both sizes must be greater than 0");
    return v;
}

// Reads a text block and the rect nested in it, passing the longer path down: "hud" and "distance"
// give "hud.distance", and its rect is reported as "hud.distance.rect".
TextLook ReadText(const AssetFile& f, const nlohmann::json& obj, const std::string& path,
                  const char* field) {
    const auto& t = f.Object(obj, path, field);
    const std::string p = path + "." + field;
    TextLook out;
    out.rect = ReadRect(f, t, p, "rect");
    out.fontSize = f.FloatAbove(t, p, "fontSize", 0);
    out.bold = f.Bool(t, p, "bold");
    out.color = f.ColorOf(t, p, "color");
    return out;
}

// Reads every value in one pass. BuildScoring calls it before it creates any object, so a bad
// entry for a seldom seen box shows up at start-up and not when that box is first opened.
UiLook LoadUiLook(const AssetFile& f) {
    const auto& root = f.root();
    UiLook l;
    const auto& hud = f.Object(root, "", "hud");
    l.hudSortingOrder = f.Int(hud, "hud", "sortingOrder");
    const auto& plate = f.Object(hud, "hud", "plate");
    l.plateRect = ReadRect(f, plate, "hud.plate", "rect");
    l.plateColor = f.ColorOf(plate, "hud.plate", "color");
    l.distance = ReadText(f, hud, "hud", "distance");
    l.secondary = ReadText(f, hud, "hud", "secondary");
    const auto& labels = f.Object(hud, "hud", "labels");
    l.labelsRect = ReadRect(f, labels, "hud.labels", "rect");
    l.labelSpacing = f.FloatAtLeast(labels, "hud.labels", "spacing", 0);
    l.labelPadding = f.FloatAtLeast(labels, "hud.labels", "padding", 0);
    const auto& label = f.Object(hud, "hud", "label");
    l.labelHeight = f.FloatAbove(label, "hud.label", "height", 0);
    l.labelFontSize = f.FloatAbove(label, "hud.label", "fontSize", 0);
    l.labelBold = f.Bool(label, "hud.label", "bold");

    const auto& boxes = f.Object(root, "", "boxes");
    l.backdrop = f.ColorOf(boxes, "boxes", "backdrop");
    l.panel = f.ColorOf(boxes, "boxes", "panel");
    l.accent = f.ColorOf(boxes, "boxes", "accent");
    // 0 is allowed and means no accent bar: BoxFrame then leaves it out.
    l.accentHeight = f.FloatAtLeast(boxes, "boxes", "accentHeight", 0);
    l.titleColor = f.ColorOf(boxes, "boxes", "titleColor");
    l.textColor = f.ColorOf(boxes, "boxes", "textColor");
    l.titleSize = f.FloatAbove(boxes, "boxes", "titleSize", 0);
    l.messageSize = f.FloatAbove(boxes, "boxes", "messageSize", 0);
    const auto& alert = f.Object(boxes, "boxes", "alert");
    l.alertSize = PositiveSize(f, alert, "boxes.alert", "size");
    l.alertMessageRect = ReadRect(f, alert, "boxes.alert", "messageRect");
    const auto& confirm = f.Object(boxes, "boxes", "confirm");
    l.confirmSize = PositiveSize(f, confirm, "boxes.confirm", "size");
    l.confirmTitleRect = ReadRect(f, confirm, "boxes.confirm", "titleRect");
    l.confirmMessageRect = ReadRect(f, confirm, "boxes.confirm", "messageRect");
    const auto& button = f.Object(boxes, "boxes", "button");
    l.buttonSize = PositiveSize(f, button, "boxes.button", "size");
    l.buttonBottom = f.FloatAtLeast(button, "boxes.button", "bottom", 0);
    l.buttonGap = f.FloatAtLeast(button, "boxes.button", "gap", 0);
    l.buttonFontSize = f.FloatAbove(button, "boxes.button", "fontSize", 0);
    l.positive = f.ColorOf(button, "boxes.button", "positive");
    l.positiveText = f.ColorOf(button, "boxes.button", "positiveText");
    l.negative = f.ColorOf(button, "boxes.button", "negative");
    l.negativeText = f.ColorOf(button, "boxes.button", "negativeText");
    l.okText = f.String(button, "boxes.button", "okText");
    const auto& loading = f.Object(boxes, "boxes", "loading");
    l.loadingSize = PositiveSize(f, loading, "boxes.loading", "size");
    l.loadingSmallSize = PositiveSize(f, loading, "boxes.loading", "smallSize");
    l.ring = f.FloatAbove(loading, "boxes.loading", "ring", 0);
    l.smallRing = f.FloatAbove(loading, "boxes.loading", "smallRing", 0);
    l.ringFill = f.FloatAtLeast(loading, "boxes.loading", "fill", 0);
    // The read above sets only the lower limit, so the upper one is checked here: the value is
    // used as a share of a full circle.
    if (l.ringFill > 1) f.Fail("boxes.loading", "fill", "must be at most 1");
    return l;
}

UIRect* AddRect(SceneObject& obj, const RectLook& r) {
    auto* u = obj.AddComponent<UIRect>();
    u->anchorMin = r.anchorMin;
    u->anchorMax = r.anchorMax;
    u->pivot = r.pivot;
    u->anchoredPosition = r.position;
    u->sizeDelta = r.size;
    return u;
}

// Pins the box to the middle of its parent; position is the offset between the two centres.
UIRect* AddCentred(SceneObject& obj, Vec2 size, Vec2 position = {}) {
    return AddRect(obj, RectLook{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size});
}

// Leaves the string unset. Of the callers only MakeButton fills it at once; the other texts wait
// for their controllers.
Text* AddText(SceneObject& obj, float size, bool bold, Color color) {
    auto* t = obj.AddComponent<Text>();
    t->fontSize = size;
    t->bold = bold;
    t->color = color;
    return t;
}

// raycastTarget decides whether the image catches touches. Backdrops, panels and button fills pass
// true; decoration such as the accent bar, the ring and the HUD plate passes false, so it does not
// take touches meant for what lies under it.
Image* AddImage(SceneObject& obj, Color color, bool raycastTarget) {
    auto* i = obj.AddComponent<Image>();
    i->color = color;
    i->raycastTarget = raycastTarget;
    return i;
}

// The full-screen backdrop that takes every touch, and the panel that grows and shrinks.
SceneObject& BoxFrame(SceneObject& root, const UiLook& l, Vec2 panelSize, bool accent) {
    // The backdrop sits on the root and the panel on a child, so the controller can scale the
    // holder while the backdrop goes on covering the whole screen.
    root.AddComponent<UIRect>()->Stretch();
    AddImage(root, l.backdrop, true);
    SceneObject& holder = *root.scene().CreateObject("Holder", &root);
    AddCentred(holder, panelSize);
    AddImage(holder, l.panel, true);
    // The bar needs both the caller's wish and a height above 0; the loading panels pass false.
    if (accent && l.accentHeight > 0) {
        SceneObject& bar = *root.scene().CreateObject("Accent", &holder);
        // The anchors span the panel's top edge and the pivot is the bar's own top, so it hangs
        // down by accentHeight. The width of 0 is added to the anchored span, which makes the bar
        // as wide as the panel.
        AddRect(bar, RectLook{{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, l.accentHeight}});
        AddImage(bar, l.accent, false);
    }
    return holder;
}

// Position is measured from the middle of the parent's bottom edge to the middle of the button's
// bottom edge: x shifts it sideways, y lifts it. No click action is attached here; the caller adds
// it. An empty label still creates the text object, so a controller can fill it later.
SceneObject& MakeButton(SceneObject& parent, const char* name, const UiLook& l, Vec2 position,
                        Color fill, Color textColor, const std::string& label) {
    SceneObject& b = *parent.scene().CreateObject(name, &parent);
    AddRect(b, RectLook{{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, position, l.buttonSize});
    auto* img = AddImage(b, fill, true);
    auto* btn = b.AddComponent<Button>();
    btn->targetGraphic = img;
    SceneObject& t = *parent.scene().CreateObject("Text", &b);
    t.AddComponent<UIRect>()->Stretch();
    AddText(t, l.buttonFontSize, true, textColor)->text = label;
    return b;
}

// Frame first, then message, then button: the order in which the children are created matters
// here, because the button carries a text of its own and must come after the message.
void BuildAlertBox(SceneObject& root, const UiLook& l) {
    SceneObject& holder = BoxFrame(root, l, l.alertSize, true);
    auto* box = root.AddComponent<AlertMessageController>();
    box->holder = &holder;
    // The message comes first below the box: it is the first text found.
    SceneObject& msg = *root.scene().CreateObject("Message", &holder);
    AddRect(msg, l.alertMessageRect);
    AddText(msg, l.messageSize, false, l.textColor);
    SceneObject& ok = MakeButton(holder, "OkButton", l, {0, l.buttonBottom}, l.positive,
                                 l.positiveText, l.okText);
    // The click handler holds a Ref and not the bare pointer, so a click that arrives after the
    // controller is gone finds null and does nothing.
    Ref<AlertMessageController> self(box);
    ok.GetComponent<Button>()->onClick.Add([self] {
        if (auto* b = self.Get()) b->CloseAlertBox();
    });
}

// Unlike the alert box, this one hands its controller direct pointers to the title, message and
// both buttons, so the order of the children does not decide which text is which.
void BuildConfirmBox(SceneObject& root, const UiLook& l) {
    SceneObject& holder = BoxFrame(root, l, l.confirmSize, true);
    auto* box = root.AddComponent<ConfirmMessageController>();
    box->holder = &holder;
    SceneObject& title = *root.scene().CreateObject("Title", &holder);
    AddRect(title, l.confirmTitleRect);
    box->confirmTitle = AddText(title, l.titleSize, true, l.titleColor);
    SceneObject& msg = *root.scene().CreateObject("Message", &holder);
    AddRect(msg, l.confirmMessageRect);
    box->confirmMsg = AddText(msg, l.messageSize, false, l.textColor);
    // Half of one button plus the gap. With a width of 200 and a gap of 40, dx is 120: the centres
    // lie at -120 and 120, the inner edges at -20 and 20, which leaves exactly the gap between
    // them.
    const float dx = (l.buttonSize.x + l.buttonGap) * 0.5f;
    // Both labels start empty because the question, and so the words of its answers, differ from
    // use to use. The positive button stands on the right.
    SceneObject& yes = MakeButton(holder, "PositiveButton", l, {dx, l.buttonBottom}, l.positive,
                                  l.positiveText, "");
    SceneObject& no = MakeButton(holder, "NegativeButton", l, {-dx, l.buttonBottom}, l.negative,
                                 l.negativeText, "");
    box->positiveBtn = &yes;
    box->negativeBtn = &no;
    Ref<ConfirmMessageController> self(box);
    // Either answer closes the box. What the answer leads to is not wired here, only the closing.
    auto close = [self] {
        if (auto* b = self.Get()) b->CloseConfirmBox();
    };
    yes.GetComponent<Button>()->onClick.Add(close);
    no.GetComponent<Button>()->onClick.Add(close);
}

// Borrows the alert box's controller for its holder but has neither message nor button. The player
// therefore has nothing to press, and the backdrop holds back touches until code closes the panel.
void BuildLoadingPanel(SceneObject& root, const UiLook& l, Vec2 size, float ring) {
    SceneObject& holder = BoxFrame(root, l, size, false);
    root.AddComponent<AlertMessageController>()->holder = &holder;
    SceneObject& r = *root.scene().CreateObject("Ring", &holder);
    AddCentred(r, {ring, ring});
    auto* img = AddImage(r, l.accent, false);
    img->fillMethod = Image::FillMethod::Radial360;
    // A fill of 0.75, for example, draws three quarters of the circle and leaves a gap.
    img->fillAmount = l.ringFill;
    r.AddComponent<LoadingRing>();
}

}  // namespace

// Runs in a needed order: the look is read first, the templates are registered next, and the score
// keeper comes last because it takes both the label template and the label column.
void BuildScoring(Scene& scene, SceneContext& ctx) {
    const AssetFile file("ui.json");
    const UiLook look = LoadUiLook(file);

    // Created only when there is none yet, so an existing instance is kept and not doubled.
    if (!ShareManager::Instance) scene.CreateObject("ShareManager")->AddComponent<ShareManager>();

    // The floating label: white text, invisible until its first frame of fading in.
    ctx.templates["scoreLabel"] =
        Template{"scoreLabel", [look](SceneObject& root) {
                     // Spans the width of its parent at the top edge with a fixed height; the
                     // layout group of the label column then places it.
                     AddRect(root, RectLook{{0, 1}, {1, 1}, {0.5f, 1}, {}, {0, look.labelHeight}});
                     auto* t = AddText(root, look.labelFontSize, look.labelBold, Color{1, 1, 1, 0});
                     t->outlineColor = {0.03f, 0.05f, 0.12f, 0.85f};
                     // The outline grows with the letters: a font size of 40 gives 2.8.
                     t->outlineWidth = look.labelFontSize * 0.07f;
                     t->align = Text::Align::Left;
                 }};
    // The look is captured by value, here and in the other templates, because they run long after
    // this function's local copy is gone.
    ctx.templates["alertBox"] =
        Template{"alertBox", [look](SceneObject& root) { BuildAlertBox(root, look); }};
    ctx.templates["confirmBox"] =
        Template{"confirmBox", [look](SceneObject& root) { BuildConfirmBox(root, look); }};
    ctx.templates["loadingPanel"] = Template{
        "loadingPanel",
        [look](SceneObject& root) { BuildLoadingPanel(root, look, look.loadingSize, look.ring); }};
    ctx.templates["loadingPanelSmall"] =
        Template{"loadingPanelSmall", [look](SceneObject& root) {
                     BuildLoadingPanel(root, look, look.loadingSmallSize, look.smallRing);
                 }};

    // The head-up display.
    SceneObject& canvasObj = *scene.CreateObject("HUDCanvas");
    canvasObj.AddComponent<Canvas>()->sortingOrder = look.hudSortingOrder;
    SceneObject& hud = *scene.CreateObject("InGameUI", &canvasObj);
    hud.AddComponent<UIRect>()->Stretch();
    SceneObject& plate = *scene.CreateObject("Plate", &hud);
    AddRect(plate, look.plateRect);
    AddImage(plate, look.plateColor, false);
    // Captures by reference, which is fine only because it is called within this function and
    // never stored.
    auto makeText = [&](const char* name, const TextLook& tl) {
        SceneObject& o = *scene.CreateObject(name, &hud);
        AddRect(o, tl.rect);
        // Outlined like the floating labels: the plate behind is faint, so the cave shows
        // through it, and the figures must read over a light sky or wall by themselves.
        Text* t = AddText(o, tl.fontSize, tl.bold, tl.color);
        t->outlineColor = {0.03f, 0.05f, 0.12f, 0.85f};
        t->outlineWidth = tl.fontSize * 0.07f;
        return t;
    };
    Text* distance = makeText("Distance", look.distance);
    Text* secondary = makeText("SecondaryScore", look.secondary);
    SceneObject& labels = *scene.CreateObject("ScoreLabels", &hud);
    AddRect(labels, look.labelsRect);
    // Stacks the floating labels, so neither they nor the score keeper work out positions. One
    // padding value serves all four sides.
    auto* layout = labels.AddComponent<VerticalLayoutGroup>();
    layout->spacing = look.labelSpacing;
    layout->paddingTop = layout->paddingBottom = look.labelPadding;
    layout->paddingLeft = layout->paddingRight = look.labelPadding;
    layout->childControlWidth = true;
    layout->childAlignment = VerticalLayoutGroup::Align::Top;

    auto* ui = hud.AddComponent<InGameUIController>();
    ui->primaryScoreText = distance;
    ui->secondaryScoreText = secondary;

    auto* score = scene.CreateObject("ScoreController")->AddComponent<ScoreController>();
    // Works only after "scoreLabel" is registered above; before that the lookup would give null.
    // The pointer stays good when more templates are added, since a std::map does not move its
    // entries, and the context lives as long as the scene.
    score->labelTemplate = ctx.FindTemplate("scoreLabel");
    // New labels go under this object, where the layout group lines them up.
    score->parent = &labels;
}

}  // namespace vm
