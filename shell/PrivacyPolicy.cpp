#include "PrivacyPolicy.h"

#include "AppSettings.h"
#include "AppState.h"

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
    if (web.isValid() && (web.scheme() == QLatin1String("https") || web.scheme() == QLatin1String("http")) &&
        !web.host().isEmpty())
        return web;
    return local;
}

bool openPrivacyPolicy()
{
    const QString configured = settings::SettingsStore().readString(settings::Key::PrivacyPolicyUrl);
    return QDesktopServices::openUrl(
        privacyPolicyUrl(QCoreApplication::applicationDirPath(), appState().uiLanguageChinese, configured));
}

} // namespace shell
