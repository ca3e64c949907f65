#pragma once
// The nickname lists opponents draw their names from. Each list is read once from
// assets/nicknames/<list>.json, all of them together on first use, and never changes afterwards.
// A repeated entry stays in its list, so that name comes up more often.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Libraries {

class PlayerNameLibrary {
public:
    PlayerNameLibrary() = delete;

    // The names opponents are given.
    static const std::vector<std::string>& testNicks();
    // The full English-language list (holds every name of testNicks).
    static const std::vector<std::string>& enNicks();

    // Reads one nickname file: a JSON array of non-empty strings, a regular file of at most 4 MB.
    // A missing or broken file is a fault of the shipped data: throws std::runtime_error naming
    // the file and what is wrong (scenes check the files first, so a game never meets this).
    static std::vector<std::string> ReadListFile(const std::filesystem::path& file);

    // Reads every list file of the assets folder as it is now, keeping nothing: the check a scene
    // with opponents makes before it is created. On a fault, false with the file
    // ("assets/nicknames/<list>.json"), the JSON pointer of the entry ("" for the whole file) and
    // what is wrong.
    static bool CheckListFiles(std::string& file, std::string& pointer, std::string& what);

    // Tests only: any list by its name ("testNicks", "cnNicks", ...); std::out_of_range otherwise.
    static const std::vector<std::string>& ListForTesting(std::string_view name);

private:
    // Loaded in member order.
    struct Lists {
        std::vector<std::string> testNicks, enNicks, cnNicks, dutchNicks, indonesianNicks, italianNicks,
            frenchNicks, filipinoNicks, germanNicks, polishNicks, portugeseNicks, spanishNicks, turkishNicks,
            vietnameseNicks, russianNicks, malayNicks, japaneseNicks, koreanNicks, arabicNicks, thaiNicks,
            hindiNicks;
    };
    static const Lists& Loaded();
};

} // namespace Libraries
