// Both languages of the desktop program are complete. English is the source language: every tr()
// string has a finished Chinese translation (lupdate runs over the sources into a copy of
// zh_CN.ts, so the check sees what the next update would produce), and no Chinese is left in the
// code, where the English interface would show it.
#include "InterfaceLanguage.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace resources::test {
namespace {

const QString kSourceDir = QStringLiteral(LUMO_SOURCE_DIR);

// The language chooser names Chinese in Chinese, in both interfaces.
bool allowedChinese(const QString& text)
{
    // The whole text has to match, so a longer literal that merely contains the word is not let
    // through.
    return text == QString::fromUtf8("中文");
}

// The program's own sources, tests and their helpers left out: what lupdate reads and the
// English interface is built from.
QStringList programSources()
{
    QStringList sources;
    for (const char* folder : {"shell", "views", "update_client", "monitor", "settings"}) {
        QDirIterator files(kSourceDir + "/" + folder, {"*.cpp", "*.h", "*.ui"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString name = file.section(QLatin1Char('/'), -1);
            // "Test" and "Benchmark" are looked for in the file name only, anywhere in it and
            // case-sensitively: SettingsTest.cpp is left out, while a folder with such a name
            // would not exclude its files.
            if (!name.contains("Test") && !name.contains("Benchmark") && !file.contains("/testdata/"))
                sources << file;
        }
    }
    // QDirIterator promises no order; sorting keeps the input of lupdate and the order of reported
    // findings the same from run to run.
    sources.sort();
    return sources;
}

// The line is counted from 1 and is the one where the literal opens, also for a raw string that
// spans several.
struct Literal {
    int line;
    QString text; // as written between the quotes
};

// The string literals of C++ source text, comments and character literals skipped; raw strings
// included. Enough of the language for our own sources, not a compiler.
std::vector<Literal> stringLiterals(const QString& code)
{
    // A single pass over the text. Each branch that skips ahead leaves i on the last character it
    // has dealt with, because the loop's own ++i then steps past it.
    std::vector<Literal> literals;
    int line = 1;
    const int size = code.size();
    auto isIdentifier = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (int i = 0; i < size; ++i) {
        const QChar c = code[i];
        const QChar next = i + 1 < size ? code[i + 1] : QChar();
        if (c == QLatin1Char('\n')) {
            ++line;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            // Stops before the newline, so that the next round counts it.
            while (i + 1 < size && code[i + 1] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = code.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? size : end + 2;
            // The newlines inside the comment are jumped over by the loop, so they are added here;
            // otherwise later literals would be reported too far up.
            line += code.midRef(i, stop - i).count(QLatin1Char('\n'));
            i = stop - 1;
        } else if (c == QLatin1Char('\'')) {
            // 1'000'000 separates digits; anything else opens a character literal.
            if (i > 0 && code[i - 1].isDigit())
                continue;
            // Skipping the literal keeps a double quote in single quotes from opening a string. A
            // backslash takes the next character with it, so an escaped single quote does not end
            // the literal.
            for (++i; i < size && code[i] != QLatin1Char('\'') && code[i] != QLatin1Char('\n'); ++i)
                if (code[i] == QLatin1Char('\\'))
                    ++i;
        } else if (c == QLatin1Char('"')) {
            // The R counts as a raw prefix when it stands alone or follows an encoding prefix such
            // as u8 or L. In VAR"x" it is the end of a name, and the literal is an ordinary one.
            const bool raw =
                i > 0 && code[i - 1] == QLatin1Char('R') &&
                (i < 2 || !isIdentifier(code[i - 2]) || code.midRef(i - 3, 2) == QLatin1String("u8") ||
                 code[i - 2] == QLatin1Char('L') || code[i - 2] == QLatin1Char('u') ||
                 code[i - 2] == QLatin1Char('U'));
            const int start = i + 1;
            int end = start;
            int textStart = start;
            if (raw) {
                const int open = code.indexOf(QLatin1Char('('), start);
                if (open < 0)
                    break;
                // A raw string ends only at its own delimiter. For R"x(a)x" the text between quote
                // and parenthesis is x, so the end looked for is )x" and the literal is a; quotes
                // and backslashes in between have no meaning.
                const QString close = QLatin1Char(')') + code.mid(start, open - start) + QLatin1Char('"');
                textStart = open + 1;
                end = code.indexOf(close, textStart);
                if (end < 0)
                    end = size;
                // Stored before the line count moves on, so the literal keeps the line it opens
                // on. An unterminated one reaches to the end of the text.
                literals.push_back({line, code.mid(textStart, end - textStart)});
                line += code.midRef(i, end - i).count(QLatin1Char('\n'));
                i = end + close.size() - 1;
                continue;
            }
            // Escapes are stepped over but not decoded: an escaped quote does not end the literal,
            // and the stored text keeps its backslash. If a backslash ends the file, end passes
            // size, which mid() tolerates.
            while (end < size && code[end] != QLatin1Char('"') && code[end] != QLatin1Char('\n')) {
                if (code[end] == QLatin1Char('\\'))
                    ++end;
                ++end;
            }
            literals.push_back({line, code.mid(textStart, end - textStart)});
            // Now on the closing quote; one character earlier, the next round would take that
            // quote for the start of another literal.
            i = end;
        }
    }
    return literals;
}

// "file:line: text" of every string literal in `files` with a Chinese, Japanese or Korean
// character, the allowed ones left out.
std::vector<std::string> cjkLiterals(const QStringList& files, const QString& root)
{
    std::vector<std::string> found;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // Reported as a finding, so an unreadable file fails the test instead of passing as
            // one without Chinese.
            found.push_back("cannot read " + path.toStdString());
            continue;
        }
        const QString code = QString::fromUtf8(file.readAll());
        // Drops the root and the slash after it: with root /src, /src/views/a.cpp is reported as
        // views/a.cpp.
        const QString name = path.startsWith(root) ? path.mid(root.size() + 1) : path;
        for (const Literal& literal : stringLiterals(code)) {
            if (shell::containsCjk(literal.text) && !allowedChinese(literal.text))
                found.push_back((name + ":" + QString::number(literal.line) + ": \"" + literal.text + "\"")
                                    .toStdString());
        }
    }
    return found;
}

// "context: source" of every message whose source text holds a Chinese, Japanese or Korean
// character: English is the source language.
std::vector<std::string> cjkSources(const QString& tsPath)
{
    QFile file(tsPath);
    if (!file.open(QIODevice::ReadOnly))
        return {"cannot read " + tsPath.toStdString()};
    std::vector<std::string> found;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            // In a .ts file the name comes before the messages of its context, so the last one
            // read belongs to the sources that follow.
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            const QString source = xml.readElementText();
            if (shell::containsCjk(source) && !allowedChinese(source))
                found.push_back((context + ": \"" + source + "\"").toStdString());
        }
    }
    return found;
}

