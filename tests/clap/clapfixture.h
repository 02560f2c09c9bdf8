#pragma once

// What the tests of TWNDL.clap through the project's own host share: the module loaded once per suite, instances
// made as a host makes them, and stereo buffers.
#include "claphost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline const char* const pluginpath = TWNDL_CLAP_PATH;
inline const char* const pluginid = "com.fernlight.TWNDL";

struct clapfixture : testing::Test
{
    static void SetUpTestSuite()
    {
        std::string error;
        m = claphost::module::load (pluginpath, error).release();
        ASSERT_NE (m, nullptr) << error;
    }
    static void TearDownTestSuite()
    {
        delete m;
        m = nullptr;
    }

    std::unique_ptr<claphost::instance> make() const
    {
        std::string error;
        auto i = std::make_unique<claphost::instance> (*m, pluginid, error);
        EXPECT_TRUE (i->ok()) << error;
        return i;
    }

    static clap_id id (const char* parameter) { return claphost::hashedid (parameter); }

    static inline claphost::module* m = nullptr;
};

struct stereo
{
    explicit stereo (uint32_t frames, int channels = 2) : data ((size_t) channels, std::vector<float> (frames, 0.0f))
    {
        for (auto& c : data)
            pointers.push_back (c.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};
