/*
 * Holds the usage text and turns the command line into an AnalyzeOptions. One pass over the
 * arguments fills in the fields and stops at the first argument it cannot use. Checks that involve
 * several options run after that pass, because --camera may stand before or after --frames,
 * --seconds or an input. A zero in frames or seconds means "not given" throughout, which works
 * because the parser refuses zero as a typed value.
 */
#include "AnalyzeOptions.h"

#include <cmath>
#include <cstdlib>

namespace tools {

// A raw string, so line breaks and indentation are printed as they stand here. The defaults it
// quotes are set elsewhere: 70 degrees in AnalyzeOptions, 10 frames near the end of
// parseAnalyzeOptions. Change them together.
const char* const kAnalyzeUsage =
    R"(Usage: lumo-analyze [--json] [--pose-every-frame] [--child] [--fov DEGREES] [--draw DIR] INPUT...
       lumo-analyze --camera [--frames N] [--seconds S] [--json] [--pose-every-frame] [--child] [--fov DEGREES]

Runs TavrinLumo's per-frame analysis with the networks in the "model" folder beside this program.
Each frame is prepared exactly as the camera path prepares it: a frame wider than 4:3 is cut to its
centre 4:3 columns and scaled to 640 x 480 (taller or smaller frames are refused), then tested for a
covered lens and for darkness, and only then analysed.

INPUT is an image, a video file or a folder (its images and videos, in name order).

With --camera the frames come the way the desktop program gets them: the camera service CamSentry
is started beside this program, opens the camera named by TAVRIN_CAMERA (a device path such as
/dev/video0, or file: followed by an image, folder or video; default the first camera) and passes
frames through the shared frame channel, one per second (five with --pose-every-frame). Without
--frames or --seconds it stops after 10 frames. This is how to check that a camera works.

Options:
  --json               print one JSON object per frame (one per line) instead of a summary line:
                       input, frame, status, headBoxes [{x, y, width, height, rawWidth, score}],
                       selectedHead, distanceCm, headPose {yaw, pitch, roll}, leftShoulderPoint,
                       rightShoulderPoint, headTiltCode, headAngle, shoulderTiltCode, shoulderAngle,
                       postureFrame, keypoints (eight [x, y] pairs: nose, neck, image-left shoulder,
                       image-right shoulder, image-left eye, image-right eye, image-left ear,
                       image-right ear) and analysisMs; a frame that cannot be used gives
                       {input, frame, error}
  --pose-every-frame   estimate the upper-body pose on every frame (as the posture guide does)
                       instead of every second analysed frame
  --child              child (student) mode: a smaller head width for the distance
  --fov DEGREES        horizontal field of view of the camera (default 70)
  --draw DIR           also write each analysed frame with its boxes and keypoints into DIR
  --camera             analyse live frames from the camera service instead of INPUT files
  --frames N           with --camera: stop after N frames
  --seconds S          with --camera: stop after S seconds
  -h, --help           show this text

status: 0 analysed, -1 too dark, -2 lens covered. Exit status: 0 when every input was read,
1 when an input could not be read, 2 on a usage error or when the networks cannot be loaded.
)";

// A single-valued option given twice keeps its last value, while inputs add up in order. On
// failure `options` keeps what was read before the bad argument, so callers should not use it
// then. `error` is written only on failure and never cleared, so pass it in empty.
bool parseAnalyzeOptions(const std::vector<std::string>& args, AnalyzeOptions& options, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the option's value and moves `i` past it, so the loop does
        // not read it again as an option or input. The argument is taken whatever it looks like:
        // after "--draw --json" the directory is "--json".
        const auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--pose-every-frame") {
            options.poseEveryFrame = true;
        } else if (arg == "--child") {
            options.child = true;
        } else if (arg == "--fov") {
            std::string text;
            if (!value(text))
                return false;
            char* end = nullptr;
            const float degrees = std::strtof(text.c_str(), &end);
            // strtof stops at the first character it cannot use, so "70deg" leaves `end` on the
            // "d" and "wide" leaves it on the "w"; both are refused. An empty text leaves `end` on
            // the terminator and needs its own test. "nan" and "inf" do parse, hence isfinite.
            // Both bounds are excluded.
            if (text.empty() || *end != '\0' || !std::isfinite(degrees) || degrees <= 0.0f ||
                degrees >= 180.0f) {
                error = "--fov takes degrees between 0 and 180, not \"" + text + "\"";
                return false;
            }
            options.fieldOfView = degrees;
        } else if (arg == "--camera") {
            options.camera = true;
        } else if (arg == "--frames" || arg == "--seconds") {
            std::string text;
            if (!value(text))
                return false;
            char* end = nullptr;
            const double number = std::strtod(text.c_str(), &end);
            const bool whole = arg == "--frames";
            // The upper limit of 1e7 keeps the later cast to int in range. Only --frames must be
            // whole: 1.5 is refused there, while --seconds 2.5 passes. Because the number is read
            // as a double, "1e1" counts as 10 frames.
            if (text.empty() || *end != '\0' || !std::isfinite(number) || number <= 0 || number > 1e7 ||
                (whole && number != std::floor(number))) {
                error = arg +
                        (whole ? " takes a whole number above 0" : " takes a number of seconds above 0") +
                        ", not \"" + text + "\"";
                return false;
            }
            if (whole)
                options.frames = static_cast<int>(number);
            else
                options.seconds = number;
        } else if (arg == "--draw") {
            if (!value(options.drawDirectory))
                return false;
        } else if (arg == "--") {
            // Everything after "--" is an input, even with a leading dash: for {"--",
            // "--odd-name.png"} `i` is 0 and the copy starts at index 1. Inputs named before it
            // are kept.
            options.inputs.insert(options.inputs.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            // A lone "-" has size 1, fails this test and is stored as an input.
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else {
            options.inputs.push_back(arg);
        }
    }
    // Help is settled before the checks below, so "--help" alone succeeds without an INPUT. A bad
    // option anywhere before "--" still fails, since the loop has already returned.
    if (options.help)
        return true;
    if (options.camera) {
        if (!options.inputs.empty()) {
            error = "--camera takes no INPUT";
            return false;
        }
        // The default applies only when neither limit was given. With --seconds 2.5 alone, frames
        // stays 0 and the time is the only limit.
        if (options.frames == 0 && options.seconds == 0)
            options.frames = 10;
        return true;
    }
    if (options.frames != 0 || options.seconds != 0) {
        error = "--frames and --seconds go with --camera";
        return false;
    }
    if (options.inputs.empty()) {
        error = "no INPUT given";
        return false;
    }
    return true;
}

} // namespace tools
