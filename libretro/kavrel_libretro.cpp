// Kavrel as a libretro core (kavrel_libretro.so): the libretro API over the frame-step library
// (machine/machine.h). RetroArch (or any libretro front end) paces the frames, shows the
// picture, plays the sound and reads the pads; this file translates.
//
// Content: a game's zip archive (invaders.zip), or any file inside the game's ROM folder
// (invaders/invaders.h); the folder holding the archive (or the game's folder) is the ROM
// folder, searched as the standalone program searches roms/, and `samples` inside it holds the
// common board's samples. A content file named pong, pongdbls or hockeytv (any extension)
// starts that paddle game; started without content, the core runs the paddle game its option
// names.
#include <allegro.h>
#include <libretro.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/driver.h"
#include "drivers/8080bw/boards.h"
#include "drivers/8080bw/dips.h"
#include "libretro/pads.h"
#include "machine/keys.h"
#include "machine/machine.h"

#ifndef KAVREL_VERSION
#define KAVREL_VERSION "0"
#endif

namespace {

// ---- The front end's callbacks

retro_environment_t environment = nullptr;
retro_video_refresh_t video_out = nullptr;
retro_audio_sample_t audio_sample_out = nullptr;
retro_audio_sample_batch_t audio_out = nullptr;
retro_input_poll_t input_poll = nullptr;
retro_input_state_t input_state = nullptr;
retro_log_printf_t log_out = nullptr;

void say(retro_log_level level, const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (log_out)
        log_out(level, "[Kavrel] %s\n", line);
    else
        fprintf(stderr, "[Kavrel] %s\n", line);
}

// A failure's lines into the log, one entry a line, and the first on the screen.
void report(const Failure &failure)
{
    std::string text = failure.message;
    std::string first;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        say(RETRO_LOG_ERROR, "%s", line.c_str());
        if (first.empty())
            first = line;
        start = end + 1;
    }
    if (environment && !first.empty()) {
        const retro_message message{first.c_str(), 180};
        environment(RETRO_ENVIRONMENT_SET_MESSAGE, const_cast<retro_message *>(&message));
    }
}

// ---- The core's options

constexpr const char *kOwnBoard = "kavrel_own_board";
constexpr const char *kSound = "kavrel_sound";
constexpr const char *kNoContentGame = "kavrel_no_content_game";

const retro_variable kVariables[] = {
    {kOwnBoard, "Own board (for the games made for another board); on|off"},
    {kSound, "Sound; on|off"},
    {kNoContentGame, "Game started without content; pong|pongdbls|hockeytv"},
};

// The operator settings: one option per setting of each game that has them
// (drivers/8080bw/dips.h), "kavrel_dip_GAME_NAME", its values as the game shows them, the
// value at rest first (RetroArch's default). Only the loaded game's are shown.
struct DipOption {
    std::string key, text;
    const GameDips *game;
    const Dip *dip;
};

const std::vector<DipOption> &dip_options()
{
    static const std::vector<DipOption> options = [] {
        std::vector<DipOption> all;
        for (const GameDips &g : gameDips)
            for (const Dip &d : g.dips) {
                std::string text = std::string(g.game) + " " + d.name + " (" + d.what + "); " + dip_today(d).shown;
                for (const DipValue &v : d.values)
                    if (v.field != d.today)
                        text.append("|").append(v.shown);
                all.push_back({"kavrel_dip_" + std::string(g.game) + "_" + d.name, text, &g, &d});
            }
        return all;
    }();
    return options;
}

// Every option, for RETRO_ENVIRONMENT_SET_VARIABLES: the core's own, then the settings.
const std::vector<retro_variable> &variables()
{
    static const std::vector<retro_variable> all = [] {
        std::vector<retro_variable> v(std::begin(kVariables), std::end(kVariables));
        for (const DipOption &o : dip_options())
            v.push_back({o.key.c_str(), o.text.c_str()});
        v.push_back({nullptr, nullptr});
        return v;
    }();
    return all;
}

std::string option(const char *key, const char *fallback)
{
    retro_variable v{key, nullptr};
    if (environment && environment(RETRO_ENVIRONMENT_GET_VARIABLE, &v) && v.value)
        return v.value;
    return fallback;
}

