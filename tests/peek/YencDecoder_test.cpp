/*
 * Tests the yEnc decoding path. Single-part and two-part articles from the fixtures must decode to
 * their reference files, and checksum mismatches, cut bodies and stray control lines must fail.
 * The encoder must round-trip seeded random data through NNTP dot-stuffing. Every decode kernel
 * that YencKernels lists must agree with YencDecodeLinesScalar on output, bytes consumed and the
 * control-line flag. Crc32 is compared with zlib's crc32. The helpers cut a reply down to its
 * "=ybegin" line, make reproducible random bytes, and run one kernel over an exact-size input.
 */
#include "base/Crc32.h"
#include "peek/YencDecoder.h"
#include "peek/YencEncoder.h"
#include "peek/YencKernel.h"
#include "peek/cDecoder.h"

#include "PeekFiles.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>
#include <zlib.h>

namespace quillon {
namespace {

using test::ReadBytes;

// Drops the NNTP status line and anything else before the first "=ybegin", so the decoders see the
// block from its header on; without a header the result is an empty string.
std::string FromYbegin(const std::string& article)
{
    const auto at = article.find("=ybegin");
    return at == std::string::npos ? std::string() : article.substr(at);
}

// The same seed always gives the same bytes, so a failing size can be rerun exactly; each byte is
// the low 8 bits of one mt19937 draw.
std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The kernel gets kYencOutputSlack bytes of room beyond the input size; after the call the string
// is cut to run.written, and `run` hands consumed and controlLine back to the caller.
std::string DecodeWith(YencRun (*kernel)(const char*, std::size_t, char*), std::string_view in, YencRun& run)
{
    // An exact-size copy, so the sanitizer build catches any read past the input.
    const std::vector<char> exact(in.begin(), in.end());
    std::string out(in.size() + kYencOutputSlack, '\0');
    run = kernel(exact.data(), exact.size(), out.data());
    out.resize(run.written);
    return out;
}

// The same article goes through YencDecodePart directly and through PrepareAndDecode, the
// rewrite-then-decode path the peek uses; both must equal testfile.txt byte for byte.
TEST(YencDecoder, SinglePartArticleDecodesToTheTestFile)
{
    PEEK_FIXTURE_OR_SKIP(article, "yenc", "00000005.ntx");
    PEEK_FIXTURE_OR_SKIP(expected, "yenc", "testfile.txt");
    const YencDecoded plain = YencDecodePart(FromYbegin(article));
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_EQ(plain.data, expected);
    // The peek's rewrite spoils a header without "part=" (and the trailer's size); the data and
    // its crc32 still decide.
    const auto prepared = PrepareAndDecode(FromYbegin(article));
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(*prepared, expected);
}

// Each part is decoded on its own and the two results are concatenated; the first part must hold
// 11250 bytes. The pinned CRC of joystick.jpg catches a wrong reference file.
TEST(YencDecoder, TwoPartsJoinToTheJoystickPicture)
{
    PEEK_FIXTURE_OR_SKIP(part1, "yenc", "00000020.ntx");
    PEEK_FIXTURE_OR_SKIP(part2, "yenc", "00000021.ntx");
    PEEK_FIXTURE_OR_SKIP(expected, "yenc", "joystick.jpg");
    const YencDecoded first = YencDecodePart(FromYbegin(part1));
    const YencDecoded second = YencDecodePart(FromYbegin(part2));
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(first.data.size(), 11250u);
    EXPECT_EQ(first.data + second.data, expected);
    EXPECT_EQ(Crc32(expected), 0x4c995999u);
}

// Lines in this reply that start with a dot arrive doubled, so the pinned size (384000) and CRC
// only match if the stuffing is undone.
TEST(YencDecoder, RealReplyWithDotStuffedLinesMatchesItsChecksum)
{
    PEEK_FIXTURE_OR_SKIP(reply, "yenc", "test_regular.yenc");
    const auto data = PrepareAndDecode(FromYbegin(reply));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->size(), 384000u);
    EXPECT_EQ(Crc32(*data), 0x084e170fu);
    // A later segment of a volume: not the start of an archive.
    EXPECT_EQ(data->substr(0, 100).find("Rar!"), std::string::npos);
}

TEST(YencDecoder, Utf8NamedSinglePartDecodes)
{
    PEEK_FIXTURE_OR_SKIP(reply, "yenc", "test_special_utf8_chars.yenc");
    const auto data = PrepareAndDecode(FromYbegin(reply));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data, "Hello\n");
}

