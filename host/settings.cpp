#include "host/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "catalogue/driver.h"
#include "catalogue/files.h"
#include "drivers/8080bw/dips.h"
#include "host/key_map.h"
#include "host/msdos.h"
#include "host/options.h"

std::string user_settings_path(const char *xdg_config_home, const char *home)
{
    // An absolute directory without its trailing slashes ("/" becomes "").
    auto directory = [](const char *d) {
        std::string s = d;
        while (!s.empty() && s.back() == '/')
            s.pop_back();
        return s;
    };
    if (xdg_config_home && xdg_config_home[0] == '/')
        return directory(xdg_config_home) + "/kavrel/kavrel.ini";
    if (home && home[0] == '/')
        return directory(home) + "/.config/kavrel/kavrel.ini";
    return "";
}

std::vector<std::string> system_settings_paths(const char *xdg_config_dirs)
{
    std::string_view dirs = xdg_config_dirs && *xdg_config_dirs ? xdg_config_dirs : "/etc/xdg";
    std::vector<std::string> paths;
    while (true) {
        const size_t end = dirs.find(':');
        std::string dir(dirs.substr(0, end));
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        if (!dir.empty() && dir[0] == '/')  // a relative folder is ignored, as the XDG rules say
            paths.push_back((dir == "/" ? "" : dir) + "/kavrel/kavrel.ini");
        if (end == std::string_view::npos)
            break;
        dirs.remove_prefix(end + 1);
    }
    return paths;
}

std::string load_settings_file(const std::string &path, bool &found, std::string &text)
{
    found = false;
    text.clear();
    const std::string shown = name_for_message(path);
    auto unreadable = [&shown](int error) { return shown + ": unable to read it: " + strerror(error) + "."; };

    // Looked at before it is opened, so that a FIFO or a device is never opened at all.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return "";
        return unreadable(errno);
    }
    found = true;
    if (!S_ISREG(st.st_mode))
        return shown + ": not a regular file.";
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return unreadable(errno);
    std::string problem;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))  // replaced since it was looked at
        problem = shown + ": not a regular file.";
    char chunk[65536];
    while (problem.empty()) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            problem = unreadable(errno);
        else if (n == 0)
            break;
        else if (text.size() + static_cast<size_t>(n) > static_cast<size_t>(kLargestSettingsFile))
            problem = shown + ": larger than " + std::to_string(kLargestSettingsFile / 1024) + " KiB.";
        else
            text.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    if (!problem.empty())
        text.clear();
    return problem;
}

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A value a file gives one option in one part of the file, and the line it is on.
struct Given {
    std::string value;
    int line;
};

// What one part of a file (the lines before any section, or one game's section) sets.
using Part = std::map<std::string, Given>;

// A section header's game name, or "" when the header is malformed.
std::string_view section_name(std::string_view line)
{
    if (line.size() < 2 || line.back() != ']')
        return "";
    const std::string_view name = trimmed(line.substr(1, line.size() - 2));
    for (char c : name)
        if (blank(c) || c == '[' || c == ']')
            return "";
    return name;
}

// The problem of a section that names no game: "[SeaWolf] is not a game of the catalogue".
std::string not_a_game(std::string_view name)
{
    std::string problem = name_for_message(name);
    problem.insert(problem.begin(), '[');
    return problem + "] is not a game of the catalogue";
}

// The key under which a part keeps an operator setting: "dip lives".
std::string dip_key(const char *name)
{
    return std::string("dip ") + name;
}

// A "dip" line of the section of `game` ("" before any section): each setting it names goes
// into `part` on its own, so that lines may name different settings.
std::string read_dip_line(const std::string &value, int number, std::string_view game, Part &part)
{
    if (game.empty())
        return "dip belongs in a game's section, as in [invaders] and then dip lives=5";
    std::vector<DipChoice> choices;
    std::string problem = read_dips(game, value, choices);
    if (!problem.empty())
        return problem;
    for (const DipChoice &c : choices) {
        const std::string key = dip_key(c.dip->name);
        const auto [earlier, first] = part.try_emplace(key, Given{c.value->shown, number});
        if (!first && earlier->second.value != c.value->shown)
            return key + " is given twice with different values: " + earlier->second.value + " (line " +
                   std::to_string(earlier->second.line) + ") and " + c.value->shown + " (line " +
                   std::to_string(number) + ")";
    }
    return "";
}

// ---- Keys moved to other keys

// The key under which a part keeps an action's keys: "key fire".
std::string key_key(const std::string &action)
{
    return "key " + action;
}

