// Shared by the benchmark programs. Each row of a family is registered as up to
// three benchmarks named "<row>/ours", "<row>/opencv" and "<row>/memcpy"; the main
// program prints one table row per <row> with the speed ratio ours vs OpenCV and
// our bandwidth against memcpy of the same bytes.
//
// A family's file registers itself, the way lximage commands do, so adding a family is
// one bench_<family>.cpp and one line in bench/CMakeLists.txt:
//
//   void registerFilter() { addRow(...); ... }
//   const ipbench::FamilyRegistrar filterRows({400, "filter", registerFilter});
//
// The register functions run from main, after ippStaticInit, in ascending order (the
// table keeps that order), so they may allocate and call primitives.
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

struct Family {
    int order;        // position of the family's rows in the table
    const char* name; // for the duplicate check
    void (*registerRows)();
};

void registerFamily(Family family);

// Registers at static initialisation: `const FamilyRegistrar r({...});`
struct FamilyRegistrar {
    explicit FamilyRegistrar(Family family) { registerFamily(family); }
};

} // namespace ipbench
