// velta-sql opens an existing database file; a new one only when asked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Hands the arguments to a shell, so SQL must arrive inside escaped double quotes to stay one
// argument. Returns the tool's exit code, or -1 when the shell did not end by a normal exit.
int run(const std::string& args) {
    const int status = std::system((std::string(VELTA_SQL_TOOL) + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VeltaSql, AMistypedDatabaseIsAnErrorAndCreatingIsAskedFor) {
    // The process id keeps runs at the same time apart; what an earlier process with the same id
    // left is removed first.
    const fs::path dir = fs::temp_directory_path() / ("velta_sql_tool_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "base.db").string();
    EXPECT_NE(run("--db " + file + " \"SELECT 1 FROM DUAL\""), 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(run("--db " + file + " --create \"CREATE TABLE VELTA.T (ID NUMBER)\""), 0);
    ASSERT_TRUE(fs::exists(file));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits from the mode, leaving the permissions: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(run("--db " + file + " \"INSERT INTO VELTA.T VALUES (1)\""), 0);
    fs::remove_all(dir);
}

// Error output is joined to the text, so a message from the tool breaks the comparison in the
// caller too.
std::string output(const std::string& args) {
    std::string text;
    FILE* p = ::popen((std::string(VELTA_SQL_TOOL) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) text += buf;
    ::pclose(p);
    return text;
}

TEST(VeltaSql, PrintsDecimalTotals) {
    const fs::path dir = fs::temp_directory_path() / ("velta_sql_sum_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "base.db").string();
    ASSERT_EQ(run("--db " + file + " --create \"CREATE TABLE VELTA.T (V NUMBER(15,2))\""), 0);
    ASSERT_EQ(run("--db " + file + " \"INSERT INTO VELTA.T VALUES (0.1)\""), 0);
    ASSERT_EQ(run("--db " + file + " \"INSERT INTO VELTA.T VALUES (0.2)\""), 0);
    // In binary floating point 0.1 + 0.2 prints as 0.30000000000000004; the sum, the average and
    // the constant must come out as exact decimals.
    EXPECT_EQ(output("--db " + file + " \"SELECT SUM(V) S, AVG(V) A, 0.1 + 0.2 X FROM VELTA.T\""), "S\tA\tX\n0.3\t0.15\t0.3\n");
    fs::remove_all(dir);
}

} // namespace
