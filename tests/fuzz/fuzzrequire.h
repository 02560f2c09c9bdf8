#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the run with a report when something that must hold does not.
#define FUZZ_REQUIRE(condition)                                                                  \
    do                                                                                           \
    {                                                                                            \
        if (! (condition))                                                                       \
        {                                                                                        \
            fprintf (stderr, "requirement failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            abort();                                                                             \
        }                                                                                        \
    } while (false)
