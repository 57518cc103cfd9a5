// The desktop program as a user runs it: on a real X server (Xvfb), with the camera service
// playing the demo clip or a picture, in private configuration and runtime directories, driven
// by lumoctl as the hot-key utility would.

#include "DemoClipScenes.h"
#include "InterfaceLanguage.h"
#include "ServiceProcess.h"
#include "TestSupport.h"
#include "UsageEventsTestSupport.h"
#include "WindowNames.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStringList>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <sys/types.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace shell {
namespace {

using namespace std::chrono_literals;
using platform::test::waitUntil;

// Parent directories are created on demand, and an existing file is replaced whole. The temporary
// stream closes at the end of its statement, so the text has left this process before a program
// under test starts and reads it.
void writeFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// A missing or unreadable file gives an empty string, because the iterator of a failed stream
// equals the end iterator at once. The restart test relies on that while the lock file is changing
// hands. Reading char by char also keeps the NUL bytes of a /proc cmdline.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pid of a child of `parent` whose command name is `name`, or 0.
pid_t childNamed(pid_t parent, const std::string& name)
{
    // /proc holds more than process directories, and a process may end between the listing and the
    // read. Both cases show up as a `stat` file that yields no line, and the entry is skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const auto open = line.find('(');
        // A command name may itself contain spaces and brackets, so it ends at the last ')' of the
        // line and the fields are counted from there. With "812 (CamSentry) S 790 ...", `open` is
        // 4 and `close` is 14: the name is the 9 characters from index 5, and `rest` starts at
        // index 16 with "S 790".
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        // A zombie has ended and only waits for its parent to collect it, so it does not count.
        // The kernel cuts the name in `stat` to 15 characters, so a longer `name` would not match
        // here.
        if (ppid == parent && line.substr(open + 1, close - open - 1) == name && state != 'Z')
            return static_cast<pid_t>(std::stoi(line.substr(0, open)));
    }
    return 0;
}

// A zombie counts as gone, and so does a pid without a /proc entry, since the extraction then
// fails. This also works for processes that are not children of the test and cannot be waited for.
// The name is read as one word, so it must contain no space.
bool processAlive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name;
    char state = 0;
    return stat >> pidText >> name >> state && state != 'Z';
}

// A frame from the middle of the demo clip's first "leaning in" scene, long after the move into
// the pose, as a picture: a face far too close to the screen, for the file camera to show.
bool writeCloseFace(const std::string& path)
{
    using tools::democlip::Scene;
    // Adds up the whole scenes before the first LeaningIn and then half of that one. With two
    // scenes of 4 s ahead of a leaning scene of 6 s, the result would be 4 + 4 + 3 = 11 s, which
    // the seek below turns into a frame number by multiplying by kFps.
    double seconds = 0.0;
    for (const tools::democlip::SceneSpan& span : tools::democlip::kScenes) {
        if (span.scene == Scene::LeaningIn) {
            seconds += span.seconds / 2.0;
            break;
        }
        seconds += span.seconds;
    }
    cv::VideoCapture clip(LUMO_APP_DIR "/samples/demo-clip.avi");
    cv::Mat frame;
    // The three steps run in order and stop at the first failure, so true means that the picture
    // really was written. Callers assert it, because without the picture the camera would have no
    // face to show.
    return clip.set(cv::CAP_PROP_POS_FRAMES, seconds * tools::democlip::kFps) && clip.read(frame) &&
           cv::imwrite(path, frame);
}

// Settings of a returning user in adult mode: the switches given, every pop-up allowed.
std::string settingsWith(bool camera, bool rest, bool distance, bool posture, bool attention)
{
    // Each value brings its own line end, so the next key can follow directly. The chain below
    // starts with a std::string so that each `+` appends text and does not add pointers.
    // settingsWith(true, false, true, false, false) allows the camera and switches on distance
    // alone, the combination the reminder tests use.
    auto flag = [](bool on) { return on ? "true\n" : "false\n"; };
    return std::string("[General]\neverLaunched=true\nadultMode=true\ncanAutoRunHintShow=false\n") +
           "cameraEnabled=" + flag(camera) + "restCalculateEnabled_Adult=" + flag(rest) +
           "distanceCalculateEnabled_Adult=" + flag(distance) + "distancePopEnabled_Adult=true\n" +
           "postureCalculateEnabled_Adult=" + flag(posture) +
           "attentionCalculateEnabled_Adult=" + flag(attention);
}

// A line of the texts the program writes down as its windows show (TAVRIN_SHOWN_TEXTS).
struct ShownLine {
    QString windowClass;
    QString widget;
    QString kind;
    QString text;
};

// Reads the whole file again on each call, since the program keeps adding to it while a test
// polls. A file that does not exist yet gives an empty list, which a poll takes as "not shown
// yet".
std::vector<ShownLine> readShownTexts(const std::string& path)
{
    std::vector<ShownLine> lines;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // A complete line has five fields, of which the second is dropped. The check skips the
        // empty piece after the last line end and a line caught half-written before its fourth
        // tab.
        if (fields.size() == 5)
            lines.push_back({fields[0], fields[2], fields[3], fields[4]});
    }
    return lines;
}

