# Sourced by scripts/test, scripts/bench and scripts/compare-output: the compiler cache, a home of
# their own for the programs they run, and another revision built beside this tree.

# The compiler cache stays in the user's cache folder, shared with their own builds.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"

# Points HOME and XDG_* into FOLDER, so that no run reads or writes the user's own.
use_scratch_home() { # FOLDER
  export HOME="$1/home" XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data" \
         XDG_CACHE_HOME="$1/cache" XDG_MUSIC_DIR="$1/home/Music" \
         XDG_DOCUMENTS_DIR="$1/home/Documents"
  mkdir -p "$HOME"
}

# Configures a Release build of SOURCE in BUILD with the given -D options and builds TARGETS,
# with at most $jobs parallel jobs when set.
release_build() { # SOURCE BUILD [-DNAME=VALUE...] TARGET...
  local source=$1 build=$2 options=()
  shift 2
  while [ $# -gt 0 ] && [ "${1#-D}" != "$1" ]; do options+=("$1"); shift; done
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    ${options[@]+"${options[@]}"} >/dev/null
  cmake --build "$build" --target "$@" ${jobs:+-j "$jobs"}
}

# Checks REV out in a git worktree at FOLDER, made on first use and kept for the next run.
revision_worktree() { # REV FOLDER
  local sha
  sha=$(git rev-parse --verify "$1^{commit}")
  if [ ! -e "$2/.git" ]; then
    mkdir -p "$(dirname "$2")"
    # --force: the folder may still be registered after a build folder was deleted.
    git worktree add --force --detach "$2" "$sha" >/dev/null
  fi
  git -C "$2" checkout -q -f --detach "$sha"
}

# Gives the revision checked out at FOLDER this tree's random seed function where it seeds rand()
# from the clock, so that DUSKVALE_RANDOM_SEED fixes its random LFO shapes too; a revision that
# reads the variable itself is left alone. Fails, saying why, unless the clock seeds rand() in
# exactly one place, the one this replaces.
port_random_seed() { # FOLDER
  local folder=$1 file=plugin/GenericPlugin.cpp found line
  local clock='std::srand(static_cast<unsigned>(std::time(nullptr)));'
  git -C "$folder" grep -q DUSKVALE_RANDOM_SEED HEAD -- plugin dsp foundation && return 0
  found=$(git -C "$folder" grep -n 'srand *(' HEAD -- . ':!tests' ':!bench' | cut -d: -f2- || true)
  line=$(awk -F: -v file="$file" -v clock="$clock" '{
    text = substr($0, length($1) + length($2) + 3); sub(/^[ \t]+/, "", text)
    if ($1 == file && text == clock) print $2 }' <<< "$found")
  if [ -z "$line" ] || [ "$(wc -l <<< "$found")" != 1 ]; then
    echo "cannot give $(git -C "$folder" rev-parse --short HEAD) the random seed function: it" \
         "must seed rand() once, by $clock in $file; it does:" >&2
    echo "${found:-no srand call}" | sed 's/^/  /' >&2
    return 1
  fi
  cp plugin/RandomSeed.h "$folder/plugin/RandomSeed.h"
  { echo '#include "plugin/RandomSeed.h"'
    sed "${line}s/[^ ].*/std::srand(pluginRandomSeed());/" "$folder/$file"
    grep -v '^#include "plugin/RandomSeed.h"' plugin/RandomSeed.cpp
  } > "$folder/$file.ported"
  mv "$folder/$file.ported" "$folder/$file"
}
