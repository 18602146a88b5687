// Looking for ROM images and samples where people keep them: loose, in any letter case, or in a
// zip archive (read through libzip).
#include "host/files.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

namespace {

FileContents with_status(FileStatus status)
{
    FileContents c;
    c.status = status;
    return c;
}

// Opens a regular file for reading. A directory, a FIFO or a device by that name counts as no
// file at all, and opening never waits for a FIFO's writer. On `unreadable`, errno says why.
FileStatus open_regular(const std::string &path, int &fd)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return FileStatus::missing;
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileStatus::unreadable;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // replaced since the stat
        close(fd);
        return FileStatus::missing;
    }
    return FileStatus::found;
}

// The first `limit` bytes of a loose file, or fewer when it is shorter.
FileContents read_loose(const std::string &path, size_t limit)
{
    int fd = -1;
    FileContents c = with_status(open_regular(path, fd));
    if (c.status != FileStatus::found)
        return c;
    uint8_t chunk[65536];
    while (c.bytes.size() < limit) {
        const ssize_t n = read(fd, chunk, std::min(sizeof chunk, limit - c.bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            c = with_status(FileStatus::unreadable);
            break;
        }
        if (n == 0)
            break;
        c.bytes.insert(c.bytes.end(), chunk, chunk + n);
    }
    close(fd);
    return c;
}

// The entries of a directory whose names equal `name` ignoring letter case, in sorted order.
std::vector<std::string> names_ignoring_case(const std::string &dir, const std::string &name)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (strcasecmp(entry.c_str(), name.c_str()) == 0)
            names.push_back(std::move(entry));
    }
    std::sort(names.begin(), names.end());
    return names;
}

FileContents bad_archive(const std::string &what, const std::string &problem)
{
    FileContents c = with_status(FileStatus::bad_archive);
    c.message = "Unable to read " + what + ": " + problem + ".";
    return c;
}

std::string zip_error_text(zip_error_t *error)
{
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

std::string zip_code_text(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    return zip_error_text(&error);
}

struct ArchiveCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// Opens a zip archive read-only, through a descriptor opened without blocking.
Archive open_archive(const std::string &path, FileContents &result)
{
    const std::string what = "'" + path + "'";
    int fd = -1;
    const FileStatus status = open_regular(path, fd);
    if (status == FileStatus::unreadable)
        result = bad_archive(what, strerror(errno));
    if (status != FileStatus::found)
        return nullptr;
    FILE *file = fdopen(fd, "rb");
    if (!file) {
        result = bad_archive(what, strerror(errno));
        close(fd);
        return nullptr;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_filep_create(file, 0, -1, &error);  // owns the file
    if (!source) {
        fclose(file);
        result = bad_archive(what, zip_error_text(&error));
        return nullptr;
    }
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        zip_source_free(source);
        result = bad_archive(what, zip_error_text(&error));
        return nullptr;
    }
    zip_error_fini(&error);
    return Archive(archive);
}

// The member's name without the folders it sits in. Archives made on Windows sometimes
// separate folders with backslashes.
std::string_view member_file_name(std::string_view member)
{
    const size_t folder = member.find_last_of("/\\");
    return folder == std::string_view::npos ? member : member.substr(folder + 1);
}

// Reads the member of a zip archive named `name` (ignoring folders and letter case) whole,
// so that libzip checks its CRC, and gives its first `limit` bytes.
FileContents read_member(const std::string &archive_path, const std::string &name, size_t limit)
{
    FileContents result;
    Archive archive = open_archive(archive_path, result);
    if (!archive)
        return result;
    const std::string in_archive = "'" + archive_path + "'";

    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    zip_int64_t index = -1;
    std::string member;
    for (zip_int64_t i = 0; i < entries; i++) {
        const char *full = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (!full)
            return bad_archive(in_archive, zip_strerror(archive.get()));
        const std::string_view file = member_file_name(full);
        if (file.empty() || strcasecmp(std::string(file).c_str(), name.c_str()) != 0)
            continue;
        if (index < 0 || member > full) {
            index = i;
            member = full;
        }
    }
    if (index < 0)
        return with_status(FileStatus::missing);
    const auto at = static_cast<zip_uint64_t>(index);
    const std::string what = "'" + member + "' in " + in_archive;

    zip_stat_t st;
    if (zip_stat_index(archive.get(), at, 0, &st) != 0)
        return bad_archive(what, zip_strerror(archive.get()));
    if (!(st.valid & ZIP_STAT_SIZE))
        return bad_archive(what, zip_code_text(ZIP_ER_INCONS));
    if (st.size > max_archive_member)
        return bad_archive(what, "larger than " + std::to_string(max_archive_member >> 20) + " MiB");

    zip_file_t *file = zip_fopen_index(archive.get(), at, 0);
    if (!file)
        return bad_archive(what, zip_strerror(archive.get()));
    // libzip checks the CRC when a read reaches the member's end, so read until it reports
    // the end (or an error), one byte past the size the directory gives.
    std::vector<uint8_t> bytes(st.size);
    size_t got = 0;
    std::string problem;
    for (;;) {
        uint8_t past_end;
        const bool full = got == bytes.size();
        const zip_int64_t n =
            zip_fread(file, full ? &past_end : bytes.data() + got, full ? 1 : bytes.size() - got);
        if (n < 0) {
            problem = zip_file_strerror(file);
            break;
        }
        if (n == 0)
            break;
        if (full) {
            problem = zip_code_text(ZIP_ER_INCONS);  // longer than the directory says
            break;
        }
        got += static_cast<size_t>(n);
    }
    const int closed = zip_fclose(file);
    if (problem.empty() && got != bytes.size())
        problem = zip_code_text(ZIP_ER_INCONS);  // shorter than the directory says
    if (problem.empty() && closed != 0)
        problem = zip_code_text(closed);
    if (!problem.empty())
        return bad_archive(what, problem);

    bytes.resize(std::min(bytes.size(), limit));
    result = with_status(FileStatus::found);
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace

FileContents read_kept_file(const char *root, const std::string &path, size_t limit)
{
    const size_t slash = path.rfind('/');
    const bool in_folder = slash != std::string::npos;
    const std::string name = in_folder ? path.substr(slash + 1) : path;
    const std::string dir = in_folder ? std::string(root) + '/' + path.substr(0, slash) : std::string(root);

    FileContents c = read_loose(dir + '/' + name, limit);
    if (c.status != FileStatus::missing)
        return c;
    for (const std::string &other : names_ignoring_case(dir, name)) {
        c = read_loose(dir + '/' + other, limit);
        if (c.status != FileStatus::missing)
            return c;
    }
    if (!in_folder)
        return c;  // a file directly below the root has no archive
    return read_member(dir + ".zip", name, limit);
}
