/*
 * Checks that a plug-in library stays mapped exactly as long as something holds a load on it. The
 * fixture plug-ins report through the host's message box, so each test compares the recorded
 * events with the load count and with whether the module is still mapped. A held interface takes a
 * load of its own, which carries the library past the plug-in's last outside release. The final
 * test covers the buffer and string types alone, without loading a library.
 */
#include "playback/plugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/test_plugin_events.h"
#include "playback/plugin_interface_ref.h"
#include "support/loaded_modules.h"

namespace {

// The result is a temporary at each call here, so its c_str() pointer lasts only until the end of
// the statement that constructs the plug-in.
std::string Fixture(const char* name) { return std::string(VR_TEST_FIXTURE_DIR) + "/" + name; }

// Counts what the test plug-in reports.
class RecordingHost : public PLGHost {
 public:
  HWND GetWindow() override { return nullptr; }
  // The flags argument carries the event number; the text is ignored.
  int MessageBox(unsigned flags, const char*) override {
    events.push_back(flags);
    return 1;
  }
  int Count(unsigned event) const {
    int n = 0;
    for (unsigned e : events) n += e == event;
    return n;
  }
  // Kept in order of arrival and never cleared, so expected counts accumulate through a test.
  std::vector<unsigned> events;
};

}  // namespace

TEST(Plugin, LoadsOnDemandAndReleasesTheRootOnceAtTheLastUnload) {
  RecordingHost host;
  auto* plugin = new ClPlugin(Fixture("TestPlugin.PLG").c_str(), &host);
  EXPECT_EQ(plugin->GetKind(), static_cast<uint32_t>(PLG_KIND_EXPORTER));
  EXPECT_EQ(plugin->GetFileInfo().version, PLG_CONTRACT_VERSION);
  EXPECT_EQ(plugin->GetLoadCount(), 1);  // the load the constructor made
  EXPECT_EQ(host.Count(PLUGIN_EVENT_INIT), 1);
  plugin->Unload();
  EXPECT_FALSE(vrtest::IsMapped("TestPlugin.PLG"));
  EXPECT_EQ(host.Count(PLUGIN_EVENT_RELEASED), 1);

  // Load answers 1 for success, not the new count: the second call also gives 1 while the count
  // reaches 2.
  EXPECT_EQ(plugin->Load(), 1);
  EXPECT_EQ(plugin->Load(), 1);
  EXPECT_EQ(plugin->GetLoadCount(), 2);
  EXPECT_EQ(host.Count(PLUGIN_EVENT_INIT), 2);  // PLGInit runs at every load of the library
  ASSERT_NE(plugin->GetModule(), nullptr);
  // The count drops from 2 to 1, so the library stays mapped and no further release is reported.
  plugin->Unload();
  EXPECT_TRUE(vrtest::IsMapped("TestPlugin.PLG"));
  EXPECT_EQ(host.Count(PLUGIN_EVENT_RELEASED), 1);
  plugin->Unload();
  EXPECT_EQ(host.Count(PLUGIN_EVENT_RELEASED), 2);
  EXPECT_FALSE(vrtest::IsMapped("TestPlugin.PLG"));
  EXPECT_EQ(plugin->GetModule(), nullptr);

  plugin->Unload();  // not loaded: nothing happens
  EXPECT_EQ(plugin->GetLoadCount(), 0);
  EXPECT_EQ(plugin->Release(), 1);
  EXPECT_EQ(host.Count(PLUGIN_EVENT_RELEASED), 2);
}

TEST(Plugin, DestroyingALoadedPluginReleasesItsModule) {
  RecordingHost host;
  {
    // The inner scope runs the destructor before the checks. Two loads are outstanding and no
    // Unload is called, yet the root is released once.
    ClPlugin plugin(Fixture("TestPlugin.PLG").c_str(), &host);
    plugin.Load();
    EXPECT_EQ(plugin.GetLoadCount(), 2);
  }
  EXPECT_EQ(host.Count(PLUGIN_EVENT_RELEASED), 1);
  EXPECT_FALSE(vrtest::IsMapped("TestPlugin.PLG"));
}

