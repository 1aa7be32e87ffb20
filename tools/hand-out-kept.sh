# shellcheck shell=bash
# The answer-independent work of tools/hand-out, done once per source tree
# and kept in ~/.cache/flagcheck/hand-out/KEY/: a copy of the tree, its
# sample puzzle built with each target's preset and passing that preset's
# tests. KEY is made from the content of the tree's files, the compilers and
# build tools, and so (the pin is one of the files) the OpenSSL source.
# Sourced by tools/hand-out, after tools/hand-out-steps.sh.

# The tree's files, relative to it: in a checkout the files that git tracks,
# as they are now, and nothing untracked (an answer file, OUT_DIR or logs
# kept inside the checkout never reach the cache); a file deleted but not
# yet committed is not one of them.
tree_files() {
  local file
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached
  else
    (cd "$source_dir" && find . \( -path ./build -o -path ./dist -o -path ./web/node_modules \) -prune -o -type f \
      -printf '%P\0')
  fi | while IFS= read -r -d '' file; do
    if [ -f "$source_dir/$file" ]; then printf '%s\0' "$file"; fi
  done
}
tools_versions() {
  local tool
  for tool in cmake ninja $(printf '%s\n' "${target_compiler[@]}" | sort -u) wasm-opt node; do
    command -v "$tool" >/dev/null || continue
    echo "$tool: $("$tool" --version 2>&1 | head -n 1)"
  done
}

# Sets cache_root, and kept, this tree's place in it.
find_kept() {
  cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/flagcheck/hand-out
  local key
  key=$({ (cd "$source_dir" && tree_files | sort -z | xargs -0 -r sha256sum -- 2>/dev/null || true); tools_versions; } |
        sha256sum | cut -c 1-16)
  kept=$cache_root/$key
}

# The steps of the run, numbered among all of them: those of the presets
# whose sample puzzle is not kept yet (reused lists the others), then seal,
# a build and a check for each target (or the copy and a step a team), and
# the write-out.
count_steps() {
  local preset
  steps_total=$((${#targets[@]} * 2 + 2)) reused=()
  [ -z "$teams" ] || steps_total=$((${#team_names[@]} + 2))
  for preset in "${presets[@]}"; do
    if [ -e "$kept/$preset.tested" ]; then reused+=("$preset"); else steps_total=$((steps_total + 3)); fi
  done
}

# The copy of the tree in the cache. One run at a time prepares a tree;
# another waits for it (the lock is held until the run ends).
keep_tree() {
  mkdir -p "$kept"
  exec 9>"$kept.lock"
  flock -n 9 || { echo "hand-out: waiting for another hand-out of this tree"; flock 9; }
  [ ! -d "$kept/src" ] || return 0
  # What an interrupted first hand-out of this tree left half copied.
  rm -rf "$kept/src.new"
  mkdir "$kept/src.new"
  (cd "$source_dir" && tree_files | tar --null -T - -cf -) | tar -C "$kept/src.new" -xf -
  if [ -d "$source_dir/web/node_modules" ]; then cp -a "$source_dir/web/node_modules" "$kept/src.new/web/"; fi
  mv "$kept/src.new" "$kept/src"
}

# A preset's sample puzzle: configured, built and tested once.
prepare() {
  local preset=$1
  if [[ " ${reused[*]} " == *" $preset "* ]]; then
    echo "hand-out: $preset: the sample puzzle's build and tests are reused from $kept"
    reused=("${reused[@]/$preset}")
    return
  fi
  [ ! -e "$kept/$preset.tested" ] || return 0
  step "$preset: configure the sample puzzle" "$kept/src" cmake --preset "$preset"
  step "$preset: build the sample puzzle" "$kept/src" cmake --build --preset "$preset"
  step "$preset: test" "$kept/src" ctest --preset "$preset"
  # The Wine prefix is most of the disk, and the copy makes its own.
  rm -rf "$kept/src/build/$preset/wine"
  touch "$kept/$preset.tested"
}

# The work of other trees is not needed again by this one.
forget_other_trees() {
  local other
  for other in "$cache_root"/*/; do
    other=${other%/}
    [ "$other" != "$kept" ] && flock -n "$other.lock" rm -rf -- "$other" "$other.lock" 2>/dev/null || true
  done
}
