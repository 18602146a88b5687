#include "zip_writer.h"

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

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
