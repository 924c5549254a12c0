#include "facilities/updater.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

#include "facilities/facilities.hpp"
#include "fakes/fake_league_client.hpp"
#include "fakes/run_awaitable.hpp"
#include "fakes/temp_folder.hpp"
#include "json/path_text.hpp"
#include "fakes/test_certificates.hpp"
#include "signing.hpp"

namespace lark::facilities {
namespace {

namespace fs = std::filesystem;
using fakes::FakeLeagueClient;
using fakes::FakeRoute;
using testing::TestKey;

constexpr const char* kManifestPath = "/v1/updates/linux/x86_64/0.1.0";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

FacilityResult run(boost::asio::awaitable<FacilityResult> task) {
  return fakes::run_awaitable(std::move(task));
}

// An update server on loopback (HTTPS with the test root), a key pair, and an "AppImage" to
// replace.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fakes::make_temp_folder("lark-updater-");
    target_ = folder_ / "Larkspiral.AppImage";
    std::ofstream(target_) << "old program";
    fs::permissions(target_, fs::perms(0750));
    mode_ = fs::status(target_).permissions();  // 0750 where the system has mode bits
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string base() const { return "https://127.0.0.1:" + std::to_string(server_.port()); }

  UpdaterConfig config() const {
    UpdaterConfig c;
    c.settings.endpoints = {base() + "/v1/updates/{{target}}/{{arch}}/{{current_version}}"};
    c.settings.pubkey = key_.pubkey_setting();
    c.settings.windowsInstallMode = "passive";
    c.currentVersion = "0.1.0";
    c.installTarget = target_;
    c.trustedPem = fakes::test_certificates().root_pem;
    c.deadline = std::chrono::seconds(10);
    return c;
  }

  // Serves a manifest for `version` whose package is `package`, signed with `signer`.
  void serve_update(const std::string& version, const std::string& package, const TestKey& signer) {
    nlohmann::json manifest = {{"version", version},
                               {"notes", "Fixes"},
                               {"pub_date", "2026-12-01T10:00:00Z"},
                               {"platforms",
                                {{"linux-x86_64",
                                  {{"url", base() + "/pkg/Larkspiral.AppImage"},
                                   {"signature", signer.signature_setting(package)}}}}}};
    server_.set_json_route(kManifestPath, manifest.dump());
    server_.set_route("GET", "/pkg/Larkspiral.AppImage",
                      FakeRoute{200, package, {}, "application/octet-stream"});
  }

  std::size_t requests_for(std::string_view path) const {
    std::size_t n = 0;
    for (const auto& r : server_.requests()) n += r.target == path;
    return n;
  }

  std::vector<std::string> folder_entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder_)) out.push_back(json::path_to_utf8(e.path().filename()));
    return out;
  }

  FakeLeagueClient server_;
  TestKey key_ = TestKey::make(0x5a);
  fs::path folder_, target_;
  fs::perms mode_{};
};

TEST_F(UpdaterTest, ChecksDownloadsVerifiesAndReplacesTheAppImage) {
  const std::string package(300 * 1024, 'N');  // several chunks
  serve_update("0.2.0", package, key_);
  auto updater = std::make_shared<Updater>(config());

  auto offer = run(updater->check());
  ASSERT_TRUE(offer.ok) << offer.error;
  ASSERT_TRUE(offer.value.is_object());
  EXPECT_EQ(offer.value["currentVersion"], "0.1.0");
  EXPECT_EQ(offer.value["version"], "0.2.0");
  EXPECT_EQ(offer.value["date"], "2026-12-01T10:00:00Z");
  EXPECT_EQ(offer.value["body"], "Fixes");
  EXPECT_EQ(offer.value["rawJson"]["notes"], "Fixes");
  ASSERT_TRUE(offer.value["rid"].is_number_unsigned());
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, kManifestPath);
  EXPECT_EQ(requests[0].header("Accept"), "application/json");

  // Through the page's command, with a progress channel.
  auto context = std::make_shared<FacilityContext>();
  context->updater = updater;
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, nlohmann::json>> records;
  context->send_to_callback = [&](std::uint64_t id, nlohmann::json record) {
    std::lock_guard lock(mutex);
    records.emplace_back(id, std::move(record));
  };
  std::promise<FacilityResult> done;
  handle_facility_command(context, "updater", "download_and_install",
                          {{"onEvent", "__CHANNEL__:42"}, {"rid", offer.value["rid"]}},
                          [&](FacilityResult r) { done.set_value(std::move(r)); });
  auto installed = done.get_future().get();
  ASSERT_TRUE(installed.ok) << installed.error;
  EXPECT_EQ(installed.value, nullptr);

  EXPECT_EQ(read_file(target_), package);
  EXPECT_EQ(fs::status(target_).permissions(), mode_);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"Larkspiral.AppImage"});
  EXPECT_EQ(server_.requests().back().header("Accept"), "application/octet-stream");

  std::lock_guard lock(mutex);
  ASSERT_GE(records.size(), 4u);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].first, 42u);
    EXPECT_EQ(records[i].second["index"], i);
    if (i + 1 < records.size() && records[i].second["message"]["event"] == "Progress") {
      bytes += records[i].second["message"]["data"]["chunkLength"].get<std::size_t>();
    }
  }
  EXPECT_EQ(records.front().second["message"]["event"], "Started");
  EXPECT_EQ(records.front().second["message"]["data"]["contentLength"], package.size());
  EXPECT_EQ(records[records.size() - 2].second["message"]["event"], "Finished");
  EXPECT_EQ(records.back().second, (nlohmann::json{{"index", records.size() - 1}, {"end", true}}));
  EXPECT_EQ(bytes, package.size());
}

