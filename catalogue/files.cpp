// Looking for ROM images and samples where people keep them: loose, in any letter case, or in a
// zip archive (read through libzip).
#include "catalogue/files.h"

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

FileIo file_io = {[](const char *path, int flags) { return open(path, flags); }, pread, write, link};

namespace {

FileContents with_status(FileStatus status)
{
    FileContents c;
    c.status = status;
    return c;
}

// Opens a regular file for reading. A directory, a FIFO or a device by that name counts as no
// file at all, and opening never waits for a FIFO's writer. On `unreadable`, errno says why.
// A file whose folder cannot be searched is `missing`, with `hidden` set.
FileStatus open_regular(const std::string &path, int &fd, struct stat &st, bool &hidden)
{
    if (stat(path.c_str(), &st) != 0) {
        hidden = hidden || errno == EACCES;
        return FileStatus::missing;
    }
    if (!S_ISREG(st.st_mode))
        return FileStatus::missing;
    fd = file_io.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileStatus::unreadable;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // replaced since the stat
        close(fd);
        return FileStatus::missing;
    }
    return FileStatus::found;
}

// Whether a loose file is there and can be opened for reading; none of it is read.
FileContents probe_loose(const std::string &path, bool &hidden)
{
    int fd = -1;
    struct stat st;
    const FileStatus status = open_regular(path, fd, st, hidden);
    if (status == FileStatus::found)
        close(fd);
    return with_status(status);
}

// The first `limit` bytes of a loose file, or fewer when it is shorter. Wanted `whole`, a file
// longer than `limit` is too large and is not read.
FileContents read_loose(const std::string &path, size_t limit, bool whole, bool &hidden)
{
    int fd = -1;
    struct stat st;
    FileContents c = with_status(open_regular(path, fd, st, hidden));
    if (c.status != FileStatus::found)
        return c;
    if (whole && static_cast<uint64_t>(st.st_size) > limit) {
        close(fd);
        return with_status(FileStatus::too_large);
    }
    uint8_t chunk[65536];
    // Wanted whole, one byte more than the limit tells a file that has grown since.
    const size_t wanted = whole && limit < SIZE_MAX ? limit + 1 : limit;
    while (c.bytes.size() < wanted) {
        const ssize_t n = file_io.pread(fd, chunk, std::min(sizeof chunk, wanted - c.bytes.size()),
                                        static_cast<off_t>(c.bytes.size()));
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
    if (c.bytes.size() > limit)
        c = with_status(FileStatus::too_large);
    return c;
}

// The entries of a directory whose names equal `name` ignoring letter case, in sorted order.
// A directory that cannot be listed sets `hidden`.
std::vector<std::string> names_ignoring_case(const std::string &dir, const std::string &name, bool &hidden)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (strcasecmp(entry.c_str(), name.c_str()) == 0)
            names.push_back(std::move(entry));
    }
    hidden = hidden || ec == std::errc::permission_denied;
    std::sort(names.begin(), names.end());
    return names;
}

FileContents bad_archive(const std::string &what, const std::string &problem)
{
    FileContents c = with_status(FileStatus::bad_archive);
    c.problem = what + ": " + problem;
    c.message = "Unable to read " + c.problem + ".";
    return c;
}