// A "key" line: its action's keys, in place of those an earlier line of the part gave it.
std::string read_key_line(const std::string &value, int number, Part &part)
{
    KeyBinding binding;
    std::string problem = read_key_binding(value, binding);
    if (problem.empty())
        part[key_key(binding.action)] = Given{binding_text(binding), number};
    return problem;
}

// The game's section's "key" lines, and those above every section for the actions the section
// does not name: one setting per action, "fire=lcontrol".
void add_key_settings(const Part &outside, const Part *own, std::vector<Setting> &settings)
{
    std::map<std::string, std::string> keys;
    for (const Part *part : {own, &outside})
        if (part)
            for (const auto &[name, given] : *part)
                if (name.starts_with("key "))
                    keys.try_emplace(name.substr(4), given.value);
    for (const auto &[action, value] : keys)
        settings.push_back({"key", value});  // the binding as read: "fire=lcontrol"
}

// ----

// The problem of one option line, or "" when it is fine; what it sets goes into `part`, the
// part of the section of `game` ("" before any section).
std::string read_line(std::string_view line, int number, std::string_view game, Part &part)
{
    size_t end = 0;
    while (end < line.size() && !blank(line[end]))
        end++;
    const std::string word(line.substr(0, end));
    const std::string value(trimmed(line.substr(end)));

    const OptionWord *o = find_option_word(word);
    if (!o) {
        const bool with_dash = word.size() > 1 && word[0] == '-' && find_option_word(std::string_view(word).substr(1));
        return "unknown option '" + name_for_message(word) + "'" + (with_dash ? " (options are written without the dash)" : "");
    }
    if (value.find('\0') != std::string::npos)  // the command line could not carry it
        return "the value of " + std::string(o->name) + " holds a NUL byte";
    std::string problem = value_problem(*o, value.empty() ? nullptr : value.c_str(), "");
    if (!problem.empty())
        return problem;
    if (o->value == OptionValue::dips)
        return read_dip_line(value, number, game, part);
    if (o->value == OptionValue::keys)
        return read_key_line(value, number, part);

    const auto [earlier, first] = part.try_emplace(o->name, Given{value, number});
    if (!first && earlier->second.value != value)
        return std::string(o->name) + " is given twice with different values: " + name_for_message(earlier->second.value) +
               " (line " + std::to_string(earlier->second.line) + ") and " + name_for_message(value) + " (line " +
               std::to_string(number) + ")";
    return "";
}

}  // namespace

std::string parse_settings(std::string_view text, const std::string &name, std::string_view game,
                           std::vector<Setting> &settings)
{
    settings.clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF")  // the byte order mark some editors write
        text.remove_prefix(3);

    Part outside;                      // the lines before any section
    std::map<std::string, Part> sections;
    Part *part = &outside;
    std::string section;  // the game of the section the line is in, "" before any
    int number = 0;
    while (!text.empty()) {
        number++;
        const size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line[0] == '#')
            continue;

        std::string problem;
        if (line[0] == '[') {
            const std::string_view game_name = section_name(line);
            if (game_name.empty())
                problem = "a section starts with a game's name in brackets, as in [invaders], not '" +
                          name_for_message(line) + "'";
            else if (find_game(game_name) < 0)  // a section that could never apply
                problem = not_a_game(game_name);
            else
                part = &sections[section = std::string(game_name)];
        } else {
            problem = read_line(line, number, section, *part);
        }
        if (!problem.empty())
            return name_for_message(name) + ":" + std::to_string(number) + ": " + problem + ".";
    }

    const auto own = sections.find(std::string(game));
    for (const OptionWord &o : option_words()) {
        if (o.value == OptionValue::dips) {  // the game's section's, all together
            std::string dips;
            if (own != sections.end())
                for (const auto &[key, given] : own->second)
                    if (key.starts_with("dip ")) {
                        if (!dips.empty())
                            dips += ',';
                        dips.append(key, 4).append(1, '=').append(given.value);
                    }
            if (!dips.empty())
                settings.push_back({o.name, dips});
            continue;
        }
        if (o.value == OptionValue::keys) {
            add_key_settings(outside, own != sections.end() ? &own->second : nullptr, settings);
            continue;
        }
        const Given *given = nullptr;
        if (own != sections.end() && own->second.count(o.name))
            given = &own->second.at(o.name);
        else if (outside.count(o.name))
            given = &outside.at(o.name);
        if (given)
            settings.push_back({o.name, given->value});
    }
    return "";
}

