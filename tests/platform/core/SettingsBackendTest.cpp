// A settings store kept in a backend instead of a file (the browser's storage): the same text,
// acknowledged writes only once the backend has them, and a damaged text set aside.
#include "platform/core/SettingsStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using Platform::SettingsBackend;
using Platform::SettingsStore;

// What a storage holds between runs; survives the stores made on it.
struct Storage {
    // No value means nothing was saved yet. An empty string is something else, a saved text that
    // cannot be used, and the "empty" case below depends on the difference.
    std::optional<std::string> saved;
    std::optional<std::string> aside;
    // A test can change the two refusal flags while a store is open, since the backend looks at
    // them on every call.
    bool refuseWrites = false;
    bool refuseSetAside = false;
    // Only accepted writes are counted.
    int writes = 0;
};

class FakeBackend : public SettingsBackend {
public:
    // The backend refers to the storage without owning it, so the Storage must outlive every store
    // opened on it.
    explicit FakeBackend(Storage& s) : s_(s) {}
    bool Read(std::string& text) override {
        if (!s_.saved)
            return false;
        text = *s_.saved;
        return true;
    }
    bool Write(const std::string& text, std::string& problem) override {
        if (s_.refuseWrites) {
            problem = "quota exceeded";
            return false;
        }
        ++s_.writes;
        s_.saved = text;
        return true;
    }
    std::string SetAside() override {
        // An empty result tells the store that nothing was set aside; otherwise the text says
        // where the data went.
        if (s_.refuseSetAside)
            return {};
        // The exchange hands the text over and leaves nothing saved, so the next Read reports an
        // empty storage.
        s_.aside = std::exchange(s_.saved, std::nullopt);
        return "\"aside\"";
    }
    std::string Describe() const override { return "test storage"; }

private:
    Storage& s_;
};

// Opening a second store on the same Storage plays the part of the next program start, as only the
// Storage carries over.
std::unique_ptr<SettingsStore> Open(Storage& s) {
    return SettingsStore::InBackend(std::make_unique<FakeBackend>(s));
}

} // namespace

TEST(SettingsBackend, ValuesComeBackInTheNextStoreAndEveryAcknowledgedWriteIsInTheBackend) {
    Storage storage;
    {
        auto store = Open(storage);
        EXPECT_TRUE(store->Path().empty());
        EXPECT_EQ(store->GetInt("tutorialDone", 0), 0);
        EXPECT_FALSE(storage.saved) << "reading never writes";
        ASSERT_TRUE(store->SetInt("tutorialDone", 1));
        ASSERT_TRUE(storage.saved);
        ASSERT_TRUE(store->SetString("playerName", "Zoë"));
        EXPECT_TRUE(store->SetString("playerName", "Zoë"));
        // The two writes are the integer and the first name.
        EXPECT_EQ(storage.writes, 2) << "the same value again does not write";
        // Deleting a key that does not exist succeeds. This comes after the count, so the test
        // does not say whether it writes.
        ASSERT_TRUE(store->DeleteKey("gone"));
    }
    auto again = Open(storage);
    EXPECT_EQ(again->GetInt("tutorialDone", 0), 1);
    EXPECT_EQ(again->GetString("playerName", ""), "Zoë");
    EXPECT_NE(storage.saved->find("\"towertint-settings\""), std::string::npos) << "the file's own layout";
}

TEST(SettingsBackend, UnusableTextIsSetAsideAndTheStoreStartsFromDefaults) {
    struct Case {
        const char* what;
        std::string text;
    };
    Storage good;
    Open(good)->SetInt("tutorialDone", 1);
    std::string torn = *good.saved;
    // Half of a real save stands for a write that was cut off, which leaves JSON without its end.
    torn.resize(torn.size() / 2);
    for (const Case& c : {Case{"empty", ""}, Case{"torn", torn}, Case{"not JSON", "\x01garbage"},
                          Case{"not an object", "[1, 2]"}}) {
        Storage storage;
        storage.saved = c.text;
        // The warning is printed while the store opens, so the capture has to begin before that.
        testing::internal::CaptureStderr();
        auto store = Open(storage);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(store->GetInt("tutorialDone", 0), 0) << c.what;
        // Comparing with the optional also demands that a value is present: for the empty text, an
        // `aside` that was not set would fail.
        EXPECT_EQ(storage.aside, c.text) << c.what << ": the player's data is kept";
        EXPECT_FALSE(storage.saved) << c.what;
        EXPECT_NE(message.find("test storage"), std::string::npos) << c.what << ": " << message;
        EXPECT_TRUE(store->SetInt("tutorialDone", 1)) << c.what;
        EXPECT_EQ(Open(storage)->GetInt("tutorialDone", 0), 1) << c.what;
    }
}

TEST(SettingsBackend, TextEditedByHandIsReadWhateverItsChecksum) {
    Storage good;
    Open(good)->SetInt("tutorialDone", 1);
    std::string edited = *good.saved;
    // The 17 is the length of the searched text: 14 for the quoted key, then colon, space and
    // digit. Only the value changes, so a checksum kept in the text would no longer fit. If the
    // layout were different, the search would fail and replace would throw.
    edited.replace(edited.find("\"tutorialDone\": 1"), 17, "\"tutorialDone\": 7");
    Storage storage;
    storage.saved = edited;
    auto store = Open(storage);
    EXPECT_EQ(store->GetInt("tutorialDone", 0), 7);
    EXPECT_FALSE(storage.aside) << "valid settings are never set aside";

    Storage other;
    other.saved = "{\"format\":\"x\"}";
    EXPECT_EQ(Open(other)->GetInt("tutorialDone", 0), 0) << "an object without our sections holds no values";
    EXPECT_FALSE(other.aside) << "a JSON object is read as it stands";
}

TEST(SettingsBackend, RefusedWritesAreReportedAndTheValueIsKeptForTheSession) {
    Storage storage;
    storage.refuseWrites = true;
    auto store = Open(storage);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store->SetInt("tutorialDone", 1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("quota exceeded"), std::string::npos);
    EXPECT_EQ(store->GetInt("tutorialDone", 0), 1);
    EXPECT_FALSE(storage.saved);
    // Once the storage takes writes again, setting the same value saves it.
    storage.refuseWrites = false;
    // The store already holds 1 in memory, and setting an equal value normally writes nothing.
    // Here it must write, because the earlier save was refused.
    EXPECT_TRUE(store->SetInt("tutorialDone", 1));
    EXPECT_EQ(Open(storage)->GetInt("tutorialDone", 0), 1);
}

TEST(SettingsBackend, DamagedTextThatCannotBeSetAsideIsReplacedByTheNextWrite) {
    Storage storage;
    storage.saved = "{";
    storage.refuseSetAside = true;
    testing::internal::CaptureStderr();
    auto store = Open(storage);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be set aside"), std::string::npos);
    EXPECT_EQ(store->GetInt("hapticsEnabled", 1), 1);
    // The first change replaces the damaged text: the next start reads it.
    EXPECT_TRUE(store->SetInt("hapticsEnabled", 1));
    // The default here is 0, so the 1 can only come from the storage. It also shows that setting a
    // value equal to the earlier default was really written.
    EXPECT_EQ(Open(storage)->GetInt("hapticsEnabled", 0), 1);
}
