// What the studio's server answers: the site's files, the engines and the
// start file it was given, its JSON, and a refusal for every request that
// reaches for anything else (climbing out, absolute names, encodings of
// either, links out of the folder, other methods).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/TestSupport.h"
#include "uStudioRoutes.h"

namespace qx::tool {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// site/ with a page, a module and a link that leads out; beside it a
// secret the server must never hand out, an engine and a scene.
class StudioRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(Dir.Path() / "site/index.html", "<!doctype html>");
    WriteFile(Dir.Path() / "site/js/engine.js", "export {}");
    WriteFile(Dir.Path() / "site/.hidden", "hidden");
    WriteFile(Dir.Path() / "secret.txt", "secret");
    WriteFile(Dir.Path() / "engine.scr", "MZ");
    WriteFile(Dir.Path() / "lake.qxp", "QX060697");
    fs::create_directory_symlink(Dir.Path(), Dir.Path() / "site/out");
    Files.Site = Dir.Path() / "site";
    Files.ScrEngine = Dir.Path() / "engine.scr";
    Files.StartFile = Dir.Path() / "lake.qxp";
    Files.LinuxBuildHint = "build the Linux program";
  }

  test::TTempDir Dir;
  TStudioFiles Files;
};

TEST_F(StudioRoutes, ServesTheSiteTheEnginesItFoundAndTheStartFile) {
  struct TRow {
    std::string Target;
    fs::path File;
    std::string Type;
  };
  const std::vector<TRow> rows = {
      {"/", "site/index.html", "text/html; charset=utf-8"},
      {"/index.html?fresh=1", "site/index.html", "text/html; charset=utf-8"},
      {"/js/engine.js", "site/js/engine.js", "text/javascript; charset=utf-8"},
      {"/js/%65ngine.js", "site/js/engine.js", "text/javascript; charset=utf-8"},
      {"/engines/quellmoor-engine.scr", "engine.scr", "application/octet-stream"},
      {"/start/scene", "lake.qxp", "application/octet-stream"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Target);
    const TStudioAnswer answer = AnswerRequest(Files, "GET", row.Target);
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(fs::weakly_canonical(answer.File), fs::weakly_canonical(Dir.Path() / row.File));
    EXPECT_EQ(answer.ContentType, row.Type);
  }
  EXPECT_EQ(AnswerRequest(Files, "HEAD", "/").Status, 200);
}

TEST_F(StudioRoutes, TheJsonSaysWhichEnginesArePresentAndHowToBuildTheOthers) {
  const TStudioAnswer answer = AnswerRequest(Files, "GET", kStudioInfoPath);
  ASSERT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.ContentType, "application/json");
  const nlohmann::json info = nlohmann::json::parse(answer.Body);
  EXPECT_EQ(info["engines"]["scr"]["present"], true);
  EXPECT_EQ(info["engines"]["scr"]["url"], "/engines/quellmoor-engine.scr");
  EXPECT_EQ(info["engines"]["scr"]["size"], 2);
  EXPECT_EQ(info["engines"]["linux"]["present"], false);
  EXPECT_EQ(info["engines"]["linux"]["build"], "build the Linux program");
  EXPECT_EQ(info["start"]["name"], "lake.qxp");
  EXPECT_EQ(info["start"]["url"], "/start/scene");
  EXPECT_EQ(info["start"]["size"], 8);

  Files.StartFile.reset();
  EXPECT_TRUE(nlohmann::json::parse(AnswerRequest(Files, "GET", kStudioInfoPath).Body)["start"].is_null());
  EXPECT_EQ(AnswerRequest(Files, "GET", "/start/scene").Status, 404);
}

TEST_F(StudioRoutes, EveryPathOutsideTheFolderIsRefused) {
  struct TRow {
    std::string Target;
    int Status;
  };
  const std::vector<TRow> rows = {
      {"/../secret.txt", 403},
      {"/js/../../secret.txt", 403},
      {"/%2e%2e/secret.txt", 403},
      {"/%2E%2E%2Fsecret.txt", 403},
      {"/js/%2e%2e/%2e%2e/secret.txt", 403},
      {"/..%5csecret.txt", 403},
      {"/js\\..\\..\\secret.txt", 403},
      {"//etc/passwd", 403},
      {"/%2fetc/passwd", 403},
      {"etc/passwd", 403},
      {"", 403},
      {"/./index.html", 403},
      {"/.hidden", 403},
      {"/%00index.html", 403},
      {"/index.html%", 403},
      {"/index.html%zz", 403},
      {"/%252e%252e/secret.txt", 404},  // encoded twice: a name the folder does not hold
      {"/out/secret.txt", 403},         // a link leading out of the folder
      {"/secret.txt", 404},
      {"/engines/quellmoor", 404},      // not built: never a file of that name elsewhere
      {"/engines/../secret.txt", 403},
      {"/start/other.qxp", 404},
      {"/start/lake.qxp", 404},  // the start file has one route, whatever its name
      {"/js/", 404},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Target);
    const TStudioAnswer answer = AnswerRequest(Files, "GET", row.Target);
    EXPECT_EQ(answer.Status, row.Status);
    EXPECT_TRUE(answer.File.empty());
    EXPECT_EQ(answer.Body.find("secret"), std::string::npos);
  }
}

TEST_F(StudioRoutes, OnlyReadingIsServed) {
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS", "get"}) {
    SCOPED_TRACE(method);
    const TStudioAnswer answer = AnswerRequest(Files, method, "/index.html");
    EXPECT_EQ(answer.Status, 405);
    EXPECT_TRUE(answer.File.empty());
  }
}

}  // namespace
}  // namespace qx::tool
