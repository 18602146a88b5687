// Start-up, the command line, the host helpers and every exit path.
#include "host/msdos.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "catalogue/driver.h"
#include "catalogue/listing.h"
#include "host/dip_listing.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/boards.h"
#include "host/canvas.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/ending.h"
#include "host/folders.h"
#include "host/framelog.h"
#include "host/input_pump.h"
#include "host/joystick.h"
#include "host/key_map.h"
#include "host/keytaps.h"
#include "host/memory_packfile.h"
#include "host/options.h"
#include "host/priority.h"
#include "host/replay.h"
#include "host/savefile.h"
#include "host/settings.h"
#include "host/sound_out.h"
#include "machine/failure.h"

const char kavrel_version[] = "0.20";

int msdos_set = 0;
int sound_enable = 0;
std::vector<int> t;

int (*host_install_int)(void (*handler)(), long ms) = install_int;
int (*host_set_gfx_mode)(int card, int w, int h, int v_w, int v_h) = set_gfx_mode;

void usage()
{
    printf("\r\n");
    printf("Kavrel v%s Win32\r\n", kavrel_version);
    printf("     Grown from an earlier arcade emulator and the work of its author\r\n");
    printf("     Z80 core written by the Kavrel developers\r\n");
    printf("     6502 core written by the Kavrel developers\r\n");
    printf("     Current authors:\r\n");
    printf("        The Kavrel developers\r\n");
    printf("\r\n");
    printf(" Usage:    kavrel gamename [options]\r\n");
    printf(" Options:  -sound     : enable sound\r\n");
    printf("           -keys      : display default key config\r\n");
    printf("\r\n");
}

void print_keys()
{
    printf("\r\nKavrel v%s\r\n", kavrel_version);
    printf("\r\n  1               Player 1\r\n");
    printf("  2               Player 2\r\n");
    printf("  3               Insert Coin\r\n");
    printf("  CTRL            Fire\r\n");
    printf("  Up/Down         Up/Down\r\n");
    printf("  Left/Right      Left/Right\r\n");
    printf("  F5              Save State\r\n");
    printf("  F6              Load State\r\n");
    printf("  F12             Save Screenshot\r\n");
}

int FindOption(const char *name, int has_value, int hex, int next_free, int argc, char **argv)
{
    // Every word counts, however long the command line: the marks grow to its length.
    if (argc > 0 && t.size() < static_cast<size_t>(argc))
        t.resize(static_cast<size_t>(argc), 0);

    if (next_free) {
        for (int i = 1; i < argc; i++)
            if (!t[i])
                return i;
        return 0;
    }

    int i = 1;
    while (i < argc && strcmp(argv[i], name) != 0)
        i++;
    if (i >= argc)
        return 0;

    if (has_value) {
        if (i + 1 >= argc)
            return 0;
        t[i] = 1;
        t[i + 1] = 1;
        if (hex)
            return static_cast<int>(strtoul(argv[i + 1], nullptr, 16));
        return atoi(argv[i + 1]);
    }

    t[i] = 1;
    return i;
}

int machine_gfx(int width, int height)
{
    const int n = host_options.scale;
    if (int failed = host_set_gfx_mode(GFX_AUTODETECT_WINDOWED, width * n, height * n, 0, 0))
        return failed;
    adopt_window();
    return canvas_open(width, height) ? 0 : -1;
}

int machine_init(void (*handler)())
{
    // At real speed the board's frame clock raises its interrupts and the tick does nothing:
    // no timer wakes for it. Any other game keeps its tick, and with it Allegro's timer (which
    // install_int installs when start-up has left it out).
    if (host_options.realspeed && handler == NMI_invaders)
        return 0;
    return host_install_int(handler, 8);
}

void pal(int index, int r, int g, int b)
{
    RGB rgb;
    rgb.r = static_cast<unsigned char>(r / 4);
    rgb.g = static_cast<unsigned char>(g / 4);
    rgb.b = static_cast<unsigned char>(b / 4);
    rgb.filler = 0;
    set_color(index, &rgb);
}

void clear(BITMAP *bitmap)
{
    clear_bitmap(bitmap);
}

namespace {

// The keys that ended the last pause, each until it is let go: they only resumed, so neither
// the game nor the system keys see them held before they are pressed anew.
bool resumed_by[KEY_MAX];
int resuming_keys_held = 0;  // how many of them

int held_now(int keycode)
{
    // A joystick may stand in for the key (host/joystick.h); keys moved to other keys are read
    // through their map (host/key_map.h).
    if (key_map_in_use()) {
        const int held = mapped_key_held(keycode, key);
        return held ? held : joystick_holds(keycode);
    }
    return key[keycode] ? key[keycode] : joystick_holds(keycode);
}

// Whether the key is held and counts: the key that ended a pause does not until it is let go.
// The system keys read keys this way, as they are at the moment.
int key_counts(int keycode)
{
    const int held = held_now(keycode);
    if (keycode > 0 && keycode < KEY_MAX && resumed_by[keycode]) {
        if (held)
            return 0;
        resumed_by[keycode] = false;  // let go: from now on it counts again
        resuming_keys_held--;
    }
    return held;
}

}  // namespace

