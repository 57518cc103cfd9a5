#pragma once

#include "Gallery.h"
#include "TestSupport.h"

#include <QApplication>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tools::gallery::test {

// The application a gallery test builds its windows in, set up as the gallery sets up its own.
// The main window's shots read and write settings and look for buses: never the user's.
class GalleryApplication {
public:
    GalleryApplication()
        : m_configHome("XDG_CONFIG_HOME", m_home.path()),
          m_sessionBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_home.file("none")),
          m_systemBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + m_home.file("none")),
          m_pulse("PULSE_SERVER", "unix:" + m_home.file("none")),
          m_app(std::make_unique<QApplication>(m_argc, m_argv))
    {
        setUpApplication();
    }
    ~GalleryApplication() { useLanguage(true); }

private:
    platform::test::ScopedRuntimeDir m_runtimeDir; // for the gallery and the test alike
    platform::test::TempDir m_home{"lumo-gallery-home"};
    platform::test::ScopedEnv m_configHome;
    platform::test::ScopedEnv m_sessionBus;
    platform::test::ScopedEnv m_systemBus;
    platform::test::ScopedEnv m_pulse;
    int m_argc = 1;
    char m_name[12] = "GalleryTest";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

// One application for all tests of a program: Qt wants a single one per process.
class GalleryTestBase : public testing::Test {
protected:
    static void SetUpTestSuite() { s_application = new GalleryApplication; }
    static void TearDownTestSuite()
    {
        delete s_application;
        s_application = nullptr;
    }

    // Builds and renders every shot in the language and hands each window, laid out as it shows,
    // to `look`, which names its faults.
    static void lookAtEveryShot(const Language& language,
                                const std::function<TextFaults(const QWidget&)>& look)
    {
        useLanguage(language.chinese);
        for (const Shot& shot : shots()) {
            const std::unique_ptr<QWidget> window = shot.build();
            render(*window);
            for (const QString& fault : look(*window))
                ADD_FAILURE() << (language.folder + QLatin1Char('/') + shot.fileName()).toStdString() << ": "
                              << fault.toStdString();
        }
    }

private:
    static inline GalleryApplication* s_application = nullptr;
};

} // namespace tools::gallery::test
