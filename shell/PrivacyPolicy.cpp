/*
 * Chooses between the installed policy document and a configured web address, then hands the
 * choice to the desktop's URL opener.
 */
#include "PrivacyPolicy.h"

#include "AppSettings.h"
#include "AppState.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QSettings>

namespace shell {

QUrl privacyPolicyUrl(const QString& appDir, bool chinese, const QString& configured)
{
    // Built first because it serves both a Chinese interface and a configured address that is
    // rejected.
    const QUrl local = QUrl::fromLocalFile(appDir + QStringLiteral("/Resources/html/PrivacyAgreement.html"));
    if (chinese)
        return local;
    // Only web addresses: a configured value must not make the desktop run or open anything else.
    const QUrl web(configured, QUrl::StrictMode);
    // An absent setting reads as an empty string, which is not valid; a file: value fails on its
    // scheme. Both end at the installed document.
    if (web.isValid() && (web.scheme() == QLatin1String("https") || web.scheme() == QLatin1String("http")) &&
        !web.host().isEmpty())
        return web;
    return local;
}

bool openPrivacyPolicy()
{
    const QString configured =
        QSettings(QLatin1String(settings::key::kOrganisation), QLatin1String(settings::key::kApplication))
            .value(QLatin1String(kPrivacyPolicyUrlKey))
            .toString();
    return QDesktopServices::openUrl(
        privacyPolicyUrl(QCoreApplication::applicationDirPath(), appState().uiLanguageChinese, configured));
}

} // namespace shell