int get_keyboard(int keycode)
{
    static const bool reporting = (report_taps(), true);  // from the game's first read on
    (void)reporting;
    const int held = key_counts(keycode);
    // A key that ended a pause and is still down (it reads 0) takes its press with it.
    const bool down = held || (keycode > 0 && keycode < KEY_MAX && resumed_by[keycode]);
    const bool tapped = tap_holds(keycode, down);
    return held ? held : tapped;
}

void exit_msg()
{
    if (msdos_set == 1) {
        input_pump_stop();  // Allegro's shutdown joins its background thread
        clear(screen);
        set_gfx_mode(GFX_TEXT, 80, 25, 0, 0);
        allegro_exit();
        msdos_set = 0;
    }
    printf("Kavrel v%s Win32\r\n", kavrel_version);
    printf("  Grown from an earlier arcade emulator and the work of its author.\r\n");
    printf("  Z80 core written by the Kavrel developers\r\n");
    printf("  6502 core written by the Kavrel developers\r\n");
    printf("\r\n");
}

void exit_kavrel(int status)
{
    replay_finish();  // a recording keeps every whole frame
    free(driver);
    driver = nullptr;
    if (status != 99)
        exit_msg();
    exit(status);
}

// ---- System keys, pause and snapshots ---------------------------------------------------------

namespace {

PALETTE lpal;

// Snapshots may fail one press after another; a failure says why at most once a second.
Notice snapshot_notice;

// The system keys, in the order the poll tests them.
constexpr int kSystemKeys[] = {KEY_P, KEY_ESC, KEY_F12, KEY_F5, KEY_F6};

// System keys that must be let go before they act again: F12 once it has taken its snapshot,
// and every system key held when a pause ended, above all the one that ended it.
bool awaiting_release[KEY_MAX];

// Forgets the keys that are up now, the keys that ended a pause among them.
void note_released_keys()
{
    for (int k : kSystemKeys)
        if (!key_counts(k))
            awaiting_release[k] = false;
    if (resuming_keys_held)
        for (int k = 1; k < KEY_MAX; k++)
            key_counts(k);  // a key that ended a pause counts again once it is seen up
}

// Whether a system key is held and may act.
bool ready(int keycode)
{
    return key_counts(keycode) && !awaiting_release[keycode];
}

// "snap", four digits or more, ".bmp".
bool is_snapshot_name(std::string_view name)
{
    if (name.size() < 12 || name.substr(0, 4) != "snap" || name.substr(name.size() - 4) != ".bmp")
        return false;
    const std::string_view number = name.substr(4, name.size() - 8);
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}
SaveKind snapshot_files{is_snapshot_name};

// snap0000.bmp, snap0001.bmp, ..., snap10000.bmp.
std::string snapshot_name(int n)
{
    char name[32];
    snprintf(name, sizeof name, "%.4s%04d.bmp", "snap", n);
    return name;
}

// One turn of a pause's wait: the end of the program when it has been asked to end, else
// nothing (a spin) as the machine always paused, or a short sleep at real speed.
void pause_wait()
{
    pump_input();
    end_if_requested();
    watch_window();
    if (host_options.realspeed)
        clock_sleep_for(10 * kMillisecond);
}

}  // namespace

void sys_interrupt()
{
    pump_input_due();    // at real speed the keys come from the main thread's own reads
    end_if_requested();  // a signal or the close button, before any key
    watch_window();
    note_released_keys();
    if (ready(KEY_P)) {
        pause_kavrel();
    } else if (ready(KEY_ESC)) {
        exit_kavrel(0);
    } else if (ready(KEY_F12)) {
        awaiting_release[KEY_F12] = true;  // one snapshot per press
        snapshot();
    } else if (ready(KEY_F5)) {
        driver->save();
    } else if (ready(KEY_F6)) {
        driver->load();
    }
}

