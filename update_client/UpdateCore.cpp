/*
 * Turns outside text into values the update client can act on: version strings into a yes or no,
 * the updater's output into a port handle, a firmware file into a bounded name. Bad input gives
 * false, nullopt or the fallback name, and the functions share no state.
 */
#include "UpdateCore.h"

#include <QFile>

#include <charconv>
#include <vector>

namespace update_client {
namespace {

// Parts of a dotted version, empty parts dropped; nullopt when a part is not a decimal number that fits.
std::optional<std::vector<std::uint32_t>> versionParts(std::string_view text)
{
    std::vector<std::uint32_t> parts;
    while (!text.empty()) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
        // "1..0.41" therefore reads as 1, 0, 41, while "" and "." give an empty list, not nullopt.
        if (part.empty())
            continue;
        std::uint32_t value = 0;
        // from_chars skips no blanks and takes no sign for an unsigned value, so "-41" and " 0"
        // fail here; "41-beta" fails the end check.
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc() || end != part.data() + part.size())
            return std::nullopt;
        parts.push_back(value);
    }
    return parts;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool shoudUpdate(std::string_view newVersion, std::string_view programVersion)
{
    const auto fresh = versionParts(newVersion);
    const auto current = versionParts(programVersion);
    if (!fresh || !current)
        return false;
    const std::size_t count = std::min(fresh->size(), current->size());
    for (std::size_t i = 0; i < count; ++i) {
        if ((*fresh)[i] != (*current)[i])
            return (*fresh)[i] > (*current)[i];
    }
    return false;
}

std::optional<std::uint64_t> parseUpdaterHandle(std::string_view output)
{
    // Standard error shares the pipe, so anything after the first line is not ours to parse.
    std::string_view line = output.substr(0, output.find('\n'));
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back()))
        line.remove_suffix(1);
    if (line.empty())
        return std::nullopt;
    std::uint64_t handle = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), handle, 16);
    // "0x1a2b" is rejected by the end check, as parsing stops at the x; zero is refused because it
    // stands for no updater.
    if (error != std::errc() || end != line.data() + line.size() || handle == 0)
        return std::nullopt;
    return handle;
}

QString systemFamilyName(const QString& rootDir)
{
    QFile file(rootDir + QStringLiteral("/sys/class/dmi/id/product_family"));
    QString name;
    if (file.open(QIODevice::ReadOnly)) {
        // Firmware text is short; a bounded read keeps a broken file from costing anything.
        const QString raw = QString::fromUtf8(file.read(4 * kMaxSystemFamilyLength));
        // Control characters become blanks, not nothing, so the words around them stay apart.
        for (const QChar c : raw)
            name.append(c.category() == QChar::Other_Control ? QChar(' ') : c);
        name = name.simplified();
    }
    if (name.size() > kMaxSystemFamilyLength) {
        int cut = kMaxSystemFamilyLength;
        // Sizes count UTF-16 units: a pair starting at index 63 would be split, so it is dropped
        // whole and 63 units remain.
        if (name.at(cut - 1).isHighSurrogate())
            --cut;
        name = name.left(cut).trimmed();
    }
    return name.isEmpty() ? QString::fromLatin1(kFallbackSystemFamily) : name;
}

} // namespace update_client