// A plain copy of what the X server reported at one moment. It holds no X resources, so it stays
// usable after the connection it came from is closed.
struct TopLevel {
    std::string title;
    int width = 0;
    int height = 0;
    bool viewable = false;
};

// A program the test runs; whatever still runs at the end is killed.
class Program {
public:
    // A failed start is not reported here: pid() is then 0, and the waits in the test run out. The
    // environment has to be set before start(), as a running process keeps the one it was given.
    Program(const QProcessEnvironment& environment, const QStringList& arguments = {})
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(LUMO_APP_DIR "/TavrinLumo"), arguments);
        m_process.waitForStarted(10000);
    }
    ~Program()
    {
        // Reached with a live process mainly when a failed ASSERT left the test early; otherwise
        // the tests end the program with a signal and wait for it. Waiting after the kill collects
        // the child, so the next program does not overlap with it.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    pid_t pid() const { return static_cast<pid_t>(m_process.processId()); }
    // SIGTERM while it runs; never kill(0), which would hit the test's whole process group.
    bool terminate()
    {
        const pid_t running = pid();
        return m_process.state() == QProcess::Running && running > 0 && ::kill(running, SIGTERM) == 0;
    }
    // True only for the call that sees the process end. QProcess returns false when the process
    // had already finished before the call, so a second call on an ended program looks like a
    // timeout.
    bool waitForExit(int ms = 60000) { return m_process.waitForFinished(ms); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

// googletest builds a new fixture for each test, so no settings, lock file or X server carries
// over. A test writes or removes the settings file first and then starts programs with
// environment(), which points them at these directories. Several programs within one test share
// them, which is what makes second starts and restarts testable.
class TavrinLumoProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::test::ensureCoreApplication();
        m_xvfb = std::make_unique<QProcess>();
        // `-displayfd 1` lets the server pick a free display number and write it to its standard
        // output, so several runs can go side by side. `-noreset` keeps the server from resetting
        // when its last client leaves, which already happens with the probe connections below. The
        // fixed size and 96 dpi keep the calculated scale factor at 1, which the restart tests
        // expect.
        m_xvfb->start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-dpi"),
                       QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                       QStringLiteral("-noreset")});
        ASSERT_TRUE(m_xvfb->waitForStarted(10000)) << "Xvfb is not installed";
        // canReadLine() holds only once the line end has arrived, so the number cannot be read
        // half-finished. waitForReadyRead() is what moves the output into QProcess between the
        // checks. A line "99" becomes the display name ":99".
        ASSERT_TRUE(waitUntil([&] { return m_xvfb->canReadLine() || m_xvfb->waitForReadyRead(100); }, 30s));
        m_display = ":" + m_xvfb->readLine().trimmed().toStdString();
        // The program must find the server taking connections, or it cannot start at all.
        ASSERT_TRUE(waitUntil(
            [&] {
                Display* display = XOpenDisplay(m_display.c_str());
                if (display)
                    XCloseDisplay(display);
                return display != nullptr;
            },
            30s))
            << "Xvfb does not answer on " << m_display;

        // The default is a returning adult user who allowed the camera. Tests that need something
        // else overwrite this file, and the first-run tests delete it.
        writeFile(m_config.file("Tavrin/TavrinLumo.conf"),
                  "[General]\neverLaunched=true\ncameraEnabled=true\nadultMode=true\n");
        // This is the factor the program works out for the screen above, so it finds no change and
        // does not restart. The restart tests store 2 here to provoke one.
        writeFile(m_config.file("Vozivadi/Client_debug.conf"), "[General]\nQT_SCALE_FACTOR=1\n");
    }

    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT in SetUp or in the test, and m_xvfb is set
        // before the first of them. The Program objects are locals of the test body, so they are
        // gone before their X server is. The last wait collects a killed server and returns at
        // once if it had already ended.
        m_xvfb->terminate();
        if (!m_xvfb->waitForFinished(10000))
            m_xvfb->kill();
        m_xvfb->waitForFinished(10000);
    }

    QProcessEnvironment environment() const
    {
        // Starts from the test's own environment so that library paths and the like stay intact.
        // It then drops the variables that could move Qt to another platform or display, force a
        // scale factor or tie the program to the user's session.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "SESSION_MANAGER"})
            env.remove(QLatin1String(name));
        // Nothing creates a socket at this path, so connections to the buses and the sound server
        // fail in the same way on each machine.
        const QString nowhere = QString::fromStdString(m_config.file("no-such-socket"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(m_display));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(m_config.path()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(m_runtime.path()));
        env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(m_config.file("state")));
        // The start-up update check runs the updater, which keeps its downloads in the cache.
        env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(m_config.file("cache")));
        // Only the default camera: a test can insert another value into the returned copy before
        // it starts its program.
        env.insert(QStringLiteral("TAVRIN_CAMERA"),
                   QStringLiteral("file:" LUMO_APP_DIR "/samples/demo-clip.avi"));
        // Never the user's own buses or sound server.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + nowhere);
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + nowhere);
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + nowhere);
        return env;
    }

    // The top-level windows of our X server (there is no window manager to reparent them).
    std::vector<TopLevel> topLevels() const
    {
        std::vector<TopLevel> windows;
        // Each call opens a connection of its own and closes it again, so the result is always
        // current and nothing stays open between polls. If the server does not answer, the list is
        // empty, which pollers read as "no window".
        Display* display = XOpenDisplay(m_display.c_str());
        if (!display)
            return windows;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                if (!XGetWindowAttributes(display, children[i], &attributes))
                    continue;
                TopLevel window;
                char* name = nullptr;
                // A window without a name keeps an empty title but stays in the list, because the
                // reminder test looks for windows by size. The name and the list of children are
                // allocated by Xlib and belong to the caller, hence the XFree calls.
                if (XFetchName(display, children[i], &name) && name) {
                    window.title = name;
                    XFree(name);
                }
                window.width = attributes.width;
                window.height = attributes.height;
                // A hidden main window still exists as an X window; only the map state tells it
                // from one the user can see.
                window.viewable = attributes.map_state == IsViewable;
                windows.push_back(window);
            }
            XFree(children);
        }
        XCloseDisplay(display);
        return windows;
    }

    // Whether the top-level window titled `title` is mapped on our X server.
    bool windowViewable(const char* title) const
    {
        for (const TopLevel& window : topLevels())
            if (window.viewable && window.title == title)
                return true;
        return false;
    }

    // Runs lumoctl to its end; its exit code, standard output and standard error.
    struct Answer {
        // -1 stands for a process that crashed, so it cannot be mistaken for an exit code of
        // lumoctl's own.
        int exitCode = -1;
        std::string output;
        std::string error;
    };
    Answer lumoctl(const QStringList& arguments) const
    {
        QProcess process;
        startLumoctl(process, arguments);
        process.waitForFinished(90000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
    }
    // Separate from lumoctl() so that a test can act while the command is still waiting for its
    // answer, as with the camera question. The caller owns `process` and has to wait for its end.
    void startLumoctl(QProcess& process, const QStringList& arguments) const
    {
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(LUMO_APP_DIR "/lumoctl"),
                      QStringList{QStringLiteral("--timeout"), QStringLiteral("60")} + arguments);
        process.waitForStarted(10000);
    }

    // Runs xdotool to its end (a minute at most); whether it did all it was told.
    bool xdotool(const QStringList& arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForStarted(10000))
            return false;
        // `search --sync` blocks until a matching window appears, so when none comes this timeout
        // is the only way out. The killed tool is collected before `tool` is destroyed, and the
        // result is then false.
        const bool finished = tool.waitForFinished(60000);
        if (!finished) {
            tool.kill();
            tool.waitForFinished(10000);
        }
        return finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
    // Waits for a visible window whose title matches `title`, focuses it and types `keys` as
    // the keyboard does: a key sent to the window itself would fail on a window that closes.
    bool typeInto(const QString& title, const QStringList& keys) const
    {
        // Two runs joined by `&&`: if the window never appears, no key is typed into some other
        // window. The second run names no window, so the keys go to the one that was just focused;
        // without a window manager nobody else sets the focus. The title is a regular expression,
        // so callers anchor it with ^ and $ and can allow for both languages.
        return xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), title, QStringLiteral("windowfocus"),
                        QStringLiteral("--sync")}) &&
               xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("200")} +
                       keys);
    }

    // Whether the program's usage-event file holds the event with this name and value.
    bool eventSent(const char* category, const char* name, const char* value) const
    {
        // readUsageEvents() takes no path, so the test's own XDG_STATE_HOME is pointed at the
        // directory the program was given, for the length of this call.
        const platform::test::ScopedEnv state("XDG_STATE_HOME", m_config.file("state"));
        // The category and the action of the events checked here carry the same text, so one
        // parameter is compared with both.
        for (const test::UsageEvent& event : test::readUsageEvents())
            if (event.category == QLatin1String(category) && event.action == QLatin1String(category) &&
                event.name == QLatin1String(name) && event.value == QLatin1String(value))
                return true;
        return false;
    }

    std::string settingsPath() const { return m_config.file("Tavrin/TavrinLumo.conf"); }
    QVariant storedSetting(const char* key) const
    {
        // A new QSettings for each read lets a poll see what the running program has stored since.
        // A missing key gives an invalid QVariant, whose toBool() is false; where "absent" and
        // "false" must be told apart, test isValid().
        return QSettings(QString::fromStdString(settingsPath()), QSettings::IniFormat)
            .value(QLatin1String(key));
    }

    std::string recordPath() const { return m_config.file("Tavrin/TavrinLumo/record.json"); }

    platform::test::TempDir m_config{"lumo-app-config"};
    platform::test::ScopedRuntimeDir m_runtime;
    std::unique_ptr<QProcess> m_xvfb;
    std::string m_display;
};