void pause_kavrel()
{
    BITMAP *saved = create_bitmap(canvas->w, canvas->h);
    blit(canvas, saved, 0, 0, 0, 0, canvas->w, canvas->h);
    // Centred across the picture, its top 20 rows above the middle (x 128, y 108 on 256 x 256).
    textprintf_centre_ex(canvas, font, canvas->w / 2, canvas->h / 2 - 20, makecol(255, 255, 255), 0,
                         "Paused");
    canvas_present();
    sound_out_hold(true);  // a board's own sounds stand still with it

    // The machine stands still meanwhile: the core is inside its interrupt handling. At real
    // speed the waits sleep; the frame clock then starts afresh rather than catching up.
    while (key_counts(KEY_P))
        pause_wait();
    clear_keybuf();  // the P keystroke itself does not resume
    const unsigned presses = taps_reported();
    bool held_in_pause[KEY_MAX];
    for (int k = 1; k < KEY_MAX; k++)
        held_in_pause[k] = held_now(k) != 0;
    while (!keypressed())
        pause_wait();
    clear_keybuf();  // nor does the resuming keystroke reach anything else
    // Nor does any press made in the pause, the resuming one among them, read later as a tap.
    // The keyboard handler reports that press just after it has filled the key buffer: it is
    // waited for, a few milliseconds at most.
    const auto reported_by = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    while (taps_reported() == presses && std::chrono::steady_clock::now() < reported_by)
        std::this_thread::yield();
    forget_taps();
    // The key pressed to resume only resumes, a game's key as a system key (Space that resumes
    // does not fire): it counts again once it has been let go and pressed anew. So does any
    // other system key held now.
    for (int k = 1; k < KEY_MAX; k++) {
        if (held_now(k) && !held_in_pause[k] && !resumed_by[k]) {
            resumed_by[k] = true;
            resuming_keys_held++;
        }
    }
    for (int k : kSystemKeys)
        if (held_now(k))
            awaiting_release[k] = true;

    sound_out_hold(false);
    blit(saved, canvas, 0, 0, 0, 0, canvas->w, canvas->h);
    destroy_bitmap(saved);
    canvas_present();
}

int snapshot()
{
    get_palette(lpal);
    BITMAP *whole = create_sub_bitmap(canvas, 0, 0, canvas->w, canvas->h);

    // The file is made in memory and saved whole, so that no cut or empty file is ever left,
    // under the first free number, so that gaps left by deleted files are filled first; a
    // number another process takes meanwhile is passed over.
    std::vector<uint8_t> bmp;
    PACKFILE *f = memory_writer(bmp);
    const bool made = f && save_bmp_pf(f, whole, lpal) == 0;
    if (f)
        pack_fclose(f);
    destroy_bitmap(whole);
    std::string name = snapshot_name(0);
    const int error = made ? save_new_file(snapshot_files, snapshot_name, bmp.data(), bmp.size(), name) : ENOMEM;
    if (error)
        notify(snapshot_notice, "Unable to save the snapshot '%s': %s.\r\n", name.c_str(), strerror(error));
    return 0;
}

void print_window_error()
{
    const char *why = allegro_error[0]
                          ? allegro_error
                          : "no graphics display is available (is DISPLAY set to a running X server?)";
    printf("Unable to open the game window: %s\r\n", why);
}

void check_roms(int argc, char **argv)
{
    sound_enable = 0;
    msdos_set = 0;

    const int row = find_game(argv[1]);
    if (row >= 0)
        setup_driver(row);
    const RomEntry *roms = row >= 0 ? gameList[row].roms : nullptr;
    if (row >= 0)
        memcpy(driver->inputs, gameList[row].inputs, sizeof driver->inputs);

    if (FindOption("-sound", 0, 0, 0, argc, argv))
        sound_enable = 1;

    if (row < 0) {
        exit_msg();
        printf("Game not supported\r\n");
        exit_kavrel(99);
    }

    // With -board a game made for another board runs on that board, in its picture's own size.
    int width = gameList[row].width, height = gameList[row].height;
    if (const BoardKind *own = host_options.board ? board_of(gameList[row].name) : nullptr) {
        run_on_own_board(own);
        width = picture_width(own->screen);
        height = picture_height(own->screen);
    }
    bind_dips(host_options.dips);  // the operator settings: none leaves every port as at rest

    msdos_set = 1;
    if (machine_gfx(width, height) != 0) {
        // No screen to clear: report and leave without the banner.
        msdos_set = 0;
        print_window_error();
        exit_kavrel(99);
    }

    if (const int result = driver->init(roms); result != 0) {
        if (result == kInitGivenUp)
            end_if_requested();
        exit_msg();
        printf("An error occured Initializing driver\r\n");
        exit_kavrel(99);
    }
}

namespace {

// A line as a sentence: its first letter in upper case.
std::string capitalised_line(std::string line)
{
    if (!line.empty() && line[0] >= 'a' && line[0] <= 'z')
        line[0] = static_cast<char>(line[0] - 'a' + 'A');
    return line;
}

// "-h" or "--help" in the game name's place.
bool asks_for_help(const char *first)
{
    return strcmp(first, "-h") == 0 || strcmp(first, "--help") == 0;
}

}  // namespace

