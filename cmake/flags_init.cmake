# Initial values of the per-configuration flags, read once when the compiler is first set up.
# Only the first value of the cache entry comes from here: a CMAKE_CXX_FLAGS_RELEASE given on the
# command line, or edited in the cache later, is kept.
# -O2: GCC 12's -O3 reports false -Wrestrict overlaps inside std::string.
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
