// Every window the program opens by itself leaves the keyboard with the program the user is
// typing in: checked under a real window manager (openbox on a private Xvfb), with another
// program's window holding the focus.

#include "CameraInUseNotice.h"
#include "CameraOpenFailedWgt.h"
#include "ConfirmUpdateWgt.h"
#include "ExScreenRemindWgt.h"
#include "ExposeInfoWgt.h"
#include "FakeSessionLock.h"
#include "PowerRemindWgt.h"
#include "RemindWgt.h"
#include "ReminderPopupWindows.h"
#include "RestRemindWgt.h"
#include "RunningMessageBox.h"
#include "ServiceProcess.h"
#include "SettingsModel.h"
#include "TestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace shell::test {

namespace {

using platform::test::waitUntil;

// Our own connection to the display, to ask the window manager what it did.
class Desktop {
public:
    // A null name means the display in DISPLAY, so that variable must be set before a Desktop is
    // made. Opening can fail; the other methods use the connection unchecked, so callers ask
    // connected() first.
    Desktop() : m_display(XOpenDisplay(nullptr)) {}
    ~Desktop()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool connected() const { return m_display != nullptr; }

    // The window manager's own view of which window is active, or 0 when it names none. inputFocus
    // asks the X server instead, and the test compares both because the two can differ.
    Window activeWindow() { return windowProperty(root(), "_NET_ACTIVE_WINDOW"); }
    // A window manager that follows the EWMH standard sets this property on the root window once
    // it runs, so 0 means none has taken over yet.
    bool managed() { return windowProperty(root(), "_NET_SUPPORTING_WM_CHECK") != 0; }
    Window inputFocus()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus;
    }

    // Asks the window manager to focus `window`, as a task bar would.
    void activate(Window window)
    {
        // Clients do not set the active window themselves: they send this message to the root
        // window, with the event masks that deliver it to the window manager.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // from a pager: honoured whatever the user time
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        // Xlib buffers requests and nothing here waits for a reply, so without the flush the
        // message could stay unsent. The call returns before the window manager has acted; callers
        // wait for activeWindow to change.
        XFlush(m_display);
    }