int kavrel_main(int argc, char **argv)
{
    if (argc <= 1 || asks_for_help(argv[1])) {
        usage();
        return 1;
    }
    if (FindOption("-keys", 0, 0, 0, argc, argv)) {
        print_keys();
        exit(1);
    }
    // From here on the command line is the one the settings files complete.
    std::vector<std::string> words;
    if (!read_settings(argc, argv, getenv("XDG_CONFIG_HOME"), getenv("HOME"), words,
                       system_settings_paths(getenv("XDG_CONFIG_DIRS"))))
        return 99;
    std::vector<char *> args;
    for (std::string &w : words)
        args.push_back(w.data());
    args.push_back(nullptr);
    argc = static_cast<int>(words.size());
    argv = args.data();
    if (!read_host_options(argc, argv))
        return 99;
    choose_folders(getenv("XDG_DATA_HOME"), getenv("HOME"),
                   FindOption("-sound", 0, 0, 0, argc, argv) || !host_options.wav_path.empty());
    // "-list" in the game name's place: the catalogue and what roms/ holds for it, no window.
    if (strcmp(argv[1], "-list") == 0) {
        list_games(host_options.board);
        return 0;
    }
    // "-dips": the game's operator settings, as the files and the command line leave them.
    if (FindOption("-dips", 0, 0, 0, argc, argv)) {
        if (find_game(argv[1]) < 0) {
            printf("Game not supported\r\n");
            return 99;
        }
        fputs(dip_listing(argv[1], host_options.dips, host_options.board && board_of(argv[1])).c_str(), stdout);
        return 0;
    }
    // Keys moved to other keys: "-showkeys" lists the keys in force, and a key given to two of
    // the game's actions ends the start before any window.
    // A game the catalogue does not have is left to the lookup, as without them.
    const bool show_keys = FindOption("-showkeys", 0, 0, 0, argc, argv) != 0;
    if (show_keys && find_game(argv[1]) < 0) {
        printf("Game not supported\r\n");
        return 99;
    }
    if (find_game(argv[1]) >= 0 && (show_keys || !host_options.keys.empty())) {
        std::vector<Action> actions;
        if (const std::string problem = keys_in_force(argv[1], host_options.board, actions); !problem.empty()) {
            printf("%s.\r\n", capitalised_line(problem).c_str());
            return 99;
        }
        if (show_keys) {
            fputs(key_listing(actions).c_str(), stdout);
            return 0;
        }
        use_key_map(actions);
    }
    if (!option_files_free())
        return 99;
    if (!replay_prepare(argv[1]))
        return 99;

    // Signals only leave a request from here on (host/ending.h); Allegro keeps these handlers
    // to put back when it shuts down, and install_ending_handlers takes them back from it.
    catch_ending_signals();
    // Without a display install_allegro fails, and nothing else of Allegro may be touched. A
    // busy display is tried again for a while; a silent one is not waited for past that.
    if (const DisplayOpening opening = open_display(); opening != DisplayOpening::opened) {
        if (ending_requested())  // asked to end meanwhile
            return requested_ending();
        if (opening == DisplayOpening::missing)
            print_window_error();
        else
            print_display_error(opening);
        return 99;
    }
    install_ending_handlers();
    // At real speed an emulated board needs no timer of Allegro's (machine_init): its thread is
    // only started for a game that ticks on it.
    if (!host_options.realspeed)
        install_timer();
    install_keyboard();
    start_joysticks(host_options.joy_coin, host_options.joy_start);
    if (machine_gfx(256, 256) != 0) {
        print_window_error();
        return 99;
    }

    char *title = static_cast<char *>(malloc(256));
    snprintf(title, 256, "%s%s", "Kavrel v", kavrel_version);
    set_window_title(title);
    free(title);

    msdos_set = 1;
    driver = static_cast<Driver *>(malloc(sizeof(Driver)));

    check_roms(argc, argv);
    // Only now that the game runs, so that a refused start leaves the file as it was.
    if (!host_options.frame_log.empty() && !open_frame_log(host_options.frame_log))
        exit_kavrel(99);
    if (!replay_start())
        exit_kavrel(99);

    // An emulated board at real speed sleeps between its frames: its thread reads the input
    // itself once a frame, and asks to be woken on time.
    if (host_options.realspeed && driver->nmi == NMI_invaders) {
        input_pump_start();
        raise_priority();
    }
    driver->start();
    if (start_failure) {
        exit_msg();
        fputs(start_failure.message.c_str(), stdout);
        exit_kavrel(99);
    }
    driver->shutdown();
    // A paddle game also returns when the program was asked to end; it ends quietly either way.
    const int asked = requested_ending();
    return asked == kNoEnding ? 0 : asked;
}
