#pragma once

#include <QtGlobal>

namespace monitor {

// While nobody is seen: a picture that cannot be analysed for ten seconds in a row (covered or
// too dark) calls for one notice, and then for none until the judge is armed again.
class ExposureJudge {
public:
    static constexpr int kExposeSeconds = 10;

    enum class Verdict { None, PictureFine, Notice };

    // status: the frame's analysis status, negative when the picture could not be analysed.
    Verdict judge(int status, qint64 nowMs);
    void reset() { m_timing = false; }
    void arm() { m_armed = true; }
    bool armed() const { return m_armed; }

private:
    bool m_armed = true;
    bool m_timing = false;
    qint64 m_since = 0;
};

} // namespace monitor
