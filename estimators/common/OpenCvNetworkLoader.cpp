#include "OpenCvNetwork.h"

#include <dlfcn.h>
#include <mutex>

namespace estimators {

std::unique_ptr<OpenCvNetwork> createOpenCvNetwork(std::string& why)
{
    using Create = OpenCvNetwork* (*)();
    static Create create = nullptr;
    static std::string error;
    static std::once_flag once;
    std::call_once(once, [] {
        // Found through the caller's run path, beside the estimator libraries. Never closed:
        // networks made by it may live until the process ends.
        void* library = dlopen("libLumoOpenCvEngine.so", RTLD_NOW | RTLD_LOCAL);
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
