#pragma once

#include <Support/Sanitizers.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>

// Work in a thread with as little stack as a host may give the library. Going past its end ends the process.

namespace Support {

inline void runWithSmallStack(const std::function<void()>& work, std::size_t stackSize = kSmallThreadStack) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackSize), 0);
    pthread_t thread;
    const auto run = [](void* work) -> void* {
        (*static_cast<const std::function<void()>*>(work))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

}  // namespace Support