TEST_F(TavrinLumoProgramTest, RunsCaptureAnswersASecondStartAndSavesTheDayOnSigterm)
{
    Program first(environment(), {QStringLiteral("-s")});
    // A pid of 0 means that the program did not start at all, for instance because it was not
    // built; stopping here avoids a minute of waiting for its child.
    ASSERT_NE(0, first.pid());
    pid_t camSentry = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            camSentry = childNamed(first.pid(), "CamSentry");
            return camSentry != 0;
        },
        60s))
        << first.process().readAllStandardError().toStdString();
    // findWindow() reports the program even while its window is hidden, whereas windowViewable()
    // asks for a mapped window. The two together say "running, but hidden".
    ASSERT_TRUE(waitUntil([] { return platform::findWindow("Tavrin Lumo") != 0; }, 30s));
    EXPECT_FALSE(windowViewable("Tavrin Lumo")); // started hidden

    // It shares the configuration and runtime directories with `first`, so it finds the running
    // instance, passes the request on and ends with code 0. It has no "-s", which is why the first
    // instance's window has to appear afterwards.
    Program second(environment());
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(QProcess::NormalExit, second.process().exitStatus());
    EXPECT_EQ(0, second.process().exitCode());
    const QByteArray output = second.process().readAllStandardOutput();
    EXPECT_TRUE(output.contains("Tavrin Lumo is already running\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("Find Tavrin Lumo window \n")) << output.toStdString();
    EXPECT_TRUE(waitUntil([&] { return windowViewable("Tavrin Lumo"); }, 30s));

    ASSERT_EQ(0, ::kill(first.pid(), SIGTERM));
    ASSERT_TRUE(first.waitForExit());
    EXPECT_EQ(QProcess::NormalExit, first.process().exitStatus());
    EXPECT_EQ(0, first.process().exitCode());
    // The camera service is a child of the program and not of the test, so it cannot be waited
    // for, only looked up by the pid noted while it ran.
    EXPECT_TRUE(waitUntil([&] { return !processAlive(camSentry); }, 30s)) << "the camera service outlived us";

    QFile record(QString::fromStdString(recordPath()));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly)) << recordPath();
    const QJsonObject days = QJsonDocument::fromJson(record.readAll()).object();
    const QDate today = QDate::currentDate();
    // The key has no leading zeros: 5 March 2024 is "2024-3-5". A format such as yyyy-MM-dd would
    // not find the day.
    const QString todayKey = QStringLiteral("%1-%2-%3").arg(today.year()).arg(today.month()).arg(today.day());
    ASSERT_TRUE(days.contains(todayKey)) << QJsonDocument(days).toJson().toStdString();
    EXPECT_TRUE(days.value(todayKey).toObject().contains(QStringLiteral("workTime")));
}