namespace {

// The names of the settings in a -dip list: "lives" and "bonus" of "lives=5,bonus=1000".
std::vector<std::string> dip_names(std::string_view list)
{
    std::vector<std::string> names;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        names.emplace_back(item.substr(0, item.find('=')));
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return names;
}

// The operator settings combine setting by setting: each one the command line does not name
// comes from the first file that names it, as one more "-dip" word.
void add_file_dips(int argc, char **argv, const std::vector<std::vector<Setting>> &files,
                   std::vector<std::string> &words)
{
    std::vector<std::string> named;
    for (int i = 1; i + 1 < argc; i++)
        if (strcmp(argv[i], "-dip") == 0)
            for (std::string &n : dip_names(argv[i + 1]))
                named.push_back(std::move(n));
    std::string added;
    for (const std::vector<Setting> &file : files) {
        std::vector<std::string> from_file;
        for (const Setting &s : file) {
            if (s.option != "dip")
                continue;
            size_t start = 0;
            for (const std::string &n : dip_names(s.value)) {
                const size_t end = s.value.find(',', start);
                const std::string item = s.value.substr(start, end - start);
                start = end == std::string::npos ? s.value.size() : end + 1;
                if (std::find(named.begin(), named.end(), n) != named.end())
                    continue;
                added += (added.empty() ? "" : ",") + item;
                from_file.push_back(n);
            }
        }
        named.insert(named.end(), from_file.begin(), from_file.end());
    }
    if (!added.empty()) {
        words.push_back("-dip");
        words.push_back(added);
    }
}

// Keys moved to other keys combine action by action: each action the command line does not
// name takes its keys from the first file that names it, as one more "-key" word.
void add_file_keys(int argc, char **argv, const std::vector<std::vector<Setting>> &files,
                   std::vector<std::string> &words)
{
    std::vector<std::string> named;
    auto action_of = [](std::string_view binding) { return std::string(binding.substr(0, binding.find('='))); };
    for (int i = 1; i + 1 < argc; i++)
        if (strcmp(argv[i], "-key") == 0) {
            KeyBinding b;
            read_key_binding(argv[i + 1], b);  // a p1_ name as its canonical one
            named.push_back(b.action);
        }
    for (const std::vector<Setting> &file : files) {
        std::vector<std::string> from_file;
        for (const Setting &s : file) {
            if (s.option != "key")
                continue;
            const std::string action = action_of(s.value);
            if (std::find(named.begin(), named.end(), action) != named.end())
                continue;
            words.push_back("-key");
            words.push_back(s.value);
            from_file.push_back(action);
        }
        named.insert(named.end(), from_file.begin(), from_file.end());
    }
}

}  // namespace

std::vector<std::string> with_settings(int argc, char **argv, const std::vector<std::vector<Setting>> &files)
{
    std::vector<std::string> words(argv, argv + argc);
    for (const OptionWord &o : option_words()) {
        const std::string word = dashed(o);
        if (o.value == OptionValue::dips) {
            add_file_dips(argc, argv, files, words);
            continue;
        }
        if (o.value == OptionValue::keys) {
            add_file_keys(argc, argv, files, words);
            continue;
        }
        if (FindOption(word.c_str(), 0, 0, 0, argc, argv))
            continue;  // the command line's own, whatever the files say
        for (const std::vector<Setting> &file : files) {
            auto s = file.begin();
            while (s != file.end() && s->option != o.name)
                ++s;
            if (s == file.end())
                continue;
            words.push_back(word);
            if (o.value != OptionValue::none)
                words.push_back(s->value);
            break;
        }
    }
    return words;
}

bool read_settings(int argc, char **argv, const char *xdg_config_home, const char *home,
                   std::vector<std::string> &words, const std::vector<std::string> &system_files)
{
    if (FindOption("-noini", 0, 0, 0, argc, argv)) {
        words.assign(argv, argv + argc);
        return true;
    }
    const std::string_view game = argc > 1 ? argv[1] : "";
    std::vector<std::string> paths = {kWorkingSettingsFile};
    const std::string user = user_settings_path(xdg_config_home, home);
    if (!user.empty())
        paths.push_back(user);
    paths.insert(paths.end(), system_files.begin(), system_files.end());

    std::vector<std::vector<Setting>> files;
    for (const std::string &path : paths) {
        bool found;
        std::string text;
        std::string problem = load_settings_file(path, found, text);
        std::vector<Setting> settings;
        if (problem.empty() && found)
            problem = parse_settings(text, path, game, settings);
        if (!problem.empty()) {
            printf("%s\r\n", problem.c_str());
            return false;
        }
        files.push_back(std::move(settings));
    }
    words = with_settings(argc, argv, files);
    return true;
}
