#pragma once
// What every RAR test archive lists (names and packed sizes as their headers hold them), and a
// small RAR5 writer for archives the fixtures do not cover.
#include "base/Crc32.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::test {

struct RarSample {
    const char* file;
    bool localCopy; // false: GPL-licensed, read from the shared fixtures only
    const char* listing;
};

inline const std::vector<RarSample>& RarSamples()
{
    static const std::vector<RarSample> samples = {
        { "test_read_format_rar.rar", true,
            "test.txt-@-20|testlink-@-8|testdir\\test.txt-@-20|testdir-@-0|testemptydir-@-0|" },
        { "seektest.rar", true, "stest1.txt-@-90|stest2.txt-@-2048|" },
        { "rar3-solid.rar", true, "stest1.txt-@-92|stest2.txt-@-14|" },
        { "rar3-comment-plain.rar", true, "file1.txt-@-8|file2.txt-@-8|" },
        { "test_read_format_rar_unicode.rar", true,
            "表だよ\\新しいフォルダ\\新規テキスト ドキュメント.txt-@-0|"
            "表だよ\\漢字長いファイル名long-filename-in-漢字.txt-@-5|表だよ\\新しいフォルダ-@-0|表だよ-@-0|"
            "表だよ\\ファイル-@-54|abcdefghijklmnopqrsテスト.txt-@-15|" },
        { "test_read_splitted_rar_aa", true, "test.txt-@-20|" },
        { "test_read_format_rar_encryption_data.rar", true, "PWD" },
        { "test_read_format_rar_encryption_header.rar", true, "PWD" },
        { "test_read_format_rar5_solid.rar", true,
            "test.bin-@-423|test1.bin-@-129|test2.bin-@-24|test3.bin-@-41|test4.bin-@-24|test5.bin-@-46|"
            "test6.bin-@-24|" },
        { "test_read_format_rar5_unicode.rar", true, "👋🌎.txt-@-13|Ⓗⓐⓡⓓ Ⓛⓘⓝⓚ.txt-@-0|𝒮𝓎𝓂𝒷𝑜𝓁𝒾𝒸 𝐿𝒾𝓃𝓀.txt-@-0|" },
        { "rar5-subdirs.rar", true,
            "sub\\dir2\\file2.txt-@-6|sub\\with space\\long fn.txt-@-8|sub\\üȵĩöḋè\\file.txt-@-5|"
            "sub\\dir1\\file1.txt-@-6|sub\\dir2-@-0|sub\\with space-@-0|sub\\empty-@-0|sub\\üȵĩöḋè-@-0|"
            "sub\\dir1-@-0|sub-@-0|" },
        { "test_read_format_rar5_encrypted.rar", true, "PWD" },
        { "test_read_format_rar5_encrypted_filenames.rar", true, "PWD" },
        // Damaged: the directory header itself is sound, its owner record is not.
        { "test_read_format_rar5_owner_name_toolong.rar", true, "a-@-0|" },
        { "testfile3.part01.rar", false, "testfile3.dat-@-10150|" },
        { "testfile3oldnam.rar", false, "testfile3oldnam.dat-@-10144|" },
        { "testfile5.part01.rar", false, "testfile5.dat-@-10072|" },
    };
    return samples;
}

struct Rar5Entry {
    std::string name = {};
    std::string data = {};
    bool directory = false;
    bool encrypted = false;
    bool service = false; // a service header ("CMT", "QO")
    std::optional<std::uint64_t> declaredPacked = std::nullopt; // data size claimed in the header
    std::optional<std::uint64_t> declaredUnpacked = std::nullopt;
};

inline std::string Rar5Vint(std::uint64_t value)
{
    std::string out;
    do {
        unsigned char byte = value & 0x7F;
        value >>= 7;
        if (value)
            byte |= 0x80;
        out += static_cast<char>(byte);
    } while (value);
    return out;
}

inline std::string Rar5Le32(std::uint32_t value)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

// One header: CRC32, size, then `body` (type, flags and the rest).
inline std::string Rar5Header(const std::string& body)
{
    const std::string sized = Rar5Vint(body.size()) + body;
    return Rar5Le32(Crc32(sized)) + sized;
}

inline std::string Rar5FileHeader(const Rar5Entry& e)
{
    std::string extra;
    if (e.encrypted) {
        // Encryption record: version 0, flags 0, KDF count, salt and IV (values unread here).
        const std::string record = Rar5Vint(1) + Rar5Vint(0) + Rar5Vint(0) + std::string(1, '\x0f')
            + std::string(16, 'S') + std::string(16, 'I');
        extra = Rar5Vint(record.size()) + record;
    }
    std::string fields;
    fields += Rar5Vint((e.directory ? 0x1 : 0) | 0x4);
    fields += Rar5Vint(e.declaredUnpacked.value_or(e.data.size()));
    fields += Rar5Vint(e.directory ? 0x10 : 0x20);
    fields += Rar5Le32(Crc32(e.data));
    fields += Rar5Vint(0); // stored
    fields += Rar5Vint(0); // Windows
    fields += Rar5Vint(e.name.size()) + e.name;
    std::string body = Rar5Vint(e.service ? 3 : 2);
    body += Rar5Vint(0x2 | (extra.empty() ? 0 : 0x1));
    if (!extra.empty())
        body += Rar5Vint(extra.size());
    body += Rar5Vint(e.declaredPacked.value_or(e.data.size()));
    body += fields + extra;
    return Rar5Header(body) + e.data;
}

inline std::string BuildRar5(const std::vector<Rar5Entry>& entries, bool withEnd = true)
{
    std::string archive("Rar!\x1a\x07\x01\x00", 8);
    archive += Rar5Header(Rar5Vint(1) + Rar5Vint(0) + Rar5Vint(0)); // main header, no flags
    for (const Rar5Entry& entry : entries)
        archive += Rar5FileHeader(entry);
    if (withEnd)
        archive += Rar5Header(Rar5Vint(5) + Rar5Vint(0) + Rar5Vint(0));
    return archive;
}

} // namespace quillon::test
