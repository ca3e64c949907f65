/*
 * Pins down the nickname lists and the reader that loads such a list from a JSON file. A table of
 * expected sizes drives the checks on counts and encoding, and a small UTF-8 decoder lets lengths
 * and scripts be judged by code point instead of by byte. The remaining list tests cover object
 * identity, padding and the relation between testNicks and enNicks. The fixture at the end writes
 * small files into a folder of its own and checks both the names read and the text of the errors.
 */
#include "libraries/PlayerNameLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using Libraries::PlayerNameLibrary;

namespace {

// Decodes UTF-8; nullopt when the bytes are not well-formed UTF-8.
std::optional<std::vector<char32_t>> CodePoints(const std::string& text) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        // The lead byte tells how many bytes follow: F0 to F4 three, E0 to EF two, C2 to DF one,
        // below 80 none. Stray continuation bytes, C0, C1 and anything above F4 give -1. The tests
        // run from high to low, so F5 and up land in the E0 branch and are rejected there.
        if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3;
        else if (lead >= 0xE0)
            extra = lead <= 0xEF ? 2 : -1;
        else if (lead >= 0xC2)
            extra = 1;
        else if (lead >= 0x80)
            extra = -1;
        // The sign is tested first because -1 cast to size_t would be huge. The second part
        // catches a sequence cut off by the end of the text: a lone C3 gives 0 + 1 >= 1 and is
        // refused.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0))
            return std::nullopt;
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes. For C3 89 that leaves 3, and the loop then makes (3 << 6) | 9 = 0xC9.
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            // A continuation byte has the form 10xxxxxx; its low six bits are the payload.
            if ((cont & 0xC0) != 0x80)
                return std::nullopt;
            cp = (cp << 6) | (cont & 0x3F);
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Counts code points, so an accented letter stored in two bytes counts once. Malformed text gives
// 0, which fails the minimum and exact length checks below.
std::size_t Length(const std::string& text) {
    const auto cps = CodePoints(text);
    return cps ? cps->size() : 0;
}

// The expected size of one list. Entries above distinct means that the list repeats names, as
// enNicks does with 1527 entries and 1500 different names.
struct ListShape {
    const char* name;
    std::size_t entries;
    std::size_t distinct;
};

// The names are lookup keys for ListForTesting and must match its spelling exactly. A change to a
// list's data needs its row here changed too.
constexpr ListShape kShapes[] = {
    {"testNicks", 44, 44},    {"enNicks", 1527, 1500},     {"cnNicks", 562, 561},
    {"dutchNicks", 50, 50},   {"indonesianNicks", 50, 49}, {"italianNicks", 50, 50},
    {"frenchNicks", 50, 50},  {"filipinoNicks", 50, 50},   {"germanNicks", 50, 50},
    {"polishNicks", 50, 50},  {"portugeseNicks", 50, 50},  {"spanishNicks", 50, 50},
    {"turkishNicks", 50, 50}, {"vietnameseNicks", 50, 49}, {"russianNicks", 50, 50},
    {"malayNicks", 50, 50},   {"japaneseNicks", 50, 50},   {"koreanNicks", 50, 49},
    {"arabicNicks", 50, 50},  {"thaiNicks", 50, 49},       {"hindiNicks", 50, 48},
};

} // namespace

TEST(PlayerNameLibrary, EveryListHasItsSizeAndDistinctCount) {
    std::size_t total = 0;
    for (const ListShape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const auto& list = PlayerNameLibrary::ListForTesting(shape.name);
        EXPECT_EQ(list.size(), shape.entries);
        // The set drops repeats, so its size is the number of different names.
        EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), shape.distinct);
        total += list.size();
    }
    // 44 + 1527 + 562 plus eighteen lists of 50 makes 3033; adding or removing a row must change
    // this sum.
    EXPECT_EQ(total, 3033u);
}

TEST(PlayerNameLibrary, EveryEntryIsNonEmptyUtf8) {
    for (const ListShape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        for (const std::string& name : PlayerNameLibrary::ListForTesting(shape.name)) {
            EXPECT_FALSE(name.empty());
            EXPECT_TRUE(CodePoints(name).has_value()) << name;
        }
    }
}

TEST(PlayerNameLibrary, ListsAreTheSameObjectsOnEveryCall) {
    // Addresses are compared, not contents: a list rebuilt or copied on each call would fail, and
    // so would a lookup by name that led to a different object than the accessor.
    EXPECT_EQ(&PlayerNameLibrary::testNicks(), &PlayerNameLibrary::testNicks());
    EXPECT_EQ(&PlayerNameLibrary::enNicks(), &PlayerNameLibrary::enNicks());
    EXPECT_EQ(&PlayerNameLibrary::ListForTesting("testNicks"), &PlayerNameLibrary::testNicks());
    EXPECT_EQ(&PlayerNameLibrary::ListForTesting("enNicks"), &PlayerNameLibrary::enNicks());
    EXPECT_EQ(&PlayerNameLibrary::ListForTesting("hindiNicks"),
              &PlayerNameLibrary::ListForTesting("hindiNicks"));
    // An unknown name throws instead of yielding an empty list.
    EXPECT_THROW(PlayerNameLibrary::ListForTesting("klingonNicks"), std::out_of_range);
}

