#pragma once

// What the examples share: the host's unit of length, checking a result, and showing what was written.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

/// The host measures in centimetres.
constexpr double mm = 0.1;

/// Ends the program unless the step gave true, or a handle. The add-in has written the reason to the host's log.
template <class Result>
void check(const Result& result, const std::string& step) {
    if (result) return;
    std::cerr << "Could not " << step << ".\n";
    std::exit(EXIT_FAILURE);
}

inline void showFolder(const std::string& folder) {
    std::cout << "Wrote " << std::filesystem::absolute(folder).string() << ":\n";
    const std::set<std::filesystem::directory_entry> files(std::filesystem::directory_iterator(folder), {});
    for (const auto& file : files) {
        std::cout << "  " << file.path().filename().string() << " (" << file.file_size() << " bytes)\n";
    }
}