TEST_F(TavrinLumoProgramTest, AKilledInstanceDoesNotBlockTheNextStart)
{
    // No camera here: a killed program must leave no camera service behind to clean up.
    writeFile(m_config.file("Tavrin/TavrinLumo.conf"), "[General]\neverLaunched=true\ncameraEnabled=false\n");
    {
        // The inner block ends this Program before the next one starts. Waiting for its window
        // first makes sure that it had its lock and port when it died; SIGKILL then leaves it no
        // chance to tidy them up.
        Program killed(environment(), {QStringLiteral("-s")});
        ASSERT_TRUE(waitUntil([] { return platform::findWindow("Tavrin Lumo") != 0; }, 60s))
            << killed.process().readAllStandardError().toStdString();
        ASSERT_EQ(0, ::kill(killed.pid(), SIGKILL));
        ASSERT_TRUE(killed.waitForExit());
    }
    Program next(environment(), {QStringLiteral("-s")});
    // The new instance publishes its own port only once it got past the single-instance check.
    ASSERT_TRUE(waitUntil([] { return platform::findWindow("Tavrin Lumo") != 0; }, 60s))
        << next.process().readAllStandardOutput().toStdString();
    // Had it taken the dead instance for a live one, it would have ended with code 0, as the
    // second start does in the test above.
    EXPECT_EQ(QProcess::Running, next.process().state());
    ASSERT_EQ(0, ::kill(next.pid(), SIGTERM));
    ASSERT_TRUE(next.waitForExit());
    EXPECT_EQ(0, next.process().exitCode());
}

