// The sound controller: its two mixers and their routing, one object per looping or
// repeating sound, and the thunder and blast templates (one-shot objects).
#include "Builders.h"
#include "atmosphere/SoundClips.h"
#include "atmosphere/SoundManager.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Synth.h"
#include "platform/core/SceneObject.h"

namespace vm {

namespace {
AudioSource* AddSource(Scene& scene, SceneObject* parent, const char* name,
                       std::shared_ptr<AudioClip> clip, const AudioMixerGroup& out, bool loop) {
    auto* s = scene.CreateObject(name, parent)->AddComponent<AudioSource>();
    s->clip = std::move(clip);
    s->output = out;
    s->loop = loop;
    return s;
}

// `spread` varies each copy's pitch and loudness a little (0: every copy the same), from a
// source of its own so the game's random sequence stays as it is.
Template OneShotTemplate(const char* name, std::shared_ptr<AudioClip> clip, AudioMixerGroup out,
                         float spread) {
    auto rng = std::make_shared<synth::Rng>(0x5eed);
    return Template{name, [clip, out, spread, rng](SceneObject& o) {
                        auto* s = o.AddComponent<AudioSource>();
                        s->clip = clip;
                        s->output = out;
                        s->playOnAwake = true;
                        s->pitch = 1.f + spread * rng->Bipolar();
                        s->volume = 1.f - spread * 1.5f * rng->Uniform();
                    }};
}
}  // namespace

void BuildSound(Scene& scene, SceneContext&) {
    const SoundClips& clips = GameSoundClips();

    // Music: "MusicVolume" over everything, "InGame" and "MainMenu" per piece. The
    // pieces start silent; the start-up fades bring the menu theme in.
    auto music = AudioMixer::Create("Music");
    music->AddParameter("MusicVolume", 0.f);
    music->AddParameter("InGame", -40.f);
    music->AddParameter("MainMenu", -40.f);
    music->AddGroup("Master", "", "MusicVolume");
    const AudioMixerGroup inGame = music->AddGroup("InGame", "Master", "InGame");
    const AudioMixerGroup mainMenu = music->AddGroup("MainMenu", "Master", "MainMenu");

    // Effects: "SfxVolume" over everything, "RainVolume" for the rain.
    auto sfx = AudioMixer::Create("Effects");
    sfx->AddParameter("SfxVolume", 0.f);
    sfx->AddParameter("RainVolume", -40.f);
    const AudioMixerGroup effects = sfx->AddGroup("Master", "", "SfxVolume");
    const AudioMixerGroup rain = sfx->AddGroup("Rain", "Master", "RainVolume");

    SceneObject* o = scene.CreateObject("SoundManager");
    o->SetActive(false);  // fields first: the controller wakes with them set
    auto* sm = o->AddComponent<SoundManager>();
    sm->musicMixer = music;
    sm->sfxMixer = sfx;
    sm->mainMenuSound = AddSource(scene, o, "MainMenuSound", clips.mainMenu, mainMenu, true);
    sm->inGameMusic = AddSource(scene, o, "InGameMusic", clips.inGame, inGame, true);
    sm->rainSound = AddSource(scene, o, "RainSound", clips.rain, rain, true);
    sm->rocketEngine = AddSource(scene, o, "RocketEngine", clips.engine, effects, true);
    sm->rocketDestroyed = AddSource(scene, o, "RocketDestroyed", clips.destroyed, effects, false);
    sm->uiClick = AddSource(scene, o, "UIClick", clips.click, effects, false);
    // Thunder comes from near and far: each clap a little deeper or higher, louder or softer.
    sm->thunderSound = OneShotTemplate("ThunderSound", clips.thunder, effects, 0.15f);
    sm->blastSound = OneShotTemplate("BlastSound", clips.blast, effects, 0.06f);
    o->SetActive(true);
}

}  // namespace vm
