/*
 * Loads the nickname files and hands out references to one shared set of lists. ReadList holds all
 * the rules for a file; ReadListFile turns its faults into exceptions and CheckListFiles into a
 * report, so both accept the same files. The accessors go through Loaded, which reads every list
 * on first use, while CheckListFiles reads the files afresh and leaves that set alone.
 */
#include "libraries/PlayerNameLibrary.h"

#include "platform/core/Assets.h"
#include "platform/core/DataFile.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

namespace Libraries {

namespace {

// The lists CheckListFiles reads, in the order it reports faults. Keep it in step with Lists,
// Loaded and the table in ListForTesting: a list missing here would be loaded without having been
// checked first.
constexpr const char* kListNames[] = {
    "testNicks",    "enNicks",         "cnNicks",      "dutchNicks",  "indonesianNicks", "italianNicks",
    "frenchNicks",  "filipinoNicks",   "germanNicks",  "polishNicks", "portugeseNicks",  "spanishNicks",
    "turkishNicks", "vietnameseNicks", "russianNicks", "malayNicks",  "japaneseNicks",   "koreanNicks",
    "arabicNicks",  "thaiNicks",       "hindiNicks",
};

// Reads one list; on a fault says where in the file (a JSON pointer, "" for the whole) and what.
bool ReadList(const std::filesystem::path& file, std::vector<std::string>& names, std::string& pointer,
              std::string& what) {
    std::string text, problem;
    // Absent and refused files get different messages; only a refusal adds the reader's own
    // explanation.
    switch (Platform::DataFile::ReadText(file, Platform::DataFile::kMaxListBytes, text, problem)) {
    case Platform::DataFile::Outcome::Absent:
        what = "cannot open the file: it does not exist";
        return false;
    case Platform::DataFile::Outcome::Refused:
        what = "cannot open the file: " + problem;
        return false;
    case Platform::DataFile::Outcome::Read:
        break;
    }
    // Depth is tested on the raw text, before the parser sees it, so an overly nested file is
    // turned away without building a document from it.
    if (Platform::DataFile::TooDeepAt(text) != std::string::npos) {
        what = "not valid JSON (nested more than " + std::to_string(Platform::DataFile::kMaxJsonDepth) +
               " levels deep)";
        return false;
    }
    nlohmann::json doc;
    // The parser throws on bad syntax; catching it here keeps the bool contract, so CheckListFiles
    // can report the fault like any other.
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        what = std::string("not valid JSON (") + e.what() + ")";
        return false;
    }
    if (!doc.is_array()) {
        what = std::string("expected a JSON array of strings, found ") + doc.type_name();
        return false;
    }
    // An empty array counts as a fault, so a list that loads holds at least one name.
    if (doc.empty()) {
        what = "the list holds no names";
        return false;
    }
    names.clear();
    names.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const nlohmann::json& entry = doc[i];
        // Set before the entry is tested, so a fault leaves the pointer on the culprit: a number
        // in third place gives "/2".
        pointer = "/" + std::to_string(i);
        if (!entry.is_string()) {
            what = "entry " + std::to_string(i) + " is a " + entry.type_name() + ", not a string";
            return false;
        }
        if (entry.get_ref<const std::string&>().empty()) {
            what = "entry " + std::to_string(i) + " is empty";
            return false;
        }
        names.push_back(entry.get<std::string>());
    }
    // After the loop the pointer still names the last, good entry; success must not leave it
    // behind.
    pointer.clear();
    return true;
}

// Maps a list name to its file: "enNicks" is read from nicknames/enNicks.json in the assets.
std::vector<std::string> Read(std::string_view listName) {
    return PlayerNameLibrary::ReadListFile(
        Platform::Assets::Path("nicknames/" + std::string(listName) + ".json"));
}

} // namespace

// The JSON pointer is dropped here, since the text for a bad entry already gives its number.
std::vector<std::string> PlayerNameLibrary::ReadListFile(const std::filesystem::path& file) {
    std::vector<std::string> names;
    std::string pointer, what;
    if (!ReadList(file, names, pointer, what))
        throw std::runtime_error("nickname list " + file.string() + ": " + what);
    return names;
}

// Stops at the first faulty file, so one call reports one fault. The names vector is only scratch
// space, which ReadList clears before it fills it.
bool PlayerNameLibrary::CheckListFiles(std::string& file, std::string& pointer, std::string& what) {
    std::vector<std::string> names;
    for (const char* list : kListNames) {
        const std::string relative = "nicknames/" + std::string(list) + ".json";
        // Faults found before the entries are reached leave the pointer untouched, so it is
        // emptied first to mean the whole file.
        pointer.clear();
        if (!ReadList(Platform::Assets::Path(relative), names, pointer, what)) {
            file = "assets/" + relative;
            return false;
        }
    }
    return true;
}

// The function-local static is initialised once, even if several threads arrive together. The
// reads must stand in the member order of Lists: all members have the same type, so a swapped pair
// would compile and quietly give one language's names to another.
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

// The reference stays good until the program's statics are destroyed. The first call pays for
// reading every list, and throws if any one of them is faulty.
const std::vector<std::string>& PlayerNameLibrary::testNicks() {
    return Loaded().testNicks;
}
const std::vector<std::string>& PlayerNameLibrary::enNicks() {
    return Loaded().enNicks;
}

// Finds the member by name first and loads only on a match, so an unknown name throws
// std::out_of_range without any file being read.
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
