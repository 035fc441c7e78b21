#!/bin/bash
# Builds the third-party libraries of the powerpc-linux-gnu target from
# Debian's own source packages and prints the folder that holds them: a
# sysroot with usr/include and usr/lib, which the toolchain file
# cmake/powerpc-linux-gnu.cmake hands to the cross compiler.
#
# Debian 12 ships no powerpc builds of these, so they are made here: JsonCpp,
# SQLite, libxcrypt and libmpg123 for the library and the stand-in; cgicc,
# TagLib with zlib, GraphicsMagick (Magick++ with libjpeg-turbo and libpng,
# no X11 and no other delegates), libfcgi, Nettle, LAME, libFLAC and
# utf8proc for the web front end; all from `apt-get source` at the versions the build machine
# has installed natively.
# GoogleTest comes from /usr/src/googletest; CLI11 and UTF8-CPP (header
# only) are copied.
# All static and position independent, so that the target's programs need no
# library path of their own under qemu-user.
#
# The result is cached outside the clone, in TUNORA_PPC_CACHE
# (/var/cache/tunora-ppc by default), keyed by this script, the toolchain and
# the package versions; a cached sysroot costs nothing to reuse.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
cache=${TUNORA_PPC_CACHE:-/var/cache/tunora-ppc}
target=powerpc-linux-gnu
jobs=$(nproc)

log() { echo "ppc-sysroot: $*" >&2; }

# Version of an installed native package, without a binary-only rebuild
# suffix, so that it names the source package's version.
installed_version() {
  dpkg-query -W -f='${Version}' "$1" 2> /dev/null | sed 's/+b[0-9]*$//'
}

declare -A source_version=(
  [libjsoncpp]=$(installed_version libjsoncpp-dev)
  [sqlite3]=$(installed_version libsqlite3-dev)
  [libxcrypt]=$(installed_version libcrypt-dev)
  [mpg123]=$(installed_version libmpg123-dev)
  [libcgicc]=$(installed_version libcgicc-dev)
  [taglib]=$(installed_version libtag1-dev)
  [zlib]=$(installed_version zlib1g-dev)
  [libjpeg-turbo]=$(installed_version libjpeg62-turbo-dev)
  [libpng1.6]=$(installed_version libpng-dev)
  [graphicsmagick]=$(installed_version libgraphicsmagick++1-dev)
  [libfcgi]=$(installed_version libfcgi-dev)
  # App passwords (Nettle) and transcoding (LAME).
  [nettle]=$(installed_version nettle-dev)
  [lame]=$(installed_version libmp3lame-dev)
  # The transcoder's FLAC decoder (ffmpeg's libraries are not built here).
  [flac]=$(installed_version libflac-dev)
  [utf8proc]=$(installed_version libutf8proc-dev)
)
gtest_version=$(installed_version googletest)
cli11_version=$(installed_version libcli11-dev)
utfcpp_version=$(installed_version libutfcpp-dev)
for package in "${!source_version[@]}"; do
  if [ -z "${source_version[$package]}" ]; then
    log "the native development package of $package is missing: run scripts/install-deps.sh"
    exit 1
  fi
done
if [ -z "$utfcpp_version" ]; then
  log "libutfcpp-dev (TagLib's UTF-8 headers) is missing: run scripts/install-deps.sh"
  exit 1
fi

key=$(
  {
    cat "$here/ppc-sysroot.sh" "$top/cmake/powerpc-linux-gnu.cmake"
    $target-g++ --version | head -1
    for package in "${!source_version[@]}"; do echo "$package=${source_version[$package]}"; done | LC_ALL=C sort
    echo "googletest=$gtest_version cli11=$cli11_version utfcpp=$utfcpp_version"
  } | sha256sum | cut -c1-16
)
sysroot=$cache/$key

mkdir -p "$cache"
# One lock per key: a run that needs another sysroot builds it alongside.
exec 9> "$cache/.lock-$key"
flock 9
if [ -e "$sysroot/.complete" ]; then
  touch "$sysroot/.complete"
  echo "$sysroot"
  exit 0
fi

