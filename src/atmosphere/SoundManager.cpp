/*
 * Turns game events and the two stored switches into decibel levels on two mixers and into play
 * and stop calls on audio sources. Awake loads the stored states into the toggles before binding
 * to them, and Start then applies those states to the mixers and starts the rain and both pieces.
 * Music changes run as coroutines that move one named mixer parameter a step each frame. Sources,
 * toggles and mixers may be unset, so they are checked before use.
 */
#include "atmosphere/SoundManager.h"

#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/UI.h"

namespace vm {

namespace {
float Lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.f, 1.f);
}
}  // namespace

void SoundManager::Awake() {
    // A second manager destroys its own object and returns before it binds or registers anything.
    // Its clickToken_ stays 0, so its OnDestroy removes nothing.
    if (Instance && Instance.Get() != this) {
        Destroy(&gameObject());
        return;
    }
    Instance = this;
    musicOn_ = Prefs::GetInt("music", 1) == 1;
    sfxOn_ = Prefs::GetInt("sfx", 1) == 1;
    // ResumeAudio reads the states back from the toggles, so they must hold the stored values
    // before Start runs.
    if (auto* t = musicToggle.Get()) t->SetIsOnWithoutNotify(musicOn_);
    if (auto* t = sfxToggle.Get()) t->SetIsOnWithoutNotify(sfxOn_);
    BindToggles();
    Ref<SoundManager> self = this;
    clickToken_ = Selectable::anyClick.Add([self] {
        if (auto* s = self.Get()) s->Click();
    });
    MainMenuMusic();
}

void SoundManager::OnDestroy() {
    if (clickToken_) Selectable::anyClick.Remove(clickToken_);
    clickToken_ = 0;
}

void SoundManager::BindToggles() {
    // The switches drive the stored state; binding twice would only repeat the same write.
    Ref<SoundManager> self = this;
    if (auto* t = musicToggle.Get(); t && boundMusic_ != t) {
        boundMusic_ = t;
        t->onValueChanged.Add([self](bool) {
            if (auto* s = self.Get()) s->SetMusicValue();
        });
    }
    if (auto* t = sfxToggle.Get(); t && boundSfx_ != t) {
        boundSfx_ = t;
        t->onValueChanged.Add([self](bool) {
            if (auto* s = self.Get()) s->SetSfxValue();
        });
    }
}

void SoundManager::Start() {
    ResumeAudio();
    // Both pieces play at once; "InGame" and "MainMenu" decide which is heard.
    if (auto* s = rainSound.Get()) s->Play();
    if (auto* s = mainMenuSound.Get()) s->Play();
    if (auto* s = inGameMusic.Get()) s->Play();
}

void SoundManager::SetMusicValue() {
    if (auto* t = musicToggle.Get()) musicOn_ = t->isOn;
    Prefs::SetInt("music", musicOn_ ? 1 : 0);
    if (musicMixer) musicMixer->SetFloat("MusicVolume", musicOn_ ? 0.f : kOff);
}

void SoundManager::SetSfxValue() {
    if (auto* t = sfxToggle.Get()) sfxOn_ = t->isOn;
    Prefs::SetInt("sfx", sfxOn_ ? 1 : 0);
    if (sfxMixer) sfxMixer->SetFloat("SfxVolume", sfxOn_ ? 0.f : kOff);
}

// Lowers both mixers but leaves musicOn_, sfxOn_ and the preferences alone, so ResumeAudio can
// restore the levels.
void SoundManager::PauseAudio() {
    if (musicMixer) musicMixer->SetFloat("MusicVolume", kOff);
    if (sfxMixer) sfxMixer->SetFloat("SfxVolume", kOff);
}

void SoundManager::ResumeAudio() {
    if (auto* t = musicToggle.Get()) musicOn_ = t->isOn;
    if (auto* t = sfxToggle.Get()) sfxOn_ = t->isOn;
    if (musicMixer) musicMixer->SetFloat("MusicVolume", musicOn_ ? 0.f : kOff);
    if (sfxMixer) sfxMixer->SetFloat("SfxVolume", sfxOn_ ? 0.f : kOff);
}

void SoundManager::MainMenuMusic() {
    if (auto* s = mainMenuSound.Get()) s->Play();
    if (auto* s = inGameMusic.Get()) s->Stop();
    FadeInGame(kOff, 1.f);
    FadeMain(-10.f, 1.f);
}

void SoundManager::InGameMusic() {
    if (auto* s = mainMenuSound.Get()) s->Stop();
    if (auto* s = inGameMusic.Get()) s->Play();
    FadeInGame(5.f, 1.f);
    FadeMain(kOff, 1.f);
}

void SoundManager::FadeInGame(float value, float transitionTime) {
    // Two fades on one parameter would overwrite each other every frame, so the earlier one is
    // stopped first.
    if (inGameFade_) StopRoutine(inGameFade_);
    inGameFade_ = StartRoutine(Fade("InGame", value, transitionTime));
}

void SoundManager::FadeMain(float value, float transitionTime) {
    if (mainFade_) StopRoutine(mainFade_);
    mainFade_ = StartRoutine(Fade("MainMenu", value, transitionTime));
}

// The coroutine holds the name pointer across frames, so the text must outlive the fade; the
// callers here pass literals.
Routine SoundManager::Fade(const char* name, float value, float time) {
    if (!musicMixer) co_return;
    const float curValue = musicMixer->GetFloat(name);
    // The factor is fixed by the frame the fade starts in. Before the first frame (or
    // with time stopped) that frame has no length, and a fade would never move: take one
    // frame at the target rate instead.
    float dt = Time::deltaTime;
    if (!(dt > 0.f)) dt = 1.f / static_cast<float>(std::max(1, Time::targetFrameRate));
    const float factor = time > 0.f ? dt / time : 2.f;  // no time: the value at once
    float t = factor;
    for (;;) {
        musicMixer->SetFloat(name, Lerp(curValue, value, t));
        co_await NextFrame{};
        // This tests the t just written, so the last write has t above 1, which Lerp clamps to the
        // target. With a factor of 0.25 the writes use 0.25, 0.5, 0.75, 1 and 1.25.
        if (!(t <= 1.f)) break;
        t += factor;
    }
}

void SoundManager::SetRainVolume(float value) {
    // Linear in decibels: 0 gives -40, 0.5 gives -20 and 1 gives 0. Lerp clamps values outside 0
    // to 1.
    if (sfxMixer) sfxMixer->SetFloat("RainVolume", Lerp(kOff, 0.f, value));
}

void SoundManager::StartRain() {
    if (auto* s = rainSound.Get()) s->Play();
}

void SoundManager::StopRain() {
    if (auto* s = rainSound.Get()) s->Stop();
}

void SoundManager::OneShot(const Template& t) {
    if (!t) return;
    SceneObject* o = scene().Instantiate(t, transform().position());
    // Ten seconds outlasts the 9-second thunder clip made in SoundClips.cpp.
    scene().Destroy(o, 10.f);
}

void SoundManager::Thunder() {
    OneShot(thunderSound);
}

void SoundManager::Blast() {
    OneShot(blastSound);
}

void SoundManager::SetRocketEnginePitch(float value) {
    if (auto* s = rocketEngine.Get()) s->pitch = 1.f + 0.5f * value;
}

void SoundManager::Click() {
    if (auto* s = uiClick.Get()) s->Play();
}

}  // namespace vm