TEST_F(TavrinLumoProgramTest, ANewScaleFactorIsStoredAndTheProgramRestartsOnceIntoIt)
{
    writeFile(m_config.file("Tavrin/TavrinLumo.conf"), "[General]\neverLaunched=true\ncameraEnabled=false\n");
    // The program works out 1 for this screen, so the stored 2 counts as a change and triggers the
    // restart.
    writeFile(m_config.file("Vozivadi/Client_debug.conf"), "[General]\nQT_SCALE_FACTOR=2\n");
    Program first(environment());
    // The first process ends by itself after the hand-over; no signal is sent to it.
    ASSERT_TRUE(first.waitForExit());
    EXPECT_EQ(0, first.process().exitCode());
    EXPECT_TRUE(first.process().readAllStandardOutput().contains("scaleFactor changed: 1\n"));
    // The new factor must be stored before the replacement reads it. Otherwise the replacement
    // would find a change again and restart in turn.
    EXPECT_EQ("[General]\nQT_SCALE_FACTOR=1\n", readFile(m_config.file("Vozivadi/Client_debug.conf")));

    // The replacement got the single-instance lock the first one gave up, and runs.
    ASSERT_TRUE(waitUntil([] { return platform::findWindow("Tavrin Lumo") != 0; }, 60s));
    // The replacement is not a child of the test, so no Program object knows it or would kill it.
    // Its pid comes from the lock file, where stoi reads the leading digits and stops at what
    // follows them.
    const pid_t replacement = std::stoi(readFile(m_runtime.path() + "/TavrinLumo.lock"));
    ASSERT_GT(replacement, 0);
    ASSERT_EQ(0, ::kill(replacement, SIGTERM));
    EXPECT_TRUE(waitUntil([&] { return !processAlive(replacement); }, 30s));
}

// An autostart ("-s") on a first run or a new screen must come back hidden from that restart.
TEST_F(TavrinLumoProgramTest, TheRestartIntoANewScaleFactorKeepsTheStartsSwitches)
{
    writeFile(m_config.file("Tavrin/TavrinLumo.conf"), "[General]\neverLaunched=true\ncameraEnabled=false\n");
    writeFile(m_config.file("Vozivadi/Client_debug.conf"), "[General]\nQT_SCALE_FACTOR=2\n");
    Program first(environment(), {QStringLiteral("-s")});
    // Noted while the process runs, because processId() is 0 once it has ended.
    const pid_t firstPid = first.pid();
    ASSERT_TRUE(first.waitForExit());
    ASSERT_TRUE(first.process().readAllStandardOutput().contains("scaleFactor changed: 1\n"));

    pid_t replacement = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            // During the hand-over the file may be missing, empty or still hold the first pid, so
            // the wait goes on until it names a different, living process. atoi gives 0 for text
            // without a number, where stoi would throw in the middle of the poll.
            const std::string lock = readFile(m_runtime.path() + "/TavrinLumo.lock");
            replacement = lock.empty() ? 0 : std::atoi(lock.c_str());
            return replacement > 0 && replacement != firstPid && processAlive(replacement);
        },
        60s));
    // Read before the signal, as the /proc entry goes away with the process. The process is then
    // ended before the arguments are checked, so a failed check cannot leave it running.
    const std::string commandLine = readFile("/proc/" + std::to_string(replacement) + "/cmdline");
    ::kill(replacement, SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return !processAlive(replacement); }, 30s));
    std::vector<std::string> arguments;
    // The arguments in cmdline each end with a NUL. For "/app/TavrinLumo", NUL, "-s", NUL the size
    // is 19: the first piece ends at 15, the second runs from 16 to its NUL at 18, and `start`
    // becomes 19, which ends the loop. Without a closing NUL, `end` is npos and the rest is taken
    // as the last piece.
    for (size_t start = 0; start < commandLine.size();) {
        const size_t end = commandLine.find('\0', start);
        arguments.push_back(commandLine.substr(start, end - start));
        start = end == std::string::npos ? commandLine.size() : end + 1;
    }
    ASSERT_FALSE(arguments.empty());
    // The first entry is the program's path and is left out. Comparing the whole remainder also
    // catches a switch that was added or passed on twice.
    EXPECT_EQ(std::vector<std::string>(arguments.begin() + 1, arguments.end()),
              std::vector<std::string>{"-s"});
}

TEST_F(TavrinLumoProgramTest, AFaceTooCloseBringsUpTheDistanceReminderOnScreen)
{
    const std::string picture = m_config.file("close-face.png");
    ASSERT_TRUE(writeCloseFace(picture));
    writeFile(settingsPath(), settingsWith(true, false, true, false, false));
    QProcessEnvironment env = environment();
    // Replaces the demo clip with one still picture, so the face stays too close for as long as
    // the test waits and does not depend on a scene of the clip.
    env.insert(QStringLiteral("TAVRIN_CAMERA"), QStringLiteral("file:") + QString::fromStdString(picture));
    Program program(env, {QStringLiteral("-s")});

    // The reminder pop-ups are 400 x 200; with posture and attention off only distance can pop up.
    auto reminderShown = [&] {
        for (const TopLevel& window : topLevels())
            if (window.viewable && window.width == 400 && window.height == 200)
                return true;
        return false;
    };
    // A program that ended has nothing more to show: stop waiting at once.
    auto ended = [&] {
        // QProcess notices an exit only while it is waited for or its events are processed, and
        // waitForFinished(0) does that without blocking. The state comes first because
        // waitForFinished() returns false for a process that is already known to have ended.
        return program.process().state() == QProcess::NotRunning || program.process().waitForFinished(0);
    };
    waitUntil([&] { return reminderShown() || ended(); }, 180s);
    // Asked again, because the wait above also ends when the program has exited or the time is up.
    const bool shown = reminderShown();
    program.process().waitForFinished(100); // collects what it wrote
    EXPECT_TRUE(shown) << "state " << program.process().state() << ", exit code "
                       << program.process().exitCode() << "\n"
                       << program.process().readAllStandardOutput().toStdString()
                       << program.process().readAllStandardError().toStdString();
    ASSERT_TRUE(program.terminate());
    EXPECT_TRUE(program.waitForExit());
}