TEST(PlayerNameLibrary, TestNicksAreShortOneOrTwoWordNames) {
    for (const std::string& name : PlayerNameLibrary::testNicks()) {
        SCOPED_TRACE(name);
        EXPECT_GE(Length(name), 3u);
        EXPECT_LE(Length(name), 10u);
        EXPECT_NE(name.front(), ' ');
        EXPECT_NE(name.back(), ' ');
        // At most one space, and none at either end, means one or two words.
        EXPECT_LE(std::count(name.begin(), name.end(), ' '), 1);
    }
}

TEST(PlayerNameLibrary, EnNicksHoldEveryTestNick) {
    const auto& en = PlayerNameLibrary::enNicks();
    const std::set<std::string> all(en.begin(), en.end());
    for (const std::string& name : PlayerNameLibrary::testNicks())
        EXPECT_TRUE(all.count(name)) << name;
}

TEST(PlayerNameLibrary, ExactlyFiftyNineEnNicksArePaddedToThirteen) {
    int padded = 0;
    for (const std::string& name : PlayerNameLibrary::enNicks()) {
        // A trailing space is what marks a padded name; names without one are skipped, whatever
        // their length.
        if (name.back() != ' ')
            continue;
        ++padded;
        EXPECT_EQ(Length(name), 13u) << '"' << name << '"';
        EXPECT_NE(name.front(), ' ') << '"' << name << '"';
    }
    // Without the exact count, a data file whose trailing spaces had been trimmed would pass, as
    // the loop would find nothing to check.
    EXPECT_EQ(padded, 59);
}

TEST(PlayerNameLibrary, NamesAreWrittenInTheirLanguagesScript) {
    // Both ends of the code point range are inclusive. The lengths are counted in code points; 64
    // is a loose limit for lists where only the script matters.
    struct Script {
        const char* list;
        char32_t first, last;
        std::size_t minLength, maxLength;
    };
    const Script scripts[] = {
        {"cnNicks", 0x4E00, 0x9FFF, 1, 5},        // CJK ideographs
        {"russianNicks", 0x0400, 0x04FF, 1, 64},  // Cyrillic
        {"japaneseNicks", 0x3040, 0x9FFF, 1, 64}, // kana through CJK ideographs
        {"koreanNicks", 0xAC00, 0xD7AF, 1, 64},   // Hangul syllables
        {"arabicNicks", 0x0600, 0x06FF, 1, 64},   {"thaiNicks", 0x0E00, 0x0E7F, 1, 64},
        {"hindiNicks", 0x0900, 0x097F, 1, 64}, // Devanagari
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.list);
        for (const std::string& name : PlayerNameLibrary::ListForTesting(script.list)) {
            const auto cps = CodePoints(name);
            // Must stop the test on failure, since the lines below dereference the decoded value.
            ASSERT_TRUE(cps.has_value()) << name;
            EXPECT_GE(cps->size(), script.minLength) << name;
            EXPECT_LE(cps->size(), script.maxLength) << name;
            // Each code point must lie in the range, so even a space or a Latin letter fails the
            // name. The unary plus turns the character into a plain integer, which prints as a hex
            // number.
            for (char32_t cp : *cps)
                EXPECT_TRUE(cp >= script.first && cp <= script.last) << name << " U+" << std::hex << +cp;
        }
    }
}

class NicknameFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the path, so tests of this fixture running side by
        // side do not share a folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("towertint_nicks_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path Write(const std::string& content) {
        const auto file = dir_ / "someNicks.json";
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before the path is returned. Binary mode keeps them unaltered, which the invalid UTF-8
        // case needs, and a second call replaces the earlier content.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    std::filesystem::path dir_;
};

TEST_F(NicknameFileTest, ReadsStringsInOrderKeepingSpacesAndRepeats) {
    const auto names = PlayerNameLibrary::ReadListFile(Write(R"(["Ace", "Pad  ", "Ace", "\u00c9lodie"])"));
    EXPECT_EQ(names, (std::vector<std::string>{"Ace", "Pad  ", "Ace", "\xC3\x89lodie"}));
}

TEST_F(NicknameFileTest, BrokenFilesThrowNamingTheFileAndTheFault) {
    struct Case {
        const char* content; // nullptr: no file at all
        const char* fault;
    };
    // Entry numbers in the messages count from 0, so "entry 1" is the second name. Invalid UTF-8
    // inside a string is reported as bad JSON, and an empty array is an error too.
    const Case cases[] = {
        {nullptr, "cannot open"},
        {"", "not valid JSON"},
        {R"(["Ace", "Hex")", "not valid JSON"},
        {"[\"\xFF\xFE\"]", "not valid JSON"},
        {R"({"names": ["Ace"]})", "expected a JSON array"},
        {R"("Ace")", "expected a JSON array"},
        {"[]", "holds no names"},
        {R"(["Ace", 7])", "entry 1 is a number"},
        {R"(["Ace", null])", "entry 1 is a null"},
        {R"(["Ace", "Hex", ""])", "entry 2 is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(missing)");
        // The absent path lies in the same folder but is never written, so opening it must fail.
        const auto file = c.content ? Write(c.content) : dir_ / "absentNicks.json";
        try {
            PlayerNameLibrary::ReadListFile(file);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            // The message has to carry the full path as well as the fault, so that a broken list
            // can be found among many.
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.fault), std::string::npos) << message;
        }
        // For the missing-file case there is nothing to delete, and remove then just returns
        // false.
        std::filesystem::remove(file);
    }
}
