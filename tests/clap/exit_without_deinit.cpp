// A host that makes instances and exits without destroying them or calling the entry's deinit, as a plug-in
// scanner ending its process may: the process must still end cleanly, its exit status its own.
#include "claphost.h"

#include <cstdio>

int main()
{
    std::string error;
    // Neither is ever deleted: no destroy, no deinit, no dlclose.
    auto* m = claphost::module::load (TWNDL_CLAP_PATH, error).release();
    if (m == nullptr)
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 2;
    }
    for (const claphost::offers loop : { claphost::offers {}, claphost::offers { false, false } })
    {
        auto* p = new claphost::instance (*m, "com.fernlight.TWNDL", error, loop);
        if (! p->ok() || ! p->activate (48000, 256))
        {
            std::fprintf (stderr, "no instance: %s\n", error.c_str());
            return 2;
        }
        std::vector<float> left (256, 0.25f), right (256, -0.25f);
        float* channels[] = { left.data(), right.data() };
        p->process (channels, 2, 256, { { 0, claphost::hashedid ("pitch"), 7.0 } });
    }
    return 0;
}
