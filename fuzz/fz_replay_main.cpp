// Replays inputs through a fuzz target's entry function without the fuzzer: every file named
// on the command line, and every file inside a named folder, is fed once. Used by ctest in the
// regular build to keep each input that once broke a reader mended.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

// No reader needs more than this for one input (the fuzzer's -malloc_limit_mb keeps the same
// rule): an allocation past it is reported as a fault, so a reader that reserves memory out
// of proportion to its input fails here by counting bytes, not by running slowly.
constexpr size_t kAllocationLimit = size_t(256) << 20;

namespace {

void* Allocate(size_t n) {
  if (n > kAllocationLimit) {
    std::fprintf(stderr, "replay: an allocation of %zu bytes passes the limit of %zu\n", n, kAllocationLimit);
    std::abort();
  }
  return std::malloc(n ? n : 1);
}

}  // namespace

void* operator new(size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

bool Feed(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
  // A copy of exactly the file's size, so the sanitizer sees a read past its end.
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE|FOLDER...\n", argv[0]);
    return 2;
  }
  int fed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file() && e.path().filename() != "README.md") fed += Feed(e.path());
    } else {
      if (!Feed(p)) return 1;
      ++fed;
    }
  }
  std::fprintf(stderr, "replay: %d input(s), no fault\n", fed);
  return 0;
}
