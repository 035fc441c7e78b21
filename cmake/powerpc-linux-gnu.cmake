# Cross build for the appliance's CPU: 32-bit big-endian PowerPC, with
# Debian's powerpc-linux-gnu toolchain. Programs run under qemu-user.
#
# TUNORA_PPC_SYSROOT (cache or environment variable) names the folder that
# scripts/ppc-sysroot.sh filled with the target's builds of JsonCpp, SQLite,
# libxcrypt, GoogleTest and CLI11 (in usr/include and usr/lib). It is the
# compiler's --sysroot: that takes the build machine's own /usr/include off
# the cross compiler's search list, while the target's libc and libstdc++
# still come from the toolchain's own folder, /usr/powerpc-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)

if(NOT TUNORA_PPC_SYSROOT)
  set(TUNORA_PPC_SYSROOT "$ENV{TUNORA_PPC_SYSROOT}")
endif()
if(NOT TUNORA_PPC_SYSROOT)
  message(FATAL_ERROR "set TUNORA_PPC_SYSROOT to the folder scripts/ppc-sysroot.sh prints")
endif()
set(TUNORA_PPC_SYSROOT "${TUNORA_PPC_SYSROOT}" CACHE PATH "target libraries built by scripts/ppc-sysroot.sh")
# try_compile projects read this file again and need the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TUNORA_PPC_SYSROOT)

set(TUNORA_PPC_LIBC /usr/powerpc-linux-gnu)
set(CMAKE_SYSROOT ${TUNORA_PPC_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${TUNORA_PPC_LIBC})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees the target's .pc files only.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${TUNORA_PPC_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${TUNORA_PPC_SYSROOT}/usr/lib/pkgconfig:${TUNORA_PPC_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# ctest (and add_test of executables) runs the target's programs through
# qemu-user, which finds the target's loader and libc under -L.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc -L ${TUNORA_PPC_LIBC})