// The settings `game` is given by its options on `own_board` (or not): those not at their value
// at rest, so that a game whose options all stay at their defaults runs as it always has. None
// where its settings are its own board's and it runs on the common board.
std::string dips_for(const std::string &game, bool own_board)
{
    std::string dips;
    if (!dips_board_problem(game, own_board && board_of(game.c_str())).empty())
        return dips;
    for (const DipOption &o : dip_options()) {
        if (game != o.game->game)
            continue;
        const std::string value = option(o.key.c_str(), dip_today(*o.dip).shown);
        if (value == dip_today(*o.dip).shown)
            continue;
        if (!dips.empty())
            dips += ',';
        dips.append(o.dip->name).append("=").append(value);
    }
    return dips;
}

// Shows the loaded game's settings in the options menu, and hides every other game's.
void show_dip_options(const std::string &game)
{
    if (!environment)
        return;
    for (const DipOption &o : dip_options()) {
        retro_core_option_display display{o.key.c_str(), game == o.game->game};
        environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY, &display);
    }
}

MachineOptions options_now(const std::string &game)
{
    MachineOptions o;
    o.own_board = option(kOwnBoard, "on") == "on";
    o.sound = option(kSound, "on") == "on";
    o.dips = dips_for(game, o.own_board);
    return o;
}

// ---- What the core holds

bool initialised = false;  // Allegro is installed
std::string game_now, rom_folder_now, sample_folder_now;
MachineOptions loaded_options;
PadLayout layout;
std::vector<retro_input_descriptor> descriptors;
std::atomic<bool> keyboard_held[kKeyMax + 1];

// Work RAM as the front end sees it: an address that stays the same for the life of the core
// (a load or a reset gives the machine new memory), copied from the machine after each frame;
// a byte the front end changed there (a cheat) goes into the machine before the next.
uint8_t work_ram[kWorkRamSize];
uint8_t work_ram_seen[kWorkRamSize];

void work_ram_from_machine()
{
    if (const uint8_t *ram = machine_work_ram())
        memcpy(work_ram, ram, kWorkRamSize);
    else
        memset(work_ram, 0, kWorkRamSize);
    memcpy(work_ram_seen, work_ram, kWorkRamSize);
}

void work_ram_to_machine()
{
    uint8_t *ram = machine_work_ram();
    if (!ram)
        return;
    for (size_t i = 0; i < kWorkRamSize; i++)
        if (work_ram[i] != work_ram_seen[i])
            ram[i] = work_ram[i];
}

bool paddle_game(const std::string &name)
{
    return name == "pong" || name == "pongdbls" || name == "hockeytv";
}

bool has_zip_extension(const std::filesystem::path &p)
{
    std::string e = p.extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return e == ".zip";
}

// The game a content path names and the ROM folder it is in.
void game_of_content(const std::string &path, std::string &game, std::string &roms)
{
    const std::filesystem::path p(path);
    const std::string stem = p.stem().string();
    const std::filesystem::path folder = p.parent_path();
    const std::string folder_name = folder.filename().string();
    if (!has_zip_extension(p) && !paddle_game(stem) && find_game(folder_name) >= 0) {
        game = folder_name;  // a ROM image inside the game's folder
        roms = folder.parent_path().string();
    } else {
        game = stem;
        roms = folder.string();
    }
    if (roms.empty())
        roms.push_back('.');  // the working directory
}

void describe_inputs()
{
    descriptors.clear();
    for (const PadButton &b : layout.buttons)
        descriptors.push_back({b.port, RETRO_DEVICE_JOYPAD, 0, b.id, b.name.c_str()});
    for (unsigned port = 0; port < 4; port++) {
        const PadLayout::Axes &a = layout.axes[port];
        const bool trackball = layout.trackball && port == 0;
        if (!a.left_x.empty())
            descriptors.push_back({port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X,
                                   trackball ? "Trackball left / right" : a.left_x.c_str()});
        if (!a.left_y.empty())
            descriptors.push_back({port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y,
                                   trackball ? "Trackball up / down" : a.left_y.c_str()});
        if (!a.right_y.empty())
            descriptors.push_back({port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y,
                                   a.right_y.c_str()});
    }
    descriptors.push_back({0, 0, 0, 0, nullptr});
    if (environment)
        environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, descriptors.data());
}