// The desktop's language reaches what the user reads: the main window's tabs and a reminder.
TEST_F(TavrinLumoProgramTest, TheMainWindowAndAReminderSpeakTheDesktopsLanguage)
{
    const std::string picture = m_config.file("close-face.png");
    ASSERT_TRUE(writeCloseFace(picture));
    const struct {
        const char* lang;
        const char* today;
        bool chinese;
    } desktops[] = {{"en_US.UTF-8", "Today", false}, {"zh_CN.UTF-8", "今天", true}};
    for (const auto& desktop : desktops) {
        SCOPED_TRACE(desktop.lang);
        // Written anew in each round, so that nothing the first desktop's run stored reaches the
        // second.
        writeFile(settingsPath(), settingsWith(true, false, true, false, false));
        // One file per language: in a shared one, the second round would find the first round's
        // reminder and stop waiting at once.
        const std::string textsPath = m_config.file(std::string("shown-texts-") + desktop.lang);
        QProcessEnvironment env = environment();
        // These take precedence over LANG when the language is chosen, so a value from the machine
        // running the test would override the one set below.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("LANG"), QLatin1String(desktop.lang));
        env.insert(QStringLiteral("TAVRIN_SHOWN_TEXTS"), QString::fromStdString(textsPath));
        env.insert(QStringLiteral("TAVRIN_CAMERA"),
                   QStringLiteral("file:") + QString::fromStdString(picture));
        Program program(env); // with its main window

        // With posture and attention off only the distance reminder can pop up.
        auto reminderShown = [&] {
            for (const ShownLine& line : readShownTexts(textsPath))
                if (line.windowClass == QLatin1String("views::DistanceRemindWgt") &&
                    line.widget == QLatin1String("labelMessage"))
                    return true;
            return false;
        };
        auto ended = [&] {
            return program.process().state() == QProcess::NotRunning || program.process().waitForFinished(0);
        };
        waitUntil([&] { return reminderShown() || ended(); }, 180s);
        ASSERT_TRUE(reminderShown()) << program.process().readAllStandardError().toStdString();

        QString today;
        std::vector<std::string> wrongLanguage;
        bool message = false;
        // Reads the file afresh now that the reminder is in it. If a widget was written down more
        // than once, the last line decides for the tab and for the message.
        for (const ShownLine& line : readShownTexts(textsPath)) {
            const bool main = line.windowClass == QLatin1String("shell::TavrinLumo");
            const bool reminder = line.windowClass == QLatin1String("views::DistanceRemindWgt");
            if (main && line.widget == QLatin1String("btnToday") && line.kind == QLatin1String("button"))
                today = line.text;
            if (reminder && line.widget == QLatin1String("labelMessage"))
                message = !line.text.trimmed().isEmpty();
            // Every text of both windows is English on an English desktop; Chinese has its English
            // product name and digits beside its own texts, so only the reminder's message is looked at.
            const bool checked =
                desktop.chinese ? reminder && line.widget == QLatin1String("labelMessage") : main || reminder;
            // A text is wrong when its having Chinese characters differs from what the desktop
            // expects: "Today" passes in English, while "今天" would be reported. "中文" is the word
            // for the Chinese language itself, so it may stand in an English window.
            if (checked && shell::containsCjk(line.text) != desktop.chinese &&
                line.text != QString::fromUtf8("中文"))
                wrongLanguage.push_back(
                    (line.windowClass + " " + line.widget + " " + line.kind + ": " + line.text)
                        .toStdString());
        }
        EXPECT_EQ(today.toStdString(), desktop.today);
        EXPECT_TRUE(message) << "the distance reminder shows no message";
        // Collected first and reported together, so one run lists all the texts in the wrong
        // language and not just the first.
        for (const std::string& text : wrongLanguage)
            ADD_FAILURE() << "in the other language: " << text;
        ASSERT_TRUE(program.terminate());
        EXPECT_TRUE(program.waitForExit());
    }
}

