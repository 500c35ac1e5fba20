// Shared by the benchmark programs. Each row of a family is registered as up to
// three benchmarks named "<row>/ours", "<row>/opencv" and "<row>/memcpy"; the main
// program prints one table row per <row> with the speed ratio ours vs OpenCV and
// our bandwidth against memcpy of the same bytes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ImageProcessor/primitives.h"

namespace ipbench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// One benchmark row: `bytes` is the memory a call reads plus writes, used for GB/s.
void addRow(const std::string& row, double bytes, std::function<void()> ours, std::function<void()> opencv,
            bool withMemcpy = false);

// A 32-byte aligned buffer of random bytes (or floats), freed on destruction.
struct Buffer {
    Buffer(size_t bytes, unsigned seed = 1) : size(bytes), ptr(static_cast<uint8_t*>(ippMalloc(int(bytes)))) {
        std::mt19937 rng(seed);
        for (size_t i = 0; i < bytes; ++i) ptr[i] = uint8_t(rng());
    }
    ~Buffer() { ippFree(ptr); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    size_t size;
    uint8_t* ptr;
};

// Families register their rows from a function listed in bench_main.cpp.
void registerArith();
void registerThreshold();
void registerColor();

} // namespace ipbench
