#pragma once
// A mixer: named parameters in decibels and a tree of groups (buses). A group's level is
// its own parameter (if it has one) times the level of every group above it, so the root
// group's parameter scales everything routed through the mixer. Main thread only; the
// audio system reads the resolved levels once a frame.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

class AudioMixer;

// Where a source is routed: one group of one mixer. Empty routes straight to the output.
struct AudioMixerGroup {
    std::shared_ptr<AudioMixer> mixer;
    int index = -1;
    explicit operator bool() const { return mixer && index >= 0; }
    // The linear gain of the group and every group above it.
    float Gain() const;
};

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
  public:
    // Parameters live in this range; a value outside it is clamped.
    static constexpr float kMinDb = -80.f, kMaxDb = 20.f;

    static std::shared_ptr<AudioMixer> Create(std::string name);
    const std::string& name() const { return name_; }

    // Exposes a parameter with its starting value (decibels).
    void AddParameter(std::string name, float db);
    // Adds a group under `parent` (empty for the root), scaled by parameter `volume` (empty
    // for none). Returns the group's route.
    AudioMixerGroup AddGroup(std::string name, std::string_view parent, std::string_view volume);
    AudioMixerGroup FindGroup(std::string_view name);

    // False (and nothing changes) for a name the mixer does not expose.
    bool SetFloat(std::string_view name, float db);
    bool GetFloat(std::string_view name, float& db) const;
    float GetFloat(std::string_view name) const;  // 0 for an unknown name

    float GroupGain(int index) const;

    static float DbToGain(float db);

  private:
    explicit AudioMixer(std::string name) : name_(std::move(name)) {}
    int ParamIndex(std::string_view name) const;
    struct Param {
        std::string name;
        float db;
    };
    struct Group {
        std::string name;
        int parent;  // -1 for a root
        int param;   // -1 for none
    };
    std::string name_;
    std::vector<Param> params_;
    std::vector<Group> groups_;
};

}  // namespace vm
