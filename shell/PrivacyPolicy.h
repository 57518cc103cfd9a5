#pragma once

#include <QString>
#include <QUrl>

namespace shell {

// Where the privacy policy is read: the Chinese document installed beside the program under
// Resources/html/ when the interface is Chinese; otherwise `configured` when it is a valid web
// address, else the English document installed beside the Chinese one.
QUrl privacyPolicyUrl(const QString& appDir, bool chinese, const QString& configured);

// Opens the privacy policy in the default browser; false when the desktop could not open it.
bool openPrivacyPolicy();

} // namespace shell
