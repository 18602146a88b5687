#include "machine/machine.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "catalogue/driver.h"
#include "catalogue/roms.h"
#include "cpu/z80/z80.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/boards.h"
#include "drivers/8080bw/dips.h"
#include "drivers/8080bw/frame.h"
#include "drivers/8080bw/recorded_samples.h"
#include "drivers/8080bw/state.h"
#include "games/hockeytv.h"
#include "games/paddle.h"
#include "games/pong.h"
#include "games/pongdbls.h"
#include "machine/canvas.h"
#include "machine/front_end.h"
#include "machine/keys.h"

namespace {

// The paddle games' pace in the standalone program: Allegro's retrace counter, which ticks 70
// times a second under X (measured: 700 ticks in 10.007 s and 701 in 10.009 s under Xvfb).
constexpr double kPaddleFrameRate = 70.0;
constexpr size_t kPaddleFrameSamples = 44'100 / 70;  // the silence of one such frame

// ---- What the loaded game holds

bool loaded = false;
bool started = false;   // a frame has run
bool paddle_game = false;  // one of the paddle games, not an emulated board
bool finished = false;  // the game's own run has ended (a paddle match is over)
int frames_run = 0;     // frames asked for since the load: a paddle game's retrace count
char key_state[kKeyMax + 1] = {};  // inputs.held as the key table a paddle game reads

// The keys typed and not yet taken, as readkey() codes, oldest first.
constexpr int kTypedMost = 64;
int typed_keys[kTypedMost];
int typed_first = 0, typed_count = 0;
std::string game_now, folder_now;
MachineOptions options_now;
std::string notice_line;  // the last line the board would have shown
FrameInputs inputs;
int mouse_left[2] = {};  // motion of the frame not yet looked at, per axis
uint32_t palette[256] = {};
int64_t emulated_now = 0;  // the machine's own time: when the frame being run is due to start
std::vector<uint32_t> picture;
std::vector<int16_t> sound;
BITMAP *picture_bitmap = nullptr;

// What the program had before the load, put back at the unload.
FrontEnd program_front_end;
Driver *program_driver = nullptr;
BITMAP *program_canvas = nullptr;
Driver record;

// ---- The hand-over between the caller and the emulation's thread

enum class Turn { caller, machine };
std::mutex turn_lock;
std::condition_variable turn_changed;
Turn turn = Turn::caller;
bool stopping = false;
std::thread runner;

void hand_to(Turn next)
{
    std::unique_lock lock(turn_lock);
    turn = next;
    turn_changed.notify_all();
    const Turn mine = next == Turn::caller ? Turn::machine : Turn::caller;
    turn_changed.wait(lock, [mine] { return turn == mine; });
}

// The end of each frame, where the standalone program waits until the next is due: the
// caller has the frame, and the run goes on at the next machine_run_frame (or stops).
void frame_over(int64_t due)
{
    emulated_now = due;  // the next frame starts when this one was due to end
    hand_to(Turn::caller);
    if (stopping)
        CPURunning = 0;
}

// A paddle game's frame ends where the standalone program waits for the next retrace (and
// after each pass of the waiting screen): the caller has the frame, and the next
// machine_run_frame moves the retrace count on.
void paddle_frame_over()
{
    if (!stopping)
        hand_to(Turn::caller);
}

// The standalone program's pause after a point (rest) lasts that many of the paddle games'
// frames here; nothing sleeps.
void paddle_rest(unsigned int ms)
{
    const long frames = std::lround(ms * kPaddleFrameRate / 1000.0);
    for (long i = 0; i < frames && !stopping; i++)
        hand_to(Turn::caller);
}

void run_game()
{
    {
        std::unique_lock lock(turn_lock);
        turn_changed.wait(lock, [] { return turn == Turn::machine; });
    }
    if (!stopping)
        driver->start();
    std::lock_guard lock(turn_lock);
    finished = true;
    turn = Turn::caller;
    turn_changed.notify_all();
}

// The standalone program shows a colour of 6 bits a component (palette entries as Allegro
// keeps them), each widened back to 8 bits.
uint32_t shown_colour(int r, int g, int b)
{
    auto widen = [](int v) { return static_cast<uint32_t>(_rgb_scale_6[(v / 4) & 63]); };
    return widen(r) << 16 | widen(g) << 8 | widen(b);
}

void take_picture()
{
    const int w = picture_bitmap->w, h = picture_bitmap->h;
    picture.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            picture[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                palette[picture_bitmap->line[y][x]];
}

void keep_notice(Notice &, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char line[512];
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    notice_line = line;
}

FrontEnd frame_step_front_end()
{
    FrontEnd f = program_front_end;
    f.key_held = [](int key) { return key >= 0 && key < 128 && inputs.held[static_cast<size_t>(key)] ? 1 : 0; };
    f.mouse_motion = [](MouseAxis axis) {
        int &left = mouse_left[axis == MouseAxis::X ? 0 : 1];
        const int motion = left;
        left = 0;
        return motion;
    };
    f.set_joystick_keys = [](int, const JoystickKeys &) {};
    f.joysticks_in_use = [] { return 0; };
    f.add_joystick_keys = [](char *, int) {};
    f.set_colour = [](int index, int r, int g, int b) { palette[index & 255] = shown_colour(r, g, b); };
    f.present = take_picture;
    f.present_due = take_picture;
    f.open_sound_device = [] { return 0; };
    f.close_sound_device = [] {};
    // The frame's sound is a recording of the board's: the common board's samples are
    // mixed into it as into the standalone program's sound file.
    f.sample_from_wav = sample_of_wav;
    f.free_sample = free_wav_sample;
    f.play_sample = [](SAMPLE *, int, int) {};
    f.stop_sample = [](SAMPLE *) {};
    f.sound_out_open = [](const char *, bool) -> const char * { return nullptr; };
    f.sound_out_active = [] { return options_now.sound; };
    f.sound_out_recording = [] { return options_now.sound; };
    f.sound_out_write = [](const int16_t *pcm, size_t n) { sound.assign(pcm, pcm + n); };
    f.sound_out_close = [] {};
    f.sound_on = [] { return false; };
    f.real_speed = [] { return true; };
    f.sound_file = [] { return ""; };
    f.sound_recorded = [] { return options_now.sound && !options_now.sample_folder.empty(); };
    f.sample_folders = [] { return std::vector<std::string>{options_now.sample_folder}; };
    f.start_ticks = [](void (*)()) { return 0; };
    f.poll_system_keys = [] {};
    f.ending_requested = [] { return false; };
    f.leave_screen = [] {};
    f.rest = [](unsigned int) {};
    // The machine's own time, a frame's length further at every frame: the next frame is always
    // due later (the end of each is handed over), and a held key moves a position control as
    // far in a frame as it does in a frame of the standalone program at its real pace.
    f.now = [] { return emulated_now; };
    f.sleep_until = frame_over;
    f.log_frame = [](int64_t) {};
    f.frame_started = [] {};
    f.controls_now = [] { return emulated_now; };
    f.notify = keep_notice;
    f.save_whole_file = [](SaveKind &, const char *, const void *, size_t) { return ENOSYS; };
    // The paddle games' keys and pace.
    f.key_table = []() -> const volatile char * { return key_state; };
    f.key_typed = [] { return typed_count > 0; };
    f.take_typed_key = [] {
        if (typed_count == 0)
            return 0;
        const int code = typed_keys[typed_first];
        typed_first = (typed_first + 1) % kTypedMost;
        typed_count--;
        return code;
    };
    f.retrace_count = [] { return frames_run; };
    f.yield = paddle_frame_over;
    f.waiting_screen_shown = paddle_frame_over;
    if (paddle_game) {
        f.rest = paddle_rest;
        f.ending_requested = [] { return stopping; };
    }
    return f;
}

// The paddle games draw with the palette that setting the standalone program's graphics mode
// selects: Allegro's default one (6 bits a component).
void take_default_palette()
{
    auto widen = [](int v) { return static_cast<uint32_t>(_rgb_scale_6[v & 63]); };
    for (int i = 0; i < 256; i++)
        palette[i] = widen(default_palette[i].r) << 16 | widen(default_palette[i].g) << 8 | widen(default_palette[i].b);
}

// The values the emulation keeps for the life of a process, as a fresh process has them.
void reset_process_values()
{
    pong::reset_state();
    pongdbls::reset_state();
    hockeytv::reset_state();
    paddle::reset_helpers();
    srand(1);  // rand() as never seeded
    frames_run = 0;
    finished = false;
    typed_first = typed_count = 0;
    std::fill(std::begin(key_state), std::end(key_state), 0);

    bShiftValue = bBitmap = bBitmapPrevious = 0;
    bSound1 = 0;
    kavrel_volume = 0;
    IFlag.store(0);
    IType.store(0);
    IHeld = VECTOR_NONE;
    for (uint32_t &c : palette)
        c = 0;
    inputs = {};
    emulated_now = 0;
    mouse_left[0] = mouse_left[1] = 0;
    picture.clear();
    sound.clear();
}

// Gives the program back what the load took.
void give_back()
{
    run_on_own_board(nullptr);
    bind_dips({});
    if (picture_bitmap)
        destroy_bitmap(picture_bitmap);
    picture_bitmap = nullptr;
    canvas = program_canvas;
    driver = program_driver;
    front_end = program_front_end;
    loaded = false;
}

}  // namespace

Failure machine_load(std::string_view game, const std::string &rom_folder, MachineOptions options)
{
    machine_unload();
    const int row = find_game(game);
    if (row < 0)
        return {"Game not supported\r\n"};
    std::vector<DipChoice> dips;
    if (!options.dips.empty()) {
        std::string problem = read_dips(game, options.dips, dips);
        if (problem.empty())
            problem = dips_board_problem(game, options.own_board && board_of(gameList[row].name));
        if (!problem.empty())
            return {problem + ".\r\n"};
    }

    program_front_end = front_end;
    program_driver = driver;
    program_canvas = canvas;
    paddle_game = gameList[row].start != start_invaders;
    options_now = options;
    front_end = frame_step_front_end();
    reset_process_values();
    if (paddle_game)
        take_default_palette();

    record = Driver{};
    driver = &record;
    setup_driver(row);
    memcpy(driver->inputs, gameList[row].inputs, sizeof driver->inputs);
    int width = gameList[row].width, height = gameList[row].height;
    const BoardKind *own = options.own_board && !paddle_game ? board_of(gameList[row].name) : nullptr;
    run_on_own_board(own);
    bind_dips(dips);
    if (own) {
        width = picture_width(own->screen);
        height = picture_height(own->screen);
    }
    picture_bitmap = create_bitmap_ex(8, width, height);
    if (!picture_bitmap) {
        give_back();
        return {"ERROR: Too low on memory to continue.\r\n"};
    }
    clear_bitmap(picture_bitmap);
    canvas = picture_bitmap;

    std::string why;
    const std::vector<std::string> program_folders = ::rom_folders;
    auto *const program_report = report_rom_failure;
    static std::string *lines;
    lines = &why;
    ::rom_folders = {rom_folder};
    report_rom_failure = [](const std::string &line) { *lines += line; };
    const int result = driver->init(gameList[row].roms);
    ::rom_folders = program_folders;
    report_rom_failure = program_report;
    if (result != 0) {
        give_back();
        return {why + "An error occured Initializing driver\r\n"};
    }

    loaded = true;
    started = false;
    game_now = game;
    folder_now = rom_folder;
    stopping = false;
    turn = Turn::caller;
    runner = std::thread(run_game);
    return {};
}

bool machine_loaded()
{
    return loaded;
}

void machine_set_inputs(const FrameInputs &next)
{
    inputs = next;
    mouse_left[0] += next.mouse_dx;
    mouse_left[1] += next.mouse_dy;
    for (int k = 0; k < kKeyMax; k++)
        key_state[k] = inputs.held[static_cast<size_t>(k)] ? 1 : 0;
    const int typed = std::clamp(next.typed_count, 0, static_cast<int>(next.typed.size()));
    for (int i = 0; i < typed && typed_count < kTypedMost; i++) {
        typed_keys[(typed_first + typed_count) % kTypedMost] = next.typed[static_cast<size_t>(i)] << 8;
        typed_count++;
    }
}

void machine_run_frame()
{
    if (!loaded || finished)
        return;
    started = true;
    frames_run++;
    hand_to(Turn::machine);
    if (paddle_game && options_now.sound)
        sound.assign(kPaddleFrameSamples, 0);
}

bool machine_finished()
{
    return loaded && finished;
}

// Between two frames the board's thread waits inside the frame clock's event that ends the
// frame, where the core has put its registers and count back into R and ICount: the state is
// read and written there. It is the state of the moment the event has passed: the beam before
// line 96, that line's cycles ahead, as a state saved at an interrupt says where its frame is.
std::vector<uint8_t> machine_save_state()
{
    if (!loaded || !started || paddle_game || finished)
        return {};
    frame_resume(0);
    ICount += kMidScreenCycle;
    std::vector<uint8_t> bytes = state_bytes();
    ICount -= kMidScreenCycle;
    frame_resume(2);
    return bytes;
}

size_t machine_state_size()
{
    return loaded && !paddle_game ? state_size() : 0;
}

const BoardKind *machine_board()
{
    return loaded ? running_on_own_board() : nullptr;
}

Failure machine_load_state(const std::vector<uint8_t> &bytes)
{
    if (!loaded || !started)
        return {"No game has run a frame to load the state into.\r\n"};
    if (paddle_game)
        return {"A paddle game keeps no machine state; not loaded.\r\n"};
    if (finished)
        return {"The game has ended; not loaded.\r\n"};
    if (bytes.size() != state_size())
        return {"The state is " + std::to_string(bytes.size()) + " bytes long, not the " +
                std::to_string(state_size()) + " of this game's board; not loaded.\r\n"};
    notice_line.clear();
    if (!load_state_bytes(bytes, StateFrom::buffer))
        return {notice_line};
    // The event, returning, puts the beam before line 96 and adds that line's cycles itself.
    // (The common board's load starts a fresh frame: its state does not say where the beam was.)
    ICount -= kMidScreenCycle;
    return {};
}

Failure machine_set_dips(const std::string &dips)
{
    if (!loaded)
        return {"No game is loaded.\r\n"};
    std::vector<DipChoice> choices;
    if (!dips.empty()) {
        std::string problem = read_dips(game_now, dips, choices);
        if (problem.empty())
            problem = dips_board_problem(game_now, running_on_own_board() != nullptr);
        if (!problem.empty())
            return {problem + ".\r\n"};
    }
    bind_dips(choices);
    options_now.dips = dips;
    return {};
}

Failure machine_reset()
{
    if (!loaded)
        return {"No game is loaded.\r\n"};
    const std::string game = game_now, folder = folder_now;
    return machine_load(game, folder, options_now);
}

double machine_frame_rate()
{
    if (!loaded)
        return 0.0;
    return paddle_game ? kPaddleFrameRate : 1'996'800.0 / 33'536.0;
}

uint8_t *machine_work_ram()
{
    return loaded && !paddle_game && RAM ? RAM + 0x2000 : nullptr;
}

int machine_width()
{
    return picture_bitmap ? picture_bitmap->w : 0;
}

int machine_height()
{
    return picture_bitmap ? picture_bitmap->h : 0;
}

const std::vector<uint32_t> &machine_picture()
{
    return picture;
}

const std::vector<int16_t> &machine_sound()
{
    return sound;
}

void machine_unload()
{
    if (!loaded)
        return;
    stopping = true;
    if (!finished)
        hand_to(Turn::machine);
    runner.join();
    driver->shutdown();
    give_back();
}
