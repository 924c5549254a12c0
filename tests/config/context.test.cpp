/*
 * Checks the generated application context: its identity, its single main window, package data,
 * updater settings, embedded assets, command authority and security policy. It also checks the
 * semantic-version parser. Finally, a death test shows that a builder which throws on the context
 * thread ends the process with exit code 101 and prints only the first line of the error.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "config/app_context.hpp"

namespace lark::config {
EmbeddedAssets fixture_embedded_files();

namespace {

TEST(AppContext, IdentityWindowUpdaterAndAuthority) {
  // The fixture store stands in for the embedded interface here, so the asset check below only
  // needs /index.html to be present.
  const AppContext context = build_app_context_on_thread(fixture_embedded_files());
  const AppSettings& s = context.settings;
  EXPECT_EQ(s.productName, "Larkspiral");
  EXPECT_EQ(s.version, "0.1.0");
  EXPECT_EQ(s.identifier, "app.larkspiral.desktop");

  ASSERT_EQ(s.windows.size(), 1u);
  const WindowConfig& w = context.mainWindow();
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Larkspiral");
  EXPECT_EQ(w.width, 1180);
  EXPECT_EQ(w.height, 760);
  EXPECT_EQ(w.minWidth, 960);
  EXPECT_EQ(w.minHeight, 620);
  EXPECT_FALSE(w.maxWidth || w.maxHeight);
  EXPECT_FALSE(w.zoomHotkeysEnabled);
  ASSERT_TRUE(w.additionalBrowserArgs);
  EXPECT_EQ(w.additionalBrowserArgs->size(), 102u);

  EXPECT_EQ(context.packageInfo.name, "Larkspiral");
  // The version splits into major, minor and patch numbers plus pre-release and build text, both
  // empty for "0.1.0".
  EXPECT_EQ(context.packageInfo.version, (SemanticVersion{0, 1, 0, "", ""}));
  EXPECT_EQ(context.packageInfo.description.size(), 50u);
  EXPECT_EQ(context.packageInfo.packageName, "larkspiral-desktop");
  EXPECT_EQ(context.packageInfo.authors, "");

  ASSERT_EQ(s.plugins.updater.endpoints.size(), 1u);
  // The {{target}}, {{arch}} and {{current_version}} placeholders stay literal in the stored
  // endpoint.
  EXPECT_EQ(s.plugins.updater.endpoints[0],
            std::string(server_origin()) + "/v1/updates/{{target}}/{{arch}}/{{current_version}}");
  EXPECT_EQ(s.plugins.updater.pubkey.size(), 152u);
  EXPECT_EQ(s.plugins.updater.windowsInstallMode, "passive");
  EXPECT_EQ(s.build.devUrl, "http://localhost:1420/");
  EXPECT_EQ(s.bundle.icons.size(), 5u);

  ASSERT_TRUE(context.assets);
  EXPECT_TRUE(context.assets->lookup("/index.html"));
  // These counts match the catalog and access-table tests in the permissions suite: 13 catalog
  // entries, 12 granted commands.
  EXPECT_EQ(context.authority.catalog.size(), 13u);
  EXPECT_EQ(context.authority.allowedCommands.size(), 12u);
  EXPECT_FALSE(context.globalApiScripts);
  EXPECT_EQ(s.security.csp, content_security_policy(server_origin(), static_origin()));
}

TEST(AppContext, SemanticVersions) {
  EXPECT_EQ(parse_semantic_version("1.22.3-rc.1+b5"), (SemanticVersion{1, 22, 3, "rc.1", "b5"}));
  // Rejected in turn: empty input, a missing patch, a non-digit, a leading zero, an empty
  // pre-release, an empty build, a leading sign and an empty component.
  for (const char* bad : {"", "1.2", "1.2.x", "01.2.3", "1.2.3-", "1.2.3+", "-1.2.3", "1..3"})
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
}

TEST(ContextThreadDeathTest, AFailingBuilderEndsWithExit101AndOneLine) {
  // The threadsafe style re-runs the test binary for the death test, which avoids forking a
  // process that may already run threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(build_app_context_on_thread(fixture_embedded_files(),
                                          [](EmbeddedAssets) -> AppContext {
                                            throw std::runtime_error("bad constant\nsecond line");
                                          }),
              testing::ExitedWithCode(101),
              "^the generated application context failed during its creation: bad constant\n$");
}

}  // namespace
}  // namespace lark::config