// "context: source" of every message whose translation is missing, empty or marked unfinished.
std::vector<std::string> untranslatedMessages(const QString& tsPath)
{
    QFile file(tsPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {"cannot read " + tsPath.toStdString()};
    }
    std::vector<std::string> missing;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    QString comment;
    bool finished = false;
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringRef name = xml.name();
        if (xml.isStartElement()) {
            if (name == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                // A message may lack a comment or a translation, so nothing may be carried over
                // from the previous one. Starting as not finished makes a message without a
                // translation element count as missing.
                source.clear();
                comment.clear();
                finished = false;
            } else if (name == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (name == QLatin1String("comment")) {
                comment = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                const QStringRef type = xml.attributes().value(QLatin1String("type"));
                // Any type mark counts as not finished, "vanished" and "obsolete" as much as
                // "unfinished". The lupdate run in the test below drops entries that are no longer
                // in the sources, so they do not turn up here.
                finished = type.isEmpty();
                bool plural = false;
                bool allForms = true;
                QString text;
                // Read step by step because readElementText() by default raises an error on child
                // elements, and plural translations consist of numerusform children. The name is
                // asked for anew each time, as the reference taken above is valid only until the
                // next read.
                while (!(xml.isEndElement() && xml.name() == QLatin1String("translation")) && !xml.atEnd()) {
                    xml.readNext();
                    if (xml.isStartElement() && xml.name() == QLatin1String("numerusform")) {
                        plural = true;
                        allForms = allForms && !xml.readElementText().isEmpty();
                    } else if (xml.isCharacters()) {
                        text += xml.text();
                    }
                }
                // With plural forms, one empty form makes the message unfinished, and the
                // collected text is ignored, since it may hold just the indentation between the
                // forms. Otherwise a translation of blanks counts as empty.
                finished = finished && (plural ? allForms : !text.trimmed().isEmpty());
            }
        } else if (xml.isEndElement() && name == QLatin1String("message")) {
            if (!finished) {
                // The comment tells apart messages with the same source text, as in "min" (short).
                missing.push_back((context + ": \"" + source + "\"" +
                                   (comment.isEmpty() ? QString() : " (" + comment + ")"))
                                      .toStdString());
            }
        }
    }
    // A parse error ends the loop early with the remaining messages unseen; reporting it keeps a
    // damaged file from passing as complete.
    if (xml.hasError()) {
        missing.push_back(tsPath.toStdString() + ": " + xml.errorString().toStdString());
    }
    return missing;
}

