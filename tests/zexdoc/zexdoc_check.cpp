// Runs the Z80 instruction exerciser (zexdoc.com, third-party, read from the shared test data
// outside the project) through cpmrun and checks its report line by line.
//
//   zexdoc_check CPMRUN ZEXDOC.COM
//
// Every group must report OK except "<daa,cpl,scf,ccf>", which must report ERROR: this core's
// DAA departs from the real chip on purpose (H always cleared; after a subtraction only H and
// C choose the correction). Exit status 0 when the report is as expected, 77 (skipped) when the
// exerciser is not there, 1 otherwise.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int SKIPPED = 77;
constexpr const char *DAA_GROUP = "<daa,cpl,scf,ccf>";

// The exerciser's groups in the order it runs them.
const char *const kGroups[] = {
    "<adc,sbc> hl,<bc,de,hl,sp>", "add hl,<bc,de,hl,sp>",       "add ix,<bc,de,ix,sp>",
    "add iy,<bc,de,iy,sp>",       "aluop a,nn",                 "aluop a,<b,c,d,e,h,l,(hl),a>",
    "aluop a,<ixh,ixl,iyh,iyl>",  "aluop a,(<ix,iy>+1)",        "bit n,(<ix,iy>+1)",
    "bit n,<b,c,d,e,h,l,(hl),a>", "cpd<r>",                     "cpi<r>",
    "<daa,cpl,scf,ccf>",          "<inc,dec> a",                "<inc,dec> b",
    "<inc,dec> bc",               "<inc,dec> c",                "<inc,dec> d",
    "<inc,dec> de",               "<inc,dec> e",                "<inc,dec> h",
    "<inc,dec> hl",               "<inc,dec> ix",               "<inc,dec> iy",
    "<inc,dec> l",                "<inc,dec> (hl)",             "<inc,dec> sp",
    "<inc,dec> (<ix,iy>+1)",      "<inc,dec> ixh",              "<inc,dec> ixl",
    "<inc,dec> iyh",              "<inc,dec> iyl",              "ld <bc,de>,(nnnn)",
    "ld hl,(nnnn)",               "ld sp,(nnnn)",               "ld <ix,iy>,(nnnn)",
    "ld (nnnn),<bc,de>",          "ld (nnnn),hl",               "ld (nnnn),sp",
    "ld (nnnn),<ix,iy>",          "ld <bc,de,hl,sp>,nnnn",      "ld <ix,iy>,nnnn",
    "ld a,<(bc),(de)>",           "ld <b,c,d,e,h,l,(hl),a>,nn", "ld (<ix,iy>+1),nn",
    "ld <b,c,d,e>,(<ix,iy>+1)",   "ld <h,l>,(<ix,iy>+1)",       "ld a,(<ix,iy>+1)",
    "ld <ixh,ixl,iyh,iyl>,nn",    "ld <bcdehla>,<bcdehla>",     "ld <bcdexya>,<bcdexya>",
    "ld a,(nnnn) / ld (nnnn),a",  "ldd<r> (1)",                 "ldd<r> (2)",
    "ldi<r> (1)",                 "ldi<r> (2)",                 "neg",
    "<rrd,rld>",                  "<rlca,rrca,rla,rra>",        "shf/rot (<ix,iy>+1)",
    "shf/rot <b,c,d,e,h,l,(hl),a>", "<set,res> n,<bcdehl(hl)a>", "<set,res> n,(<ix,iy>+1)",
    "ld (<ix,iy>+1),<b,c,d,e>",   "ld (<ix,iy>+1),<h,l>",       "ld (<ix,iy>+1),a",
    "ld (<bc,de>),a",
};
constexpr size_t kGroupCount = sizeof kGroups / sizeof kGroups[0];
static_assert(kGroupCount == 67);

bool starts_with(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string &s, const std::string &suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "name....  OK" or "name....  ERROR **** crc expected:... found:...": returns the part after
// the dots, or an empty string when the line is not a report of that group.
std::string status_of(const std::string &line, const std::string &name)
{
    if (!starts_with(line, name))
        return {};
    size_t i = name.size();
    while (i < line.size() && line[i] == '.')
        i++;
    if (i == name.size() || i + 2 > line.size() || line.compare(i, 2, "  ") != 0)
        return {};
    return line.substr(i + 2);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: zexdoc_check CPMRUN ZEXDOC.COM\n");
        return 2;
    }
    const std::string cpmrun = argv[1], program = argv[2];
    if (FILE *f = fopen(program.c_str(), "rb")) {
        fclose(f);
    } else {
        printf("SKIPPED: the instruction exerciser is not at %s (it is third-party test data kept "
               "outside the project, in ../shared/testdata/)\n",
               program.c_str());
        return SKIPPED;
    }

    // The report comes on standard output; cpmrun's speed line on standard error goes
    // straight to the test log.
    std::string command = "'" + cpmrun + "' '" + program + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        printf("FAILED: cannot start %s\n", command.c_str());
        return 1;
    }
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int status = pclose(pipe);

    // Lines end in LF CR: drop the CRs, split at the LFs, skip empty lines.
    std::vector<std::string> lines;
    std::string line;
    for (char c : output) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);

    int failures = 0;
    auto fail = [&](const std::string &what) {
        printf("FAILED: %s\n", what.c_str());
        failures++;
    };
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("cpmrun did not end by warm boot with status 0");

    const std::string banner = "Z80 instruction exerciser";
    const std::string complete = "Tests complete";
    if (lines.empty() || lines.front() != banner)
        fail("the first line is not \"" + banner + "\"");
    size_t ok = 0, expected_errors = 0;
    for (size_t g = 0; g < kGroupCount; g++) {
        const std::string name = kGroups[g];
        if (g + 1 >= lines.size()) {
            fail("no report for group " + name);
            continue;
        }
        const std::string &l = lines[g + 1];
        std::string status = status_of(l, name);
        bool is_daa = name == DAA_GROUP;
        if (status.empty()) {
            fail("expected the report of " + name + ", got: " + l);
        } else if (is_daa) {
            if (starts_with(status, "ERROR **** crc expected:")) {
                expected_errors++;
                printf("as expected (this core's DAA): %s\n", l.c_str());
            } else {
                fail(name + " must report ERROR with this core's DAA, got: " + l);
            }
        } else if (status == "OK") {
            ok++;
        } else {
            fail(l);
        }
    }
    if (lines.size() != kGroupCount + 2 || !ends_with(lines.back(), complete))
        fail("the report does not end with \"" + complete + "\" after the 67 groups");

    printf("%zu groups OK, %zu ERROR as expected, %d failures\n", ok, expected_errors, failures);
    return failures == 0 ? 0 : 1;
}
