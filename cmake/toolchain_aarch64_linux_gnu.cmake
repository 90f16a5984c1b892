# SPDX-License-Identifier: MIT
# Cross compilation for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu). The programs run under qemu-aarch64 (Debian's
# qemu-user), which CMake uses as the emulator: GoogleTest's test discovery
# and CTest run every test program through it.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain_aarch64_linux_gnu.cmake
#         [-DTARVANE_CROSS_PREFIXES=dir;dir]
#
# TARVANE_CROSS_PREFIXES names install prefixes of libraries built for
# aarch64, such as GoogleTest built from Debian's googletest sources with this
# same file (scripts/test_aarch64.sh does both).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(tarvane_cross_target aarch64-linux-gnu)
set(tarvane_cross_root /usr/${tarvane_cross_target})

set(CMAKE_C_COMPILER ${tarvane_cross_target}-gcc)
set(CMAKE_CXX_COMPILER ${tarvane_cross_target}-g++)

# Libraries, headers and packages come from the target's root and the given
# prefixes only, never from the host; programs (qemu, gnuplot) from the host.
set(CMAKE_FIND_ROOT_PATH ${tarvane_cross_root} ${TARVANE_CROSS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L: the target's dynamic loader and shared libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${tarvane_cross_root})
