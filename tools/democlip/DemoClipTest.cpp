// The demo clip, frame by frame through lumo-analyze, shows each of its scenes as what it is.

#include "DemoClipScenes.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace tools {

namespace {

constexpr int kFps = static_cast<int>(democlip::kFps);
// The judgement's limits: nearer than the smallest distance setting is too close, a yaw beyond
// 28 degrees looks away, a tilt side on 60 % of the samples is a verdict.
constexpr double kTooCloseCm = 30.0;
constexpr double kAttentiveYaw = 28.0;
constexpr double kVerdictShare = 0.6;

struct Frame {
    bool covered = false;
    bool person = false;
    double distanceCm = -1.0;
    double yaw = 0.0;
    int headCode = -1;
    int shoulderCode = -1;
};

std::vector<Frame> analyseClip()
{
    const std::string command = std::string(LUMO_APP_DIR) + "/lumo-analyze --json --pose-every-frame " +
                                LUMO_APP_DIR + "/samples/demo-clip.avi 2>/dev/null";
    std::vector<Frame> frames;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return frames;
    std::string out;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    pclose(pipe);
    size_t start = 0;
    for (size_t end = out.find('\n'); end != std::string::npos;
         start = end + 1, end = out.find('\n', start)) {
        const QJsonObject json =
            QJsonDocument::fromJson(QByteArray::fromStdString(out.substr(start, end - start))).object();
        Frame f;
        f.covered = json.contains("error") || json["status"].toInt() != 0;
        f.distanceCm = json["distanceCm"].toDouble(-1.0);
        f.person = !f.covered && f.distanceCm != -1.0;
        f.yaw = json["headPose"].toObject()["yaw"].toDouble();
        f.headCode = json["headTiltCode"].toInt(-1);
        f.shoulderCode = json["shoulderTiltCode"].toInt(-1);
        frames.push_back(f);
    }
    return frames;
}

// What the desktop program would conclude from a stretch of frames.
std::string verdictOf(const std::vector<Frame>& frames)
{
    int covered = 0, nobody = 0, close = 0, away = 0, head[3] = {}, shoulder[3] = {};
    for (const Frame& f : frames) {
        covered += f.covered;
        nobody += !f.covered && !f.person;
        if (!f.person)
            continue;
        close += f.distanceCm < kTooCloseCm;
        away += std::fabs(f.yaw) > kAttentiveYaw;
        if (f.headCode >= 0)
            ++head[f.headCode];
        if (f.shoulderCode >= 0)
            ++shoulder[f.shoulderCode];
    }
    const auto most = [&](int count) { return count >= kVerdictShare * static_cast<double>(frames.size()); };
    std::string verdict;
    const auto add = [&](bool holds, const char* name) {
        if (holds)
            verdict += verdict.empty() ? name : std::string(", ") + name;
    };
    add(most(covered), "covered");
    add(most(nobody), "nobody");
    add(most(close), "too close");
    add(most(away), "looking away");
    add(most(head[1]) || most(head[2]), "head tilted");
    add(most(shoulder[1]) || most(shoulder[2]), "body tilted");
    return verdict.empty() ? "good" : verdict;
}

const char* verdictOf(democlip::Scene scene)
{
    using democlip::Scene;
    switch (scene) {
    case Scene::SittingWell:
        return "good";
    case Scene::LeaningIn:
        return "too close";
    case Scene::TiltingHead:
        return "head tilted";
    case Scene::TiltingBody:
        return "body tilted";
    case Scene::TurningAway:
        return "looking away";
    case Scene::Leaving:
        return "nobody";
    case Scene::CoveringLens:
        return "covered";
    }
    return "?";
}

TEST(DemoClip, EachSceneReadsAsWhatItShows)
{
    const std::vector<Frame> frames = analyseClip();
    // Scenes in the clip's order and length; the first quarter of each, where the person moves
    // into the pose, is left out. Posture counts in every scene: leaning in and turning away
    // leave head and shoulders level.
    int begin = 0;
    for (const democlip::SceneSpan& span : democlip::kScenes) {
        const char* name = democlip::sceneName(span.scene);
        const int end = begin + span.seconds * kFps;
        ASSERT_LE(end, static_cast<int>(frames.size())) << "the clip ends before " << name;
        const std::vector<Frame> settled(frames.begin() + begin + span.seconds * kFps / 4,
                                         frames.begin() + end);
        EXPECT_EQ(verdictOf(settled), verdictOf(span.scene)) << name << " at frame " << begin;
        begin = end;
    }
}

} // namespace

} // namespace tools
