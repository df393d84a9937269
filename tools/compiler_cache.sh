# Sourced by tools/test.sh and tools/sandbox/all_shots.sh with $root set to the tree: the compiler
# launcher both configure their builds with, so every build folder meets the same compiler cache in
# build/ccache. Paths under the tree are hashed as relative ones and the build folder not at all, so
# the objects of two build folders meet.
# shellcheck shell=bash
compiler_cache_launcher="/usr/bin/env;CCACHE_DIR=$root/build/ccache;CCACHE_BASEDIR=$root;CCACHE_NOHASHDIR=1;ccache"
