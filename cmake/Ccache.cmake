# Compiles through ccache where it is installed. Paths under the source folder are hashed relative
# to it, so every checkout and worktree of this tree (and CI on the same machine) shares one cache.
# The test programs' precompiled header needs the pch sloppiness; nothing here reads the date or
# the time of the build.
find_program(DUSKVALE_CCACHE ccache)
if(DUSKVALE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(launcher env CCACHE_BASEDIR=${DUSKVALE_SOURCE_ROOT} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros ${DUSKVALE_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