TEST(TranslationCompleteTest, FindsEveryKindOfMissingTranslation)
{
    const std::vector<std::string> expected = {
        "Sample: \"Unfinished\"",
        "Sample: \"Empty\"",
        "Sample: \"min\" (short)",
        "Sample: \"%n minute(s)\"",
    };
    // The vectors are compared whole, so the order of messages in the sample file matters and one
    // reported in excess fails as well.
    EXPECT_EQ(untranslatedMessages(QStringLiteral(LUMO_TEST_DATA_DIR "/incomplete_zh_CN.ts")), expected);
}

TEST(TranslationCompleteTest, EverySourceStringIsTranslated)
{
    platform::test::TempDir scratch;
    // lupdate rewrites the file given by -ts in place, so it works on a copy and the source tree
    // stays as it is.
    const QString copy = QString::fromStdString(scratch.file("zh_CN.ts"));
    ASSERT_TRUE(QFile::copy(kSourceDir + "/resources/languages/zh_CN.ts", copy));

    // The same run as scripts/update-translations.sh, into the copy.
    QStringList arguments = {"-silent", "-no-obsolete", "-locations", "none"};
    arguments << programSources() << "-ts" << copy;
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::ForwardedChannels);
    lupdate.start(QStringLiteral(LUMO_LUPDATE), arguments);
    ASSERT_TRUE(lupdate.waitForFinished(100000));
    ASSERT_EQ(lupdate.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(lupdate.exitCode(), 0);

    // lupdate enters a string new to the file as unfinished, which is how a tr() text without an
    // entry is noticed. ADD_FAILURE carries on, so one run lists the lot.
    for (const std::string& message : untranslatedMessages(copy)) {
        ADD_FAILURE()
            << "no finished Chinese translation for " << message
            << "; run scripts/update-translations.sh and translate it in resources/languages/zh_CN.ts";
    }
    for (const std::string& message : cjkSources(copy)) {
        ADD_FAILURE() << "a source text in Chinese: " << message
                      << "; tr() takes the English text, its Chinese goes into resources/languages/zh_CN.ts";
    }
}

TEST(TranslationCompleteTest, FindsChineseInStringLiteralsButNotInComments)
{
    const QString root = QStringLiteral(LUMO_TEST_DATA_DIR);
    // Texts appear as written in the source: the third keeps its backslashes, and the last, a raw
    // string, holds real newlines and is reported at the line where it opens.
    const std::vector<std::string> expected = {
        "chinese_literals.cpp.txt:6: \"距离提醒\"",
        "chinese_literals.cpp.txt:8: \"Time for a break：\"",
        "chinese_literals.cpp.txt:11: \"\\\"坐姿\\\"\"",
        "chinese_literals.cpp.txt:13: \"\n休息\n\"",
    };
    EXPECT_EQ(cjkLiterals({root + "/chinese_literals.cpp.txt"}, root), expected);
    const std::vector<std::string> sources = {"Sample: \"稍后提醒\""};
    // The same sample serves the test for missing translations, whose expected list does not name
    // this message, so it must keep a finished translation there.
    EXPECT_EQ(cjkSources(root + "/incomplete_zh_CN.ts"), sources);
}

// English users read the literals of the code as they are written: none may be Chinese.
TEST(TranslationCompleteTest, NoProgramTextIsWrittenInChinese)
{
    const QStringList sources = programSources();
    // Without files the loop below would find nothing and pass, for example after the source
    // folders have been renamed.
    ASSERT_FALSE(sources.isEmpty());
    for (const std::string& literal : cjkLiterals(sources, kSourceDir)) {
        ADD_FAILURE() << "Chinese in the code: " << literal
                      << "; write the English in tr() and its Chinese in resources/languages/zh_CN.ts";
    }
}

} // namespace
} // namespace resources::test