    // Returns once the window manager has handled everything sent to it before: it answers a
    // request for frame sizes by setting a property, after all the requests queued before it.
    bool settle()
    {
        // The probe is never mapped, so it cannot disturb the focus. It selects property changes
        // because the answer arrives as one.
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        const Window probe = XCreateWindow(m_display, root(), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                                           CopyFromParent, CWEventMask, &attributes);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = probe;
        event.xclient.message_type = atom("_NET_REQUEST_FRAME_EXTENTS");
        event.xclient.format = 32;
        XSendEvent(m_display, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(m_display);
        const Atom extents = atom("_NET_FRAME_EXTENTS");
        // Qt's events are handled on each round so that the program's own windows keep responding
        // meanwhile. The inner loop drops unrelated events and accepts only the frame property of
        // this call's probe. Without an answer the wait gives up and settle returns false.
        const bool answered = waitUntil([&] {
            QCoreApplication::processEvents();
            while (XPending(m_display)) {
                XEvent got;
                XNextEvent(m_display, &got);
                if (got.type == PropertyNotify && got.xproperty.window == probe &&
                    got.xproperty.atom == extents)
                    return true;
            }
            return false;
        });
        XDestroyWindow(m_display, probe);
        XFlush(m_display);
        return answered;
    }

private:
    Window root() const { return DefaultRootWindow(m_display); }
    // False lets the server create a name it does not know yet, so asking before the window
    // manager has used the name still gives a valid atom.
    Atom atom(const char* name) { return XInternAtom(m_display, name, False); }

    // Reads one window id from a property and gives 0 if the property is missing, empty or of
    // another type. Xlib hands over format 32 items as longs, also where a long has 64 bits, which
    // is why the cast to Window fits.
    Window windowProperty(Window window, const char* name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        Window value = 0;
        if (XGetWindowProperty(m_display, window, atom(name), 0, 1, False, XA_WINDOW, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr && count == 1 && format == 32)
            value = *reinterpret_cast<Window*>(data);
        // Xlib allocates the buffer, and it must be freed even when the value was not usable.
        if (data)
            XFree(data);
        return value;
    }

    Display* m_display;
};

// Filled in by main from the other program's first output line before the tests run; 0 would mean
// that it never got the focus.
Window s_holder = 0; // the other program's window

// One window to check. The pointer that show returns is not owned by the case: the test's kept
// list or its popups object keeps the window alive.
struct Case {
    const char* name;
    std::function<QWidget*()> show; // shows the window the way the program does
    bool takesFocus;
    // Where the window manager leaves it: 5 px inside the bottom right of the available area.
    bool atBottomRight = false;
    std::function<void()> before = nullptr; // sets the scene, before the other program takes the focus
};

// Each case gives the focus to the other program, opens one window, waits for the window manager
// to finish and then looks at who holds the focus. One desktop serves all cases in turn, so a case
// must start by restoring the focus.
TEST(NoticeFocus, NoWindowOpenedByTheProgramTakesTheFocus)
{
    Desktop desktop;
    ASSERT_TRUE(desktop.connected());
    settings::SettingsModel& model = settings::settingsModel();
    platform::FakeSessionLock sessionLock;
    // Owns the windows until the test ends, also when an ASSERT leaves early. It is declared after
    // sessionLock and before popups, so popups goes first, then the main window it was given, and
    // the lock that the windows use goes last.
    std::vector<std::unique_ptr<QWidget>> kept;
    const auto keep = [&](QWidget* window) {
        kept.emplace_back(window);
        return window;
    };
    // Keeps the window and shows it with `show`.
    const auto opened = [&](auto* window, auto show) {
        // Both parameters are generic so that show receives the window's concrete type;
        // showRemind, showNotice and the like are not members of QWidget.
        keep(window);
        show(window);
        return static_cast<QWidget*>(window);
    };
    const auto showRemind = [](auto* window) { window->showRemind(); };
    const auto showNotice = [](auto* window) { window->showNotice(); };
    const SnoozeFeatures features{true, true, false};
    // The program's main window, which owns the picture-quality notice.
    QWidget* mainWindow = keep(new QWidget);
    mainWindow->setWindowTitle(QStringLiteral("main window"));
    mainWindow->resize(300, 200);
    std::unique_ptr<views::ReminderPopupWindows> popups;
    const auto showExposeThroughEngine = [&] {
        // A fresh object for each case that uses it, so the second case does not reuse the window
        // of the first. These windows belong to popups and are not passed to keep.
        popups = std::make_unique<views::ReminderPopupWindows>(sessionLock, model, mainWindow);
        popups->showExposeNotice(true);
        return static_cast<QWidget*>(popups->exposeWindow());
    };

    const Case cases[] = {
        // The check itself: a window that asks for the focus gets it.
        {"an ordinary window asking for the focus",
         [&] {
             // Without this case the test would also pass on a desktop where no new window ever
             // got the focus.
             auto* window = keep(new QWidget);
             window->resize(200, 100);
             window->show();
             window->activateWindow();
             return window;
         },
         true},
        {"distance reminder", [&] { return opened(new views::DistanceRemindWgt(model), showRemind); }, false,
         true},
        {"posture reminder", [&] { return opened(new views::PostureRemindWgt(model), showRemind); }, false},
        {"attention reminder", [&] { return opened(new views::AttentionRemindWgt(model), showRemind); },
         false},
        {"rest reminder",
         [&] {
             return opened(new views::RestRemindWgt(sessionLock, model), [](auto* w) { w->showFor(60); });
         },
         false, true},
        {"covered-lens notice",
         [&] { return opened(new views::ExposeInfoWgt, [](auto* w) { w->showNotice(true); }); }, false, true},
        // As the program shows it: owned by the main window, hidden in the tray or open behind.
        {"covered-lens notice, main window in the tray", showExposeThroughEngine, false, true},
        {"covered-lens notice, main window open", showExposeThroughEngine, false, true,
         [&] {
             mainWindow->show();
             // Waits for the main window to be on screen, so that any focus it gets comes before
             // the loop hands the focus to the other program.
             waitUntil([&] {
                 QCoreApplication::processEvents();
                 return mainWindow->windowHandle() && mainWindow->windowHandle()->isExposed();
             });
         }},
        {"camera-failure notice",
         [&] { return opened(new views::CameraOpenFailedWgt, [](auto* w) { w->noticeFailure(); }); }, false,
         true},
        {"camera-in-use notice", [&] { return opened(new CameraInUseNotice, showNotice); }, false},
        {"battery notice", [&] { return opened(new PowerRemindWgt(features), showNotice); }, false},
        {"second-monitor notice", [&] { return opened(new ExScreenRemindWgt(features), showNotice); }, false},
        {"camera-on hint", [&] { return opened(new RunningMessageBox, [](auto* w) { w->showMode(0); }); },
         false},
        {"update offer",
         [&] { return opened(new update_client::ConfirmUpdateWgt, [](auto* w) { w->showMode(1); }); }, false},
    };
    for (const Case& c : cases) {
        // Must run before activate: a window opened afterwards could take the focus and be
        // mistaken for the window under test.
        if (c.before)
            c.before();
        desktop.activate(s_holder);
        // The request is asynchronous, so the case goes on only once the window manager reports
        // the change. Failure ends the whole test, as the later comparisons would mean nothing.
        ASSERT_TRUE(waitUntil([&] { return desktop.activeWindow() == s_holder; })) << c.name;
        QWidget* window = c.show();
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            // windowHandle is null until the native window exists, hence the check before
            // isExposed.
            return window->windowHandle() && window->windowHandle()->isExposed();
        })) << c.name;
        // Being exposed does not prove that the focus has been decided. Without this wait a window
        // that took the focus a moment later could still pass.
        ASSERT_TRUE(desktop.settle()) << c.name;
        // For a case with takesFocus false both sides must be false, so the other program has to
        // be active still; for the first case it must have lost that place.
        EXPECT_EQ(desktop.activeWindow() != s_holder, c.takesFocus) << c.name;
        // Checks the keyboard itself at the X server, which a window could grab without becoming
        // the active one.
        EXPECT_EQ(desktop.inputFocus() == window->winId(), c.takesFocus) << c.name;
        if (c.atBottomRight) {
            const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
            EXPECT_EQ(window->frameGeometry().topLeft(),
                      views::bottomRightPlacement(available, window->size()))
                << c.name;
        }
        // Takes the window off the screen before the next case but does not delete it. A main
        // window opened by a case's before stays open for the cases that follow.
        window->hide();
    }
}

