#pragma once

// The scenes of the demo clip in order, shared by the program that makes it and the tests that
// check what the program concludes from it.

namespace tools::democlip {

enum class Scene { SittingWell, LeaningIn, TiltingHead, TiltingBody, TurningAway, Leaving, CoveringLens };

struct SceneSpan {
    Scene scene;
    int seconds;
};

constexpr const char* sceneName(Scene scene)
{
    constexpr const char* kNames[] = {"sitting well", "leaning in", "tilting the head", "tilting the body",
                                      "turning away", "leaving",    "covering the lens"};
    return kNames[static_cast<int>(scene)];
}

constexpr double kFps = 5.0;

// Each posed scene outlasts the longest window of the first run's settings that it must set off
// (posture 20 s, attention 15 s, a covered lens 10 s, too close 5 s), and the sitting between
// them outlasts the 30 s of quiet after a posture reminder together with the pose before it.
constexpr SceneSpan kScenes[] = {
    {Scene::SittingWell, 14}, {Scene::LeaningIn, 12},    {Scene::SittingWell, 14}, {Scene::TiltingHead, 26},
    {Scene::SittingWell, 22}, {Scene::TiltingBody, 26},  {Scene::SittingWell, 12}, {Scene::TurningAway, 22},
    {Scene::Leaving, 12},     {Scene::CoveringLens, 14},
};

} // namespace tools::democlip
