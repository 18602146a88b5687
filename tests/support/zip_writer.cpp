/*
 * Builds zip archives in two ways. One hands the members to libzip, which produces the file when
 * the archive is closed; the other assembles the bytes of a stored archive in memory and writes
 * them out in one go. The second builds its headers from chained little-endian fields and appends
 * the central directory after the members' data. Both create the parent directory first and abort
 * the process on a failure they detect.
 */
#include "zip_writer.h"

#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

[[noreturn]] void fail(const char *what, const std::string &path)
{
    fprintf(stderr, "write_zip: %s failed for %s\n", what, path.c_str());
    abort();
}

}  // namespace

void write_zip(const std::string &path, const std::vector<ZipMember> &members, bool store)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int code = 0;
    // ZIP_TRUNCATE discards an archive already at the path, so its old members don't mix with the
    // new ones.
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        fail("zip_open", path);
    for (const ZipMember &m : members) {
        // libzip reads the buffer when the archive is closed, while `members` is still alive.
        zip_source_t *source = zip_source_buffer(archive, m.bytes.data(), m.bytes.size(), 0);
        if (!source)
            fail("zip_source_buffer", path);
        const zip_int64_t index = zip_file_add(archive, m.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive takes over the source only when the add succeeds; after a failure it
            // still belongs to the caller.
            zip_source_free(source);
            fail("zip_file_add", path);
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                     store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0)
            fail("zip_set_file_compression", path);
    }
    if (zip_close(archive) != 0)
        fail("zip_close", path);
}

namespace {

// Little-endian fields of a zip record.
struct Record {
    std::string bytes;
    Record &u16(uint32_t v) { return put(v, 2); }
    Record &u32(uint64_t v) { return put(v, 4); }
    Record &u64(uint64_t v) { return put(v, 8); }
    Record &text(const std::string &s)
    {
        bytes += s;
        return *this;
    }
    // Appends the low n bytes of v, lowest first: put(0x0102, 2) adds 02 then 01. Higher bytes are
    // dropped, so a value must fit its field.
    Record &put(uint64_t v, int n)
    {
        for (int i = 0; i < n; i++)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
};

}  // namespace

void write_zip_with_many_members(const std::string &path, const std::vector<ZipMember> &members,
                                 size_t empty_members)
{
    std::vector<ZipMember> all = members;
    for (size_t i = 0; i < empty_members; i++)
        all.push_back({"pad/" + std::to_string(i), ""});
    std::string out, directory;
    for (const ZipMember &m : all) {
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef *>(m.bytes.data()), static_cast<uInt>(m.bytes.size())));
        // Taken before the local header is appended, since the directory entry must point at that
        // header's first byte.
        const uint64_t offset = out.size();
        // Stored, no flags, 1 January 1980.
        out += Record{}.u32(0x04034b50).u16(20).u16(0).u16(0).u16(0).u16(0x21).u32(crc).u32(m.bytes.size())
                   .u32(m.bytes.size()).u16(m.name.size()).u16(0).text(m.name).text(m.bytes).bytes;
        directory += Record{}.u32(0x02014b50).u16(20).u16(20).u16(0).u16(0).u16(0).u16(0x21).u32(crc)
                         .u32(m.bytes.size()).u32(m.bytes.size()).u16(m.name.size()).u16(0).u16(0).u16(0)
                         .u16(0).u32(0).u32(offset).text(m.name).bytes;
    }
    const uint64_t directory_at = out.size();
    out += directory;
    // A 16-bit count of 0xFFFF means "look in the ZIP64 record", so 65534 members still fit the
    // plain format and 65535 need the other.
    const bool zip64 = all.size() >= 0xFFFF;
    if (zip64) {
        const uint64_t record_at = out.size();
        // The 44 is the record's length after its signature and this size field: 2 + 2 + 4 + 4 + 4
        // * 8.
        out += Record{}.u32(0x06064b50).u64(44).u16(45).u16(45).u32(0).u32(0).u64(all.size()).u64(all.size())
                   .u64(directory.size()).u64(directory_at).bytes;
        out += Record{}.u32(0x07064b50).u32(0).u64(record_at).u32(1).bytes;
    }
    const uint32_t count = zip64 ? 0xFFFF : static_cast<uint32_t>(all.size());
    out += Record{}.u32(0x06054b50).u16(0).u16(0).u16(count).u16(count).u32(directory.size())
               .u32(zip64 ? 0xFFFFFFFF : directory_at).u16(0).bytes;

    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file)
        fail("writing", path);
}