work=$(mktemp -d "$cache/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Everything installs below /usr of the staging root; the builds compile
# against that root, never against the build machine's own headers.
stage=$work/root
mkdir -p "$stage/usr/include" "$stage/usr/lib/pkgconfig"
log "building the target's libraries in $work (key $key)"

# A private apt configuration with deb-src entries for the machine's own
# Debian archive: the configured deb entries of this release, turned into
# deb-src ones. The machine's apt setup is left as it is.
apt_options=()
prepare_apt() {
  local dir=$work/apt codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/sources.list.d"
  # One-line entries of sources.list.
  if [ -r /etc/apt/sources.list ]; then
    awk -v rel="$codename" '$1 == "deb" {
      line = $0; sub(/^deb/, "deb-src", line)
      n = split($0, f, /[ \t]+/); i = 2
      if (f[2] ~ /^\[/) while (i <= n && f[i] !~ /\]$/) i++
      if (f[2] ~ /^\[/) i++
      suite = f[i + 1]
      if (suite == rel || index(suite, rel "-") == 1) print line
    }' /etc/apt/sources.list > "$dir/sources.list"
  else
    : > "$dir/sources.list"
  fi
  # deb822 stanzas of sources.list.d/*.sources.
  local parts=(/etc/apt/sources.list.d/*.sources)
  if [ -e "${parts[0]}" ]; then
    awk -v rel="$codename" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no" && suites != "") {
          print "Types: deb-src"; print "URIs: " uris; print "Suites: " suites
          print "Components: " comps; if (signed != "") print "Signed-By: " signed; print ""
        }
        types = uris = suites = comps = signed = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      {
        key = tolower($1); sub(/:$/, "", key); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
        if (key == "types") types = value
        else if (key == "uris") uris = value
        else if (key == "components") comps = value
        else if (key == "signed-by") signed = value
        else if (key == "enabled") enabled = tolower(value)
        else if (key == "suites") {
          suites = ""; n = split(value, s, /[ \t]+/)
          for (i = 1; i <= n; i++)
            if (s[i] == rel || index(s[i], rel "-") == 1) suites = suites (suites == "" ? "" : " ") s[i]
        }
      }
      END { flush() }' "${parts[@]}" > "$dir/sources.list.d/deb-src.sources"
  fi
  apt_options=(-q -o "Dir::Etc::SourceList=$dir/sources.list" -o "Dir::Etc::SourceParts=$dir/sources.list.d"
    -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache" -o "APT::Sandbox::User=root")
  apt-get "${apt_options[@]}" update > "$work/apt-update.log" 2>&1 || {
    cat "$work/apt-update.log" >&2
    return 1
  }
}

# Downloads and unpacks the source packages. The archive lacks some upstream
# tarball signatures (*.asc) that the .dsc files list, which makes apt-get
# source give up before unpacking; so the download may fail on those alone,
# every other file is checked against its .dsc, and dpkg-source unpacks
# without looking for the signatures.
#
# A machine that has not taken the latest stable or security update has a
# version the archive may no longer hold (libpng1.6 1.6.39-2+deb12u4 when
# the archive has +deb12u5); then the archive's newest Debian revision of the
# same upstream release is built instead, and the log says so.
fetch_sources() {
  local package version dsc candidates candidate missing upstream
  mkdir -p "$work/src"
  cd "$work/src"
  for package in "${!source_version[@]}"; do
    version=${source_version[$package]}
    candidates=$(apt-cache "${apt_options[@]}" showsrc "$package" 2> /dev/null |
      sed -n 's/^Version: //p' | awk -v up="${version%-*}" 'index($0, up "-") == 1' | sort -u -r -V)
    for candidate in "$version" $candidates; do
      dsc=${package}_${candidate#*:}.dsc
      apt-get "${apt_options[@]}" source --download-only "$package=$candidate" >> "$work/apt-source.log" 2>&1 || true
      [ -e "$dsc" ] && break
    done
    if [ ! -e "$dsc" ]; then
      cat "$work/apt-source.log" >&2
      log "no source package $package=$version (nor another revision of it) in the archive"
      return 1
    fi
    [ "$candidate" = "$version" ] || log "$package $version is no longer in the archive: building $candidate"
    sources_of "$dsc" | while read -r _ file; do [ -e "$file" ] || echo "$file"; done > "$work/missing"
    missing=$(cat "$work/missing")
    # The archive's mirror may lack a package's Debian part (libcgicc's
    # debian.tar.xz): then the checked upstream tarball is built as released,
    # without Debian's changes, and the log says so.
    if [ -n "$missing" ] && ! grep -qv '\.debian\.tar\.[a-z0-9]*$' "$work/missing"; then
      sources_of "$dsc" | grep -v '\.debian\.tar\.' | sha256sum --quiet -c - >&2 || return 1
      upstream=${candidate#*:}
      upstream=${upstream%-*}
      mkdir "$package-$upstream"
      tar -xf "$(sources_of "$dsc" | awk '$2 ~ /\.orig\.tar\./ { print $2 }')" --strip-components=1 \
        -C "$package-$upstream"
      log "the archive has no $missing: building $package's upstream release without Debian's changes"
      continue
    fi
    sources_of "$dsc" | sha256sum --quiet -c - >&2 || {
      cat "$work/apt-source.log" >&2
      return 1
    }
    dpkg-source --no-check -x "$dsc" >> "$work/apt-source.log" 2>&1 || {
      cat "$work/apt-source.log" >&2
      return 1
    }
  done
  cd - > /dev/null
}

# The checksums of a .dsc's files but the upstream signatures, as
# "SHA256  FILE" lines.
sources_of() {
  awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 !~ /\.asc$/ { print $1 "  " $3 }' "$1"
}

# Every library is compiled with the flags of the project's own code.
target_flags="-O2 -g -fPIC -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64"
target_cc="$target-gcc --sysroot=$stage"
target_cxx="$target-g++ --sysroot=$stage"

cmake_for_target() {
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/powerpc-linux-gnu.cmake" \
    -DTUNORA_PPC_SYSROOT="$stage" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="$target_flags" -DCMAKE_CXX_FLAGS="$target_flags" "$@"
  cmake --build "$build" -j "$jobs"
  DESTDIR=$stage cmake --install "$build"
}

build_jsoncpp() {
  cmake_for_target "$work"/src/libjsoncpp-*/ "$work/build/jsoncpp" -DBUILD_STATIC_LIBS=ON \
    -DBUILD_OBJECT_LIBS=OFF -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
    -DJSONCPP_WITH_PKGCONFIG_SUPPORT=ON
}

build_googletest() {
  cmake_for_target /usr/src/googletest "$work/build/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_libxcrypt() {
  local source
  source=$(echo "$work"/src/libxcrypt-*/)
  (cd "$source" && autoreconf -fi)
  mkdir -p "$work/build/libxcrypt"
  # Debian's configuration of the library, made static. Position independent
  # by -fPIC alone: libtool's --with-pic would also define PIC, which turns on
  # symbol versions that a static archive cannot carry into a shared object.
  (cd "$work/build/libxcrypt" && "$source/configure" --host=$target --build="$(gcc -dumpmachine)" \
    --prefix=/usr --libdir=/usr/lib --disable-shared --enable-static \
    --disable-werror --disable-xcrypt-compat-files --enable-obsolete-api=glibc \
    CC="$target_cc" CFLAGS="$target_flags")
  make -C "$work/build/libxcrypt" -j "$jobs" install DESTDIR="$stage"
}

# The decoder the tests check MP3 walks against; the library alone, with the
# portable C decoder.
build_mpg123() {
  local source
  source=$(echo "$work"/src/mpg123-*/)
  mkdir -p "$work/build/mpg123"
  (cd "$work/build/mpg123" && "$source/configure" --host=$target --build="$(gcc -dumpmachine)" \
    --prefix=/usr --libdir=/usr/lib --disable-shared --enable-static --with-cpu=generic_fpu \
    --disable-components --enable-libmpg123 --disable-modules --disable-network \
    CC="$target_cc" CFLAGS="$target_flags")
  make -C "$work/build/mpg123" -j "$jobs" install DESTDIR="$stage"
}

# SQLite's own build generates the amalgamation with host tools (lemon and
# friends, built with the host compiler, and tclsh); the amalgamation itself
# is then compiled with the cross compiler.
build_sqlite() {
  local source build=$work/build/sqlite
  source=$(echo "$work"/src/sqlite3-*/)
  mkdir -p "$build"
  # The compile-time options of Debian's native build (limits, LIKE on blobs,
  # UPDATE ... LIMIT and so on), taken from its rules, plus those its
  # configure switches add. The parser generator sees them too: some change
  # the grammar.
  local options
  options=$(sed -n '/^export CFLAGS += /,/[^\\]$/p' "$source/debian/rules" |
    grep -o -- '-DSQLITE_[A-Za-z0-9_]*\(=[^ \\]*\)\?' | tr '\n' ' ')
  options+="-DSQLITE_ENABLE_FTS4 -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_MATH_FUNCTIONS"
  (cd "$build" && "$source/configure" --host=$target --build="$(gcc -dumpmachine)" BUILD_CC=gcc \
    --disable-tcl --disable-readline --disable-editline CC="$target_cc" CFLAGS="$target_flags")
  make -C "$build" CROSS_BUILDING=yes OPTS="$options" sqlite3.c
  # shellcheck disable=SC2086 # one word per option
  # sqlite_cfg.h holds what configure found in the target's libc (usleep,
  # fdatasync, localtime_r, ...), as the native build has it.
  $target_cc $target_flags -fno-strict-aliasing $options -D_HAVE_SQLITE_CONFIG_H -I"$build" \
    -c "$build/sqlite3.c" -o "$build/sqlite3.o"
  $target-ar rcs "$stage/usr/lib/libsqlite3.a" "$build/sqlite3.o"
  cp "$build/sqlite3.h" "$source/src/sqlite3ext.h" "$stage/usr/include/"
  local version
  version=$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' "$build/sqlite3.h")
  cat > "$stage/usr/lib/pkgconfig/sqlite3.pc" << EOF
prefix=/usr
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: $version
Libs: -L\${libdir} -lsqlite3
Libs.private: -lm
Cflags: -I\${includedir}
EOF
}

# The web front end's libraries. zlib first: TagLib, libpng and GraphicsMagick
# link it.
build_zlib() {
  local source
  source=$(echo "$work"/src/zlib-*/)
  # zlib's gz* files undefine _FILE_OFFSET_BITS for their own 64-bit
  # interface, which glibc refuses beside _TIME_BITS=64; zlib keeps no time.
  (cd "$source" && CC="$target_cc" CFLAGS="-O2 -g -fPIC" ./configure --prefix=/usr --libdir=/usr/lib --static)
  make -C "$source" -j "$jobs" libz.a
  make -C "$source" install DESTDIR="$stage"
}

build_cgicc() {
  local source
  source=$(echo "$work"/src/libcgicc-*/)
  mkdir -p "$work/build/cgicc"
  (cd "$work/build/cgicc" && "$source/configure" --host=$target --build="$(gcc -dumpmachine)" \
    --prefix=/usr --libdir=/usr/lib --disable-shared --enable-static --disable-demos \
    CC="$target_cc" CXX="$target_cxx" CFLAGS="$target_flags" CXXFLAGS="$target_flags")
  make -C "$work/build/cgicc/cgicc" -j "$jobs" install DESTDIR="$stage"
  make -C "$work/build/cgicc" install-pkgconfigDATA DESTDIR="$stage"
}

# The FastCGI responder library of the programs that run as pooled workers.
# Its configure script is made afresh, as Debian's build makes it.
build_fcgi() {
  local source
  source=$(echo "$work"/src/libfcgi-*/)
  (cd "$source" && autoreconf -fi)
  mkdir -p "$work/build/fcgi"
  (cd "$work/build/fcgi" && "$source/configure" --host=$target --build="$(gcc -dumpmachine)" \
    --prefix=/usr --libdir=/usr/lib --disable-shared --enable-static \
    CC="$target_cc" CXX="$target_cxx" CFLAGS="$target_flags" CXXFLAGS="$target_flags")
  make -C "$work/build/fcgi" -j "$jobs" install DESTDIR="$stage"
}

# App passwords' AES-GCM, SHA-256 and MD5: Nettle's portable C code alone
# (no public-key half, which would need GMP).
build_nettle() {
  local source
  source=$(echo "$work"/src/nettle-*/)
  mkdir -p "$work/build/nettle"
  (cd "$work/build/nettle" && "$source/configure" --host=$target --build="$(gcc -dumpmachine)" \
    --prefix=/usr --libdir=/usr/lib --disable-shared --enable-static --disable-assembler \
    --disable-public-key --disable-openssl --disable-documentation \
    CC="$target_cc" CFLAGS="$target_flags")
  make -C "$work/build/nettle" -j "$jobs" install DESTDIR="$stage"
}

# The MP3 encoder of transcoded streams: the library alone, without the
# command-line program and without its own decoder.
build_lame() {
  local source
  source=$(echo "$work"/src/lame-*/)
  mkdir -p "$work/build/lame"
  (cd "$work/build/lame" && "$source/configure" --host=$target --build="$(gcc -dumpmachine)" \
    --prefix=/usr --libdir=/usr/lib --disable-shared --enable-static --disable-frontend \
    --disable-decoder --disable-gtktest CC="$target_cc" CFLAGS="$target_flags")
  make -C "$work/build/lame" -j "$jobs" install DESTDIR="$stage"
}

# The FLAC decoder of transcoded streams: the C library alone, without Ogg
# FLAC, the C++ library and the programs; the portable C code (the
# appliance's CPU has no VSX).
build_flac() {
  local source
  source=$(echo "$work"/src/flac-*/)
  mkdir -p "$work/build/flac"
  (cd "$work/build/flac" && "$source/configure" --host=$target --build="$(gcc -dumpmachine)" \
    --prefix=/usr --libdir=/usr/lib --disable-shared --enable-static --disable-ogg --disable-cpplibs \
    --disable-programs --disable-examples --disable-doxygen-docs --disable-xmms-plugin \
    --disable-asm-optimizations --disable-vsx --disable-altivec --disable-stack-smash-protection \
    CC="$target_cc" CFLAGS="$target_flags")
  make -C "$work/build/flac/src/libFLAC" -j "$jobs" install DESTDIR="$stage"
  make -C "$work/build/flac/include" install DESTDIR="$stage"
}

# Unicode normalisation of the names the web front end is given.
build_utf8proc() {
  cmake_for_target "$work"/src/utf8proc-*/ "$work/build/utf8proc" -DUTF8PROC_INSTALL=ON \
    -DUTF8PROC_ENABLE_TESTING=OFF
}

# Debian's choice of formats (ASF and MP4 too), without the C bindings.
# Debian's TagLib takes UTF8-CPP (header only) from the system, as here.
build_taglib() {
  cp -a /usr/include/utf8 /usr/include/utf8cpp "$stage/usr/include/"
  cmake_for_target "$work"/src/taglib-*/ "$work/build/taglib" -DWITH_ZLIB=ON -DWITH_ASF=ON \
    -DWITH_MP4=ON -DBUILD_TESTING=OFF -DBUILD_EXAMPLES=OFF -DBUILD_BINDINGS=OFF
  grep -q '^#define *HAVE_ZLIB 1' "$work/build/taglib/config.h" || {
    echo "TagLib was configured without zlib"
    return 1
  }
}

# The cover scaler's arithmetic must round as on the build machine, whose
# x86-64 code has no fused multiply-add; GCC would fuse on PowerPC. The
# appliance's CPU may have no AltiVec: libjpeg-turbo's portable C code, which
# gives the same bytes as its x86 SIMD code for the integer DCT.
image_flags="$target_flags -ffp-contract=off"

build_libjpeg() {
  cmake_for_target "$work"/src/libjpeg-turbo-*/ "$work/build/libjpeg" -DENABLE_SHARED=OFF \
    -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF \
    -DCMAKE_C_FLAGS="$image_flags" -DCMAKE_INSTALL_LIBDIR:PATH=lib
}

build_libpng() {
  local source
  source=$(echo "$work"/src/libpng1.6-*/)
  mkdir -p "$work/build/libpng"
  (cd "$work/build/libpng" && "$source/configure" --host=$target --build="$(gcc -dumpmachine)" \
    --prefix=/usr --libdir=/usr/lib --disable-shared --enable-static --enable-hardware-optimizations=no \
    CC="$target_cc" CFLAGS="$image_flags")
  make -C "$work/build/libpng" -j "$jobs" install DESTDIR="$stage"
}

# Debian's configuration (16-bit quanta, no loadable modules), with JPEG,
# PNG and zlib as the only delegates.
build_graphicsmagick() {
  local source
  source=$(echo "$work"/src/graphicsmagick-*/)
  mkdir -p "$work/build/graphicsmagick"
  (cd "$work/build/graphicsmagick" && "$source/configure" --host=$target --build="$(gcc -dumpmachine)" \
    --prefix=/usr --libdir=/usr/lib --disable-shared --enable-static --without-modules \
    --with-quantum-depth=16 --without-frozenpaths --disable-openmp --disable-installed \
    --without-x --without-perl --with-magick-plus-plus --with-jpeg --with-png --with-zlib \
    --without-bzlib --without-dps --without-fpx --without-gs --without-jbig --without-webp \
    --without-heif --without-jp2 --without-jxl --without-lcms2 --without-lzma --without-tiff \
    --without-trio --without-ttf --without-wmf --without-xml --without-zstd \
    CC="$target_cc" CXX="$target_cxx" CFLAGS="$image_flags" CXXFLAGS="$image_flags")
  make -C "$work/build/graphicsmagick" -j "$jobs" install DESTDIR="$stage"
  # The .pc files name the library alone; a static archive needs what it
  # links, which configure found.
  local libs
  libs=$(sed -n 's/^MAGICK_DEP_LIBS = //p' "$work/build/graphicsmagick/Makefile")
  sed -i "s|^Libs: .*-lGraphicsMagick\$|& $libs|" "$stage/usr/lib/pkgconfig/GraphicsMagick.pc"
  grep -q -- '-ljpeg' "$stage/usr/lib/pkgconfig/GraphicsMagick.pc" || {
    echo "GraphicsMagick was configured without JPEG"
    return 1
  }
}

# TagLib and libpng need zlib; GraphicsMagick needs all three.
build_web_libraries() {
  build_zlib > "$work/build_zlib.log" 2>&1 || {
    tail -40 "$work/build_zlib.log"
    return 1
  }
  run_parallel build_taglib build_libjpeg build_libpng
  build_graphicsmagick
}

copy_cli11() {
  cp -r /usr/include/CLI "$stage/usr/include/"
  mkdir -p "$stage/usr/share/cmake"
  cp -r /usr/share/cmake/CLI11 "$stage/usr/share/cmake/"
}

# Runs the named builds at once, each with its own log; any failure shows its log.
run_parallel() {
  local name pids=() names=() failed=0 i
  for name in "$@"; do
    "$name" > "$work/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
  done
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      log "${names[$i]} failed:"
      tail -40 "$work/${names[$i]}.log" >&2
      failed=1
    fi
  done
  return $failed
}

t0=$SECONDS
prepare_apt
fetch_sources
log "sources fetched in $((SECONDS - t0)) s"
run_parallel build_jsoncpp build_googletest build_libxcrypt build_mpg123 build_sqlite copy_cli11 \
  build_cgicc build_fcgi build_web_libraries build_nettle build_lame build_flac build_utf8proc
# libtool's archives name the staging folder, and nothing here needs them.
# Nor the libraries' own programs and their documentation.
rm -rf "${stage:?}"/usr/lib/*.la "$stage/usr/share/man" "$stage/usr/share/doc" "$stage/usr/bin"
if grep -rlI "$work" "$stage" >&2; then
  log "the files above name the staging folder"
  exit 1
fi
touch "$stage/.complete"
rm -rf "$sysroot"
mv "$stage" "$sysroot"
# Sysroots of other keys that no run has used for a week are of no more use.
for old in "$cache"/*/.complete; do
  [ -e "$old" ] && [ "$old" != "$sysroot/.complete" ] && [ -n "$(find "$old" -mtime +7)" ] &&
    rm -rf "$(dirname "$old")" "$cache/.lock-$(basename "$(dirname "$old")")"
done
log "built in $((SECONDS - t0)) s"
echo "$sysroot"
