# 32-bit x86 with the host's multilib compilers (Debian g++-multilib):
#   cmake -S . -B build-m32 -G Ninja --toolchain cmake/i686.cmake -DIP_PRIMITIVES_ONLY=ON \
#         -DIP_GTEST_SOURCE_DIR=/usr/src/googletest
# The host runs the 32-bit programs itself, so tests and test discovery need no emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