// Each failing input below goes to YencDecodePart; the first block also goes to PrepareAndDecode,
// which must return nothing.
TEST(YencDecoder, ChecksumMismatchAndCutBodiesFail)
{
    {
        PEEK_FIXTURE_OR_SKIP(article, "yenc", "00000021_checksum_mismatch.ntx");
        const YencDecoded result = YencDecodePart(FromYbegin(article));
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("checksum"), std::string::npos);
        EXPECT_FALSE(PrepareAndDecode(FromYbegin(article)).has_value());
    }
    // Part 1 makes the encoder write an "=ypart" line, which the stray-line case needs as its
    // insertion point.
    const std::string block = YencEncodePart(RandomBytes(1000, 1), { .name = "x.rar", .part = 1 });
    // Cut inside the data: no trailer.
    EXPECT_FALSE(YencDecodePart(block.substr(0, block.size() / 2)).ok);
    // Header only.
    EXPECT_FALSE(YencDecodePart(block.substr(0, block.find('\n'))).ok);
    // A stray control line where data belongs.
    std::string stray = block;
    // Inserts a second "=ybegin" line just after the "=ypart" line's newline, so it stands where
    // the first data line belongs.
    stray.insert(stray.find('\n', stray.find("=ypart")) + 1, "=ybegin part=2\r\n");
    EXPECT_FALSE(YencDecodePart(stray).ok);
}

TEST(YencDecoder, PartialRealBodyFails)
{
    PEEK_FIXTURE_OR_SKIP(reply, "yenc", "test_partial.yenc");
    EXPECT_FALSE(PrepareAndDecode(FromYbegin(reply)).has_value());
}

// Sizes straddle the 32- and 128-byte marks, and line length 7 puts many escapes at line ends.
// Every third byte is overwritten with i % 256. Since 3k mod 256 covers all 256 values for k =
// 0..255, any size above 765 contains every byte value. The seed depends on both loops: size 33
// with line length 7 gives 33*31+7 = 1030.
TEST(YencDecoder, EncoderRoundTripsEveryByteAtManySizesThroughTheWire)
{
    // Every byte value, escapes at line ends, dot-stuffed lines: encoded, stuffed as a server
    // sends it, decoded back.
    for (const std::size_t size : { 0u, 1u, 2u, 31u, 32u, 33u, 127u, 128u, 129u, 1000u, 70001u }) {
        for (const int lineLength : { 128, 7, 64 }) {
            std::string data = RandomBytes(size, static_cast<unsigned>(size * 31 + lineLength));
            for (std::size_t i = 0; i < data.size(); i += 3)
                data[i] = static_cast<char>(i % 256);
            const std::string block = NntpDotStuff(
                YencEncodePart(data, { .name = "f.rar", .part = 3, .total = 9, .lineLength = lineLength }));
            const YencDecoded decoded = YencDecodePart(block);
            ASSERT_TRUE(decoded.ok) << size << "/" << lineLength << ": " << decoded.error;
            EXPECT_EQ(decoded.data, data) << size << "/" << lineLength;
        }
    }
}

