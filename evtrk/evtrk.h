#pragma once

// The usage-event library the desktop program links. This build keeps every event on this
// computer: one JSON line per event in $XDG_STATE_HOME/TavrinLumo/usage-events.jsonl. Nothing
// is ever sent anywhere. Strings are UTF-16 and NUL-terminated.

#define EVTRK_EXPORT __attribute__((visibility("default")))

extern "C" {

struct EvtrkPair {
    const char16_t* name;
    const char16_t* value;
};

using EvtrkCallback = void (*)(int result);

// Result codes.
enum : int {
    kEvtrkOk = 0,
    kEvtrkNotInitialised = 1,
    kEvtrkBadArgument = 2,
    kEvtrkStorageFailed = 3,
};

// The certificate serial number the event service would be checked against; kept only.
EVTRK_EXPORT void setCertSN(const char16_t* serial, const char16_t* reserved);
// Opens (creating) the event file. appId: 12 capital letters and digits.
EVTRK_EXPORT int initialize(int reserved0, const char16_t* appId, const char16_t* version, int reserved1,
                            void* reserved2, const char16_t* loadMode, const char16_t* reserved3,
                            int reserved4, int reserved5, int reserved6);
// Appends one event with pairCount name/value pairs; calls done with the result as well.
EVTRK_EXPORT int trackEventWithCallback(const char16_t* category, const char16_t* action, int reserved,
                                        int level, int pairCount, const EvtrkPair* pairs, EvtrkCallback done);
// Ends the library's work; later events fail with kEvtrkNotInitialised.
EVTRK_EXPORT void finish(bool flush);
}