// What RetroArch is told after a load: the pads, whether the state is the whole machine, where
// work RAM is.
void announce_game()
{
    layout = pad_layout(game_now, machine_board());
    describe_inputs();
    if (!environment)
        return;
    // The common board's state does not say where the beam was: a loaded state starts a fresh
    // frame, so a save and a load do not continue exactly as the machine would have.
    uint64_t quirks = machine_board() ? 0 : RETRO_SERIALIZATION_QUIRK_INCOMPLETE;
    environment(RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS, &quirks);
    if (!machine_work_ram())
        return;  // a paddle game: no memory of a machine
    retro_memory_descriptor ram{};
    ram.flags = RETRO_MEMDESC_SYSTEM_RAM;
    ram.ptr = work_ram;
    ram.start = 0x2000;
    ram.len = kWorkRamSize;
    ram.addrspace = "RAM";
    const retro_memory_map map{&ram, 1};
    environment(RETRO_ENVIRONMENT_SET_MEMORY_MAPS, const_cast<retro_memory_map *>(&map));
}

bool load(const std::string &game, const std::string &roms, MachineOptions options)
{
    options.sample_folder = paddle_game(game) ? "" : (std::filesystem::path(roms) / "samples").string();
    const Failure failure = machine_load(game, roms, options);
    if (failure) {
        report(failure);
        work_ram_from_machine();
        return false;
    }
    game_now = game;
    rom_folder_now = roms;
    loaded_options = options;
    work_ram_from_machine();
    announce_game();
    show_dip_options(game);
    say(RETRO_LOG_INFO, "%s runs %s", game.c_str(),
        machine_board() ? "on its own board" : paddle_game(game) ? "built in" : "on the Space Invaders board");
    return true;
}

void RETRO_CALLCONV keyboard_event(bool down, unsigned keycode, uint32_t, uint16_t)
{
    const int key = key_of_retrok(keycode);
    if (key >= 0 && key <= kKeyMax)
        keyboard_held[key].store(down);
}

// The keys held at the last frame: a key held now and not then has been typed (the paddle
// games read typed keys).
std::array<bool, 128> held_before{};

void add_typed_keys(FrameInputs &in)
{
    for (size_t k = 0; k < in.held.size(); k++) {
        if (in.held[k] && !held_before[k] && in.typed_count < static_cast<int>(in.typed.size()))
            in.typed[static_cast<size_t>(in.typed_count++)] = static_cast<int>(k);
    }
    held_before = in.held;
}

// The frame's inputs: the keyboard's keys, the pads' buttons and sticks, the mouse.
FrameInputs read_inputs()
{
    FrameInputs in;
    for (int k = 0; k <= kKeyMax; k++)
        in.held[static_cast<size_t>(k)] = keyboard_held[k].load();
    if (!input_state)
        return in;
    for (const PadButton &b : layout.buttons)
        if (input_state(b.port, RETRO_DEVICE_JOYPAD, 0, b.id))
            in.held[static_cast<size_t>(b.key)] = true;

    constexpr int kThreshold = 0x4000;  // half way: a stick works the keys past it
    auto hold = [&](unsigned port, unsigned id) {
        for (const PadButton &b : layout.buttons)
            if (b.port == port && b.id == id)
                in.held[static_cast<size_t>(b.key)] = true;
    };
    for (unsigned port = 0; port < 4; port++) {
        const int x = input_state(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X);
        const int y = input_state(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y);
        const int ry = input_state(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y);
        if (layout.trackball && port == 0) {
            // The stick turns the trackball as fast as the keys at their full rate (12 counts a
            // frame) when pushed all the way.
            in.mouse_dx += x * 12 / 32767;
            in.mouse_dy += y * 12 / 32767;
        } else {
            if (x <= -kThreshold)
                hold(port, RETRO_DEVICE_ID_JOYPAD_LEFT);
            if (x >= kThreshold)
                hold(port, RETRO_DEVICE_ID_JOYPAD_RIGHT);
            if (y <= -kThreshold)
                hold(port, RETRO_DEVICE_ID_JOYPAD_UP);
            if (y >= kThreshold)
                hold(port, RETRO_DEVICE_ID_JOYPAD_DOWN);
        }
        if (ry <= -kThreshold)
            hold(port, RETRO_DEVICE_ID_JOYPAD_L);
        if (ry >= kThreshold)
            hold(port, RETRO_DEVICE_ID_JOYPAD_R);
    }
    if (layout.trackball) {
        in.mouse_dx += input_state(0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X);
        in.mouse_dy += input_state(0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_Y);
    }
    return in;
}

