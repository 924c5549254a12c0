/*
 * Exercises the updater against a scripted HTTPS server on loopback that presents the test
 * certificates. A check fetches a manifest and answers with an offer carrying a numeric handle
 * (rid), and download, install or download_and_install then spend that handle. The fixture gives
 * every test a fresh temporary folder holding only the installed program, so each test can also
 * assert that a failure leaves the program's bytes and the folder's contents exactly as they were.
 * Cases that differ only in what the server says are table-driven: each row clears the server's
 * routes and builds a new Updater.
 */
#include "facilities/updater.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

#include "facilities/facilities.hpp"
#include "facilities/files.hpp"
#include "json/json.hpp"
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
using fakes::FakeDelivery;
using fakes::FakeRoute;
using testing::TestKey;

// The manifest path that the endpoint template in config() expands to for version 0.1.0; the first
// test asserts that the check requests exactly this target.
constexpr const char* kManifestPath = "/v1/updates/linux/x86_64/0.1.0";

// Reads the whole file as raw bytes, so a package compared with the installed program must match
// byte for byte.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A body sent in parts, `gap` apart; `announced` is the length the headers claim.
FakeDelivery in_parts(std::size_t parts, std::chrono::milliseconds gap,
                      std::optional<std::size_t> announced = std::nullopt) {
  // With 4096 bytes and two parts, the fake writes 2048 bytes, waits `gap`, then writes the other
  // 2048. An announced length larger than the body makes the fake close the connection early,
  // which the client sees as a cut-off download.
  FakeDelivery delivery;
  delivery.parts = parts;
  delivery.gap = gap;
  delivery.announced_length = announced;
  return delivery;
}

// Sets only the Location header; the redirect status comes from the FakeRoute the test pairs it
// with.
FakeDelivery redirect_to(std::string location) {
  FakeDelivery delivery;
  delivery.headers = {{"Location", std::move(location)}};
  return delivery;
}

FacilityResult run(boost::asio::awaitable<FacilityResult> task) {
  return fakes::run_awaitable(std::move(task));
}

// An update server on loopback (HTTPS with the test root), a key pair, and an installed program
// to replace.
class UpdaterTest : public ::testing::Test {
 protected:
  // The target starts as the text "old program", so every failing case can check that it was not
  // replaced.
  void SetUp() override {
    folder_ = fakes::make_temp_folder("lark-updater-");
    target_ = folder_ / "larkspiral";
    std::ofstream(target_) << "old program";
    fs::permissions(target_, fs::perms(0750));
    // Read back rather than assumed, so the later comparison still holds where the requested mode
    // is not kept exactly.
    mode_ = fs::status(target_).permissions();  // 0750 where the system has mode bits
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Every endpoint and package URL is built from this, so requests reach the fake's own loopback
  // port.
  std::string base() const { return "https://127.0.0.1:" + std::to_string(server_.port()); }

  UpdaterConfig config() const {
    UpdaterConfig c;
    // The updater fills in the placeholders; the first test confirms the result equals
    // kManifestPath.
    c.settings.endpoints = {base() + "/v1/updates/{{target}}/{{arch}}/{{current_version}}"};
    c.settings.pubkey = key_.pubkey_setting();
    c.settings.windowsInstallMode = "passive";
    c.currentVersion = "0.1.0";
    c.installTarget = target_;
    c.trustedPem = fakes::test_certificates().root_pem;
    // A generous default; the stall tests replace it with a limit shorter than their server's
    // pause.
    c.stallLimit = std::chrono::seconds(10);
    return c;
  }

  // Serves a manifest for `version` whose package is `package`, signed with `signer`.
  void serve_update(const std::string& version, const std::string& package, const TestKey& signer) {
    // The package URL and signature sit under the "linux-x86_64" platform entry, and the signature
    // is made by signer over package. Passing another signer, or later swapping the package route,
    // gives a manifest whose signature does not match what is served.
    nlohmann::json manifest = {{"version", version},
                               {"notes", "Fixes"},
                               {"pub_date", "2026-12-01T10:00:00Z"},
                               {"platforms",
                                {{"linux-x86_64",
                                  {{"url", base() + "/pkg/larkspiral"},
                                   {"signature", signer.signature_setting(package)}}}}}};
    server_.set_json_route(kManifestPath, manifest.dump());
    server_.set_route("GET", "/pkg/larkspiral",
                      FakeRoute{200, package, {}, "application/octet-stream"});
  }

  // Counts logged requests whose target equals path exactly.
  std::size_t requests_for(std::string_view path) const {
    std::size_t n = 0;
    for (const auto& r : server_.requests()) n += r.target == path;
    return n;
  }

  // Names of everything directly inside the temp folder; the tests expect only "larkspiral", which
  // shows that no staged or partial download was left behind.
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder_)) out.push_back(json::path_to_utf8(e.path().filename()));
    return out;
  }

  FakeLeagueClient server_;
  TestKey key_ = TestKey::make(0x5a);
  fs::path folder_, target_;
  // Filled in SetUp with the mode the system actually reports for the target.
  fs::perms mode_{};
};

