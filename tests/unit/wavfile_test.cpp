// The WAV file of a recording: a valid 16-bit mono PCM file after every append, whatever comes
// next; only regular files are written, and one that cannot take more keeps what it had.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/wavfile.h"
#include "support.h"
#include "wav_reader.h"

namespace {

// The samples of a valid file at `rate`; fails the test otherwise.
std::vector<int16_t> valid_wav(const std::string &bytes, uint32_t rate)
{
    const WavContents w = read_wav(bytes, rate);
    EXPECT_EQ(w.problem, "");
    return w.samples;
}

TEST(WavFile, TheHeaderTellsWhatIsWrittenAfterEveryAppend)
{
    TempDir dir;
    const std::string path = dir.path() + "/sound.wav";
    dir.write("sound.wav", std::string(5000, 'x'));  // an older file is emptied
    WavFile f;
    ASSERT_EQ(wav_create(f, path.c_str(), 44100), nullptr);
    EXPECT_TRUE(valid_wav(dir.read("sound.wav"), 44100).empty());

    std::vector<int16_t> all;
    const int16_t a[] = {0, 1, -1, 32767, -32768, 256};
    for (int round = 0; round < 3; round++) {
        ASSERT_EQ(wav_append(f, a, 6), nullptr);
        all.insert(all.end(), a, a + 6);
        EXPECT_EQ(valid_wav(dir.read("sound.wav"), 44100), all);
    }
    // Longer than the writer's buffer at once.
    std::vector<int16_t> long_run(5000);
    for (size_t i = 0; i < long_run.size(); i++)
        long_run[i] = static_cast<int16_t>(i * 7);
    ASSERT_EQ(wav_append(f, long_run.data(), long_run.size()), nullptr);
    all.insert(all.end(), long_run.begin(), long_run.end());
    EXPECT_EQ(valid_wav(dir.read("sound.wav"), 44100), all);
    wav_close(f);
    EXPECT_EQ(valid_wav(dir.read("sound.wav"), 44100), all);
    // Closed: nothing more is written.
    EXPECT_EQ(wav_append(f, a, 6), nullptr);
    EXPECT_EQ(valid_wav(dir.read("sound.wav"), 44100), all);
}

TEST(WavFile, AtItsLargestSizeItStopsGrowingAndStaysValid)
{
    TempDir dir;
    const std::string path = dir.path() + "/full.wav";
    WavFile f;
    ASSERT_EQ(wav_create(f, path.c_str(), 22050), nullptr);
    f.largest = 20;  // ten samples
    const int16_t a[] = {5, 6, 7, 8, 9, 10};
    ASSERT_EQ(wav_append(f, a, 6), nullptr);
    EXPECT_NE(wav_append(f, a, 6), nullptr);
    EXPECT_EQ(valid_wav(dir.read("full.wav"), 22050), std::vector<int16_t>(a, a + 6));
    ASSERT_EQ(wav_append(f, a, 4), nullptr);
    EXPECT_EQ(valid_wav(dir.read("full.wav"), 22050), (std::vector<int16_t>{5, 6, 7, 8, 9, 10, 5, 6, 7, 8}));
    wav_close(f);
    // The real limit leaves the 32-bit RIFF size room for the header.
    EXPECT_LE(kWavLargestData + 36, 0xFFFFFFFFull);
    EXPECT_EQ(kWavLargestData % 2, 0u);
}

TEST(WavFile, OnlyARegularFileIsWrittenAndNothingIsWaitedFor)
{
    TempDir dir;
    ASSERT_EQ(mkdir((dir.path() + "/folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir.path() + "/pipe").c_str(), 0644), 0);  // no reader: opening it would block
    struct Case {
        std::string path;
        const char *why;
    };
    const Case cases[] = {
        {dir.path() + "/folder", "not a regular file"},
        {dir.path() + "/pipe", "not a regular file"},
        {"/dev/null", "not a regular file"},
        {dir.path() + "/no/such/folder/x.wav", "No such file or directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        WavFile f;
        const char *why = wav_create(f, c.path.c_str(), 44100);
        ASSERT_NE(why, nullptr);
        EXPECT_STREQ(why, c.why);
        EXPECT_EQ(f.fd, -1);
    }
    struct stat st;
    EXPECT_TRUE(stat((dir.path() + "/pipe").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// A file another recording holds is refused and left as it is, and said to be in use before
// anything is written; once that recording is closed, the file is free again.
TEST(WavFile, AFileAnotherRecordingHoldsIsRefusedUntouched)
{
    TempDir dir;
    const std::string path = dir.path() + "/sound.wav";
    EXPECT_EQ(wav_in_use(path.c_str()), nullptr) << "no file yet";
    EXPECT_FALSE(dir.exists("sound.wav"));
    WavFile first;
    ASSERT_EQ(wav_create(first, path.c_str(), 44100), nullptr);
    const int16_t a[] = {1, 2, 3, 4};
    ASSERT_EQ(wav_append(first, a, 4), nullptr);

    EXPECT_STREQ(wav_in_use(path.c_str()), "another Kavrel is recording to it");
    WavFile second;  // locks belong to each opening of the file, in one process as in two
    EXPECT_STREQ(wav_create(second, path.c_str(), 44100), "another Kavrel is recording to it");
    EXPECT_EQ(second.fd, -1);
    EXPECT_EQ(valid_wav(dir.read("sound.wav"), 44100), std::vector<int16_t>(a, a + 4));
    ASSERT_EQ(wav_append(first, a, 4), nullptr);  // the first recording goes on
    EXPECT_EQ(valid_wav(dir.read("sound.wav"), 44100), (std::vector<int16_t>{1, 2, 3, 4, 1, 2, 3, 4}));

    wav_close(first);
    EXPECT_EQ(wav_in_use(path.c_str()), nullptr);
    ASSERT_EQ(wav_create(second, path.c_str(), 44100), nullptr);
    EXPECT_TRUE(valid_wav(dir.read("sound.wav"), 44100).empty());
    wav_close(second);
}

}  // namespace