TEST_F(TavrinLumoProgramTest, LumoctlReadsAndSwitchesTheRemindersAndARefusedCameraChangesNothing)
{
    writeFile(settingsPath(), settingsWith(false, true, false, true, false));
    Program program(environment(), {QStringLiteral("-s")});
    ASSERT_TRUE(waitUntil([] { return platform::findWindow("Tavrin Lumo") != 0; }, 60s))
        << program.process().readAllStandardError().toStdString();
    const std::string initial = "rest: on\ndistance: off\nposture: on\nattention: off\n"; // 0x2121

    Answer status = lumoctl({QStringLiteral("status")});
    EXPECT_EQ(0, status.exitCode) << status.error;
    EXPECT_EQ(initial, status.output);

    // Distance needs the camera, which is not allowed: the program asks, and Escape refuses.
    QProcess distanceOn;
    // Started without waiting: lumoctl gets its answer only after the camera question is settled,
    // and the test has to play the user in the meantime.
    startLumoctl(distanceOn, {QStringLiteral("distance"), QStringLiteral("on")});
    QProcess refuse;
    refuse.setProcessEnvironment(environment());
    refuse.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QString::fromUtf8("^(Camera|摄像头)$"),
                  QStringLiteral("windowfocus"), QStringLiteral("--sync"), QStringLiteral("key"),
                  QStringLiteral("Escape")});
    ASSERT_TRUE(refuse.waitForStarted(10000)) << "xdotool is not installed";
    // The limit covers the case that no question comes up, where `--sync` would wait for ever. The
    // tool is killed and collected before the ASSERT can leave the test.
    const bool refused = refuse.waitForFinished(60000);
    if (!refused)
        refuse.kill();
    refuse.waitForFinished(10000);
    ASSERT_TRUE(refused) << "no camera question came up";
    ASSERT_TRUE(distanceOn.waitForFinished(90000));
    EXPECT_EQ(3, distanceOn.exitCode());
    EXPECT_NE(std::string::npos, distanceOn.readAllStandardError().toStdString().find("refused"));
    status = lumoctl({QStringLiteral("status")});
    EXPECT_EQ(initial, status.output);
    // settingsWith() wrote both keys as false, so this shows that the refusal stored neither the
    // camera permission nor the switch.
    EXPECT_EQ(false, storedSetting("cameraEnabled").toBool());
    EXPECT_EQ(false, storedSetting("distanceCalculateEnabled_Adult").toBool());

    // Rest can be switched without the camera, so no question comes up and the plain blocking call
    // is enough. The status afterwards must differ from the initial one in the rest line alone.
    const Answer restOff = lumoctl({QStringLiteral("rest"), QStringLiteral("off")});
    EXPECT_EQ(0, restOff.exitCode) << restOff.error;
    EXPECT_EQ("done\n", restOff.output);
    EXPECT_EQ(false, storedSetting("restCalculateEnabled_Adult").toBool());
    EXPECT_EQ("rest: off\ndistance: off\nposture: on\nattention: off\n",
              lumoctl({QStringLiteral("status")}).output);

    ASSERT_TRUE(program.terminate());
    EXPECT_TRUE(program.waitForExit());
}

TEST_F(TavrinLumoProgramTest, ClosingTheStartPageOnTheFirstRunEndsTheProgramAndKeepsItAFirstRun)
{
    // SetUp wrote the settings of a returning user; without the file the program takes this start
    // for its first.
    std::filesystem::remove(settingsPath());
    // In the click below, `%1` is xdotool's own notation for the first window its search found,
    // and the two coordinates count from that window's corner.
    Program program(environment());
    // The start page's close button, at the right end of its title row.
    ASSERT_TRUE(
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral("^Tavrin Lumo$"), QStringLiteral("mousemove"),
                 QStringLiteral("--window"), QStringLiteral("%1"), QStringLiteral("825"),
                 QStringLiteral("40"), QStringLiteral("click"), QStringLiteral("1")}))
        << "no start page came up";
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(QProcess::NormalExit, program.process().exitStatus());
    EXPECT_EQ(0, program.process().exitCode()) << program.process().readAllStandardError().toStdString();
    // A missing key reads as false too, so this accepts both and asks only that the next start is
    // again a first run. The first day is kept even though the run was broken off.
    EXPECT_FALSE(storedSetting("everLaunched").toBool());
    EXPECT_EQ(QDate::currentDate(), storedSetting("firstDay").toDate());
}

