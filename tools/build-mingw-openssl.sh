#!/usr/bin/env bash
# Builds static OpenSSL libraries for the Windows cross build from Debian's
# OpenSSL source package, once: a tree that already holds them is left alone.
#
#   tools/build-mingw-openssl.sh OUT_DIR
#
# Leaves headers and libraries in OUT_DIR/openssl. Needs apt to see source
# packages (tools/install-deps.sh windows sees to that) and the
# x86_64-w64-mingw32 cross compiler.
set -euo pipefail
out=$(realpath -m "$1")
prefix=$out/openssl
[ -f "$prefix/.complete" ] && exit 0

work=$out/work
rm -rf "$work" "$prefix"
mkdir -p "$work"
cd "$work"

# apt checks what it downloads against the signed Sources index, but stops at
# the first file it cannot fetch; for a security update that is sometimes
# the .dsc, while the upstream tarball, all that is needed, is there.
# So the tarball is checked here again against the index's own hash.
listing=$(apt-get source --print-uris -qq openssl)
tarball=$(grep -oE "openssl_[^ ']+\.orig\.tar\.gz [0-9]+ SHA256:[0-9a-f]{64}" <<<"$listing" | head -n 1) || {
  echo "build-mingw-openssl: apt lists no OpenSSL source package; run tools/install-deps.sh windows" >&2
  exit 1
}
read -r name _ hash <<<"$tarball"
apt-get source --download-only -qq openssl >/dev/null 2>&1 || true
echo "${hash#SHA256:}  $name" | sha256sum --check --quiet
tar -xzf "$name"
cd openssl-*/

# Only what flagcheck calls stays in: SHA-2, SM4, the EVP layer, the error
# queue and libssl's initialisation. No module loading, as in the static
# Linux build. Fixed directories and SOURCE_DATE_EPOCH keep the build's own
# paths and date out of the libraries, so that the .exe is reproducible.
export SOURCE_DATE_EPOCH=0
./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- \
  --prefix=/openssl --openssldir=/openssl/ssl --libdir=lib \
  no-shared no-tests no-dso no-module no-engine no-legacy no-comp no-ui-console \
  no-ocsp no-ct no-cms no-ts no-srp no-srtp no-idea no-camellia no-aria no-seed \
  no-bf no-cast no-des no-rc2 no-rc4 no-md4 no-mdc2 no-rmd160 no-whirlpool \
  >"$work/configure.log"
make -j"$(nproc)" build_libs >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; exit 1; }
make install_dev DESTDIR="$work/stage" >"$work/install.log"
mv "$work/stage/openssl" "$prefix"
rm -rf "$work"
touch "$prefix/.complete"
