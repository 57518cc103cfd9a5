#pragma once

#include <QString>

namespace shell {

// Starting at login through an XDG autostart entry, hidden (the "-s" switch).
class AutoStart {
public:
    // $XDG_CONFIG_HOME/autostart/TavrinLumo.desktop, ~/.config when the variable is unset,
    // empty or relative.
    static QString entryPath();

    // The whole entry that starts programPath hidden.
    static QByteArray entryText(const QString& programPath);

    // Makes the entry match the setting: written (or rewritten when it starts another path)
    // when enabled, removed when disabled. Other files in the folder are left alone. False
    // when the folder or the entry cannot be written or removed.
    static bool apply(bool enabled, const QString& programPath);
    // The same for the running program.
    static bool apply(bool enabled);
};

} // namespace shell
