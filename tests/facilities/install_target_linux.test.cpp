/*
 * Tests how the program decides whether its own executable may be replaced by an update.
 * is_own_install judges a set of facts against a user id, and install_facts gathers those facts
 * from the file system for a path. updatable_install gives back the path for an own install, and
 * nullopt for a program in a build tree or for a folder.
 */
#include "facilities/install_target.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fakes/temp_folder.hpp"

namespace lark::facilities {
namespace {

namespace fs = std::filesystem;

TEST(InstallTarget, OnlyAnOwnInstallOutsideBuildTreesAndSystemFolders) {
  InstallFacts own;
  own.regularFile = true;
  own.ownerUid = 1000;
  own.folderWritable = true;
  struct Case {
    const char* name;
    InstallFacts facts;
    bool updatable;
  };
  // Copies the passing facts and changes one field, so each failing case differs from the own
  // install in exactly one way.
  auto with = [&](auto change) {
    InstallFacts f = own;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"own install", own, true},
      {"not a regular file", with([](InstallFacts& f) { f.regularFile = false; }), false},
      {"another user's file", with([](InstallFacts& f) { f.ownerUid = 0; }), false},
      {"read-only folder", with([](InstallFacts& f) { f.folderWritable = false; }), false},
      {"build tree", with([](InstallFacts& f) { f.inBuildTree = true; }), false},
      {"package manager's folder", with([](InstallFacts& f) { f.packageManaged = true; }), false},
  };
  // The caller's uid is 1000 in every case, which matches ownerUid in the base facts; owner 0
  // counts as someone else.
  for (const auto& c : cases) EXPECT_EQ(is_own_install(c.facts, 1000), c.updatable) << c.name;
}

TEST(InstallTarget, FactsFromTheFileSystem) {
  const fs::path folder = fakes::make_temp_folder("lark-install-");
  const fs::path target = folder / "larkspiral";
  std::ofstream(target) << "old program";
  auto facts = install_facts(target);
  EXPECT_TRUE(facts.regularFile);
  // A file the test has just written is owned by the effective uid and sits in a writable
  // temporary folder.
  EXPECT_EQ(facts.ownerUid, ::geteuid());
  EXPECT_TRUE(facts.folderWritable);
  EXPECT_FALSE(facts.inBuildTree);
  EXPECT_EQ(updatable_install(target), target);
  // A build tree is recognised from a folder above the program.
  fs::create_directories(folder / "build" / "bin");
  std::ofstream(folder / "build" / "CMakeCache.txt") << "";
  std::ofstream(folder / "build" / "bin" / "larkspiral") << "built";
  EXPECT_EQ(updatable_install(folder / "build" / "bin" / "larkspiral"), std::nullopt);
  EXPECT_EQ(updatable_install(folder), std::nullopt);  // a folder
  // A path under /usr/bin counts as package managed, while one under /usr/local/bin does not.
  EXPECT_TRUE(install_facts("/usr/bin/larkspiral").packageManaged);
  EXPECT_FALSE(install_facts("/usr/local/bin/larkspiral").packageManaged);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace lark::facilities