// In the multi-part form, "end" is begin plus size minus one: 301+3-1 = 303. 352441c2 is the CRC
// of "abc"; it is pcrc32 in the multi-part trailer and crc32 in the single-part one, while crc32
// in the multi-part trailer repeats the given fileCrc.
TEST(YencDecoder, EncoderWritesTheMultiPartAndSinglePartForms)
{
    const std::string multi = YencEncodePart(
        "abc", { .name = "a b.rar", .part = 7, .total = 9, .fileSize = 900, .begin = 301, .fileCrc = 0x1234abcdu });
    EXPECT_TRUE(multi.starts_with("=ybegin part=7 total=9 line=128 size=900 name=a b.rar\r\n"
                                  "=ypart begin=301 end=303\r\n"));
    EXPECT_TRUE(multi.ends_with(" part=7 pcrc32=352441c2 crc32=1234abcd\r\n")) << multi;
    const std::string single = YencEncodePart("abc", { .name = "s.bin" });
    EXPECT_TRUE(single.starts_with("=ybegin line=128 size=3 name=s.bin\r\n"));
    EXPECT_TRUE(single.ends_with("=yend size=3 crc32=352441c2\r\n"));
    // Critical characters are escaped: encoded NUL, LF, CR and "=".
    const std::string critical = YencEncodePart(std::string("\xd6\xe0\xe3\x13", 4), { .name = "c" });
    // Adding 42 modulo 256 maps 0xd6, 0xe0, 0xe3 and 0x13 to 0x00, 0x0A, 0x0D and 0x3D. Each is
    // written as "=" followed by the value plus 64: "@", "J", "M" and "}".
    EXPECT_NE(critical.find("=@=J=M=}"), std::string::npos);
    // The reply gets a "222 0 <id>" status line, its line starting with "." gains a second dot,
    // and "." alone ends it.
    EXPECT_EQ(NntpBodyReply("<a@b>", ".x\r\n"), "222 0 <a@b>\r\n..x\r\n.\r\n");
}

// `in` is raw data-line text and `out` the bytes it must decode to; `control` says whether the
// kernel must report stopping at a "=y" control line.
struct KernelCase {
    const char* name;
    std::string_view in;
    std::string_view out;
    bool control;
};

// "+" is 0x2B and 0x2B-42 = 0x01, so "+,-" decodes to 1, 2, 3 and each padding "+" gives one 0x01;
// a "." decodes to 0x04.
TEST(YencKernel, SpecialBytesAtEveryPlace)
{
    const KernelCase cases[] = {
        { "plain", "+,-", "\x01\x02\x03", false },
        { "escape", "=}=@", "\x13\xd6", false },
        { "escaped =", "==+", "\xd3\x01", false },
        { "line breaks dropped", "+\r\n,\n-\r", "\x01\x02\x03", false },
        { "stuffed dot at start", "..+", "\x04\x01", false },
        { "stuffed dot after break", "+\r\n..,", "\x01\x04\x02", false },
        { "single dot kept", "+\r\n.,", "\x01\x04\x02", false },
        { "dot not at line start", "+..", "\x01\x04\x04", false },
        { "escape at line start", "+\r\n=}+", "\x01\x13\x01", false },
        { "control line stops", "+\r\n=yend size=1", "\x01", true },
        { "=y mid-line is an escape", "+=y", "\x01\x0f", false },
        { "lone = at the end", "+=", "\x01", false },
        { "= before a break", "+=\r\n,", "\x01\x02", false },
        { "empty", "", "", false },
    };
    // Padding moves each case across the block ends of the vector paths (16, 32 and 64 bytes).
    // A line of plain bytes follows, or nothing (for the cases about the end of the input).
    for (const KernelCase& c : cases) {
        // Counting the CRLF, the case starts at byte pad+2: for example 14+2 = 16 and 62+2 = 64
        // put it exactly on a block end, and 13 and 61 put it one byte before. With pad 0 the case
        // starts the input.
        for (const std::size_t pad : { 0u, 13u, 14u, 15u, 31u, 40u, 61u, 62u, 63u, 64u, 100u, 126u, 127u }) {
            for (const bool tail : { false, true }) {
                const std::string in = std::string(pad, '+') + (pad ? "\r\n" : "") + std::string(c.in)
                    + (tail ? "\r\n" + std::string(70, '+') : "");
                // The tail is expected in the output only when the case has no control line,
                // because decoding ends at that line.
                const std::string out = std::string(pad, '\x01') + std::string(c.out)
                    + (tail && !c.control ? std::string(70, '\x01') : "");
                for (const YencKernel& kernel : YencKernels()) {
                    YencRun run;
                    EXPECT_EQ(DecodeWith(kernel.decode, in, run), out)
                        << c.name << " pad " << pad << " tail " << tail << " " << kernel.name;
                    EXPECT_EQ(run.controlLine, c.control) << c.name << " " << kernel.name;
                }
            }
        }
    }
}

