#pragma once
// The game's sounds, all made in code: two pieces of music, the rain loop, the engine
// loop, thunder, the blast, the rocket's destruction and the click of a button. The clips
// are declared at once (their length is known) and made when first needed.
#include <memory>

#include "platform/audio/AudioClip.h"

namespace vm {

struct SoundClips {
    std::shared_ptr<AudioClip> mainMenu, inGame, rain, engine, thunder, blast, destroyed, click;
};

// The same clips for the whole program.
const SoundClips& GameSoundClips();

// The music, for the clip table above (SoundMusic.cpp).
std::shared_ptr<AudioClip> MakeMainMenuTheme();
std::shared_ptr<AudioClip> MakeInGameTrack();

// The engine loop's fundamental at pitch 1, in hertz.
constexpr float kEngineFundamental = 60.f;

}  // namespace vm
