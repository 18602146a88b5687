#include "support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/canvas.h"

namespace {

class AllegroEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        set_color_depth(8);
        screen = create_bitmap(256, 256);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(canvas_open(256, 256));  // at scale 1 the canvas is the screen
    }
};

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
    std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
