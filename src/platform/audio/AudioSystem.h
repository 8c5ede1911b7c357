#pragma once
// Plugs the mixer into the frame. At the end of every frame it gathers the live sources'
// state (clip, play serial, loop, gain through their mixer groups, pitch) into the
// mixer's snapshot. With a sound device the device's callback mixes on its own thread and
// a worker makes the clips in the background. Without one (headless, tests) nothing is
// mixed unless a capture runs; then each frame mixes its own real duration on the main
// thread, after making the clips it plays, so a capture is the same on every run.
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../core/Scene.h"
#include "AudioEngine.h"

struct SDL_Thread;

namespace vm {

class AudioSource;

class AudioSystem : public SceneSystem {
  public:
    AudioSystem();
    ~AudioSystem() override;
    static AudioSystem* Current();
    // Called when a source goes away.
    static void ReleaseSlot(int slot);

    // Opens the default sound device. When there is none, says so once and stays silent.
    bool OpenDevice();
    // The same on a thread of its own (a sound server can take a while to answer): the
    // device is taken into use at the end of the first frame after it is open; until then
    // the game plays silent. OpenDevice waits for it.
    void OpenDeviceInBackground();
    bool hasDevice() const { return device_ != 0; }

    // Keeps everything mixed from now on (interleaved stereo, 48 kHz).
    void StartCapture();
    const std::vector<float>& captured();
    void ClearCapture();
    // Writes the capture as a 16-bit stereo WAV file; false when it cannot.
    bool WriteCapture(const std::string& path);
    // A capture that goes to a WAV file as it grows (--audio-out): FinishStream completes
    // the file. False when the file cannot be opened or written.
    bool StreamCaptureTo(const std::string& path);
    bool FinishStream();
    bool streaming() const { return stream_ != nullptr; }

    // Gathers the sources' state and hands it to the mixer.
    void Publish();
    // Mixes `frames` frames on the calling thread into the capture (no device only).
    void RenderOffline(size_t frames);

    // RMS meter of one source: sum of squares it contributed and frames mixed so far.
    struct Meter {
        double energy = 0;
        uint64_t frames = 0;
    };
    Meter MeterOf(const AudioSource& s) const;
    static double Rms(const Meter& from, const Meter& to);

    void EndFrame() override;

  private:
    static void DeviceCallback(void* self, unsigned char* stream, int len);
    // Opens the device paused (any thread); its id, or 0 with `why` set.
    uint32_t OpenPaused(std::string& why);
    // Starts a device opened by OpenPaused (main thread).
    bool Start(uint32_t device, const std::string& why);
    void TakeOpened();  // waits for the opening thread and starts what it opened
    void BakeLoop();
    // Makes a chunk of the clip needed most; false when every clip is made.
    bool BakeNext(size_t frames);
    void DrainRing();
    void FlushStream();

    std::unique_ptr<AudioEngine> engine_;
    std::vector<char> used_;  // per slot
    uint32_t device_ = 0;
    std::thread baker_;
    // OpenDeviceInBackground's thread, until taken: an SDL thread, whose per-thread state
    // (its error text) SDL frees when it ends.
    SDL_Thread* opener_ = nullptr;
    std::atomic<bool> opened_{false};
    uint32_t openedDevice_ = 0;  // written by the opener before `opened_`
    std::string openedWhy_;
    int openedSamples_ = 0;  // the device's buffer, in frames
    size_t madeCount_ = ~size_t(0);  // clips registered when all were last found made
    std::atomic<bool> stop_{false};
    bool capturing_ = false;
    std::atomic<bool> deviceCapture_{false};
    std::vector<float> capture_;
    std::vector<float> scratch_;
    std::FILE* stream_ = nullptr;
    bool streamOk_ = false;
    size_t streamed_ = 0;  // samples written to the stream
    double offlineFrames_ = 0;
    bool saidFull_ = false;
    // Device capture: the callback writes, the main thread drains.
    std::vector<float> ring_;
    std::atomic<size_t> ringHead_{0}, ringTail_{0};
};

// The backends' part: gives the scene its audio system (opening the sound device when
// asked) and starts the capture that --audio-out asks for; FinishAudio writes it.
AudioSystem& AttachAudio(Scene& scene, bool openDevice, const std::string& captureTo);
void FinishAudio(const std::string& captureTo);

}  // namespace vm
