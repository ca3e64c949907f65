// Baked navigation meshes: a scene's mesh written beside it is taken from there and answers every
// query exactly as the mesh built from the scene; a stale or damaged file is never trusted.
#include "platform/core/Assets.h"
#include "platform/navigation/NavTestScene.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace NavTest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Ground with a wall across it and a marked area, at `wallX`.
json BakeScene(float wallX) {
    // The box is 1 tall with its centre at y -0.5, so its top, the surface walked on, lies at y 0
    // and spans x and z from -12 to 12.
    const json ground = {{"type", "Platform::NavMeshSource"},
                         {"shape", "box"},
                         {"size", {24, 1, 24}},
                         {"center", {0, -0.5, 0}}};
    // Placed at y 1 and 2 tall, the wall stands on the ground and covers z from -7 to 7. The
    // ground reaches 12, so there is a way round both ends for the paths that Load plans.
    const json wall = {
        {"type", "Platform::NavMeshSource"}, {"shape", "box"}, {"size", {1, 2, 14}}, {"role", "obstacle"}};
    // The circle of radius 2 around (-6, 6) contains points of the sampling grid in Load, such as
    // (-6.5, 5.7), so the recorded area numbers depend on this volume too.
    const json mark = {{"type", "Platform::NavMeshAreaVolume"},
                       {"shape", "cylinder"},
                       {"radius", 2},
                       {"height", 2},
                       {"area", "Outside"}};
    return {{"scene", "NavBake"},
            {"settings",
             {{"navigation",
               {{"agentRadius", 0.4},
                {"agentHeight", 2},
                {"agentClimb", 0.4},
                {"cellSize", 0.2},
                {"cellHeight", 0.1},
                {"areas", {"Outside"}}}}}},
            {"objects",
             {{{"id", "ground"}, {"name", "Ground"}, {"components", {ground}}},
              {{"id", "wall"}, {"name", "Wall"}, {"position", {wallX, 1, 0}}, {"components", {wall}}},
              {{"id", "mark"}, {"name", "Mark"}, {"position", {-6, 0, 6}}, {"components", {mark}}}}}};
}