std::string in_quotes(std::string_view name)
{
    std::string q(1, '\'');
    q += name_for_message(name);
    q += '\'';
    return q;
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

// An archive file as libzip reads it: through file_io, in blocks, and failing every read once
// the reader gives up.
struct ArchiveFile {
    int fd;
    zip_uint64_t size;
    bool (*give_up)();
    bool gave_up = false;
    zip_uint64_t pos = 0;
    std::vector<uint8_t> block = std::vector<uint8_t>(65536);
    zip_uint64_t block_at = 0;
    size_t block_length = 0;
    zip_error_t error{};

    zip_int64_t fail(int zip_code, int system_code)
    {
        zip_error_set(&error, zip_code, system_code);
        return -1;
    }

    ssize_t read_at(void *to, size_t length, zip_uint64_t at)
    {
        for (;;) {
            const ssize_t n = file_io.pread(fd, to, length, static_cast<off_t>(at));
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

    zip_int64_t read(uint8_t *to, zip_uint64_t length)
    {
        if (give_up && give_up()) {
            gave_up = true;
            return fail(ZIP_ER_READ, ECANCELED);
        }
        length = std::min(length, size - std::min(pos, size));
        if (length == 0)
            return 0;
        if (length >= block.size()) {  // large reads go straight to the caller's buffer
            const ssize_t n = read_at(to, length, pos);
            if (n < 0)
                return fail(ZIP_ER_READ, errno);
            pos += static_cast<zip_uint64_t>(n);
            return n;
        }
        if (pos < block_at || pos >= block_at + block_length) {
            const ssize_t n = read_at(block.data(), block.size(), pos);
            if (n < 0)
                return fail(ZIP_ER_READ, errno);
            block_at = pos;
            block_length = static_cast<size_t>(n);
        }
        const size_t n = std::min<size_t>(length, block_at + block_length - pos);
        memcpy(to, block.data() + (pos - block_at), n);
        pos += n;
        return static_cast<zip_int64_t>(n);
    }

    static zip_int64_t command(void *state, void *data, zip_uint64_t length, zip_source_cmd_t cmd)
    {
        ArchiveFile &f = *static_cast<ArchiveFile *>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            f.pos = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return f.read(static_cast<uint8_t *>(data), length);
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_ACCEPT_EMPTY:  // an empty file is no archive
            return 0;
        case ZIP_SOURCE_STAT: {
            zip_stat_t *st = static_cast<zip_stat_t *>(data);
            zip_stat_init(st);
            st->size = f.size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof *st;
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&f.error, data, length);
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to = zip_source_seek_compute_offset(f.pos, f.size, data, length, &f.error);
            if (to < 0)
                return -1;
            f.pos = static_cast<zip_uint64_t>(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(f.pos);
        case ZIP_SOURCE_FREE:
            close(f.fd);
            zip_error_fini(&f.error);
            delete &f;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                  ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
                                                  ZIP_SOURCE_ACCEPT_EMPTY, -1);
        default:
            return f.fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }
};

// The member's name without the folders it sits in. Archives made on Windows sometimes
// separate folders with backslashes.
std::string_view member_file_name(std::string_view member)
{
    const size_t folder = member.find_last_of("/\\");
    return folder == std::string_view::npos ? member : member.substr(folder + 1);
}

}  // namespace

// An archive of the root, opened (or found missing or broken) once.
struct KeptFiles::Archive {
    std::string path;
    zip_t *zip = nullptr;
    ArchiveFile *file = nullptr;  // owned by libzip's source
    FileContents failure;         // without `zip`: missing, bad_archive or abandoned

    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }

    bool gave_up() const { return file && file->gave_up; }

    // Opens the archive read-only, through a descriptor opened without blocking.
    void open(bool (*give_up)())
    {
        int fd = -1;
        struct stat st;
        bool hidden = false;  // a root that cannot be searched holds no archive we can see
        const FileStatus status = open_regular(path, fd, st, hidden);
        if (status == FileStatus::unreadable)
            failure = bad_archive(in_quotes(path), strerror(errno));
        if (status != FileStatus::found)
            return;
        file = new ArchiveFile{fd, static_cast<zip_uint64_t>(st.st_size), give_up};
        zip_error_init(&file->error);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_function_create(ArchiveFile::command, file, &error);
        if (!source) {
            close(fd);
            zip_error_fini(&file->error);
            delete file;
            file = nullptr;
            failure = bad_archive(in_quotes(path), zip_error_text(&error));
            return;
        }
        zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!zip) {
            const bool abandoned = gave_up();
            zip_source_free(source);
            file = nullptr;
            failure = abandoned ? with_status(FileStatus::abandoned) : bad_archive(in_quotes(path), zip_error_text(&error));
            return;
        }
        zip_error_fini(&error);
    }

    // Reads the member named `name` (ignoring folders and letter case) whole, so that libzip
    // checks its CRC, and gives its first `limit` bytes; or, as a probe, only finds it and
    // checks its size.
    FileContents read_member(const std::string &name, size_t limit, bool probe = false)
    {
        if (!zip)
            return failure;
        const zip_int64_t entries = zip_get_num_entries(zip, 0);
        zip_int64_t index = -1;
        std::string member;
        for (zip_int64_t i = 0; i < entries; i++) {
            const char *full = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
            if (!full)
                return bad_archive(in_quotes(path), zip_strerror(zip));
            const std::string_view file_name = member_file_name(full);
            if (file_name.size() != name.size() || strncasecmp(file_name.data(), name.data(), name.size()) != 0)
                continue;
            if (index < 0 || member > full) {
                index = i;
                member = full;
            }
        }
        if (index < 0)
            return with_status(FileStatus::missing);
        const auto at = static_cast<zip_uint64_t>(index);
        const std::string what = in_quotes(member) + " in " + in_quotes(path);

        zip_stat_t st;
        if (zip_stat_index(zip, at, 0, &st) != 0)
            return bad_archive(what, zip_strerror(zip));
        if (!(st.valid & ZIP_STAT_SIZE))
            return bad_archive(what, zip_code_text(ZIP_ER_INCONS));
        if (st.size > max_archive_member)
            return bad_archive(what, "larger than " + std::to_string(max_archive_member >> 20) + " MiB");
        if (probe)
            return with_status(FileStatus::found);

        zip_file_t *member_file = zip_fopen_index(zip, at, 0);
        if (!member_file)
            return gave_up() ? with_status(FileStatus::abandoned) : bad_archive(what, zip_strerror(zip));
        // libzip checks the CRC when a read reaches the member's end, so read until it reports
        // the end (or an error), one byte past the size the directory gives.
        std::vector<uint8_t> bytes(st.size);
        size_t got = 0;
        std::string problem;
        for (;;) {
            uint8_t past_end;
            const bool full = got == bytes.size();
            const zip_int64_t n =
                zip_fread(member_file, full ? &past_end : bytes.data() + got, full ? 1 : bytes.size() - got);
            if (n < 0) {
                problem = zip_file_strerror(member_file);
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
        const int closed = zip_fclose(member_file);
        if (gave_up())
            return with_status(FileStatus::abandoned);
        if (problem.empty() && got != bytes.size())
            problem = zip_code_text(ZIP_ER_INCONS);  // shorter than the directory says
        if (problem.empty() && closed != 0)
            problem = zip_code_text(closed);
        if (!problem.empty())
            return bad_archive(what, problem);

        bytes.resize(std::min(bytes.size(), limit));
        FileContents result = with_status(FileStatus::found);
        result.bytes = std::move(bytes);
        return result;
    }
};

KeptFiles::KeptFiles(const char *root, bool (*give_up)()) : roots_{root}, give_up_(give_up) {}

KeptFiles::KeptFiles(std::vector<std::string> roots, bool (*give_up)()) : roots_(std::move(roots)), give_up_(give_up) {}

KeptFiles::~KeptFiles() = default;

KeptFiles::Archive &KeptFiles::archive(const std::string &path)
{
    std::unique_ptr<Archive> &a = archives_[path];
    if (!a) {
        a = std::make_unique<Archive>();
        a->path = path;
        a->open(give_up_);
    }
    return *a;
}

FileContents KeptFiles::find(const std::string &path, size_t limit, Reading how)
{
    // The first root that has the file gives it. A broken archive stops the search, as it
    // stops a search of one root; a file that one root hides (an unreadable folder or file)
    // may still come from a later root.
    bool unreadable = false;
    for (const std::string &root : roots_) {
        FileContents c = find_in(root, path, limit, how);
        if (c.status == FileStatus::unreadable) {
            unreadable = true;
            continue;
        }
        if (c.status != FileStatus::missing)
            return c;
    }
    return with_status(unreadable ? FileStatus::unreadable : FileStatus::missing);
}

FileContents KeptFiles::find_in(const std::string &root_, const std::string &path, size_t limit, Reading how)
{
    const size_t slash = path.rfind('/');
    const bool in_folder = slash != std::string::npos;
    const std::string name = in_folder ? path.substr(slash + 1) : path;
    const std::string dir = in_folder ? root_ + '/' + path.substr(0, slash) : root_;
    // A folder that cannot be searched or listed may hide the file: it is then unreadable
    // rather than missing, unless the archive has it.
    bool hidden = false;
    const auto loose = [&](const std::string &file) {
        return how == Reading::probe ? probe_loose(file, hidden)
                                     : read_loose(file, limit, how == Reading::whole, hidden);
    };

    FileContents c = loose(dir + '/' + name);
    if (c.status != FileStatus::missing)
        return c;
    for (const std::string &other : names_ignoring_case(dir, name, hidden)) {
        c = loose(dir + '/' + other);
        if (c.status != FileStatus::missing)
            return c;
    }
    if (in_folder)  // a file directly below the root has no archive
        c = archive(dir + ".zip").read_member(name, limit, how == Reading::probe);
    if (c.status == FileStatus::missing && hidden)
        c = with_status(FileStatus::unreadable);
    return c;
}

FileContents KeptFiles::read(const std::string &path, size_t limit)
{
    return find(path, limit, Reading::head);
}

FileContents KeptFiles::read_whole(const std::string &path, size_t largest)
{
    return find(path, largest, Reading::whole);
}

FileContents KeptFiles::probe(const std::string &path)
{
    return find(path, 0, Reading::probe);
}

FileContents read_kept_file(const char *root, const std::string &path, size_t limit)
{
    return KeptFiles(root).read(path, limit);
}

namespace {

// The length of the UTF-8 sequence at the start of `s` and the code point it encodes; 0 when
// it is not one (a stray byte, a cut or an overlong sequence, a surrogate).
size_t utf8_sequence(std::string_view s, uint32_t &code)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t first = byte(0);
    size_t length;
    uint32_t least;
    if (first < 0x80) {
        code = first;
        return 1;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2, least = 0x80, code = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, least = 0x800, code = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, least = 0x10000, code = first & 0x07;
    } else {
        return 0;
    }
    if (s.size() < length)
        return 0;
    for (size_t i = 1; i < length; i++) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Characters a terminal shows as nothing or that turn the direction of the rest of the line:
// the byte order mark, the zero-width spaces and joiners, the direction marks, the line and
// paragraph separators, the direction embeddings, overrides and isolates.
bool invisible_or_reordering(uint32_t code)
{
    return code == 0xFEFF || (code >= 0x200B && code <= 0x200F) || code == 0x2028 || code == 0x2029 ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string name_for_message(std::string_view name)
{
    constexpr size_t kLongest = 200;  // characters shown
    std::string shown;
    size_t characters = 0;
    while (!name.empty()) {
        uint32_t code = 0;
        const size_t length = utf8_sequence(name, code);
        char escape[8] = "";
        if (length == 0)
            snprintf(escape, sizeof escape, "\\x%02x", static_cast<uint8_t>(name[0]));
        else if (code == '\n' || code == '\r' || code == '\t')
            snprintf(escape, sizeof escape, "\\%c", code == '\n' ? 'n' : code == '\r' ? 'r' : 't');
        else if (code < 0x20 || code == 0x7F)
            snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(code));
        else if ((code >= 0x80 && code <= 0x9F) || invisible_or_reordering(code))
            snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
        const size_t width = escape[0] ? strlen(escape) : 1;
        if (characters + width > kLongest)
            return shown + "...";
        if (escape[0])
            shown += escape;
        else
            shown.append(name.data(), length);
        characters += width;
        name.remove_prefix(length == 0 ? 1 : length);
    }
    return shown;
}