TEST_F(UpdaterTest, ChecksDownloadsVerifiesAndReplacesTheProgram) {
  // 300 KiB, large enough that progress arrives as several chunk events rather than one.
  const std::string package(300 * 1024, 'N');  // several chunks
  serve_update("0.2.0", package, key_);
  auto updater = std::make_shared<Updater>(config());

  // check() must make exactly one request, with an Accept of application/json, before any
  // download.
  auto offer = run(updater->check());
  ASSERT_TRUE(offer.ok) << offer.error;
  ASSERT_TRUE(offer.value.is_object());
  EXPECT_EQ(offer.value["currentVersion"], "0.1.0");
  EXPECT_EQ(offer.value["version"], "0.2.0");
  EXPECT_EQ(offer.value["date"], "2026-12-01T10:00:00Z");
  EXPECT_EQ(offer.value["body"], "Fixes");
  EXPECT_EQ(offer.value["rawJson"]["notes"], "Fixes");
  // The rid is the handle the download step needs, and check() produces it as an unsigned number.
  ASSERT_TRUE(offer.value["rid"].is_number_unsigned());
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, kManifestPath);
  EXPECT_EQ(requests[0].header("Accept"), "application/json");

  // Through the page's command, with a progress channel.
  auto context = std::make_shared<FacilityContext>();
  // Routes the facility command to this updater, so the offer from check() above is still held.
  context->updater = updater;
  // The rid as the page's strict reader stores it: a signed integer.
  auto page_args = json::parse(R"({"onEvent":"__CHANNEL__:42","rid":)" +
                               offer.value["rid"].dump() + "}");
  // Guards the premise: after a dump and a reparse the rid is a signed integer, so the command
  // must accept that form as well as the unsigned one check() returned.
  ASSERT_TRUE(page_args && (*page_args)["rid"].is_number_integer() &&
              !(*page_args)["rid"].is_number_unsigned());
  // Progress records may arrive on the updater's worker thread while the test waits, so they are
  // collected under a lock.
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, nlohmann::json>> records;
  context->send_to_callback = [&](std::uint64_t id, nlohmann::json record) {
    std::lock_guard lock(mutex);
    records.emplace_back(id, std::move(record));
  };
  std::promise<FacilityResult> done;
  // The answer comes through the callback, possibly on another thread; the promise lets the test
  // block until it arrives.
  handle_facility_command(context, "updater", "download_and_install", *page_args,
                          [&](FacilityResult r) { done.set_value(std::move(r)); });
  auto installed = done.get_future().get();
  ASSERT_TRUE(installed.ok) << installed.error;
  // A successful install answers with null rather than an object.
  EXPECT_EQ(installed.value, nullptr);

  EXPECT_EQ(read_file(target_), package);
  // Replacing the program keeps the mode it had before.
  EXPECT_EQ(fs::status(target_).permissions(), mode_);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"larkspiral"});
  // The package download asks for application/octet-stream, unlike the manifest request.
  EXPECT_EQ(server_.requests().back().header("Accept"), "application/octet-stream");

  std::lock_guard lock(mutex);
  // At least Started, one Progress, Finished and the end record.
  ASSERT_GE(records.size(), 4u);
  std::size_t bytes = 0;
  // Every record goes to channel 42 from onEvent and carries consecutive indexes from 0. The last
  // record has no message, so the byte sum stops one short of it.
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
  // The closing record holds only its index and end: true.
  EXPECT_EQ(records.back().second, (nlohmann::json{{"index", records.size() - 1}, {"end", true}}));
  // The chunk lengths of all Progress events add up to the package size, so no chunk was reported
  // twice or missed.
  EXPECT_EQ(bytes, package.size());
  // Installing spent the offer's handle, so the updater holds nothing.
  EXPECT_EQ(updater->held(), 0u);  // the offer was used up
}