// The picture is sent as it is, and the frame's sound as stereo (both channels the same).
std::vector<int16_t> stereo;

void send_frame()
{
    const std::vector<uint32_t> &picture = machine_picture();
    const int w = machine_width(), h = machine_height();
    if (video_out) {
        if (picture.size() == static_cast<size_t>(w) * static_cast<size_t>(h) && w > 0)
            video_out(picture.data(), static_cast<unsigned>(w), static_cast<unsigned>(h),
                      static_cast<size_t>(w) * sizeof(uint32_t));
        else
            video_out(nullptr, static_cast<unsigned>(w), static_cast<unsigned>(h), 0);  // nothing new
    }
    const std::vector<int16_t> &mono = machine_sound();
    // A frame's worth of silence when the board gave none (sound off, a paddle game), so that
    // the front end's audio clock keeps running.
    static unsigned frames_sent = 0;
    size_t n = mono.size();
    if (n == 0)
        n = (frames_sent++ % 2) ? 741 : 740;
    stereo.resize(n * 2);
    for (size_t i = 0; i < n; i++)
        stereo[2 * i] = stereo[2 * i + 1] = mono.empty() ? 0 : mono[i];
    if (audio_out)
        audio_out(stereo.data(), n);
}

}  // namespace

// ---- The libretro API

RETRO_API unsigned retro_api_version()
{
    return RETRO_API_VERSION;
}

RETRO_API void retro_set_environment(retro_environment_t cb)
{
    environment = cb;
    retro_log_callback log{};
    log_out = cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log) ? log.log : nullptr;
    bool no_game = true;
    cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_game);
    cb(RETRO_ENVIRONMENT_SET_VARIABLES, const_cast<retro_variable *>(variables().data()));
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb)
{
    video_out = cb;
}

RETRO_API void retro_set_audio_sample(retro_audio_sample_t cb)
{
    audio_sample_out = cb;
}

RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb)
{
    audio_out = cb;
}

RETRO_API void retro_set_input_poll(retro_input_poll_t cb)
{
    input_poll = cb;
}

RETRO_API void retro_set_input_state(retro_input_state_t cb)
{
    input_state = cb;
}

RETRO_API void retro_init()
{
    if (initialised)
        return;  // a second call changes nothing
    // Allegro without a display, for the memory bitmap the board draws on. No exit handler:
    // a library that may be unloaded leaves none behind; retro_deinit removes Allegro.
    if (install_allegro(SYSTEM_NONE, &errno, nullptr) != 0) {
        say(RETRO_LOG_ERROR, "Allegro could not be started: %s", allegro_error);
        return;
    }
    initialised = true;
    for (auto &k : keyboard_held)
        k.store(false);
}

RETRO_API void retro_deinit()
{
    machine_unload();
    if (initialised)
        allegro_exit();
    initialised = false;
    work_ram_from_machine();
}

RETRO_API void retro_get_system_info(retro_system_info *info)
{
    *info = {};
    info->library_name = "Kavrel";
    info->library_version = KAVREL_VERSION;
    info->valid_extensions = "zip";
    info->need_fullpath = true;
    info->block_extract = true;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info *info)
{
    *info = {};
    const int w = machine_loaded() ? machine_width() : 256;
    const int h = machine_loaded() ? machine_height() : 256;
    info->geometry.base_width = static_cast<unsigned>(w);
    info->geometry.base_height = static_cast<unsigned>(h);
    info->geometry.max_width = 256;
    info->geometry.max_height = 256;
    // As the monitor showed it: on the boards a 4:3 tube, its 224 lines across the short side
    // when turned (the common board shows 256 columns of which the games use those 224); the
    // paddle games drew on a computer's screen, one square pixel each.
    float aspect = static_cast<float>(w) / static_cast<float>(h);
    if (!paddle_game(game_now) || !machine_loaded()) {
        if (w == 256 && h == 224)
            aspect = 4.0f / 3.0f;
        else if (w == 224 && h == 256)
            aspect = 3.0f / 4.0f;
        else if (w == 256 && h == 256)
            aspect = (256.0f / 224.0f) * 3.0f / 4.0f;
    }
    info->geometry.aspect_ratio = aspect;
    info->timing.fps = machine_loaded() ? machine_frame_rate() : 1'996'800.0 / 33'536.0;
    info->timing.sample_rate = 44'100.0;
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (environment)
        environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format);
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API void retro_reset()
{
    if (!machine_loaded())
        return;
    const Failure failure = machine_reset();
    if (failure)
        report(failure);
    work_ram_from_machine();
}