// Inputs are compared with the scalar kernel's run, not with fixed bytes. Each of 300 noisy inputs
// is up to 699 bytes long; about one byte in `density` (2 to 31) comes from the alphabet. random()
// % 9 picks among the alphabet's nine characters and never reaches its terminating NUL.
TEST(YencKernel, AllPathsAgreeOnNoisyAndEncodedInput)
{
    // Random text rich in "=", CR, LF and dots, and real encoded lines.
    std::mt19937 random(7);
    const char alphabet[] = "=\r\n..ab=y";
    std::vector<std::string> inputs;
    for (int round = 0; round < 300; ++round) {
        std::string in(static_cast<std::size_t>(random() % 700), '\0');
        const unsigned density = 2 + random() % 30;
        for (char& c : in)
            c = (random() % density == 0) ? alphabet[random() % 9] : static_cast<char>(random() & 0xFF);
        inputs.push_back(in);
    }
    for (const std::size_t size : { 5000u, 70000u }) {
        const std::string block = NntpDotStuff(YencEncodePart(RandomBytes(size, 5), { .name = "n", .lineLength = 61 }));
        // Skipping the header line makes the input start with 61-character data lines and end with
        // the "=yend" trailer, so the kernels must stop on a real control line.
        inputs.push_back(block.substr(block.find('\n') + 1));
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        YencRun reference;
        const std::string expected = DecodeWith(YencDecodeLinesScalar, inputs[i], reference);
        for (const YencKernel& kernel : YencKernels()) {
            YencRun run;
            ASSERT_EQ(DecodeWith(kernel.decode, inputs[i], run), expected) << "input " << i << " " << kernel.name;
            ASSERT_EQ(run.consumed, reference.consumed) << kernel.name;
            ASSERT_EQ(run.controlLine, reference.controlLine) << kernel.name;
        }
    }
    // The scalar kernel is listed last.
    EXPECT_STREQ(YencKernels().back().name, "scalar");
}

// Also checks 0xcbf43926, the CRC-32 check value of "123456789", and that a CRC passed as the
// second argument continues a running value.
TEST(Crc32, MatchesZlibAtEveryLengthAndStart)
{
    const std::string data = RandomBytes(100000, 3);
    const auto zlib = [](std::string_view bytes, uLong crc) {
        return static_cast<std::uint32_t>(
            ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    };
    EXPECT_EQ(Crc32(data), zlib(data, 0));
    EXPECT_EQ(Crc32("123456789"), 0xcbf43926u);
    // Lengths around the 16- and 64-byte steps, odd starting points, a running value carried on.
    for (std::size_t size = 0; size <= 300; ++size) {
        for (const std::size_t start : { 0u, 1u, 7u }) {
            const std::string_view piece = std::string_view(data).substr(start, size);
            ASSERT_EQ(Crc32(piece), zlib(piece, 0)) << size << "@" << start;
            ASSERT_EQ(Crc32(piece, 0xdeadbeef), zlib(piece, 0xdeadbeef)) << size << "@" << start;
        }
    }
    // The CRC of the first 500 bytes, given as the start value for the rest, must equal the CRC of
    // the whole buffer.
    EXPECT_EQ(Crc32(std::string_view(data).substr(500), Crc32(std::string_view(data).substr(0, 500))), Crc32(data));
    // Crc32Table must give the same value as zlib.
    EXPECT_EQ(Crc32Table(data), zlib(data, 0));
}

} // namespace
} // namespace quillon
