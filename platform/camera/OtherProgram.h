#pragma once

#include <sys/types.h>

#include <string>

namespace platform::test {

// Another process that opens a file (a stand-in device node) and holds it until leave() or the
// end of the object.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& path);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    void leave();

private:
    pid_t m_pid = -1;
    int m_release = -1;
};

// Descriptors this process holds on a file.
int ownDescriptorsOn(const std::string& path);

} // namespace platform::test
