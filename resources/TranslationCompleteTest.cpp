// Every tr() string of the desktop program has a finished Chinese translation. lupdate runs over
// the sources into a copy of zh_CN.ts, so the check sees what the next update would produce.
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

// "context: source" of every message whose translation is missing, empty or marked unfinished.
std::vector<std::string> untranslatedMessages(const QString& tsPath)
{
    // The failure is returned as an entry, since an empty list would read as "everything is
    // translated".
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
                // The context name comes before its messages and holds for all of them until the
                // next one.
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                // Cleared for each message, so a comment or a finished state does not carry over.
                // A message without a translation element stays unfinished.
                source.clear();
                comment.clear();
                finished = false;
            } else if (name == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (name == QLatin1String("comment")) {
                comment = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                const QStringRef type = xml.attributes().value(QLatin1String("type"));
                // A finished translation carries no type attribute; any value, such as unfinished,
                // counts as not done.
                finished = type.isEmpty();
                bool plural = false;
                bool allForms = true;
                QString text;
                // Walks to the closing translation tag, collecting either plural forms or plain
                // text. The atEnd() check ends the loop when the file breaks off inside the
                // element.
                while (!(xml.isEndElement() && xml.name() == QLatin1String("translation")) && !xml.atEnd()) {
                    xml.readNext();
                    if (xml.isStartElement() && xml.name() == QLatin1String("numerusform")) {
                        plural = true;
                        // One empty plural form is enough to fail the message. readElementText()
                        // also consumes the form's end tag, so its text does not reach the plain
                        // text below.
                        allForms = allForms && !xml.readElementText().isEmpty();
                    } else if (xml.isCharacters()) {
                        text += xml.text();
                    }
                }
                // Plain text made of spaces alone counts as empty.
                finished = finished && (plural ? allForms : !text.trimmed().isEmpty());
            }
        } else if (xml.isEndElement() && name == QLatin1String("message")) {
            if (!finished) {
                // The comment tells apart messages with the same source text, as in Sample: "min"
                // (short).
                missing.push_back((context + ": \"" + source + "\"" +
                                   (comment.isEmpty() ? QString() : " (" + comment + ")"))
                                      .toStdString());
            }
        }
    }
    // A parse error ends the loop above early, so it is listed too; otherwise a damaged file could
    // pass with the messages read so far.
    if (xml.hasError()) {
        missing.push_back(tsPath.toStdString() + ": " + xml.errorString().toStdString());
    }
    return missing;
}

// Tests the checker itself on a file with known gaps, so that an empty result in the test below
// means something. The lists are compared in order, which is the order of the messages in the
// file, and an extra entry fails as well.
TEST(TranslationCompleteTest, FindsEveryKindOfMissingTranslation)
{
    const std::vector<std::string> expected = {
        "Sample: \"Unfinished\"",
        "Sample: \"Empty\"",
        "Sample: \"min\" (short)",
        "Sample: \"%n minute(s)\"",
    };
    EXPECT_EQ(untranslatedMessages(QStringLiteral(LUMO_TEST_DATA_DIR "/incomplete_zh_CN.ts")), expected);
}

TEST(TranslationCompleteTest, EverySourceStringIsTranslated)
{
    // lupdate rewrites the file it is given, so it works on a copy and leaves the source tree as
    // it was.
    platform::test::TempDir scratch;
    const QString copy = QString::fromStdString(scratch.file("zh_CN.ts"));
    ASSERT_TRUE(QFile::copy(kSourceDir + "/resources/languages/zh_CN.ts", copy));

    // The same run as scripts/update-translations.sh, into the copy.
    QStringList arguments = {"-silent", "-no-obsolete", "-locations", "none"};
    for (const char* folder : {"shell", "views", "update_client", "monitor", "settings"}) {
        QDirIterator files(kSourceDir + "/" + folder, {"*.cpp", "*.h", "*.ui"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            // Strings in tests, benchmarks and test data are not part of the interface and would
            // show up as untranslated.
            if (!file.endsWith("Test.cpp") && !file.endsWith("Benchmark.cpp") &&
                !file.contains("/testdata/")) {
                arguments << file;
            }
        }
    }
    // The argument after -ts is the file to update. Strings found in the sources but not yet in it
    // are added as unfinished, which is what the check below picks up.
    arguments << "-ts" << copy;
    QProcess lupdate;
    // Passes lupdate's own messages on to the test's output, where they explain a failed run.
    lupdate.setProcessChannelMode(QProcess::ForwardedChannels);
    lupdate.start(QStringLiteral(LUMO_LUPDATE), arguments);
    ASSERT_TRUE(lupdate.waitForFinished(100000));
    ASSERT_EQ(lupdate.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(lupdate.exitCode(), 0);

    // Each message becomes a failure of its own, so one run lists all the gaps.
    for (const std::string& message : untranslatedMessages(copy)) {
        ADD_FAILURE()
            << "no finished Chinese translation for " << message
            << "; run scripts/update-translations.sh and translate it in resources/languages/zh_CN.ts";
    }
}

} // namespace
} // namespace resources::test
