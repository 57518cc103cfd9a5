#include "OpenCvNetwork.h"

#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <vector>

namespace estimators {

namespace {

constexpr char kLibrary[] = "libLumoOpenCvEngine.so";

// Beside the library or program holding this code first, then along the program's library
// path. Named paths, because a sanitizer's dlopen would search its own run path instead of ours.
std::vector<std::string> candidatePaths()
{
    std::vector<std::string> paths;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&candidatePaths), &info) != 0 && info.dli_fname != nullptr) {
        std::string self = info.dli_fname;
        const size_t slash = self.rfind('/');
        if (slash != std::string::npos)
            paths.push_back(self.substr(0, slash + 1) + kLibrary);
    }
    void* program = dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size{};
    if (program != nullptr && dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size > 0) {
        std::vector<char> buffer(size.dls_size);
        auto* list = reinterpret_cast<Dl_serinfo*>(buffer.data());
        *list = size;
        if (dlinfo(program, RTLD_DI_SERINFO, list) == 0)
            for (unsigned i = 0; i < list->dls_cnt; ++i)
                paths.push_back(std::string(list->dls_serpath[i].dls_name) + "/" + kLibrary);
    }
    if (program != nullptr)
        dlclose(program);
    paths.push_back(kLibrary);
    return paths;
}

} // namespace

std::unique_ptr<OpenCvNetwork> createOpenCvNetwork(std::string& why)
{
    using Create = OpenCvNetwork* (*)();
    static Create create = nullptr;
    static std::string error;
    static std::once_flag once;
    std::call_once(once, [] {
        // Never closed: networks made by it may live until the process ends.
        void* library = nullptr;
        for (const std::string& path : candidatePaths()) {
            library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (library != nullptr)
                break;
        }
        if (library == nullptr) {
            const char* text = dlerror();
            error = text != nullptr ? text : "libLumoOpenCvEngine.so cannot be opened";
            return;
        }
        create = reinterpret_cast<Create>(dlsym(library, "lumoCreateOpenCvNetwork"));
        if (create == nullptr)
            error = "libLumoOpenCvEngine.so does not export lumoCreateOpenCvNetwork";
    });
    if (create == nullptr) {
        why = error;
        return nullptr;
    }
    return std::unique_ptr<OpenCvNetwork>(create());
}

} // namespace estimators
