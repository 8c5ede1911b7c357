// The mixer's cost: 10 ms of output (480 frames, the work of about one device callback)
// with 16 live sources of the game's clips, some resampled, some mono, some stereo; as a
// share of real time, and the heap allocations made while mixing (must be 0). Also the
// main thread's once-a-frame hand-over of 16 sources.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "alloc_counter.h"
#include "atmosphere/SoundClips.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

using namespace vm;

namespace {

constexpr size_t kFrames10ms = 480;
constexpr int kSources = 16;

std::vector<std::shared_ptr<AudioClip>> BakedClips() {
    const SoundClips& c = GameSoundClips();
    std::vector<std::shared_ptr<AudioClip>> v = {c.mainMenu, c.inGame, c.rain,      c.engine,
                                                 c.thunder,  c.blast,  c.destroyed, c.click};
    for (auto& clip : v) clip->BakeAll();
    return v;
}

void BM_Mix10msWith16Sources(benchmark::State& state) {
    auto clips = BakedClips();
    AudioEngine engine;
    VoiceParams* v = engine.BackSnapshot();
    for (int i = 0; i < kSources; ++i) {
        // Every voice loops, so all 16 stay live for the whole measurement.
        v[i] = {clips[i % clips.size()].get(),           uint32_t(i + 1), true, true, 0.05f,
                i % 3 == 0 ? 1.f : 1.f + 0.37f * (i % 5)};
    }
    engine.Publish(kSources);
    std::vector<float> out(kFrames10ms * 2);
    engine.Mix(out.data(), kFrames10ms);
    const long allocsBefore = bench::Allocations();
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.Mix(out.data(), kFrames10ms);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(out.data());
    }
    const long allocs = bench::Allocations() - allocsBefore;
    state.counters["share_of_realtime_pct"] =
        100.0 * seconds / (static_cast<double>(state.iterations()) * 0.010);
    state.counters["allocations_in_mix"] = static_cast<double>(allocs);
    if (allocs != 0) state.SkipWithError("the mixer allocated");
}
BENCHMARK(BM_Mix10msWith16Sources)->Unit(benchmark::kMicrosecond);

// One frame's hand-over (gathering 16 sources into the snapshot) on the main thread.
void BM_PublishSnapshot16Sources(benchmark::State& state) {
    auto clips = BakedClips();
    Scene scene;
    auto* audio = scene.EmplaceSystem<AudioSystem>();
    auto mixer = AudioMixer::Create("m");
    mixer->AddParameter("Level", -6.f);
    const AudioMixerGroup g = mixer->AddGroup("Master", "", "Level");
    for (int i = 0; i < kSources; ++i) {
        auto* s = scene.CreateObject("s")->AddComponent<AudioSource>();
        s->clip = clips[i % clips.size()];
        s->loop = true;
        s->output = g;
        s->Play();
    }
    scene.Frame(1.f / 60.f);
    const long allocsBefore = bench::Allocations();
    for (auto _ : state) audio->Publish();
    state.counters["allocations"] = static_cast<double>(bench::Allocations() - allocsBefore);
}
BENCHMARK(BM_PublishSnapshot16Sources)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