TEST_F(UpdaterTest, AnswersThatAreNoUpdate) {
  struct Case {
    const char* name;
    std::function<void()> serve;
  };
  // Each row serves an answer that must not become an offer: the same version, an older one, a
  // pre-release of the running version, or an empty 204 reply.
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
    // Removes routes from the previous row, so each row sees only its own.
    server_.clear_routes();
    c.serve();
    Updater updater(config());
    auto result = run(updater.check());
    EXPECT_TRUE(result.ok) << c.name << ": " << result.error;
    // Null with ok true, not an error, is how "no update" is reported.
    EXPECT_EQ(result.value, nullptr) << c.name;
  }
}

TEST_F(UpdaterTest, FailedChecks) {
  struct Case {
    const char* name;
    std::function<void(UpdaterConfig&)> change;
    std::string error;  // empty: any
    // False when the failure must come before any request reaches the server; the count of logged
    // requests must then stay unchanged.
    bool requests = true;
  };
  // Every failure while fetching the manifest, from a server error to a version that does not
  // parse, yields the same message, so the rows compare whole strings.
  const Case cases[] = {
      {"no endpoints", [](UpdaterConfig& c) { c.settings.endpoints.clear(); },
       "Updater does not have any endpoints set.", false},
      {"http endpoint refused before any request",
       [&](UpdaterConfig& c) {
         // The updater itself refuses plain http, so the fake logs no request.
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
       "Could not fetch a valid release JSON from the remote"},
      {"manifest without this platform's entry",
       [&](UpdaterConfig&) {
         server_.set_json_route(
             kManifestPath,
             R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"https://x/p","signature":"s"}}})");
       },
       "Could not fetch a valid release JSON from the remote"},
      {"manifest not JSON",
       [&](UpdaterConfig&) { server_.set_json_route(kManifestPath, R"({"version":)"); },
       "Could not fetch a valid release JSON from the remote"},
      {"manifest deeper than the reader's limit",
       [&](UpdaterConfig&) {
         // 300 nested arrays: well-formed JSON that must still be rejected for its depth.
         server_.set_json_route(kManifestPath, std::string(300, '[') + std::string(300, ']'));
       },
       "Could not fetch a valid release JSON from the remote"},
      {"manifest version that does not parse",
       [&](UpdaterConfig&) {
         // "0.2" has only two numeric parts, and this manifest puts url and signature at the top
         // level instead of under platforms.
         server_.set_json_route(kManifestPath,
                                R"({"version":"0.2","url":"https://x/p","signature":"s"})");
       },
       "Could not fetch a valid release JSON from the remote"},
      {"manifest too large",
       [&](UpdaterConfig& c) {
         // The normal manifest, with its URL and signature, is longer than 64 bytes, so the size
         // limit rejects it.
         c.maxManifestBytes = 64;
         serve_update("0.2.0", "p", key_);
       },
       "Could not fetch a valid release JSON from the remote"},
  };
  for (const auto& c : cases) {
    server_.clear_routes();
    // Taken before the row runs. The fake logs a request only after the TLS handshake and a
    // complete read, so rows refused at the endpoint or by the certificate leave this count
    // unchanged.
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
    // Whatever failed, the installed program and the folder stay as SetUp left them.
    EXPECT_EQ(read_file(target_), "old program") << c.name;
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"larkspiral"}) << c.name;
  }
}

