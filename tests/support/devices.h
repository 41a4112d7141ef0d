#pragma once
// Tests that need a device the build machine may lack (a virtual display with OpenGL 3.3, OpenAL
// Soft's loopback device) say so one way: where it is missing they are skipped, naming it; where the
// whole suite must run (scripts/test sets MOTO_DEVICES=required) a missing device fails them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testing_support {

inline bool devices_required() {
    const char* v = std::getenv("MOTO_DEVICES");
    return v && std::strcmp(v, "required") == 0;
}

}  // namespace testing_support

#define REQUIRE_DEVICE(present, what)                                          \
    do {                                                                       \
        if (!(present)) {                                                      \
            if (::testing_support::devices_required()) FAIL() << "no " << what; \
            GTEST_SKIP() << "no " << what;                                     \
        }                                                                      \
    } while (0)
