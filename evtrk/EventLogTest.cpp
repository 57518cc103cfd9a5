/*
 * Checks the event log at three levels: conversion of text to JSON, rollover of a full file, and
 * the exported library calls that write to it. Files go into temporary folders, and the library is
 * steered there through XDG_STATE_HOME.
 */
#include "EventLog.h"

#include "TestSupport.h"
#include "evtrk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using platform::test::ScopedEnv;
using platform::test::TempDir;

namespace {

std::vector<std::string> linesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(EventLogTest, TextBecomesValidJson)
{
    struct Case {
        std::u16string text;
        std::string json;
    };
    // The cases cover plain text, quotes and a backslash, a short and a numeric control escape,
    // three-byte and four-byte UTF-8, and the replacement of half a surrogate pair.
    const std::vector<Case> cases = {
        {u"TurnOn", "\"TurnOn\""},
        {u"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {u"a\nb\x01", "\"a\\nb\\u0001\""},
        {u"塔文", "\"\xe5\xa1\x94\xe6\x96\x87\""},
        {u"\U0001F600", "\"\xf0\x9f\x98\x80\""},
        {std::u16string(1, char16_t(0xD800)), "\"\xef\xbf\xbd\""}, // a lone surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.json, evtrk::jsonString(evtrk::toUtf8(c.text.c_str())));
}

TEST(EventLogTest, FullFileRollsOverKeepingWholeLines)
{
    TempDir dir;
    const std::string path = dir.file("state/TavrinLumo/events.jsonl");
    // A line with a one-digit number takes 27 bytes with its newline, so three fit in 100 bytes
    // (81) and a fourth (108) rolls the file over. Twelve events roll it over three times, leaving
    // 6 to 8 in ".1" and 9 to 11 in the current file.
    evtrk::EventLog log(path, 100);
    ASSERT_TRUE(log.open());
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(log.append("{\"n\":" + std::to_string(i) + ",\"pad\":\"xxxxxxxxxx\"}"));
    log.close();
    const std::vector<std::string> current = linesOf(path);
    const std::vector<std::string> older = linesOf(path + ".1");
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(older.empty());
    // The newest event is last in the current file and every line is whole.
    EXPECT_EQ("{\"n\":11,\"pad\":\"xxxxxxxxxx\"}", current.back());
    for (const auto& lines : {current, older}) {
        for (const std::string& line : lines)
            EXPECT_EQ('}', line.back()) << line;
    }
}

TEST(EventLogTest, LibraryKeepsEventsLocallyAndRefusesBadStarts)
{
    TempDir dir;
    const ScopedEnv state("XDG_STATE_HOME", dir.path());
    const EvtrkPair pair{u"DistanceThreshold_Adult", u"40"};

    EXPECT_EQ(kEvtrkNotInitialised, trackEventWithCallback(u"ComboBox", u"Changed", 0, 1, 1, &pair, nullptr));
    // This id has the right length of 12, so it is refused for its characters.
    EXPECT_EQ(kEvtrkBadArgument,
              initialize(0, u"lower-case!!", u"1.0.40", 1, nullptr, u"PRELOAD", u"", 0, 2, 0));

    setCertSN(u"5f3a9c1e7b2d48e6a0c4f8b2d6e1a3c5", u"");
    ASSERT_EQ(kEvtrkOk, initialize(0, u"TVLUMOLINUX1", u"1.0.40", 1, nullptr, u"PRELOAD", u"", 0, 2, 0));
    // Static, because a lambda that turns into a plain function pointer cannot capture a local.
    static int reported = -1;
    EXPECT_EQ(kEvtrkOk, trackEventWithCallback(u"ComboBox", u"Changed", 0, 1, 1, &pair,
                                               [](int result) { reported = result; }));
    EXPECT_EQ(kEvtrkOk, reported);
    EXPECT_EQ(kEvtrkBadArgument, trackEventWithCallback(u"ComboBox", u"Changed", 0, 1, 0, &pair, nullptr));
    finish(true);
    EXPECT_EQ(kEvtrkNotInitialised, trackEventWithCallback(u"ComboBox", u"Changed", 0, 1, 1, &pair, nullptr));

    const std::vector<std::string> lines = linesOf(dir.path() + "/TavrinLumo/usage-events.jsonl");
    // The calls refused before and after the good one must not have written anything.
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("\"category\":\"ComboBox\",\"action\":\"Changed\","
                                               "\"name\":\"DistanceThreshold_Adult\",\"value\":\"40\""))
        << lines[0];

    // A state folder that cannot be made: the library says so instead of pretending.
    std::ofstream(dir.file("blocker")) << "x";
    // The blocker is a plain file, so making a folder beneath it fails and initialize() reports
    // the storage error.
    const ScopedEnv blocked("XDG_STATE_HOME", dir.file("blocker"));
    EXPECT_EQ(kEvtrkStorageFailed,
              initialize(0, u"TVLUMOLINUX1", u"1.0.40", 1, nullptr, u"PRELOAD", u"", 0, 2, 0));
}