// The other program: one window that takes the focus and says which window it is.
int holdFocus(int argc, char** argv)
{
    // Runs in a process of its own, started by main with --hold-focus, because the focus has to
    // belong to another program.
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("another program"));
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    if (!waitUntil([&] {
            QCoreApplication::processEvents();
            return window.isActiveWindow();
        }))
        return 1;
    // Printed only once the window is active, so the line doubles as the ready signal. On failure
    // nothing is printed, and the parent reads an id of 0.
    std::printf("%lu\n", static_cast<unsigned long>(window.winId()));
    // Output to a pipe is buffered and exec does not return, so without the flush the parent would
    // wait for the line in vain.
    std::fflush(stdout);
    return app.exec();
}

std::string selfPath()
{
    char path[4096] = {};
    // readlink adds no terminating zero and returns the length instead, from which the string is
    // built. An error gives an empty path.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

} // namespace

} // namespace shell::test

int main(int argc, char** argv)
{
    // Comes before all the setup: the child uses the display it was started with and must not
    // start a server and another child itself.
    if (argc > 1 && std::strcmp(argv[1], "--hold-focus") == 0)
        return shell::test::holdFocus(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const platform::test::ScopedRuntimeDir runtimeDir; // Qt's GUI wants one, never the user's
    const platform::test::TempDir home("lumo-focus-home");
    const platform::test::ScopedEnv configHome("XDG_CONFIG_HOME", home.file("config"));
    const platform::test::ScopedEnv cacheHome("XDG_CACHE_HOME", home.file("cache"));
    platform::test::XvfbServer xvfb;
    if (xvfb.display().empty()) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", xvfb.errorOutput().constData());
        return 1;
    }
    // The server has to report its display first, and openbox, Desktop, the child and Qt all look
    // it up when they start. That fixes the order of what follows; on return the objects go in
    // reverse, so the server outlives its clients.
    const platform::test::ScopedEnv displayEnv("DISPLAY", xvfb.display());
    const platform::test::ScopedEnv platformEnv("QT_QPA_PLATFORM", "xcb");
    platform::test::ServiceProcess openbox(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    {
        shell::test::Desktop desktop;
        // A window manager needs a moment to take over. The other program starts only after that,
        // since its window relies on one to become active.
        if (!desktop.connected() || !platform::test::waitUntil([&] { return desktop.managed(); })) {
            std::fprintf(stderr, "openbox did not start: %s\n", openbox.errorOutput().constData());
            return 1;
        }
    }
    platform::test::ServiceProcess holder(QString::fromStdString(shell::test::selfPath()),
                                          {QStringLiteral("--hold-focus")});
    // The line is a decimal number with a line end, such as "4194310", and toULong gives 0 for
    // anything else, including no line at all.
    shell::test::s_holder = holder.readLine(30000).trimmed().toULong();
    if (shell::test::s_holder == 0) {
        std::fprintf(stderr, "the other program did not take the focus: %s\n",
                     holder.errorOutput().constData());
        return 1;
    }
    // Made last, so that Qt connects to the private display and not to the user's.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
