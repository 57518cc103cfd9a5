#pragma once

#include <QtGlobal>

namespace monitor {

// Looking away for the chosen number of seconds in a row calls for an attention reminder.
class AttentionJudge {
public:
    // True when a reminder is due.
    bool judge(bool attentive, int levelSeconds, qint64 nowMs);
    void reset() { m_timing = false; }

private:
    bool m_timing = false;
    qint64 m_since = 0;
};

} // namespace monitor