TEST_F(UpdaterTest, AnswersThatAreNoUpdate) {
  struct Case {
    const char* name;
    std::function<void()> serve;
  };
  const Case cases[] = {
      {"same version", [&] { serve_update("0.1.0", "p", key_); }},
      {"older version", [&] { serve_update("0.0.9", "p", key_); }},
      {"pre-release of this version", [&] { serve_update("0.1.0-rc.1", "p", key_); }},
      {"204",
       [&] {
         server_.set_route("GET", kManifestPath, FakeRoute{204, ""});
       }},
  };
  for (const auto& c : cases) {
    server_.clear_routes();
    c.serve();
    Updater updater(config());
    auto result = run(updater.check());
    EXPECT_TRUE(result.ok) << c.name << ": " << result.error;
    EXPECT_EQ(result.value, nullptr) << c.name;
  }
}

TEST_F(UpdaterTest, FailedChecks) {
  struct Case {
    const char* name;
    std::function<void(UpdaterConfig&)> change;
    std::string error;  // empty: any
    bool requests = true;
  };
  const Case cases[] = {
      {"no endpoints", [](UpdaterConfig& c) { c.settings.endpoints.clear(); },
       "Updater does not have any endpoints set.", false},
      {"http endpoint refused before any request",
       [&](UpdaterConfig& c) {
         c.settings.endpoints = {"http://127.0.0.1:" + std::to_string(server_.port()) +
                                 kManifestPath};
       },
       "Could not fetch a valid release JSON from the remote", false},
      {"server error",
       [&](UpdaterConfig&) {
         server_.set_route("GET", kManifestPath, FakeRoute{500, "{}"});
       },
       "Could not fetch a valid release JSON from the remote"},
      {"certificate from another root",
       [](UpdaterConfig& c) { c.trustedPem = fakes::test_certificates().other_root_pem; },
       "Could not fetch a valid release JSON from the remote", false},
      {"manifest without a package",
       [&](UpdaterConfig&) { server_.set_json_route(kManifestPath, R"({"version":"0.2.0"})"); },
       ""},
      {"manifest too large",
       [&](UpdaterConfig& c) {
         c.maxManifestBytes = 64;
         serve_update("0.2.0", "p", key_);
       },
       "Could not fetch a valid release JSON from the remote"},
  };
  for (const auto& c : cases) {
    server_.clear_routes();
    auto before = server_.requests().size();
    auto cfg = config();
    c.change(cfg);
    Updater updater(cfg);
    auto result = run(updater.check());
    EXPECT_FALSE(result.ok) << c.name;
    if (!c.error.empty()) {
      EXPECT_EQ(result.error, c.error) << c.name;
    }
    if (!c.requests) {
      EXPECT_EQ(server_.requests().size(), before) << c.name;
    }
  }
}

