/*
 * Points this process and its children at a frame channel named after the process id, removes the
 * channel's objects at the end, and finds running camera services by reading /proc.
 */
#include "CaptureServiceFixture.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <unistd.h>

namespace monitor {

PrivateCaptureChannel::PrivateCaptureChannel()
    : m_name("capture-test-" + std::to_string(getpid())), m_nameEnv("TAVRIN_FRAMEPOST_NAME", m_name)
{
}

PrivateCaptureChannel::~PrivateCaptureChannel()
{
    // Our own mapping stays valid; only the names go.
    const std::string tail = "-" + std::to_string(geteuid()) + m_name;
    for (const char* object : {"/TaCameraLumo", "/TaCameraLumoMutex1", "/TaCameraLumoEvent1"})
        shm_unlink((object + tail).c_str());
}

std::string PrivateCaptureChannel::eventName() const
{
    return "/TaCameraLumoEvent1-" + std::to_string(geteuid()) + m_name;
}

std::vector<pid_t> serviceChildren(pid_t parent)
{
    std::vector<pid_t> pids;
    DIR* proc = opendir("/proc");
    if (!proc)
        return pids;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        // atoi() gives 0 for entries that do not start with a number, such as "self".
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        // The name in parentheses may itself contain ')', so the fields are read after the last
        // one: "812 (CamSentry) S 790" gives state S and parent 790. A process that has just ended
        // leaves the line empty and is skipped.
        std::getline(stat, line);
        // pid (comm) state ppid ...
        const size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(CamSentry)") == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent &&
            state != 'Z')
            pids.push_back(pid);
    }
    closedir(proc);
    return pids;
}

} // namespace monitor
