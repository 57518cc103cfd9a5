#include "InterfaceLanguage.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(InterfaceLanguageTest, DesktopLanguagesAndTheSettingDecideTheInterfaceLanguage)
{
    const struct {
        const char* desktop;
        QStringList languages; // as QLocale::uiLanguages() gives them
    } desktops[] = {
        {"en_US", {"en-US", "en"}},
        {"de_DE", {"de-DE", "de"}},
        {"zh_CN", {"zh-CN", "zh"}},
        {"zh_TW", {"zh-TW", "zh"}},
        {"C", {"C"}},
        {"empty", {}},
    };
    const struct {
        LanguageChoice choice;
        const char* name;
    } choices[] = {{LanguageChoice::FollowDesktop, "follow"},
                   {LanguageChoice::Chinese, "Chinese"},
                   {LanguageChoice::English, "English"}};
    for (const auto& desktop : desktops) {
        const bool chineseDesktop = desktop.languages.value(0).startsWith(QLatin1String("zh"));
        for (const auto& c : choices) {
            SCOPED_TRACE(std::string(desktop.desktop) + " / " + c.name);
            const bool expected = c.choice == LanguageChoice::FollowDesktop
                                      ? chineseDesktop
                                      : c.choice == LanguageChoice::Chinese;
            EXPECT_EQ(chineseInterface(desktop.languages, c.choice), expected);
        }
    }
}

TEST(InterfaceLanguageTest, OnlyTheFirstDesktopLanguageCounts)
{
    EXPECT_FALSE(chineseInterface({"en-GB", "zh-CN"}, LanguageChoice::FollowDesktop));
    EXPECT_TRUE(chineseInterface({"zh-Hant-HK", "en"}, LanguageChoice::FollowDesktop));
    EXPECT_TRUE(chineseInterface({"zh_SG"}, LanguageChoice::FollowDesktop));
    EXPECT_FALSE(chineseInterface({"zu-ZA"}, LanguageChoice::FollowDesktop));
}

TEST(InterfaceLanguageTest, AStoredNumberOutsideTheChoicesFollowsTheDesktop)
{
    EXPECT_EQ(languageChoiceFromStored(0), LanguageChoice::FollowDesktop);
    EXPECT_EQ(languageChoiceFromStored(1), LanguageChoice::Chinese);
    EXPECT_EQ(languageChoiceFromStored(2), LanguageChoice::English);
    EXPECT_EQ(languageChoiceFromStored(3), LanguageChoice::FollowDesktop);
    EXPECT_EQ(languageChoiceFromStored(-1), LanguageChoice::FollowDesktop);
}

TEST(InterfaceLanguageTest, DatesAndNumbersFollowTheChosenLanguage)
{
    const QLocale before;
    const struct {
        bool chinese;
        const char* name;
        const char* month;
        const char* number;
    } cases[] = {{true, "zh_CN", "一月", "12,345.5"}, {false, "en_US", "January", "12,345.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useInterfaceLocale(c.chinese);
        EXPECT_EQ(QLocale().name(), QLatin1String(c.name));
        EXPECT_EQ(QLocale().monthName(1), QString::fromUtf8(c.month));
        EXPECT_EQ(QLocale().toString(12345.5, 'f', 1), QLatin1String(c.number));
    }
    QLocale::setDefault(before);
}

// Run by the test below in a process of its own: the system locale is read once per process.
TEST(InterfaceLanguageTest, ReportsTheDesktopChoice)
{
    const QByteArray expected = qgetenv("LUMO_EXPECT_CHINESE");
    if (expected.isEmpty())
        GTEST_SKIP() << "run by EnvironmentVariablesReachTheChoice";
    EXPECT_EQ(chineseInterface(desktopLanguages(), LanguageChoice::FollowDesktop), expected == "1")
        << desktopLanguages().join(QLatin1Char(',')).toStdString();
}

TEST(InterfaceLanguageTest, EnvironmentVariablesReachTheChoice)
{
    const struct {
        const char* language;
        const char* lcAll;
        const char* lang;
        bool chinese;
    } cases[] = {
        {"", "", "en_US.UTF-8", false},
        {"", "", "zh_CN.UTF-8", true},
        {"", "", "zh_TW.UTF-8", true},
        {"", "", "de_DE.UTF-8", false},
        {"", "", "C", false},
        {"", "", "", false},
        {"", "zh_CN.UTF-8", "en_US.UTF-8", true},
        {"en_US:zh_CN", "", "zh_CN.UTF-8", false},
        {"zh_CN:en", "", "en_US.UTF-8", true},
    };
    int argc = 1;
    char name[] = "InterfaceLanguageTest";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("LANGUAGE=") + c.language + " LC_ALL=" + c.lcAll + " LANG=" + c.lang);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            env.remove(QLatin1String(name));
        const std::pair<const char*, const char*> values[] = {
            {"LANGUAGE", c.language}, {"LC_ALL", c.lcAll}, {"LANG", c.lang}};
        for (const auto& [name, value] : values) {
            if (*value)
                env.insert(QLatin1String(name), QLatin1String(value));
        }
        env.insert(QStringLiteral("LUMO_EXPECT_CHINESE"),
                   c.chinese ? QStringLiteral("1") : QStringLiteral("0"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(self, {QStringLiteral("--gtest_filter=InterfaceLanguageTest.ReportsTheDesktopChoice")});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    }
}

} // namespace
} // namespace shell
