#!/usr/bin/env bash
# Builds trimmed static OpenSSL libraries for one target from Debian's
# OpenSSL source package, for the binaries that are handed out.
#
#   tools/build-openssl.sh TARGET OUT_DIR
#
# TARGET is the openssl column of a line of tools/targets. Leaves the
# headers and libraries in OUT_DIR/include and OUT_DIR/lib. An OUT_DIR that
# exists is complete and is left alone. Two calls for one OUT_DIR may run at
# once: the second waits for the first, and the build happens beside OUT_DIR
# and is renamed into place only when it is whole, so nothing ever sees half
# of one. cmake/openssl-from-source.cmake calls this at configure time.
#
# Builds only the source pinned in tools/openssl-source
# (tools/pinned-openssl.sh). Needs apt to see source packages (the target's
# group of tools/install-deps.sh sees to that), make, perl and the target's
# compiler.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
source "$here/targets.sh"
usage() {
  local target openssl=()
  for target in "${target_names[@]}"; do openssl+=("${target_openssl[$target]}"); done
  local IFS='|'
  echo "usage: tools/build-openssl.sh ${openssl[*]} OUT_DIR" >&2
  exit 2
}
[ $# -eq 2 ] || usage
target=$1
out=$(realpath -m "$2")

# Only what flagcheck calls stays in: SHA-2, SM4, the EVP layer, the error
# queue and libssl's initialisation. Static libraries only, and nothing that
# loads code at run time, so a player's OpenSSL configuration cannot bring a
# module (and, in a static Linux binary, a second glibc) into the process.
trimmed=(no-shared no-tests no-dso no-module no-engine no-legacy no-comp no-ui-console no-sock
         no-ocsp no-ct no-cms no-ts no-srp no-srtp no-idea no-camellia no-aria no-seed
         no-bf no-cast no-des no-rc2 no-rc4 no-md4 no-mdc2 no-rmd160 no-whirlpool)
# Every function and datum in a section of its own, so that the link of a
# binary drops what flagcheck never reaches (wasm-ld does so anyway).
sections=(-ffunction-sections -fdata-sections)
# OpenSSL's own code gets the hardening that the rest of a Linux binary has.
linux=("${sections[@]}" -fstack-protector-strong -D_FORTIFY_SOURCE=2)
tools=()
case $target in
  mingw64) configure=(mingw64 --cross-compile-prefix=x86_64-w64-mingw32- "${sections[@]}") ;;
  linux-x86_64) configure=(linux-x86_64 "${linux[@]}") ;;
  linux-aarch64) configure=(linux-aarch64 --cross-compile-prefix=aarch64-linux-gnu- "${linux[@]}"
                            -mbranch-protection=standard) ;;
  linux-armv4) configure=(linux-armv4 --cross-compile-prefix=arm-linux-gnueabihf- "${linux[@]}") ;;
  # WASI has no threads, processes, signals, syslog, file modes or secure
  # memory, and no file system that a configuration could come from. The
  # libraries need wasi-libc's stand-in getpid (-lwasi-emulated-getpid);
  # OpenSSL's own tools, built with them, its signal and clock stand-ins.
  wasm32-wasi)
    configure=(linux-generic32 no-asm no-threads no-afalgeng no-async no-secure-memory no-autoload-config)
    cflags=(--target=wasm32-wasi -O3 -DNO_SYSLOG -DNO_CHMOD -D_WASI_EMULATED_GETPID -D_WASI_EMULATED_SIGNAL
            -D_WASI_EMULATED_PROCESS_CLOCKS)
    tools=(CC=clang-16 AR=llvm-ar-16 RANLIB=llvm-ranlib-16 "CFLAGS=${cflags[*]}") ;;
  *) usage ;;
esac

mkdir -p "$(dirname "$out")"
exec 9>"$out.lock"
flock 9
[ -d "$out" ] && exit 0

work=$(mktemp -d "$out.building.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# Only the pinned source is built.
served=$("$here/pinned-openssl.sh" --download)
tar -xzf "${served%% *}"
cd openssl-*/
if [ "$target" = wasm32-wasi ]; then
  # WASI has no user ids: a process there is never set-user-id.
  sed -i '0,/^#if defined(OPENSSL_SYS_WIN32)/s//#if defined(__wasi__) || defined(OPENSSL_SYS_WIN32)/' crypto/uid.c
  grep -q '__wasi__' crypto/uid.c
fi

# A fixed prefix and SOURCE_DATE_EPOCH keep the build's own paths and date
# out of the libraries, so that the binaries are reproducible.
export SOURCE_DATE_EPOCH=0
env "${tools[@]}" ./Configure "${configure[@]}" "${trimmed[@]}" \
  --prefix=/openssl --openssldir=/openssl/ssl --libdir=lib >"$work/configure.log" 2>&1 ||
  { tail -n 20 "$work/configure.log" >&2; exit 1; }
make -j"$(nproc)" build_libs >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; exit 1; }
make install_dev DESTDIR="$work/stage" >"$work/install.log" 2>&1 || { tail -n 20 "$work/install.log" >&2; exit 1; }
mv "$work/stage/openssl" "$out"