TEST_F(UpdaterTest, NotRunningFromAnAppImageMeansNoUpdateAndNoRequest) {
  serve_update("0.2.0", "p", key_);
  auto cfg = config();
  cfg.installTarget.reset();
  Updater updater(cfg);
  auto result = run(updater.check());
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.value, nullptr);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UpdaterTest, APackageThatFailsItsCheckNeverReplacesTheProgram) {
  const auto stranger = TestKey::make(0x5a);  // same key id, other key
  struct Case {
    const char* name;
    std::function<void()> serve;
    std::function<void(UpdaterConfig&)> change = [](UpdaterConfig&) {};
  };
  const Case cases[] = {
      {"signed with another key", [&] { serve_update("0.2.0", "evil program", stranger); }},
      {"package altered after signing",
       [&] {
         serve_update("0.2.0", "new program", key_);
         server_.set_route("GET", "/pkg/Larkspiral.AppImage",
                           FakeRoute{200, "new programX", {}, "application/octet-stream"});
       }},
      {"package missing",
       [&] {
         serve_update("0.2.0", "new program", key_);
         server_.set_route("GET", "/pkg/Larkspiral.AppImage", FakeRoute{404, ""});
       }},
      {"package larger than allowed", [&] { serve_update("0.2.0", std::string(4096, 'x'), key_); },
       [](UpdaterConfig& c) { c.maxPackageBytes = 1024; }},
  };
  for (const auto& c : cases) {
    server_.clear_routes();
    c.serve();
    auto cfg = config();
    c.change(cfg);
    Updater updater(cfg);
    auto offer = run(updater.check());
    ASSERT_TRUE(offer.ok && offer.value.is_object()) << c.name << ": " << offer.error;
    auto rid = offer.value["rid"].get<std::uint64_t>();
    auto result = run(updater.download_and_install(rid, {}));
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(read_file(target_), "old program") << c.name;
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"Larkspiral.AppImage"}) << c.name;
  }
}

// The Windows install step: the verified bytes go to the system's installer instead of replacing
// the target; its refusal is the answer, and a bad signature never reaches it.
TEST_F(UpdaterTest, TheSystemsInstallStepGetsOnlyVerifiedBytes) {
  std::vector<std::string> started;
  FacilityResult answer = FacilityResult::success(nullptr);
  auto cfg = config();
  cfg.installPackage = [&](const std::vector<std::uint8_t>& bytes) {
    started.emplace_back(bytes.begin(), bytes.end());
    return answer;
  };
  serve_update("0.2.0", "setup program", key_);
  Updater updater(cfg);
  auto offer = run(updater.check());
  ASSERT_TRUE(offer.ok && offer.value.is_object()) << offer.error;
  const auto rid = offer.value["rid"].get<std::uint64_t>();
  EXPECT_TRUE(run(updater.download_and_install(rid, {})).ok);
  answer = FacilityResult::failure("the shell refused it");
  EXPECT_EQ(run(updater.download_and_install(rid, {})).error, "the shell refused it");
  EXPECT_EQ(started, (std::vector<std::string>{"setup program", "setup program"}));
  EXPECT_EQ(read_file(target_), "old program");

  server_.clear_routes();
  serve_update("0.2.0", "evil program", TestKey::make(0x5a));
  Updater fooled(cfg);
  offer = run(fooled.check());
  ASSERT_TRUE(offer.ok && offer.value.is_object()) << offer.error;
  EXPECT_FALSE(run(fooled.download_and_install(offer.value["rid"].get<std::uint64_t>(), {})).ok);
  EXPECT_EQ(started.size(), 2u);
}

TEST_F(UpdaterTest, SeparateDownloadAndInstallUseTheirHandles) {
  serve_update("0.3.0", "program three", key_);
  Updater updater(config());
  auto offer = run(updater.check());
  ASSERT_TRUE(offer.ok && offer.value.is_object());
  const auto rid = offer.value["rid"].get<std::uint64_t>();
  EXPECT_FALSE(run(updater.download(rid + 100, {})).ok);
  auto bytes = run(updater.download(rid, {}));
  ASSERT_TRUE(bytes.ok) << bytes.error;
  const auto bytes_rid = bytes.value.get<std::uint64_t>();
  EXPECT_EQ(read_file(target_), "old program");  // downloading alone changes nothing
  EXPECT_FALSE(updater.install(bytes_rid, bytes_rid).ok);
  EXPECT_TRUE(updater.install(rid, bytes_rid).ok);
  EXPECT_EQ(read_file(target_), "program three");
  EXPECT_TRUE(updater.release(rid));
  EXPECT_FALSE(updater.release(rid));
}

}  // namespace
}  // namespace lark::facilities