// A file that can't be opened gives an empty vector rather than an error.
std::vector<char> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void Write(const fs::path& p, const std::vector<char>& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class NavBake : public ::testing::Test {
protected:
    // The folder name holds the process id and the test's name, so tests running side by side do
    // not share files. The folders must exist before WriteScene, because an ofstream creates a
    // file but not its directory.
    void SetUp() override {
        previousRoot_ = Platform::Assets::Root();
        root_ = fs::temp_directory_path() / ("towertint-navbake-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "scenes");
        Platform::Assets::SetRoot(root_);
        WriteScene(0.0f);
    }
    void TearDown() override {
        Platform::Assets::SetRoot(previousRoot_);
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that can't be removed
        // doesn't fail a test that is already over.
        fs::remove_all(root_, ec);
    }
    void WriteScene(float wallX) {
        // The stream is a temporary, flushed and closed at the end of the statement, so the next
        // Load reads the complete file. An earlier scene file is replaced.
        std::ofstream(root_ / "scenes" / "NavBake.json") << BakeScene(wallX).dump(1);
    }
    fs::path Baked() const { return Platform::NavigationWorld::BakedPath("NavBake"); }

    // Loads the scene as the game does and reads back what its mesh answers: nearest points on
    // a grid and paths across the wall, every number exactly.
    struct Loaded {
        bool mesh = false, fromFile = false;
        std::vector<float> answers;
        std::string messages;
    };
    // Each call makes its own NavScene, so the only thing passed from one load to the next is what
    // lies on disk. Stderr is captured around the load alone, which keeps messages free of
    // anything the queries print.
    Loaded Load(bool save = false) {
        NavScene scene;
        ::testing::internal::CaptureStderr();
        const bool ok = scene.engine.LoadSceneNow("NavBake");
        Loaded out;
        out.messages = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ok) << scene.engine.lastLoadError();
        out.mesh = scene.world.HasMesh();
        out.fromFile = scene.world.meshFromBakedFile();
        // The grid runs 1 past the ground's edge on purpose: from (-13, -13) the mesh corner near
        // (-11.6, -11.6) is about 2 away, beyond the reach of 1.5. Misses are recorded with all
        // their fields, so they have to agree as well.
        for (float x = -13; x <= 13; x += 1.3f)
            for (float z = -13; z <= 13; z += 1.7f) {
                Platform::NavMeshHit hit;
                const bool found = Platform::NavMesh::SamplePosition({x, 0.3f, z}, 1.5f, -1, hit);
                out.answers.insert(out.answers.end(), {found ? 1.0f : 0.0f, hit.position.x, hit.position.y,
                                                       hit.position.z, static_cast<float>(hit.area)});
            }
        for (float z = -10; z <= 10; z += 2.5f) {
            Platform::NavMeshPath path;
            // Going from z to -z takes each straight line through the origin, which is inside the
            // wall when wallX is 0, so these paths have to bend round an end. Corner counts may
            // differ between paths, and a changed count shows up as a vector of another length.
            const auto status = Platform::NavMesh::CalculatePath({-8, 0, z}, {8, 0, -z}, -1, path);
            out.answers.push_back(static_cast<float>(status));
            for (const Vec3& c : path)
                out.answers.insert(out.answers.end(), {c.x, c.y, c.z});
        }
        if (save) {
            EXPECT_TRUE(scene.world.SaveBaked(Baked()));
        }
        return out;
    }

private:
    fs::path previousRoot_, root_;
};

TEST_F(NavBake, BakedMeshAnswersExactlyAsTheBuiltOne) {
    // The folder is new, so this load finds no baked file, builds the mesh and then writes it for
    // the second load to find.
    const Loaded built = Load(/*save=*/true);
    ASSERT_TRUE(built.mesh);
    EXPECT_FALSE(built.fromFile);
    EXPECT_EQ(built.messages, "");
    ASSERT_TRUE(fs::is_regular_file(Baked()));

    const Loaded baked = Load();
    EXPECT_TRUE(baked.fromFile);
    EXPECT_EQ(baked.messages, "");
    EXPECT_EQ(baked.answers, built.answers);
}

TEST_F(NavBake, StaleOrDamagedFilesAreBuiltAgainWithAMessage) {
    // The header: 8 bytes of magic, the format, Detour's version, then the hashes and the size.
    constexpr std::size_t kFormatAt = 8, kHeaderSize = 48;
    // Each case starts from a good file, changes its bytes with spoil and then loads the scene
    // with the wall at wallX. Only the first case keeps the bytes and moves the wall instead.
    const struct {
        const char* name;
        std::function<void(std::vector<char>&)> spoil;
        float wallX; // the scene as loaded afterwards
        std::string message;
    } cases[] = {
        {"scene changed since", [](std::vector<char>&) {}, 3.0f, "was made from other scene data"},
        {"older format", [&](std::vector<char>& b) { b[kFormatAt] ^= 0x7f; }, 0.0f,
         "was made from other scene data"},
        {"cut short", [](std::vector<char>& b) { b.resize(b.size() - 9); }, 0.0f,
         "is damaged (its size does not match its header)"},
        {"one byte of the mesh changed", [&](std::vector<char>& b) { b[kHeaderSize + 40] ^= 0x10; }, 0.0f,
         "is damaged (its data does not match its checksum)"},
        {"not a mesh file",
         [](std::vector<char>& b) {
             // Three bytes are fewer than the 48 of the header, so this file lacks a whole header
             // as well as the right beginning.
             b.assign({'{', '}', '\n'});
         },
         0.0f, "is damaged (not a navigation mesh file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The wall goes back to 0 because the case before may have left it elsewhere. No baked
        // file is there at this point, so the load below builds the mesh and saves a good one.
        WriteScene(0.0f);
        Load(/*save=*/true);
        std::vector<char> bytes = Bytes(Baked());
        c.spoil(bytes);
        Write(Baked(), bytes);
        // Where wallX is 0 this writes the same scene again, so the changed bytes alone are the
        // cause of the refusal.
        WriteScene(c.wallX);

        const Loaded loaded = Load();
        EXPECT_TRUE(loaded.mesh);
        EXPECT_FALSE(loaded.fromFile);
        EXPECT_NE(loaded.messages.find("navigation: scene \"NavBake\": the baked navigation mesh"),
                  std::string::npos)
            << loaded.messages;
        EXPECT_NE(loaded.messages.find(c.message), std::string::npos) << loaded.messages;
        EXPECT_NE(loaded.messages.find("building it instead"), std::string::npos) << loaded.messages;
        // The file is left as it was found, and the mesh is the one the scene builds.
        EXPECT_EQ(Bytes(Baked()), bytes);
        // Without the file the next load has to build, which gives the answers to compare with. It
        // also clears the way for the next case. A file that is simply absent calls for no
        // message.
        fs::remove(Baked());
        const Loaded fresh = Load();
        EXPECT_EQ(fresh.messages, "");
        EXPECT_EQ(loaded.answers, fresh.answers);
    }
}

} // namespace
} // namespace NavTest