TEST(Plugin, FilesThatCannotServeFailQuietly) {
  const struct {
    const char* file;
    uint32_t kind;  // a file the host accepts keeps its kind even when its loads fail
  } cases[] = {{"BadVersion.PLG", 0},
               {"OldVersion.PLG", 0},
               {"KindZero.PLG", 0},
               {"ForeignId.PLG", 0},
               {"NoInit.PLG", PLG_KIND_EXPORTER},
               {"RefusesHost.PLG", PLG_KIND_EXPORTER},
               {"Missing.PLG", 0},
               {"SampleLib.DLL", 0}};
  for (const auto& c : cases) {
    // A fresh host for each file keeps one case's events out of the next; declared before the
    // plug-in, it also outlives it.
    RecordingHost host;
    ClPlugin plugin(Fixture(c.file).c_str(), &host);
    EXPECT_EQ(plugin.GetKind(), c.kind) << c.file;
    EXPECT_EQ(plugin.Load(), 0) << c.file;
    EXPECT_FALSE(plugin.IsLoaded()) << c.file;
    EXPECT_EQ(plugin.GetLoadCount(), 0) << c.file;
    EXPECT_FALSE(vrtest::IsMapped(c.file)) << c.file;
    EXPECT_TRUE(host.events.empty()) << c.file;
  }
}

TEST(PluginInterfaceRef, KeepsTheLibraryLoadedAndTheInterfaceAliveWhileHeld) {
  RecordingHost host;
  auto* plugin = new ClPlugin(Fixture("TestPlugin.PLG").c_str(), &host);
  PLGFormat* format = plugin->GetModule()->CreateFormat(0);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(plugin->GetModule()->CreateFormat(1), nullptr);
  EXPECT_EQ(format->GetInterface(PLG_INTERFACE_BITMAP), nullptr);
  PLGInterface* exporter = format->GetInterface(PLG_INTERFACE_EXPORTER);
  ASSERT_NE(exporter, nullptr);

  ClPluginInterfaceRef held;
  // The holder takes its own hold on both objects, so the test must still give back its own
  // references below.
  held.Attach(plugin, exporter);
  exporter->Release();
  format->Release();
  plugin->Unload();  // the constructor's load; the holder keeps its own
  plugin->Release();
  EXPECT_TRUE(vrtest::IsMapped("TestPlugin.PLG"));
  EXPECT_EQ(host.Count(PLUGIN_EVENT_EXPORTER_GONE), 0);
  // This call runs code inside the library, so it would fail if the module had been unmapped.
  EXPECT_STREQ(held.GetAs<PLGExporter>()->GetName(), "TestExporter");

  // Move-only: the holds travel with the value and are given back once.
  ClPluginInterfaceRef moved = std::move(held);
  EXPECT_TRUE(held.IsEmpty());  // NOLINT(bugprone-use-after-move): moved from on purpose
  EXPECT_EQ(held.GetPlugin(), nullptr);
  EXPECT_EQ(moved.GetPlugin(), plugin);
  held.Release();  // nothing held: nothing given back
  EXPECT_EQ(host.Count(PLUGIN_EVENT_EXPORTER_GONE), 0);
  // The interface has to go before the load, because its release executes library code.
  moved.Release();
  EXPECT_TRUE(moved.IsEmpty());
  EXPECT_EQ(host.Count(PLUGIN_EVENT_EXPORTER_GONE), 1);
  EXPECT_EQ(host.Count(PLUGIN_EVENT_RELEASED), 1);
  EXPECT_FALSE(vrtest::IsMapped("TestPlugin.PLG"));
}

TEST(PluginContract, BuffersAndStringsAreFilledByTheCallee) {
  PLGString name;
  EXPECT_STREQ(name.GetText(), "");
  EXPECT_TRUE(name.Assign("My Show"));
  EXPECT_STREQ(name.GetText(), "My Show");
  // Seven characters and the terminator.
  EXPECT_EQ(name.GetSize(), 8u);
  PLGBuffer data;
  const unsigned char bytes[] = {1, 2, 3};
  EXPECT_TRUE(data.Allocate(sizeof bytes, bytes));
  EXPECT_EQ(static_cast<unsigned char*>(data.GetData())[2], 3);
  data.Free();
  EXPECT_EQ(data.GetData(), nullptr);
  EXPECT_EQ(data.GetSize(), 0u);

  // A callee may hand back the caller's own text: it is copied before the
  // old block goes.
  EXPECT_TRUE(name.Assign(name.GetText() + 3));
  EXPECT_STREQ(name.GetText(), "Show");
  // The same overlap through Allocate: source and destination start as one block of 5 bytes,
  // "Show" and its terminator.
  EXPECT_TRUE(name.Allocate(name.GetSize(), name.GetData()));
  EXPECT_STREQ(name.GetText(), "Show");
}
