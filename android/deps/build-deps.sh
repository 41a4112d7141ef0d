#!/usr/bin/env bash
# Cross-builds the libraries the game links, for one Android ABI, into deps/prefix/ABI, and gathers
# their shared objects into deps/jniLibs/ABI for the APK. The sources are the projects' own release
# trees at the versions Debian 12 ships (the versions the game is built and tested with on the
# desktop), unpacked by the builder into deps/src/ under the names below. Written for the NDK and
# CMake in docs/ANDROID.md; it has not been run.
set -euo pipefail
abi="${1:-arm64-v8a}"
api=28
here="$(cd "$(dirname "$0")" && pwd)"
src="$here/src"
prefix="$here/prefix/$abi"
libs="$here/jniLibs/$abi"
: "${ANDROID_NDK_HOME:?set ANDROID_NDK_HOME to the NDK (26.1.10909125)}"

need() {
  [ -d "$src/$1" ] || { echo "build-deps: $src/$1 is missing (see docs/ANDROID.md)" >&2; exit 1; }
}
for d in bullet3-3.24 openal-soft-1.19.1 libsndfile-1.2.0 SDL2-2.26.5 libepoxy-1.5.10 imgui-1.86 \
         stb-8b5f1f3 glm-0.9.9.8 json-3.11.2; do
  need "$d"
done

export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$prefix/share/pkgconfig"
export PKG_CONFIG_SYSROOT_DIR=""
cmake_android() {  # cmake_android NAME SOURCE [options...]
  local name="$1" source="$2"
  shift 2
  cmake -S "$source" -B "$here/build/$abi/$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ANDROID_NDK_HOME/build/cmake/android.toolchain.cmake" \
    -DANDROID_ABI="$abi" -DANDROID_PLATFORM="android-$api" -DANDROID_STL=c++_shared \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=ON "$@"
  cmake --build "$here/build/$abi/$name"
  cmake --install "$here/build/$abi/$name"
}

# Headers only.
cmake_android glm "$src/glm-0.9.9.8" -DGLM_TEST_ENABLE=OFF
cmake_android json "$src/json-3.11.2" -DJSON_BuildTests=OFF

cmake_android bullet "$src/bullet3-3.24" -DINSTALL_LIBS=ON -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
  -DUSE_DOUBLE_PRECISION=OFF
# OpenSL ES is OpenAL Soft's backend on this Android level.
cmake_android openal "$src/openal-soft-1.19.1" -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF -DALSOFT_TESTS=OFF \
  -DALSOFT_BACKEND_OPENSL=ON
# The game's sounds are WAV files: no codec libraries are needed.
cmake_android sndfile "$src/libsndfile-1.2.0" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
  -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DENABLE_CPACK=OFF
cmake_android sdl2 "$src/SDL2-2.26.5" -DSDL_STATIC=OFF -DSDL_SHARED=ON -DSDL_TEST=OFF
cmake_android stb "$here/stb" -DSRC="$src/stb-8b5f1f3"
cmake_android imgui "$here/imgui" -DSRC="$src/imgui-1.86"

# libepoxy builds with meson: a cross file for the NDK's clang.
tc="$ANDROID_NDK_HOME/toolchains/llvm/prebuilt/linux-x86_64/bin"
case "$abi" in
  arm64-v8a) triple=aarch64-linux-android cpu=aarch64 ;;
  armeabi-v7a) triple=armv7a-linux-androideabi cpu=arm ;;
  x86_64) triple=x86_64-linux-android cpu=x86_64 ;;
  *) echo "build-deps: no meson cross file for $abi" >&2; exit 1 ;;
esac
cross="$here/build/$abi/android.cross"
mkdir -p "$(dirname "$cross")"
cat > "$cross" <<CROSS
[binaries]
c = '$tc/$triple$api-clang'
cpp = '$tc/$triple$api-clang++'
ar = '$tc/llvm-ar'
strip = '$tc/llvm-strip'
pkg-config = 'pkg-config'
[host_machine]
system = 'android'
cpu_family = '$cpu'
cpu = '$cpu'
endian = 'little'
CROSS
meson setup --cross-file "$cross" --prefix "$prefix" --libdir lib -Dglx=no -Dx11=false -Degl=yes -Dtests=false \
  "$here/build/$abi/epoxy" "$src/libepoxy-1.5.10"
meson install -C "$here/build/$abi/epoxy"

mkdir -p "$libs"
cp "$prefix"/lib/*.so "$libs"/
echo "build-deps: $abi done: $prefix, shared objects in $libs"
