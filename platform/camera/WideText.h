#pragma once

#include <string>

namespace camera {

// UTF-8 <-> wide text for the client's wide-character logger and selector entries.
std::wstring toWide(const std::string& utf8);
std::string toUtf8(const std::wstring& wide);

} // namespace camera
