#include "libraries/PlayerNameLibrary.h"

#include "platform/core/Assets.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

namespace Libraries {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what) {
    throw std::runtime_error("nickname list " + file.string() + ": " + what);
}

std::vector<std::string> Read(std::string_view listName) {
    return PlayerNameLibrary::ReadListFile(
        Platform::Assets::Path("nicknames/" + std::string(listName) + ".json"));
}

} // namespace

std::vector<std::string> PlayerNameLibrary::ReadListFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        Fail(file, "cannot open the file");

    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        Fail(file, std::string("not valid JSON (") + e.what() + ")");
    }
    if (!doc.is_array())
        Fail(file, std::string("expected a JSON array of strings, found ") + doc.type_name());
    if (doc.empty())
        Fail(file, "the list holds no names");

    std::vector<std::string> names;
    names.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const nlohmann::json& entry = doc[i];
        if (!entry.is_string())
            Fail(file, "entry " + std::to_string(i) + " is a " + entry.type_name() + ", not a string");
        std::string name = entry.get<std::string>();
        if (name.empty())
            Fail(file, "entry " + std::to_string(i) + " is empty");
        names.push_back(std::move(name));
    }
    return names;
}

const PlayerNameLibrary::Lists& PlayerNameLibrary::Loaded() {
    // Aggregate initialisation runs in member order, so the files are read in that order too.
    // If one throws, nothing is kept and the next use tries again.
    static const Lists lists{
        Read("testNicks"),       Read("enNicks"),         Read("cnNicks"),        Read("dutchNicks"),
        Read("indonesianNicks"), Read("italianNicks"),    Read("frenchNicks"),    Read("filipinoNicks"),
        Read("germanNicks"),     Read("polishNicks"),     Read("portugeseNicks"), Read("spanishNicks"),
        Read("turkishNicks"),    Read("vietnameseNicks"), Read("russianNicks"),   Read("malayNicks"),
        Read("japaneseNicks"),   Read("koreanNicks"),     Read("arabicNicks"),    Read("thaiNicks"),
        Read("hindiNicks"),
    };
    return lists;
}

const std::vector<std::string>& PlayerNameLibrary::testNicks() {
    return Loaded().testNicks;
}
const std::vector<std::string>& PlayerNameLibrary::enNicks() {
    return Loaded().enNicks;
}

const std::vector<std::string>& PlayerNameLibrary::ListForTesting(std::string_view name) {
    using Member = std::vector<std::string> Lists::*;
    static constexpr std::pair<std::string_view, Member> kByName[] = {
        {"testNicks", &Lists::testNicks},
        {"enNicks", &Lists::enNicks},
        {"cnNicks", &Lists::cnNicks},
        {"dutchNicks", &Lists::dutchNicks},
        {"indonesianNicks", &Lists::indonesianNicks},
        {"italianNicks", &Lists::italianNicks},
        {"frenchNicks", &Lists::frenchNicks},
        {"filipinoNicks", &Lists::filipinoNicks},
        {"germanNicks", &Lists::germanNicks},
        {"polishNicks", &Lists::polishNicks},
        {"portugeseNicks", &Lists::portugeseNicks},
        {"spanishNicks", &Lists::spanishNicks},
        {"turkishNicks", &Lists::turkishNicks},
        {"vietnameseNicks", &Lists::vietnameseNicks},
        {"russianNicks", &Lists::russianNicks},
        {"malayNicks", &Lists::malayNicks},
        {"japaneseNicks", &Lists::japaneseNicks},
        {"koreanNicks", &Lists::koreanNicks},
        {"arabicNicks", &Lists::arabicNicks},
        {"thaiNicks", &Lists::thaiNicks},
        {"hindiNicks", &Lists::hindiNicks},
    };
    for (const auto& [listName, member] : kByName) {
        if (listName == name)
            return Loaded().*member;
    }
    throw std::out_of_range("no nickname list called " + std::string(name));
}

} // namespace Libraries
