# Compiles through ccache where it is installed. Paths under the source folder are hashed relative
# to it, so every checkout and worktree of this tree (and CI on the same machine) shares one cache.
find_program(DUSKVALE_CCACHE ccache)
if(DUSKVALE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(launcher env CCACHE_BASEDIR=${DUSKVALE_SOURCE_ROOT} CCACHE_NOHASHDIR=1 ${DUSKVALE_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
