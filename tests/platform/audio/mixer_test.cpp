// The software mixer, from rendered samples: levels through mixer groups, pitch by
// resampling, loops, stops, clips made chunk by chunk, and the snapshot hand-over.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Synth.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "support/AudioAnalysis.h"
#include "support/TempDir.h"

namespace vm {
namespace {

using test::Channel;
using test::Rms;

constexpr double kRate = 48000;

std::shared_ptr<AudioClip> Sine(float hz, float seconds, float amp = 0.5f) {
    const size_t n = static_cast<size_t>(seconds * kRate);
    std::vector<float> d(n);
    for (size_t i = 0; i < n; ++i) d[i] = amp * std::sin(2 * M_PI * hz * i / kRate);
    return std::make_shared<AudioClip>("sine", 1, std::move(d), true);
}

class Mixer : public ::testing::Test {
  protected:
    void SetUp() override {
        scene_ = std::make_unique<Scene>();
        audio_ = scene_->EmplaceSystem<AudioSystem>();
        audio_->StartCapture();
        mixer_ = AudioMixer::Create("Test");
        mixer_->AddParameter("Master", 0.f);
        mixer_->AddParameter("Part", 0.f);
        mixer_->AddGroup("Master", "", "Master");
        part_ = mixer_->AddGroup("Part", "Master", "Part");
    }
    AudioSource* Source(std::shared_ptr<AudioClip> clip, bool loop = true) {
        auto* s = scene_->CreateObject("Source")->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        s->loop = loop;
        s->output = part_;
        return s;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene_->Frame(1.f / 60.f);
    }
    // The capture's last `seconds`, averaged to one channel.
    std::vector<float> Last(float seconds) {
        const auto& c = audio_->captured();
        const size_t frames = c.size() / 2, want = static_cast<size_t>(seconds * kRate);
        return Channel(c, -1, frames - std::min(frames, want));
    }
    test::TempDir dir_;
    std::unique_ptr<Scene> scene_;
    AudioSystem* audio_ = nullptr;
    std::shared_ptr<AudioMixer> mixer_;
    AudioMixerGroup part_;
};

TEST_F(Mixer, EachFrameMixesItsOwnDuration) {
    Frames(60);
    EXPECT_EQ(audio_->captured().size(), size_t(48000 * 2));
}

// The level of a rendered buffer follows the decibels of every group on the way out:
// -20 dB is a tenth of the amplitude, -40 dB a hundredth.
TEST_F(Mixer, RmsFollowsTheDecibelsOfEveryGroupAbove) {
    AudioSource* s = Source(Sine(440, 1.f));
    s->Play();
    Frames(30);
    const double full = Rms(Last(0.25f));
    ASSERT_NEAR(full, 0.5 / std::sqrt(2.0), 0.01);
    struct Case {
        float master, part;
        double ratio;
    } cases[] = {{0, -6, 0.501},   {0, -20, 0.1},  {-20, 0, 0.1}, {0, -40, 0.01},
                 {-20, -20, 0.01}, {-40, 0, 0.01}, {5, 0, 1.778}, {0, -80, 0.0001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.master << " dB over " << c.part << " dB");
        mixer_->SetFloat("Master", c.master);
        mixer_->SetFloat("Part", c.part);
        Frames(20);  // past the ramp
        EXPECT_NEAR(Rms(Last(0.25f)) / full, c.ratio, c.ratio * 0.03);
    }
}

TEST_F(Mixer, ParametersAreNamedAndBounded) {
    float v = 0;
    EXPECT_FALSE(mixer_->SetFloat("Nope", -3.f));
    EXPECT_FALSE(mixer_->GetFloat("Nope", v));
    EXPECT_TRUE(mixer_->SetFloat("Part", -300.f));
    EXPECT_FLOAT_EQ(mixer_->GetFloat("Part"), AudioMixer::kMinDb);
    EXPECT_TRUE(mixer_->SetFloat("Part", 90.f));
    EXPECT_FLOAT_EQ(mixer_->GetFloat("Part"), AudioMixer::kMaxDb);
    EXPECT_FALSE(mixer_->SetFloat("Part", std::nanf("")));
    EXPECT_FLOAT_EQ(mixer_->GetFloat("Part"), AudioMixer::kMaxDb);
}

// Pitch resamples: a 400 Hz tone at pitch 1.5 sounds at 600 Hz, and a one-shot at pitch 2
// ends in half its length.
TEST_F(Mixer, PitchResamples) {
    AudioSource* s = Source(Sine(400, 1.f));
    for (float pitch : {1.f, 1.5f, 0.5f}) {
        SCOPED_TRACE(pitch);
        s->pitch = pitch;
        s->Play();
        Frames(20);
        EXPECT_NEAR(test::Fundamental(Last(0.1f), kRate, 100, 1000), 400 * pitch,
                    400 * pitch * 0.01);
    }
    AudioSource* once = Source(Sine(400, 1.f), false);
    s->Stop();
    once->pitch = 2.f;
    once->Play();
    Frames(25);  // 0.42 s: still sounding
    EXPECT_TRUE(once->isPlaying());
    EXPECT_GT(Rms(Last(0.05f)), 0.1);
    Frames(10);  // 0.58 s: over
    EXPECT_FALSE(once->isPlaying());
    EXPECT_LT(Rms(Last(0.05f)), 1e-4);
}

// A looping clip whose length holds a whole number of periods plays across its loop point
// without a step; a stop ramps out instead of cutting.
TEST_F(Mixer, LoopsAndStopsHaveNoStep) {
    AudioSource* s = Source(Sine(300, 0.1f));  // 30 periods exactly
    s->Play();
    Frames(40);
    const auto& c = audio_->captured();
    const float ordinary = 0.5f * 2 * float(M_PI) * 300 / 48000;  // the sine's own steepest step
    auto mono = Channel(c, 0);
    std::vector<float> steady(mono.begin() + 2000, mono.end());
    EXPECT_LE(test::MaxStep(steady), ordinary * 1.01f);
    const size_t before = c.size() / 2;
    s->Stop();
    Frames(5);
    auto tail = Channel(audio_->captured(), 0, before);
    EXPECT_LE(test::MaxStep(tail), ordinary * 1.01f);
    EXPECT_LT(test::Peak(std::vector<float>(tail.end() - 2000, tail.end())), 1e-6f);
}

// A clip made while it plays: the mixer plays what is ready and waits at the edge instead
// of skipping, so the result is the whole clip in order, only later.
TEST_F(Mixer, APartlyMadeClipIsPlayedInOrder) {
    std::vector<float> ramp(48000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.5f * float(i) / ramp.size();
    auto data = std::make_shared<std::vector<float>>(ramp);
    auto pos = std::make_shared<size_t>(0);
    auto clip = std::make_shared<AudioClip>("ramp", 1, ramp.size(), false, [data, pos] {
        return [data, pos](float* out, size_t n) {
            std::copy_n(data->data() + *pos, n, out);
            *pos += n;
        };
    });
    clip->BakeSome(4000);
    AudioEngine engine;
    VoiceParams* v = engine.BackSnapshot();
    v[0] = {clip.get(), 1, true, false, 1.f, 1.f};
    engine.Publish(1);
    std::vector<float> out(2 * 8000), got;
    for (int k = 0; k < 12; ++k) {
        engine.Mix(out.data(), 8000);
        for (size_t i = 0; i < 8000; ++i) got.push_back(out[2 * i]);
        clip->BakeSome(6000);
    }
    // While it waits the voice is silent; what it does play is the clip, in order, whole.
    std::vector<float> played;
    size_t waited = 0;
    const size_t lastSound =
        got.size() - 1 -
        size_t(std::find_if(got.rbegin(), got.rend(), [](float x) { return x != 0.f; }) -
               got.rbegin());
    for (size_t i = 1; i <= lastSound; ++i) {
        if (got[i] == 0.f)
            ++waited;
        else
            played.push_back(got[i]);
    }
    EXPECT_GT(waited, 1000u);
    EXPECT_NEAR(double(played.size()), 48000.0, 2.0);
    for (size_t i = 300; i < played.size(); ++i) {
        ASSERT_GT(played[i], played[i - 1]) << i;
        ASSERT_LE(played[i] - played[i - 1], 0.75f / 48000) << i;
    }
    EXPECT_NEAR(played.back(), 0.5f, 1e-3f);
}

// Making a clip in small chunks gives the same samples as making it at once: the
// background worker and a headless capture hear the same sound.
TEST(AudioClipMaking, ChunksGiveTheSameSamples) {
    auto make = [](float compactRange) {
        return std::make_shared<AudioClip>(
            "loop", 2, 30000, true,
            [] {
                auto f = std::make_shared<synth::Svf>();
                f->Set(800, 2);
                return synth::LoopGenerator(
                    [f](float* out, int64_t start, size_t n) {
                        for (size_t i = 0; i < n; ++i) {
                            const uint64_t k =
                                uint64_t(((start + int64_t(i)) % 30000 + 30000) % 30000);
                            out[2 * i] = out[2 * i + 1] = f->Process(synth::HashNoise(k));
                        }
                    },
                    5000);
            },
            compactRange);
    };
    auto a = make(0), b = make(0), packed = make(1.f);
    a->BakeAll();
    while (b->BakeSome(777)) {
    }
    while (packed->BakeSome(1234)) {
    }
    ASSERT_TRUE(b->ready());
    for (size_t i = 0; i < 2 * 30001; ++i) ASSERT_EQ(a->data()[i], b->data()[i]) << i;
    // 16-bit samples are the same sound within half a step.
    ASSERT_TRUE(packed->compact());
    for (size_t i = 0; i < 30000; ++i)
        ASSERT_NEAR(packed->Sample(i, 1), a->Sample(i, 1), 0.51f / 32767) << i;
    // The pre-roll makes the loop seamless: the guard frame (the first) follows the last
    // as closely as neighbours follow each other.
    std::vector<float> l;
    for (size_t i = 0; i < 30000; ++i) l.push_back(a->data()[2 * i]);
    EXPECT_LE(std::fabs(l.front() - l.back()), test::MaxStep(l));
}

// A 16-bit clip plays at the level and pitch of the same clip kept as floats.
TEST_F(Mixer, CompactClipsPlayLikeFloatOnes) {
    auto packed = std::make_shared<AudioClip>(
        "packed sine", 1, 48000, true,
        [] {
            auto k = std::make_shared<size_t>(0);
            return [k](float* out, size_t n) {
                for (size_t i = 0; i < n; ++i, ++*k)
                    out[i] = 0.5f * std::sin(2 * M_PI * 440 * double(*k) / 48000);
            };
        },
        0.6f);
    packed->BakeAll();
    AudioSource* s = Source(packed);
    s->pitch = 1.5f;
    s->Play();
    Frames(30);
    const auto last = Last(0.25f);
    EXPECT_NEAR(Rms(last), 0.5 / std::sqrt(2.0), 0.005);
    EXPECT_NEAR(test::Fundamental(last, kRate, 400, 1000), 660, 660 * 0.01);
}

// The hand-over never blocks either side: before anything is published the mixer renders
// silence; publishing twice before a mix keeps only the newest state.
TEST(AudioEngineSnapshot, NewestPublishedStateWins) {
    AudioEngine engine;
    std::vector<float> out(2 * 512, 1.f);
    engine.Mix(out.data(), 512);
    for (float x : out) ASSERT_EQ(x, 0.f);
    auto clip = Sine(1000, 0.5f);
    engine.BackSnapshot()[0] = {clip.get(), 1, true, true, 1.f, 1.f};
    engine.Publish(1);
    engine.BackSnapshot()[0] = {clip.get(), 1, true, true, 0.f, 1.f};
    engine.Publish(1);
    engine.Mix(out.data(), 512);
    EXPECT_EQ(test::Peak(out), 0.f);
}

// --audio-out writes what the mixer made, headless too: a WAV of 48 kHz stereo 16-bit
// whose length is the run's real duration.
TEST(AudioOut, HeadlessRunWritesTheMix) {
    test::TempDir dir;
    const std::string wav = dir.File("out.wav");
    const std::string cmd = std::string(VELMORA_BINARY_DIR) +
                            "/src/velmora --headless --frames 90 " + "--seed 2 --data-dir " +
                            dir.File("data") + " --audio-out " + wav + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(wav, std::ios::binary);
    ASSERT_TRUE(f);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), {});
    ASSERT_GE(b.size(), 44u);
    auto u32 = [&](size_t at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
    };
    auto u16 = [&](size_t at) { return b[at] | b[at + 1] << 8; };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 2);  // stereo
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(u32(40), 90u * 800 * 2 * 2);
    EXPECT_EQ(b.size(), 44u + 90 * 800 * 4);
    // The run is not silent: the music is in it.
    double s = 0;
    for (size_t i = 44; i + 1 < b.size(); i += 2) {
        const double x = int16_t(u16(i)) / 32768.0;
        s += x * x;
    }
    EXPECT_GT(std::sqrt(s / ((b.size() - 44) / 2)), 0.01);
}

