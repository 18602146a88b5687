/*
 * Plays the front end's half of the libretro API. Core loads a private copy of the core library,
 * looks up its entry points and, in connect, hands it the callbacks defined here. The callbacks
 * record what the core sends in one shared Seen and answer its questions from the options and
 * input that a test puts there. The order is construct, connect, init, load, then frames. Because
 * constructing a Core clears Seen, two of them cannot be used side by side.
 */
#include "frontend.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace retro_test {

Seen &seen()
{
    // libretro callbacks carry no user pointer, so they reach the test's state through this single
    // object.
    static Seen s;
    return s;
}

namespace {

void RETRO_CALLCONV log_line(retro_log_level level, const char *format, ...)
{
    static const char *const kLevels[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    char line[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The mask keeps the index inside the four names whatever level arrives.
    std::string s = std::string(kLevels[level & 3]) + " " + line;
    // Trailing newlines are dropped so that each log entry is bare text.
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    seen().log.push_back(s);
}

bool RETRO_CALLCONV environment(unsigned cmd, void *data)
{
    Seen &s = seen();
    switch (cmd) {
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        static_cast<retro_log_callback *>(data)->log = log_line;
        return true;
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
        s.no_game = *static_cast<const bool *>(data);
        return true;
    case RETRO_ENVIRONMENT_SET_VARIABLES:
        // The array ends at an entry whose key is null.
        for (auto *v = static_cast<const retro_variable *>(data); v->key; v++)
            s.variables[v->key] = v->value;
        return true;
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
        auto *v = static_cast<retro_variable *>(data);
        auto it = s.options.find(v->key);
        // The core gets a pointer into the stored string, good only until the test changes or
        // erases that option. An option the test has not set gives null and false.
        v->value = it == s.options.end() ? nullptr : it->second.c_str();
        return it != s.options.end();
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        *static_cast<bool *>(data) = s.options_changed;
        // Reading the flag clears it, so one change is reported once.
        s.options_changed = false;
        return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        s.format = *static_cast<const retro_pixel_format *>(data);
        return true;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        // Each call replaces the whole list, so names from a game loaded earlier do not linger.
        // The array ends at a null description.
        s.descriptors.clear();
        for (auto *d = static_cast<const retro_input_descriptor *>(data); d->description; d++)
            s.descriptors.push_back({d->port, d->device, d->index, d->id, d->description});
        return true;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
        s.keyboard = static_cast<const retro_keyboard_callback *>(data)->callback;
        return true;
    case RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS:
        s.quirks = *static_cast<const uint64_t *>(data);
        return true;
    case RETRO_ENVIRONMENT_SET_MEMORY_MAPS: {
        const auto *map = static_cast<const retro_memory_map *>(data);
        s.memory_descriptors = map->num_descriptors;
        // Only the first descriptor's range is kept; an empty map leaves the previous range in
        // place.
        if (map->num_descriptors) {
            s.memory_map_start = map->descriptors[0].start;
            s.memory_map_length = map->descriptors[0].len;
        }
        return true;
    }
    case RETRO_ENVIRONMENT_SET_MESSAGE:
        s.messages.push_back(static_cast<const retro_message *>(data)->msg);
        return true;
    case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO:
        return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY: {
        const auto *d = static_cast<const retro_core_option_display *>(data);
        s.options_shown[d->key] = d->visible;
        return true;
    }
    default:
        // False tells the core that this front end does not support the command.
        return false;
    }
}

void RETRO_CALLCONV video(const void *data, unsigned width, unsigned height, size_t pitch)
{
    Seen &s = seen();
    // Null pixels mean the core repeats its last frame: it is counted apart, and the stored
    // picture and size stay.
    if (!data) {
        s.frames_without++;
        return;
    }
    s.frames_with_pixels++;
    s.width = width;
    s.height = height;
    s.picture.resize(static_cast<size_t>(width) * height);
    // Copied row by row because pitch is in bytes and may exceed the visible row, which is 1024
    // bytes for 256 pixels. Pixels are taken as 32 bits wide.
    for (unsigned y = 0; y < height; y++)
        memcpy(&s.picture[static_cast<size_t>(y) * width], static_cast<const uint8_t *>(data) + y * pitch,
               width * sizeof(uint32_t));
}

void RETRO_CALLCONV audio_sample(int16_t, int16_t)
{
    // One call is one stereo frame, and it adds no entry to audio_batches.
    seen().audio_frames++;
}

size_t RETRO_CALLCONV audio_batch(const int16_t *, size_t frames)
{
    seen().audio_frames += frames;
    seen().audio_batches.push_back(frames);
    // Returning the full count reports every frame as consumed.
    return frames;
}

// Nothing to latch: input_state reads Seen directly, and tests change it between runs.
void RETRO_CALLCONV input_poll() {}

int16_t RETRO_CALLCONV input_state(unsigned port, unsigned device, unsigned index, unsigned id)
{
    const Seen &s = seen();
    switch (device) {
    case RETRO_DEVICE_JOYPAD:
        return s.pressed.count({port, id}) ? 1 : 0;
    case RETRO_DEVICE_ANALOG: {
        // Stick and axis are packed into one key: the left stick's X and Y are 0 and 1, the right
        // stick's 2 and 3.
        auto it = s.analog.find({port, index * 2 + id});
        return it == s.analog.end() ? 0 : it->second;
    }
    case RETRO_DEVICE_MOUSE:
        // The same movement is returned at every query until the test changes it.
        return port == 0 && id == RETRO_DEVICE_ID_MOUSE_X ? s.mouse_x : port == 0 && id == RETRO_DEVICE_ID_MOUSE_Y ? s.mouse_y : 0;
    default:
        return 0;
    }
}

// F is deduced from the member being filled, so its declared type supplies the signature for the
// cast.
template <typename F>
void bind(void *handle, F &f, const char *name)
{
    f = reinterpret_cast<F>(dlsym(handle, name));
}

}  // namespace

Core::Core(const std::string &path)
{
    // Clears what an earlier Core left behind, so each test starts with no options, input or
    // records.
    seen() = Seen{};
    char pattern[] = "/tmp/kavrel-core-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
        return;
    close(fd);
    copy_ = pattern;
    // dlopen hands back the library already loaded when given the same file again, globals
    // included; a fresh copy has globals of its own. mkstemp has already created the target, hence
    // overwrite_existing.
    std::filesystem::copy_file(path, copy_, std::filesystem::copy_options::overwrite_existing);
    handle_ = dlopen(copy_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        return;
    bind(handle_, init, "retro_init");
    bind(handle_, deinit, "retro_deinit");
    bind(handle_, api_version, "retro_api_version");
    bind(handle_, get_system_info, "retro_get_system_info");
    bind(handle_, get_system_av_info, "retro_get_system_av_info");
    bind(handle_, reset, "retro_reset");
    bind(handle_, run, "retro_run");
    bind(handle_, serialize_size, "retro_serialize_size");
    bind(handle_, serialize, "retro_serialize");
    bind(handle_, unserialize, "retro_unserialize");
    bind(handle_, load_game, "retro_load_game");
    bind(handle_, unload_game, "retro_unload_game");
    bind(handle_, get_memory_data, "retro_get_memory_data");
    bind(handle_, get_memory_size, "retro_get_memory_size");
}

Core::~Core()
{
    if (handle_)
        dlclose(handle_);
    // The copy is removed even when dlopen failed.
    if (!copy_.empty())
        std::filesystem::remove(copy_);
}

void Core::connect()
{
    // The environment callback goes in first, as a core may call it from within
    // retro_set_environment, and before init. The library must have opened, since the looked-up
    // addresses are called unchecked.
    reinterpret_cast<void (*)(retro_environment_t)>(dlsym(handle_, "retro_set_environment"))(environment);
    reinterpret_cast<void (*)(retro_video_refresh_t)>(dlsym(handle_, "retro_set_video_refresh"))(video);
    reinterpret_cast<void (*)(retro_audio_sample_t)>(dlsym(handle_, "retro_set_audio_sample"))(audio_sample);
    reinterpret_cast<void (*)(retro_audio_sample_batch_t)>(dlsym(handle_, "retro_set_audio_sample_batch"))(audio_batch);
    reinterpret_cast<void (*)(retro_input_poll_t)>(dlsym(handle_, "retro_set_input_poll"))(input_poll);
    reinterpret_cast<void (*)(retro_input_state_t)>(dlsym(handle_, "retro_set_input_state"))(input_state);
}

bool Core::load(const std::string &content)
{
    retro_game_info info{};
    // An empty path starts the core without content, by a null info. Otherwise only the path is
    // filled in, and it points into the caller's string.
    info.path = content.empty() ? nullptr : content.c_str();
    return load_game(content.empty() ? nullptr : &info);
}

std::vector<std::vector<uint32_t>> Core::frames(int n)
{
    std::vector<std::vector<uint32_t>> pictures;
    for (int i = 0; i < n; i++) {
        run();
        // A run that delivers no pixels adds the previous picture again, so the result has n
        // entries.
        pictures.push_back(seen().picture);
    }
    return pictures;
}

std::vector<uint8_t> Core::state()
{
    std::vector<uint8_t> bytes(serialize_size());
    // Empty stands both for a core with no state to offer and for a refused save.
    if (bytes.empty() || !serialize(bytes.data(), bytes.size()))
        return {};
    return bytes;
}

bool Core::load_state(const std::vector<uint8_t> &bytes)
{
    // The vector's own size is passed on, so a state cut short or lengthened by a test reaches the
    // core as such.
    return unserialize(bytes.data(), bytes.size());
}

}  // namespace retro_test
