#pragma once
// The inner loop of the yEnc decoder: turns encoded lines into bytes until the input ends or a
// control line ("=y..." at the start of a line, normally "=yend") begins.
#include <cstddef>
#include <vector>

namespace quillon {

struct YencRun {
    std::size_t written = 0; // decoded bytes stored at `out`
    std::size_t consumed = 0; // input bytes used; at a control line it points at its "="
    bool controlLine = false; // stopped at "=y" at the start of a line
};

// Slack the output buffer needs beyond the input size: the vector paths store whole blocks.
inline constexpr std::size_t kYencOutputSlack = 64;

// `in` starts at the beginning of a line. Escapes ("=" + byte) are undone, CR and LF dropped, and
// a line that starts with ".." loses its first dot (NNTP dot-stuffing). A lone "=" at the very end
// or before a line break is dropped. Never reads outside in[0, size). `out` must hold
// size + kYencOutputSlack bytes. Picks the fastest path the processor offers.
YencRun YencDecodeLines(const char* in, std::size_t size, char* out);

// The portable byte-at-a-time path.
YencRun YencDecodeLinesScalar(const char* in, std::size_t size, char* out);

// Every path this processor can run, fastest first (the last is the scalar one), for tests and
// the benchmark.
struct YencKernel {
    using Function = YencRun (*)(const char*, std::size_t, char*);
    const char* name;
    Function decode;
};
const std::vector<YencKernel>& YencKernels();

} // namespace quillon
