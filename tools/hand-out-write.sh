# shellcheck shell=bash
# The end of tools/hand-out: what players get, written to OUT_DIR only once
# every check passed. The artifacts, README.txt for players
# (tools/players-note.txt, with only what was handed out), BUILDINFO, and
# SHA256SUMS of all of them (with --teams, in a folder a team, and the list
# of answers in CSV), staged beside their place and moved in whole. Sourced
# by tools/hand-out, after tools/hand-out-steps.sh.

# What was built from what: nothing of the answer.
buildinfo() {
  local changes tarball hash tarball_version target
  echo "flagcheck $version"
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    changes=$(git -C "$source_dir" status --porcelain --untracked-files=no)
    echo "commit $(git -C "$source_dir" rev-parse HEAD)${changes:+, with uncommitted changes}"
  else
    echo "commit unknown: the source tree is not a git checkout"
  fi
  read -r tarball _ hash < <(grep '^openssl_' "$source_dir/tools/openssl-source")
  tarball_version=${tarball#openssl_}
  echo "OpenSSL ${tarball_version%.orig.tar.gz}, from $tarball, SHA-256 ${hash#SHA256:}"
  for target in "${targets[@]}"; do
    echo "$target compiler: $("${target_compiler[$target]}" --version | head -n 1)"
  done
  echo "build tools: $(cmake --version | head -n 1), ninja $(ninja --version)"
  # The page is also shaped by binaryen's optimiser, and by Node and the
  # packages that bundle its scripts and stand in for WASI, as
  # web/package-lock.json pins them.
  if [[ " ${targets[*]} " == *" wasm "* ]]; then
    echo "wasm tools: $(wasm-opt --version), Node $(node --version), $(node -e '
      const lock = require(process.argv[1]);
      console.log(["esbuild", "@bjorn3/browser_wasi_shim"]
        .map((name) => `${name} ${lock.packages[`node_modules/${name}`].version}`).join(", "));
    ' "$source_dir/web/package-lock.json")"
  fi
}

# Stages in a new folder ($1) what players get of the copy's builds. What
# is the same for every puzzle of the run is made once.
stage_files() {
  local dir=$1 target artifact name written=()
  mkdir -- "$dir"
  for target in "${targets[@]}"; do
    for artifact in ${target_artifacts[$target]//,/ }; do
      name=$(handed_out_name "$artifact" "$puzzle_name" "$version")
      cp "$copy/src/build/${target_preset[$target]}/${artifact%%:*}" "$dir/$name"
      written+=("$name")
    done
  done
  [ -e "$copy/BUILDINFO" ] || buildinfo >"$copy/BUILDINFO"
  { cat "$copy/BUILDINFO"; echo "artifacts (SHA-256, name):"; (cd "$dir" && sha256sum -- "${written[@]}"); } \
    >"$dir/BUILDINFO"
  [ -e "$copy/README.txt" ] || players_note "$puzzle_name" "$version" "$typed" "${targets[@]}" >"$copy/README.txt"
  cp "$copy/README.txt" "$dir/README.txt"
  written+=(README.txt BUILDINFO)
  (cd "$dir" && sha256sum -- "${written[@]}" >SHA256SUMS)
}

# Moves what was staged into OUT_DIR, as a step of its own, whose many
# short programs an interruption stops with the step; sets written, the
# names put there. With --teams, the teams' folders, then the list of
# answers.
write_out() {
  local _ name
  written=()
  if [ -n "$teams" ]; then
    step "write the list of answers" "$PWD" write_answers
    written=("${team_names[@]}")
  else
    step "write $out" "$PWD" stage_files "$staging"
    while read -r _ name; do written+=("$name"); done <"$staging/SHA256SUMS"
    written+=(SHA256SUMS)
  fi
  for name in "${written[@]}"; do
    placed+=("$name")
    mv -- "$staging/$name" "$out_path/$name"
  done
  rmdir -- "$staging"
  if [ -n "$teams" ]; then
    # Once moved, it is taken away with the rest should the run not finish.
    answers_placed=true
    mv -n -- "$answers_staging" "$(as_path "$answers_out")"
    [ ! -e "$answers_staging" ] || refuse "$answers_out was made by another program meanwhile; it is left as it was"
  fi
  finished=true
}
# The list of answers, readable by its owner alone from the start.
write_answers() { (umask 077 && answers_csv >"$answers_staging"); }