// A file that cannot be made is said at once, and the run goes on.
TEST(AudioOut, AnUnwritableFileIsReported) {
    test::TempDir dir;
    const std::string out = dir.File("out.txt");
    const std::string cmd = std::string(VELMORA_BINARY_DIR) +
                            "/src/velmora --headless --frames 30 --seed 2 --data-dir " +
                            dir.File("data") + " --audio-out " + dir.File("no/such/dir/x.wav") +
                            " > " + out + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(out);
    const std::string text((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(text.find("--audio-out " + dir.File("no/such/dir/x.wav") + ": cannot be written"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// The device path: SDL's file-writing driver runs the callback on its own thread at the
// device's pace, the way a sound card would. What the callback mixed reaches the capture,
// and clips not yet made are made by the background worker.
TEST(AudioDevice, TheCallbackThreadMixesThePublishedSources) {
    test::TempDir dir;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir.File("device.raw").c_str(), 1);
    {
        Scene scene;
        auto* audio = scene.EmplaceSystem<AudioSystem>();
        ASSERT_TRUE(audio->OpenDevice());
        audio->StartCapture();
        const size_t n = 48000;
        auto clip = std::make_shared<AudioClip>("made later", 1, n, true, [] {
            auto k = std::make_shared<size_t>(0);
            return [k](float* out, size_t frames) {
                for (size_t i = 0; i < frames; ++i, ++*k)
                    out[i] = 0.4f * std::sin(2 * M_PI * 500 * double(*k) / 48000);
            };
        });
        AudioClip::Register(clip);
        auto* s = scene.CreateObject("Source")->AddComponent<AudioSource>();
        s->clip = clip;
        s->loop = true;
        s->Play();
        // Frames until a quarter second of the tone has come back from the callback.
        bool heard = false;
        for (int i = 0; i < 3000 && !heard; ++i) {
            scene.Frame(1.f / 60.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto& c = audio->captured();
            heard = c.size() / 2 >= 12000 && Rms(Channel(c, 0, c.size() / 2 - 12000)) > 0.25;
        }
        ASSERT_TRUE(heard);
        EXPECT_TRUE(clip->ready());
        const auto& c = audio->captured();
        EXPECT_NEAR(test::Fundamental(Channel(c, 0, c.size() / 2 - 4800), kRate, 100, 1000), 500,
                    5);
    }
    SDL_Quit();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
}

// A device opened on a thread of its own is taken into use at the end of a frame; a source
// that started before it opened is heard from then on. A system that goes away while the
// device is still opening waits for it and closes it.
TEST(AudioDevice, ADeviceOpenedInTheBackgroundIsTakenAtAFramesEnd) {
    test::TempDir dir;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir.File("device.raw").c_str(), 1);
    {
        Scene scene;
        auto* audio = scene.EmplaceSystem<AudioSystem>();
        audio->OpenDeviceInBackground();
        auto clip = AudioClip::Register(std::make_shared<AudioClip>("early", 1, 24000, true, [] {
            auto k = std::make_shared<size_t>(0);
            return [k](float* out, size_t frames) {
                for (size_t i = 0; i < frames; ++i, ++*k)
                    out[i] = 0.4f * std::sin(2 * M_PI * 400 * double(*k) / 48000);
            };
        }));
        auto* s = scene.CreateObject("Source")->AddComponent<AudioSource>();
        s->clip = clip;
        s->loop = true;
        s->Play();
        for (int i = 0; i < 3000 && !audio->hasDevice(); ++i) {
            scene.Frame(1.f / 60.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(audio->hasDevice());
        EXPECT_TRUE(audio->OpenDevice());  // already open: nothing more to wait for
        audio->StartCapture();
        bool heard = false;
        for (int i = 0; i < 3000 && !heard; ++i) {
            scene.Frame(1.f / 60.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto& c = audio->captured();
            heard = c.size() / 2 >= 4800 && Rms(Channel(c, 0, c.size() / 2 - 4800)) > 0.25;
        }
        EXPECT_TRUE(heard);
    }
    {
        Scene scene;
        scene.EmplaceSystem<AudioSystem>()->OpenDeviceInBackground();
    }
    SDL_Quit();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
}

// Long music that plays unheard (its mixer turned down) is made only once it is heard;
// clips made ahead are made meanwhile.
TEST(AudioDevice, AClipMadeWhenHeardWaitsUntilItIsHeard) {
    test::TempDir dir;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir.File("device.raw").c_str(), 1);
    {
        Scene scene;
        auto* audio = scene.EmplaceSystem<AudioSystem>();
        ASSERT_TRUE(audio->OpenDevice());
        auto mixer = AudioMixer::Create("Heard");
        mixer->AddParameter("Master", 0.f);
        mixer->AddParameter("Music", -40.f);
        mixer->AddGroup("Master", "", "Master");
        const AudioMixerGroup music = mixer->AddGroup("Music", "Master", "Music");
        auto tone = [](const char* name) {
            return std::make_shared<AudioClip>(name, 1, 24000, true, [] {
                auto k = std::make_shared<size_t>(0);
                return [k](float* out, size_t frames) {
                    for (size_t i = 0; i < frames; ++i, ++*k)
                        out[i] = 0.4f * std::sin(2 * M_PI * 300 * double(*k) / 48000);
                };
            });
        };
        auto later = tone("made when heard");
        later->SetMadeWhenHeard();
        AudioClip::Register(later);
        auto ahead = AudioClip::Register(tone("made ahead"));
        auto* s = scene.CreateObject("Source")->AddComponent<AudioSource>();
        s->clip = later;
        s->loop = true;
        s->output = music;
        s->Play();
        auto run = [&](const std::function<bool()>& until, int frames = 3000) {
            for (int i = 0; i < frames && !until(); ++i) {
                scene.Frame(1.f / 60.f);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        };
        run([&] { return ahead->ready(); });
        ASSERT_TRUE(ahead->ready());
        run([] { return false; }, 60);  // a while longer, with nothing to make but it
        EXPECT_EQ(later->readyFrames(), 0u);
        EXPECT_FALSE(later->heard());
        mixer->SetFloat("Music", 0.f);
        run([&] { return later->ready(); });
        EXPECT_TRUE(later->heard());
        EXPECT_TRUE(later->ready());
    }
    SDL_Quit();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
}

}  // namespace
}  // namespace vm
