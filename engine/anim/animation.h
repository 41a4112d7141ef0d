#pragma once
// Animation clips: named curves over time that drive a transform's position, rotation and scale and
// widget properties (alpha, anchored position, scale) on the object and its children. Clip files live
// in content/anims/NAME.json. An Animation component plays them: starting a clip in the default mode
// stops the other clips of its layer.
//
// Clip file:
//   {"name": "menu", "length": 0.6, "wrap": "once" | "loop" | "pingpong" | "clampforever", "layer": 0,
//    "curves": [{"path": "" or "Child/Path", "property": "position", "interpolation": "smooth",
//                "keys": [[0, 0, 0, 0], [0.6, 0, 2, 0]]}],
//    "events": [{"time": 0.3, "method": "PlayWhooshSound", "arg": "..."}]}
// Properties and the values of a key after its time: "position", "rotation" (Euler degrees), "scale"
// (3 values, or one with ".x", ".y", ".z"), "alpha" (1, CanvasGroup), "anchoredPosition" and
// "widgetScale" (2 values, or one with ".x", ".y"; RectTransform). Interpolation is "linear"
// (default) or "smooth" (eased in and out at every key). Events call the method by name on the
// animated object's components when the playing time passes them (ping-pong clips call none).
// `layer` is the default layer of the clip's state; `name` defaults to the file name.

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/method_arg.h"
#include "engine/core/ref.h"

namespace engine {

struct FieldInfo;
class AnimationClip;

// Where a clip's curves land under one object, kept from one sample to the next: a kept part is only
// checked (alive, and still named and placed as the curve's path says), not searched for again.
struct AnimationTargets {
    struct Target {
        Ref<SceneObject> object;           // empty where the object lacks the curve's part
        Ref<Component> widget;             // the widget component a widget property writes
        const FieldInfo* field = nullptr;  // and its field
    };
    const AnimationClip* clip = nullptr;
    const SceneObject* root = nullptr;
    std::vector<Target> targets;  // one per curve
};

enum class WrapMode { Once, Loop, PingPong, ClampForever };

class AnimationClip {
public:
    static std::shared_ptr<AnimationClip> load(const std::filesystem::path& file);  // logs and null on failure
    const std::string& name() const { return name_; }
    float length() const { return length_; }
    WrapMode wrap_mode() const { return wrap_; }
    int layer() const { return layer_; }
    // Sets every curve's property on `root` (and the children the curves name) at `time`.
    void sample(SceneObject& root, float time) const;
    // The same, with the curves' targets kept in `targets` from one sample to the next.
    void sample(SceneObject& root, float time, AnimationTargets& targets) const;

    struct Event {
        float time = 0;
        std::string method;
        MethodArg arg;
    };
    const std::vector<Event>& events() const { return events_; }

    struct Curve;
    ~AnimationClip();
    AnimationClip();

private:
    friend struct AnimationClipLoader;
    std::string name_;
    float length_ = 0;
    WrapMode wrap_ = WrapMode::Once;
    int layer_ = 0;
    std::vector<std::unique_ptr<Curve>> curves_;
    std::vector<Event> events_;  // by time
};

struct AnimationState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;
    float speed = 1.0f;  // negative plays backwards
    float time = 0;      // seconds
    int layer = 0;
    bool enabled = false;  // playing
    WrapMode wrap_mode = WrapMode::Once;
    AnimationTargets targets;  // where the clip's curves land on the animated object
    float length() const { return clip ? clip->length() : 0; }
};

class Animation final : public Component {
    ENGINE_COMPONENT(Animation)
public:
    // Scene fields.
    Asset<AnimationClip> clip;                 // the default clip
    std::vector<Asset<AnimationClip>> clips;   // every clip it can play, by clip name
    bool playAutomatically = true;

    // Plays the default clip / the named clip; false (and nothing) when it has no such clip. A clip
    // that is playing goes on where it is; one that is not starts at its state's time, or from the
    // end it plays away from when it stands at the other end. Its starting pose shows at once.
    bool Play();
    bool Play(const std::string& name);
    void Stop();
    void Stop(const std::string& name);
    // Puts a clip back at the end it plays away from, playing or not: Rewind then Play restarts it.
    void Rewind(const std::string& name);
    bool isPlaying() const;
    bool IsPlaying(const std::string& name) const;
    // The state of a clip, to read or set speed, time, layer; nullptr for an unknown name. It stays
    // valid as long as the component.
    AnimationState* operator[](const std::string& name);
    AnimationState* state(const std::string& name) { return (*this)[name]; }
    int GetClipCount() const;
    // Sets the wrap mode of every clip's state (the clips' own modes until then).
    void set_wrap_mode(WrapMode mode);
    // Adds a clip under `name` (its own name when empty); replaces a state of that name.
    void AddClip(std::shared_ptr<AnimationClip> clip, std::string name = "");

    void awake() override;
    void start() override;
    void update() override;

private:
    void ensure_states();
    void stop_state(AnimationState& s);
    void advance(AnimationState& s, float dt);
    std::deque<AnimationState> states_;  // a deque: states handed out stay where they are
};

// The level's "animation controller" on a vehicle: a stand-in for an animator that drives the intro
// pose of a bike; it only plays its clip.
class Animator final : public Component {
    ENGINE_COMPONENT(Animator)
public:
    Asset<AnimationClip> clip;
    float speed = 1.0f;
    void update() override;

private:
    float time_ = 0;
    AnimationTargets targets_;
};

}  // namespace engine