RETRO_API void retro_run()
{
    if (!machine_loaded()) {
        if (video_out)
            video_out(nullptr, 256, 256, 0);
        return;
    }
    bool changed = false;
    if (environment && environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &changed) && changed) {
        // Another board or the sound switched: the game starts again with them.
        MachineOptions next = options_now(game_now);
        if (next.own_board != loaded_options.own_board || next.sound != loaded_options.sound) {
            const std::string game = game_now, roms = rom_folder_now;
            if (!load(game, roms, next))
                load(game, roms, loaded_options);
            retro_system_av_info av;
            retro_get_system_av_info(&av);
            if (environment)
                environment(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &av);
        } else if (next.dips != loaded_options.dips) {
            // A switch turned on the running machine: the game reads it at its next look.
            if (const Failure failure = machine_set_dips(next.dips))
                report(failure);
            else
                loaded_options.dips = next.dips;
        }
        if (!machine_loaded())
            return;
    }
    if (input_poll)
        input_poll();
    FrameInputs in = read_inputs();
    add_typed_keys(in);
    machine_set_inputs(in);
    work_ram_to_machine();
    machine_run_frame();
    work_ram_from_machine();
    send_frame();
}

RETRO_API size_t retro_serialize_size()
{
    return machine_state_size();
}

RETRO_API bool retro_serialize(void *data, size_t size)
{
    const std::vector<uint8_t> bytes = machine_save_state();
    if (bytes.empty() || bytes.size() > size || !data)
        return false;
    memcpy(data, bytes.data(), bytes.size());
    return true;
}

RETRO_API bool retro_unserialize(const void *data, size_t size)
{
    if (!machine_loaded() || !data)
        return false;
    const auto *p = static_cast<const uint8_t *>(data);
    const Failure failure = machine_load_state(std::vector<uint8_t>(p, p + size));
    if (failure) {
        report(failure);
        return false;
    }
    work_ram_from_machine();
    return true;
}

RETRO_API void retro_cheat_reset() {}

RETRO_API void retro_cheat_set(unsigned, bool, const char *) {}

RETRO_API bool retro_load_game(const retro_game_info *game)
{
    if (!initialised) {
        say(RETRO_LOG_ERROR, "The core was not started (retro_init).");
        return false;
    }
    machine_unload();
    game_now.clear();
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (environment && !environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        say(RETRO_LOG_ERROR, "The front end does not take XRGB8888 pictures.");
        return false;
    }
    std::string name = option(kNoContentGame, "pong"), roms(1, '.');
    if (game && game->path && *game->path)
        game_of_content(game->path, name, roms);
    if (environment) {
        retro_keyboard_callback keyboard{keyboard_event};
        environment(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &keyboard);
    }
    for (auto &k : keyboard_held)
        k.store(false);
    held_before = {};
    return load(name, roms, options_now(name));
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info *, size_t)
{
    return false;
}

RETRO_API void retro_unload_game()
{
    machine_unload();
    game_now.clear();
    work_ram_from_machine();
}

RETRO_API unsigned retro_get_region()
{
    return RETRO_REGION_NTSC;
}

RETRO_API void *retro_get_memory_data(unsigned id)
{
    return id == RETRO_MEMORY_SYSTEM_RAM && machine_work_ram() ? work_ram : nullptr;
}

RETRO_API size_t retro_get_memory_size(unsigned id)
{
    return id == RETRO_MEMORY_SYSTEM_RAM && machine_work_ram() ? kWorkRamSize : 0;
}