TEST_F(UpdaterTest, NotAnOwnInstallMeansNoUpdateAndNoRequest) {
  serve_update("0.2.0", "p", key_);
  auto cfg = config();
  // Without an install target, the updater treats the program as not its own to replace.
  cfg.installTarget.reset();
  Updater updater(cfg);
  auto result = run(updater.check());
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.value, nullptr);
  // No request of any kind is made in that case.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UpdaterTest, APackageThatFailsItsCheckNeverReplacesTheProgram) {
  const auto stranger = TestKey::make(0x5a);  // same key id, other key
  struct Case {
    const char* name;
    std::function<void()> serve;
    std::function<void(UpdaterConfig&)> change = [](UpdaterConfig&) {};
  };
  // In each row the check succeeds and offers 0.2.0; only the package step must fail.
  const Case cases[] = {
      {"signed with another key", [&] { serve_update("0.2.0", "evil program", stranger); }},
      {"package altered after signing",
       [&] {
         serve_update("0.2.0", "new program", key_);
         // The served bytes differ from the signed ones by a trailing X, so only the signature
         // check can catch it.
         server_.set_route("GET", "/pkg/larkspiral",
                           FakeRoute{200, "new programX", {}, "application/octet-stream"});
       }},
      {"package missing",
       [&] {
         serve_update("0.2.0", "new program", key_);
         server_.set_route("GET", "/pkg/larkspiral", FakeRoute{404, ""});
       }},
      {"package larger than allowed", [&] { serve_update("0.2.0", std::string(4096, 'x'), key_); },
       [](UpdaterConfig& c) { c.maxPackageBytes = 1024; }},
      {"package that stalls",
       [&] {
         const std::string package(4096, 's');
         serve_update("0.2.0", package, key_);
         // Two halves 1500 ms apart, against the 300 ms stall limit set below.
         server_.set_route("GET", "/pkg/larkspiral", FakeRoute{200, package, {}, "application/octet-stream"},
                           in_parts(2, std::chrono::milliseconds(1500)));
       },
       [](UpdaterConfig& c) { c.stallLimit = std::chrono::milliseconds(300); }},
      {"package cut off",
       [&] {
         const std::string package(4096, 'c');
         serve_update("0.2.0", package, key_);
         // Only 1000 of the announced 4096 bytes arrive before the fake closes the connection.
         server_.set_route("GET", "/pkg/larkspiral",
                           FakeRoute{200, package.substr(0, 1000), {}, "application/octet-stream"},
                           in_parts(1, {}, package.size()));
       }},
      {"redirect to http",
       [&] {
         serve_update("0.2.0", "new program", key_);
         // The package URL answers 302 with a plain http location, which must not be followed.
         server_.set_route("GET", "/pkg/larkspiral", FakeRoute{302, "", {}, ""},
                           redirect_to("http://127.0.0.1/pkg"));
       }},
  };
  for (const auto& c : cases) {
    server_.clear_routes();
    c.serve();
    auto cfg = config();
    c.change(cfg);
    Updater updater(cfg);
    auto offer = run(updater.check());
    // Stops the test at the first row whose check fails, since the rid read below would be
    // meaningless.
    ASSERT_TRUE(offer.ok && offer.value.is_object()) << c.name << ": " << offer.error;
    auto rid = offer.value["rid"].get<std::uint64_t>();
    auto result = run(updater.download_and_install(rid, {}));
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(read_file(target_), "old program") << c.name;
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"larkspiral"}) << c.name;
  }
}

