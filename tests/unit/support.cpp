/*
 * Replaces the display, mouse, file access and privileges that the code under test relies on with
 * ones a test can control. A global environment sets up Allegro once before the tests run, and
 * later tests share its screen, so they reset it themselves. The helper classes change
 * process-wide state (the working directory, mounts, the file_io hooks) in their constructors and
 * put it back in their destructors, so objects must be destroyed in reverse order of creation.
 */
#include "support.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/canvas.h"
#include "host/mouse.h"
#include "host/msdos.h"
#include "host/options.h"

namespace {

class AllegroEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        // create_bitmap uses the current colour depth, so this has to come first for screen to be
        // 8-bit.
        set_color_depth(8);
        screen = create_bitmap(256, 256);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(canvas_open(256, 256));  // at scale 1 the canvas is the screen
        mouse_motion = [](MouseAxis) { return 0; };  // no mouse, unless a test moves one
    }
};

// Registration happens during static initialisation, before main runs the tests; googletest owns
// and deletes the object.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new AllegroEnvironment);

}  // namespace

void reset_allegro_state()
{
    for (int i = 0; i < KEY_MAX; i++)
        key[i] = 0;
    clear_bitmap(screen);
}

TempDir::TempDir(bool enter)
{
    char pattern[] = "/tmp/kavrel-test-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made)
        abort();
    path_ = made;
    if (enter) {
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
}

TempDir::~TempDir()
{
    // An empty old_cwd_ means the directory was never entered. Otherwise the process leaves it
    // before it is removed.
    if (!old_cwd_.empty())
        std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(path_);
}

void TempDir::write(const std::string &relative, const std::string &bytes) const
{
    std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool TempDir::exists(const std::string &relative) const
{
    return std::filesystem::exists(std::filesystem::path(path_) / relative);
}

std::string TempDir::read(const std::string &relative) const
{
    // A missing file reads as an empty string; exists() tells the two apart.
    std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

SmallFileSystem::SmallFileSystem(std::string where, std::string options)
    : where_(std::move(where)), options_(std::move(options))
{
    std::filesystem::create_directory(where_);
    // If the mount fails, the working directory stays as it was and the destructor does nothing,
    // so callers check mounted() first.
    mounted_ = mount("tmpfs", where_.c_str(), "tmpfs", 0, options_.c_str()) == 0;
    if (mounted_)
        std::filesystem::current_path(where_);
}

SmallFileSystem::~SmallFileSystem()
{
    if (mounted_) {
        std::filesystem::current_path(std::filesystem::path(where_).parent_path());
        umount2(where_.c_str(), MNT_DETACH);
    }
}

bool SmallFileSystem::make_read_only()
{
    return mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
}

FileIoCounter::FileIoCounter() : saved_(file_io)
{
    // The hooks capture nothing and find their counter through this static pointer, so only one
    // counter may live at a time.
    current = this;
    file_io.open = [](const char *path, int flags) {
        // Counted before the attempt, so a failed open counts too.
        current->opens[path]++;
        return current->saved_.open(path, flags);
    };
    file_io.pread = [](int fd, void *buffer, size_t size, off_t offset) {
        const ssize_t n = current->saved_.pread(fd, buffer, size, offset);
        current->reads++;
        // The data is already in the buffer here, so a callback that alters the file affects later
        // reads, not this one.
        if (current->on_read)
            current->on_read(current->reads);
        return n;
    };
}

FileIoCounter::~FileIoCounter()
{
    file_io = saved_;
    current = nullptr;
}

std::optional<std::string> as_unprivileged_user(const std::function<std::string()> &fn)
{
    if (geteuid() != 0)
        return fn();
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    fflush(stdout);
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        close(out[0]);
        const uid_t nobody = 65534;
        // Groups go first: once setuid has given up root, the other two calls would be refused.
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(1);
        const std::string result = fn();
        size_t at = 0;
        // A pipe may accept part of the data: if 4096 of 10000 bytes go through, the next write
        // offers the remaining 5904.
        while (at < result.size()) {
            const ssize_t n = write(out[1], result.data() + at, result.size() - at);
            if (n <= 0)
                _exit(1);
            at += static_cast<size_t>(n);
        }
        _exit(0);
    }
    // read reports the end only when every write end is closed, the parent's included. The pipe is
    // drained before waitpid, since a child blocked on a full pipe would never exit.
    close(out[1]);
    std::string result;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.append(chunk, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that failed or was killed may have sent part of its result, which is dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return result;
}

void clear_marks()
{
    for (int &m : t)
        m = 0;
}

bool read_options(const std::vector<std::string> &words, std::string &printed)
{
    Args a(words);
    clear_marks();
    ::testing::internal::CaptureStdout();
    // The result is kept so that the capture can be ended before returning.
    const bool ok = read_host_options(a.argc(), a.v());
    printed = ::testing::internal::GetCapturedStdout();
    return ok;
}
