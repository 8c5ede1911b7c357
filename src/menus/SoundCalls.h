#pragma once
// The screen flow's calls to the sound controller. Each forwards to the SoundManager
// operation of the same name when the controller offers it, so the menus keep working
// with a sound controller that has only part of them.
#include "atmosphere/SoundManager.h"

namespace vm::sound {

template <typename S = SoundManager>
void PauseAudio() {
    if constexpr (requires(S& s) { s.PauseAudio(); })
        if (auto* s = S::Instance.Get()) s->PauseAudio();
}

template <typename S = SoundManager>
void ResumeAudio() {
    if constexpr (requires(S& s) { s.ResumeAudio(); })
        if (auto* s = S::Instance.Get()) s->ResumeAudio();
}

template <typename S = SoundManager>
void MainMenuMusic() {
    if constexpr (requires(S& s) { s.MainMenuMusic(); })
        if (auto* s = S::Instance.Get()) s->MainMenuMusic();
}

template <typename S = SoundManager>
void InGameMusic() {
    if constexpr (requires(S& s) { s.InGameMusic(); })
        if (auto* s = S::Instance.Get()) s->InGameMusic();
}

template <typename S = SoundManager>
void FadeInGame(float value, float transitionTime) {
    if constexpr (requires(S& s) { s.FadeInGame(value, transitionTime); })
        if (auto* s = S::Instance.Get()) s->FadeInGame(value, transitionTime);
}

}  // namespace vm::sound