// The Windows install step: the verified staged file goes to the system's installer instead of
// replacing the target; its refusal is the answer, and a bad signature never reaches it.
TEST_F(UpdaterTest, TheSystemsInstallStepGetsOnlyVerifiedFiles) {
  std::vector<std::string> started;
  FacilityResult answer = FacilityResult::success(nullptr);
  // The staged file is moved into a separate temporary folder so the test can read what the
  // install step received.
  const fs::path moved = fakes::make_temp_folder("lark-setup-") / "setup";
  auto cfg = config();
  // Stands in for the system's installer: it moves the staged file out, records its bytes and
  // returns whatever `answer` currently holds.
  cfg.installPackage = [&](StagedFile& file) {
    // move_to reports success as nullopt.
    EXPECT_EQ(file.move_to(moved), std::nullopt);
    started.push_back(read_file(moved));
    fs::remove(moved);
    return answer;
  };
  serve_update("0.2.0", "setup program", key_);
  Updater updater(cfg);
  auto offer = run(updater.check());
  ASSERT_TRUE(offer.ok && offer.value.is_object()) << offer.error;
  EXPECT_TRUE(run(updater.download_and_install(offer.value["rid"].get<std::uint64_t>(), {})).ok);
  // From here on the install step refuses, and that refusal must come back as the command's error.
  answer = FacilityResult::failure("the shell refused it");
  offer = run(updater.check());  // the install used up the offer
  ASSERT_TRUE(offer.ok && offer.value.is_object()) << offer.error;
  EXPECT_EQ(run(updater.download_and_install(offer.value["rid"].get<std::uint64_t>(), {})).error,
            "the shell refused it");
  EXPECT_EQ(started, (std::vector<std::string>{"setup program", "setup program"}));
  EXPECT_EQ(read_file(target_), "old program");

  server_.clear_routes();
  // A package signed with a freshly made key, which the updater must reject before it calls
  // installPackage.
  serve_update("0.2.0", "evil program", TestKey::make(0x5a));
  Updater fooled(cfg);
  offer = run(fooled.check());
  ASSERT_TRUE(offer.ok && offer.value.is_object()) << offer.error;
  EXPECT_FALSE(run(fooled.download_and_install(offer.value["rid"].get<std::uint64_t>(), {})).ok);
  // The bad signature never reached the install step, so it still ran only twice.
  EXPECT_EQ(started.size(), 2u);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"larkspiral"});
  fs::remove_all(moved.parent_path());
}

TEST_F(UpdaterTest, SeparateDownloadAndInstallUseTheirHandles) {
  serve_update("0.3.0", "program three", key_);
  Updater updater(config());
  auto offer = run(updater.check());
  ASSERT_TRUE(offer.ok && offer.value.is_object());
  auto rid = offer.value["rid"].get<std::uint64_t>();
  // An unknown handle fails.
  EXPECT_FALSE(run(updater.download(rid + 100, {})).ok);
  // A newer check releases the earlier offer and its download: nothing grows per check.
  ASSERT_TRUE(run(updater.download(rid, {})).ok);
  // After the download the updater holds two handles: the offer and the downloaded bytes.
  EXPECT_EQ(updater.held(), 2u);
  offer = run(updater.check());
  // The new check released both the earlier offer and its download, and holds only the new offer.
  EXPECT_EQ(updater.held(), 1u);
  // Releasing a handle that is already gone reports false.
  EXPECT_FALSE(updater.release(rid));
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"larkspiral"});
  ASSERT_TRUE(offer.ok && offer.value.is_object());
  rid = offer.value["rid"].get<std::uint64_t>();
  // download answers with the rid of the downloaded bytes.
  auto bytes = run(updater.download(rid, {}));
  ASSERT_TRUE(bytes.ok) << bytes.error;
  const auto bytes_rid = bytes.value.get<std::uint64_t>();
  EXPECT_EQ(read_file(target_), "old program");  // downloading alone changes nothing
  // install takes the offer's rid first and the bytes' rid second; passing the bytes' rid twice
  // fails.
  EXPECT_FALSE(updater.install(bytes_rid, bytes_rid).ok);
  EXPECT_TRUE(updater.install(rid, bytes_rid).ok);
  EXPECT_EQ(read_file(target_), "program three");
  EXPECT_EQ(updater.held(), 0u);  // both handles were used up
  EXPECT_FALSE(updater.release(rid));
}