TEST_F(TavrinLumoProgramTest, AFirstRunDrivenLikeAUserStoresItsChoicesAndTheNextStartGoesStraightIn)
{
    std::filesystem::remove(settingsPath());
    {
        // The block ends this program before the second start further down, which would otherwise
        // meet a running instance.
        Program program(environment());
        // Tick the agreement, then the second mode button: student mode.
        ASSERT_TRUE(
            typeInto(QStringLiteral("^Tavrin Lumo$"), {QStringLiteral("space"), QStringLiteral("Tab"),
                                                       QStringLiteral("Tab"), QStringLiteral("space")}))
            << "no start page came up";
        ASSERT_TRUE(typeInto(QString::fromUtf8("^(Camera|摄像头)$"), {QStringLiteral("Return")}))
            << "no camera question came up";
        // The posture guide's first-run use: Escape passes it like its "下一步".
        ASSERT_TRUE(typeInto(QString::fromUtf8("^(Posture guide|坐姿引导)$"), {QStringLiteral("Escape")}))
            << "no posture guide came up";
        // Next, then "Got it".
        ASSERT_TRUE(typeInto(QString::fromUtf8("^(New user guide|新手引导)$"),
                             {QStringLiteral("Return"), QStringLiteral("Return")}))
            << "no new-user guide came up";
        ASSERT_TRUE(waitUntil(
            [&] { return windowViewable("Tavrin Lumo") && storedSetting("everLaunched").toBool(); }, 60s))
            << program.process().readAllStandardError().toStdString();

        EXPECT_EQ(false, storedSetting("adultMode").toBool());
        EXPECT_EQ(true, storedSetting("cameraEnabled").toBool());
        // Stored only when the box is toggled; untouched, the programme stays on.
        EXPECT_FALSE(storedSetting("experienceImproveEnabled").isValid());
        EXPECT_EQ(QDate::currentDate(), storedSetting("firstDay").toDate());
        // Allowing the camera switches on the features for both modes, not just for the chosen
        // student mode: 3 features x 2 modes x 2 kinds make 12 keys, such as
        // "distanceCalculateEnabled_Adult". The voice is checked for the child mode alone, which
        // adds 3 more.
        for (const char* feature : {"distance", "posture", "attention"}) {
            for (const char* mode : {"_Adult", "_Child"}) {
                for (const char* kind : {"CalculateEnabled", "PopEnabled"}) {
                    const std::string key = std::string(feature) + kind + mode;
                    EXPECT_EQ(true, storedSetting(key.c_str()).toBool()) << key;
                }
            }
            const std::string voice = std::string(feature) + "VoiceEnabled_Child";
            EXPECT_EQ(true, storedSetting(voice.c_str()).toBool()) << voice;
        }
        ASSERT_TRUE(program.terminate());
        ASSERT_TRUE(program.waitForExit());
        EXPECT_EQ(0, program.process().exitCode());
    }
    // The event is named after adult mode, so choosing student mode is sent as "TurnOff". The file
    // is read after the program has ended.
    EXPECT_TRUE(eventSent("FirstLauchMode", "FirstLaunchChooseAdultMode", "TurnOff"));
    EXPECT_TRUE(eventSent("CameraAuthority", "FirstLaunchAllowCameraResult", "TurnOn"));

    Program second(environment());
    // The main window is built without waiting for anyone: no start page, no camera question.
    ASSERT_TRUE(waitUntil([] { return platform::findWindow("Tavrin Lumo") != 0; }, 60s))
        << second.process().readAllStandardError().toStdString();
    EXPECT_TRUE(waitUntil([&] { return windowViewable("Tavrin Lumo"); }, 30s));
    // The start page, the camera question or a guide left on screen would keep a user from going
    // straight in. The start page shares the main window's title, so this loop catches the others.
    for (const TopLevel& window : topLevels())
        EXPECT_FALSE(window.viewable && window.title != "Tavrin Lumo") << window.title;
    ASSERT_TRUE(second.terminate());
    EXPECT_TRUE(second.waitForExit());
}

TEST_F(TavrinLumoProgramTest, AHiddenFirstRunAsksForTheCameraButShowsNoGuide)
{
    std::filesystem::remove(settingsPath());
    Program program(environment(), {QStringLiteral("-s")});
    // One Tab fewer than in the test above, so the last space presses the first mode button: adult
    // mode.
    ASSERT_TRUE(typeInto(QStringLiteral("^Tavrin Lumo$"),
                         {QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("space")}))
        << "no start page came up";
    ASSERT_TRUE(typeInto(QString::fromUtf8("^(Camera|摄像头)$"), {QStringLiteral("Escape")}))
        << "no camera question came up";
    // The first run is over only once no guide holds it up.
    ASSERT_TRUE(waitUntil([&] { return storedSetting("everLaunched").toBool(); }, 60s))
        << program.process().readAllStandardError().toStdString();
    EXPECT_TRUE(waitUntil([] { return platform::findWindow("Tavrin Lumo") != 0; }, 30s));
    // The start page goes; the main window stays hidden.
    EXPECT_TRUE(waitUntil([&] { return !windowViewable("Tavrin Lumo"); }, 30s));
    // Checked in both languages, as the desktop's language is taken over from the machine that
    // runs the test.
    EXPECT_FALSE(windowViewable("New user guide") || windowViewable("新手引导"));
    EXPECT_EQ(true, storedSetting("adultMode").toBool());
    EXPECT_EQ(false, storedSetting("cameraEnabled").toBool());
    // A sample across features, modes and kinds: refusing the camera must leave the features that
    // need it off in both modes. A key that was not stored also reads as false.
    for (const char* key : {"distanceCalculateEnabled_Adult", "postureCalculateEnabled_Child",
                            "attentionPopEnabled_Adult", "distanceVoiceEnabled_Child"})
        EXPECT_EQ(false, storedSetting(key).toBool()) << key;
    ASSERT_TRUE(program.terminate());
    EXPECT_TRUE(program.waitForExit());
    EXPECT_TRUE(eventSent("FirstLauchMode", "FirstLaunchChooseAdultMode", "TurnOn"));
    EXPECT_TRUE(eventSent("CameraAuthority", "FirstLaunchAllowCameraResult", "TurnOff"));
}

} // namespace
} // namespace shell
