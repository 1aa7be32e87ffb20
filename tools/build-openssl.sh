#!/usr/bin/env bash
# Builds trimmed static OpenSSL libraries for one target from Debian's
# OpenSSL source package, for the binaries that are handed out.
#
#   tools/build-openssl.sh TARGET OUT_DIR
#   tools/build-openssl.sh --configure-line TARGET
#
# TARGET is a target of tools/targets.json, whose openssl list says how its
# OpenSSL is configured, beside the options below that every target gets.
# Leaves the headers and libraries in OUT_DIR/include and OUT_DIR/lib. An
# OUT_DIR that exists is complete and is left alone. Two calls for one
# OUT_DIR may run at once: the second waits for the first, and the build
# happens beside OUT_DIR and is renamed into place only when it is whole, so
# nothing ever sees half of one. cmake/openssl-from-source.cmake calls this
# at configure time, and keys its cache of builds by what --configure-line
# prints: the target's whole configure line, one option a line, then the
# edits of OpenSSL's source below.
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
  local IFS='|'
  echo "usage: tools/build-openssl.sh ${target_names[*]} OUT_DIR" >&2
  echo "       tools/build-openssl.sh --configure-line ${target_names[*]}" >&2
  exit 2
}
case $#/${1:-} in
  2/--configure-line) target=$2 out='' ;;
  2/*) target=$1 out=$(realpath -m "$2") ;;
  *) usage ;;
esac
[ -n "${target_openssl[$target]:-}" ] || usage
IFS=, read -r -a configure <<<"${target_openssl[$target]}"

# Only what flagcheck calls stays in: SHA-2, SM4, the EVP layer, the error
# queue and libssl's initialisation. Static libraries only, and nothing that
# loads code at run time, so a player's OpenSSL configuration cannot bring a
# module (and, in a static Linux binary, a second glibc) into the process.
# Every algorithm that an option can take out goes, as the providers'
# tables would name it (they are cut down below too), and libssl's
# configuration module, which its initialisation registers, reaches the
# legacy key methods of the rest; no TLS or DTLS version, as libssl is there
# for its initialisation alone; and no-autoalginit, without which that
# initialisation names every cipher and digest left, while flagcheck asks
# for its two by their EVP_ functions.
trimmed=(no-shared no-tests no-dso no-module no-engine no-legacy no-comp no-ui-console no-sock
         no-ocsp no-ct no-cms no-ts no-srp no-srtp no-idea no-camellia no-aria no-seed
         no-bf no-cast no-des no-rc2 no-rc4 no-md4 no-mdc2 no-rmd160 no-whirlpool
         no-ec no-dh no-dsa no-sm2 no-sm3 no-blake2 no-chacha no-poly1305 no-siphash no-ocb no-siv
         no-cmac no-scrypt no-cmp no-rfc3779 no-gost no-psk no-tls no-dtls no-nextprotoneg no-ssl-trace
         no-async no-multiblock no-rdrand no-autoalginit)
# Every function and datum in a section of its own, so that the link of a
# binary drops what flagcheck never reaches.
sections=(-ffunction-sections -fdata-sections)
# The libraries hold the compiler's intermediate code, which the link of each
# program optimises as a whole (cmake/openssl-from-source.cmake): the key
# derivation, most of whose time goes to OpenSSL's calls around the hash,
# then takes less. GCC's links run in parallel (-flto=auto); its archives
# need the ar and ranlib that index that code, and a fixed seed in place of
# the random one that names its sections, so that two builds give the same
# bytes. The table names clang's ar.
if [[ " ${configure[*]} " == *" CC=clang"* ]]; then
  lto=(-flto)
else
  lto=(-flto=auto AR=gcc-ar RANLIB=gcc-ranlib -frandom-seed=openssl)
fi
# On Windows OpenSSL's CRYPTO_ONCE is a LONG where <windows.h> came first
# and an unsigned int elsewhere: optimising across files, the compiler must
# not take the two for different objects.
[ "${configure[0]}" != mingw64 ] || lto+=(-fno-strict-aliasing)

# The default provider offers SHA2-512 and SM4-CBC alone, and the base
# provider nothing (its encoders, decoders and file store are for keys and
# certificates): a provider's tables name every algorithm that is built, and
# the link keeps all that they name. Their queries answer only for digests
# and ciphers, so that no other table is referred to. Each edit (a file and
# the perl that edits it) counts what it changed, and a source that reads
# otherwise stops the build.
edits=(
  providers/defltprov.c
  '$n += s/(deflt_digests\[\] = \{\n).*?(\n    \{ NULL, NULL, NULL \}\n)/$1    { PROV_NAMES_SHA2_512, "provider=default", ossl_sha512_functions },$2/s;
   $n += s/(deflt_ciphers\[\] = \{\n).*?(\n    \{ \{ NULL, NULL, NULL \}, NULL \}\n)/$1    ALG(PROV_NAMES_SM4_CBC, ossl_sm4128cbc_functions),$2/s;
   $n += s/    case OSSL_OP_(?!DIGEST:|CIPHER:)\w+:\n        return \w+;\n//g;
   END { exit($n != 13) }'
  providers/baseprov.c
  '$n += s/    case OSSL_OP_\w+:\n        return \w+;\n//g; END { exit($n != 3) }'
)

# A fixed prefix keeps the build's own paths out of the libraries, so that
# the binaries are reproducible.
configure+=("${sections[@]}" "${lto[@]}" "${trimmed[@]}" --prefix=/openssl --openssldir=/openssl/ssl --libdir=lib)
if [ -z "$out" ]; then
  printf '%s\n' "${configure[@]}" "${edits[@]}"
  exit 0
fi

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
for ((i = 0; i < ${#edits[@]}; i += 2)); do
  perl -0 -i -pe "${edits[i + 1]}" "${edits[i]}" ||
    { echo "build-openssl.sh: OpenSSL's ${edits[i]} is not as this script knows it" >&2; exit 1; }
done
if [[ " ${configure[*]} " == *" --target=wasm32-wasi "* ]]; then
  # WASI has no user ids: a process there is never set-user-id.
  sed -i '0,/^#if defined(OPENSSL_SYS_WIN32)/s//#if defined(__wasi__) || defined(OPENSSL_SYS_WIN32)/' crypto/uid.c
  grep -q '__wasi__' crypto/uid.c
fi

# SOURCE_DATE_EPOCH keeps the build's date out of the libraries.
export SOURCE_DATE_EPOCH=0
./Configure "${configure[@]}" >"$work/configure.log" 2>&1 ||
  { tail -n 20 "$work/configure.log" >&2; exit 1; }
make -j"$(nproc)" build_libs >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; exit 1; }
make install_dev DESTDIR="$work/stage" >"$work/install.log" 2>&1 || { tail -n 20 "$work/install.log" >&2; exit 1; }
mv "$work/stage/openssl" "$out"
