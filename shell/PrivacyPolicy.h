#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace platform {
class ProcessRunner;
} // namespace platform

namespace shell {

class SoftwareLicenseWgt;

// Where the privacy policy is read: the Chinese document installed beside the program under
// Resources/html/ when the interface is Chinese; otherwise `configured` when it is a valid web
// address, else the English document installed beside the Chinese one.
QUrl privacyPolicyUrl(const QString& appDir, bool chinese, const QString& configured);

// Whether the desktop names a program for the address: xdg-open alone succeeds even where
// nothing is set up to show a web page, and then shows nothing.
bool desktopHasHandler(const QUrl& url, platform::ProcessRunner& runner);

// How the privacy policy is opened; tests put fakes in.
struct PolicyOpener {
    std::function<bool(const QUrl&)> openUrl;  // unset: QDesktopServices
    platform::ProcessRunner* runner = nullptr; // unset: the system's
};

// Opens the privacy policy in the desktop's browser; where the desktop has none for it, the
// program's own viewer shows the document over `parent` and is returned (it deletes itself when
// closed).
SoftwareLicenseWgt* openPrivacyPolicy(QWidget* parent, const PolicyOpener& opener = {});

} // namespace shell
