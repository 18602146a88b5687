// A small libretro front end of our own for the tests: it loads kavrel_libretro.so with dlopen
// and drives it only through the libretro API, answering the environment calls a core makes and
// keeping what the core hands over (pictures, sound, input descriptors, log lines).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <libretro.h>

namespace retro_test {

struct Descriptor {
    unsigned port, device, index, id;
    std::string name;
};

// What the core told the front end, and what the front end holds for it.
struct Seen {
    // From the core
    std::vector<uint32_t> picture;  // the last frame sent with pixels
    unsigned width = 0, height = 0;
    int frames_with_pixels = 0, frames_without = 0;
    size_t audio_frames = 0;           // stereo frames in all
    std::vector<size_t> audio_batches;  // stereo frames of each batch
    std::vector<Descriptor> descriptors;
    std::vector<std::string> log;  // every line, its level first ("ERROR ...")
    std::vector<std::string> messages;
    retro_pixel_format format = RETRO_PIXEL_FORMAT_0RGB1555;
    bool no_game = false;
    uint64_t quirks = 0;
    std::map<std::string, std::string> variables;  // the options the core declared
    std::map<std::string, bool> options_shown;  // whether each option is shown, as the core last said
    retro_keyboard_event_t keyboard = nullptr;
    size_t memory_descriptors = 0;
    size_t memory_map_start = 0, memory_map_length = 0;
    // For the core
    std::map<std::string, std::string> options;  // values of the core's options; absent: none
    bool options_changed = false;
    std::set<std::pair<unsigned, unsigned>> pressed;  // (port, RETRO_DEVICE_ID_JOYPAD_...)
    std::map<std::pair<unsigned, unsigned>, int16_t> analog;  // (port, index * 2 + id)
    int16_t mouse_x = 0, mouse_y = 0;
};

// The global front end (libretro's callbacks carry no context).
Seen &seen();

// The core, dlopened from `path` (a fresh copy of the file each time, so that each Core has its
// own module-level state); dlclosed at destruction.
class Core {
public:
    explicit Core(const std::string &path);
    ~Core();
    Core(const Core &) = delete;
    Core &operator=(const Core &) = delete;
    bool opened() const { return handle_ != nullptr; }

    void (*init)() = nullptr;
    void (*deinit)() = nullptr;
    unsigned (*api_version)() = nullptr;
    void (*get_system_info)(retro_system_info *) = nullptr;
    void (*get_system_av_info)(retro_system_av_info *) = nullptr;
    void (*reset)() = nullptr;
    void (*run)() = nullptr;
    size_t (*serialize_size)() = nullptr;
    bool (*serialize)(void *, size_t) = nullptr;
    bool (*unserialize)(const void *, size_t) = nullptr;
    bool (*load_game)(const retro_game_info *) = nullptr;
    void (*unload_game)() = nullptr;
    void *(*get_memory_data)(unsigned) = nullptr;
    size_t (*get_memory_size)(unsigned) = nullptr;

    // Sets every callback, as a front end does before retro_init.
    void connect();
    // retro_load_game with this content path ("" for none).
    bool load(const std::string &content);
    // Runs n frames and returns their pictures.
    std::vector<std::vector<uint32_t>> frames(int n);
    std::vector<uint8_t> state();
    bool load_state(const std::vector<uint8_t> &bytes);

private:
    void *handle_ = nullptr;
    std::string copy_;
};

}  // namespace retro_test
