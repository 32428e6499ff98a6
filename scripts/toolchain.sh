# Sourced by the build scripts. Every build folder the scripts make is compiled by clang 14 where it is
# installed (scripts/setup installs it): it compiles the project in about two thirds of the time GCC
# takes, and the sanitizer build then also serves the fuzz targets. A compiler chosen in CC/CXX wins,
# and a build folder keeps the compiler it was first configured with.
if [[ -z ${CC:-} && -z ${CXX:-} ]] && command -v clang-14 >/dev/null && command -v clang++-14 >/dev/null; then
  export CC=clang-14 CXX=clang++-14
fi

# True where clang can build a libFuzzer program with the address and undefined-behaviour sanitizers.
fuzzer_runtime_present() {
  local probe status=0
  probe=$(mktemp -d)
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    "${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || echo false)}" \
      -fsanitize=fuzzer,address,undefined -x c++ - -o "$probe/probe" 2>/dev/null || status=1
  rm -rf "$probe"
  return "$status"
}