TEST_F(UpdaterTest, FollowsHttpsRedirectsAFewTimes) {
  serve_update("0.2.0", "moved program", key_);
  // The package route has no delivery, so the last hop ends at a plain 200.
  server_.set_route("GET", "/pkg/larkspiral",
                    FakeRoute{200, "moved program", {}, "application/octet-stream"});
  // Odd hop numbers answer 301 and even ones 307, so both redirect kinds are followed; hop 0 gets
  // 307.
  const auto hop = [&](int from, std::string to) {
    server_.set_route("GET", "/hop/" + std::to_string(from),
                      FakeRoute{from % 2 ? 301u : 307u, "", {}, ""},
                      redirect_to(std::move(to)));
  };
  // Five hops, the first absolute and the rest as paths on the same server.
  hop(1, base() + "/hop/2");
  // Hops 2, 3 and 4 point at the next hop by path alone.
  for (int i = 2; i < 5; ++i) hop(i, "/hop/" + std::to_string(i + 1));
  // Starting at /hop/1, the download meets five redirects before it reaches the package.
  hop(5, "/pkg/larkspiral");
  // Each call uses a fresh Updater and a manifest with url and signature at the top level; its url
  // starts the redirect chain.
  auto redirected = [&](const std::string& first) {
    auto cfg = config();
    Updater updater(cfg);
    nlohmann::json manifest = {{"version", "0.2.0"},
                               {"url", base() + first},
                               {"signature", key_.signature_setting("moved program")}};
    server_.set_json_route(kManifestPath, manifest.dump());
    auto offer = run(updater.check());
    EXPECT_TRUE(offer.ok && offer.value.is_object()) << offer.error;
    return run(updater.download_and_install(offer.value["rid"].get<std::uint64_t>(), {}));
  };
  auto result = redirected("/hop/1");
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(read_file(target_), "moved program");

  // A sixth hop is one too many.
  std::ofstream(target_) << "old program";
  // Hop 0 points at hop 1, so starting from it makes six redirects.
  hop(0, base() + "/hop/1");
  result = redirected("/hop/0");
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("too many redirects"), std::string::npos) << result.error;
  EXPECT_EQ(read_file(target_), "old program");
}

TEST_F(UpdaterTest, APackageThatArrivesSlowlyButSteadilyIsNotCutOff) {
  const std::string package(8 * 1024, 'k');
  serve_update("0.2.0", package, key_);
  // Eight 1024-byte parts 150 ms apart: about 1050 ms in all, but no single gap near the 600 ms
  // limit.
  server_.set_route("GET", "/pkg/larkspiral", FakeRoute{200, package, {}, "application/octet-stream"},
                    in_parts(8, std::chrono::milliseconds(150)));
  auto cfg = config();
  cfg.stallLimit = std::chrono::milliseconds(600);  // far less than the whole download takes
  Updater updater(cfg);
  auto offer = run(updater.check());
  ASSERT_TRUE(offer.ok && offer.value.is_object()) << offer.error;
  auto result = run(updater.download_and_install(offer.value["rid"].get<std::uint64_t>(), {}));
  // Passing shows that the limit applies to pauses between data, not to the whole transfer.
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(read_file(target_), package);
}

TEST_F(UpdaterTest, QuittingCancelsARunningDownloadAndRemovesItsFile) {
  const std::string package(4096, 'q');
  serve_update("0.2.0", package, key_);
  // The second half would arrive only after 60 seconds, so the download is still running when the
  // test shuts down.
  server_.set_route("GET", "/pkg/larkspiral", FakeRoute{200, package, {}, "application/octet-stream"},
                    in_parts(2, std::chrono::seconds(60)));
  auto context = std::make_shared<FacilityContext>();
  context->updater = std::make_shared<Updater>(config());
  auto offer = run(context->updater->check());
  ASSERT_TRUE(offer.ok && offer.value.is_object()) << offer.error;
  std::promise<void> started;
  // Only the first progress record fulfils the promise, since setting a promise twice throws.
  context->send_to_callback = [&, once = false](std::uint64_t, nlohmann::json) mutable {
    if (!once) started.set_value();
    once = true;
  };
  bool answered = false;
  handle_facility_command(context, "updater", "download_and_install",
                          {{"onEvent", "__CHANNEL__:1"}, {"rid", offer.value["rid"]}},
                          [&](FacilityResult) { answered = true; });
  started.get_future().wait();  // the first half of the package has arrived
  // The target plus the partial download being written.
  EXPECT_EQ(folder_entries().size(), 2u);
  context->tasks->shutdown();  // returns once the worker has ended
  // The cancelled command never answers.
  EXPECT_FALSE(answered);
  // The partial file was removed.
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"larkspiral"});
  EXPECT_EQ(read_file(target_), "old program");
  // Later calls fail at once instead of waiting for a worker that is gone.
  std::promise<FacilityResult> late;
  handle_facility_command(context, "updater", "check", {},
                          [&](FacilityResult r) { late.set_value(std::move(r)); });
  EXPECT_FALSE(late.get_future().get().ok);
}

}  // namespace
}  // namespace lark::facilities
