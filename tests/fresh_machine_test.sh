#!/usr/bin/env bash
# Checks the README's promise to a new user where CI's own machine, which has
# everything installed, cannot: on a minimal Debian 12 (the base system, git,
# ca-certificates and sudo, nothing else) the README's run command installs,
# builds and starts flagcheck, which takes the sample answer, and its test
# command passes with every memcheck case run. Then, with valgrind removed,
# the ci preset must refuse to configure.
#
#   tests/fresh_machine_test.sh        (as root, with the network to the
#                                       machine's own package archive)
#
# The system is bootstrapped with mmdebstrap from the machine's own apt
# sources, the commit under test is cloned into it, and the commands run in
# a chroot as a normal user with sudo rights, the way a newcomer would paste
# them. Downloaded packages are kept between runs beside the root: apt still
# resolves everything from freshly fetched indexes and checks every cached
# file against them, so the cache saves downloading and nothing else.
set -euo pipefail
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse HEAD)
# shellcheck source=tools/driver-texts.sh
source "$repo/tools/driver-texts.sh"
work=${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/flagcheck-fresh-machine
debs=$work/debs
user=newcomer
fail() { echo "fresh machine: FAIL: $*" >&2; exit 1; }
say() { echo "fresh machine: $* ($((SECONDS - started)) s)"; }

[ "$(id -u)" -eq 0 ] || fail "needs root, to bootstrap a system and chroot into it"
command -v mmdebstrap >/dev/null || fail "needs mmdebstrap (tools/install-deps.sh fresh-machine)"
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources=/etc/apt/sources.list
[ -f "$sources" ] || fail "found neither /etc/apt/sources.list.d/debian.sources nor /etc/apt/sources.list"
run_command=$("$repo/tools/readme-commands.sh" run)
test_command=$("$repo/tools/readme-commands.sh" test)

mkdir -p "$debs"
# Beside the cache, so that packages move in and out as hard links.
root=$(mktemp -d "$work/root.XXXXXX")
chmod 0755 "$root"
logs=$(mktemp -d)
archives=$root/var/cache/apt/archives
passed=false

mounted() { grep -q " $root/" /proc/self/mounts; }

# Keeps the packages for the next run: after a passing run exactly those the
# root holds, less what its archive no longer offers; else only adds to them.
save_debs() {
  [ -d "$archives" ] || return 0
  if $passed; then
    chroot "$root" apt-get autoclean -qq </dev/null >/dev/null 2>&1 || true
    rm -rf "$debs.new"
    mkdir "$debs.new"
    find "$archives" -maxdepth 1 -name '*.deb' -exec ln -t "$debs.new" {} +
    rm -rf "$debs"
    mv "$debs.new" "$debs"
  else
    find "$archives" -maxdepth 1 -name '*.deb' -exec cp -l -n -t "$debs" {} +
  fi
}

cleanup() {
  local target
  save_debs || echo "fresh machine: could not keep the downloaded packages" >&2
  for target in dev sys proc; do
    if mountpoint -q "$root/$target"; then
      umount -R "$root/$target" || umount -R -l "$root/$target" || true
    fi
  done
  # A mount still there would let rm reach into the machine's own /dev or /sys.
  if mounted; then
    echo "fresh machine: $root is still mounted somewhere; left as it is" >&2
  else
    rm -rf --one-file-system "$root"
  fi
  rm -rf "$logs"
}
trap cleanup EXIT

# Prints the last lines of a log and fails with a message.
fail_with_log() {
  tail -n 60 "$1" >&2
  fail "$2"
}

# Runs a README block in the chroot as the newcomer, in the checkout, with
# the caller's standard streams.
as_newcomer() {
  chroot "$root" runuser --login "$user" --command "cd ~/flagcheck && set -e
$1"
}

started=$SECONDS
say "checking commit $commit on a new Debian 12 in $root"
# shellcheck disable=SC2016 # the hooks get the root as $1 from mmdebstrap
mmdebstrap --variant=minbase --include=git,ca-certificates,sudo \
  --skip=download/empty --skip=essential/unlink --skip=cleanup/apt/cache \
  --setup-hook='mkdir -p "$1/var/cache/apt/archives"' \
  --setup-hook="find '$debs' -maxdepth 1 -name '*.deb' -exec cp -l -t \"\$1/var/cache/apt/archives\" {} +" \
  bookworm "$root" "$sources" >"$logs/bootstrap" 2>&1 || fail_with_log "$logs/bootstrap" "mmdebstrap failed"
say "bootstrapped"

# Nobody is at a terminal to type a password for sudo.
chroot "$root" useradd --create-home --shell /bin/bash --groups sudo "$user"
echo "$user ALL=(ALL:ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
chmod 0440 "$root/etc/sudoers.d/$user"
git clone --quiet --no-checkout "$repo" "$root/home/$user/flagcheck"
git -C "$root/home/$user/flagcheck" checkout --quiet --detach "$commit"
chroot "$root" chown -R "$user:" "/home/$user/flagcheck"

mount -t proc proc "$root/proc"
mount --rbind --make-rslave /sys "$root/sys"
mount --rbind --make-rslave /dev "$root/dev"

echo "+ $run_command"
as_newcomer "$run_command" <"$repo/tests/data/answer.txt" >"$logs/run" 2>&1 ||
  fail_with_log "$logs/run" "the run command failed"
tail -n 1 "$logs/run" | grep -qF "$success_words" ||
  fail_with_log "$logs/run" "the run command did not end in '$success_words'"
say "the run command installed, built and took the sample answer: $(tail -n 1 "$logs/run")"

echo "+ $test_command"
as_newcomer "$test_command" </dev/null >"$logs/test" 2>&1 || fail_with_log "$logs/test" "the test command failed"
! grep -q 'tests did not run' "$logs/test" || fail_with_log "$logs/test" "tests were skipped"
memcheck_total=$(as_newcomer "ctest --test-dir build/ci -N -L memcheck" </dev/null | sed -n 's/^Total Tests: //p')
memcheck_passed=$(grep -cE 'memcheck\.[A-Za-z0-9]+ \.+ +Passed' "$logs/test" || true)
[ "${memcheck_total:-0}" -gt 0 ] && [ "$memcheck_passed" -eq "$memcheck_total" ] ||
  fail_with_log "$logs/test" "$memcheck_passed of ${memcheck_total:-no} memcheck cases passed"
say "the test command passed: $(grep -E '^[0-9]+% tests passed' "$logs/test"), $memcheck_passed memcheck cases among them"

chroot "$root" apt-get remove -y -qq valgrind </dev/null >"$logs/remove" 2>&1 ||
  fail_with_log "$logs/remove" "could not remove valgrind"
if as_newcomer "cmake --preset ci -B /tmp/no-valgrind" </dev/null >"$logs/configure" 2>&1; then
  fail_with_log "$logs/configure" "the ci preset configured without valgrind"
fi
tr -s ' \n' '  ' <"$logs/configure" | grep -q 'install the valgrind package' ||
  fail_with_log "$logs/configure" "the ci preset failed without valgrind, but not for want of it"
say "without valgrind the ci preset refuses to configure"
passed=true
