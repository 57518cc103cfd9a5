#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace tools {

namespace {

struct WavFormat {
    quint16 encoding = 0; // 1: integer PCM
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    quint32 dataBytes = 0;
    int dataOffset = 0;
};

// Walks the RIFF chunks; false when the file is no WAVE file.
bool readWavFormat(const QByteArray& bytes, WavFormat& format)
{
    if (bytes.size() < 12 || std::memcmp(bytes.constData(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.constData() + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    bool haveData = false;
    for (int at = 12; at + 8 <= bytes.size();) {
        const char* chunk = bytes.constData() + at;
        const quint32 size = qFromLittleEndian<quint32>(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && at + 8 + 16 <= bytes.size()) {
            format.encoding = qFromLittleEndian<quint16>(chunk + 8);
            format.channels = qFromLittleEndian<quint16>(chunk + 10);
            format.rate = qFromLittleEndian<quint32>(chunk + 12);
            format.bits = qFromLittleEndian<quint16>(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            format.dataBytes = size;
            format.dataOffset = at + 8;
            haveData = true;
        }
        at += 8 + static_cast<int>(size) + static_cast<int>(size & 1);
    }
    return haveFormat && haveData;
}

// Root mean square of 16-bit samples, as a fraction of full scale.
double rmsLevel(const QByteArray& bytes, const WavFormat& format)
{
    const int end = std::min<int>(bytes.size(), format.dataOffset + static_cast<int>(format.dataBytes));
    double sum = 0;
    int count = 0;
    for (int at = format.dataOffset; at + 2 <= end; at += 2, ++count) {
        const double sample = qFromLittleEndian<qint16>(bytes.constData() + at) / 32768.0;
        sum += sample * sample;
    }
    return count == 0 ? 0.0 : std::sqrt(sum / count);
}

TEST(VoicePromptsTest, EveryPromptOfEachLanguageIsAShortAudibleSixteenBitMonoRecording)
{
    const char* names[] = {"adultRest", "adultDistance", "adultPosture", "adultAttention",
                           "childRest", "childDistance", "childPosture", "childAttention"};
    // The Chinese set where it always was, the English one in its own folder.
    for (const char* folder : {"", "en/"}) {
        for (const char* name : names) {
            SCOPED_TRACE(std::string(folder) + name);
            QFile file(QStringLiteral(LUMO_APP_DIR "/Resources/audio/%1%2.wav")
                           .arg(QLatin1String(folder), QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            WavFormat format;
            ASSERT_TRUE(readWavFormat(bytes, format));
            EXPECT_EQ(format.encoding, 1);
            EXPECT_EQ(format.bits, 16); // the sound player refuses 32-bit files
            EXPECT_EQ(format.channels, 1);
            ASSERT_GT(format.rate, 0u);
            const double seconds = double(format.dataBytes) / (format.rate * 2);
            EXPECT_GT(seconds, 1.0);
            EXPECT_LT(seconds, 8.0);
            // Speech normalised to a -3 dB peak lies far above this; silence or noise far below.
            EXPECT_GT(rmsLevel(bytes, format), 0.03);
        }
    }
}

} // namespace

} // namespace tools
