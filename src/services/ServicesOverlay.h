#pragma once
// The desktop's screens of the local services, drawn above the menus: the achievements
// (each with its threshold, locked or unlocked), the two leaderboards with the player's
// best values, the rewarded-video stand-in with its countdown and close button, and the
// short note after a share, and the sign-in question. The lists close with their button
// or the back key; the back key declines the sign-in.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UI.h"

namespace vm {

class LocalServices;

class ServicesOverlay : public Component {
  public:
    static inline Ref<ServicesOverlay> Instance;

    struct Entry {
        std::string id;
        std::string title;
        std::string detail;
    };
    // Editor-set.
    std::vector<Entry> achievements;  // in the order shown
    std::vector<Entry> leaderboards;
    Ref<SceneObject> achievementsPanel, leaderboardsPanel, videoPanel, notePanel, signInPanel;
    Ref<Text> signInMessage;
    std::vector<Ref<Text>> achievementStates;  // one per achievement
    std::vector<Ref<Text>> leaderboardValues;  // one per leaderboard
    Ref<Text> countdown, noteText;
    Color lockedColor, unlockedColor;
    float noteSeconds = 2.f;
    LocalServices* services = nullptr;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void OpenAchievements();
    void OpenLeaderboards();
    // Closes the achievements or leaderboards list; true when one was open.
    bool CloseLists();
    void ShowNote(const std::string& text);
    void CloseVideo();
    // The sign-in question; `answer` gets the player's choice.
    void AskSignIn(const std::string& player, std::function<void(bool)> answer);
    void AnswerSignIn(bool signIn);
    // The back key, before the game sees it: true when these screens took it.
    bool BackKey();

    bool listOpen() const;
    bool videoShown() const;
    bool noteShown() const;
    bool signInShown() const;

  private:
    float noteLeft_ = 0;
    int shownSeconds_ = -1;
    std::function<void(bool)> signInAnswer_;
};

}  // namespace vm
