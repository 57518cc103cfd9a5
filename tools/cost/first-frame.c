/* Preloaded into TavrinLumo by measure-cost.sh: says once, on stderr, when the detector is first
 * called on a camera frame, so start-up can be timed on any build without changing it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <unistd.h>

typedef int32_t (*Detect)(void*, const void*, void*, void*);

int32_t taFaceHeadShoulderDetection(void* handle, const void* frame, void* heads, void* bodies)
{
    static Detect real;
    static int told;
    if (!real)
        real = (Detect)dlsym(RTLD_NEXT, "taFaceHeadShoulderDetection");
    const int32_t code = real ? real(handle, frame, heads, bodies) : -1;
    if (!told) {
        static const char line[] = "first frame analysed\n";
        told = 1;
        if (write(STDERR_FILENO, line, sizeof line - 1) < 0)
            told = 1;
    }
    return code;
}
