#include "PrivacyPolicy.h"

namespace shell {

void openPrivacyPolicy() {}

} // namespace shell
