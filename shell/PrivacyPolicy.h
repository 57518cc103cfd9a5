#pragma once

namespace shell {

// Opens the privacy policy in the default browser: the installed Chinese document when the
// interface is Chinese, the maker's page otherwise.
void openPrivacyPolicy();

} // namespace shell
