# shellcheck shell=bash
# The end of tools/hand-out: what players get, written to OUT_DIR only once
# every check passed. The artifacts, README.txt for players
# (tools/players-note.txt, with only what was handed out), BUILDINFO, and
# SHA256SUMS of all of them, staged beside their place and moved in whole.
# Sourced by tools/hand-out, after tools/hand-out-steps.sh.

# What was built from what: nothing of the answer. Names the files in
# staging ($@).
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
  echo "artifacts (SHA-256, name):"
  (cd "$staging" && sha256sum -- "$@")
}

# Stages in staging what players get, as a step of its own, whose many
# short programs an interruption stops with the step.
stage_out() {
  local target artifact name written=()
  mkdir -- "$staging"
  for target in "${targets[@]}"; do
    for artifact in ${target_artifacts[$target]//,/ }; do
      name=$(handed_out_name "$artifact" "$puzzle_name" "$version")
      cp "$copy/src/build/${target_preset[$target]}/${artifact%%:*}" "$staging/$name"
      written+=("$name")
    done
  done
  buildinfo "${written[@]}" >"$staging/BUILDINFO"
  players_note "$puzzle_name" "$version" "$typed" "${targets[@]}" >"$staging/README.txt"
  written+=(README.txt BUILDINFO)
  (cd "$staging" && sha256sum -- "${written[@]}" >SHA256SUMS)
}

# Moves the staged files into OUT_DIR; sets written, their names.
write_out() {
  step "write $out" "$PWD" stage_out
  local _ name
  written=()
  while read -r _ name; do written+=("$name"); done <"$staging/SHA256SUMS"
  written+=(SHA256SUMS)
  for name in "${written[@]}"; do
    placed+=("$name")
    mv -- "$staging/$name" "$out_path/$name"
  done
  rmdir -- "$staging"
  finished=true
}
