#include "web/rendering_policy.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "web/render_nodes.hpp"

namespace qorvi::web {
namespace {

namespace fs = std::filesystem;

// A machine's device folder and its sysfs counterpart, made of plain files. A node this user may
// not open is one without the owner's write permission: the tests may run as a user the kernel
// lets open anything, so access is read from the bits rather than asked of the kernel.
class FakeMachine {
public:
    FakeMachine()
        : root_(fs::temp_directory_path() /
                ("qorvi-render-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(devices());
        fs::create_directories(classes());
    }
    ~FakeMachine() {
        std::error_code ignored;
        // Some systems refuse to remove a file the owner may not write.
        for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        }
        fs::remove_all(root_, ignored);
    }
    FakeMachine(const FakeMachine&) = delete;
    FakeMachine& operator=(const FakeMachine&) = delete;
    FakeMachine(FakeMachine&&) = delete;
    FakeMachine& operator=(FakeMachine&&) = delete;

    // A device node; with a kernel driver, also its sysfs entry naming that driver.
    void add(const std::string& name, const std::string& driver, bool usable = true) const {
        std::ofstream(devices() / name).put('\0');
        if (!usable) {
            fs::permissions(devices() / name, fs::perms::owner_write, fs::perm_options::remove);
        }
        if (!driver.empty()) {
            fs::create_directories(classes() / name / "device");
            std::ofstream(classes() / name / "device" / "uevent")
                << "MAJOR=226\nDRIVER=" << driver << "\nPCI_ID=8086:9A49\n";
        }
    }

    [[nodiscard]] fs::path devices() const { return root_ / "dev" / "dri"; }
    [[nodiscard]] fs::path classes() const { return root_ / "sys" / "class" / "drm"; }

    [[nodiscard]] std::vector<RenderNode> nodes() const {
        return find_render_nodes(devices(), classes(), [](const fs::path& node) {
            const auto bits = fs::status(node).permissions();
            return (bits & fs::perms::owner_write) != fs::perms::none;
        });
    }

private:
    fs::path root_;
};

TEST(RenderNodes, ReadsNodesAccessAndKernelDrivers) {
    FakeMachine machine;
    machine.add("card0", "i915");  // a display node: never rendered with
    machine.add("renderD129", "vgem");
    machine.add("renderD128", "i915");
    machine.add("renderD130", "amdgpu", false);
    machine.add("renderD131", "");  // no sysfs entry
    EXPECT_EQ(machine.nodes(), (std::vector<RenderNode>{{"renderD128", true, "i915"},
                                                        {"renderD129", true, "vgem"},
                                                        {"renderD130", false, "amdgpu"},
                                                        {"renderD131", true, ""}}));
}

TEST(RenderNodes, NoDeviceFolderMeansNoNodes) {
    const auto nodes = find_render_nodes(fs::temp_directory_path() / "qorvi-no-such-folder" / "dri",
                                         fs::temp_directory_path() / "qorvi-no-such-folder" / "drm",
                                         [](const fs::path&) { return true; });
    EXPECT_TRUE(nodes.empty());
}

// The whole decision, from a device folder as a machine shows it and the environment.
TEST(RenderingPolicy, ChoosesFromTheMachineAndTheEnvironment) {
    using enum Rendering;
    struct Node {
        std::string name, driver;
        bool usable = true;
    };
    const struct {
        const char* what;
        std::vector<Node> nodes;
        std::optional<std::string> forced, always_software, loader_override;
        RenderingChoice expected;
    } cases[] = {
        {"no render node", {}, {}, {}, {}, {Software, "no usable render node"}},
        {"only a display node",
         {{"card0", "i915"}},
         {},
         {},
         {},
         {Software, "no usable render node"}},
        {"a render node this user may not open",
         {{"renderD128", "i915", false}},
         {},
         {},
         {},
         {Software, "no usable render node"}},
        {"a render node with no GPU behind it",
         {{"renderD128", "vgem"}},
         {},
         {},
         {},
         {Software, "render nodes without a GPU: software GL driver"}},
        {"a GPU's render node",
         {{"renderD128", "i915"}},
         {},
         {},
         {},
         {EngineDefault, "render node renderD128 (i915)"}},
        {"a GPU beside a GPU-less node, the GPU's one found",
         {{"renderD128", "vgem"}, {"renderD129", "amdgpu"}},
         {},
         {},
         {},
         {EngineDefault, "render node renderD129 (amdgpu)"}},
        {"an inaccessible GPU beside a usable one",
         {{"renderD128", "nvidia-drm", false}, {"renderD129", "i915"}},
         {},
         {},
         {},
         {EngineDefault, "render node renderD129 (i915)"}},
        {"a render node whose driver the machine does not name",
         {{"renderD128", ""}},
         {},
         {},
         {},
         {EngineDefault, "render node renderD128"}},
        {"the GL library told to run in software",
         {{"renderD128", "i915"}},
         {},
         "1",
         {},
         {Software, "LIBGL_ALWAYS_SOFTWARE asks for a software GL driver"}},
        {"the GL library told not to",
         {{"renderD128", "i915"}},
         {},
         "0",
         {},
         {EngineDefault, "render node renderD128 (i915)"}},
        {"a software GL driver named",
         {{"renderD128", "i915"}},
         {},
         {},
         "llvmpipe",
         {Software, "software GL driver llvmpipe"}},
        {"another software GL driver",
         {{"renderD128", "amdgpu"}},
         {},
         {},
         "swrast",
         {Software, "software GL driver swrast"}},
        {"a hardware GL driver named",
         {{"renderD128", "i915"}},
         {},
         {},
         "iris",
         {EngineDefault, "render node renderD128 (i915)"}},
        {"a hardware GL driver named, but no node",
         {},
         {},
         {},
         "iris",
         {Software, "no usable render node"}},
        {"forced to software on a GPU",
         {{"renderD128", "i915"}},
         "software",
         {},
         {},
         {Software, "QORVI_RENDERING=software"}},
        {"forced to hardware without a node",
         {},
         "hardware",
         {},
         {},
         {EngineDefault, "QORVI_RENDERING=hardware"}},
        {"forced to hardware over a software GL driver",
         {},
         "hardware",
         "1",
         "llvmpipe",
         {EngineDefault, "QORVI_RENDERING=hardware"}},
        {"a value the program does not know leaves it to the machine",
         {{"renderD128", "i915"}},
         "gpu",
         {},
         {},
         {EngineDefault, "render node renderD128 (i915)"}},
        {"an empty value likewise", {}, "", {}, {}, {Software, "no usable render node"}},
    };
    for (const auto& c : cases) {
        FakeMachine machine;
        for (const auto& node : c.nodes) {
            machine.add(node.name, node.driver, node.usable);
        }
        const RenderingFacts facts{c.forced, c.always_software, c.loader_override, machine.nodes()};
        EXPECT_EQ(choose_rendering(facts), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace qorvi::web
