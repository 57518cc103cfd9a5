/*
 * Picks the address of the privacy policy and gets it on the screen. openPrivacyPolicy() reads the
 * configured address, lets privacyPolicyUrl() choose between it and the installed documents, and
 * asks the desktop for a handler before opening. If there is none or opening fails, the built-in
 * viewer takes over.
 */
#include "PrivacyPolicy.h"

#include "AppSettings.h"
#include "AppState.h"
#include "ProcessRunner.h"
#include "SoftwareLicenseWgt.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace shell {

QUrl privacyPolicyUrl(const QString& appDir, bool chinese, const QString& configured)
{
    const QUrl local =
        QUrl::fromLocalFile(appDir + (chinese ? QStringLiteral("/Resources/html/PrivacyAgreement.html")
                                              : QStringLiteral("/Resources/html/PrivacyAgreement_en.html")));
    if (chinese)
        return local;
    // Only web addresses: a configured value must not make the desktop run or open anything else.
    const QUrl web(configured, QUrl::StrictMode);
    // An empty or malformed setting fails these tests and leads to the English document.
    if (web.isValid() && (web.scheme() == QLatin1String("https") || web.scheme() == QLatin1String("http")) &&
        !web.host().isEmpty())
        return web;
    return local;
}

bool desktopHasHandler(const QUrl& url, platform::ProcessRunner& runner)
{
    // A local file is looked up by its content type, a web address by its scheme, as in
    // x-scheme-handler/https.
    const std::string type =
        url.isLocalFile() ? std::string("text/html") : "x-scheme-handler/" + url.scheme().toStdString();
    platform::StartOptions options;
    options.output = platform::StartOptions::Output::Capture;
    const platform::ProcessResult result = runner.run({"xdg-mime", "query", "default", type}, options);
    // Blank output means that no default program is set, so a zero exit code alone does not count
    // as a handler.
    return result.started && result.exitCode == 0 &&
           !QString::fromStdString(result.output).trimmed().isEmpty();
}

SoftwareLicenseWgt* openPrivacyPolicy(QWidget* parent, const PolicyOpener& opener)
{
    const QString configured = settings::SettingsStore().readString(settings::Key::PrivacyPolicyUrl);
    const QUrl url =
        privacyPolicyUrl(QCoreApplication::applicationDirPath(), appState().uiLanguageChinese, configured);
    platform::PosixProcessRunner systemRunner;
    platform::ProcessRunner& runner = opener.runner ? *opener.runner : systemRunner;
    const auto open =
        opener.openUrl ? opener.openUrl : [](const QUrl& u) { return QDesktopServices::openUrl(u); };
    // The order matters: open() is tried only after a handler was found.
    if (desktopHasHandler(url, runner) && open(url))
        return nullptr;
    // The document travels with the program: show it ourselves.
    auto* viewer = new SoftwareLicenseWgt(SoftwareLicenseWgt::PrivacyPolicy, parent);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // Hiding counts as closing here; deleteLater() waits for the event loop, so the viewer is not
    // destroyed inside its own signal.
    QObject::connect(viewer, &SoftwareLicenseWgt::sigHide, viewer, &QObject::deleteLater);
    viewer->show();
    return viewer;
}

} // namespace shell
